// Stage 43, the space structures: its module through the program's own path (direct start,
// game-mode machine, stage frame loop), the path carts on test rails with their markers and
// drills, the long jump of the second cart, and the stage's turret, targets, cannons, meteors and
// gates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <map>
#include <vector>

#include "src/Enemy/Laser/e_laser.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/pad.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_motion.h"
#include "src/player_request.h"
#include "src/player_file.h"
#include "src/set.h"
#include "src/sound.h"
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
#include "src/vibration.h"
#include "platform/system.h"
#include "tests/support/colli_inject.h"
#include "tests/support/demo_data.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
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
        if (r.create) {
            EXPECT_EQ(Stage43Objects.entries[r.type].create, r.create) << r.name;
        }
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
    // The sound table is the data module's parameters (its effects heard up to 1500 away).
    ASSERT_NE(SeTable->tables[5], nullptr);
    ASSERT_EQ(SeTable->tables[5]->count, 19);
    for (s32 i : {0, 18}) {
        EXPECT_EQ(SeTable->tables[5]->entries[i].cue, i);
        EXPECT_EQ(SeTable->tables[5]->entries[i].audibleDistance, 1500);
    }
    // The rails are the data module's (94 and 99 points of form 1).
    const auto* rails = static_cast<const PathData*>(GetDataExport("pathlist_stg43_rail"));
    ASSERT_NE(rails, nullptr);
    for (s32 i = 0; i < 2; i++) {
        EXPECT_EQ(Stage43CartRails[i]->points, rails[i].points) << i;
        EXPECT_EQ(Stage43CartRails[i]->count, i == 0 ? 94 : 99) << i;
        EXPECT_EQ(Stage43CartRails[i]->form, 1) << i;
    }
    // Waiting at its rail's start (cart 0's rail runs from (4425.5, 3192, -1000)).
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
// and at the end the cart stops and lets the player go standing after the pause. The drill
// marker's delay of -5 counts as 0, said once.
TEST_F(Stage43Scenario, CartRideStopsAndReleases) {
    static TestRail rail({0.0f, 0.0f, 0.0f}, 21);
    static TestRail far({3000.0f, 0.0f, 0.0f}, 3);
    Stage43CartRails[0] = &rail.data;
    Stage43CartRails[1] = &far.data;
    stage.setObjects = {{0, {1, 0, 0}, {0.0f, 0.0f, 1000.0f}, {300.0f, 0.0f, 20.0f}, "DRILLCOL"},
                        {0, {0, 0, 0}, {0.0f, 0.0f, 300.0f}, {120.0f, -5.0f, 0.0f}, "DRILLCOL"},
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
    plat::DebugCaptureStart();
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
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "DRILLCOL: delay -5 below 0 taken as 0"), 1u);
    ASSERT_NE(cart->child, nullptr);
    EXPECT_EQ(cart->child->data1->timer, 0);
    EXPECT_EQ(Children(cart->child), DRILL_PLATES); // sent at once, it still carries its plates
    EXPECT_GT(cart->data1->pos.z, 1950.0f);
    EXPECT_EQ(CartActiveTbl[0], 1); // still riding through the pause

    // The pause: 65 down to -1, then the player goes, standing.
    ASSERT_GE(Until(80, [&] { return !(cart->data1->byte3 & 1); }), 60);
    EXPECT_EQ(w->cooldown, CART_COOLDOWN);
    Frame();
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_STAND);
    EXPECT_EQ(cart->data1->action, CART_STOPPED);
    EXPECT_EQ(CartActiveTbl[0], 0); // what the gates show

    // As if back at the start: while the player stands on it the cool-down holds at 120; stepping
    // off and on again within 120 frames does not start it.
    cart->data1->action = CART_WAITING;
    ASSERT_GE(Until(20, [&] { return PlayerStandsOn(0, cart) != 0; }), 0);
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(cart->data1->action, CART_WAITING);
    EXPECT_EQ(w->cooldown, CART_COOLDOWN);
    const KZS_VECTOR on = PlayerData1Tbl[0]->pos;
    for (int f = 0; f < 50; f++) {
        PlayerSetPosition(0, on.x + 300.0f, -20.0f, on.z);
        Frame();
    }
    EXPECT_EQ(w->cooldown, CART_COOLDOWN - 50);
    PlayerSetPosition(0, on.x, on.y + 2.0f, on.z);
    ASSERT_GE(Until(20, [&] { return PlayerStandsOn(0, cart) != 0; }), 0);
    Frame();
    EXPECT_EQ(cart->data1->action, CART_WAITING);
    EXPECT_EQ(w->cooldown, CART_COOLDOWN);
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

    // A drill whose record cannot be had goes at once instead of running without it.
    Task* lost = TaskSpawnChild(TASK_DATA1, DrillExec, cart);
    ASSERT_NE(lost, nullptr);
    PathCartRailSet(lost, &rail.data);
    // A cart over its marker asks for a drill every frame: the failure is said once.
    plat::DebugCaptureStart();
    for (int k = 0; k < 2; k++) {
        MemoryProbe probe;
        probe.failAfter(0);
        EXPECT_EQ(DrillInit(lost, 0, 0.0f, 5.0f), 0);
    }
    EXPECT_LE(Occurrences(plat::DebugCaptureTake(), "drill: no memory for its record"), 1u);
    EXPECT_EQ(lost->exec, TaskRelease);
    Frame();
    EXPECT_EQ(Children(cart), 1);

    // The cart and the drill draw the data module's models (the writers' boxes of 34 vertices,
    // the glow a sprite of 10, the plates discs of 70): the cart's body, glow and two bars; the
    // drill's body, hub and each plate not broken off.
    GpuFixture harness;
    drill->data1->timer = 0;
    drill->data1->index = 0x0F;
    const struct {
        Task* task;
        void (*draw)(Task*);
        std::map<uint32_t, int> draws;
    } looks[] = {{cart, PathCartDisplay, {{34, 3}, {10, 1}}}, {drill, DrillDisplay, {{34, 2}, {70, 2}}}};
    for (const auto& l : looks) {
        const KZS_VECTOR at = l.task->data1->pos;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -at.x, -at.y, -at.z - 400.0f);
        const size_t before = harness.gpu.draws.size();
        l.draw(l.task);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), l.draws) << (l.task == cart ? "cart" : "drill");
    }
    // The cart's glow is drawn with the fog switched off, and the fog is switched on after it.
    KzFogEnable = 0;
    PathCartDisplay(cart);
    EXPECT_EQ(KzFogEnable, 1);
}

