// A creature's moods: yawning, sleeping and waking grumpy, naps and rests, ailments, fright,
// crying, tantrums and joy.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_param_popup.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/garden_floor.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/task_find.h"

namespace {
s32 FixedDraw = 16384; // 0.5
s32 FixedRandom() {
    return FixedDraw;
}

// A creature on a flat garden floor.
class PemuMood : public GardenFloorTest {
  protected:
    void SetUp() override {
        GardenFloorTest::SetUp();
        FixedDraw = 16384;
        GameRandomHook = FixedRandom;
    }
    Task* Child(KZS_VECTOR at = {0, 0, 0}) {
        GardenChildSlot(&slot, 1);
        const f32 p[3] = {at.x, at.y, at.z};
        Task* t = CreatePemu(&slot, 0, nullptr, p, 0);
        EXPECT_NE(t, nullptr);
        return t;
    }
    // A slot with every need, emotion and ailment at rest.
    void Calm() {
        for (u16& n : slot.needs) n = 0;
        for (u8& e : slot.emotions) e = 0;
        for (s8& a : slot.ailments) a = 0;
        for (s8& p : slot.personality) p = 0;
    }
    PemuSlot slot{};
};

TEST_F(PemuMood, SleepYawnAndGrumpyScores) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    MoveWork* m = MoveWorkOf(pemu);
    // With a draw of 0.5 the jitter is 0.7.
    struct {
        u16 sleepiness, depth;
        f32 y;
        void (*cand)(Task*, f32*);
        PemuBhvRoutine wins; // null: nothing wins
        f32 best;
    } cases[] = {
        {6000, 0, 0.0f, PemuCandYawn, nullptr, 0.0f},
        {7000, 0, 0.0f, PemuCandYawn, PemuBhvYawn, 0.5f * 0.99f * 0.7f},
        {8000, 0, 0.0f, PemuCandYawn, PemuBhvYawn, 0.99f * 0.7f}, // the top of the yawn
        {8500, 0, 0.0f, PemuCandYawn, PemuBhvYawn, 0.5f * 0.99f * 0.7f},
        {9000, 0, 0.0f, PemuCandYawn, nullptr, 0.0f},
        {8000, 0, 0.0f, PemuCandSleep, nullptr, 0.0f}, // no sleep score at 8000
        {9000, 0, 0.0f, PemuCandSleep, PemuBhvSleepStart, 0.5f * 0.99f * 0.7f},
        {9000, 0, -4.0f, PemuCandSleep, nullptr, 0.0f}, // below the water: a swimmer stays awake
        {0, 500, 0.0f, PemuCandGrumpy, nullptr, 0.0f},
        {0, 5250, 0.0f, PemuCandGrumpy, PemuBhvGrumpy, 0.75f * 0.7f},
    };
    for (auto c : cases) {
        Calm();
        slot.needs[0] = c.sleepiness;
        slot.needs[1] = c.depth;
        w->common.pos.y = c.y;
        m->waterHeight = -2.0f;
        w->cooldowns[15] = 0;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        f32 best = 0.0f;
        c.cand(pemu, &best);
        EXPECT_NEAR(best, c.best, 1e-4f) << c.sleepiness << " " << c.depth;
        EXPECT_EQ(w->queue.routines[0], c.wins ? c.wins : PemuBhvIdle) << c.sleepiness << " " << c.depth;
    }
    // The yawn's cool-down is set at every asking and keeps the next yawn away.
    slot.needs[0] = 8000;
    f32 best = 0.0f;
    PemuCandYawn(pemu, &best);
    EXPECT_EQ(w->cooldowns[15], 600 + static_cast<s32>((0.5f + 0.2f) * 1200.0f));
    best = 0.0f;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    PemuCandYawn(pemu, &best);
    EXPECT_EQ(best, 0.0f);
}

TEST_F(PemuMood, ASleepyCreatureSleepsInTheFrameLoopAndWakesRested) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    Calm();
    slot.needs[0] = 9000;
    slot.needs[6] = 3000;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    w->bhvState = 1; // the idle ends at once: the next frame thinks
    bool slept = false;
    u16 deepest = 0;
    s32 frames = 0;
    for (; frames < 200; ++frames) {
        slot.needTicks = 0; // a need tick every frame
        Step();
        const PemuBhvRoutine r = w->queue.routines[w->queue.index & 15];
        if (r == PemuBhvSleepDeep) slept = true;
        if (slot.needs[1] > deepest) deepest = slot.needs[1];
        if (slept && r != PemuBhvSleepDeep) break;
    }
    ASSERT_TRUE(slept);
    EXPECT_LT(frames, 200);
    EXPECT_EQ(deepest, 10000); // the depth fills before it runs down
    EXPECT_LT(slot.needs[0], 1000);
    EXPECT_LT(slot.needs[1], 2000);
    EXPECT_LT(slot.needs[6], 3000); // rested
    // Woken early with the depth still at 3000: grumpy at the next think, the depth running out
    // by 2 a frame.
    Calm();
    slot.needs[1] = 3000;
    PemuThink(pemu);
    EXPECT_EQ(w->queue.routines[0], PemuBhvGrumpy);
    for (int i = 0; i < 10; ++i) PemuBhvGrumpy(pemu);
    EXPECT_EQ(slot.needs[1], 2980);
    slot.needs[1] = 3;
    EXPECT_EQ(PemuBhvGrumpy(pemu), 1);
    EXPECT_EQ(slot.needs[1], 0);
}

TEST_F(PemuMood, NapRestAndTheWantedFruit) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    Calm();
    // The nap cool-down keeps the nap away even at the top of the need.
    slot.needs[2] = 10000;
    w->cooldowns[14] = 10;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    f32 best = 0.0f;
    PemuCandNap(pemu, &best);
    EXPECT_EQ(w->queue.routines[0], PemuBhvIdle);
    // Without it: a nap, then the deep sleep above 9900 (draw 0.5 < 0.6).
    w->cooldowns[14] = 0;
    PemuCandNap(pemu, &best);
    EXPECT_EQ(w->queue.routines[0], PemuBhvSleep);
    EXPECT_NEAR(best, 0.7f, 1e-5f);
    // The nap ends 60 frames after its motion and sets the cool-down by the need.
    PemuBehaviorSet(pemu, PemuBhvNap, -1);
    slot.needs[2] = 6000;
    s32 r = 0, frames = 0;
    while (!r && frames < 100) r = PemuBhvNap(pemu), ++frames;
    EXPECT_EQ(r, 1);
    EXPECT_EQ(frames, 62);
    EXPECT_EQ(w->cooldowns[14], static_cast<s32>((0.5f + 0.4f) * 5400.0f + 1200.0f));
    // The rest threshold: 2000 + 4000 x (p0 - p11 + 200) / 400.
    struct {
        s8 p0, p11;
        u16 need;
        bool rests;
    } rest[] = {{0, 0, 4000, false}, {0, 0, 4001, true}, {100, -100, 6000, false}, {-100, 100, 2001, true}};
    for (auto c : rest) {
        Calm();
        slot.personality[0] = c.p0;
        slot.personality[11] = c.p11;
        slot.needs[6] = c.need;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        best = 0.0f;
        PemuCandRest(pemu, &best);
        EXPECT_EQ(w->queue.routines[0], c.rests ? PemuBhvSitDown : PemuBhvIdle) << c.need;
        if (c.rests) {
            EXPECT_EQ(w->queue.routines[1], PemuBhvRest);
        }
    }
}

