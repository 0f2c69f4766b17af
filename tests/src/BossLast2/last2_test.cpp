// The second final boss's space arena (stage 66) through the program's own path: the module's
// star field and background time factor in the stage loop, and the star field's rules on its
// own.
#include <gtest/gtest.h>

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "engine/vertex_batch.h"
#include "engine/render_resources.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/datalib.h"
#include "src/motionctrl.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/screen_fade.h"
#include "src/stage_frame.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/sound.h"
#include "src/score.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// While alive: the fight's model and effects archives stand loaded as after the arena's load
// (eight entries each, the first holding a texture slot of our own); Withdraw takes them away as
// when neither archive could be read, Offer puts them back; the lists found are given back at
// the end.
class FightArchives {
  public:
    FightArchives() : kept_{LastBoss2ModelTex, LastBoss2EffTex} {
        for (auto& list : names_)
            list[0].slot = &slot_;
        Offer();
    }
    ~FightArchives() {
        LastBoss2ModelTex = kept_[0];
        LastBoss2EffTex = kept_[1];
    }
    FightArchives(const FightArchives&) = delete;
    FightArchives& operator=(const FightArchives&) = delete;
    void Offer() {
        LastBoss2ModelTex = {names_[0], 8};
        LastBoss2EffTex = {names_[1], 8};
    }
    void Withdraw() { LastBoss2ModelTex = LastBoss2EffTex = {nullptr, 0}; }

  private:
    KZS_TEXTURE_LIST kept_[2];
    KZS_TEXTURE_SLOT slot_ = {};
    KZS_TEXTURE_NAME names_[2][8] = {};
};
class Last2Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Last2Scenario, TheSpaceArenaKeepsOneStarFieldAndTurnsRedFromTheSecondToTheFifthMinute) {
    stage.stage = 66;
    stage.setObjects = {};
    Start();
    DirectStart = {66, 0, 0};
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    EXPECT_EQ(CurrentMode->init, LastBoss2StageInit);
    ASSERT_NE(HosiTask, nullptr);
    Task* field = HosiTask;
    EXPECT_EQ(LastBoss2HosiCreate(), nullptr); // one field at a time
    EXPECT_EQ(HosiTask, field);
    EXPECT_EQ(HosiWorkOf(field)->groupSize, LAST2_STARS);
    Task* stageTask = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(stageTask, nullptr);
    EXPECT_EQ(stageTask->exec, LastBoss2TimeStep);
    struct Case {
        s32 frame;
        f32 factor;
    } cases[] = {{7200, 0.0f}, {12600, 0.5f}, {18000, 1.0f}, {40000, 1.0f}};
    for (const Case& c : cases) {
        GameFrameCount = c.frame;
        Frame();
        EXPECT_FLOAT_EQ(LastBoss2TimeFactorOf(stageTask), c.factor) << c.frame;
    }
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(HosiTask, nullptr);
}

class Last2Stars : public ::testing::Test {
  protected:
    void SetUp() override {
        view = {};
        view.dir = {0.0f, 0.0f, -1.0f};
        CameraViewPtr[0] = &view;
        ASSERT_NE(LastBoss2HosiCreate(), nullptr);
    }
    void TearDown() override {
        TaskReleaseAll();
        CameraViewPtr[0] = nullptr;
        TimeStopMask = 0;
    }
    CameraView view;
};

TEST_F(Last2Stars, StarsStreamWithTheCameraAndTheDriftButACutMovesNone) {
    HosiWork* w = HosiWorkOf(HosiTask);
    EXPECT_FLOAT_EQ(HosiTask->data1->pos.z, -500.0f);
    for (s32 i = 0; i < LAST2_STARS; i++)
        ASSERT_LE(std::sqrt(w->points[i].x * w->points[i].x + w->points[i].y * w->points[i].y +
                            w->points[i].z * w->points[i].z),
                  LAST2_STAR_RADIUS + 0.01f);
    w->points[0] = {0.0f, 0.0f, 0.0f};
    w->points[1] = {498.0f, 0.0f, 0.0f};
    struct Case {
        KZS_VECTOR camera;
        u8 timeStop;
        KZS_VECTOR star0;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0, {4.3f, 4.0f, 0.1f}},      // the drift alone, twice over
        {{0.0f, 0.0f, -10.0f}, 1, {4.3f, 4.0f, 20.1f}},   // a time stop: the camera's move only
        {{0.0f, 0.0f, -500.0f}, 0, {4.3f, 4.0f, 20.1f}},  // a cut of 490: nothing moves
    };
    for (const Case& c : cases) {
        view.pos = c.camera;
        TimeStopMask = c.timeStop;
        TaskRunLevels();
        EXPECT_NEAR(w->points[0].x, c.star0.x, 0.001f);
        EXPECT_NEAR(w->points[0].y, c.star0.y, 0.001f);
        EXPECT_NEAR(w->points[0].z, c.star0.z, 0.001f);
    }
    // The star at the rim would have left on the first step: it came back on the far side.
    EXPECT_NEAR(w->points[1].x, 4.3f - 498.0f, 0.001f);
    EXPECT_NEAR(w->points[1].z, 20.1f, 0.001f);
}

