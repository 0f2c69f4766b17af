// The "PEMU" task: creation, the behaviour engine, the think step, perception, the life timer
// and the value changers, the stat gain and the walking styles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system.h"
#include "port/achievements.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/log_count.h"
#include "tests/support/scripted_random.h"

namespace {
int g_runsA = 0;
int g_runsB = 0;
s32 g_resultA = 0;
s32 RoutineA(Task*) {
    ++g_runsA;
    return g_resultA;
}
s32 RoutineB(Task*) {
    ++g_runsB;
    return 0;
}

int LevelOf(Task* t) {
    for (int level = 0; level < TASK_LEVEL_COUNT; ++level) {
        Task* head = TaskLevelHeads[level];
        if (!head) continue;
        Task* x = head;
        do {
            if (x == t) return level;
            x = x->next;
        } while (x && x != head);
    }
    return -1;
}

class PemuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        PemuUpdateEnabled = 1;
        PemuLifeTimerReset();
        g_runsA = g_runsB = 0;
        g_resultA = 0;
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
    }
    Task* Child(PemuSlot* slot, KZS_VECTOR at = {0, 0, 0}) {
        GardenChildSlot(slot, 1);
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = CreatePemu(slot, 0, nullptr, p, 0);
        EXPECT_NE(t, nullptr);
        return t;
    }
    PemuSlot slots[4];
};

TEST_F(PemuTest, CreationRefusesMarkedSlotsAndMakesChildren) {
    PemuSlot marked{};
    marked.valid = 0xFF;
    plat::DebugCaptureStart();
    EXPECT_EQ(CreatePemu(&marked, 0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "CreatePemu Recieved Illegal Data !!!!"), 1u);
    EXPECT_EQ(marked.kind, 0);

    PemuSlot empty{};
    const f32 at[3] = {1.0f, 2.0f, 3.0f};
    Task* t = CreatePemu(&empty, 0, nullptr, at, 0x1234);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "PEMU");
    EXPECT_EQ(empty.kind, 2);
    EXPECT_EQ(empty.homeArea, 1);
    PemuWork* w = PemuWorkOf(t);
    EXPECT_EQ(reinterpret_cast<void*>(t->data1), reinterpret_cast<void*>(w));
    EXPECT_EQ(w->slot, &empty);
    EXPECT_EQ(w->flags, 0x1E027Eu);
    EXPECT_FLOAT_EQ(w->common.pos.z, 3.0f);
    EXPECT_EQ(w->common.ang[1], 0x1234);
    EXPECT_EQ(w->queue.routines[0], PemuBhvIdle);
    EXPECT_FLOAT_EQ(w->wanderRadius, 80.0f);
    EXPECT_FLOAT_EQ(w->viewRange, 50.0f);
    ALW_Entry* e = ALW_EntryOf(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, 0);
    EXPECT_EQ(e->data, &empty);
    ASSERT_NE(t->data1->colli, nullptr);
    EXPECT_EQ(t->data1->colli->shapeCount, 5);
    EXPECT_EQ(t->data1->colli->shapes[1].tag, 129);
    ASSERT_NE(MoveWorkOf(t), nullptr);
    EXPECT_FLOAT_EQ(MoveWorkOf(t)->gravity, -0.055f);

    // Level by area; a creature of its own copy leaves the garden slot alone and frees the copy.
    struct {
        s32 area;
        int level;
    } levels[] = {{1, 2}, {6, 2}, {5, 4}, {8, 4}, {10, 4}, {11, 4}, {12, 4}};
    for (auto c : levels) {
        GardenArea = c.area;
        PemuSlot s{};
        GardenChildSlot(&s, 1);
        const int live = MemLiveBlockCount();
        Task* x = CreatePemu(&s, 1, nullptr, nullptr, 0);
        ASSERT_NE(x, nullptr) << c.area;
        EXPECT_EQ(LevelOf(x), c.level) << c.area;
        EXPECT_EQ(ALW_EntryOf(x)->data, nullptr);
        PemuGrowthAdd(x, 0.5f);
        EXPECT_EQ(s.growth, 0.0f);
        TaskRelease(x);
        EXPECT_EQ(MemLiveBlockCount(), live - 0) << c.area;
    }
    GardenArea = 1;
    const int before = MemLiveBlockCount();
    Task* fresh = CreatePemu(nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(PemuSlotOf(fresh)->kind, 2);
    EXPECT_EQ(PemuWorkOf(fresh)->slotOwned, 1u);
    TaskRelease(fresh);
    EXPECT_EQ(MemLiveBlockCount(), before);
    EXPECT_EQ(ALW_Count[0], 1);
}

