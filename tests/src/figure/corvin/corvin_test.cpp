// The fox on foot: made with its record, motion table, four shapes and look-at task; the body
// squashed only in entry 11 on the ground; the flight through the real frame loop (hover while
// jump is held, the tail spin rate, the sink and the landing); the tail copies' spin, settling and
// wag; the flight acceleration's braking and hover rules; the tail spin and its end; the fox's
// requests; spot checks of the action-motion table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/Kzutil/kzmodel.h"
#include "src/memmgr.h"
#include "src/player_file.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/figure_work.h"
#include "src/pad.h"
#include "src/player_request.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/memory_probe.h"
#include "tests/support/motion_table_check.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

// The fox's record of a player; null unless the player exists and is of base 2.
CorvinWork* CorvinWorkOf(s32 player) {
    return FigureWorkOf<CorvinWork>(player, PLBASE_FOX);
}

// The fox's body: a root (208) with the hands (218, 219) 6 up and 2 ahead (model space: the
// body faces -x).
std::string FoxModelFile() {
    return PlayerModelTreeBytes({{208, 0, 0, 0}, {218, -2, 6, 1}, {219, -2, 6, -1}});
}

class Corvin : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("CORVINMTN.PRS", PlayerMotionFileForTable(CorvinMotionTable, CORVIN_MOTION_COUNT));
        res.Put("CORVINMDL.PRS", FoxModelFile());
    }
    // The synthetic stages make the walker for character 2: the hero's stage is played and
    // player 0 made again as the fox at the hero's place.
    void PlayFox() {
        ASSERT_TRUE(StartAndPlay(12, 0));
        const KZS_VECTOR at = PlayerData1Tbl[0]->pos;
        TaskRelease(PlayerTaskTbl[0]);
        while (Task* bubble = TaskFindByName("ObjectMizuiki"))
            TaskRelease(bubble);
        CreateCorvin(0);
        ASSERT_NE(PlayerTaskTbl[0], nullptr);
        PlayerData1Tbl[0]->pos = at;
        d = PlayerData1Tbl[0];
        cw = CorvinWorkOf(0);
        ASSERT_NE(cw, nullptr);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    }
    void Jump(bool down) { pads.input.SetPadButton(0, plat::PAD_SLOT_A, down); }

    TaskData1* d = nullptr;
    CorvinWork* cw = nullptr;
};

TEST_F(Corvin, MadeWithItsShapesAndLookTask) {
    PlayFox();
    Task* t = PlayerTaskTbl[0];
    EXPECT_STREQ(t->name, "CorvinPibboHaskel");
    EXPECT_EQ(t->dest, CorvinDestroy);
    EXPECT_EQ(t->disp, CorvinDisplay);
    EXPECT_EQ(t->dispExtra, CorvinSilhouetteDraw);
    EXPECT_EQ(cw->head.charId, 2);
    EXPECT_EQ(cw->head.motion.entries, CorvinMotionTable);
    EXPECT_NE(t->child, nullptr); // the look-at task
    ASSERT_EQ(d->colli->shapeCount, 4);
    const ColliShape* s = d->colli->shapes;
    EXPECT_FLOAT_EQ(s[0].a, 4.0f); // every frame on the ground
    EXPECT_FLOAT_EQ(s[0].c, 0.65f);
    EXPECT_EQ(s[3].form, COLLI_FORM_CYLINDER);
    for (int i : {1, 2, 3})
        EXPECT_TRUE(s[i].attr & 0x10) << i;
    EXPECT_FLOAT_EQ(s[0].centre.y, d->pos.y + 4.5f);
    // Without the tail model there are no tail copies.
    EXPECT_EQ(cw->tailA, nullptr);
    EXPECT_EQ(cw->tailB, nullptr);

    TaskRelease(t);
    EXPECT_EQ(cw->texList, nullptr);
    EXPECT_EQ(cw->modelFile, nullptr);
    EXPECT_EQ(cw->motionFile, nullptr);
    CreateCorvin(0);
    ASSERT_NE(PlayerTaskTbl[0], nullptr);
    EXPECT_FLOAT_EQ(PlayerData1Tbl[0]->colli->shapes[0].a, 3.5f); // the physics radius at creation
}