// Without their picture (the space archive did not load) the stars draw nothing and leave the
// current list alone.
TEST_F(Last2Stars, WithoutTheirPictureTheStarsDrawNothing) {
    GpuFixture fx;
    CameraCurScreen = 0;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    const size_t before = fx.gpu.draws.size();
    LastBoss2HosiDisplay(HosiTask);
    EXPECT_EQ(fx.gpu.draws.size(), before);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    EXPECT_EQ(KzFogEnable, 1);
}

// The stars are drawn added to the picture, as quads of the field's colour, and the texture
// state is left at the usual source alpha / inverse source alpha blend whatever came before.
TEST_F(Last2Stars, TheStarsDrawAddedAndLeaveTheUsualBlend) {
    GpuFixture fx;
    const TextureListsLoaded star({LastBoss2HosiTextureLists[0]}); // as the arena's tables bind it
    ASSERT_NE(kzCurrentTexState, nullptr);
    CameraCurScreen = 0;
    kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x84000000u;
    const size_t before = fx.gpu.draws.size();
    LastBoss2HosiDisplay(HosiTask);
    ASSERT_GT(fx.gpu.draws.size(), before);
    EXPECT_TRUE(fx.gpu.extras.back().blend);
    EXPECT_EQ(fx.gpu.renderStates[(int)plat::GpuRenderState::DestBlend], (uint32_t)plat::GpuBlendOne); // added
    EXPECT_EQ(kzCurrentTexState->attribute & 0xFC000000u, 0x94000000u);
    EXPECT_EQ(KzFogEnable, 1);
}

// The stars take the star list's own picture: what an earlier draw left bound is not theirs.
TEST_F(Last2Stars, TheStarsDoNotDrawWithThePictureAnEarlierDrawLeftBound) {
    GpuFixture fx;
    const TextureListsLoaded star({LastBoss2HosiTextureLists[0]}); // as the arena's tables bind it
    ASSERT_NE(kzCurrentTexState, nullptr);
    CameraCurScreen = 0;
    KZS_TEXTURE_SURFACE earlier = {};
    earlier.id = 901;
    earlier.deviceTexture = TextureCreate(4, 4, 0, 0);
    ASSERT_NE(earlier.deviceTexture, nullptr);
    kzCurrentTexState->surface = &earlier;
    kzCurrentTexState->surfaceId = earlier.id;
    const size_t before = fx.gpu.draws.size();
    LastBoss2HosiDisplay(HosiTask);
    ASSERT_GT(fx.gpu.draws.size(), before);
    for (size_t i = before; i < fx.gpu.draws.size(); i++)
        EXPECT_NE(fx.gpu.draws[i].textures[0], earlier.deviceTexture->handle) << i;
    EXPECT_EQ(kzCurrentTexState->entry, 0);
    kzCurrentTexState->surface = nullptr;
}

