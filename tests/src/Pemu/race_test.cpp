// The creature race's parts on their own: opponents built from the entrant sets and profiles,
// the start line's lanes, the race creature's running, tiring and stamina, its field reactions,
// the fetch table, the field cube and the race fruit.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/stream_player_table.h"
#include "platform/audio.h"
#include "platform/system.h"
#include "src/adx.h"

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_joyinput.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_camera.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Pemu/stg_race/race_hud.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/temp_folder.h"

namespace {
class RaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 4;
        PemuUpdateEnabled = 1;
        RaceCourseMap = 2; // no water zones
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        PemuUpdateEnabled = 0;
        RaceCourseMap = 0;
        std::memset(RaceLaneTaken, 0, sizeof RaceLaneTaken);
        RaceLaneCount = 0;
        RaceFetchClear();
    }
    // A race creature at the origin facing +z, its stored run skill as given.
    Task* Runner(u16 run) {
        GardenChildSlot(&slot, 1);
        slot.statPoints[2] = run;
        const f32 p[3] = {0.0f, 0.0f, 0.0f};
        Task* t = CreatePemu(&slot, 0, nullptr, p, 0);
        EXPECT_NE(t, nullptr);
        if (!t) return nullptr;
        t->exec = RaceCreatureExec;
        t->disp = RaceCreatureDraw;
        t->dest = RaceCreatureFree;
        PemuWorkOf(t)->flags |= 0x4000; // no steering toward the path goal
        RaceCreatureWorkOf(t)->stamina = 10000;
        RaceCreatureWorkOf(t)->mode = 1; // past its first race frame
        PemuBehaviorSet(t, RaceRun, -1);
        return t;
    }
    PemuSlot slot{};
};

// Random draws a profile's build takes in one run of RaceEntrantsBuild.
int Draws(const RaceEntrantSet& set) {
    ScriptedRandom r({0});
    RaceEntrantsBuild(&set);
    return r.used();
}

TEST_F(RaceTest, OpponentsFollowTheirSetsAndProfiles) {
    // A shuffled set draws 64 times more than the same set in its listed order (32 swaps of two
    // draws each).
    RaceEntrantSet fixed = {1, 0, {28, 28, 28, 28, 28, 28, 28}};
    RaceEntrantSet shuffled = fixed;
    shuffled.fixedOrder = 0;
    EXPECT_EQ(Draws(shuffled) - Draws(fixed), 64);

    // The dark course's last level: one special opponent (kind 22, every skill 5000, a third
    // stored) in the fourth place; profile 0 builds empty records, which the entrance leaves out.
    RaceType = 3;
    RaceCourseIndex = 11;
    RaceLevel = 3;
    {
        ScriptedRandom r({16384});
        RaceEntrantsSetup();
    }
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(RaceOpponentSlots[i].kind, i == 3 ? 22 : 0) << i;
        EXPECT_EQ(PemuSelectResult[i + 1], i == 3 ? &RaceOpponentSlots[3] : nullptr) << i;
        EXPECT_EQ(reinterpret_cast<const u8*>(&RaceOpponentSlots[i])[1080], 1) << i;
    }
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(RaceOpponentSlots[3].statPoints[k], 1666) << k;

    // Skill mode 1 copies the intelligence into stamina and luck (profile 31: 80, 50, 50, 50,
    // 50, 50, 1000 with no spread).
    {
        ScriptedRandom r({16384});
        RaceOpponentBuild(&RaceOpponentProfiles[31], &RaceOpponentSlots[0]);
    }
    const u16 want[7] = {26, 16, 16, 16, 333, 333, 333};
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(RaceOpponentSlots[0].statPoints[k], want[k]) << k;
    EXPECT_EQ(RaceOpponentSlots[0].kind, 2);
    EXPECT_EQ(RaceOpponentSlots[0].lookB, 3);

    // Kind codes and the growth float's clamp, with every draw r.
    struct Row {
        u8 kindCode;
        s32 r;
        f32 growthBase, growthSpread;
        u8 kind;
        f32 growth;
    } rows[] = {
        {4, 0, 2.0f, 0.0f, 5, 1.0f},          {4, 32767, -1.0f, 0.0f, 17, 0.0f},
        {27, 0, 0.5f, 0.5f, 6, 0.0f},         {28, 32767, 0.5f, 0.5f, 19, 1.0f},
        {3, 0, 0.5f, 0.0f, 2, 0.5f},          {9, 0, 0.25f, 0.0f, 9, 0.25f},
    };
    for (const Row& row : rows) {
        RaceOpponentProfile p{};
        p.name = 7;
        p.kindCode = row.kindCode;
        p.growth[0] = row.growthBase;
        p.growth[1] = row.growthSpread;
        ScriptedRandom r({row.r});
        RaceOpponentBuild(&p, &RaceOpponentSlots[1]);
        EXPECT_EQ(RaceOpponentSlots[1].kind, row.kind) << int(row.kindCode) << " " << row.r;
        EXPECT_NEAR(RaceOpponentSlots[1].growth, row.growth, 0.001f) << int(row.kindCode) << " " << row.r;
    }
}

TEST_F(RaceTest, LanesAreAllDifferentUntilEightAreTaken) {
    ScriptedRandom r({30000, 123, 20000, 9000, 32767, 0, 15000, 700});
    bool seen[8] = {};
    for (int i = 0; i < 8; i++) {
        const s32 lane = RaceLaneTake();
        ASSERT_GE(lane, 0);
        ASSERT_LT(lane, 8);
        EXPECT_FALSE(seen[lane]) << lane;
        seen[lane] = true;
    }
    EXPECT_EQ(RaceLaneCount, 8);
    EXPECT_EQ(RaceLaneTake(), 0); // all taken
    std::memset(RaceLaneTaken, 0, sizeof RaceLaneTaken);
    RaceLaneCount = 0;
    RaceLaneTaken[0] = RaceLaneTaken[1] = 1;
    RaceLaneCount = 2;
    Task* t = Runner(100);
    ASSERT_NE(t, nullptr);
    ScriptedRandom first({0});
    RaceLaneAssign(t);
    EXPECT_FLOAT_EQ(PemuWorkOf(t)->laneWeight, 2 * 0.125f + 0.0625f);
}

// Every 50 running frames a creature above run 150 rests with chance (10000 - run) x 0.000001
// + 0.001; at run 150 or below it never does.
TEST_F(RaceTest, RunnersTireBySkillEveryFiftyFrames) {
    struct Row {
        u16 stored; // run x 3 in the race
        s32 r;      // every draw
        bool rests;
    } rows[] = {{3333, 32, true}, {3333, 33, false}, {50, 0, false}, {51, 0, true}};
    for (const Row& row : rows) {
        Task* t = Runner(row.stored);
        ASSERT_NE(t, nullptr);
        PemuWork* w = PemuWorkOf(t);
        ScriptedRandom r({row.r});
        for (int i = 0; i < 49; i++)
            RaceCreatureExec(t);
        EXPECT_EQ(w->queue.routines[w->queue.index], RaceRun) << row.stored << " " << row.r;
        RaceCreatureExec(t);
        EXPECT_EQ(w->queue.routines[w->queue.index] == RaceRest, row.rests) << row.stored << " " << row.r;
        TaskRelease(t);
    }
}

