// The gunship boss of stage 62 (see skavver.h): its body table on the mech-boss body frame, its
// own steering, the plan of a series, the frame step with its damage rule, and its states.
#include "src/BossGuardRobo/Skavver/skavver.h"

#include <algorithm>
#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpreset.h"
#include "src/Kzutil/kzrender.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"

// Runs one flying boss as a state machine: data1's action is the state, its index the sub-step,
// its timer the wait. BossSkavverExec runs the current state, adds the lift, lets the shared body
// step move the boss, then draws flames and checks for damage. Plan stores how many passes and
// shots a series has; EnergyGun comes first if there are shots, then Pass and Turn alternate until
// no pass is left, and VolleySetup, Volley and Hover lead back to Plan. Damage breaks into this
// cycle by writing Hit or Destroyed over the action, and Hit ends in Plan again.
Task* SkavverTask = nullptr;

namespace {
const s32 kGun1Limits[9] = {0, 0x100, 0x100, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00};
const s32 kGun2Limits[9] = {0, 0x80, 0x80, 0, 0x1400, 0x3000, 0, -0x1400, -0xC00};

// Hull, nose, tail, the two wing pods, the belly (switched on while it hovers to fire) and the
// fin; all from the body point.
const GroboShapeRow kShapes[7] = {
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {0.0f, 0.0f, 13.0f}, 8.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {0.0f, 1.0f, -14.0f}, 9.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_CYLINDER, 0xAC, GROBO_NODE_BODY, 1, {0.0f, -20.0f, 0.0f}, 10.0f, 14.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {-13.0f, -2.0f, 2.0f}, 7.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {13.0f, -2.0f, 2.0f}, 7.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {0.0f, 9.0f, -8.0f}, 6.0f, 0.0f, 0.0f, 0},
};

// Launcher rows under the two wing pods, then the nine burners, on the body node.
const KZS_VECTOR kBodyOffsets[17] = {
    {-4.0f, -5.0f, 13.0f}, {-4.0f, -5.0f, 15.0f}, {-4.0f, -7.0f, 13.0f}, {-4.0f, -7.0f, 15.0f},
    {-4.0f, -5.0f, -13.0f}, {-4.0f, -5.0f, -15.0f}, {-4.0f, -7.0f, -13.0f}, {-4.0f, -7.0f, -15.0f},
    {-16.0f, 0.0f, 0.0f},  {-15.0f, 2.0f, 4.0f},  {-15.0f, 2.0f, -4.0f}, {-4.0f, -8.0f, 12.0f},
    {4.0f, -8.0f, 12.0f},  {-4.0f, -8.0f, -12.0f}, {4.0f, -8.0f, -12.0f}, {0.0f, -9.0f, 6.0f},
    {0.0f, -9.0f, -6.0f},
};
// Each burner's turn about y and x: the three main jets blow back, the six lift jets down.
const s32 kBurnerTurns[9][2] = {{0, -0x4000}, {0x400, -0x4000}, {-0x400, -0x4000}, {0, 0x8000}, {0, 0x8000},
                                {0, 0x8000},  {0, 0x8000},      {0x800, 0x8000},   {-0x800, 0x8000}};

// Declared ahead because kDesc stores its address, while the body stands further down with the
// states.
void TouchDown(Task* t);