// The fight itself, through the stage loop with the scripted pad: the super forms, the tag team
// and its rings, the weak point, the boss's rows and its defeat.
class Last2Fight : public GameScenario {
  protected:
    void Play(bool bodies = false) {
        stage.stage = 66;
        stage.setObjects = {};
        pads.input.SetPadConnected(0, true);
        res.Put("STARVOMTN.PRS", PlayerMotionFileForTable(SuperTarvoMotionTable, SUPER_MOTION_COUNT));
        res.Put("SDRAVIKMTN.PRS", PlayerMotionFileForTable(SuperTarvoMotionTable, SUPER_MOTION_COUNT));
        if (bodies) {
            // The hero's body (0) with the nodes its hook marks as the feet (15, 16) and the
            // effect point (1); the rival's (65) with its effect point (66) and the four shoe
            // nodes (90, 91, 74, 75), and the jet models.
            res.Put("STARVOMDL.PRS", PlayerModelTreeBytes({{0, 0.0f, 0.0f, 0.0f},
                                                           {1, 3.0f, 1.0f, 0.5f},
                                                           {15, 1.0f, -4.0f, 2.0f},
                                                           {16, -1.0f, -4.0f, -2.0f}}));
            std::vector<PlayerFileEntry> rival;
            const PlayerModelNode nodes[] = {{65, 0.0f, 0.0f, 0.0f}, {66, 2.0f, 5.0f, 1.0f},
                                             {90, 1.5f, -3.0f, 1.0f}, {91, -1.5f, -3.0f, 1.0f},
                                             {74, 1.0f, -4.0f, -1.0f}, {75, -1.0f, -4.0f, -1.0f},
                                             {92, 0.0f, 0.0f, 0.0f},  {93, 0.0f, 0.0f, 0.0f}};
            for (const PlayerModelNode& n : nodes) {
                PlayerFileEntry e{n.number};
                e.parent = n.number == 65 || n.number >= 92 ? -1 : 65;
                e.hasPos = true;
                e.pos[0] = n.x, e.pos[1] = n.y, e.pos[2] = n.z;
                rival.push_back(e);
            }
            res.Put("SDRAVIKMDL.PRS", PlayerModelFileBytes(rival));
        }
        Start();
        DirectStart = {66, 0, 0};
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
        ASSERT_GE(Until(5, [] { return LastBoss2Task != nullptr; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    static TaskData1* Boss() { return LastBoss2Task->data1; }
    static const SuperTarvoWork* Form(s32 p) {
        return reinterpret_cast<const SuperTarvoWork*>(PlayerWorkOfTask(PlayerTaskTbl[p]));
    }
    static BossWork* Work() { return BossWorkOf(LastBoss2Task); }
    static Task* Weak() { return LastBoss2ExtraOf(LastBoss2Task)->weakPoint; }
    static bool HasGauge() {
        bool gauge = false;
        if (Task* c = LastBoss2Task->child)
            for (Task* t = c;; t = t->next) {
                gauge = gauge || t->exec == BossPowerGuageExec;
                if (t->next == c) break;
            }
        return gauge;
    }
    // Through the intro: the motion runs 139 frames at 0.22 a step with the pads off.
    void Intro() {
        EXPECT_EQ(Boss()->action, L2_INTRO);
        EXPECT_EQ(PlayerPadOn[0], 0);
        const f32 left = (139.0f - Work()->motion->frame) / 0.22f;
        const int frames = Until(700, [] { return Boss()->action != L2_INTRO; });
        EXPECT_NEAR(frames, left, 2.0f);
        EXPECT_TRUE(HasGauge());
        EXPECT_EQ(Boss()->action, L2_PAUSE);
    }
    // In the pause before an attack, the active form flies at the newly opened weak point from
    // 60 in front of it and homes in.
    void Strike() {
        ASSERT_GE(Until(900, [] {
                      return Boss()->action == L2_PAUSE && Weak()->data1->action == L2W_OPEN &&
                             LastBoss2Players->state == L2PL_PLAY;
                  }),
                  0);
        const s32 a = LastBoss2Active();
        const KZS_VECTOR w = WeakPointRecOf(Weak())->world;
        EXPECT_EQ(w.z > 0.0f, a == 0) << "the weak point faces the active form";
        PlayerSetPosition(a, w.x, w.y, w.z + (a == 0 ? 60.0f : -60.0f));
        PlayerSetVelocity(a, 0.0f, 0.0f, 0.0f);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
        Frame();
        Frame();
        EXPECT_EQ(PlayerData1Tbl[a]->action, 60);
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
        Frame();
        EXPECT_EQ(PlayerData1Tbl[a]->action, 67);
        const f32 before = Work()->health;
        ASSERT_GE(Until(40, [&] { return Work()->health < before; }), 0);
        EXPECT_EQ(Work()->health, before - 1.0f);
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
    }
};

TEST_F(Last2Fight, SixWeakPointHitsHandTheFightBackAndForthAndEndInTheClear) {
    Play();
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    ASSERT_NE(PlayerWorkTbl[1], nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->charId, SUPER_TARVO_ID);
    EXPECT_EQ(PlayerWorkTbl[1]->charId, SUPER_DRAVIK_ID);
    EXPECT_EQ(PlayerWorkTbl[0]->upgrades, 0x8000u);
    ASSERT_NE(LastBoss2Players, nullptr);
    EXPECT_EQ(LastBoss2Active(), 0);
    EXPECT_EQ(Rings[0], 50);
    EXPECT_EQ(Rings[1], 0);
    EXPECT_EQ(Work()->health, 6.0f);
    // The boss plays the data module's motion table.
    ASSERT_NE(StageExportNamed("BossLast2MotionTable"), nullptr);
    EXPECT_EQ(LastBoss2Motions(), StageExportNamed("BossLast2MotionTable"));
    EXPECT_EQ(Work()->motion->table, LastBoss2Motions());
    Intro();
    EXPECT_EQ(PlayerPadOn[0], 1);

    // Expected pools of the hand-overs after hits 1 to 5.
    const s16 pools[5] = {50, 50, 50, 40, 40};
    for (int hit = 0; hit < 6; hit++) {
        const s32 out = LastBoss2Active();
        Strike();
        if (hit == 5) break;
        EXPECT_EQ(Boss()->action, L2_DOWN) << hit;
        // A second touch of the flashing weak point costs nothing.
        Until(5, [] { return false; });
        EXPECT_EQ(Work()->health, 5.0f - hit) << hit;
        ASSERT_GE(Until(600, [] { return LastBoss2Players->state == L2PL_FADE_OUT; }), 0) << hit;
        EXPECT_EQ(Boss()->action, L2_IDLE);
        const s32 r0 = Rings[0], r1 = Rings[1];
        EXPECT_EQ(Rings[out ^ 1], pools[hit]) << hit;
        EXPECT_EQ(Rings[out], 0) << hit;
        // No ring drains while the hand-over runs; the fade starts after 120 frames.
        ASSERT_GE(Until(400, [] { return LastBoss2Players->state == L2PL_FADE_IN; }), 0) << hit;
        EXPECT_EQ(LastBoss2Active(), out ^ 1);
        EXPECT_EQ(Rings[0], r0);
        EXPECT_EQ(Rings[1], r1);
        ASSERT_GE(Until(200, [] { return LastBoss2Players->state == L2PL_WAIT; }), 0) << hit;
        const int wait = Until(400, [] { return LastBoss2Players->state == L2PL_PLAY; });
        EXPECT_EQ(wait, 181) << hit;
        EXPECT_EQ(PlayerPadOn[out ^ 1], 1);
        // The boss camera follows the incoming form.
        ASSERT_NE(CameraBossPointWork[0], nullptr);
        EXPECT_EQ(CameraBossPointWork[0]->screen, out ^ 1) << hit;
        Frame();
        EXPECT_EQ(PlayerPadOn[out], 0);
        EXPECT_EQ(Boss()->action, L2_PAUSE) << hit;
    }
    EXPECT_EQ(Work()->health, 0.0f);
    EXPECT_EQ(Boss()->action, L2_DEFEAT);
    const int frames = Until(800, [] { return StageCleared != 0; });
    EXPECT_NEAR(frames, 723, 3);
    // The boss camera's level is let go once: the camera the clear froze stays on top.
    const s32 level = CameraGetLevel(0);
    Until(4, [] { return false; });
    EXPECT_EQ(CameraGetLevel(0), level);
    EXPECT_EQ(LastBoss2Players->hits, 5);
    // The gauge drained to nothing and closed.
    EXPECT_FALSE(HasGauge());
    EXPECT_EQ(HudShowsSecondPlayer, LastBoss2Active()); // the HUD shows the active form's rings
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(LastBoss2Task, nullptr);
    EXPECT_EQ(LastBoss2Players, nullptr);
    // The HUD of later plays shows player 1 again, whichever form ended the fight.
    EXPECT_EQ(HudShowsSecondPlayer, 0);
}

// The drawn form records its marked nodes where the posed body puts them (its position, turned
// by 0x8000 minus its heading), with the draw flags and the texture attribute word back as they
// were after the draw; the hidden form records nothing. The rival's jets sit at the shoe
// matrices its body draw kept, at the fixed points only while no body is drawn.
TEST_F(Last2Fight, TheDrawnFormRecordsItsNodesAndTheRivalsJetsSitAtItsShoes) {
    Play(true);
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(PlayerModelTbl[0].model, nullptr);
    ASSERT_NE(PlayerModelTbl[65].model, nullptr);
    ASSERT_NE(kzCurrentTexState, nullptr);
    struct Case {
        KZS_ANGLE heading;
        f32 sx, sz; // the turn: x and z of the node offsets kept (1) or reversed (-1)
    };
    const Case cases[] = {{0x8000, 1.0f, 1.0f}, {0, -1.0f, -1.0f}};
    const u32 attribute = kzCurrentTexState->attribute | 0x200u, flags = DrawCtrlFlags & ~0x2400u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        PlayerSetPosition(0, 10.0f, 20.0f, 30.0f);
        d->ang[0] = d->ang[2] = 0;
        d->ang[1] = c.heading;
        for (KZS_VECTOR& v : pw->nodePos)
            v = {0.0f, 0.0f, 0.0f};
        PlayerWorkTbl[1]->nodePos[6] = {0.0f, 0.0f, 0.0f};
        kzCurrentTexState->attribute = attribute;
        DrawCtrlFlags = flags;
        Frame();
        ASSERT_EQ(d->ang[1] & 0xFFFF, c.heading & 0xFFFF);
        ASSERT_EQ(d->ang[0] | d->ang[2], 0);
        ASSERT_EQ(d->scale.x, 1.0f);
        const KZS_VECTOR at = d->pos;
        const struct {
            int slot;
            f32 x, y, z;
        } marks[] = {{6, 3.0f, 1.0f, 0.5f}, {0, 1.0f, -4.0f, 2.0f}, {1, -1.0f, -4.0f, -2.0f}};
        for (const auto& m : marks) {
            SCOPED_TRACE(m.slot);
            EXPECT_NEAR(pw->nodePos[m.slot].x, at.x + c.sx * m.x, 0.01f);
            EXPECT_NEAR(pw->nodePos[m.slot].y, at.y + m.y, 0.01f);
            EXPECT_NEAR(pw->nodePos[m.slot].z, at.z + c.sz * m.z, 0.01f);
        }
        EXPECT_EQ(PlayerWorkTbl[1]->nodePos[6].y, 0.0f) << "the hidden rival is not drawn";
        EXPECT_EQ(kzCurrentTexState->attribute, attribute);
        EXPECT_EQ(DrawCtrlFlags, flags);
    }
    // The rival drawn in a jet motion: the jets at its shoes; without its body at fixed points.
    LastBoss2Players->active = 1;
    PlayerWorkTbl[1]->motion.request = 9;
    ASSERT_GE(Until(3, [] { return PlayerWorkTbl[1]->motion.cur == 9 && Form(1)->effect == SUPER_EFF_JETS; }), 0);
    Frame();
    EXPECT_EQ(Form(1)->effect, SUPER_EFF_JETS);
    EXPECT_EQ(Form(1)->jetsAtNodes, 1);
    EXPECT_NE(PlayerWorkTbl[1]->nodePos[6].y, 0.0f);
    KZS_OBJECT* body = PlayerModelTbl[65].model;
    PlayerModelTbl[65].model = nullptr;
    Frame();
    PlayerModelTbl[65].model = body;
    EXPECT_EQ(Form(1)->effect, SUPER_EFF_JETS);
    EXPECT_EQ(Form(1)->jetsAtNodes, 0);
}

TEST_F(Last2Fight, TheRingsDrainASecondAtATimeAndAreGoneAtTheFiveMinuteMark) {
    Play();
    Intro();
    // One ring a second in play, the other form holding the rest of the pool.
    EXPECT_EQ(Rings[0], 50);
    ASSERT_GE(Until(70, [] { return Rings[0] == 49; }), 0);
    EXPECT_EQ(Rings[1], 1);
    EXPECT_EQ(Until(70, [] { return Rings[0] == 48; }), 61);
    EXPECT_EQ(Rings[1], 2);
    // The first timed hint comes at frame 1800 (on a fourth frame), the next not before 3600.
    EXPECT_EQ(LastBoss2Players->hintStep, 0);
    GameFrameCount = 1790;
    // (the frames of counts 1790 to 1800; the count steps after the tasks)
    EXPECT_EQ(Until(20, [] { return LastBoss2Players->hintStep == 1; }), 11);
    EXPECT_EQ(GameFrameCount % 4, 1u);
    Until(100, [] { return false; });
    EXPECT_EQ(LastBoss2Players->hintStep, 1);
    // At the five-minute mark both counts drop to 0 at the next drain step and the form misses.
    GameFrameCount = 17990;
    ASSERT_GE(Until(70, [] { return LastBoss2Players->state == L2PL_OUT; }), 0);
    EXPECT_EQ(Rings[0], 0);
    EXPECT_EQ(Rings[1], 0);
    EXPECT_EQ(LastBoss2Players->pool, 0);
    EXPECT_NE(PlayerWorkTbl[0]->status & PLWS_MISSED, 0);
    EXPECT_EQ(PlayerPadOn[0], 0);
    Until(120, [] { return false; });
    EXPECT_EQ(PlayerData1Tbl[0]->action, 57);
    EXPECT_EQ(StageCleared, 0);
}

TEST_F(Last2Fight, TheSuperFormRisesAndHomesOnlyNearTheWeakPointAndARetreatHandsOverKeepingTheRings) {
    Play();
    Intro();
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    // Jump held in the hover rises fast; a stick push then turns it into the flying rise.
    EXPECT_EQ(d->action, 59);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    EXPECT_EQ(d->action, 61);
    EXPECT_GE(pw->spd.y, 2.7f);
    EXPECT_NE(d->status & 0x400, 0);
    // The dashing form draws its dash model; the hover before it had no overlay yet.
    Frame();
    EXPECT_EQ(Form(0)->effect, SUPER_EFF_DASH);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
    Frame();
    EXPECT_EQ(d->action, 63);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    Frame();
    EXPECT_EQ(d->action, 60);
    EXPECT_EQ(d->status & 0x400, 0);
    // 250 from the open weak point the button starts no homing, only the rise.
    ASSERT_GE(Until(120, [] { return Weak()->data1->action == L2W_OPEN; }), 0);
    const KZS_VECTOR w = WeakPointRecOf(Weak())->world;
    PlayerSetPosition(0, w.x, w.y, w.z + 250.0f);
    Frame();
    EXPECT_EQ(d->action, 60);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    EXPECT_EQ(d->action, 63);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
    // A hit on an invincible form hurts nothing; without the invincibility it does.
    Frame();
    pw->status |= PLWS_INVINCIBLE;
    d->status |= PLST_HIT;
    Frame();
    EXPECT_NE(d->action, 15);
    EXPECT_EQ(d->timer, 0);
    pw->status &= (u16)~PLWS_INVINCIBLE;
    d->status |= PLST_HIT;
    Frame();
    EXPECT_EQ(d->action, 15);
    // Past the middle line the form hands over without fresh rings.
    ASSERT_GE(Until(200, [] { return PlayerData1Tbl[0]->action != 15; }), 0);
    PlayerSetPosition(0, 0.0f, 0.0f, -60.0f);
    Frame();
    EXPECT_EQ(LastBoss2Players->state, L2PL_FADE_OUT);
    const s32 r0 = Rings[0], r1 = Rings[1];
    // The incoming rival's switch pose flashes through texture frames 9 to 14, one a frame.
    ASSERT_GE(Until(400, [] { return LastBoss2Players->state == L2PL_WAIT; }), 0);
    Frame();
    EXPECT_EQ(PlayerWorkTbl[1]->motion.cur, 100);
    EXPECT_EQ(Form(1)->effect, SUPER_EFF_FLASH);
    const u8 t0 = Form(1)->effectTex;
    EXPECT_GE(t0, 9);
    EXPECT_LE(t0, 14);
    Frame();
    EXPECT_EQ(Form(1)->effectTex, t0 == 14 ? 9 : t0 + 1);
    ASSERT_GE(Until(300, [] { return PlayerWorkTbl[1]->motion.cur != 100; }), 0);
    Frame();
    EXPECT_EQ(Form(1)->effect, SUPER_EFF_NONE);
    ASSERT_GE(Until(600, [] { return LastBoss2Players->state == L2PL_PLAY; }), 0);
    EXPECT_EQ(LastBoss2Active(), 1);
    EXPECT_EQ(LastBoss2Players->hits, 0);
    EXPECT_EQ(LastBoss2Players->outCount[0], 1);
    EXPECT_EQ(Rings[0], r0);
    EXPECT_EQ(Rings[1], r1);
    EXPECT_EQ(r0 + r1, 50);
    // Both forms were put back at their ends; the boss starts its row again.
    EXPECT_FLOAT_EQ(PlayerData1Tbl[1]->pos.z, -1000.0f);
    Frame();
    EXPECT_EQ(Boss()->action, L2_PAUSE);
}
// A roe bubble, its flash and a cannon beam of the fight on the recording device with the data
// module's shapes: the bubble and the flash (the fight's own flash model, shown in the first half
// of its blink) draw their models; a beam at its full length draws its twenty pieces (the start,
// the two middle pieces in turn, the end). Without the fight's model and effects archives the
// bubble, the flash, the beam, the weak point and the warning sign draw nothing.
TEST_F(Last2Fight, ABubbleItsFlashAndAFullBeamDrawTheirModels) {
    Play();
    Intro();
    Task* launcher = RoeLauncherCreate(LastBoss2Task, 0);
    ASSERT_NE(launcher, nullptr);
    Frame();
    Task* bubble = RoeSlots[0];
    ASSERT_NE(bubble, nullptr);
    const KZS_VECTOR mount = Boss()->pos;
    CannonOrder order = {0, 1, &mount, nullptr, nullptr};
    Task* group = CannonGroupCreate(LastBoss2Task, &order);
    ASSERT_NE(group, nullptr);
    Task* beam = reinterpret_cast<Task**>(group->work16)[0];
    ASSERT_NE(beam, nullptr);
    ASSERT_GE(Until(120, [&] { return beam->data1->action == L2C_HOLD; }), 0);
    // A beam from a mount at height 0 or above is heard where it meets the player, at volume 10
    // and panned to 0x30.
    ASSERT_GE(mount.y, 0.0f);
    int contactSounds = 0;
    for (const SeSlot& slot : SeTable->slots)
        if (slot.owner == beam && slot.id == 7) {
            contactSounds++;
            EXPECT_EQ(slot.pan, 0x30);
            EXPECT_NE(slot.flags & SE_PAN_SET, 0);
            EXPECT_EQ(slot.volume, 10);
        }
    EXPECT_EQ(contactSounds, 1);
    bubble = RoeSlots[0];
    ASSERT_NE(bubble, nullptr);
    ASSERT_EQ(bubble->child, nullptr);
    RoeFlashCreate(bubble, 0, &RoeFlashLookLast2);
    Task* flash = bubble->child;
    ASSERT_NE(flash, nullptr);

    GpuFixture harness;
    VertexCacheClear();
    kzInitMatrixStack();
    auto drawsOf = [&](Task* t, TaskRoutine disp) {
        const size_t before = harness.gpu.draws.size();
        disp(t);
        return harness.gpu.draws.size() - before;
    };
    FightArchives archives;
    // The draws of a display without the archives (the list left current is not theirs).
    auto drawsWithout = [&](Task* t, TaskRoutine disp) {
        archives.Withdraw();
        kzSetTextureList(nullptr);
        const size_t n = drawsOf(t, disp);
        EXPECT_EQ(kzCurrentTexState->texList, nullptr);
        archives.Offer();
        return n;
    };
    EXPECT_EQ(drawsWithout(bubble, bubble->disp), 0u);
    EXPECT_EQ(drawsOf(bubble, bubble->disp), 1u);
    struct Blink {
        s16 left;
        size_t draws;
    } blinks[] = {{30, 1u}, {25, 1u}, {26, 0u}};
    for (const Blink& b : blinks) {
        flash->data1->timer = b.left;
        EXPECT_EQ(drawsOf(flash, flash->disp), b.draws) << b.left;
        EXPECT_EQ(drawsWithout(flash, flash->disp), 0u) << b.left;
    }
    EXPECT_EQ(drawsWithout(beam, CannonBeamDisplay), 0u);
    const size_t firstPiece = harness.gpu.draws.size();
    EXPECT_EQ(drawsOf(beam, CannonBeamDisplay), 20u);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    // The pieces lie one after the other along the beam's direction of aim (its yaw and pitch),
    // 78.5 apart: where the beam hits. A piece two on (the same model) lies 157 further along.
    {
        const s32* ang = beam->data1->ang;
        const f32 cp = kzCos((KZS_ANGLE)ang[0]);
        const KZS_VECTOR aim = {cp * kzSin((KZS_ANGLE)ang[1]), -kzSin((KZS_ANGLE)ang[0]), cp * kzCos((KZS_ANGLE)ang[1])};
        auto centre = [&](size_t k) {
            const plat::GpuDrawRecord& dr = harness.gpu.draws[firstPiece + k];
            KZS_VECTOR c = {0.0f, 0.0f, 0.0f};
            for (uint32_t v = 0; v < dr.vertexCount; v++) {
                f32 q[3];
                std::memcpy(q, dr.vertices.data() + v * dr.stride, sizeof q);
                c = {c.x + q[0], c.y + q[1], c.z + q[2]};
            }
            const f32 n = dr.vertexCount ? (f32)dr.vertexCount : 1.0f;
            return KZS_VECTOR{c.x / n, c.y / n, c.z / n};
        };
        for (size_t k = 1; k + 2 < 19; k++) { // the middle pieces (the end one is turned over)
            const KZS_VECTOR a = centre(k), b = centre(k + 2);
            EXPECT_NEAR(b.x - a.x, aim.x * 2.0f * CANNON_SEGMENT, 0.05f) << k;
            EXPECT_NEAR(b.y - a.y, aim.y * 2.0f * CANNON_SEGMENT, 0.05f) << k;
            EXPECT_NEAR(b.z - a.z, aim.z * 2.0f * CANNON_SEGMENT, 0.05f) << k;
        }
    }

    // The weak point at its mount: nothing while closed (no height), its model while open and
    // while it flashes struck. The warning sign draws its model once it has a size.
    Task* weak = Weak();
    ASSERT_NE(weak, nullptr);
    ASSERT_NE(weak->disp, nullptr);
    WeakPointRec* rec = WeakPointRecOf(weak);
    if (rec->mount > 7) rec->mount = 0;
    const struct {
        u8 action;
        f32 height;
        size_t draws;
    } weakRows[] = {{L2W_HIDDEN, 0.0f, 0u}, {L2W_OPEN, 1.0f, 1u}, {L2W_HIT, 1.0f, 1u}};
    for (const auto& r : weakRows) {
        weak->data1->action = r.action;
        weak->data1->scale.y = r.height;
        EXPECT_EQ(drawsOf(weak, weak->disp), r.draws) << (int)r.action;
        EXPECT_EQ(drawsWithout(weak, weak->disp), 0u) << (int)r.action;
    }
    Task* warning = WarningCreate(LastBoss2Task);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(drawsOf(warning, warning->disp), 0u); // no size yet
    warning->data1->scale = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(drawsOf(warning, warning->disp), 1u);
    EXPECT_EQ(drawsWithout(warning, warning->disp), 0u);
    // The arena's background: the sky and the turning planet (the writers' sprites) and the haze
    // (their disc), tinted by the time.
    Task* stageTask = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(stageTask, nullptr);
    ASSERT_EQ(stageTask->disp, LastBoss2BgDisplay);
    const size_t before = harness.gpu.draws.size();
    stageTask->disp(stageTask);
    EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{10, 2}, {70, 1}}));
    // It draws without fog and gives the fog back as it found it.
    for (u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        stageTask->disp(stageTask);
        EXPECT_EQ(KzFogEnable, fog);
    }
    // With sphere culling on, the planet (twice its size) and the haze (1.6 times as wide) are
    // culled by their drawn sizes: each placed behind the eye by more than its own radius but
    // less than its drawn one still draws.
    {
        auto* planet = static_cast<KZS_OBJECT*>(GetDataExport("object_bg_space0_planet"));
        auto* haze = static_cast<KZS_OBJECT*>(GetDataExport("object_bg_space0_haze"));
        ASSERT_TRUE(planet && haze && planet->model && haze->model);
        const KZS_OBJECT keptPlanet = *planet, keptHaze = *haze;
        auto* pm = static_cast<KZS_CHUNK_MODEL*>(planet->model);
        auto* hm = static_cast<KZS_CHUNK_MODEL*>(haze->model);
        const KZS_CHUNK_MODEL keptPm = *pm, keptHm = *hm;
        const KZS_VECTOR cam = CameraViewPtr[0] ? CameraViewPtr[0]->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        const struct {
            KZS_OBJECT* node;
            KZS_CHUNK_MODEL* model;
            f32 behind; // in radii of the model itself
        } placed[] = {{planet, pm, 1.5f}, {haze, hm, 1.3f}};
        for (const auto& p : placed) {
            p.model->center[0] = p.model->center[1] = p.model->center[2] = 0.0f;
            p.node->pos[0] = -cam.x;
            p.node->pos[1] = -cam.y;
            p.node->pos[2] = -cam.z + p.behind * p.model->radius - KzClipNear;
        }
        const u32 flags = DrawCtrlFlags;
        DrawCtrlFlags |= DRAWCTRL_SPHERE_CULL;
        ASSERT_TRUE(kzPushMatrix());
        *kzMatrixStack.current = kzUnitMatrix; // the view is the world
        const size_t culled = harness.gpu.draws.size();
        stageTask->disp(stageTask);
        kzPopMatrix();
        DrawCtrlFlags = flags;
        *planet = keptPlanet, *haze = keptHaze, *pm = keptPm, *hm = keptHm;
        EXPECT_EQ(harness.VertexCountsSince(culled, 1, 400), (std::map<uint32_t, int>{{10, 2}, {70, 1}}));
    }
    // The defend ring a contact with the body shows is the first final boss's effect: it draws
    // its morphed tree in this fight too.
    if (DefendRingTask) TaskRelease(DefendRingTask);
    DefendRingTask = nullptr;
    const KZS_VECTOR contact = {0.0f, 50.0f, 0.0f}, up = {0.0f, 1.0f, 0.0f};
    Task* ring = BL1DefendCreate(&contact, &up);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(drawsOf(ring, ring->disp), 1u);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    // Its sparkles draw from this fight's copy of the first boss's second effects list (sixteen
    // blank names stand in for the archive; the first boss's own list is not loaded here).
    {
        KZS_TEXTURE_NAME names[16] = {};
        const KZS_TEXTURE_LIST kept1 = LastBoss1Eff2Tex, kept2 = LastBoss2Eff2Tex;
        LastBoss1Eff2Tex = {nullptr, 0};
        LastBoss2Eff2Tex = {names, 16};
        Task* sparkle = BL1DefendPikaCreate(&contact);
        ASSERT_NE(sparkle, nullptr);
        const size_t sparkles = drawsOf(sparkle, sparkle->disp);
        LastBoss1Eff2Tex = kept1;
        LastBoss2Eff2Tex = kept2;
        EXPECT_EQ(sparkles, 1u);
    }
    // A hit burst's particle, half faded, is tinted by its alpha in all four channels (eight
    // blank names stand in for the effects archive).
    Task* burst = WeakHitBurst(&contact);
    ASSERT_NE(burst, nullptr);
    burst->exec(burst);
    Task* particle = TaskFindByName("BL2WeakPtclExec");
    ASSERT_NE(particle, nullptr);
    particle->data1->scale.z = 0.5f;
    KZS_TEXTURE_NAME blank[8] = {};
    const KZS_TEXTURE_LIST keptList = LastBoss2EffTex;
    LastBoss2EffTex = {blank, 8};
    const KZS_VECTOR at = particle->data1->pos;
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, -at.x, -at.y, -at.z - 60.0f);
    const size_t drawn = drawsOf(particle, particle->disp3);
    LastBoss2EffTex = keptList;
    ASSERT_EQ(drawn, 1u);
    const plat::GpuDrawRecord& r = harness.gpu.draws.back();
    ASSERT_GE(r.vertices.size(), 16u);
    uint32_t tint = 0;
    std::memcpy(&tint, r.vertices.data() + 12, 4);
    EXPECT_NEAR((double)(tint >> 24), 127.0, 1.0);
    EXPECT_EQ(tint, (tint >> 24) * 0x01010101u);
}
} // namespace