// Leaving the stage mid-ride: the rider is stood (action 0) unless it holds a special-move pose
// alone (action 54 while FrozenPlayer names it), and slot 86 is emptied only while it holds the
// stage's motion.
TEST_F(Stage43Scenario, LeavingMidRide) {
    static TestRail rail({0.0f, 0.0f, 0.0f}, 21);
    static TestRail far({3000.0f, 0.0f, 0.0f}, 3);
    Stage43CartRails[0] = &rail.data;
    Stage43CartRails[1] = &far.data;
    Play({0.0f, 12.0f, 15.0f});
    Task* cart = Cart(0);
    ASSERT_NE(cart, nullptr);
    ASSERT_GE(Until(120, [&] { return (cart->data1->byte3 & 1) != 0; }), 0);
    ASSERT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    KZS_MOTION* mine = PlayerMotionTbl[stg43::MOTION_SLOT].motion;
    ASSERT_NE(mine, nullptr);
    const struct {
        u8 action;
        s8 frozen;
        u8 after;
    } cases[] = {{PLACT_POSE, 0, PLACT_STAND}, {54, 1, 54}, {54, 2, PLACT_STAND}, {54, 0, PLACT_STAND}};
    for (const auto& c : cases) {
        PlayerData1Tbl[0]->action = c.action;
        FrozenPlayer = c.frozen;
        Stage43MotionsRelease();
        EXPECT_EQ(PlayerData1Tbl[0]->action, c.after) << (int)c.action << " " << (int)c.frozen;
    }
    FrozenPlayer = 0;
    EXPECT_EQ(PlayerMotionTbl[stg43::MOTION_SLOT].motion, nullptr);
    // A slot holding another motion is left alone.
    KZS_MOTION other = {nullptr, 1, 0, 0};
    PlayerMotionTbl[stg43::MOTION_SLOT].motion = &other;
    Stage43MotionsRelease();
    EXPECT_EQ(PlayerMotionTbl[stg43::MOTION_SLOT].motion, &other);
    PlayerMotionTbl[stg43::MOTION_SLOT].motion = mine;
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

// A start far from the landing (a damaged rail's end) gives an arc of more frames than any integer
// holds: the rise, the fall and the total are each capped at a million.
TEST_F(Stage43Scenario, FarStartCapsTheArcsFrameCounts) {
    Play({0.0f, -20.0f, 0.0f});
    const struct {
        KZS_VECTOR at;
        s32 rise, fall;
    } cases[] = {
        {{0.0f, -15.0f, 1.0e30f}, 1000000, 1000000}, // far along: both halves beyond
        {{0.0f, 1.0e30f, 0.0f}, 0, 1000000},         // far above: no rise, the fall beyond
    };
    for (const auto& c : cases) {
        Task* jump = ZivJumpCreate(&c.at);
        ASSERT_NE(jump, nullptr);
        ObjectZivJump(jump);
        const ZivJumpWork* w = ZivJumpWorkOf(jump);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->rise, c.rise) << c.at.y;
        EXPECT_EQ(w->fall, c.fall) << c.at.y;
        EXPECT_EQ(w->total, 1000000) << c.at.y;
        TaskRelease(jump);
    }
}

