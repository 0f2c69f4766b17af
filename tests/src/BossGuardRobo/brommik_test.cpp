// The mech-boss arenas through the program's own path: stage 60 played by the villain's walker
// against the heavy walker boss until it is destroyed and the stage is cleared, and stages 61
// and 62 holding the player inside their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/BossCommon/boss.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/BossGuardRobo/Brommik/brommik.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossGuardRobo/Skavver/skavver.h"
#include "src/move.h"
#include "src/BossGuardRobo/Varkel/varkel.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "platform/system.h"
#include "src/stage_clear.h"
#include "src/stage_frame.h"
#include "engine/vertex_batch.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzpointlight.h"
#include "tests/support/log_count.h"
#include "tests/support/gpu_fixture.h"
#include "tests/src/figure/ewalker/walker_fixture.h"
#include "tests/support/task_find.h"
#include "src/Kzutil/kztexture.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_vq_robj.h"
#include "src/stage_play.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"
#include "tests/src/BossGuardRobo/grobo_egun_probe.h"

namespace {
// The mech bosses' body and effects archives (4 x 4 white pictures): without them the bosses'
// displays draw nothing.
void GroboArchivesPut(const ResourceFolder& res) {
    const std::pair<const char*, uint32_t> archives[] = {{"grobo_tex.PRS", 800}, {"grobo_eff2_tex.PRS", 820}};
    for (const auto& [name, first] : archives) {
        const std::vector<uint8_t> a = PrsEncode(TextureArchiveChunks(
            4, first, [](int) { return GvrtChunk(5, 4, 4, std::vector<uint8_t>(32, 0xFF)); }));
        res.Put(name, std::string(a.begin(), a.end()));
    }
}

class BrommikScenario : public walker_test::Walker {
  protected:
    void Prepare() override {
        Walker::Prepare();
        stage.stage = 60;
        stage.objectList = &BrommikObjects;
        stage.setFirst = "set_b_brommik_s.bin";
        stage.setSecond = "set_b_brommik_u.bin";
        stage.setObjects = {};
        GroboArchivesPut(res);
    }
    void TearDown() override {
        // The tests that step the library's tasks by hand leave them in the collision lists;
        // the next test's first pass must not take them for its previous one.
        ColliListsClear();
        ColliListsClear();
        Walker::TearDown();
    }
    void Voices(std::vector<s32>& heard) {
        for (s32 clip : {2091, 2092, 2093, 2094})
            for (s32 n = VoiceRequests(clip); n > 0; n--)
                heard.push_back(clip);
    }
    // A test's own texture slots: kept until after the tear-down has released the tasks that
    // still hold slots of it (the save indicator's canvas).
    std::optional<FakeTextureSlots> textureSlots;
    Task* Gauge() {
        for (Task* t : TaskRingLive(TaskLevelHeads[3]))
            if (t->exec == BossPowerGuageExec) return t;
        return nullptr;
    }
};

// The street objects the arena places (and the paper sheets its broken signs throw) bind their
// named texture lists to the arena's street archive by name at its start (a name the archive lacks
// stays unbound) and lose them at its free.
TEST_F(BrommikScenario, TheStreetObjectsListsBindToTheArenasArchiveByName) {
    textureSlots.emplace();
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"NOX64_CE041", "nox64_ms_car", "nox128_ce007"}, 700));
    res.Put("objtex_stg17.PRS", std::string(archive.begin(), archive.end()));
    const struct {
        KZS_TEXTURE_LIST* list;
        u32 entry;
        s32 id;
    } cases[] = {{VqRoadObjTextureLists[0], 2, 700},
                 {VqRoadObjTextureLists[0], 0, -1},
                 {Stg17CarTextureLists[0], 0, 701},
                 {Stg17RoadObjTextureLists[1], 0, 702}};
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    for (const auto& c : cases) {
        ASSERT_LT(c.entry, c.list->count);
        const KZS_TEXTURE_SLOT* slot = c.list->entries[c.entry].slot;
        if (c.id < 0) {
            EXPECT_EQ(slot, nullptr) << c.list->entries[c.entry].name;
        } else {
            ASSERT_NE(slot, nullptr) << c.list->entries[c.entry].name;
            ASSERT_NE(slot->surface, nullptr);
            EXPECT_EQ(slot->surface->id, c.id) << c.list->entries[c.entry].name;
        }
    }
    StageLeave();
    for (const auto& c : cases) EXPECT_EQ(c.list->entries[c.entry].slot, nullptr) << c.list->entries[c.entry].name;
}

