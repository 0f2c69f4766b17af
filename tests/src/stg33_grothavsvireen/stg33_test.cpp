// Stage 33, the treasure hunters' pit battle: the opponent's chase decision by life, its taunt,
// the pit clamp and the updraft's push and cycle on synthetic players, then the stage through
// the program's own path: the controller's reset, the updraft at count 1200 pushing player 1
// up from the pit floor and the rising sprites.
#include <gtest/gtest.h>

#include <map>

#include "platform/system.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/figure/grotha/grotha.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg33_grothavsvireen/control_vireen.h"
#include "src/stg33_grothavsvireen/o_updraft.h"
#include "src/stg33_grothavsvireen/stg33.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"
#include "tests/support/made_block.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_lists.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// Player 1 (the treasure hunter) 100 in front of player 2 (the heroine) on the pit floor; the
// controller's task on its own.
struct Pit {
    TaskData1 d1{}, d2{};
    GrothaWork w1{}, w2{};
    VireenWork work{};
    Task task{};
    Pit(u8 state, s16 counter, f32 life) {
        d1.pos = {0.0f, -340.0f, 60.0f};
        d2.pos = {0.0f, -340.0f, -40.0f};
        d1.status = d2.status = 1;
        d2.ang[1] = DirectionTo(d2.pos, d1.pos);
        d1.ang[1] = DirectionTo(d1.pos, d2.pos);
        w1.head.baseChar = PLBASE_HUNTER;
        w2.head.baseChar = PLBASE_HEROINE;
        w2.head.life = life;
        PlayerData1Tbl[0] = &d1;
        PlayerData1Tbl[1] = &d2;
        PlayerWorkTbl[0] = &w1.head;
        PlayerWorkTbl[1] = &w2.head;
        work.state = state;
        work.counter = counter;
        task.work16 = reinterpret_cast<TaskWork16*>(&work);
        GameFrameCount = 1001;
        StageLoopState = 16;
    }
    ~Pit() {
        if (task.child) TaskRelease(task.child);
        if (RisingSpriteMan) TaskRelease(RisingSpriteMan);
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        PlayerWorkTbl[0] = PlayerWorkTbl[1] = nullptr;
        GameFrameCount = 0;
        StageLoopState = 0;
    }
};

constexpr s32 R(f32 r) {
    return (s32)(r * 32768.0f);
}

// After 300 frames of the chase: life 4.0 always circles, 3.0 on one draw in three, 2.0 never.
TEST(Stage33Vireen, ChaseDecisionByLife) {
    struct Case {
        f32 life;
        s32 draw;
        u8 state;
    };
    const Case cases[] = {
        {4.0f, R(0.99f), VR_CIRCLE}, {4.0f, R(0.0f), VR_CIRCLE},  {3.0f, R(0.3f), VR_CIRCLE},
        {3.0f, R(0.34f), VR_RISE},   {2.5f, R(0.0f), VR_CIRCLE},  {2.0f, R(0.0f), VR_RISE},
        {1.0f, R(0.0f), VR_RISE},
    };
    for (const Case& c : cases) {
        ScriptedRandom random({c.draw, 0});
        Pit p(VR_CHASE2, 301, c.life);
        PadJumpPressed[1] = 0;
        BattleCpuControl33(&p.task);
        EXPECT_EQ(p.work.state, c.state) << c.life << " " << c.draw;
        EXPECT_EQ(PadJumpPressed[1], c.state == VR_RISE ? 1 : 0);
    }
    // During the updraft it never circles: it jumps.
    ScriptedRandom random({0, 0});
    Pit p(VR_CHASE2, 301, 4.0f);
    p.work.updraft = 1;
    p.work.phaseCounter = 2000;
    BattleCpuControl33(&p.task);
    EXPECT_EQ(p.work.state, VR_RISE);
}

// A hurt opponent still in the chase is marked for the hurt chase, but decides this frame as the
// chase: after 300 frames at life 2.0 it jumps (the hurt chase would have taunted).
TEST(Stage33Vireen, HurtOpponentDecidesItsFirstFrameAsTheChase) {
    ScriptedRandom random({0, 0});
    Pit p(VR_CHASE, 301, 2.0f);
    PadJumpPressed[1] = 0;
    RivalEventTimer = 0;
    BattleCpuControl33(&p.task);
    EXPECT_EQ(p.work.state, VR_RISE);
    EXPECT_EQ(PadJumpPressed[1], 1);
    EXPECT_EQ(RivalEventTimer, 0);
    // Held in the hurt chase, the same frame taunts (player 1 at no wall).
    Pit q(VR_HURT_CHASE, 301, 2.0f);
    BattleCpuControl33(&q.task);
    EXPECT_EQ(q.work.state, VR_TAUNT_B);
    RivalEventTimer = 0;
}

