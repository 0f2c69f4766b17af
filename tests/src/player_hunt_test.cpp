// Treasure-hunt rules: registration by kind and mode, the three choices over scripted random
// draws (far-half ranks, ties in list order, empty lists), beeps and near voices, collection with
// points, bonus, voices and hints, the two-player win, the request bytes, and the hint file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "port/launch_config.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/adx.h"
#include "src/file_ctl.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/Text.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/screen_quads.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// Two fake players in the tables.
struct FakePlayer {
    Task task{};
    TaskData1 data1{};
    PlayerWork work{};
};

class Hunt : public ::testing::Test {
  protected:
    void SetUp() override {
        SoundStartup();
        SeTable->tables[1] = &SeCommonTable;
        music.voice[0].lastStatus = music.voice[1].lastStatus = -1;
        MusicStatePtr = &music;
        VoiceOn = 1;
        StageNumber = 12;
        Mission = 0;
        TwoPlayerMode = 0;
        BattleKind = 0;
        DemoKind = 1;
        StageLoopState = 16;
        StageCleared = StageLost = 0;
        MiniEventActive = 0;
        SetFirstPassDone = 0;
        GameFrameCount = 0;
        Score = 0;
        RoundWins[0] = RoundWins[1] = 0;
        for (s32 p = 0; p < 2; p++) {
            players[p].work.pl = (s8)p;
            players[p].work.charId = 4;
            players[p].task.data1 = &players[p].data1;
            PlayerTaskTbl[p] = &players[p].task;
            PlayerData1Tbl[p] = &players[p].data1;
            PlayerWorkTbl[p] = &players[p].work;
        }
    }
    void TearDown() override {
        TaskReleaseAll();
        for (s32 p = 0; p < 2; p++)
            PlayerTaskTbl[p] = nullptr, PlayerData1Tbl[p] = nullptr, PlayerWorkTbl[p] = nullptr;
        HuntHintIndex = nullptr;
        HuntHintTexts = nullptr;
        HuntHintTextCount = 0;
        HuntPieceTouchHook = nullptr;
        HuntPieceFoundHook = nullptr;
        MusicStatePtr = nullptr;
        VoiceOn = 0;
        TwoPlayerMode = 0;
        SoundShutdown();
        StageCleared = 0;
    }
    // A manager past its set-up, waiting for placement.
    HuntManagerWork* Make() {
        SearchEmeraldsGameCreate();
        EXPECT_NE(HuntManager, nullptr);
        Step();
        EXPECT_EQ(HuntManager->state, 1);
        return HuntManager;
    }
    void Step() { TaskRunLevel(1); }
    void Add(s32 kind, s32 id, f32 x, f32 y = 0, f32 z = 0) {
        const KZS_VECTOR p = {x, y, z};
        HuntCandidateAdd(kind, id, &p);
    }
    // Placement done: the next step chooses.
    void Choose() {
        SetFirstPassDone = 1;
        Step();
        Step();
        SetFirstPassDone = 0;
    }
    // Voice clips started since the last call.
    std::vector<s32> Voices() {
        std::vector<s32> out;
        for (VoiceChannel& ch : music.voice) {
            if (ch.clip > 0) out.push_back(ch.clip);
            ch.clip = -1;
        }
        return out;
    }
    int Sounds(SeId id) {
        int n = 0;
        for (SeSlot& s : SeTable->slots)
            if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
        return n;
    }
    void Place(s32 player, f32 x, f32 z = 0) { players[player].data1.pos = {x, 0.0f, z}; }

    MusicState music{};
    FakePlayer players[2];
};