TEST_F(BrommikScenario, FourCockpitHitsDestroyTheWalkerBossAndClearTheStage) {
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    EXPECT_EQ(CurrentMode->init, BossBrommikInit);
    Task* boss = BrommikTask;
    ASSERT_NE(boss, nullptr);
    BrommikWork* w = BrommikWorkOf(boss);
    BossWork* b = BossWorkOf(boss);
    TaskData1* bd = boss->data1;
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    EXPECT_EQ(bd->action, BROMMIK_INTRO);
    EXPECT_EQ(bd->pos.x, 90.0f);
    EXPECT_EQ(d->pos.x, -90.0f);
    EXPECT_EQ(PlayerPadOn[0], 0);
    EXPECT_NE(ExplosionTexHolder, nullptr);

    std::vector<s32> heard;
    int intro = 0;
    while (PlayerPadOn[0] == 0 && intro < 600) {
        Frame();
        Voices(heard);
        intro++;
    }
    EXPECT_NEAR(intro, 450, 100); // counted from the end of the fade-in
    Task* gauge = Gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->data1->pos.x, 128.0f);
    EXPECT_EQ(bd->action, BROMMIK_TAKEOFF);
    EXPECT_TRUE(bd->status & BROMMIK_GUARD);

    // Shots at the cockpit whenever it is lockable and the boss is not recovering.
    int hits = 0, frames = 0;
    f32 health = b->health;
    while (b->health > 0.0f && frames < 6000) {
        ww->head.life = 100.0f; // the walker outlives the fight
        const bool open = (w->pit->data1->status & 0x100) && !(bd->status & (BROMMIK_HIT | BROMMIK_GUARD));
        if (open && frames % 6 == 0) {
            const KZS_VECTOR to = w->pitPoint;
            KZS_VECTOR dir = {to.x - d->pos.x, to.y - (d->pos.y + 15.0f), to.z - d->pos.z};
            const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            dir = {dir.x / len, dir.y / len, dir.z / len};
            const KZS_VECTOR muzzle = {to.x - dir.x * 20.0f, to.y - dir.y * 20.0f, to.z - dir.z * 20.0f};
            const KZS_VECTOR vel = {dir.x * 8.0f, dir.y * 8.0f, dir.z * 8.0f};
            WalkerBulletSpawn(nullptr, &vel, &muzzle);
        }
        Frame();
        Voices(heard);
        frames++;
        if (b->health < health) {
            hits++;
            EXPECT_EQ(b->health, health - 1.0f);
            health = b->health;
            if (b->health > 0.0f) {
                // Thrown back, the cockpit off; the boss blinks from the next frame on.
                EXPECT_FALSE(w->pit->data1->colli->flags & 0x40) << hits;
                Frame();
                Voices(heard);
                frames++;
                EXPECT_TRUE(bd->status & BROMMIK_HIT) << hits;
                EXPECT_TRUE(bd->action == BROMMIK_AIR_HIT || bd->action == BROMMIK_GROUND_HIT) << hits;
            }
        }
    }
    ASSERT_EQ(hits, 4);
    Frame();
    Voices(heard);
    EXPECT_TRUE(bd->action == BROMMIK_DOWN_AIR || bd->action == BROMMIK_DOWN_GROUND);
    const bool air = bd->action == BROMMIK_DOWN_AIR;
    EXPECT_EQ(w->pit, nullptr); // released with the other children
    int clearAt = 0;
    while (!StageCleared && clearAt < 400) {
        Frame();
        Voices(heard);
        clearAt++;
    }
    EXPECT_NEAR(clearAt, air ? 240 : 330, 2);
    EXPECT_EQ(PlayerPadOn[0], 0);
    // Beaten, the first mech boss ends with the plain victory result, not the score count.
    EXPECT_NE(TaskFindByName("NotCalcTotalScore"), nullptr);
    EXPECT_EQ(TaskFindByName("CalcTotalScore"), nullptr);
    // The gauge ran down to nothing and closes.
    ASSERT_GE(Until(200, [&] { Voices(heard); return Gauge() == nullptr || Gauge()->data1->action == BOSS_GAUGE_CLOSE; }), 0);
    EXPECT_EQ(heard, std::vector<s32>({2091, 2092, 2093, 2094}));

    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(BrommikTask, nullptr);
}

TEST_F(BrommikScenario, LeftAloneItMakesItsPassesLandsForAVolleyOfEightAndStomps) {
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    Task* boss = BrommikTask;
    ASSERT_NE(boss, nullptr);
    BossWork* b = BossWorkOf(boss);
    TaskData1* bd = boss->data1;
    ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    auto run = [&](int limit, u8 state) {
        for (int f = 0; f < limit; f++) {
            if (bd->action == state) return f;
            ww->head.life = 100.0f;
            Frame();
        }
        return -1;
    };
    ASSERT_GE(run(700, BROMMIK_PASS), 0);
    ASSERT_GE(run(4000, BROMMIK_VOLLEY), 0);
    EXPECT_EQ((b->user0 >> 8) & 0xFF, 8u);
    EXPECT_TRUE(bd->status & BROMMIK_LANDED);
    // Launch gaps: 15, 15, 15, then the pause of 45 after the fourth (and the two frames of the
    // next load), and three more of 15.
    std::vector<int> gaps;
    int last = 0, f = 0;
    u32 loaded = 8;
    while (loaded > 0 && f < 600) {
        Frame();
        f++;
        const u32 now = (b->user0 >> 8) & 0xFF;
        if (now < loaded) {
            gaps.push_back(f - last);
            last = f;
            loaded = now;
        }
    }
    ASSERT_EQ(gaps.size(), 8u);
    EXPECT_EQ(std::vector<int>(gaps.begin() + 1, gaps.end()), std::vector<int>({15, 15, 15, 47, 15, 15, 15}));
    ASSERT_GE(run(400, BROMMIK_STOMP), 0);
    ASSERT_GE(run(400, BROMMIK_TAKEOFF), 0);
    EXPECT_EQ(b->health, 4.0f);
}

