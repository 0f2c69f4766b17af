// Stage 27, the dark base lit by play: its module through the program's own path (direct start,
// game-mode machine, stage frame loop), the light level that follows dynamite and flashes and
// blends the fog, the light bombs, the light zones of its platforms and its light boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzmath.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/player_request.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/OBJECT/comobj.h"
#include "src/stg24_Quessar/o_ee_bridge.h"
#include "src/stg24_Quessar/o_ee_capsulebomb.h"
#include "src/stg27_Nimbrel/o_lc_asiba.h"
#include "src/stg27_Nimbrel/o_lc_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/stg27_Nimbrel/o_lc_camera.h"
#include "src/stg27_Nimbrel/o_lc_cont.h"
#include "src/stg27_Nimbrel/o_lc_shutter.h"
#include "src/stg27_Nimbrel/camend.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/OBJECT/o_switch.h"
#include "src/play_counters.h"
#include "src/stg27_Nimbrel/o_lc_lastasiba.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg27_Nimbrel/o_lc_light.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "engine/shader_manager.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

// A player's explosive shot: a small sphere of common kind 7, enlisted while it lives.
void ShotExec(Task* task) {
    ColliEnlist(task);
}
Task* Shot(KZS_VECTOR at) {
    static const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 3.0f, 0, 0, 0, {0, 0, 0}};
    Task* t = TaskSpawn(TASK_DATA1, 2, ShotExec, "TestShot");
    t->data1->kind = DYNAMITE_SHOT_KIND;
    t->data1->pos = at;
    if (ColliAttach(t, &sphere, 1, 1)) ColliCalcRadius(t);
    return t;
}

TEST(Stage27Light, BrightnessOfTheSmoothedLevel) {
    const struct {
        f32 s, b;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {0.9f, 0.9f}, {1.45f, 0.95f}, {2.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(stg27::Brightness(c.s), c.b, 1e-6f) << c.s;
}

// The colour of every vertex of the model's first chunk of positions and colours; a chunk that
// counts more vertices than it holds is not written past its end.
TEST(Stage27Light, VertexColoursStayWithinTheirChunk) {
    u32 list[2 + 4 * 3 + 1] = {35u | ((1u + 4u * 2u) << 16), 2u << 16};
    list[2 + 4 * 2] = 0xFFu;
    KZS_CHUNK_MODEL model = {list, nullptr, {0.0f, 0.0f, 0.0f}, 0.0f};
    stg27::VertexColoursSet(&model, 0xFF102030u);
    EXPECT_EQ(list[5], 0xFF102030u);
    EXPECT_EQ(list[9], 0xFF102030u);
    EXPECT_EQ(list[10], 0xFFu);
    list[1] = 3u << 16; // three counted, two held
    list[5] = list[9] = list[13] = 0;
    stg27::VertexColoursSet(&model, 0xFF405060u);
    EXPECT_EQ(list[5], 0u);
    EXPECT_EQ(list[13], 0u); // the third vertex's colour word lies past the chunk
}

// A model of a loaded image names its vertex list only within the images: a list that lies
// outside every image (a damaged pointer) is neither read nor written.
TEST(Stage27Light, VertexColoursOnlyWhereTheModelMayNameTheList) {
    u32 list[2 + 4 * 2 + 1] = {35u | ((1u + 4u * 2u) << 16), 2u << 16};
    list[2 + 4 * 2] = 0xFFu;
    // The image holds the model alone, with room after it: the list is not at the image's end.
    struct {
        KZS_CHUNK_MODEL model;
        u32 after[4];
    } image = {{list, nullptr, {0.0f, 0.0f, 0.0f}, 0.0f}, {}};
    ASSERT_EQ(ConvertImageRegister(&image.model, sizeof image.model), 1);
    stg27::VertexColoursSet(&image.model, 0xFF102030u);
    ConvertRegionRelease(&image.model);
    EXPECT_EQ(list[5], 0u);
    EXPECT_EQ(list[9], 0u);
}

class Stage27Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    // The highest light level seen on the way in, when asked.
    void Play(f32* highest = nullptr) {
        stage.stage = 27;
        stage.objectList = &Stage27Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {27, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [highest] {
                      if (Task* t = highest ? TaskFindByName("pfo->exec.subprgmanager") : nullptr)
                          *highest = std::max(*highest, stg27::LightLevel(t));
                      return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
                  }),
                  0);
        exec = TaskFindByName("pfo->exec.subprgmanager");
        ASSERT_NE(exec, nullptr);
    }
    f32 Level() const { return stg27::LightLevel(exec); }
    void SetLevel(f32 v) { SlotSet(exec->userWord, v); }
    Task* exec = nullptr;
};