TEST_F(Hunt, RegistersByKindStageModeAndUpgrade) {
    struct Case {
        u8 twoPlayer;
        s16 stage;
        u32 upgrades;
        s32 kind;
        s32 table; // -1: not registered
    } cases[] = {
        {0, 12, 0, HUNT_B_NORMAL, HUNT_TABLE_B},
        {0, 12, 0, HUNT_C_NORMAL, HUNT_TABLE_C},
        {0, 12, 0, HUNT_B_HIDDEN, HUNT_TABLE_B},
        {0, 12, 0, HUNT_C_HIDDEN, HUNT_TABLE_C},
        {0, 12, 0, HUNT_A_UNDERGND, HUNT_TABLE_A},
        {0, 12, 0, HUNT_B_UNDERGND, HUNT_TABLE_B},
        {0, 12, 0, HUNT_A_2P_UNDGND, -1},
        {1, 12, 0, HUNT_A_2P_UNDGND, HUNT_TABLE_A},
        {0, 12, 0, HUNT_A_PATHMOVE, HUNT_TABLE_A},
        {0, 12, 0, HUNT_A_1P_TECH, HUNT_TABLE_A},
        {1, 12, 0, HUNT_A_1P_TECH, -1},
        {0, 12, 0, HUNT_INENEMY, HUNT_TABLE_ENEMY},
        {0, 12, 0, HUNT_FINAL, -1},
        {0, 12, 0, 11, -1},
        {0, 5, 0, HUNT_A_PATHMOVE, -1},
        {0, 26, 0, HUNT_A_1P_TECH, -1},
        {0, 5, 0x400, HUNT_A_PATHMOVE, HUNT_TABLE_A},
        {0, 26, 0x2000000, HUNT_A_1P_TECH, HUNT_TABLE_A},
        {1, 5, 0, HUNT_A_PATHMOVE, HUNT_TABLE_A},
    };
    for (const Case& c : cases) {
        TwoPlayerMode = c.twoPlayer;
        StageNumber = c.stage;
        players[0].work.upgrades = c.upgrades;
        HuntManagerWork* m = Make();
        Add(c.kind, 3, 1, 2, 3);
        for (s32 t = 0; t < HUNT_TABLE_COUNT; t++)
            EXPECT_EQ(m->count[t], t == c.table ? 1 : 0) << "kind " << c.kind << " stage " << c.stage;
        if (c.table >= 0) {
            EXPECT_EQ(m->table[c.table][0].kind, c.kind);
            EXPECT_EQ(m->table[c.table][0].id, 3);
            EXPECT_EQ(m->table[c.table][0].pos.z, 3.0f);
        }
        TaskReleaseAll();
        EXPECT_EQ(HuntManager, nullptr);
    }
}

TEST_F(Hunt, RegistrationGatesFullTablesAndFinalPlaces) {
    // Before the set-up ran (state 0) and once choosing is over (state 4): ignored.
    SearchEmeraldsGameCreate();
    Add(HUNT_C_NORMAL, 0, 0);
    Step();
    EXPECT_EQ(HuntManager->count[HUNT_TABLE_C], 0);
    for (s32 i = 0; i < 50; i++) // a full table drops the rest
        Add(HUNT_C_NORMAL, i, (f32)i);
    EXPECT_EQ(HuntManager->count[HUNT_TABLE_C], 48);
    EXPECT_EQ(HuntManager->table[HUNT_TABLE_C][47].id, 47);
    for (s32 i = 0; i < 130; i++) // the enemy table's count is a signed byte: 127 at most
        Add(HUNT_INENEMY, i, (f32)i);
    EXPECT_EQ(HuntManager->count[HUNT_TABLE_ENEMY], 127);
    DemoKind = 1;
    Choose();
    EXPECT_EQ(HuntManager->state, 4);
    Add(HUNT_C_NORMAL, 99, 0);
    EXPECT_EQ(HuntManager->count[HUNT_TABLE_C], 48);
    TaskReleaseAll();

    // Mission 4: the final places go straight into their slots; a second one for a slot is
    // ignored, ids above 2 too; left is 3 after choosing whatever was registered.
    Mission = 4;
    HuntManagerWork* m = Make();
    Add(HUNT_FINAL, 0, 10);
    Add(HUNT_FINAL, 0, 20);
    Add(HUNT_FINAL, 2, 30);
    Add(HUNT_FINAL, 3, 40);
    EXPECT_EQ(m->piece[0].kind, HUNT_FINAL);
    EXPECT_EQ(m->piece[0].pos.x, 10.0f);
    EXPECT_EQ(m->piece[1].kind, HUNT_SLOT_UNSET);
    EXPECT_EQ(m->piece[2].id, 2);
    EXPECT_EQ(m->left, 2);
    Choose();
    EXPECT_EQ(m->left, 3);
    EXPECT_EQ(m->piece[0].pos.x, 10.0f);
}