TEST_F(PemuMood, AilmentsShowByChanceAndEndWithinTheirShowings) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    FixedDraw = 32767; // every 30000-draw is just under 30000
    struct {
        s8 ailments[6];
        u16 need9;
        PemuBhvRoutine wins;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, 0, nullptr},
        {{-1, 0, 0, 0, 0, 0}, 10000, nullptr},
        {{-1, 0, 0, 0, 0, 0}, 9998, PemuBhvAilment0},
        {{0, 0, 0, -100, 0, 0}, 0, PemuBhvAilment3}, // never begins by chance, shows when present
        {{-1, 5, -7, 0, 0, -2}, 0, PemuBhvAilment5}, // the last success decides
        {{100, 100, 100, 100, 100, 100}, 0, nullptr},
    };
    for (auto c : cases) {
        Calm();
        for (int i = 0; i < 6; ++i) slot.ailments[i] = c.ailments[i];
        slot.needs[9] = c.need9;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandAilment(pemu, &best);
        EXPECT_EQ(w->queue.routines[0], c.wins ? c.wins : PemuBhvIdle) << c.need9;
        EXPECT_EQ(best, c.wins ? 0.99f : 0.2f);
    }
    // Every 10 % draw failing (0.5), the first ailment shows twelve times and ends.
    FixedDraw = 16384;
    PemuBehaviorSet(pemu, PemuBhvAilment0, -1);
    s32 frames = 0, r = 0;
    while (!r && frames < 100) r = PemuBhvAilment0(pemu), ++frames;
    EXPECT_EQ(frames, 12); // without a motion table each showing stops at once
    // A cure protects for 100 ailment ticks (80 life-timer runs each); then, with every onset
    // draw at 0, the first ailment begins again.
    Calm();
    slot.ailments[0] = -3;
    EXPECT_EQ(PemuDiagnose(pemu), 3);
    EXPECT_EQ(slot.ailments[0], 100);
    FixedDraw = 0;
    slot.ailmentTicks = 0;
    slot.lifeRuns = 0;
    s32 ticks = 0;
    s8 last = 100;
    for (int i = 0; i < 20000 && slot.ailments[0] > 0; ++i) {
        PemuLifeTimer(pemu);
        if (slot.ailments[0] != last) {
            ++ticks;
            EXPECT_EQ(slot.ailments[0], last - 1);
            last = slot.ailments[0];
        }
    }
    EXPECT_EQ(ticks, 100);
    ASSERT_EQ(slot.ailments[0], 0);
    for (int i = 0; i < 121 && slot.ailments[0] == 0; ++i) PemuLifeTimer(pemu);
    EXPECT_EQ(slot.ailments[0], -100);
}

TEST_F(PemuMood, FrightCryingTantrumsAndJoy) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        s32 emotion;
        u8 value;
        void (*cand)(Task*, f32*);
        PemuBhvRoutine wins;
    } cases[] = {
        {3, 100, PemuCandScared, nullptr},
        {3, 101, PemuCandScared, PemuBhvScaredCry},
        {2, 90, PemuCandCry, nullptr},
        {2, 91, PemuCandCry, PemuBhvCryStart},
        {5, 150, PemuCandTantrum, nullptr},
        {5, 151, PemuCandTantrum, PemuBhvTantrum},
        {0, 100, PemuCandJoy, nullptr},
        {0, 101, PemuCandJoy, PemuBhvJoy},
    };
    for (auto c : cases) {
        Calm();
        slot.emotions[c.emotion] = c.value;
        PemuPerceptionUpdate(pemu); // no player in the garden
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        f32 best = 0.2f;
        c.cand(pemu, &best);
        EXPECT_EQ(w->queue.routines[0], c.wins ? c.wins : PemuBhvIdle) << c.emotion << " " << int(c.value);
    }
    // Crying starts with draw 0.5: a sulk up to e2 120, a wail from 121.
    for (u8 e2 : {120, 121}) {
        slot.emotions[2] = e2;
        PemuBehaviorSet(pemu, PemuBhvCryStart, -1);
        PemuBhvCryStart(pemu);
        EXPECT_EQ(w->queue.routines[0], e2 == 120 ? PemuBhvSulk : PemuBhvWail);
    }
    // A tantrum ends after five cycles even with e5 still high.
    Calm();
    slot.emotions[5] = 200;
    PemuBehaviorSet(pemu, PemuBhvTantrum, -1);
    s32 frames = 0, r = 0;
    while (!r && frames < 5000) r = PemuBhvTantrum(pemu), ++frames;
    EXPECT_EQ(r, 1);
    EXPECT_EQ(w->bhvCountB, 5);
    EXPECT_EQ(slot.emotions[5], 200 - 10 - 5 * 20);
}

TEST_F(PemuMood, FleePointsStayInTheRegion) {
    PemuAreaMapBuild(); // the neutral garden
    KZS_VECTOR walk = {0, 0, 0};
    ASSERT_TRUE(PemuAreaMapRegion(PEMU_REGION_WALK, &walk));
    Task* pemu = Child(walk);
    PemuWork* w = PemuWorkOf(pemu);
    MoveWork* m = MoveWorkOf(pemu);
    const s32 region = PemuAreaMapRegionAt(&w->common.pos);
    ASSERT_NE(region, 0);
    for (s32 draw : {0, 16384, 32767}) {
        FixedDraw = draw;
        ASSERT_EQ(PemuFleeGoalPick(pemu), 1);
        EXPECT_EQ(PemuAreaMapRegionAt(&m->goal), region) << draw;
    }
    // Outside every region: a point of the walk region.
    w->common.pos = {5000.0f, 0.0f, 5000.0f};
    ASSERT_EQ(PemuAreaMapRegionAt(&w->common.pos), 0);
    ASSERT_EQ(PemuFleeGoalPick(pemu), 1);
    EXPECT_EQ(PemuAreaMapRegionAt(&m->goal), PEMU_REGION_WALK);
    // With no walk region either there is no flee point: the creature stays and cries.
    GardenArea = GardenAreaRequested = 6;
    PemuAreaMapBuild();
    m->goal = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(PemuFleeGoalPick(pemu), 0);
    EXPECT_EQ(m->goal.x, 1.0f);
    PemuBehaviorSet(pemu, PemuBhvFlee, -1);
    PemuBhvFlee(pemu);
    EXPECT_EQ(w->queue.routines[0], PemuBhvScaredCry);
}
} // namespace

namespace {
TEST_F(PemuMood, TheCallIsHeardWithin100AndAnsweredAbove50) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        f32 distance;
        s8 like;
        u8 action;
        s32 heard;
        bool comes;
    } cases[] = {
        {99.9f, 51, 42, 1, true}, {100.0f, 80, 42, 0, false}, {60.0f, 50, 42, 1, false},
        {60.0f, 80, 41, 0, false},
    };
    for (auto c : cases) {
        Calm();
        slot.charMemory[0][0] = static_cast<u8>(c.like);
        PlayerAt({c.distance, 0.0f, 0.0f});
        player1.action = c.action;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        EXPECT_EQ(PemuCheckPlayerCall(pemu), c.heard) << c.distance << " " << int(c.like);
        EXPECT_EQ(w->queue.routines[0], c.comes ? PemuBhvCallAnswer : PemuBhvIdle);
    }
    // An answering creature does not hear the call again.
    PlayerAt({10.0f, 0.0f, 0.0f});
    player1.action = 42;
    slot.charMemory[0][0] = 80;
    PemuBehaviorSet(pemu, PemuBhvCallAnswer, -1);
    EXPECT_EQ(PemuCheckPlayerCall(pemu), 0);
}

TEST_F(PemuMood, HeldByLikeAndSleepinessStrokedWhenSleepyAndStruckWithoutATouch) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    PlayerAt({0.0f, 0.0f, 10.0f});
    struct {
        s8 like;
        u16 depth;
        PemuBhvRoutine reaction;
    } cases[] = {
        {51, 0, PemuBhvHeldHappy}, {50, 0, PemuBhvHeldCalm}, {-50, 500, PemuBhvHeldCalm},
        {-51, 0, PemuBhvHeldDislike}, {100, 501, PemuBhvHeldSleepy},
    };
    for (auto c : cases) {
        Calm();
        slot.charMemory[0][0] = static_cast<u8>(c.like);
        slot.needs[1] = c.depth;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        w->common.status |= 0x8000;
        ASSERT_EQ(PemuCheckHeld(pemu), 1);
        EXPECT_EQ(PemuCheckHeld(pemu), 0); // already held
        PemuBhvHeldStart(pemu);
        EXPECT_EQ(w->queue.routines[0], c.reaction) << int(c.like) << " " << c.depth;
        EXPECT_EQ(slot.emotions[6], 200);
        EXPECT_NE(PemuParamPopupCurrent, nullptr); // the garden shows its stats
        w->common.status &= ~0x8000;
    }
    // Stroked while sleepy: grumpy once the first motion ends (no motion table: at once).
    Calm();
    slot.needs[1] = 501;
    PemuBehaviorSet(pemu, PemuBhvStroked, -1);
    PemuBhvStroked(pemu);
    PemuBhvStroked(pemu);
    EXPECT_EQ(w->queue.routines[0], PemuBhvGrumpy);
    // Struck with nobody's body touching: the mark goes, nothing else happens.
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    w->common.status |= 0x4;
    EXPECT_EQ(PemuCheckPlayerHit(pemu), 0);
    EXPECT_EQ(w->common.status & 0x4, 0);
    EXPECT_EQ(w->queue.routines[0], PemuBhvIdle);
}

