// The first final boss's water arena (stage 65) through the program's own path: the direct
// start, the game-mode machine and the stage frame loop on the synthetic arena (its 44-node
// model places the body points), with the test character striking the weak point six times
// until the creature dies and the stage is cleared; and the arena rule, the pattern rows and the
// energy orbs' reach on the live boss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_arena.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossLast1/last1.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/ef_splash.h"
#include "src/c_colli.h"
#include "src/playersub.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/motionctrl.h"
#include "src/path.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/task.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/sound_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {
class Last1Scenario : public GameScenario {
  protected:
    void Play(const KZS_VECTOR& at) {
        stage.stage = 65;
        stage.objectList = &LastBoss1Objects;
        stage.setFirst = "set_b_Last1_s.bin";
        stage.setSecond = "set_b_Last1_u.bin";
        stage.setObjects = {};
        Start();
        DirectStart = {65, 0, 0};
        TestCharacterTakesOver(at);
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
        ASSERT_NE(LastBoss1Task, nullptr);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    static TaskData1* Boss() {
        return LastBoss1Task->data1;
    }
    static BossWork* Work() {
        return BossWorkOf(LastBoss1Task);
    }
    static LastBoss1State* State() {
        return LastBoss1StateOf(LastBoss1Task);
    }
    // Through the appearance: 490 frames with the pad off, then the first pattern.
    void Appear() {
        EXPECT_EQ(Boss()->action, L1_APPEAR);
        EXPECT_EQ(PlayerPadOn[0], 0);
        EXPECT_NE(BossTitleCurrent, nullptr);
        // The card: white letters at scale 1.5, no hold (the boss closes it), 25 frames apart.
        if (const BossTitleDesc* title = BossTitleDescOf(BossTitleCurrent)) {
            EXPECT_FLOAT_EQ(title->scale, 1.5f);
            EXPECT_EQ(title->colour & 0xFFFFFFu, 0xFFFFFFu);
            EXPECT_EQ(title->flags & BOSS_TITLE_HOLD, 0);
            EXPECT_EQ(title->text[1].delay, 25);
        } else {
            ADD_FAILURE() << "no title card";
        }
        // The timer counts 490 down from the first frame; the frame after it reached 0 ends it.
        const s32 left = Boss()->timer;
        EXPECT_LE(left, 490);
        const int frames = Until(600, [] { return Boss()->action != L1_APPEAR; });
        ASSERT_GE(frames, 0);
        EXPECT_EQ(frames, left + 1);
        EXPECT_EQ(PlayerPadOn[0], 1);
        EXPECT_EQ(BossTitleClosing(), 1);
        EXPECT_EQ(BossTitleDescOf(BossTitleCurrent) != nullptr, true);
        EXPECT_FLOAT_EQ(BossTitleCurrent->data1->scale.z, 0.05f);
    }
};

// The boss's effect lists are declared without entries: each takes its archive's textures at the
// stage's start, and the stage's free gives them back and empties the lists again.
TEST_F(Last1Scenario, TheBossesListsTakeTheirArchivesTexturesAndTheFreeGivesThemBack) {
    FakeTextureSlots textureSlots;
    const struct {
        const char* archive;
        KZS_TEXTURE_LIST* list;
        u16 textures;
    } lists[] = {{"efftex_bosslast1", &LastBoss1EffTex, 10}, {"watertex_bosslast1", &LastBoss1WaterTex, 16}};
    u32 first = 800;
    for (const auto& l : lists) {
        const std::vector<uint8_t> archive = PrsEncode(TextureArchiveImage(l.textures, first));
        res.Put(std::string(l.archive) + ".PRS", std::string(archive.begin(), archive.end()));
        first += 100;
    }
    Play({265.0f, 10.0f, 0.0f});
    first = 800;
    for (const auto& l : lists) {
        SCOPED_TRACE(l.archive);
        ASSERT_EQ(l.list->count, l.textures);
        ASSERT_NE(l.list->entries[l.textures - 1].slot, nullptr);
        EXPECT_EQ(l.list->entries[l.textures - 1].slot->surface->id, (s32)(first + l.textures - 1));
        first += 100;
    }
    LastBoss1StageFree();
    for (const auto& l : lists) {
        EXPECT_EQ(l.list->count, 0u) << l.archive;
        EXPECT_EQ(l.list->entries, nullptr) << l.archive;
    }
}

// The arena's water has its splash pictures from the stage's init to its free also when another
// routine fills the splash slot (the slot is then left to it).
void ForeignSplash(const KZS_VECTOR*, f32, f32) {}
TEST_F(Last1Scenario, TheSplashPicturesComeAndGoWithTheArenaWhoeverFillsTheSlot) {
    FakeTextureSlots textureSlots;
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveImage(3));
    res.Put("BSPLASHLB1.PRS", std::string(archive.begin(), archive.end()));
    PlayerSplashHook = ForeignSplash;
    Play({265.0f, 10.0f, 0.0f});
    ASSERT_NE(SplashTexList, nullptr);
    EXPECT_EQ(SplashTexList->count, 3u);
    EXPECT_EQ(PlayerSplashHook, ForeignSplash);
    LastBoss1StageFree();
    EXPECT_EQ(SplashTexList, nullptr);
    EXPECT_EQ(PlayerSplashHook, ForeignSplash);
    PlayerSplashHook = nullptr;
}