TEST_F(Hunt, TwoPlayerPlacesNeedAHintMarkedD) {
    static char texts[] = "\fA12D:one\0\fS3W60:two";
    static const HuntHintEntry index[] = {
        {HUNT_B_NORMAL, 1, {0, 0, 0}}, {HUNT_B_NORMAL, 2, {1, 1, 1}}, {-1, 0, {}}};
    struct Block {
        u32 offsets[3];
        char text[sizeof(texts)];
    } block{{12, 12 + 10, 0xFFFFFFFFu}, {}};
    std::memcpy(block.text, texts, sizeof(texts));
    HuntHintIndex = index;
    HuntHintTexts = &block;
    HuntHintTextsSize = sizeof(block);
    HuntHintTextCount = 2;
    ASSERT_STREQ(HuntHintText(1), "\fS3W60:two");
    struct Case {
        u8 battle;
        s32 id;
        s8 registered;
    } cases[] = {{0, 1, 1}, {0, 2, 0}, {0, 3, 1}, {2, 2, 0}, {1, 2, 1}};
    TwoPlayerMode = 1;
    for (const Case& c : cases) {
        BattleKind = c.battle;
        HuntManagerWork* m = Make();
        Add(HUNT_B_NORMAL, c.id, 0);
        EXPECT_EQ(m->count[HUNT_TABLE_B], c.registered) << "battle " << (int)c.battle << " id " << c.id;
        TaskReleaseAll();
    }
}

TEST_F(Hunt, OnePlayerChoiceRanksFarHalves) {
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_C_NORMAL, 1, 100);
    // Distances from piece 1 at x 100: 10, 40, 20, 30 -> ranks 0, 3, 1, 2.
    Add(HUNT_B_NORMAL, 0, 100, 0, 10);
    Add(HUNT_B_NORMAL, 1, 100, 0, 40);
    Add(HUNT_B_NORMAL, 2, 100, 0, 20);
    Add(HUNT_B_NORMAL, 3, 100, 0, 30);
    // Spreads against pieces at x 100 and (100, 0, 30): 300, 1500, 1500 -> a tie kept in list order.
    Add(HUNT_A_UNDERGND, 0, 110);
    Add(HUNT_A_UNDERGND, 1, 150, 0, 15);
    Add(HUNT_A_UNDERGND, 2, 100, 50, 0);
    DemoKind = 0;
    RealFrameCount = 1024 + 2; // two draws thrown away first
    ScriptedRandom random({5, 5, 16384, 32767, 32767});
    Choose();
    EXPECT_EQ(random.used(), 5);
    EXPECT_EQ(m->state, 4);
    EXPECT_EQ(m->left, 3);
    EXPECT_EQ(m->piece[0].kind, HUNT_C_NORMAL); // u = 1 of 2
    EXPECT_EQ(m->piece[0].id, 1);
    EXPECT_EQ(m->count[HUNT_TABLE_C], 2); // the C entry stays in one-player play
    EXPECT_EQ(m->piece[1].id, 3);         // p = trunc(4 - 1.99994) = 2: distance 30
    EXPECT_EQ(m->piece[2].id, 1);         // p = trunc(3 - 1.49995) = 1: the first of the tie
    EXPECT_EQ(m->piece[2].pos.x, 150.0f);
    RealFrameCount = 0;
}

TEST_F(Hunt, EmptyListsLeaveSlotsUnsetAndUncounted) {
    HuntManagerWork* m = Make();
    Add(HUNT_B_NORMAL, 7, 50);
    ScriptedRandom random({0, 0, 0});
    Choose();
    EXPECT_EQ(m->piece[0].kind, HUNT_SLOT_UNSET);
    EXPECT_EQ(m->piece[1].id, 7);
    EXPECT_EQ(m->piece[2].kind, HUNT_SLOT_UNSET);
    EXPECT_EQ(m->left, 1);
    EXPECT_EQ(HuntEmeraldSetPos(HUNT_B_NORMAL, 7, nullptr), 2);
    HuntEmeraldCollect(HUNT_B_NORMAL, 7, 0, nullptr);
    EXPECT_EQ(m->left, 0);
    Step(); // state 4 sees nothing left
    Step(); // state 5: the clear
    EXPECT_EQ(StageCleared, 1);
    EXPECT_EQ(m->state, 6);
}

