// The demo data set played through the program's own path: written into a private folder, the
// game-mode machine runs from its first state with scripted pads (Start at the title, the first
// file, the stage from the map) and plays the stage with the stick held forward. And a demo set
// with a file missing behaves as a real data set without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/Kzutil/kzpad.h"
#include "src/BossGuardRobo/Brommik/brommik.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Camera/camera.h"
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/card.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzvec.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/common_textures.h"
#include "src/OBJECT/ef_message.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_file.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/pemu_main.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/task.h"
#include "tests/support/demo_data.h"

extern SetObjList Stage14Objects, Stage15Objects, Stage16Objects, Stage17Objects, Stage18Objects, Stage19Objects,
    Stage20Objects, Stage21Objects, Stage22Objects, Stage23Objects, Stage24Objects;
extern SetObjList Stage35Objects, Stage36Objects, Stage37Objects, Stage38Objects, Stage40Objects, Stage41Objects,
    Stage43Objects, Stage44Objects, Stage46Objects, Stage47Objects, Stage48Objects, Stage49Objects, Stage50Objects,
    Stage52Objects, Stage53Objects, Stage54Objects, Stage55Objects, Stage57Objects, Stage58Objects, Stage59Objects;
#include "tests/support/menu_fixture.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// Whether the segment a -> b crosses the triangle (p, q, r) (all in one space).
bool SegmentCrossesTriangle(const KZS_VECTOR& a, const KZS_VECTOR& b, const KZS_VECTOR& p,
                            const KZS_VECTOR& q, const KZS_VECTOR& r) {
    using namespace kzvec;
    const KZS_VECTOR d = Sub(b, a), e1 = Sub(q, p), e2 = Sub(r, p), h = Cross(d, e2);
    const f32 det = Dot(e1, h);
    if (std::fabs(det) < 1e-9f) return false;
    const KZS_VECTOR sv = Sub(a, p);
    const f32 u = Dot(sv, h) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const KZS_VECTOR qv = Cross(sv, e1);
    const f32 v = Dot(d, qv) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const f32 t = Dot(e2, qv) / det;
    return t >= 0.0f && t <= 1.0f;
}

// How many triangles of the logged 3D draws (those with a model-space position; their vertex
// registers 0-3 take it into the view) cross the segment a -> b given in view space.
int TrianglesCrossing(const raster::RasterGpu& gpu, const KZS_VECTOR& a, const KZS_VECTOR& b) {
    int crossing = 0;
    for (size_t i = 0; i < gpu.draws.size() && i < gpu.extras.size(); i++) {
        const plat::GpuDrawRecord& d = gpu.draws[i];
        int32_t at = -1;
        for (const plat::GpuVertexElement& el : gpu.DeclarationElements(d.declaration))
            if (el.stream != 255 && el.usage == 0 && el.usageIndex == 0) at = el.offset;
        if (at < 0 || d.stride < (uint32_t)at + 12) continue;
        const float* m = gpu.extras[i].world;
        std::vector<KZS_VECTOR> v;
        for (uint32_t k = 0; k < d.vertexCount && (size_t)(k + 1) * d.stride <= d.vertices.size(); ++k) {
            float p[3];
            std::memcpy(p, d.vertices.data() + (size_t)k * d.stride + at, 12);
            float w[3];
            for (int r = 0; r < 3; ++r)
                w[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
            v.push_back({w[0], w[1], w[2]});
        }
        const bool strip = d.primitive == plat::GpuPrimitive::TriangleStrip;
        if (!strip && d.primitive != plat::GpuPrimitive::TriangleList) continue;
        for (size_t k = 0; k + 2 < v.size(); k += strip ? 1 : 3)
            crossing += SegmentCrossesTriangle(a, b, v[k], v[k + 1], v[k + 2]);
    }
    return crossing;
}

// The text of each log line without its time header, counted.
std::map<std::string, int> LineCounts(const std::string& log) {
    std::map<std::string, int> counts;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 10 && line[0] == '[' && line[9] == ']') line = line.substr(10);
        counts[line]++;
    }
    return counts;
}

class DemoDataScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(DemoDataModuleBytes().empty());
        for (const auto& [path, bytes] : DemoDataFiles())
            if (path != missing) res.Folder().Write(path, bytes);
    }
    void Start() {
        WindowWidth = 640.0f;
        WindowHeight = 480.0f;
        plat::ClockFakeSet(true, 1000); // one count a millisecond
        Timer::Instance()->Restart();
        plat::DebugCaptureStart();
        GameModeInit();
        started = true;
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(1u << 21)); // the stage's land and objects, cached whole
        // Save slot 1: stage 13's first mission cleared, so that the stage select opens.
        ProgressReset();
        SaveImageBuf.stages[13].grades[0] = 1;
        ASSERT_TRUE(MenuFixtureSaveWrite(1));
        pads.input.SetPadConnected(0, true);
        pads.Start();
        GameModeState = GM_START;
    }
    void TearDown() override {
        if (started) {
            GameShutdown(); // as the program ends, in the middle of play or of a module
            VertexBatchBufferFree();
        }
        MenuFixtureReset();
        plat::ClockFakeSet(false);
    }
    // One frame of the machine; the device keeps only this frame's draws.
    void Frame() {
        harness.gpu.draws.clear();
        harness.gpu.extras.clear();
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        VertexBatchReset();
        plat::ClockFakeAdvance(clockStep);
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    // Presses pad 0's buttons for one frame and lets them go for one, times over.
    void Press(uint16_t buttons, int times = 1) {
        for (int i = 0; i < times; i++) {
            pads.input.SetPadButton(0, buttons, true);
            Frame();
            pads.input.SetPadButton(0, buttons, false);
            Frame();
        }
    }
    // Starts the machine afresh on a direct start and runs it until the stage plays.
    bool PlayFrom(const DirectStartRecord& start) {
        TearDown();
        started = false;
        Start();
        DirectStart = start;
        return Until(900, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16; }) >= 0;
    }
    static bool At(s32 id, s32 step) {
        return GameModeState == GM_MENU_RUN && MenuId == id && MenuStep == step;
    }

    raster::DrawHarness harness; // the program's render device, over a recording device
    std::string missing;         // a file of the set left out
    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    bool started = false;
    uint64_t clockStep = 16; // milliseconds the clock runs on in a frame
};