// Stamina falls 20 every 12 running frames and stops at 0; without it the run push is 0.7 of
// run x 0.0000055 + 0.095, the cheer boost makes it 1.3 times.
TEST_F(RaceTest, StaminaNeverFallsBelowZeroAndTiredRunnersAreSlower) {
    Task* t = Runner(1000); // 3000 in the race: push 0.1115
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    RaceCreatureWork* rw = RaceCreatureWorkOf(t);
    ScriptedRandom r({20000});
    rw->stamina = 30;
    w->frameCount = 1;
    for (int i = 0; i < 40; i++) {
        RaceAiStep(t);
        w->frameCount++;
    }
    EXPECT_EQ(rw->stamina, 0);
    MoveWork* m = MoveWorkOf(t);
    ASSERT_NE(m, nullptr);
    struct Row {
        s32 stamina;
        u32 boost;
        f32 push;
    } rows[] = {{100, 0, 0.1115f}, {0, 0, 0.1115f * 0.7f}, {100, 0x100, 0.1115f * 1.3f}, {0, 0x100, 0.1115f * 0.91f}};
    for (const Row& row : rows) {
        rw->stamina = row.stamina;
        w->flags = (w->flags & ~0x100u) | row.boost;
        w->frameCount = 1; // no stamina tick, no lane change
        m->push = {0.0f, 0.0f, 0.0f};
        m->flags |= MOVE_ON_GROUND;
        RaceAiStep(t);
        EXPECT_NEAR(m->push.z, row.push, 0.0001f) << row.stamina << " " << row.boost;
        EXPECT_NEAR(m->push.x, 0.0f, 0.0001f);
    }
}

// The goal line counts only while running, resting or gliding; a falling creature ignores a
// box's jack; every other field tag leaves the behaviour alone.
TEST_F(RaceTest, FieldsActOnlyInTheirBehaviours) {
    Task* t = Runner(1000);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    struct Row {
        u8 tag;
        PemuBhvRoutine now, after;
    } rows[] = {
        {184, RaceRun, RaceGoalWalk},   {184, RaceRest, RaceGoalWalk}, {184, RaceGlide, RaceGoalWalk},
        {184, RaceSwim, RaceSwim},      {184, RaceClimb, RaceClimb},   {184, RaceFall, RaceFall},
        {162, RaceRun, RaceFall},       {162, RaceFall, RaceFall},     {179, RaceRun, RaceGlide},
        {179, RaceSwim, RaceSwim},      {180, RaceRest, RaceJump},     {190, RaceGoalWalk, RaceGoalStop},
        {190, RaceRun, RaceRun},
    };
    for (const Row& row : rows) {
        s.tag = row.tag;
        Task* field = ColliTestObject(3, &s, 1, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(field, nullptr);
        PemuBehaviorSet(t, row.now, 77);
        ColliReset(t);
        ColliInjectHit(t, 1, field, 0);
        RaceFieldReact(t);
        EXPECT_EQ(w->queue.routines[w->queue.index], row.after) << int(row.tag);
        if (row.after == RaceFall && row.now != RaceFall) {
            EXPECT_EQ(w->queue.frameLimits[w->queue.index], 500);
        }
        if (row.now == RaceFall) {
            EXPECT_EQ(w->queue.frameLimits[w->queue.index], 77);
        }
        TaskRelease(field);
    }
    ColliReset(t);
}

// A box or an answer stop makes the creature think (15000 - intelligence) / 50 frames; an
// intelligence beyond what play can raise still lets the thought end and the race go on.
TEST_F(RaceTest, ThinkingAtAStopEndsWhateverTheIntelligence) {
    Task* t = Runner(1000);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    struct Row {
        u8 tag;
        u16 intelligence; // stored; the race takes it three times
        s32 frames;
    } rows[] = {{163, 1000, 240}, {187, 1000, 240}, {163, 4000, 60}, {163, 5000, 1}, {187, 9999, 1}};
    for (const Row& row : rows) {
        PemuSlotOf(t)->statPoints[6] = row.intelligence;
        s.tag = row.tag;
        Task* field = ColliTestObject(3, &s, 1, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(field, nullptr);
        PemuBehaviorSet(t, RaceRun, -1);
        ColliReset(t);
        ColliInjectHit(t, 1, field, 0);
        RaceFieldReact(t);
        const s32 at = w->queue.index + 1;
        ASSERT_EQ(w->queue.routines[at], RaceThink) << int(row.tag);
        EXPECT_EQ(w->queue.frameLimits[at], row.frames) << int(row.tag) << " " << row.intelligence;
        TaskRelease(field);
    }
    ColliReset(t);
}

// Shaking a tree and taking its fruit mark the body shape on their first frame (after the face
// reset that puts it back), as carrying a toy does.
TEST_F(RaceTest, TheFetchBehavioursMarkTheBodyShape) {
    for (PemuBhvRoutine routine : {RaceTreeShake, RaceFruitTake}) {
        Task* t = Runner(1000);
        ASSERT_NE(t, nullptr);
        ColliShape* body = &t->data1->colli->shapes[1];
        body->pushMask &= 0x8F;
        PemuBehaviorSet(t, routine, -1);
        const KZS_VECTOR at = t->data1->pos;
        Task* fruit = FruitCreate(0, &at, 0, nullptr, nullptr); // held, so that the take goes on
        ASSERT_NE(fruit, nullptr);
        if (routine == RaceFruitTake) {
            ASSERT_EQ(ALW_Pair(t, fruit), 1);
        }
        routine(t);
        ASSERT_EQ(PemuWorkOf(t)->queue.routines[PemuWorkOf(t)->queue.index], routine);
        EXPECT_EQ(body->pushMask & 0x70, 0x70) << (routine == RaceTreeShake ? "shake" : "take");
        TaskRelease(t);
        TaskRelease(fruit);
    }
}

TEST_F(RaceTest, FetchPicksFreeTreesAndNoneWhenAllAreTaken) {
    Task trees[8]{};
    RaceFetchClear();
    for (int i = 0; i < 8; i++) {
        RaceFetchTable[i].tree = &trees[i];
        RaceFetchTable[i].taken = i != 5;
    }
    ScriptedRandom r({0, 32767, 20000, 23000}); // records 0, 7, 4, then 5
    EXPECT_EQ(RaceFetchPick(), &trees[5]);
    EXPECT_EQ(RaceFetchTable[5].taken, 1);
    EXPECT_EQ(RaceFetchPick(), nullptr); // every record taken: none, rather than drawing forever
    Task fruit{};
    RaceFetchTable[2].fruit = &fruit;
    EXPECT_EQ(RaceFetchFruitOf(&trees[2]), &fruit);
    EXPECT_EQ(RaceFetchFruitOf(&trees[3]), nullptr);
}

// A tree culled (released) while a creature walks to it is forgotten by the creature, which runs
// on instead of walking to a released task.
TEST_F(RaceTest, ACreatureForgetsATreeReleasedOnItsWay) {
    RaceFetchClear();
    Task* tree = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, nullptr, "OBJ TREE");
    ASSERT_NE(tree, nullptr);
    RaceTree(tree);
    Task* c = Runner(1000);
    ASSERT_NE(c, nullptr);
    RaceEntrants[0] = {1, 0, 1, 0, c};
    RaceCreatureWorkOf(c)->target = tree;
    PemuBehaviorSet(c, RaceFetchWalk, -1);
    TaskRelease(tree); // the far cull's release
    EXPECT_EQ(RaceFetchTable[0].tree, nullptr);
    EXPECT_EQ(RaceCreatureWorkOf(c)->target, nullptr);
    RaceFetchWalk(c);
    const PemuWork* w = PemuWorkOf(c);
    EXPECT_EQ(w->queue.routines[w->queue.index], RaceRun);
    RaceEntrants[0] = {};
}

// A fruit tree culled and made again from its SET entry takes back its own fetch record, however
// often it comes back, and the other trees keep theirs.
TEST_F(RaceTest, ATreeMadeAgainKeepsItsFetchRecord) {
    RaceFetchClear();
    SetStatus status[2]{};
    auto tree = [&](int n) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, nullptr, "OBJ TREE");
        EXPECT_NE(t, nullptr);
        if (!t) return t;
        t->setStatus = &status[n];
        RaceTree(t);
        return t;
    };
    Task* other = tree(1);
    for (int round = 0; round < 10; round++) {
        Task* t = tree(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(RaceFetchTable[0].tree, other) << round;
        EXPECT_EQ(RaceFetchTable[1].tree, t) << round;
        EXPECT_EQ(RaceFetchCount, 2) << round;
        t->setStatus = nullptr;
        TaskRelease(t);
    }
    other->setStatus = nullptr;
}