// A worn headwear knocked off by a hard landing falls as an object of the garden; when no such
// object can be made (the memory is spent) the creature keeps wearing it instead of losing it.
TEST_F(PemuMood, AHeadwearThatCannotFallAsAnObjectStaysWorn) {
    GardenItemRegionClear(ALW_CAT_HEADWEAR);
    Task* pemu = Child();
    Calm();
    slot.lookD[0] = 3;
    PemuBehaviorSet(pemu, PemuBhvDropped, -1);
    PemuBhvDropped(pemu); // first frame: falling
    PemuWorkOf(pemu)->common.status &= ~0x1;
    MoveWorkOf(pemu)->flags |= 0x800; // the impact
    {
        MemoryProbe probe;
        probe.failAfter(0);
        PemuBhvDropped(pemu);
        probe.failAfter(-1);
    }
    EXPECT_EQ(slot.lookD[0], 3);
    EXPECT_EQ(TaskCountByName("ALO_ObakeHeadExecutor"), 0);
    PemuBhvDropped(pemu);
    EXPECT_EQ(slot.lookD[0], 0);
    EXPECT_EQ(TaskCountByName("ALO_ObakeHeadExecutor"), 1);
}

// A struck creature tumbling through the air stands upright again when the player catches it or
// it drops into the pond before it lands.
TEST_F(PemuMood, AKnockDownCutShortInTheAirLeavesNoTumble) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        u16 status;
        f32 y;
        const char* what;
    } cases[] = {
        {0x8000, 5.0f, "caught"},
        {0, -5.0f, "into the pond"},
    };
    for (auto c : cases) {
        Calm();
        FixedDraw = 0; // the tumbling fall
        w->waterFlags = 0;
        w->common.status = 0;
        w->common.pos = {0.0f, 5.0f, 0.0f};
        w->common.ang[0] = 0;
        PemuBehaviorSet(pemu, PemuBhvKnockedDown, -1);
        for (int i = 0; i < 4; ++i) PemuAiMain(pemu);
        ASSERT_EQ(PemuBehaviorRunning(pemu), PemuBhvKnockedDown) << c.what;
        ASSERT_NE(w->common.ang[0], 0) << c.what;
        w->common.status = c.status;
        w->common.pos.y = c.y;
        PemuAiMain(pemu);
        EXPECT_NE(PemuBehaviorRunning(pemu), PemuBhvKnockedDown) << c.what;
        EXPECT_EQ(w->common.ang[0], 0) << c.what;
    }
}

TEST_F(PemuMood, ThePopUpFollowsTheSlotAndOneIsOpenAtATime) {
    Task* a = Child();
    PemuSlot other{};
    GardenChildSlot(&other, 1);
    const f32 at[3] = {5.0f, 0.0f, 0.0f};
    Task* b = CreatePemu(&other, 0, nullptr, at, 0);
    ASSERT_NE(b, nullptr);
    GardenArea = GardenAreaRequested = 6; // the lobby: none
    PemuParamPopupOpenInGarden(a);
    EXPECT_EQ(PemuParamPopupCurrent, nullptr);
    GardenArea = GardenAreaRequested = 1;
    PemuParamPopupOpenInGarden(a);
    Task* first = PemuParamPopupCurrent;
    ASSERT_NE(first, nullptr);
    PemuParamPopupOpenInGarden(b);
    ASSERT_NE(PemuParamPopupCurrent, first);
    EXPECT_EQ(PemuParamPopupWorkOf(first)->state, 7); // fading out
    PemuParamPopupClose(a);                             // not a's any more: nothing
    PemuPopupWork* w = PemuParamPopupWorkOf(PemuParamPopupCurrent);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->side, 0);
    // Open after 1 + 5 + 11 frames.
    for (int i = 0; i < 17; ++i) TaskRunLevels();
    EXPECT_EQ(w->state, 4);
    // Two stats go up a level at once: one jingle, the guard at 240; the gained points count up
    // one every 8 frames.
    other.statLevel[0] = 1;
    other.statLevel[1] = 1;
    other.statPoints[0] = 20;
    int frames = 0;
    while (w->rows[0].level == 0 && frames < 1000) TaskRunLevels(), ++frames;
    EXPECT_EQ(frames, 61 + 20 * 10); // 60 to start, then ten tenths and the level a step each
    EXPECT_EQ(w->rows[0].level, 1);
    EXPECT_EQ(w->rows[1].level, 1);
    EXPECT_EQ(w->jingleGuard, 240);
    EXPECT_EQ(w->rows[0].gained, 20);
    EXPECT_EQ(w->rows[0].points, 0);
    for (int i = 0; i < 16; ++i) TaskRunLevels();
    EXPECT_EQ(w->rows[0].points, 2);
    EXPECT_EQ(w->jingleGuard, 240 - 16);
    // Another level-up within the guard: no new jingle (the guard runs on).
    other.statLevel[2] = 1;
    frames = 0;
    while (w->rows[2].level == 0 && frames < 1000) TaskRunLevels(), ++frames;
    EXPECT_LT(w->jingleGuard, 240 - 16);
    PemuParamPopupClose(b);
    EXPECT_EQ(PemuParamPopupCurrent, nullptr);
    EXPECT_EQ(w->state, 7);
}

// Under a camera's view the pop-up opens on the screen half away from its creature, moves across
// when the creature comes to its side (after 100 open frames) and fades out when the creature
// leaves the screen.
TEST_F(PemuMood, ThePopUpKeepsToTheHalfAwayFromItsCreatureAndFadesWhenItLeaves) {
    raster::DrawHarness harness; // a 640 x 480 view
    const KZS_MATRIX_STACK kept = kzMatrixStack;
    const KZS_SCREEN keptScreen = kzScreen;
    kzInitMatrixStack();
    kzScreenInitDefaults();
    kzSetProjectionFromAngle(0x3000, 1.0f, 1.0f, 10000.0f);
    KZS_CAMERA cam;
    kzInitCamera(&cam);
    cam.pos = {0.0f, 10.0f, -80.0f};
    cam.vector = {0.0f, 0.0f, 1.0f};
    kzSetCamera(&cam);
    auto screenX = [](const KZS_VECTOR& p) {
        f32 s[2] = {0.0f, 0.0f};
        kzPushMatrixFrom(kzMatrixStack.base);
        kzProjectPoint(s, &p);
        kzPopMatrix();
        return s[0];
    };
    const KZS_VECTOR one = {25.0f, 0.0f, 0.0f}, other = {-25.0f, 0.0f, 0.0f}, away = {400.0f, 0.0f, 0.0f};
    const bool oneRight = screenX(one) > 320.0f;
    // Preconditions of the view: the two spots on either half, beyond the 190 / 450 bands.
    ASSERT_EQ(oneRight, !(screenX(other) > 320.0f));
    ASSERT_TRUE(screenX(oneRight ? one : other) >= 450.0f && screenX(oneRight ? other : one) <= 190.0f);
    ASSERT_TRUE(screenX(away) < 0.0f || screenX(away) > 640.0f);
    PemuSlot second{};
    Task* a = CalmCreature(&slot, one);
    Task* b = CalmCreature(&second, other);
    PemuParamPopupOpen(a);
    EXPECT_EQ(PemuParamPopupWorkOf(PemuParamPopupCurrent)->side, oneRight ? 0 : 1);
    PemuParamPopupOpen(b);
    PemuPopupWork* w = PemuParamPopupWorkOf(PemuParamPopupCurrent);
    EXPECT_EQ(w->side, oneRight ? 1 : 0);
    EXPECT_EQ(w->x, oneRight ? 520.0f : 120.0f);
    // Open (17 frames), then 100 frames on its spot; then b walks over to the pop-up's half.
    for (int i = 0; i < 117; ++i) {
        b->data1->pos = other;
        Step();
    }
    ASSERT_EQ(w->state, 4);
    EXPECT_EQ(w->side, oneRight ? 1 : 0);
    b->data1->pos = one;
    Step();
    EXPECT_EQ(w->side, oneRight ? 0 : 1);
    EXPECT_EQ(w->targetX, oneRight ? 120.0f : 520.0f);
    EXPECT_EQ(w->openCount, 0);
    for (int i = 0; i < 101; ++i) {
        b->data1->pos = one;
        Step();
    }
    EXPECT_EQ(w->state, 4);
    b->data1->pos = away;
    Step();
    EXPECT_EQ(w->state, 7);
    EXPECT_EQ(PemuParamPopupCurrent, nullptr);
    kzMatrixStack = kept;
    kzScreen = keptScreen;
}