// The module, then a blown charge: the level rises by 0.8 the frame after and decays by 0.9 a
// frame; the bridge of its group breaks at once and the shutter of its group opens in about 104
// frames; the fog settles on the dark record.
TEST_F(Stage27Scenario, DynamiteLightsTheStageBreaksTheBridgeAndOpensTheShutter) {
    stage.setObjects = {{0, {1, 0, 0}, {0.0f, G, 200.0f}, {0, 0, 0}, "DYNAMITE"},
                        {0, {1, 0, 0}, {100.0f, G, 200.0f}, {0, 0, 0}, "BRIDGE_DYNA"},
                        {0, {1, 0, 2}, {-100.0f, G, 200.0f}, {0, 0, 0}, "SHUTTER"},
                        {0, {0, 0, 0}, {0.0f, 40.0f, -300.0f}, {1.0f, 30.0f, 0.0f}, "CAPSULEBOMB"}};
    Play();
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG27   ", 8) == 0);
    EXPECT_EQ(CurrentMode->init, Stage27Init);
    EXPECT_EQ(exec->exec, Stage27Exec);
    EXPECT_EQ(Stage27Objects.count, 80u);
    EXPECT_EQ(SparkHook, Stage27FlashHook);
    EXPECT_EQ(DarkStageFlag, 1);
    ASSERT_NE(stg27::BgInitTask, nullptr);
    EXPECT_EQ(stg27::BgInitTask->exec, stg27::Stage27BgExec);
    EXPECT_EQ(stg27::BgInitTask->disp, stg27::Stage27LightLandDisp);
    EXPECT_EQ(KzLightModel, 1);
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f); // the camera's reference vector points up
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);

    // No flash: x 0.9 a frame; the fog goes to the dark record.
    SetLevel(1.0f);
    Frame();
    EXPECT_NEAR(Level(), 0.9f, 1e-6f);
    Frame();
    EXPECT_NEAR(Level(), 0.81f, 1e-6f);
    SetLevel(0.0f);
    exec->data1->scale.x = 0.0f;
    Frame();
    ASSERT_NE(FogRecordA, nullptr);
    ASSERT_NE(FogRecordB, nullptr);
    EXPECT_NE(FogRecordA, FogRecordB);
    EXPECT_EQ(FogBlend, 0.0f); // dark: all on the dark record
    const FogRecord* dark = FogRecordA;
    exec->data1->scale.x = 2.0f; // smoothed at the cap: brightness 1, all on the lit record
    SetLevel(2.0f);
    Frame();
    EXPECT_EQ(FogRecordA, dark);
    EXPECT_NEAR(FogBlend, 1.0f, 1e-4f);

    Task* charge = Placed(stg27::TYPE_DYNAMITE);
    Task* bridge = Placed(stg27::TYPE_BRIDGE_DYNA);
    Task* shutter = Placed(stg27::TYPE_SHUTTER);
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(shutter, nullptr);
    EXPECT_EQ(DynamiteCountGroup(1), 1);
    EXPECT_EQ(bridge->data1->action, BRIDGE_IN_PLACE);
    EXPECT_EQ(shutter->data1->action, SHUTTER_CLOSED);
    // The bridge's children: its two solid collision pieces and its light zone.
    const auto children = [bridge](bool solid) {
        int n = 0;
        Task* first = bridge->child;
        for (Task* c = first; c; c = c->next == first ? nullptr : c->next)
            n += (c->exec == ComObjDynColliExec) == solid;
        return n;
    };
    EXPECT_EQ(children(true), 2);
    EXPECT_EQ(children(false), 1);

    SetLevel(0.0f);
    Task* shot = Shot(charge->data1->pos);
    ASSERT_GE(Until(5, [] { return DynamiteCountGroup(1) == 0; }), 0);
    TaskRelease(shot);
    const f32 flash = stg27::FlashAccum;
    Frame();
    EXPECT_NEAR(Level(), 0.8f + flash, 1e-5f);
    EXPECT_EQ(DynamiteBlownCount, 0);
    EXPECT_EQ(bridge->data1->action, BRIDGE_FLYING);
    EXPECT_EQ(children(true), 0); // nothing solid stays where it stood
    EXPECT_EQ(children(false), 1);
    const int opened = Until(200, [&] { return shutter->data1->action == SHUTTER_OPEN; });
    EXPECT_NEAR(opened, 104, 4);

    // A capsule bomb's blast in this stage: 0.3 of flash light, then 3.0 in its tenth frame,
    // which takes the level to its cap.
    Task* capsule = Placed(stg27::TYPE_CAPSULEBOMB);
    ASSERT_NE(capsule, nullptr);
    capsule->data1->index = 1; // hit
    ASSERT_GE(Until(30, [&] { return capsule->data1->action == CAPSULE_EXPLODED; }), 0);
    SetLevel(0.0f);
    ASSERT_GE(Until(12, [&] { return capsule->data1->timer == 10; }), 0);
    EXPECT_LT(Level(), 0.5f);
    ASSERT_GE(Until(2, [&] { return Level() == 2.0f; }), 0);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(SparkHook, nullptr);
    EXPECT_EQ(stg27::BgInitTask, nullptr);
}

// Both bridges draw this stage's bridge (a box shape) and its glow (a sprite shape) with the fog
// back on after; a piece that has fallen out of the stage draws nothing.
TEST_F(Stage27Scenario, BridgesDrawTheirDeckAndGlowUntilGone) {
    stage.setObjects = {{0, {0, 0, 0}, {100.0f, G, 200.0f}, {0, 0, 0}, "BRIDGE"},
                        {0, {1, 0, 0}, {-100.0f, G, 200.0f}, {0, 0, 0}, "BRIDGE_DYNA"},
                        {0, {1, 0, 0}, {-200.0f, G, 300.0f}, {0, 0, 0}, "DYNAMITE"}};
    Play();
    GpuFixture harness;
    CameraCurScreen = 0;
    const auto draw = [&](Task* t) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -t->data1->pos.x, -t->data1->pos.y - 5.0f, -t->data1->pos.z - 60.0f);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        return harness.VertexCountsSince(before, 1, 400);
    };
    const std::map<uint32_t, int> deckAndGlow = {{34, 1}, {10, 1}};
    for (const u16 type : {stg27::TYPE_BRIDGE, stg27::TYPE_BRIDGE_DYNA}) {
        Task* t = Placed(type);
        ASSERT_NE(t, nullptr) << type;
        EXPECT_EQ(draw(t), deckAndGlow) << type;
        EXPECT_EQ(KzFogEnable, 1) << type;
        // Its light zone stands 5 above it.
        const Task* zone = nullptr;
        for (const Task* c = t->child; c && !zone; c = c->next == t->child ? nullptr : c->next)
            if (c->exec == stg27::LightZoneExec) zone = c;
        ASSERT_NE(zone, nullptr) << type;
        EXPECT_FLOAT_EQ(zone->data1->pos.y, t->data1->pos.y + 5.0f) << type;
    }
    Task* dyna = Placed(stg27::TYPE_BRIDGE_DYNA);
    dyna->data1->action = BRIDGE_GONE;
    EXPECT_EQ(draw(dyna), (std::map<uint32_t, int>{}));
}