TEST_F(Corvin, BodySquashedOnlyInEntry11OnTheGround) {
    PlayFox();
    EXPECT_NEAR(cw->head.nodePos[0].y, d->pos.y + 6.0f, 1e-3f);
    PlayerRequest(0, 9, 11); // a pose in entry 11
    ASSERT_GE(Until(10, [&] { return cw->head.motion.cur == 11 && cw->head.motion.mode != 2; }), 0);
    Frame();
    EXPECT_EQ(d->action, 18);
    const f32 squashed = cw->head.nodePos[0].y - d->pos.y;
    // The hand (-2, 6, 1) scaled by (0.7, 1.1, 0.8), turned 0x2000 (45 degrees) about z and put
    // 1 down: y = (6.6 - 1.4) x 0.7071 - 1.
    EXPECT_NEAR(squashed, 5.2f * 0.70710678f - 1.0f, 1e-3f);
    // The same entry in the air is drawn unsquashed.
    d->pos.y += 30.0f;
    d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
    Frame();
    EXPECT_EQ(cw->head.motion.cur, 11);
    EXPECT_NEAR(cw->head.nodePos[0].y, d->pos.y + 6.0f, 1e-3f);
}

TEST_F(Corvin, FliesWhileJumpIsHeldAndSinksSlowlyToLand) {
    PlayFox();
    const f32 ground = d->pos.y;
    Jump(true);
    Frame();
    Jump(false);
    EXPECT_EQ(d->action, 6);
    for (int i = 0; i < 8; i++)
        Frame();
    EXPECT_EQ(d->action, 6);
    Jump(true); // pressed again 9 frames later and held
    Frame();
    ASSERT_EQ(d->action, 59);
    EXPECT_TRUE(cw->foxFlags & FOX_FLYING);
    EXPECT_EQ(cw->flightSound, 1);
    const f32 height = d->pos.y;
    EXPECT_GT(height, ground + 5.0f);
    for (int i = 2; i <= 300; i++) {
        Frame();
        ASSERT_EQ(d->action, 59) << i;
        ASSERT_NEAR(d->pos.y, height, 0.01f) << i;
        if (i < 32) {
            EXPECT_EQ(cw->spinRate, 128 * i) << i;
        } else {
            ASSERT_EQ(cw->spinRate, 4096) << i;
        }
    }
    EXPECT_EQ(cw->flightSound, 1);

    Jump(false);
    bool low = false;
    f32 y = d->pos.y;
    for (int i = 0; i < 400 && d->action == 59; i++) {
        Frame();
        // In the air it sinks at most 0.6 a frame; the landing frame puts it onto the ground.
        if (d->action == 59 && !(d->status & (PLST_GROUND | PLST_GROUND2))) {
            EXPECT_LE(y - d->pos.y, 0.6f + 1e-4f) << i;
            if (d->pos.y - ground < 15.0f)
                low = low || cw->head.motion.request == 93 || cw->head.motion.cur == 93;
        }
        y = d->pos.y;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(d->action == 0 || d->action == 1) << (int)d->action;
    EXPECT_NEAR(d->pos.y, ground, 0.01f);
    EXPECT_FALSE(cw->foxFlags & FOX_FLYING);
    EXPECT_EQ(cw->flightSound, 0);
    Frame();
    Frame();
    EXPECT_EQ(cw->spinRate, 0);
}

TEST_F(Corvin, TailsSpinSettleAndWag) {
    PlayFox();
    // Tail copies as the tail model would give them (the synthetic files have no tail model).
    ModelDeform* tails[2];
    for (int i = 0; i < 2; i++) {
        tails[i] = static_cast<ModelDeform*>(MemCallocG(1, sizeof(ModelDeform), "test", i));
        ASSERT_NE(tails[i], nullptr);
        tails[i]->copy = static_cast<KZS_OBJECT*>(MemCallocG(1, sizeof(KZS_OBJECT), "test", 10 + i));
        tails[i]->mode = 6;
        tails[i]->frequency = i == 0 ? 0x3000 : 0xD000;
        tails[i]->speed = 0x700;
    }
    cw->tailA = tails[0];
    cw->tailB = tails[1];
    Jump(true);
    Frame();
    Jump(false);
    Frame();
    Jump(true);
    Frame();
    ASSERT_EQ(d->action, 59);
    EXPECT_EQ(tails[0]->mode, 8);
    EXPECT_EQ(tails[1]->mode, 8);
    // In flight the body shape shrinks and the rotor above and behind the head is on.
    const ColliShape* s = d->colli->shapes;
    EXPECT_FLOAT_EQ(s[0].a, 2.25f);
    EXPECT_FALSE(s[3].attr & 0x10);
    EXPECT_FLOAT_EQ(s[3].centre.y, d->pos.y + 8.25f);
    // Flying ahead with the stick the body pitches, never more than 0x250 in a frame.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    s32 pitch = cw->flightPitch;
    for (int i = 0; i < 40; i++) {
        Frame();
        EXPECT_LE(std::abs((s16)(cw->flightPitch - pitch)), 0x250) << i;
        pitch = cw->flightPitch;
    }
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    EXPECT_NE(cw->flightPitch, 0);
    EXPECT_EQ(cw->spinRate, 4096);
    EXPECT_EQ((u16)tails[0]->copy->ang[0], 0xC000);
    EXPECT_EQ((u16)cw->tailTilt, 0xB000);
    Jump(false);
    ASSERT_GE(Until(200, [&] { return d->action != 59; }), 0);
    // Settling: mode 12 while the spin angle returns to 0, then the wag on the ground.
    EXPECT_EQ(tails[0]->mode, 12);
    int settle = 0;
    while (tails[1]->mode == 12 && settle < 60) {
        Frame();
        settle++;
    }
    EXPECT_EQ(cw->spinAngle, 0);
    EXPECT_LT(settle, 60);
    ASSERT_GE(Until(60, [&] { return d->action == 0 && tails[0]->mode == 7; }), 0);
    // Standing still the steps are redrawn between 448 and 575 as each count runs down.
    for (int i = 0; i < 10; i++) {
        Frame();
        EXPECT_EQ(tails[0]->mode, 7);
        EXPECT_GE(tails[0]->speed, 448);
        EXPECT_LE(tails[0]->speed, 575);
        EXPECT_EQ((u16)tails[0]->copy->ang[0], 0xEE00);
        EXPECT_EQ((u16)tails[1]->copy->ang[0], 0x1200);
    }
}

// The fox with its tail: the tail-root node (223) under the body and the tail model (222), whose
// copies draw as strips of kTailStrip vertices.
constexpr uint32_t kTailStrip = 13;
class CorvinTails : public Corvin {
  protected:
    void Prepare() override {
        gpu = std::make_unique<GpuFixture>();
        Corvin::Prepare();
        PlayerFileEntry body{208}, handA{218}, handB{219}, root{223}, tail{222};
        for (PlayerFileEntry* e : {&body, &handA, &handB, &root})
            e->hasPos = true;
        handA.parent = handB.parent = root.parent = 208;
        handA.pos[0] = handB.pos[0] = -2.0f;
        handA.pos[1] = handB.pos[1] = 6.0f;
        handA.pos[2] = 1.0f;
        handB.pos[2] = -1.0f;
        root.pos[0] = 3.0f;
        root.pos[1] = 4.0f;
        tail.stripLength = kTailStrip;
        res.Put("CORVINMDL.PRS", PlayerModelFileBytes({body, handA, handB, root, tail}));
    }
    void TearDown() override {
        Corvin::TearDown();
        gpu.reset();
    }
    // The tail strips drawn in one frame.
    int TailDraws() {
        gpu->gpu.draws.clear();
        Frame();
        int n = 0;
        for (const auto& draw : gpu->gpu.draws)
            n += draw.vertexCount == kTailStrip;
        return n;
    }
    std::unique_ptr<GpuFixture> gpu;
};

// The tails are drawn from the root node of the body draw under way: the body draws both, and a
// draw that meets no root (the silhouette pass without its model, or a body model lacking the
// node) draws none, where it drew them at the root matrix an earlier draw had left.
TEST_F(CorvinTails, TailsDrawOnlyFromTheRootOfTheirOwnBodyDraw) {
    PlayFox();
    ASSERT_NE(cw->tailA, nullptr);
    ASSERT_NE(cw->tailB, nullptr);
    ASSERT_EQ(PlayerModelTbl[528].model, nullptr); // no silhouette model in these files
    EXPECT_EQ(TailDraws(), 2);
    KZS_OBJECT* const root = PlayerModelTbl[223].model;
    ASSERT_NE(root, nullptr);
    PlayerModelTbl[223].model = nullptr; // the body's node is no longer the tail root
    EXPECT_EQ(TailDraws(), 0);
    PlayerModelTbl[223].model = root;
    EXPECT_EQ(TailDraws(), 2);
}

TEST_F(Corvin, FlightAccelerationBrakesAndHovers) {
    PlayFox();
    PlayerWork* pw = &cw->head;
    const PlayerPhysics& p = pw->phys;
    const f32 floor = pw->probe.floorHeight;
    struct Case {
        f32 height, vy;
        bool hold, noInput;
        f32 ay; // before the drag term
    };
    const f32 g = -p.gravity;
    const Case cases[] = {
        {100.0f, -1.0f, false, false, g},                             // open air, not yet at -2
        {100.0f, -2.5f, false, false, g + 0.5f * 0.1f},               // the -2 limit
        {30.0f, -5.0f, false, false, g + 2.0f * 0.25f + 3.0f * 0.1f}, // braked between 25 and 50
        {10.0f, -1.3f, false, false, g + 1.0f * 0.25f},               // toward 0.3 below 25
        {10.0f, -1.3f, true, false, 0.0f},                            // held: no gravity
        {30.0f, 0.0f, false, true, 0.0f},                             // input off: nothing at all
    };
    cw->flightSound = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.vy << " " << c.hold);
        d->ang[0] = d->ang[2] = 0;
        d->pos.y = floor + c.height;
        pw->spd = {0.0f, c.vy, 0.0f};
        pw->accel = {9.0f, 9.0f, 9.0f};
        PadJumpHeld[0] = c.hold ? 1 : 0;
        d->status = c.noInput ? (u16)(d->status | PLST_NO_INPUT) : (u16)(d->status & ~PLST_NO_INPUT);
        CorvinFlightAccel(d, PlayerTaskTbl[0]->work64, pw);
        const f32 drag = c.noInput ? 0.0f : p.dragY * c.vy;
        EXPECT_NEAR(pw->accel.y, c.ay + drag, 1e-5f);
        EXPECT_NEAR(pw->accel.x, 0.0f, 1e-5f);
    }
    PadJumpHeld[0] = 0;
    d->status &= (u16)~PLST_NO_INPUT;
}

