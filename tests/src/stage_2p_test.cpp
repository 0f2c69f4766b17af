// The two-player stages' battle-music start: for each stage's row, where in the start poses the
// music starts, where it is stopped and where it is left alone; and the hide test of the
// background displays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/stream_player_table.h"
#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/adx.h"
#include "src/player.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "tests/support/temp_folder.h"

namespace {

// After reads these from two facts: STARTS when the selected music is no longer "title.adx", STOPS
// when it is still selected but its stream no longer plays, NOTHING when both are unchanged.
enum Outcome { NOTHING, STOPS, STARTS };

// Runs the music task and a stream player table on a temporary folder that holds just the title
// track. The battle tracks need no files, because a start is judged by the selected name alone.
class BattleMusic : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir_ = plat::CurrentDirectory();
        plat::CurrentDirectorySet(folder_.Path());
        folder_.Write("resource/gd_PC/ADX/title.adx", plat::StreamHeaderImage({48000, 2, 10 * 48000}));
        StreamPlayerTable::InstanceSet(&table_);
        table_.Init(0, 0);
        MusicOn = 1;
        SoundMono = 0;
        ASSERT_NE(AdxTaskCreate(), nullptr);
        ASSERT_NE(MusicStatePtr, nullptr);
        PlayerData1Tbl[0] = &players_[0];
        PlayerData1Tbl[1] = &players_[1];
        oldLoop_ = StageLoopState;
        oldStage_ = StageNumber;
    }
    // The globals stop pointing at fixture members before those members go, the tasks are released
    // while the stream table still works, and the working directory leaves folder_ before its
    // destructor runs.
    void TearDown() override {
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        StageLoopState = oldLoop_;
        StageNumber = oldStage_;
        TaskReleaseAll();
        table_.Shutdown();
        StreamPlayerTable::InstanceSet(nullptr);
        plat::CurrentDirectorySet(oldDir_);
    }
    // One step is a frame as the music sees it: the task levels run first, then the streams
    // advance.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            TaskRunLevels();
            table_.adx->Update();
        }
    }
    // "title.adx" playing, both players posing, play state.
    void Playing() {
        // Sets the common starting point again, since an earlier case may have stopped or replaced
        // the title. The eight steps carry the request through to a playing stream, which the
        // assertion confirms before the pose and loop state are set.
        MusicSelect("title.adx");
        MusicStart();
        Steps(8);
        ASSERT_TRUE(TitlePlays());
        players_[0].action = players_[1].action = 54;
        StageLoopState = 16;
    }
    // Looks at stream player 0 and searches for "title" within its file name, so a folder in front
    // of the name does not matter.
    bool TitlePlays() {
        StreamPlayer* p = table_.players[0];
        return p && p->GetStatus() == STREAM_PLAYING && p->fileName.find("title") != std::string::npos;
    }
    // Makes a single call with no step after it, so the result is the immediate effect of
    // BattleMusicStart. The selected name is tested before the stream: a start counts as STARTS
    // whether or not the title's stream has ended by then.
    Outcome After(s32 stage) {
        StageNumber = (s16)stage;
        BattleMusicStart(nullptr);
        const std::string selected = MusicStatePtr->fileName ? MusicStatePtr->fileName : "";
        if (selected != "title.adx") return STARTS;
        return TitlePlays() ? NOTHING : STOPS;
    }

    TempFolder folder_;
    std::string oldDir_;
    StreamPlayerTable table_;
    // PlayerData1Tbl points here during a test, so writing an action here poses or unposes a
    // player.
    TaskData1 players_[2] = {};
    s16 oldLoop_ = 0;
    s16 oldStage_ = 0;
};

