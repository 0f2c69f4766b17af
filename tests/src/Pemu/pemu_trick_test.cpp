// A creature's animal tricks (one per absorbed animal kind) started when it is bored, and the
// tears and sleep bubbles of its crying and sleeping.
#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "platform/system.h"
#include "src/OBJECT/ef_spark.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/motionctrl.h"
#include "src/particlecore.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/garden_floor.h"
#include "tests/support/log_count.h"

namespace {
s32 TrickDraw = 16384; // 0.5
s32 TrickRandom() {
    return TrickDraw;
}

s32 Count(const ParticleKind& kind) {
    s32 n = 0;
    for (const Particle* p = kind.first; p; p = p->next)
        ++n;
    return n;
}

// A child creature on a flat garden floor, with the particle core running.
class PemuTrick : public GardenFloorTest {
  protected:
    void SetUp() override {
        GardenFloorTest::SetUp();
        TrickDraw = 16384;
        GameRandomHook = TrickRandom;
        ParticleCoreTaskCreate();
        pemu = CalmCreature(&slot, {0, 0, 0});
        ASSERT_NE(pemu, nullptr);
        w = PemuWorkOf(pemu);
    }
    void TearDown() override {
        if (w) w->motion.table = nullptr;
        ParticleCoreTaskRelease();
        GardenFloorTest::TearDown();
    }
    PemuSlot slot{};
    Task* pemu = nullptr;
    PemuWork* w = nullptr;
};

// Which kinds teach a trick, and the boredom candidate with a starter that fails or succeeds.
TEST_F(PemuTrick, OnlyTheKindsWithATrickAreKnownAndAFailedStartSpendsNoBoredom) {
    const s32 none[] = {2, 10, 15, 16, 17};
    for (s32 k = 0; k < 21; ++k) {
        const bool teaches = std::find(std::begin(none), std::end(none), k) == std::end(none);
        EXPECT_EQ(PemuTrickOf(k) != nullptr, teaches) << k;
    }
    EXPECT_EQ(PemuTrickOf(-1), nullptr);
    EXPECT_EQ(PemuTrickOf(21), nullptr);

    // Draws of 0.5: the score 0.99 x 0.7, no act of the four (0.5 >= 0.4), then the trick (>= 0.5).
    struct {
        u32 marks;
        PemuBhvRoutine started; // null: none
        f32 best;
        u16 boredom;
        size_t warnings;
    } cases[] = {
        {(1u << 2) | (1u << 10) | (1u << 15) | (1u << 16) | (1u << 17), nullptr, 0.5f, 10000, 0},
        {0, nullptr, 0.5f, 10000, 0},
        {1u << 21, nullptr, 0.5f, 10000, 1}, // a mark beyond the table: a log line and nothing
        {(1u << 31) | (1u << 12), PemuBhvTrickDig, 0.99f, 5000, 1},
        {(1u << 2) | (1u << 12), PemuBhvTrickDig, 0.99f, 5000, 0},
    };
    for (const auto& c : cases) {
        slot.marks = c.marks;
        slot.needs[4] = 10000;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        w->followUp = 7;
        EngineLogRefusalReset(); // each case's line is its first
        plat::DebugCaptureStart();
        f32 best = 0.5f;
        PemuCandBored(pemu, &best);
        EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "beyond the 21 tricks"), c.warnings) << c.marks;
        EXPECT_FLOAT_EQ(best, c.best) << c.marks;
        EXPECT_EQ(slot.needs[4], c.boredom) << c.marks;
        EXPECT_EQ(w->queue.routines[0], c.started ? c.started : PemuBhvIdle) << c.marks;
        EXPECT_EQ(w->followUp, c.started ? 0 : 7) << c.marks;
    }
    // The pick is truncate(rand x (n - 0.0001)) over the known kinds in order (0, 3, 20).
    slot.marks = (1u << 0) | (1u << 3) | (1u << 20);
    const struct {
        s32 draw;
        PemuBhvRoutine trick;
    } picks[] = {{0, PemuBhvTrickRoll},
                 {16384, PemuBhvTrickLoopA},
                 {21846, PemuBhvTrickLoopA},
                 {21847, PemuBhvTrickStand},
                 {32767, PemuBhvTrickStand}};
    for (const auto& p : picks) {
        TrickDraw = p.draw;
        EXPECT_EQ(PemuTrickStart(pemu), 1);
        EXPECT_EQ(w->queue.routines[0], p.trick) << p.draw;
    }
}

