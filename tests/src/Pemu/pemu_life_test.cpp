// A creature's hands and its life: interaction fields, holding, the shared small routines, the
// ziv and its hatching, the cocoon with evolution, death and rebirth, swimming and headwear.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "port/achievements.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/land_builder.h"
#include "tests/support/memory_probe.h"
#include "tests/support/task_find.h"

namespace {
class PemuLife : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 1;
        PemuLifeTimerReset();
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
        FieldDebugSwitch = 0;
    }
    Task* Child(PemuSlot* slot, KZS_VECTOR at = {0, 0, 0}) {
        GardenChildSlot(slot, 1);
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = CreatePemu(slot, 0, nullptr, p, 0);
        EXPECT_NE(t, nullptr);
        return t;
    }
    // One logic step as the stage loop runs it: the task levels, then the collision pass.
    static void Step() {
        TaskRunLevels();
        ColliFrameRun();
    }
    PemuSlot slots[4];
};

void ItemFree(Task* t) {
    ALW_Remove(t);
}

// A plain registered object of a category with a hold size and offset.
Task* Item(s32 category, f32 size, f32 offset, KZS_VECTOR at = {0, 0, 0}) {
    Task* t = TaskSpawn(TASK_DATA1, 4, nullptr, "item");
    t->dest = ItemFree;
    t->data1->pos = at;
    EXPECT_EQ(ALW_Register(category, t, 0, nullptr), 1);
    ALW_EntryOf(t)->holdSize = size;
    ALW_EntryOf(t)->holdOffset = offset;
    return t;
}

TEST_F(PemuLife, AFieldIsTouchableForItsLifetimePlusOneFrame) {
    Task* pemu = Child(&slots[0]);
    PemuWorkOf(pemu)->flags &= ~(PEMU_FLAG_AI | PEMU_FLAG_MOVE); // it stays where it is
    const KZS_VECTOR at = {0.0f, 2.0f, 0.0f};
    Task* field = AlFieldCreate(AL_FIELD_SONG, &at, 3.0f, 10);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->name, "AL_FieldExecutor");
    EXPECT_FLOAT_EQ(field->data1->scale.x, 3.0f);
    ASSERT_NE(field->data1->colli, nullptr);
    EXPECT_EQ(field->data1->colli->kind, 3);
    EXPECT_EQ(field->data1->colli->shapes[0].tag, AL_FIELD_SONG);
    int touched = 0;
    for (int i = 0; i < 14; ++i) {
        Step();
        if (ColliHitOnShapeByTag(pemu, 1, AL_FIELD_SONG)) ++touched;
    }
    EXPECT_EQ(touched, 11);
    EXPECT_EQ(TaskCountByName("AL_FieldExecutor"), 0);

    // Without a lifetime it stays.
    AlFieldCreate(AL_FIELD_MUSIC, &at, 3.0f, 0);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(TaskCountByName("AL_FieldExecutor"), 1);
    EXPECT_NE(ColliHitOnShapeByTag(pemu, 1, AL_FIELD_MUSIC), nullptr);
}

TEST_F(PemuLife, AnAttachedFieldGoesWithTheBehaviourChange) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    const KZS_VECTOR at = {0.0f, 1.0f, 3.0f};
    Task* field = AlFieldAttach(0, &at, pemu, AL_FIELD_DANCE, 3.5f);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(w->attachedTaskB, field);
    EXPECT_EQ(field->parent, pemu);
    Step();
    EXPECT_EQ(w->attachedTaskB, field);
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    EXPECT_EQ(w->attachedTaskB, nullptr);
    Step();
    EXPECT_EQ(pemu->child, nullptr);

    // Showing off: after 61 frames a field of tag 175, radius 3.5, 3 ahead and 1 up, 10 frames.
    w->common.ang[1] = 0x4000; // facing +x
    PemuBehaviorSet(pemu, PemuBhvShowOff, -1);
    int made = -1;
    for (int i = 1; i <= 70 && made < 0; ++i) {
        if (PemuBhvShowOff(pemu) == 1) made = i;
    }
    EXPECT_EQ(made, 62);
    ASSERT_NE(w->attachedTaskB, nullptr);
    const TaskData1* f = w->attachedTaskB->data1;
    EXPECT_EQ(f->colli->shapes[0].tag, AL_FIELD_SHOW_OFF);
    EXPECT_FLOAT_EQ(f->scale.x, 3.5f);
    EXPECT_NEAR(f->pos.x, w->common.pos.x + 3.0f, 1e-4f);
    EXPECT_NEAR(f->pos.y, w->common.pos.y + 1.0f, 1e-4f);
    EXPECT_EQ(f->index, 1);
    EXPECT_EQ(f->timer, 10);
    // Releasing the creature takes its field along without touching freed memory.
    TaskRelease(pemu);
    EXPECT_EQ(TaskCountByName("AL_FieldExecutor"), 0);
}

