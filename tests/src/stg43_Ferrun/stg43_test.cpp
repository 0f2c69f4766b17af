// Stage 43, the space structures: its module through the program's own path (direct start,
// game-mode machine, stage frame loop), the path carts on test rails with their markers and
// drills, the long jump of the second cart, and the stage's turret, targets, cannons, meteors and
// gates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_motion.h"
#include "src/player_file.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg43_Ferrun/o_cw_eggjump.h"
#include "src/stg43_Ferrun/o_cw_lazer.h"
#include "src/stg43_Ferrun/o_cw_meteo.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/stg43_Ferrun/o_cw_valucan.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

// A straight form-1 rail from a along +z, points every 100.
struct TestRail {
    std::vector<PathPoint1> points;
    PathData data{};
    TestRail(const KZS_VECTOR& a, s32 count) {
        for (s32 i = 0; i < count; i++)
            points.push_back({0, 0, i + 1 < count ? 100.0f : 0.0f, {a.x, a.y, a.z + 100.0f * (f32)i}});
        data = {1, (s16)count, 100.0f * (f32)(count - 1), points.data(), nullptr};
    }
};

Task* Cart(s32 n) {
    Task* man = Stage43ObjSetManTask;
    if (!man || !man->child) return nullptr;
    Task* c = man->child;
    do {
        if (c->data1 && c->data1->index == n) return c;
        c = c->next;
    } while (c && c != man->child);
    return nullptr;
}

s32 Children(const Task* t) {
    if (!t || !t->child) return 0;
    s32 n = 0;
    Task* c = t->child;
    do {
        n++;
        c = c->next;
    } while (c && c != t->child);
    return n;
}