TEST_F(DemoDataScenario, FromTheTitleThroughTheMapIntoAStageAndRunning) {
    Start();
    ASSERT_GE(Until(900, [] { return At(MENU_TITLE, 2); }), 0);
    Press(plat::PAD_SLOT_START);
    ASSERT_GE(Until(60, [] { return At(MENU_FILE, 3); }), 0);
    ASSERT_EQ(FileSelectRec.count, 1);
    Press(plat::PAD_SLOT_A);
    Press(plat::PAD_SLOT_LEFT); // the dialog opens on "cancel"
    Press(plat::PAD_SLOT_A);
    ASSERT_GE(Until(400, [] { return At(MENU_MAIN, 2); }), 0);
    Press(plat::PAD_SLOT_A);
    ASSERT_GE(Until(120, [] { return At(MENU_MAIN, 4); }), 0);
    Press(plat::PAD_SLOT_RIGHT);
    Press(plat::PAD_SLOT_A);
    ASSERT_GE(Until(200, [] { return At(MENU_STAGE_SELECT, 2) && !StageMapRec.h.busy; }), 0);
    Press(plat::PAD_SLOT_A);
    Press(plat::PAD_SLOT_A);
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16; }), 0);
    EXPECT_EQ(StageNumber, 13);
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    const KZS_VECTOR from = PlayerData1Tbl[0]->pos;

    // 300 frames with the stick forward, the last drawn into a picture.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
    for (int i = 0; i < 299; i++)
        Frame();
    std::set<uint32_t> colours;
    Frame();
    raster::RasterDraws(harness.gpu, 0xFF000000u);
    for (int32_t y = 0; y < 480; y++)
        for (int32_t x = 0; x < 640; x++)
            colours.insert(harness.gpu.ReadPixel(harness.gpu.BackBuffer(), x, y));
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    const std::string picture = std::string(dir ? dir : "/tmp") + "/demo_stage.png";
    EXPECT_TRUE(harness.gpu.SaveSurfacePng(harness.gpu.BackBuffer(), picture.c_str()));
    ASSERT_EQ(GameModeState, GM_SESSION_RUN);
    const KZS_VECTOR to = PlayerData1Tbl[0]->pos;
    const f32 dx = to.x - from.x, dz = to.z - from.z;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 100.0f);
    EXPECT_GT(Rings[0], 0); // the line of rings on the way
    EXPECT_GT(colours.size(), 20u);

    // No log line more than five times.
    for (const auto& [line, count] : LineCounts(plat::DebugCaptureTake()))
        EXPECT_LE(count, 5) << line;
}

// A newcomer's run (stick forward from the start, a jump every 120 frames) keeps the character in
// view: from the moment the run passes the first pillars until frame 300, when the camera (70
// behind) passes the check point the run went through, nothing drawn stands between the eye and
// the character's head (the last 8 units before it are the figure's own).
TEST_F(DemoDataScenario, ARunForwardKeepsTheCharacterInView) {
    for (s32 stage : {5, 41}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(PlayFrom({stage, 0, 0, 0}));
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
        int looked = 0;
        for (int f = 1; f <= 300; f++) {
            pads.input.SetPadButton(0, plat::PAD_SLOT_A, f % 120 < 10 && f >= 120);
            Frame();
            ASSERT_EQ(GameModeState, GM_SESSION_RUN);
            if (f < 200 || f % 5 != 0) continue;
            ASSERT_NE(PlayerData1Tbl[0], nullptr);
            KZS_VECTOR head = PlayerData1Tbl[0]->pos, eye = CameraScreens[0].view.pos, h, e;
            head.y += 5.0f;
            kzCalcPoint(kzMatrixStack.base, &h, &head, 0);
            kzCalcPoint(kzMatrixStack.base, &e, &eye, 0);
            const f32 l = kzvec::Len(kzvec::Sub(h, e));
            ASSERT_GT(l, 20.0f);
            // From the near plane (1 in front of the eye) to 8 short of the head.
            const auto along = [&](f32 d) { return kzvec::Lerp(e, h, d / l); };
            looked++;
            EXPECT_EQ(TrianglesCrossing(harness.gpu, along(1.0f), along(l - 8.0f)), 0)
                << "frame " << f << " eye (" << eye.x << ", " << eye.y << ", " << eye.z << ") head ("
                << head.x << ", " << head.y << ", " << head.z << ")";
        }
        EXPECT_EQ(looked, 21);
    }
}

// Every character starts on the demo stage with the figure of its model file and runs.
TEST_F(DemoDataScenario, EveryCharacterHasItsFigureAndRuns) {
    for (s32 character = 0; character < 8; character++) {
        SCOPED_TRACE(character);
        ASSERT_TRUE(PlayFrom({13, character, 0, 0}));
        ASSERT_NE(PlayerData1Tbl[0], nullptr);
        int figures = 0;
        for (const PlayerModelSlot& slot : PlayerModelTbl)
            figures += slot.model != nullptr;
        EXPECT_GT(figures, 0);
        const KZS_VECTOR from = PlayerData1Tbl[0]->pos;
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
        Until(120, [] { return false; });
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
        const f32 dx = PlayerData1Tbl[0]->pos.x - from.x, dz = PlayerData1Tbl[0]->pos.z - from.z;
        EXPECT_GT(std::sqrt(dx * dx + dz * dz), 30.0f);
    }
}