// Each trick run by hand with a motion that ends 30 frames after it was set (and stays stopped):
// the motions it plays, how far it moves (yaw 0: forward is +z, its side -x) and the frame of its
// result. Draws of 0.5 make a..b frames a + (b - a + 1) / 2.
TEST_F(PemuTrick, TricksPlayTheirMotionsMoveAndEndOnTime) {
    static MotionEntry motions[640] = {};
    struct Case {
        PemuBhvRoutine trick;
        s32 draw;
        std::vector<s32> played;
        s32 frames; // of the result 1; -1: none within `limit`
        f32 dx, dz;
        s32 limit;
    };
    const std::vector<Case> cases = {
        {PemuBhvTrickRoll, 16384, {113}, 180, 0.0f, 180 * 0.15f, 400}, // 30 + 150
        {PemuBhvTrickSideStep, 16384, {321}, 650, -650 * 0.05f, 0.0f, 900},
        {PemuBhvTrickLoopA, 16384, {309, 309, 309, 309, 309, 309}, 181, 0, 0, 400}, // 6 plays
        {PemuBhvTrickLoopB, 16384, {280, 280, 280}, 91, 0, 0, 400},
        {PemuBhvTrickLoopC, 16384, {310, 310, 310, 310, 310, 310}, 181, 0, 0, 400},
        {PemuBhvTrickSequence, 16384, {318, 319, 320, 129}, 241, 0.0f, 180 * 0.3f, 400}, // moving from 62
        {PemuBhvTrickForward, 16384, {301}, 180, 0.0f, 180 * 0.05f, 400},
        {PemuBhvTrickPlayEnd, 16384, {288}, 400, 0, 0, 600},
        {PemuBhvTrickShake, 16384, {282, 284, 282, 284}, -1, 0, 0, 420}, // 170, stop at 200, 220 more
        {PemuBhvTrickShake, 9830, {282}, 150, 0, 0, 400},                // 0.3: done after a cycle
        {PemuBhvTrickPose, 16384, {60}, 750, 0, 0, 900},
        {PemuBhvTrickPose, 9830, {58}, 690, 0, 0, 900},
        {PemuBhvTrickDig, 16384, {1}, 360, 0, 0, 400},
        {PemuBhvTrickRun, 16384, {306, 306, 306, 306, 306, 306, 306}, 211, 0.0f, 180 * 0.1f, 400},
        {PemuBhvTrickCall, 16384, {575}, 500, 0, 0, 600},
        {PemuBhvTrickSparkle, 16384, {285}, 31, 0, 0, 100},
        {PemuBhvTrickOnce, 16384, {303}, 31, 0, 0, 100},
        {PemuBhvTrickStand, 16384, {391}, 400, 0, 0, 600},
    };
    for (const Case& c : cases) {
        TrickDraw = c.draw;
        w->motion = {};
        w->motion.table = motions;
        w->common.pos = {0, 0, 0};
        w->common.ang[1] = 0;
        ParticleKindsClear();
        PemuBehaviorSet(pemu, c.trick, -1);
        std::vector<s32> played;
        s32 since = 0, done = -1;
        bool fast = true;
        for (s32 f = 1; f <= c.limit && done < 0; ++f) {
            w->motion.flags = since >= 30 ? (MOTION_CTRL_END | MOTION_CTRL_STOPPED) : 0;
            w->motion.stepScale = 1.0f;
            const s32 r = c.trick(pemu);
            if (c.trick == PemuBhvTrickSequence && w->motion.stepScale != 1.5f) fast = false;
            if (w->motion.flags & MOTION_CTRL_BLEND) {
                played.push_back(w->motion.next);
                since = 0;
            }
            ++since;
            if (r == 1) {
                done = f;
            } else {
                EXPECT_EQ(r, 0);
            }
        }
        const char* name = c.trick == PemuBhvTrickShake ? "shake" : c.trick == PemuBhvTrickPose ? "pose" : "";
        EXPECT_EQ(played, c.played) << c.played[0] << name;
        EXPECT_EQ(done, c.frames) << c.played[0] << name;
        EXPECT_NEAR(w->common.pos.x, c.dx, 2e-3f) << c.played[0];
        EXPECT_NEAR(w->common.pos.z, c.dz, 2e-3f) << c.played[0];
        EXPECT_TRUE(fast);
        if (c.trick == PemuBhvTrickSparkle) {
            EXPECT_EQ(Count(SparkKind), 10); // frames 21..30
        }
        if (c.trick == PemuBhvTrickDig) {
            EXPECT_EQ(Count(DustKind), 4);
            ASSERT_NE(w->attachedTaskB, nullptr);
            const TaskData1* field = w->attachedTaskB->data1;
            EXPECT_NEAR(field->pos.x, 0.0f, 1e-5f); // 3 behind the creature and 0.2 up
            EXPECT_NEAR(field->pos.y, 0.2f, 1e-5f);
            EXPECT_NEAR(field->pos.z, -3.0f, 1e-5f);
            EXPECT_FLOAT_EQ(field->scale.x, 5.0f);
            ASSERT_NE(field->colli, nullptr);
            EXPECT_EQ(field->colli->shapes[0].tag, AL_FIELD_DIG);
        }
    }
    w->motion = {};
}

