// Hero-type drawing: the installed display routines, the body detail by the distance from the
// camera (seen through the marked node the hook records), the blink of an invulnerable player,
// the rolling body while curled, the silhouette's tilt, frozen-frame rules and deformed head;
// and a player frozen by a time stop that stays enlisted for collision without moving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player_file.h"
#include "src/player_motion.h"
#include "src/playersub.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/task_disp.h"
#include "platform/input.h"
#include "src/task.h"
#include "tests/support/raster.h"
#include "tests/support/stage_session_fixture.h"

namespace {

// Body roots (the body and its lowest detail) that a draw walked.
int g_bodyRoots = 0;
s32 CountBodyRoots(KZS_OBJECT* node) {
    g_bodyRoots += node == PlayerModelTbl[0].model || node == PlayerModelTbl[48].model;
    return 0;
}

// The model that the lowest-detail body's marked node (entry 49) carried when a draw walked it.
void* g_markModel = nullptr;
s32 MarkModel(KZS_OBJECT* node) {
    if (node == PlayerModelTbl[49].model) g_markModel = node->model;
    return 0;
}

class TarvoDisp : public StageSessionTest {
  protected:
    void Prepare() override { pads.input.SetPadConnected(0, true); }
    void TearDown() override {
        if (faked_) std::memcpy(PlayerModelTbl, saved_, sizeof(saved_));
        if (poseSlot_ >= 0) PlayerMotionTbl[poseSlot_].motion = poseKept_;
        TimeStopMask = 0;
        StageSessionTest::TearDown();
    }
    // Three body models, each a root with one child: the child is the node that the hook
    // records as the effect point (nodePos 6) at x = 1, 2 or 3 in front of the root.
    void FakeBodies() {
        std::memcpy(saved_, PlayerModelTbl, sizeof(saved_));
        faked_ = true;
        const s32 roots[3] = {0, 31, 48}, marks[3] = {1, 32, 49};
        for (int i = 0; i < 3; i++) {
            nodes_[i][0] = {};
            nodes_[i][1] = {};
            for (KZS_OBJECT& o : nodes_[i])
                o.scale[0] = o.scale[1] = o.scale[2] = 1.0f;
            nodes_[i][1].pos[0] = (f32)(i + 1);
            nodes_[i][0].child = &nodes_[i][1];
            PlayerModelTbl[roots[i]].model = &nodes_[i][0];
            PlayerModelTbl[marks[i]].model = &nodes_[i][1];
        }
    }
    // Draws the hero at z with the camera at the origin; the x of the recorded node (0: none).
    f32 DrawAt(f32 z) {
        Task* t = PlayerTaskTbl[0];
        TaskData1* d = t->data1;
        d->pos = {0.0f, 0.0f, z};
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        d->ang[1] = 0x8000; // no turn about y
        PlayerWorkTbl[0]->nodePos[6] = {0.0f, 0.0f, 0.0f};
        kzInitMatrixStack();
        TarvoDisplay(t);
        return PlayerWorkTbl[0]->nodePos[6].x;
    }

    // Gives the motion of the hero's entry n a length (the demo files leave some entries out), so
    // that a pose on that entry plays.
    void PoseMotion(s32 n) {
        const PlayerMotionCtrl& c = PlayerWorkTbl[0]->motion;
        ASSERT_NE(c.entries, nullptr);
        poseSlot_ = c.entries[n].motion;
        ASSERT_TRUE(poseSlot_ >= 0 && poseSlot_ < PLAYER_MOTION_MAX);
        poseKept_ = PlayerMotionTbl[poseSlot_].motion;
        if (!poseKept_) PlayerMotionTbl[poseSlot_].motion = &poseMotion_;
    }