TEST_F(Corvin, TailSpinTurnsTheTipsAndEnds) {
    PlayFox();
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, true); // the action button: offer 60
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    ASSERT_EQ(d->action, 60);
    EXPECT_EQ(cw->head.motion.request, 94);
    EXPECT_TRUE(cw->foxFlags & FOX_SPINNING);
    const ColliShape* s = d->colli->shapes;
    EXPECT_FALSE(s[1].attr & 0x10);
    EXPECT_FALSE(s[2].attr & 0x10);
    // The tips lie 6 to either side and 3 up, half a turn apart.
    const f32 dx = s[1].centre.x - d->pos.x, dz = s[1].centre.z - d->pos.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 6.0f, 1e-3f);
    EXPECT_NEAR(s[1].centre.y, d->pos.y + 3.0f, 1e-3f);
    EXPECT_NEAR(s[1].centre.x + s[2].centre.x, 2.0f * d->pos.x, 1e-3f);
    // Motion 94 plays once (10 frames at 1.0) and the fox stands again.
    ASSERT_GE(Until(30, [&] { return d->action == 0; }), 5);
    EXPECT_FALSE(cw->foxFlags & FOX_SPINNING);
    EXPECT_TRUE(s[1].attr & 0x10);

    // A request 17 during the spin above the jog speed puts the fox on the path run.
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    ASSERT_EQ(d->action, 60);
    cw->head.spd.x = cw->head.phys.jogSpeed + 1.0f;
    PlayerRequest(0, 17, 0);
    Frame();
    EXPECT_EQ(d->action, 1);
    EXPECT_TRUE(d->status & PLST_PATH);
    EXPECT_FALSE(cw->foxFlags & FOX_SPINNING);

    // Without the spin motion the tips are not turned (and nothing is divided by its length):
    // tip A lies square to the heading.
    KZS_MOTION* spin = PlayerMotionTbl[94].motion;
    PlayerMotionTbl[94].motion = nullptr;
    d->action = 60;
    cw->head.motion.frame = 2.5f; // a quarter of the spin: with the motion the tip would lie ahead
    CorvinShapesPlace(d, &cw->head);
    PlayerMotionTbl[94].motion = spin;
    const KZS_VECTOR tip = {cw->tailTipA.x - d->pos.x, 0.0f, cw->tailTipA.z - d->pos.z};
    EXPECT_NEAR(tip.x * kzCos(d->ang[1]) + tip.z * kzSin(d->ang[1]), 0.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt(tip.x * tip.x + tip.z * tip.z), 6.0f, 1e-3f);
    // A motion frame far beyond the spin motion's length (a damaged motion file) gives a turn
    // that no angle holds: the tips are placed all the same, 6 from the body.
    ASSERT_NE(spin, nullptr);
    cw->head.motion.frame = 1.0e9f;
    CorvinShapesPlace(d, &cw->head);
    const KZS_VECTOR far = {cw->tailTipA.x - d->pos.x, 0.0f, cw->tailTipA.z - d->pos.z};
    EXPECT_NEAR(std::sqrt(far.x * far.x + far.z * far.z), 6.0f, 1e-3f);
    d->action = 1;
}