// A miss during the long jump retires it; its destructor gives the player back its control.
TEST_F(Stage43Scenario, JumpEndsOnAMiss) {
    Play({0.0f, -20.0f, 0.0f});
    const KZS_VECTOR at = {0.0f, -15.0f, 0.0f};
    Task* jump = ZivJumpCreate(&at);
    ASSERT_NE(jump, nullptr);
    Frame();
    Frame();
    ASSERT_EQ(jump->data1->action, 2);
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    Frame();
    EXPECT_EQ(jump->exec, TaskRelease);
    PlayerWorkTbl[0]->status &= (u16)~PLWS_MISSED;
    Frame();
    EXPECT_EQ(TaskFindByName("ObjectZivJump"), nullptr);
    Frame();
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_STAND); // request 15 from the destructor
}

// A rail whose first points lie at no place on x (a damaged data-module rail): the cart waiting
// at its start takes a defined heading (the 16-bit angle 0 of no number) and stays.
TEST_F(Stage43Scenario, ACartOnARailAtNoPlaceTakesADefinedHeading) {
    static TestRail rail({0.0f, 0.0f, 0.0f}, 21);
    static TestRail far({3000.0f, 0.0f, 0.0f}, 3);
    rail.points[0].pos.x = rail.points[1].pos.x = std::numeric_limits<f32>::quiet_NaN();
    Stage43CartRails[0] = &rail.data;
    Stage43CartRails[1] = &far.data;
    Play({0.0f, 12.0f, 600.0f});
    Task* cart = Cart(0);
    ASSERT_NE(cart, nullptr);
    for (int f = 0; f < 3; f++) {
        Frame();
        ASSERT_EQ(Cart(0), cart);
        EXPECT_EQ(cart->data1->ang[1] & 0xFFFF, 0) << f;
    }
}

// A rail walk may give angles past a 16-bit angle (a point's angle plus a wrapped step): the cart
// takes half the turn between its two places as a 16-bit angle, whatever their gap.
s32 g_railAngles[2][2];
s32 g_railCall;
s32 FixedAngles(const PathData*, KZS_VECTOR* point, s32*, f32*, f32 d, KZS_VECTOR*, s32* angle1, s32* angle2) {
    *point = {d, 0.0f, 0.0f};
    const s32* a = g_railAngles[g_railCall++ & 1];
    *angle1 = a[0];
    *angle2 = a[1];
    return 0;
}