TEST_F(Last1Scenario, SixStrikesOnTheWeakPointKillTheCreatureAndClearTheStage) {
    Play({265.0f, 10.0f, 0.0f});
    EXPECT_EQ(CurrentMode->init, LastBoss1StageInit);
    EXPECT_EQ(Work()->health, 6.0f);
    EXPECT_NE(PlayerMotionTbl[202].motion, nullptr);
    Appear();
    // Health 6: the walk (code 0) for 900 frames at the slow step.
    EXPECT_EQ(Boss()->action, L1_WALK);
    EXPECT_EQ(State()->code, 0);
    EXPECT_EQ(LastBoss1WorkOf(LastBoss1Task)->turnStep, 56);
    EXPECT_FLOAT_EQ(State()->stepScale, 1.0f);
    EXPECT_GE(Boss()->timer, 895);
    // The body points follow the drawn model: the weak point on the back, the snout in front.
    const TaskData1* weak = State()->weakPoint->data1;
    EXPECT_NEAR(LastBoss1Points[2].y, 112.0f, 0.5f);
    EXPECT_NEAR(weak->pos.y, LastBoss1Points[2].y, 0.01f);

    for (int strike = 0; strike < 6; strike++) {
        ASSERT_GE(Until(900, [] { return Boss()->action != L1_HURT && State()->weakPoint->data1->action == L1_WEAK_ARMED; }), 0)
            << strike;
        const f32 before = Work()->health;
        const KZS_VECTOR p = State()->weakPoint->data1->pos;
        PlayerData1Tbl[0]->pos = {p.x, p.y + 15.0f, p.z};
        TestCharacterSpin(0);
        ASSERT_GE(Until(60, [&] { return Work()->health < before; }), 0) << strike;
        EXPECT_EQ(Work()->health, before - 1.0f) << strike;
        if (strike < 5) {
            EXPECT_EQ(Boss()->action, L1_HURT) << strike;
            // The weak point stays struck while the boss is hurt; the player flies off.
            Until(20, [] { return false; });
            EXPECT_EQ(State()->weakPoint->data1->action, L1_WEAK_STRUCK);
            const TaskData1* pl = PlayerData1Tbl[0];
            EXPECT_GT(std::hypot(pl->pos.x - p.x, pl->pos.z - p.z), 10.0f) << strike;
            ASSERT_GE(Until(400, [] { return Boss()->action != L1_HURT; }), 0) << strike;
            // The first pattern of the new row: code 1 (fast walk) down to health 2, code 7 at 1.
            const s32 h = (s32)Work()->health;
            EXPECT_EQ(State()->code, h == 1 ? 7 : 1) << strike;
            if (h > 1) {
                EXPECT_EQ(LastBoss1WorkOf(LastBoss1Task)->turnStep, 72);
                EXPECT_FLOAT_EQ(State()->stepScale, 1.3f);
            }
        }
    }
    EXPECT_EQ(Boss()->action, L1_DEFEAT);
    EXPECT_EQ(Work()->health, 0.0f);
    ASSERT_GE(Until(700, [] { return StageCleared != 0; }), 0);
    EXPECT_EQ(State()->weakPoint->data1->action, L1_WEAK_STRUCK);
    EXPECT_EQ(BossWorkOf(LastBoss1Task)->motion->entry, MTN_DEAD);
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(LastBoss1Task, nullptr);
    EXPECT_EQ(PlayerMotionTbl[202].motion, nullptr);
}

class Last1Sound : public Last1Scenario {
  protected:
    SoundProbe probe; // in place before the program starts its sound
};

// The stage bank replaces the banks of every slot; player 1's one-player voice bank is loaded
// again after it, so the voices stay in their slot.
TEST_F(Last1Sound, ThePlayersVoiceBankIsLoadedAgainAfterTheStageBank) {
    res.Put("MLT/se_ac_lb1/0.csb", std::string(11, 's'));
    for (const SeCharVoiceRow& row : SeCharVoiceTable) {
        for (std::string base : {row.japanese, row.english}) {
            base.resize(base.size() - 4); // without ".mpb"
            res.Put("MPB/" + base + "/3.csb", std::string(7, 'v'));
        }
    }
    Play({265.0f, 10.0f, 0.0f});
    const std::vector<std::string>& loads = probe.sheetLoads;
    const auto stage = std::find(loads.rbegin(), loads.rend(), "slot 0 11");
    ASSERT_NE(stage, loads.rend());
    const auto voice = std::find(loads.rbegin(), loads.rend(), "slot 3 7");
    ASSERT_NE(voice, loads.rend());
    EXPECT_LT(voice - loads.rbegin(), stage - loads.rbegin()); // the voices came last
    EXPECT_EQ(SeTable->tables[5], BossFinalSeTable(true));
}