// The states reach into these tables by index, so the rows must keep their order: shape 3 is the
// belly that is switched on and off, shape 0 the hull that is resized for the wreck. kBodyOffsets
// holds 8 launcher points and then the 9 burners that Burners loops over, 17 in all.
const GroboBodyDesc kDesc = {
    GROBO_SKAVVER,
    "BossSkavverExec",
    BossSkavverExec,
    "BossSkavverMotionTable",
    "meshobject_skavver",
    kShapes,
    7,
    -0.03f, // gravity
    5.0f,   // health
    200.0f, // cockpit lockable within this of the centre
    7.0f,   // cockpit above the body point
    0.5f,
    2,
    {0, 1}, // the two gun pods
    {kGun1Limits, kGun2Limits},
    {1, -1, -1, 2, 3, -1, -1, -1}, // its launchers are on the body node
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {-7.0f, -4.0f, 10.0f}, {7.0f, -4.0f, 10.0f},
     {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    kBodyOffsets,
    9,
    {10.0f, -20.0f, 8192.0f, -8192.0f, 0x3FFF, -20.0f, -100.0f},
    true,
    1,
    SkavverSteer,
    30.0f,
    nullptr, // it flies on after the stage's end
    GROBO_NO_STATE,
    8.5f,
    125.0f,
    TouchDown,
};

// The node points sit in one slot for the boss kind, not in the task, so what is read here belongs
// to whichever boss of this kind last filled it.
GroboNodes* Nodes() {
    return &GroboNodePoints[GROBO_SKAVVER];
}

// Zero counts as the negative side, so the result is never 0 for a nonzero k: Side(0, 170) gives
// -170.
f32 Side(f32 v, f32 k) {
    return v > 0.0f ? k : -k;
}

// Turns the up vector first by the burner's own angles, then by the body's, which gives the flame
// direction in the world. A half turn about x, 0x8000, flips up into down for a level boss; a
// quarter turn, 0x4000, lays it flat. The first three burners use flame kind 0, the others
// GROBO_FLAME_A.
void Burners(Task* t) {
    const TaskData1* d = t->data1;
    KZS_MATRIX m = kzUnitMatrix;
    if (d->ang[1]) kzRotateY(&m, (KZS_ANGLE)d->ang[1]);
    if (d->ang[2]) kzRotateZ(&m, (KZS_ANGLE)d->ang[2]);
    if (d->ang[0]) kzRotateX(&m, (KZS_ANGLE)d->ang[0]);
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    for (s32 i = 0; i < 9; i++) {
        KZS_MATRIX r = m;
        kzRotateY(&r, (KZS_ANGLE)kBurnerTurns[i][0]);
        kzRotateX(&r, (KZS_ANGLE)kBurnerTurns[i][1]);
        KZS_VECTOR v;
        kzCalcPoint(&r, &v, &up, 1);
        GroboBurnCreate(t, &Nodes()->burner[i], i < 3 ? 0 : GROBO_FLAME_A, &v);
    }
    t->data1->status &= (u16)~SKAVVER_BURNT;
}

void Burst(Task* t) {
    const TaskData1* d = t->data1;
    static const KZS_VECTOR points[3] = {{-15.0f, 10.0f, -10.0f}, {15.0f, 10.0f, -10.0f}, {0.0f, 5.0f, 10.0f}};
    const GroboBurstDesc desc = {3, {d->ang[0], d->ang[1], d->ang[2]}, Nodes()->body};
    GroboExplosionBurst(&desc, points);
}

// ---- States ----
const GroboIntroRules kIntro = {0x9000, 0x38E3, {350.0f, 250.0f, -1.5f}, SKAVVER_PLAN};

// The shared intro step does the work; kIntro hands it SKAVVER_PLAN as the state to go on with.
void Intro(Task* t, GroboBody*) {
    GroboBodyIntroStep(t, kIntro);
}

// Takes a single frame. A normal plan clears the gun flag, so its first pass is flown without the
// gun; a shortened one, asked for by Hit, uses up its own flag instead and leaves the gun flag as
// it was before the hit.
void Plan(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    s32 passes = 0, shots = 0;
    SkavverPlan(b->health, d->status & SKAVVER_SHORT_PLAN, &passes, &shots);
    GroboSetPasses(b, (u32)passes);
    GroboSetLoaded(b, (u32)shots);
    if (d->status & SKAVVER_SHORT_PLAN)
        d->status &= (u16)~SKAVVER_SHORT_PLAN;
    else
        d->status &= (u16)~SKAVVER_GUN_PASS;
    // At health 5 the plan is 4 passes and no shot, so the series opens with a pass; at health 3
    // it is 4 passes and 1 shot, so the energy gun comes first.
    GroboEnter(t, shots ? SKAVVER_ENERGY : SKAVVER_PASS);
}

// Step 0 sets up, step 1 chases player 1's x, and the last step flies on past him toward x = +-200
// until the shared far-leg step reports the end and moves on to Turn.
void Pass(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const KZS_VECTOR p = GroboPlayerPos();
    const bool gun = d->status & SKAVVER_GUN_PASS;
    switch (d->index) {
    case 0:
        if (gun) GroboBodyPassCursor(t, w, &Nodes()->gun[0]);
        GroboFlightOf(t)->spareCount = 0;
        d->index = 1;
        break;
    case 1:
        m->goal.x = p.x;
        m->goal.z = std::clamp(p.z, -145.0f, 145.0f);
        // Close enough to count as over the player: with him at x 30 and the boss at 68 the gap is
        // 38, so the chase ends and the boss heads for the middle in z.
        if (std::fabs(p.x - d->pos.x) < 40.0f) {
            m->goal.z = 0.0f;
            d->index = 2;
        }
        break;
    default: {
        // The far goal follows the present flight direction, so the boss does not reverse above
        // the player. Standing still in x counts as flying to the minus side.
        m->goal.x = m->velocity.x <= 0.0f ? -200.0f : 200.0f;
        const bool plus = m->goal.x > 0.0f;
        if (GroboBodyPassFarLeg(t, w, plus, p, SKAVVER_TURN)) return;
        break;
    }
    }
    SeKeepOwned(6, t, &d->pos, 1, 40, 5);
    // The cursor can be missing even in a gun pass, since Damage retires it and clears the
    // pointer; the boss then flies with the plain pass values. With the cursor the thrust is
    // lower, 0.1 against 0.12.
    if (gun && w->cursor) {
        GroboGunAim(w->guns[0], w->cursor->data1->ang);
        GroboBodyFlight(t, 0.1f, 0.96f, 0.068f);
    } else {
        GroboBodyFlight(t, 0.12f, 0.97f, 0.075f);
    }
    GroboBodyPassCamera(t, p);
}

// Steers back toward the centre after a pass and decides there between another pass and the
// volley. Each pass entered from here is a gun pass, so only the first pass of a series can be
// without the gun.
void Turn(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const KZS_VECTOR p = GroboPlayerPos();
    switch (d->index) {
    case 0:
        m->goal.x = p.x;
        // After the last pass it aims for z = 105 on the player's side. Between passes it aims for
        // 50 on the side away from its own, so it crosses the middle: from z 30 the goal is -50.
        m->goal.z = GroboPasses(BossWorkOf(t)) == 0 ? Side(p.z, 105.0f) : -Side(d->pos.z, 50.0f);
        d->index = 1;
        break;
    case 1:
        if (GroboTowardCentre(t)) d->index = 2;
        break;
    default:
        if (std::fabs(d->pos.x) < 260.0f) {
            SeStop(t, 3);
            if (GroboPasses(BossWorkOf(t)) == 0) {
                GroboEnter(t, SKAVVER_VOLLEY_SETUP);
            } else {
                d->status |= SKAVVER_GUN_PASS;
                GroboEnter(t, SKAVVER_PASS);
            }
        }
        break;
    }
    // GroboEnter above may have changed the action; the turn's flight values then no longer apply
    // to this frame.
    if (d->action == SKAVVER_TURN) GroboBodyFlight(t, 0.11f, 0.94f, 0.075f);
}

// The run in toward the centre, sub-steps `first` and the one after it: inside 250 along x the
// belly shape is switched on (`belly`) or off, and the slower leg begins; inside 170 the push
// stops, the boss turns to player 1 and its nose target is `nod` below its pitch.
void Approach(Task* t, GroboBody* w, u8 first, bool belly, s32 nod) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    if (d->index == first) {
        GroboBodyFlight(t, 0.12f, 0.97f, 0.068f);
        if (std::fabs(d->pos.x) < 250.0f) {
            if (belly)
                ColliShapeEnable(t, 3);
            else
                ColliShapeDisable(t, 3);
            // The steps used are `first`, `first` + 1 and, when done, `first` + 2, so a caller
            // must send the first two here and carry on in the third. VolleySetup passes 1 and
            // goes on in step 3; Hit passes 6 and goes on in its default step.
            d->index = first + 1;
        }
        return;
    }
    GroboBodyFlight(t, 0.07f, 0.96f, 0.068f);
    if (std::fabs(d->pos.x) < 170.0f) {
        // Only the level push is cleared; push.y is left alone because the lift is added there.
        m->push.x = m->push.z = 0.0f;
        m->goalAngle = AngleToPlayer(t, 0);
        w->xTarget = d->ang[0] - nod;
        d->index = first + 2;
    }
}