// The open balloon at the left side (x 120, y 216): row 0's gauge 92 wide at (97, 140) and its ten
// progress marks 7 x 4, 9 apart, from (97, 146): the first five (level 2, progress 45 shown as
// five tenths) in level 3's colour, the rest in level 2's.
// A creature that goes (released in the garden, taken into the transporter) leaves no pop-up
// naming it: the open one and one still fading both fade on without it, and draw no more of it.
TEST_F(PemuMood, APopUpForgetsItsCreatureWhenTheCreatureGoes) {
    Task* a = Child();
    PemuSlot other{};
    GardenChildSlot(&other, 1);
    const f32 at[3] = {5.0f, 0.0f, 0.0f};
    Task* b = CreatePemu(&other, 1, nullptr, at, 0); // works on its own copy of the slot
    ASSERT_NE(b, nullptr);
    GardenArea = GardenAreaRequested = 1;
    PemuParamPopupOpenInGarden(a);
    Task* fading = PemuParamPopupCurrent;
    for (int i = 0; i < 17; ++i) TaskRunLevels();
    PemuParamPopupOpenInGarden(b);
    Task* open = PemuParamPopupCurrent;
    ASSERT_NE(fading, nullptr);
    ASSERT_NE(open, nullptr);
    for (int i = 0; i < 5; ++i) TaskRunLevels();
    ASSERT_LT(PemuParamPopupWorkOf(open)->state, 7);   // opening
    ASSERT_EQ(PemuParamPopupWorkOf(fading)->state, 7); // fading out
    PemuPopupWork* wa = PemuParamPopupWorkOf(fading);
    PemuPopupWork* wb = PemuParamPopupWorkOf(open);
    TaskRelease(b);
    EXPECT_EQ(PemuParamPopupCurrent, nullptr);
    EXPECT_EQ(wb->owner, nullptr);
    EXPECT_EQ(wb->slot, nullptr);
    EXPECT_EQ(wb->state, 7);
    TaskRelease(a);
    EXPECT_EQ(wa->owner, nullptr);
    {
        raster::DrawHarness harness;
        open->disp(open); // the balloon without the creature's name or rows
        fading->disp(fading);
    }
    for (int i = 0; i < 40; ++i) TaskRunLevels();
    EXPECT_EQ(TaskCountByName("ParamFukidasiExecutor"), 0);
}

TEST_F(PemuMood, ThePopUpDrawsEachRowsGaugeAndProgressMarks) {
    Task* a = Child();
    slot.statLevel[0] = 2;
    slot.statProgress[0] = 45;
    GardenArea = GardenAreaRequested = 1;
    PemuParamPopupOpenInGarden(a);
    Task* t = PemuParamPopupCurrent;
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 17; ++i) TaskRunLevels();
    ASSERT_EQ(PemuParamPopupWorkOf(t)->state, 4);
    std::vector<ScreenQuad> quads;
    {
        raster::DrawHarness harness;
        t->disp(t);
        quads = ScreenColourQuads(harness.gpu.draws);
    }
    int gauges = 0, marks = 0;
    for (const ScreenQuad& q : quads) {
        if (q.x0 == 97.0f && q.y0 == 140.0f && q.x1 == 189.0f && q.y1 == 146.0f) ++gauges;
        if (q.y0 != 146.0f || q.y1 != 150.0f) continue;
        const int i = static_cast<int>((q.x0 - 97.0f) / 9.0f);
        ASSERT_EQ(q.x0, 97.0f + 9.0f * static_cast<float>(i));
        EXPECT_EQ(q.x1 - q.x0, 7.0f);
        EXPECT_EQ(q.colour, i < 5 ? 0xFF0000FFu : 0xFF007FFFu) << i;
        ++marks;
    }
    EXPECT_EQ(gauges, 1); // the gauge's black frame
    EXPECT_EQ(marks, 10);
}
} // namespace

namespace {
Task* ShowField(s32 tag) {
    for (Task* t : TaskRingLive(TaskLevelHeads[2], "AL_FieldExecutor"))
        if (t->data1->colli && t->data1->colli->shapes[0].tag == tag) return t;
    return nullptr;
}

// The watching places: none without the set; with a draw of 0.5, 11.5 straight before it (its yaw
// turned half round), at its height.
TEST_F(PemuMood, TheSetsWatchingPlacesLieBeforeThem) {
    const struct {
        s32 (*spot)(KZS_VECTOR*);
        Task* (*make)(const KZS_VECTOR*);
    } sets[] = {{PemuTvSpot, TvCreate}, {PemuRadioSpot, RadioCreate}};
    for (const auto& c : sets) {
        KZS_VECTOR p = {1.0f, 1.0f, 1.0f};
        EXPECT_EQ(c.spot(&p), 0);
        const KZS_VECTOR at = {10.0f, 2.0f, -5.0f};
        Task* set = c.make(&at);
        ASSERT_NE(set, nullptr);
        set->data1->ang[1] = 0x4000; // facing +x: the place lies toward -x
        ASSERT_EQ(c.spot(&p), 1);
        EXPECT_NEAR(p.x, 10.0f - 11.5f, 1e-3f);
        EXPECT_FLOAT_EQ(p.y, 2.0f);
        EXPECT_NEAR(p.z, -5.0f, 1e-3f);
        TaskRelease(set);
    }
}

TEST_F(PemuMood, TheTelevisionPlaysAMinuteAndItsWatcherLeavesWhenItStops) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* tv = TvCreate(&at);
    ASSERT_EQ(AlTvTask, tv);
    EXPECT_EQ(ALW_EntryOf(tv)->kind, 2);
    Task* pemu = Child({0.0f, 0.0f, -12.0f});
    PemuWork* w = PemuWorkOf(pemu);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(tv->data1->action, 0);
    // Switched on by a touch of tag 175: the field and the on sequence, then (draw 0.5) the cartoon.
    AlFieldCreate(AL_FIELD_SHOW_OFF, &at, 3.0f, 2);
    Step();
    Step();
    ASSERT_NE(ShowField(AL_FIELD_TELEVISION), nullptr);
    int frames = 0;
    while (tv->data1->action < 9 && frames < 100) Step(), ++frames;
    EXPECT_EQ(tv->data1->action, 9);
    EXPECT_EQ(frames, 1 + 6 * 4); // state 1's frame, then four steps of 6
    // A creature within the field with the wish for entertainment sits before the set.
    Calm();
    slot.needs[4] = 8000;
    PemuPerceptionUpdate(pemu);
    f32 best = 0.2f;
    PemuCandTv(pemu, &best);
    EXPECT_EQ(best, 0.99f);
    EXPECT_EQ(w->queue.routines[4], PemuBhvWatchTv);
    PemuBehaviorSet(pemu, PemuBhvWatchTv, -1);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(ShowField(AL_FIELD_TELEVISION)->data1->pos.z, 0.0f); // nothing pushes a field
    EXPECT_EQ(w->bhvState, 1);
    // At 3600 frames on it switches itself off, as the field goes.
    tv->data1->timer = 3599;
    ShowField(AL_FIELD_TELEVISION)->data1->timer = 1;
    int off = 0;
    while (tv->data1->action != 4 && off < 10) Step(), ++off;
    EXPECT_EQ(tv->data1->action, 4);
    // The watcher stands up in the frame the field is gone and leaves 120..210 frames later.
    int stood = 0;
    while (w->bhvState != 2 && stood < 10) Step(), ++stood;
    EXPECT_LE(stood, 2);
    int left = 0;
    while (w->queue.routines[w->queue.index & 15] == PemuBhvWatchTv && left < 400) Step(), ++left;
    EXPECT_GE(left, 120);
    EXPECT_LE(left, 211);
    EXPECT_GE(w->cooldowns[8], 1800 - 1);
    EXPECT_LE(w->cooldowns[8], 3600);
    while (tv->data1->action != 0 && off < 100) Step(), ++off;
    EXPECT_EQ(tv->data1->action, 0);
}

