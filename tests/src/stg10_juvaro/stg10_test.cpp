// Stage 10, the harbour run: the wave table and the sea, the rocket's countdown arithmetic, and
// the stage through the program's own path (direct start, game-mode machine, stage frame loop):
// its module, background and list, riding a sliding container, and the rocket leaving without
// the player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/player_request.h"
#include "src/OBJECT/fog_task.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_miss.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg10_juvaro/ef_mh_cloud.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/stg10_juvaro/o_mh_cont.h"
#include "src/stg10_juvaro/o_mh_kazani.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/stg10_juvaro/o_mh_msbridge.h"
#include "src/datalib.h"
#include "src/stg10_juvaro/o_mh_props.h"
#include "src/stg10_juvaro/stg10.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "platform/system.h"
#include "tests/support/demo_data.h"
#include "tests/support/list_draws.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// ---- Waves and the sea --------------------------------------------------------------------------

// A flat sea grid of the stage's size: 11 x 11 type-35 vertices 467.63 apart about the origin.
struct SeaGrid {
    u32 words[2 + 4 * MH_SEA_SIDE * MH_SEA_SIDE + 1];
    u16 polys[8] = {0x00FF, 0, 0, 0, 0, 0, 0, 0};
    KZS_CHUNK_MODEL model{};
    KZS_OBJECT node{};
    SeaGrid() {
        constexpr s32 n = MH_SEA_SIDE * MH_SEA_SIDE;
        words[0] = 35u | ((u32)(1 + 4 * n) << 16);
        words[1] = (u32)n << 16;
        for (s32 r = 0; r < MH_SEA_SIDE; r++)
            for (s32 c = 0; c < MH_SEA_SIDE; c++) {
                const f32 p[3] = {467.63f * (f32)(r - 5), 0.0f, 467.63f * (f32)(c - 5)};
                std::memcpy(&words[2 + 4 * (r * MH_SEA_SIDE + c)], p, 12);
                words[2 + 4 * (r * MH_SEA_SIDE + c) + 3] = 0xC8204080u;
            }
        words[2 + 4 * n] = 0xFFu;
        model = {words, polys, {0.0f, 0.0f, 0.0f}, 3306.56f};
        node.model = &model;
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
    }
};

class Waves : public ::testing::Test {
  protected:
    void SetUp() override { MhSeaObject = &grid.node; }
    void TearDown() override {
        MhSeaObject = nullptr;
        MhWaveCount = 0;
        MhWaveHeightCap = 0.0f;
        GameFrameCount = 0;
    }
    SeaGrid grid;
    FakeTextureSlots slots;
    TextureListsLoaded sea{{&MhSeaTextures}}; // the sea's pictures, as after their archive's load
    // The displaced height of grid vertex (row, column) after a draw.
    static f32 Height(s32 r, s32 c) {
        f32 y;
        std::memcpy(&y, &MhSeaScratch[2 + 4 * (r * MH_SEA_SIDE + c) + 1], 4);
        return y;
    }
    static f32 Position(s32 r, s32 c, s32 axis) {
        f32 v;
        std::memcpy(&v, &MhSeaScratch[2 + 4 * (r * MH_SEA_SIDE + c) + axis], 4);
        return v;
    }
};

TEST_F(Waves, FiveAtMostAndEachGoesWhenItsAgeLessLifeReaches456) {
    MhWaveCount = 0;
    for (s32 i = 0; i < MH_WAVE_MAX; i++) {
        MhWave* w = MhWaveAdd();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->age, 0);
        w->life = 160 + i; // the first goes at age 616, the others one frame later each
    }
    EXPECT_EQ(MhWaveAdd(), nullptr);
    EXPECT_EQ(MhWaveCount, 5);
    for (s32 f = 0; f < 615; f++)
        MhWaveStep(0.0f, 0.0f);
    EXPECT_EQ(MhWaveCount, 5);
    EXPECT_EQ(MhWaveTable[0].age, 615);
    MhWaveStep(1.0f, -2.0f); // age 616: the life-160 wave goes; the rest move up
    ASSERT_EQ(MhWaveCount, 4);
    EXPECT_EQ(MhWaveTable[0].life, 161);
    EXPECT_EQ(MhWaveTable[0].x, 1.0f);
    EXPECT_EQ(MhWaveTable[0].z, -2.0f);
    for (s32 f = 0; f < 4; f++)
        MhWaveStep(0.0f, 0.0f);
    EXPECT_EQ(MhWaveCount, 0);
}

TEST_F(Waves, AVertexAThousandAwayMovesSeventyFramesOnAndCrestsStayUnderTheCap) {
    // The wave sits 1000 before the centre grid vertex (5, 5) along z.
    MhSeaDraw();
    const f32 cz = Position(5, 5, 2), cx = Position(5, 5, 0);
    MhWaveCount = 0;
    MhWave* w = MhWaveAdd();
    ASSERT_NE(w, nullptr);
    *w = {cx, cz - 1000.0f, 150.0f, 640, 0, 220};
    MhWaveHeightCap = 2000.0f;
    struct Case {
        s32 age;
        bool moved;
    } cases[] = {{69, false}, {70, false}, {71, true}, {100, true}};
    for (const Case& c : cases) {
        w->age = c.age;
        MhSeaDraw();
        EXPECT_EQ(Height(5, 5) != 0.0f, c.moved) << c.age;
    }
    // Frame 71 for the centre: L = 1, N = (1 - 1/220) sin(640) / 6.
    w->age = 71;
    MhSeaDraw();
    EXPECT_NEAR(Height(5, 5), 150.0f * (1.0f - 1.0f / 220.0f) * std::sin(640.0f * 6.2831853f / 65536.0f) / 6.0f, 0.02f);
    // With the cap at 0 no vertex rises above the plane, but troughs still sink.
    MhWaveHeightCap = 0.0f;
    *w = {cx, cz, 800.0f, 4096, 0, 400};
    bool sank = false;
    for (s32 age = 1; age < 40; age++) {
        w->age = age;
        MhSeaDraw();
        for (s32 r = 0; r < MH_SEA_SIDE; r++)
            for (s32 c = 0; c < MH_SEA_SIDE; c++) {
                EXPECT_LE(Height(r, c), 0.0f);
                sank = sank || Height(r, c) < -1.0f;
            }
    }
    EXPECT_TRUE(sank);
}