// The approach of a volley position and the tip forward.
void VolleySetup(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    BossWork* b = BossWorkOf(t);
    const KZS_VECTOR p = GroboPlayerPos();
    switch (d->index) {
    case 0:
        // The goal stays on the side the boss is already on. Its farthest corner, (170, 105), lies
        // about 199.8 from the centre, just within the 200 that kDesc gives for locking the
        // cockpit.
        m->goal.x = Side(d->pos.x, 170.0f);
        m->goal.z = std::clamp(p.z, -105.0f, 105.0f);
        d->status &= (u16)~SKAVVER_STEP;
        d->index = 1;
        break;
    case 1:
    case 2:
        Approach(t, w, 1, true, 0x300);
        break;
    case 3:
        GroboHalveVelocity(t);
        if (!GroboNod(t, &w->xTarget)) break;
        // At health 1 nothing is loaded and the hatch stays shut, so a timer of 1 passes the next
        // step almost at once. Otherwise the 60 frames cover the opening of the hatch.
        if (b->health <= 1.0f) {
            d->timer = 1;
        } else {
            GroboBodyLoad(t, 200.0f);
            GroboMotion(t, 1);
            SeStartAt(11, &d->pos, nullptr, 0, 10);
            // Hit reads this flag to know that the hatch is open and has to be closed before the
            // boss flies off.
            d->status |= SKAVVER_HATCH;
            d->timer = 60;
        }
        d->index = 4;
        break;
    default:
        GroboLevel(d);
        if (GroboTimerReaches(d)) {
            // Levelling may not have finished when the timer runs out, so the roll is set to
            // exactly 0.
            d->ang[2] = 0;
            if (b->health <= 1.0f) {
                // Nothing loaded at health 1: straight back to the plan.
                GroboSetLoaded(b, 3);
                // Plan works out the counts anew and gets 3 shots at health 1, so the energy gun
                // follows here instead of a volley and a hover.
                GroboEnter(t, SKAVVER_PLAN);
            } else {
                GroboEnter(t, SKAVVER_VOLLEY);
            }
        }
        break;
    }
}