TEST_F(PemuTest, SummaryRoundTripAndKindRows) {
    PemuSlot a{};
    a.kind = 9;
    a.axisA = 0.12345f;
    a.axisB = -0.5f;
    a.alignment = -0.99991f;
    a.growth = 1.2f;
    a.colour2 = 7;
    a.bodyParts[3] = 255;
    a.statPoints[6] = 3999;
    std::memcpy(a.name, "ABCDEFG", 8);
    PemuSummary sum;
    PemuSummaryFromSlot(&a, &sum);
    EXPECT_EQ(sum.axisA, 1234);
    PemuSlot b{};
    PemuSummaryToSlot(&sum, &b);
    for (auto [x, y] : {std::pair{a.axisA, b.axisA}, {a.axisB, b.axisB}, {a.alignment, b.alignment}, {a.growth, b.growth}})
        EXPECT_NEAR(x, y, 0.0001f);
    EXPECT_EQ(b.kind, 9);
    EXPECT_EQ(b.colour2, 7);
    EXPECT_EQ(b.bodyParts[3], 255);
    EXPECT_EQ(b.statPoints[6], 3999);
    EXPECT_EQ(std::memcmp(b.name, "ABCDEFG", 8), 0);
    // A record's float beyond what the summary's 16 bits hold (a damaged save) is held at the
    // nearest end; one that is no number at all becomes 0.
    const struct {
        f32 value;
        s16 expected;
    } ends[] = {{10.0f, 32767}, {-10.0f, -32768}, {-1.0e30f, -32768}, {std::nanf(""), 0},
                {std::numeric_limits<f32>::infinity(), 32767}};
    for (const auto& e : ends) {
        a.axisA = a.axisB = a.alignment = a.growth = e.value;
        PemuSummaryFromSlot(&a, &sum);
        for (s16 v : {sum.axisA, sum.axisB, sum.alignment, sum.growth})
            EXPECT_EQ(v, e.expected) << e.value;
    }

    Task* t = Child(&slots[0]);
    struct {
        u8 kind;
        s32 row, align;
    } rows[] = {{0, -1, 0}, {1, 0, 0}, {2, 1, 0}, {3, -1, 0}, {5, 2, 0}, {6, 2, 1}, {7, 2, 2},
                {17, 6, 0}, {18, 6, 1}, {19, 6, 2}, {20, 7, 0}, {21, 7, 1}, {22, 7, 2}, {23, -1, 0}};
    for (auto r : rows) {
        slots[0].kind = r.kind;
        EXPECT_EQ(PemuKindRow(t), r.row) << int(r.kind);
        EXPECT_EQ(PemuAlignKind(t), r.align) << int(r.kind);
    }
}

TEST_F(PemuTest, EngineQueueLimitsAndResults) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    // Frame limit 1: one frame, then the next queued routine in the following frame.
    PemuBehaviorSet(t, RoutineA, 1);
    PemuBehaviorAppend(t, RoutineB);
    PemuAiMain(t);
    EXPECT_EQ(g_runsA, 1);
    EXPECT_EQ(g_runsB, 0);
    PemuAiMain(t);
    EXPECT_EQ(g_runsA, 1);
    EXPECT_EQ(g_runsB, 1);

    // Fifteen entries at most; the entry after the last stays null.
    PemuBehaviorSet(t, RoutineB, -1);
    for (int i = 0; i < 15; ++i) PemuBehaviorAppend(t, RoutineA);
    EXPECT_EQ(w->queue.count, 15);
    EXPECT_EQ(w->queue.routines[15], nullptr);

    struct {
        s32 result;
        PemuBhvRoutine after;
    } results[] = {{3, PemuBhvIdle}, {1, PemuBhvIdle}, {0, RoutineA}, {7, RoutineA}};
    for (auto c : results) {
        PemuBehaviorSet(t, RoutineA, -1);
        g_resultA = c.result;
        PemuAiMain(t);
        EXPECT_EQ(w->queue.routines[w->queue.index], c.after) << c.result;
    }

    // Script mode: no limits, result 2 ignored, cool-downs kept.
    w->flags |= PEMU_FLAG_SCRIPT;
    w->cooldowns[3] = 5;
    PemuBehaviorSet(t, RoutineA, 1);
    g_resultA = 2;
    for (int i = 0; i < 3; ++i) PemuAiMain(t);
    EXPECT_EQ(w->queue.routines[w->queue.index], RoutineA);
    EXPECT_EQ(w->cooldowns[3], 5);
    w->flags &= ~PEMU_FLAG_SCRIPT;
    g_resultA = 0;
    PemuAiMain(t);
    EXPECT_EQ(w->cooldowns[3], 4);
    // A mind switched off runs nothing.
    w->flags &= ~PEMU_FLAG_AI;
    const int runs = g_runsA;
    PemuAiMain(t);
    EXPECT_EQ(g_runsA, runs);
}

TEST_F(PemuTest, ThinkWandersUnlessAScoreBeatsTheBest) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    PemuThink(t);
    EXPECT_EQ(w->queue.routines[0], PemuBhvWander);

    // The wander cry with need 10 at its top and the lowest jitter scores 0.99 x 0.4.
    slots[0].needs[10] = 10000;
    ScriptedRandom r({0, 0, 0, 0});
    const f32 score = 0.99f * 0.4f;
    f32 best = score;
    PemuBehaviorSet(t, RoutineB, -1);
    PemuCandWanderCry(t, &best);
    EXPECT_EQ(w->queue.routines[0], RoutineB);
    best = score - 0.001f;
    PemuCandWanderCry(t, &best);
    EXPECT_EQ(w->queue.routines[0], PemuBhvWanderCry);
    EXPECT_FLOAT_EQ(best, score);
}