// A sea vertex so far from a wave that its lag is no integer, or one that is not a number
// (damaged sea data), is one the wave has not reached: it keeps its height, and the wave still
// moves its neighbours.
TEST_F(Waves, AVertexBeyondAnyLagIsNotReached) {
    const f32 far = 1.0e30f, nan = std::nanf("");
    std::memcpy(&grid.words[2 + 4 * (5 * MH_SEA_SIDE + 6)], &far, 4);
    std::memcpy(&grid.words[2 + 4 * (5 * MH_SEA_SIDE + 4)], &nan, 4);
    MhWaveCount = 0;
    MhWave* w = MhWaveAdd();
    ASSERT_NE(w, nullptr);
    *w = {0.0f, 0.0f, 150.0f, 640, 0, 220};
    MhWaveHeightCap = 2000.0f;
    w->age = 40; // the centre vertex and its near neighbours are reached
    MhSeaDraw();
    EXPECT_NE(Height(5, 5), 0.0f);
    EXPECT_EQ(Height(5, 6), 0.0f);
    EXPECT_EQ(Height(5, 4), 0.0f);
}

bool MusicIs(const char* name) {
    return MusicStatePtr && MusicStatePtr->fileName && MusicNameEqual(MusicStatePtr->fileName, name);
}

// ---- The rocket's numbers -----------------------------------------------------------------------

// The demo set's data module holds the stage's motion table (slot 250, then the end row), so a
// start of stage 10 or 57 on the demo set finds it.
TEST(Stage10DemoData, TheMotionTableIsThere) {
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", DemoDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const auto* rows = static_cast<const StageMotionRecord*>(GetDataExport("header_stg10"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0].slot, 250);
    EXPECT_NE(rows[0].motion, nullptr);
    EXPECT_EQ(rows[1].slot, -1);
    DataLibraryUnload();
}

// A rider switching from one board motion to another: the board is posed by the blend of the
// motion it leaves (at its saved frame) and the one it enters, by the controller's blend value,
// whatever pose states the draws before it left behind.
namespace {
f32 g_boardX;
s32 BoardNodeSeen(KZS_OBJECT*) {
    g_boardX = kzMatrixStack.current->m[3];
    return 0;
}
} // namespace

TEST(BoardBlend, PosedByTheMotionItLeavesAndTheOneItEnters) {
    KZS_KEY_VECTOR left[] = {{0, 0.0f, 0.0f, 0.0f}}, entered[] = {{0, 10.0f, 0.0f, 0.0f}},
                   other[] = {{0, 99.0f, 0.0f, 0.0f}};
    uintptr_t tLeft[] = {(uintptr_t)left, 1}, tEntered[] = {(uintptr_t)entered, 1}, tOther[] = {(uintptr_t)other, 1};
    KZS_MOTION mLeft = {tLeft, 10, KZMOT_POSITION, 1}, mEntered = {tEntered, 10, KZMOT_POSITION, 1},
               mOther = {tOther, 10, KZMOT_POSITION, 1};
    KZS_OBJECT board{};
    board.scale[0] = board.scale[1] = board.scale[2] = 1.0f;
    const s32 leaving = BOARD_MOTION_FIRST + 1, entering = BOARD_MOTION_FIRST;
    PlayerMotionTbl[leaving + BOARD_MOTION_SHIFT].motion = &mLeft;
    PlayerMotionTbl[entering + BOARD_MOTION_SHIFT].motion = &mEntered;
    TaskData1 d{};
    d.action = BOARD_RIDDEN;
    BoardFollowWork w{};
    w.savedEntry = leaving;
    w.savedFrame = 0;
    PlayerWork pw{};
    pw.motion.cur = (s16)entering;
    pw.motion.mode = 2;
    kzInitMatrixStack();
    kzSetNodeHook(BoardNodeSeen);
    for (const f32 ratio : {0.0f, 0.25f, 1.0f}) {
        // Another object's blend drawn first leaves its states behind.
        KZS_MOTION_LINK stale = {&mOther, &mOther, 0.0f, 0.0f};
        kzDrawMotionLink(&stale, &board, 0.5f, nullptr);
        pw.motion.frame = ratio;
        g_boardX = -1.0f;
        BoardTreeDraw(&d, &w, &pw, &board);
        EXPECT_NEAR(g_boardX, 10.0f * ratio, 1e-4f) << ratio;
    }
    kzSetNodeHook(nullptr);
    // The pose states name this test's motions no longer.
    const KZS_MOTION_LINK empty = {nullptr, nullptr, 0.0f, 0.0f};
    kzDrawMotionLink(&empty, nullptr, 0.0f, nullptr);
    PlayerMotionTbl[leaving + BOARD_MOTION_SHIFT].motion = nullptr;
    PlayerMotionTbl[entering + BOARD_MOTION_SHIFT].motion = nullptr;
}

TEST(MhMissileNumbers, GrabBonusAndCountdownDisplay) {
    const s32 bonus[][3] = {{0, 0, 800},   {0, 539, 800}, {0, 540, 400}, {0, 659, 400}, {0, 660, 200},
                            {0, 779, 200}, {0, 780, 0},   {0, 900, 0},   {1, 0, 1500},  {1, 899, 1500}};
    for (const auto& b : bonus)
        EXPECT_EQ(MhGrabBonus(b[0], b[1]), b[2]) << b[0] << " " << b[1];
    // Remaining frames as seconds and hundredths; out-of-range timers are clamped.
    const s32 split[][3] = {{0, 15, 0}, {1, 14, 98}, {30, 14, 50}, {899, 0, 1}, {900, 0, 0}, {5000, 0, 0}, {-10, 15, 0}};
    for (const auto& s : split) {
        s32 sec = -1, hun = -1;
        MhCountdownSplit(s[0], &sec, &hun);
        EXPECT_EQ(sec, s[1]) << s[0];
        EXPECT_EQ(hun, s[2]) << s[0];
    }
}

// The gantry bridges and the plain props, each made through its own create routine, draw only with
// their own texture lists: where the data module lacks one nothing of the object is drawn (they
// made the missing list current and drew with no list at all, untextured).
TEST(Stage10Draws, BridgesAndPropsDrawOnlyWithTheirOwnTextureLists) {
    const struct Case {
        const char* name;
        TaskRoutine create;
        const char* list;
    } cases[] = {
        {"MSBRILONG", MhBridgeLong, "texlist_stg10_msbrilong"},
        {"MSBRISHORT", MhBridgeShort, "texlist_stg10_msbrishort"},
        {"MSBRIMINI", MhBridgeMini, "texlist_stg10_msbrimini"},
        {"MSBRISLOPE", MhBridgeSlope, "texlist_stg10_msbrislope"},
        {"DAMMY", MhDammyCreate, "texlist_stg10_props"},
        {"NET", MhNetCreate, "texlist_stg10_props"},
    };
    for (const Case& c : cases) {
        const ListDraws draws = CreatedObjectDrawsWithAndWithoutList(c.list, TASK_DATA1 | TASK_WORK56, c.create, c.name);
        EXPECT_GT(draws.whole, 0u) << c.name;
        EXPECT_EQ(draws.lacking, 0u) << c.name << " lacking";
    }
}

