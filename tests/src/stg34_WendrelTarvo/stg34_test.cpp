// Stage 34, the Wendrel machinery: the area bands, the count-down's tick delay, and the stage
// through the program's own path (direct start, game-mode machine, stage frame loop): the input
// lock, the music watcher, the global light switch and the time-stop switch.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/adx.h"
#include "src/Enemy/enemy.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_start.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/play_counters.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/OBJECT/o_switch.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"
#include "src/stg34_WendrelTarvo/o_wd_elepil.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/random.h"
#include "src/stg34_WendrelTarvo/stg34_bg.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// The hum swells every 480 frames: a quarter period in (16383 angle units, a hair below the
// peak) gives 29, and so does a quarter period into the last period before the frame count wraps.
TEST(Stage34Hum, TheSwellRepeatsEvery480FramesUpToTheLastFrameCount) {
    EXPECT_EQ(WendrelHumVolume(0), 10);
    EXPECT_EQ(WendrelHumVolume(120), 29);
    EXPECT_EQ(WendrelHumVolume(120 + 480 * 1000), 29);
    EXPECT_EQ(WendrelHumVolume(0xFFFFFF78u), 29); // 480 x 8947848 + 120
}

TEST(Stage34Areas, TheCameraBandsFirstMatchWins) {
    struct Case {
        f32 x, z;
        u32 bit;
    };
    const Case cases[] = {{0, 0, 0x2},          {0, -1250, 0x2},         {0, -1250.5f, 0x4},
                          {0, -1650, 0x4},      {-350, -2150, 0x8},      {-350.01f, -2150, 0x10},
                          {-400, -1700, 0x10},  {0, -2450, 0x20},        {0, -2660, 0x40},
                          {0, -2940, 0x80},     {0, -3750, 0x100},       {0, -4800, 0x200},
                          {0, -5600, 0x400},    {0, -6700, 0x800},       {0, -8700, 0x1000},
                          {0, -8700.01f, 0x2000}, {0, -20000, 0x2000}};
    for (const Case& c : cases) EXPECT_EQ(Stage34AreaOf(c.x, 0.0f, c.z), c.bit) << c.x << " " << c.z;
}

TEST(Stage34CountDown, TicksComeFasterNearTheEndAndAlternateLongAndShort) {
    struct Case {
        s32 time;
        u8 phase;
        s32 delay;
    };
    // 300 - 40 = 260: 260 x 0.06 = 15.6, 260 x 0.04 = 10.4.
    const Case cases[] = {{300, 1, 16}, {300, 0, 11}, {40, 1, 1}, {41, 1, 1}, {0, 0, 1}, {-5, 1, 1}, {90, 0, 3}};
    for (const Case& c : cases) EXPECT_EQ(CountDownTickDelayFor(c.time, c.phase), c.delay) << c.time;
}

// The manager stepped by hand (the test sets the counters a switch and earlier steps leave): the
// tick delay is reset from the time before the frame's count, 90 - 40 = 50 (50 x 0.06 = 3 for a
// new time, 50 x 0.04 = 2 at a tick from phase 1).
TEST(Stage34CountDown, TheTickDelayComesFromTheTimeBeforeTheFramesCount) {
    struct Case {
        s32 prev;
        u8 phase;
        s32 delay;
    };
    const Case cases[] = {{0, 0, 4}, {90, 1, 3}};
    Task manager{};
    for (const Case& c : cases) {
        CountDownTime = 90;
        CountDownPrevTime = c.prev;
        CountDownRunning = 1;
        CountDownTickPhase = c.phase;
        CountDownTickDelay = 0;
        CountDownTimerManagerTaskExec(&manager);
        EXPECT_EQ(CountDownTime, 89) << c.prev;
        EXPECT_EQ(CountDownTickDelay, c.delay) << c.prev;
    }
    CountDownTime = CountDownPrevTime = CountDownTickDelay = 0;
    CountDownTickPhase = 0;
    CountDownGlow = 255;
    TimeStopMask = 0;
}

TEST(Stage34Blocks, TheTimetableAlongTheAxis) {
    struct Case {
        s32 angX;    // A in the high byte, B in the low byte
        f32 dir, t;  // parameter 2, cycle time
        f32 block, block2;
    };
    // Size 1 (parameter 1 = 0), posts 40 apart: BLOCK e = 100, BLOCK2 e = 70.
    const Case cases[] = {
        {0x0101, 0, 0, 50.0f, -35.0f},   // the starting end
        {0x0101, 0, 1, 25.0f, -17.5f},   // a quarter of the 4 moving frames
        {0x0101, 0, 2, 0.0f, 0.0f},
        {0x0101, 0, 4, 50.0f, 35.0f},    // waiting: BLOCK back at its start, BLOCK2 at its far end
        {0x0101, 1, 1, -25.0f, 17.5f},   // reversed
        {0x0101, -3, 1, -25.0f, 17.5f},  // an odd negative direction too
        // A direction beyond the integers is held at the largest one (odd), whatever its sign;
        // one that is not a number, or infinite, reads as 0.
        {0x0101, -3e9f, 1, -25.0f, 17.5f},
        {0x0101, 3e9f, 1, -25.0f, 17.5f},
        {0x0101, NAN, 1, 25.0f, -17.5f},
        {0x0101, -INFINITY, 1, 25.0f, -17.5f},
        {0x0101, INFINITY, 1, 25.0f, -17.5f},
        {0x0001, 0, 0, 50.0f, 35.0f},    // A = 0 never moves
        {0x0000, 0, 0, 50.0f, 35.0f},    // nor does a block without a cycle
    };
    for (const Case& c : cases) {
        TaskData1 d{};
        d.ang[0] = c.angX;
        d.scale = {0.0f, c.dir, 40.0f};
        EXPECT_FLOAT_EQ(stg34::BlockOffset(&d, (s32)c.t), c.block) << c.angX << " " << c.t;
        EXPECT_FLOAT_EQ(stg34::Block2Offset(&d, (s32)c.t), c.block2) << c.angX << " " << c.t;
    }
    // The phase: half of the 8-frame cycle plus the clock.
    TaskData1 d{};
    d.ang[0] = 0x0101;
    d.ang[1] = 0x4080;
    const s32 keep = GameFrameCount;
    GameFrameCount = 3;
    EXPECT_EQ(stg34::BlockCycleTime(&d), 7);
    GameFrameCount = 5;
    EXPECT_EQ(stg34::BlockCycleTime(&d), 1);
    d.ang[0] = 0;
    EXPECT_EQ(stg34::BlockCycleTime(&d), 0);
    GameFrameCount = keep;
}