TEST_F(PemuTest, PerceptionSeesWithinRangeAndAngleUpToThirtyTwo) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    struct Case {
        KZS_VECTOR at;
        s32 yaw;
        bool seen;
    } cases[] = {
        {{0, 0, 50.0f}, 0, false},  {{0, 0, 49.9f}, 0, true},    {{0, 0, 10.0f}, 10012, false},
        {{0, 0, 10.0f}, 10011, true}, {{0, 0, -10.0f}, 0, false}, {{0, 0, 10.0f}, -10011, true},
    };
    Task* fruit = TaskSpawn(TASK_DATA1, 2, nullptr, "fruit");
    ALW_Register(ALW_CAT_FRUIT, fruit, 0, nullptr);
    for (const Case& c : cases) {
        fruit->data1->pos = c.at;
        w->common.ang[1] = c.yaw;
        PemuPerceptionUpdate(t);
        EXPECT_EQ(w->percept[2].count, c.seen ? 1 : 0) << c.at.z << " " << c.yaw;
        EXPECT_EQ(w->percept[2].nearestIndex, c.seen ? 0 : -1);
    }
    w->common.ang[1] = 0;
    for (int i = 0; i < 40; ++i) {
        Task* f = TaskSpawn(TASK_DATA1, 2, nullptr, "fruit");
        f->data1->pos = {0, 0, 5.0f + i * 0.1f};
        ALW_Register(ALW_CAT_FRUIT, f, 0, nullptr);
    }
    PemuPerceptionUpdate(t);
    EXPECT_EQ(w->percept[2].count, 32);
    EXPECT_EQ(w->percept[1].count, 0); // the creature does not see itself
    EXPECT_EQ(PemuSeenPlayer(t), nullptr);
    for (int i = 0; i < 64; ++i)
        if (ALW_Table[ALW_CAT_FRUIT][i].task) ALW_Remove(ALW_Table[ALW_CAT_FRUIT][i].task);
}