// Copies the loaded count into spareCount once, then lets the shared volley step run steps 2 and
// 3. The last step turns toward player 1, waits, unloads and goes to Hover.
void Volley(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    if (d->index <= 1) {
        d->timer = 1;
        GroboFlightOf(t)->spareCount = GroboLoaded(b);
        ColliShapeEnable(t, 3);
        d->index = 2;
    }
    switch (d->index) {
    case 2:
    case 3:
        // Motion 2, the hatch flag and 60 frames are the same values that Hit uses to close the
        // hatch.
        GroboBodyVolleyStep(t, 2, SKAVVER_HATCH, 60);
        break;
    default:
        MoveWorkTurnToPlayer(t, 0, 0x200);
        if (GroboTimerReaches(d)) {
            GroboBodyUnload(t);
            GroboEnter(t, SKAVVER_HOVER);
            // Only a short gap: Hover switches the belly shape on again in its step 0.
            ColliShapeDisable(t, 3);
        }
        break;
    }
}

// Waits beside player 1 with the belly shape on, then for the running motion to end, then 40
// frames more before the next plan.
void Hover(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    switch (d->index) {
    case 0:
        // The hover is cut from 300 frames to 60 once health is 3 or less.
        d->timer = BossWorkOf(t)->health <= 3.0f ? 60 : 300;
        ColliShapeEnable(t, 3);
        d->index = 1;
        break;
    case 1:
    case 2: {
        // Turned side-on to player 1, it holds its heading; otherwise it turns toward him.
        const s32 rel = (s16)((s16)(AngleToPlayer(t, 0) - d->ang[1]) + 0x4000);
        // `rel` is 0 when the player is a quarter turn to one fixed side. With heading 0x1000 and
        // bearing 0xD000 the difference wraps to -0x4000, and adding 0x4000 gives 0, so the
        // heading is held. With the player on the opposite side it wraps to -0x8000 and the boss
        // turns. The tolerance of 0x100 is about 1.4 degrees.
        if (rel < -0x100 || rel > 0x100) {
            d->index = 2;
            MoveWorkTurnToPlayer(t, 0, 0x80);
        }
        if (GroboTimerReaches(d)) d->index = 3;
        break;
    }
    case 3:
        if (GroboMotionEnded(t)) {
            d->timer = 40;
            d->index = 4;
        }
        break;
    default:
        if (GroboTimerReaches(d)) {
            ColliShapeDisable(t, 3);
            GroboEnter(t, SKAVVER_PLAN);
        }
        break;
    }
}