TEST_F(Last1Scenario, TheArenaKeepsPlayerOneInsideAndThePatternRowsFollowHealth) {
    Play({265.0f, 10.0f, 0.0f});
    // The arena rule counts the constant 6 in its distance.
    PlayerData1Tbl[0]->pos = {400.0f, 10.0f, 0.0f};
    Frame();
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 345.0f * 400.0f / std::sqrt(400.0f * 400.0f + 36.0f), 0.01f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 0.0f, 0.01f);
    // Carried in motion 202 far from the mouth: neither moved nor missed.
    PlayerWorkTbl[0]->motion.cur = 202;
    PlayerData1Tbl[0]->pos = {400.0f, 10.0f, 0.0f};
    LastBoss1ArenaKeep();
    EXPECT_EQ(PlayerData1Tbl[0]->pos.x, 400.0f);
    EXPECT_EQ(PlayerWorkTbl[0]->status & PLWS_MISSED, 0);
    PlayerWorkTbl[0]->motion.cur = 0;

    // Rows by health (first, then the next ones, wrapping).
    struct Case {
        f32 health;
        u8 codes[4];
    } cases[] = {{6.0f, {0, 2, 0, 2}}, {5.0f, {1, 3, 2, 1}}, {4.5f, {1, 4, 2, 1}}, {3.0f, {1, 5, 6, 1}},
                 {2.0f, {1, 5, 6, 1}}, {1.0f, {7, 5, 7, 5}}, {0.0f, {7, 5, 7, 5}}, {9.0f, {0, 2, 0, 2}}};
    const f32 kept = Work()->health;
    for (const Case& c : cases) {
        Work()->health = c.health;
        EXPECT_EQ(LastBoss1PatternFirst(LastBoss1Task), LastBoss1CodePhase(c.codes[0])) << c.health;
        EXPECT_EQ(State()->code, c.codes[0]) << c.health;
        for (int i = 1; i < 4; i++) {
            LastBoss1PatternNext(LastBoss1Task);
            EXPECT_EQ(State()->code, c.codes[i]) << c.health << " " << i;
        }
    }
    Work()->health = kept;

    // A bump during the walk: 121 frames of pause, then the walk again with its old timer.
    Appear();
    ASSERT_EQ(Boss()->action, L1_WALK);
    ASSERT_GE(Until(100, [] { return !(BossWorkOf(LastBoss1Task)->motion->flags & MOTION_CTRL_BLEND); }), 0);
    const s32 timer = Boss()->timer;
    LastBoss1StunRequest = 1;
    Frame();
    ASSERT_EQ(Boss()->action, L1_BUMP);
    EXPECT_EQ(State()->returnPhase, L1_WALK_RESUME);
    const int paused = Until(300, [] { return Boss()->action != L1_BUMP; });
    EXPECT_EQ(paused, 121); // the pause handler runs 121 times
    EXPECT_EQ(Boss()->action, L1_WALK);
    EXPECT_EQ(LastBoss1StunRequest, 0);
    EXPECT_NEAR(Boss()->timer, timer - 1, 1);

    const s32 phases[9] = {L1_WALK_NEW, L1_WALK_NEW, L1_INHALE, L1_ENERGY, L1_ENERGY, L1_ENERGY, L1_BUBBLE, L1_BUBBLE, 255};
    for (s32 code = 0; code < 9; code++)
        EXPECT_EQ(LastBoss1CodePhase(code), phases[code]) << code;
}

// A touch of the player's body on the snout's shape 10: above the height 60 the push goes outward
// from the centre (1 up), at 60 itself straight away from the shape (no lift), below 60 sideways
// from the head (0.5 up); the snout's strength is 7.
TEST_F(Last1Scenario, ATouchOnTheSnoutPushesByItsHeightAgainstSixty) {
    Play({265.0f, 10.0f, 0.0f});
    ColliInfo* ci = Boss()->colli;
    ASSERT_NE(ci, nullptr);
    ASSERT_GT(ci->shapeCount, 10);
    struct Case {
        f32 y, up;
    } cases[] = {{61.0f, 1.0f}, {60.0f, 0.0f}, {59.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        for (ColliHit& h : ci->hits)
            h.otherShape = 255;
        ci->hitCount = 0;
        ci->shapes[10].centre = {200.0f, c.y, 0.0f}; // a world-space shape
        PlayerData1Tbl[0]->pos = {230.0f, c.y, 0.0f};
        State()->bumpTimer = 0;
        ColliHitCursorReset();
        ASSERT_EQ(ColliInjectHit(LastBoss1Task, 10, PlayerTaskTbl[0], 0), 1);
        LastBoss1Contact(LastBoss1Task);
        const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
        EXPECT_FLOAT_EQ(v.y, c.up);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 7.0f, 1e-4f);
    }
}