// The trigger is 178 + the first SET parameter mod 16; the box is the SET record's scale + 10 on
// each axis, turned as the cube is.
TEST_F(RaceTest, AFieldCubeTakesItsTriggerFromTheParameterAndItsSizeFromTheScale) {
    const struct {
        KZS_VECTOR scale;
        int tag;
        float a, b, c;
    } rows[] = {{{20.0f, 5.0f, 0.0f}, 182, 30.0f, 15.0f, 10.0f},
                {{6.0f, 40.0f, 12.5f}, 184, 16.0f, 50.0f, 22.5f},
                {{0.0f, 0.0f, 0.0f}, 178, 10.0f, 10.0f, 10.0f},
                {{31.0f, 1.0f, 2.0f}, 193, 41.0f, 11.0f, 12.0f}};
    for (const auto& r : rows) {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "K_CUBE");
        ASSERT_NE(t, nullptr);
        SetStatus status{};
        status.flags = SET_STATUS_NOCULL;
        t->setStatus = &status;
        t->data1->scale = r.scale;
        t->data1->ang[1] = 0x2000;
        RaceFieldCube(t);
        t->exec(t);
        ASSERT_NE(t->data1->colli, nullptr);
        const ColliShape& s = t->data1->colli->shapes[0];
        EXPECT_EQ(s.tag, r.tag) << r.scale.x;
        EXPECT_EQ(s.form, COLLI_FORM_BOX);
        EXPECT_FLOAT_EQ(s.a, r.a) << r.scale.x;
        EXPECT_FLOAT_EQ(s.b, r.b) << r.scale.x;
        EXPECT_FLOAT_EQ(s.c, r.c) << r.scale.x;
        EXPECT_EQ(s.angle[1], 0x2000);
        t->setStatus = nullptr;
        TaskRelease(t);
    }
}

// A held race fruit loses a bite on every 62nd frame its holder eats; its reach and registry
// size shrink to bites x 0.5 and at the last bite it tells the holder (command 4) and goes.
TEST_F(RaceTest, ARaceFruitLastsFourBites) {
    Task* holder = Runner(1000);
    ASSERT_NE(holder, nullptr);
    const KZS_VECTOR at = {0.0f, 0.0f, 3.0f};
    Task* fruit = RaceFruitCreate(&at, nullptr);
    ASSERT_NE(fruit, nullptr);
    ASSERT_EQ(ALW_Pair(holder, fruit), 1);
    fruit->data1->action = 3; // held
    ALW_Entry* e = ALW_EntryOf(fruit);
    ASSERT_NE(e, nullptr);
    int eaten = 0;
    for (int frame = 1; frame <= 4 * 62; frame++) {
        e->command = 2;
        fruit->exec(fruit);
        if (frame % 62 == 0) {
            eaten++;
            if (eaten < 4) {
                EXPECT_FLOAT_EQ(fruit->data1->colli->shapes[1].a, (4 - eaten) * 0.5f) << frame;
                EXPECT_FLOAT_EQ(e->holdSize, (4 - eaten) * 0.5f);
            }
        }
        if (frame == 61) {
            fruit->exec(fruit); // a frame without eating counts nothing
            EXPECT_FLOAT_EQ(fruit->data1->colli->shapes[1].a, 4.2f);
        }
    }
    EXPECT_EQ(ALW_TakeCommand(holder), 4);
}
} // namespace