// The start belongs to one exact frame, not to every frame from there on. Stage 45 in phase 0
// shows all three results: frame 1 stops the title, frame 2 selects "btl_so.adx" and frame 3
// leaves the music alone.
TEST_F(BattleMusic, EachStageStartsAtItsPhaseAndFrameAndStopsOnlyBefore) {
    struct Case {
        s32 stage;
        u8 phase;
        s16 frame;
        Outcome expect;
        // Null where no start is expected; the name check is then skipped.
        const char* music;
    };
    // Phase 255 differs by stage: 39, 45, 52, 53 and 58 leave the title playing there, while 51,
    // 54 and 14 stop it. Stage 51 also keeps stopping it through phase 0 and starts only at frame
    // 29 of phase 1.
    const Case cases[] = {
        {39, 0, 73, STOPS, nullptr},        {39, 0, 74, STARTS, "m_street.adx"}, {39, 255, 0, NOTHING, nullptr},
        {45, 255, 0, NOTHING, nullptr},     {45, 0, 1, STOPS, nullptr},          {45, 0, 2, STARTS, "btl_so.adx"},
        {45, 0, 3, NOTHING, nullptr},       {45, 1, 0, NOTHING, nullptr},        {47, 0, 12, STARTS, "btl_hb.adx"},
        {48, 0, 11, STOPS, nullptr},        {48, 0, 12, STARTS, "btl_hb.adx"},   {51, 255, 0, STOPS, nullptr},
        {51, 0, 100, STOPS, nullptr},       {51, 1, 28, STOPS, nullptr},         {51, 1, 29, STARTS, "btl_wb.adx"},
        {51, 1, 30, NOTHING, nullptr},      {52, 255, 0, NOTHING, nullptr},      {52, 0, 5, STOPS, nullptr},
        {52, 1, 35, STARTS, "btl_ce.adx"},  {53, 0, 14, STARTS, "f_errun.adx"},  {53, 255, 0, NOTHING, nullptr},
        {54, 255, 0, STOPS, nullptr},       {54, 1, 57, STARTS, "btl_pc.adx"},   {58, 255, 0, NOTHING, nullptr},
        {58, 0, 119, STOPS, nullptr},       {58, 1, 26, STARTS, "btl_ig.adx"},   {14, 255, 0, STOPS, nullptr},
        {14, 0, 30, STARTS, "btl_rh.adx"},  {3, 1, 118, STARTS, "g_fores.adx"},  {40, 0, 0, NOTHING, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " phase " << int(c.phase) << " frame " << c.frame);
        Playing();
        PoseStart2PState = c.phase;
        PoseStart2PCounter = c.frame;
        EXPECT_EQ(After(c.stage), c.expect);
        if (c.music) {
            EXPECT_STREQ(MusicStatePtr->fileName, c.music);
        }
    }
}

// The value runs downwards, so "before" means a larger number: for stage 57, 186 stops the title,
// 185 starts the battle music and 184 does nothing.
TEST_F(BattleMusic, CountdownRowsCompareTheStartCountdown) {
    const struct {
        s32 stage;
        s16 countdown;
        Outcome expect;
    } cases[] = {{57, 186, STOPS}, {57, 185, STARTS}, {57, 184, NOTHING}, {6, 199, STOPS}, {6, 198, STARTS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " countdown " << c.countdown);
        Playing();
        // Phase and frame stay at 0 in every row, so only the countdown can make the results
        // differ.
        PoseStart2PState = 0;
        PoseStart2PCounter = 0;
        PoseStart2PCountdown = c.countdown;
        EXPECT_EQ(After(c.stage), c.expect);
    }
    Playing();
    PoseStart2PCountdown = 185;
    After(57);
    EXPECT_STREQ(MusicStatePtr->fileName, "btl_mh.adx");
}

// Stage 45 at phase 0, frame 1 is a STOPS row in the table above, so each NOTHING here comes from
// the missing pose or the loop state. The title survives the first two calls, which is why Playing
// runs only once.
TEST_F(BattleMusic, OutsideTheStartPoseNothingHappensAndTheFadeInStopsTheMusic) {
    Playing();
    players_[1].action = 0; // player 2 no longer posing
    PoseStart2PState = 0;
    PoseStart2PCounter = 1;
    EXPECT_EQ(After(45), NOTHING);
    StageLoopState = 15;
    players_[1].action = 54;
    EXPECT_EQ(After(45), NOTHING);
    StageLoopState = 7;
    EXPECT_EQ(After(45), STOPS);
}