// The proximity box of a door turned by 90 degrees (local x along world -z): the strict bounds
// -10 < y < 80, |x| < 100, -150 < z < 80.
TEST(Stage34Shutter, TheProximityBoxIsStrict) {
    TaskData1 d{};
    d.pos = {100.0f, 0.0f, -200.0f};
    d.ang[1] = 0x4000;
    struct Case {
        f32 x, y, z; // local
        bool in;
    };
    const Case cases[] = {{0, 0, 0, true},      {0, 79.9f, 0, true},  {0, 80, 0, false},   {0, -10, 0, false},
                          {99.9f, 0, 0, true},  {100, 0, 0, false},   {-100, 0, 0, false}, {0, 0, -149.9f, true},
                          {0, 0, -150, false},  {0, 0, 79.9f, true},  {0, 0, 80, false}};
    for (const Case& c : cases) {
        // local (x, z) turned by +90 degrees about y: world dx = z, dz = -x
        const KZS_VECTOR p = {d.pos.x + c.z, d.pos.y + c.y, d.pos.z - c.x};
        EXPECT_EQ(WdShutterNearBox(&d, &p, &ShutterStyle34), c.in) << c.x << " " << c.y << " " << c.z;
    }
}

// Stage 22's door of the enemies mode opens, its enemies gone, for a player within parameter 1 +
// 100; a damaged parameter (not a number) reads as 0, so the door still opens within 100.
TEST(Stage34Shutter, TheStage22EnemiesDoorOpensWithinItsRadius) {
    ColliShape body{};
    ColliInfo info{};
    info.shapes = &body;
    info.shapeCount = 1;
    TaskData1 player{};
    player.colli = &info;
    TaskData1* const kept = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player;
    TaskData1 d{};
    d.pos = {0.0f, 0.0f, 0.0f};
    d.ang[0] = 200; // the enemy kind, none left
    d.ang[2] = WDSHUT_MODE_ENEMIES;
    const u8 keptCount = EnemyKindCount[200];
    EnemyKindCount[200] = 0;
    Task door{};
    door.data1 = &d;
    const struct {
        f32 param, distance;
        bool opens;
    } cases[] = {{0.0f, 90.0f, true}, {0.0f, 110.0f, false}, {50.0f, 140.0f, true},
                 {std::nanf(""), 90.0f, true}, {std::nanf(""), 110.0f, false}};
    for (const auto& c : cases) {
        d.scale.x = c.param;
        player.pos = {c.distance, 0.0f, 0.0f};
        EXPECT_EQ(stg34::ShutterCanOpen(&door, &ShutterStyle22), c.opens) << c.param << " " << c.distance;
    }
    EnemyKindCount[200] = keptCount;
    PlayerData1Tbl[0] = kept;
}

// The panels' fade over a cycle of 100 frames: e = 10, f = 30.
TEST(Stage34Blocks, ThePanelsFadeInHoldAndFadeOut) {
    struct Case {
        s32 q, c, start;
        f32 v; // below 0: not drawn
    };
    const Case cases[] = {{100, 0, 0, 0.0f},  {100, 5, 0, 0.45f},  {100, 10, 0, 1.0f},  {100, 39, 0, 1.0f},
                          {100, 40, 0, 0.9f}, {100, 45, 0, 0.45f}, {100, 50, 0, -1.0f}, {100, 39, 40, -1.0f},
                          {100, 40, 40, 0.0f}, {1, 0, 0, 0.0f},    {1, 1, 0, 1.0f},     {5, 2, 0, 0.9f},    {5, 3, 0, -1.0f}};
    for (const Case& c : cases) {
        const f32 v = stg34::BlockPanelValue(c.q, c.c, c.start);
        if (c.v < 0.0f)
            EXPECT_LT(v, 0.0f) << c.q << " " << c.c << " " << c.start;
        else
            EXPECT_NEAR(v, c.v, 1e-6f) << c.q << " " << c.c << " " << c.start;
    }
}

// What the library sees at the end of a draw.
struct SeenDraw {
    f32 radius;
    u32 flags;
    KzColourF colour;
    int draws;
    u32 andMask, orMask, chunkBlend;
};
SeenDraw g_seen;
const KZS_CHUNK_MODEL* g_seenModel;
void SeeDraw() {
    g_seen = {g_seenModel->radius, DrawCtrlFlags,   ConstMaterialColour, g_seen.draws + 1,
              StripFlagAndMask,    StripFlagOrMask, KzChunkBlendBits};
}

// The scaled tinted draw culls with the radius times the largest scale component and restores
// it exactly; a tint of -1 draws plainly also for a model with a material chunk, another tint
// draws a tinted copy. The constant-colour draws set their state for the draw only.
TEST(Stage34Draw, ScaledTintedAndConstantColourDraws) {
    // One material entry and its end word.
    u32 list[7] = {MATERIAL_CHUNK_TYPE | (5u << 16), 1u << 16, 0x3f800000u, 0u, 0u, 0xFFFFFFFFu, MATERIAL_END_WORD};
    KZS_CHUNK_MODEL model{};
    model.vertexChunks = list;
    model.radius = 3.3f;
    g_seenModel = &model;
    const auto keepHook = KzPort.cacheDrawEnded;
    KzPort.cacheDrawEnded = SeeDraw;
    const KZS_VECTOR s = {1.0f, 2.0f, 0.5f};
    MaterialScratch[5] = 0;
    g_seen = {};
    kzInitMatrixStack();
    ASSERT_TRUE(kzPushMatrix());
    DrawModelScaledTinted(&s, 0xFFFFFFFFu, &model);
    kzPopMatrix();
    EXPECT_EQ(g_seen.draws, 1);
    EXPECT_FLOAT_EQ(g_seen.radius, 6.6f);
    EXPECT_EQ(model.radius, 3.3f);
    EXPECT_EQ(MaterialScratch[5], 0u); // no tinted copy
    ASSERT_TRUE(kzPushMatrix());
    DrawModelScaledTinted(&s, 0x80808080u, &model);
    kzPopMatrix();
    EXPECT_EQ(MaterialScratch[5], 0x7F7F7F7Fu);
    EXPECT_EQ(model.vertexChunks, list);
    EXPECT_EQ(model.radius, 3.3f);

    const u32 flags = DrawCtrlFlags;
    const u32 andBefore = StripFlagAndMask, orBefore = StripFlagOrMask;
    DrawCtrlFlags = flags | 0x220u;
    g_seen = {};
    DrawModelColourRGBA(&model, 0.5f, 0.25f, 0.75f, 1.0f);
    EXPECT_EQ(g_seen.draws, 1);
    EXPECT_EQ(g_seen.flags & 0x220u, 0u);
    EXPECT_EQ(g_seen.flags & 0x8810u, 0x8810u);
    EXPECT_EQ(g_seen.colour.a, 0.5f);
    EXPECT_EQ(g_seen.colour.b, 1.0f);
    EXPECT_EQ(DrawCtrlFlags, flags | 0x220u);
    EXPECT_EQ(ConstMaterialColour.a, 0.0f);
    EXPECT_EQ(ConstMaterialColour.r, 0.0f);
    // The glow state: constant alpha 255, source word 0xB00 and chunk blend 0x900 while it draws;
    // the masks given back, the chunk blend left at 0x2500 and the texture blend bits at 0x94.
    EXPECT_EQ(g_seen.andMask, 0xFFu);
    EXPECT_EQ(g_seen.orMask, 0xB00u);
    EXPECT_EQ(g_seen.chunkBlend, 0x900u);
    EXPECT_EQ(StripFlagAndMask, andBefore);
    EXPECT_EQ(StripFlagOrMask, orBefore);
    EXPECT_EQ(KzChunkBlendBits, 0x2500u);
    ASSERT_NE(kzCurrentTexState, nullptr);
    EXPECT_EQ(kzCurrentTexState->attribute >> 26, 0x94000000u >> 26);
    MaterialScratch[5] = 0;
    ConstMaterialColour = {1.0f, 1.0f, 1.0f, 1.0f};
    DrawModelConstColour(0xFFFFFFFFu, &model);
    EXPECT_EQ(MaterialScratch[5], 0u);
    EXPECT_EQ(ConstMaterialColour.g, 0.0f);
    DrawCtrlFlags = flags;
    KzPort.cacheDrawEnded = keepHook;
}