// Only the programme drawn when the set comes on plays its jingle (the heard-music bits tell);
// the change touch (tag 177) steps cartoon, drama, sports in silence. A radio's next track plays.
TEST_F(PemuMood, SwitchingChannelsNeverReplaysAJingle) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* tv = TvCreate(&at);
    ASSERT_NE(tv, nullptr);
    std::memset(MusicHeardBits, 0, sizeof MusicHeardBits);
    AlFieldCreate(AL_FIELD_SHOW_OFF, &at, 3.0f, 1);
    int frames = 0;
    while (tv->data1->action != 10 && frames < 60) Step(), ++frames;
    ASSERT_EQ(tv->data1->action, 10); // the draw 0.5: the cartoon
    EXPECT_NE(MusicHeard("pemu_g_tv_cartoon.adx"), 0);
    std::memset(MusicHeardBits, 0, sizeof MusicHeardBits);
    const KZS_VECTOR away = {0.0f, 0.0f, 90.0f};
    Task* change = AlFieldCreate(177, &away, 3.0f, 0);
    for (u8 next : {12, 8, 10}) {
        change->data1->pos = at;
        frames = 0;
        while (tv->data1->action != next && frames < 5) Step(), ++frames;
        change->data1->pos = away;
        EXPECT_EQ(tv->data1->action, next);
        Step();
        Step();
    }
    for (const char* j : {"pemu_g_tv_sports.adx", "pemu_g_tv_cartoon.adx", "pemu_g_tv_drama.adx"})
        EXPECT_EQ(MusicHeard(j), 0) << j;
    const KZS_VECTOR far = {40.0f, 0.0f, 0.0f};
    Task* radio = RadioCreate(&far);
    ASSERT_NE(radio, nullptr);
    radio->data1->action = 4; // the second track
    change->data1->pos = far;
    Step();
    Step();
    EXPECT_EQ(radio->data1->action, 5);
    EXPECT_NE(MusicHeard("pemu_g_radicase3.adx"), 0);
}

TEST_F(PemuMood, AToyDrawsACreatureWhoseWishIsAbove2000) {
    const KZS_VECTOR at = {0.0f, 0.0f, 10.0f};
    Task* radio = RadioCreate(&at);
    ASSERT_NE(radio, nullptr);
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    for (u16 need : {2000, 2001, 4000}) {
        Calm();
        slot.needs[4] = need;
        w->cooldowns[8] = 0;
        PemuPerceptionUpdate(pemu);
        ASSERT_EQ(PemuSeenToy(pemu), radio);
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        f32 best = 0.0f;
        PemuCandToy(pemu, &best);
        EXPECT_EQ(w->queue.routines[0], need > 2000 ? PemuBhvGoToRadio : PemuBhvIdle) << need;
        EXPECT_EQ(slot.needs[4], need > 2000 ? 0 : need);
    }
    // The cool-down keeps it away.
    slot.needs[4] = 9000;
    w->cooldowns[8] = 5;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    f32 best = 0.0f;
    PemuCandToy(pemu, &best);
    EXPECT_EQ(w->queue.routines[0], PemuBhvIdle);
    RadioCreate(&at); // a second set replaces the global one; the first still plays its part
    TaskRetire(radio);
}
TEST_F(PemuMood, ARollingBallDrawsACreatureWithin50AndItsWishAbove4000) {
    const KZS_VECTOR at = {0.0f, 0.6667f, 0.0f};
    Task* ball = BallCreate(&at, nullptr);
    ASSERT_EQ(AlBallTask, ball);
    EXPECT_EQ(ALW_EntryOf(ball)->kind, 4);
    Task* pemu = Child({0.0f, 0.0f, 30.0f});
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        f32 z;
        s32 moving;
        u16 need;
        s32 fires;
    } cases[] = {{49.9f, 1, 4001, 1}, {50.0f, 1, 9000, 0}, {10.0f, 0, 9000, 0}, {10.0f, 1, 4000, 0}};
    for (auto c : cases) {
        Calm();
        slot.needs[4] = c.need;
        pemu->data1->pos = {0.0f, 0.6667f, c.z};
        AlBallMoving = c.moving;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        EXPECT_EQ(PemuCheckBall(pemu), c.fires) << c.z << " " << c.need;
        EXPECT_EQ(w->queue.routines[0], c.fires ? PemuBhvBallChase : PemuBhvIdle);
        EXPECT_EQ(slot.needs[4], c.fires ? c.need - 2000 : c.need);
    }
    // In the frame loop: a ball sent off at 0.5 a frame sets the moving flag, and the creature
    // 30 units away with its wish at 8000 starts the chase in its interrupt round.
    Calm();
    slot.needs[4] = 8000;
    pemu->data1->pos = {0.0f, 0.0f, 30.0f};
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    AlBallMoving = 0;
    MoveWorkOf(ball)->velocity = {0.5f, 0.0f, 0.0f};
    int frames = 0;
    while (w->queue.routines[w->queue.index & 15] != PemuBhvBallChase && frames < 5) Step(), ++frames;
    EXPECT_EQ(AlBallMoving, 1);
    EXPECT_LE(frames, 2);
    // It rolls about the axis across its way (+z for a roll along +x) by speed x 0.6667 x 10430.38.
    KZS_VECTOR axis{};
    const f32 vx = MoveWorkOf(ball)->velocity.x;
    EXPECT_NEAR(BallRollAngle(ball, &axis), vx * 0.6667f * 10430.38f, 1.0f);
    EXPECT_GT(BallRollAngle(ball, nullptr), 3000);
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.z, 1.0f);
    // Its roll matrix has turned about that axis only: the z row and column stay put.
    const KZS_MATRIX* roll = BallRollMatrix(ball);
    ASSERT_NE(roll, nullptr);
    EXPECT_GT(std::fabs(roll->m[1]), 0.05f);
    EXPECT_NEAR(roll->m[0] * roll->m[0] + roll->m[1] * roll->m[1], 1.0f, 1e-4f);
    for (int i : {2, 6, 8, 9}) EXPECT_NEAR(roll->m[i], 0.0f, 1e-6f) << i;
    EXPECT_NEAR(roll->m[10], 1.0f, 1e-6f);
    EXPECT_EQ(BallRollMatrix(pemu), nullptr);
    EXPECT_EQ(w->queue.routines[w->queue.index & 15], PemuBhvBallChase);
    EXPECT_EQ(slot.needs[4], 8000 - 2000 - 100); // the check, then the chase's first need tick
    // Once in the water (the taken flag) the chase ends; so does a ball the player carries.
    AlBallInWater = 1;
    EXPECT_EQ(PemuBhvBallChase(pemu), 1);
    AlBallInWater = 0;
    EXPECT_EQ(PemuBhvBallChase(pemu), 0);
    ball->data1->status |= 0x8000;
    EXPECT_EQ(PemuBhvBallChase(pemu), 1);
}

// A ball picked up while it rolled no longer rolls: a creature near the player who carries it
// starts no chase, and its wish to play keeps its value.
TEST_F(PemuMood, ABallPickedUpWhileRollingDrawsNoCreature) {
    const KZS_VECTOR at = {0.0f, 0.6667f, 0.0f};
    Task* ball = BallCreate(&at, nullptr);
    Task* pemu = Child({0.0f, 0.0f, 200.0f});
    PemuWork* w = PemuWorkOf(pemu);
    Calm();
    slot.needs[4] = 8000;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    MoveWorkOf(ball)->velocity = {0.5f, 0.0f, 0.0f};
    Step();
    Step();
    ASSERT_EQ(AlBallMoving, 1);
    ball->data1->status |= 0x8000; // the player takes it up
    Step();
    EXPECT_EQ(AlBallMoving, 0);
    pemu->data1->pos = {ball->data1->pos.x, 0.0f, ball->data1->pos.z + 20.0f};
    for (int i = 0; i < 6; ++i) {
        Step();
        EXPECT_NE(w->queue.routines[w->queue.index & 15], PemuBhvBallChase) << i;
    }
    EXPECT_EQ(slot.needs[4], 8000);
    // Set down and sent off again, it rolls and draws the creature as before.
    ball->data1->status &= (u16)~0x8000;
    Step();
    MoveWorkOf(ball)->velocity = {0.5f, 0.0f, 0.0f};
    const int frames = StepUntil(4, [&] { return w->queue.routines[w->queue.index & 15] == PemuBhvBallChase; });
    EXPECT_GE(frames, 0);
}