TEST_F(Hunt, TwoPlayerAndSinglePieceChoicesTakeEntriesOut) {
    TwoPlayerMode = 1;
    BattleKind = 0;
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 5, 0, 0, 10);
    Add(HUNT_INENEMY, 5, 0, 0, 20);
    Add(HUNT_B_NORMAL, 5, 0, 0, 30); // the same place registered twice
    Add(HUNT_A_UNDERGND, 1, 40);
    ScriptedRandom random({0, 32767, 0});
    Choose();
    EXPECT_EQ(m->piece[0].kind, HUNT_C_NORMAL);
    EXPECT_EQ(m->count[HUNT_TABLE_C], 0); // piece 1 left its table
    // Piece 2 among B and enemy by distance 10, 30, 20: p = trunc(3 - 1.49995) = 1 -> the enemy.
    EXPECT_EQ(m->piece[1].kind, HUNT_INENEMY);
    EXPECT_EQ(m->count[HUNT_TABLE_ENEMY], 0);
    EXPECT_EQ(m->count[HUNT_TABLE_B], 2); // other kinds with id 5 stay
    // Piece 3 among A (spread 800) and B (0, 0): the last rank.
    EXPECT_EQ(m->piece[2].kind, HUNT_A_UNDERGND);
    EXPECT_EQ(m->left, 3);
    TaskReleaseAll();

    BattleKind = 1; // one piece, counted through C, B, A and enemy
    m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 1, 0);
    Add(HUNT_A_UNDERGND, 2, 0);
    ScriptedRandom one({30000}); // u = trunc(2.75) = 2: the A place
    Choose();
    EXPECT_EQ(m->piece[0].kind, HUNT_A_UNDERGND);
    EXPECT_EQ(m->count[HUNT_TABLE_A], 0);
    EXPECT_EQ(m->piece[1].kind, HUNT_SLOT_UNSET);
    EXPECT_EQ(m->left, 1);
}

TEST_F(Hunt, BeepsAndNearVoiceByDistance) {
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Choose();
    ASSERT_EQ(m->state, 4);
    struct Case {
        f32 distance;
        s16 loopState;
        int beeps; // over 128 frames
        std::vector<s32> voices;
    } cases[] = {
        {600, 16, 0, {}}, {450, 16, 2, {}}, {250, 16, 4, {}}, {50, 16, 8, {1286}}, {50, 17, 0, {}},
    };
    for (const Case& c : cases) {
        Place(0, c.distance);
        StageLoopState = c.loopState;
        m->nearVoice = 0;
        Sounds(0x1009);
        Voices();
        int beeps = 0;
        for (GameFrameCount = 0; GameFrameCount < 128; GameFrameCount++) {
            Step();
            beeps += Sounds(0x1009);
        }
        EXPECT_EQ(beeps, c.beeps) << c.distance;
        EXPECT_EQ(Voices(), c.voices) << c.distance;
    }
}

TEST_F(Hunt, TwoPlayerBeepFollowsOressaRule) {
    TwoPlayerMode = 1;
    players[0].work.charId = 15; // Oressa
    players[1].work.charId = 5;
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Choose();
    struct Case {
        f32 d1, d2;
        int beeps;
        u8 radar1, radar2;
    } cases[] = {{400, 450, 2, 1, 1}, {250, 450, 4, 2, 1}, {600, 90, 8, 0, 3}};
    for (const Case& c : cases) {
        Place(0, c.d1);
        Place(1, 0, c.d2);
        Sounds(0x1009);
        int beeps = 0;
        for (GameFrameCount = 0; GameFrameCount < 128; GameFrameCount++) {
            Step();
            beeps += Sounds(0x1009);
        }
        EXPECT_EQ(beeps, c.beeps) << c.d1;
        EXPECT_EQ(m->radarLevel[0], c.radar1);
        EXPECT_EQ(m->radarLevel[1], c.radar2);
    }
    EXPECT_EQ(Voices(), std::vector<s32>{1287}); // player 2 came within 100: Vireen's clip once
    EXPECT_EQ(m->nearVoice, 2);
}

s32 g_touchKind = -1;
KZS_VECTOR g_touchPos;
void TouchHook(const KZS_VECTOR* p, s32 kind, s32) {
    g_touchKind = kind;
    g_touchPos = *p;
}