TEST_F(PemuLife, AHeldItemSitsBetweenTheHandsAndStopsFollowingWhenReleased) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    w->common.ang[1] = 0; // facing +z
    w->handPoint[0] = {-1.5f, 3.0f, 1.0f};
    w->handPoint[1] = {2.5f, 5.0f, 1.0f};
    Task* item = Item(ALW_CAT_HEADWEAR, 1.5f, 0.25f, {10.0f, 0.0f, 10.0f});
    ALW_Entry* e = ALW_EntryOf(item);
    EXPECT_EQ(AlItemIsHeld(item), 0);
    PemuHoldTake(item, pemu);
    EXPECT_EQ(ALW_GetPartner(pemu), e);
    EXPECT_EQ(AlItemIsHeld(item), 1);
    EXPECT_EQ(w->flags & 0xC00u, 0xC00u);
    // |R - L| / 2 = sqrt(16 + 4) / 2; d = sqrt(1.5^2 + 5) = sqrt(7.25).
    const f32 d = std::sqrt(7.25f);
    struct {
        u32 hands;
        f32 x, y, z;
    } cases[] = {
        {0xC00, 0.5f, 4.0f - 0.25f, 1.0f + d},
        {0x400, -1.5f, 3.0f - 0.25f, 1.0f + d},
        {0x800, 2.5f, 5.0f - 0.25f, 1.0f + d},
    };
    for (auto c : cases) {
        w->flags = (w->flags & ~0xC00u) | c.hands;
        e->state = ALW_STATE_TAKEN;
        EXPECT_EQ(PemuHeldPosUpdate(pemu), 1);
        EXPECT_NEAR(e->heldPos.x, c.x, 1e-4f) << c.hands;
        EXPECT_NEAR(e->heldPos.y, c.y, 1e-4f) << c.hands;
        EXPECT_NEAR(e->heldPos.z, c.z, 1e-4f) << c.hands;
        EXPECT_EQ(e->state & ALW_STATE_HELD, ALW_STATE_HELD);
    }
    // Neither hand: the held position stays where it was.
    w->flags &= ~0xC00u;
    const KZS_VECTOR kept = e->heldPos;
    PemuHeldPosUpdate(pemu);
    EXPECT_EQ(std::memcmp(&kept, &e->heldPos, sizeof kept), 0);

    // Following: 30 % of the way, once per stored position.
    e->heldPos = {20.0f, 10.0f, 0.0f};
    EXPECT_EQ(AlHeldFollow(item), 1);
    EXPECT_NEAR(item->data1->pos.x, 13.0f, 1e-4f);
    EXPECT_NEAR(item->data1->pos.y, 3.0f, 1e-4f);
    EXPECT_NEAR(item->data1->pos.z, 7.0f, 1e-4f);
    EXPECT_EQ(AlHeldFollow(item), 0);
    EXPECT_FLOAT_EQ(item->data1->pos.x, 13.0f);

    // The creature's own step refreshes the position while it holds the item.
    w->flags |= 0xC00u;
    PemuWorkOf(pemu)->flags &= ~PEMU_FLAG_AI;
    PemuExec(pemu);
    EXPECT_EQ(AlHeldFollow(item), 1);

    // Released: no more following, and the creature holds nothing.
    ALW_Unpair(pemu);
    e->state |= ALW_STATE_HELD;
    EXPECT_EQ(AlHeldFollow(item), 0);
    EXPECT_EQ(PemuHeldPosUpdate(pemu), 0);
    EXPECT_EQ(AlItemIsHeld(item), 0);
    // A holder that is not a creature is not followed.
    Task* other = Item(ALW_CAT_TOY, 1.0f, 0.0f);
    ALW_Pair(other, item);
    e->state |= ALW_STATE_HELD;
    EXPECT_EQ(AlHeldFollow(item), 0);
}

TEST_F(PemuLife, PostureRoutinesTurnsAndWalks) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    // Seated already: sitting down ends at once; standing: standing up ends at once.
    w->motion.mode = 1;
    EXPECT_EQ(PemuBhvSitDown(pemu), 1);
    w->motion.mode = 0;
    EXPECT_EQ(PemuBhvStandUp(pemu), 1);
    w->bhvState = 0;
    EXPECT_EQ(PemuBhvSitDown(pemu), 0); // standing: the sit-down motion starts
    EXPECT_EQ(w->bhvState, 1);

    // Turning round: 364 a frame in one direction for 45..90 frames.
    PemuBehaviorSet(pemu, PemuBhvTurnAroundA, -1);
    const s32 start = w->common.ang[1];
    int frames = 0;
    while (PemuBhvTurnAroundA(pemu) == 0 && frames < 200) ++frames;
    ++frames;
    EXPECT_GE(frames, 46);
    EXPECT_LE(frames, 91);
    const s32 turned = (w->common.ang[1] - start) & 0xFFFF;
    EXPECT_TRUE(turned == (frames * 364) % 65536 || turned == (65536 - (frames * 364) % 65536) % 65536) << turned;

    // Turning to the goal: 512 a frame, done below 182.
    MoveWork* m = MoveWorkOf(pemu);
    w->common.ang[1] = 0;
    m->goal = {10.0f, 0.0f, 0.0f}; // at 0x4000
    PemuBehaviorSet(pemu, PemuBhvTurnToGoal, -1);
    frames = 1;
    while (PemuBhvTurnToGoal(pemu) == 0 && frames < 100) ++frames;
    EXPECT_EQ(frames, 32); // 16384 / 512

    // Walking to the goal: 30 frames of standing, then the walk until within 4.
    w->common.pos = {0.0f, 0.0f, 0.0f};
    m->goal = {0.0f, 0.0f, 3.0f};
    PemuBehaviorSet(pemu, PemuBhvWalkToGoal, -1);
    frames = 1;
    while (PemuBhvWalkToGoal(pemu) == 0 && frames < 100) ++frames;
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(w->bhvLongTimer, 1800 - 31);
}

// The eyes of the walk's side routines: a hop (1) and a glide (4) show theirs on their first
// frame, a stumble its eyes 1 only once it has lain 61 frames.
// A walker touching a fence turns away once its walk has run past 30 frames, however long it has
// walked.
TEST_F(PemuLife, AFenceTurnsAWalkerAwayAfterItsFirst30Frames) {
    ColliShape fenceShape = ColliTestShape(COLLI_FORM_SPHERE, 2.0f);
    fenceShape.tag = 204;
    Task* fence = ColliTestObject(4, &fenceShape, 1, {0.0f, 0.0f, 1.0f});
    ASSERT_NE(fence, nullptr);
    struct {
        s16 walked;
        bool turns;
    } cases[] = {{10, false}, {30, true}, {32766, true}, {32767, true}};
    for (auto c : cases) {
        Task* pemu = Child(&slots[0]);
        PemuWork* w = PemuWorkOf(pemu);
        MoveWorkOf(pemu)->goal = {0.0f, 0.0f, 50.0f};
        PemuBehaviorSet(pemu, PemuBhvWalkSlow, -1);
        w->walkFrames = c.walked;
        ASSERT_EQ(ColliInjectHit(pemu, 1, fence, 0), 1);
        EXPECT_EQ(PemuWalkStep(pemu), 0);
        EXPECT_EQ(PemuBehaviorRunning(pemu) == PemuBhvTurnAroundA, c.turns) << c.walked;
        TaskRelease(pemu);
    }
}