// Flashes: near the camera they add light; 400 or more away nothing; strength 1 or less never
// makes a light bomb; two in one frame make one in slot 3 and feed it; it decays and frees its slot.
TEST_F(Stage27Scenario, FlashesAndLightBombs) {
    Play();
    const KZS_VECTOR cam = CameraViewPtr[0]->pos;
    stg27::FlashAccum = 0.0f;
    const KZS_VECTOR far = {cam.x + 400.0f, cam.y, cam.z};
    Stage27FlashHook(&far, nullptr, 1.0f, 0.0f);
    EXPECT_EQ(stg27::FlashAccum, 0.0f);
    EXPECT_EQ(stg27::LightBombMask, 0u);
    const KZS_VECTOR near = {cam.x + 100.0f, cam.y, cam.z};
    Stage27FlashHook(&near, nullptr, 1.0f, 0.0f);
    EXPECT_NEAR(stg27::FlashAccum, 0.75f * 0.1f, 1e-6f);
    EXPECT_EQ(stg27::LightBombMask, 0u); // 0.1 is not above 0.1

    stg27::FlashAccum = 0.0f;
    Stage27FlashHook(&far, nullptr, 5.0f, 0.0f); // far: no light, but a bomb of 0.5
    EXPECT_EQ(stg27::FlashAccum, 0.0f);
    ASSERT_EQ(stg27::LightBombMask, 1u << 3);
    Task* bomb = stg27::LightBombSlots[3];
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->data1->index, 3);
    EXPECT_NEAR(stg27::LightBombStrength(bomb), 0.5f, 1e-6f);
    Stage27FlashHook(&near, nullptr, 30.0f, 0.0f); // fed, capped at 2.0
    EXPECT_EQ(stg27::LightBombMask, 1u << 3);
    EXPECT_NEAR(stg27::LightBombStrength(bomb), 2.0f, 1e-6f);

    // While a bomb lives the level decays by 0.96.
    stg27::FlashAccum = 0.0f;
    SlotSet(exec->userWord, 1.0f);
    Frame();
    EXPECT_NEAR(Level(), 0.96f, 1e-6f);
    // From 2.0 it lives 99 frames of x 0.97 (one already run).
    ASSERT_GE(Until(120, [] { return stg27::LightBombMask == 0; }), 0);
    EXPECT_EQ(stg27::LightBombSlots[3], nullptr);
    EXPECT_EQ(KzLightMask & (1u << 3), 0u);

    // Four blasts at once are capped at 2.0.
    SlotSet(exec->userWord, 0.0f);
    DynamiteBlownCount = 4;
    Frame();
    EXPECT_EQ(Level(), 2.0f);
}

// A flash whose strength is not a finite number lights nothing and starts no light bomb: a placed
// spark emitter whose size parameter is minus infinity, next to the camera, leaves the light level a
// number; so do the hook's other such strengths.
TEST_F(Stage27Scenario, AFlashOfNoNumberStrengthLightsNothing) {
    const f32 inf = std::numeric_limits<f32>::infinity();
    // Kind 1 (sparks), thrown every frame; the size parameter is the third.
    stage.setObjects = {{0, {(s16)(u16)0xFF01, 0, 0}, {0.0f, G + 10.0f, 30.0f}, {0.0f, 0.0f, -inf}, "EFFOBJ0"}};
    Play();
    ASSERT_NE(TaskFindByName("EFFOBJ0"), nullptr);
    for (s32 i = 0; i < 4; i++)
        Frame();
    EXPECT_TRUE(std::isfinite(Level()));
    EXPECT_TRUE(std::isfinite(stg27::SmoothedLevel(exec)));
    const KZS_VECTOR near = {CameraViewPtr[0]->pos.x + 100.0f, CameraViewPtr[0]->pos.y, CameraViewPtr[0]->pos.z};
    for (const f32 strength : {inf, -inf, std::nanf("")}) {
        stg27::FlashAccum = 0.0f;
        Stage27FlashHook(&near, nullptr, strength, 0.0f);
        EXPECT_EQ(stg27::FlashAccum, 0.0f) << strength;
        EXPECT_EQ(stg27::LightBombMask, 0u) << strength;
    }
}

// Light gathered before the stage (a light box of another stage in this process feeds the same
// sum, and nothing there takes it) does not light the stage's first frames.
TEST_F(Stage27Scenario, LightGatheredBeforeTheStageIsNotTaken) {
    stg27::FlashAccum = 50.0f;
    f32 highest = 0.0f;
    Play(&highest);
    EXPECT_EQ(highest, 0.0f);
}

// Light and blown charges gathered after the stage's exec took its sums in the last frame before a
// restart (the light boxes and charges run after it) do not light the play after the restart: the
// level stays 0 until this play gathers light.
TEST_F(Stage27Scenario, LightGatheredBeforeARestartIsNotTaken) {
    Play();
    Lives[0] = 4;
    PlayerMiss(0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 5; }), 0);
    // Stands for what the last frame before the restart gathered after the exec had run.
    stg27::FlashAccum = 50.0f;
    DynamiteBlownCount = 2;
    f32 highest = 0.0f;
    ASSERT_GE(Until(400, [&highest] {
                  if (Task* t = TaskFindByName("pfo->exec.subprgmanager"))
                      highest = std::max(highest, stg27::LightLevel(t));
                  return StageLoopState == 16 && PlayerData1Tbl[0];
              }),
              0);
    EXPECT_EQ(highest, 0.0f);
}

// A light zone's request for player 1 left by the last frame of an earlier play (the zone ran after
// the background task took the requests) does not give player 1 the zone's light record in the
// first frames of the next play, where no zone holds the player.
TEST_F(Stage27Scenario, AZoneRequestLeftByAnEarlierPlayIsNotTaken) {
    stg27::LightZoneRequest[0] = 1;
    stage.stage = 27;
    stage.objectList = &Stage27Objects;
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {27, 0, 0};
    bool zoned = false;
    const auto watch = [&zoned] {
        if (PlayerData1Tbl[0] && StageLightPlayer[0] == stg27::LIGHT_ZONE_INDEX) zoned = true;
    };
    ASSERT_GE(Until(400, [&] {
                  watch();
                  return PlayerData1Tbl[0] && StageLoopState == 16;
              }),
              0);
    Until(3, [&] {
        watch();
        return false;
    });
    EXPECT_FALSE(zoned);
}

// A platform's light zone gives player 1 record 3 from the next frame and its own back in the first
// frame no zone holds it; a FOGCOL box of ramp 0 acts as ramp 1 and adds 1.0 a frame while the
// camera is inside.
TEST_F(Stage27Scenario, LightZoneAndLightBox) {
    stage.setObjects = {{0, {0, 0, 0}, {300.0f, G - 10.0f, 0.0f}, {0, 0, 0}, "STEP"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {100000.0f, 100000.0f, 100000.0f}, "FOGCOL"}};
    Play();
    Task* box = Placed(stg27::TYPE_FOGCOL);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FogColRamp(box), 1);
    Frame();
    EXPECT_EQ(box->data1->timer, 1);
    SlotSet(exec->userWord, 0.0f);
    Frame();
    EXPECT_NEAR(Level(), 1.0f, 1e-6f);

    const u8 own = StageLightPlayer[0];
    ASSERT_NE(own, stg27::LIGHT_ZONE_INDEX);
    Task* step = Placed(stg27::TYPE_STEP);
    ASSERT_NE(step, nullptr);
    PlayerSetPosition(0, step->data1->pos.x, step->data1->pos.y + 10.0f, step->data1->pos.z);
    ASSERT_GE(Until(3, [] { return StageLightPlayer[0] == stg27::LIGHT_ZONE_INDEX; }), 0);
    PlayerSetPosition(0, step->data1->pos.x - 300.0f, step->data1->pos.y + 10.0f, step->data1->pos.z);
    ASSERT_GE(Until(3, [&] { return StageLightPlayer[0] == own; }), 0);
}