// The walker battles on the demo set, player 1 left idle: the computer's walker comes at player
// 1's walker from the other side of the arena, and its shots and punches take its life (the fight
// starts after the 360- or 480-frame introduction; the first hit comes at about frame 580 of play
// on stage 20 and 620 on stage 29), on stage 20 until player 1 loses the battle (at frame 2287 of
// play on every run). Stage 20's first hit is looked for in the run that plays its battle to the end.
TEST_F(DemoDataScenario, TheComputerWalkerHurtsAnIdlePlayer) {
    ASSERT_TRUE(PlayFrom({29, 7, 0, 0}));
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    const f32 full = PlayerWorkTbl[0]->life;
    EXPECT_GE(Until(700, [&] { return PlayerWorkTbl[0]->life < full; }), 0);
}

TEST_F(DemoDataScenario, TheComputerWalkerBeatsAnIdlePlayer) {
    ASSERT_TRUE(PlayFrom({20, 6, 0, 0}));
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    const f32 full = PlayerWorkTbl[0]->life;
    const int hurt = Until(700, [&] { return PlayerWorkTbl[0]->life < full; });
    EXPECT_GE(hurt, 0); // hurt within 700 frames of play
    // Lost within 2600 frames of play, counted from the start of play. All the while the battle
    // camera, 50 above and behind player 1 (also once a blow has thrown it against the wall), stays
    // within the arena's wall (x within 190, z within 300 of the centre at x 15, z -20), not on
    // or behind it looking through it.
    const int played = hurt >= 0 ? hurt : 700;
    f32 outX = -1e9f, outZ = -1e9f;
    EXPECT_GE(Until(2600 - played,
                    [&] {
                        const KZS_VECTOR& eye = CameraScreens[0].view.pos;
                        outX = std::max(outX, std::fabs(eye.x - 15.0f) - 190.0f);
                        outZ = std::max(outZ, std::fabs(eye.z + 20.0f) - 300.0f);
                        return (PlayerWorkTbl[0]->status & PLWS_MISSED) != 0;
                    }),
              0);
    EXPECT_LT(outX, 0.0f);
    EXPECT_LT(outZ, 0.0f);
    EXPECT_GT(PlayerWorkTbl[1]->life, 0.0f); // the opponent stands
}