// The ball's shapes: the notice ring, its body at its centre (radius 5) and the carried shape
// (radius 5.2, height 6, tag 160). A push is a kick only when the kick tag touches the body; the
// same tag on the notice ring is an ordinary push.
TEST_F(PemuMood, TheBallTakesAKickOnItsBodyOnly) {
    const KZS_VECTOR at = {0.0f, 0.6667f, 0.0f};
    Task* ball = BallCreate(&at, nullptr);
    ASSERT_NE(ball, nullptr);
    const ColliInfo* info = ball->data1->colli;
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->shapeCount, 3);
    EXPECT_EQ(info->shapes[1].centre.y, 0.0f);
    EXPECT_EQ(info->shapes[1].a, 5.0f);
    EXPECT_EQ(info->shapes[2].a, 5.2f);
    EXPECT_EQ(info->shapes[2].b, 6.0f);
    EXPECT_EQ(info->shapes[2].tag, 160);
    Task* kicker = TaskSpawn(TASK_DATA1, 2, NullRoutine, "kicker");
    ASSERT_NE(kicker, nullptr);
    const ColliShape foot = {129, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
    ASSERT_EQ(ColliAttach(kicker, &foot, 1, 1), 1);
    // Moved 0.5 at rest: a push of 0.5 x 1.1, a kick 2.9 times that (at most 1), then the
    // ground's 0.99.
    f32 speed[2] = {};
    for (u8 own : {0, 1}) {
        ball->data1->action = 1;
        ball->data1->index = 1;
        ball->data1->pos = at;
        AlItemWorkOf(ball)->prevPos = {at.x - 0.5f, at.y, at.z};
        MoveWorkOf(ball)->velocity = {0.0f, 0.0f, 0.0f};
        MoveWorkOf(ball)->push = {0.0f, 0.0f, 0.0f};
        ColliInfo* c = ball->data1->colli;
        c->flags |= COLLI_PUSHED | COLLI_HIT;
        c->hits[0] = {own, 0, 0, kicker};
        c->hits[1] = {0, 255, 0, nullptr};
        ball->exec(ball);
        speed[own] = MoveWorkOf(ball)->velocity.x;
    }
    EXPECT_NEAR(speed[0], 0.55f * 0.99f, 1e-3f);
    EXPECT_NEAR(speed[1], 0.99f, 1e-3f);
    TaskRetire(kicker);
    TaskRetire(ball);
}

TEST_F(PemuMood, TheGardensPlaceTheirBallByTheRecordsFlags) {
    const u32 kept = GardenRecordCurrent()->toyFlags;
    struct {
        s32 garden;
        u32 flags;
        bool placed;
        KZS_VECTOR at;
    } cases[] = {{0, 0x08, true, {-8.0f, 5.0f, -46.0f}}, {1, 0x10, true, {60.0f, 0.0f, 40.0f}},
                 {2, 0x20, true, {40.0f, 5.0f, -63.0f}}, {1, 0x28, false, {}}, {0, 0x10, false, {}}};
    for (auto c : cases) {
        AlBallTask = nullptr;
        GardenRecordCurrent()->toyFlags = c.flags;
        GardenToysPlace(c.garden);
        ASSERT_EQ(AlBallTask != nullptr, c.placed) << c.garden << " " << c.flags;
        if (!c.placed) continue;
        EXPECT_EQ(AlBallTask->data1->pos.x, c.at.x);
        EXPECT_EQ(AlBallTask->data1->pos.y, c.at.y);
        EXPECT_EQ(AlBallTask->data1->pos.z, c.at.z);
        TaskRelease(AlBallTask);
        EXPECT_EQ(AlBallTask, nullptr); // the ball's end clears the pointer
    }
    GardenRecordCurrent()->toyFlags = kept;
}

TEST_F(PemuMood, AChewedBallLastsFor256ChewsOf181Frames) {
    const KZS_VECTOR at = {0.0f, 0.6667f, 0.0f};
    Task* ball = BallCreate(&at, nullptr);
    Task* pemu = Child({0.0f, 0.0f, 3.0f});
    ALW_Entry* e = ALW_EntryOf(ball);
    e->partner = ALW_EntryOf(pemu);
    e->command = 2;
    s32 frames = 0, ended = 0;
    while (!ended && frames < 300 * 256) {
        ball->data1->action = 3; // letting go (no holder here) does not stop the count
        ended = BallChewStep(ball);
        ++frames;
        if (frames == 255 * 181) {
            EXPECT_EQ(ball->data1->byte3, 1);
        }
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(frames, 256 * 181);
    EXPECT_EQ(ALW_EntryOf(pemu)->command, 4);
}

TEST_F(PemuMood, TheHorseRocksWhileItsRiderIsPairedAndStopsTheNextFrameWithout) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* horse = HorseCreate(&at);
    ASSERT_NE(horse, nullptr);
    EXPECT_EQ(ALW_EntryOf(horse)->kind, 7);
    Step(); // its first frame sets it up
    const KZS_VECTOR away = {0.0f, 0.0f, 90.0f};
    Task* touch = AlFieldCreate(AL_FIELD_SHOW_OFF, &at, 3.0f, 0);
    const auto rocked = [&] {
        touch->data1->pos = at;
        int frames = 0;
        while (horse->data1->action != 1 && frames < 5) Step(), ++frames;
        touch->data1->pos = away;
        return horse->data1->action == 1;
    };
    // Nobody rides it: it stops in the next frame (a one-way link is no rider, and goes).
    Task* pemu = Child({0.0f, 0.0f, 40.0f});
    PemuWorkOf(pemu)->flags &= ~PEMU_FLAG_AI;
    ALW_LinkOneWay(horse, pemu);
    ASSERT_TRUE(rocked());
    EXPECT_EQ(horse->data1->timer, 1800);
    Step();
    EXPECT_EQ(horse->data1->action, 0);
    EXPECT_EQ(ALW_EntryOf(horse)->partner, nullptr);
    // Its rider paired with it: it rocks its 1800 frames.
    ALW_Pair(pemu, horse);
    ASSERT_TRUE(rocked());
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(horse->data1->action, 1);
    EXPECT_EQ(horse->data1->timer, 1800 - 5);
    horse->data1->timer = 3;
    Step();
    Step();
    EXPECT_EQ(horse->data1->action, 1);
    Step();
    EXPECT_EQ(horse->data1->action, 0);
    EXPECT_EQ(ALW_EntryOf(horse)->partner, ALW_EntryOf(pemu)); // the rider gets off by itself
}

TEST_F(PemuMood, TheGardensPlaceTheirToysByKindAndMakeNoUnknownKind) {
    const u32 kept = GardenRecordCurrent()->toyFlags;
    GardenRecordCurrent()->toyFlags = 0x40 | 0x04;
    plat::DebugCaptureStart();
    GardenToysPlace(0); // the neutral garden's box
    EXPECT_EQ(TaskCountByName("ALO_Horse"), 0);
    Task* box = TaskFindByName("ALO_BoxExecutor");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->data1->pos.x, 9.0f);
    EXPECT_EQ(box->data1->pos.z, -116.0f);
    EXPECT_EQ(ALW_EntryOf(box)->category, ALW_CAT_TOY);
    GardenToysPlace(1);
    Task* horse = TaskFindByName("ALO_Horse");
    ASSERT_NE(horse, nullptr);
    EXPECT_EQ(horse->data1->pos.x, -82.0f);
    EXPECT_EQ(horse->data1->pos.z, 35.0f);
    EXPECT_EQ(ALW_EntryOf(horse)->category, ALW_CAT_TOY);
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    for (s32 kind : {-1, 9, 200, 0, 1, 5, 6}) EXPECT_EQ(GardenToyCreate(kind, &at), nullptr) << kind;
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "unknown, none is made"), 3u);
    EXPECT_EQ(Occurrences(log, "has no object, none is made"), 4u);
    GardenRecordCurrent()->toyFlags = kept;
}