// A SPARK's frame stays one of its twelve whatever its step: a step that is not a number starts the
// frame again at 0, as a negative one does; a step of 5 goes 0, 5, 10 and round again.
TEST_F(Stage27Scenario, SparkFrameWithAnyStep) {
    constexpr u16 kSpark = 77;
    const f32 steps[3] = {std::nanf(""), -1.0f, 5.0f};
    for (s32 i = 0; i < 3; i++)
        stage.setObjects.push_back({0, {0, 0, 0}, {50.0f * (f32)i, G + 20.0f, 100.0f}, {steps[i], 0, 0}, "SPARK"});
    Play();
    for (s32 f = 0; f < 3; f++) {
        for (s32 i = 0; i < 3; i++) {
            Task* spark = Placed(kSpark, i);
            ASSERT_NE(spark, nullptr);
            const f32 frame = SparkObjFrame(spark);
            const f32 step = spark->data1->scale.x;
            if (std::isnan(step) || step < 0.0f)
                EXPECT_EQ(frame, 0.0f) << "step " << step;
            else
                EXPECT_TRUE(frame == 0.0f || frame == 5.0f || frame == 10.0f) << "frame " << frame;
        }
        Frame();
    }
}

// KAZOBJ kinds clamp to the six of the table (9.7 is 5, -3 is 0) and only kind 1 is solid; CONT
// is solid.
TEST_F(Stage27Scenario, ContainerAndDecorationKinds) {
    stage.setObjects = {{0, {0, 0, 0}, {100.0f, G, 200.0f}, {9.7f, 0, 0}, "KAZOBJ"},
                        {0, {0, 0, 0}, {-200.0f, G, 200.0f}, {-3.0f, 0, 0}, "KAZOBJ"},
                        {0, {0, 0, 0}, {0.0f, G, 200.0f}, {1.0f, 0, 0}, "KAZOBJ"},
                        {0, {0, 0, 0}, {0.0f, G, -200.0f}, {0, 0, 0}, "CONT"}};
    Play();
    const u16 kaz = StageFixtureObjectType(&Stage27Objects, "KAZOBJ");
    const u16 cont = StageFixtureObjectType(&Stage27Objects, "CONT");
    const struct {
        s32 n;
        f32 kind;
        bool solid;
    } cases[] = {{0, 5.0f, false}, {1, 0.0f, false}, {2, 1.0f, true}};
    for (const auto& c : cases) {
        Task* t = Placed(kaz, c.n);
        ASSERT_NE(t, nullptr) << c.n;
        EXPECT_EQ(t->data1->scale.x, c.kind) << c.n;
        EXPECT_EQ(t->data1->colli != nullptr, c.solid) << c.n;
    }
    EXPECT_EQ(Placed(kaz, 0)->disp, stg27::KazObjGlowDisp);
    // Each kind draws the data module's mesh tree (a box shape, 34 vertices) through the late
    // list, the glowing kind with the fog off and on again after.
    GpuFixture harness;
    CameraCurScreen = 0;
    const u8 fog = KzFogEnable;
    for (const auto& c : cases) {
        Task* t = Placed(kaz, c.n);
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -t->data1->pos.x, -t->data1->pos.y - 5.0f, -t->data1->pos.z - 60.0f);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 1}})) << c.n;
        EXPECT_EQ(KzFogEnable, fog) << c.n;
    }
    Task* box = Placed(cont);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->data1->colli, nullptr);
    EXPECT_EQ(box->data1->colli->shapes[0].a, 50.0f);
}