// Bit 0 hides screen 0 and bit 1 hides screen 1, so 3 hides both; 4 sets neither bit and hides
// nothing.
TEST(TwoPlayerScreen, TheHideByteHidesScreenZeroOneOrBoth) {
    const u8 old = ObjectLevelsHidden;
    const s32 oldScreen = CameraCurScreen;
    const struct {
        u8 hide;
        bool screen0, screen1;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, false, false}};
    for (const auto& c : cases) {
        ObjectLevelsHidden = c.hide;
        CameraCurScreen = 0;
        EXPECT_EQ(TwoPlayerScreenHidden(), c.screen0) << int(c.hide);
        CameraCurScreen = 1;
        EXPECT_EQ(TwoPlayerScreenHidden(), c.screen1) << int(c.hide);
    }
    // There is no fixture to restore these globals, so the test puts them back itself.
    ObjectLevelsHidden = old;
    CameraCurScreen = oldScreen;
}

} // namespace

// ---- The arenas through the program's own path ---------------------------------------------------
#include "src/Camera/camera.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/stg39_Mission2P/stg39.h"
#include "src/stg52_Brisvale2P/stg52.h"
#include "src/stg53_Ferrun2P/stg53.h"
#include "src/stg57_Juvaro2P/stg57.h"
#include "src/stg12_kelvash/stg12.h"
#include "src/stg29_ewvstw2/stg29.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// One arena and what its session must show. Null set names keep the fixture's own set files, and
// holder tells whether a "BgmStart" task is expected.
struct Arena {
    s32 stage;
    const SetObjList* objects;
    const char* setFirst;
    const char* setSecond;
    u32 objectCount;
    const char* music;
    bool holder;
};

class ArenaScenario : public StageSessionTest, public ::testing::WithParamInterface<Arena> {
  protected:
    void Prepare() override {
        const Arena& a = GetParam();
        stage.stage = a.stage;
        stage.objectList = a.objects;
        if (a.setFirst) {
            stage.setFirst = a.setFirst;
            stage.setSecond = a.setSecond;
        }
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0, 0, 0}, "DMYOBJ"}};
    }
    // The test body can leave early through a failed ASSERT with the mode still on, so it is
    // cleared here as well, before the base class tears the session down.
    void TearDown() override {
        TwoPlayerMode = 0;
        StageSessionTest::TearDown();
    }
};

TEST_P(ArenaScenario, TwoPlayersFightToTheirBattleMusicAndLeavingFreesTheBackground) {
    const Arena& a = GetParam();
    EXPECT_EQ(a.objects->count, a.objectCount);
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {a.stage, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    // These are written once the new-session mode is reached and before the frames that bring the
    // stage to its play state.
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    // Eight characters and the terminator: stage 39 gives "STG39" and three spaces. The comparison
    // covers the padding too.
    char name[9] = {};
    std::snprintf(name, sizeof name, "STG%02d   ", (int)a.stage);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, name, 8) == 0);
    EXPECT_EQ(TaskFindByName("BgmStart") != nullptr, a.holder);
    ASSERT_NE(TaskFindByName("BgExec"), nullptr);
    // The music: the arena's battle music once the start poses reach its moment (stage 56 plays
    // its music from the init).
    ASSERT_GE(Until(300, [&] { return MusicStatePtr->fileName && std::string(MusicStatePtr->fileName) == a.music; }), 0);
    // The wait ends on the first frame with the right track, so this shows that the music began
    // while player 1 was still posing.
    if (a.holder) {
        EXPECT_EQ(PlayerData1Tbl[0]->action, 54);
    }
    if (a.stage == 39) {
        // Screen 0's area mask from screen 0's camera.
        Frame();
        const CameraView* v = CameraViewPtr[0];
        ASSERT_NE(v, nullptr);
        // The z test comes first, so x matters only from z 100 on. The masks are three
        // neighbouring bits moved up one at a time: 14 is bits 1 to 3, 28 bits 2 to 4, 56 bits 3
        // to 5.
        EXPECT_EQ(LandAreaMask[0], v->pos.z < 100.0f ? 14 : v->pos.x < 100.0f ? 28 : 56);
    }
    TwoPlayerMode = 0;
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr);
    EXPECT_EQ(TaskFindByName("BgExec"), nullptr);
}