namespace {
TEST_F(RaceTest, TimeDigitsAndTheRecordLine) {
    struct Row {
        RaceTime t;
        s32 digits[6];
    } rows[] = {{{5, 7, 30}, {0, 5, 0, 7, 5, 0}}, {{99, 59, 59}, {9, 9, 5, 9, 9, 8}}, {{0, 0, 1}, {0, 0, 0, 0, 0, 1}}};
    for (const Row& row : rows) {
        s32 d[6];
        RaceTimeDigits(row.t, d);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(d[i], row.digits[i]) << int(row.t.minutes) << ":" << int(row.t.seconds) << ":" << int(row.t.frames);
    }
    // A valid course 0 record shows in the beginner and jewel races only.
    GardenRecord* g = GardenRecordCurrent();
    std::memset(g->raceBlock, 0, sizeof g->raceBlock);
    g->raceBlock[32] = 1;
    for (auto [type, course, shown] : {std::tuple{0, 0, 1}, {1, 0, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0},
                                      {0, 1, 0}}) {
        RaceType = static_cast<u8>(type);
        RaceCourseIndex = static_cast<s8>(course);
        Task* t = RaceTimeHudCreate();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(RaceRecordLineShown(), shown) << type << " " << course;
        TaskRelease(t);
    }
    RaceType = 0;
    RaceCourseIndex = 0;
}

// The cheer: 20 frames' cool-down, 2000 off the target; with no stamina no cost and the boost
// gone in the same frame, but the camera still turns to the creature.
TEST_F(RaceTest, CheeringSpendsStaminaAndWaitsForItsCoolDown) {
    Task* c = Runner(1000);
    ASSERT_NE(c, nullptr);
    Task master{};
    RaceMasterTask = &master;
    RaceMasterStateSet(3);
    RaceType = 0;
    RaceEntrants[0] = {1, 0, 1, 0, c};
    Task* hud = RaceStaminaHudCreate(0);
    ASSERT_NE(hud, nullptr);
    RaceCreatureWork* r = RaceCreatureWorkOf(c);
    PemuWork* w = PemuWorkOf(c);
    r->stamina = r->staminaTarget = 10000;
    RaceCameraRequest = -1;
    PadPress[0] = 4;
    RaceStaminaStep(hud);
    EXPECT_EQ(r->staminaTarget, 8000);
    EXPECT_EQ(r->stamina, 10000 - (2000 / 1000 + 18));
    EXPECT_EQ(hud->data1->timer, 20);
    EXPECT_NE(w->flags & 0x100u, 0u);
    PemuEmoteStep(c); // the cheer shows the glad mark for 90 frames
    EXPECT_EQ(PemuBallOf(c)->state, RACE_MARK_GLAD);
    EXPECT_EQ(w->emoteTimer, 89);
    RaceStaminaStep(hud); // pressed again in the cool-down
    EXPECT_EQ(r->staminaTarget, 8000);
    EXPECT_EQ(hud->data1->timer, 19);

    r->stamina = r->staminaTarget = 0;
    w->flags &= ~0x100u;
    hud->data1->timer = 0;
    RaceCameraRequest = -1;
    RaceStaminaStep(hud);
    EXPECT_EQ(r->staminaTarget, 0);
    EXPECT_EQ(hud->data1->timer, 0);
    EXPECT_EQ(w->flags & 0x100u, 0u);
    EXPECT_EQ(RaceCameraRequest, 0);
    // A drain that takes the stamina exactly to 0 ends the boost with the exhausted look (the
    // cheer's emote cleared), as one that would pass 0 does.
    PadPress[0] = 0;
    for (const s32 stamina : {18, 17}) {
        r->stamina = stamina;
        r->staminaTarget = 0;
        w->flags |= 0x100u;
        PemuEmoteSet(c, RACE_MARK_GLAD, 90);
        RaceStaminaStep(hud);
        EXPECT_EQ(r->stamina, 0) << stamina;
        EXPECT_EQ(w->flags & 0x100u, 0u) << stamina;
        EXPECT_EQ(w->emote, 0) << stamina;
    }
    PadPress[0] = 4;
    // After the goal a cheer does nothing.
    PemuBehaviorSet(c, RaceGoalWalk, -1);
    r->stamina = r->staminaTarget = 5000;
    RaceCameraRequest = -1;
    RaceStaminaStep(hud);
    EXPECT_EQ(r->staminaTarget, 5000);
    EXPECT_EQ(RaceCameraRequest, -1);
    PadPress[0] = 0;
    RaceEntrants[0] = {};
    RaceMasterTask = nullptr;
}

// Every mark a race behaviour or the cheer shows is one the emotion ball runs (1, 3, 4 or 5):
// an unknown one falls back to the idle state, shows nothing and is logged each time.
TEST_F(RaceTest, RaceEmotesShowMarksTheBallRuns) {
    struct Case {
        PemuBhvRoutine routine;
        int frames; // calls until the emote is set
        s16 mark;
    };
    const Case cases[] = {
        {RaceRest, 73, RACE_MARK_DOWN},      {RaceFall, 1, RACE_MARK_DOWN},
        {RaceStopEmote, 1, RACE_MARK_START}, {RaceEmoteWait, 1, RACE_MARK_GLAD},
        {RaceThink, 1, RACE_MARK_DOWN},
    };
    for (const Case& k : cases) {
        Task* c = Runner(1000);
        ASSERT_NE(c, nullptr);
        PemuBehaviorSet(c, k.routine, -1);
        for (int i = 0; i < k.frames; i++) k.routine(c);
        PemuEmoteStep(c);
        EXPECT_EQ(PemuBallOf(c)->state, k.mark) << k.frames;
        TaskRelease(c);
    }
    // The cheer's glad mark: CheeringSpendsStaminaAndWaitsForItsCoolDown.
}

// The multi-player race: slots 2 to 5 hold players 1 to 4, and each slot cheers on its own
// player's presses in the pad history, which holds players 1 and 2 only.
TEST_F(RaceTest, EachMultiPlayerSlotCheersOnItsOwnPlayersPress) {
    Task master{};
    RaceMasterTask = &master;
    RaceMasterStateSet(3);
    RaceType = 5;
    Task* runners[6] = {};
    Task* huds[6] = {};
    for (s32 slot = 2; slot <= 5; slot++) {
        runners[slot] = Runner(1000);
        ASSERT_NE(runners[slot], nullptr);
        RaceEntrants[slot] = {1, 0, 1, 0, runners[slot]};
        huds[slot] = RaceStaminaHudCreate(slot);
        ASSERT_NE(huds[slot], nullptr);
    }
    struct Case {
        s32 pressing; // history index whose press is set
        s32 cheers;   // the only slot that cheers
    };
    for (const Case& c : {Case{0, 2}, Case{1, 3}}) {
        std::memset(PadHistory, 0, sizeof PadHistory);
        PadHistory[c.pressing].press = 4;
        for (s32 slot = 2; slot <= 5; slot++) {
            RaceCreatureWork* r = RaceCreatureWorkOf(runners[slot]);
            r->stamina = r->staminaTarget = 10000;
            huds[slot]->data1->timer = 0;
            RaceStaminaStep(huds[slot]);
            EXPECT_EQ(r->staminaTarget, slot == c.cheers ? 8000 : 10000) << c.pressing << " slot " << slot;
        }
    }
    EXPECT_EQ(RaceSlotPlayer(2), 0);
    EXPECT_EQ(RaceSlotPlayer(5), 3);
    EXPECT_EQ(RaceSlotPlayer(0), -1);
    std::memset(PadHistory, 0, sizeof PadHistory);
    for (RaceEntrant& e : RaceEntrants)
        e = {};
    RaceType = 0;
    RaceMasterTask = nullptr;
}

// The camera file: read until the first invalid cell, at most 160; a file longer than the
// buffer is cut to it; a missing file leaves no cell.
TEST_F(RaceTest, CameraFilesAreReadUpToTheirLastValidCell) {
    ResourceFolder res;
    StageFixtureRaceCameraCell cell = {2, 1, {1, 2, 3}, {4, 5, 6}, {0.5f, 0, 0}, 7, 2.5f};
    std::vector<StageFixtureRaceCameraCell> cells(3, cell);
    std::string bytes = RaceCameraFileBytes(cells);
    bytes[2 * 96] = 0; // the third cell ends the list
    res.Put("PemuRaceCamBegSwm.bin", bytes);
    EXPECT_EQ(LoadRaceCameraFile(0), 2);
    const RaceCameraCell* c = RaceCameraCellAt(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->lookMode, 2);
    EXPECT_EQ(c->posMode, 1);
    EXPECT_FLOAT_EQ(c->look.z, 3.0f);
    EXPECT_FLOAT_EQ(c->pos.y, 5.0f);
    EXPECT_FLOAT_EQ(c->vel.x, 0.5f);
    EXPECT_EQ(c->frames, 7);
    EXPECT_FLOAT_EQ(c->trigger, 2.5f);
    EXPECT_EQ(RaceCameraCellAt(2), nullptr);

    std::vector<StageFixtureRaceCameraCell> many(400, cell); // longer than the whole buffer
    res.Put("PemuRaceCamBegFly.bin", RaceCameraFileBytes(many));
    EXPECT_EQ(LoadRaceCameraFile(1), 160);
    EXPECT_NE(RaceCameraCellAt(159), nullptr);
    EXPECT_EQ(RaceCameraCellAt(160), nullptr);
    EXPECT_EQ(LoadRaceCameraFile(2), 0); // "PemuRaceCamBegRun.bin" is missing
    EXPECT_EQ(RaceCameraCellAt(0), nullptr);
}

} // namespace