TEST_F(Last1Scenario, TheEnergyShotsTheInhaleAndBothRainsRunTheirCourse) {
    Play({265.0f, 10.0f, 0.0f});
    Appear();
    PlayerWorkTbl[0]->upgrades |= 0x8000; // hits only slow the player down
    // Energy (code 3): eight orbs, one per energy cycle, then the next pattern.
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(3));
    ASSERT_EQ(Boss()->action, L1_ENERGY);
    s32 fewest = 99;
    Task* ctl = nullptr;
    f32 scale = 0.0f;
    ASSERT_GE(Until(4000, [&] {
                  if (State()->attackTask) ctl = State()->attackTask;
                  if (State()->attackTask) scale = State()->stepScale;
                  if (State()->attackTask) fewest = std::min(fewest, EnergyShotsLeft(State()->attackTask));
                  return Boss()->action != L1_ENERGY && Boss()->action != L1_BUMP;
              }),
              0);
    EXPECT_NE(ctl, nullptr);
    EXPECT_EQ(fewest, 0);
    EXPECT_EQ(State()->attackTask, nullptr);
    EXPECT_FLOAT_EQ(scale, 1.1f); // 88 x 0.0125
    EXPECT_EQ(Boss()->action, L1_WALK); // code 3 had no place in the row: its first code next

    // Inhale (code 2): one path copy with its end marker, gone with the phase.
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(2));
    ASSERT_GE(Until(200, [] { return GlideChainFirst != nullptr; }), 0);
    EXPECT_EQ(State()->glideChain, GlideChainFirst);
    EXPECT_NE(GlideChainFirst->child, nullptr); // the tube emitter and the end marker
    ASSERT_GE(Until(1200, [] { return Boss()->action != L1_INHALE; }), 0);
    ASSERT_GE(Until(5, [] { return GlideChainFirst == nullptr; }), 0);

    // The normal rain (code 6): 80 bubbles; it ends when 40 are left.
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(6));
    ASSERT_GE(Until(400, [] { return State()->attackTask && State()->attackTask->data1->action == 1; }), 0);
    Task* rain = State()->attackTask;
    RoeRainRec* rec = RoeRainRecOf(rain);
    EXPECT_EQ(rec->total, 80);
    EXPECT_EQ(std::count_if(std::begin(RoeSlots), std::end(RoeSlots), [](Task* t) { return t != nullptr; }), 80);
    ASSERT_GE(Until(400, [&] { return rain->data1->action == 2; }), 0);
    rec->remaining = 42;
    ASSERT_GE(Until(1200, [&] { return rain->data1->action != 2; }), 0);
    EXPECT_EQ(rec->remaining, 40);
    EXPECT_EQ(rain->data1->action, 6);
    ASSERT_GE(Until(1200, [] { return Boss()->action != L1_BUBBLE && Boss()->action != L1_BUMP; }), 0);

    // The last rain (code 7): 54 of 55 bubbles rise, the updraft, four top paths and the perch;
    // it ends when 27 are left and the rest float away.
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(7));
    ASSERT_GE(Until(400, [] { return State()->attackTask && State()->attackTask->data1->action == 2; }), 0);
    rain = State()->attackTask;
    rec = RoeRainRecOf(rain);
    EXPECT_EQ(rec->total, 55);
    EXPECT_EQ(rec->final, 1);
    EXPECT_NE(UpdraftTask, nullptr);
    EXPECT_NE(State()->perch, nullptr);
    EXPECT_NE(GlideChainFirst, nullptr);
    EXPECT_EQ(State()->weakPoint->data1->colli->shapes[0].state & 3, 0);
    EXPECT_NE(Boss()->colli->shapes[3].attr & COLLI_ATTR_DISABLED, 0u);
    // Nothing is fired while player 1 is within 80 of the weak point (held high above it here).
    const s16 before = rec->remaining;
    const KZS_VECTOR weak = State()->weakPoint->data1->pos;
    for (int f = 0; f < 250; f++) {
        PlayerData1Tbl[0]->pos = {weak.x + 60.0f, 400.0f, weak.z};
        Frame();
    }
    EXPECT_EQ(rec->remaining, before);
    PlayerData1Tbl[0]->pos = {265.0f, 0.0f, 0.0f};
    rec->remaining = 29;
    ASSERT_GE(Until(1200, [&] { return rain->data1->action != 2; }), 0);
    EXPECT_EQ(rec->remaining, 27);
    EXPECT_EQ(rain->data1->action, 7);
    ASSERT_GE(Until(2000, [] { return Boss()->action != L1_BUBBLE && Boss()->action != L1_BUMP; }), 0);
    EXPECT_EQ(Boss()->colli->shapes[3].attr & COLLI_ATTR_DISABLED, 0u);
    ASSERT_GE(Until(5, [] { return GlideChainFirst == nullptr && UpdraftTask == nullptr; }), 0);
}

// The inhale's time runs out in the frame player 1 moves low to the far side of the stance: the
// turn begins, but the time counts down all the same and, ending, gives the next pattern; a turn
// in any other frame leaves the inhale running.
TEST_F(Last1Scenario, TheInhalesTimeEndsAlsoInTheFrameTheBossBeginsToTurn) {
    Play({265.0f, 10.0f, 0.0f});
    Appear();
    PlayerWorkTbl[0]->upgrades |= 0x8000;
    // Player 1 low beside the head, on the side of the given turn from it.
    auto besideHead = [](s32 turn) {
        const s32 a = (LastBoss1HeadAngle() + turn) & 0xFFFF;
        PlayerData1Tbl[0]->pos = {265.0f * kzSin(a), 10.0f, 265.0f * kzCos(a)};
    };
    for (const s32 left : {2, 5}) {
        LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(2));
        ASSERT_GE(Until(200, [] { return Boss()->action == L1_INHALE && Boss()->index == 2; }), 0);
        const s32 away = (Boss()->status & L1_ST_RIGHT) ? 0x2000 : -0x2000; // off the stance
        Boss()->timer = (s16)left;
        besideHead(away);
        Frame(); // the side is seen after this frame's step
        besideHead(away);
        Frame();
        if (left == 2) {
            EXPECT_NE(Boss()->action, L1_INHALE) << "the time ran out in the turn's frame";
        } else {
            EXPECT_EQ(Boss()->action, L1_INHALE);
            EXPECT_EQ(Boss()->index, 3); // turning, the time left
            EXPECT_EQ(Boss()->timer, left - 2);
        }
        PlayerData1Tbl[0]->pos = {265.0f, 10.0f, 0.0f};
    }
}

// A bump pauses the last rain and the weak point is struck during the pause: the boss leaves the
// rain for the hurt phase all the same, so the rain ends, the perch goes and the two boxes on
// top of the body are solid again (the next last rain makes one perch, not a second).
TEST_F(Last1Scenario, AStrikeInAPauseOfTheLastRainTakesThePerchAndFreesTheTopOfTheBody) {
    Play({265.0f, 10.0f, 0.0f});
    Appear();
    PlayerWorkTbl[0]->upgrades |= 0x8000;
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(7));
    ASSERT_GE(Until(400, [] { return State()->attackTask && State()->attackTask->data1->action == 2; }), 0);
    Task* rain = State()->attackTask;
    ASSERT_NE(State()->perch, nullptr);
    ASSERT_EQ(TaskRingCountByExec(LastBoss1Task->child, PerchExec), 1);
    LastBoss1StunRequest = 1;
    ASSERT_GE(Until(5, [] { return Boss()->action == L1_BUMP; }), 0);
    EXPECT_EQ(State()->returnPhase, L1_BUBBLE);
    State()->weakPoint->data1->status |= L1_ST_HIT;
    ASSERT_GE(Until(5, [] { return Boss()->action == L1_HURT && Work()->health == 5.0f; }), 0);
    EXPECT_EQ(State()->perch, nullptr);
    EXPECT_EQ(TaskRingCountByExec(LastBoss1Task->child, PerchExec), 0);
    for (s32 i = 3; i <= 4; i++)
        EXPECT_EQ(Boss()->colli->shapes[i].attr & COLLI_ATTR_DISABLED, 0u) << i;
    EXPECT_EQ(State()->attackTask, nullptr);
    EXPECT_EQ(rain->data1->action, 5); // the rain bursts as it does when struck without a pause
}

