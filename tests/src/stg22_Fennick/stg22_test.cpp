// Stage 22, the machine world whose gravity turns: the gravity helpers, the switch's new gravity,
// the kill volumes and the shadow face; then the stage through the program's own path (direct
// start, game-mode machine, stage frame loop): a pulled gravity switch turns gravity, and the
// stage's objects answer the new gravity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <limits>
#include <vector>

#include "engine/render_resources.h"
#include "platform/recording_gpu.h"
#include "port/render_glue.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player_miss.h"
#include "src/stage_play.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg22_Fennick/o_cg_contwood.h"
#include "src/stg22_Fennick/o_cg_glind.h"
#include "src/stg22_Fennick/o_cg_gsw.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/o_modmod.h"
#include "src/OBJECT/o_ring.h"
#include "src/stg22_Fennick/o_cg_ori.h"
#include "tests/support/scripted_random.h"
#include "src/stg22_Fennick/o_cg_shutter.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/Enemy/enemy.h"
#include "src/stg22_Fennick/o_cg_poison.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/stg22_Fennick/o_cg_lazer.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/path.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stg22_Fennick/stg22.h"
#include "src/task.h"
#include "tests/support/made_block.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

class GravityState : public ::testing::Test {
  protected:
    void TearDown() override { LandGravityReset(); }
};

TEST_F(GravityState, FacesRoomAndTheExecsAngles) {
    struct Face {
        KZS_VECTOR v;
        s32 face;
    };
    const Face faces[] = {{{0, -1, 0}, 3}, {{0, 1, 0}, 2},       {{-1, 0, 0}, 1},     {{1, 0, 0}, 0},
                          {{0, 0, 1}, 4},  {{0, 0, -1}, 5},      {{0.9f, 0, 0}, 0},   {{-0.9f, 0, 0}, 0},
                          {{0.6f, 0.6f, 0.5f}, 0}, {{0, -0.95f, -0.95f}, 5}};
    for (const Face& f : faces) EXPECT_EQ(GravityFaceOf(&f.v), f.face) << f.v.x << " " << f.v.y << " " << f.v.z;

    struct Room {
        KZS_VECTOR p;
        s32 in;
    };
    const Room rooms[] = {{{-9000, -1000, -3000}, 1}, {{-8546, -1000, -3000}, 0}, {{-10410, -1000, -3000}, 0},
                          {{-9000, -475, -3000}, 0},  {{-9000, -1441, -2293}, 1}, {{-9000, -1000, -2292}, 0}};
    for (const Room& r : rooms) EXPECT_EQ(InGravityRoom(&r.p), r.in) << r.p.x << " " << r.p.y << " " << r.p.z;

    // The exec derives the angles and face from the direction (a half turn is 32768).
    struct Exec {
        KZS_VECTOR g;
        KZS_ANGLE ax, az;
        s32 face;
    };
    const Exec execs[] = {{{0, -1, 0}, 0, 0, 3},         {{0, 1, 0}, 0, 32768, 2},   {{1, 0, 0}, 0, 16384, 0},
                          {{-1, 0, 0}, 0, -16384, 1},     {{0, 0, 1}, -16384, 0, 4}, {{0, 0, -1}, 16384, 0, 5}};
    for (const Exec& e : execs) {
        GravityDir = e.g;
        Stage22Exec(nullptr);
        EXPECT_EQ(GravityAngX, e.ax) << e.g.x << " " << e.g.y << " " << e.g.z;
        EXPECT_EQ(GravityAngZ, e.az) << e.g.x << " " << e.g.y << " " << e.g.z;
        EXPECT_EQ(GravityAxis, e.face) << e.g.x << " " << e.g.y << " " << e.g.z;
        if (ObjSetManTask) {
            TaskRelease(ObjSetManTask);
            ObjSetManTask = nullptr;
        }
    }
}

TEST_F(GravityState, ASwitchTurnsGravityOntoItsAxisOrAwayFromIt) {
    struct Case {
        KZS_VECTOR gravity, axis;
        s32 selector;
        KZS_VECTOR n;
        u8 state;
    };
    const Case cases[] = {
        {{0, -1, 0}, {0, 1, 0}, 0, {0, 1, 0}, 1},   // normal gravity inverted
        {{0, 1, 0}, {0, 1, 0}, 0, {0, -1, 0}, 0},   // and back
        {{0, -1, 0}, {0, -1, 0}, 1, {0, 1, 0}, 1},  // an axis along gravity turns it away
        {{0, -1, 0}, {0, 0, 1}, 2, {0, 0, 1}, 3},   // gravity onto a side axis
        {{0, 0, 1}, {0, 0, 1}, 2, {0, 0, -1}, 2},   //
        {{0, -1, 0}, {0.6f, 0.6f, 0.5f}, 0, {1, 0, 0}, 1}, // an axis off every main axis: face 0
    };
    for (const Case& c : cases) {
        GravityDir = c.gravity;
        u8 state = 9;
        const KZS_VECTOR n = GravitySwitchTarget(&c.axis, c.selector, &state);
        EXPECT_EQ(n.x, c.n.x);
        EXPECT_EQ(n.y, c.n.y);
        EXPECT_EQ(n.z, c.n.z);
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(GravityState, KillVolumesAndTheShadowFace) {
    struct Case {
        KZS_VECTOR p, gravity;
        s32 row;
    };
    const Case cases[] = {
        {{-9230, -1470, -2904}, {0, -1, 0}, 4},  // 10 below the floor volume's top
        {{-9230, -1455, -2904}, {0, -1, 0}, -1}, // above it
        {{-9230 - 1401, -1470, -2904}, {0, -1, 0}, -1},
        {{-9230 + 699, -1470, -2904}, {0, -1, 0}, 4},
        {{-9230 - 701, -1475, -2904}, {0, -1, 0}, 29}, // past row 4's half width, inside row 29's
        {{-9230, -355, -2904}, {0, -1, 0}, -1},  // the ceiling volume counts only under turned gravity
        {{-9230, -355, -2904}, {0, 1, 0}, 5},
        {{-3830, -24, -1700}, {0, -1, 0}, 0},
        {{-9230, -910, -2260}, {0, -1, 0}, 6}, // the wall volumes (turned a quarter about x) stand
        {{-9230, -910, -2240}, {0, -1, 0}, 26}, // 30 deep on their +z side
    };
    for (const Case& c : cases) {
        GravityDir = c.gravity;
        EXPECT_EQ(Stage22KillVolumeAt(&c.p), c.row) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    struct Shadow {
        KZS_VECTOR g;
        s32 l;
    };
    const Shadow shadows[] = {{{0, -1, 0}, 2}, {{0, 1, 0}, 3}, {{1, 0, 0}, 1},
                              {{-1, 0, 0}, 0}, {{0, 0, 1}, 5}, {{0, 0, -1}, 4}, {{0.5f, 0.5f, 0.5f}, 0}};
    for (const Shadow& s : shadows) EXPECT_EQ(Stage22ShadowFace(&s.g), s.l);
    EXPECT_EQ(Stage22UvPhase(52), 0);
    EXPECT_EQ(Stage22UvPhase(53), 1);
    EXPECT_EQ(Stage22UvPhase(4 * 53 - 1), 3);
    EXPECT_EQ(Stage22UvPhase(4 * 53), 0);
    // The flip-book land: 0,1,2,3,4,4,3,2,1, each frame held two frames.
    const s32 flip[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0};
    for (s32 f = 0; f < 20; f++) EXPECT_EQ(Stage22FlipFrame(f), flip[f]) << f;
    // A clock past the top of the integers goes on in the cycle: it counts as unsigned (INT32_MIN
    // is 2^31, -1 is 2^32 - 1).
    const struct { s32 frame, f; } wrapped[] = {{INT32_MAX, 0}, {INT32_MIN, 1}, {INT32_MIN + 10, 3}, {-1, 1}};
    for (const auto& w : wrapped)
        EXPECT_EQ(Stage22FlipFrame(w.frame), w.f) << w.frame;
    // The panels: piece 3 lights first (full after 5 frames) while piece 0 fades over 10.
    struct Panel {
        s32 frame, piece;
        f32 b;
    };
    const Panel panels[] = {{0, 3, 0.0f},
                            {2, 3, 0.4f},
                            {5, 3, 1.0f},
                            {37, 3, 1.0f},
                            {0, 0, 1.0f},
                            {4, 0, 0.6f},
                            {10, 0, 0.0f},
                            {38, 2, 0.0f},
                            {39, 3, 0.9f},
                            {151, 0, 1.0f},
                            // 2^31 is frame 136 of the cycle: piece 0 lit, the others dark
                            {INT32_MIN, 0, 1.0f},
                            {INT32_MIN, 3, 0.0f},
                            {INT32_MIN, 1, 0.0f}};
    for (const Panel& p : panels) EXPECT_FLOAT_EQ(Stage22PanelBrightness(p.frame, p.piece), p.b) << p.frame << " " << p.piece;
}

// The blinking panel trees stand in the place of the main land's drawn entries of the two panel
// models (the synthetic module's first at (300, -20, -200), the second at (-300, -20, -200)), on
// the recording device: each tree's four pieces (boxes) carry their entry's translation, none the
// origin's; an entry whose centre lies 50 or more behind the eye or beyond 800 in front, one
// without the drawn flag and one of a group the screen does not see draw nothing.
TEST(Stage22Panels, TreesStandAtTheirLandEntriesWithinTheDepthRange) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0022"));
    ASSERT_NE(land, nullptr);
    ASSERT_EQ(land->count, 3);
    LandEntry& first = land->entries[1];
    const LandEntry kept = first;
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    const s32 keptMask = LandScreenMask[0];
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    // The eye 60 behind and 5 above the origin: the entries lie 260 in front (depth 60 - z).
    const struct {
        f32 centreZ;
        u32 flags, group;
        s32 screenMask;
        int firstTree; // boxes at the first entry's place
    } cases[] = {{-200.0f, LAND_DRAWN, 0, 0, 4},   {-200.0f, 0, 0, 0, 0},
                 {-200.0f, LAND_DRAWN, 0x8, 0, 0}, {-200.0f, LAND_DRAWN, 0x8, 0x18, 4},
                 {-735.0f, LAND_DRAWN, 0, 0, 4},   {-745.0f, LAND_DRAWN, 0, 0, 0},
                 {100.0f, LAND_DRAWN, 0, 0, 4},    {120.0f, LAND_DRAWN, 0, 0, 0}};
    for (const auto& c : cases) {
        first.centre.z = c.centreZ;
        first.flags = c.flags;
        first.groupMask = c.group;
        LandScreenMask[0] = c.screenMask;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        Stage22BgDraw2(&task);
        int at[2] = {0, 0}, elsewhere = 0;
        for (size_t i = before; i < fx.gpu.draws.size(); i++) {
            if (fx.gpu.draws[i].vertexCount != 34) continue;
            // The world registers are uploaded transposed: the translation is words 3, 7 and 11.
            const float* w = fx.gpu.extras[i].world;
            const bool row = std::fabs(w[7] + 25.0f) < 1e-3f && std::fabs(w[11] + 260.0f) < 1e-3f;
            if (row && std::fabs(w[3] - 300.0f) < 1e-3f)
                at[0]++;
            else if (row && std::fabs(w[3] + 300.0f) < 1e-3f)
                at[1]++;
            else
                elsewhere++;
        }
        EXPECT_EQ(at[0], c.firstTree) << c.centreZ << " " << c.flags << " " << c.group;
        EXPECT_EQ(at[1], 4) << c.centreZ;
        EXPECT_EQ(elsewhere, 0) << c.centreZ;
    }
    first = kept;
    LandScreenMask[0] = keptMask;
    CameraViewPtr[0] = keptView;
    DataLibraryUnload();
}

// Each frame the panel pass writes every piece's brightness into the material colours of its
// model in both trees (at frame 5 of the cycle piece 3 is full, pieces 1 and 2 are dark), the
// tree whose land entry is out of sight as well. The synthetic pieces' first lists are made
// one-entry material lists of another colour here.
TEST(Stage22Panels, PieceBrightnessIsWrittenIntoBothTreesMaterials) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    const char* const names[2][4] = {
        {"object_stg22_panel0_0", "object_stg22_panel0_1", "object_stg22_panel0_2", "object_stg22_panel0_3"},
        {"object_stg22_panel1_0", "object_stg22_panel1_1", "object_stg22_panel1_2", "object_stg22_panel1_3"}};
    u32* colours[2][4] = {};
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 4; k++) {
            const auto* node = static_cast<const KZS_OBJECT*>(GetDataExport(names[t][k]));
            ASSERT_NE(node, nullptr) << names[t][k];
            const auto* model = static_cast<const KZS_CHUNK_MODEL*>(node->model);
            ASSERT_NE(model, nullptr) << names[t][k];
            auto* chunk = static_cast<u32*>(model->vertexChunks);
            ASSERT_NE(chunk, nullptr) << names[t][k];
            ASSERT_GE(chunk[0] >> 16, 8u) << names[t][k]; // room for the material list below
            const u32 list[7] = {35u | (5u << 16), 1u << 16, 0, 0, 0, 0x12345678u, 0xFFu};
            for (int w = 0; w < 7; w++) chunk[w] = list[w];
            colours[t][k] = &chunk[5];
        }
    const s32 keptFrame = GameFrameCount;
    GameFrameCount = 5;
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    kzInitMatrixStack();
    Stage22BgDraw2(&task);
    const u32 want[4] = {0, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu}; // piece 0 half lit: not checked
    for (int t = 0; t < 2; t++)
        for (int k = 1; k < 4; k++) EXPECT_EQ(*colours[t][k], want[k]) << names[t][k];
    GameFrameCount = keptFrame;
    DataLibraryUnload();
}