  private:
    KZS_MOTION poseMotion_ = {nullptr, 120, 0, 0};
    s32 poseSlot_ = -1;
    KZS_MOTION* poseKept_ = nullptr;
    PlayerModelSlot saved_[PLAYER_MODEL_MAX];
    bool faked_ = false;
    KZS_OBJECT nodes_[3][2];
};

TEST_F(TarvoDisp, DetailByDistanceBlinkAndRollingBody) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    Task* t = PlayerTaskTbl[0];
    EXPECT_EQ(t->disp, TarvoDisplay);
    EXPECT_EQ(t->disp2, TarvoJetDisplay);
    EXPECT_EQ(t->dispExtra, TarvoSilhouetteDraw);
    FakeBodies();
    TaskData1* d = t->data1;
    d->timer = 0;
    d->status &= (u16)~PLST_FREE;
    EXPECT_FLOAT_EQ(DrawAt(50.0f), 1.0f);  // near: the body itself
    EXPECT_FLOAT_EQ(DrawAt(120.0f), 2.0f); // beyond 100: middle detail
    EXPECT_FLOAT_EQ(DrawAt(150.1f), 3.0f); // beyond 150: lowest detail
    KZS_OBJECT* mid = PlayerModelTbl[31].model;
    PlayerModelTbl[31].model = nullptr; // a lower detail missing: the body at any distance
    EXPECT_FLOAT_EQ(DrawAt(150.1f), 1.0f);
    PlayerModelTbl[31].model = mid;
    // Invulnerable: hidden while the timer has bit 0x2.
    for (s16 timer : {1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(timer);
        d->timer = timer;
        EXPECT_EQ(DrawAt(50.0f) != 0.0f, (timer & 2) == 0);
    }
    d->timer = 0;
    // Curled: the rolling body (entry 30) in frames whose count has bit 0 or bit 4.
    TarvoWork* tw = TarvoWorkOf(0);
    d->status |= PLST_FREE;
    for (s16 locked : {1, 2, 16, 32}) {
        SCOPED_TRACE(locked);
        tw->lockedFrames = locked;
        const bool rolling = (locked & 0x11) != 0;
        EXPECT_EQ(DrawAt(50.0f) == 1.0f, !rolling);
    }
    d->status &= (u16)~PLST_FREE;
}

// The body is posed by the motion its entry names, looked up once: entries 131 and 132 (and 155
// and 156) play each other's motions, so the body of entry 131 shows motion 132. Each fake motion
// moves the body's root to its own x (the recorded node one further).
TEST_F(TarvoDisp, BodyPlaysTheMotionItsEntryNames) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    FakeBodies();
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    d->timer = 0;
    d->status &= (u16)~PLST_FREE;
    ASSERT_EQ(pw->motion.entries, TarvoMotionTable);
    struct TwoNodeMotion {
        KZS_KEY_VECTOR root[2], mark[2];
        uintptr_t table[4];
        KZS_MOTION motion;
        explicit TwoNodeMotion(f32 x)
            : root{{0, x, 0, 0}, {10, x, 0, 0}}, mark{{0, 1, 0, 0}, {10, 1, 0, 0}},
              table{(uintptr_t)root, 2, (uintptr_t)mark, 2}, motion{table, 100, KZMOT_POSITION, 1} {}
    };
    static const s16 kSlots[] = {6, 131, 132, 155, 156};
    TwoNodeMotion* fakes[5];
    KZS_MOTION* kept[5];
    for (int i = 0; i < 5; i++) {
        fakes[i] = new TwoNodeMotion(10.0f * (f32)(i + 1));
        kept[i] = PlayerMotionTbl[kSlots[i]].motion;
        PlayerMotionTbl[kSlots[i]].motion = &fakes[i]->motion;
    }
    const struct {
        s16 entry, motion;
    } cases[] = {{6, 6}, {131, 132}, {132, 131}, {155, 156}, {156, 155}};
    const PlayerMotionCtrl was = pw->motion;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        pw->motion.cur = c.entry;
        pw->motion.mode = 0;
        pw->motion.frame = 0.0f;
        f32 x = 0.0f;
        for (int i = 0; i < 5; i++)
            if (kSlots[i] == c.motion) x = 10.0f * (f32)(i + 1) + 1.0f;
        EXPECT_FLOAT_EQ(DrawAt(50.0f), x);
    }
    pw->motion = was;
    for (int i = 0; i < 5; i++) {
        PlayerMotionTbl[kSlots[i]].motion = kept[i];
        delete fakes[i];
    }
}

