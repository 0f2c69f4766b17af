// Stage 38, the flooded hall: its camera areas, the upstream column's shape and push, and the
// stage through the program's own path (direct start, game-mode machine, stage frame loop): the
// fog switch at the water surface with the specks shown and hidden, the deep-hall message, a
// stream's push and the two beam fences' scenes.
#include <gtest/gtest.h>

#include <utility>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg38_WendrelGrotha/ef_cc_mizugomi.h"
#include "src/stg38_WendrelGrotha/o_cc_beamfence.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage38Areas, TheCameraTestsFirstMatchWinsAndAreStrict) {
    struct Case {
        f32 y, z;
        u32 mask;
    };
    const Case cases[] = {{500, -1100.01f, 0x1000}, {100, -1200, 0x1000}, {500, -1100, 0x800}, {100, -1100, 0x8},
                          {199, -701, 0x8},         {200, -800, 0x800},    {100, -700, 0x4},    {100, -351, 0x4},
                          {100, -350, 0x2},         {300, -451, 0x800},    {300, -450, 0x2},    {399, 0, 0x2},
                          {400, 0, 0x200000},       {559, 100, 0x200000},  {560, 100, 0x400000}, {900, 0, 0x400000}};
    for (const Case& c : cases) EXPECT_EQ(Stage38AreaOf(c.y, c.z), c.mask) << c.y << " " << c.z;
}

// Row 68 places stage 34's time-stop switch under the name CC SWITCH, as stages 35 to 37 do.
TEST(Stage38List, TheCcSwitchRowIsTheTimeStopSwitch) {
    ASSERT_EQ(Stage38Objects.count, 84u);
    EXPECT_STREQ(Stage38Objects.entries[68].name, "CC SWITCH");
    EXPECT_EQ(Stage38Objects.entries[68].create, WdSwitchExec);
    EXPECT_EQ(Stage38Objects.entries[68].clipFlags, 0);
}

TEST(Stage38Upstream, AConeNarrowsFromItsBaseWhereverItStandsAndPushesHardestAtTheBase) {
    Task t{};
    TaskData1 d{};
    t.data1 = &d;
    d.pos = {0.0f, 100.0f, 0.0f};
    d.scale = {40.0f, 100.0f, 20.0f}; // base 40, height 100, top 20: radius 30 half-way up
    struct Case {
        f32 h, y;
        s32 inside;
    };
    const Case cases[] = {{39.0f, 100.0f, 1}, {41.0f, 100.0f, 0}, {29.0f, 150.0f, 1}, {31.0f, 150.0f, 0},
                          {19.0f, 200.0f, 1}, {5.0f, 97.9f, 0},   {5.0f, 98.0f, 1},   {5.0f, 202.1f, 0}};
    for (const Case& c : cases) {
        const KZS_VECTOR p = {c.h, c.y, 0.0f};
        EXPECT_EQ(UpstreamContains(&t, &p, 1.0f, nullptr), c.inside) << c.h << " " << c.y;
    }
    // The push aims at the apex (200 above the base): inward, and up by the strength.
    const KZS_VECTOR p = {20.0f, 100.0f, 0.0f};
    KZS_VECTOR push{};
    ASSERT_EQ(UpstreamContains(&t, &p, 0.2f, &push), 1);
    EXPECT_FLOAT_EQ(push.y, 0.2f);
    EXPECT_NEAR(push.x, 0.2f / 200.0f * -20.0f * 2.5f, 1e-4f);
    // A straight column pushes straight up.
    d.scale.z = 40.0f;
    ASSERT_EQ(UpstreamContains(&t, &p, 0.2f, &push), 1);
    EXPECT_FLOAT_EQ(push.x, 0.0f);

    // Strength at frame 0 (the wave at its top, 1): 1.5 x 0.175 at the base, 0.5 x 0.175 at the top.
    TaskData1 player{};
    TaskData1* kept = PlayerData1Tbl[0];
    const s32 frame = GameFrameCount;
    PlayerData1Tbl[0] = &player;
    GameFrameCount = 0;
    player.pos = {0.0f, 100.0f, 0.0f};
    EXPECT_NEAR(UpstreamPushStrength(&t), 0.2625f, 1e-5f);
    player.pos.y = 200.0f;
    EXPECT_NEAR(UpstreamPushStrength(&t), 0.0875f, 1e-5f);
    GameFrameCount = 32; // cos of half a turn: the wave at its bottom, 0.5
    EXPECT_NEAR(UpstreamPushStrength(&t), 0.04375f, 1e-5f);
    PlayerData1Tbl[0] = kept;
    GameFrameCount = frame;
}