TEST_F(Hunt, CollectionScoresBonusVoicesAndHints) {
    static char texts[] = "h1\0h2\0h3";
    struct Block {
        u32 offsets[4];
        char text[sizeof(texts)];
    } block{{16, 19, 22, 0xFFFFFFFFu}, {}};
    std::memcpy(block.text, texts, sizeof(texts));
    static const HuntHintEntry index[] = {{HUNT_C_NORMAL, 0, {0, 1, 2}}, {-1, 0, {}}};
    HuntHintIndex = index;
    HuntHintTexts = &block;
    HuntHintTextsSize = sizeof(block);
    HuntHintTextCount = 3;
    HuntPieceTouchHook = TouchHook;
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0, 0, 5);
    Add(HUNT_B_NORMAL, 0, 100);
    Add(HUNT_A_UNDERGND, 0, 200);
    Choose();
    ASSERT_EQ(m->left, 3);
    EXPECT_STREQ(HuntHintFirst(HUNT_C_NORMAL, 0), "h1");
    EXPECT_EQ(HuntHintFirst(HUNT_B_NORMAL, 0), nullptr);
    std::vector<std::string> hints;
    for (int i = 0; i < 4; i++)
        hints.push_back(HuntHintNext());
    EXPECT_EQ(hints, (std::vector<std::string>{"h1", "h2", "h3", "h3"}));
    EXPECT_EQ(m->hintLevel, 3);

    // Something other than a player: the touch hook with the slot's position; nothing counted.
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 5, nullptr);
    EXPECT_EQ(g_touchKind, HUNT_C_NORMAL);
    EXPECT_EQ(g_touchPos.z, 5.0f);
    EXPECT_EQ(m->left, 3);

    // A non-target piece found at hint level 3 within a minute: 500 + a 400 bonus; the hint
    // level stays (the target is still slot 1).
    Voices();
    m->timer = 3600;
    HuntEmeraldCollect(HUNT_B_NORMAL, 0, 0, nullptr);
    EXPECT_EQ(Score, 500);
    EXPECT_EQ(Sounds(0x1008), 1);
    EXPECT_EQ(Voices(), std::vector<s32>{1266});
    Task* popup = TaskFindByName("DispTechniqueScore");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(((s16*)popup->work16)[1], 400);
    EXPECT_EQ(m->hintLevel, 3);
    EXPECT_EQ(m->timer, 0);
    EXPECT_EQ(HuntEmeraldSetPos(HUNT_B_NORMAL, 0, nullptr), 0); // found: no slot holds it
    HuntEmeraldCollect(HUNT_B_NORMAL, 0, 0, nullptr);           // found twice: nothing
    EXPECT_EQ(m->left, 2);
    EXPECT_NE(TaskFindByName("ExecDisplayGottenEmeraldIcon"), nullptr);

    // The target, invincible, late: 1000 points, no bonus at level 3 after five minutes; the
    // hint level goes back to 0; the second piece's voice.
    players[0].work.status = PLWS_INVINCIBLE;
    m->timer = 18001;
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 0, nullptr);
    EXPECT_EQ(Score, 1500);
    EXPECT_EQ(m->hintLevel, 0);
    EXPECT_EQ(Voices(), std::vector<s32>{1268});
    EXPECT_EQ(HuntEmeraldSetPos(HUNT_C_NORMAL, 0, nullptr), 0);
    const KZS_VECTOR moved = {1, 2, 3};
    EXPECT_EQ(HuntEmeraldSetPos(HUNT_A_UNDERGND, 0, &moved), 3);
    EXPECT_EQ(m->piece[2].pos.y, 2.0f);
}

// A hiding place's id is the low byte of its SET data: places numbered 128 and above are found
// by their objects and collected like the others.
TEST_F(Hunt, PlacesNumberedAbove127AreHeldAndFound) {
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 200, 0);
    Add(HUNT_B_NORMAL, 128, 100);
    Add(HUNT_A_UNDERGND, 255, 200, 0, 100);
    Choose();
    ASSERT_EQ(m->left, 3);
    const struct {
        s32 kind, id, slot;
    } cases[] = {{HUNT_C_NORMAL, 200, 1}, {HUNT_B_NORMAL, 128, 2}, {HUNT_A_UNDERGND, 255, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(HuntEmeraldSetPos(c.kind, c.id, nullptr), c.slot) << c.id;
        EXPECT_EQ(HuntEmeraldSetPos(c.kind, c.id - 1, nullptr), 0) << c.id;
    }
    for (const auto& c : cases)
        HuntEmeraldCollect(c.kind, c.id, 0, nullptr);
    EXPECT_EQ(m->left, 0);
    for (const HuntSlot& s : m->piece)
        EXPECT_EQ(s.kind, HUNT_SLOT_FOUND);
    EXPECT_EQ(HuntEmeraldSetPos(HUNT_C_NORMAL, 200, nullptr), 0);
}