namespace {
// The live tasks of a name on task level 2 (toys: level 4).
std::vector<Task*> Named(const char* name, int level = 2) {
    return TaskRingLive(TaskLevelHeads[level], name);
}

// Pits swallow only on course maps 8 and 9, and the first creature to touch one decides it.
TEST_F(RaceTest, PitsSwallowOnlyOnTheQuizMapsAndTheFirstCreatureDecides) {
    RaceLaneTaken[3] = 1;
    RaceLaneCount = 1;
    RaceCourseMap = 2;
    RacePitsCreate();
    EXPECT_EQ(RaceLaneCount, 0); // the lanes are cleared
    EXPECT_EQ(RaceLaneTaken[3], 0);
    std::vector<Task*> pits = Named("ALO_RacePitfallExecutor");
    ASSERT_EQ(pits.size(), 8u);
    for (Task* p : pits)
        EXPECT_EQ(p->data1->colli, nullptr);
    for (Task* p : pits)
        TaskRelease(p);
    RaceCourseMap = 8;
    RacePitsCreate();
    pits = Named("ALO_RacePitfallExecutor");
    ASSERT_EQ(pits.size(), 8u);
    Task* c = Runner(1000);
    ASSERT_NE(c, nullptr);
    for (auto [r, stage] : {std::pair{24575, 2}, {24576, 1}}) { // r just below and at 0.75
        Task* pit = pits.back();
        pits.pop_back();
        PemuBehaviorSet(c, RaceRun, -1);
        ColliReset(pit);
        ColliInjectHit(pit, 0, c, 1);
        ScriptedRandom rnd({r});
        pit->exec(pit);
        EXPECT_EQ(pit->data1->action, stage) << r;
        PemuWork* w = PemuWorkOf(c);
        EXPECT_EQ(w->queue.routines[w->queue.index], stage == 2 ? RaceFall : RaceRun) << r;
        if (stage == 2) {
            EXPECT_EQ(w->queue.frameLimits[w->queue.index], 180);
            EXPECT_EQ(w->queue.routines[w->queue.index + 1], RaceRun);
            EXPECT_EQ(w->flags & 0xC0u, 0x80u);
        }
        ColliReset(pit);
        ColliInjectHit(pit, 0, c, 1);
        PemuBehaviorSet(c, RaceRun, -1);
        pit->exec(pit); // decided for good
        EXPECT_EQ(pit->data1->action, stage);
        EXPECT_EQ(w->queue.routines[w->queue.index], RaceRun);
    }
}

TEST_F(RaceTest, TheQuizBlanksItsBoardsJudgesLateAndQueuesNineCreatures) {
    RaceCourseMap = 8;
    {
        ScriptedRandom r({16384}); // correct answer int(0.5 x 3.9999) = 1, toys 60 % correct
        RaceQuizCreate();
    }
    EXPECT_EQ(RaceQuizAnswer, 1);
    std::vector<Task*> q = Named("ALO_RaceKarimonoQuestionPanelExecutor");
    std::vector<Task*> panels = Named("ALO_RaceKarimonoAnswerPanelExecutor");
    ASSERT_EQ(q.size(), 1u);
    ASSERT_EQ(panels.size(), 4u);
    EXPECT_EQ(Named("ALO_RaceKariToy", 4).size(), 8u);
    for (Task* t : RaceQuizTable.toys)
        ASSERT_NE(t, nullptr);
    for (int f = 1; f <= 301; f++) {
        q[0]->exec(q[0]);
        if (f <= 300) {
            ASSERT_EQ(q[0]->data1->scale.x, 0.0f) << f;
        }
    }
    EXPECT_EQ(q[0]->data1->scale.x, 3.0f + 1.0f);
    // No panel judges in its first 1801 frames, even with a toy delivered.
    Task* panel = panels[0];
    RaceQuizTable.delivered[panel->data1->byte3] = 1;
    for (int f = 0; f < 1801; f++)
        panel->exec(panel);
    EXPECT_EQ(panel->data1->action, 1);
    panel->exec(panel);
    EXPECT_EQ(panel->data1->action, 2);

    // Toy answers: correct below r 0.6, else one of the other three.
    RaceQuizAnswer = 2;
    for (auto [first, second, answer] : {std::tuple{19660, 0, 2}, {19661, 0, 3}, {32767, 32767, 1}, {30000, 12000, 0}}) {
        ScriptedRandom r({first, second});
        const KZS_VECTOR at = {0, 0, 0};
        Task* toy = RaceKariToyCreate(0, &at, 0, nullptr);
        ASSERT_NE(toy, nullptr);
        EXPECT_EQ(toy->data1->byte3, answer) << first << " " << second;
        TaskRelease(toy);
    }

    // Four creatures take the panels, four queue behind them, a ninth finds no entry.
    RaceQuizTable.active[0] = RaceQuizTable.waiting[0] = nullptr;
    std::fill(std::begin(RaceQuizTable.active), std::end(RaceQuizTable.active), nullptr);
    std::fill(std::begin(RaceQuizTable.waiting), std::end(RaceQuizTable.waiting), nullptr);
    PemuSlot slots[9];
    Task* creatures[9] = {};
    for (int i = 0; i < 9; i++) {
        GardenChildSlot(&slots[i], 1);
        const f32 p[3] = {0, 0, 0};
        Task* c = CreatePemu(&slots[i], 0, nullptr, p, 0);
        ASSERT_NE(c, nullptr);
        creatures[i] = c;
        const s32 got = RaceAnswerSlotTake(c);
        EXPECT_EQ(got, i < 4 ? 1 : 0) << i;
        EXPECT_EQ(RaceCreatureWorkOf(c)->answerSlot, i < 8 ? i % 4 : -1) << i;
        if (i < 4) {
            EXPECT_EQ(RaceQuizTable.active[i], c);
        } else if (i < 8) {
            EXPECT_EQ(RaceQuizTable.waiting[i - 4], c);
        }
    }
    // Holding a toy, a creature with a panel carries it on; the ninth, with no entry, gives the
    // quiz up and runs on.
    for (int i : {0, 8}) {
        Task* c = creatures[i];
        const KZS_VECTOR at = {0, 0, 0};
        Task* toy = RaceKariToyCreate(0, &at, 0, nullptr);
        ASSERT_NE(toy, nullptr);
        ASSERT_EQ(ALW_Pair(c, toy), 1) << i;
        PemuBehaviorSet(c, RaceToyCarry, -1);
        RaceToyCarry(c);
        const PemuWork* w = PemuWorkOf(c);
        EXPECT_EQ(w->queue.routines[w->queue.index] == RaceRun, i == 8) << i;
        EXPECT_EQ(RaceCreatureWorkOf(c)->answerSlot, i == 8 ? -1 : 0) << i;
        if (i == 0) {
            EXPECT_EQ(w->common.colli->shapes[1].pushMask & 0x70, 0x70); // its body marked
        }
    }
}
} // namespace