TEST_F(Corvin, RequestsOfTheFox) {
    PlayFox();
    PlayerRequest(0, 30, 0);
    Frame();
    EXPECT_EQ(d->action, 61);
    EXPECT_TRUE(cw->foxFlags & FOX_FLYING);
    EXPECT_TRUE(d->status & 0x400);
    PlayerRequest(0, 29, 0);
    Frame();
    EXPECT_EQ(d->action, 59);
    PlayerRequest(0, PLREQ_STOP, 0);
    Frame();
    EXPECT_EQ(d->action, 0);
    PlayerRequest(0, 9, 118); // one past the table: the stand
    Frame();
    EXPECT_EQ(d->action, 18);
    EXPECT_EQ(cw->head.motion.request, 0);
}

TEST_F(Corvin, FailedAllocationLeavesNoPlayer) {
    PlayFox();
    for (int ok : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(ok);
        TaskRelease(PlayerTaskTbl[0]);
        {
            MemoryProbe probe;
            probe.failAfter(ok); // the task, its three records, then the work record
            CreateCorvin(0);
            EXPECT_EQ(PlayerTaskTbl[0], nullptr);
            EXPECT_EQ(PlayerWorkTbl[0], nullptr);
        }
        CreateCorvin(0);
        ASSERT_NE(PlayerTaskTbl[0], nullptr);
    }
}

TEST(CorvinMotionTable, Entries) {
    ExpectMotionEntries(CorvinMotionTable, {{0, {95, 208, 3, 0, 0, 0.0625f, 0.1f}},
                                            {3, {95, 208, 4, 0, 0, 0.25f, 0.1f}},
                                            {7, {113, 208, 11, 7, 0, 0.25f, 1.4f}},
                                            {10, {97, 208, 10, 10, 0, 0.25f, 1.0f}},
                                            {53, {99, 208, 7, 0, 0, 1.0f, 0.3f}},
                                            {78, {104, 208, 3, 78, 0, 0.125f, 0.2f}},
                                            {91, {91, 208, 4, 92, 0, 0.25f, 0.1f}},
                                            {93, {93, 208, 6, 93, 0, 0.25f, 0.1f}},
                                            {94, {94, 208, 4, 0, 0, 0.125f, 1.0f}},
                                            {106, {106, 208, 3, 66, 0, 0.25f, 0.4f}},
                                            {117, {117, 208, 11, 0, 0, 0.25f, 0.3f}}});
}

} // namespace
