// Ghosts and liquid creatures through the program's own path: the direct start plays the
// synthetic stage 12 with them placed from its SET file through the plain stage world's object
// list, and the test character walking, spinning, frightened, grabbed and thrown back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>

#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/card.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/enemy_stage.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_standins.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// The objects stand this far along x, out of reach of where the stage starts the character.
const f32 kX = 300.0f;

// Object types of the plain stage world's own object list.
u16 Obj(const char* name) {
    return StageFixtureObjectType(name);
}

class SpiritScenario : public EnemyStageScenario {
  protected:
    void TearDown() override {
        EnemyStageScenario::TearDown();
        VibrationOn = 0;
    }
    // Plays stage 12 with these objects, the test character standing at the point.
    void Play(const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at = {0.0f, kGround, 0.0f}) {
        EnemyStageScenario::Play(&StageStandInObjectsDefault, objects, at);
        VibrationOn = 1;
    }
    static TaskData1* Hero() { return PlayerData1Tbl[0]; }
    // The character stands at the point (guard up: it takes no damage).
    static void Place(f32 x, f32 y, f32 z) {
        Hero()->pos = {x, y, z};
        Hero()->timer = 100;
    }
    // Strength of the running rumble of player 0's pad, 0 when none.
    static int Rumble() {
        Task* t = VibTasks[0];
        if (!t || !t->work16) return 0;
        const VibRecord* r = SlotAs<VibRecord*>(t->work16->word[VIB_WORK_RECORD]);
        return r ? r->strength : 0;
    }
    // The character stands 8 units from the world centre of the object's shape i, at its height
    // plus dy.
    static void PlaceBeside(const TaskData1* d, int i, f32 dy) {
        KZS_VECTOR c;
        ColliShapeWorldCenter(d, &d->colli->shapes[i], &c);
        Place(c.x - 8.0f, c.y + dy, c.z);
    }
    static void RumbleStop() {
        if (VibTasks[0]) TaskRelease(VibTasks[0]);
    }
    void Fright(f32 height, bool request);
};

// A lurker (type 1), range 0 + 50, invisible and untouchable until it frightens the character
// that comes near at the height above the floor.
void SpiritScenario::Fright(f32 height, bool request) {
    Play({{Obj("E GHOST"), {0, 0x00ff, 0}, {kX, kGround, 0.0f}, {1.0f, 0.0f, 0.0f}}});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->action, GHOST_LURK);
    EXPECT_EQ(d->colli, nullptr);
    RumbleStop();
    Place(kX + 25.0f, kGround + height, 0.0f);
    Frame();
    ASSERT_EQ(d->action, GHOST_FRIGHT);
    const bool posted = (Hero()->status & PLST_REQUEST) && Hero()->index == GHOST_REQ_FRIGHT;
    EXPECT_EQ(posted, request);
    if (request) {
        EXPECT_EQ(PlayerWorkTbl[0]->requestArg, GHOST_FRIGHT_ARG);
    }
    EXPECT_EQ(Sounds(0x300D), request ? 1 : 0); // the scream of character 0
    EXPECT_EQ(Rumble(), 7);
    if (request) {
        Frame();
        EXPECT_EQ(Hero()->action, 53); // the test character takes the fright
    }
    // It dashes off, fades and, a lurker, spends its SET entry.
    ASSERT_GE(Until(100, [&] { return SetStatusTask(0) != ghost || d->action == GHOST_GONE; }), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SpiritScenario, FrightRequestForAGroundedPlayer) {
    Fright(0.0f, true);
}

TEST_F(SpiritScenario, FrightOnlyRumblesForAPlayerInTheAir) {
    Fright(30.0f, false);
}

TEST_F(SpiritScenario, CirclersKeepToTheirRadiusAndOneOfRadiusZeroStaysAtHome) {
    // Circlers (type 0) of radius 20 + 100 and -100 + 100, range 50; the character stands
    // at the first one's centre, out of their sight.
    // A third one's radius and range are no numbers (a damaged SET file): read as 0, radius 100.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    Play({{Obj("E GHOST"), {0, 0, 0}, {kX, kGround + 20.0f, 0.0f}, {0.0f, 0.0f, 20.0f}},
          {Obj("E GHOST"), {0, 0, 0}, {kX, kGround + 20.0f, 200.0f}, {0.0f, 0.0f, -100.0f}},
          {Obj("E GHOST"), {0, 0, 0}, {kX, kGround + 20.0f, -300.0f}, {0.0f, nan, nan}}},
         {kX, kGround, 0.0f});
    Task* wide = SetStatusTbl[0].task;
    Task* none = SetStatusTbl[1].task;
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(none, nullptr);
    for (int i = 0; i < 30; i++)
        Frame();
    const KZS_VECTOR& hw = EnemyWorkOf(wide)->home;
    const KZS_VECTOR& pw = wide->data1->pos;
    EXPECT_NEAR(std::hypot(pw.x - hw.x, pw.z - hw.z), 120.0f, 0.01f);
    EXPECT_EQ(wide->data1->action, GHOST_CIRCLE);
    // Radius 0: no angular speed (it would have no value), and the ghost stays at home.
    EXPECT_EQ(GhostCircleSpeed(EnemyWorkOf(none)), 0);
    EXPECT_FLOAT_EQ(none->data1->pos.x, EnemyWorkOf(none)->home.x);
    EXPECT_FLOAT_EQ(none->data1->pos.z, EnemyWorkOf(none)->home.z);
    Task* damaged = SetStatusTbl[2].task;
    ASSERT_NE(damaged, nullptr);
    const KZS_VECTOR& hd = EnemyWorkOf(damaged)->home;
    const KZS_VECTOR& pd = damaged->data1->pos;
    EXPECT_NEAR(std::hypot(pd.x - hd.x, pd.z - hd.z), 100.0f, 0.01f);
    EXPECT_EQ(EnemyWorkOf(damaged)->farRangeSq, 2500.0f);
    EXPECT_EQ(damaged->data1->action, GHOST_CIRCLE);
}