// The drawn model carries the node points: the fixture's walker model puts its launchers higher
// and wider apart than the rest pose would (body 12 up; launcher nodes 6 above it and 9 to each
// side), and the points follow the boss when it moves and turns. Its shadow pass draws the model
// from 1700 above into the whole 512 x 512 target and casts it with light 4 of range 30, whose
// matrix puts the boss at the texture's centre.
TEST_F(BrommikScenario, TheDrawnModelCarriesTheNodePointsAndItsShadowIsCastFromAbove) {
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    Task* boss = BrommikTask;
    ASSERT_NE(boss, nullptr);
    TaskData1* bd = boss->data1;
    const GroboNodes& n = GroboNodePoints[GROBO_BROMMIK];
    // Points in the boss's own space (x left-right, z forward), by hand from the fixture's nodes.
    struct Point {
        const KZS_VECTOR* at;
        f32 x, y, z;
    };
    const Point points[] = {
        {&n.body, 0.0f, 12.0f, 0.0f},           {&n.gun[0], 7.0f, 9.0f, 8.0f},
        {&n.gun[1], -7.0f, 9.0f, 8.0f},         {&n.launcher[0][0], -9.0f, 18.0f, -1.0f},
        {&n.launcher[0][3], -9.0f, 22.5f, -4.0f}, {&n.launcher[1][0], 9.0f, 18.0f, -1.0f},
        {&n.launcher[1][2], 9.0f, 21.0f, -3.0f}, {&n.burner[0], -6.0f, 8.0f, -6.0f},
        {&n.burner[1], 0.0f, 8.0f, -6.0f},
    };
    struct Pose {
        KZS_VECTOR pos;
        s32 heading;
    };
    const Pose poses[] = {{{90.0f, 0.0f, 0.0f}, -0x4000}, {{40.0f, 0.0f, 25.0f}, 0x2000}, {{-30.0f, 0.0f, 10.0f}, 0}};
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.heading);
        bd->pos = pose.pos;
        bd->ang[1] = pose.heading;
        Frame();
        ASSERT_EQ(bd->action, BROMMIK_INTRO);
        ASSERT_TRUE(bd->status & BROMMIK_LANDED); // no sway, no tilt
        ASSERT_EQ(bd->ang[0] | bd->ang[2], 0);
        const double a = pose.heading * 3.14159265358979 / 32768.0;
        const f32 c = (f32)std::cos(a), s = (f32)std::sin(a);
        for (const Point& p : points) {
            SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
            EXPECT_NEAR(p.at->x, pose.pos.x + p.x * c + p.z * s, 1e-3f);
            EXPECT_NEAR(p.at->y, pose.pos.y + p.y, 1e-3f);
            EXPECT_NEAR(p.at->z, pose.pos.z - p.x * s + p.z * c, 1e-3f);
        }
        EXPECT_NEAR(n.bodyLocal.y, 12.0f, 1e-3f);
    }

    // The frame's light: the shadow's, at the boss.
    const BrommikWork* w = BrommikWorkOf(boss);
    const PointLight* light = nullptr;
    for (s32 i = 0; i < PointLightTable.count; i++)
        if (PointLightTable.lights[i].matrix == &w->shadow.view) light = &PointLightTable.lights[i];
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->active, 4u);
    EXPECT_EQ(light->range, 30.0f);
    EXPECT_EQ(light->texture, &w->shadow.binding);
    EXPECT_EQ(light->position.x, bd->pos.x);
    // The boss projects to the texture's centre; 8 aside on the floor, 8 x 50 / 1700 of the
    // frustum's half width, which is half the texture.
    const KZS_MATRIX& v = w->shadow.view;
    const auto texel = [&](f32 x, f32 y, f32 z, f32* u, f32* t) {
        const KZS_VECTOR in = {x, y, z};
        KZS_VECTOR p = {};
        kzCalcPoint(&v, &p, &in, 0);
        *u = p.x / p.z;
        *t = p.y / p.z;
    };
    f32 u = 0.0f, t = 0.0f;
    texel(bd->pos.x, bd->pos.y, bd->pos.z, &u, &t);
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(t, 0.5f, 1e-4f);
    texel(bd->pos.x + 8.0f, bd->pos.y, bd->pos.z, &u, &t);
    EXPECT_NEAR(std::fabs(u - 0.5f) + std::fabs(t - 0.5f), 0.5f * 8.0f * 50.0f / 1700.0f, 1e-4f);

    // The pass itself on a recording device: the draw goes into the 512 x 512 target, and the
    // body's box (16 long and 8 wide, its top 18 up) is seen from 1682 above, centred and turned
    // as the model is drawn.
    {
        GpuFixture harness;
        VertexCacheClear(); // the lists the frames cached without a device
        kzInitMatrixStack();
        PointLightReset();
        boss->dispExtra(boss);
        ASSERT_EQ(harness.gpu.draws.size(), 1u); // the body's box
        const plat::GpuDrawRecord& draw = harness.gpu.draws[0];
        EXPECT_NE(draw.target.resource, harness.gpu.BackBuffer().resource);
        EXPECT_EQ(draw.viewport.width, 512);
        EXPECT_EQ(draw.viewport.height, 512);
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(raster::DrawBounds(harness.gpu, 0, &x0, &y0, &x1, &y1));
        // Facing +z the box's 16 lie along z (the texture's y) and its 8 across x.
        ASSERT_EQ(bd->ang[1], 0);
        const f32 scale = 50.0f / 1682.0f * 256.0f;
        EXPECT_NEAR(x0, 256.0f - 4.0f * scale, 1.5f);
        EXPECT_NEAR(x1, 256.0f + 4.0f * scale, 1.5f);
        EXPECT_NEAR(y0, 256.0f - 8.0f * scale, 1.5f);
        EXPECT_NEAR(y1, 256.0f + 8.0f * scale, 1.5f);
        EXPECT_EQ(PointLightTable.count, 1);
    }
}