// A one-shot lift (type 4, distance 100, speed 1.9): player 1 who steps on it after more than 30
// frames off it is held; it waits until counter B passes 29, rises 2 a frame for 50 frames and
// lets player 1 go 3 above its top in the next frame. Its box hangs under its light zone.
TEST_F(Stage27Scenario, ALastStepLiftHoldsPlayer1RisesAndLetsGoAtTheTop) {
    stage.setObjects = {{0, {4, 0, 0}, {0.0f, G + 30.0f, -150.0f}, {100.0f, 1.9f, 0.0f}, "LASTSTEP"}};
    Play();
    Task* lift = Placed(stg27::TYPE_LASTSTEP);
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lift->exec, stg27::LastStepExec);
    ASSERT_NE(lift->child, nullptr); // the light zone
    EXPECT_EQ(lift->child->exec, stg27::LightZoneExec);
    EXPECT_NEAR(lift->child->data1->pos.y, lift->data1->pos.y + 5.0f, 1e-4f);
    ASSERT_NE(LastStepBox(lift, &LastStepStyle27), nullptr);
    EXPECT_EQ(LastStepBox(lift, &LastStepStyle27)->parent, lift->child);
    const f32 y0 = lift->data1->pos.y;
    ASSERT_GE(Until(40, [&] { return lift->userWord > 30; }), 0);
    PlayerSetPosition(0, lift->data1->pos.x, lift->data1->pos.y + 4.0f, lift->data1->pos.z);
    ASSERT_GE(Until(20, [&] { return (lift->data1->index & STEP_HOLDING) != 0; }), 0);
    EXPECT_EQ(lift->data1->index & STEP_MOVING, STEP_MOVING);
    const StepWork* w = StepWorkOf(lift);
    // It waits for the clamps: no move until counter B passes 29.
    s32 waited = 0;
    while (lift->data1->pos.y == y0 && waited < 60) {
        Frame();
        waited++;
    }
    EXPECT_EQ(w->clamp, 30);
    EXPECT_EQ(waited, 30);
    EXPECT_NEAR(lift->data1->pos.y - y0, 2.0f, 1e-4f);
    s32 rising = 1;
    while (!(lift->data1->index & STEP_AT_FAR) && rising < 100) {
        Frame();
        rising++;
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, lift->data1->pos.x, 1.0f); // held in the middle
    }
    EXPECT_EQ(rising, 50);
    EXPECT_FLOAT_EQ(lift->data1->pos.y, y0 + 100.0f);
    EXPECT_EQ(w->holdTimer, 127);
    EXPECT_NE(lift->data1->index & STEP_HOLDING, 0);
    Frame();
    EXPECT_EQ(lift->data1->index & STEP_HOLDING, 0);
    EXPECT_EQ(lift->data1->index, STEP_AT_FAR);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, lift->data1->pos.y + 3.0f + w->bob, 2.0f);
}
// This stage's shutter opens on its switch (kind 0, which the engine stage's never does) and
// snaps shut when the switch goes off while it opens; a camera hit once breaks for 20 points,
// stops moving and leaves the SET user byte set when it is freed. CAMV with speed 0 never bobs.
TEST_F(Stage27Scenario, ASwitchShutterAndTheCameras) {
    stage.setObjects = {{0, {2, 0, 0}, {-100.0f, G, 200.0f}, {0, 0, 0}, "SHUTTER"},
                        {0, {0, 0, 0}, {100.0f, G + 40.0f, 100.0f}, {0.0f, 0, 0}, "CAMV"},
                        {0, {0, 0, 0x200}, {150.0f, G + 40.0f, 100.0f}, {30.0f, 0, 0}, "CAMH"}};
    Play();
    Task* shutter = Placed(stg27::TYPE_SHUTTER);
    Task* camV = Placed(stg27::TYPE_CAMV);
    Task* camH = Placed(stg27::TYPE_CAMH);
    ASSERT_NE(shutter, nullptr);
    ASSERT_NE(camV, nullptr);
    ASSERT_NE(camH, nullptr);
    EXPECT_EQ(shutter->exec, stg27::ShutterExec);
    EXPECT_EQ(camV->disp, stg27::CamVDisp);
    EXPECT_EQ(camH->disp, stg27::CamHDisp);
    EXPECT_EQ(camV->dest, CamEnd);

    SwitchSet(2, true);
    Frame();
    EXPECT_EQ(shutter->data1->action, SHUTTER_UNLOCKING);
    ASSERT_GE(Until(60, [&] { return shutter->data1->action == SHUTTER_SLIDING && EeShutterWorkOf(shutter)->slide > 0.1f; }), 0);
    SwitchSet(2, false);
    Frame();
    EXPECT_EQ(shutter->data1->action, SHUTTER_CLOSED);
    EXPECT_EQ(EeShutterWorkOf(shutter)->slide, 0.0f);
    EXPECT_FLOAT_EQ(shutter->data1->colli->shapes[0].centre.x, 20.0f);
    SwitchSet(2, true);
    EXPECT_NEAR(Until(200, [&] { return shutter->data1->action == SHUTTER_OPEN; }), 104, 4);

    // CAMV of speed 0 stays at its height; CAMH sweeps from its centre.
    const f32 vy = camV->data1->pos.y;
    f32 swept = 0.0f;
    for (int f = 0; f < 10; f++) {
        Frame();
        EXPECT_EQ(camV->data1->pos.y, vy);
        swept = std::max(swept, std::fabs(camH->data1->pos.x - 150.0f));
    }
    EXPECT_GT(swept, 1.0f);
    const s32 score = Score;
    camH->data1->index = 1;
    Frame();
    EXPECT_EQ(camH->data1->action, CAMERA_BROKEN);
    EXPECT_EQ(Score, score + CAMERA_POINTS);
    // The piece that flies off is the head this stage's camera showed, with this stage's list.
    const void* head = GetDataExport("mesh_stg27_camh_head");
    const void* list = GetDataExport("texlist_stg27_camera");
    ASSERT_NE(head, nullptr);
    const CrashPiece* piece = nullptr;
    for (auto* q = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; q; q = q->next) piece = q;
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->meshModel, head);
    EXPECT_EQ(piece->texList, list);
    const KZS_VECTOR at = camH->data1->pos;
    Frame();
    EXPECT_EQ(camH->data1->pos.x, at.x);
    SetStatus* status = camH->setStatus;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->userByte, 0);
    TaskRelease(camH);
    EXPECT_EQ(status->userByte, 1);
}
// Either fog-freeze flag holds the fog on the dark record at factor 1; the headlight is library
// light 2, a spot of type 2 with a 35-degree cut-off; near (2500, -2400) the sky is not drawn.
TEST_F(Stage27Scenario, FogFreezeHeadlightAndTheSkysHole) {
    Play();
    Frame();
    const FogRecord* dark = FogRecordA;
    ASSERT_NE(dark, nullptr);
    FogOverrideFlagB = 1;
    SetLevel(2.0f);
    exec->data1->scale.x = 2.0f;
    Frame();
    EXPECT_EQ(FogRecordA, dark);
    EXPECT_EQ(FogRecordB, dark);
    EXPECT_EQ(FogBlend, 1.0f);
    FogOverrideFlagB = 0;
    Frame();
    EXPECT_NE(FogRecordB, dark);
    Frame();
    EXPECT_NE(KzLightMask & 0x4u, 0u);
    const LightRecord* l = kzLightRecord(2);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->f[13], std::cos(35.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_FLOAT_EQ(l->f[16], 0.000072016453f);
    const struct {
        f32 x, z;
        bool hidden;
    } cases[] = {{2500, -2400, true}, {2999, -2400, true}, {3000, -2400, false}, {2500, -1901, true}, {0, 0, false}};
    for (const auto& c : cases) EXPECT_EQ(stg27::Stage27SkyHidden(c.x, c.z), c.hidden) << c.x << " " << c.z;
}

// The sky is the data module's tree ("object_stg27_sky"), drawn about the screen's camera with its
// own two-texture list; near (2500, -2400) it is left out.
TEST_F(Stage27Scenario, TheSkyDrawsTheDataModulesTreeWithItsOwnList) {
    Play();
    Task* bg = stg27::BgInitTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    const struct {
        f32 x, z;
        int skies;
    } cases[] = {{0.0f, 0.0f, 1}, {2500.0f, -2400.0f, 0}};
    for (const auto& c : cases) {
        CameraViewPtr[0]->pos = {c.x, 0.0f, c.z};
        // A view that has the camera's place 100 ahead.
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -c.x, 0.0f, -c.z - 100.0f);
        const size_t before = harness.gpu.draws.size();
        bg->disp(bg);
        // The writers' sky is a flat sprite (10 vertices); nothing else draws here.
        const auto counts = harness.VertexCountsSince(before, 1, 400);
        EXPECT_EQ(counts, c.skies ? (std::map<uint32_t, int>{{10, 1}}) : (std::map<uint32_t, int>{})) << c.x;
    }
    const KZS_TEXTURE_LIST* list = kzCurrentTexState->texList;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2u);
    EXPECT_STREQ(list->entries[0].name, "et512_2");
    EXPECT_STREQ(list->entries[1].name, "zud256_cg001");
}
} // namespace