TEST_F(PemuMood, APlaySkillStartsItsPlayAndNoSkillKeepsTheBehaviour) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        u16 bits;
        s32 draw; // the uniform pick, x 32768
        PemuBhvRoutine started;
    } cases[] = {{0, 0, nullptr},
                 {0x0A11, 0, nullptr}, // skills 0, 4, 9 and 11 have no play
                 {1 << 1, 0, PemuBhvPlay330},
                 {1 << 2, 0, PemuBhvPropPlay},
                 {1 << 3, 0, PemuBhvReading},
                 {1 << 5, 0, PemuBhvPlay328},
                 {1 << 6, 0, PemuBhvPlay334},
                 {1 << 7, 0, PemuBhvPlay331},
                 {1 << 8, 0, PemuBhvPlay332},
                 {1 << 10, 0, PemuBhvBubbles},
                 {0x0406, 10000, PemuBhvPlay330}, // three known: 0.31 picks the first
                 {0x0406, 12000, PemuBhvPropPlay},
                 {0x0406, 32767, PemuBhvBubbles}};
    for (auto c : cases) {
        slot.knownBits = c.bits;
        FixedDraw = c.draw;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        EXPECT_EQ(PemuPlaySkillPick(pemu), c.started ? 1 : 0) << c.bits;
        EXPECT_EQ(w->queue.routines[0], c.started ? c.started : PemuBhvIdle) << c.bits;
        EXPECT_EQ(w->queue.frameLimits[0], -1);
        // The garden's known acts are the same pick.
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        EXPECT_EQ(PemuKnownActStart(pemu), c.started ? 1 : 0) << c.bits;
        EXPECT_EQ(w->queue.routines[0], c.started ? c.started : PemuBhvIdle) << c.bits;
    }
    // A bored creature (draws 0.45: no performance, a known act) starts its play.
    Calm();
    slot.knownBits = 1 << 7;
    slot.needs[4] = 8000;
    FixedDraw = 14746;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    f32 best = 0.2f;
    PemuCandBored(pemu, &best);
    EXPECT_EQ(w->queue.routines[0], PemuBhvPlay331);
    EXPECT_EQ(slot.needs[4], 3000);
    EXPECT_EQ(best, 0.99f);
    // A timed play lasts 600 + 0..200 frames (the draw 0.5 gives 100 more).
    FixedDraw = 16384;
    w->bhvState = 0;
    int calls = 1;
    while (PemuBhvPlay330(pemu) == 0 && calls < 1000) ++calls;
    EXPECT_EQ(calls, 1 + 700);
}

// The live books a reader holds (its child tasks).
int Books(Task* reader) {
    int n = 0;
    for (Task* c = reader->child; c; c = c->next == reader->child ? nullptr : c->next)
        n += c->name && std::strcmp(c->name, "BookExecutor") == 0 && c->exec != TaskRelease;
    return n;
}

TEST_F(PemuMood, AReaderOpensItsBookTurnsPagesAndEndsWhenTheBookIsShut) {
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    Calm();
    PemuBehaviorSet(pemu, PemuBhvReading, -1);
    Step();
    Task* book = w->attachedTaskA;
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(Books(pemu), 1);
    EXPECT_EQ(w->bhvCountA, 300 + 50);
    for (int i = 0; i < 11; ++i) Step();
    EXPECT_EQ(book->data1->action, 1);
    EXPECT_EQ(book->data1->scale.x, 1.0f);
    EXPECT_EQ(book->data1->scale.y, 15.0f);
    // A second book of the same reader: the older one goes.
    Task* second = BookCreate(pemu);
    ASSERT_NE(second, nullptr);
    Step();
    EXPECT_EQ(Books(pemu), 1);
    EXPECT_EQ(w->attachedTaskA, second);
    book = second;
    for (int i = 0; i < 12; ++i) Step();
    // The page turns with the draw below 0.7: page frames 15 to 23 by 0.15.
    w->bhvCountA = 1;
    Step();
    EXPECT_EQ(book->data1->action, 2);
    int turning = 0;
    while (book->data1->action == 2 && turning < 100) Step(), ++turning;
    EXPECT_GE(turning, 53);
    EXPECT_LE(turning, 55);
    // With the draw 0.8 it shuts: the book goes and the reading ends.
    FixedDraw = 26214;
    w->bhvCountA = 1;
    Step();
    EXPECT_EQ(book->data1->action, 4);
    int shut = 0;
    while (PemuBehaviorRunning(pemu) == PemuBhvReading && shut < 50) Step(), ++shut;
    EXPECT_GE(shut, 10);
    EXPECT_LE(shut, 13);
    EXPECT_EQ(Books(pemu), 0);
}

TEST_F(PemuMood, BubblesLeaveTheHandFromThe60thFrameAndRiseUntilTheyBurst) {
    // A motion table whose entries play 200 frames once, so that the blowing motion runs on.
    static MotionEntry table[400];
    for (MotionEntry& e : table) e = {nullptr, MOTION_PLAY_STOP, 0, -1, 0, 0.0f, 200.0f, 1.0f};
    Task* pemu = Child();
    PemuWork* w = PemuWorkOf(pemu);
    Calm();
    MotionCtrlInit(&w->motion, table);
    FixedDraw = 9830; // 0.3: a bubble at each chance, and the motion goes on
    PemuBehaviorSet(pemu, PemuBhvBubbles, -1);
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(TaskCountByName("ALO_ShabonExecutor"), 0);
    Step();
    EXPECT_EQ(TaskCountByName("ALO_ShabonExecutor"), 1);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(TaskCountByName("ALO_ShabonExecutor"), 5); // frames 60, 70, 80, 90, 100
    // A bubble drifts out along the facing and rises: s = 0.23, velocity (0.03, 0.1, 0.26).
    Task* b = TaskFindByName("ALO_ShabonExecutor");
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->data1->scale.x, 0.7f + 0.6f * 0.3f, 0.001f);
    const KZS_VECTOR v = {0.03f, 0.1f, 0.26f};
    const KZS_VECTOR p0 = {w->handPoint[0].x, w->handPoint[0].y + 0.05f, w->handPoint[0].z + 0.5f};
    Task* fresh = ShabonCreate(&p0, &v);
    ASSERT_NE(fresh, nullptr);
    const f32 y0 = fresh->data1->pos.y;
    Step();
    EXPECT_NEAR(fresh->data1->pos.z - p0.z, 0.26f * 0.9f, 0.01f);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_GT(fresh->data1->pos.y, y0 + 1.0f);
    fresh->data1->timer = 1798;
    Step();
    EXPECT_NE(fresh->exec, TaskRelease);
    Step(); // its 1800th frame
    EXPECT_EQ(fresh->exec, TaskRelease);
}

// Two grown residents: a courter whose breeding need is full and, 8 units before it, a joiner.
class PemuCourtship : public PemuMood {
  protected:
    void SetUp() override {
        PemuMood::SetUp();
        std::memset(GardenRecordCurrent()->slots, 0, sizeof GardenRecordCurrent()->slots);
        courter = Child();
        Calm();
        slot.kind = 5;
        slot.needs[3] = 10000;
    }
    // The joiner, 8 units before the courter and facing it, thinks in its first frame.
    void AddJoiner() {
        GardenChildSlot(&other, 1);
        for (u16& n : other.needs) n = 0;
        for (u8& e : other.emotions) e = 0;
        for (s8& a : other.ailments) a = 0;
        for (s8& p : other.personality) p = 0;
        other.kind = 6;
        other.needs[3] = 8000;
        const f32 p[3] = {0.0f, 0.0f, -8.0f};
        joiner = CreatePemu(&other, 0, nullptr, p, 0);
        ASSERT_NE(joiner, nullptr);
        ThinkNext(joiner);
    }
    void TearDown() override {
        PemuMood::TearDown();
        std::memset(GardenRecordCurrent()->slots, 0, sizeof GardenRecordCurrent()->slots);
    }
    // The next frame thinks.
    static void ThinkNext(Task* t) {
        PemuBehaviorSet(t, PemuBhvIdle, -1);
        PemuWorkOf(t)->bhvState = 1;
    }
    static PemuBhvRoutine Running(Task* t) {
        const PemuWork* w = PemuWorkOf(t);
        return w->queue.routines[w->queue.index & 15];
    }
    Task* Field() const {
        return PemuWorkOf(courter)->attachedTaskB;
    }
    // The courter thinks and sits down to court.
    void StartCourting() {
        ThinkNext(courter);
        for (int i = 0; i < 20 && Running(courter) != PemuBhvCourtship; ++i) Step();
        ASSERT_EQ(Running(courter), PemuBhvCourtship);
    }
    PemuSlot other{};
    Task* courter = nullptr;
    Task* joiner = nullptr;
};