TEST(Stage43RailPlace, HalvesAnyGapBetweenTheWalksAngles) {
    const struct {
        s32 a, b, half; // the walk's angles at the cart and 30 ahead; the angle taken
    } cases[] = {{100, 300, 200}, {35536, -35536, 65536}, {-65536, 65534, -65537}, {300, 100, 200}};
    for (const auto& c : cases) {
        TaskData1 d = {};
        g_railAngles[0][0] = g_railAngles[0][1] = c.a;
        g_railAngles[1][0] = g_railAngles[1][1] = c.b;
        g_railCall = 0;
        s32 segment = 0;
        f32 fraction = 0.0f;
        RailPlace(&d, nullptr, FixedAngles, &segment, &fraction, 0.0f, 30.0f, false, nullptr);
        EXPECT_EQ(d.ang[0], c.half) << c.a << " " << c.b;
        EXPECT_EQ(d.ang[2], c.half) << c.a << " " << c.b;
    }
}

// The background's texture scroll and pulse: offsets wrap at 512 on the 16-bit product and the
// pulse runs from 0xFF101010 to white once in 128 frames.
TEST(Stage43Background, ScrollAndPulse) {
    const struct {
        u32 speed;
        s32 frame;
        s32 offset;
    } scroll[] = {{1, 15, 13}, {3, 1000, 40}, {1, 1873, 19}, {0x10001, 15, 13}, {0, 500, 0}};
    for (const auto& c : scroll) EXPECT_EQ(Stage43UvOffset(c.speed, c.frame), c.offset) << c.speed << " " << c.frame;
    EXPECT_EQ(Stage43PulseColour(32), 0xFFFFFFFFu);
    EXPECT_EQ(Stage43PulseColour(96), 0xFF101010u);
    EXPECT_EQ(Stage43PulseColour(32 + 128), 0xFFFFFFFFu);
}

// A data module without the scroll table and the scrolled land (the demo set's): the background
// goes on without them and says so once, not every frame.
TEST(Stage43Background, MissingScrollDataIsSaidOnce) {
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", DemoDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    plat::DebugCaptureStart();
    for (int f = 0; f < 3; f++) {
        Stage43BgExec(nullptr);
        Stage43BgDisplay(nullptr);
    }
    const std::string log = plat::DebugCaptureTake();
    DataLibraryUnload();
    for (const char* name : {"\"uvcinfo_stg43\"", "\"uvcCount_stg43\"", "\"objLandTable0043_uv\""})
        EXPECT_EQ(Occurrences(log, name), 1u) << name;
}

// Without their texture lists of the data module the turret, both looks of the lock-on target and
// of the indicator, and the cannon whole and broken draw nothing, whatever list an earlier display
// left current (they drew with that list).
TEST_F(Stage43Scenario, TurretTargetsIndicatorsAndCannonWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg43_vulcan",     "texlist_stg43_lockon0",     "texlist_stg43_lockon1",
                               "texlist_stg43_indicator0", "texlist_stg43_indicator1", "texlist_stg43_lazer",
                               "texlist_stg43_lazer_broken"};
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 200.0f}, {0, 0, 0}, "VULCAN"},
                        {0, {0, 0, 0x1000}, {100.0f, 50.0f, 100.0f}, {20.0f, 0.0f, 0.0f}, "LOCKON"},
                        {0, {0, 0, 0x1000}, {-100.0f, 50.0f, 100.0f}, {20.0f, 1.0f, 0.0f}, "LOCKON"},
                        {0, {0, 0, 0}, {50.0f, -20.0f, 150.0f}, {0.0f, 0, 0}, "INDCTR"},
                        {0, {0, 0, 0}, {-50.0f, -20.0f, 150.0f}, {1.0f, 0, 0}, "INDCTR"},
                        {0, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {0, 0, 0}, "LAZER"}};
    Play({0.0f, -20.0f, 0.0f});
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    struct Case {
        u16 type;
        s32 n;
        bool destroyed;
    };
    const Case cases[] = {{stg43::TYPE_VULCAN, 0, false}, {stg43::TYPE_LOCKON, 0, false},
                          {stg43::TYPE_LOCKON, 1, false}, {stg43::TYPE_INDCTR, 0, false},
                          {stg43::TYPE_INDCTR, 1, false}, {stg43::TYPE_LAZER, 0, false},
                          {stg43::TYPE_LAZER, 0, true}};
    for (const Case& c : cases) {
        Task* t = Placed(c.type, c.n);
        ASSERT_NE(t, nullptr) << c.type << " " << c.n;
        ASSERT_NE(t->disp, nullptr) << c.type;
        if (c.destroyed) t->data1->action = LAZER_DESTROYED;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        EXPECT_EQ(harness.gpu.draws.size(), before) << c.type << " " << c.n << (c.destroyed ? " broken" : "");
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.type << " " << c.n;
    }
}