// The light land's entries follow the screen's visibility mask (the group mask narrowed by the
// land picture at the camera), as the land itself does: the writers' table holds a box of group
// 0x2 and a ring of group 0x4 past its count, counted in here; the group mask is left open.
TEST_F(Stage27Scenario, TheLightLandShowsTheGroupsTheScreenSees) {
    Play();
    Task* bg = stg27::BgInitTask;
    ASSERT_NE(bg, nullptr);
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0027_light"));
    ASSERT_NE(land, nullptr);
    ASSERT_NE(land->entries, nullptr);
    land->count = 2;
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    LandAreaMask[0] = -1;
    CameraViewPtr[0]->pos = {0.0f, 0.0f, 4900.0f};
    const struct {
        s32 seen;
        std::map<uint32_t, int> counts; // the sky's sprite, then the box or the ring
    } cases[] = {{0x2, {{10, 1}, {34, 1}}}, {0x4, {{10, 1}, {286, 1}}}, {0x6, {{10, 1}, {34, 1}, {286, 1}}},
                 {0x8, {{10, 1}}}};
    for (const auto& c : cases) {
        LandScreenMask[0] = c.seen;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -5000.0f);
        const size_t before = harness.gpu.draws.size();
        bg->disp(bg);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), c.counts) << c.seen;
    }
    land->count = 0;
}

// The uv land's colour wave takes each entry's phase from its centre: a centre far beyond the
// integer range (damaged land data) gives a defined phase, and the entry is still drawn.
TEST_F(Stage27Scenario, TheUvLandsWaveTakesAFarCentre) {
    Play();
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0027_uv"));
    ASSERT_NE(land, nullptr);
    ASSERT_NE(land->entries, nullptr);
    const s32 count = land->count;
    const LandEntry kept = land->entries[0];
    land->count = 1;
    land->entries[0].centre = {3.0e12f, 0.0f, 4800.0f};
    land->entries[0].radius = 1.0e13f;
    land->entries[0].groupMask = 0;
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    CameraViewPtr[0]->pos = {0.0f, 0.0f, 4900.0f};
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -5000.0f);
    const size_t before = harness.gpu.draws.size();
    stg27::Stage27UvPoisonLandDisp(nullptr);
    EXPECT_GT(harness.gpu.draws.size(), before);
    land->entries[0] = kept;
    land->count = count;
}

// The background archive (names in its header) fills the stage's background list, and the sky's
// own list takes the slot of the texture of its name (letter case aside); a sky name the archive
// does not hold stays unbound. The stage's free unbinds the sky and releases the archive.
TEST_F(Stage27Scenario, TheSkyListTakesTheBackgroundArchivesTexturesByName) {
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"sea", "ET512_2", "hill"}, 900));
    res.Put("bgtex27.PRS", std::string(archive.begin(), archive.end()));
    Play();
    Task* bg = stg27::BgInitTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    GpuFixture harness;
    CameraCurScreen = 0;
    CameraViewPtr[0]->pos = {0.0f, 0.0f, 0.0f};
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -100.0f);
    bg->disp(bg);
    const KZS_TEXTURE_LIST* sky = kzCurrentTexState->texList;
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(sky->count, 2u);
    EXPECT_STREQ(sky->entries[0].name, "et512_2");
    ASSERT_NE(sky->entries[0].slot, nullptr);
    EXPECT_EQ(sky->entries[0].slot->surface->id, 901);
    EXPECT_EQ(sky->entries[1].slot, nullptr); // "zud256_cg001" is not in the archive
    KZS_TEXTURE_SLOT* slot = sky->entries[0].slot;

    StageLeave();
    EXPECT_EQ(sky->entries[0].slot, nullptr);
    EXPECT_EQ(slot->surface, nullptr); // the archive's texture was released with its list
}

// The clock-driven last steps from the object list: a lift (d 60, s 0.9, hold 30) rests 30 frames
// at each end and travels 60 frames each way; a slider (d 40, s 0.9, no hold) runs along its travel
// heading; a swing (radius 100, s 0.9) turns about 0.573 degrees a frame about its pivot 100 along
// its heading, out to a quarter turn and back. The frame count seen by the exec is one behind.
TEST_F(Stage27Scenario, ClockDrivenLastStepsLiftSlideAndSwing) {
    stage.setObjects = {{0, {1, 0, 0}, {150.0f, G + 30.0f, -150.0f}, {60.0f, 0.9f, 30.0f}, "LASTSTEP"},
                        {0, {2, 0, 0x4000}, {-150.0f, G + 30.0f, -150.0f}, {40.0f, 0.9f, 0.0f}, "LASTSTEP"},
                        {0, {3, 0, 0}, {-100.0f, G + 30.0f, 150.0f}, {100.0f, 0.9f, 0.0f}, "LASTSTEP"}};
    Play();
    Task* lift = Placed(stg27::TYPE_LASTSTEP, 0);
    Task* slider = Placed(stg27::TYPE_LASTSTEP, 1);
    Task* swing = Placed(stg27::TYPE_LASTSTEP, 2);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(swing, nullptr);
    // Lift height by the frame within its 180-frame cycle.
    const struct {
        s32 m;
        f32 rise;
    } liftCases[] = {{10, 0.0f}, {30, 0.0f}, {45, 15.0f}, {60, 30.0f}, {90, 60.0f}, {119, 60.0f}, {150, 30.0f}, {179, 1.0f}};
    for (const auto& c : liftCases) {
        ASSERT_GE(Until(200, [&] { return (GameFrameCount - 1) % 180 == c.m; }), 0) << c.m;
        EXPECT_NEAR(lift->data1->pos.y - (G + 30.0f), c.rise, 1e-3f) << c.m;
    }
    // Slider: half way at frame 20 of its 80-frame cycle, along z (heading a quarter turn).
    ASSERT_GE(Until(100, [] { return (GameFrameCount - 1) % 80 == 20; }), 0);
    EXPECT_NEAR(slider->data1->pos.x, -150.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(slider->data1->pos.z + 150.0f), 20.0f, 1e-3f);
    EXPECT_NEAR(StepWorkOf(slider)->ratio, 0.5f, 1e-5f);
    // Swing: always 100 from the pivot; out to a quarter turn at about 0.573 degrees a frame and
    // back, about 157 frames each way.
    const KZS_VECTOR pivot = {0.0f, G + 30.0f, 150.0f};
    s32 turnedFrames = 0, steady = 0;
    f32 maxTurn = 0.0f, last = -1.0f;
    for (s32 f = 0; f < 320; f++) {
        Frame();
        const f32 dx = swing->data1->pos.x - pivot.x, dz = swing->data1->pos.z - pivot.z;
        ASSERT_NEAR(std::sqrt(dx * dx + dz * dz), 100.0f, 0.05f) << f;
        const f32 turn = std::atan2(std::fabs(dz), -dx) * 57.29578f;
        maxTurn = std::max(maxTurn, turn);
        if (turn > 0.01f) turnedFrames++;
        if (last > 1.0f && last < 89.0f && turn > 1.0f && turn < 89.0f) {
            EXPECT_NEAR(std::fabs(turn - last), 0.573f, 0.01f) << f;
            steady++;
        }
        last = turn;
    }
    EXPECT_NEAR(maxTurn, 90.0f, 0.1f);
    EXPECT_GT(steady, 250);
    EXPECT_GE(turnedFrames, 310);
}