class Stage43Scenario : public GameScenario {
  protected:
    void TearDown() override {
        Stage43CartRails[0] = savedRails[0];
        Stage43CartRails[1] = savedRails[1];
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    void Play(const KZS_VECTOR& at) {
        stage.stage = 43;
        stage.objectList = &Stage43Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {43, 0, 0};
        TestCharacterTakesOver(at);
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    PathData* savedRails[2] = {Stage43CartRails[0], Stage43CartRails[1]};
};

// The module: its mode record and list, the manager that keeps both carts (spawning both again
// when none lives and none while one lives), the stage motion, the debris parameters left in
// force after the stage, and the motion slot given back at the end.
TEST_F(Stage43Scenario, ModuleKeepsTheCarts) {
    CrashPieceParams = {0.989f, 0.089f, 160, 55.0f};
    Play({0.0f, -20.0f, 0.0f});
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG43   ", 8) == 0);
    EXPECT_EQ(CurrentMode->init, Stage43Init);
    ASSERT_EQ(Stage43Objects.count, 77u);
    const struct {
        u16 type;
        const char* name;
        TaskRoutine create;
    } rows[] = {{0, "RING   ", nullptr},
                {49, "MODMOD ", nullptr},
                {stg43::TYPE_DRILLCOL, "DRILLCOL", DrillColInit},
                {stg43::TYPE_GATE, "GATE", stg43::GateInit},
                {stg43::TYPE_STOPLOCKON2, "STOPLOCKON", Stage43Objects.entries[61].create},
                {stg43::TYPE_LOCKON_FAR, "LOCKON_FAR", LockonInit},
                {stg43::TYPE_LAZER, "LAZER", Stage43LazerInit}};
    for (const auto& r : rows) {
        EXPECT_STREQ(Stage43Objects.entries[r.type].name, r.name);
        if (r.create) EXPECT_EQ(Stage43Objects.entries[r.type].create, r.create) << r.name;
    }
    EXPECT_EQ(Stage43Objects.entries[stg43::TYPE_LOCKON_FAR].clip, 640000.0f);
    EXPECT_EQ(Stage43Objects.entries[stg43::TYPE_LOCKON].clip, 0.0f);

    EXPECT_EQ(CrashPieceParams.gravity, 0.03f);
    EXPECT_EQ(CrashPieceParams.lifeBase, 90);
    ASSERT_NE(stg43::BgTask, nullptr);
    EXPECT_NE(PlayerMotionTbl[stg43::MOTION_SLOT].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[stg43::MOTION_SLOT].nodeCount, stg43::MOTION_NODES);

    ASSERT_NE(Stage43ObjSetManTask, nullptr);
    EXPECT_EQ(Children(Stage43ObjSetManTask), 2);
    ASSERT_NE(Cart(0), nullptr);
    ASSERT_NE(Cart(1), nullptr);
    EXPECT_EQ(Cart(0)->exec, PathCartExec);
    EXPECT_EQ(PathCartRail(Cart(1)), Stage43CartRails[1]);
    // Waiting at its rail's start (the stand-in rail of cart 0 runs from (4425.5, 3192, -1000)).
    const KZS_VECTOR c0 = Cart(0)->data1->pos;
    EXPECT_NEAR(std::hypot(c0.x - 4425.5f, c0.z + 1000.0f), 15.0f, 0.1f); // halfway to the point 30 ahead
    EXPECT_NEAR(c0.y, 3192.0f, 1e-3f);

    // One released: none comes back while the other lives; both released: both come back.
    TaskRelease(Cart(1));
    Frame();
    EXPECT_EQ(Children(Stage43ObjSetManTask), 1);
    TaskRelease(Cart(0));
    Frame();
    EXPECT_EQ(Children(Stage43ObjSetManTask), 2);
    // The manager gone: the stage's exec makes a new one.
    TaskRelease(Stage43ObjSetManTask);
    EXPECT_EQ(Stage43ObjSetManTask, nullptr);
    Frame();
    Frame();
    ASSERT_NE(Stage43ObjSetManTask, nullptr);
    EXPECT_EQ(Children(Stage43ObjSetManTask), 2);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(stg43::BgTask, nullptr);
    EXPECT_EQ(PlayerMotionTbl[stg43::MOTION_SLOT].motion, nullptr);
    EXPECT_EQ(CrashPieceParams.gravity, 0.03f); // kept after the stage
    EXPECT_EQ(CrashPieceParams.drag, 0.99f);
    CrashPieceParams = {0.989f, 0.089f, 160, 55.0f};
}

// The ride: player 1 placed on cart 0 at the start of a straight rail of 2000 is pulled into the
// seat for 65 frames (bars closed, request 9), the cart runs at 3.5 to 13 per frame, a speed zone
// of 20 on the way lifts it to 13 and no higher, a drill marker sends a drill after its delay,
// and at the end the cart stops and lets the player go standing after the pause.
TEST_F(Stage43Scenario, CartRideStopsAndReleases) {
    static TestRail rail({0.0f, 0.0f, 0.0f}, 21);
    static TestRail far({3000.0f, 0.0f, 0.0f}, 3);
    Stage43CartRails[0] = &rail.data;
    Stage43CartRails[1] = &far.data;
    stage.setObjects = {{0, {1, 0, 0}, {0.0f, 0.0f, 1000.0f}, {300.0f, 0.0f, 20.0f}, "DRILLCOL"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, 300.0f}, {120.0f, 30.0f, 0.0f}, "DRILLCOL"},
                        {0, {0, 0, 0}, {100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, "GATE"}};
    Play({0.0f, 12.0f, 15.0f});
    Task* cart = Cart(0);
    ASSERT_NE(cart, nullptr);
    PathCartWork* w = PathCartWorkOf(cart);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(cart->data1->pos.z, 15.0f, 1e-3f);

    // Boarding: it starts once the player stands on it.
    ASSERT_GE(Until(60, [&] { return cart->data1->action == CART_FORWARD; }), 0);
    const f32 z0 = cart->data1->pos.z;
    for (int i = 0; i < 64; i++) {
        EXPECT_FALSE(cart->data1->byte3 & 1) << i;
        Frame();
    }
    ASSERT_GE(Until(3, [&] { return (cart->data1->byte3 & 1) != 0; }), 0);
    EXPECT_NEAR(cart->data1->pos.z, z0, 1e-3f); // it did not move while boarding
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    EXPECT_GE(w->rideTimer, CART_BOARDING_FRAMES);
    Task* gate = Placed(stg43::TYPE_GATE);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->data1->action, 1);

    // Running: 3.5 to 13; the zone pulls the speed to 13 and no higher; the drill marker sends one.
    f32 top = 0.0f;
    bool drill = false;
    Frame(); // the first run step
    const int ran = Until(800, [&] {
        EXPECT_GE(w->speed, CART_SPEED_MIN);
        EXPECT_LE(w->speed, CART_SPEED_MAX);
        top = std::fmax(top, w->speed);
        if (cart->child) drill = true;
        if (cart->data1->byte3 & 1) {
            // The rider is held in the seat (seen at most one frame's run behind).
            EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, cart->data1->pos.z, w->speed + 1.0f);
        }
        return cart->data1->action == CART_STOPPED;
    });
    ASSERT_GE(ran, 0);
    EXPECT_EQ(top, CART_SPEED_MAX);
    EXPECT_TRUE(drill);
    EXPECT_GT(cart->data1->pos.z, 1950.0f);
    EXPECT_EQ(CartActiveTbl[0], 1); // still riding through the pause