// A gun pass's effects on the recording device with the data module's shapes: the cursor, a
// tracer, a muzzle flash of each model and a ground flash of each frame draw one model each, and
// each display's model follows the Part's choice by its choice byte or frame.
TEST_F(BrommikScenario, TheGunCursorItsTracersMuzzleFlashesAndGroundFlashesDrawTheirModels) {
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    Task* boss = BrommikTask;
    ASSERT_NE(boss, nullptr);
    KZS_VECTOR gun = {boss->data1->pos.x, 20.0f, boss->data1->pos.z};
    KZS_VECTOR velocity = {};
    const GroboCursorDesc desc = {40.0f, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00, &gun};
    Task* cursor = GroboCursorCreate(&desc, boss);
    ASSERT_NE(cursor, nullptr);
    const GroboMarkerDesc fire = {2, &gun, &cursor->data1->pos, &velocity};
    Task* marker = GroboMarkerCreate(&fire, cursor);
    ASSERT_NE(marker, nullptr);
    auto childOf = [](Task* parent, TaskRoutine exec) {
        for (Task* c : TaskRingLive(parent->child))
            if (c->exec == exec) return c;
        return static_cast<Task*>(nullptr);
    };
    for (int f = 0; f < 120 && !(TaskFindByName("GroboGunFireExecute") && childOf(cursor, GroboGroundFlashExec)); f++) {
        cursor->exec(cursor);
        marker->exec(marker);
    }
    Task* tracer = childOf(marker, GroboTracerExec);
    Task* flash = TaskFindByName("GroboGunFireExecute");
    Task* ground = childOf(cursor, GroboGroundFlashExec);
    ASSERT_NE(tracer, nullptr);
    ASSERT_NE(flash, nullptr);
    ASSERT_NE(ground, nullptr);

    GpuFixture harness;
    VertexCacheClear();
    kzInitMatrixStack();
    auto drawsOf = [&](Task* t) {
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        return harness.gpu.draws.size() - before;
    };
    EXPECT_EQ(drawsOf(cursor), 1u);
    EXPECT_EQ(drawsOf(tracer), 1u);
    for (u8 choice = 0; choice < 4; choice++) {
        flash->data1->index = choice;
        EXPECT_EQ(drawsOf(flash), 1u) << (int)choice;
    }
    for (u8 frame = 0; frame < 5; frame++) {
        ground->data1->index = frame;
        EXPECT_EQ(drawsOf(ground), 1u) << (int)frame;
    }
    // The body: its tree in two passes (the body node hidden, then the body node alone), the
    // writers' tree carrying one box on the body node; plain, and blinking in the first frames of
    // a hit.
    TaskData1* bd = boss->data1;
    const u16 status = bd->status;
    const u8 byte3 = bd->byte3;
    const struct {
        bool hit;
        u8 frame;
    } looks[] = {{false, 0}, {true, 2}, {true, 8}};
    for (const auto& l : looks) {
        bd->status = l.hit ? (u16)(status | 0x4) : (u16)(status & ~0x4);
        bd->byte3 = l.frame;
        EXPECT_EQ(drawsOf(boss), 1u) << l.hit << " " << (int)l.frame;
    }
    bd->status = status;
    bd->byte3 = byte3;
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

// The library's other effects on the recording device with the data module's shapes, in the
// arena (which puts the common damage hook in): a missile, the 3D cursor's ring and marker, the
// energy ball, the bomb, its pillar and torus draw their models, a burner flame its sprite of the
// jet list; a missile's smoke and a shot's beam draw two crossed strips each, from their start to
// their end, fading by their age.
TEST_F(BrommikScenario, MissilesTheCursorAndTheEnergyGunsEffectsDrawAndTheTrailsFadeByAge) {
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    EXPECT_TRUE(StageHookIsDefault(STAGE_HOOK_DAMAGE));
    Task* boss = BrommikTask;
    ASSERT_NE(boss, nullptr);
    KZS_VECTOR launcher = {0.0f, 30.0f, 0.0f};
    s32 still[3] = {0, 0, 0};
    Task* missile = GroboMissileCreate(boss, &launcher, still, 200.0f);
    ASSERT_NE(missile, nullptr);
    GroboMissileLaunch(missile, 60.0f, 0.0f, 60.0f, 0, 1.8f);
    for (int f = 0; f < 8; f++) // out, six straight frames, then the curve's first smoke
        missile->exec(missile);
    Task* smoke = TaskFindByName("BossGroboMSmokeCExec");
    ASSERT_NE(smoke, nullptr);
    Task* cursor = Grobo3DCursorCreate(boss, &PlayerData1Tbl[0]->pos, 2.0f);
    ASSERT_NE(cursor, nullptr);
    KZS_VECTOR gunPoint = {0.0f, 20.0f, 0.0f};
    Task* gun = GroboEGunCreate(boss, &gunPoint, still);
    ASSERT_NE(gun, nullptr);
    Task* ball = GroboEGunBall(gun);
    ASSERT_NE(ball, nullptr);
    KZS_VECTOR target = {0.0f, 20.0f, 60.0f};
    Task* shot = GroboEShotCreate(boss, &gunPoint, still, &target, nullptr);
    ASSERT_NE(shot, nullptr);
    shot->exec(shot);
    Task* beam = TaskFindByName("BossGroboEBeamCExec");
    ASSERT_NE(beam, nullptr);
    Task* bomb = GroboEBombCreate(&target, nullptr);
    ASSERT_NE(bomb, nullptr);
    for (int f = 0; f < 8; f++)
        bomb->exec(bomb);
    Task* pillar = TaskFindByName("BossGroboEHasiraExec");
    Task* torus = TaskFindByName("BossGroboETorusExec");
    ASSERT_NE(pillar, nullptr);
    ASSERT_NE(torus, nullptr);
    const KZS_VECTOR up = {0.0f, 0.5f, 0.0f};
    Task* flame = GroboBurnCreate(boss, &gunPoint, GROBO_FLAME_A, &up);
    ASSERT_NE(flame, nullptr);
    EXPECT_NE(JetTexHolder, nullptr) << "the jet list is held for the flames";

    GpuFixture harness;
    VertexCacheClear();
    kzInitMatrixStack();
    auto drawsOf = [&](Task* t) {
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        return harness.gpu.draws.size() - before;
    };
    struct Row {
        const char* what;
        Task* task;
        size_t draws;
    };
    const Row rows[] = {{"missile", missile, 1}, {"cursor", cursor, 2}, {"ball", ball, 1},
                        {"bomb", bomb, 1},       {"pillar", pillar, 1}, {"torus", torus, 1},
                        {"flame", flame, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(drawsOf(r.task), r.draws) << r.what;
    cursor->data1->status |= GROBO_3DCUR_HIDDEN;
    EXPECT_EQ(drawsOf(cursor), 0u);

    // Alpha of a strip's start and end vertices (x, y, z, ARGB) by age.
    struct Fade {
        Task* task;
        s16 age;
        u32 start, end;
    };
    const Fade fades[] = {{smoke, 0, 0xFF, 0xE0},  {smoke, 5, 0xB0, 0xA0}, {smoke, 19, 0x00, 0x00},
                          {beam, 0, 0xFF, 0xEF},   {beam, 15, 0x0F, 0x00}};
    for (const Fade& f : fades) {
        f.task->data1->timer = f.age;
        const size_t before = harness.gpu.draws.size();
        f.task->disp(f.task);
        ASSERT_EQ(harness.gpu.draws.size() - before, 2u) << f.age;
        for (size_t i = before; i < before + 2; i++) {
            const auto& r = harness.gpu.draws[i];
            ASSERT_EQ(r.stride, 16u);
            ASSERT_GE(r.vertices.size(), 32u);
            u32 c0, c1;
            std::memcpy(&c0, r.vertices.data() + 12, 4);
            std::memcpy(&c1, r.vertices.data() + 28, 4);
            EXPECT_EQ(c0 >> 24, f.start) << f.age;
            EXPECT_EQ(c1 >> 24, f.end) << f.age;
        }
    }
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

// The two render-state words at each model drawn (seen by the port's cached chunk draw and its
// mesh display-list draw).
std::vector<std::pair<u32, u32>> g_wordsAtDraw;
s32 (*g_cacheDraw)(const void*) = nullptr;
s32 (*g_listDraw)(const void*, s32) = nullptr;
s32 WordsAtDraw(const void* key) {
    g_wordsAtDraw.push_back({DrawCtrlFlags, kzCurrentTexState->attribute});
    return g_cacheDraw ? g_cacheDraw(key) : 0;
}
s32 WordsAtListDraw(const void* prims, s32 size) {
    g_wordsAtDraw.push_back({DrawCtrlFlags, kzCurrentTexState->attribute});
    return g_listDraw ? g_listDraw(prims, size) : 0;
}

// The 3D cursor and the energy ball draw with 0x800 added to both render-state words, the body's
// hit blink with 0x820 added to the draw-control word and 0x800 to the texture attribute (a later
// hit frame adds nothing); each gives both words back as it found them.
TEST_F(BrommikScenario, TheEffectsAndTheHitBlinkAddTheirBitsToBothRenderWords) {
    ASSERT_TRUE(StartAndPlay(60, PLBASE_VILLAIN_WALKER));
    Task* boss = BrommikTask;
    ASSERT_NE(boss, nullptr);
    Task* cursor = Grobo3DCursorCreate(boss, &PlayerData1Tbl[0]->pos, 2.0f);
    ASSERT_NE(cursor, nullptr);
    KZS_VECTOR gunPoint = {0.0f, 20.0f, 0.0f};
    s32 still[3] = {0, 0, 0};
    Task* gun = GroboEGunCreate(boss, &gunPoint, still);
    ASSERT_NE(gun, nullptr);
    Task* ball = GroboEGunBall(gun);
    ASSERT_NE(ball, nullptr);
    GpuFixture harness;
    VertexCacheClear();
    g_cacheDraw = KzPort.cacheDraw;
    g_listDraw = KzPort.displayListDraw;
    KzPort.cacheDraw = WordsAtDraw;
    KzPort.displayListDraw = WordsAtListDraw;
    const u32 attribute = KZATTR_START & ~0x820u;
    struct Case {
        const char* what;
        Task* task;
        u16 status;
        u8 byte3;
        u32 ctrlBits, attributeBits;
    } cases[] = {{"cursor", cursor, 0, 0, 0x800, 0x800},
                 {"ball", ball, 0, 0, 0x800, 0x800},
                 {"blink", boss, 0x4, 2, 0x820, 0x800},
                 {"late hit", boss, 0x4, 5, 0, 0}};
    for (const Case& c : cases) {
        TaskData1* d = c.task->data1;
        const u16 status = d->status;
        const u8 byte3 = d->byte3;
        if (c.task == boss) {
            d->status = (u16)((status & ~0x4) | c.status);
            d->byte3 = c.byte3;
        }
        kzInitMatrixStack();
        DrawCtrlFlags = 0;
        kzCurrentTexState->attribute = attribute;
        g_wordsAtDraw.clear();
        c.task->disp(c.task);
        ASSERT_FALSE(g_wordsAtDraw.empty()) << c.what;
        for (const auto& [ctrl, attributeAtDraw] : g_wordsAtDraw) {
            EXPECT_EQ(ctrl & 0x820u, c.ctrlBits) << c.what;
            EXPECT_EQ(attributeAtDraw & 0x820u, c.attributeBits) << c.what;
        }
        EXPECT_EQ(DrawCtrlFlags & 0x820u, 0u) << c.what;
        EXPECT_EQ(kzCurrentTexState->attribute, attribute) << c.what;
        d->status = status;
        d->byte3 = byte3;
    }
    KzPort.cacheDraw = g_cacheDraw;
    KzPort.displayListDraw = g_listDraw;
    DrawCtrlFlags = 0;
}

// The damage rule on a boss of its own (no stage): which state a cockpit hit leads to.
class BrommikDamage : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
        PlayerData1Tbl[0] = nullptr;
        PlayerPadOn[0] = 0;
    }
    TaskData1 player{};
};

// The frame step's tail by each boss's table: its end flag holds the movement, its falling state
// goes through the floor, Skavver is held at 8.5 (its touch-down marked once) and within z 125.
class GroboFrameStep : public BrommikDamage {};

TEST_F(GroboFrameStep, EndFlagFallingStateFloorAndZLimitByBoss) {
    PlayerData1Tbl[0] = &player;
    const struct {
        const char* boss;
        Task* (*create)(const KZS_VECTOR*);
        u8 state;
        u8* flag; // set for the step, or null
        f32 y, z;
        bool moved;
        f32 floor; // the height it is held at, or none (below it)
        f32 zAfter;
    } cases[] = {
        {"varkel", VarkelCreate, VARKEL_PASS, nullptr, -1.0f, 0.0f, true, 0.0f, 0.0f},
        {"varkel lost", VarkelCreate, VARKEL_PASS, &StageLost, -1.0f, 0.0f, false, 0.0f, 0.0f},
        {"varkel falling", VarkelCreate, VARKEL_DIE_AIR, nullptr, -1.0f, 0.0f, true, -1.0f, 0.0f},
        {"brommik cleared", BrommikCreate, BROMMIK_PASS, &StageCleared, -1.0f, 0.0f, false, 0.0f, 0.0f},
        {"brommik lost", BrommikCreate, BROMMIK_PASS, &StageLost, -1.0f, 0.0f, true, 0.0f, 0.0f},
        {"brommik falling", BrommikCreate, BROMMIK_DOWN_AIR, nullptr, -1.0f, 0.0f, true, -1.0f, 0.0f},
        {"skavver lost", SkavverCreate, SKAVVER_PASS, &StageLost, 5.0f, 200.0f, true, 8.5f, 125.0f},
    };
    for (const auto& c : cases) {
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        Task* boss = c.create(&at);
        ASSERT_NE(boss, nullptr) << c.boss;
        TaskData1* d = boss->data1;
        MoveWork* m = MoveWorkOf(boss);
        d->action = c.state;
        d->status = 0;
        d->pos = {0.0f, c.y, c.z};
        m->velocity = {1.0f, -1.0f, 0.0f};
        if (c.flag) *c.flag = 1;
        GroboBodyFrameStep(boss);
        if (c.flag) *c.flag = 0;
        EXPECT_EQ(d->pos.x != 0.0f, c.moved) << c.boss;
        if (c.floor >= 0.0f) {
            EXPECT_EQ(d->pos.y, c.floor) << c.boss;
            EXPECT_EQ(m->velocity.y, 0.0f) << c.boss;
        } else {
            EXPECT_LT(d->pos.y, c.y) << c.boss;
        }
        EXPECT_EQ(d->pos.z, c.zAfter) << c.boss;
        if (c.create == SkavverCreate) {
            EXPECT_NE(d->status & SKAVVER_FLOORED, 0) << c.boss;
        }
        TaskRelease(boss);
    }
}

// The far leg of a pass, the gunship's and the walker's alike: past x = 200 in the direction of
// travel the pass is over (one pass counted off, never below none, and the turn state entered);
// short of it, or past -200 while travelling toward +x, nothing changes.
class GroboPass : public BrommikDamage {};

TEST_F(GroboPass, PastTwoHundredTheFarLegCountsAPassOffAndTurns) {
    PlayerData1Tbl[0] = &player;
    const struct {
        const char* boss;
        Task* (*create)(const KZS_VECTOR*);
        u8 pass, turn;
        f32 x;
        bool plus;
        u32 passes;
        bool over;
        u32 after;
    } cases[] = {
        {"skavver +x", SkavverCreate, SKAVVER_PASS, SKAVVER_TURN, 201.0f, true, 2, true, 1},
        {"skavver short", SkavverCreate, SKAVVER_PASS, SKAVVER_TURN, 199.0f, true, 2, false, 2},
        {"varkel -x", VarkelCreate, VARKEL_PASS, VARKEL_TURN, -201.0f, false, 1, true, 0},
        {"varkel none left", VarkelCreate, VARKEL_PASS, VARKEL_TURN, -201.0f, false, 0, true, 0},
        {"varkel toward +x", VarkelCreate, VARKEL_PASS, VARKEL_TURN, -201.0f, true, 2, false, 2},
    };
    for (const auto& c : cases) {
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        Task* boss = c.create(&at);
        ASSERT_NE(boss, nullptr) << c.boss;
        GroboBody* w = GroboBodyOf(boss);
        BossWork* b = BossWorkOf(boss);
        boss->data1->action = c.pass;
        boss->data1->pos.x = c.x;
        GroboSetPasses(b, c.passes);
        EXPECT_EQ(GroboBodyPassFarLeg(boss, w, c.plus, at, c.turn), c.over) << c.boss;
        EXPECT_EQ(boss->data1->action, c.over ? c.turn : c.pass) << c.boss;
        EXPECT_EQ(GroboPasses(b), c.after) << c.boss;
        EXPECT_EQ(w->cursor, nullptr) << c.boss;
        TaskRelease(boss);
    }
}

// A gun pass starts with the cursor, a child of the boss tracking at once, and its fire marker.
TEST_F(GroboPass, AGunPassStartsATrackingCursorWithItsMarker) {
    PlayerData1Tbl[0] = &player;
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* boss = SkavverCreate(&at);
    ASSERT_NE(boss, nullptr);
    GroboBody* w = GroboBodyOf(boss);
    KZS_VECTOR gun = {10.0f, 20.0f, 30.0f};
    GroboBodyPassCursor(boss, w, &gun);
    ASSERT_NE(w->cursor, nullptr);
    EXPECT_EQ(w->cursor->parent, boss);
    EXPECT_EQ(w->cursor->exec, GroboCursorExec);
    EXPECT_EQ(w->cursor->data1->action, GROBO_CURSOR_TRACK);
    s32 markers = 0;
    for (Task* c : TaskRingLive(w->cursor->child))
        markers += c->exec == GroboMarkerExec;
    EXPECT_EQ(markers, 1);
    TaskRelease(boss);
}

TEST_F(BrommikDamage, TheLastHitHighUpOrLowDownAndHitsThatCostNothing) {
    PlayerData1Tbl[0] = &player;
    const struct {
        u8 state;
        bool landed;
        f32 y, health;
        u8 next;
        f32 after;
    } cases[] = {
        {BROMMIK_PASS, false, 5.0f, 1.0f, BROMMIK_DOWN_AIR, 0.0f},
        {BROMMIK_PASS, false, 4.9f, 1.0f, BROMMIK_DOWN_GROUND, 0.0f},
        {BROMMIK_STOMP, true, 0.0f, 1.0f, BROMMIK_DOWN_GROUND, 0.0f},
        {BROMMIK_PASS, false, 10.0f, 3.0f, BROMMIK_AIR_HIT, 2.0f},
        {BROMMIK_STOMP, true, 0.0f, 3.0f, BROMMIK_GROUND_HIT, 2.0f},
        {BROMMIK_GROUND_HIT, true, 0.0f, 3.0f, BROMMIK_GROUND_HIT, 3.0f}, // thrown back, no cost
    };
    for (const auto& c : cases) {
        const KZS_VECTOR at = {0.0f, c.y, 0.0f};
        Task* boss = BrommikCreate(&at);
        ASSERT_NE(boss, nullptr);
        BrommikWork* w = BrommikWorkOf(boss);
        BossWork* b = BossWorkOf(boss);
        boss->data1->action = c.state;
        boss->data1->index = 1;
        boss->data1->timer = 100;
        boss->data1->status = c.landed ? BROMMIK_LANDED : 0;
        b->health = c.health;
        w->pit->data1->colli->flags |= 0x20;
        BossBrommikExec(boss);
        EXPECT_EQ(boss->data1->action, c.next) << (int)c.state << " " << c.y;
        EXPECT_EQ(b->health, c.after) << (int)c.state << " " << c.y;
        EXPECT_EQ(boss->data1->index, 0);
        TaskRelease(boss);
    }
    const struct {
        f32 health;
        s32 missiles;
    } volleys[] = {{4.0f, 8}, {3.0f, 12}, {2.0f, 12}, {1.0f, 16}};
    for (const auto& v : volleys)
        EXPECT_EQ(BrommikVolleySize(v.health), v.missiles) << v.health;
}

// Destroyed in the air, the body's sphere (grown to 30) follows the falling body, 20 further
// along z once the body is down to 13.5; destroyed on the ground it stays where the death put it.
TEST_F(BrommikDamage, TheBodysSphereFollowsAWalkerDestroyedInTheAir) {
    PlayerData1Tbl[0] = &player;
    const struct {
        u8 state;
        f32 y;
        bool follows;
        f32 zAdd;
    } cases[] = {
        {BROMMIK_DOWN_AIR, 30.0f, true, 0.0f},
        {BROMMIK_DOWN_AIR, 0.0f, true, 20.0f},
        {BROMMIK_DOWN_GROUND, 0.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        const KZS_VECTOR at = {40.0f, c.y, -30.0f};
        Task* boss = BrommikCreate(&at);
        ASSERT_NE(boss, nullptr);
        TaskData1* d = boss->data1;
        d->action = c.state;
        d->index = 0;
        d->status = 0;
        const KZS_VECTOR kept = {1.0f, 2.0f, 3.0f};
        d->colli->shapes[0].centre = kept;
        GroboBodyNodesRest(boss, true); // the body point where the rest pose puts it, 12 up
        BossBrommikExec(boss);
        const KZS_VECTOR body = GroboNodePoints[GROBO_BROMMIK].body;
        const KZS_VECTOR& centre = d->colli->shapes[0].centre;
        if (c.follows) {
            ASSERT_EQ(c.zAdd > 0.0f, body.y <= 13.5f) << c.y;
            EXPECT_EQ(d->colli->shapes[0].a, 30.0f);
            EXPECT_FLOAT_EQ(centre.x, body.x) << c.y;
            EXPECT_FLOAT_EQ(centre.y, body.y) << c.y;
            EXPECT_FLOAT_EQ(centre.z, body.z + c.zAdd) << c.y;
        } else {
            EXPECT_EQ(d->colli->shapes[0].a, 35.0f);
            EXPECT_NE(centre.y, body.y);
        }
        TaskRelease(boss);
    }
}

// A hit in the air while the volley is loaded (it comes down to land with its missiles made) takes
// the missiles it has not launched away, as a hit on the ground does; a launched one flies on.
TEST_F(BrommikDamage, AHitInTheAirTakesTheLoadedMissilesAway) {
    PlayerData1Tbl[0] = &player;
    const KZS_VECTOR at = {0.0f, 6.0f, 0.0f};
    Task* boss = BrommikCreate(&at);
    ASSERT_NE(boss, nullptr);
    BrommikWork* w = BrommikWorkOf(boss);
    Task* made[3] = {};
    for (s32 i = 0; i < 3; i++) {
        made[i] = GroboMissileCreate(boss, &GroboNodePoints[GROBO_BROMMIK].launcher[0][i], w->swayAngles, 120.0f);
        ASSERT_NE(made[i], nullptr);
        w->missiles[i] = made[i];
    }
    made[2]->data1->action = GROBO_MISSILE_FLYING;
    GroboSetLoaded(BossWorkOf(boss), 3);
    boss->data1->action = BROMMIK_AIR_HIT;
    boss->data1->index = 0;
    boss->data1->status = BROMMIK_HATCH;
    BossBrommikExec(boss);
    EXPECT_EQ(made[0]->exec, TaskRelease);
    EXPECT_EQ(made[1]->exec, TaskRelease);
    EXPECT_NE(made[2]->exec, TaskRelease);
    for (Task* m : w->missiles)
        EXPECT_EQ(m, nullptr);
    EXPECT_EQ(GroboLoaded(BossWorkOf(boss)), 0u);
    TaskRelease(boss);
}

// The landed stomp of both walkers starts its walk by player 1's bearing from the boss, not by
// where the boss faces: it waits while he stands within 0x100 of -0x4000 (toward -x) and walks as
// soon as he is elsewhere, even straight ahead of the boss.
TEST_F(BrommikDamage, TheStompWaitsWhilePlayerOneStandsTowardMinusXAndWalksOnceHeLeaves) {
    PlayerData1Tbl[0] = &player;
    const struct {
        KZS_VECTOR player;
        s32 facing;
        bool walks;
    } cases[] = {
        {{-50.0f, 0.0f, 0.0f}, -0x4000, false}, // bearing -0x4000
        {{-50.0f, 0.0f, 0.8f}, 0x4000, false},  // about 0xA7 off: still within
        {{-50.0f, 0.0f, -0.8f}, 0, false},
        {{-50.0f, 0.0f, 2.0f}, -0x4000, true},  // about 0x1A1 off
        {{50.0f, 0.0f, 0.0f}, 0x4000, true},    // straight ahead of the boss
        {{0.0f, 0.0f, 50.0f}, 0, true},
    };
    const struct {
        const char* name;
        Task* (*create)(const KZS_VECTOR*);
        void (*exec)(Task*);
        u8 stomp;
        u16 landed;
    } bosses[] = {
        {"varkel", VarkelCreate, BossVarkelExec, VARKEL_STOMP, VARKEL_LANDED},
        {"brommik", BrommikCreate, BossBrommikExec, BROMMIK_STOMP, BROMMIK_LANDED},
    };
    for (const auto& boss : bosses) {
        for (const auto& c : cases) {
            const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
            Task* t = boss.create(&at);
            ASSERT_NE(t, nullptr);
            player.pos = c.player;
            t->data1->action = boss.stomp;
            t->data1->index = 1;
            t->data1->timer = 120;
            t->data1->status = boss.landed;
            t->data1->ang[1] = c.facing;
            const s32 before = GroboMotionNow(t);
            for (int f = 0; f < 20; f++)
                boss.exec(t);
            const std::string what = std::string(boss.name) + " at " + std::to_string(c.player.x) + ", " +
                                     std::to_string(c.player.z);
            EXPECT_EQ(t->data1->action, boss.stomp) << what;
            EXPECT_EQ(t->data1->index, c.walks ? 2 : 1) << what;
            EXPECT_EQ(GroboMotionNow(t), c.walks ? 7 : before) << what;
            TaskRelease(t);
        }
    }
}

// Stage 61 with its boss (its fight: varkel_test.cpp): the box holds player 1.
class GroboArena : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 61;
        stage.objectList = &VarkelObjects;
        stage.setFirst = "SET_B_VARKEL_S.BIN";
        stage.setSecond = "SET_B_VARKEL_U.BIN";
        stage.setObjects = {};
        stage.lightFile = false; // the default records stay
    }
};

TEST_F(GroboArena, WithoutItsBossTheBoxStillHoldsThePlayer) {
    ASSERT_TRUE(StartAndPlay(61, 0));
    EXPECT_EQ(CurrentMode->init, BossVarkelInit);
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(p, nullptr);
    p->pos = {250.0f, p->pos.y, -300.0f};
    Frame();
    EXPECT_EQ(p->pos.x, 200.0f);
    EXPECT_EQ(p->pos.z, -175.0f);
    // The explosion textures are held once.
    Task* holder = ExplosionTexHolder;
    ASSERT_NE(holder, nullptr);
    const int holders = TaskCountByName("ManTex");
    ExplosionTexLoad();
    EXPECT_EQ(ExplosionTexHolder, holder);
    EXPECT_EQ(TaskCountByName("ManTex"), holders);
}
class SkavverArena : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 62;
        stage.objectList = &SkavverObjects;
        stage.setFirst = "set_b_skavver_s.bin";
        stage.setSecond = "set_b_skavver_u.bin";
        stage.setObjects = {};
        GroboArchivesPut(res);
    }
};