// Who sees the body: on the other half of a split screen only in view, except while a pose
// draws the single screen (a stage-end pose leaves no player frozen); while one player alone
// moves, only that player is drawn.
TEST_F(TarvoDisp, VisibilityBySplitScreenAndSingleScreenPose) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    FakeBodies();
    TaskData1* d = PlayerData1Tbl[0];
    d->timer = 0;
    d->status &= (u16)~PLST_FREE;
    ASSERT_NE(CameraViewPtr[0], nullptr);
    const CameraView kept = *CameraViewPtr[0];
    CameraViewPtr[0]->pos = {0.0f, 0.0f, 0.0f};
    CameraViewPtr[0]->dir = {0.0f, 0.0f, -1.0f}; // the body at z 100 lies behind it
    struct Case {
        u8 split, single;
        s32 screen;
        s8 frozen;
        bool drawn;
    };
    const Case cases[] = {
        {1, 0, 1, 0, false}, {1, 1, 1, 0, true}, {1, 0, 0, 0, true}, {0, 0, 1, 0, true},
        {1, 1, 1, 1, false}, {1, 1, 1, 2, true}, {0, 0, 0, 2, false},
    };
    PlayerWork* pw = PlayerWorkTbl[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.split << (int)c.single << c.screen << (int)c.frozen);
        SplitScreen = c.split;
        SplitDrawSingle = c.single;
        FrozenPlayer = c.frozen;
        // Drawn on screen 0: the player of the case's other screen is player 1.
        pw->pl = (s8)c.screen;
        CameraCurScreen = 0;
        EXPECT_EQ(DrawAt(100.0f) != 0.0f, c.drawn);
    }
    pw->pl = 0;
    SplitScreen = SplitDrawSingle = 0;
    FrozenPlayer = 0;
    *CameraViewPtr[0] = kept;
}

TEST_F(TarvoDisp, FrozenPlayerStaysEnlistedAndDoesNotMove) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TaskData1* d = PlayerData1Tbl[0];
    TarvoWork* tw = TarvoWorkOf(0);
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    ASSERT_EQ(d->action, 6);
    TimeStopMask = 1;
    const KZS_VECTOR at = d->pos;
    const s32 phase = tw->phaseA;
    for (int i = 0; i < 5; i++) {
        Frame();
        EXPECT_EQ(d->pos.y, at.y);
        EXPECT_EQ(tw->phaseA, phase);
        EXPECT_EQ(d->action, 6);
        ASSERT_NE(d->colli, nullptr);
        EXPECT_FLOAT_EQ(d->colli->radius,
                        sqrtf(tw->head.spd.x * tw->head.spd.x + tw->head.spd.y * tw->head.spd.y +
                              tw->head.spd.z * tw->head.spd.z) +
                            tw->head.phys.height);
    }
    TimeStopMask = 0;
    Frame();
    EXPECT_NE(d->pos.y, at.y);
    EXPECT_EQ(tw->phaseA, phase + 1024);
}

// While a special-move pose shows on the screen being drawn the hero takes the pose light into
// its light byte; on the other screen its own stage light stays.
TEST_F(TarvoDisp, PoseLightOnThePosesScreen) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    ASSERT_GE(Until(90, [] { return GameFrameCount >= 60; }), 0); // earlier poses end at once
    PoseLightIndex = 5;
    StageLightPlayer[0] = 3;
    PoseMotion(0);
    ASSERT_NE(PoseEffectManCreate(0, 0), nullptr);
    Frame();
    EXPECT_EQ(StageLightPlayer[0], 5);
    StageLightPlayer[0] = 3;
    ObjectLevelsHidden = 2; // the pose on the second screen only
    Task* t = PlayerTaskTbl[0];
    kzInitMatrixStack();
    t->disp(t);
    EXPECT_EQ(StageLightPlayer[0], 3);
    ObjectLevelsHidden = 0;
    PoseLightIndex = 0;
}