// ---- The stage through the program ----------------------------------------------------------

class Stage10Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.fogFiles = true;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 100.0f}, {0, 0, 0}, "RING"},
                            {0, {0, 0x400, 0}, {-60.0f, -20.0f, 100.0f}, {0, 0, 0}, "RADER"},
                            {0, {0, 0, 0}, {60.0f, -20.0f, 100.0f}, {0, 0, 0}, "SIGNAL"}};
    }
};

TEST_F(Stage10Scenario, RunsItsOwnModuleWithSkySeaMusicAndMotionsAndLeavesClean) {
    ASSERT_EQ(Stage10Objects.count, 93u);
    const SetObjListEntry& rocket = Stage10Objects.entries[62];
    EXPECT_STREQ(rocket.name, "MHMISSILE");
    EXPECT_EQ(rocket.create, MhMissileCreate);
    EXPECT_EQ(rocket.clipFlags & SET_CLIP_DISTANCE, SET_CLIP_DISTANCE);
    EXPECT_EQ(rocket.clip, 1500.0f * 1500.0f);
    EXPECT_STREQ(Stage10Objects.entries[92].name, "G LIGHT SW");
    for (u32 i = 0; i < (u32)Stage10Objects.count; i++)
        EXPECT_NE(Stage10Objects.entries[i].create, nullptr) << i;

    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    EXPECT_EQ(CurrentMode->init, Stg10Init);
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg, Stg10BgTask);
    EXPECT_EQ(bg->exec, Stg10BgExec);
    EXPECT_EQ(bg->disp, Stg10BgDisplay);
    EXPECT_EQ(bg->disp3, Stg10BgSeaDisplay);
    EXPECT_NE(bg->child, nullptr); // the footstep sounds
    ASSERT_NE(MusicStatePtr, nullptr);
    const bool music = (MusicStatePtr->fileName && MusicNameEqual(MusicStatePtr->fileName, "j_uvaro1.adx")) ||
                       MusicNameEqual(DeferredMusicName, "j_uvaro1.adx");
    EXPECT_TRUE(music);
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_ITEM));
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_SPLASH));
    EXPECT_NE(PlayerMotionTbl[250].motion, nullptr); // "header_stg10"
    EXPECT_NE(FogManCurrent, nullptr);                // made by the per-frame routine
    EXPECT_EQ(FogRecordA, &Stg10FogA);

    // The signal is lit for the first 20 of every 40 frames; the radar turns by its rotation y.
    const s32 lit[][2] = {{0, 1}, {19, 1}, {20, 0}, {39, 0}, {40, 1}};
    for (const auto& l : lit)
        EXPECT_EQ(MhSignalLit(l[0]), l[1]) << l[0];
    const s32 dark[][2] = {{0, 1}, {20, 1}, {21, 0}, {47, 0}, {48, 1}};
    for (const auto& l : dark)
        EXPECT_EQ(MhLampDark(l[0]), l[1]) << l[0];
    Task* radar = TaskFindByName("RADER");
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->exec, MhRadarExec);
    const s16 dish = radar->data1->timer;
    for (int i = 0; i < 3; i++)
        Frame();
    EXPECT_EQ((u16)(radar->data1->timer - dish), (u16)(3 * 0x400));
    radar->data1->ang[1] = 0;
    const s16 still = radar->data1->timer;
    Frame();
    EXPECT_EQ(radar->data1->timer, still);

    // Sky and sea follow the camera; above height 1300 only the sea is drawn.
    CameraView* v = CameraViewPtr[0];
    ASSERT_NE(v, nullptr);
    const KZS_VECTOR kept = v->pos;
    CameraCurScreen = 0;
    v->pos.y = 1299.0f;
    Stg10BgDisplay(bg);
    Stg10BgSeaDisplay(bg);
    EXPECT_EQ(Stg10BgDrawn, 3);
    v->pos.y = 1300.0f;
    Stg10BgDisplay(bg);
    Stg10BgSeaDisplay(bg);
    EXPECT_EQ(Stg10BgDrawn, 2);
    v->pos = kept;

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_FALSE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    EXPECT_EQ(PlayerMotionTbl[250].motion, nullptr);
}

// Footsteps in the frame loop: the hero's foot planted a step further each frame sounds on a
// floor whose flags have 0x800, and never on one without.
TEST_F(Stage10Scenario, FootstepsSoundOnlyOnAFloorThatLetsThem) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    ASSERT_NE(LandCurrent, nullptr);
    ASSERT_GT(LandCurrent->count, 0);
    ASSERT_NE(SeTable, nullptr);
    const auto steps = [this](int n) {
        int sounded = 0;
        for (int i = 0; i < n; i++) {
            PlayerWork* pw = PlayerWorkTbl[0];
            pw->nodePos[2].z += 15.0f; // foot A: a step further than the step distance
            pw->nodeDir[2] = pw->nodeDir[3] = pw->up;
            Frame();
            for (SeSlot& slot : SeTable->slots)
                if (slot.id == 4) sounded++, slot.id = -1, slot.cls = -1, slot.cue = -1;
        }
        return sounded;
    };
    LandCurrent->entries[0].flags &= ~0x800u;
    steps(1); // the floor's flags reach the player with his next collision step
    EXPECT_EQ(steps(6), 0);
    LandCurrent->entries[0].flags |= 0x800u;
    steps(1);
    EXPECT_EQ(steps(6), 6);
}

// The harbour's end run: a container ridden for 60 frames, then the rocket's radius entered and left
// alone: the countdown, the unmanned launch at frame 900, the gantry gone 45 frames later and the
// miss at flight frame 120.
class Stage10Rocket : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 400.0f}, {0, 0, 0}, "MHMISSILE"},
                            {0, {0, 0, 0}, {150.0f, -20.0f, 400.0f}, {0, 0, 0}, "MSBRILONG"},
                            {0, {0, 0, 0}, {0.0f, -20.0f, 100.0f}, {20.0f, 0.0f, 0.0f}, "MHCONT"}};
    }
};