TEST_F(Hunt, TechniqueBonusTable) {
    struct Case {
        s32 level, timer, bonus;
    } cases[] = {{0, 3600, 2000}, {0, 3601, 1000}, {0, 18000, 1000}, {0, 18001, 200},
                 {1, 0, 1500},    {1, 10800, 800}, {1, 20000, 100},  {2, 10801, 500},
                 {2, 18001, 0},   {3, 0, 400},     {3, 18000, 300},  {3, 18001, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HuntTechniqueBonus(c.level, c.timer), c.bonus) << c.level << " " << c.timer;
}

TEST_F(Hunt, TwoPlayersFirstToTwoAndVariantOneFirstPiece) {
    TwoPlayerMode = 1;
    players[1].work.charId = 5;
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 0, 100);
    Add(HUNT_A_UNDERGND, 0, 200);
    Choose();
    Voices();
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 0, nullptr);
    EXPECT_EQ(Voices(), std::vector<s32>{1262});
    HuntEmeraldCollect(HUNT_B_NORMAL, 0, 1, nullptr);
    EXPECT_EQ(Voices(), std::vector<s32>{1265}); // one each: the second finder's clip
    Step();
    EXPECT_EQ(m->state, 4);
    HuntEmeraldCollect(HUNT_A_UNDERGND, 0, 1, nullptr);
    EXPECT_EQ(Voices(), std::vector<s32>{});
    Step(); // the win check
    EXPECT_EQ(m->state, 5);
    Step();
    EXPECT_EQ(RoundWins[1], 1);
    EXPECT_EQ(RoundWins[0], 0);
    TaskReleaseAll();

    BattleKind = 1;
    StageCleared = 0;
    m = Make();
    Add(HUNT_B_NORMAL, 4, 0);
    Choose();
    HuntEmeraldCollect(HUNT_B_NORMAL, 4, 1, nullptr);
    EXPECT_EQ(Voices(), std::vector<s32>{});
    Step();
    Step();
    EXPECT_EQ(RoundWins[1], 2);
}

TEST_F(Hunt, RequestsRestartAndResume) {
    HuntManagerWork* m = Make();
    m->restartRequest = 1; // lost in state 1
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 0, 100);
    Add(HUNT_A_UNDERGND, 0, 200);
    Step();
    EXPECT_EQ(m->state, 1);
    EXPECT_EQ(m->restartRequest, 0);
    Choose();
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 0, nullptr);

    // Resume: waits for play, keeps the found piece and chooses only the others anew.
    m->resumeRequest = 1;
    StageLoopState = 9;
    Step();
    EXPECT_EQ(m->state, 7);
    StageLoopState = 16;
    Step();
    EXPECT_EQ(m->state, 1);
    EXPECT_EQ(m->piece[0].kind, HUNT_SLOT_FOUND);
    EXPECT_EQ(m->piece[1].kind, HUNT_SLOT_UNSET);
    EXPECT_EQ(m->count[HUNT_TABLE_B], 0);
    Add(HUNT_B_NORMAL, 0, 100);
    Add(HUNT_A_UNDERGND, 0, 200);
    Choose();
    EXPECT_EQ(m->left, 2);

    // Restart: everything anew.
    m->restartRequest = 1;
    Step();
    EXPECT_EQ(m->state, 1);
    EXPECT_EQ(m->piece[0].kind, HUNT_SLOT_UNSET);
    EXPECT_EQ(m->left, 0);
}

// Without memory for its tables the set-up waits and tries again each frame; it says so once.
TEST_F(Hunt, SetUpWithoutMemoryWaitsAndSaysSoOnce) {
    MemoryProbe probe;
    SearchEmeraldsGameCreate();
    ASSERT_NE(HuntManager, nullptr);
    probe.failAfter(0);
    plat::DebugCaptureStart();
    for (int n = 0; n < 5; n++)
        Step();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "candidate tables cannot be allocated"), 1u) << log;
    EXPECT_EQ(HuntManager->state, 0);
    probe.failAfter(1000);
    Step();
    EXPECT_EQ(HuntManager->state, 1);
    TaskReleaseAll();
    probe.flushAll();
}