// The last rain finishes in the very frame a bump pauses it: that frame's step ends the rain all
// the same (its paths go, the boss turns to stand), and after the pause the boss waits out the
// stand and takes its next pattern, without beginning the rain again or making a second perch.
TEST_F(Last1Scenario, ABumpInTheFrameTheLastRainEndsResumesTheWaitAfterIt) {
    Play({265.0f, 10.0f, 0.0f});
    Appear();
    PlayerWorkTbl[0]->upgrades |= 0x8000;
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(7));
    ASSERT_GE(Until(400, [] { return Boss()->action == L1_BUBBLE && Boss()->index == 4; }), 0);
    Task* rain = State()->attackTask;
    ASSERT_NE(rain, nullptr);
    ASSERT_EQ(TaskRingCountByExec(LastBoss1Task->child, PerchExec), 1);
    rain->data1->action = 4; // the rain's finished action
    LastBoss1StunRequest = 1;
    Frame();
    ASSERT_EQ(Boss()->action, L1_BUMP);
    EXPECT_EQ(State()->attackTask, nullptr);
    EXPECT_EQ(State()->glideChain, nullptr);
    ASSERT_GE(Until(200, [] { return Boss()->action != L1_BUMP; }), 0);
    ASSERT_EQ(Boss()->action, L1_BUBBLE);
    bool rainedAgain = false;
    s32 perches = 0;
    EXPECT_GE(Until(300,
                    [&] {
                        rainedAgain = rainedAgain || State()->attackTask != nullptr ||
                                      (Boss()->action == L1_BUBBLE && Boss()->index >= 1 && Boss()->index <= 4);
                        perches = std::max(perches, TaskRingCountByExec(LastBoss1Task->child, PerchExec));
                        return Boss()->action != L1_BUBBLE;
                    }),
              0);
    EXPECT_FALSE(rainedAgain);
    EXPECT_EQ(perches, 1);
    EXPECT_EQ(State()->perch, nullptr);
    for (s32 i = 3; i <= 4; i++)
        EXPECT_EQ(Boss()->colli->shapes[i].attr & COLLI_ATTR_DISABLED, 0u) << i;
}

// The last rain ends while player 1 rides the second top path: as the chain goes, link by link,
// the path lets its rider go before its copy is freed, and the player rides no freed path on.
TEST_F(Last1Scenario, ThePathsOfTheLastRainLetTheirRiderGoBeforeTheyAreFreed) {
    Play({265.0f, 10.0f, 0.0f});
    Appear();
    PlayerWorkTbl[0]->upgrades |= 0x8000;
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(7));
    ASSERT_GE(Until(400, [] { return State()->attackTask && State()->attackTask->data1->action == 2; }), 0);
    Task* rain = State()->attackTask;
    std::vector<Task*> links;
    for (Task* t : TaskRingLive(TaskLevelHeads[0], "exec"))
        if (t->dest == GlideChainFree) links.push_back(t);
    ASSERT_EQ(links.size(), 4u);
    PathData* top2 = PathCtrlWorkOf(links[1])->path;
    ASSERT_NE(top2, nullptr);
    // The player core's ride step on whatever path player 1 holds, near its start (the test
    // character has no riding action of its own).
    auto ride = [] {
        PlayerWork* pw = PlayerWorkTbl[0];
        if (!pw->path) return;
        pw->pathDist = 2.0f;
        PlayerPathMove(pw, PlayerData1Tbl[0], PlayerWork64Tbl[0]);
    };
    PlayerPathStartAt(0, top2, 2.0f);
    ASSERT_GE(Until(10, [&] {
                  ride();
                  return (PlayersOnPath(top2) & 1) != 0;
              }),
              0);
    EXPECT_EQ(PlayerWorkTbl[0]->path, top2);
    rain->data1->action = 4; // done: the boss ends the rain and retires the chain
    ASSERT_GE(Until(10, [&] {
                  ride();
                  return GlideChainFirst == nullptr;
              }),
              0);
    EXPECT_EQ(State()->glideChain, nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->path, nullptr);
    EXPECT_EQ(PlayerData1Tbl[0]->status & PLST_PATH, 0);
    // Past the frames a freed block stays readable: the sanitizer build sees any read of it.
    for (int f = 0; f < 15; f++) {
        ride();
        Frame();
    }
    EXPECT_EQ(PlayerWorkTbl[0]->path, nullptr);
}