// The countdown's seconds and hundredths are the HUD's digits, whatever list an earlier display
// left current (the list found is current again after).
TEST_F(Stage10Rocket, TheCountdownIsDrawnWithTheHudsDigits) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* rocket = TaskFindByName("MHMISSILE");
    ASSERT_NE(rocket, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 350.0f};
    ASSERT_GE(Until(5, [&] { return rocket->data1->action == MH_MISSILE_COUNTDOWN; }), 0);
    ASSERT_NE(rocket->disp4, nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    const s32 drawn = DigitsDrawCount;
    DigitsDrawList = nullptr;
    rocket->disp4(rocket);
    ASSERT_EQ(DigitsDrawCount, drawn + 3);
    EXPECT_EQ(DigitsDrawList, HudTexListGet());
    EXPECT_EQ(kzCurrentTexState->texList, &other);
}

// The rocket's and the board trigger's radii are SET numbers: infinite ones no longer start the
// countdown or stand player 1 up while he is away from both (the plain radii are 100 and 10).
class Stage10InfiniteTriggers : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 400.0f}, {INFINITY, 0, 0}, "MHMISSILE"},
                            {0, {0, 0, 0}, {100.0f, -20.0f, 100.0f}, {INFINITY, 0, 0}, "BCOL"}};
    }
};

TEST_F(Stage10InfiniteTriggers, NeitherTriggersFromAfar) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Until(5, [] {
        PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
        return false;
    });
    const Task* rocket = TaskFindByName("MHMISSILE");
    const Task* bcol = TaskFindByName("BCOL");
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(bcol, nullptr);
    EXPECT_EQ(rocket->data1->action, MH_MISSILE_WAIT);
    EXPECT_EQ(bcol->data1->action, 0);
}

TEST_F(Stage10Rocket, ContainerCarriesThePlayerThenTheRocketLeavesWithoutHim) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* rocket = TaskFindByName("MHMISSILE");
    Task* bridge = TaskFindByName("MSBRILONG");
    Task* cont = TaskFindByName("MHCONT");
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(cont, nullptr);
    ASSERT_EQ(rocket->exec, MhMissileExec);
    ASSERT_EQ(MhMissileTask, rocket);
    ASSERT_EQ(cont->exec, MhContExec);
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(p, nullptr);

    // Onto the container's top (its floor reaches 20 above its base).
    const MhContWork* cw = MhContWorkOf(cont);
    ASSERT_NE(cw, nullptr);
    p->pos = {0.0f, 0.5f, 100.0f + cw->offset.z};
    for (int i = 0; i < 10; i++)
        Frame();
    ASSERT_NE(cont->data1->status & 0x100, 0); // the floor is on with a player near
    const KZS_VECTOR start = p->pos;
    KZS_VECTOR sum = {0.0f, 0.0f, 0.0f};
    const FloorCarryWork* carry = reinterpret_cast<const FloorCarryWork*>(cont->work56);
    ASSERT_NE(carry, nullptr);
    for (int i = 0; i < 60; i++) {
        Frame();
        sum.x += carry[0].move.x;
        sum.y += carry[0].move.y;
        sum.z += carry[0].move.z;
        EXPECT_EQ(carry[1].move.z, carry[0].move.z);
    }
    EXPECT_GT(std::fabs(sum.z), 1.0f);
    EXPECT_NEAR(p->pos.x - start.x, sum.x, 0.05f);
    EXPECT_NEAR(p->pos.z - start.z, sum.z, 0.05f);

    // Into the rocket's radius: the countdown starts with voice 1920.
    p->pos = {0.0f, -20.0f, 350.0f};
    ASSERT_GE(Until(5, [&] { return rocket->data1->action == MH_MISSILE_COUNTDOWN; }), 0);
    EXPECT_EQ(rocket->data1->byte3, 0);
    EXPECT_EQ(VoiceRequests(1920), 1);
    // Kept out of reach of the handles but near the pad: the warning at 4 seconds.
    p->pos = {0.0f, -20.0f, 250.0f};
    ASSERT_GE(Until(245, [&] { return (u16)rocket->data1->timer == 240; }), 0);
    EXPECT_EQ(VoiceRequests(1921), 0);
    Frame();
    EXPECT_EQ(VoiceRequests(1921), 1);
    // Meanwhile the container (half travel 20) sounds at its ends.
    bool heard = false;
    ASSERT_GE(Until(905,
                    [&] {
                        heard = heard || SeFind(cont->data1, 2) >= 0;
                        return rocket->data1->action != MH_MISSILE_COUNTDOWN;
                    }),
              0);
    EXPECT_TRUE(heard);
    EXPECT_EQ(VoiceRequests(1922), 1);
    EXPECT_EQ(rocket->data1->action, MH_MISSILE_UNMANNED);
    EXPECT_FALSE(MhGantryGone());
    ASSERT_GE(Until(60, [&] { return MhGantryGone() != 0; }), 0);
    EXPECT_EQ((u16)rocket->data1->timer, MH_BRIDGES_GONE + 1);
    EXPECT_EQ(bridge->data1->status & 0x100, 0);
    const PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(pw->status & PLWS_MISSED, 0);
    ASSERT_GE(Until(100, [&] { return (u16)rocket->data1->timer > MH_UNMANNED_MISS; }), 0);
    EXPECT_EQ(pw->life, 0.0f) << "a hero has no life gauge";
    EXPECT_NE(pw->status & PLWS_MISSED, 0); // missed at flight frame 120
    EXPECT_NE(TaskFindByName("GamePlayerMissed"), nullptr);
    // The miss restarts the stage: freed and made again, with its motions registered anew and a
    // fresh rocket waiting on its pad.
    ASSERT_GE(Until(400, [] { return StageLoopState != 16; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    EXPECT_NE(PlayerMotionTbl[250].motion, nullptr);
    ASSERT_NE(MhMissileTask, nullptr);
    EXPECT_EQ(MhMissileTask->data1->action, MH_MISSILE_WAIT);
}

} // namespace

namespace {
// The unmanned flight ends once its timer exceeds 600; the second track is selected and started on
// the next frame, and the rocket goes some 30 frames later, taking its waves with it.
TEST_F(Stage10Rocket, TheUnmannedFlightEndsWithTheSecondTrack) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* rocket = TaskFindByName("MHMISSILE");
    ASSERT_NE(rocket, nullptr);
    TaskData1* d = rocket->data1;
    d->action = MH_MISSILE_UNMANNED;
    d->timer = 595;
    // Timer 601 is reached on the sixth frame and read on the seventh.
    EXPECT_EQ(Until(10, [&] { return d->action == MH_MISSILE_MUSIC; }), 7);
    EXPECT_FALSE(MusicIs("m_harb2.adx"));
    Frame();
    EXPECT_TRUE(MusicIs("m_harb2.adx"));
    MhWaveCount = 2;
    // Old timer 31 on the 31st frame hands the task to its release, which runs on the next.
    EXPECT_EQ(Until(40, [] { return MhMissileTask == nullptr; }), 32);
    EXPECT_EQ(MhWaveCount, 0);
}

// The background follows the rocket: the sea freezes where it was when the event starts, the
// crests may rise to 800, and in the high flight sky and sea are hidden behind fog record B with
// crests up to 2000; the clouds come and the sky turns dark blue.
TEST_F(Stage10Rocket, TheBackgroundFreezesAndHidesWithTheFlight) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* rocket = TaskFindByName("MHMISSILE");
    Task* bg = Stg10BgTask;
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(bg, nullptr);
    TaskData1* d = rocket->data1;
    Frame();
    EXPECT_EQ(bg->data1->index, 0);
    EXPECT_EQ(MhWaveHeightCap, 0.0f);
    d->action = MH_MISSILE_UNMANNED;
    d->timer = 100;
    Frame();
    EXPECT_EQ(MhWaveHeightCap, 800.0f);
    EXPECT_NE(bg->data1->index & (MH_BG_FROZEN | MH_BG_FREEZE_ASKED), 0);
    EXPECT_EQ(bg->data1->index & MH_BG_HIDDEN, 0);
    EXPECT_EQ(FogRecordA, &Stg10FogA);
    // The high flight after the jump-off: the launch camera goes at timer 240, the ride camera
    // comes after it.
    d->action = MH_MISSILE_JUMPED;
    d->timer = 238;
    d->pos.y = 1000.0f;
    for (int i = 0; i < 4; i++)
        Frame();
    EXPECT_EQ(MhWaveHeightCap, 2000.0f);
    EXPECT_NE(bg->data1->index & MH_BG_HIDDEN, 0);
    EXPECT_EQ(FogRecordA, &Stg10FogB);
    EXPECT_EQ(Stg10BgDrawn, 0);
    const MhMissileWork* w = reinterpret_cast<const MhMissileWork*>(rocket->work64);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->cloud, nullptr);
    EXPECT_NE(TaskFindByName("CloudExec"), nullptr);
    ASSERT_GE(w->cameraLevel, 0);
    EXPECT_EQ(CameraScreens[0].modes[w->cameraLevel].routine, MhRideCameraB);
}