TEST_F(Hunt, CreationByStageAndMission) {
    struct Case {
        s16 stage;
        u8 mission;
        bool made;
    } cases[] = {{12, 0, true},  {60, 3, true},  {61, 0, false}, {33, 0, false},
                 {37, 0, false}, {38, 0, false}, {12, 1, false}, {12, 2, false}};
    for (const Case& c : cases) {
        StageNumber = c.stage;
        Mission = c.mission;
        SearchEmeraldsGameCreate();
        EXPECT_EQ(HuntManager != nullptr, c.made) << c.stage << " " << (int)c.mission;
        HuntManagerWork* first = HuntManager;
        SearchEmeraldsGameCreate(); // the second player's call does nothing
        EXPECT_EQ(HuntManager, first);
        TaskReleaseAll();
        EXPECT_EQ(HuntManager, nullptr);
    }
    // Without a manager: 4 from the position lookup, null hints, nothing else.
    EXPECT_EQ(HuntEmeraldSetPos(0, 0, nullptr), 4);
    EXPECT_EQ(HuntHintNext(), nullptr);
    HuntEmeraldCollect(0, 0, 0, nullptr);
    Add(0, 0, 0);
}

TEST_F(Hunt, FoundIconShrinksThenFlashes) {
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Choose();
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 0, nullptr);
    Task* icon = TaskFindByName("ExecDisplayGottenEmeraldIcon");
    ASSERT_NE(icon, nullptr);
    TaskData1* d = icon->data1;
    EXPECT_EQ(d->index, 0);
    EXPECT_EQ(d->pos.x, 288.0f);
    EXPECT_EQ(d->scale.x, 8.0f);
    int shrink = 0;
    while (d->scale.x > 1.0f && shrink < 100) {
        HuntGottenIconExec(icon);
        shrink++;
    }
    EXPECT_EQ(shrink, 14);
    EXPECT_EQ(d->scale.z, 1.0f); // the flash waits for the icon
    int flash = 0;
    while (d->scale.z > 0.0f && flash < 100) {
        HuntGottenIconExec(icon);
        flash++;
    }
    EXPECT_NEAR(flash, 50, 1); // 0.02 a frame
    EXPECT_EQ(d->scale.y, 1.0f);
    EXPECT_NE(icon->exec, TaskRelease);
    m->piece[0].kind = HUNT_SLOT_UNSET; // the hunt restarted
    HuntGottenIconExec(icon);
    EXPECT_EQ(icon->exec, TaskRelease);
}

// The radar in the draw log: the current target's distance picture with its pulse, the other
// unfound pieces, no icon for a found one; in two-player play the drawn screen's player only.
class HuntRadar : public Hunt {
  protected:
    void SetUp() override {
        // The radar's pictures, which the manager loads at its making: pictures of our own.
        for (const char* archive : {"KGAMETEX", "KGAMETEXSH", "KGAMETEXDZ"}) {
            const std::vector<uint8_t> bytes = PrsEncode(PlainArchiveImage(32, 7600));
            res.Put(std::string(archive) + ".PRS", std::string(bytes.begin(), bytes.end()));
        }
        Hunt::SetUp();
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        CameraCurScreen = 0;
        FrozenPlayer = 0;
    }
    void TearDown() override {
        CameraCurScreen = 0;
        Hunt::TearDown();
    }
    std::vector<ScreenQuad> Draw() {
        harness.gpu.draws.clear();
        HuntRadarDisplay(nullptr);
        return ScreenQuads(harness.gpu.draws);
    }
    ResourceFolder res;
    FakeTextureSlots slots;
    raster::DrawHarness harness;
};

TEST_F(HuntRadar, TargetPulseOthersAndFound) {
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 0, 250);
    Add(HUNT_A_UNDERGND, 0, 900);
    Choose();
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 0, nullptr);
    GameFrameCount = 10; // pulse phase 5
    std::vector<ScreenQuad> q = Draw();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].x0, 304.0f); // slot 2 at k 1: within 300
    EXPECT_EQ(q[0].y0, 408.0f);
    EXPECT_EQ(q[0].x1, 336.0f);
    EXPECT_EQ(q[0].y1, 440.0f);
    EXPECT_EQ(q[1].x0, 299.0f); // the pulse, grown by 5 and faded to 160
    EXPECT_EQ(q[1].y1, 445.0f);
    EXPECT_EQ(q[1].colour, 0xA0FFFFFFu);
    EXPECT_EQ(q[2].x0, 344.0f); // slot 3, not the target
    StageCleared = 1;
    EXPECT_TRUE(Draw().empty());
    StageCleared = 0;
    m->piece[1].kind = HUNT_SLOT_FOUND;
    m->piece[2].kind = HUNT_SLOT_FOUND;
    EXPECT_TRUE(Draw().empty());
}