// A posed tree drawn with a tint: only the first node's model goes through a tinted copy of its
// materials; a child with a material chunk of its own draws its own colours.
TEST(Stage34Draw, APosedTreeTintsItsFirstNodeOnly) {
    u32 rootList[7] = {MATERIAL_CHUNK_TYPE | (5u << 16), 1u << 16, 0x3f800000u, 0u, 0u, 0xFFFFFFFFu, MATERIAL_END_WORD};
    u32 childList[7] = {MATERIAL_CHUNK_TYPE | (5u << 16), 1u << 16, 0x3f800000u, 0u, 0u, 0x40404040u, MATERIAL_END_WORD};
    KZS_CHUNK_MODEL rootModel{}, childModel{};
    rootModel.vertexChunks = rootList;
    childModel.vertexChunks = childList;
    KZS_OBJECT root{}, child{};
    for (KZS_OBJECT* o : {&root, &child})
        o->scale[0] = o->scale[1] = o->scale[2] = 1.0f;
    root.model = &rootModel;
    child.model = &childModel;
    root.child = &child;
    KZS_MOTION pose{nullptr, 0, 0, 0};
    MaterialScratch[5] = 0;
    kzInitMatrixStack();
    ASSERT_TRUE(kzPushMatrix());
    DrawShapeMotionTinted(0x80808080u, &root, &pose, nullptr, 0.0f);
    kzPopMatrix();
    EXPECT_EQ(MaterialScratch[5], 0x7F7F7F7Fu); // the root's tinted copy, not the child's
    EXPECT_EQ(rootModel.vertexChunks, rootList);
    EXPECT_EQ(childModel.vertexChunks, childList);
    EXPECT_EQ(childList[5], 0x40404040u);
}

// The swinging wall: a turn starts when the counter is a multiple of 60, takes 40 frames and
// settles exactly on the old angle plus the step (a multiple of 8192), then rests for 20 frames.
// r 0.25 gives -4 x 8192, r 0.99 gives 7 x 8192, r 0.5 a step of 0 (the wall still turns "on").
TEST(Stage34Background, TheWallTurnsAndSettlesExactly) {
    struct Case {
        f32 r;
        s32 step;
    };
    const Case cases[] = {{0.25f, -4 * 8192}, {0.99f, 7 * 8192}, {0.5f, 0}, {0.0f, -8 * 8192}};
    for (const Case& c : cases) {
        Stage34BgReset();
        SwingAngle = 1000;
        Stage34SwingStep(c.r);
        EXPECT_EQ(SwingState, 1);
        EXPECT_EQ(SwingStep, c.step) << c.r;
        for (int i = 0; i < 39; i++) Stage34SwingStep(0.9f);
        EXPECT_EQ(SwingState, 1) << c.r; // still turning at count 39
        Stage34SwingStep(0.9f);
        EXPECT_EQ(SwingState, 0) << c.r;
        EXPECT_EQ(SwingAngle, 1000 + c.step) << c.r;
        for (int i = 0; i < 19; i++) Stage34SwingStep(0.9f);
        EXPECT_EQ(SwingAngle, 1000 + c.step) << c.r; // rests
        EXPECT_EQ(SwingState, 0);
        Stage34SwingStep(0.9f); // count 60: the next turn
        EXPECT_EQ(SwingState, 1);
    }
    Stage34BgReset();
}

// The steps lean one way (-8 to 7 eighths of a turn), so over hours of play the wall's angle
// runs off: a turn begun there is the same turn as from its place within a whole turn, frame
// for frame, and the angle stays near one turn.
TEST(Stage34Background, AWallFarRoundTurnsAsFromItsPlaceInATurn) {
    const s32 place = 1000;
    const s32 starts[] = {place - 16384 * 65536, place + 16383 * 65536, place - 200 * 65536};
    for (const s32 start : starts) {
        std::vector<s32> seen[2];
        for (int k = 0; k < 2; k++) {
            Stage34BgReset();
            SwingAngle = k == 0 ? place : start;
            for (int i = 0; i < 60; i++) {
                Stage34SwingStep(0.25f); // a turn of -4 x 8192, in 40 frames of -819.2
                seen[k].push_back(SwingAngle);
            }
        }
        for (int i = 0; i < 60; i++)
            EXPECT_EQ((u16)seen[1][i], (u16)seen[0][i]) << start << " frame " << i;
        EXPECT_LT(std::abs(SwingAngle), 2 * 65536) << start;
    }
    Stage34BgReset();
}

// The background exec draws eight flicker numbers every frame and the wall's turn only in the
// frame a turn starts (counter a multiple of 60 while resting).
TEST(Stage34Background, TheExecDrawsTheTurnOnlyWhenOneStarts) {
    static s32 draws;
    GameRandomHook = [] { return (s32)(draws++ * 4096 % 32768); };
    const struct {
        s32 counter, state, draws;
    } cases[] = {{0, 0, 9}, {60, 0, 9}, {1, 0, 8}, {59, 0, 8}, {10, 1, 8}};
    for (const auto& c : cases) {
        Stage34BgReset();
        SwingCounter = c.counter;
        SwingState = c.state;
        draws = 0;
        Task owner{};
        BgExec(&owner);
        EXPECT_EQ(draws, c.draws) << c.counter;
    }
    GameRandomHook = nullptr;
    Stage34BgReset();
}

// The hum along the shaft grows louder toward the shaft's axis and holds at the loudest volume
// on it (within about 10 of the axis the level passes the volume's range).
TEST(Stage34Background, TheShaftHumIsLoudestOnItsAxis) {
    SoundStartup();
    ASSERT_NE(SeTable, nullptr);
    SoundPaused = 0;
    std::vector<SeParam> params(16, SeParam{0, 1, 0, 0, 0, 0}); // the stage's sheet: every id plays
    const SeParamTable sheet = {16, params.data()};
    SeTable->tables[5] = &sheet;
    CameraView view{};
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    const struct {
        f32 off; // from the axis, level with the shaft's middle
        s32 volume;
    } cases[] = {{0.0f, 127}, {5.0f, 127}, {125.0f, 71}, {324.0f, -24}};
    for (const auto& c : cases) {
        for (SeSlot& s : SeTable->slots) s.id = -1, s.cls = -1, s.owner = nullptr;
        view.pos = {-510.0f + c.off, -1300.0f, -4450.0f};
        Task owner{};
        BgExec(&owner);
        s32 heard = 0, volume = 0;
        for (const SeSlot& s : SeTable->slots)
            if (s.owner == &owner && s.id == 0x05) heard++, volume = s.volume;
        EXPECT_EQ(heard, 1) << c.off;
        EXPECT_EQ(volume, c.volume) << c.off;
    }
    CameraViewPtr[0] = kept;
    SeTable->tables[5] = nullptr;
    SoundShutdown();
    Stage34BgReset();
}