TEST_F(PemuLife, HopsGlidesAndStumblesShowTheirEyes) {
    Task* pemu = Child(&slots[0]);
    const PemuFace* f = PemuFaceOf(pemu);
    const struct {
        PemuBhvRoutine routine;
        int calls;
        s16 eyes;
    } cases[] = {
        {PemuBhvHop, 1, 1},
        {PemuBhvGlide, 1, 4},
        {PemuBhvStumble, 60, 0},
        {PemuBhvStumble, 61, 1},
    };
    for (const auto& c : cases) {
        PemuEyeSet(-1, 0, pemu);
        PemuBehaviorSet(pemu, c.routine, -1);
        for (int i = 0; i < c.calls; ++i) c.routine(pemu);
        EXPECT_EQ(f->eyeIndex, c.eyes) << c.calls;
    }
}

// A climber that has left the wall wanders on once it has stood three frames on a floor whose
// upward normal is above 0.7; on a steeper floor it climbs on.
TEST_F(PemuLife, AClimberStepsOffOnlyOntoAFloorThatIsNotTooSteep) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    MoveWork* m = MoveWorkOf(pemu);
    PemuBehaviorSet(pemu, PemuBhvClimb, -1);
    m->flags &= ~(MOVE_ON_GROUND | MOVE_AT_WALL | MOVE_FACING_WALL);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PemuBhvClimb(pemu), 0);
    ASSERT_EQ(w->bhvState, 2); // off the wall after three free frames
    m->flags |= MOVE_ON_GROUND;
    m->probe.yBelow.hit = 1;
    m->probe.yBelow.normal = {0.0f, 0.7f, 0.714f};
    for (int i = 0; i < 5; ++i) PemuBhvClimb(pemu);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvClimb);
    m->probe.yBelow.normal = {0.0f, 0.71f, 0.704f};
    PemuBhvClimb(pemu);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvWander);
}

// The height a climber remembers where the wall ended is the height it stood at, however high:
// off the wall it climbs on until it is 2.5 above that height, wherever that is.
TEST_F(PemuLife, AClimberRemembersTheHeightItLeftTheWallAtHoweverHigh) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    MoveWork* m = MoveWorkOf(pemu);
    for (const f32 height : {12.5f, -40.0f, 3.0e6f, -3.0e6f}) {
        PemuBehaviorSet(pemu, PemuBhvClimb, -1);
        w->common.pos.y = height;
        m->flags &= ~(MOVE_ON_GROUND | MOVE_AT_WALL | MOVE_FACING_WALL);
        for (int i = 0; i < 3; ++i) PemuBhvClimb(pemu);
        ASSERT_EQ(w->bhvState, 2) << height;
        PemuBhvClimb(pemu);
        EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvClimb) << height;
    }
}
} // namespace

namespace {
// Eggs on a flat ground of half size 100 with a wall at x = 20 facing -x... and +x.
class ZivLife : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 1;
        std::memset(&GardenRecords[0], 0, sizeof GardenRecords[0]);
        GardenItemRegionClear(ALW_CAT_HEADWEAR);
        objects[0] = MakeObject(FlatGround(ground, 100.0f), {0, 0, 0});
        objects[1] = MakeObject(Wall(wall, 30.0f, 20.0f), {20.0f, 0, 0});
        entries = {MakeEntry(&objects[0], {0, 0, 0}, 142.0f, 0x1u), MakeEntry(&objects[1], {20.0f, 10.0f, 0}, 50.0f, 0x1u)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerAt({0, 0, 0});
        LandPolyCacheUpdate();
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
        LandTestBase::TearDown();
    }
    static void Step() {
        TaskRunLevels();
        ColliFrameRun();
    }
    // An egg of a fresh slot (its genes rolled, personality pairs 1 and 2 at 2).
    Task* Egg(KZS_VECTOR at, s32 kind = 0) {
        PemuGenesNew(genes);
        for (s32 i = 0; i < 4; ++i) genes[PEMU_GENE_PERSONALITY + 2 + i] = 2;
        genes[PEMU_GENE_ZIV_COLOUR] = 5;
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = PemuZivCreate(genes, &slot, 0, p, kind);
        EXPECT_NE(t, nullptr);
        return t;
    }
    // Steps until the egg's state is the given one; the frames taken, or -1.
    int Until(Task* egg, int state, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (egg->data1->action == state) return i;
        }
        return -1;
    }
    u8 Gene(s32 pair, s32 allele) const { return slot.genes[PEMU_GENE_PERSONALITY + 2 * pair + allele]; }
    TestColliModel ground, wall;
    KZS_OBJECT objects[2]{};
    std::vector<LandEntry> entries;
    LandTable table{};
    PemuSlot slot{};
    u8 genes[PEMU_GENE_BYTES]{};
};

TEST_F(ZivLife, AnEggIsMadeFromItsSlotAndRests) {
    Task* egg = Egg({0, 0.5f, 0});
    ASSERT_NE(egg, nullptr);
    EXPECT_STREQ(egg->name, "ZIV");
    PemuZivRecord* z = PemuZivOf(egg);
    EXPECT_EQ(slot.kind, 1);
    EXPECT_EQ(slot.homeArea, 1);
    EXPECT_EQ(slot.zivColour, 5);
    EXPECT_EQ(slot.genes[0], 1);
    ALW_Entry* e = ALW_EntryOf(egg);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, ALW_CAT_EGG);
    EXPECT_EQ(e->data, &slot);
    EXPECT_EQ(egg->data1->action, 1);
    EXPECT_EQ(z->shakesLeft, 8);
    EXPECT_GE(z->hatchTimer, 6000);
    EXPECT_LE(z->hatchTimer, 11340);
    EXPECT_EQ(z->hatchTimer % 60, 0);
    ASSERT_NE(egg->data1->colli, nullptr);
    EXPECT_EQ(egg->data1->colli->kind, 5);
    EXPECT_EQ(egg->data1->colli->shapeCount, 3);
    EXPECT_FLOAT_EQ(MoveWorkOf(egg)->gravity, -0.07f);
    // A slot of kind 1 given to the creature maker makes an egg, too.
    PemuSlot other{};
    other.kind = 1;
    Task* viaCreate = CreatePemu(&other, 0, nullptr, nullptr, 0);
    ASSERT_NE(viaCreate, nullptr);
    EXPECT_STREQ(viaCreate->name, "ZIV");
    EXPECT_EQ(other.kind, 1);

    // Dropped onto the ground it rolls to rest (more than 30 slow frames on the ground).
    EXPECT_GT(Until(egg, 0, 200), 30);
    EXPECT_NEAR(egg->data1->pos.y, 0.0f, 0.2f);
}