// The turret: attacks in consecutive frames count once (two-frame cool-down), the fourth hit
// breaks it for 20 points and spends its SET entry; the lock-on targets bob unless the low 12
// bits of their Z angle are 0, and fall apart for 20 points when their parts are hit.
TEST_F(Stage43Scenario, TurretAndTargets) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 200.0f}, {0, 0, 0}, "VULCAN"},
                        {0, {0, 0, 0x1000}, {100.0f, 50.0f, 100.0f}, {20.0f, 0.99f, 0.0f}, "LOCKON"},
                        {0, {0, 0, 0x0100}, {-100.0f, 50.0f, 100.0f}, {20.0f, 1.0f, 0.0f}, "LOCKON"}};
    Play({0.0f, -20.0f, 0.0f});
    Task* turret = Placed(stg43::TYPE_VULCAN);
    ASSERT_NE(turret, nullptr);
    ASSERT_EQ(turret->exec, VulcanExec);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* attack = ColliTestObject(1, &ball, 1, {0.0f, 0.0f, 180.0f});
    ASSERT_NE(attack, nullptr);
    // Hits in frames 1, 2 and 3 count in 1 and 3; then one more hit after a gap, one for the fourth.
    const bool hitIn[] = {true, true, true, false, false, true, false, false, true};
    const s32 counted[] = {1, 1, 2, 2, 2, 3, 3, 3, 4};
    const s32 score = Score;
    for (size_t f = 0; f + 1 < sizeof(hitIn); f++) {
        if (hitIn[f]) {
            ASSERT_EQ(ColliInjectHit(turret, 0, attack, 0), 1);
        }
        Frame();
        EXPECT_EQ(turret->data1->timer, counted[f]) << f;
    }
    EXPECT_EQ(Score, score);
    EXPECT_GT(VulcanWorkOf(turret)->flash, 0.0f);
    ASSERT_EQ(ColliInjectHit(turret, 0, attack, 0), 1);
    Frame();
    EXPECT_EQ(Score - score, VULCAN_POINTS);
    TaskRelease(attack);
    Frame();
    EXPECT_EQ(Placed(stg43::TYPE_VULCAN), nullptr);

    // Targets: the one with Z angle 0x1000 keeps still; the other bobs by up to 20.
    Task* still = Placed(stg43::TYPE_LOCKON, 0);
    Task* bobbing = Placed(stg43::TYPE_LOCKON, 1);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(bobbing, nullptr);
    EXPECT_EQ(Children(still), 1);   // scale Y 0.99: one part
    EXPECT_EQ(Children(bobbing), 2); // scale Y 1: two parts
    f32 moved = 0.0f;
    for (int f = 0; f < 40; f++) {
        Frame();
        EXPECT_EQ(still->data1->scale.z, 0.0f);
        moved = std::fmax(moved, std::fabs(bobbing->data1->scale.z));
        EXPECT_LE(std::fabs(bobbing->data1->scale.z), 20.0f);
    }
    EXPECT_GT(moved, 1.0f);
    // One part hit: the target stays; both: it falls apart once.
    const s32 before = Score;
    bobbing->child->data1->status |= 0x4;
    Frame();
    Frame();
    EXPECT_EQ(Children(bobbing), 1);
    EXPECT_EQ(Score, before);
    bobbing->child->data1->status |= 0x4;
    ASSERT_GE(Until(5, [&] { return Score != before; }), 0);
    EXPECT_EQ(Score - before, LOCKON_POINTS);
    Frame();
    EXPECT_EQ(Placed(stg43::TYPE_LOCKON, 1), nullptr);
    EXPECT_EQ(Score - before, LOCKON_POINTS);
}