// The play trick goes to a resting place within 40 that it sees (70%); otherwise it is done.
// Going on a trick queues its own follow-up.
TEST_F(PemuTrick, ThePlayTrickGoesToASeenRestingPlaceAndTheGoLoopSitsFirst) {
    Task* place = TaskSpawn(
        TASK_DATA1, 2, [](Task*) {}, "place");
    ASSERT_NE(place, nullptr);
    place->dest = [](Task* t) { ALW_Remove(t); };
    place->data1->pos = {0, 0, 20};
    ASSERT_EQ(ALW_Register(ALW_CAT_OTHER, place, 3, nullptr), 1);
    struct {
        f32 z;
        s16 kind;
        s32 draw;
        bool goes;
    } cases[] = {
        {20.0f, 3, 16384, true},  {39.9f, 5, 16384, true},  {40.0f, 3, 16384, false},
        {20.0f, 4, 16384, false}, {20.0f, 3, 22938, false}, // a draw of 0.7: no play
    };
    for (const auto& c : cases) {
        place->data1->pos.z = c.z;
        ALW_EntryOf(place)->kind = c.kind;
        PemuPerceptionUpdate(pemu);
        TrickDraw = c.draw;
        PemuBehaviorSet(pemu, PemuBhvTrickPlay, -1);
        const s32 r = PemuBhvTrickPlay(pemu);
        EXPECT_EQ(r, c.goes ? 0 : 1) << c.z << " " << c.kind;
        if (!c.goes) continue;
        EXPECT_EQ(w->queue.count, 3);
        EXPECT_EQ(w->queue.routines[0], PemuBhvWalkToTarget);
        EXPECT_EQ(w->queue.routines[1], PemuBhvFaceTarget);
        EXPECT_EQ(w->queue.routines[2], PemuBhvTrickPlayEnd);
        EXPECT_EQ(ALW_EntryOf(pemu)->target, ALW_EntryOf(place));
    }
    PemuBehaviorSet(pemu, PemuBhvTrickGoLoop, -1);
    EXPECT_EQ(PemuBhvTrickGoLoop(pemu), 0);
    EXPECT_EQ(w->queue.count, 2);
    EXPECT_EQ(w->queue.routines[0], PemuBhvSitDown);
    EXPECT_EQ(w->queue.routines[1], PemuBhvTrickLoopC);
}