// This stage's capsule from the object list: the capsule shape only; an upward capsule (v 2,
// half range 10, wait 0) keeps its hit part while it travels, lets it go in the one frame it
// waits at the top (base + 30), reappears at the bottom (base - 30) and gets a new hit part the
// frame after; a hit blows it in the 22nd frame without controller pulses.
TEST_F(Stage27Scenario, TheCapsuleWaitsAtTheTopWithoutItsHitPartAndBlowsWithoutPulses) {
    const f32 base = G + 60.0f;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, base, -200.0f}, {2.0f, 10.0f, 0.0f}, "CAPSULEBOMB"}};
    Play();
    Task* capsule = Placed(stg27::TYPE_CAPSULEBOMB);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->exec, stg27::CapsuleBombExec);
    ASSERT_NE(capsule->data1->colli, nullptr);
    EXPECT_EQ(capsule->data1->colli->shapeCount, 1);
    TaskData1* d = capsule->data1;
    ASSERT_GE(Until(40, [&] { return d->pos.y == base + 30.0f; }), 0);
    // The frame it arrives it keeps its hit part; the waiting frame it lets it go.
    EXPECT_EQ(d->timer, 0);
    ASSERT_NE(capsule->child, nullptr);
    EXPECT_NE(capsule->child->exec, TaskRelease);
    Frame();
    EXPECT_FLOAT_EQ(d->pos.y, base + 30.0f);
    EXPECT_EQ(d->timer, 1);
    EXPECT_TRUE(capsule->child == nullptr || capsule->child->exec == TaskRelease);
    Frame();
    EXPECT_FLOAT_EQ(d->pos.y, base - 30.0f);
    EXPECT_EQ(d->timer, 0);
    Frame();
    ASSERT_NE(capsule->child, nullptr);
    EXPECT_NE(capsule->child->exec, TaskRelease);
    EXPECT_FLOAT_EQ(d->pos.y, base - 28.0f);
    EXPECT_FLOAT_EQ(capsule->child->data1->pos.y, d->pos.y);
    // Still a hit part half way up (the shared capsule of the engine stage lets it go within 20
    // of the end).
    ASSERT_GE(Until(40, [&] { return d->pos.y >= base + 20.0f; }), 0);
    ASSERT_NE(capsule->child, nullptr);
    EXPECT_NE(capsule->child->exec, TaskRelease);
    d->index = 1; // hit
    const s32 blown = Until(30, [&] { return d->action == CAPSULE_EXPLODED; });
    EXPECT_EQ(blown, 22);
    EXPECT_EQ(TaskFindByName("TaVibExec"), nullptr);
    EXPECT_NE(TaskFindByName("DmgColExec"), nullptr);
}

// A capsule culled while exploded comes back exploded and rearms as before, but its blast is long
// over: in the frames after it comes back it shakes no screen and lights nothing (a spent capsule
// came back with a quake of 10 and a light of 3.0 ten frames later).
TEST_F(Stage27Scenario, ACapsuleBackExplodedReplaysNoShakeOrLight) {
    const f32 base = G + 60.0f;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, base, -200.0f}, {0.0f, 10.0f, 0.0f}, "CAPSULEBOMB"}};
    Play();
    Task* capsule = Placed(stg27::TYPE_CAPSULEBOMB);
    ASSERT_NE(capsule, nullptr);
    capsule->data1->index = 1; // hit
    ASSERT_GE(Until(30, [&] { return capsule->data1->action == CAPSULE_EXPLODED; }), 0);
    // The blast's shakes die down and its light fades while the capsule waits to rearm.
    ASSERT_GE(Until(170, [] { return TaskFindByName("EsShakeRad") == nullptr; }), 0);
    ASSERT_EQ(capsule->data1->action, CAPSULE_EXPLODED);
    TaskRelease(capsule);
    ASSERT_GE(Until(10, [] { return Placed(stg27::TYPE_CAPSULEBOMB) != nullptr; }), 0);
    capsule = Placed(stg27::TYPE_CAPSULEBOMB);
    TaskData1* d = capsule->data1;
    ASSERT_EQ(d->action, CAPSULE_EXPLODED);
    ASSERT_EQ(d->timer, 0);
    EXPECT_EQ(d->byte3, 1);
    const f32 before = Level();
    f32 highest = before;
    for (s32 f = 0; f < 15; f++) {
        Frame();
        EXPECT_EQ(TaskFindByName("EsShakeRad"), nullptr) << f;
        highest = std::max(highest, Level());
    }
    EXPECT_LT(highest, before + 0.1f);
    // It still rearms in its 182nd frame after coming back.
    const s32 rearmed = Until(200, [&] { return d->action == CAPSULE_TRAVEL; });
    EXPECT_EQ(rearmed + 15, 182);
}