TEST_F(PemuTest, LifeTimerRunsEachCreatureEveryNinetySixFramesAndAgesIt) {
    Task* t = Child(&slots[0]);
    ASSERT_EQ(ALW_EntryOf(t)->index, 0);
    slots[0].lifeRuns = 0;
    int calls = 0;
    auto runTo = [&](int n) {
        for (; calls < n; ++calls) PemuLifeTimerSchedule();
    };
    runTo(2);
    EXPECT_EQ(slots[0].lifeRuns, 0u);
    runTo(3);
    EXPECT_EQ(slots[0].lifeRuns, 1u);
    runTo(98);
    EXPECT_EQ(slots[0].lifeRuns, 1u);
    runTo(99);
    EXPECT_EQ(slots[0].lifeRuns, 2u);

    // A child's age tick in the hero garden; needs and emotions stay within their ranges.
    GardenArea = GardenAreaRequested = 2;
    PemuSlot& s = slots[0];
    s.lifeRuns = 120;
    s.growth = 0.5f;
    s.needTicks = 10;
    s.emotionTicks = 7;
    s.needs[0] = 10000;
    s.needs[8] = 0;
    s.needs[4] = 5000;
    s.emotions[0] = 0;
    s.emotions[1] = 2;
    ScriptedRandom r(std::vector<s32>(8, 32767));
    PemuLifeTimer(t);
    EXPECT_EQ(s.ageTicks, 1);
    EXPECT_EQ(s.lifeRuns, 0u);
    EXPECT_FLOAT_EQ(s.growth, 0.5f + 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(s.alignment, 1.0f / 120.0f);
    EXPECT_EQ(s.needs[0], 10000);
    EXPECT_EQ(s.needs[8], 0);
    EXPECT_EQ(s.needs[4], 5120);
    EXPECT_EQ(s.needs[10], 150);
    EXPECT_EQ(s.needTicks, 0);
    EXPECT_EQ(s.emotions[0], 0);
    EXPECT_EQ(s.emotions[1], 0);

    // A grown creature of kind 20 never loses life by ageing; kind 5 does.
    struct {
        u8 kind;
        u16 life;
    } grown[] = {{20, 3000}, {5, 3000 - 101 / 15}};
    for (auto g : grown) {
        s.kind = g.kind;
        s.lifePoints = s.lifeLow = 3000;
        s.grownTicks = 0;
        s.lifeRuns = 120;
        PemuLifeTimer(t);
        EXPECT_EQ(s.lifePoints, g.life) << int(g.kind);
        EXPECT_EQ(s.lifeLow, g.life);
    }
    // Clamped changers.
    PemuAttachmentAdd(t, 150, 0.0f);
    EXPECT_EQ(s.attachment, 100);
    EXPECT_EQ(PemuWorkOf(t)->emote, 4);
    PemuAttachmentAdd(t, -300, 0.0f);
    EXPECT_EQ(s.attachment, -100);
    PemuAttachmentAdd(t, 0, 0.0f);
    EXPECT_EQ(PemuWorkOf(t)->emote, 5);
    PemuGrowthAdd(t, 5.0f);
    EXPECT_FLOAT_EQ(s.growth, 1.2f);
    PemuAlignmentAdd(t, -9.0f);
    EXPECT_FLOAT_EQ(s.alignment, -1.0f);
    EXPECT_EQ(PemuLifeAdd(t, 20000), 9999);
    EXPECT_EQ(PemuLifeAdd(t, -20000), 0);
    EXPECT_EQ(s.lifeLow, 0);
}

TEST_F(PemuTest, StatGainLevelsCapsAndBites) {
    Task* t = Child(&slots[0]);
    PemuSlot& s = slots[0];
    ScriptedRandom r(std::vector<s32>(64, 32767)); // the largest bonus, 4
    // Level 99 with progress 150: progress 99, no gain. Item row 0 raises stat 4 by 40.
    s.statLevel[4] = 99;
    s.statProgress[4] = 150;
    s.statPoints[4] = 500;
    PemuStatGain(t, 0, 1, 0);
    EXPECT_EQ(s.statProgress[4], 99);
    EXPECT_EQ(s.statLevel[4], 99);
    EXPECT_EQ(s.statPoints[4], 500);
    // Points capped at 4000: item row 11 gives +50 to stats 0-4.
    s.statProgress[0] = 60;
    s.statLevel[0] = 10;
    s.statGrade[0] = 5;
    s.statPoints[0] = 3990;
    s.statProgress[1] = 60;
    s.statGrade[1] = 2;
    s.statPoints[1] = 100;
    PemuStatGain(t, 11, 1, 0);
    EXPECT_EQ(s.statLevel[0], 11);
    EXPECT_EQ(s.statProgress[0], 10);
    EXPECT_EQ(s.statPoints[0], 4000);
    EXPECT_EQ(s.statPoints[1], 100 + 6 + 11 + 4);
    // Four bites of item row 13 (30, -20, -20, 30, 10) add up to the whole row; no stat below 0.
    std::memset(s.statProgress, 0, sizeof s.statProgress);
    s.statProgress[1] = 50;
    s.statProgress[2] = 10;
    for (int bite = 0; bite < 4; ++bite) PemuStatGain(t, 13, 3, bite == 3);
    const u8 want[8] = {30, 30, 0, 30, 10, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.statProgress[i], want[i]) << i;
    // Stats 0-4 all at level 10 queue the store achievement 2; one below queues nothing.
    QELWAchievement::InstanceReset();
    for (int i = 0; i < 5; ++i) s.statLevel[i] = 10;
    s.statLevel[3] = 9;
    PemuStatGain(t, 10, 1, 0);
    EXPECT_TRUE(QELWAchievement::Instance()->queue.empty());
    s.statLevel[3] = 10;
    PemuStatGain(t, 10, 1, 0);
    ASSERT_EQ(QELWAchievement::Instance()->queue.size(), 1u);
    EXPECT_EQ(QELWAchievement::Instance()->queue[0].index, 2);
    QELWAchievement::InstanceReset();
}

TEST_F(PemuTest, WalkStyleByEffectiveRunStatAndArrival) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    struct Case {
        s32 area;
        u16 points;
        PemuBhvRoutine first, walk;
    } cases[] = {
        {6, 149, PemuBhvSitDown, PemuBhvCrawl},   {6, 150, PemuBhvStandUp, PemuBhvWalkSlow},
        {6, 1999, PemuBhvStandUp, PemuBhvWalkSlow}, {6, 2000, PemuBhvStandUp, PemuBhvWalkMid},
        {6, 4000, PemuBhvStandUp, PemuBhvWalkFast}, {1, 49, PemuBhvSitDown, PemuBhvCrawl},
        {1, 50, PemuBhvStandUp, PemuBhvWalkSlow},   {1, 1334, PemuBhvStandUp, PemuBhvWalkFast},
    };
    for (const Case& c : cases) {
        GardenArea = GardenAreaRequested = c.area;
        slots[0].statPoints[2] = c.points;
        PemuWalkStart(t);
        EXPECT_EQ(w->queue.routines[0], c.first) << c.area << " " << c.points;
        EXPECT_EQ(w->queue.routines[1], c.walk) << c.area << " " << c.points;
    }
    GardenArea = GardenAreaRequested = 1;
    MoveWork* m = MoveWorkOf(t);
    w->common.pos = {10.0f, 0.0f, 10.0f};
    m->goal = {10.0f, 3.0f, 15.9f};
    EXPECT_EQ(PemuWalkStep(t), 1);
    m->goal = {10.0f, 0.0f, 16.1f};
    EXPECT_EQ(PemuWalkStep(t), 0);
    // A wall with a climbing object starts the climb; a fence touching the body turns the
    // creature round, but only after the walk's first 30 frames.
    ColliShape sphere = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    sphere.tag = 203;
    Task* ivy = ColliTestObject(4, &sphere, 1, {10.0f, 0.0f, 12.0f});
    sphere.tag = 204;
    Task* fence = ColliTestObject(4, &sphere, 1, {10.0f, 0.0f, 12.0f});
    ASSERT_TRUE(ivy && fence);
    m->flags = MOVE_FACING_WALL;
    ColliReset(t);
    ColliInjectHit(t, 1, ivy, 0);
    PemuBehaviorSet(t, PemuBhvWalkSlow, -1);
    const f32 y = w->common.pos.y;
    EXPECT_EQ(PemuWalkStep(t), 0);
    EXPECT_EQ(w->queue.routines[0], PemuBhvClimb);
    EXPECT_FLOAT_EQ(w->common.pos.y, y + 0.1f);
    m->flags = 0;
    ColliReset(t);
    ColliInjectHit(t, 1, fence, 0);
    for (int frames : {0, 31}) {
        PemuBehaviorSet(t, PemuBhvWalkSlow, -1);
        w->walkFrames = static_cast<s16>(frames);
        PemuWalkStep(t);
        EXPECT_EQ(w->queue.routines[0], frames ? PemuBhvTurnAroundA : PemuBhvWalkSlow) << frames;
    }
    ColliReset(t);

    // The wander picks a goal within the wander radius and starts a walk.
    PemuAiReset(t);
    PemuBehaviorSet(t, PemuBhvWander, -1);
    PemuAiMain(t);
    const f32 dx = m->goal.x - w->wanderCentre.x, dz = m->goal.z - w->wanderCentre.z;
    EXPECT_LE(dx * dx + dz * dz, 80.0f * 80.0f);
    EXPECT_EQ(w->queue.routines[0], PemuBhvStandUp);
}

