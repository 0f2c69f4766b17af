// A creature and its food: the approach and take of a touched fruit, eating or refusing it, and
// absorbing drives and small animals.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "src/OBJECT/ef_spark.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_param_popup.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_save_writer.h"

namespace {
s32 GlitterCount() {
    s32 n = 0;
    for (const Particle* p = GlitterKind.first; p; p = p->next)
        ++n;
    return n;
}

class PemuFood : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 0;
    }
    void TearDown() override {
        GameRandomHook = nullptr;
        ParticleCoreTaskRelease();
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
    }
    Task* Creature(u8 kind, KZS_VECTOR at = {0, 0, 0}) {
        GardenChildSlot(&slot, 1);
        slot.kind = kind;
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = CreatePemu(&slot, 0, nullptr, p, 0);
        EXPECT_NE(t, nullptr);
        if (t) ColliReset(t);
        return t;
    }
    // A fruit of kind 0 held by the creature, which starts to eat it with no taste for show
    // (the take as the approach makes it); null when no fruit is made.
    Task* EatingFruit(Task* pemu, u16 hunger) {
        slot.needs[2] = hunger;
        slot.personality[0] = slot.personality[6] = -10;
        const KZS_VECTOR at = {0.0f, 0.0f, 3.0f};
        Task* fruit = FruitCreate(0, &at, 0, nullptr, nullptr);
        if (!fruit) return nullptr;
        PemuHoldTake(fruit, pemu);
        PemuBehaviorSet(pemu, PemuBhvFruitEat, -1);
        return fruit;
    }
    // The creature touches the object's carried shape.
    void Touch(Task* pemu, Task* object) {
        ColliReset(pemu);
        ColliInjectHit(pemu, 1, object, 2);
    }
    PemuSlot slot{};
};

TEST_F(PemuFood, ADarkCreatureThrowsAKindFiveFruitAway) {
    Task* pemu = Creature(7); // a dark kind
    ASSERT_NE(pemu, nullptr);
    slot.attachment = 10;
    const KZS_VECTOR at = {0.0f, 0.0f, 3.0f}; // straight ahead
    Task* fruit = FruitCreate(5, &at, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    Touch(pemu, fruit);
    EXPECT_EQ(PemuCheckFruit(pemu), 1);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvFruitApproach);
    EXPECT_EQ(PemuCheckFruit(pemu), 0); // its own family runs
    PemuAiMain(pemu);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvFruitEat);
    ASSERT_NE(ALW_GetPartner(pemu), nullptr);
    EXPECT_EQ(ALW_GetPartner(pemu)->task, fruit);
    Task* popup = PemuParamPopupCurrent; // opened with the take
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(PemuParamPopupWorkOf(popup)->owner, pemu);
    s32 result = 0;
    for (int i = 0; i < 10 && result == 0; ++i)
        result = PemuBhvFruitEat(pemu);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(PemuParamPopupWorkOf(popup)->state, 7); // closed with the throw
    EXPECT_EQ(PemuParamPopupCurrent, nullptr);
    EXPECT_EQ(slot.attachment, 9);
    EXPECT_EQ(ALW_GetPartner(pemu), nullptr);
    EXPECT_FLOAT_EQ(MoveWorkOf(fruit)->velocity.y, 0.7f);
    EXPECT_EQ(AlFruitBites(fruit), 4); // thrown away whole
}

// A creature in deep sleep, or busy with its fruit, does not start for a fruit it touches.
TEST_F(PemuFood, ATouchedFruitIsLeftAloneInDeepSleepAndWhileEating) {
    const PemuBhvRoutine busy[3] = {PemuBhvSleepDeep, PemuBhvFruitEat, PemuBhvFruitApproach};
    for (PemuBhvRoutine r : busy) {
        Task* pemu = Creature(2);
        ASSERT_NE(pemu, nullptr);
        const KZS_VECTOR at = {0.0f, 0.0f, 3.0f};
        Task* fruit = FruitCreate(0, &at, 0, nullptr, nullptr);
        ASSERT_NE(fruit, nullptr);
        PemuBehaviorSet(pemu, r, -1);
        Touch(pemu, fruit);
        EXPECT_EQ(PemuCheckFruit(pemu), 0);
        EXPECT_EQ(PemuBehaviorRunning(pemu), r);
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
    }
}