// Player 1 standing on a path is taken onto it: on the arena's two ring paths, and on the top
// paths of the last rain and the inhale's path. Their controllers lay the box of their points on
// their first frame; they had no box and took no one, wherever the player stood.
TEST_F(Last1Scenario, PlayerOneStandingOnAPathIsTakenOntoIt) {
    Play({265.0f, 10.0f, 0.0f});
    Appear();
    PlayerWorkTbl[0]->upgrades |= 0x8000;
    // The paths of the level-0 controllers: the arena's own, or the links of a glide chain.
    auto paths = [](bool chain) {
        std::vector<PathData*> found;
        for (Task* t : TaskRingLive(TaskLevelHeads[0], "exec"))
            if (PathCtrlWorkOf(t) && PathCtrlWorkOf(t)->path && (t->dest == GlideChainFree) == chain)
                found.push_back(PathCtrlWorkOf(t)->path);
        return found;
    };
    // Player 1 held falling on a point of the path until the path is its own (at most 30 frames).
    auto taken = [this](PathData* path, s32 point) {
        KZS_VECTOR at{};
        if (!PathGetPoint(path, point, &at)) return false;
        PlayerWorkTbl[0]->path = nullptr;
        return Until(30, [&] {
                   const bool mine = PlayerWorkTbl[0]->path == path;
                   PlayerData1Tbl[0]->pos = at;
                   PlayerWorkTbl[0]->spd.y = -0.5f; // coming down onto it
                   return mine;
               }) >= 0;
    };
    const std::vector<PathData*> rings = paths(false);
    ASSERT_EQ(rings.size(), 2u);
    for (PathData* ring : rings) EXPECT_TRUE(taken(ring, 1)) << ring->count;
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(7));
    ASSERT_GE(Until(400, [] { return State()->attackTask && State()->attackTask->data1->action == 2; }), 0);
    const std::vector<PathData*> tops = paths(true);
    ASSERT_EQ(tops.size(), 4u);
    // The end of the first, within 40 of the centre where the updraft lifts no one.
    EXPECT_TRUE(taken(tops[0], 3));
    State()->attackTask->data1->action = 4; // the rain ends and its chain goes
    ASSERT_GE(Until(1200, [] { return GlideChainFirst == nullptr && Boss()->action != L1_BUBBLE; }), 0);
    LastBoss1SetPhase(LastBoss1Task, LastBoss1CodeSet(2));
    ASSERT_GE(Until(200, [] { return GlideChainFirst != nullptr; }), 0);
    ASSERT_NE(GlidePathFirst, nullptr);
    // High on the path: a player low off the stance makes the boss end the inhale.
    EXPECT_TRUE(taken(GlidePathFirst, 10));
}

TEST_F(Last1Scenario, StandingInFrontOfTheSnoutTheBiteTakesThePlayersRingsAndNoClearFollows) {
    Play({0.0f, -20.0f, 250.0f});
    Appear();
    bool bit = false;
    ASSERT_GE(Until(900, [&] {
                  bit = bit || Boss()->action == L1_BITE;
                  return PlayerWorkTbl[0] && (PlayerWorkTbl[0]->status & PLWS_MISSED);
              }),
              0);
    EXPECT_TRUE(bit);
    EXPECT_EQ(StageCleared, 0);
}
// The defend ring on the recording device with the data module's shapes: it draws its tree posed
// and morphed at its time through its whole course.
TEST_F(Last1Scenario, TheDefendRingDrawsItsMorphedTreeThroughItsCourse) {
    Play({265.0f, 10.0f, 0.0f});
    const KZS_VECTOR at = {0.0f, 50.0f, 0.0f}, up = {0.0f, 1.0f, 0.0f};
    if (DefendRingTask) TaskRelease(DefendRingTask);
    DefendRingTask = nullptr;
    Task* ring = BL1DefendCreate(&at, &up);
    ASSERT_NE(ring, nullptr);
    GpuFixture harness;
    VertexCacheClear();
    kzInitMatrixStack();
    auto drawsOf = [&](Task* t) {
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        return harness.gpu.draws.size() - before;
    };
    for (int step = 0; step < 8; step++) {
        EXPECT_EQ(drawsOf(ring), 1u) << step;
        for (int k = 0; k < 3; k++)
            ring->exec(ring);
    }
    // The shape motion morphs the ring by its time alone (same place and size).
    std::vector<std::vector<uint8_t>> poses;
    for (f32 time : {0.0f, 2.0f}) {
        ring->data1->scale.y = time;
        ASSERT_EQ(drawsOf(ring), 1u);
        poses.push_back(harness.gpu.draws.back().vertices);
    }
    EXPECT_NE(poses[0], poses[1]);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}