// A walk hops off a floor steeper than an upward normal of 0.7; walked off an edge (more than 2
// above its last ground) it hops when the goal is in the water or it flies poorly (effective fly
// stat below 400), else it glides unless a 60 % draw makes it hop. Both add 0.55 upward first.
TEST_F(PemuTest, AWalkHopsOffSteepFloorsAndHopsOrGlidesOffEdges) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    MoveWork* m = MoveWorkOf(t);
    ASSERT_NE(m, nullptr);
    GardenArea = GardenAreaRequested = 6; // no area map: never water; stats count as they are
    struct Case {
        bool ground;
        f32 normalY; // of the floor under it
        f32 above;   // height above the last ground contact
        u16 fly;
        s32 random; // every draw
        PemuBhvRoutine result;
    } cases[] = {
        {true, 0.69f, 0.0f, 0, 0, PemuBhvHop},          {true, 0.7f, 0.0f, 0, 0, PemuBhvWalkSlow},
        {false, 1.0f, 2.0f, 0, 0, PemuBhvWalkSlow},     {false, 1.0f, 2.5f, 399, 32767, PemuBhvHop},
        {false, 1.0f, 2.5f, 400, 0, PemuBhvHop},         {false, 1.0f, 2.5f, 400, 19661, PemuBhvGlide},
    };
    for (const Case& c : cases) {
        w->common.pos = {0.0f, 5.0f, 0.0f};
        PemuBehaviorSet(t, PemuBhvWalkSlow, -1);
        PemuWalkStart(t); // the last ground is where the walk starts
        PemuBehaviorSet(t, PemuBhvWalkSlow, -1);
        w->walkFrames = 0;
        m->goal = {0.0f, 0.0f, 50.0f};
        m->flags = c.ground ? MOVE_ON_GROUND : 0;
        m->probe.yBelow.hit = 1;
        m->probe.yBelow.normal = {0.0f, c.normalY, 0.0f};
        m->velocity = {0.0f, 0.0f, 0.0f};
        w->common.pos.y += c.above;
        slots[0].statPoints[1] = c.fly;
        ScriptedRandom random({c.random});
        EXPECT_EQ(PemuWalkStep(t), 0);
        const bool jumped = c.result != PemuBhvWalkSlow;
        EXPECT_EQ(w->queue.routines[0], c.result) << c.ground << " " << c.normalY << " " << c.above << " " << c.fly;
        EXPECT_FLOAT_EQ(m->velocity.y, jumped ? 0.55f : 0.0f);
    }
    GardenArea = GardenAreaRequested = 1;
}