// Light schedule A over its 420 frames and schedule B's flicker.
TEST(Stage34Background, TheLightSchedules) {
    for (s32 i = 0; i < 8; i++) FlickerTable[i] = i == 1 ? 0.2f : 0.7f;
    struct Case {
        s32 t, node, alpha;
    };
    const Case cases[] = {{59, 0, -1},  {60, 0, 0},    {67, 0, 119},  {75, 0, 255},   {224, 0, 255},
                          {225, 0, 255}, {239, 0, 17}, {240, 0, -1},  {329, 1, -1},   {330, 1, 255},
                          {330, 2, -1}, {389, 9, 255}, {390, 1, -1},  {419, 1, -1}};
    for (const Case& c : cases) EXPECT_EQ(Stage34LightAlphaA(c.t, c.node), c.alpha) << c.t << " " << c.node;
    EXPECT_EQ(Stage34LightShownB(39, 1), 0);
    EXPECT_EQ(Stage34LightShownB(40, 1), 1);
    EXPECT_EQ(Stage34LightShownB(40, 2), 0);
    EXPECT_EQ(Stage34LightShownB(120, 9), 1);
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SET_STATUS_MAX; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage34Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        TimeStopMask = 0;
    }
    void Play() {
        stage.stage = 34;
        stage.objectList = &Stage34Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {34, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    // Holds player 1 at a point for some frames.
    void HoldAt(const KZS_VECTOR& p, int frames) {
        for (int f = 0; f < frames; f++) {
            PlayerData1Tbl[0]->pos = p;
            Frame();
        }
    }
};

TEST_F(Stage34Scenario, TheInputLockTheAreaAndTheMusicWatcher) {
    Play();
    EXPECT_EQ(CurrentMode->init, Stage34Init);
    EXPECT_NE(TaskFindByName("BgClip"), nullptr);
    // The body's two stage motions are the data module's, lent while the stage runs.
    for (const auto& [slot, name] : {std::pair<s32, const char*>{200, "motion_stg34_player200"},
                                     {202, "motion_stg34_player202"}}) {
        ASSERT_NE(GetDataExport(name), nullptr) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].motion, GetDataExport(name)) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, 62) << name;
    }
    // The background texture-list table the background archive binds into: the background
    // models' lists, null-ended.
    const auto* bgLists = static_cast<KZS_TEXTURE_LIST* const*>(GetDataExport("nbgTexlists_stg34"));
    ASSERT_NE(bgLists, nullptr);
    EXPECT_EQ(bgLists[0], GetDataExport("texlist_ltarvo_pt_un0_tuuro0"));
    EXPECT_EQ(bgLists[20], GetDataExport("texlist_ltarvo_pt_un3_beam"));
    EXPECT_EQ(bgLists[21], nullptr);
    EXPECT_EQ(LandAreaMask[0], 0x2); // the camera stands near z 0
    // Player 1 cannot steer until the hero touches the lock.
    Task* lock = TaskFindByName("InputColi");
    ASSERT_NE(lock, nullptr);
    // A box that pushes no one, guarded.
    ASSERT_NE(lock->data1->colli, nullptr);
    const ColliShape& box = lock->data1->colli->shapes[0];
    EXPECT_EQ(box.pushMask, 0x70);
    EXPECT_EQ(box.state, 0x0C);
    EXPECT_EQ(box.attr, 0x2000u);
    HoldAt({0.0f, G, 0.0f}, 2);
    EXPECT_EQ(PlayerPadOn[0], 0);
    HoldAt({0.0f, -480.0f, -1125.0f}, 3);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_EQ(TaskFindByName("InputColi"), nullptr);

    // The watcher comes below z -3400, goes when player 1 climbs back, and comes again.
    EXPECT_EQ(MusicChangeTask, nullptr);
    HoldAt({0.0f, G, -3450.0f}, 2);
    Task* watcher = MusicChangeTask;
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->data1->index, 0); // above -3500: the music plays on
    HoldAt({0.0f, G, -3300.0f}, 2);
    EXPECT_EQ(MusicChangeTask, nullptr);
    HoldAt({0.0f, G, -3600.0f}, 2);
    ASSERT_NE(MusicChangeTask, nullptr);
    EXPECT_EQ(MusicChangeTask->data1->index, 1); // the music stopped
    // Below -785 it lands only within 10 of the ground under it, above or below: 300 under the
    // probed ground is still falling.
    HoldAt({0.0f, -800.0f, -3600.0f}, 1);
    Task* w = MusicChangeTask;
    ASSERT_NE(w, nullptr);
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, -800.0f, -3600.0f};
    pw->probe.floorHeight = -500.0f;
    Stage34MusicChange(w);
    EXPECT_EQ(MusicChangeTask, w);
    pw->probe.floorHeight = -795.0f;
    Stage34MusicChange(w);
    EXPECT_EQ(MusicChangeTask, Stage34MusicDone);
    EXPECT_EQ(PlayerPadOn[0], 1);
    End();
}

// The lock holds only the try that starts at the stage's start: after a miss player 1 comes back
// at his check point, far from the lock, and steers at once; a miss before any check point locks
// him again until he touches it.
// A watcher that took player 1's controller for the slide down gives it back when he comes up
// above z -3400 before landing.
TEST_F(Stage34Scenario, AWatcherFreedBeforeTheLandingGivesTheControllerBack) {
    Play();
    HoldAt({0.0f, -480.0f, -1125.0f}, 3);
    ASSERT_EQ(PlayerPadOn[0], 1);
    HoldAt({0.0f, G, -3450.0f}, 2);
    Task* w = MusicChangeTask;
    ASSERT_NE(w, nullptr);
    w->data1->byte3 = 1; // made while player 1 slid down fast
    HoldAt({0.0f, G, -3600.0f}, 3);
    ASSERT_EQ(MusicChangeTask, w);
    ASSERT_EQ(w->data1->index, 1);
    EXPECT_EQ(PlayerPadOn[0], 0);
    HoldAt({0.0f, G, -3300.0f}, 2);
    EXPECT_EQ(MusicChangeTask, nullptr);
    EXPECT_EQ(PlayerPadOn[0], 1);
    End();
}

TEST_F(Stage34Scenario, ATryFromACheckPointHasNoInputLock) {
    Play();
    HoldAt({0.0f, -480.0f, -1125.0f}, 3);
    ASSERT_EQ(PlayerPadOn[0], 1);
    const auto miss = [this] {
        StageEndCode = 2;
        std::vector<s16> states;
        RunUntil(
            300,
            [&] {
                if (states.empty() || states.back() != StageLoopState) states.push_back(StageLoopState);
                return states.size() > 1 && StageLoopState == 16;
            },
            [this] { Frame(); });
        ASSERT_EQ(StageLoopState, 16);
    };
    miss();
    EXPECT_NE(TaskFindByName("InputColi"), nullptr);
    HoldAt({0.0f, G, 0.0f}, 3);
    EXPECT_EQ(PlayerPadOn[0], 0);
    HoldAt({0.0f, -480.0f, -1125.0f}, 3);
    EXPECT_EQ(PlayerPadOn[0], 1);

    const f32 at[3] = {0.0f, G, -2000.0f};
    const s32 ang[3] = {0, 0, 0};
    CheckpointSave(at, ang, 0, 1);
    miss();
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->pos.z, -2000.0f);
    EXPECT_EQ(TaskFindByName("InputColi"), nullptr);
    HoldAt({0.0f, G, -2000.0f}, 3);
    EXPECT_EQ(PlayerPadOn[0], 1);
    End();
}