// The same start with the same pads plays the same frames, whatever the process played before:
// stage 20 is started twice, the first run left while the computer's walker steers toward player
// 1 (its stick held, from about frame 435 of play), the second started on the memory the first
// gave back and with the clock running three times as fast (as on a slow machine); the second
// plays as the first did, bit for bit, frame for frame.
TEST_F(DemoDataScenario, TheSameStartPlaysTheSameFramesAfterAnEarlierRun) {
    // The frames of a run from the start of play, up to `frames` or, with `untilSteering`, up to
    // the first one that leaves the opponent's stick held.
    const auto play = [&](uint64_t step, size_t frames, bool untilSteering) {
        clockStep = step;
        std::vector<std::vector<uint32_t>> rows;
        if (!PlayFrom({20, 6, 0, 0}) || !PlayerWorkTbl[0] || !PlayerWorkTbl[1]) return rows;
        while (rows.size() < frames && !(untilSteering && PlayerStick[1].magnitude > 0.0f)) {
            Frame();
            std::vector<uint32_t> row = {GameRandomState, (uint32_t)GameModeState, (uint32_t)StageLoopState};
            for (int p = 0; p < 2; p++) {
                const TaskData1* d = PlayerData1Tbl[p];
                const PlayerWork* w = PlayerWorkTbl[p];
                if (!d || !w) break;
                row.insert(row.end(), {std::bit_cast<uint32_t>(d->pos.x), std::bit_cast<uint32_t>(d->pos.y),
                                       std::bit_cast<uint32_t>(d->pos.z), (uint32_t)d->ang[1], d->action,
                                       w->status, std::bit_cast<uint32_t>(w->life)});
            }
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<std::vector<uint32_t>> first = play(16, 600, true);
    ASSERT_FALSE(first.empty());
    ASSERT_GT(PlayerStick[1].magnitude, 0.0f) << "the opponent did not steer within 600 frames";
    const std::vector<std::vector<uint32_t>> second = play(48, first.size(), false);
    ASSERT_EQ(second.size(), first.size());
    for (size_t f = 0; f < first.size(); f++)
        ASSERT_EQ(second[f], first[f]) << "frame " << f;
}

// The walker arenas are closed by a wall on the demo land: player 1's walker, set at the centre
// once the fight is on and driven for 200 frames in each of the four stick directions, goes as far
// as the wall and no farther than the arena's edge, the bounds the stage holds the opponent to
// (stage 20: x within 190, z within 300 of the centre at x 15, z -20; stage 29: 130 about it),
// where the wall's inside stands (a wall that let a touching walker in would hold it on or past
// its inside face).
TEST_F(DemoDataScenario, TheWalkerArenasWallHoldsPlayer1In) {
    const struct {
        s32 stage, character, intro;
        f32 halfX, halfZ; // the walkers' bounds about the centre (stage 29: a ring)
        bool ring;
    } rows[] = {{20, 6, 400, 190.0f, 300.0f, false}, {29, 7, 520, 130.0f, 130.0f, true}};
    const std::pair<plat::PadSlotAxis, s16> sticks[] = {{plat::PadSlotAxis::LeftY, 32767},
                                                        {plat::PadSlotAxis::LeftY, -32767},
                                                        {plat::PadSlotAxis::LeftX, 32767},
                                                        {plat::PadSlotAxis::LeftX, -32767}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stage);
        ASSERT_TRUE(PlayFrom({row.stage, row.character, 0, 0}));
        Until(row.intro, [] { return false; });
        f32 farX = 0.0f, farZ = 0.0f, farR = 0.0f, moved = 0.0f;
        for (const auto& [axis, value] : sticks) {
            ASSERT_NE(PlayerData1Tbl[0], nullptr);
            PlayerSetPosition(0, 15.0f, PlayerData1Tbl[0]->pos.y, -20.0f);
            pads.input.SetPadAxis(0, axis, value);
            Until(200, [&] {
                const f32 dx = std::fabs(PlayerData1Tbl[0]->pos.x - 15.0f),
                          dz = std::fabs(PlayerData1Tbl[0]->pos.z + 20.0f);
                farX = std::max(farX, dx);
                farZ = std::max(farZ, dz);
                farR = std::max(farR, std::sqrt(dx * dx + dz * dz));
                return false;
            });
            pads.input.SetPadAxis(0, axis, 0);
            const f32 dx = PlayerData1Tbl[0]->pos.x - 15.0f, dz = PlayerData1Tbl[0]->pos.z + 20.0f;
            moved = std::max(moved, std::sqrt(dx * dx + dz * dz));
        }
        EXPECT_GT(moved, row.halfX - 20.0f); // it went as far as the wall
        if (row.ring) {
            EXPECT_LT(farR, row.halfX);
        } else {
            EXPECT_LT(farX, row.halfX);
            EXPECT_LT(farZ, row.halfZ);
        }
    }
}

// The stages that draw their land as chunk models play on the demo land drawn as such: the
// whole ground (twenty bands of 320 tiles, two triangles each) is drawn every frame, and the
// data module's lists are bounded by its segments.
TEST_F(DemoDataScenario, TheChunkModelLandStagesDrawTheirGround) {
    for (s32 stage : {25, 26, 34, 35, 36, 39}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(PlayFrom({stage, 0, 0, 0}));
        EXPECT_EQ(LandMeshMode, 0);
        ASSERT_NE(LandCurrent, nullptr);
        const KZS_CHUNK_MODEL* first = (const KZS_CHUNK_MODEL*)LandCurrent->entries[0].object->model;
        EXPECT_GT(ConvertRoomFrom(first), 0u); // the model record lies in the module
        Frame();
        u32 triangles = 0;
        for (const plat::GpuDrawRecord& d : harness.gpu.draws)
            triangles += d.primitiveCount;
        EXPECT_GE(triangles, 20u * 320u * 2u);
        for (const auto& [line, count] : LineCounts(plat::DebugCaptureTake()))
            EXPECT_EQ(line.find("kzDrawChunkLists"), std::string::npos) << line;
    }
}

// The garden starts from the demo set through the game-mode machine: the lobby on its floor, and
// through the neutral garden's gate (player 1 put on it) the garden where the save's four children
// live.
TEST_F(DemoDataScenario, TheGardenStartsInTheLobbyAndItsGateLeadsToTheCreature) {
    Start();
    DirectStart = {90, 0, 0, 0};
    ASSERT_GE(Until(900,
                    [] {
                        return GameModeState == GM_SESSION_RUN && StageLoopState == 16 &&
                               GardenArea == GARDEN_AREA_LOBBY;
                    }),
              0);
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    Until(10, [] { return false; });
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, 0.0f, 1.0f); // standing on the lobby's floor
    EXPECT_EQ(TaskCountByName("PEMU"), 0);
    PlayerData1Tbl[0]->pos = {99.0f, 0.0f, 99.0f}; // the neutral garden's gate
    ASSERT_GE(Until(600,
                    [] {
                        return StageLoopState == 16 && GardenArea == GARDEN_AREA_NEUT &&
                               TaskCountByName("PEMU") == 4;
                    }),
              0);
    EXPECT_EQ(GardenLoadedSuccessfully, 1); // the demo save was read
    Until(60, [] { return false; });
    EXPECT_EQ(GameModeState, GM_SESSION_RUN);
    EXPECT_EQ(TaskCountByName("PEMU"), 4);
    // The garden draws its floor as mesh models: a frame with the land drawn has at least its
    // 20 x 20 tiles, two triangles each, more than one without.
    EXPECT_EQ(LandMeshMode, 1);
    u32 triangles[2] = {};
    for (s32 drawn : {0, 1}) {
        LandDrawOn = drawn;
        Frame();
        for (const plat::GpuDrawRecord& d : harness.gpu.draws)
            triangles[drawn] += d.primitiveCount;
    }
    EXPECT_GE(triangles[1], triangles[0] + 20u * 20u * 2u);
}

// Stage 0 and the bosses' arenas start from the demo set on their drawn floors, and the kart race
// on its course of parts.
TEST_F(DemoDataScenario, TheBossArenasAndTheKartCourseHaveTheirLand) {
    for (s32 stage : {0, 60, 61, 62, 63, 64, 65, 67, 70}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(PlayFrom({stage, 0, 0, stage == 0}));
        ASSERT_NE(LandCurrent, nullptr);
        if (stage == 70) {
            EXPECT_GT(KartPathCount, 0);
        } else {
            EXPECT_GT(LandCurrent->count, 0);
            // The arena's floor is drawn, not only collided with.
            EXPECT_GT(LandCurrent->drawCount, 0);
        }
    }
}