// Taunt B needs the two apart: both at the same wall (player 1's wall taken first by x, then z)
// within 50 in height blocks it.
TEST(Stage33Vireen, WallCheck) {
    struct Case {
        KZS_VECTOR p1, p2;
        s32 result;
    };
    const Case cases[] = {
        {{130, 0, 0}, {140, 40, 50}, 0},      // the +x wall, 40 apart in height
        {{130, 0, 0}, {140, 60, 50}, 1},      // 60 apart
        {{130, 0, 0}, {0, 0, 140}, 1},        // another wall
        {{-10, 0, -130}, {50, 10, -126}, 0},  // the -z wall
        {{130, 0, 130}, {0, 0, 130}, 1},      // player 1's wall is +x (x first)
        {{0, 0, 0}, {0, 0, 0}, 1},            // player 1 at no wall
    };
    for (const Case& c : cases) {
        Pit p(VR_HURT_CHASE, 0, 2.0f);
        p.d1.pos = c.p1;
        p.d2.pos = c.p2;
        EXPECT_EQ(VireenWallCheck(), c.result) << c.p1.x << " " << c.p1.z;
    }
}

TEST(Stage33Vireen, TauntSetsTheRivalEvent) {
    Pit p(VR_HURT_CHASE, 0, 2.0f);
    RivalEventTimer = 0;
    VireenTaunt(&p.work);
    EXPECT_EQ(p.work.state, VR_TAUNT_A);
    EXPECT_EQ(RivalEventTimer, 120);
    EXPECT_EQ(RivalEventFlags[0], 1);
    RivalEventTimer = 0;
}

// The first play frame of a try resets the opponent to life 4.0; states 8 and 10 have no step.
TEST(Stage33Vireen, FrameZeroResetsToLifeFour) {
    Pit p(VR_JAB, 50, 3.0f);
    p.work.phaseCounter = 2000;
    GameFrameCount = 0;
    BattleCpuControl33(&p.task);
    EXPECT_FLOAT_EQ(p.w2.head.life, 4.0f);
    EXPECT_EQ(p.work.state, VR_WAIT);
    EXPECT_EQ(p.work.phaseCounter, 0);
    EXPECT_NE(p.task.child, nullptr); // the gauge made again
}

TEST(Stage33Vireen, PitClampAndUpdraftPush) {
    Pit p(VR_MISSED, 0, 4.0f);
    p.d1.pos = {150.0f, -341.0f, -146.0f};
    EXPECT_EQ(ArenaClamp33(0), 1);
    EXPECT_FLOAT_EQ(p.d1.pos.x, 145.0f);
    EXPECT_FLOAT_EQ(p.d1.pos.y, -340.0f);
    EXPECT_FLOAT_EQ(p.d1.pos.z, -145.0f);
    EXPECT_EQ(ArenaClamp33(0), 0);
    struct Case {
        f32 y, push;
    };
    const Case cases[] = {{-340.0f, 0.8f}, {-197.0f, 0.8f}, {-180.0f, 0.3f}, {-170.0f, 0.0f}, {0.0f, -5.1f}};
    for (const Case& c : cases) EXPECT_NEAR(UpdraftPush(c.y), c.push, 1e-4f) << c.y;
}

TEST(Stage33Vireen, UpdraftCycleAndVents) {
    struct Case {
        s32 count;
        u8 updraft;
        s32 after;
    };
    const Case cases[] = {{1199, 0, 1199}, {1200, 1, 1200}, {4200, 1, 4200}, {4201, 0, 4201}, {5400, 0, 5400}, {5401, 0, 0}};
    for (const Case& c : cases) {
        Pit p(VR_MISSED, 0, 4.0f);
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        p.work.phaseCounter = c.count;
        UpdraftPhaseStep(&p.work, nullptr, nullptr);
        EXPECT_EQ(p.work.updraft, c.updraft) << c.count;
        EXPECT_EQ(p.work.phaseCounter, c.after);
    }
    VireenWork w{};
    w.ventFrame = 19.0f;
    EXPECT_FLOAT_EQ(VentFrame33(&w), 19.0f);
    StageLost = 1;
    EXPECT_FLOAT_EQ(VentFrame33(&w), 0.0f);
    StageLost = 0;
}

// The pit's rising sprites: one quad each, the first switching the fog off and the blend to adding
// light, the last putting back the usual blend and the fog.
TEST(Stage33Sprites, RisingSpritesDrawQuadsAddingLightWithoutFog) {
    GpuFixture fx;
    const StageListsLoaded lists({33}); // the sprites' list, as after the stage's archive load
    RisingSpriteSpawn();
    RisingSpriteSpawn();
    ASSERT_NE(RisingSpriteMan, nullptr);
    Task* first = RisingSpriteMan->child;
    ASSERT_NE(first, nullptr);
    Task* second = first->next;
    ASSERT_NE(second, first);
    KzFogEnable = 1;
    BlendFuncSet(4, 5, 1);
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, 400.0f, -60.0f);
    const size_t before = fx.gpu.draws.size();
    first->disp(first);
    EXPECT_EQ(KzFogEnable, 0);
    EXPECT_EQ(kzCurrentTexState->attribute >> KZATTR_DST_SHIFT, 0x84u >> 2);
    second->disp(second);
    EXPECT_EQ(fx.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{4, 2}}));
    EXPECT_EQ(fx.gpu.renderStates[(int)plat::GpuRenderState::DestBlend], plat::GpuBlendOne);
    EXPECT_EQ(kzCurrentTexState->attribute >> KZATTR_DST_SHIFT, 0x94u >> 2);
    EXPECT_EQ(KzFogEnable, 1);
    TaskRelease(RisingSpriteMan);
}