// A queue of routines is laid out in order, the first without a frame limit; noticing an object
// makes it the target and opens with standing up and noticing before the given routines.
TEST_F(PemuFood, QueuesAreLaidOutInOrder) {
    Task* pemu = Creature(2);
    ASSERT_NE(pemu, nullptr);
    PemuWork* w = PemuWorkOf(pemu);
    PemuBehaviorSetList(pemu, {PemuBhvIdle, PemuBhvWander, PemuBhvHop});
    EXPECT_EQ(w->queue.count, 3);
    EXPECT_EQ(w->queue.index, 0);
    EXPECT_EQ(w->queue.frameLimits[0], -1);
    EXPECT_EQ(w->queue.routines[0], PemuBhvIdle);
    EXPECT_EQ(w->queue.routines[1], PemuBhvWander);
    EXPECT_EQ(w->queue.routines[2], PemuBhvHop);

    const KZS_VECTOR at = {0.0f, 0.0f, 3.0f};
    Task* fruit = FruitCreate(0, &at, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    PemuNoticeThen(pemu, fruit, {PemuBhvWalkToTarget, PemuBhvItemPickUp});
    const PemuBhvRoutine queued[5] = {PemuBhvStandUp, PemuBhvNotice, PemuBhvWalkToTarget, PemuBhvItemPickUp, nullptr};
    EXPECT_EQ(w->queue.count, 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->queue.routines[i], queued[i]) << i;
    ASSERT_NE(ALW_EntryOf(pemu), nullptr);
    EXPECT_EQ(ALW_EntryOf(pemu)->target, ALW_EntryOf(fruit));
}

TEST_F(PemuFood, ChewingStopsWhenHungerIsGone) {
    Task* pemu = Creature(2);
    ASSERT_NE(pemu, nullptr);
    slot.needs[6] = 9000;
    slot.needTicks = 0;
    Task* fruit = EatingFruit(pemu, 2000);
    ASSERT_NE(fruit, nullptr);
    for (int i = 0; i < 4; ++i)
        PemuBhvFruitEat(pemu); // 0, 1 (no appetite show), 4, 6
    EXPECT_EQ(slot.needs[2], 0);
    EXPECT_EQ(slot.needs[6], 6600);
    EXPECT_EQ(PemuWorkOf(pemu)->bhvState, 9);
    EXPECT_EQ(ALW_EntryOf(fruit)->command, 2); // a bite asked for
}

// The player takes the fruit from a creature that eats it, while the creature chooses its bite
// (state 4) or bites (state 6): the fruit's own step tells the creature so, and the creature's
// next frame ends the meal with the loss: attachment 1 less, two emotions full, pop-up closing.
TEST_F(PemuFood, AFruitTakenAwayWhileBitingIsMissed) {
    GameRandomHook = [] { return 0; }; // rand 0: no appetite show, the shortest counts
    for (const s32 stateAtTake : {4, 6}) {
        SCOPED_TRACE(stateAtTake);
        Task* pemu = Creature(2);
        ASSERT_NE(pemu, nullptr);
        slot.attachment = 10;
        slot.emotions[1] = slot.emotions[2] = 0;
        slot.needTicks = 1; // this tick's needs are spent
        Task* fruit = EatingFruit(pemu, 9000);
        ASSERT_NE(fruit, nullptr);
        PemuParamPopupOpen(pemu); // as the approach opens it with the take
        Task* popup = PemuParamPopupCurrent;
        ASSERT_NE(popup, nullptr);
        for (int i = 0; i < 30 && fruit->data1->action != AL_ITEM_HELD; ++i)
            fruit->exec(fruit);
        ASSERT_EQ(fruit->data1->action, AL_ITEM_HELD);
        for (int i = 0; i < 8 && PemuWorkOf(pemu)->bhvState != stateAtTake; ++i)
            ASSERT_EQ(PemuBhvFruitEat(pemu), 0);
        ASSERT_EQ(PemuWorkOf(pemu)->bhvState, stateAtTake);
        fruit->data1->status |= AL_ITEM_BY_PLAYER; // the player's hands have it
        fruit->exec(fruit);
        ASSERT_EQ(ALW_GetPartner(pemu), nullptr);
        EXPECT_EQ(PemuBhvFruitEat(pemu), 1);
        EXPECT_EQ(slot.attachment, 9);
        EXPECT_EQ(slot.emotions[1], 200);
        EXPECT_EQ(slot.emotions[2], 200);
        EXPECT_EQ(PemuParamPopupWorkOf(popup)->state, 7);
        TaskReleaseAll();
        ALW_Init();
    }
}

TEST_F(PemuFood, TheApproachTurnsFirstAndGivesUpAfterSixtyFacingFrames) {
    Task* pemu = Creature(2);
    ASSERT_NE(pemu, nullptr);
    const KZS_VECTOR behind = {0.0f, 0.0f, -3.0f};
    Task* fruit = FruitCreate(1, &behind, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    // Held by another creature: not approached.
    Task* other = Creature(2, {0, 0, -6});
    ASSERT_NE(other, nullptr);
    PemuHoldTake(fruit, other);
    Touch(pemu, fruit);
    EXPECT_EQ(PemuCheckFruit(pemu), 0);
    ALW_Unpair(other);
    EXPECT_EQ(PemuCheckFruit(pemu), 1);
    ColliReset(pemu); // no longer touching
    int frames = 0, result = 0;
    while (result == 0 && frames < 200) {
        result = PemuBhvFruitApproach(pemu);
        ++frames;
    }
    // 0x8000 at 1536 a frame: facing on the 22nd frame, then 60 facing frames.
    EXPECT_EQ(frames, 21 + 60);
    EXPECT_EQ(result, 1);
}

// Every check of the interrupt round runs, a later one even when an earlier one fired: a creature
// that touches a fruit and a drive in one frame goes for the drive, the later check. A check that
// fires resets the creature's registry entry.
TEST_F(PemuFood, EveryInterruptCheckRunsAndTheLastToFireSetsTheBehaviour) {
    Task* pemu = Creature(2);
    ASSERT_NE(pemu, nullptr);
    const KZS_VECTOR a = {0.0f, 0.0f, 3.0f}, b = {0.0f, 1.0f, 3.0f};
    Task* fruit = FruitCreate(0, &a, 0, nullptr, nullptr);
    Task* drive = VendraDriveCreate(1, &b, nullptr, nullptr);
    ASSERT_TRUE(fruit && drive);
    ColliReset(pemu);
    ASSERT_EQ(ColliInjectHit(pemu, 1, fruit, 2), 1);
    ASSERT_EQ(ColliInjectHit(pemu, 1, drive, 2), 1);
    ALW_Entry* e = ALW_EntryOf(pemu);
    ASSERT_NE(e, nullptr);
    e->state = 5;
    e->linkId = 3;
    EXPECT_EQ(PemuInterruptChecks(pemu), 1);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvAnimalApproach);
    EXPECT_EQ(e->state, 0);
    EXPECT_EQ(e->linkId, -1);
}

TEST_F(PemuFood, AbsorbingAnAnimalSetsItsMarkAndADriveNeverTouchesMarksOrParts) {
    struct Case {
        s32 kind; // 0..20 species, 21..24 drives + 21
        f32 axisA, axisB;
        bool mark;
    };
    const Case cases[] = {
        {2, 0.0f, -0.1f, true}, {16, 0.0f, 0.0f, true}, {22, -0.05f, 0.0f, false}, {24, 0.0f, 0.05f, false},
    };
    for (const Case& c : cases) {
        Task* pemu = Creature(2);
        ASSERT_NE(pemu, nullptr);
        slot.attachment = 0;
        u8 parts[8];
        std::memcpy(parts, slot.bodyParts, 8);
        const KZS_VECTOR at = {0.0f, 1.0f, 3.0f};
        Task* o = c.kind < 21 ? AL_MinimalCreate(c.kind, &at, 0, nullptr, nullptr)
                              : VendraDriveCreate(c.kind - 21, &at, nullptr, nullptr);
        ASSERT_NE(o, nullptr);
        Touch(pemu, o);
        ASSERT_EQ(PemuCheckAnimal(pemu), 1) << c.kind;
        PemuAiMain(pemu);
        ASSERT_EQ(PemuBehaviorRunning(pemu), PemuBhvAnimalAbsorb) << c.kind;
        EXPECT_EQ(PemuBhvAnimalAbsorb(pemu), 0);
        EXPECT_EQ(PemuBhvAnimalAbsorb(pemu), 0); // the lift: absorbed and let go
        EXPECT_EQ(ALW_GetPartner(pemu), nullptr);
        if (c.kind != 16) { // 12..20 move an axis at random
            EXPECT_FLOAT_EQ(slot.axisA, c.axisA) << c.kind;
            EXPECT_FLOAT_EQ(slot.axisB, c.axisB) << c.kind;
        }
        EXPECT_EQ(slot.attachment, 1);
        EXPECT_EQ((slot.marks & 0x1FFFFF) != 0, c.mark) << c.kind;
        if (c.mark) {
            EXPECT_EQ(slot.marks, 1u << c.kind);
        } else {
            EXPECT_EQ(std::memcmp(parts, slot.bodyParts, 8), 0);
        }
        EXPECT_GT(MoveWorkOf(o)->velocity.y, 0.8f); // tossed
        TaskReleaseAll();
        ALW_Init();
    }

    // The object lost during the lift: nothing changes.
    Task* pemu = Creature(2);
    const KZS_VECTOR at = {0.0f, 1.0f, 3.0f};
    Task* o = AL_MinimalCreate(5, &at, 0, nullptr, nullptr);
    ASSERT_TRUE(pemu && o);
    PemuHoldTake(o, pemu);
    PemuBehaviorSet(pemu, PemuBhvAnimalAbsorb, -1);
    EXPECT_EQ(PemuBhvAnimalAbsorb(pemu), 0);
    ALW_Unpair(o);
    EXPECT_EQ(PemuBhvAnimalAbsorb(pemu), 1);
    EXPECT_EQ(slot.marks, 0u);
    EXPECT_FLOAT_EQ(slot.axisA, 0.0f);
}
// The ring of 40 glitter sparks when the object is taken in, and the glitter task's two sparks a
// frame circling up (angles a and -a, 2.3 out, 30 degrees and 0.06 up a frame) for 80 frames.
TEST_F(PemuFood, AbsorbingBurstsARingOfGlitterAndCirclesTwoSparksUpForEightyFrames) {
    ParticleCoreTaskCreate();
    GameRandomHook = [] { return 16384; }; // every draw 0.5
    Task* pemu = Creature(2);
    const KZS_VECTOR at = {0.0f, 1.0f, 3.0f};
    Task* o = AL_MinimalCreate(5, &at, 0, nullptr, nullptr);
    ASSERT_TRUE(pemu && o);
    pemu->data1->pos = {10.0f, 2.0f, -4.0f};
    PemuHoldTake(o, pemu);
    PemuBehaviorSet(pemu, PemuBhvAnimalAbsorb, -1);
    EXPECT_EQ(PemuBhvAnimalAbsorb(pemu), 0);
    ASSERT_NE(PemuParamPopupCurrent, nullptr);
    EXPECT_EQ(PemuParamPopupWorkOf(PemuParamPopupCurrent)->owner, pemu);
    Task* glitter = pemu->child;
    ASSERT_NE(glitter, nullptr);
    ASSERT_EQ(glitter->exec, PemuAbsorbGlitterExec);
    EXPECT_EQ(GlitterCount(), 0);
    EXPECT_EQ(PemuBhvAnimalAbsorb(pemu), 0); // the lift's end: the ring, then the absorption
    EXPECT_EQ(slot.marks, 1u << 5);
    EXPECT_EQ(PemuParamPopupWorkOf(PemuParamPopupCurrent)->state, 6); // closes later
    std::vector<const Particle*> ring;
    for (const Particle* p = GlitterKind.first; p; p = p->next)
        ring.insert(ring.begin(), p); // newest first
    ASSERT_EQ(ring.size(), 40u);
    const f32 turn = 6.28318531f / 65536.0f;
    for (s32 j = 0; j < 40; j += 9) {
        const KZS_VECTOR v = ParticleVelocity(ring[j]);
        EXPECT_NEAR(ring[j]->pos.x, 10.0f, 1e-4f);
        EXPECT_NEAR(ring[j]->pos.y, 2.65f, 1e-4f);
        EXPECT_NEAR(ring[j]->pos.z, -4.0f, 1e-4f);
        EXPECT_NEAR(v.x, 0.5f * std::sin(j * 1638 * turn), 2e-3f) << j;
        EXPECT_NEAR(v.y, 0.45f, 1e-4f);
        EXPECT_NEAR(v.z, 0.5f * std::cos(j * 1638 * turn), 2e-3f) << j;
        EXPECT_FLOAT_EQ(ring[j]->size, 1.0f);
    }

    ParticleKindsClear();
    struct Step {
        s32 frame;
        f32 x, y, z; // the first spark of the frame, relative to the creature; the second at -x
    };
    const Step steps[] = {{1, 0.0f, 0.0f, 2.3f}, {2, 1.15f, 0.06f, 1.99186f}, {4, 2.3f, 0.18f, 0.0f}};
    s32 frame = 0;
    for (const Step& st : steps) {
        while (frame < st.frame) {
            glitter->exec(glitter);
            ++frame;
        }
        ASSERT_EQ(GlitterCount(), 2 * frame);
        const Particle* second = GlitterKind.first;
        const Particle* first = second->next;
        EXPECT_NEAR(first->pos.x - 10.0f, st.x, 2e-3f) << st.frame;
        EXPECT_NEAR(second->pos.x - 10.0f, -st.x, 2e-3f) << st.frame;
        for (const Particle* p : {first, second}) {
            EXPECT_NEAR(p->pos.y - 2.0f, st.y, 1e-4f) << st.frame;
            EXPECT_NEAR(p->pos.z + 4.0f, st.z, 2e-3f) << st.frame;
            EXPECT_FLOAT_EQ(ParticleVelocity(p).y, 0.0f);
        }
    }
    while (frame < 79) {
        glitter->exec(glitter);
        ++frame;
    }
    EXPECT_EQ(glitter->exec, PemuAbsorbGlitterExec);
    glitter->exec(glitter); // the 80th frame: its sparks, then it ends
    EXPECT_EQ(GlitterCount(), 160);
    EXPECT_NE(glitter->exec, PemuAbsorbGlitterExec);
}

TEST_F(PemuFood, SeedsAreTakenByWalkersAndPlantedByThoseWhoKnowHow) {
    Task* pemu = Creature(2);
    ASSERT_NE(pemu, nullptr);
    const KZS_VECTOR at = {0.0f, 0.0f, 2.0f};
    GardenItemRegionClear(ALW_CAT_SEED);
    GardenItemRecord* r = GardenItemRecordFree(ALW_CAT_SEED);
    ASSERT_NE(r, nullptr);
    Task* seed = SeedCreate(3, &at, nullptr, r);
    ASSERT_NE(seed, nullptr);
    // A crawler (effective run below 150) ignores it; a walker takes it.
    slot.statPoints[2] = 49; // 147 effective
    Touch(pemu, seed);
    EXPECT_EQ(PemuCheckSeed(pemu), 0);
    slot.statPoints[2] = 50; // 150
    // Nor does a walker in deep sleep, eating or already on its way to a seed.
    for (PemuBhvRoutine busy : {PemuBhvSleepDeep, PemuBhvFruitEat, PemuBhvSeedApproach}) {
        PemuBehaviorSet(pemu, busy, -1);
        EXPECT_EQ(PemuCheckSeed(pemu), 0);
        EXPECT_EQ(PemuBehaviorRunning(pemu), busy);
    }
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    EXPECT_EQ(PemuCheckSeed(pemu), 1);
    PemuAiMain(pemu);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvSeedHappy);
    // Taken away while carried: the carrying ends at once.
    PemuBehaviorSet(pemu, PemuBhvSeedCarry, -1);
    ALW_Unpair(pemu);
    EXPECT_EQ(PemuBhvSeedCarry(pemu), 1);

    // At an empty plot: without knowledge bit 10 the creature gives up, seed in hand.
    u8 plot[8] = {};
    const KZS_VECTOR spot = {0.0f, 0.0f, 2.5f};
    Task* tree = GrowTreeCreate(&spot, plot);
    ASSERT_NE(tree, nullptr);
    PemuHoldTake(seed, pemu);
    ALW_SetTarget(pemu, tree);
    slot.knownBits = 0;
    PemuBehaviorSet(pemu, PemuBhvSeedPlant, -1);
    s32 result = 0;
    for (int i = 0; i < 300 && result == 0; ++i)
        result = PemuBhvSeedPlant(pemu);
    EXPECT_EQ(result, 1);
    ASSERT_NE(ALW_GetPartner(pemu), nullptr);
    EXPECT_EQ(ALW_GetPartner(pemu)->task, seed);

    // Knowing how, it digs and plants: the plot gets the seed, the seed and its record are gone.
    slot.knownBits = 1u << 10;
    PemuBehaviorSet(pemu, PemuBhvSeedPlant, -1);
    ColliReset(pemu);
    ColliInjectHit(pemu, 1, tree, 3); // the plot's planting spot
    for (int i = 0; i < 1000 && PemuBehaviorRunning(pemu) == PemuBhvSeedPlant; ++i)
        PemuBhvSeedPlant(pemu);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvSoilPat);
    EXPECT_EQ(ALW_GetPartner(pemu), nullptr);
    EXPECT_EQ(r->kind, -1);
    EXPECT_EQ(seed->exec, TaskRelease);
    ALO_GrowTreeExecutor(tree);
    EXPECT_EQ(plot[0], 4); // seed kind 3 makes a tree of kind 4
    EXPECT_EQ(plot[1], 1); // a sprout

    // Patting raises the tree-care need by 2000, at most to 10000.
    slot.needs[10] = 9000;
    s32 pat = 0;
    for (int i = 0; i < 300 && pat == 0; ++i)
        pat = PemuBhvSoilPat(pemu);
    EXPECT_EQ(pat, 1);
    EXPECT_EQ(slot.needs[10], 10000);
}
} // namespace