// Memory running out at each allocation of the creation in turn: either there is no egg at all
// (no task, nothing registered) or an egg with its movement record, which rolls.
TEST_F(ZivLife, AnEggWithoutMemoryForItsPartsIsNotMade) {
    PemuGenesNew(genes);
    const f32 at[3] = {0.0f, 5.0f, 0.0f};
    Task* egg = nullptr;
    for (int ok = 0; ok < 32 && !egg; ++ok) {
        MemoryProbe probe;
        probe.failAfter(ok);
        egg = PemuZivCreate(genes, &slot, 0, at, 0);
        probe.failAfter(-1);
        if (!egg) {
            EXPECT_EQ(TaskFindByName("ZIV"), nullptr) << ok;
            EXPECT_EQ(ALW_Count[ALW_CAT_EGG], 0) << ok;
            continue;
        }
        EXPECT_NE(MoveWorkOf(egg), nullptr) << ok;
    }
    ASSERT_NE(egg, nullptr);
    ASSERT_NE(MoveWorkOf(egg), nullptr);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_LT(egg->data1->pos.y, 5.0f);
}

TEST_F(ZivLife, AnUntouchedEggHatchesByItselfAndThrowsOffItsShell) {
    Task* egg = Egg({0, 0, 0});
    egg->data1->action = 0; // lying
    PemuZivRecord* z = PemuZivOf(egg);
    const int timer = z->hatchTimer;
    // It starts to hatch on the frame after its timer ran below 0.
    EXPECT_EQ(Until(egg, 3, 12000), timer + 2);
    EXPECT_EQ(slot.kind, 1);
    // Two or three shakes of the shake pose (30 frames at 0.16 a step), then a hatching pose.
    int shaking = 0;
    while (egg->data1->action == 3 && shaking < 1000) {
        Step();
        ++shaking;
    }
    EXPECT_TRUE(egg->data1->action == 4 || egg->data1->action == 6);
    EXPECT_TRUE((shaking >= 375 && shaking <= 376) || (shaking >= 563 && shaking <= 564)) << shaking;
    Step(); // the hatching pose's first frame makes the child
    Task* child = TaskFindByName("PEMU");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(slot.kind, 2);
    EXPECT_EQ(slot.kinderChoice, 255);
    EXPECT_EQ(PemuSlotOf(child), &slot);
    PemuWork* cw = PemuWorkOf(child);
    const PemuBhvRoutine r = cw->queue.routines[cw->queue.index];
    EXPECT_TRUE(r == PemuBhvHatchA || r == PemuBhvHatchB);
    EXPECT_EQ(ALW_EntryOf(egg), nullptr);
    EXPECT_EQ(ALW_GetNth(ALW_CAT_PEMU, 0), child);
    // The shell top goes after 15 / 0.16 frames (the first already stepped), as headwear of kind
    // colour + 16.
    EXPECT_EQ(Until(egg, 9, 200), 93);
    Task* shell = TaskFindByName("ALO_ObakeHeadExecutor");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->data1->ang[0], 5 + 16);
    EXPECT_EQ(GardenRecords[0].headwear[0].kind, 5 + 16);
    // The shell of a hatched egg stays and does nothing more.
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(egg->data1->action, 9);
    EXPECT_EQ(TaskCountByName("PEMU"), 1);
}

// An egg shown from a copy of its slot hatches into a creature on a copy of its own, and its shell
// keeps the egg's colour; the slot it was copied from stays an egg.
TEST_F(ZivLife, AnEggOnACopyHatchesWithItsColouredShell) {
    PemuGenesNew(genes);
    genes[PEMU_GENE_ZIV_COLOUR] = 5;
    std::memcpy(slot.genes, genes, PEMU_GENE_BYTES);
    slot.kind = 1;
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    Task* egg = CreatePemu(&slot, 1, nullptr, at, 0);
    ASSERT_NE(egg, nullptr);
    ASSERT_STREQ(egg->name, "ZIV");
    egg->data1->action = 0;
    PemuZivOf(egg)->hatchTimer = 0;
    ASSERT_GE(Until(egg, 9, 1200), 0);
    Task* child = TaskFindByName("PEMU");
    ASSERT_NE(child, nullptr);
    EXPECT_NE(PemuSlotOf(child), &slot);
    EXPECT_EQ(PemuSlotOf(child)->kind, 2);
    EXPECT_EQ(slot.kind, 1);
    Task* shell = TaskFindByName("ALO_ObakeHeadExecutor");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->data1->ang[0], 5 + 16);
    TaskReleaseAll(); // the egg and the creature each free their own copy
}