TEST_F(Stage34Scenario, TheGlobalLightSwitchLightsAPlayerInsideAndGivesTheDefaultBack) {
    // A sphere of radius 30 at z -100.
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G + 10.0f, -100.0f}, {30.0f, 0.0f, 0.0f}, "G LIGHT SW"}};
    Play();
    ASSERT_NE(Placed(stg34::TYPE_GLIGHTSW), nullptr);
    ASSERT_NE(LightSwitchManager, nullptr);
    const u8 def = StageLightPlayerDefault;
    HoldAt({0.0f, G, 0.0f}, 2);
    EXPECT_EQ(StageLightPlayer[0], def);
    HoldAt({0.0f, G, -100.0f}, 4);
    EXPECT_EQ(StageLightPlayer[0], GLIGHTSW_LIGHT);
    // Written on entering only: another routine's change holds while the player stays inside.
    StageLightPlayer[0] = 3;
    HoldAt({0.0f, G, -100.0f}, 3);
    EXPECT_EQ(StageLightPlayer[0], 3);
    HoldAt({0.0f, G, 0.0f}, 4);
    EXPECT_EQ(StageLightPlayer[0], def);
    EXPECT_EQ(StageLightPlayer[1], def);
    End();
}

// Sizes that are no number or infinite read as 0: the switch's zone has no size, so it lights no
// player (an infinite one lit every player of the stage), and its shape is a number.
TEST_F(Stage34Scenario, AGlobalLightSwitchWithDamagedSizesLightsNoOne) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    stage.setObjects = {{0, {0, 0, 1}, {0.0f, G + 10.0f, -100.0f}, {inf, nan, nan}, "G LIGHT SW"},
                        {0, {0, 0, 0}, {0.0f, G + 10.0f, 100.0f}, {inf, inf, inf}, "G LIGHT SW"}};
    Play();
    const u8 def = StageLightPlayerDefault;
    for (s32 i = 0; i < 2; i++) {
        Task* sw = Placed(stg34::TYPE_GLIGHTSW, i);
        ASSERT_TRUE(sw && sw->data1->colli) << i;
        const ColliShape& s = sw->data1->colli->shapes[0];
        EXPECT_TRUE(s.a == 0.0f && s.b == 0.0f && s.c == 0.0f) << i << ": " << s.a << " " << s.b << " " << s.c;
    }
    HoldAt({300.0f, G, 0.0f}, 4);
    EXPECT_EQ(StageLightPlayer[0], def);
    End();
}

TEST_F(Stage34Scenario, ASpinIntoTheKnobStopsTimeForTheSwitchsFrames) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -40.0f}, {0.0f, 0.0f, 300.0f}, "WD SWITCH"}};
    Play();
    Task* sw = Placed(stg34::TYPE_WDSWITCH);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(CountDownManager, nullptr);
    ASSERT_NE(sw->child, nullptr); // the knob
    EXPECT_EQ(TimeStopMask, 0);
    PlayerData1Tbl[0]->pos = {0.0f, G, -29.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [] { return TimeStopMask == 2; }), 0);
    EXPECT_GT(CountDownTime, 280);
    EXPECT_EQ(CountDownRunning, 1); // a knob hit starts the count at once
    // The count runs down to 0 and the mask clears the frame after.
    PlayerData1Tbl[0]->pos = {0.0f, G, 100.0f};
    const s32 left = CountDownTime;
    const s32 frames = Until(400, [] { return TimeStopMask == 0; });
    ASSERT_GE(frames, 0);
    EXPECT_EQ(frames, left + 1); // the mask clears the frame after the count reaches 0
    EXPECT_EQ(CountDownTime, 0);
    End();
}

// A lever pushed over holds the count until it is back upright; a player who runs off at once
// leaves it springing back out of range, and the count still starts when it has settled.
TEST_F(Stage34Scenario, ALeverLeftSpringingBackStartsTheCountOutOfRange) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -40.0f}, {0.0f, 0.0f, 120.0f}, "WD SWITCH"}};
    Play();
    Task* sw = Placed(stg34::TYPE_WDSWITCH);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(WdSwitchLeverOf(sw), nullptr);
    // Player 1's body against the knob pushes the lever over: the time stands, held.
    for (int f = 0; f < 30 && CountDownRunning; f++) HoldAt({0.0f, G, -36.0f}, 1);
    ASSERT_EQ(CountDownRunning, 0);
    EXPECT_EQ(CountDownTime, 120);
    // Off beyond the switch's 400 at once.
    HoldAt({0.0f, G, 500.0f}, 1);
    ASSERT_GE(Until(120, [] { return CountDownRunning == 1; }), 0);
    ASSERT_GE(Until(200, [] { return TimeStopMask == 0; }), 0);
    EXPECT_EQ(CountDownTime, 0);
    End();
}

TEST_F(Stage34Scenario, DuringTheStopTheLaserLetsThePlayerThroughAndASwitchOpensTheShutter) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -40.0f}, {0.0f, 0.0f, 300.0f}, "WD SWITCH"},
                        {0, {0, 0, 0}, {0.0f, G + 10.0f, -100.0f}, {60.0f, 10.0f, 1.0f}, "LAZER"},
                        {0, {1, 0, 0}, {0.0f, G, -200.0f}, {0, 0, 0}, "SHUTTER"}};
    Play();
    Task* laser = Placed(stg34::TYPE_LAZER);
    Task* shutter = Placed(stg34::TYPE_SHUTTER);
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(shutter, nullptr);
    ASSERT_NE(laser->child, nullptr); // one hazard for the one player
    EXPECT_EQ(laser->disp, stg34::LazerDrawPosts);
    EXPECT_EQ(laser->disp2, stg34::LazerDrawBeams);
    PlayerData1Tbl[0]->pos = {0.0f, G, -29.0f};
    TestCharacterSpin(0);
    ASSERT_GE(Until(30, [] { return TimeStopMask == 2; }), 0);
    // Through the beams while time stands: no hazard, no harm.
    HoldAt({0.0f, G, -100.0f}, 20);
    EXPECT_EQ(laser->child, nullptr);
    EXPECT_NE(PlayerData1Tbl[0]->action, PLACT_HURT);
    EXPECT_EQ(PlayerData1Tbl[0]->timer, 0);
    // Once the count has run out the fence strikes the player who crosses it.
    ASSERT_GE(Until(300, [] { return TimeStopMask == 0; }), 0);
    HoldAt({0.0f, G, -60.0f}, 2);
    ASSERT_NE(laser->child, nullptr);
    bool hurt = false;
    for (int f = 0; f < 10 && !hurt; f++) {
        PlayerData1Tbl[0]->pos.z -= 6.0f;
        Frame();
        hurt = PlayerData1Tbl[0]->action == PLACT_HURT || PlayerData1Tbl[0]->timer > 0;
    }
    EXPECT_TRUE(hurt);
    // Switch 1 on: the shutter lights up and slides open.
    EXPECT_EQ(shutter->data1->action, WDSHUT_CLOSED);
    SwitchSet(1, true);
    ASSERT_GE(Until(150, [&] { return shutter->data1->action == WDSHUT_OPEN; }), 0);
    End();
}