TEST_F(SkavverArena, WithoutItsFogFileTheArenaTintsTheScreenAndHoldsThePlayer) {
    ASSERT_TRUE(StartAndPlay(62, 0));
    EXPECT_EQ(CurrentMode->init, BossSkavverInit);
    // The gunship is made 50 above the module's start point.
    ASSERT_NE(SkavverTask, nullptr);
    EXPECT_EQ(SkavverTask->data1->pos.x, 170.0f);
    EXPECT_GE(SkavverTask->data1->pos.y, 49.0f);
    Task* sub = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->exec, ArenaKeepInBox);
    EXPECT_EQ(sub->disp, SkavverScreenTint);
    {
        GpuFixture harness; // the tint is one quad over the screen
        sub->disp(sub);
        EXPECT_EQ(harness.gpu.draws.size(), 1u);
    }
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(p, nullptr);
    p->pos = {-260.0f, p->pos.y, 190.0f};
    Frame();
    EXPECT_EQ(p->pos.x, -200.0f);
    EXPECT_EQ(p->pos.z, 175.0f);
}

// While player 1 dashes along a ring line (action 59) the boss pushes one close-up camera level
// (mode 3 above the top) and marks 0x1000; when the player leaves the dash the level is released.
// The player's own step is held for the dash frames (no ring line in this arena).
TEST_F(SkavverArena, ARingDashBringsTheCloseUpLevel) {
    ASSERT_TRUE(StartAndPlay(62, 0));
    ASSERT_NE(SkavverTask, nullptr);
    TaskData1* boss = SkavverTask->data1;
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(p, nullptr);
    Task* player = PlayerTaskTbl[0];
    ASSERT_NE(player, nullptr);
    const TaskRoutine playerExec = player->exec;
    player->exec = [](Task*) {};
    const s32 top = CameraGetLevel(0);
    ASSERT_LT(top, 15);
    EXPECT_EQ(boss->status & 0x1000, 0);
    for (s32 i = 0; i < 2; ++i) { // pushed once, held while the action stays
        p->action = 59;
        Frame();
        EXPECT_EQ(boss->status & 0x1000, 0x1000);
        EXPECT_EQ(CameraGetLevel(0), top + 1);
        EXPECT_EQ(CameraGetModeAt(0, top + 1), 3);
    }
    p->action = 1;
    Frame();
    player->exec = playerExec;
    EXPECT_EQ(boss->status & 0x1000, 0);
    EXPECT_EQ(CameraGetModeAt(0, top + 1), 0);
    EXPECT_EQ(CameraGetLevel(0), top);
}