    // The pause: 65 down to -1, then the player goes, standing.
    ASSERT_GE(Until(80, [&] { return !(cart->data1->byte3 & 1); }), 60);
    EXPECT_EQ(w->cooldown, CART_COOLDOWN);
    Frame();
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_STAND);
    EXPECT_EQ(cart->data1->action, CART_STOPPED);
    EXPECT_EQ(CartActiveTbl[0], 0); // what the gates show
}

// The drill: it comes out after its marker's delay with six plates; two plate hits in one frame
// break one plate; with 5 plates broken its top speed is 10 instead of 16.
TEST_F(Stage43Scenario, DrillPlatesAndTopSpeed) {
    static TestRail rail({0.0f, 0.0f, 0.0f}, 41);
    static TestRail far({3000.0f, 0.0f, 0.0f}, 3);
    Stage43CartRails[0] = &rail.data;
    Stage43CartRails[1] = &far.data;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 100.0f}, {200.0f, 90.0f, 0.0f}, "DRILLCOL"}};
    Play({0.0f, 12.0f, 15.0f});
    Task* cart = Cart(0);
    ASSERT_NE(cart, nullptr);
    ASSERT_GE(Until(200, [&] { return cart->child != nullptr; }), 0);
    Task* drill = cart->child;
    EXPECT_EQ(drill->data1->timer, 89); // its first count ran in the frame it was sent
    EXPECT_EQ(Children(drill), 0);
    ASSERT_GE(Until(91, [&] { return Children(drill) == DRILL_PLATES; }), 88);
    PathCartWork* w = PathCartWorkOf(drill);
    ASSERT_NE(w, nullptr);

    // Two hits in one frame: one plate breaks.
    Frame();
    w->hitTimer = 0;
    drill->child->data1->status |= 0x4;
    drill->child->next->data1->status |= 0x4;
    Frame();
    s32 bits = 0;
    for (s32 i = 0; i < DRILL_PLATES; i++) bits += (drill->data1->index >> i) & 1;
    EXPECT_EQ(bits, 1);
    Frame(); // the broken plate is gone
    EXPECT_EQ(Children(drill), DRILL_PLATES - 1);

    // Top speed by broken plates (no hit recovery running, nothing changed this frame).
    const struct {
        u8 mask;
        f32 top;
    } cases[] = {{0x0F, 16.0f}, {0x1F, 10.0f}, {0x3F, 10.0f}};
    for (const auto& c : cases) {
        drill->data1->index = drill->data1->byte3 = c.mask;
        w->broken = 0;
        for (s32 i = 0; i < DRILL_PLATES; i++) w->broken += (c.mask >> i) & 1;
        w->hitTimer = 0;
        w->speed = 40.0f;
        DrillExec(drill);
        EXPECT_EQ(w->speed, c.top) << (int)c.mask;
    }
}