TEST_F(Stage34Scenario, ABlockTakesALandNodeAndItsPostsUnlessTheyAreLeftOutAndThePillarsStand) {
    stage.setObjects = {{0, {0x0101, 0, 0}, {0.0f, G + 15.0f, -80.0f}, {0.0f, 0.0f, 40.0f}, "BLOCK"},
                        {0, {0x0101, 0, 0x1000}, {100.0f, G + 15.0f, -80.0f}, {0.0f, 0.0f, 40.0f}, "BLOCK2"},
                        {0, {0, 0, 0}, {-100.0f, G, -80.0f}, {0, 0, 0}, "ELEPIL"},
                        {0, {0, 0, 0}, {-150.0f, G, -80.0f}, {0, 0, 0}, "ELEPIL2"}};
    Play();
    Task* block = Placed(stg34::TYPE_BLOCK);
    Task* block2 = Placed(stg34::TYPE_BLOCK2);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block2, nullptr);
    EXPECT_NE(SlotAs<KZS_OBJECT*>(block->work64), nullptr); // the dynamic land node
    EXPECT_EQ(block->disp2, stg34::BlockDrawPosts);          // the posts' lights
    EXPECT_EQ(block2->disp2, stg34::Block2DrawPosts);
    ASSERT_NE(block->child, nullptr);
    EXPECT_NE(block->child->next, block->child); // two posts
    EXPECT_EQ(block2->child, nullptr);           // bit 0x1000: no post colliders
    // The pillars: solid cylinders; ELEPIL2 keeps a flip-book phase 0-29.
    Task* pillar = Placed(stg34::TYPE_ELEPIL);
    Task* pillar2 = Placed(stg34::TYPE_ELEPIL2);
    ASSERT_NE(pillar, nullptr);
    ASSERT_NE(pillar2, nullptr);
    ASSERT_NE(pillar->data1->colli, nullptr);
    ASSERT_NE(pillar2->data1->colli, nullptr);
    EXPECT_EQ(pillar->data1->colli->shapes[0].a, 10.0f);
    EXPECT_EQ(pillar2->data1->colli->shapes[0].b, 700.0f);
    EXPECT_LT(pillar2->userWord, 30u);
    // The cube slides along +z (heading 0) from +50 to -50 and waits back at +50.
    for (int f = 0; f < 8; f++) {
        const s32 t = (s32)((u32)GameFrameCount % 8u); // the clock the frame's objects read
        Frame();
        const f32 want = t < 4 ? 50.0f - 25.0f * (f32)t : 50.0f;
        EXPECT_NEAR(block->data1->pos.z, -80.0f + want, 1e-3f) << t;
    }
    End();
}
// The blocks draw their posts, cube, panels, shadow and post lights with their own texture lists
// of the data module, whatever list an earlier display left current.
TEST_F(Stage34Scenario, TheBlocksDrawWithTheirOwnTextureLists) {
    stage.setObjects = {{0, {0x0101, 0, 1}, {0.0f, G + 15.0f, -80.0f}, {0.0f, 0.0f, 40.0f}, "BLOCK"},
                        {0, {0x0101, 0, 0}, {100.0f, G + 15.0f, -80.0f}, {0.0f, 0.0f, 40.0f}, "BLOCK2"}};
    Play();
    const struct Case {
        u16 type;
        const char* list;
    } cases[] = {{stg34::TYPE_BLOCK, "texlist_stg34_block"}, {stg34::TYPE_BLOCK2, "texlist_stg34_block2"}};
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const Case& c : cases) {
        Task* block = Placed(c.type);
        ASSERT_NE(block, nullptr) << c.list;
        auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport(c.list));
        ASSERT_NE(list, nullptr) << c.list;
        for (TaskRoutine display : {block->disp, block->disp2}) {
            kzInitMatrixStack();
            kzSetTextureList(&other);
            display(block);
            EXPECT_EQ(kzCurrentTexState->texList, list) << c.list;
        }
    }
    End();
}

// Without their texture lists of the data module the blocks (posts, cube, panels, post lights) and
// the switch (base, lever, spinners, ring, knob) draw nothing, whatever list an earlier display left
// current (they drew with no list at all, untextured).
TEST_F(Stage34Scenario, TheBlocksAndTheSwitchWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg34_block", "texlist_stg34_block2", "texlist_stg34_wdswitch"};
    stage.setObjects = {{0, {0x0101, 0, 1}, {0.0f, G + 15.0f, -80.0f}, {0.0f, 0.0f, 40.0f}, "BLOCK"},
                        {0, {0x0101, 0, 0}, {100.0f, G + 15.0f, -80.0f}, {0.0f, 0.0f, 40.0f}, "BLOCK2"},
                        {0, {0, 0, 0}, {0.0f, G, -40.0f}, {0.0f, 0.0f, 120.0f}, "WD SWITCH"}};
    Play();
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (u16 type : {stg34::TYPE_BLOCK, stg34::TYPE_BLOCK2, stg34::TYPE_WDSWITCH}) {
        Task* t = Placed(type);
        ASSERT_NE(t, nullptr) << type;
        for (TaskRoutine display : {t->disp, t->disp2}) {
            ASSERT_NE(display, nullptr) << type;
            kzInitMatrixStack();
            kzSetTextureList(&other);
            const size_t before = harness.gpu.draws.size();
            display(t);
            LateDrawFlush();
            EXPECT_EQ(harness.gpu.draws.size(), before) << type;
            EXPECT_EQ(kzCurrentTexState->texList, &other) << type;
        }
    }
    End();
}

// Without their texture lists of the data module STEP and STEPB draw nothing, whatever list an
// earlier display left current (they drew their platform with no list at all); with them each
// draws under its own.
TEST_F(Stage34Scenario, TheStepsDrawOnlyWithTheirOwnTextureLists) {
    const struct Case {
        u16 type;
        const char* list;
    } cases[] = {{stg34::TYPE_STEP, "texlist_stg34_step"}, {stg34::TYPE_STEPB, "texlist_stg34_stepb"}};
    stage.dataModuleWithout = {cases[0].list};
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 30.0f, -100.0f}, {0, 0, 0}, "STEP"},
                        {0, {0, 0, 0}, {200.0f, G + 30.0f, -100.0f}, {0, 0, 0}, "STEPB"}};
    Play();
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const Case& c : cases) {
        Task* t = Placed(c.type);
        ASSERT_NE(t, nullptr) << c.list;
        auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport(c.list));
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        if (list) {
            EXPECT_GT(harness.gpu.draws.size(), before) << c.list;
            EXPECT_EQ(kzCurrentTexState->texList, list) << c.list;
        } else {
            EXPECT_EQ(harness.gpu.draws.size(), before) << c.list;
            EXPECT_EQ(kzCurrentTexState->texList, &other) << c.list;
        }
    }
    EXPECT_EQ(GetDataExport(cases[0].list), nullptr);
    EXPECT_NE(GetDataExport(cases[1].list), nullptr);
    End();
}