s32 g_closeUpLevel = -1; // the camera level the close-up pushed, -1 when none

// May be called when no close-up is running; it then changes nothing. The level is released only
// if one was really pushed, since the flag can be set while g_closeUpLevel is still -1.
void CloseUpRelease(TaskData1* d) {
    if (d->status & SKAVVER_CLOSE_UP) {
        if (g_closeUpLevel >= 0) CameraReleaseLevel(0, g_closeUpLevel);
        g_closeUpLevel = -1;
    }
    d->status &= (u16)~SKAVVER_CLOSE_UP;
}

// While player 1 dashes along a ring line the camera closes in from one level above the top.
void CloseUp(TaskData1* d) {
    const TaskData1* pd = PlayerData1Tbl[0];
    const bool out = pd && pd->action == SKAVVER_CLOSE_UP_ACTION;
    // The flag makes this happen once per dash; without it a new level would be pushed on each
    // frame. With 16 levels or more no level is pushed, but the flag is still set, so it is not
    // tried again until the dash ends.
    if (out && !(d->status & SKAVVER_CLOSE_UP)) {
        const s32 level = CameraGetLevel(0) + 1;
        if (level < 16) {
            CameraSetMode(0, level, CAMERA_GROTHA);
            CameraSetAdjust(0, level, CAMERA_ADJ_NONE);
            g_closeUpLevel = level;
        }
        d->status |= SKAVVER_CLOSE_UP;
    } else if (!out) {
        CloseUpRelease(d);
    }
}

// Step 0 prepares the shot and runs straight on into the first energy step in the same frame. When
// the shared step reports the end, the set-up is undone piece by piece: point, gun and belly
// shape, then on to Pass.
void EnergyGun(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    if (d->index == 0) {
        // Three shots at the last point of health, otherwise one, which agrees with what
        // SkavverPlan gives for health 3 and below.
        GroboSetLoaded(b, b->health <= 1.0f ? 3u : 1u);
        d->timer = 300;
        CloseUpRelease(d);
        GroboBossPointWide();
        GroboBodyEnergyStart(t, 1.0f, &Nodes()->gun[1]);
        ColliShapeEnable(t, 3);
        d->index = 1;
    }
    if (GroboBodyEnergyStep(t, w, 30, false)) {
        GroboBodyEnergyEnd(t);
        CloseUpRelease(d);
        GroboBossPointClose();
        GroboGunRest(w->guns[1]);
        ColliShapeDisable(t, 3);
        GroboEnter(t, SKAVVER_PASS);
    }
}