// The launch camera circles the pad; the ride cameras follow the rider by height bands, turned
// by the rocket's handle angle and heading.
TEST_F(Stage10Rocket, LaunchAndRideCamerasFollowTheirTables) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    CameraSlot slot{};
    slot.counter = 120; // the eye stands at the eye point itself
    MhLaunchCamera(&CameraScreens[0], &slot);
    EXPECT_NEAR(CameraWork.pos.x, MhLaunchEyePoint.x, 0.01f);
    EXPECT_NEAR(CameraWork.pos.z, MhLaunchEyePoint.z, 0.01f);
    EXPECT_NEAR(CameraWork.target.y, MhLaunchPadPoint.y + 18.0f, 0.01f);
    EXPECT_EQ(CameraWork.target.x, MhLaunchPadPoint.x);

    Task* rocket = TaskFindByName("MHMISSILE");
    ASSERT_NE(rocket, nullptr);
    rocket->data1->index = 1; // handle angle 0
    rocket->data1->ang[1] = 0;
    TaskData1* p = PlayerData1Tbl[0];
    CameraCurScreen = 0;
    struct Case {
        void (*routine)(CameraScreen*, CameraSlot*);
        f32 h; // the rider's shape centre height + 5
        KZS_VECTOR offset;
        bool followsHeight;
    } cases[] = {{MhRideCameraA, 2225.0f, {15.0f, 32.5f, 25.0f}, true},
                 {MhRideCameraA, 1000.0f, {23.125f, 2050.0f, 39.6875f}, false}, // t = 2200 / 3200
                 {MhRideCameraA, 5000.0f, {30.0f, 2050.0f, 50.0f}, false}, // no band: the first, t 0
                 {MhRideCameraB, 4650.0f, {45.0f, 3000.0f, 17.5f}, false}};
    for (const Case& c : cases) {
        KZS_VECTOR centre;
        ColliShapeWorldCenter(p, &p->colli->shapes[0], &centre);
        const f32 dy = c.h - 5.0f - centre.y;
        p->pos.y += dy;
        if (p->colli->shapes[0].attr & COLLI_ATTR_WORLD) p->colli->shapes[0].centre.y += dy;
        ColliShapeWorldCenter(p, &p->colli->shapes[0], &centre);
        c.routine(&CameraScreens[0], nullptr);
        EXPECT_NEAR(CameraWork.pos.x, centre.x + c.offset.x, 0.01f) << c.h;
        EXPECT_NEAR(CameraWork.pos.y, (c.followsHeight ? c.h : 0.0f) + c.offset.y, 0.01f) << c.h;
        EXPECT_NEAR(CameraWork.pos.z, centre.z + c.offset.z, 0.01f) << c.h;
        EXPECT_NEAR(CameraWork.target.y, c.h, 0.01f) << c.h;
    }
}

// A player held at a handle of the rocket grabs it during the countdown; the cling, the ride and
// the jump-off follow.
TEST_F(Stage10Rocket, AGrabClingsTheRiderAndTheRideThrowsHimOff) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* rocket = TaskFindByName("MHMISSILE");
    ASSERT_NE(rocket, nullptr);
    TaskData1* d = rocket->data1;
    TaskData1* p = PlayerData1Tbl[0];
    p->pos = {0.0f, -20.0f, 350.0f};
    ASSERT_GE(Until(5, [&] { return d->action == MH_MISSILE_COUNTDOWN; }), 0);
    // Held at the upper handle (shape 2).
    const KZS_VECTOR handle = {d->pos.x + 88.25f, d->pos.y + 616.75f - 10.0f, d->pos.z};
    const int frames = Until(30, [&] {
        p->pos = handle;
        return d->action == MH_MISSILE_CLING;
    });
    ASSERT_GE(frames, 0);
    EXPECT_EQ(d->index, 1);
    EXPECT_NE(TaskFindByName("DispTechniqueScore"), nullptr);
    EXPECT_EQ(VoiceRequests(1922), 1);
    // The cling lasts 31 frames; the rider is held at his handle.
    EXPECT_EQ(Until(40, [&] { return d->action == MH_MISSILE_RIDE; }), 31);
    EXPECT_NEAR(p->pos.x, handle.x, 0.01f);
    EXPECT_NEAR(p->pos.y, handle.y, 0.01f);
    MhMissileWork* w = reinterpret_cast<MhMissileWork*>(rocket->work64);
    ASSERT_NE(w, nullptr);
    Frame();
    ASSERT_GE(w->cameraLevel, 0); // the launch camera
    EXPECT_EQ(CameraScreens[0].modes[w->cameraLevel].routine, MhLaunchCamera);
    // The jump button counts only above 2800; above 3330 the rider goes without it.
    struct Case {
        f32 riderHeight;
        u32 press;
        bool off;
    } cases[] = {{2790.0f, 4, false}, {2810.0f, 0, false}, {2810.0f, 4, true}, {3329.0f, 0, false}, {3331.0f, 0, true}};
    for (const Case& c : cases) {
        d->action = MH_MISSILE_RIDE;
        d->timer = 300;
        d->pos.y = c.riderHeight + 10.0f - 616.75f - w->speed - 0.001f;
        PlayerPad[0].press = c.press;
        MhMissileExec(rocket);
        EXPECT_EQ(d->action == MH_MISSILE_JUMPED, c.off) << c.riderHeight << " " << c.press;
    }
    PlayerPad[0].press = 0;
    // Once the stage is cleared the rocket stops where it is.
    const f32 y = d->pos.y;
    StageCleared = 1;
    MhMissileExec(rocket);
    EXPECT_EQ(d->pos.y, y);
    StageCleared = 0;
    MhMissileExec(rocket);
    EXPECT_GT(d->pos.y, y);
}
} // namespace