// A bored creature that absorbed a digging animal thinks, digs in the frame loop (no motion
// data: the motions end at once) and leaves its dig field behind it; its boredom is spent.
TEST_F(PemuTrick, ABoredCreatureDigsInTheFrameLoop) {
    slot.marks = 1u << 12;
    slot.needs[4] = 10000;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    w->bhvState = 1; // the idle ends at once: the next frame thinks
    s32 frames = 0, digFrames = 0;
    Task* field = nullptr;
    for (; frames < 600 && !field; ++frames) {
        const bool digging = PemuBehaviorRunning(pemu) == PemuBhvTrickDig;
        Step();
        if (digging) ++digFrames;
        Task* b = w->attachedTaskB;
        if (b && b->data1->colli && b->data1->colli->shapes[0].tag == AL_FIELD_DIG) field = b;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(slot.needs[4], 5000);
    EXPECT_EQ(digFrames, 180); // 120 + 60 frames of digging before the field
    const KZS_VECTOR& at = w->common.pos;
    EXPECT_NEAR(field->data1->pos.x - at.x, 0.0f, 0.05f);
    EXPECT_NEAR(field->data1->pos.z - at.z, -3.0f, 0.05f);
    EXPECT_EQ(Count(DustKind), 4);
    // The field lasts 60 frames; the dig ends 180 frames after it.
    s32 fieldFrames = 0;
    for (s32 f = 0; f < 200 && PemuBehaviorRunning(pemu) == PemuBhvTrickDig; ++f) {
        Step();
        if (w->attachedTaskB == field) ++fieldFrames;
        ++digFrames;
    }
    EXPECT_NE(PemuBehaviorRunning(pemu), PemuBhvTrickDig);
    EXPECT_EQ(digFrames, 360);
    EXPECT_EQ(fieldFrames, 60);
}

// Wailing drops tears and sleeping sends up bubbles from both side points in the frames whose
// count modulo 8 is below 4, each 0.2 below the point moving 0.1 up (no body: the points are 0).
// Their motions never stop here.
TEST_F(PemuTrick, TearsAndSleepBubblesFallFromTheSidePoints) {
    struct {
        PemuBhvRoutine routine;
        s32 frames;
        s32 drops;
    } cases[] = {
        {PemuBhvWail, 9, 8},  // counts 150..143 after the first frame: 147..144 drop
        {PemuBhvSleep, 8, 8}, // counts 340..333: 339..336 drop
        {PemuBhvSleep, 1, 0}, // 340 modulo 8 is 4
    };
    static MotionEntry motions[640] = {}; // motions that never stop
    w->motion.table = motions;
    for (const auto& c : cases) {
        ParticleKindsClear();
        slot.emotions[2] = 150;
        PemuBehaviorSet(pemu, c.routine, -1);
        for (s32 f = 0; f < c.frames; ++f)
            c.routine(pemu);
        EXPECT_EQ(Count(DropKind), c.drops) << c.frames;
        for (const Particle* p = DropKind.first; p; p = p->next) {
            EXPECT_EQ(p->colour, 0xFFA090FFu);
            EXPECT_NEAR(p->pos.y, -0.2f, 1e-6f);
            const KZS_VECTOR v = ParticleVelocity(p);
            EXPECT_NEAR(v.y, 0.1f, 1e-6f);
            EXPECT_NEAR(v.x, 0.0f, 1e-6f);
        }
    }
}
} // namespace