// With the power and bounce upgrades the hero draws models 25 and 26 at their hand slots and their
// glowing children apart; the models keep their children and the material colour state is put back.
TEST_F(TarvoDisp, GlowingAttachmentsLeaveModelsAndMaterialAsFound) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    FakeBodies();
    KZS_OBJECT slotA{}, slotB{}, power{}, powerGlow{}, bounce{}, bounceGlow{};
    for (KZS_OBJECT* o : {&slotA, &slotB, &power, &powerGlow, &bounce, &bounceGlow})
        o->scale[0] = o->scale[1] = o->scale[2] = 1.0f;
    PlayerModelTbl[0].model->child->sibling = &slotA; // the body: root, mark, slot A, slot B
    slotA.sibling = &slotB;
    power.child = &powerGlow;
    bounce.child = &bounceGlow;
    const s32 entries[4] = {23, 24, 25, 26};
    KZS_OBJECT* const objects[4] = {&slotA, &slotB, &power, &bounce};
    KZS_OBJECT* saved[4];
    for (int i = 0; i < 4; i++) {
        saved[i] = PlayerModelTbl[entries[i]].model;
        PlayerModelTbl[entries[i]].model = objects[i];
    }
    TarvoWork* tw = TarvoWorkOf(0);
    tw->head.upgrades = 0x18;
    tw->phaseA = 0x4000;
    const KzColourF colour = {0.25f, 0.5f, 0.75f, 1.0f};
    ConstMaterialColour = colour;
    const u32 flags = DrawCtrlFlags;
    DrawAt(50.0f);
    EXPECT_EQ(power.child, &powerGlow);
    EXPECT_EQ(bounce.child, &bounceGlow);
    EXPECT_EQ(DrawCtrlFlags, flags);
    EXPECT_EQ(ConstMaterialColour.a, colour.a);
    EXPECT_EQ(ConstMaterialColour.b, colour.b);
    for (int i = 0; i < 4; i++)
        PlayerModelTbl[entries[i]].model = saved[i];
    PlayerModelTbl[0].model->child->sibling = nullptr;
}