// A STEP sliding to and fro along x (40 at speed 1: one a frame) carries player 1 who stands on
// it; a lift (type 4, 30 up at speed 2) rises under player 1 and stops at the top; STEPB has no
// collider child.
TEST_F(Stage34Scenario, AStepCarriesTheStandingPlayerAndALiftRaisesPlayer1) {
    stage.setObjects = {{0, {2, 0, 0}, {0.0f, G + 30.0f, -100.0f}, {40.0f, 0.9f, 0.0f}, "STEP"},
                        {0, {4, 0, 0}, {-200.0f, G + 30.0f, -100.0f}, {30.0f, 1.9f, 0.0f}, "STEP"},
                        {0, {0, 0, 0}, {200.0f, G + 30.0f, -100.0f}, {0, 0, 0}, "STEPB"}};
    Play();
    Task* step = Placed(stg34::TYPE_STEP, 0);
    Task* lift = Placed(stg34::TYPE_STEP, 1);
    Task* stepB = Placed(stg34::TYPE_STEPB);
    ASSERT_NE(step, nullptr);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(stepB, nullptr);
    EXPECT_EQ(step->exec, Stg34StepExec);
    ASSERT_NE(step->child, nullptr); // the box collider
    EXPECT_EQ(step->child->exec, StepColliExec);
    EXPECT_EQ(stepB->child, nullptr);
    EXPECT_GT(lift->data1->byte3, 30); // counted from 120 at creation

    // Land on it before an outward run (which starts at frame count 0 mod 80).
    ASSERT_GE(Until(80, [] { return GameFrameCount % 80 == 70; }), 0);
    PlayerSetPosition(0, step->data1->pos.x, step->data1->pos.y + 4.0f, step->data1->pos.z);
    ASSERT_GE(Until(12, [&] { return PlayerStandsOn(0, step) != 0; }), 0);
    ASSERT_GE(Until(20, [] { return GameFrameCount % 80 == 5; }), 0);
    const f32 px = PlayerData1Tbl[0]->pos.x, sx = step->data1->pos.x;
    for (int f = 0; f < 20; f++)
        Frame();
    EXPECT_NEAR(step->data1->pos.x - sx, 20.0f, 1e-3f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x - px, 20.0f, 1.01f);
    EXPECT_TRUE(PlayerStandsOn(0, step));
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, step->data1->pos.y + StepWorkOf(step)->bob, 0.5f);

    // Onto the lift: it sets off and climbs 2 a frame to 30 above its start, carrying player 1.
    PlayerSetPosition(0, lift->data1->pos.x, lift->data1->pos.y + 4.0f, lift->data1->pos.z);
    ASSERT_GE(Until(30, [&] { return (lift->data1->index & STEP_MOVING) != 0; }), 0);
    const f32 y0 = lift->data1->pos.y;
    Frame();
    EXPECT_NEAR(lift->data1->pos.y - y0, 2.0f, 1e-4f);
    ASSERT_GE(Until(20, [&] { return lift->data1->index == STEP_AT_FAR; }), 0);
    EXPECT_FLOAT_EQ(lift->data1->pos.y, G + 60.0f);
    // The stop throws player 1 up a little; it lands on the lift again.
    ASSERT_GE(Until(30, [&] { return PlayerStandsOn(0, lift) != 0; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, G + 60.0f + StepWorkOf(lift)->bob, 0.5f);
    EXPECT_EQ(lift->data1->index, STEP_AT_FAR); // player 1 never left it: it stays up
    End();
}

// A proximity door: the lamp stage of a first opening lasts 16 frames, the door slides open with
// its wall gone, closes when nobody is near and, once settled, opens again with a one-frame lamp.
TEST_F(Stage34Scenario, AProximityDoorOpensForAPlayerInFrontAndClosesBehindHim) {
    stage.setObjects = {{0, {0, 0, 3}, {0.0f, G, -200.0f}, {0, 0, 0}, "SHUTTER"}};
    Play();
    Task* door = Placed(stg34::TYPE_SHUTTER);
    ASSERT_NE(door, nullptr);
    Frame();
    EXPECT_EQ(door->data1->action, WDSHUT_CLOSED);
    ASSERT_NE(door->child, nullptr); // the wall
    HoldAt({0.0f, G + 1.0f, -150.0f}, 1);
    ASSERT_EQ(door->data1->action, WDSHUT_LAMP);
    s32 lamp = 1;
    while (door->data1->action == WDSHUT_LAMP && lamp < 100) {
        HoldAt({0.0f, G + 1.0f, -150.0f}, 1);
        lamp++;
    }
    EXPECT_EQ(lamp, 16);
    s32 frames = 0;
    while (door->data1->action != WDSHUT_OPEN && frames < 200) {
        HoldAt({0.0f, G + 1.0f, -150.0f}, 1);
        frames++;
    }
    ASSERT_EQ(door->data1->action, WDSHUT_OPEN);
    EXPECT_EQ(frames, 20 + 67); // light: 20 x 0.05f passes 1 in single precision; slide 0.015 a frame
    EXPECT_FLOAT_EQ(WdShutterWorkOf(door)->open, 1.0f);
    EXPECT_FLOAT_EQ(door->data1->colli->shapes[0].centre.x, 115.0f);
    EXPECT_FLOAT_EQ(door->data1->colli->shapes[1].centre.x, -85.5f);
    Frame();
    EXPECT_EQ(door->child, nullptr);
    // Away: it closes, settles and stands closed with a new wall.
    HoldAt({0.0f, G + 1.0f, 100.0f}, 1);
    EXPECT_EQ(door->data1->action, WDSHUT_CLOSING);
    ASSERT_GE(Until(200, [&] { return door->data1->action == WDSHUT_CLOSED; }), 0);
    Frame();
    EXPECT_NE(door->child, nullptr);
    // Back in front: the counter still stands above 20, so the lamp stage passes at once.
    HoldAt({0.0f, G + 1.0f, -150.0f}, 2);
    EXPECT_EQ(door->data1->action, WDSHUT_LIGHT);
    End();
}

// The background task runs in the stage: the wall settles exactly at every count of 40 mod 60;
// the electric slab takes part in collision only while its areas (0x20, 0x40) are active.
TEST_F(Stage34Scenario, TheBackgroundTurnsTheWallAndTheSlabFollowsItsArea) {
    Play();
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->disp, Stg34BgExecDraw);
    EXPECT_EQ(bg->disp2, BgExecDrawBeams);
    Task* slab = TaskFindByName("DenkiColi");
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(slab->userWord, 0x60u);
    // The wheels' volumes are flat cylinders lying along the axle (turned 0x4000 about Z), the
    // slab a box; each on its mask. A wheel model of two nodes gives two volumes.
    KZS_OBJECT nodes[3] = {};
    nodes[0].child = &nodes[1];
    nodes[1].sibling = &nodes[2];
    nodes[2].pos[0] = 40.0f;
    EXPECT_EQ(DenkiColiWheelCreate(&nodes[0]), 2);
    int wheels = 0, slabs = 0;
    for (Task* t : TaskRingLive(TaskLevelHeads[2], "DenkiColi")) {
        ASSERT_NE(t->data1->colli, nullptr);
        const ColliShape& s = t->data1->colli->shapes[0];
        if (t->userWord == 0x70u) {
            wheels++;
            EXPECT_EQ(s.form, COLLI_FORM_SEGMENT);
            EXPECT_EQ(s.a, 120.0f);
            EXPECT_EQ(s.b, 20.0f);
            EXPECT_EQ(s.attr, 0x2000u);
            EXPECT_EQ(s.angle[0], 0);
            EXPECT_EQ(s.angle[2], 0x4000);
        } else if (t->userWord == 0x60u) {
            slabs++;
            EXPECT_EQ(s.form, COLLI_FORM_BOX);
            EXPECT_EQ(s.a, 100.0f);
            EXPECT_EQ(s.c, 2.5f);
            EXPECT_EQ(s.angle[2], 0);
        }
    }
    EXPECT_EQ(wheels, 2);
    EXPECT_EQ(slabs, 1);
    int settled = 0;
    for (int f = 0; f < 130; f++) {
        Frame();
        if (SwingCounter % 60 == 41) {
            EXPECT_EQ(SwingState, 0);
            EXPECT_EQ(SwingAngle, SwingBase + SwingStep);
            EXPECT_EQ(SwingStep % 8192, 0);
            settled++;
        }
    }
    EXPECT_GE(settled, 2);
    auto listed = [&] {
        const ColliFrameList& l = ColliFrameLists[4];
        for (u32 i = 0; i < l.count; i++)
            if (l.tasks[i] == slab) return true;
        return false;
    };
    const s32 keep = LandAreaMask[0];
    ColliListsClear();
    LandAreaMask[0] = 0x2;
    DenkiColi(slab);
    EXPECT_FALSE(listed());
    LandAreaMask[0] = 0x40;
    DenkiColi(slab);
    EXPECT_TRUE(listed());
    LandAreaMask[0] = keep;
    End();
}
} // namespace