// The boss stops and shakes, closes its hatch if open, flies out past x = +-200 and comes back.
// From there it goes to Plan directly at health 4 or more, and otherwise only after an approach
// and a nod.
void Hit(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    BossWork* b = BossWorkOf(t);
    const KZS_VECTOR p = GroboPlayerPos();
    switch (d->index) {
    case 0: {
        GroboMotion(t, 3);
        // While this bit is set, Damage ignores further hits on the pit.
        d->status |= SKAVVER_HIT_BIT;
        d->timer = 90;
        d->byte3 = 0;
        VibStart(0, 25, 1, 1);
        // The way it was flying decides where it will leave. If it was still, it leaves across the
        // centre: at x -150 it goes to plus, at x 150 to minus. This has to be read before the
        // velocity is cleared below.
        const bool plus = m->velocity.x > 0.0f || (m->velocity.x == 0.0f && d->pos.x <= 0.0f);
        d->status = plus ? (u16)(d->status | SKAVVER_TO_PLUS_X) : (u16)(d->status & ~SKAVVER_TO_PLUS_X);
        m->velocity.x = m->velocity.z = m->push.x = m->push.z = 0.0f;
        GroboBodyRetireWeapons(t);
        GroboSound(0, 120);
        ColliShapeDisable(t, 3);
        d->index = 1;
        break;
    }
    case 1: {
        GroboAddSway(t, 0x420, 0x500, 0x600);
        if (d->timer > 0) d->timer--;
        // Both must be over, the 90 frames and the motion; the timer is held at 0 while the motion
        // is still running.
        if (d->timer == 0 && GroboMotionEnded(t)) {
            if (d->status & SKAVVER_HATCH) {
                d->timer = 60;
                GroboMotion(t, 2);
                d->status &= (u16)~SKAVVER_HATCH;
            } else {
                d->timer = 1;
            }
            d->index = 2;
        }
        break;
    }
    case 2:
        if (GroboTimerReaches(d)) {
            GroboBodyUnload(t);
            SkavverPitRestore(t);
            m->goal.x = (d->status & SKAVVER_TO_PLUS_X) ? 200.0f : -200.0f;
            m->goal.z = 0.0f;
            d->index = 3;
        }
        break;
    case 3:
        SeKeepOwned(6, t, &d->pos, 1, 40, 5);
        GroboBodyFlight(t, 0.12f, 0.97f, 0.075f);
        if (std::fabs(d->pos.x) > 200.0f) {
            m->goal.x = p.x;
            m->goal.z = Side(p.z, 105.0f);
            d->index = 4;
        }
        break;
    case 4:
        GroboBodyFlight(t, 0.115f, 0.94f, 0.075f);
        if (GroboTowardCentre(t)) d->index = 5;
        break;
    case 5:
        GroboBodyFlight(t, 0.115f, 0.96f, 0.075f);
        if (std::fabs(d->pos.x) < 260.0f) {
            m->goal.z = Side(p.z, 105.0f);
            // Puts the goal on a circle of radius 160 about the centre (25600 is 160 squared). z
            // is +-105 here, so x is the root of 14575, about 120.7, and the root can never be of
            // a negative number.
            m->goal.x = Side(d->pos.x, std::sqrt(25600.0f - m->goal.z * m->goal.z));
            d->status &= (u16)~SKAVVER_STEP;
            // Health starts at 5, so this is the way after the first hit: a shortened series of 3
            // passes without a shot. From health 3 down the boss goes in close first, and Plan
            // then begins with the energy gun.
            if (b->health >= 4.0f) {
                d->status |= SKAVVER_SHORT_PLAN;
                GroboEnter(t, SKAVVER_PLAN);
            } else {
                d->index = 6;
            }
        }
        break;
    case 6:
    case 7:
        Approach(t, w, 6, false, 0x400);
        break;
    default:
        GroboHalveVelocity(t);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        if (GroboNod(t, &w->xTarget)) {
            d->ang[2] = 0;
            GroboEnter(t, SKAVVER_PLAN);
        }
        break;
    }
    GroboGunStep(w->guns[0]);
    GroboGunStep(w->guns[1]);
}

// The wreck sinks and burns for 240 frames, then the stage is cleared and the last step goes on
// with the explosions for as long as the task runs.
void Destroyed(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    switch (d->index) {
    case 0:
        m->velocity = m->push = {0.0f, 0.0f, 0.0f};
        GroboBodyReleaseChildren(t);
        d->timer = 240;
        if (d->colli) d->colli->shapes[0].a = 30.0f;
        d->status &= (u16)~SKAVVER_STEP;
        GroboMotion(t, 4);
        d->index = 1;
        break;
    case 1:
        // The pitch is levelled once, and the flag then ends that so the swaying is not fought.
        // Below a height of 30 it is levelled again for the landing.
        if (!(d->status & SKAVVER_STEP)) {
            d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
            if ((s16)d->ang[0] == 0) d->status |= SKAVVER_STEP;
        } else if (d->pos.y < 30.0f) {
            d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
        }
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        // Exec gives a destroyed boss no lift, so this pull comes on top of gravity.
        m->push.y -= 0.0075f;
        // The first 60 frames, timer 240 down to 181, let the old sway die out; only then does the
        // wreck start to rock.
        if (d->timer > 180) {
            for (s32& s : f->sway)
                s = GroboTurnToward(s, 0, 0x80);
        } else {
            GroboAddSway(t, 0x420, 0x500, 0x600);
        }
        GroboDeathSound();
        if (d->timer % 5 == 0) Burst(t);
        if (GroboTimerReaches(d)) {
            StageClearByPlayer(0);
            VibStart(0, 25, 1, 1);
            PlayerPadOn[0] = 0;
            d->index = 2;
        }
        break;
    default: {
        // The timer now counts up without end and only sets the pace of the explosions, one every
        // 5 frames.
        d->timer++;
        if (d->timer % 5 == 0) Burst(t);
        const KZS_VECTOR at = {-85.0f, d->pos.y, -40.0f};
        if (GroboPlaceIfLost(t, &at)) d->ang[1] = 0xA000;
        break;
    }
    }
}