namespace {
// The robot's kind is its parameter mod 6 (negative ones mapped into 0..5); the starter (kind 5)
// waits for the introduction's end, fires when the race starts and is ready again 121 frames on.
// On the quiz run's toy field the creature looks for a toy, walks to it and picks it up with the
// garden's pick-up behaviour, then carries it; a toy that another creature holds is not taken.
TEST_F(RaceTest, AQuizRunnerPicksItsToyUpAndCarriesIt) {
    RaceCourseMap = 8;
    {
        ScriptedRandom r({16384});
        RaceQuizCreate();
    }
    Task* t = Runner(1000);
    ASSERT_NE(t, nullptr);
    PemuWork* w = PemuWorkOf(t);
    for (Task* toy : RaceQuizTable.toys) {
        ASSERT_NE(toy, nullptr);
        toy->data1->pos = t->data1->pos; // lying where the creature stands
    }
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    s.tag = 188;
    Task* field = ColliTestObject(3, &s, 1, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(field, nullptr);
    for (const bool takenByOther : {false, true}) {
        ALW_Unpair(t);
        PemuBehaviorSet(t, RaceQuizRun, -1);
        ColliReset(t);
        ColliInjectHit(t, 1, field, 0);
        RaceFieldReact(t);
        ColliReset(t);
        ASSERT_EQ(w->queue.routines[w->queue.index], RaceToySearch);
        RaceCreatureWorkOf(t)->answer = 1; // the quiz's answer: a toy is found at the first look
        int steps = 0;
        while (steps < 200 && w->queue.routines[w->queue.index] != PemuBhvItemPickUp) {
            RaceAiStep(t);
            ++steps;
        }
        ASSERT_EQ(w->queue.routines[w->queue.index], PemuBhvItemPickUp) << takenByOther;
        Task* toy = ALW_EntryOf(t)->target ? ALW_EntryOf(t)->target->task : nullptr;
        ASSERT_NE(toy, nullptr);
        Task* other = nullptr;
        if (takenByOther) {
            other = Runner(1000);
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(ALW_Pair(other, toy), 1);
        }
        RaceAiStep(t); // the pick-up motion (none loaded: ended at once)
        const ALW_Entry* held = ALW_GetPartner(t);
        if (takenByOther) {
            EXPECT_EQ(held, nullptr);
            ALW_Unpair(other);
        } else {
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->task, toy);
            EXPECT_EQ(w->queue.routines[w->queue.index], RaceToyCarry);
        }
    }
}

// A creature that leaves the quiz without putting a toy down (its pick-up failed, or a jack threw
// it over on the way) gives its panel up: the one queued behind it becomes active and goes on.
TEST_F(RaceTest, ACreatureLeavingTheQuizHandsItsPanelOn) {
    RaceCourseMap = 8;
    {
        ScriptedRandom r({16384});
        RaceQuizCreate();
    }
    Task* a = Runner(1000);
    Task* b = Runner(1000);
    Task* c = Runner(1000);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(RaceAnswerSlotTake(a), 1);
    for (s32 p = 1; p < 4; p++)
        RaceQuizTable.active[p] = c;
    ASSERT_EQ(RaceAnswerSlotTake(b), 0);
    ASSERT_EQ(RaceQuizTable.waiting[0], b);
    PemuBehaviorSet(b, RaceToyQueue, -1);
    EXPECT_EQ(RaceToyQueue(b), 0);

    PemuBehaviorSet(a, RaceToyCarry, -1); // holding nothing: runs on
    RaceToyCarry(a);
    const PemuWork* wa = PemuWorkOf(a);
    EXPECT_EQ(wa->queue.routines[wa->queue.index], RaceRun);
    EXPECT_EQ(RaceQuizTable.active[0], b);
    EXPECT_EQ(RaceQuizTable.waiting[0], nullptr);
    EXPECT_EQ(RaceCreatureWorkOf(a)->answerSlot, -1);
    EXPECT_EQ(RaceToyQueue(b), 1);

    // Thrown over by a jack while it carries its toy to the panel.
    PemuBehaviorSet(b, RaceToyCarry, -1);
    ColliShape s = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    s.tag = 162;
    Task* jack = ColliTestObject(3, &s, 1, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(jack, nullptr);
    ColliReset(b);
    ColliInjectHit(b, 1, jack, 0);
    RaceFieldReact(b);
    ColliReset(b);
    const PemuWork* wb = PemuWorkOf(b);
    EXPECT_EQ(wb->queue.routines[wb->queue.index], RaceFall);
    EXPECT_EQ(RaceQuizTable.active[0], nullptr);
}

TEST_F(RaceTest, TheStarterRobotFiresWhenTheRaceStarts) {
    SetStatus status{};
    status.flags = SET_STATUS_NOCULL;
    for (auto [param, kind] : {std::pair{-1.0f, 5}, {9.0f, 3}, {12.0f, 0}}) {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "OBJ VQK");
        ASSERT_NE(t, nullptr);
        t->setStatus = &status;
        t->data1->scale.x = param;
        RaceRobot(t);
        EXPECT_EQ(t->data1->action, kind) << param;
        EXPECT_EQ(RaceStarterRobot == t, kind == 5) << param;
        if (kind != 5) {
            t->setStatus = nullptr;
            TaskRelease(t);
        }
    }
    Task* starter = RaceStarterRobot;
    ASSERT_NE(starter, nullptr);
    Task master{};
    RaceMasterTask = &master;
    struct Step {
        s32 state, frames, action;
    } steps[] = {{0, 5, 5}, {2, 1, 6}, {2, 10, 6}, {3, 1, 7}, {3, 120, 7}, {3, 1, 5}};
    for (const Step& st : steps) {
        RaceMasterStateSet(st.state);
        for (int i = 0; i < st.frames; i++)
            starter->exec(starter);
        EXPECT_EQ(starter->data1->action, st.action) << st.state << " " << st.frames;
    }
    RaceMasterTask = nullptr;
    starter->setStatus = nullptr;
    TaskRelease(starter);
    EXPECT_EQ(RaceStarterRobot, nullptr);
}
} // namespace

namespace {
// A resting crab starts walking on a 60th frame with r < 0.3 (left for r' < 0.5), walks 0.25 a
// frame along its own x axis up to its limit (SET parameter 2) and rests again; every change
// restarts the stage's motion. Its third stage waits for its motion to end.
TEST_F(RaceTest, ACrabWalksToItsLimitAndRestartsItsMotionAtEveryStage) {
    SetStatus status{};
    status.flags = SET_STATUS_NOCULL;
    struct Row {
        s32 second; // the second draw, 32768 x r'
        KZS_ANGLE yaw;
        u8 stage;
        f32 dx, dz;
    } rows[] = {{0, 0, 2, -2.0f, 0.0f}, {20000, 0x4000, 1, 0.0f, -2.0f}};
    for (const Row& row : rows) {
        ScriptedRandom r({0, row.second});
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "OBJ KANI");
        ASSERT_NE(t, nullptr);
        t->setStatus = &status;
        t->data1->scale.x = 2.0f;
        t->data1->ang[1] = row.yaw;
        t->data1->pos = {10.0f, 1.0f, 20.0f};
        RaceCrab(t);
        RaceCrabWork* w = RaceCrabWorkOf(t);
        ASSERT_NE(w, nullptr);
        for (int f = 1; f <= 59; f++)
            t->exec(t);
        EXPECT_EQ(t->data1->action, 0);
        EXPECT_EQ(w->motion.entry, 0);
        t->exec(t);
        EXPECT_EQ(t->data1->action, row.stage);
        EXPECT_EQ(w->motion.entry, row.stage);
        for (int f = 61; f <= 68; f++)
            t->exec(t);
        EXPECT_EQ(t->data1->action, row.stage); // 2.0 along: not past the limit yet
        t->exec(t);
        EXPECT_EQ(t->data1->action, 0);
        EXPECT_EQ(w->motion.entry, 0);
        EXPECT_NEAR(t->data1->pos.x, 10.0f + row.dx, 1e-4f);
        EXPECT_NEAR(t->data1->pos.z, 20.0f + row.dz, 1e-4f);
        t->data1->action = 3;
        MotionCtrlSet(&w->motion, 3);
        for (int f = 0; f < 20; f++)
            t->exec(t);
        EXPECT_EQ(t->data1->action, 3);
        for (int f = 0; f < 20 && t->data1->action == 3; f++)
            t->exec(t);
        EXPECT_EQ(t->data1->action, 0);
        EXPECT_EQ(w->motion.entry, 0);
        t->setStatus = nullptr;
        TaskRelease(t);
    }
}
} // namespace