// The walker boss of stage 60 stands on the demo set as tall as its introduction's marker says
// (38 above its feet, which the camera circles): the body point drawn from its model is there.
TEST_F(DemoDataScenario, TheWalkerBossStandsAsTallAsItsIntroMarker) {
    ASSERT_TRUE(PlayFrom({60, 0, 0, 0}));
    Until(30, [] { return false; });
    ASSERT_NE(BrommikTask, nullptr);
    EXPECT_NEAR(GroboNodePoints[GROBO_BROMMIK].body.y - BrommikTask->data1->pos.y, 38.0f, 1.0f);
}

// The golems' bodies are solid ground on the demo set: player 1, dropped from above onto the
// body's top beside the head (250 up, clear of the head's 40 about the middle), lands on it
// instead of falling through the body to the floor below.
TEST_F(DemoDataScenario, TheGolemsBodyIsSolidGround) {
    for (s32 stage : {64, 67}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(PlayFrom({stage, 0, 0, 0}));
        Until(30, [] { return false; });
        ASSERT_NE(PlayerData1Tbl[0], nullptr);
        PlayerSetPosition(0, 0.0f, 300.0f, 45.0f);
        Until(60, [] { return false; });
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, 250.0f, 5.0f);
    }
}

// The space stages have no ground: stage 42's generator lays the platforms its race runs on (player
// 1 stands on one, at height 0, after its run-up), and stage 66's players are the super forms,
// drawn from their own model files.
TEST_F(DemoDataScenario, TheSpaceStagesHaveTheirPlatformsAndSuperForms) {
    for (s32 stage : {42, 66}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(PlayFrom({stage, 0, 0, 0}));
        Until(120, [] { return false; });
        ASSERT_NE(PlayerData1Tbl[0], nullptr);
        if (stage == 42) {
            EXPECT_GE(TaskCountByName("ObjectSS2Dodai"), 7); // 2100 ahead, one every 300
            EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, 0.0f, 1.0f);
            // The rival wears its own figure, not the hero's loaded first under every number.
            const KZS_OBJECT* hero = PlayerModelTbl[TarvoMotionTable[0].model].model;
            const KZS_OBJECT* rival = PlayerModelTbl[DravikMotionTable[0].model].model;
            EXPECT_NE(hero, nullptr);
            EXPECT_NE(rival, nullptr);
            EXPECT_NE(hero, rival);
        } else {
            int figures = 0;
            for (const PlayerModelSlot& slot : PlayerModelTbl)
                figures += slot.model != nullptr;
            EXPECT_GT(figures, 0);
        }
    }
}

// The kart races start from the demo set on a course they can be seen on: the SET layout's restart
// object starts the race tasks (the course display, the karts), every kart has a body to draw and a
// frame of the race draws the course's parts, its gate and objects and the karts.
TEST_F(DemoDataScenario, TheKartRacesDrawTheirCourseAndKarts) {
    const struct {
        s32 stage;
        int karts;
    } rows[] = {{70, 1}, {71, 6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stage);
        ASSERT_TRUE(PlayFrom({row.stage, 0, 0, 0}));
        Until(299, [] { return false; });
        EXPECT_EQ(TaskCountByName("courseDisplayExec"), 1);
        EXPECT_EQ(TaskCountByName("cartExecuter"), row.karts);
        for (int i = 0; i < row.karts; i++) {
            ASSERT_NE(KartTasks[i], nullptr) << i;
            EXPECT_NE(KartWorkOf(KartTasks[i])->modelNear, nullptr) << i;
        }
        int parts = 0;
        for (s32 p = 0; p < KartCourseLength; p++)
            parts += KartPartVisible(p);
        EXPECT_GT(parts, 10);
        Frame();
        EXPECT_GE(harness.gpu.draws.size(), (size_t)(parts + row.karts));
    }
}

// The karts' light sprites take entry 0 of the karts' archive "cartData": the race loads it into
// "texlist_cartData_cartSpecial", and its picture is a round light on clear (corners clear, the
// middle lit), not a square.
TEST_F(DemoDataScenario, TheKartLightsAreRoundLightsOfTheKartsArchive) {
    ASSERT_TRUE(PlayFrom({71, 0, 0, 0}));
    const auto* list = static_cast<const KZS_TEXTURE_LIST*>(GetDataExport("texlist_cartData_cartSpecial"));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count, 1u);
    EXPECT_NE(list->entries[0].slot, nullptr);

    const std::vector<uint32_t> light = DemoKartLight();
    const int n = kDemoKartLightSide;
    ASSERT_EQ(light.size(), (size_t)(n * n));
    for (const int at : {0, n - 1, n * (n - 1), n * n - 1})
        EXPECT_EQ(light[(size_t)at] >> 24, 0u) << at;
    EXPECT_EQ(light[(size_t)(n / 2 * n + n / 2)] >> 24, 0xFFu);
}

// The HUD's lives icon is drawn with its pictures: on stage 3 the hero's (a texture the hero's
// module loads and the HUD's row takes by name), on stage 29 the walker's two (textures no
// character loads, which the HUD loads itself), each a textured 32 x 32 quad at the lives place.
TEST_F(DemoDataScenario, TheLivesIconIsDrawnWithItsPictures) {
    const struct {
        s32 stage, character;
        int quads;
    } rows[] = {{3, 0, 1}, {29, 7, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stage);
        ASSERT_TRUE(PlayFrom({row.stage, row.character, 0, 0}));
        Frame();
        const int x = (int)(HudOriginX + 16.0f), y = (int)(HudOriginY + 411.0f);
        int textured = 0;
        for (size_t i = 0; i < harness.gpu.draws.size(); i++) {
            int32_t x0, y0, x1, y1;
            if (!raster::DrawBounds(harness.gpu, i, &x0, &y0, &x1, &y1) || std::abs(y0 - y) > 1 ||
                std::abs(y1 - (y + 32)) > 1)
                continue;
            for (int q = 0; q < row.quads; q++)
                if (std::abs(x0 - (x + 32 * q)) <= 1 && std::abs(x1 - (x + 32 * q + 32)) <= 1 &&
                    harness.gpu.draws[i].textures[0] != 0)
                    textured++;
        }
        EXPECT_EQ(textured, row.quads);
    }
}

