// A creature and its food: the approach and take of a touched fruit, eating or refusing it, and
// absorbing drives and small animals.
#include <cstring>

#include <gtest/gtest.h>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_save_writer.h"

namespace {
class PemuFood : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 0;
    }
    void TearDown() override {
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
    s32 result = 0;
    for (int i = 0; i < 10 && result == 0; ++i)
        result = PemuBhvFruitEat(pemu);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(slot.attachment, 9);
    EXPECT_EQ(ALW_GetPartner(pemu), nullptr);
    EXPECT_FLOAT_EQ(MoveWorkOf(fruit)->velocity.y, 0.7f);
    EXPECT_EQ(AlFruitBites(fruit), 4); // thrown away whole
}

TEST_F(PemuFood, ChewingStopsWhenHungerIsGone) {
    Task* pemu = Creature(2);
    ASSERT_NE(pemu, nullptr);
    slot.needs[2] = 2000;
    slot.needs[6] = 9000;
    slot.needTicks = 0;
    slot.personality[0] = slot.personality[6] = -10;
    const KZS_VECTOR at = {0.0f, 0.0f, 3.0f};
    Task* fruit = FruitCreate(0, &at, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    PemuHoldTake(fruit, pemu);
    PemuBehaviorSet(pemu, PemuBhvFruitEat, -1);
    for (int i = 0; i < 4; ++i)
        PemuBhvFruitEat(pemu); // 0, 1 (no appetite show), 4, 6
    EXPECT_EQ(slot.needs[2], 0);
    EXPECT_EQ(slot.needs[6], 6600);
    EXPECT_EQ(PemuWorkOf(pemu)->bhvState, 9);
    EXPECT_EQ(ALW_EntryOf(fruit)->command, 2); // a bite asked for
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