// The first time the floor holds it: a dust ring, a quake, the crash and a shake.
void TouchDown(Task* t) {
    TaskData1* d = t->data1;
    // Lets the effects play once. SkavverEnterIntro clears the flag again, and Exec reads it to
    // choose the value for the wreck's collision refresh.
    if (d->status & SKAVVER_FLOORED) return;
    const GroboDebrisDesc ring = {16, 10.0f, 15.0f, {0.1f, 0.02f, 0.1f}};
    GroboDebrisRing(&ring, &d->pos);
    GroboQuake(&d->pos);
    if (SeKeep(15, t, 1, 120, 5) >= 0) SeSetVolume(t, 15, 120);
    d->status |= SKAVVER_FLOORED;
    VibStart(0, 25, 1, 4);
}

// A pit hit throws player 1 off and sets the next state by hand, with index, byte3 and timer
// cleared so that the new state starts at its step 0 on the next frame.
void Damage(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    if (w->pit && ColliCheckFlag20(w->pit) && !(d->status & SKAVVER_HIT_BIT)) {
        GroboBodyThrow(-2.5f, 1.8f, d->ang[1] + 0x8000);
        // A hit that comes while Hit is still running costs no health but does start that state
        // over.
        if (d->action != SKAVVER_HIT && d->action != SKAVVER_DESTROYED) {
            b->health -= 1.0f;
            GroboShapesMark(t);
            GroboPitHit(w->pit);
            Grobo3DCursorRetire(&w->cursor3D);
            if (w->cursor) TaskRetire(w->cursor);
            // Cleared because Pass tests this pointer before it aims the gun.
            w->cursor = nullptr;
        }
        if (b->health <= 0.0f) {
            d->status &= (u16)~SKAVVER_HIT_BIT;
            // Exec no longer calls CloseUp for a destroyed boss, so a camera level still pushed
            // would stay for good. For the same reason the wide boss point is closed here, as
            // EnergyGun will not reach its end.
            CloseUpRelease(d);
            if (d->action == SKAVVER_ENERGY) GroboBossPointClose();
            d->action = SKAVVER_DESTROYED;
        } else {
            d->action = SKAVVER_HIT;
        }
        d->index = d->byte3 = 0;
        d->timer = 0;
        return;
    }
    GroboBodyTouch(t, true);
}
} // namespace

// The health is cut to a whole number first, so 3.9 counts as 3. Health 1 gives 5 passes and 3
// shots, 2 or 3 give 4 and 1, and above that there are 4 passes and no shot, or 3 passes if
// shortened; `shortened` has no effect at 3 or below. Either pointer may be null.
void SkavverPlan(f32 health, bool shortened, s32* passes, s32* shots) {
    const s32 h = (s32)health;
    s32 p = 0, s = 0;
    if (h <= 1) {
        p = 5;
        s = 3;
    } else if (h <= 3) {
        p = 4;
        s = 1;
    } else {
        p = shortened ? 3 : 4;
    }
    if (passes) *passes = p;
    if (shots) *shots = s;
}

void SkavverSteer(Task* task, f32 gain) {
    static const GroboSteerFactors factors = {0.003f, 0.04f, 0.004f, 0.03f, false};
    GroboSteerWith(task, gain, &factors);
}