// A straight strip along z between rails at x -5 and 5: points at z 0, 10, 10 (a segment whose
// ends coincide), 20.
TEST_F(PemuTest, RaceStripFindsTheSegmentLiftsOntoTheFloorAndClampsTheGoal) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    MoveWork* m = MoveWorkOf(t);
    const PemuStripPoint left[4] = {{0, -5, 0, 0}, {0, -5, 0, 10}, {0, -5, 0, 10}, {0, -5, 0, 20}};
    const PemuStripPoint right[4] = {{0, 5, 0, 0}, {0, 5, 0, 10}, {0, 5, 0, 10}, {0, 5, 0, 20}};
    const PemuStripCourse course = {left, right, 2};
    PemuStripCourseCurrent = &course;
    w->flags |= 0x8000;
    w->laneWeight = 0.25f;

    w->stripProgress = 0.0f;
    w->common.pos = {1.0f, -1.0f, 15.0f};
    m->velocity = {0.0f, -0.4f, 0.0f};
    m->flags = 0;
    EXPECT_EQ(PemuRaceStripStep(t), 1);
    EXPECT_FLOAT_EQ(w->stripProgress, 2.5f);
    EXPECT_FLOAT_EQ(w->common.pos.y, 0.0f);
    EXPECT_TRUE(m->flags & MOVE_ON_GROUND);
    EXPECT_GT(m->velocity.y, 0.0f);
    EXPECT_EQ(w->flags & 1u, 1u);
    EXPECT_FLOAT_EQ(m->goal.z, 20.0f); // index 4 lies past the rails: their last point
    EXPECT_FLOAT_EQ(m->goal.x, -2.5f);

    // On the coinciding segment the fraction is 0, not a division by zero.
    w->stripProgress = 2.0f;
    w->common.pos = {0.0f, 0.0f, 10.0f};
    EXPECT_EQ(PemuRaceStripStep(t), 1);
    EXPECT_FLOAT_EQ(w->stripProgress, 1.0f);

    // Off the strip: nothing changes.
    w->common.pos = {0.0f, 0.0f, 30.0f};
    EXPECT_EQ(PemuRaceStripStep(t), 0);
    EXPECT_FLOAT_EQ(w->stripProgress, 1.0f);
    PemuStripCourseCurrent = nullptr;
}

TEST_F(PemuTest, AStumbleReturnsToTheWalk) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    MoveWorkOf(t)->goal = {100.0f, 0.0f, 100.0f};
    PemuBehaviorSet(t, PemuBhvWalkSlow, -1);
    {
        ScriptedRandom r({0}); // the 3% chance on the walk's first frame
        PemuAiMain(t);
    }
    EXPECT_EQ(w->queue.routines[0], PemuBhvStumble);
    int frames = 0;
    while (w->queue.routines[0] == PemuBhvStumble && frames < 1000) {
        PemuAiMain(t);
        ++frames;
    }
    EXPECT_EQ(w->queue.routines[0], PemuBhvWalkSlow);
    EXPECT_GT(frames, 300);
    EXPECT_EQ(w->bhvState, 0);
}

TEST_F(PemuTest, IdleThinksWhenItsTimeIsUp) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    ScriptedRandom r(std::vector<s32>(16, 0)); // motion 3 and the shortest wait, 60 frames
    PemuBehaviorSet(t, PemuBhvIdle, -1);
    int frames = 0;
    while (w->queue.routines[0] == PemuBhvIdle && frames < 500) {
        PemuAiMain(t);
        ++frames;
    }
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(w->emote, 0); // the think step's behaviour change cleared the mark of the idle
}

// A seated or lying creature idles resting in its pose: none of the standing choices (the first,
// at the lowest draw, shows mark 3).
TEST_F(PemuTest, ASeatedOrLyingCreatureIdlesWithoutTheStandingChoices) {
    Task* t = Child(&slots[0]);
    PemuWork* w = PemuWorkOf(t);
    for (s32 posture : {0, 1, 2, 3}) {
        ScriptedRandom r(std::vector<s32>(16, 0));
        PemuBehaviorSet(t, PemuBhvIdle, -1);
        w->emote = 0;
        w->motion.mode = static_cast<decltype(w->motion.mode)>(posture);
        PemuBhvIdle(t);
        EXPECT_EQ(w->emote, posture == 0 ? 3 : 0) << posture;
        EXPECT_EQ(w->bhvCountA, 59) << posture; // 60 at the shortest draw, counted down in the first frame
    }
}

// ---- Genes ----

void FillPairs(u8* g, int offset, int pairs, u8 value) {
    for (int i = 0; i < pairs * 2; ++i) g[offset + i] = value;
}