// The curtain's core and shell both turn by the curtain node's own angles (here a quarter turn
// about z: the x axis is drawn along y), the spinning core as the shell.
TEST(Stage22Curtain, CoreAndShellTurnByTheCurtainNodesAngles) {
    GpuFixture fx;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* tree = static_cast<KZS_OBJECT*>(GetDataExport("object_stg22_poison_shell"));
    ASSERT_NE(tree, nullptr);
    const KZS_OBJECT kept = *tree;
    tree->ang[0] = tree->ang[1] = 0;
    tree->ang[2] = 0x4000;
    tree->evalFlags &= ~(u32)KZOBJ_NO_ROTATE;
    const s32 keptFrame = GameFrameCount;
    GameFrameCount = 0;
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    for (TaskRoutine pass : {stg22::PoisonDraw, stg22::PoisonShellDraw}) {
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        pass(&task);
        ASSERT_GT(fx.gpu.draws.size(), before);
        for (size_t i = before; i < fx.gpu.draws.size(); i++) {
            // The world registers are uploaded transposed: the x axis is words 0, 4 and 8.
            const float* w = fx.gpu.extras[i].world;
            EXPECT_NEAR(w[0], 0.0f, 1e-4f) << i;
            EXPECT_NEAR(std::fabs(w[4]), 1.0f, 1e-4f) << i;
        }
    }
    *tree = kept;
    GameFrameCount = keptFrame;
    DataLibraryUnload();
}

// The land's debug view draws the 38 kill volumes with the data module's unit model (a box,
// 34 vertices), in row order, each under its volume's matrix: at the volume's place, its x and z
// axes scaled by the volume's x and z scale and its y axis by 1, and turned so that the middle of
// the box (15 under its top) lies in a volume that the miss test finds there. With the view off
// (as every stage load leaves it) none of them is drawn; the rest of the pass draws either way.
TEST_F(GravityState, TheDebugViewDrawsEachKillVolumeUnderItsMatrix) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    ASSERT_NE(GetDataExport("object_stg22_killvolume"), nullptr);
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    CameraCurScreen = 0;
    Task task{};
    TaskData1 data{};
    task.data1 = &data;
    GravityDir = {0.0f, 1.0f, 0.0f}; // the ceiling volume (row 5) counts too
    auto near = [](f32 a, f32 b) { return std::fabs(a - b) < 1e-2f; };
    auto length = [](f32 x, f32 y, f32 z) { return std::sqrt(x * x + y * y + z * z); };
    size_t others[2] = {0, 0};
    for (const u8 on : {1, 0}) {
        LandDebugView = on;
        kzInitMatrixStack();
        const size_t before = fx.gpu.draws.size();
        Stage22BgDraw2(&task);
        std::vector<const float*> volumes;
        for (size_t i = before; i < fx.gpu.draws.size(); i++) {
            // The world registers are uploaded transposed: the translation is words 3, 7 and 11.
            const float* w = fx.gpu.extras[i].world;
            bool atVolume = false;
            for (const KZS_OBJECT& v : Stage22KillVolumes)
                atVolume |= near(w[3], v.pos[0]) && near(w[7], v.pos[1]) && near(w[11], v.pos[2]);
            if (atVolume && fx.gpu.draws[i].vertexCount == 34)
                volumes.push_back(w);
            else
                others[on]++;
        }
        ASSERT_EQ(volumes.size(), on ? (size_t)STAGE22_KILL_VOLUMES : 0u);
        for (size_t k = 0; k < volumes.size(); k++) {
            const float* w = volumes[k];
            const KZS_OBJECT& v = Stage22KillVolumes[k];
            EXPECT_TRUE(near(w[3], v.pos[0]) && near(w[7], v.pos[1]) && near(w[11], v.pos[2])) << k;
            EXPECT_NEAR(length(w[0], w[4], w[8]), v.scale[0], 1e-2f) << k;
            EXPECT_NEAR(length(w[1], w[5], w[9]), 1.0f, 1e-4f) << k;
            EXPECT_NEAR(length(w[2], w[6], w[10]), v.scale[2], 1e-2f) << k;
            const KZS_VECTOR middle = {w[3] - 15.0f * w[1], w[7] - 15.0f * w[5], w[11] - 15.0f * w[9]};
            EXPECT_GE(Stage22KillVolumeAt(&middle), 0) << k;
        }
    }
    EXPECT_EQ(others[1], others[0]);
    LandDebugView = 0;
    CameraViewPtr[0] = keptView;
    DataLibraryUnload();
}

// The gravity shadow: 32 fan triangles of the shadow list's texture (1 inside the box near the
// start, 0 elsewhere), repeating across the disc, under the disc's matrix (the camera's, then
// the floor point plus the gravity direction). The list's two pictures are device textures of
// the test; the last bind before the disc left its stage clamped.
TEST_F(GravityState, TheShadowDiscDrawsTheShadowTextureRepeatingUnderItsMatrix) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg22_shadow"));
    ASSERT_NE(list, nullptr);
    std::vector<KZS_TEXTURE_NAME> entries(2);
    KZS_TEXTURE_SURFACE surfaces[2] = {};
    KZS_TEXTURE_SLOT slots[2] = {};
    for (int k = 0; k < 2; k++) {
        surfaces[k].id = 900 + k;
        surfaces[k].deviceTexture = TextureCreate(4, 4, 0, 0);
        ASSERT_NE(surfaces[k].deviceTexture, nullptr);
        slots[k].surface = &surfaces[k];
        entries[k].slot = &slots[k];
    }
    const KZS_TEXTURE_LIST kept = *list;
    const MadeBlock made(entries.data(), (u32)(entries.size() * sizeof(KZS_TEXTURE_NAME)));
    *list = {entries.data(), 2};
    CameraView view{};
    CameraView* keptView = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    TaskData1 player{};
    TaskData1* keptPlayer = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player;
    GravityDir = {0.0f, -1.0f, 0.0f};
    const struct Case {
        KZS_VECTOR pos;
        int texture;
    } cases[] = {{{-3800.0f, 100.0f, -1300.0f}, 1}, {{10.0f, 20.0f, 30.0f}, 0}};
    for (const Case& c : cases) {
        Task task{};
        TaskData1 data{};
        data.scale.x = 1.0f;
        task.data1 = &data;
        GravityShadeWork shade = {c.pos, 2, 0, 0, c.pos.y - 4.0f};
        SlotSet(task.userWord, &shade);
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        if (kzCurrentTexState) kzCurrentTexState->attribute |= KZATTR_U_CLAMP | KZATTR_V_CLAMP;
        const size_t before = fx.gpu.draws.size();
        Stage22BgDraw2(&task);
        std::vector<size_t> disc;
        for (size_t i = before; i < fx.gpu.draws.size(); i++)
            if (fx.gpu.draws[i].vertexCount == 3) disc.push_back(i);
        ASSERT_EQ(disc.size(), 32u) << c.texture;
        for (size_t i : disc) {
            const plat::GpuDrawRecord& d = fx.gpu.draws[i];
            EXPECT_FLOAT_EQ(d.layerCodes[0], 0.0f) << i; // the pixel program reads stage 0
            EXPECT_EQ(d.textures[0], surfaces[c.texture].deviceTexture->handle) << i;
            const float* w = fx.gpu.extras[i].world;
            EXPECT_NEAR(w[3], c.pos.x, 1e-2f) << i;
            EXPECT_NEAR(w[7], c.pos.y - 4.0f - 1.0f - 5.0f, 1e-2f) << i;
            EXPECT_NEAR(w[11], c.pos.z - 60.0f, 1e-2f) << i;
        }
        EXPECT_EQ(fx.gpu.samplerStates[0][(int)plat::GpuSamplerState::AddressU], (uint32_t)plat::GpuAddressWrap);
        EXPECT_EQ(fx.gpu.samplerStates[0][(int)plat::GpuSamplerState::AddressV], (uint32_t)plat::GpuAddressWrap);
        // The texture state's own addressing is left as it was.
        EXPECT_TRUE(kzCurrentTexState->attribute & KZATTR_U_CLAMP);
        kzCurrentTexState->attribute &= ~(KZATTR_U_CLAMP | KZATTR_V_CLAMP);
    }
    *list = kept;
    for (KZS_TEXTURE_SURFACE& s : surfaces)
        TextureDelete(s.deviceTexture);
    PlayerData1Tbl[0] = keptPlayer;
    CameraViewPtr[0] = keptView;
    DataLibraryUnload();
}

TEST(GravityBoxes, RangeEndsBouncesAndContents) {
    struct Step {
        f32 pos, vel, start, e;
        f32 wantPos, wantVel;
        bool thump;
    };
    const Step steps[] = {
        {131.0f, 2.5f, 10.0f, 120.0f, 130.0f, -0.25f, true},  // the far end, fast: a thump
        {131.0f, 1.9f, 10.0f, 120.0f, 130.0f, -0.19f, false}, // slow: only the bounce
        {5.0f, -2.1f, 10.0f, 120.0f, 10.0f, 0.21f, true},     // the start end
        {-115.0f, -3.0f, 10.0f, -120.0f, -110.0f, 0.3f, true}, // a range on the negative side
        {12.0f, 3.0f, 10.0f, -120.0f, 10.0f, -0.3f, true},
        {60.0f, 3.0f, 10.0f, 120.0f, 60.0f, 3.0f, false},     // inside: untouched
        {10.5f, 0.5f, 10.0f, 0.0f, 10.0f, -0.05f, false},     // no extent: pressed to the start
    };
    for (const Step& c : steps) {
        f32 pos = c.pos, vel = c.vel;
        EXPECT_EQ(GravityBoxAxisStep(&pos, &vel, c.start, c.e, 0.1f), c.thump) << c.pos << " " << c.vel;
        EXPECT_FLOAT_EQ(pos, c.wantPos);
        EXPECT_FLOAT_EQ(vel, c.wantVel);
    }
    // From rest, the speed first passes 2 after 44 to 47 frames.
    struct Fall {
        s32 kind, frames;
    };
    for (const Fall& f : {Fall{GBOX_IRON, 44}, Fall{GBOX_SOLID, 45}, Fall{GBOX_WOOD, 47}}) {
        f32 v = 0.0f;
        s32 n = 0;
        while (v <= 2.0f) {
            v = v * 0.99f + GravityBoxGain(f.kind);
            n++;
        }
        EXPECT_EQ(n, f.frames) << f.kind;
    }
    struct Animal {
        u8 contents;
        f32 r;
        bool out;
        s32 kind;
    };
    const Animal animals[] = {{0x35, 0.02f, true, 2}, {0x35, 0.03f, false, 2}, {0xA0, 0.99f, true, 0},
                              {0xF4, 0.99f, true, 1}, {0x05, 0.0f, false, 2}};
    for (const Animal& a : animals) {
        s32 kind = -1;
        EXPECT_EQ(GravityBoxAnimal(a.contents, a.r, &kind), a.out) << (int)a.contents << " " << a.r;
        EXPECT_EQ(kind, a.kind);
    }
}