// The turret's recoil moves only its drawing: its 56-byte record, the carry record that the player
// core reads from the land owner under a player (a player may stand on the turret), stays clear
// through the hits, and a player carried by it is not moved or turned.
TEST_F(Stage43Scenario, TurretRecoilCarriesNoRider) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 200.0f}, {0, 0, 0}, "VULCAN"}};
    Play({0.0f, -20.0f, 0.0f});
    Task* turret = Placed(stg43::TYPE_VULCAN);
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(turret->work56, nullptr);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* attack = ColliTestObject(1, &ball, 1, {0.0f, 0.0f, 180.0f});
    ASSERT_NE(attack, nullptr);
    const u8 clear[sizeof(TaskWork56)] = {};
    for (int f = 0; f < 8; f++) {
        if (f == 0 || f == 3) {
            ASSERT_EQ(ColliInjectHit(turret, 0, attack, 0), 1);
        }
        Frame();
        ASSERT_EQ(std::memcmp(turret->work56, clear, sizeof clear), 0) << f;
    }
    EXPECT_EQ(turret->data1->timer, 2);
    EXPECT_GT(VulcanWorkOf(turret)->flash, 0.0f);
    // The player core's carry step with the turret as the floor's owner.
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_TRUE(pw && p);
    pw->carrier = turret;
    LandSphereQuery q{};
    q.pos = p->pos;
    const KZS_VECTOR lift = {0.0f, 0.0f, 0.0f};
    const s32 heading = p->ang[1];
    EXPECT_EQ(PlayerFloorCarry(pw, p, &q, &lift), 0);
    EXPECT_EQ(q.pos.y, p->pos.y);
    EXPECT_EQ(p->ang[1], heading);
    pw->carrier = nullptr;
    TaskRelease(attack);
}

// The laser cannon: with scale Y 0 it leaves its wait at once and charges; one hit on its part
// destroys it for 20 points, once; culled and placed again it comes back destroyed.
TEST_F(Stage43Scenario, LaserCannon) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {10.0f, 0.0f, 0.0f}, "LAZER"}};
    Play({0.0f, -20.0f, 0.0f});
    Task* cannon = Placed(stg43::TYPE_LAZER);
    ASSERT_NE(cannon, nullptr);
    ASSERT_EQ(cannon->exec, Stage43LazerExec);
    // Placed in a frame that already ran it once: no longer waiting.
    EXPECT_NE(cannon->data1->action, LAZER_WAIT);
    // The cycle comes round to firing: charge, hold 10, cool.
    ASSERT_GE(Until(40, [&] { return cannon->data1->action == LAZER_COOL; }), 0);
    EXPECT_EQ(Stage43LazerGauge(cannon), 10.0f);
    ASSERT_NE(cannon->child, nullptr);
    const s32 score = Score;
    cannon->child->data1->status |= 0x4;
    Frame();
    Frame();
    EXPECT_EQ(cannon->data1->action, LAZER_DESTROYED);
    EXPECT_EQ(Score - score, LAZER_POINTS);
    // The beam it fired is now its first child; it keeps its own place, not the cannon's.
    Task* beam = cannon->child;
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->exec, EnemyLaserExec);
    Frame();
    EXPECT_GT(beam->data1->pos.y, cannon->data1->pos.y + 40.0f);
    for (int f = 0; f < 4; f++) Frame();
    EXPECT_EQ(Score - score, LAZER_POINTS);
    // Away (culled) and back: destroyed at once, no points.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 3000.0f};
    ASSERT_GE(Until(30, [] { return Placed(stg43::TYPE_LAZER) == nullptr; }), 0);
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
    ASSERT_GE(Until(60, [] { return Placed(stg43::TYPE_LAZER) != nullptr; }), 0);
    cannon = Placed(stg43::TYPE_LAZER);
    EXPECT_EQ(cannon->data1->action, LAZER_DESTROYED);
    EXPECT_EQ(cannon->child, nullptr);
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(Score - score, LAZER_POINTS);
}