// The silhouette's view turns with a moving player's body (about y to the heading of its up axis,
// about x by the arcsine of (y + 0.45) / 0.55 once that axis has tipped over); it stays straight
// down at rest and in action 18. A blinking player shows in its own frozen frame, and another
// player's frozen frame keeps its point light out.
TEST_F(TarvoDisp, SilhouetteTiltsWithTheBodyAndKeepsTheFrozenFrameRules) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    FakeBodies();
    Task* t = PlayerTaskTbl[0];
    TaskData1* d = t->data1;
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_EQ(t->dispExtra, TarvoSilhouetteDraw);
    ASSERT_NE(pw->silhouetteRT.binding.texture, nullptr);
    d->status &= (u16)~PLST_FREE;
    const f32 kPi = 3.14159265f;
    struct Case {
        f32 speed;
        u8 action;
        KZS_ANGLE roll; // about z: 0x4000 lays the up axis flat
        s8 frozen;
        s16 timer;
        bool tilted, bodyShown, light;
    } cases[] = {
        {1.0f, 1, 0x4000, 0, 0, true, true, true},   {0.05f, 1, 0x4000, 0, 0, false, true, true},
        {1.0f, 18, 0x4000, 0, 0, false, true, true}, {1.0f, 1, 0, 0, 0, false, true, true},
        {0.0f, 1, 0, 0, 2, false, false, true},      {0.0f, 1, 0, 1, 2, false, true, true},
        {0.0f, 1, 0, 2, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << (int)c.action << " " << c.roll << " "
                                        << (int)c.frozen << " " << c.timer);
        d->pos = {10.0f, 20.0f, 30.0f};
        d->ang[0] = 0;
        d->ang[1] = 0x8000;
        d->ang[2] = c.roll;
        d->action = c.action;
        d->timer = c.timer;
        pw->spd = {c.speed, 0.0f, 0.0f};
        FrozenPlayer = c.frozen;
        // The offset of the view from the player: 8000 above, turned by the rule's angles.
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f}, offset = {0.0f, 8000.0f, 0.0f};
        if (c.tilted) {
            // The body's up axis for a roll of 0x4000 and no turn about y lies along -x or +x.
            KZS_MATRIX body = kzUnitMatrix;
            kzRotateZ(&body, c.roll);
            kzCalcVector(&up, &up, &body);
            ASSERT_NEAR(std::fabs(up.x), 1.0f, 1e-4f);
            const KZS_ANGLE ay = (KZS_ANGLE)(std::atan2(up.x, up.z) * 32768.0f / kPi);
            const KZS_ANGLE ax = (KZS_ANGLE)(std::asin(0.45f / 0.55f) * 32768.0f / kPi);
            KZS_MATRIX turn = kzUnitMatrix;
            kzRotateY(&turn, ay);
            kzRotateX(&turn, ax);
            kzCalcVector(&offset, &offset, &turn);
        }
        const KZS_VECTOR eye = {d->pos.x + offset.x, d->pos.y + offset.y, d->pos.z + offset.z};
        KZS_MATRIX expected;
        kzInitMatrixStack();
        PointLightProjector(eye, d->pos, {0.0f, 0.0f, 1.0f}, 500.0f, &expected);
        PointLightReset();
        g_bodyRoots = 0;
        kzSetNodeHook(CountBodyRoots);
        t->dispExtra(t);
        kzSetNodeHook(nullptr);
        for (int i = 0; i < 12; i++)
            EXPECT_NEAR(pw->silhouetteRT.lightMatrix.m[i], expected.m[i], 1e-3f) << i;
        EXPECT_EQ(g_bodyRoots, c.bodyShown ? 1 : 0);
        EXPECT_EQ(PointLightTable.count, c.light ? 1 : 0);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    FrozenPlayer = 0;
    d->timer = 0;
}

// The silhouette draws the head from its deformed copy as the body does, and puts the node's own
// model back afterwards. Here the head node (the child of model 21) is the lowest detail's
// marked node.
TEST_F(TarvoDisp, SilhouetteDrawsTheDeformedHead) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    FakeBodies();
    Task* t = PlayerTaskTbl[0];
    TarvoWork* tw = TarvoWorkOf(0);
    t->data1->timer = 0;
    t->data1->status &= (u16)~PLST_FREE;
    KZS_OBJECT* const headParent = PlayerModelTbl[21].model;
    PlayerModelTbl[21].model = PlayerModelTbl[48].model;
    KZS_OBJECT* head = PlayerModelTbl[49].model;
    int own = 0, deformed = 0;
    head->model = &own;
    KZS_OBJECT copy{};
    copy.model = &deformed;
    ModelDeform deform{};
    deform.copy = &copy;
    ModelDeform* const kept = tw->deform;
    tw->deform = &deform;
    g_markModel = nullptr;
    kzSetNodeHook(MarkModel);
    t->dispExtra(t);
    kzSetNodeHook(nullptr);
    EXPECT_EQ(g_markModel, &deformed);
    EXPECT_EQ(head->model, &own);
    tw->deform = kept;
    head->model = nullptr;
    PlayerModelTbl[21].model = headParent;
}