TEST_F(ZivLife, AShakenEggHatchesCalmlyAndAThrownOneBreaks) {
    Task* egg = Egg({0, 0, 0});
    egg->data1->action = 0;
    Step();
    // Carried: eight starts or stops of movement.
    egg->data1->status |= 0x8000;
    Step();
    ASSERT_EQ(egg->data1->action, 2);
    PemuZivRecord* z = PemuZivOf(egg);
    for (int turn = 0; turn < 10; ++turn) {
        for (int i = 0; i < 4; ++i) {
            if (turn % 2 == 0) egg->data1->pos.x += 0.3f;
            Step();
        }
        EXPECT_EQ(z->shakesLeft, std::max(0, 8 - turn - 1)) << turn;
    }
    // Let go: it rolls with the shapes the carry switched off still off, rests with them on again,
    // and after 60..179 calm frames starts to hatch.
    egg->data1->status &= ~0x8000;
    ASSERT_EQ(Until(egg, 1, 2), 1);
    Step();
    const ColliShape* shapes = egg->data1->colli->shapes;
    EXPECT_NE(shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_NE(shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_NE(shapes[2].attr & COLLI_ATTR_DISABLED, 0u);
    ASSERT_GE(Until(egg, 0, 200), 0);
    const int calm = Until(egg, 3, 300);
    EXPECT_GE(calm, 61);
    EXPECT_LE(calm, 181);
    EXPECT_EQ(shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(Gene(1, 0), 3);
    EXPECT_EQ(Gene(1, 1), 3);
    EXPECT_EQ(Gene(2, 0), 1);
    EXPECT_EQ(Gene(2, 1), 1);

    // Thrown hard at the wall: it breaks at once into a tumbling child.
    PemuSlot second{};
    PemuGenesNew(genes);
    for (s32 i = 0; i < 4; ++i) genes[PEMU_GENE_PERSONALITY + 2 + i] = 2;
    const f32 at[3] = {15.0f, 1.0f, 0.0f};
    Task* thrown = PemuZivCreate(genes, &second, 0, at, 0);
    ASSERT_NE(thrown, nullptr);
    MoveWorkOf(thrown)->velocity = {1.5f, 0.0f, 0.0f};
    ASSERT_GE(Until(thrown, 8, 20), 0);
    Step();
    EXPECT_EQ(second.kind, 2);
    EXPECT_EQ(second.genes[PEMU_GENE_PERSONALITY + 2], 1);
    EXPECT_EQ(second.genes[PEMU_GENE_PERSONALITY + 4], 3);
    Task* child = nullptr;
    for (s32 n = 0; Task* t = ALW_GetNth(ALW_CAT_PEMU, n); ++n)
        if (PemuSlotOf(t) == &second) child = t;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(PemuWorkOf(child)->queue.routines[0], PemuBhvHatchTumble);
}

TEST_F(ZivLife, RebirthEggsWaitToCollideAndKindergartenEggsStayStill) {
    Task* egg = Egg({0, 0, 0}, 2);
    EXPECT_EQ(PemuZivOf(egg)->colliDelay, 1835);
    int enlisted = 0;
    for (int i = 0; i < 1836; ++i) {
        TaskRunLevels();
        for (u16 k = 0; k < ColliFrameLists[5].count; ++k) enlisted += ColliFrameLists[5].tasks[k] == egg;
        ColliFrameRun();
    }
    EXPECT_EQ(enlisted, 1);
    // A laid egg grows in from small.
    Task* laid = Egg({5, 0, 0}, 1);
    EXPECT_FLOAT_EQ(PemuZivOf(laid)->size, 0.1f);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_FLOAT_EQ(PemuZivOf(laid)->size, 1.0f);

    GardenArea = GardenAreaRequested = 6;
    Task* kinder = Egg({0, 5.0f, 0});
    EXPECT_EQ(PemuWorkOf(kinder)->flags & PEMU_FLAG_MOVE, 0u);
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_EQ(kinder->data1->action, 1);
    EXPECT_FLOAT_EQ(kinder->data1->pos.y, 5.0f);
}

// A walking creature stopped by the wall where something climbable (tag 203) touches it climbs
// the wall: it rises along it while the climb runs.
TEST_F(ZivLife, AWalkerStoppedAtAClimbableWallClimbsIt) {
    GardenChildSlot(&slot, 1);
    for (u16& n : slot.needs) n = 0;
    for (u8& e : slot.emotions) e = 0;
    for (s8& a : slot.ailments) a = 0;
    slot.statPoints[2] = 100; // walks (effective 300)
    const f32 at[3] = {32.0f, 0.0f, 0.0f};
    Task* pemu = CreatePemu(&slot, 0, nullptr, at, 0xC000); // facing -x, toward the wall
    ASSERT_NE(pemu, nullptr);
    const KZS_VECTOR hold = {21.0f, 2.0f, 0.0f};
    ASSERT_NE(AlFieldCreate(203, &hold, 4.0f, 0), nullptr);
    MoveWorkOf(pemu)->goal = {-40.0f, 0.0f, 0.0f};
    PemuWalkStart(pemu);
    int climbFrames = 0;
    f32 startY = 0.0f, topY = 0.0f;
    for (int i = 0; i < 600 && climbFrames < 60; ++i) {
        Step();
        if (PemuBehaviorRunning(pemu) != PemuBhvClimb) continue;
        if (climbFrames++ == 0) startY = pemu->data1->pos.y;
        topY = std::max(topY, pemu->data1->pos.y);
    }
    ASSERT_GT(climbFrames, 0);
    EXPECT_GT(topY, startY + 2.0f);
    EXPECT_GT(pemu->data1->pos.x, 20.0f); // it stays on its side of the wall
}
} // namespace

namespace {
TEST_F(PemuLife, TheGrownKindFollowsAxesAlignmentAndLife) {
    Task* pemu = Child(&slots[0]);
    PemuSlot& s = slots[0];
    QELWAchievement::InstanceReset();
    struct Case {
        f32 a, b, c;
        u32 marks;
        s16 attachment;
        u16 rebirths;
        u32 flagsBefore;
        s32 kind;
        u32 flagsAfter;
        size_t queued; // achievement requests after the pick
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 5, 0, 0},
        {0.49f, -0.49f, 0.0f, 0x1FFFFF, 81, 2, 0, 20, 0, 0},
        {0.0f, 0.0f, 0.0f, 0x1FFFFF, 80, 2, 0, 5, 0, 0},
        {0.0f, 0.0f, 0.0f, 0x0FFFFF, 81, 2, 0, 5, 0, 0},
        {0.5f, 0.0f, 0.0f, 0, 0, 0, 0, 17, 0, 0},   // an axis at the bound is not neutral
        {0.0f, 0.6f, 0.0f, 0, 0, 0, 0, 11, 0, 0},
        {-0.6f, 0.0f, 0.0f, 0, 0, 0, 0, 14, 0, 0},
        {0.0f, -0.6f, 0.0f, 0, 0, 0, 0, 8, 0, 0},
        {0.0f, 0.0f, 0.5f, 0, 0, 0, 0, 6, 0x10, 0},  // hero at exactly 0.5
        {0.0f, 0.0f, -0.5f, 0, 0, 0, 0x10, 7, 0x50, 1}, // the dark half of the pair
        {0.0f, 0.0f, 0.5f, 0, 0, 0, 0x50, 6, 0x50, 2},  // and every later one
        {0.0f, 0.0f, 0.49f, 0, 0, 0, 0x50, 5, 0x50, 2},
        {0.0f, 0.0f, -0.5f, 0, 0, 0, 0x40, 7, 0x40, 2}, // one alignment alone queues nothing
    };
    for (const Case& c : cases) {
        s.axisA = c.a;
        s.axisB = c.b;
        s.alignment = c.c;
        s.marks = c.marks;
        s.attachment = c.attachment;
        s.rebirths = c.rebirths;
        s.growth = 1.0f;
        GardenRecordCurrent()->openAreas = c.flagsBefore;
        EXPECT_EQ(PemuEvolveKindPick(pemu), c.kind) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(GardenRecordCurrent()->openAreas, c.flagsAfter) << c.c;
        EXPECT_EQ(QELWAchievement::Instance()->queue.size(), c.queued) << c.c;
        EXPECT_EQ(s.growth, 0.0f);
        EXPECT_EQ(s.axisA, 0.0f);
        EXPECT_EQ(s.axisB, 0.0f);
        EXPECT_EQ(s.alignment, c.c);
    }
    for (const AchievementRequest& r : QELWAchievement::Instance()->queue) EXPECT_EQ(r.index, 7);
    QELWAchievement::InstanceReset();
    GardenRecordCurrent()->openAreas = 0;

    struct {
        s16 attachment;
        u16 need7;
        s32 reborn;
    } rebirth[] = {{51, 699, 1}, {50, 0, 0}, {100, 700, 0}, {-100, 0, 0}};
    for (auto r : rebirth) {
        s.attachment = r.attachment;
        s.needs[7] = r.need7;
        EXPECT_EQ(PemuRebirthAllowed(pemu), r.reborn) << r.attachment << " " << r.need7;
    }
}
} // namespace

namespace {
// A child of growth 1.0 standing on the ground: it evolves, shown by a cocoon.
TEST_F(ZivLife, AGrownChildStandingStillEvolvesInItsCocoon) {
    GardenChildSlot(&slot, 1);
    slot.growth = 1.2f;
    slot.alignment = 0.5f;
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    Task* pemu = CreatePemu(&slot, 0, nullptr, at, 0);
    ASSERT_NE(pemu, nullptr);
    PemuWork* w = PemuWorkOf(pemu);
    // The think step picks the evolution once the child stands still; its growth is held at 1.
    int started = -1, cocoonSeen = -1, kindAt = -1;
    for (int i = 1; i <= 4000 && started < 0; ++i) {
        Step();
        if (w->queue.routines[w->queue.index] == PemuBhvEvolve) started = i;
    }
    ASSERT_GE(started, 0);
    EXPECT_EQ(slot.growth, 1.0f);
    for (int i = 1; i <= 4000; ++i) {
        Step();
        if (cocoonSeen < 0 && w->cocoonTask) cocoonSeen = i;
        if (kindAt < 0 && slot.kind != 2) kindAt = i;
        if (w->queue.routines[w->queue.index] != PemuBhvEvolve) break;
        if (i == 1000) {
            EXPECT_NE(w->common.colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u); // body collision off
            EXPECT_EQ(w->common.colli->shapes[1].pushMask & 0x70, 0x70);
            ASSERT_NE(w->cocoonTask, nullptr);
            EXPECT_FLOAT_EQ(w->cocoonTask->data1->scale.x, 1.0f);
        }
    }
    // The pose frame, then a state lasts its time + 2 frames (its counter runs 0..time + 1).
    EXPECT_EQ(cocoonSeen, 1 + 202);
    EXPECT_EQ(kindAt, 1 + 202 + 1802);
    EXPECT_EQ(slot.kind, 6);
    EXPECT_EQ(slot.growth, 0.0f);
    EXPECT_EQ(GardenRecordCurrent()->openAreas & 0x10u, 0x10u);
    EXPECT_EQ(w->cocoonTask, nullptr);
    EXPECT_EQ(w->common.colli->shapes[0].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(w->common.colli->shapes[1].pushMask & 0x70, 0);
}

// A dying creature is reborn as an egg of its slot, or dies for good and empties its slot.
TEST_F(ZivLife, DeathRebirthAndTheEmptySlot) {
    for (int reborn = 1; reborn >= 0; --reborn) {
        PemuSlot s{};
        GardenChildSlot(&s, 1);
        s.kind = 5;
        s.lifeLow = 0;
        s.attachment = reborn ? 51 : 50;
        s.needs[7] = 699;
        s.rebirths = 1;
        const f32 at[3] = {3.0f, 0.0f, 0.0f};
        Task* pemu = CreatePemu(&s, 0, nullptr, at, 0);
        ASSERT_NE(pemu, nullptr);
        PemuWork* w = PemuWorkOf(pemu);
        int started = -1;
        for (int i = 1; i <= 600 && started < 0; ++i) {
            Step();
            if (w->queue.routines[w->queue.index] == PemuBhvDeath) started = i;
        }
        ASSERT_GE(started, 0) << reborn;
        int gone = -1;
        for (int i = 1; i <= 5000 && gone < 0; ++i) {
            Step();
            if (TaskCountByName("PEMU") == 0) gone = i;
        }
        // The pose, the four states (each its time + 2 frames), then the release a frame later.
        EXPECT_EQ(gone, 1 + 202 + 1802 + 902 + 932 + 1) << reborn;
        if (reborn) {
            Task* egg = TaskFindByName("ZIV");
            ASSERT_NE(egg, nullptr);
            EXPECT_EQ(PemuSlotOf(egg), &s);
            EXPECT_EQ(s.kind, 1);
            EXPECT_EQ(s.rebirths, 2);
            EXPECT_EQ(PemuZivOf(egg)->zivKind, 2);
            TaskRelease(egg);
        } else {
            EXPECT_EQ(TaskCountByName("ZIV"), 0);
            EXPECT_EQ(s.kind, 0);
            EXPECT_EQ(s.genes[0], 0);
        }
    }
}
} // namespace

namespace {
TEST_F(PemuLife, TheWaterCheckByAreaDepthAndCarrying) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        s32 area;
        f32 y;
        u16 status;
        s32 fired;
    } cases[] = {
        {1, -4.1f, 0, 0},      // 1.9 below the level -2.2
        {1, -4.3f, 0x8000, 0}, // carried over the water
        {1, -4.3f, 0, 1},      // dropped in: swims at once
        {2, -3.4f, 0, 0},
        {2, -3.6f, 0, 1},
        {3, -3.1f, 0, 1},
        {6, -500.0f, 0, 0}, // no water outside the gardens
    };
    for (auto c : cases) {
        GardenArea = GardenAreaRequested = c.area;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        w->waterFlags = 0;
        w->common.pos.y = c.y;
        w->common.status = c.status;
        MoveWorkOf(pemu)->velocity = {0.0f, -1.0f, 0.0f};
        EXPECT_EQ(PemuCheckWater(pemu), c.fired) << c.area << " " << c.y;
        EXPECT_EQ(w->waterFlags, c.fired ? 0x5 : 0) << c.area << " " << c.y;
        EXPECT_EQ(w->queue.routines[0], c.fired ? PemuBhvSwimChoose : PemuBhvIdle);
        EXPECT_FLOAT_EQ(MoveWorkOf(pemu)->velocity.y, c.fired ? -0.1f : -1.0f);
    }
    // Once swimming, the check holds on without starting again.
    GardenArea = GardenAreaRequested = 1;
    w->common.status = 0;
    w->common.pos.y = -4.3f;
    PemuCheckWater(pemu);
    PemuBehaviorSet(pemu, PemuBhvSwimBreast, -1);
    EXPECT_EQ(PemuCheckWater(pemu), 1);
    EXPECT_EQ(w->queue.routines[0], PemuBhvSwimBreast);
    // Lifted out by the player: no longer swimming.
    w->common.status = 0x8000;
    EXPECT_EQ(PemuCheckWater(pemu), 0);
    EXPECT_EQ(w->waterFlags & PEMU_WATER_SWIMMING, 0);
}

TEST_F(PemuLife, SwimmingGoalsStrokesDepthAndTheWayOut) {
    PemuAreaMapBuild(); // the neutral garden's pond
    Task* pemu = Child(&slots[0], {-75.0f, -4.3f, -95.0f});
    ASSERT_EQ(PemuAreaMapRegionAt(&PemuWorkOf(pemu)->common.pos), PEMU_REGION_WATER);
    PemuWork* w = PemuWorkOf(pemu);
    MoveWork* m = MoveWorkOf(pemu);
    m->waterHeight = -2.2f;
    w->waterFlags = PEMU_WATER_SWIMMING | PEMU_WATER_IN;
    struct {
        u16 stat;
        u16 need;
        s32 region;
        PemuBhvRoutine strokes[3];
    } cases[] = {
        {0, 5000, PEMU_REGION_WATER, {PemuBhvSwimPaddle, PemuBhvSwimPaddle, PemuBhvSwimPaddle}},
        {99, 5000, PEMU_REGION_WATER, {PemuBhvSwimPaddle, PemuBhvSwimPaddle, PemuBhvSwimPaddle}},
        {100, 5000, PEMU_REGION_WATER, {PemuBhvSwimBreast, PemuBhvSwimFloat, PemuBhvSwimFloat}},
        {700, 5000, PEMU_REGION_WATER, {PemuBhvSwimCrawl, PemuBhvSwimFloat, PemuBhvSwimFloat}},
        {0, 99, PEMU_REGION_WALK, {PemuBhvSwimPaddle, PemuBhvSwimPaddle, PemuBhvSwimPaddle}},
    };
    for (auto c : cases) {
        for (int k = 0; k < 10; ++k) {
            slots[0].statPoints[0] = c.stat;
            slots[0].needs[10] = c.need;
            w->common.pos = {-75.0f, -4.3f, -95.0f};
            PemuBehaviorSet(pemu, PemuBhvSwimChoose, -1);
            PemuBhvSwimChoose(pemu);
            const PemuBhvRoutine r = w->queue.routines[0];
            EXPECT_TRUE(r == c.strokes[0] || r == c.strokes[1] || r == c.strokes[2]) << c.stat;
            EXPECT_EQ(PemuAreaMapRegionAt(&m->goal), c.region) << c.stat << " " << c.need;
            EXPECT_NE(w->common.colli->shapes[2].attr & COLLI_ATTR_DISABLED, 0u);
        }
    }
    // Below the depth the stroke lifts by 0.1 a frame up to 2.1 under the level, and pushes along
    // its yaw by the swim speed.
    slots[0].statPoints[0] = 100; // effective 300
    slots[0].needs[10] = 5000;
    slots[0].needTicks = 0;
    w->common.pos = {-75.0f, -4.5f, -95.0f};
    w->common.ang[1] = 0;
    m->goal = {-75.0f, -4.3f, -50.0f}; // straight ahead
    m->velocity = {0.0f, 0.0f, 0.0f};
    PemuBehaviorSet(pemu, PemuBhvSwimBreast, -1);
    PemuSwimStep(pemu);
    EXPECT_NEAR(w->common.pos.y, -4.4f, 1e-5f);
    EXPECT_NEAR(m->push.z, 0.0025f + 0.0003f, 1e-6f);
    EXPECT_NEAR(m->push.y, 0.055f, 1e-6f);
    EXPECT_EQ(slots[0].needs[10], 4400);
    PemuSwimStep(pemu);
    EXPECT_NEAR(w->common.pos.y, -4.3f, 1e-5f);
    EXPECT_EQ(slots[0].needs[10], 4400); // once per need tick
    // Out of the water on the ground: the creature wanders off.
    w->waterFlags = 0;
    m->flags |= MOVE_ON_GROUND;
    PemuSwimStep(pemu);
    EXPECT_EQ(w->queue.routines[0], PemuBhvWander);
}
} // namespace