Task* SkavverCreate(const KZS_VECTOR* point) {
    const KZS_VECTOR at = point ? KZS_VECTOR{point->x, point->y + 50.0f, point->z} : KZS_VECTOR{0.0f, 50.0f, 0.0f};
    Task* t = GroboBodyCreate(&kDesc, &at);
    if (!t) return nullptr;
    // Replaces the handlers after the shared creation; both of the boss's own handlers end by
    // calling the shared ones.
    t->dest = SkavverDestroy;
    t->disp = SkavverDisplay;
    g_closeUpLevel = -1;
    // Set before the nodes are placed, since they are turned by this heading.
    t->data1->ang[1] = -0x4000;
    GroboBodyNodesRest(t, true); // turned with the boss until the first draw
    SkavverEnterIntro(t);
    SkavverTask = t;
    return t;
}

void SkavverEnterIntro(Task* task) {
    GroboBodyEnterIntro(task, SKAVVER_INTRO, 0);
    if (task->data1) task->data1->status &= (u16)~SKAVVER_FLOORED;
}

void SkavverPitRestore(Task* task) {
    GroboBodyPitRestore(task);
}

void BossSkavverExec(Task* task) {
    TaskData1* d = task->data1;
    BossWork* b = BossWorkOf(task);
    GroboBody* w = GroboBodyOf(task);
    // A time stop skips the whole frame: no state, no timer, no movement and no damage.
    if (!d || !b || !w || TimeStopMask) return;
    MoveWork* m = MoveWorkOf(task);
    // During a mini event the state and its timers stand still and no damage is taken, but the
    // boss still sways, burns and gets its lift.
    if (MiniEventActive) {
        GroboAddSway(task, 1056, 1280, 1536);
        m->push.y += 0.03f;
        MotionCtrlStep(b->motion);
        MoveWorkApply(task);
        Burners(task);
        GroboBodySwayRefresh(task);
        return;
    }
    const bool dead = d->action == SKAVVER_DESTROYED;
    GroboBodySounds(task, dead);
    if (d->action == SKAVVER_INTRO) b->point = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    switch (d->action) {
    case SKAVVER_INTRO: Intro(task, w); break;
    case SKAVVER_PLAN: Plan(task, w); break;
    case SKAVVER_PASS: Pass(task, w); break;
    case SKAVVER_TURN: Turn(task, w); break;
    case SKAVVER_VOLLEY_SETUP: VolleySetup(task, w); break;
    case SKAVVER_HOVER: Hover(task, w); break;
    case SKAVVER_VOLLEY: Volley(task, w); break;
    case SKAVVER_ENERGY: EnergyGun(task, w); break;
    case SKAVVER_HIT: Hit(task, w); break;
    case SKAVVER_DESTROYED: Destroyed(task, w); break;
    default: break;
    }
    if (!dead) {
        GroboAddSway(task, 0x420, 0x500, 0x600);
        // Equal and opposite to the gravity of -0.03 in kDesc, so a living boss neither sinks nor
        // climbs by itself.
        m->push.y += 0.03f;
    }
    GroboBodyFrameStep(task);
    // Set after the movement so that the point is not a frame behind; the intro sets it before its
    // step instead.
    if (d->action != SKAVVER_INTRO) b->point = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    if (d->action != SKAVVER_DESTROYED) {
        if (b->health == 1.0f) SeRepeat19(task, 105);
        CloseUp(d);
        Burners(task);
        GroboBodySwayRefresh(task);
        // Comes after the state and the movement, so a state set by a hit first runs on the next
        // frame.
        Damage(task, w);
        GroboBodyBlinkCount(d, 8);
    }
    GroboBodyColliRefresh(task, true,
                          d->action == SKAVVER_DESTROYED && (d->status & SKAVVER_FLOORED) ? 25.0f : 0.0f);
}

void SkavverDisplay(Task* task) {
    // Depth test and writes on, with the depth function of preset 1.
    kzRenderStateSet(3, 1);
    kzRenderStateSet(4, kzRenderPresetDepthFunc(1));
    kzRenderStateSet(5, 1);
    GroboBodyDisplay(task);
}

void SkavverDestroy(Task* task) {
    // Cleared only if it still points to this task; otherwise the end of an older boss would wipe
    // the pointer to a newer one.
    if (SkavverTask == task) SkavverTask = nullptr;
    GroboBodyDestroy(task);
}