// Lirra's hammer grows through motion 228 from frame 1 to the last frame (frame count - 2 steps),
// shrinks through 232, is full size in its holding motions and absent elsewhere.
TEST(LirraHammer, SizeByMotionAndFrame) {
    struct Case {
        s32 motion;
        f32 frame, count, scale;
    } const cases[] = {
        {228, 0.5f, 12.0f, 0.0f}, {228, 1.0f, 12.0f, 0.0f}, {228, 6.0f, 12.0f, 0.5f},
        {228, 11.0f, 12.0f, 1.0f}, {232, 6.0f, 12.0f, 0.5f}, {232, 4.0f, 12.0f, 0.7f},
        {228, 1.5f, 2.0f, 0.25f}, {230, 3.0f, 12.0f, 1.0f}, {241, 0.0f, 0.0f, 1.0f},
        {245, 9.0f, 12.0f, 1.0f}, {229, 6.0f, 12.0f, -1.0f}, {0, 6.0f, 12.0f, -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LirraHammerScale(c.motion, c.frame, c.count), c.scale, 1e-5f)
            << "motion " << c.motion << " frame " << c.frame;
}

// The metal double hovering (action 87) in its jet motion (request 244): the body's draw keeps the
// matrices of its two jet nodes (entries 450 and 451 under the body, 418), and the jet display
// draws the jet model at the first and the flame tree at the second. In another motion, or with
// a body whose jet nodes are missing, the jet draws nothing.
TEST_F(TarvoDisp, MetalJetDrawnAtItsNodesWhileHovering) {
    ASSERT_TRUE(StartAndPlay(12, 1));
    TwoPlayerMode = 1;
    PlayerAltCharacter[0] = 1;
    TaskRelease(PlayerTaskTbl[0]);
    CreateDravik(0);
    TwoPlayerMode = 0;
    PlayerAltCharacter[0] = 0;
    Task* t = PlayerTaskTbl[0];
    ASSERT_NE(t, nullptr);
    TarvoWork* tw = TarvoWorkOf(0);
    ASSERT_EQ(tw->head.charId, METALTARVO_ID);
    EXPECT_EQ(t->disp2, TarvoJetDisplay);
    PlayerModelSlot saved[PLAYER_MODEL_MAX];
    std::memcpy(saved, PlayerModelTbl, sizeof(saved));
    KZS_OBJECT body{}, jetA{}, jetB{};
    for (KZS_OBJECT* o : {&body, &jetA, &jetB})
        o->scale[0] = o->scale[1] = o->scale[2] = 1.0f;
    body.child = &jetA;
    jetA.sibling = &jetB;
    jetA.pos[1] = 6.0f;
    jetB.pos[1] = 4.0f;
    TaskData1* d = t->data1;
    struct Case {
        s16 request;
        bool nodes;
        bool drawn;
    } const cases[] = {{244, true, true}, {243, true, false}, {244, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "request " << c.request << " nodes " << c.nodes);
        PlayerModelTbl[418].model = &body;
        PlayerModelTbl[450].model = c.nodes ? &jetA : nullptr;
        PlayerModelTbl[451].model = c.nodes ? &jetB : nullptr;
        d->action = 87;
        tw->head.motion.cur = 0; // entry 0 plays on the body, 418
        tw->head.motion.request = c.request;
        raster::DrawHarness harness;
        kzInitMatrixStack();
        t->disp(t);
        const size_t body = harness.gpu.draws.size();
        t->disp2(t);
        EXPECT_EQ(harness.gpu.draws.size() > body, c.drawn);
        if (c.drawn) { // the jet and its flame
            EXPECT_GE(harness.gpu.draws.size(), body + 2);
        }
    }
    std::memcpy(PlayerModelTbl, saved, sizeof(saved));
}

// In two-player play every body is drawn in the first display pass and the jet and shoe flames
// in a later one: the metal double's jet (player 0) and the rival's shoe flames (player 0) come
// out at that player's own nodes, also when the hero (player 1) was drawn after it.
TEST_F(TarvoDisp, JetAndShoeFlamesUseTheirOwnPlayersNodesInTheLaterPass) {
    ASSERT_TRUE(StartAndPlay(12, 1));
    PlayerModelSlot saved[PLAYER_MODEL_MAX];
    std::memcpy(saved, PlayerModelTbl, sizeof(saved));
    struct Case {
        bool metal;
    } const cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metal ? "metal jet" : "shoe flames");
        std::memcpy(PlayerModelTbl, saved, sizeof(saved));
        for (s32 p = 0; p < 2; p++)
            if (PlayerTaskTbl[p]) TaskRelease(PlayerTaskTbl[p]);
        TwoPlayerMode = 1;
        PlayerAltCharacter[0] = c.metal ? 1 : 0;
        CreateDravik(0);
        PlayerAltCharacter[0] = 0;
        CreateTarvo(1);
        TwoPlayerMode = 0;
        Task* own = PlayerTaskTbl[0];
        Task* other = PlayerTaskTbl[1];
        ASSERT_NE(own, nullptr);
        ASSERT_NE(other, nullptr);
        TarvoWork* tw = TarvoWorkOf(0);
        ASSERT_EQ(tw->head.charId, c.metal ? METALTARVO_ID : DRAVIK_ID);
        // The player's body carries its jet or shoe nodes (one node 5 above the root); the
        // hero's body has none.
        KZS_OBJECT body{}, nodeA{}, nodeB{}, hero{};
        for (KZS_OBJECT* o : {&body, &nodeA, &nodeB, &hero})
            o->scale[0] = o->scale[1] = o->scale[2] = 1.0f;
        body.child = &nodeA;
        nodeA.sibling = &nodeB;
        nodeA.pos[1] = 5.0f;
        nodeB.pos[1] = 5.0f;
        TaskData1* d = own->data1;
        if (c.metal) {
            PlayerModelTbl[418].model = &body;
            PlayerModelTbl[450].model = &nodeA;
            PlayerModelTbl[451].model = &nodeB;
            d->action = 87;
            tw->head.motion.cur = 0;
            tw->head.motion.request = 244;
        } else {
            PlayerModelTbl[65].model = &body;
            PlayerModelTbl[90].model = &nodeA;
            PlayerModelTbl[91].model = &nodeB;
            // A flame that draws: the data module's jet model.
            auto* shape = static_cast<KZS_OBJECT*>(GetDataExport("object_metal_jet"));
            ASSERT_NE(shape, nullptr);
            for (s32 m = 92; m <= 99; m++)
                PlayerModelTbl[m].model = shape;
            d->action = 1;
            tw->head.motion.cur = 8; // running: entry 8 plays on the body, 65
        }
        PlayerModelTbl[0].model = &hero;
        raster::DrawHarness harness;
        kzInitMatrixStack();
        own->disp(own);
        other->disp(other);
        const size_t bodies = harness.gpu.draws.size();
        EXPECT_EQ(own->disp2, c.metal ? TarvoJetDisplay : DravikShoeFlameDisplay);
        own->disp2(own);
        EXPECT_GT(harness.gpu.draws.size(), bodies);
    }
    std::memcpy(PlayerModelTbl, saved, sizeof(saved));
}

// The rival keeps a shoe-flame matrix at its two shoe nodes and at the nodes that give its foot
// points, in the body and in both lower-detail models; other nodes keep none.
TEST(DravikShoes, KeptAtTheShoeAndFootNodesOfEveryDetail) {
    PlayerWork pw{};
    pw.baseChar = PLBASE_RIVAL;
    pw.charId = DRAVIK_ID;
    const KzNodeHookFn hook = TarvoNodeHookOf(&pw);
    const s32 none[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    struct Case {
        s32 entry;
        bool kept;
    } const cases[] = {{90, true},  {91, true},  {74, true},  {75, true},  {111, true},
                       {112, true}, {130, true}, {131, true}, {76, false}, {113, false}};
    for (const Case& c : cases) {
        KZS_OBJECT node{};
        KZS_OBJECT* saved = PlayerModelTbl[c.entry].model;
        PlayerModelTbl[c.entry].model = &node;
        kzInitMatrixStack();
        TarvoNodeMatricesForget();
        hook(&node);
        EXPECT_EQ(TarvoShoePartsDraw(none), c.kept) << "entry " << c.entry;
        PlayerModelTbl[c.entry].model = saved;
    }
    TarvoNodeMatricesForget();
}

} // namespace