TEST_F(PemuTest, NewGenesStayInTheirRangesAndAChildGetsItsValues) {
    // Many rolls: every allele in range, stat and life pairs as dealt, the axis pairs 0.
    for (u32 seed = 1; seed <= 300; ++seed) {
        GameRandomSeed(seed * 7919u);
        u8 g[164];
        std::memset(g, 0xAA, sizeof g);
        PemuGenesNew(g);
        EXPECT_EQ(g[0], 0);
        for (int i = 0; i < 8; ++i) {
            EXPECT_LE(g[92 + i * 2], 5);
            EXPECT_EQ(g[92 + i * 2], g[93 + i * 2]) << seed;
        }
        for (int i = 108; i < 110; ++i) EXPECT_LE(g[i], 9);
        for (int i = 110; i < 116; ++i) EXPECT_EQ(g[i], 0);
        for (int i = 116; i < 142; ++i) EXPECT_LE(g[i], 4);
        for (int i = 142; i < 148; ++i) EXPECT_LE(g[i], 5);
        for (int i = 148; i < 164; ++i) EXPECT_EQ(g[i], 0);
    }
    // The third scheme deals 14 increments; a stat drawn at 5 is drawn again.
    {
        std::vector<s32> script = {29491, 0, 0, 0, 0, 0, 0, 32767, 32767, 32767, 32767, 32767,
                                   16384, 16384, 16384, 16384};
        ScriptedRandom r(script);
        u8 g[164];
        PemuGenesNew(g);
        const u8 want[8] = {5, 0, 0, 4, 0, 0, 0, 5};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(g[92 + i * 2], want[i]) << i;
            EXPECT_EQ(g[93 + i * 2], want[i]) << i;
        }
    }
    // The garden's first eggs: the hero egg's alignment genes are 5, yet a new creature from
    // any block starts with its axes and alignment at 0.
    GardenRecordCurrent()->serialCounter = 41;
    GardenEggsNew();
    PemuSlot* egg = &GardenRecordCurrent()->slots[2];
    EXPECT_EQ(egg->genes[114], 5);
    egg->kind = 2; // a child whose values are not given yet
    Task* t = CreatePemu(egg, 0, nullptr, nullptr, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(egg->kind, 2);
    EXPECT_EQ(egg->genes[0], 1);
    EXPECT_EQ(egg->serial, 41u);
    EXPECT_EQ(GardenRecordCurrent()->serialCounter, 42u);
    EXPECT_EQ(egg->axisA, 0.0f);
    EXPECT_EQ(egg->axisB, 0.0f);
    EXPECT_EQ(egg->alignment, 0.0f);
    EXPECT_EQ(egg->lifePoints, 3000 + 100 * std::max(egg->genes[108], egg->genes[109]));
    EXPECT_EQ(egg->kinderChoice, 255);
    EXPECT_EQ(std::memcmp(egg->gardenId, GardenRecordCurrent()->id, 8), 0);
    EXPECT_GE(egg->needs[10], 3000);
    EXPECT_LE(egg->needs[10], 8999);
    for (int i = 0; i < 8; ++i) {
        const u8 a = egg->genes[92 + i * 2], b = egg->genes[93 + i * 2];
        EXPECT_TRUE(egg->statGrade[i] == a || egg->statGrade[i] == b) << i;
    }
}

TEST_F(PemuTest, NewCreatureValuesFromGenes) {
    // Personality alleles (pairs 0, 1, 2), the look values of the table, and the ziv colour codes.
    struct {
        u8 p0, p1, p2;
        s8 trait0;
        u8 lookA, lookB;
        u8 code;
        u8 colour, flag, colour2, flag2;
    } cases[] = {
        {0, 0, 0, -80, 0, 0, 0, 0, 0, 0, 0},  {4, 4, 4, 80, 4, 3, 5, 5, 1, 0, 0},
        {2, 0, 4, 0, 10, 1, 27, 0, 0, 0, 1},  {3, 2, 1, 40, 0, 0, 54, 0, 0, 1, 0},
        {1, 3, 2, -40, 0, 0, 20, 7, 0, 0, 0}, {0, 0, 0, -80, 0, 0, 30, 3, 1, 0, 1},
        {0, 0, 0, -80, 0, 0, 45, 5, 0, 0, 1}, {0, 0, 0, -80, 0, 0, 68, 0, 0, 15, 0},
        {0, 0, 0, -80, 0, 0, 99, 0, 0, 0, 0}, // out of range: no colour
    };
    for (auto c : cases) {
        PemuSlot s{};
        u8* g = s.genes;
        FillPairs(g, 92, 8, 3);
        g[108] = 2;
        g[109] = 6;
        FillPairs(g, 110, 3, 5);
        FillPairs(g, 116, 1, c.p0);
        FillPairs(g, 118, 1, c.p1);
        FillPairs(g, 120, 1, c.p2);
        g[1] = c.code;
        PemuSlotNewInit(g, &s);
        const int code = c.code;
        EXPECT_EQ(g[0], 1) << code;
        EXPECT_EQ(g[1], 0) << code;
        EXPECT_EQ(s.kind, 2);
        EXPECT_EQ(s.statGrade[5], 3);
        EXPECT_EQ(s.lifePoints, 3600);
        EXPECT_EQ(s.lifeLow, 3600);
        EXPECT_EQ(s.personality[0], c.trait0) << code;
        EXPECT_EQ(s.lookA, c.lookA) << code;
        EXPECT_EQ(s.lookB, c.lookB) << code;
        EXPECT_EQ(s.zivColour, code <= 68 ? code : 0);
        EXPECT_EQ(g[148], c.colour) << code;
        EXPECT_EQ(g[149], c.colour) << code;
        EXPECT_EQ(g[150], c.flag) << code;
        EXPECT_EQ(g[153], c.colour2) << code;
        EXPECT_EQ(g[154], c.flag2) << code;
        EXPECT_EQ(g[155], c.flag2) << code;
        EXPECT_EQ(s.colour, c.colour) << code;
        EXPECT_EQ(s.colourFlag, c.flag) << code;
        EXPECT_EQ(s.colour2, c.colour2) << code;
        EXPECT_EQ(s.colourFlag2, c.flag2) << code;
    }
    // Alleles from a save or the link are clamped to their ranges.
    u8 g[164] = {};
    g[92] = 9;
    g[108] = 200;
    g[114] = 100;
    g[115] = static_cast<u8>(-100);
    g[116] = 7;
    g[142] = 6;
    PemuGenesClamp(g);
    EXPECT_EQ(g[92], 5);
    EXPECT_EQ(g[108], 9);
    EXPECT_EQ(g[114], 5);
    EXPECT_EQ(static_cast<s8>(g[115]), -5);
    EXPECT_EQ(g[116], 4);
    EXPECT_EQ(g[142], 5);
}