// Stage 51 runs on stage 12's object list and stage 56 on stage 29's. Stage 56 is the one row
// without a holder task.
INSTANTIATE_TEST_SUITE_P(Arenas, ArenaScenario,
                         ::testing::Values(Arena{39, &Stage39Objects, "set0039_s.bin", "set0039_u.bin", 51, "m_street.adx", true},
                                           Arena{51, &Stage12Objects, nullptr, nullptr, 86, "btl_wb.adx", true},
                                           Arena{52, &Stage52Objects, nullptr, nullptr, 102, "btl_ce.adx", true},
                                           Arena{53, &Stage53Objects, nullptr, nullptr, 78, "f_errun.adx", true},
                                           Arena{56, &Stage29Objects, nullptr, nullptr, 39, "BOSS_03.ADX", false},
                                           Arena{57, &Stage57Objects, nullptr, nullptr, 93, "btl_mh.adx", true}),
                         [](const ::testing::TestParamInfo<Arena>& info) { return "Stage" + std::to_string(info.param.stage); });

} // namespace

// ---- Stage 57's background: stage 10's sky and sea under the arena's own rules -------------------
#include "src/OBJECT/fog_task.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "tests/support/gpu_fixture.h"

namespace {

class Stage57Background : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 57;
        stage.objectList = &Stage57Objects;
        stage.setObjects = {};
    }
};

// The sky draws at any camera height unless the launch hides the background (bit 0), and then
// puts the fog manager back on record A; the sea draws in every case, and neither display turns
// a freeze request into a frozen sea.
TEST_F(Stage57Background, TheSkyFollowsTheHideBitAndTheSeaAlwaysDraws) {
    ASSERT_TRUE(StartAndPlay(57, 0, 0));
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->data1, nullptr);
    // Ties the direct calls below to the functions the background task really carries.
    EXPECT_EQ(bg->disp, Stage57SkyDisplay);
    EXPECT_EQ(bg->disp3, Stage57WaterDisplay);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    const struct {
        u8 index;
        f32 cameraY;
        int skyDraws;
    } cases[] = {{0, 100.0f, 1}, {0, 5000.0f, 1}, {MH_BG_FREEZE_ASKED, 100.0f, 1},
                 {MH_BG_HIDDEN | MH_BG_FREEZE_ASKED, 100.0f, 0}};
    for (const auto& c : cases) {
        bg->data1->index = c.index;
        CameraViewPtr[0]->pos = {10.0f, c.cameraY, 20.0f};
        // Cleared for each case, so a record left by the previous sky draw cannot satisfy the
        // check.
        FogRecordA = nullptr;
        kzInitMatrixStack();
        size_t before = harness.gpu.draws.size();
        Stage57SkyDisplay(bg);
        EXPECT_EQ((int)(harness.gpu.draws.size() - before), c.skyDraws) << int(c.index) << " " << c.cameraY;
        EXPECT_EQ(FogRecordA, c.skyDraws ? &Stg10FogA : nullptr) << int(c.index);
        before = harness.gpu.draws.size();
        Stage57WaterDisplay(bg);
        EXPECT_GT(harness.gpu.draws.size(), before) << int(c.index);
        // The displays must leave the byte as it was, with the freeze request neither cleared nor
        // turned into another bit.
        EXPECT_EQ(bg->data1->index, c.index);
    }
    // Drops the hide and freeze bits of the last case before the session is torn down.
    bg->data1->index = 0;
}

} // namespace