// The boss-point camera the director makes: one task, the eye 40 behind player 1 on the line from
// the reference point through him and 15 up, the look point 0.6 of the way from the point to him
// (his last offset kept while the two are within 20), eased toward from the screen's target after
// ten frames, handed to screen 0 through its USER level; once the task is gone that level keeps
// the view instead of reading the task's position.
TEST_F(Last1Scenario, TheBossPointCameraPutsTheEyeBehindThePlayerAndHandsItToTheScreen) {
    Play({265.0f, 10.0f, 0.0f});
    Task* cam = BossPointCamTask;
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(TaskFindByName("BL2BossPointCameraExec"), cam);
    EXPECT_EQ(BossPointCamCreate(), cam);
    BossPointCamWork* w = BossPointCamLive();
    ASSERT_NE(w, nullptr);
    KZS_VECTOR R = {0.0f, 80.0f, 0.0f};
    w->rec.point = &R;
    w->d = w->dGoal = 40.0f;
    w->h = w->hGoal = 15.0f;
    w->b = w->bGoal = 0.4f;
    TaskData1* pl = PlayerData1Tbl[0];
    pl->pos = {100.0f, 80.0f, 0.0f};
    auto eased = [](KZS_VECTOR t) {
        if (BossPointCamSlot->counter <= 10) return t;
        const KZS_VECTOR c = CameraScreens[0].view.target;
        return KZS_VECTOR{c.x + (t.x - c.x) * 0.2f, c.y + (t.y - c.y) * 0.2f, c.z + (t.z - c.z) * 0.2f};
    };
    const struct {
        KZS_VECTOR ref;
        KZS_VECTOR eye, look;
    } cases[] = {
        {{0.0f, 80.0f, 0.0f}, {140.0f, 95.0f, 0.0f}, {60.0f, 80.0f, 0.0f}},   // 100 apart: 0.6 of the way
        {{105.0f, 80.0f, 0.0f}, {60.0f, 95.0f, 0.0f}, {0.0f, 80.0f, 0.0f}}, // 5 apart: the last offset
    };
    for (const auto& c : cases) {
        R = c.ref;
        BL2BossPointCameraExec(cam);
        EXPECT_NEAR(cam->data1->pos.x, c.eye.x, 1e-3f);
        EXPECT_NEAR(cam->data1->pos.y, c.eye.y, 1e-3f);
        EXPECT_NEAR(cam->data1->pos.z, c.eye.z, 1e-3f);
        const KZS_VECTOR at = eased(c.look);
        EXPECT_NEAR(w->lookAt.x, at.x, 1e-3f);
        EXPECT_NEAR(w->lookAt.y, at.y, 1e-3f);
        CameraWork = {};
        BossPointCamPublish(&CameraScreens[0], BossPointCamSlot);
        EXPECT_EQ(CameraWork.pos.x, cam->data1->pos.x);
        EXPECT_EQ(CameraWork.target.x, w->lookAt.x);
        EXPECT_EQ(CameraWork.colli, 1);
    }
    TaskRelease(cam);
    EXPECT_EQ(BossPointCamTask, nullptr);
    CameraWork = {};
    CameraWork.pos = {1.0f, 2.0f, 3.0f};
    BossPointCamPublish(&CameraScreens[0], BossPointCamSlot);
    EXPECT_EQ(CameraWork.pos.x, 1.0f);
    EXPECT_EQ(CameraWork.colli, 0);
}
// The boss's effects on the recording device with the data module's shapes, each looked at from
// 60 in front: an energy orb draws its body posed by its motion, its spinning ring and its shell;
// a roe bubble its model; a breath puff one dust sprite, white for a light puff and black for a
// dark one. Each gives the draw-control and texture-attribute words back as they were.
TEST_F(Last1Scenario, TheOrbTheRoeBubbleAndTheBreathPuffsDrawTheirModels) {
    Play({265.0f, 10.0f, 0.0f});
    GpuFixture harness;
    VertexCacheClear();
    using Counts = std::map<uint32_t, int>;
    auto draw = [&](Task* t, TaskRoutine disp) {
        const KZS_VECTOR at = t->data1->pos;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -at.x, -at.y - 5.0f, -at.z - 60.0f);
        DrawCtrlFlags = 0x36C;
        kzCurrentTexState->attribute = KZATTR_START;
        const size_t before = harness.gpu.draws.size();
        disp(t);
        // (An environment-mapped chunk marks its texture matrix done for the frame.)
        EXPECT_EQ(DrawCtrlFlags & ~(u32)DRAWCTRL_ENVMAP_DONE, 0x36Cu);
        EXPECT_EQ(kzCurrentTexState->attribute, (u32)KZATTR_START);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        return harness.VertexCountsSince(before, 1, 400);
    };
    EnergyParams params = {8, -1, 0, &LastBoss1Points[6], &LastBoss1Points[1], 2.0f, nullptr, 8.0f, 17.0f};
    s16 motionWord = 0;
    Task* ctl = EnergyCtlCreate(LastBoss1Task, &params, &motionWord);
    ASSERT_NE(ctl, nullptr);
    Task* orb = EnergyShotCreate(ctl, 0, 0);
    ASSERT_NE(orb, nullptr);
    orb->data1->scale.x = 1.0f;
    EXPECT_EQ(draw(orb, EnergyShotDisplay), (Counts{{34, 2}, {286, 1}}));

    const KZS_VECTOR water = {0.0f, 30.0f, 100.0f};
    Task* drop = RoeDropCreate(LastBoss1Task, &water, 0, 127);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(draw(drop, RoeDropDisplay), (Counts{{34, 1}}));

    uint32_t colours[2] = {};
    for (const s32 kind : {0, 1}) {
        const KZS_VECTOR v = {0.0f, 0.0f, 1.0f}, p = {0.0f, 40.0f, 0.0f};
        Task* puff = BL1BreathCreate(&v, &p, 10.0f, kind);
        ASSERT_NE(puff, nullptr);
        EXPECT_EQ(draw(puff, BL1BreathDisplay), (Counts{{4, 1}})) << kind;
        const plat::GpuDrawRecord& r = harness.gpu.draws.back();
        ASSERT_GE(r.vertices.size(), 16u);
        std::memcpy(&colours[kind], r.vertices.data() + 12, 4);
        TaskRelease(puff);
    }
    EXPECT_EQ(colours[0], 0xFFFFFFFFu);
    EXPECT_EQ(colours[1], 0xFF000000u); // alpha, red, green, blue: opaque black

    // A smoke segment of a flying bubble: its tube twice, added to what lies behind it, whatever
    // destination factor the draws before it left.
    {
        const KZS_VECTOR from = {0.0f, 40.0f, 0.0f}, to = {0.0f, 40.0f, 6.0f};
        Task* smoke = BL1IkuraSmokeCreate(nullptr, &from, &to);
        ASSERT_NE(smoke, nullptr);
        const size_t before = harness.gpu.draws.size();
        EXPECT_EQ(draw(smoke, BL1IkuraSmokeDisplay), (Counts{{8, 2}}));
        ASSERT_EQ(harness.gpu.draws.size(), before + 2);
        for (size_t i = before; i < harness.gpu.draws.size(); i++)
            EXPECT_EQ(harness.gpu.draws[i].destBlend, (uint32_t)plat::GpuBlendOne) << i - before;
        TaskRelease(smoke);
    }

    // A tube particle's sprite is a 64-texel frame: twice as wide as the effects' 32-texel
    // sprite of the same size at the same point.
    KZS_TEXTURE_NAME names[8] = {};
    const KZS_TEXTURE_LIST keptList = LastBoss1EffTex;
    LastBoss1EffTex = {names, 8};
    Task tube{};
    TaskData1 tubeData{};
    tube.data1 = &tubeData;
    tubeData.pos = {0.0f, 42.0f, 0.0f};
    auto width = [&](const std::function<void()>& drawIt) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -45.0f, -60.0f);
        const size_t before = harness.gpu.draws.size();
        drawIt();
        EXPECT_EQ(harness.gpu.draws.size(), before + 1);
        const plat::GpuDrawRecord& r = harness.gpu.draws.back();
        if (r.stride == 0) return 0.0f;
        f32 lo = 1e9f, hi = -1e9f;
        for (size_t v = 0; v + 4 <= r.vertices.size(); v += r.stride) {
            f32 x;
            std::memcpy(&x, r.vertices.data() + v, 4);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        return hi - lo;
    };
    const f32 tubeWidth = width([&] { TubeParticleDisplay(&tube); });
    const KZS_VECTOR at = {0.0f, 40.0f, 0.0f};
    const f32 plainWidth = width([&] { LastBoss1SpriteDraw(&LastBoss1EffTex, 5, &at, 0.2f, 1.0f); });
    LastBoss1EffTex = keptList;
    EXPECT_GT(plainWidth, 0.0f);
    EXPECT_NEAR(tubeWidth, 2.0f * plainWidth, 1e-3f * plainWidth);

    // The weak point, armed (pulsing up) and struck (held at its low point): its base model and
    // its glow tree posed by the glow motion, faded by the draw-control and texture-attribute
    // words, which it gives back. The arena's water draws its model. The body draws its drawing
    // tree; the tests' module gives the creature's nodes no shapes, so its body node is lent the
    // roe bubble's box.
    Task* weak = State()->weakPoint;
    ASSERT_NE(weak, nullptr);
    const struct {
        u8 action;
        f32 pulse;
    } weakRows[] = {{L1_WEAK_ARMED, 1.0f}, {L1_WEAK_STRUCK, -0.2f}};
    for (const auto& r : weakRows) {
        weak->data1->action = r.action;
        weak->data1->scale.x = r.pulse;
        EXPECT_EQ(draw(weak, LastBoss1WeakPointDisplay), (Counts{{34, 1}, {10, 1}})) << (int)r.action;
    }
    weak->data1->action = L1_WEAK_ARMED;
    EXPECT_EQ(draw(LastBoss1Task, LastBoss1WaterDisplay), (Counts{{70, 1}}));
    KZS_OBJECT* tree = State()->bodyTree;
    ASSERT_TRUE(tree && tree->child);
    auto* bubble = static_cast<KZS_OBJECT*>(GetDataExport("object_bl1_ikura"));
    ASSERT_NE(bubble, nullptr);
    void* const bodyModel = tree->child->model;
    tree->child->model = bubble->model;
    EXPECT_EQ(draw(LastBoss1Task, LastBoss1Display), (Counts{{34, 1}}));
    tree->child->model = bodyModel;

    // The arena's spark decorations draw their model of either look; a defend sparkle draws one
    // sprite of the second effects list (sixteen blank names stand in for its archive).
    Task* spark = TaskSpawn(TASK_DATA1, 2, NullRoutine, "spark");
    ASSERT_NE(spark, nullptr);
    spark->data1->pos = {0.0f, 40.0f, 0.0f};
    for (const u8 look : {0, 1}) {
        spark->data1->index = look;
        EXPECT_EQ(draw(spark, EneSparkDisplay), (Counts{{10, 1}})) << (int)look;
    }
    TaskRelease(spark);
    KZS_TEXTURE_NAME names2[16] = {};
    const KZS_TEXTURE_LIST keptList2 = LastBoss1Eff2Tex;
    LastBoss1Eff2Tex = {names2, 16};
    const KZS_VECTOR sparkleAt = {0.0f, 40.0f, 0.0f};
    Task* sparkle = BL1DefendPikaCreate(&sparkleAt);
    ASSERT_NE(sparkle, nullptr);
    sparkle->data1->scale.x = 0.5f;
    EXPECT_EQ(draw(sparkle, BL1DefendPikaDisplay), (Counts{{4, 1}}));
    // Half faded, its tint is its alpha in all four channels: it darkens as it fades.
    sparkle->data1->scale.z = 0.5f;
    EXPECT_EQ(draw(sparkle, BL1DefendPikaDisplay), (Counts{{4, 1}}));
    {
        const plat::GpuDrawRecord& r = harness.gpu.draws.back();
        ASSERT_GE(r.vertices.size(), 16u);
        uint32_t tint = 0;
        std::memcpy(&tint, r.vertices.data() + 12, 4);
        const uint32_t a = tint >> 24;
        EXPECT_NEAR((double)a, 127.0, 1.0);
        EXPECT_EQ(tint, a * 0x01010101u);
    }
    EXPECT_EQ(ConstMaterialColour.r, 0.0f); // given back
    LastBoss1Eff2Tex = keptList2;
}
} // namespace