TEST(TubePaths, ExtendedPointsAndWalks) {
    const KZS_VECTOR line[4] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    struct Ext {
        s32 i, n;
        const KZS_VECTOR* pts;
        KZS_VECTOR want;
        s32 beyond;
    };
    const KZS_VECTOR same[3] = {{5, 5, 5}, {6, 6, 6}, {5, 5, 5}}; // points 0 and 2 coincide
    const Ext ext[] = {
        {2, 4, line, {20, 0, 0}, 0},    {6, 4, line, {330, 0, 0}, 1}, // n + 2: 300 beyond the end
        {4, 4, line, {130, 0, 0}, 1},   {-1, 4, line, {-100, 0, 0}, 1},
        {-3, 4, line, {-300, 0, 0}, 1}, {5, 2, line, {10, 0, 0}, 1}, // fewer than three: the end
        {-2, 2, line, {0, 0, 0}, 1},    {4, 3, same, {5, 5, 5}, 1},  // coinciding: the end
        {-1, 3, same, {5, 5, 5}, 1},    {0, 0, line, {0, 0, 0}, 1},
    };
    for (const Ext& e : ext) {
        KZS_VECTOR out = {9, 9, 9};
        EXPECT_EQ(PathPointExtended(e.i, e.n, e.pts, &out), e.beyond) << e.i << " " << e.n;
        EXPECT_FLOAT_EQ(out.x, e.want.x) << e.i << " " << e.n;
        EXPECT_FLOAT_EQ(out.y, e.want.y) << e.i << " " << e.n;
        EXPECT_FLOAT_EQ(out.z, e.want.z) << e.i << " " << e.n;
    }

    PathPoint0 pts[4] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 0}}, {{30, 0, 0}}}; // a zero-length middle
    const PathData path = {0, 4, 30.0f, pts, nullptr};
    struct Walk {
        s32 s;
        f32 t, d;
        s32 wantS;
        f32 wantT, x;
        s32 beyond;
    };
    const Walk walks[] = {
        {0, 0.0f, 4.0f, 0, 0.4f, 4.0f, 0},     {0, 0.5f, 7.0f, 2, 0.1f, 12.0f, 0}, // across the empty one
        {0, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0},     {1, 0.0f, 0.0f, 1, 0.0f, 10.0f, 0}, // no length: its start
        {2, 0.5f, -7.0f, 2, 0.15f, 13.0f, 0},  {2, 0.5f, -12.0f, 0, 0.8f, 8.0f, 0}, // back across it    {2, 0.0f, 25.0f, 3, 0.05f, 35.0f, 1}, // past the end
        {0, 0.2f, -3.0f, -1, 0.99f, -1.0f, 1}, // before the start
    };
    for (const Walk& w : walks) {
        s32 seg = w.s;
        f32 t = w.t;
        KZS_VECTOR p, dir;
        EXPECT_EQ(PathWalk(&path, &seg, &t, w.d, &p, &dir), w.beyond) << w.s << " " << w.t << " " << w.d;
        EXPECT_EQ(seg, w.wantS) << w.s << " " << w.t << " " << w.d;
        EXPECT_NEAR(t, w.wantT, 1e-5f) << w.s << " " << w.t << " " << w.d;
        EXPECT_NEAR(p.x, w.x, 1e-4f) << w.s << " " << w.t << " " << w.d;
    }
    // Another form is left alone.
    const PathData other = {1, 4, 30.0f, pts, nullptr};
    s32 seg = 0;
    f32 t = 0.0f;
    KZS_VECTOR p = {7, 7, 7};
    EXPECT_EQ(PathWalk(&other, &seg, &t, 5.0f, &p, nullptr), 0);
    EXPECT_EQ(p.x, 7.0f);
}

TEST(LaserFence, BeamCountAndPulse) {
    EXPECT_EQ(LaserBeamCount(0.0f), 1);
    EXPECT_EQ(LaserBeamCount(-3.0f), 1);
    EXPECT_EQ(LaserBeamCount(3.9f), 3);
    EXPECT_EQ(LaserBeamCount(100.0f), LASER_BEAMS_MAX);
    struct Pulse {
        s32 f;
        f32 w;
        bool stop;
        f32 s, e;
    };
    const Pulse pulses[] = {
        {1, 30.0f, false, -30.0f, -30.0f},  // odd frames: centre 5f mod 4w - 2w, half w - 10 (here off the beam)
        {13, 30.0f, false, -15.0f, 25.0f},
        {2, 30.0f, false, -8.0f, 28.0f},         // even frames: shifted half a period, half w - 12
        {7, 30.0f, true, 30.0f, 30.0f}, // time stop: an empty segment at the end
        // A fence so long that its period 4w is cut to 2^31 - 1: half of it plus 10 is the
        // centre's place, 2^30 + 9 (1073741824 in floats) - 2w.
        {2, 1e9f, false, -1e9f, 73741824.0f},
    };
    for (const Pulse& p : pulses) {
        f32 s = 0, e = 0;
        LaserPulse(p.f, p.w, p.stop, &s, &e);
        EXPECT_FLOAT_EQ(s, p.s) << p.f;
        EXPECT_FLOAT_EQ(e, p.e) << p.f;
    }
}

TEST_F(GravityState, RailPathsAreBuiltForTheGravityOfTheirSpawn) {
    struct Case {
        KZS_VECTOR g;
        KZS_VECTOR first, last;
        s16 angX, angY;
    };
    const Case cases[] = {
        {{0, -1, 0}, {-20, 2, 0}, {20, 2, 0}, 0, 0},                 // normal gravity: no shift
        {{0, 1, 0}, {-20, 2, 0}, {20, 2, 0}, 0, 0},                  // inverted: template angles, no shift
        {{1, 0, 0}, {-22, 0, 0}, {18, 0, 0}, 0, 16384},              // shifted 2 against gravity and 2 down
        {{0, 0, -1}, {-20, 0, 2}, {20, 0, 2}, 16384, 0},
    };
    for (const Case& c : cases) {
        GravityTurn(&c.g);
        const KZS_VECTOR at = {0, 0, 0};
        PathData* path = RailPathBuild(&at, 0, 2.0f);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->form, 1);
        EXPECT_EQ(path->count, 2);
        EXPECT_FLOAT_EQ(path->length, 40.0f);
        const auto* pts = static_cast<const PathPoint1*>(path->points);
        EXPECT_FLOAT_EQ(pts[0].segLen, 40.0f);
        EXPECT_NEAR(pts[0].pos.x, c.first.x, 1e-4f) << c.g.x << c.g.y << c.g.z;
        EXPECT_NEAR(pts[0].pos.y, c.first.y, 1e-4f) << c.g.x << c.g.y << c.g.z;
        EXPECT_NEAR(pts[0].pos.z, c.first.z, 1e-4f) << c.g.x << c.g.y << c.g.z;
        EXPECT_NEAR(pts[1].pos.x, c.last.x, 1e-4f) << c.g.x << c.g.y << c.g.z;
        EXPECT_EQ(pts[1].angX, c.angX) << c.g.x << c.g.y << c.g.z;
        EXPECT_EQ(pts[1].angY, c.angY) << c.g.x << c.g.y << c.g.z;
        PathRecordFree(path, __FILE__, __LINE__, __LINE__);
    }
}

TEST(Decorations, DitchCapsuleAndLampTables) {
    // A DITCH offset from 0 going down: 0, -9.4 ... -47, back up from -37.6 to 0, then -9.4 again.
    const f32 seq[] = {-9.4f, -18.8f, -28.2f, -37.6f, -47.0f, -37.6f, -28.2f, -18.8f, -9.4f, 0.0f, -9.4f};
    f32 v = 0.0f;
    bool up = false;
    for (f32 want : seq) {
        v = DitchStep(v, &up);
        EXPECT_NEAR(v, want, 1e-4f);
    }
    EXPECT_FALSE(up);
    struct Capsule {
        s32 frame;
        f32 period, a, b;
    };
    // A clock past the top of the integers counts as unsigned: -1 is 2^32 - 1, frame 15 of 40.
    const Capsule caps[] = {{0, 0.0f, 0, 0},
                            {7, -5.0f, 0, 0},
                            {10, 40.0f, 45.0f, 135.0f},
                            {35, 40.0f, 157.5f, 67.5f},
                            {-1, 40.0f, 67.5f, 85.5f}};
    for (const Capsule& c : caps) {
        f32 a, b;
        CapsuleHeights(c.frame, c.period, &a, &b);
        EXPECT_FLOAT_EQ(a, c.a) << c.frame << " " << c.period;
        EXPECT_FLOAT_EQ(b, c.b) << c.frame << " " << c.period;
    }
    EXPECT_EQ(LightBcdeKind(7.0f), 3);
    EXPECT_EQ(LightBcdeKind(-1.0f), 0);
    EXPECT_EQ(LightBcdeKind(2.9f), 2);
    struct Lamp {
        s32 frame, c, k;
        f32 b;
    };
    // Four lamps: the last lights first, one lamp every 30 frames, fading in over 8 frames while
    // the one before fades out.
    const Lamp lamps[] = {{0, 4, 3, 0.0f},  {4, 4, 3, 0.5f},  {8, 4, 3, 1.0f},    {29, 4, 3, 1.0f},
                          {4, 4, 0, 0.5f},  {30, 4, 2, 0.0f}, {33, 4, 2, 0.375f}, {33, 4, 3, 0.625f},
                          {40, 4, 3, 0.0f}, {33, 4, 1, 0.0f}, {119, 4, 0, 1.0f},  {-1, 4, 3, 1.0f},
                          {-1, 4, 0, 0.0f}}; // -1: frame 15 of 120
    for (const Lamp& l : lamps) EXPECT_FLOAT_EQ(LampChainBrightness(l.frame, l.c, l.k), l.b) << l.frame << " " << l.k;
}