// Before its body is drawn the gunship turns the depth test and depth writes on (states 3 and 5)
// with the depth function of preset 1 (state 4): this renderer keeps no preset table, and the
// absent preset is less-or-equal (3), not 0, which the device reads as "never". On the recording
// device, with the draw mode already opaque (so nothing sends the function again), the body's
// draws are made with less-or-equal.
std::vector<std::pair<s32, s32>> g_states;
TEST_F(SkavverArena, ItsDisplaySetsTheDepthStatesFirst) {
    ASSERT_TRUE(StartAndPlay(62, 0));
    ASSERT_NE(SkavverTask, nullptr);
    EXPECT_EQ(SkavverTask->disp, SkavverDisplay);
    g_states.clear();
    const KzRenderStateSetFn before = kzRenderStateSetHook;
    kzRenderStateSetHook = [](s32 id, s32 value) { g_states.push_back({id, value}); };
    Frame();
    kzRenderStateSetHook = before;
    const std::vector<std::pair<s32, s32>> want = {{3, 1}, {4, 3}, {5, 1}};
    EXPECT_NE(std::search(g_states.begin(), g_states.end(), want.begin(), want.end()), g_states.end());

    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    kzInitMatrixStack();
    kzSetDrawModeOpaque();
    const size_t first = harness.gpu.draws.size();
    SkavverDisplay(SkavverTask);
    ASSERT_GT(harness.gpu.draws.size(), first); // the body
    for (size_t i = first; i < harness.gpu.draws.size(); i++)
        EXPECT_EQ(harness.gpu.draws[i].depthFunc, (uint32_t)plat::GpuCmpLessEqual) << i;
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

} // namespace