// ---- Harbour objects ------------------------------------------------------------------------------

namespace {
class Stage10Objects_ : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0, 0, 0}, "MSBRILONG"},
                            {0, {0, 0, 0}, {-200.0f, -20.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, "MHCONT"},
                            {0, {0, 0, 0}, {200.0f, -20.0f, 0.0f}, {0, 0, 0}, "STOPPER"},
                            {0, {0, 0, 0}, {0.0f, -20.0f, -200.0f}, {0, 0, 0}, "BOAB"},
                            {0, {0, 0, 0}, {100.0f, 100.0f, -100.0f}, {100.0f, 50.0f, 100.0f}, "KAMOME"},
                            {0, {0x1FF, 0, 0}, {-100.0f, 100.0f, -100.0f}, {100.0f, 50.0f, 100.0f}, "KAMOME"},
                            {0, {1, 0, 0}, {-100.0f, -20.0f, 100.0f}, {0, 0, 0}, "BOARD"},
                            {0, {0, 0, 0}, {100.0f, -20.0f, 100.0f}, {40.0f, 0, 0}, "BCOL"}};
    }
    // The player's first shape centre put at point (the player's position follows).
    static void PutShapeAt(const KZS_VECTOR& point) {
        TaskData1* p = PlayerData1Tbl[0];
        KZS_VECTOR c;
        ColliShapeWorldCenter(p, &p->colli->shapes[0], &c);
        const KZS_VECTOR move = {point.x - c.x, point.y - c.y, point.z - c.z};
        p->pos = {p->pos.x + move.x, p->pos.y + move.y, p->pos.z + move.z};
        ColliShape& s = p->colli->shapes[0];
        if (s.attr & COLLI_ATTR_WORLD) s.centre = point; // the player's exec keeps it in the world
    }
    static bool FloorOn(const Task* t) {
        return (t->data1->status & 0x100) != 0;
    }
};
} // namespace

TEST_F(Stage10Objects_, FloorsAreOnOnlyWithAPlayerWithinTheirReach) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* bridge = TaskFindByName("MSBRILONG");
    Task* cont = TaskFindByName("MHCONT");
    Task* stopper = TaskFindByName("STOPPER");
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(cont, nullptr);
    ASSERT_NE(stopper, nullptr);
    ASSERT_EQ(stopper->exec, DynFloorNearExec);
    ASSERT_EQ(MhMissileTask, nullptr);
    // The bridge's floor is the data module's walkway template.
    const auto* walkway = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg10_cl_msbrilong"));
    ASSERT_NE(walkway, nullptr);
    ASSERT_NE(reinterpret_cast<const MhBridgeWork*>(bridge->work64), nullptr);
    EXPECT_EQ(reinterpret_cast<const MhBridgeWork*>(bridge->work64)->node.model, walkway->model);
    const MhContWork* cw = MhContWorkOf(cont);
    ASSERT_NE(cw, nullptr);
    // Reach = bounding radius + 50 (bridge), + 5 (container, around its moved centre), + 15
    // (static floor); the sphere test is strict.
    struct Case {
        Task* task;
        KZS_VECTOR centre;
        f32 reach;
    } cases[] = {{bridge, {0.0f, -5.25f, 420.0f}, 242.66f + 50.0f},
                 {cont, {-200.0f, -8.25f, 0.0f}, 16.44f + 5.0f},
                 {stopper, {199.9f, -14.5f, 0.0f}, 18.93f + 15.0f}};
    for (const Case& c : cases) {
        const f32 dz = c.task == cont ? cw->offset.z : 0.0f;
        for (const f32 d : {c.reach - 0.05f, c.reach + 0.05f}) {
            PutShapeAt({c.centre.x + d, c.centre.y, c.centre.z + dz});
            c.task->exec(c.task);
            EXPECT_EQ(FloorOn(c.task), d < c.reach) << c.task->name << " " << d;
        }
    }
    // Without a rocket in the stage the bridge never vanishes; the container of half travel 5
    // reaches its ends without a sound.
    bool heard = false;
    for (int i = 0; i < 200; i++) {
        Frame();
        for (SeId id = 0; id < 3; id++)
            heard = heard || SeFind(cont->data1, id) >= 0;
    }
    EXPECT_FALSE(heard);
    EXPECT_EQ(cont->data1->action, MH_CONT_OUT2); // it has been to both ends
    EXPECT_FALSE(MhGantryGone());
    PutShapeAt({0.0f, -5.25f, 420.0f});
    MhBridgeExec(bridge);
    EXPECT_TRUE(FloorOn(bridge));
}

TEST_F(Stage10Objects_, TheBoardBreaksOnceAndStaysBrokenAcrossItsRespawn) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* boab = TaskFindByName("BOAB");
    ASSERT_NE(boab, nullptr);
    ASSERT_EQ(boab->exec, MhBoabExec);
    SetStatus* st = boab->setStatus;
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(boab->data1->action, 0);
    EXPECT_EQ(boab->data1->colli->shapes[0].a, 25.0f);
    const u8 spawns = st->spawnCount;
    boab->data1->colli->flags |= COLLI_HIT;
    MhBoabExec(boab);
    EXPECT_EQ(boab->data1->action, 1);
    EXPECT_EQ(boab->exec, TaskRelease);
    Frame();
    EXPECT_EQ(st->userByte, 1);
    // Made again from its placement: broken, with the larger shape and nothing drawn.
    ASSERT_GE(Until(30, [&] { return st->spawnCount != spawns && st->task; }), 0);
    Task* again = st->task;
    ASSERT_NE(again->data1, nullptr);
    EXPECT_EQ(again->data1->action, 1);
    EXPECT_EQ(again->data1->colli->shapes[0].a, 55.0f);
}