// The second cart at its rail's end throws the player in the long jump: from about
// (3548, -1301, 28650) with gravity 0.08 the arc rises about 332, falls about 601 and lasts about
// 213 frames; at T + 1 the player gets (vx, vy - g (T + 1), vz) and lands on the platform at the
// landing point, standing.
TEST_F(Stage43Scenario, SecondCartLongJump) {
    static TestRail unused({-3000.0f, 0.0f, 0.0f}, 3);
    static TestRail rail({3548.0f, -1306.0f, 28450.0f}, 3); // ends at (3548, -1306, 28650)
    Stage43CartRails[0] = &unused.data;
    Stage43CartRails[1] = &rail.data;
    stage.setObjects = {{0, {0, 0, 0}, {3550.0f, -1570.0f, 29690.0f}, {0.0f, 0.0f, 0.0f}, "STAGE"}};
    Play({3548.0f, -1294.0f, 28465.0f});
    Task* cart = Cart(1);
    ASSERT_NE(cart, nullptr);
    ASSERT_GE(Until(400, [&] { return cart->data1->action == CART_LAUNCHED; }), 0);
    Task* jump = TaskFindByName("ObjectZivJump");
    ASSERT_NE(jump, nullptr);
    const KZS_VECTOR s = jump->data1->pos;
    EXPECT_NEAR(s.x, 3548.0f, 2.0f);
    EXPECT_NEAR(s.y, -1301.0f, 12.0f);
    EXPECT_NEAR(s.z, 28650.0f, 30.0f);
    // Its first step computes the arc from the player's gravity, here 0.08.
    ASSERT_EQ(ZivJumpWorkOf(jump), nullptr);
    PlayerWorkTbl[0]->phys.gravity = 0.08f;
    ObjectZivJump(jump);
    const ZivJumpWork* w = ZivJumpWorkOf(jump);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(jump->exec, ZivJumpFlight);
    // The arc by hand: peak 20 + 0.3 x distance above the start, T = rise + fall frames.
    const f32 dx = 3550.0f - s.x, dz = 29690.0f - s.z;
    const f32 peak = s.y + 20.0f + 0.3f * std::sqrt(dx * dx + dz * dz);
    const f32 t1 = std::sqrt(2.0f * (peak - s.y) / 0.08f), t2 = std::sqrt(2.0f * (peak + 1570.0f) / 0.08f);
    EXPECT_NEAR(peak - s.y, 332.0f, 10.0f);
    EXPECT_NEAR(peak + 1570.0f, 601.0f, 15.0f);
    EXPECT_EQ(w->total, (s32)(t1 + t2));
    EXPECT_NEAR((f32)w->total, 213.0f, 3.0f);
    EXPECT_EQ(jump->data1->action, 2);
    Frame();
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE); // request 9 taken

    f32 high = -1e9f;
    KZS_VECTOR last{};
    while (jump->data1->action == 2 && w->frame <= w->total) {
        Frame();
        last = PlayerData1Tbl[0]->pos;
        high = std::fmax(high, last.y);
    }
    EXPECT_NEAR(high - s.y, 332.0f, 12.0f);
    // The last place set is next to the landing point; the frame after, the velocity.
    Frame();
    EXPECT_EQ(jump->data1->action, 0);
    EXPECT_NEAR(last.z, 29690.0f, 10.0f);
    EXPECT_NEAR(last.y, -1570.0f, 15.0f);
    const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
    EXPECT_NEAR(v.z, dz / (t1 + t2), 0.05f);
    EXPECT_LT(v.y, -8.0f);
    ASSERT_GE(Until(60, [] { return (PlayerData1Tbl[0]->status & PLST_GROUND) && PlayerData1Tbl[0]->action == PLACT_STAND; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, -1570.0f, 2.0f);
    EXPECT_EQ(TaskFindByName("ObjectZivJump"), nullptr);
}

} // namespace