TEST_F(PemuCourtship, AnUnjoinedCourterSits9000Frames) {
    StartCourting();
    int frames = 0, emptied = -1, fieldGone = -1;
    bool hadField = false;
    while (frames < 9100 && Running(courter) == PemuBhvCourtship) {
        Step();
        ++frames;
        hadField = hadField || Field();
        if (emptied < 0 && slot.needs[3] == 0) emptied = frames;
        if (hadField && fieldGone < 0 && !Field()) fieldGone = frames;
    }
    // The field's and the mark's frames, then 9001 of waiting; the need empties at the 4500th.
    EXPECT_EQ(frames, 2 + 9001);
    EXPECT_EQ(emptied, 2 + 4500);
    EXPECT_NEAR(fieldGone, 1 + 8880, 2);
}

TEST_F(PemuCourtship, TheJoinerLaysAZivBeforeItAndBothNeedsEnd) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        StartCourting();
        Step();
        ASSERT_NE(Field(), nullptr);
        AddJoiner();
        PemuWork* j = PemuWorkOf(joiner);
        int frames = 0;
        for (; frames < 400 && j->bhvState < 3; ++frames) Step();
        ASSERT_EQ(Running(joiner), PemuBhvCourtshipJoin);
        ASSERT_EQ(j->bhvState, 3); // it reached the courter and paired
        if (full)
            for (PemuSlot& s : GardenRecordCurrent()->slots) s.kind = 1;
        // The joiner dances; the courter faces it and dances too.
        KZS_VECTOR at{};
        s32 yaw = 0;
        int dance = 0;
        for (; dance < 320 && j->bhvState < 5; ++dance) {
            if (dance == 2) {
                EXPECT_EQ(PemuWorkOf(courter)->bhvState, 4);
                EXPECT_EQ(Field(), nullptr);
            }
            at = j->common.pos;
            yaw = j->common.ang[1];
            Step();
        }
        EXPECT_EQ(dance, 301 + 1 + 1); // 301 frames of dancing, the signal's frame, the laying's frame
        Task* ziv = ALW_GetNth(ALW_CAT_EGG, 0);
        if (full) {
            EXPECT_EQ(ziv, nullptr);
        } else {
            ASSERT_NE(ziv, nullptr);
            const f32 a = static_cast<f32>(yaw) * (2.0f * 3.14159265f / 65536.0f);
            EXPECT_NEAR(ziv->data1->pos.x, at.x + 2.0f * std::sin(a), 0.05f);
            EXPECT_NEAR(ziv->data1->pos.z, at.z + 2.0f * std::cos(a), 0.05f);
            EXPECT_NEAR(ziv->data1->pos.y, at.y, 0.2f);
        }
        for (frames = 0; frames < 20 && (Running(joiner) == PemuBhvCourtshipJoin ||
                                          Running(courter) == PemuBhvCourtship); ++frames)
            Step();
        EXPECT_NE(Running(joiner), PemuBhvCourtshipJoin);
        EXPECT_NE(Running(courter), PemuBhvCourtship);
        EXPECT_EQ(slot.needs[3], 0);
        EXPECT_EQ(other.needs[3], 0);
        // Again, with the garden's slots all in use.
        TaskRelease(joiner);
        if (ziv) TaskRelease(ziv);
        slot.needs[3] = 10000;
        MoveWorkOf(courter)->velocity = {0.0f, 0.0f, 0.0f};
    }
}

TEST_F(PemuCourtship, ACourterWhoseJoinerGoesEndsItsDance) {
    StartCourting();
    Step();
    AddJoiner();
    PemuWork* j = PemuWorkOf(joiner);
    for (int i = 0; i < 400 && j->bhvState < 3; ++i) Step();
    ASSERT_EQ(j->bhvState, 3);
    for (int i = 0; i < 30; ++i) Step();
    ASSERT_EQ(PemuWorkOf(courter)->bhvState, 4);
    ALW_Unpair(joiner); // the joiner's interrupt breaks the link
    Step();
    EXPECT_NE(Running(courter), PemuBhvCourtship);
    EXPECT_EQ(ALW_GetNth(ALW_CAT_EGG, 0), nullptr);
}

// A joiner that gives up on its way keeps no link to the courter it left: when it courts itself
// later, a third creature that comes pairs with it.
TEST_F(PemuCourtship, AJoinerThatGaveUpCanBeJoinedWhenItCourtsLater) {
    StartCourting();
    Step();
    AddJoiner();
    PemuWork* j = PemuWorkOf(joiner);
    for (int i = 0; i < 400 && (Running(joiner) != PemuBhvCourtshipJoin || j->bhvState < 2); ++i)
        Step();
    ASSERT_EQ(Running(joiner), PemuBhvCourtshipJoin);
    ASSERT_EQ(j->bhvState, 2); // linked to the courter, walking up
    j->bhvLongTimer = 0;       // its patience is spent
    Step();
    ASSERT_NE(Running(joiner), PemuBhvCourtshipJoin);
    // The old courter stays in the garden, standing still, its courtship over.
    slot.needs[3] = 0;
    PemuBehaviorSet(courter, PemuBhvPause, -1);
    Step();
    // The one that gave up now courts, and a third creature 8 units before it comes.
    other.needs[3] = 10000;
    MoveWorkOf(joiner)->velocity = {0.0f, 0.0f, 0.0f};
    ThinkNext(joiner);
    for (int i = 0; i < 20 && Running(joiner) != PemuBhvCourtship; ++i)
        Step();
    ASSERT_EQ(Running(joiner), PemuBhvCourtship);
    Step();
    PemuSlot third{};
    GardenChildSlot(&third, 1);
    third.kind = 6;
    third.needs[3] = 8000;
    const f32 p[3] = {j->common.pos.x, 0.0f, j->common.pos.z - 8.0f};
    Task* comer = CreatePemu(&third, 0, nullptr, p, 0);
    ASSERT_NE(comer, nullptr);
    Step(); // its body takes part in the collision pass
    ThinkNext(comer);
    PemuWork* c = PemuWorkOf(comer);
    bool joined = false;
    for (int i = 0; i < 400 && c->bhvState < 3; ++i) {
        Step();
        if (joined && Running(comer) != PemuBhvCourtshipJoin) break; // it gave up
        joined = joined || Running(comer) == PemuBhvCourtshipJoin;
    }
    EXPECT_EQ(Running(comer), PemuBhvCourtshipJoin);
    EXPECT_EQ(c->bhvState, 3); // it reached the courter and paired
    EXPECT_EQ(ALW_PartnerTask(comer), joiner);
    TaskRelease(comer);
}

TEST_F(PemuCourtship, TheCandidatesByKindNeedAndResidents) {
    struct {
        u8 kind;
        u16 need;
        int residents;
        PemuBhvRoutine wins; // null: nothing wins
        u16 needAfter;
    } cases[] = {
        {5, 10000, 7, PemuBhvSitDown, 10000}, {5, 9999, 0, nullptr, 9999}, {20, 10000, 0, nullptr, 10000},
        {25, 10000, 0, nullptr, 10000},       {5, 10000, 8, nullptr, 0},
    };
    for (auto c : cases) {
        std::memset(GardenRecordCurrent()->slots, 0, sizeof GardenRecordCurrent()->slots);
        for (int i = 0; i < c.residents; ++i) {
            GardenRecordCurrent()->slots[i].kind = 5;
            GardenRecordCurrent()->slots[i].homeArea = 1;
        }
        slot.kind = c.kind;
        slot.needs[3] = c.need;
        PemuBehaviorSet(courter, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandCourtship(courter, &best);
        EXPECT_EQ(Running(courter), c.wins ? c.wins : PemuBhvIdle) << int(c.kind) << " " << c.residents;
        EXPECT_EQ(slot.needs[3], c.needAfter) << int(c.kind) << " " << c.residents;
    }
    // Inside a courtship field a need above 5000 joins (0.88 x 0.99, jittered by 0.7).
    std::memset(GardenRecordCurrent()->slots, 0, sizeof GardenRecordCurrent()->slots);
    slot.kind = 5;
    slot.needs[3] = 10000;
    StartCourting();
    Step();
    ASSERT_NE(Field(), nullptr);
    AddJoiner();
    PemuBehaviorSet(joiner, PemuBhvIdle, -1);
    Step();
    for (u16 need : {5000, 5001}) {
        other.needs[3] = need;
        PemuBehaviorSet(joiner, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandCourtshipJoin(joiner, &best);
        EXPECT_EQ(Running(joiner), need > 5000 ? PemuBhvCourtshipJoin : PemuBhvIdle) << need;
        EXPECT_NEAR(best, need > 5000 ? 0.88f * 0.99f * 0.7f : 0.2f, 1e-5f) << need;
    }
}
} // namespace