TEST_F(Stage10Objects_, FlocksBoardsAndTheEventTrigger) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    // Bird count: the low byte of rotation x plus one.
    s32 counts[2] = {0, 0}, n = 0;
    for (s32 i = 0; i < SetStatusCount && n < 2; i++) {
        Task* t = SetStatusTask(i);
        if (t && t->exec == GullFlockExec) counts[n++] = reinterpret_cast<GullFlockWork*>(t->work64)->count;
    }
    ASSERT_EQ(n, 2);
    EXPECT_EQ(counts[0] + counts[1], 1 + 256);
    // A placement whose box half sizes are not numbers flies in a box of none: every bird keeps a
    // place, a target and a heading that are numbers.
    Task* damaged = TaskSpawn(TASK_DATA1, 2, GullFlockCreate, "KAMOME");
    ASSERT_NE(damaged, nullptr);
    damaged->data1->pos = PlayerData1Tbl[0]->pos;
    damaged->data1->ang[0] = 3;
    damaged->data1->scale = {std::nanf(""), INFINITY, -INFINITY};
    for (int i = 0; i < 4; i++)
        Frame();
    ASSERT_EQ(damaged->exec, GullFlockExec);
    const GullFlockWork* fw = reinterpret_cast<GullFlockWork*>(damaged->work64);
    ASSERT_EQ(fw->count, 4);
    for (s32 i = 0; i < fw->count; i++) {
        const GullBird& b = fw->birds[i];
        for (f32 v : {b.pos.x, b.pos.y, b.pos.z, b.target.x, b.target.y, b.target.z, b.velocity.x, b.velocity.z})
            EXPECT_TRUE(std::isfinite(v)) << "bird " << i;
        EXPECT_LE(std::abs(b.yaw), 0x8000) << "bird " << i;
        EXPECT_LE(std::abs(b.bank), GULL_TURN_LIMIT) << "bird " << i;
    }
    damaged->exec = TaskRelease;

    // The board of player 2 (rotation x bit 0) does nothing without that player.
    Task* board = TaskFindByName("BOARD");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->exec, BoardFollowExec);
    EXPECT_EQ(board->disp, MhBoardDisplay);
    EXPECT_EQ(board->data1->index, 1);
    const KZS_VECTOR at = board->data1->pos;
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(board->data1->action, BOARD_RESTING);
    EXPECT_EQ(board->data1->pos.y, at.y);

    // A trigger without bit 0 only stands its player up, once; it never ends a rocket event.
    Task* bcol = TaskFindByName("BCOL");
    ASSERT_NE(bcol, nullptr);
    EXPECT_EQ(bcol->exec, MhBcolExec);
    PutShapeAt({100.0f, -10.0f, 100.0f});
    MhBcolExec(bcol);
    EXPECT_EQ(bcol->data1->action, 1);
    EXPECT_NE(bcol->exec, TaskRelease);
    // With bit 0 and a rocket about: the rocket goes to its music state once.
    Task fake{};
    TaskData1 fd{};
    fake.data1 = &fd;
    fd.action = MH_MISSILE_RIDE;
    fd.timer = 77;
    MhMissileTask = &fake;
    bcol->data1->action = 0;
    bcol->data1->ang[0] = 1;
    MhBcolExec(bcol);
    EXPECT_EQ(fd.action, MH_MISSILE_MUSIC);
    EXPECT_EQ(fd.timer, 0);
    fd.timer = 5;
    MhBcolExec(bcol); // gone for good: nothing again
    EXPECT_EQ(fd.timer, 5);
    MhMissileTask = nullptr;
}

TEST(GullSteer, TurnsAtMostFiftyDegreesAndBanksByTheLimit) {
    struct Case {
        KZS_VECTOR target;
        s32 bank;
    } cases[] = {{{100.0f, 0.0f, 0.0f}, -GULL_TURN_LIMIT}, // 90 degrees to the right of +z
                 {{-100.0f, 0.0f, 0.0f}, GULL_TURN_LIMIT},
                 {{0.0f, 0.0f, 100.0f}, 0}};
    for (const Case& c : cases) {
        GullBird b{};
        b.velocity = {0.0f, 0.0f, 1.0f};
        b.target = c.target;
        b.speed = 0.5f;
        EXPECT_EQ(GullSteer(&b), c.bank);
        // The pull added to the velocity keeps within 50 degrees of the old heading.
        const f32 dx = b.velocity.x, dz = b.velocity.z - 1.0f;
        const f32 turn = std::fabs(std::atan2(dx, dz)) * 10430.38f;
        EXPECT_LE(turn, (f32)GULL_TURN_LIMIT + 2.0f);
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 0.5f, 0.01f);
    }
}

TEST_F(Stage10Objects_, TheCloudColumnStreamsDownAndWraps) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* owner = nullptr;
    const KZS_VECTOR at = {50.0f, 0.0f, -50.0f};
    Task* cloud = MhCloudCreate(&at, &owner);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(owner, cloud);
    EXPECT_STREQ(cloud->name, "CloudExec");
    MhCloudWork* w = reinterpret_cast<MhCloudWork*>(cloud->work64);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sheetCount, 16);
    EXPECT_EQ(w->puffCount, 80);
    EXPECT_EQ(cloud->data1->pos.y, 2180.0f); // the camera is far below
    EXPECT_EQ(cloud->data1->pos.x, 50.0f);
    w->sheets[0].y = -2495.0f;
    w->sheets[1].y = 2480.0f; // coming down through the top fade
    w->puffs[0] = {0.0f, 40.0f, 0.0f, 0x10ffffffu, 100.0f, 60.0f, 0.5f};
    CloudExec(cloud);
    EXPECT_EQ(w->sheets[0].y, 2500.0f);
    EXPECT_EQ(w->sheets[0].colour, 0x00ffffffu);
    EXPECT_EQ(w->sheets[1].colour, ((u32)(s32)(64.0f * (1.0f - 170.0f / 200.0f)) << 24) | 0xffffffu);
    EXPECT_GE(w->puffs[0].y, 2480.0f); // respawned at the top
    EXPECT_EQ(w->puffs[0].fade, 0.0f);
    EXPECT_EQ(cloud->data1->timer, 3);
    for (int i = 0; i < 90; i++)
        CloudExec(cloud);
    EXPECT_EQ(cloud->data1->timer, 255);
    TaskRelease(cloud);
    EXPECT_EQ(owner, nullptr);
}

