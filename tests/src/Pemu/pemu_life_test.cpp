// A creature's hands and its life: interaction fields, holding, the shared small routines, the
// ziv and its hatching, the cocoon with evolution, death and rebirth, swimming and headwear.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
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
} // namespace