namespace {
// The course and land SET files load into one block of at most 1024 records; a course whose
// files are missing has no objects. Each case is said in one log line, which the log ends itself.
TEST_F(RaceTest, SetFilesAreCutAt1024Records) {
    plat::DebugCaptureStart();
    ResourceFolder res;
    StageFixture stage;
    stage.stage = 90;
    stage.dataModule = false;
    stage.raceSetObjects.assign(1000, {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "OBJ ETC"});
    stage.raceLandObjects.assign(100, {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "OBJ LOG"});
    StageFixtureWrite(res, stage);
    void* block = RaceSetLoad(0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<SetFileHeader*>(block)->count, 1024u);
    StageSetFree(&block);
    EXPECT_EQ(RaceSetLoad(1, 0), nullptr); // no "PemuSetRaceBegFly.bin"
    const std::string log = plat::DebugCaptureTake();
    for (const char* line : {"the first 1024 placed", "the course has no objects"}) {
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        const size_t end = at + std::strlen(line);
        EXPECT_EQ(log.substr(end, 1), "\n") << line;
        EXPECT_NE(log.substr(end + 1, 1), "\n") << "a blank line after: " << line;
    }
}
} // namespace

namespace {
// The camera-cell editor: opened only with the debug switch on and player 1's button 0x200 as
// the race camera is made; player 2's stick moves the free camera (small tilts ignored), the
// menus create a cell at the nearest course segment, edit its trigger (0.025 a frame held, whole
// steps with A, kept to the path) and modes, sort it into the buffer and delete it; EXIT closes.
TEST_F(RaceTest, TheCameraCellEditorEditsCellsOnlyBehindTheDebugSwitch) {
    ResourceFolder res;
    std::vector<StageFixtureRaceCameraCell> cells(2, StageFixtureRaceCameraCell{0, 0, {}, {}, {}, 0, 5.0f});
    cells[1].trigger = 1.0f;
    res.Put("PemuRaceCamBegSwm.bin", RaceCameraFileBytes(cells));
    KZS_PAD p1{}, p2{};
    KZS_PAD* const ports[2] = {PortPad[0], PortPad[1]};
    PortPad[0] = &p1;
    PortPad[1] = &p2;
    // Four path points along z (0, 10, 20, 30) between rails at x -1 and 1.
    PemuStripPoint left[4], right[4];
    for (int i = 0; i < 4; i++) {
        left[i] = {0, -1.0f, 0.0f, 10.0f * static_cast<f32>(i)};
        right[i] = {0, 1.0f, 0.0f, 10.0f * static_cast<f32>(i)};
    }
    const PemuStripCourse course = {left, right, 2};
    PemuStripCourseCurrent = &course;
    auto step = [](u32 press, u32 held = 0) {
        PadPress[0] = press;
        PadHeld[0] = held;
        TaskRunLevel(2);
        PadPress[0] = PadHeld[0] = 0;
    };

    const struct {
        s32 debug;
        u32 press;
        bool editor;
    } cases[] = {{0, 0x200u, false}, {1, 0u, false}, {1, 0x200u, true}};
    for (const auto& c : cases) {
        InGameDebug = c.debug;
        p1.press = c.press;
        RaceCameraManagerCreate(0);
        EXPECT_EQ(RaceCamEdit.cellCount, 2) << c.debug;
        EXPECT_EQ(RaceCameraRecords[0].routine == RaceCamEditFollow, c.editor) << c.debug;
        EXPECT_EQ(Named("ALR_CameraEditor").size(), c.editor ? 1u : 0u) << c.debug;
        if (!c.editor) TaskReleaseAll();
    }
    p1.press = 0;
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuFreeMove);
    // The free camera starts at record 0's default (0, 7.5, 21) facing +z.
    p2.y1 = -3; // 768: ignored
    step(0);
    EXPECT_FLOAT_EQ(RaceCamEdit.pos.z, 21.0f);
    p2.y1 = -100; // 25600 / 20000 ahead
    p2.on = 0x10000u;
    step(0);
    EXPECT_FLOAT_EQ(RaceCamEdit.pos.z, 22.28f);
    EXPECT_FLOAT_EQ(RaceCamEdit.pos.y, 8.0f);
    p2 = {};
    step(0);
    EXPECT_FLOAT_EQ(RaceCameraRecords[0].view.pos.z, 22.28f); // record 0 shows the free camera
    EXPECT_FLOAT_EQ(RaceCameraRecords[0].view.target.z, 32.28f);

    // EDIT, then CREATE CELL (PATH): nearest to z 22.28 is point 2.
    step(MENU_UP);
    step(MENU_UP);
    EXPECT_STREQ(RaceCamEdit.menu->items[RaceCamEdit.cursor].label, "EDIT");
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuEditData);
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.cellCount, 3);
    EXPECT_EQ(RaceCamEdit.menu, &RaceCamMenuEditCell);
    EXPECT_EQ(RaceCamEdit.current, 2);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].trigger, 2.0f);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].pos.z, 22.28f);
    // COLLI: four frames held up, then whole steps up with A held (the last one kept to point 3),
    // one whole step down.
    step(MENU_DOWN);
    step(MENU_DOWN);
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.mode, RACE_CAMEDIT_TRIGGER);
    for (int i = 0; i < 4; i++)
        step(0, MENU_UP);
    EXPECT_NEAR(RaceCamEdit.cells[2].trigger, 2.1f, 1e-5f);
    step(MENU_UP, MENU_A);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].trigger, 3.0f);
    step(MENU_UP, MENU_A);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].trigger, 3.0f);
    step(MENU_DOWN, MENU_A);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].trigger, 2.0f);
    // A trigger a damaged file gave (past any path, no number) is kept to the path, then stepped.
    RaceCamEdit.cells[2].trigger = 3e38f;
    step(MENU_DOWN, MENU_A);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].trigger, 2.0f);
    RaceCamEdit.cells[2].trigger = std::numeric_limits<f32>::quiet_NaN();
    step(MENU_UP, MENU_A);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[2].trigger, 1.0f);
    RaceCamEdit.cells[2].trigger = 2.0f;
    step(MENU_BACK);
    EXPECT_EQ(RaceCamEdit.mode, RACE_CAMEDIT_MENU);
    // CAMPOS, MODE PARALLEL; TARGET, MODE CHASE.
    step(MENU_UP);
    step(MENU_UP);
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuCamPos);
    step(MENU_UP);
    step(MENU_A);
    EXPECT_EQ(RaceCamEdit.cells[2].posMode, 2);
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuEditCell);
    step(MENU_DOWN);
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuTarget);
    step(MENU_UP);
    step(MENU_A);
    EXPECT_EQ(RaceCamEdit.cells[2].lookMode, 2);
    // SORT&SAVE: the buffer holds the cells by trigger (1, 2, 5).
    for (int i = 0; i < 3; i++)
        step(MENU_DOWN);
    EXPECT_STREQ(RaceCamEdit.menu->items[RaceCamEdit.cursor].label, "SORT&SAVE");
    step(MENU_A);
    const f32 sorted[3] = {1.0f, 2.0f, 5.0f};
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(RaceCameraCellAt(i), nullptr) << i;
        EXPECT_FLOAT_EQ(RaceCameraCellAt(i)->trigger, sorted[i]) << i;
    }
    EXPECT_EQ(RaceCameraCellAt(1)->posMode, 2);
    EXPECT_EQ(RaceCameraCellAt(3), nullptr);
    // CHOOSE CELL (PATH): player 2 steps to the second cell, the camera showing it; confirm.
    step(MENU_BACK);
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuEditData);
    step(MENU_DOWN);
    step(MENU_DOWN);
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.mode, RACE_CAMEDIT_CHOOSE_PATH);
    p2.press = 0x20000u;
    step(0);
    p2.press = 0;
    EXPECT_EQ(RaceCamEdit.current, 1);
    step(0);
    EXPECT_FLOAT_EQ(RaceCameraRecords[0].view.pos.z, 22.28f);
    step(MENU_A);
    ASSERT_EQ(RaceCamEdit.menu, &RaceCamMenuEditCell);
    // DELETE CELL, then back to FREE MOVE and EXIT.
    step(MENU_UP);
    step(MENU_A);
    EXPECT_EQ(RaceCamEdit.cellCount, 2);
    EXPECT_FLOAT_EQ(RaceCamEdit.cells[1].trigger, 5.0f);
    EXPECT_EQ(RaceCamEdit.menu, &RaceCamMenuEditData);
    step(MENU_BACK);
    step(MENU_UP);
    step(MENU_A);
    EXPECT_EQ(Named("ALR_CameraEditor").size(), 0u);
    EXPECT_EQ(RaceCamEdit.task, nullptr);

    InGameDebug = 0;
    PemuStripCourseCurrent = nullptr;
    PortPad[0] = ports[0];
    PortPad[1] = ports[1];
}
} // namespace