TEST(Stage22Tables, EveryRowOfTheObjectListIsWired) {
    ASSERT_EQ(Stage22Objects.count, 79);
    for (s32 i = 0; i < 79; i++) {
        const SetObjListEntry& e = Stage22Objects.entries[i];
        EXPECT_NE(e.create, nullptr) << i;
        EXPECT_NE(e.create, ObjectDeleteOutOfRange) << i << " " << e.name;
        EXPECT_EQ(e.level, 2) << i;
    }
    struct Row {
        s32 i;
        const char* name;
        TaskRoutine create;
    };
    const Row rows[] = {{0, "RING   ", nullptr},
                        {19, "CGWOOD", stg22::ContWoodCreate},
                        {58, "SWDRNGC", SwRingCircleCreate},
                        {59, "SWDRNGC", GravityRingCreate},
                        {68, "GSWITCH2", GravitySwitchCreate},
                        {75, "LAZER", stg22::LaserCreate},
                        {78, "EECONT", EeContCreate}};
    for (const Row& r : rows) {
        EXPECT_STREQ(Stage22Objects.entries[r.i].name, r.name) << r.i;
        if (r.create) {
            EXPECT_EQ(Stage22Objects.entries[r.i].create, r.create) << r.i;
        }
    }
    EXPECT_EQ(Stage22Objects.entries[68].subRecords, TASK_DATA1 | TASK_WORK56);
    EXPECT_EQ(Stage22Objects.entries[19].clip, 4000000.0f);
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage22Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        LandGravityReset();
    }
    void Play() {
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {22, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    // Plays stage 22 with one cage of link key 3 at (0, G, 100); the cage, or null.
    Task* PlayOneCage() {
        stage.stage = 22;
        stage.objectList = &Stage22Objects;
        stage.setObjects = {{0, {0, 0, 3}, {0.0f, G, 100.0f}, {0, 0, 0}, "ORI"}};
        Play();
        return HasFatalFailure() ? nullptr : Placed(stg22::TYPE_ORI, 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    // Puts player 1's body centre on the point.
    void CentreAt(const KZS_VECTOR& p) {
        TaskData1* d = PlayerData1Tbl[0];
        KZS_VECTOR c;
        ColliShapeWorldCenter(d, &d->colli->shapes[0], &c);
        d->pos = {p.x + d->pos.x - c.x, p.y + d->pos.y - c.y, p.z + d->pos.z - c.z};
    }
};

namespace {
// A background pass by hand: screen 0 seen from a camera at the origin, a task of its own; the
// camera the program had is given back at the end.
struct BgPass {
    CameraView view{};
    CameraView* kept = CameraViewPtr[0];
    Task task{};
    TaskData1 data{};
    BgPass() {
        CameraViewPtr[0] = &view;
        CameraCurScreen = 0;
        task.data1 = &data;
    }
    ~BgPass() { CameraViewPtr[0] = kept; }
};
} // namespace

// The pulsing land's tint wave takes each entry's phase from its centre: a centre whose phase no
// integer holds (damaged land data) gives a defined phase, and the entry is still drawn.
TEST_F(Stage22Scenario, ThePulsingLandTakesAFarCentre) {
    GpuFixture fx;
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    Play();
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0022_x"));
    ASSERT_NE(land, nullptr);
    ASSERT_NE(land->entries, nullptr);
    const LandEntry kept = land->entries[0];
    const s32 keptCount = land->count;
    BgPass pass;
    land->entries[0].centre = {3.0e12f, 0.0f, -200.0f};
    land->entries[0].radius = 1.0e13f;
    size_t drawn[2] = {0, 0};
    for (s32 count = 0; count < 2; count++) {
        land->count = count;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        Stage22BgDraw(&pass.task);
        drawn[count] = fx.gpu.draws.size() - before;
    }
    EXPECT_GT(drawn[1], drawn[0]);
    land->count = keptCount;
    land->entries[0] = kept;
}

// Each piece of the background (the flip-book and the pulsing land, the beams, the sky) draws only
// with its own texture list of the data module: without them the pass draws nothing, where it
// drew the pieces with whatever list an earlier display left current.
TEST_F(Stage22Scenario, TheBackgroundsPiecesWithoutTheirTextureListsDrawNothing) {
    GpuFixture fx;
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.dataModuleWithout = {"texlist_landtx22_uv", "texlist_landtx22_x", "texlist_stg22_beam",
                               "texlist_stg22_sky"};
    Play();
    ASSERT_NE(GetDataExport("objLandTable0022_x"), nullptr);
    BgPass pass;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
    kzSetTextureList(&other);
    const size_t before = fx.gpu.draws.size();
    Stage22BgDraw(&pass.task);
    EXPECT_EQ(fx.gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
}

// The second pass's animated pieces and the gravity shadow disc draw only with their own texture
// lists of the data module: without them the pass draws neither, where it made no list current
// and drew the pieces and the disc untextured. Piece 0 in view and a shadow to draw.
TEST_F(Stage22Scenario, TheSecondPassesPiecesAndShadowWithoutTheirTextureListsDrawNothing) {
    GpuFixture fx;
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.dataModuleWithout = {"texlist_stg22_pieces", "texlist_stg22_shadow"};
    Play();
    const auto* piece = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg22_piece00"));
    ASSERT_TRUE(piece && piece->model);
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    BgPass pass;
    pass.data.scale.x = 1.0f;
    GravityShadeWork shade = {{piece->pos[0], piece->pos[1], piece->pos[2]}, 2, 0, 0, piece->pos[1] - 4.0f};
    SlotSet(pass.task.userWord, &shade);
    const s32 keptMask = LandScreenMask[0];
    LandScreenMask[0] = 0x4; // piece 0's bit
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, -piece->pos[0], -piece->pos[1] - 5.0f, -piece->pos[2] - 60.0f);
    kzSetTextureList(&other);
    const size_t before = fx.gpu.draws.size();
    Stage22BgDraw2(&pass.task);
    EXPECT_EQ(fx.gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    LandScreenMask[0] = keptMask;
    pass.task.userWord = 0;
}

// The background archive reaches the data module's uv and x land lists (the stage's background
// model lists) by their entries' names, letter case aside; the stage's free unbinds them again.
TEST_F(Stage22Scenario, TheBackgroundArchiveBindsTheLandsUvAndXListsByName) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    // The writers name a list's one entry after the list's name without its prefix.
    const std::vector<uint8_t> archive =
        PrsEncode(TextureArchiveNamed({"landtx22_x", "sky", "LANDTX22_UV"}, 900));
    res.Put("bgtex22.PRS", std::string(archive.begin(), archive.end()));
    Play();
    auto* uv = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx22_uv"));
    auto* x = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx22_x"));
    ASSERT_NE(uv, nullptr);
    ASSERT_NE(x, nullptr);
    ASSERT_STREQ(uv->entries[0].name, "landtx22_uv");
    ASSERT_NE(uv->entries[0].slot, nullptr);
    ASSERT_NE(x->entries[0].slot, nullptr);
    EXPECT_EQ(uv->entries[0].slot->surface->id, 902);
    EXPECT_EQ(x->entries[0].slot->surface->id, 900);

    StageLeave();
    EXPECT_EQ(uv->entries[0].slot, nullptr);
    EXPECT_EQ(x->entries[0].slot, nullptr);
}

// The flip-book land draws through a one-texture window onto entry 0,1,2,3,4,4,3,2,1 of the data
// module's uv list, each held two frames (the chunk draw takes each material's own texture, so
// choosing a texture of the whole list changed nothing); a list too short for the frame gives an
// empty window.
TEST_F(Stage22Scenario, TheFlipBookLandSeesOneEntryOfItsListAtATime) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    Play();
    auto* uv = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx22_uv"));
    ASSERT_NE(uv, nullptr);
    const KZS_TEXTURE_LIST kept = *uv;
    KZS_TEXTURE_NAME frames[5] = {{"f0", 0, nullptr}, {"f1", 0, nullptr}, {"f2", 0, nullptr}, {"f3", 0, nullptr},
                                  {"f4", 0, nullptr}};
    uv->entries = frames;
    uv->count = 5;
    const s32 want[18] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 3, 3, 2, 2, 1, 1};
    for (s32 f = 0; f < 18; f++) {
        const KZS_TEXTURE_LIST* w = Stage22FlipList(f);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->count, 1u) << f;
        EXPECT_EQ(w->entries, &frames[want[f]]) << f;
    }
    uv->count = 2;
    EXPECT_EQ(Stage22FlipList(2)->entries, &frames[1]);
    EXPECT_EQ(Stage22FlipList(4)->count, 0u);
    *uv = kept;
    StageLeave();
}

TEST_F(Stage22Scenario, APulledSwitchInvertsGravityAndASecondPullRestoresIt) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    // The handle at the height of a standing hero's body centre.
    const f32 h = PlayerPhysicsTable[0].centerHeight;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + h, 40.0f}, {0, 0, 0}, "GSWITCH2"},
                        {0, {0, 0, 0}, {40.0f, G, 80.0f}, {0, 120.0f, 0}, "CGWOOD"}};
    stage.lightFile = false; // the stage's own light rows stay
    Play();
    EXPECT_EQ(CurrentMode->init, Stage22Init);
    for (const char* name : {"BgExec", "ObjSetManExec"}) EXPECT_NE(TaskFindByName(name), nullptr) << name;
    // Without a light file, the common light rows: the first for records 2 and 3, the second for
    // record 1 (the loader clears record 0 before it reads).
    for (int i : {2, 3}) EXPECT_EQ(StageLightRecords[i].ambient, 0.45f) << i;
    EXPECT_EQ(StageLightRecords[1].ambient, 0.43f);
    EXPECT_EQ(StageLightRecords[2].direction[2], 1.0f);
    // The body's three stage motions are the data module's, lent while the stage runs.
    for (const auto& [slot, name] : {std::pair<s32, const char*>{200, "motion_stg22_player200"},
                                     {201, "motion_stg22_player201"},
                                     {86, "motion_stg22_player086"}}) {
        ASSERT_NE(GetDataExport(name), nullptr) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].motion, GetDataExport(name)) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, 62) << name;
    }
    Task* sw = Placed(stg22::TYPE_GSWITCH2);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(GravityAxis, 3);

    // The gravity shadow finds the floor under player 1 and fades in.
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    ASSERT_GE(Until(60, [&] { return bg->data1->scale.x > 0.5f; }), 0);
    ASSERT_NE(Stage22ShadeOf(bg), nullptr);
    EXPECT_EQ(Stage22ShadeOf(bg)->face, 2);
    EXPECT_NEAR(Stage22ShadeOf(bg)->floor, G, 0.01f);
    Task* box = Placed(stg22::TYPE_CGWOOD);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->data1->pos.y, G); // at the gravity end of its range
    const KZS_VECTOR handle = {4.0f, G + h, 40.0f};
    for (int pull = 0; pull < 2; pull++) {
        // Away from the switch for more than 30 frames, then at its handle in the pull action.
        PlayerData1Tbl[0]->pos = {-100.0f, G, -100.0f};
        for (int f = 0; f < 32; f++) Frame();
        PlayerData1Tbl[0]->pos = {handle.x, G, handle.z};
        if (pull == 0) {
            // On the floor the pull is offered and the action button takes it.
            ASSERT_GE(Until(5, [] { return PlayerWorkTbl[0]->offerExtra == GSWITCH_ACTION; }), 0);
            pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
            ASSERT_GE(Until(5, [&] { return sw->data1->timer > 0; }), 0);
            pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        } else {
            // Under the turned gravity the hero hangs at the handle in the pull action.
            ASSERT_GE(Until(5,
                            [&] {
                                PlayerData1Tbl[0]->action = GSWITCH_ACTION;
                                return sw->data1->timer > 0;
                            }),
                      0);
        }
        EXPECT_EQ(sw->data1->timer, GSWITCH_PULL_FRAMES - 1); // the start frame counts
        EXPECT_EQ(PlayerData1Tbl[0]->action, GSWITCH_ACTION);
        // The player is held at the handle and turned toward the switch.
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, handle.x, 0.001f);
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, handle.y, 0.001f);
        // Gravity holds during the pull and turns on the frame the count reaches 0.
        ASSERT_EQ(Until(38, [&] { return sw->data1->timer == 1; }), 38);
        EXPECT_EQ(GravityAxis, pull == 0 ? 3 : 2);
        Frame();
        EXPECT_EQ(sw->data1->timer, 0);
        Frame();
        EXPECT_NE(PlayerData1Tbl[0]->action, GSWITCH_ACTION); // released (request 15): it stands or falls
        if (pull == 0) {
            EXPECT_EQ(GravityDir.y, 1.0f);
            EXPECT_EQ(GravityAxis, 2);
            EXPECT_EQ(GravityAngZ, 32768);
            EXPECT_EQ(GravityAngX, 0);
        } else {
            EXPECT_EQ(GravityDir.y, -1.0f);
            EXPECT_EQ(GravityAxis, 3);
            EXPECT_EQ(GravityAngZ, 0);
        }
        EXPECT_EQ(GravityDir.x, 0.0f);
        EXPECT_EQ(GravityDir.z, 0.0f);
        // Still holding the pull action at the handle: no new pull.
        PlayerData1Tbl[0]->action = GSWITCH_ACTION;
        CentreAt(handle);
        Frame();
        EXPECT_EQ(sw->data1->timer, 0);
        PlayerData1Tbl[0]->action = TESTCHAR_STAND;
        PlayerData1Tbl[0]->pos = {-100.0f, G, -100.0f};
        // The box falls the other way: one thump on arrival, 120 from the start.
        s32 thumps = 0, last = 0;
        const s32 frames = Until(89, [&] {
            const s32 slot = SeFind(box, 16);
            const s32 t = slot >= 0 ? SeTable->slots[slot].timer : 0;
            if (t > last) thumps++;
            last = t;
            return false;
        });
        (void)frames;
        EXPECT_EQ(thumps, 1) << pull;
        EXPECT_EQ(box->data1->pos.y, pull == 0 ? G + 120.0f : G) << pull;
    }
    End();
    EXPECT_EQ(TaskFindByName("BgExec"), nullptr);
    EXPECT_EQ(ObjSetManTask, nullptr);
}

} // namespace