TEST_F(SpiritScenario, LargeGhostTakesThreeHitsIgnoringHitsSixtyFramesAfterTheFirstTwo) {
    // Type 4, range 20 + 50, radar kind 255; the character waits beside it.
    Play({{Obj("E GHOST"), {0, 0x00ff, 0}, {kX, kGround, 0.0f}, {4.0f, 20.0f, 0.0f}}},
         {kX - 40.0f, kGround, 0.0f});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    EnemyWork* w = EnemyWorkOf(ghost);
    EXPECT_EQ(d->action, GHOST_LARGE1);
    EXPECT_EQ(EnemyKindCount[255], 1);
    // One spin from beside it until it is hit; then the character steps well away.
    auto spinHit = [&] {
        w->flags &= (u16)~ENEMY_WAS_HIT;
        Place(d->pos.x - 10.0f, kGround, d->pos.z);
        TestCharacterSpin(0);
        const int n = Guarded(40, [&] { return (w->flags & ENEMY_WAS_HIT) != 0; });
        Place(d->pos.x - 100.0f, kGround, d->pos.z);
        return n >= 0;
    };
    // The first hit takes it to its second stage.
    ASSERT_TRUE(spinHit());
    ASSERT_EQ(d->action, GHOST_LARGE2);
    EXPECT_EQ(d->colli->shapes[0].attr & COLLI_ATTR_DISABLED, COLLI_ATTR_DISABLED);
    EXPECT_EQ(d->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    EXPECT_EQ(GhostCountdown(w), 59);
    // A second hit at once is ignored.
    ASSERT_TRUE(spinHit());
    EXPECT_EQ(d->action, GHOST_LARGE2);
    // Once the countdown has run out, the next hit takes it to the third stage.
    ASSERT_GE(Until(70, [&] { return GhostCountdown(w) == 0; }), 0);
    ASSERT_TRUE(spinHit());
    ASSERT_EQ(d->action, GHOST_LARGE3);
    EXPECT_EQ(d->colli->shapes[1].attr & COLLI_ATTR_DISABLED, COLLI_ATTR_DISABLED);
    EXPECT_EQ(d->colli->shapes[2].attr & COLLI_ATTR_DISABLED, 0u);
    ASSERT_TRUE(spinHit());
    EXPECT_EQ(d->action, GHOST_LARGE3);
    ASSERT_GE(Until(70, [&] { return GhostCountdown(w) == 0; }), 0);
    // A hit ignored in the last stage is not kept for later.
    Frame();
    EXPECT_EQ(d->action, GHOST_LARGE3);
    // The third counted hit ends it: 300, doubled for the spin.
    const s32 before = Score;
    ASSERT_TRUE(spinHit());
    EXPECT_EQ(d->action, GHOST_FADE_AWAY);
    EXPECT_EQ(Score - before, 600);
    EXPECT_EQ(EnemyKindCount[255], 0);
    ASSERT_GE(Until(80, [] { return TaskFindByName("E GHOST") == nullptr; }), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SpiritScenario, GrabberRidesATouchedPlayerAndFadesHomeAfterLettingGo) {
    // Type 3, range 30 + 50, 60 units ahead of the character.
    Play({{Obj("E GHOST"), {0, 0x0000, 0}, {kX + 60.0f, kGround, 0.0f}, {3.0f, 30.0f, 0.0f}}},
         {kX, kGround, 0.0f});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    const KZS_VECTOR home = EnemyWorkOf(ghost)->home;
    ASSERT_GE(Guarded(10, [&] { return d->action == GHOST_GRAB_CHASE; }), 0);
    // It flies at the character and grabs it, even while it spins.
    RumbleStop();
    ASSERT_GE(Until(200,
                    [&] {
                        Hero()->timer = 100;
                        if (Hero()->action != TESTCHAR_SPIN && Hero()->action != 38 &&
                            std::fabs(d->pos.x - Hero()->pos.x) < 20.0f)
                            TestCharacterSpin(0);
                        return d->action == GHOST_HOLD;
                    }),
              0);
    EXPECT_EQ(Hero()->index, GHOST_REQ_GRABBED);
    EXPECT_EQ(d->colli->shapes[0].attr & COLLI_ATTR_DISABLED, COLLI_ATTR_DISABLED);
    EXPECT_EQ(d->byte3, 0);
    Frame();
    EXPECT_EQ(Hero()->action, GHOST_PLAYER_HELD);
    EXPECT_EQ(Rumble(), 2); // the hold rumbles at once
    // It rides on the character: 2.1 wide, beside its body.
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(d->action, GHOST_HOLD);
    EXPECT_FLOAT_EQ(d->scale.x, 2.1f);
    EXPECT_LT(std::fabs(d->pos.y - (Hero()->pos.y)), 15.0f);
    // The character breaks free: the ghost lets go, fades and is back at home, invisible.
    Hero()->action = TESTCHAR_STAND;
    Frame();
    EXPECT_EQ(d->action, GHOST_LET_GO);
    ASSERT_GE(Until(60, [&] { return d->action == GHOST_WANDER; }), 0);
    EXPECT_FLOAT_EQ(d->pos.x, home.x);
    EXPECT_FLOAT_EQ(d->pos.z, home.z);
    EXPECT_LE(GhostAlpha(EnemyWorkOf(ghost)), -1.0f);
}

TEST_F(SpiritScenario, ChaserGivesUpAfterSixHundredFramesAndFadesHome) {
    // Type 2, range 100 + 50, 100 units beside the character's walk.
    Play({{Obj("E GHOST"), {0, 0x00ff, 0}, {kX, kGround, 100.0f}, {2.0f, 100.0f, 0.0f}}},
         {kX, kGround, 0.0f});
    Task* ghost = SetStatusTbl[0].task;
    ASSERT_NE(ghost, nullptr);
    TaskData1* d = ghost->data1;
    const KZS_VECTOR home = EnemyWorkOf(ghost)->home;
    ASSERT_GE(Guarded(10, [&] { return d->action == GHOST_CHASE; }), 0);
    // The character keeps moving away at the chaser's own speed.
    int chase = Until(800, [&] {
        Place(d->pos.x + 40.0f, kGround, d->pos.z);
        return d->action != GHOST_CHASE;
    });
    EXPECT_EQ(d->action, GHOST_WANDER);
    // 600 frames of chase, then 50 of fading.
    EXPECT_GE(chase, 640);
    EXPECT_LE(chase, 660);
    EXPECT_FLOAT_EQ(d->pos.x, home.x);
    EXPECT_FLOAT_EQ(d->pos.z, home.z);
}

// Whether the creature's sixteen arm shapes are all on (1), all off (0) or mixed (-1).
int ArmShapes(const TaskData1* d) {
    int on = 0;
    for (int i = VENDRA_ARM_SHAPE_FIRST; i < VENDRA_SHAPES_ARMED; i++)
        on += (d->colli->shapes[i].attr & COLLI_ATTR_DISABLED) ? 0 : 1;
    return on == 16 ? 1 : on == 0 ? 0 : -1;
}

TEST_F(SpiritScenario, CreatureStretchesItsArmsTheFrameAfterItSeesAPlayerAndFallsToASpin) {
    // Type 0 (arms), laser speed 2, range 40 + 60; laser size 20, attack period 100.
    Play({{Obj("E VENDRA"), {20, 0x00ff, 100}, {kX, kGround, 0.0f}, {0.0f, 2.0f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    EnemyWork* w = EnemyWorkOf(creature);
    VendraWork* vw = VendraWorkOf(creature);
    ASSERT_NE(vw, nullptr);
    EXPECT_EQ(d->action, VENDRA_IDLE);
    EXPECT_EQ(d->colli->shapeCount, 18);
    EXPECT_EQ(ArmShapes(d), 0);
    // The character stops 80 units away: first seen, then attacked in the next frame.
    Place(kX - 80.0f, kGround, 0.0f);
    Frame();
    EXPECT_EQ(d->action, VENDRA_ALERT);
    Frame();
    ASSERT_EQ(d->action, VENDRA_ARM_ATTACK);
    KZS_VECTOR c;
    ColliShapeWorldCenter(Hero(), &Hero()->colli->shapes[0], &c);
    const f32 dx = c.x - d->pos.x, dy = c.y - d->pos.y, dz = c.z - d->pos.z;
    EXPECT_FLOAT_EQ(vw->arm[0].reach, 0.06f * std::sqrt(dx * dx + dy * dy + dz * dz));
    EXPECT_EQ(w->motion.req, VMOT_ARM_GROUND);
    // Segment 0 unrolls in 10 frames, each further one in 5; the shapes are on meanwhile.
    const int first = Guarded(30, [&] { return vw->arm[0].len[0] >= 1.0f; });
    EXPECT_EQ(first, 10);
    EXPECT_EQ(ArmShapes(d), 1);
    EXPECT_EQ(vw->arm[0].len[1], 0.0f);
    const int second = Guarded(30, [&] { return vw->arm[0].len[1] >= vw->arm[0].reach; });
    EXPECT_EQ(second, 5);
    // The eye lasers fire once near the end of the attack; then the arms are drawn back and
    // their shapes go.
    ASSERT_GE(Guarded(200, [&] { return d->action != VENDRA_ARM_ATTACK; }), 0);
    EXPECT_EQ(d->action, VENDRA_ALERT);
    EXPECT_EQ(CountChildren(creature, EnemyLaserExec), 2);
    EXPECT_EQ(ArmShapes(d), 0);
    // Struck by a spin in its next attack, it switches its arm shapes off at once: 400 points.
    ASSERT_GE(Guarded(200, [&] { return d->action == VENDRA_ARM_ATTACK && d->timer > 20; }), 0);
    EXPECT_EQ(ArmShapes(d), 1);
    const s32 before = Score;
    PlaceBeside(d, 1, 0.0f);
    TestCharacterSpin(0);
    ASSERT_GE(Guarded(40, [&] { return d->action == VENDRA_DESTROYED; }), 0);
    EXPECT_EQ(ArmShapes(d), 0);
    EXPECT_EQ(Score - before, 400);
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("E VENDRA"), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SpiritScenario, TurretChargesAfterItsPeriodAndFiresBothEyesEveryFiftyFrames) {
    // Type 1 (standing turret): sweep rate 16 / 256, laser size 20, period 30, range 40 + 60.
    Play({{Obj("E VENDRA"), {0x1014, 0x00ff, 30}, {kX, kGround, 0.0f}, {1.0f, 2.0f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    EnemyWork* w = EnemyWorkOf(creature);
    EXPECT_EQ(d->colli->shapeCount, 2);
    EXPECT_FLOAT_EQ(VendraSweepRate(w), 0.0625f);
    Place(kX - 60.0f, kGround, 0.0f);
    Frame();
    ASSERT_EQ(d->action, VENDRA_SWEEP);
    // The sweep frame runs 0..16 at the rate x 16 a frame; a volley when the charge (0.5 a
    // frame once the period has passed) goes above 9, then the timer starts again.
    std::vector<int> volleys;
    int frame = 0, children = 0;
    Guarded(120, [&] {
        const int n = CountChildren(creature, EnemyLaserExec);
        if (n > children) {
            volleys.push_back(frame);
            EXPECT_EQ(n - children, 2);
        }
        children = n;
        EXPECT_GE(w->motion.frame, 0.0f);
        EXPECT_LT(w->motion.frame, 16.0f);
        frame++;
        return false;
    });
    ASSERT_GE(volleys.size(), 2u);
    EXPECT_EQ(volleys[1] - volleys[0], 50);
    // A sweep frame far beyond any angle (a damaged motion file) still fires both eyes.
    w->motion.frame = 1.0e9f;
    const int before = CountChildren(creature, EnemyLaserExec);
    EVendraEyeLasers(creature, w);
    EXPECT_EQ(CountChildren(creature, EnemyLaserExec) - before, 2);
}

TEST_F(SpiritScenario, CreatureBodyShowsTheSurfaceFrameOfItsCounter) {
    // Type 0 (standing, arms), range 40 + 60.
    Play({{Obj("E VENDRA"), {0, 0x00ff, 0}, {kX, kGround, 0.0f}, {0.0f, 0.0f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    EnemyWork* w = EnemyWorkOf(creature);
    VendraWork* vw = VendraWorkOf(creature);
    ASSERT_NE(w->motion.object, nullptr);
    ASSERT_NE(creature->disp, nullptr);
    Frame();
    // A surface material of our own: one texture chunk (type 8) whose flag bits must stay.
    u16 list[] = {0x0008, 0xC001, 0x00FF};
    KZS_CHUNK_MODEL surface{nullptr, list, {0.0f, 0.0f, 0.0f}, 1.0f};
    void* kept = w->motion.object->model;
    w->motion.object->model = &surface;
    const struct {
        u8 counter;
        u16 frame;
    } cases[] = {{0, 4}, {1, 4}, {7, 7}, {12, 10}};
    for (const auto& c : cases) {
        vw->surface = c.counter;
        creature->disp(creature);
        EXPECT_EQ(list[1] & 0x3FFF, c.frame) << (int)c.counter;
        EXPECT_EQ(list[1] & 0xC000, 0xC000);
    }
    w->motion.object->model = kept;
}

TEST_F(SpiritScenario, IdleCreatureDrawsTheArmsOfItsOwnRecordNotThoseLeftByAnother) {
    // Type 0 (standing, arms), range 40 + 60; no player near: it stays idle, its arms drawn in.
    Play({{Obj("E VENDRA"), {0, 0x00ff, 0}, {kX, kGround, 0.0f}, {0.0f, 0.0f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    Frame();
    ASSERT_EQ(creature->data1->action, VENDRA_IDLE);
    ASSERT_NE(creature->disp, nullptr);
    // Every creature of the form shares its arm nodes; a first draw of the form (the nodes as
    // made) and one after another creature's attack (its arms out and bent) alike.
    VendraWork other{};
    for (s32 a = 0; a < 2; a++) {
        other.arm[a].first = VendraArmNode(VFORM_STANDING, a);
        other.arm[a].reach = 6.0f;
        for (s32 k = 0; k < VENDRA_ARM_SEGMENTS; k++) {
            other.arm[a].len[k] = k == 0 ? 1.0f : 6.0f;
            other.arm[a].bend[k][2] = 3000;
        }
    }
    for (const bool attacked : {false, true}) {
        SCOPED_TRACE(attacked ? "after another's attack" : "nodes as made");
        if (attacked) EVendraArmsApply(&other);
        creature->disp(creature);
        for (s32 a = 0; a < 2; a++) {
            const KZS_OBJECT* n = VendraArmNode(VFORM_STANDING, a);
            for (s32 k = 0; k < VENDRA_ARM_SEGMENTS && n && n->child; k++, n = n->child) {
                EXPECT_EQ(n->scale[0], 0.0f) << a << " " << k; // segment k drawn in
                EXPECT_EQ(n->ang[2], 0) << a << " " << k;
                EXPECT_EQ(n->child->pos[0], 5.0f) << a << " " << k;
            }
        }
    }
}

TEST_F(SpiritScenario, BurstCreatureBlobsStayInTheirAreaExplodeAfterTheirFuseAndPopTogether) {
    // Type 6: 20 above home with 12 blobs, range 40 + 60; the blob area 40 units each way.
    Play({{Obj("E VENDRA"), {0x0014, 0x00ff, 0x0014}, {kX, kGround, 0.0f}, {6.0f, 20.125f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    VendraWork* vw = VendraWorkOf(creature);
    EXPECT_EQ(d->action, VENDRA_WAIT);
    EXPECT_EQ(VendraPeriod(EnemyWorkOf(creature)), 12);
    EXPECT_FLOAT_EQ(vw->xMax, kX + 40.0f);
    EXPECT_FLOAT_EQ(vw->zMin, -40.0f);
    // The character stands inside the area, 30 units from the creature.
    Place(kX - 30.0f, kGround, 10.0f);
    Frame();
    ASSERT_EQ(d->action, VENDRA_BURST);
    EXPECT_EQ(SetStatusTbl[0].userByte, 1);
    // Blobs fly out, fall and creep toward the character, never leaving the area; the first
    // to come within 20 units blinks and explodes 121 frames after its fuse was set.
    std::vector<std::pair<Task*, int>> fused;
    int frame = 0, fuseToBlast = -1, most = 0;
    bool inside = true;
    Until(400, [&] {
        Place(kX - 30.0f, kGround, 10.0f);
        int n = 0;
        if (creature->child)
            for (Task* b : TaskRingLive(creature->child)) {
                if (b->exec == TaskRelease) continue;
                n++;
                // Where its own step left it (the collision pass may push it a little after).
                const f32* p = SlotAs<VendraBlobWork*>(b->work16)->node.pos;
                if (p[0] > vw->xMax || p[0] < vw->xMin || p[2] > vw->zMax || p[2] < vw->zMin) inside = false;
                bool known = false;
                for (auto& f : fused)
                    if (f.first == b) {
                        known = true;
                        if (b->exec == EVendraBlobBlast && fuseToBlast < 0) fuseToBlast = frame - f.second;
                    }
                if (!known && b->exec == EVendraBlobFuse) fused.push_back({b, frame});
            }
        most = n > most ? n : most;
        frame++;
        return fuseToBlast >= 0;
    });
    EXPECT_TRUE(inside);
    EXPECT_EQ(most, 12);
    EXPECT_EQ(fuseToBlast, 121);
    // Destroying the creature pops every blob with one sound.
    int left = 0;
    for (Task* b : TaskRingLive(creature->child))
        left += b->exec == EVendraBlobCrawl || b->exec == EVendraBlobFuse;
    ASSERT_GT(left, 1);
    Sounds(0x8015);
    PlaceBeside(d, 1, 0.0f);
    TestCharacterSpin(0);
    ASSERT_GE(Guarded(20, [&] { return d->action == VENDRA_DESTROYED; }), 0);
    int owned = 0;
    for (const SeSlot& s : SeTable->slots)
        owned += s.id == 0x8015 && s.owner == d;
    EXPECT_EQ(owned, 1);
    int still = 0;
    if (creature->child)
        for (Task* b : TaskRingLive(creature->child))
            still += b->exec == EVendraBlobCrawl || b->exec == EVendraBlobFuse;
    EXPECT_EQ(still, 0);
}

TEST_F(SpiritScenario, PathGhostsWaitUnseenThenDriftAtTheirSpeedAndFadeWhenStruck) {
    // Two ghosts on path 6, trigger radius 0.1 x 400 + 10: one drifting at 0.25 x 10, one at 0.
    Play({{Obj("E PATHGHOST"), {0x6000, 0, 0}, {kX, kGround + 10.0f, 0.0f}, {0.1f, 0.0f, 0.25f}},
          {Obj("E PATHGHOST"), {0x6000, 0, 0}, {kX, kGround + 10.0f, 60.0f}, {0.1f, 0.0f, 0.0f}}});
    Task* a = SetStatusTbl[0].task;
    Task* b = SetStatusTbl[1].task;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EnemyWork* wa = EnemyWorkOf(a);
    EnemyWork* wb = EnemyWorkOf(b);
    EXPECT_EQ(a->data1->action, EPATH_WAIT);
    EXPECT_FLOAT_EQ(wa->leash, 50.0f);
    // The character comes within 50 of both trigger points: both start at once.
    Place(kX - 20.0f, kGround, 30.0f);
    Frame();
    ASSERT_EQ(a->data1->action, EPATH_FLY);
    ASSERT_EQ(b->data1->action, EPATH_FLY);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    for (int i = 1; i <= 4; i++) {
        Frame();
        EXPECT_FLOAT_EQ(EPathFlown(wa), 2.5f * (i + 1)) << i;
        EXPECT_EQ(EPathFlown(wb), 0.0f) << i;
    }
    // The still one bobs at its start point and falls to a spin: 400, then it fades away.
    const f32 y0 = b->data1->pos.y;
    Frame();
    EXPECT_NE(b->data1->pos.y, y0);
    const s32 before = Score;
    PlaceBeside(b->data1, 0, 0.0f);
    TestCharacterSpin(0);
    ASSERT_GE(Guarded(40, [&] { return b->data1->action == EPATH_DESTROYED; }), 0);
    EXPECT_EQ(Score - before, 400);
    ASSERT_GE(Until(60, [&] { return b->data1->action == EPATH_GONE; }), 0);
    EXPECT_LE(GhostAlpha(wb), -1.0f);
}

TEST_F(SpiritScenario, PathCreatureFiresTwoEyeLasersEveryFortyFramesInsideItsStretch) {
    // Path 6 with laser speed 3, the stretch from point 0 to point 1 (distance 0 to 200),
    // drifting at 0.1 x 10.
    Play({{Obj("E PATHVENDRA"), {0x6003, 0, 0x0001}, {kX, kGround + 10.0f, 0.0f}, {0.1f, 0.0f, 0.1f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    EnemyWork* w = EnemyWorkOf(creature);
    EXPECT_EQ(d->index, 3);
    EXPECT_FLOAT_EQ(w->accel.y, 200.0f);
    Place(kX - 20.0f, kGround, 0.0f);
    Frame();
    ASSERT_EQ(d->action, EPATH_FLY);
    // New lasers by the frame they appear.
    std::vector<Task*> seen;
    std::vector<int> born;
    int frame = 0;
    Until(100, [&] {
        // The character keeps near it (its lasers are culled far from everyone).
        Place(d->pos.x - 80.0f, kGround, d->pos.z);
        for (size_t n = TaskRingNewByExec(creature->child, EnemyLaserExec, &seen).size(); n > 0; n--)
            born.push_back(frame);
        frame++;
        return false;
    });
    EXPECT_FLOAT_EQ(EPathFlown(w), 101.0f);
    ASSERT_EQ(born.size(), 6u);
    for (int i = 0; i < 6; i += 2) {
        EXPECT_EQ(born[i], born[i + 1]); // both eyes at once
        if (i) {
            EXPECT_EQ(born[i] - born[i - 2], 40);
        }
    }
    // Touching its body throws the character back, undamaged as the creature is.
    PlaceBeside(d, 1, 0.0f);
    ASSERT_GE(
        Until(4, [&] { return (Hero()->status & PLST_REQUEST) && Hero()->index == PLREQ_LAUNCH_LOCAL; }), 0);
    EXPECT_EQ(d->action == EPATH_FLY || d->action == EPATH_STRAIGHT, true);
    Place(d->pos.x - 100.0f, kGround, d->pos.z); // the launch is taken away from it
    Frame();
    Frame();
    // A spin: 400 points; the SET entry was spent at the start.
    const s32 before = Score;
    PlaceBeside(d, 1, 0.0f);
    TestCharacterSpin(0);
    ASSERT_GE(Guarded(40, [&] { return d->action == EPATH_DESTROYED; }), 0);
    EXPECT_EQ(Score - before, 400);
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("E PATHVENDRA"), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SpiritScenario, PathCreatureShowsTheSurfaceFrameOfItsCounter) {
    Play({{Obj("E PATHVENDRA"), {0x6003, 0, 0}, {kX, kGround + 10.0f, 0.0f}, {0.1f, 0.0f, 0.1f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    EnemyWork* w = EnemyWorkOf(creature);
    ASSERT_NE(w->motion.object, nullptr);
    ASSERT_NE(creature->disp, nullptr);
    Place(kX - 20.0f, kGround, 0.0f);
    Frame();
    ASSERT_EQ(creature->data1->action, EPATH_FLY);
    // The counter runs 0..12 and starts again.
    const s16 was = w->timer;
    Frame();
    EXPECT_EQ(w->timer, was >= 12 ? 0 : was + 1);
    u16 list[] = {0x0008, 0xC001, 0x00FF};
    KZS_CHUNK_MODEL surface{nullptr, list, {0.0f, 0.0f, 0.0f}, 1.0f};
    void* kept = w->motion.object->model;
    w->motion.object->model = &surface;
    const struct {
        s16 counter;
        u16 frame;
    } cases[] = {{0, 4}, {3, 5}, {12, 10}};
    for (const auto& c : cases) {
        w->timer = c.counter;
        creature->disp(creature);
        EXPECT_EQ(list[1] & 0x3FFF, c.frame) << c.counter;
        EXPECT_EQ(list[1] & 0xC000, 0xC000);
    }
    w->motion.object->model = kept;
}

TEST_F(SpiritScenario, EyeGlowsRunTheirShapeAtTheLaserFrameOrTheTurretsCharge) {
    // A standing turret (type 1) and a standing creature with arms (type 0), both in range.
    Play({{Obj("E VENDRA"), {0x1014, 0x00ff, 30}, {kX, kGround, 0.0f}, {1.0f, 2.0f, 40.0f}},
          {Obj("E VENDRA"), {0, 0x00ff, 0}, {kX, kGround, 60.0f}, {0.0f, 0.0f, 40.0f}}});
    Task* turret = SetStatusTbl[0].task;
    Task* armed = SetStatusTbl[1].task;
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(armed, nullptr);
    const auto* shape = static_cast<const KZS_MOTION*>(GetDataExport("shape_enemy_vendra_glow"));
    ASSERT_NE(shape, nullptr);
    const struct {
        Task* creature;
        u8 action;
        s8 entry;   // the running motion entry (-1: as it is)
        f32 frame;  // the motion frame
        f32 charge; // the turret's laser charge
        f32 shapeFrame;
    } cases[] = {
        {turret, VENDRA_SWEEP, -1, 0.0f, 0.5f, 0.5f},
        {turret, VENDRA_SWEEP, -1, 0.0f, 7.0f, 7.0f},
        {armed, VENDRA_ARM_ATTACK, VMOT_ARM_GROUND, 1.5f, 0.0f, 4.5f},
        {armed, VENDRA_ARM_ATTACK, VMOT_ARM_GROUND, 0.25f, 0.0f, 0.75f},
    };
    for (const auto& c : cases) {
        EnemyWork* w = EnemyWorkOf(c.creature);
        c.creature->data1->action = c.action;
        if (c.entry >= 0) w->motion.cur = c.entry;
        w->motion.frame = c.frame;
        VendraCharge(w) = c.charge;
        kzShapeStateA = {};
        kzShapeStateA.frame = -1.0f;
        c.creature->disp(c.creature);
        EXPECT_EQ(kzShapeStateA.data, shape->data) << c.shapeFrame;
        EXPECT_FLOAT_EQ(kzShapeStateA.frame, c.shapeFrame);
    }
}

// Without the creature's texture archive nothing is drawn, the glows neither: an arm attack and a
// sweep still pose the body (the pose finds the eyes and joints the attack aims with), leaving the
// current list alone.
TEST_F(SpiritScenario, EyeGlowsAreNotDrawnWithoutTheCreaturesTextures) {
    stage.enemyArchivesWithout = {"E_VENDRATEX"};
    Play({{Obj("E VENDRA"), {0x1014, 0x00ff, 30}, {kX, kGround, 0.0f}, {1.0f, 2.0f, 40.0f}},
          {Obj("E VENDRA"), {0, 0x00ff, 0}, {kX, kGround, 60.0f}, {0.0f, 0.0f, 40.0f}}});
    Task* turret = SetStatusTbl[0].task;
    Task* armed = SetStatusTbl[1].task;
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(armed, nullptr);
    ASSERT_FALSE(EnemyTexReady(&VendraTexList));
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const struct {
        Task* creature;
        u8 action;
        s8 entry;
        f32 frame, charge;
    } cases[] = {
        {turret, VENDRA_SWEEP, -1, 0.0f, 7.0f},
        {armed, VENDRA_ARM_ATTACK, VMOT_ARM_GROUND, 1.5f, 0.0f},
    };
    for (const auto& c : cases) {
        EnemyWork* w = EnemyWorkOf(c.creature);
        c.creature->data1->action = c.action;
        if (c.entry >= 0) w->motion.cur = c.entry;
        w->motion.frame = c.frame;
        VendraCharge(w) = c.charge;
        kzShapeStateA = {};
        kzShapeStateA.frame = -1.0f;
        VendraWork* vw = VendraWorkOf(c.creature);
        vw->eye[0] = {1.0e6f, 1.0e6f, 1.0e6f};
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        c.creature->disp(c.creature);
        EXPECT_EQ(harness.gpu.draws.size(), before) << (int)c.action;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << (int)c.action;
        EXPECT_LT(vw->eye[0].x, 1.0e5f) << (int)c.action; // the body's pose found its eyes
        EXPECT_EQ(kzShapeStateA.data, nullptr) << (int)c.action;
        EXPECT_FLOAT_EQ(kzShapeStateA.frame, -1.0f);
    }
}

TEST_F(SpiritScenario, BlobsPopWhenTheirCreatureIsDestroyedInATimeStop) {
    // Type 6 with 12 blobs; a few are out when player 2 (the stop's victim bit) is frozen.
    Play({{Obj("E VENDRA"), {0x0014, 0x00ff, 0x0014}, {kX, kGround, 0.0f}, {6.0f, 20.125f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    ASSERT_GE(Guarded(80, [&] {
                  Place(kX - 30.0f, kGround, 10.0f);
                  return CountChildren(creature, EVendraBlobFall) + CountChildren(creature, EVendraBlobCrawl) >= 3;
              }),
              0);
    Sounds(0x8015);
    TimeStopMask = 2;
    // The hit is given by hand, as the collision pass leaves it.
    d->status |= 0x4;
    EVendraDamage(creature, d, EnemyWorkOf(creature));
    ASSERT_EQ(d->action, VENDRA_DESTROYED);
    Frame();
    TimeStopMask = 0;
    // Every blob popped with the creature: none is left falling, and the swarm made one sound.
    int falling = 0;
    if (SetStatusTbl[0].task == creature && creature->child)
        for (Task* b : TaskRingLive(creature->child))
            falling += b->exec == EVendraBlobFall || b->exec == EVendraBlobCrawl;
    EXPECT_EQ(falling, 0);
    int owned = 0;
    for (const SeSlot& s : SeTable->slots)
        owned += s.id == 0x8015 && s.owner == d;
    EXPECT_EQ(owned, 1);
}

TEST_F(SpiritScenario, CurledCreatureUnderALockOnIgnoresUnmarkedHitsButNotInATimeStop) {
    // Type 8 (standing, arms, curls), range 40 + 60: it starts curled, its head shape lowered.
    Play({{Obj("E VENDRA"), {0, 0x00ff, 100}, {kX, kGround, 0.0f}, {8.0f, 0.0f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    EnemyWork* w = EnemyWorkOf(creature);
    EXPECT_EQ(d->action, VENDRA_CURLED);
    Frame();
    EXPECT_EQ(d->kind, 8);
    EXPECT_FLOAT_EQ(d->colli->shapes[0].centre.y, 14.4f);
    // A lock-on marker on it; the hits are given by hand (status bit 4, as the collision pass
    // leaves it), the damage check run as the curled step runs it.
    int marker = 0;
    w->lockOn = &marker;
    d->status |= 0x4;
    EVendraDamage(creature, d, w);
    EXPECT_EQ(d->action, VENDRA_CURLED); // not a marked attack: ignored
    EXPECT_EQ(d->status & 0x4, 0);
    // In a time stop the lock-on rule does not hold: the hit destroys it.
    TimeStopMask = 1;
    d->status |= 0x4;
    EVendraDamage(creature, d, w);
    TimeStopMask = 0;
    EXPECT_EQ(d->action, VENDRA_DESTROYED);
    w->lockOn = nullptr;
}

TEST_F(SpiritScenario, CurledCreatureUnderALockOnUncurlsToStrikeAtOnceThenCurlsAfterTwentyOneFrames) {
    // Type 8, attack period 100, range 40 + 60, a lock-on marker on it and the character near.
    Play({{Obj("E VENDRA"), {0, 0x00ff, 100}, {kX, kGround, 0.0f}, {8.0f, 0.0f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    EnemyWork* w = EnemyWorkOf(creature);
    int marker = 0;
    w->lockOn = &marker;
    Place(kX - 80.0f, kGround, 0.0f);
    // It stays curled 181 frames, uncurls and stands alert with its timer at the period.
    ASSERT_GE(Guarded(400, [&] { return d->action == VENDRA_ALERT; }), 181);
    EXPECT_EQ(d->timer, 100);
    Hero()->timer = 100;
    Frame();
    EXPECT_EQ(d->action, VENDRA_ARM_ATTACK); // not curled again at once
    // After the attack it curls up again on the 21st frame of its alert.
    ASSERT_GE(Guarded(200, [&] { return d->action != VENDRA_ARM_ATTACK; }), 0);
    ASSERT_EQ(d->action, VENDRA_ALERT);
    EXPECT_EQ(Guarded(40, [&] { return d->action == VENDRA_CURLED; }), 21);
    w->lockOn = nullptr;
}

TEST_F(SpiritScenario, BurstCreatureWithADamagedHeightWaitsAtHomeWithNoBlobs) {
    // Type 6 with its height and blob count no number or infinite, range 40 + 60.
    const f32 damaged[] = {std::nanf(""), INFINITY, -INFINITY};
    std::vector<StageFixtureSetObject> objects;
    for (int i = 0; i < 3; i++)
        objects.push_back(
            {Obj("E VENDRA"), {0x0014, 0x00ff, 0x0014}, {kX, kGround, 60.0f * (f32)i}, {6.0f, damaged[i], 40.0f}});
    Play(objects);
    for (int f = 0; f < 3; f++) Frame();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(damaged[i]);
        Task* creature = SetStatusTask(i);
        ASSERT_NE(creature, nullptr);
        const TaskData1* d = creature->data1;
        EXPECT_EQ(d->action, VENDRA_WAIT);
        EXPECT_EQ(VendraPeriod(EnemyWorkOf(creature)), 0);
        // It bobs 3 about its home.
        EXPECT_LE(std::fabs(d->pos.y - kGround), 3.0f);
        EXPECT_FLOAT_EQ(d->pos.x, kX);
    }
}

TEST_F(SpiritScenario, BurstCreatureMadeAgainFromItsStatusByteIsTheShellItLeft) {
    // Type 6: 20 above home with 3 blobs, range 40 + 60.
    Play({{Obj("E VENDRA"), {0x0014, 0x00ff, 0x0014}, {kX, kGround, 0.0f}, {6.0f, 20.03f, 40.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    TaskData1* d = creature->data1;
    EXPECT_EQ(d->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    Place(kX - 30.0f, kGround, 10.0f);
    Frame();
    ASSERT_EQ(d->action, VENDRA_BURST);
    EXPECT_NE(d->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u); // the body burst
    // The character goes far away: the creature is culled; back again, it is made anew from its
    // SET entry, the shell it left, its body still gone.
    Place(kX + 2000.0f, kGround, 0.0f);
    ASSERT_GE(Guarded(200, [&] { return SetStatusTask(0) == nullptr; }), 0);
    EXPECT_NE(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    Place(kX - 30.0f, kGround, 10.0f);
    ASSERT_GE(Guarded(200, [&] {
                  Task* t = SetStatusTask(0);
                  return t && t->data1 && t->data1->action != VENDRA_INIT;
              }),
              0);
    TaskData1* again = SetStatusTask(0)->data1;
    EXPECT_EQ(again->action, VENDRA_BURST);
    EXPECT_EQ(EnemyWorkOf(SetStatusTask(0))->motion.req, VMOT_SHELL);
    EXPECT_NE(again->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
}

} // namespace