class Stage33Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 33;
        stage.objectList = &Stage33Objects;
        stage.setObjects = {};
        stage.setFirst = "set0033_s.bin";
        stage.setSecond = "set0033_u.bin";
    }
};

s32 Sprites() {
    s32 n = 0;
    if (RisingSpriteMan && RisingSpriteMan->child) {
        Task* c = RisingSpriteMan->child;
        do {
            n++;
            c = c->next;
        } while (c != RisingSpriteMan->child);
    }
    return n;
}

// Player 1 the treasure hunter: the heroine is player 2 at life 4.0; at count 1200 of the cycle the
// updraft starts, player 1 held on the pit floor is pushed up by 0.8 and about 60 sprites live.
TEST_F(Stage33Scenario, UpdraftLiftsPlayerOneFromThePitFloor) {
    // The list's last row is stage 32's light effect.
    EXPECT_STREQ(Stage33Objects.entries[37].name, "LIGHTEFF");
    EXPECT_EQ(Stage33Objects.entries[37].create, stg32::LightEffCreate);
    ASSERT_TRUE(StartAndPlay(33, 4, 0));
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[1]->baseChar, PLBASE_HEROINE);
    EXPECT_EQ(PlayerData1Tbl[1]->kind, 3);
    Task* control = TaskFindByName("ControlVireen");
    ASSERT_NE(control, nullptr);
    VireenWork* w = VireenWorkOf(control);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(PlayerWorkTbl[1]->life, 4.0f);
    // The background exec steps the pit's first material through its 13 textures (13 wraps to 0),
    // its top two bits kept.
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    auto* pit = static_cast<KZS_OBJECT*>(GetDataExport("object_stg33_pit"));
    ASSERT_NE(pit, nullptr);
    auto* pitModel = static_cast<KZS_CHUNK_MODEL*>(pit->model);
    ASSERT_NE(pitModel, nullptr);
    u16 material[] = {0x0001, 0x0008, 0xC000, 0x0009, 0x0003, 0x00FF};
    const MadeBlock lent(material, sizeof material); // lent to a model of the data module
    void* keptChunks = pitModel->polygonChunks;
    pitModel->polygonChunks = material;
    bg->data1->timer = 11;
    for (const s32 expected : {12, 0, 1}) {
        Frame();
        EXPECT_EQ(bg->data1->timer, expected);
        EXPECT_EQ(material[2] & 0x3FFF, expected);
        EXPECT_EQ(material[2] & 0xC000, 0xC000);
    }
    pitModel->polygonChunks = keptChunks;
    // Meanwhile the controller's presses make the heroine punch, although her pad is off.
    int punches = 0;
    ASSERT_GE(Until(1300,
                    [&] {
                        punches += PlayerData1Tbl[1]->action == GRACT_PUNCH1;
                        return w->phaseCounter >= 1200;
                    }),
              0);
    EXPECT_GT(punches, 0);
    EXPECT_EQ(PlayerPadOn[1], 0);
    EXPECT_EQ(w->updraft, 0);
    EXPECT_EQ(Sprites(), 0);
    Frame();
    EXPECT_EQ(w->updraft, 1);
    // The push of the step on player 1 at the pit floor, as the controller hands it over (the
    // player's own frame spends it).
    PlayerSetPosition(0, 0.0f, -340.0f, 0.0f);
    UpdraftPhaseStep(w, PlayerData1Tbl[0], PlayerData1Tbl[1]);
    EXPECT_FLOAT_EQ(PlayerMove(PlayerWork64Tbl[0])->push.y, 0.8f);
    ASSERT_GE(Until(100, [&] { return w->phaseCounter >= 1300; }), 0);
    EXPECT_NEAR(Sprites(), 60, 1);
    EXPECT_GT(w->ventFrame, 0.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The background's scrolled land is the data module's table, drawn with the background's own
// texture list: an entries word of it that leads outside the module is refused with a log line,
// nothing there read.
TEST_F(Stage33Scenario, TheScrolledLandReadsNoEntriesOutsideTheModule) {
    ASSERT_TRUE(StartAndPlay(33, 4, 0));
    const LandTableLeadsElsewhere away(static_cast<LandTable*>(GetDataExport("objLandTable0033_uv")));
    ASSERT_TRUE(away.ok());
    plat::DebugCaptureStart();
    Frame();
    EXPECT_GE(Occurrences(plat::DebugCaptureTake(), "land table entries"), 1u);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