// The common objects' and effects' own lists take their textures from the set's "objtex_common",
// which stage 3's table loads (and from "objtex_stg06", the only archive of stage 6's table):
// every entry of them has one while the stage plays.
TEST_F(DemoDataScenario, TheCommonObjectsListsTakeTheCommonArchivesTextures) {
    for (const s32 stage : {3, 6}) {
        ASSERT_TRUE(PlayFrom({stage, 0, 0, 0})) << stage;
        int entries = 0;
        for (KZS_TEXTURE_LIST*** g = CommonObjectTextureGroups; *g; g++)
            for (KZS_TEXTURE_LIST** list = *g; *list; list++)
                for (u32 i = 0; i < (*list)->count; i++, entries++)
                    EXPECT_NE((*list)->entries[i].slot, nullptr) << stage << " " << (*list)->entries[i].name;
        EXPECT_GT(entries, 100);
    }
}

// The kart race's HUD takes its labels and digits from entry 18 of the course list, which the
// race loads from the archive "course": the list reaches that entry and the entry is a texture.
TEST_F(DemoDataScenario, TheKartHudSheetIsEntryEighteenOfTheCourseArchive) {
    ASSERT_TRUE(PlayFrom({70, 0, 0, 0}));
    const auto* list = static_cast<const KZS_TEXTURE_LIST*>(GetDataExport("texlist_course"));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count, 19u);
    EXPECT_NE(list->entries[18].slot, nullptr);
}

// A two-player battle opens with the start picture, the start line of the two-player letter
// sheet of "GAME2PTEX", in the middle of the screen for 120 frames: its list takes the sheet's
// texture.
TEST_F(DemoDataScenario, TheTwoPlayerStartPictureIsTheLetterSheetsStartLine) {
    Start();
    DirectStart = {52, 0, 0, 0, 1};
    ASSERT_GE(Until(900, [] { return GameModeState == GM_SESSION_RUN && Game2PCountdown > 0; }), 0);
    ASSERT_NE(Game2PPicture.entries, nullptr);
    EXPECT_NE(Game2PPicture.entries[0].slot, nullptr);
    // The picture: 158 x 26 in the middle of the screen, looked for once its 120 frames run (the
    // frame that draws it counts one off).
    const auto picture = [&] {
        if (Game2PCountdown >= 120) return false;
        for (size_t i = 0; i < harness.gpu.draws.size(); i++) {
            int32_t x0, y0, x1, y1;
            if (raster::DrawBounds(harness.gpu, i, &x0, &y0, &x1, &y1) && x0 == 241 && y0 == 227 &&
                x1 == 399 && y1 == 253)
                return true;
        }
        return false;
    };
    EXPECT_GE(Until(600, picture), 0);
}

// The battle stages hold their battles at arena floors of their own (stage 19's rival arena at
// -45, stage 29's walker arena at -50, stage 33's pit at -340): the demo ground of those stages
// lies there, drawn and collided with, and the player stands on it; the other stages keep the
// ground at -20.
TEST_F(DemoDataScenario, TheBattleStagesGroundLiesAtTheirArenaFloor) {
    const struct {
        s32 stage;
        f32 floor;
    } rows[] = {{19, -45.0f}, {20, -170.0f}, {29, -50.0f}, {33, -340.0f}, {31, -20.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stage);
        ASSERT_TRUE(PlayFrom({row.stage, 0, 0, 0}));
        ASSERT_NE(LandCurrent, nullptr);
        ASSERT_GT(LandCurrent->count, 0);
        for (s32 i = 0; i < LandCurrent->count; i++) {
            const LandEntry& e = LandCurrent->entries[i];
            EXPECT_NEAR(e.centre.y, row.floor, 0.01f) << "entry " << i;
            EXPECT_NEAR(e.object->pos[1], row.floor + 20.0f, 0.01f) << "entry " << i;
        }
        const auto standing = [&] {
            return PlayerData1Tbl[0] && std::fabs(PlayerData1Tbl[0]->pos.y - row.floor) < 1.0f;
        };
        ASSERT_GE(Until(400, standing), 0);
    }
}

// A set without one of its files runs as a real data set without it: each line about the file
// is logged once, and the program goes on to a defined state.
TEST_F(DemoDataScenario, AFileLeftOutIsReportedOnceAndTheProgramRunsOn) {
    struct Case {
        const char* file;
        bool stage; // started directly on stage 13 (else the boot from the first state)
    };
    for (const Case c :
         {Case{"resource/gd_PC/TARVOMDL.PRS", true}, Case{"resource/gd_PC/ADVERTISED.REL", false}}) {
        SCOPED_TRACE(c.file);
        TearDown();
        started = false;
        missing = c.file;
        const std::string name = missing.substr(missing.find_last_of('/') + 1);
        std::remove((res.Folder() / missing).c_str());
        Start();
        if (c.stage) {
            DirectStart = {13, 0, 0, 0};
            ASSERT_GE(Until(900, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16; }), 0);
            EXPECT_NE(PlayerData1Tbl[0], nullptr); // the character plays, drawn by nothing
            Until(60, [] { return false; });
        } else {
            // Without the menu module the machine passes the title by, again and again, quietly.
            Until(600, [] { return false; });
            EXPECT_NE(GameModeState, GM_MENU_RUN);
        }
        int lines = 0;
        for (const auto& [line, count] : LineCounts(plat::DebugCaptureTake())) {
            EXPECT_LE(count, 5) << line;
            if (line.find(name) == std::string::npos) continue;
            lines++;
            EXPECT_EQ(count, 1) << line;
        }
        EXPECT_GE(lines, 1);
    }
}