// Without its pictures (the manager's archive unreadable) the radar draws nothing, where it drew
// the target's and the other pieces' pictures untextured.
TEST_F(HuntRadar, WithoutItsPicturesTheRadarDrawsNothing) {
    res.Put("KGAMETEX.PRS", "");
    Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 0, 250);
    Choose();
    EXPECT_TRUE(Draw().empty());
}

TEST_F(HuntRadar, TwoPlayerScreenOfOressa) {
    TwoPlayerMode = 1;
    players[1].work.charId = 15; // Oressa
    HuntManagerWork* m = Make();
    Add(HUNT_C_NORMAL, 0, 0);
    Add(HUNT_B_NORMAL, 0, 500);
    Choose();
    HuntEmeraldCollect(HUNT_C_NORMAL, 0, 1, nullptr); // player 2 has one piece
    Place(1, 50);                                     // 450 from the next piece
    CameraCurScreen = 1;
    std::vector<ScreenQuad> q = Draw();
    ASSERT_EQ(q.size(), 1u); // the beyond-500 picture: no pulse
    EXPECT_EQ(q[0].x0, 432.0f + 32.0f + 30.0f);
    Place(1, 250); // within 300: the ordinary picture and its pulse
    EXPECT_EQ(Draw().size(), 2u);
    HuntEmeraldCollect(HUNT_B_NORMAL, 0, 1, nullptr);
    EXPECT_TRUE(Draw().empty()); // two pieces: no radar
    (void)m;
}

class HintFile : public ::testing::Test {
  protected:
    void TearDown() override {
        if (HuntHintTexts) FileFree(HuntHintTexts);
        HuntHintTexts = nullptr;
        HuntHintTextCount = 0;
        TextLanguage = 0;
        PlayerInputWay[0] = savedWay;
    }
    // A file of big-endian offsets (an end mark when asked) followed by texts.
    void Put(const std::string& name, const std::vector<u32>& offsets, const std::string& texts) {
        std::string bytes;
        for (u32 o : offsets)
            for (int s = 24; s >= 0; s -= 8)
                bytes.push_back((char)(o >> s));
        bytes += texts;
        const std::vector<u8> packed = PrsEncode(std::vector<u8>(bytes.begin(), bytes.end()));
        res.Put(name, std::string(packed.begin(), packed.end()));
    }
    ResourceFolder res;
    const s32 savedWay = PlayerInputWay[0];
};

TEST_F(HintFile, LoadsConvertsAndChecksOffsets) {
    TextLanguage = 1;
    PlayerInputWay[0] = 0; // the keyboard's folder
    // Offsets 16 and 20, a third pointing past the end; texts "abc" and "de".
    Put("MessageK/eh0005e.prs", {16, 20, 400, 0xFFFFFFFFu}, std::string("abc\0de\0", 7));
    plat::DebugCaptureStart();
    void* block = LoadStageMessageFile("eh0005");
    ASSERT_NE(block, nullptr);
    for (int n = 0; n < 3; n++)
        HuntHintText(2);
    // The bad text is said once, by the load, however often it is asked for.
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "lie outside the file"), 1u);
    EXPECT_EQ(HuntHintTexts, block);
    EXPECT_EQ(HuntHintTextCount, 3);
    EXPECT_STREQ(HuntHintText(0), "abc");
    EXPECT_STREQ(HuntHintText(1), "de");
    EXPECT_EQ(HuntHintText(2), nullptr); // offset outside the file
    EXPECT_EQ(HuntHintText(3), nullptr); // past the table
    EXPECT_EQ(HuntHintText(-1), nullptr);

    // No end mark, a missing file, a refused name: null, the loaded table stays.
    Put("MessageK/eh0007e.prs", {16, 20}, "abc");
    EXPECT_EQ(LoadStageMessageFile("eh0007"), nullptr);
    EXPECT_EQ(LoadStageMessageFile("eh0099"), nullptr);
    EXPECT_EQ(LoadStageMessageFile("../eh0005"), nullptr);
    EXPECT_EQ(HuntHintTexts, block);
    // A text without its end, and an offset into the offset table itself.
    PlayerInputWay[0] = 1; // a pad: the other folder
    EXPECT_EQ(LoadStageMessageFile("eh0008"), nullptr);
    Put("Message/eh0008e.prs", {12, 4, 0xFFFFFFFFu}, "ab");
    void* second = LoadStageMessageFile("eh0008");
    ASSERT_NE(second, nullptr);
    FileFree(block);
    EXPECT_EQ(HuntHintText(0), nullptr);
    EXPECT_EQ(HuntHintText(1), nullptr);
}

} // namespace