namespace {
// A wall-form fence (rotation x bit 0) is one slab of its own on the wall list: no hazards, half
// sizes (W + 50) / 2, (G + 10) N / 2 and 2.5, turned by the placement's y and z angles, and it
// strikes the players who run into it.
// Without their texture lists of the data module the background's pieces draw nothing: no draw of
// either pass is made while the list an earlier display left is still current.
const KZS_TEXTURE_LIST* g_leftList = nullptr;
int g_drawsUnderLeftList = 0;
void CountDrawsUnderLeftList(plat::RecordingGpu&, const plat::GpuDrawRecord&) {
    if (kzCurrentTexState && kzCurrentTexState->texList == g_leftList) g_drawsUnderLeftList++;
}

TEST_F(Stage34Scenario, TheBackgroundsPiecesWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_ltarvo_pt_un0_tuuro0", "texlist_ltarvo_pt_un0_tuuro1",
                               "texlist_ltarvo_pt_un0_tuuro2", "texlist_ltarvo_unit1_cylinder",
                               "texlist_ltarvo_un1_light_BK010203_", "texlist_ltarvo_pt_un1_back",
                               "texlist_ltarvo_pt_un2_kabe1", "texlist_ltarvo_un2_kabe2_BK01020304_",
                               "texlist_ltarvo_pt_un3_kabe1", "texlist_ltarvo_unit3_hako",
                               "texlist_ltarvo_un3_light_BK0304_", "texlist_ltarvo_pt_un4_kabelight1",
                               "texlist_ltarvo_un4_beam_BK04050607_", "texlist_ltarvo_un4_kuruma_BK040506_",
                               "texlist_ltarvo_pt_un5_kabee1", "texlist_ltarvo_pt_un5_kabee2",
                               "texlist_ltarvo_pt_un5_kabee3", "texlist_ltarvo_pt_un5_kabee4",
                               "texlist_ltarvo_pt_un1_beam", "texlist_ltarvo_pt_un2_beam",
                               "texlist_ltarvo_pt_un3_beam"};
    Play();
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    g_leftList = &other;
    g_drawsUnderLeftList = 0;
    const auto outer = plat::RecordingGpu::drawObserver;
    plat::RecordingGpu::drawObserver = CountDrawsUnderLeftList;
    const s32 keep = LandAreaMask[0];
    LandAreaMask[0] = -1; // every area seen: every piece is asked for
    for (TaskRoutine pass : {bg->disp, bg->disp2}) {
        kzInitMatrixStack();
        kzSetTextureList(&other);
        pass(bg);
    }
    LandAreaMask[0] = keep;
    plat::RecordingGpu::drawObserver = outer;
    EXPECT_EQ(g_drawsUnderLeftList, 0);
    End();
}

TEST_F(Stage34Scenario, AWallFormLaserFenceIsOneStrikingSlab) {
    stage.setObjects = {{0, {1, 0x1000, 0x800}, {0.0f, G + 10.0f, -100.0f}, {60.0f, 10.0f, 3.0f}, "LAZER"}};
    Play();
    Task* wall = Placed(stg34::TYPE_LAZER);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->child, nullptr);
    ASSERT_NE(wall->data1->colli, nullptr);
    const ColliShape& s = wall->data1->colli->shapes[0];
    EXPECT_EQ(s.form, 4);
    EXPECT_EQ(s.pushMask, 0x77);
    EXPECT_EQ(s.state, 0xE3);
    EXPECT_EQ(s.attr, 0x8400u);
    EXPECT_FLOAT_EQ(s.a, 55.0f);
    EXPECT_FLOAT_EQ(s.b, 30.0f);
    EXPECT_FLOAT_EQ(s.c, 2.5f);
    EXPECT_EQ(s.angle[1], 0x1000);
    EXPECT_EQ(s.angle[2], 0x800);
    End();
}
} // namespace

namespace {
// An ELEPIL2 made out of reach is culled before it draws its flip-book phase: it uses no random
// number; one in reach draws its phase (0-29) and stands.
TEST_F(Stage34Scenario, AnElectricPillarCulledAtItsMakingDrawsNoPhase) {
    Play();
    const struct {
        f32 z;
        bool culled;
    } cases[] = {{-100.0f, false}, {-100000.0f, true}};
    for (const auto& c : cases) {
        Task* t = TaskSpawn(TASK_DATA1, 2, NullRoutine, "TestPillar");
        ASSERT_NE(t, nullptr);
        t->data1->pos = {0.0f, G, c.z};
        const u32 before = GameRandomState;
        stg34::ElePil2Create(t);
        EXPECT_EQ(GameRandomState == before, c.culled) << c.z;
        EXPECT_EQ(t->exec == TaskRelease, c.culled) << c.z;
        if (!c.culled) {
            EXPECT_EQ(t->disp, stg34::ElePil2Draw);
            EXPECT_LT(t->userWord, 30u);
        }
    }
    End();
}
} // namespace