namespace {
TEST_F(Stage22Scenario, AnAttackBreaksTheWoodenBoxTheIronOneOnlyWithTheUpgradeAndNeitherComesBack) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CGWOOD"},
                        {0, {0, 0, 0}, {40.0f, G, 60.0f}, {0, 0, 0}, "CGIRON"}};
    Play();
    Task* wood = Placed(stg22::TYPE_CGWOOD);
    Task* iron = Placed(stg22::TYPE_CGIRON);
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(iron, nullptr);
    PlayerWorkTbl[0]->upgrades = 0;
    // A bounce keeps 10 to 12 percent of the speed.
    for (Task* t : {wood, iron}) {
        EXPECT_GE(GravityBoxBounce(t), 0.1f);
        EXPECT_LE(GravityBoxBounce(t), 0.12f);
    }

    PlayerData1Tbl[0]->pos = {-54.0f, G, 60.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return wood->data1->index != GBOX_WHOLE; }), 0);
    EXPECT_EQ(wood->data1->index, GBOX_BREAKING);
    ASSERT_GE(Until(10, [] { return Placed(stg22::TYPE_CGWOOD) == nullptr; }), 0);

    // Without the hero's upgrade the iron box stands a spin; with it, it breaks.
    PlayerData1Tbl[0]->pos = {26.0f, G, 60.0f};
    TestCharacterSpin(0);
    EXPECT_EQ(Until(30, [&] { return iron->data1->index != GBOX_WHOLE; }), -1);
    PlayerWorkTbl[0]->upgrades = 0x8;
    PlayerData1Tbl[0]->pos = {26.0f, G, 60.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return iron->data1->index != GBOX_WHOLE; }), 0);
    ASSERT_GE(Until(10, [] { return Placed(stg22::TYPE_CGIRON) == nullptr; }), 0);
    // Far away and back: the broken boxes never respawn.
    PlayerData1Tbl[0]->pos = {3000.0f, G, 0.0f};
    for (int f = 0; f < 5; f++) Frame();
    PlayerData1Tbl[0]->pos = {0.0f, G, 60.0f};
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(Placed(stg22::TYPE_CGWOOD), nullptr);
    EXPECT_EQ(Placed(stg22::TYPE_CGIRON), nullptr);
    End();
}

// A box that has begun to break ends for good even when the player leaves its clip distance at
// once: it is not culled mid-break, so it neither comes back whole from its placement nor waits
// to be broken again for its animal.
// Ranges and rail lengths that are no number or infinite read as 0: such a box rests at its place
// (no range to fall in; one of no number was put 1000 down at once and fell for good, one of
// minus infinity fell for good) and such a rail is drawn only (an infinite one built a path of
// infinite length for its rider).
TEST_F(Stage22Scenario, BoxesAndRailsWithDamagedSizesStayAtTheirPlaces) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {nan, nan, nan}, "CGWOOD"},
                        {0, {0, 0, 0}, {40.0f, G, 60.0f}, {-inf, -inf, -inf}, "CGIRON"},
                        {0, {0, 0, 0}, {0.0f, G + 30.0f, 100.0f}, {inf, inf, 0}, "GLIND"}};
    Play();
    for (int f = 0; f < 10; f++) Frame();
    Task* wood = Placed(stg22::TYPE_CGWOOD);
    Task* iron = Placed(stg22::TYPE_CGIRON);
    Task* rail = Placed(stg22::TYPE_GLIND);
    ASSERT_TRUE(wood && iron && rail);
    EXPECT_EQ(wood->data1->pos.y, G);
    EXPECT_EQ(iron->data1->pos.y, G);
    EXPECT_EQ(RailPathOf(rail), nullptr);
    EXPECT_EQ(rail->child, nullptr);
    End();
}

TEST_F(Stage22Scenario, ABoxBreakingWhileThePlayerLeavesStaysGone) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CGWOOD"},
                        {0, {0, 0, 0}, {40.0f, G, 60.0f}, {0, 0, 0}, "CGIRON"}};
    Play();
    PlayerWorkTbl[0]->upgrades = 0x8; // the iron box breaks too
    const struct {
        u16 type;
        f32 x;
    } cases[] = {{stg22::TYPE_CGWOOD, -54.0f}, {stg22::TYPE_CGIRON, 26.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Task* box = Placed(c.type);
        ASSERT_NE(box, nullptr);
        const u8 spawns = box->setStatus->spawnCount;
        PlayerData1Tbl[0]->pos = {c.x, G, 60.0f};
        TestCharacterSpin(0);
        ASSERT_GE(Until(30, [&] { return box->data1->index != GBOX_WHOLE; }), 0);
        ASSERT_EQ(box->data1->index, GBOX_BREAKING);
        PlayerData1Tbl[0]->pos = {5000.0f, G, 5000.0f};
        for (int f = 0; f < 10; f++)
            Frame();
        PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
        for (int f = 0; f < 10; f++)
            Frame();
        EXPECT_EQ(Placed(c.type), nullptr);
        for (s32 i = 0; i < SetStatusCount; i++) {
            if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == c.type) {
                EXPECT_EQ(SetStatusTbl[i].spawnCount, spawns);
            }
        }
    }
    End();
}
} // namespace

namespace {
// A wooden box that has begun to break breaks for good although every player is beyond its clip
// distance at once: it is not culled while it breaks, so it does not come back whole.
TEST_F(Stage22Scenario, AWoodenBoxBrokenWhileThePlayerLeavesAtOnceStaysBroken) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "CGWOOD"}};
    Play();
    Task* wood = Placed(stg22::TYPE_CGWOOD);
    ASSERT_NE(wood, nullptr);
    PlayerData1Tbl[0]->pos = {-54.0f, G, 60.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [&] { return wood->data1->index != GBOX_WHOLE; }), 0);
    PlayerData1Tbl[0]->pos = {3000.0f, G, 0.0f};
    for (int f = 0; f < 10; f++) Frame();
    PlayerData1Tbl[0]->pos = {0.0f, G, 60.0f};
    for (int f = 0; f < 10; f++) Frame();
    EXPECT_EQ(Placed(stg22::TYPE_CGWOOD), nullptr);
    End();
}
} // namespace

namespace {
// A broken box draws a number for its animal only when its contents give a chance (the high
// nibble of its animal code), as the other containers do: the solid box and an empty wooden box
// take none of the game's sequence.
TEST_F(Stage22Scenario, ABrokenBoxDrawsForItsAnimalOnlyWithAChance) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {-40.0f, G, 60.0f}, {0, 0, 0}, "SGOLID"},
                        {0, {0, 0, 0}, {0.0f, G, 60.0f}, {0, 0, 0}, "CGWOOD"},
                        {0, {0, 0, 0x35}, {40.0f, G, 60.0f}, {0, 0, 0}, "CGWOOD"}};
    Play();
    const struct {
        u16 type;
        s32 n;
        int draws;
    } cases[] = {{stg22::TYPE_SGOLID, 0, 0}, {stg22::TYPE_CGWOOD, 0, 0}, {stg22::TYPE_CGWOOD, 1, 1}};
    for (const auto& c : cases) {
        Task* box = Placed(c.type, c.n);
        ASSERT_NE(box, nullptr);
        SCOPED_TRACE((int)box->data1->byte3);
        box->data1->index = GBOX_BROKEN; // its pieces are out: the step that frees its animal
        ScriptedRandom rnd({32000});     // above a chance of 3 percent: no animal
        box->exec(box);
        EXPECT_EQ(rnd.used(), c.draws);
    }
    End();
}
} // namespace

namespace {
TEST_F(Stage22Scenario, ATubeCarriesThePlayerAcceleratingAndThrowsItOutOfTheExit) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    Play();
    ASSERT_NE(ObjSetManTask, nullptr);
    // The three controllers, each with its exit, entrance and rings (only the first two tubes).
    Task* tubes[3] = {};
    Task* c = ObjSetManTask->child;
    for (s32 i = 0; i < 3 && c; i++, c = c->next) tubes[i] = c;
    for (s32 i = 0; i < 3; i++) {
        ASSERT_NE(tubes[i], nullptr);
        EXPECT_EQ(TubeRecordOf(tubes[i]), &TubeTable[i]);
        ASSERT_NE(tubes[i]->child, nullptr);
        EXPECT_EQ(tubes[i]->child->exec, TubeExitExec);
    }
    // Their ride paths are the data module's.
    const auto* rides = static_cast<const PathData*>(GetDataExport("pathlist_stg22_tube"));
    ASSERT_NE(rides, nullptr);
    EXPECT_EQ(TubeTable[2].ridePath->points, rides[3].points);
    EXPECT_EQ(TubeTable[1].ringPath->points, rides[2].points);
    // Tube 2 goes straight up 345 from (-10950, -1412, -4375): the player in its mouth rides.
    Task* tube = tubes[2];
    const KZS_VECTOR mouth = {-10950.0f, -1412.0f, -4375.0f};
    TaskData1* p = PlayerData1Tbl[0];
    p->pos = mouth;
    ASSERT_GE(Until(3, [&] { return tube->data1->action == TUBE_RIDING; }), 0);
    EXPECT_EQ(tube->data1->scale.z, 0.0f);
    const ColliInfo* exitColli = tube->child->data1->colli;
    ASSERT_NE(exitColli, nullptr);
    std::vector<f32> speeds;
    const s32 frames = Until(120, [&] {
        speeds.push_back(tube->data1->scale.z);
        if (speeds.size() > 1) {
            EXPECT_EQ(exitColli->shapes[0].pushMask & 7, 0); // the exit lets the rider pass
        }
        return tube->data1->action != TUBE_RIDING;
    });
    // 0, 0.1, 0.2 ... : the 84th step is the first past the end (0.05 x 84 x 83 > 345).
    ASSERT_EQ(frames, 84);
    EXPECT_NEAR(speeds[1], 0.1f, 1e-6f);
    EXPECT_NEAR(speeds[83], 8.3f, 1e-3f);
    EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, 10 - 0); // the stick lock of the throw
    EXPECT_NEAR(p->pos.y, -1067.0f + 10.0f, 0.5f);
    EXPECT_EQ(tube->child->data1->action, TUBE_EXIT_OPENING);
    EXPECT_EQ(tube->data1->timer, TUBE_COOLDOWN);
    // The flap opens and closes; resting again, the exit pushes once more.
    ASSERT_GE(Until(120, [&] { return tube->child->data1->action == TUBE_EXIT_REST; }), 0);
    ASSERT_GE(Until(20, [&] { return (exitColli->shapes[0].pushMask & 7) == 7; }), 0);
    End();
}
} // namespace