TEST(Stage38Streams, ParticleCountsAreAtLeastOneAndCapped) {
    EXPECT_EQ(StreamParticleCount(30.0f, 200.0f), 162); // 9 x 20 x 0.9
    EXPECT_EQ(UpstreamParticleCount(20.0f, 100.0f), 20);
    EXPECT_EQ(StreamParticleCount(1.0f, 1.0f), 1);
    EXPECT_EQ(StreamParticleCount(10000.0f, 10000.0f), (s32)STREAM_PARTICLES_MAX);
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

class Stage38Scenario : public GameScenario {
  protected:
    void TearDown() override {
        CameraFreeze = 0;
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    void Play() {
        stage.stage = 38;
        stage.objectList = &Stage38Objects;
        stage.fogFiles = true;
        Start();
        DirectStart = {38, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    // The camera held at a point (its own task frozen) for some frames.
    void CameraAt(const KZS_VECTOR& p, int frames = 2) {
        CameraFreeze = 1;
        for (int f = 0; f < frames; f++) {
            CameraViewPtr[0]->pos = p;
            Frame();
        }
    }
};

TEST_F(Stage38Scenario, TheSurfaceSwitchesFogAndSpecksAndTheDeepHallSpeaksOnce) {
    Play();
    EXPECT_EQ(CurrentMode->init, Stage38Init);
    for (const char* name : {"BgClip", "BgExec", "MizugomiExec", "PoisonColi", "BgBeamFence1OpenExec", "BgBeamFence2OpenExec"})
        EXPECT_NE(TaskFindByName(name), nullptr) << name;
    ASSERT_NE(Stage38MizugomiTask, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    TaskData1* specks = Stage38MizugomiTask->data1;
    // From the start, before the camera ever crosses the surface, the fog is the record of the
    // side it is on.
    ASSERT_NE(stg38::FogState, stg38::FOG_START);
    EXPECT_EQ(FogRecordA, stg38::FogState == stg38::FOG_UNDER ? &stg38::FogA : &stg38::FogB);
    EXPECT_EQ(KzFogEnable, 1);
    EXPECT_EQ(KzFogFar, stage.fogFar);

    CameraAt({0.0f, 700.0f, -100.0f});
    EXPECT_EQ(stg38::FogState, stg38::FOG_ABOVE);
    EXPECT_EQ(FogRecordA, &stg38::FogB);
    EXPECT_EQ(specks->action, MIZUGOMI_HIDDEN);
    EXPECT_EQ(LandAreaMask[0], 0x400000);
    // Beyond z 360 the camera never goes under, even below the surface.
    CameraAt({0.0f, 500.0f, 400.0f});
    EXPECT_EQ(stg38::FogState, stg38::FOG_ABOVE);
    CameraAt({0.0f, 500.0f, -100.0f});
    EXPECT_EQ(stg38::FogState, stg38::FOG_UNDER);
    EXPECT_EQ(FogRecordA, &stg38::FogA);
    EXPECT_EQ(FogRecordB, nullptr);
    EXPECT_EQ(specks->action, MIZUGOMI_SHOWN);

    // Just above the surface the camera counts as under water while the bottom edge of its view
    // dips below it (half a unit above, level), not a unit above.
    CameraAt({0.0f, 700.0f, -100.0f});
    ASSERT_EQ(stg38::FogState, stg38::FOG_ABOVE);
    CameraViewPtr[0]->ang[0] = 0;
    CameraAt({0.0f, 621.0f, -100.0f});
    EXPECT_EQ(stg38::FogState, stg38::FOG_ABOVE);
    CameraAt({0.0f, 620.5f, -100.0f});
    EXPECT_EQ(stg38::FogState, stg38::FOG_UNDER);
    CameraAt({0.0f, 500.0f, -100.0f});

    // Shown, the specks stay put in the world: player 1 moved by 10 moves the centre by 5 and
    // every speck inside the sphere by -5 (within the wobble); hidden, they keep their offsets.
    s32 n = 0;
    const KZS_VECTOR* pts = MizugomiPoints(Stage38MizugomiTask, &n);
    ASSERT_EQ(n, (s32)MIZUGOMI_POINTS);
    s32 inner = 0; // a speck that the shift takes deeper into the sphere
    while (inner < n && pts[inner].x < 20.0f) inner++;
    ASSERT_LT(inner, n);
    const KZS_VECTOR before = pts[inner];
    const f32 cx = specks->pos.x;
    PlayerData1Tbl[0]->pos.x += 10.0f;
    CameraAt({0.0f, 500.0f, -100.0f}, 1);
    EXPECT_NEAR(specks->pos.x - cx, 5.0f, 0.5f);
    EXPECT_NEAR(pts[inner].x - before.x, -5.0f, 0.5f);
    CameraAt({0.0f, 700.0f, -100.0f}, 1);
    ASSERT_EQ(specks->action, MIZUGOMI_HIDDEN);
    const KZS_VECTOR hidden = pts[1];
    PlayerData1Tbl[0]->pos.x -= 10.0f;
    CameraAt({0.0f, 700.0f, -100.0f}, 2);
    EXPECT_EQ(pts[1].x, hidden.x);
    EXPECT_EQ(pts[1].y, hidden.y);

    // The deep-hall line: not when 0x800 is entered from elsewhere, once when from area 2.
    CameraAt({0.0f, 500.0f, -500.0f});
    EXPECT_EQ(LandAreaMask[0], 0x800);
    EXPECT_EQ(MessengerShown[1], 0);
    CameraAt({0.0f, 300.0f, 0.0f});
    EXPECT_EQ(LandAreaMask[0], 0x2);
    CameraAt({0.0f, 300.0f, -500.0f}, 1);
    EXPECT_EQ(MessengerShown[1], 1);
    End();
}

TEST_F(Stage38Scenario, AStreamPushesOnlyBetweenItsEndsAndTheFencesOpenOnTheirSwitches) {
    // A stream of radius 30 running 200 from z -200 toward -z.
    // Beside it a stream of no radius (inert) and a straight upstream column.
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -200.0f}, {30.0f, 200.0f, 0.0f}, "STREAM"},
                        {0, {0, 0, 0}, {-200.0f, G, -200.0f}, {0.0f, 200.0f, 0.0f}, "STREAM"},
                        {0, {1, 0, 0}, {150.0f, G, -100.0f}, {30.0f, 200.0f, 30.0f}, "UPSTREAM"}};
    const std::vector<uint8_t> water = PrsEncode(TextureArchiveImage(1)); // the particles' texture
    res.Put("stg38_water.PRS", std::string(water.begin(), water.end()));
    Play();
    auto placed = [](u16 type, s32 n) -> Task* {
        for (s32 i = 0; i < SET_STATUS_MAX; i++)
            if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
        return nullptr;
    };
    Task* stream = placed(stg38::TYPE_STREAM, 0);
    Task* inert = placed(stg38::TYPE_STREAM, 1);
    Task* column = placed(stg38::TYPE_UPSTREAM, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(inert, nullptr);
    ASSERT_NE(column, nullptr);
    if (inert->data1->pos.x == 0.0f) std::swap(stream, inert);
    EXPECT_EQ(StreamChildOf(inert), nullptr);
    EXPECT_NE(StreamChildOf(column), nullptr);
    // The column lifts player 1 standing in it.
    PlayerSetPosition(0, 150.0f, G, -100.0f);
    Frame();
    EXPECT_EQ(column->data1->ang[2], 1);
    ASSERT_GE(Until(60, [] { return PlayerData1Tbl[0]->pos.y > G + 5.0f; }), 0);
    PlayerSetPosition(0, -200.0f, G, -300.0f); // where the inert stream would run
    PlayerData1Tbl[0]->status &= (u16)~0x1000;
    Frame();
    EXPECT_EQ(column->data1->ang[2], 0);
    EXPECT_FALSE((PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 8);
    ASSERT_NE(StreamChildOf(stream), nullptr);
    EXPECT_EQ(StreamParticlesOf(StreamChildOf(stream))->count, 162);
    // The particles are drawn with the first texture of the water list, the fog off for them and
    // given back as it was found (a pass drawn without fog stays so after them).
    kzCurrentTexState->entry = 5;
    KzFogEnable = 0;
    StreamParticlesDisplay(StreamChildOf(stream));
    EXPECT_EQ(kzCurrentTexState->texList, &Stage38WaterTex);
    EXPECT_EQ(kzCurrentTexState->entry, 0);
    EXPECT_EQ(KzFogEnable, 0);
    KzFogEnable = 1;
    StreamParticlesDisplay(StreamChildOf(stream));
    EXPECT_EQ(KzFogEnable, 1);
    struct Case {
        KZS_VECTOR at;
        bool pushed;
    };
    const Case cases[] = {{{0.0f, G, -300.0f}, true},  {{25.0f, G, -300.0f}, true}, {{35.0f, G, -300.0f}, false},
                          {{0.0f, G, -150.0f}, false}, {{0.0f, G, -420.0f}, false}, {{0.0f, G + 40.0f, -300.0f}, false},
                          // the height off the axis counts toward the radius: 25 up is inside, 25 up
                          // and 20 aside (32 from the axis) is not
                          {{0.0f, G + 25.0f, -300.0f}, true}, {{20.0f, G + 25.0f, -300.0f}, false}};
    for (const Case& c : cases) {
        PlayerSetPosition(0, c.at.x, c.at.y, c.at.z);
        PlayerData1Tbl[0]->status &= (u16)~0x1000;
        PlayerData1Tbl[0]->index = 0;
        Frame();
        EXPECT_EQ((PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 8, c.pushed) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    PlayerSetPosition(0, 0.0f, G, 0.0f);

    // Fence 2's scene leaves player 1 the controls; fence 1's takes them for its 120 frames.
    Task* fence1 = TaskFindByName("BgBeamFence1OpenExec");
    Task* fence2 = TaskFindByName("BgBeamFence2OpenExec");
    ASSERT_NE(fence1, nullptr);
    ASSERT_NE(fence2, nullptr);
    SwitchFlags[3] |= SWITCH_ON;
    Frame();
    EXPECT_EQ(fence2->data1->action, FENCE_SCENE);
    EXPECT_EQ(PlayerPadOn[0], 1);
    ASSERT_GE(Until(130, [&] { return fence2->data1->action == FENCE2_OPEN; }), 110);
    EXPECT_EQ(fence1->data1->action, FENCE_CLOSED);
    SwitchFlags[1] |= SWITCH_ON;
    Frame();
    EXPECT_EQ(fence1->data1->action, FENCE_SCENE);
    EXPECT_EQ(PlayerPadOn[0], 0);
    ASSERT_GE(Until(130, [&] { return fence1->data1->action == FENCE1_OPEN; }), 110);
    EXPECT_EQ(PlayerPadOn[0], 1);
    // A fence made while its switch is on opens in its first frame; a closed fence 1 out of sight
    // (the camera in area 0x1000) still blocks.
    SwitchFlags[1] = 0;
    Task* hidden = BeamFence1Create();
    ASSERT_NE(hidden, nullptr);
    CameraAt({0.0f, 500.0f, -1200.0f}, 1);
    ASSERT_EQ(LandAreaMask[0], 0x1000);
    PlayerSetPosition(0, 0.0f, 300.0f, -255.0f);
    CameraAt({0.0f, 500.0f, -1200.0f}, 1);
    PlayerSetPosition(0, 0.0f, 300.0f, -255.0f);
    CameraAt({0.0f, 500.0f, -1200.0f}, 1);
    EXPECT_EQ(hidden->data1->action, FENCE_CLOSED);
    EXPECT_NE(ColliHitByPlayer(hidden), nullptr);
    SwitchFlags[3] |= SWITCH_ON;
    Task* again = BeamFence2Create();
    ASSERT_NE(again, nullptr);
    Frame();
    EXPECT_EQ(again->data1->action, FENCE_SCENE);
    End();
}

} // namespace