TEST_F(PemuTest, BreedingRebirthAndEvolutionGenes) {
    // Equal pairs in both parents give the child the same pairs; the child still needs its values.
    u8 a[164], b[164], out[164];
    std::memset(a, 0, sizeof a);
    for (int i = 92; i < 156; i += 2) a[i] = a[i + 1] = static_cast<u8>(i % 5);
    a[0] = 1;
    std::memcpy(b, a, sizeof a);
    GameRandomSeed(5);
    PemuGenesMix(a, b, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(std::memcmp(out + 92, a + 92, 64), 0);
    // A parent whose alleles differ passes one of them; the other parent gives the B allele.
    a[92] = 1;
    a[93] = 4;
    b[92] = b[93] = 2;
    for (int n = 0; n < 20; ++n) {
        PemuGenesMix(a, b, out);
        EXPECT_TRUE(out[92] == 1 || out[92] == 4);
        EXPECT_EQ(out[93], 2);
    }

    // Rebirth: stats restart, points carried at a tenth (of at most 5000), life and alignment.
    struct {
        u8 kind;
        f32 alignment;
    } kinds[] = {{2, 0.0f}, {5, 0.0f}, {6, 1.0f}, {7, -1.0f}, {9, 1.0f}, {10, -1.0f}, {8, 0.0f}};
    for (auto k : kinds) {
        PemuSlot s{};
        s.kind = k.kind;
        s.statPoints[0] = 6000;
        s.statPoints[1] = 321;
        s.statLevel[0] = 40;
        s.statProgress[0] = 50;
        s.lifePoints = 4567;
        s.ageTicks = 9;
        s.growth = 1.0f;
        s.axisA = 0.7f;
        s.personality[0] = 80;
        s.marks = 0xFF;
        s.genes[108] = 4;
        s.genes[109] = 1;
        PemuRebirth(&s, s.genes);
        EXPECT_EQ(s.statPoints[0], 500);
        EXPECT_EQ(s.statPoints[1], 32);
        EXPECT_EQ(s.statLevel[0], 1);
        EXPECT_EQ(s.statProgress[0], 0);
        EXPECT_EQ(s.lifePoints, 400 + 456 + 3000);
        EXPECT_EQ(s.ageTicks, 0);
        EXPECT_EQ(s.marks, 0u);
        EXPECT_TRUE(s.genes[116] == 4 || s.genes[117] == 4); // the lived trait went into a gene
        EXPECT_EQ(s.alignment, k.alignment) << int(k.kind);
        EXPECT_EQ(s.keep180[2], k.alignment) << int(k.kind);
        EXPECT_EQ(s.axisA, 0.0f);
        EXPECT_EQ(s.growth, 0.0f);
    }

    // Evolution improves the gene of the grown kind's stat.
    struct {
        u8 kind;
        int stat;
        u8 alleleA, alleleB, grade;
        u8 wantA, wantB, wantGrade;
    } steps[] = {
        {9, 0, 2, 3, 2, 3, 3, 3},  {12, 1, 3, 2, 2, 3, 3, 3}, {15, 2, 1, 3, 2, 1, 3, 3},
        {18, 3, 5, 5, 5, 5, 5, 5}, {21, 4, 0, 0, 0, 1, 0, 1}, {5, 4, 4, 4, 4, 5, 4, 5},
        {2, 0, 2, 2, 2, 2, 2, 2},  {23, 0, 2, 2, 2, 2, 2, 2},
    };
    for (auto c : steps) {
        PemuSlot s{};
        s.kind = c.kind;
        s.genes[92 + c.stat * 2] = c.alleleA;
        s.genes[93 + c.stat * 2] = c.alleleB;
        s.statGrade[c.stat] = c.grade;
        PemuEvolveGeneStep(&s, s.genes);
        EXPECT_EQ(s.genes[92 + c.stat * 2], c.wantA) << int(c.kind);
        EXPECT_EQ(s.genes[93 + c.stat * 2], c.wantB) << int(c.kind);
        EXPECT_EQ(s.statGrade[c.stat], c.wantGrade) << int(c.kind);
    }
}
} // namespace