// The missile asks for its cloud layer on every frame of the high flight until it has one: a
// layer without memory for its records is said rate-limited, not on every try.
TEST_F(Stage10Objects_, ACloudLayerWithoutMemoryIsSaidOnce) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    Task* owner = nullptr;
    const KZS_VECTOR at = {50.0f, 0.0f, -50.0f};
    constexpr s32 kTries = 10;
    plat::DebugCaptureStart();
    {
        MemoryProbe probe;
        for (s32 i = 0; i < kTries; i++) {
            probe.failAfter(2); // the task and its common record, not the layer's records
            EXPECT_EQ(MhCloudCreate(&at, &owner), nullptr);
        }
        probe.failAfter(-1);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(owner, nullptr);
    const size_t said = Occurrences(log, "CloudExec: no memory");
    EXPECT_GE(said, 1u);
    EXPECT_LT(said, (size_t)kTries / 2);
}

// Every kind of the stage's own rows placed once: each is made, installs its routines and runs
// and draws for a while beside the others.
namespace {
class Stage10AllKinds : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.setObjects.clear();
        for (u32 i = 62; i < (u32)Stage10Objects.count; i++) {
            const f32 x = -300.0f + 20.0f * (f32)(i - 62);
            stage.setObjects.push_back({0, {0, 0, 0}, {x, -20.0f, 150.0f}, {10.0f, 1.0f, 10.0f}, Stage10Objects.entries[i].name});
        }
    }
};
} // namespace

TEST_F(Stage10AllKinds, EveryOwnKindIsMadeAndRuns) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    for (int i = 0; i < 60; i++)
        Frame();
    const char* const kinds[] = {"MHMISSILE", "MHCONT",  "MHCONTB",   "MSBRILONG", "MSBRISHORT", "MSBRIMINI", "MSBRISLOPE",
                                 "MHSLIDER",  "COVER",   "RADER",     "SIGNAL",    "CBRI",       "DAMMY",     "BCOL",
                                 "MHCONT0",   "BOAB",    "STOPPER",   "PIC",       "TRUCK",      "NET",       "KAMOME",
                                 "MHCONT_F",  "SIGNAL_F", "MHCONT0_F", "ISLAND",   "TANK",       "BOARD",     "G LIGHT SW"};
    for (const char* k : kinds) {
        const Task* t = TaskFindByName(k);
        ASSERT_NE(t, nullptr) << k;
        const SetObjListEntry* row = nullptr;
        for (u32 i = 0; i < (u32)Stage10Objects.count; i++)
            if (std::strcmp(Stage10Objects.entries[i].name, k) == 0) row = &Stage10Objects.entries[i];
        ASSERT_NE(row, nullptr) << k;
        EXPECT_NE(t->exec, row->create) << k; // its own routines are in
    }
    EXPECT_NE(TaskFindByName("ObjectGlobalLightManager"), nullptr);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(MhMissileTask, nullptr);
}

namespace {
// A truck whose top speed (scale y) is beyond any wheel step, and one whose speed is not a
// number: the wheels of both stay a defined 16-bit angle.
class Stage10Truck : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.setObjects = {{0, {0, 0, 0}, {-100.0f, -20.0f, 0.0f}, {50.0f, 3.0e38f, 0.0f}, "TRUCK"},
                            {0, {0, 0, 0}, {100.0f, -20.0f, 0.0f}, {50.0f, std::nanf(""), 0.0f}, "TRUCK"}};
    }
};
} // namespace

TEST_F(Stage10Truck, AnOutOfRangeTopSpeedKeepsTheWheelAngleDefined) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    const std::vector<Task*> trucks = TaskRingLive(TaskLevelHeads[2], "TRUCK");
    ASSERT_EQ(trucks.size(), 2u);
    for (int i = 0; i < 3; i++)
        Frame();
    for (const Task* t : trucks) {
        const MhContWork* w = MhContWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_GE(w->wheel, 0);
        EXPECT_LE(w->wheel, 0xFFFF);
    }
}

namespace {
// Each sliding kind with a top speed (scale y) of -0.1 (nothing), -3 and no number.
class Stage10Slides : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 10;
        stage.objectList = &Stage10Objects;
        stage.setObjects.clear();
        const char* const kinds[] = {"MHCONT", "MHCONTB", "MHCONT0", "TRUCK"};
        const f32 tops[] = {-0.1f, -3.0f, std::nanf("")};
        for (s32 k = 0; k < 4; k++)
            for (s32 t = 0; t < 3; t++)
                stage.setObjects.push_back({0, {0, 0, 0}, {-150.0f + 100.0f * k, -20.0f, 100.0f + 60.0f * t}, {0.5f, tops[t], 0.0f}, kinds[k]});
    }
};
} // namespace

// From the middle of its track every sliding kind reaches its end: at least 0.01 a frame, a top
// speed of no number read as 0 (so 0.1).
TEST_F(Stage10Slides, ATopSpeedOfNothingOrNoNumberStillReachesTheEnd) {
    ASSERT_TRUE(StartAndPlay(10, 0, 0));
    std::vector<Task*> slides;
    for (const char* k : {"MHCONT", "MHCONTB", "MHCONT0", "TRUCK"})
        for (Task* t : TaskRingLive(TaskLevelHeads[2], k))
            slides.push_back(t);
    ASSERT_EQ(slides.size(), 12u);
    for (Task* t : slides) {
        ASSERT_NE(MhContWorkOf(t), nullptr);
        MhContWorkOf(t)->offset = {0.0f, 0.0f, 0.0f};
        t->data1->action = MH_CONT_OUT;
        t->data1->timer = 0;
        t->userWord = 0; // speed 0.0
    }
    std::vector<s32> arrived(slides.size(), 0);
    for (s32 f = 1; f <= 80; f++) {
        Frame();
        for (size_t i = 0; i < slides.size(); i++) {
            const KZS_VECTOR& o = MhContWorkOf(slides[i])->offset;
            if (!arrived[i] && o.x + o.z == 0.5f) arrived[i] = f;
        }
    }
    for (size_t i = 0; i < slides.size(); i++) {
        // Ten frames of ramp to the top speed, then 0.01 a frame: 55 frames; to 0.1: 10 frames.
        const bool noNumber = std::isnan(slides[i]->data1->scale.y);
        EXPECT_NEAR(arrived[i], noNumber ? 10 : 55, 2) << i;
    }
}