namespace {
// A tube's ring path whose points lie at no place on x (a damaged data-module path): the manager
// makes its tubes again (as when they have gone) and each ring's heading is the 16-bit angle 0 of
// no number.
TEST_F(Stage22Scenario, RingsOfARingPathAtNoPlaceTakeADefinedHeading) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    Play();
    ASSERT_NE(ObjSetManTask, nullptr);
    PathData* ring = TubeTable[1].ringPath;
    ASSERT_TRUE(ring && ring->points && ring->count >= 2 && (ring->form & 0x7FFF) == 0);
    auto* points = static_cast<PathPoint0*>(ring->points);
    std::vector<f32> kept;
    for (s32 i = 0; i < ring->count; i++) {
        kept.push_back(points[i].pos.x);
        points[i].pos.x = std::numeric_limits<f32>::quiet_NaN();
    }
    TaskReleaseChildren(ObjSetManTask);
    Frame();
    Frame();
    Task* tube = nullptr;
    for (Task* c = ObjSetManTask->child; c && !tube; c = c->next == ObjSetManTask->child ? nullptr : c->next)
        if (TubeRecordOf(c) == &TubeTable[1]) tube = c;
    ASSERT_NE(tube, nullptr);
    ASSERT_NE(tube->child, nullptr);
    Task* exit = tube->child;
    ASSERT_EQ(exit->exec, TubeExitExec);
    s32 rings = 0;
    for (Task* c = exit->child; c; c = c->next == exit->child ? nullptr : c->next) {
        if (c->exec != TubeRingExec) continue;
        rings++;
        EXPECT_EQ(c->data1->ang[1] & 0xFFFF, 0); // its heading; the pitch keeps the path's height
    }
    EXPECT_GT(rings, 0);
    for (s32 i = 0; i < ring->count; i++)
        points[i].pos.x = kept[(size_t)i];
    End();
}
} // namespace

namespace {
TEST_F(Stage22Scenario, TheLaserHazardFollowsThePlayerAlongTheBarrierAndLeavesDuringATimeStop) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    // Beam count 0 acts as 1; half-length 30. The third fence's half-length and gap are no
    // number: it is as short as a fence of half-length 0.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, 60.0f}, {30.0f, 10.0f, 0.0f}, "LAZER"},
                        {0, {1, 0, 0}, {200.0f, G + 10.0f, 60.0f}, {30.0f, 10.0f, 3.0f}, "LAZER"},
                        {0, {0, 0, 0}, {0.0f, G + 10.0f, 160.0f}, {nan, nan, 2.0f}, "LAZER"}};
    Play();
    Task* laser = Placed(stg22::TYPE_LAZER, 0);
    Task* solid = Placed(stg22::TYPE_LAZER, 1);
    Task* damaged = Placed(stg22::TYPE_LAZER, 2);
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(solid->child, nullptr); // the solid variant is a wall of its own
    ASSERT_NE(solid->data1->colli, nullptr);
    EXPECT_FLOAT_EQ(solid->data1->colli->shapes[0].a, 40.0f);
    EXPECT_FLOAT_EQ(solid->data1->colli->shapes[0].b, 30.0f);
    // One player: one hazard, at the barrier point nearest to it (x clamped to w + 4, y to 2.5).
    Task* hazard = laser->child;
    ASSERT_NE(hazard, nullptr);
    EXPECT_EQ(hazard->next, hazard);
    PlayerData1Tbl[0]->pos = {100.0f, G, 40.0f};
    Frame();
    EXPECT_NEAR(hazard->data1->pos.x, 34.0f, 1e-3f);
    EXPECT_NEAR(hazard->data1->pos.y, G + 7.5f, 1e-3f);
    EXPECT_NEAR(hazard->data1->pos.z, 60.0f, 1e-3f);
    // The damaged fence's hazard: x clamped to 0 + 4, y to (0 + 5) x 2 x 0.5 about its centre.
    ASSERT_NE(damaged->child, nullptr);
    EXPECT_NEAR(damaged->child->data1->pos.x, 4.0f, 1e-3f);
    EXPECT_NEAR(damaged->child->data1->pos.y, G + 5.0f, 1e-3f);
    EXPECT_NEAR(damaged->child->data1->pos.z, 160.0f, 1e-3f);
    // Touching the beams touches the hazard: the buzz is held.
    PlayerData1Tbl[0]->pos = {10.0f, G, 60.0f};
    ASSERT_GE(Until(5, [&] { return SeFind(laser->child, 15) >= 0; }), 0);
    // A time stop releases it; it comes back after.
    TimeStopMask = 1;
    Frame();
    EXPECT_EQ(laser->child, nullptr);
    TimeStopMask = 0;
    Frame();
    ASSERT_NE(laser->child, nullptr);
    End();
}
} // namespace

namespace {
// What an arriving missile of the key does: every watcher of the key gets the point.
void FireLink(s32 key, KZS_VECTOR* at) {
    for (ObjLink& l : ObjLinkTable)
        if (l.out && (l.key & 0xFFFF) == key) *l.out = at;
}

// Under a gravity along another axis a cage's panels rest on its face toward that gravity, as a
// wooden box's do (its ground below it lies on no axis they fall along).
TEST_F(Stage22Scenario, ACageBurstUnderASidewaysGravityRestsItsPanelsOnItsFaceTowardIt) {
    Task* cage = PlayOneCage();
    ASSERT_NE(cage, nullptr);
    const KZS_VECTOR keptGravity = GravityDir;
    GravityDir = {1.0f, 0.0f, 0.0f};
    KZS_VECTOR trigger = {0.0f, G, 100.0f};
    FireLink(3, &trigger);
    ASSERT_GE(Until(20, [&] { return cage->data1->index == CAGE_GONE; }), 0);
    GravityDir = keptGravity;
    s32 panels = 0;
    for (CrashPiece* c = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; c; c = c->next) {
        panels++;
        EXPECT_EQ(c->flags & CRASH_AXIS_INDEX, 1u); // falling toward +x
        EXPECT_EQ(c->floor, -10.0f);                // at x 10, on the negated x axis
    }
    EXPECT_EQ(panels, 24);
}

TEST_F(Stage22Scenario, LinkedCagesBurstOutwardAndTheCurtainFadesOrStaysAfterACatch) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 3}, {0.0f, G, 100.0f}, {0, 0, 0}, "ORI"},
                        {0, {0, 0, 3}, {100.0f, G, 100.0f}, {0, 0, 0}, "ORI"},
                        {0, {0, 0, 4}, {100.0f, G + 20.0f, 100.0f}, {0, 0, 0}, "ORI"},
                        {0, {0, 0, 5}, {-100.0f, G, 100.0f}, {0, 0, 0}, "POISON"},
                        {0, {0, 0, 6}, {-100.0f, G, -60.0f}, {0, 0, 0}, "POISON"}};
    Play();
    Task* near = Placed(stg22::TYPE_ORI, 0);
    Task* far = Placed(stg22::TYPE_ORI, 1);
    Task* above = Placed(stg22::TYPE_ORI, 2);
    Task* released = Placed(stg22::TYPE_POISON, 0);
    Task* catcher = Placed(stg22::TYPE_POISON, 1);
    ASSERT_TRUE(near && far && above && released && catcher);
    // The curtain's exec steps its shell's first texture through pictures 4 to 16, two frames each
    // (a texture chunk put in the shell's polygon list; its top two bits stay).
    const auto* shellTree = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg22_poison_shell"));
    ASSERT_TRUE(shellTree && shellTree->model);
    auto* shell = static_cast<KZS_CHUNK_MODEL*>(shellTree->model);
    u16 list[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(list, sizeof list); // lent to a model of the data module
    void* keptList = shell->polygonChunks;
    const s32 keptFrame = GameFrameCount;
    shell->polygonChunks = list;
    const struct {
        s32 frame;
        u16 picture;
    } pictures[] = {{0, 4}, {1, 4}, {2, 5}, {25, 16}, {26, 4}, {27, 4}, {53, 4}, {55, 5}};
    for (const auto& c : pictures) {
        GameFrameCount = c.frame;
        stg22::PoisonExec(released);
        EXPECT_EQ(list[2] & 0x3FFF, c.picture) << c.frame;
        EXPECT_EQ(list[2] & 0xC000, 0xC000);
    }
    shell->polygonChunks = keptList;
    GameFrameCount = keptFrame;
    KZS_VECTOR trigger = {0.0f, G, 100.0f};
    FireLink(3, &trigger);
    FireLink(5, &trigger);
    s32 nearGone = -1, farGone = -1, frame = 0, curtainPieces = 0;
    bool burst = false;
    Until(80, [&] {
        frame++;
        // The released curtain's pieces fall to the floor it stands on.
        if (!burst && released->data1->action == POISON_RELEASED) {
            burst = true;
            for (CrashPiece* c = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; c; c = c->next) {
                if (!(c->flags & CRASH_TINTED)) continue;
                curtainPieces++;
                EXPECT_EQ(c->floor, released->data1->pos.y);
            }
        }
        if (nearGone < 0 && near->data1->index == CAGE_GONE) nearGone = frame;
        if (farGone < 0 && far->data1->index == CAGE_GONE) farGone = frame;
        return farGone >= 0;
    });
    ASSERT_GE(nearGone, 0);
    EXPECT_GT(curtainPieces, 0);
    EXPECT_EQ(farGone - nearGone, 60); // 100 away: 60 frames later
    // The cage above the far one dropped 20 onto the floor.
    ASSERT_GE(Until(60, [&] { return above->data1->scale.y == 0.0f && above->data1->scale.z == 0.0f; }), 0);
    EXPECT_NEAR(above->data1->pos.y, G, 0.001f);
    EXPECT_EQ(Placed(stg22::TYPE_ORI, 2), above); // the dropped one stays; the burst ones are gone
    EXPECT_EQ(Placed(stg22::TYPE_ORI, 1), nullptr);

    // The released curtain fades over 120 frames and is gone for good.
    EXPECT_EQ(released->data1->action, POISON_RELEASED);
    EXPECT_EQ(PoisonShellAlpha(60), 127);
    EXPECT_EQ(Placed(stg22::TYPE_POISON, 1), catcher);
    // The other one catches player 1 and stays solid.
    PlayerData1Tbl[0]->pos = {-100.0f, G, -60.0f};
    ASSERT_GE(Until(5, [&] { return catcher->data1->action == POISON_RELEASED; }), 0);
    EXPECT_EQ(catcher->data1->byte3, 1);
    EXPECT_TRUE(PlayerWorkTbl[0]->status & PLWS_MISSED); // player 1's miss has started
    for (int f = 0; f < 100; f++) Frame();
    EXPECT_EQ(Placed(stg22::TYPE_POISON, 0), nullptr); // the released one is gone
    EXPECT_EQ(Placed(stg22::TYPE_POISON, 1), catcher); // the catcher stays
    EXPECT_NE(catcher->data1->colli, nullptr);
    End();
}
} // namespace

namespace {
// A cage that starts to burst as every player leaves its clip distance still bursts for good:
// it is not culled while it waits out its delay, so it neither comes back whole nor scores again.
TEST_F(Stage22Scenario, ACageBurstingWhileThePlayerLeavesStaysOpen) {
    Task* cage = PlayOneCage();
    ASSERT_NE(cage, nullptr);
    static KZS_VECTOR blast;
    blast = {0.0f, G, 150.0f}; // 50 away: a delay of its own
    FireLink(3, &blast);
    const s32 score = Score;
    ASSERT_GE(Until(5, [&] { return cage->data1->index == CAGE_BURSTING; }), 0);
    PlayerData1Tbl[0]->pos = {5000.0f, G, 5000.0f};
    ASSERT_GE(Until(80, [] { return Placed(stg22::TYPE_ORI, 0) == nullptr; }), 0);
    for (int f = 0; f < 5; f++)
        Frame();
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(stg22::TYPE_ORI, 0), nullptr);
    EXPECT_EQ(Score, score + 20);
    End();
}