// A capsule back exploded has no shell to hit until it rearms: it carries no hit part while it
// waits (one stood unseen at its placed height, and a shot there burst into dust and a flash
// from nothing), and the rearmed capsule makes its own as an armed one does.
TEST_F(Stage27Scenario, ACapsuleBackExplodedCarriesNoHitPartUntilItIsArmed) {
    const f32 base = G + 60.0f;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, base, -200.0f}, {2.0f, 10.0f, 0.0f}, "CAPSULEBOMB"}};
    Play();
    Task* capsule = Placed(stg27::TYPE_CAPSULEBOMB);
    ASSERT_NE(capsule, nullptr);
    capsule->data1->index = 1; // hit
    ASSERT_GE(Until(30, [&] { return capsule->data1->action == CAPSULE_EXPLODED; }), 0);
    TaskRelease(capsule);
    ASSERT_GE(Until(10, [] { return Placed(stg27::TYPE_CAPSULEBOMB) != nullptr; }), 0);
    capsule = Placed(stg27::TYPE_CAPSULEBOMB);
    TaskData1* d = capsule->data1;
    ASSERT_EQ(d->action, CAPSULE_EXPLODED);
    s32 frames = 0;
    while (d->action == CAPSULE_EXPLODED && frames < 200) {
        ASSERT_EQ(capsule->child, nullptr) << frames;
        Frame();
        frames++;
    }
    ASSERT_EQ(d->action, CAPSULE_TRAVEL);
    // Rearmed at the bottom, it rises (timer 0) and takes a hit part the next frame.
    EXPECT_FLOAT_EQ(d->pos.y, base - 30.0f + 2.0f);
    Frame();
    ASSERT_NE(capsule->child, nullptr);
    EXPECT_NE(capsule->child->exec, TaskRelease);
    EXPECT_FLOAT_EQ(capsule->child->data1->pos.y, d->pos.y);
}

// A lift whose SET speed is -0.1 or less still reaches its far end, 0.01 a frame, up and down.
TEST_F(Stage27Scenario, ALiftWithASpeedBelowNothingStillArrives) {
    stage.setObjects = {{0, {4, 0, 0}, {0.0f, G + 30.0f, 40.0f}, {2.0f, -0.5f, 0.0f}, "STEP"},
                        {0, {5, 0, 0}, {150.0f, G + 30.0f, -150.0f}, {2.0f, -0.1f, 0.0f}, "STEP"}};
    Play();
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    for (s32 n = 0; n < 2; n++) {
        Task* step = Placed(stg27::TYPE_STEP, n);
        ASSERT_NE(step, nullptr);
        const f32 y0 = step->data1->pos.y;
        pw->carrier = step;
        PlayerData1Tbl[0]->status |= PLST_GROUND;
        stg27::StepExec(step);
        ASSERT_EQ(step->data1->index, STEP_MOVING) << n;
        pw->carrier = nullptr;
        s32 frames = 0;
        while (!(step->data1->index & STEP_AT_FAR) && frames < 400) {
            stg27::StepExec(step);
            frames++;
        }
        EXPECT_NEAR(frames, 200, 1) << n;
        EXPECT_FLOAT_EQ(step->data1->pos.y, n == 0 ? y0 + 2.0f : y0 - 2.0f) << n;
    }
}

// This stage's own STEP from the object list: two rails and a floor under its light zone, byte 3
// preset to 120 for the lifts; a type-4 lift (d 20, s 0.9) stood on sets off at once and rises 1
// a frame; back at its far end, being stood on calls back only a step 50 or more from the y axis,
// while a player within 20 of the start (k 0) calls back any. A step near the y axis never bobs.
TEST_F(Stage27Scenario, TheStepsLiftsAndTheAxisRule) {
    stage.setObjects = {{0, {4, 0, 0}, {0.0f, G + 30.0f, 40.0f}, {20.0f, 0.9f, 0.0f}, "STEP"},
                        {0, {4, 0, 0}, {150.0f, G + 30.0f, -150.0f}, {20.0f, 0.9f, 0.0f}, "STEP"}};
    Play();
    Task* near = Placed(stg27::TYPE_STEP, 0);
    Task* off = Placed(stg27::TYPE_STEP, 1);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(near->exec, stg27::StepExec);
    ASSERT_NE(near->child, nullptr);
    EXPECT_EQ(near->child->exec, stg27::LightZoneExec);
    ASSERT_NE(near->child->child, nullptr);
    ASSERT_NE(near->child->child->data1->colli, nullptr);
    EXPECT_EQ(near->child->child->data1->colli->shapeCount, 3);
    EXPECT_EQ(near->data1->byte3, 125); // 120 at creation, counting up while nobody stands on it
    bool offBobbed = false;
    for (int f = 0; f < 40; f++) {
        Frame();
        EXPECT_EQ(StepWorkOf(near)->bob, 0.0f);
        offBobbed |= StepWorkOf(off)->bob != 0.0f;
    }
    EXPECT_TRUE(offBobbed);

    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(pw, nullptr);
    auto standOn = [&](Task* step) {
        pw->carrier = step;
        p->status |= PLST_GROUND;
        stg27::StepExec(step);
    };
    for (Task* step : {near, off}) {
        const f32 y0 = step->data1->pos.y;
        standOn(step);
        EXPECT_EQ(step->data1->index, STEP_MOVING);
        EXPECT_EQ(step->data1->byte3, 0);
        pw->carrier = nullptr;
        s32 frames = 0;
        while (!(step->data1->index & STEP_AT_FAR) && frames < 40) {
            stg27::StepExec(step);
            frames++;
        }
        EXPECT_EQ(frames, 20);
        EXPECT_FLOAT_EQ(step->data1->pos.y, y0 + 20.0f);
        EXPECT_EQ(step->data1->index, STEP_AT_FAR);
        step->data1->byte3 = 31;
        standOn(step);
        EXPECT_EQ(step->data1->index, step == off ? STEP_AT_FAR | STEP_MOVING : STEP_AT_FAR) << (step == off);
    }
    // The trigger sphere brings the near one back.
    pw->carrier = nullptr;
    near->data1->byte3 = 31;
    PlayerSetPosition(0, 0.0f, G + 30.0f, 45.0f);
    stg27::StepExec(near);
    EXPECT_EQ(near->data1->index, STEP_AT_FAR | STEP_MOVING);
}