namespace {
// The multi-player race's screen 0: when the introduction ends it shows a random present entrant
// (int((player count - 0.0001) x r) into the present entrants); a cheering player's record is
// taken at the next 181-frame mark and holds the random switch off for 481 frames more.
TEST_F(RaceTest, TheMultiPlayerCameraTakesCheersAndThenRandomEntrants) {
    Task master{}, a{}, b{}, c{};
    RaceMasterTask = &master;
    RaceMasterStateSet(3);
    RaceType = 5;
    RaceResults = {};
    RaceResults.entrantCount = 8;
    RaceResults.playerCount = 3;
    RaceEntrants[2].task = &a;
    RaceEntrants[3].task = &b;
    RaceEntrants[4].task = &c;
    RaceCameraManagerCreate(0);
    ASSERT_NE(RaceCameraManager, nullptr);
    RaceCameraRecords[0].stage = 5; // the introduction's last stage
    ScriptedRandom random({16384, 29491}); // r 0.5: the second present entrant; r 0.9: the third
    TaskRunLevel(2);
    EXPECT_EQ(RaceCameraRecords[0].routine, RaceCameraFollow);
    EXPECT_EQ(RaceCameraShown[0], 3);
    RaceCameraRequest = 2;
    for (int i = 1; i < 180; i++)
        TaskRunLevel(2);
    EXPECT_EQ(RaceCameraShown[0], 3);
    TaskRunLevel(2); // the 181st frame after the introduction
    EXPECT_EQ(RaceCameraShown[0], 2);
    EXPECT_EQ(RaceCameraRequest, -1);
    for (int i = 0; i < 480; i++)
        TaskRunLevel(2);
    EXPECT_EQ(RaceCameraShown[0], 2);
    TaskRunLevel(2);
    EXPECT_EQ(RaceCameraShown[0], 4);
    EXPECT_EQ(random.used(), 2);
    TaskReleaseAll();
    for (RaceEntrant& e : RaceEntrants)
        e = {};
    RaceType = 0;
    RaceResults = {};
    RaceMasterTask = nullptr;
}
} // namespace

namespace {
// The race's set-up and its leaving over the music streams of the headless kit: each stops the
// music stream that plays.
class RaceMusic : public RaceTest {
  protected:
    void SetUp() override {
        RaceTest::SetUp();
        oldDir_ = plat::CurrentDirectory();
        plat::CurrentDirectorySet(folder_.Path());
        folder_.Write("resource/gd_PC/ADX/title.adx", plat::StreamHeaderImage({48000, 2, 48000 * 60}));
        StreamPlayerTable::InstanceSet(&table_);
        table_.Init(0, 0);
        MusicOn = 1;
        ASSERT_NE(AdxTaskCreate(), nullptr);
    }
    void TearDown() override {
        RaceTest::TearDown();
        table_.Shutdown();
        StreamPlayerTable::InstanceSet(nullptr);
        plat::CurrentDirectorySet(oldDir_);
    }
    // The music started and run until its stream plays.
    bool MusicPlays() {
        MusicSelect("title.adx");
        MusicStart();
        for (int i = 0; i < 20 && !MusicBusy(); ++i) {
            TaskRunLevel(0);
            table_.adx->Update();
        }
        return MusicBusy() == 1;
    }
    TempFolder folder_;
    std::string oldDir_;
    StreamPlayerTable table_;
};

TEST_F(RaceMusic, TheSetUpAndTheLeavingStopTheMusicThatPlays) {
    ASSERT_TRUE(MusicPlays());
    RaceModuleProlog();
    Task* master = TaskFindByName("AL_RaceMaster");
    ASSERT_NE(master, nullptr);
    master->exec(master); // the set-up
    EXPECT_EQ(MusicBusy(), 0);
    ASSERT_TRUE(MusicPlays());
    TaskRelease(master); // the area is left
    EXPECT_EQ(MusicBusy(), 0);
}
} // namespace

namespace {
// The race's water surfaces are drawn with the water list its set-up loaded for the course's land
// (the hero and the dark lands have lists of their own).
TEST_F(RaceTest, TheWaterIsDrawnWithTheLandsOwnWaterList) {
    const struct {
        u8 type;
        s8 course;
        const char* water;
    } kCases[] = {{0, 0, "AL_RACE_WATER_TEX"}, {4, 12, "AL_RACE_WATER_HERO_TEX"}, {3, 11, "AL_RACE_WATER_DARK_TEX"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.water);
        RaceType = c.type;
        RaceCourseIndex = c.course;
        RaceLevel = 0;
        RaceModuleProlog();
        Task* master = TaskFindByName("AL_RaceMaster");
        ASSERT_NE(master, nullptr);
        master->exec(master); // the set-up
        KZS_TEXTURE_LIST* loaded = AlTexList(c.water);
        ASSERT_NE(loaded, nullptr);
        for (s32 i = 0; i < RACE_WATER_COUNT; ++i)
            EXPECT_EQ(RaceWaterList[i].textureList, loaded) << "surface " << i;
        TaskReleaseAll(); // the area is left
    }
    RaceType = 0;
    RaceCourseIndex = 0;
}
} // namespace