// Stage 3 starts at (1.61, z -416) facing +z, and a run with the stick forward is near z 1600 at
// frame 600 (the README's picture): the run line stays clear of goal rings until then, and just
// ahead of that point rings, item boxes and springs stand beside it with the goal ring beyond.
TEST(DemoDataSet, StageThreesRunLineMeetsRingsItemBoxesSpringsAndThenTheGoal) {
    std::string set;
    for (const auto& [path, bytes] : DemoDataFiles())
        if (path == "resource/gd_PC/set0003_s.bin") set = bytes;
    ASSERT_GE(set.size(), 32u);
    const auto word = [&](size_t at) {
        return (u32)(u8)set[at] << 24 | (u32)(u8)set[at + 1] << 16 | (u32)(u8)set[at + 2] << 8 |
               (u8)set[at + 3];
    };
    const auto real = [&](size_t at) { return std::bit_cast<f32>(word(at)); };
    const u32 count = word(0);
    ASSERT_EQ(set.size(), 32u + 32u * count);
    std::map<std::string, int> ahead; // within 120 of the line, z 1600 to 1850
    int goalsOnTheWay = 0, goalsAhead = 0;
    for (u32 i = 0; i < count; i++) {
        const size_t at = 32 + 32 * (size_t)i;
        const u16 type = (u16)(word(at) >> 16);
        ASSERT_LT(type, Stage3Objects.count);
        std::string name = Stage3Objects.entries[type].name;
        name.erase(name.find_last_not_of(' ') + 1);
        const f32 x = real(at + 8), z = real(at + 16);
        if (std::fabs(x) > 120.0f) continue;
        if (name == "GOALRING") {
            goalsOnTheWay += z > -416.0f && z < 1650.0f;
            goalsAhead += z >= 1650.0f && z <= 1850.0f;
        }
        if (z >= 1600.0f && z <= 1850.0f) ahead[name]++;
    }
    EXPECT_EQ(goalsOnTheWay, 0);
    EXPECT_EQ(goalsAhead, 1);
    EXPECT_GE(ahead["RING"], 6);
    EXPECT_GE(ahead["ITEMBOX"], 2);
    EXPECT_GE(ahead["SPRA"], 2);
}

// Stages 14 to 24 place objects of their own (other than the rings, check points, goal rings,
// item boxes, wooden box, springs and enemy every stage gets) ahead of the start at the origin:
// at least six, of at least four kinds, within 400.
TEST(DemoDataSet, StagesFourteenToTwentyFourPlaceTheirOwnObjectsAheadOfTheStart) {
    const SetObjList* const lists[11] = {&Stage14Objects, &Stage15Objects, &Stage16Objects, &Stage17Objects,
                                         &Stage18Objects, &Stage19Objects, &Stage20Objects, &Stage21Objects,
                                         &Stage22Objects, &Stage23Objects, &Stage24Objects};
    std::map<std::string, std::string> sets;
    for (const auto& [path, bytes] : DemoDataFiles())
        sets[path] = bytes;
    const std::set<std::string> everywhere = {"RING",     "SAVEPOINT", "GOALRING", "ITEMBOX",
                                              "CONTWOOD", "SPRA",      "E KYOKO"};
    for (int n = 14; n <= 24; n++) {
        char path[64];
        std::snprintf(path, sizeof(path), "resource/gd_PC/set%04d_s.bin", n);
        const std::string& set = sets[path];
        ASSERT_GE(set.size(), 32u) << path;
        const auto word = [&](size_t at) {
            return (u32)(u8)set[at] << 24 | (u32)(u8)set[at + 1] << 16 | (u32)(u8)set[at + 2] << 8 |
                   (u8)set[at + 3];
        };
        const auto real = [&](size_t at) { return std::bit_cast<f32>(word(at)); };
        const u32 count = word(0);
        ASSERT_EQ(set.size(), 32u + 32u * count) << path;
        const SetObjList& list = *lists[n - 14];
        int own = 0;
        std::set<std::string> kinds;
        for (u32 i = 0; i < count; i++) {
            const size_t at = 32 + 32 * (size_t)i;
            const u16 type = (u16)((word(at) >> 16) & 0x7FFF);
            ASSERT_LT(type, list.count) << path;
            std::string name = list.entries[type].name;
            name.erase(name.find_last_not_of(' ') + 1);
            const f32 x = real(at + 8), z = real(at + 16);
            if (everywhere.count(name) || x * x + z * z > 400.0f * 400.0f) continue;
            own++;
            kinds.insert(name);
        }
        EXPECT_GE(own, 6) << "stage " << n;
        EXPECT_GE(kinds.size(), 4u) << "stage " << n;
    }
}