// Meteors: an attack held over consecutive frames counts once, one every fourth frame at most;
// METEOBULLET breaks at 4 hits, METEOBULLET2 variant A at 2; running into one breaks it at once.
TEST_F(Stage43Scenario, MeteorHitsAndRunningIntoOne) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 50.0f, 200.0f}, {0, 0, 0}, "METEOBULLET"},
                        {0, {0, 0, 0}, {150.0f, 50.0f, 200.0f}, {1.0f, 0, 0}, "METEOBULLET2"},
                        {0, {0, 0, 0}, {-150.0f, 50.0f, 200.0f}, {0.5f, 0, 0}, "METEOBULLET2"}};
    Play({0.0f, -20.0f, 0.0f});
    Task* rock = Placed(stg43::TYPE_METEOBULLET);
    Task* big = Placed(stg43::TYPE_METEOBULLET2, 0);
    Task* small = Placed(stg43::TYPE_METEOBULLET2, 1);
    ASSERT_TRUE(rock && big && small);
    EXPECT_EQ(MeteoHitsToBreak(rock), 4);
    EXPECT_EQ(MeteoHitsToBreak(big), 2);
    EXPECT_EQ(MeteoHitsToBreak(small), 4);
    // Its variant's model's radius (the data module's model), not the sphere's own 32.
    const auto* bigModel = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg43_meteobullet2_a"));
    ASSERT_NE(bigModel, nullptr);
    EXPECT_EQ(big->data1->colli->shapes[0].a, static_cast<const KZS_CHUNK_MODEL*>(bigModel->model)->radius);
    EXPECT_NE(big->data1->colli->shapes[0].a, 32.0f);
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
    Task* attack = ColliTestObject(1, &ball, 1, {0.0f, 50.0f, 180.0f});
    ASSERT_NE(attack, nullptr);
    const bool hitIn[] = {true, true, true, false, false, false, true, true, false, false, false};
    const s32 counted[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
    for (size_t f = 0; f < sizeof(hitIn); f++) {
        if (hitIn[f]) {
            ASSERT_EQ(ColliInjectHit(rock, 0, attack, 0), 1);
        }
        Frame();
        EXPECT_EQ(rock->data1->index, counted[f]) << f;
    }
    // Variant A: two hits break it for 20 points.
    const s32 score = Score;
    ASSERT_EQ(ColliInjectHit(big, 0, attack, 0), 1);
    for (int f = 0; f < 4; f++) Frame();
    ASSERT_EQ(ColliInjectHit(big, 0, attack, 0), 1);
    Frame();
    EXPECT_EQ(Score - score, METEO_POINTS);
    // A player's body running into the rock: broken at once whatever its count.
    Task* body = ColliTestObject(0, &ball, 1, {0.0f, 50.0f, 190.0f});
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(ColliInjectHit(rock, 0, body, 0), 1);
    Frame();
    EXPECT_EQ(Score - score, 2 * METEO_POINTS);
    TaskRelease(attack);
    TaskRelease(body);
    Frame();
    EXPECT_EQ(Placed(stg43::TYPE_METEOBULLET), nullptr);
    EXPECT_EQ(Placed(stg43::TYPE_METEOBULLET2, 0), nullptr); // only the small one is left
    EXPECT_NE(Placed(stg43::TYPE_METEOBULLET2, 1), nullptr);

    // On the two-player twin, player 2 running into one shakes player 2's pad, not player 1's.
    ASSERT_GE(Until(90, [] { return VibTasks[0] == nullptr && VibTasks[1] == nullptr; }), 0);
    Task* last = Placed(stg43::TYPE_METEOBULLET2, 1);
    Task* second = ColliTestObject(0, &ball, 1, {-150.0f, 50.0f, 190.0f});
    ASSERT_TRUE(last && second);
    Task* const keptTask = PlayerTaskTbl[1];
    const s32 keptMode = TwoPlayerMode, keptPort = PlayerPort[1];
    const u8 keptOn = VibrationOn;
    PlayerTaskTbl[1] = second;
    TwoPlayerMode = 1;
    PlayerPort[1] = 1;
    VibrationOn = 1;
    ASSERT_EQ(ColliInjectHit(last, 0, second, 0), 1);
    last->exec(last);
    const bool shook[2] = {VibTasks[0] != nullptr, VibTasks[1] != nullptr};
    PlayerTaskTbl[1] = keptTask;
    TwoPlayerMode = keptMode;
    PlayerPort[1] = keptPort;
    VibrationOn = keptOn;
    TaskRelease(second);
    EXPECT_FALSE(shook[0]);
    EXPECT_TRUE(shook[1]);
}