namespace {
// Without the data module's motions every motion counts as ended at once: a creature floating on
// its back still goes on to a new stroke, and a scribbler still lays its scribble.
TEST_F(PemuLife, WithoutMotionDataTheFloatAndTheScribbleRunTheirCourse) {
    Task* pemu = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(pemu);
    ASSERT_EQ(w->motion.table, nullptr);
    w->waterFlags = PEMU_WATER_SWIMMING | PEMU_WATER_IN;
    PemuBehaviorSet(pemu, PemuBhvSwimFloat, -1);
    int frames = 0;
    for (; frames < 3000 && PemuBehaviorRunning(pemu) == PemuBhvSwimFloat; ++frames) PemuBhvSwimFloat(pemu);
    EXPECT_EQ(PemuBehaviorRunning(pemu), PemuBhvSwimChoose);
    EXPECT_LE(frames, 3 + 1201);
    const s32 before = RakugakiCount;
    PemuBehaviorSet(pemu, PemuScribbleRoutine, -1);
    for (int i = 0; i < 4; ++i) PemuScribbleRoutine(pemu);
    EXPECT_EQ(RakugakiCount, before + 1);
    EXPECT_EQ(w->bhvState, 3);
}

TEST_F(PemuLife, HeadwearIsTakenLookedAtAndPutOnOrDown) {
    GardenItemRegionClear(ALW_CAT_HEADWEAR);
    struct {
        bool mark;
        u8 wearing;
        PemuBhvRoutine next;
    } cases[] = {
        {true, 0, PemuBhvHeadwearPutOn},
        {false, 0, PemuBhvHeadwearPutDown},
        {true, 5, PemuBhvHeadwearPutDown}, // already wearing: no swap
    };
    for (auto c : cases) {
        Task* pemu = Child(&slots[0]);
        PemuWork* w = PemuWorkOf(pemu);
        slots[0].marks = c.mark ? 1u << 16 : 0;
        slots[0].lookD[0] = c.wearing;
        const KZS_VECTOR at = {0.0f, 0.0f, 3.0f}; // straight ahead
        GardenItemRecord* record = GardenItemRecordFree(ALW_CAT_HEADWEAR);
        Task* hat = ALO_ObakeHeadCreate(3, &at, 0, nullptr, record);
        ASSERT_NE(hat, nullptr);
        ASSERT_EQ(ColliInjectHit(pemu, 0, hat, 2), 1);
        EXPECT_EQ(PemuCheckHeadwear(pemu), 1);
        EXPECT_EQ(w->queue.routines[0], PemuBhvHeadwearApproach);
        EXPECT_FLOAT_EQ(MoveWorkOf(pemu)->goal.z, 3.0f);
        EXPECT_EQ(PemuCheckHeadwear(pemu), 0); // approaching already
        EXPECT_EQ(PemuBhvHeadwearApproach(pemu), 0);
        EXPECT_EQ(ALW_GetPartner(pemu), ALW_EntryOf(hat));
        EXPECT_EQ(AlItemIsHeld(hat), 1);
        EXPECT_EQ(w->queue.routines[0], PemuBhvHeadwearLook);
        EXPECT_EQ(w->queue.routines[1], c.next);
        // Looked at for 120..180 frames.
        int frames = 1;
        while (PemuBhvHeadwearLook(pemu) == 0 && frames < 300) ++frames;
        EXPECT_GE(frames, 120);
        EXPECT_LE(frames, 181);
        ASSERT_EQ(PemuBehaviorAdvance(pemu), 1);
        if (c.next == PemuBhvHeadwearPutOn) {
            EXPECT_EQ(PemuBhvHeadwearPutOn(pemu), 0);
            EXPECT_EQ(PemuBhvHeadwearPutOn(pemu), 1); // the motion stopped: worn, used up at once
            EXPECT_EQ(slots[0].lookD[0], 3);
            EXPECT_EQ(record->kind, -1);
            // The worn hat no longer names its freed record: a store before its task is gone
            // writes nothing there (another item may take that record next).
            GardenItemsStore();
            EXPECT_EQ(record->kind, -1);
            EXPECT_EQ(record->pos[2], 0.0f);
            TaskRunLevels();
            EXPECT_EQ(TaskCountByName("ALO_ObakeHeadExecutor"), 0);
        } else {
            EXPECT_EQ(PemuBhvHeadwearPutDown(pemu), 0);
            w->common.ang[1] = 0;
            EXPECT_EQ(PemuBhvHeadwearPutDown(pemu), 1);
            EXPECT_EQ(slots[0].lookD[0], c.wearing);
            EXPECT_EQ(ALW_GetPartner(pemu), nullptr);
            EXPECT_EQ(AlItemIsHeld(hat), 0);
            const KZS_VECTOR v = MoveWorkOf(hat)->velocity;
            EXPECT_NEAR(v.y, 0.7f, 1e-6f);
            // 0.3 toward 160 degrees from the creature's facing (+z): behind it.
            EXPECT_NEAR(v.z, 0.3f * -0.93969f, 1e-3f);
            EXPECT_NEAR(v.x, 0.3f * 0.34202f, 1e-3f);
            TaskRelease(hat);
        }
        TaskRelease(pemu);
    }
    // A hat another creature holds is left alone.
    Task* a = Child(&slots[0]);
    Task* b = Child(&slots[1], {5.0f, 0.0f, 0.0f});
    const KZS_VECTOR at = {0.0f, 0.0f, 3.0f};
    Task* hat = ALO_ObakeHeadCreate(4, &at, 0, nullptr, nullptr);
    PemuHoldTake(hat, b);
    ASSERT_EQ(ColliInjectHit(a, 0, hat, 2), 1);
    EXPECT_EQ(PemuCheckHeadwear(a), 0);
    PemuBehaviorSet(a, PemuBhvHeadwearApproach, -1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(PemuBhvHeadwearApproach(a), 0); // waits, never gives up
    EXPECT_EQ(ALW_GetPartner(b), ALW_EntryOf(hat));
}
} // namespace