// A run along +x from the start passes the check point at x 400 and meets the same stage's own
// objects again beyond it (x 450 to 750, off the way), so that it shows them there too; not on
// the battle arenas 19 and 20.
TEST(DemoDataSet, StagesRunAlongXMeetTheirOwnObjectsAgainPastTheCheckPoint) {
    const struct {
        int stage;
        const SetObjList* list;
    } stages[] = {{14, &Stage14Objects}, {16, &Stage16Objects}, {19, &Stage19Objects}, {20, &Stage20Objects},
                  {24, &Stage24Objects}, {35, &Stage35Objects}, {50, &Stage50Objects}};
    std::map<std::string, std::string> sets;
    for (const auto& [path, bytes] : DemoDataFiles())
        sets[path] = bytes;
    const std::set<std::string> everywhere = {"RING",     "SAVEPOINT", "GOALRING", "ITEMBOX",
                                              "CONTWOOD", "SPRA",      "E KYOKO"};
    for (const auto& c : stages) {
        char path[64];
        std::snprintf(path, sizeof(path), "resource/gd_PC/set%04d_s.bin", c.stage);
        const std::string& set = sets[path];
        ASSERT_GE(set.size(), 32u) << path;
        const auto word = [&](size_t at) {
            return (u32)(u8)set[at] << 24 | (u32)(u8)set[at + 1] << 16 | (u32)(u8)set[at + 2] << 8 |
                   (u8)set[at + 3];
        };
        const auto real = [&](size_t at) { return std::bit_cast<f32>(word(at)); };
        std::multiset<std::string> near, beyond;
        for (u32 i = 0; i < word(0); i++) {
            const size_t at = 32 + 32 * (size_t)i;
            std::string name = c.list->entries[(word(at) >> 16) & 0x7FFF].name;
            name.erase(name.find_last_not_of(' ') + 1);
            const f32 x = real(at + 8), z = real(at + 16);
            if (everywhere.count(name) || x <= 0.0f || std::fabs(z) > 200.0f) continue;
            if (x < 400.0f) near.insert(name);
            if (x > 450.0f && x < 750.0f && std::fabs(z) >= 50.0f) beyond.insert(name);
        }
        EXPECT_FALSE(near.empty()) << "stage " << c.stage;
        if (c.stage == 19 || c.stage == 20)
            EXPECT_TRUE(beyond.empty()) << "stage " << c.stage;
        else
            EXPECT_EQ(beyond, near) << "stage " << c.stage;
    }
}

// Stages 35 to 59 with objects of their own stand each of them ahead of the start (within 450 of
// the origin), as many as their demo rows name.
TEST(DemoDataSet, StagesThirtyFiveToFiftyNinePlaceTheirOwnObjectsAheadOfTheStart) {
    const struct {
        int stage;
        const SetObjList* list;
        int own;
    } stages[] = {{35, &Stage35Objects, 3}, {36, &Stage36Objects, 3}, {37, &Stage37Objects, 4},
                  {38, &Stage38Objects, 5}, {40, &Stage40Objects, 8}, {41, &Stage41Objects, 8},
                  {43, &Stage43Objects, 7}, {44, &Stage44Objects, 8}, {46, &Stage46Objects, 8},
                  {47, &Stage47Objects, 8}, {48, &Stage48Objects, 8}, {49, &Stage49Objects, 8},
                  {50, &Stage50Objects, 8}, {52, &Stage52Objects, 6}, {53, &Stage53Objects, 7},
                  {54, &Stage54Objects, 4}, {55, &Stage55Objects, 7}, {57, &Stage57Objects, 8},
                  {58, &Stage58Objects, 8}, {59, &Stage59Objects, 8}};
    std::map<std::string, std::string> sets;
    for (const auto& [path, bytes] : DemoDataFiles())
        sets[path] = bytes;
    const std::set<std::string> everywhere = {"RING",     "SAVEPOINT", "GOALRING", "ITEMBOX",
                                              "CONTWOOD", "SPRA",      "E KYOKO"};
    for (const auto& c : stages) {
        char path[64];
        std::snprintf(path, sizeof(path), "resource/gd_PC/set%04d_s.bin", c.stage);
        const std::string& set = sets[path];
        ASSERT_GE(set.size(), 32u) << path;
        const auto word = [&](size_t at) {
            return (u32)(u8)set[at] << 24 | (u32)(u8)set[at + 1] << 16 | (u32)(u8)set[at + 2] << 8 |
                   (u8)set[at + 3];
        };
        const auto real = [&](size_t at) { return std::bit_cast<f32>(word(at)); };
        const u32 count = word(0);
        ASSERT_EQ(set.size(), 32u + 32u * count) << path;
        int own = 0;
        for (u32 i = 0; i < count; i++) {
            const size_t at = 32 + 32 * (size_t)i;
            const u16 type = (u16)((word(at) >> 16) & 0x7FFF);
            ASSERT_LT(type, c.list->count) << path;
            std::string name = c.list->entries[type].name;
            name.erase(name.find_last_not_of(' ') + 1);
            const f32 x = real(at + 8), z = real(at + 16);
            if (!everywhere.count(name) && x > 0.0f && x * x + z * z <= 450.0f * 450.0f) own++;
        }
        EXPECT_EQ(own, c.own) << "stage " << c.stage;
    }
}

} // namespace

// The message font's letters leave at least two clear texel columns between neighbours (the
// font advances a letter by its table width and one texel): "M" and "h", "l" and "i" and every
// other pair stay apart.
TEST(DemoDataSet, TheMessageFontsLettersDoNotTouch) {
    const s8* widths = MsgFontRecords[1].singleWidths;
    ASSERT_NE(widths, nullptr);
    std::vector<int> letters;
    for (int c = 'A'; c <= 'Z'; c++)
        letters.push_back(c);
    for (int c = 'a'; c <= 'z'; c++)
        letters.push_back(c);
    const auto lit = [](int code, int x) {
        for (int y = 0; y < 24; y++)
            if (DemoGlyphTexel(code, x, y) >> 24) return true;
        return false;
    };
    std::map<int, std::pair<int, int>> columns; // first and last lit column of each letter
    for (const int c : letters) {
        int first = 24, last = -1;
        for (int x = 0; x < 24; x++)
            if (lit(c, x)) {
                first = std::min(first, x);
                last = x;
            }
        ASSERT_GE(last, 0) << (char)c;
        columns[c] = {first, last};
    }
    for (const int a : letters)
        for (const int b : letters) {
            const int gap = (widths[a - 32] + 1 - 1 - columns[a].second) + columns[b].first;
            EXPECT_GE(gap, 2) << (char)a << (char)b;
        }
}