// A trigger whose distance no frame count holds (a far or not-a-number position of damaged
// placement data) bursts its cage at once: the delay is never an undefined conversion.
TEST_F(Stage22Scenario, ACageWhoseTriggerIsBeyondAnyDelayBurstsAtOnce) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 3}, {0.0f, G, 100.0f}, {0, 0, 0}, "ORI"},
                        {0, {0, 0, 4}, {60.0f, G, 100.0f}, {0, 0, 0}, "ORI"}};
    Play();
    Task* far = Placed(stg22::TYPE_ORI, 0);
    Task* odd = Placed(stg22::TYPE_ORI, 1);
    ASSERT_TRUE(far && odd);
    static KZS_VECTOR farOff, notANumber;
    farOff = {3.0e12f, G, 100.0f};
    notANumber = {std::nanf(""), G, 100.0f};
    FireLink(3, &farOff);
    FireLink(4, &notANumber);
    EXPECT_GE(Until(8, [&] { return far->data1->index == CAGE_GONE && odd->data1->index == CAGE_GONE; }), 0);
    End();
}

// A curtain its trigger released fades out for good even when every player leaves its clip
// distance meanwhile: it is not culled (it would come back whole, and a one-shot trigger fires no
// more).
TEST_F(Stage22Scenario, AReleasedCurtainFadesForGoodWhileThePlayerLeaves) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 5}, {-100.0f, G, 100.0f}, {0, 0, 0}, "POISON"}};
    Play();
    Task* curtain = Placed(stg22::TYPE_POISON, 0);
    ASSERT_NE(curtain, nullptr);
    static KZS_VECTOR blast;
    blast = {-100.0f, G, 150.0f};
    FireLink(5, &blast);
    ASSERT_GE(Until(5, [&] { return curtain->data1->action == POISON_RELEASED; }), 0);
    PlayerData1Tbl[0]->pos = {5000.0f, G, 5000.0f};
    ASSERT_GE(Until(130, [] { return Placed(stg22::TYPE_POISON, 0) == nullptr; }), 0);
    for (int f = 0; f < 5; f++)
        Frame();
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(stg22::TYPE_POISON, 0), nullptr);
    End();
}

TEST_F(Stage22Scenario, ARailIsRebuiltWhenGravityTurns) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 30.0f, 100.0f}, {1.0f, 0, 0}, "GLIND"},
                        {0, {0, 0, 0}, {0.0f, G + 30.0f, -100.0f}, {0.00009f, 0, 0}, "GLIND"}};
    Play();
    Task* rail = Placed(stg22::TYPE_GLIND, 0);
    Task* bare = Placed(stg22::TYPE_GLIND, 1);
    ASSERT_TRUE(rail && bare);
    ASSERT_NE(RailPathOf(rail), nullptr);
    EXPECT_FLOAT_EQ(RailPathOf(rail)->length, 40.0f);
    ASSERT_NE(rail->child, nullptr);
    EXPECT_EQ(rail->child->exec, PathCtrlExecRail);
    EXPECT_EQ(RailPathOf(bare), nullptr); // below 0.0001: drawn only
    EXPECT_EQ(bare->child, nullptr);
    // Gravity turns: the rails delete themselves and come back for the new gravity.
    const KZS_VECTOR up = {0, 1, 0};
    GravityTurn(&up);
    Frame();
    Frame();
    EXPECT_NE(Placed(stg22::TYPE_GLIND, 0), rail);
    ASSERT_GE(Until(60, [] { return Placed(stg22::TYPE_GLIND, 0) != nullptr; }), 0);
    Task* again = Placed(stg22::TYPE_GLIND, 0);
    EXPECT_EQ(again->userWord, RailGravityKey());
    ASSERT_NE(RailPathOf(again), nullptr);
    EXPECT_FLOAT_EQ(static_cast<const PathPoint1*>(RailPathOf(again)->points)[0].pos.y, G + 30.0f + 2.0f);
    End();
}
} // namespace

namespace {
// The hero grinding a 600-long rail (along +x, 32 above the floor, boarded near its start as the
// path controllers hand a path over) touches a gravity ring that stands on the rail: gravity
// tilts a little, the rail deletes itself and frees its path, and the hero lets go of the path
// as the rail goes: no path left in his record, off the path and out of the grind. He keeps
// falling freely past the frames in which the freed path's memory is given back.
TEST_F(Stage22Scenario, ARailThatGoesUnderItsRiderDropsHimFirst) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    // The ring's sphere (radius 23, 15 above its place) sits on the rail 80 after the start;
    // its angle x tilts gravity by a little over a degree.
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 30.0f, 100.0f}, {29.0f, 0, 0}, "GLIND"},
                        {stg22::TYPE_GRAVRING, {0x100, 0, 0}, {-220.0f, G + 17.0f, 100.0f}, {0, 0, 0}}};
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {22, 0, 0};
    ASSERT_GE(
        Until(400,
              [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
        0);
    Task* rail = Placed(stg22::TYPE_GLIND);
    ASSERT_NE(rail, nullptr);
    PathData* path = RailPathOf(rail);
    ASSERT_NE(path, nullptr);
    ASSERT_FLOAT_EQ(path->length, 600.0f);
    TaskData1* hero = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    hero->pos = {-290.0f, G + 32.0f, 100.0f};
    hero->ang[1] = 0;
    PlayerPathStartAt(0, path, 10.0f);
    ASSERT_GE(Until(5, [&] { return (hero->status & PLST_PATH) && pw->path == path; }), 0);
    const s16 grind = hero->action;
    pw->spd.x = 4.0f;
    ASSERT_GE(Until(40, [] { return GravityDir.y > -0.9999f; }), 0);
    EXPECT_EQ(pw->path, path); // still grinding as gravity turns
    ASSERT_GE(Until(3, [&] { return Placed(stg22::TYPE_GLIND) != rail; }), 0);
    EXPECT_EQ(pw->path, nullptr);
    EXPECT_EQ(hero->status & PLST_PATH, 0);
    Frame();
    EXPECT_NE(hero->action, grind);
    EXPECT_EQ(pw->path, nullptr);
    // Past the deferred frees: nothing reads the freed path any more.
    for (int f = 0; f < 15; f++)
        Frame();
    EXPECT_EQ(pw->path, nullptr);
    End();
}

// The land's debug view is off after a stage load, whatever the last stage left.
TEST_F(Stage22Scenario, AStageLoadTurnsTheLandsDebugViewOff) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    LandDebugView = 1;
    Play();
    EXPECT_EQ(LandDebugView, 0);
    End();
}

TEST_F(Stage22Scenario, TheMachineryDecorationsRunInTheStage) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {50.0f, G, 50.0f}, {0, 0, 0}, "DITCH"},
                        {0, {0, 0, 0}, {-50.0f, G, 50.0f}, {0, 0, 0}, "MECHA"},
                        {0, {0, 0, 0}, {50.0f, G, -50.0f}, {-3.0f, 0, 0}, "CAPSULE"},
                        {0, {0, 0, 0}, {-50.0f, G, -50.0f}, {0, 0, 0}, "ARROW"},
                        {0, {0, 0, 0}, {80.0f, G, 0.0f}, {0, 0, 0}, "LIGHT_A"},
                        {0, {0, 0, 0}, {-80.0f, G, 0.0f}, {7.0f, 0, 0}, "LIGHT_BCDE"},
                        {0, {0, 0, 0}, {0.0f, G, 80.0f}, {5.0f, 0, 0}, "KAZ3"},
                        {0, {0, 0, 0}, {0.0f, G, -80.0f}, {0, 0, 0}, "PIC"}};
    Play();
    Task* ditch = Placed(stg22::TYPE_DITCH);
    Task* mecha = Placed(stg22::TYPE_MECHA);
    Task* light = Placed(stg22::TYPE_LIGHT_BCDE);
    Task* kaz = Placed(stg22::TYPE_KAZ3);
    ASSERT_TRUE(ditch && mecha && light && kaz && Placed(stg22::TYPE_CAPSULE) && Placed(stg22::TYPE_ARROW) &&
                Placed(stg22::TYPE_LIGHT_A) && Placed(stg22::TYPE_PIC));
    EXPECT_EQ(light->data1->index, 3);
    EXPECT_EQ(kaz->data1->scale.x, 0.0f); // one entry: the index is clamped and stored back
    EXPECT_EQ(kaz->disp, stg22::Kaz3Draw);
    // The DITCH steps 9.4 every 12 frames.
    const f32 a0 = ditch->data1->scale.x;
    ASSERT_GE(Until(13, [&] { return ditch->data1->scale.x != a0; }), 0);
    const f32 a1 = ditch->data1->scale.x;
    EXPECT_NEAR(a0 - a1, 9.4f, 1e-4f);
    EXPECT_EQ(Until(12, [&] { return ditch->data1->scale.x != a1; }), 12);
    // The pistons stay between 0 and 20.
    for (int f = 0; f < 60; f++) {
        Frame();
        const auto* w = SlotAs<const MechaWork*>(mecha->work64);
        for (s32 i = 0; i < 6; i++) {
            EXPECT_GE(w->offset[i], 0.0f);
            EXPECT_LE(w->offset[i], 20.0f);
        }
    }
    End();
}
} // namespace

namespace {
// The clip the last voice request asked for (0 after Forget).
s32 LastClip() {
    return MusicStatePtr ? MusicStatePtr->voice[VoiceLastChannel].clip : -2;
}
void ForgetVoices() {
    for (VoiceChannel& v : MusicStatePtr->voice) {
        v.clip = 0;
        v.state = 0;
    }
}

// KAZ3 without its texture list in the data module draws nothing, whatever list an earlier
// display left current (it drew its model with an empty list, untextured).
TEST_F(Stage22Scenario, TheDecorationWithoutItsTextureListDrawsNothing) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.dataModuleWithout = {"texlist_stg22_kaz3"};
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 80.0f}, {0, 0, 0}, "KAZ3"}};
    Play();
    Task* kaz = Placed(stg22::TYPE_KAZ3);
    ASSERT_NE(kaz, nullptr);
    ASSERT_EQ(kaz->disp, stg22::Kaz3Draw);
    GpuFixture harness;
    kzInitMatrixStack();
    const size_t before = harness.gpu.draws.size();
    kaz->disp(kaz);
    LateDrawFlush();
    EXPECT_EQ(harness.gpu.draws.size(), before);
    End();
}