// Gates: scale Y exactly 1 belongs to cart 1 and scrolls by -8, others to cart 0 by +8; each
// shows its cart's in-use flag. Bad input: a rail of one point leaves its cart waiting, said once;
// a drill marker's negative delay counts as 0.
TEST_F(Stage43Scenario, GatesAndBadRails) {
    static PathPoint1 onePoint[1] = {{0, 0, 0.0f, {0.0f, 0.0f, 0.0f}}};
    static PathData broken = {1, 1, 0.0f, onePoint, nullptr};
    static TestRail far({3000.0f, 0.0f, 0.0f}, 3);
    Stage43CartRails[0] = &broken;
    Stage43CartRails[1] = &far.data;
    stage.setObjects = {{0, {0, 0, 0}, {100.0f, -20.0f, 100.0f}, {0.0f, 1.0f, 0.0f}, "GATE"},
                        {0, {0, 0, 0}, {-100.0f, -20.0f, 100.0f}, {0.0f, 0.99f, 0.0f}, "GATE"}};
    plat::DebugCaptureStart();
    Play({0.0f, -20.0f, 0.0f});
    for (int f = 0; f < 5; f++) Frame();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "path cart 0: its rail is missing or has fewer than two points"), 1u);
    ASSERT_NE(Cart(0), nullptr);
    EXPECT_EQ(Cart(0)->exec, PathCartInit); // still waiting for a rail
    EXPECT_EQ(Cart(1)->exec, PathCartExec);

    Task* g1 = Placed(stg43::TYPE_GATE, 0);
    Task* g0 = Placed(stg43::TYPE_GATE, 1);
    ASSERT_TRUE(g1 && g0);
    EXPECT_EQ(stg43::GateCart(g1), 1);
    EXPECT_EQ(stg43::GateCart(g0), 0);
    const u32 s1 = g1->userWord, s0 = g0->userWord;
    CartActiveTbl[1] = 1; // as cart 1 leaves it while in use (the gates run before the carts)
    Frame();
    EXPECT_EQ(g1->userWord, s1 - 8u);
    EXPECT_EQ(g0->userWord, s0 + 8u);
    EXPECT_EQ(g1->data1->action, 1);
    EXPECT_EQ(g0->data1->action, 0);
    Frame(); // cart 1 waits: not in use
    EXPECT_EQ(g1->data1->action, 0);

    // A gate draws the data module's gate (the writers' box: six strips of four vertices) and its
    // scrolling sheet, with the idle or the in-use list.
    GpuFixture harness;
    for (const u8 inUse : {0, 1}) {
        g1->data1->action = inUse;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -300.0f);
        const size_t before = harness.gpu.draws.size();
        stg43::GateDisplay(g1);
        const auto counts = harness.VertexCountsSince(before, 1, 400);
        ASSERT_EQ(counts.count(4), 1u) << (int)inUse;
        EXPECT_GE(counts.at(4), 6) << (int)inUse;
        EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(inUse ? "texlist_stg43_gate_inuse" : "texlist_stg43_gate"));
    }
}

} // namespace