TEST_F(Stage22Scenario, HintVoicesOfTheFirstStoryAndAKillVolumeMissOnce) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    Play();
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(ObjSetManTask, nullptr);
    VoiceOn = 1;
    const u8 story = Progress.currentStory;
    Progress.currentStory = 1;
    struct Clock {
        u8 m, s, f;
        bool cleared;
        s32 clip;
    };
    const Clock clocks[] = {{0, 0, 5, false, 1735}, {0, 0, 6, false, 0},   {2, 0, 0, false, 1736}, {4, 0, 0, false, 1737},
                            {5, 0, 0, false, 0},    {2, 0, 0, true, 0},     {6, 0, 0, true, 0}};
    for (const Clock& c : clocks) {
        ForgetVoices();
        TimeMinutes = c.m;
        TimeSeconds = c.s;
        TimeFrames = c.f;
        StageCleared = c.cleared;
        stg22::ObjSetManExec(ObjSetManTask);
        EXPECT_EQ(LastClip(), c.clip) << (int)c.m << ":" << (int)c.s << ":" << (int)c.f;
    }
    StageCleared = 1;
    TimeFrames = 1;
    // Points A and B, once each per run (also after the stage is cleared); B ends the 4:00 reminders.
    const KZS_VECTOR pa = {-10645.0f, -1007.0f, -2908.0f}, pb = {-9835.0f, -1027.0f, -2905.0f};
    for (int i = 0; i < 2; i++) {
        ForgetVoices();
        PlayerData1Tbl[0]->pos = pa;
        stg22::ObjSetManExec(ObjSetManTask);
        EXPECT_EQ(LastClip(), i == 0 ? 1738 : 0);
        ForgetVoices();
        PlayerData1Tbl[0]->pos = pb;
        stg22::ObjSetManExec(ObjSetManTask);
        EXPECT_EQ(LastClip(), i == 0 ? 1739 : 0);
    }
    StageCleared = 0;
    ForgetVoices();
    TimeMinutes = 4;
    TimeSeconds = 0;
    TimeFrames = 0;
    stg22::ObjSetManExec(ObjSetManTask);
    EXPECT_EQ(LastClip(), 0);
    // The clock held on a voice's frame (as a miss there holds it): the voice speaks once.
    {
        const u8 stopped = ClockStopped;
        ClockSet(2, 0, 0);
        ClockStopped = 1;
        s32 held = 0;
        for (int i = 0; i < 5; i++) {
            Frame();
            held += VoiceRequests(1736);
        }
        EXPECT_EQ(held, 1);
        ClockStopped = stopped;
    }
    Progress.currentStory = story;

    // Player 1 inside kill volume 0 misses once.
    ASSERT_NE(FallKillTask, nullptr);
    PlayerData1Tbl[0]->pos = {-3830.0f, -24.0f, -1700.0f};
    ASSERT_EQ(FallKillTask->child, nullptr);
    ASSERT_GE(Until(3, [] { return FallKillTask->child != nullptr; }), 0);
    EXPECT_EQ(FallKillTask->child->exec, GamePlayerMissed);
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(FallKillTask->child->next, FallKillTask->child); // only once
    End();
}
} // namespace

namespace {
TEST_F(Stage22Scenario, ShuttersOpenForAPlayerInFrontOrWhenTheirEnemiesAreGoneAndAPlayerIsNear) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    // A proximity door facing +z, and a mode-1 door (enemy kind 9, reach 50 + 100) turned a quarter.
    stage.setObjects = {{0, {0, 0, 3}, {0.0f, G, 100.0f}, {0, 0, 0}, "SHUTTER"},
                        {0, {9, 0x4000, 1}, {300.0f, G, 0.0f}, {50.0f, 0, 0}, "SHUTTER"}};
    Play();
    Task* near = Placed(stg22::TYPE_SHUTTER, 0);
    Task* kind = Placed(stg22::TYPE_SHUTTER, 1);
    ASSERT_TRUE(near && kind);
    EXPECT_EQ(near->child, nullptr); // no child wall: three leaf shapes
    ASSERT_EQ(near->data1->colli->shapeCount, 3);
    // The quarter-turned door's leaves are turned with it.
    const ColliShape& right = kind->data1->colli->shapes[0];
    EXPECT_NEAR(right.a, 18.0f, 1e-3f);
    EXPECT_NEAR(right.c, 60.0f, 1e-3f);
    EXPECT_NEAR(right.centre.z, -20.0f, 1e-3f);

    // Behind the door (local z -100) nothing happens; 100 in front it opens: 16 frames of lamp,
    // then the light and the slide.
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(near->data1->action, WDSHUT_CLOSED);
    PlayerData1Tbl[0]->pos = {0.0f, G, 200.0f};
    ASSERT_GE(Until(3, [&] { return near->data1->action == WDSHUT_LAMP; }), 0);
    EXPECT_EQ(Until(20, [&] { return near->data1->action == WDSHUT_LIGHT; }), 15);
    ASSERT_GE(Until(120, [&] { return near->data1->action == WDSHUT_OPEN; }), 0);
    EXPECT_NEAR(near->data1->colli->shapes[0].centre.x, 115.0f, 1e-3f);
    // Nobody near: it closes and settles.
    PlayerData1Tbl[0]->pos = {0.0f, G, 400.0f};
    ASSERT_GE(Until(3, [&] { return near->data1->action == WDSHUT_CLOSING; }), 0);
    ASSERT_GE(Until(120, [&] { return near->data1->action == WDSHUT_SETTLING; }), 0);
    ASSERT_GE(Until(30, [&] { return near->data1->action == WDSHUT_CLOSED; }), 0);

    // The enemy door: no enemy of its kind, but it waits for a player within 150.
    EnemyKindCount[9] = 0;
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(kind->data1->action, WDSHUT_CLOSED);
    PlayerData1Tbl[0]->pos = {300.0f, G, 100.0f};
    ASSERT_GE(Until(3, [&] { return kind->data1->action == WDSHUT_LAMP; }), 0);
    End();
}
} // namespace

namespace {
// A closed door more than 100 in front of the camera that faces it shows its far-view model tree
// in demo play too (only the see-through look is for play without a demo).
TEST_F(Stage22Scenario, AClosedDoorFarInFrontShowsItsFarViewInDemoPlayToo) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 100.0f}, {0, 0, 0}, "SHUTTER"}};
    Play();
    Task* door = Placed(stg22::TYPE_SHUTTER, 0);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->data1->action, WDSHUT_CLOSED);
    TaskData1* d = door->data1;
    TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR keptDoor = d->pos, keptPlayer = p->pos;
    const s32 keptAngle = d->ang[1], keptScreen = CameraCurScreen;
    const u8 keptDemo = DemoKind;
    CameraCurScreen = 0;
    // The view is the unit matrix: the door 200 in front turned to face the camera, the player
    // nearer than the door.
    d->pos = {0.0f, 0.0f, -200.0f};
    d->ang[1] = 0x8000;
    p->pos = {0.0f, 0.0f, -50.0f};
    GpuFixture harness;
    auto draws = [&](u8 demo, u8 action) {
        kzInitMatrixStack();
        DemoKind = demo;
        d->action = action;
        const size_t before = harness.gpu.draws.size();
        door->disp(door);
        LateDrawFlush();
        return harness.gpu.draws.size() - before;
    };
    const size_t full = draws(0, WDSHUT_LAMP); // not closed: the full part set
    const size_t far = draws(0, WDSHUT_CLOSED);
    EXPECT_LT(far, full);
    EXPECT_GT(far, 0u);
    EXPECT_EQ(draws(1, WDSHUT_CLOSED), far);
    DemoKind = keptDemo;
    d->action = WDSHUT_CLOSED;
    d->pos = keptDoor;
    d->ang[1] = keptAngle;
    p->pos = keptPlayer;
    CameraCurScreen = keptScreen;
    End();
}
} // namespace

namespace {
TEST_F(Stage22Scenario, TheGravityRingSetsGravityFromItsAnglesThenRestsThirtyFrames) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    // Type 59 (the gravity ring, not the switch ring of the same name at 58); angle z a half turn.
    StageFixtureSetObject ring{stg22::TYPE_GRAVRING, {0, 0, (s16)0x8000}, {0.0f, G, 60.0f}, {0, 0, 0}};
    stage.setObjects = {ring};
    Play();
    Task* t = Placed(stg22::TYPE_GRAVRING);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->exec, GravityRingExec);
    PlayerData1Tbl[0]->pos = {0.0f, G, 60.0f};
    ASSERT_GE(Until(3, [] { return GravityAxis == 2; }), 0);
    EXPECT_NEAR(GravityDir.y, 1.0f, 1e-6f);
    EXPECT_EQ(t->data1->byte3, GRAVRING_COOLDOWN);
    // Touches during the cool-down do nothing; the next one after it sets gravity again.
    LandGravityReset();
    s32 frames = Until(40, [&] {
        PlayerData1Tbl[0]->pos = {0.0f, G, 60.0f};
        return GravityAxis == 2;
    });
    EXPECT_EQ(frames, 31); // 30 frames ignored, the 31st after the trigger acts
    End();
}
} // namespace

namespace {
TEST_F(Stage22Scenario, AFastAttackBreaksATubeCapAndThePlayerIsDrawnIn) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    Play();
    ASSERT_NE(ObjSetManTask, nullptr);
    Task* tube = ObjSetManTask->child->prev; // the third controller
    ASSERT_EQ(TubeRecordOf(tube), &TubeTable[2]);
    Task* entrance = tube->child->child;
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->exec, TubeEntranceExec);
    // After its warm-up the cap stands at (20, 23, 0) in the entrance's frame (turned a quarter).
    ASSERT_GE(Until(120, [&] { return entrance->child != nullptr; }), 0);
    Task* cap = entrance->child;
    const KZS_VECTOR at = cap->data1->pos;
    EXPECT_NEAR(at.y, -1652.0f + 23.0f, 1e-3f);
    // A slow touch or one without the attack does nothing.
    auto touch = [&](u8 action, f32 speed) {
        TaskData1* d = PlayerData1Tbl[0];
        KZS_VECTOR c;
        ColliShapeWorldCenter(d, &d->colli->shapes[0], &c);
        d->pos = {at.x + d->pos.x - c.x, at.y + d->pos.y - c.y, at.z + d->pos.z - c.z};
        d->action = action;
        PlayerMove(PlayerWork64Tbl[0])->velocity = {speed, 0.0f, 0.0f};
    };
    EXPECT_EQ(Until(5, [&] {
                  touch(13, 0.4f);
                  return entrance->data1->action != TUBE_CAP_CLOSED;
              }),
              -1);
    EXPECT_EQ(Until(5, [&] {
                  touch(1, 3.0f);
                  return entrance->data1->action != TUBE_CAP_CLOSED;
              }),
              -1);
    const s32 score = Score;
    ASSERT_GE(Until(5,
                    [&] {
                        touch(13, 3.0f);
                        return entrance->data1->action == TUBE_CAP_OPEN;
                    }),
              0);
    EXPECT_EQ(Score, score + 20);
    // From frame 36 the player is pulled toward the mouth until the ride starts.
    PlayerData1Tbl[0]->action = 0;
    ASSERT_GE(Until(200, [&] { return tube->data1->action == TUBE_RIDING; }), 0);
    End();
}
} // namespace

namespace {
// Player 1 offered the pull at the handle and gone from it in one step (a run past the switch)
// is no longer offered it: the action button away from the switch does not put him into the
// pull, which only a switch's release ends.
TEST_F(Stage22Scenario, APlayerWhoRunsPastASwitchIsNoLongerOfferedItsPull) {
    stage.stage = 22;
    stage.objectList = &Stage22Objects;
    const f32 h = PlayerPhysicsTable[0].centerHeight;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + h, 40.0f}, {0, 0, 0}, "GSWITCH2"}};
    Play();
    Task* sw = Placed(stg22::TYPE_GSWITCH2);
    ASSERT_NE(sw, nullptr);
    PlayerData1Tbl[0]->pos = {4.0f, G, 40.0f};
    ASSERT_GE(Until(5, [] { return PlayerWorkTbl[0]->offerExtra == GSWITCH_ACTION; }), 0);
    // From 0 to 12 of the handle in one step, then 100 away.
    for (const f32 x : {16.0f, 104.0f}) {
        PlayerData1Tbl[0]->pos = {x, G, 40.0f};
        Frame();
        EXPECT_NE(PlayerWorkTbl[0]->offerExtra, GSWITCH_ACTION) << x;
    }
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
    Frame();
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    for (int f = 0; f < 30; f++) Frame();
    EXPECT_NE(PlayerData1Tbl[0]->action, GSWITCH_ACTION);
    EXPECT_EQ(sw->data1->timer, 0);
    End();
}
} // namespace
