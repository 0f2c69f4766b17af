// The hovering walker boss of stage 61 (see varkel.h): its body table on the mech-boss body
// frame, the frame step with its damage rule, and its states.
#include "src/BossGuardRobo/Varkel/varkel.h"

#include <algorithm>
#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs one walking and hovering boss as a state machine: data1's action is the state, its index
// the sub-step, its timer the wait. From the ground it goes TakeOff, Pass and Turn until no pass
// is left, then Land, Volley, Stomp and TakeOff again; once it has lost health, the energy gun
// comes between take-off and the passes. Damage breaks in with a hit or death state, chosen by
// whether the boss is on the ground. The VARKEL_LANDED flag ties it together, and the flying
// states add their own lift, since BossVarkelExec adds none.
Task* VarkelTask = nullptr;

namespace {
const s32 kGunLimits[9] = {0, 0x20, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00};
const s32 kCannonLimits[9] = {0, 0x100, 0x100, 0, 0x1400, 0x3000, 0, -0x1400, -0xC00};

// Centres from the body point or a side point of the boss's own space.
const GroboShapeRow kShapes[9] = {
    {COLLI_FORM_SPHERE, 0x8D, GROBO_NODE_BODY, 0, {0.0f, 0.0f, -2.0f}, 14.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_BOX, 0xAD, GROBO_NODE_BODY, 0, {0.0f, 17.0f, -8.0f}, 20.0f, 8.0f, 8.0f, 0},
    {COLLI_FORM_CYLINDER, 0xAD, GROBO_NODE_SIDE_A, 0, {-2.0f, 9.0f, -10.0f}, 9.0f, 18.0f, 0.0f, 0},
    {COLLI_FORM_CYLINDER, 0xAD, GROBO_NODE_SIDE_B, 0, {2.0f, 9.0f, -10.0f}, 9.0f, 18.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_SIDE_A, 0, {-3.0f, -9.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_SIDE_B, 0, {3.0f, -9.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAD, GROBO_NODE_BODY, 0, {0.0f, -15.0f, -8.0f}, 17.0f, 0.0f, 0.0f, 0},
    {COLLI_FORM_CYLINDER, 0xAC, GROBO_NODE_BODY, 1, {0.0f, -40.0f, -8.0f}, 12.0f, 25.0f, 0.0f, 0},
    {COLLI_FORM_SPHERE, 0xAF, GROBO_NODE_BODY, 0, {0.0f, -5.0f, -8.0f}, 15.0f, 0.0f, 0.0f, 0},
};

// Launcher rows 0 and 1 (points 0-3), then the three burners, on the body node.
const KZS_VECTOR kBodyOffsets[11] = {
    {11.0f, 13.8f, 10.5f},  {11.0f, 13.8f, 15.5f},  {11.0f, 18.8f, 10.5f},  {11.0f, 18.8f, 15.5f},
    {11.0f, 13.8f, -10.5f}, {11.0f, 13.8f, -15.5f}, {11.0f, 18.8f, -10.5f}, {11.0f, 18.8f, -15.5f},
    {10.4f, -8.4f, 0.0f},   {3.8f, -11.5f, 0.0f},   {14.0f, -3.0f, 0.0f},
};

// Rows are addressed by index elsewhere: shape 7 is switched on and off by the states, shape 8 off
// when it lands, and shape 0 is resized for the wreck. Guns are numbered by their place in {0, 2},
// so guns[1] is the cannon, whose node is gun[2]. The 11 body offsets are 8 launcher points and
// then 3 burners.
const GroboBodyDesc kDesc = {
    GROBO_VARKEL,
    "BossVarkelExec",
    BossVarkelExec,
    "BossVarkelMotionTable",
    "meshobject_varkel",
    kShapes,
    9,
    -0.05f, // gravity
    4.0f,   // health
    200.0f, // cockpit lockable within this of the centre
    5.0f,   // cockpit above the body point
    0.9f,
    2,
    {0, 2}, // the machine gun and the energy cannon
    {kGunLimits, kCannonLimits},
    {1, 2, 3, 4, 5, 6, -1, -1}, // its launchers are on the body node
    // Body, sides A and B, gun, muzzle, cannon: the body rests 11.5 up, so that the wreck's
    // touch-down on the body point's height puts it on the floor.
    {{0.0f, 11.5f, 0.0f}, {-14.0f, 8.0f, -2.0f}, {14.0f, 8.0f, -2.0f}, {0.0f, 8.0f, 14.0f}, {0.0f, 8.0f, 22.0f},
     {0.0f, 20.0f, 8.0f}, {0.0f, 11.5f, 0.0f}, {0.0f, 11.5f, 0.0f}},
    kBodyOffsets,
    3,
    {20.0f, -40.0f, 1536.0f, -4096.0f, 4096.0f, -127.0f, -100.0f},
    false,
    1,
    GroboSteer,
    100.0f,
    &StageLost,
    VARKEL_DIE_AIR,
    0.0f,
    0.0f,
    nullptr,
};

// One slot for the boss kind, filled by the shared body code; burners, explosions and the wreck's
// landing all read their points from it.
GroboNodes* Nodes() {
    return &GroboNodePoints[GROBO_VARKEL];
}

// Three burner flames on the burner points, blowing along the body's down axis turned per flame.
void Burners(Task* t, f32 scale = -1.0f) {
    const TaskData1* d = t->data1;
    KZS_MATRIX m = kzUnitMatrix;
    if (d->ang[1]) kzRotateY(&m, (KZS_ANGLE)d->ang[1]);
    if (d->ang[2]) kzRotateZ(&m, (KZS_ANGLE)d->ang[2]);
    if (d->ang[0]) kzRotateX(&m, (KZS_ANGLE)d->ang[0]);
    // The middle flame is turned by half a turn and points straight down on a level boss. The
    // outer two are turned by about 124 degrees, so they lean some 56 degrees away from that.
    const s32 turns[3] = {-0x582D, 0x8000, -0x582D};
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    for (s32 i = 0; i < 3; i++) {
        KZS_MATRIX r = m;
        kzRotateX(&r, (KZS_ANGLE)turns[i]);
        KZS_VECTOR v;
        kzCalcPoint(&r, &v, &up, 1);
        // A negative scale, the default, means full length. Zero is a real value: the flame
        // direction shrinks to nothing, as when the burners fade out after landing.
        if (scale >= 0.0f) v = {v.x * scale, v.y * scale, v.z * scale};
        GroboBurnCreate(t, &Nodes()->burner[i], 2, &v);
    }
}

// A flight step with the lift and the burners.
void Fly(Task* t, f32 thrust, f32 damping, f32 gain) {
    GroboBodyFlight(t, thrust, damping, gain);
    // Balances the gravity of -0.05 in kDesc. A step that calls Fly must not add the lift a second
    // time, and a flying step that does not call it has to add it itself.
    MoveWorkOf(t)->push.y += 0.05f;
    Burners(t);
}

// Ends the stage as a win for the first player and takes the pad away from him, so he cannot act
// afterwards.
void Clear() {
    StageClearByPlayer(0);
    PlayerPadOn[0] = 0;
}

void Spark(const KZS_VECTOR& at, f32 up) {
    const KZS_VECTOR v = {0.0f, up, 0.0f};
    SparkSpawn(&at, &v, 5.0f);
}

void Burst(Task* t, const KZS_VECTOR& at, const KZS_VECTOR* points, u8 count) {
    const TaskData1* d = t->data1;
    const GroboBurstDesc desc = {count, {d->ang[0], d->ang[1], d->ang[2]}, at};
    GroboExplosionBurst(&desc, points);
}

const KZS_VECTOR kBurst3[3] = {{-15.0f, 10.0f, -10.0f}, {15.0f, 10.0f, -10.0f}, {0.0f, 5.0f, 10.0f}};
const KZS_VECTOR kBurst5[5] = {{-15.0f, 30.0f, -10.0f}, {15.0f, 30.0f, -10.0f}, {0.0f, 10.0f, 10.0f},
                               {-10.0f, 5.0f, 5.0f},    {10.0f, 5.0f, 5.0f}};

void GunsStep(GroboBody* w) {
    GroboGunStep(w->guns[0]);
    GroboGunStep(w->guns[1]);
}

// ---- States ----
const GroboIntroRules kIntro = {0xA000, 0x471C, {370.0f, 240.0f, -1.5f}, VARKEL_TAKEOFF};

// It stands on the floor through the intro.
void Intro(Task* t, GroboBody*) {
    // The flag is set in the first step so that the boss counts as standing; TakeOff adds no lift
    // as long as it is set.
    if (t->data1->index == 0) t->data1->status |= VARKEL_LANDED;
    GroboBodyIntroStep(t, kIntro);
}

// Burners grow while the crouch motion runs, a push throws the boss up, it climbs and settles at
// its flying height, and the last step chooses the next state.
void TakeOff(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    const auto climb = [&] {
        // Leaving the floor is tied to the motion, not to the height. It is tried in steps 2 and 3
        // because motion 1 may end in either one; once motion 2 has started, the test fails and
        // nothing is repeated.
        if (GroboMotionNow(t) == 1 && GroboMotionHeld(t)) {
            d->status &= (u16)~VARKEL_LANDED;
            GroboMotion(t, 2);
        }
    };
    switch (d->index) {
    case 0:
        GroboBodyTakeOffStart(t);
        d->index = 1;
        break;
    case 1: {
        // Adds 0.05 a frame and stops at 1.5, so from 0 the flames need about 30 frames to reach
        // full size.
        f->burnerScale = f->burnerScale + 0.05f > 1.5f ? 1.5f : f->burnerScale + 0.05f;
        Burners(t, f->burnerScale);
        if (GroboMotionHeld(t)) {
            m->push.y = 0.8f;
            GroboMotion(t, 1);
            const GroboDebrisDesc ring = {8, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f}};
            GroboDebrisRing(&ring, &d->pos);
            // Only after HitGround is the hit flag still set here; the pit that was hit is put
            // back as the boss leaves the floor.
            if (d->status & VARKEL_HIT) GroboBodyPitRestore(t);
            GroboRoarFade();
            // Starts the dust counter at the end of this function, which stands still at 0.
            f->spareCount++;
            d->index = 2;
        }
        break;
    }
    case 2:
        m->push.y = m->push.y * 0.95f - 0.002f;
        m->velocity.y *= 0.9f;
        Burners(t);
        climb();
        if (m->velocity.y < 0.0f) d->index = 3;
        break;
    case 3:
        GroboAddSway(t, 528, 592, 0);
        climb();
        MoveWorkTurnToPlayer(t, 0, 64);
        Burners(t);
        if (GroboHeightHold(t)) {
            d->timer = 30;
            d->index = 4;
        }
        break;
    default:
        GroboAddSway(t, 528, 592, 768);
        // A slow drift back toward the centre from whichever side it rose on.
        m->velocity.x = d->pos.x > 0.0f ? -0.01f : 0.01f;
        Burners(t);
        if (GroboMotionHeld(t)) {
            GroboMotion(t, 3);
            d->status &= (u16)~VARKEL_GUN_PASS;
            // At full health, 4, it starts with two passes. After any loss the energy gun comes
            // first and sets the number of passes itself.
            if (BossWorkOf(t)->health < 4.0f) {
                GroboEnter(t, VARKEL_ENERGY);
            } else {
                GroboSetPasses(BossWorkOf(t), 2);
                GroboEnter(t, VARKEL_PASS);
            }
        }
        break;
    }
    // On the floor there is no lift, so gravity keeps the boss down until the motion has cleared
    // the flag.
    if (!(d->status & VARKEL_LANDED)) m->push.y += 0.05f;
    // Runs from 1 after the jump: two dust rings at 5 and two more at 10, then back to 0 when it
    // reaches 15, which stops it.
    if (f->spareCount > 0) {
        if (f->spareCount % 5 == 0) {
            const GroboDebrisDesc a = {8, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f}};
            const GroboDebrisDesc b = {4, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f}};
            GroboDebrisRing(&a, &d->pos);
            GroboDebrisRing(&b, &d->pos);
        }
        if (++f->spareCount >= 15) f->spareCount = 0;
    }
    (void)w;
}

// Step 0 sets up, step 1 chases player 1's x, and the last step flies on toward x = +-250 until
// the shared far-leg step reports the end and moves on to Turn.
void Pass(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const KZS_VECTOR p = GroboPlayerPos();
    const bool gun = d->status & VARKEL_GUN_PASS;
    switch (d->index) {
    case 0:
        if (gun) {
            GroboBodyPassCursor(t, w, &Nodes()->gun[1]);
            if (w->cursor) w->cursor->data1->index = 0;
        }
        ColliShapeDisable(t, 7);
        GroboFlightOf(t)->spareCount = 0;
        // The address one past the task serves as an owner key different from the task itself,
        // which keeps this sound apart from those held under `t`.
        SeKeepOwned(6, reinterpret_cast<char*>(t) + 1, &d->pos, 1, 60, 80);
        d->index = 1;
        break;
    case 1:
        m->goal.x = p.x;
        m->goal.z = std::clamp(p.z, -125.0f, 125.0f);
        // The chase also ends when the boss is past 160 and still flying outward. With the player
        // at x 250 and the boss at 161 the gap is 89, yet the pass goes on to its far leg.
        if (std::fabs(p.x - d->pos.x) < 40.0f || (m->velocity.x > 0.0f && d->pos.x > 160.0f) ||
            (m->velocity.x < 0.0f && d->pos.x < -160.0f)) {
            m->goal.z = 0.0f;
            d->index = 2;
        }
        break;
    default: {
        const bool plus = m->velocity.x > 0.0f;
        m->goal.x = plus ? 250.0f : -250.0f;
        if (GroboBodyPassFarLeg(t, w, plus, p, VARKEL_TURN)) return;
        break;
    }
    }
    // A gun pass can be without a cursor; the gun then keeps its aim, but the slower flight values
    // of the gun pass still apply.
    if (gun && w->cursor) {
        const s32* a = w->cursor->data1->ang;
        const s32 aim[3] = {a[0], a[1], a[2] + 0x1000};
        GroboGunAim(w->guns[0], aim);
    }
    if (gun)
        Fly(t, 0.11f, 0.96f, 0.068f);
    else
        Fly(t, 0.12f, 0.965f, 0.072f);
    GroboBodyPassCamera(t, p);
}

// Brings the boss back toward the centre after a pass. With passes left it goes into a gun pass,
// otherwise it lands, so only the first pass after TakeOff or EnergyGun is without the gun.
void Turn(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const KZS_VECTOR p = GroboPlayerPos();
    switch (d->index) {
    case 0: {
        m->goal.x = p.x;
        const f32 z = d->pos.z;
        // The last return aims for z 0, where Land continues. Otherwise, if the boss is beyond
        // 87.5 and the player further out on the same side, it pulls in to 0.8 of its own z: from
        // 100 with the player at 120 the goal is 80. In the other cases it follows the player's z
        // within 125.
        if (GroboPasses(BossWorkOf(t)) == 0)
            m->goal.z = 0.0f;
        else if ((z > 87.5f && p.z > z) || (z < -87.5f && p.z < z))
            m->goal.z = 0.8f * z;
        else
            m->goal.z = std::clamp(p.z, -125.0f, 125.0f);
        // Skips the waiting step if the boss is already flying toward the centre.
        d->index = GroboTowardCentre(t) ? 2 : 1;
        break;
    }
    case 1:
        if (GroboTowardCentre(t)) d->index = 2;
        break;
    default:
        if (std::fabs(d->pos.x) < 270.0f) {
            if (GroboPasses(BossWorkOf(t))) {
                d->status |= VARKEL_GUN_PASS;
                GroboEnter(t, VARKEL_PASS);
            } else {
                GroboEnter(t, VARKEL_LAND);
            }
        }
        break;
    }
    // Also runs on the frame that leaves the state, because the lift is part of Fly.
    Fly(t, 0.11f, 0.94f, 0.072f);
}

// Within 170 of the centre along x: push stopped, facing player 1, the nose target 0x400 below
// the current pitch, the step flag cleared; true then.
bool NearCentre(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    if (!(std::fabs(d->pos.x) < 170.0f)) return false;
    MoveWork* m = MoveWorkOf(t);
    // The upward push is left alone, as the lift is added to it.
    m->push.x = m->push.z = 0.0f;
    m->goalAngle = AngleToPlayer(t, 0);
    w->xTarget = d->ang[0] - 0x400;
    d->status &= (u16)~VARKEL_STEP;
    return true;
}

// Flies in fast, then slower, brakes with a nod, levels out while sinking, sets its heading, and
// drops the last stretch with the hatch open. Volley follows when the landing motion is held.
void Land(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    // Falls through into step 1 on the same frame, so the boss is not left a frame without lift.
    if (d->index == 0) {
        m->goal.x = m->goal.z = 0.0f;
        d->status &= (u16)~VARKEL_STEP;
        d->index = 1;
    }
    switch (d->index) {
    case 1:
        Fly(t, 0.11f, 0.93f, 0.072f);
        if (std::fabs(d->pos.x) < 250.0f) {
            ColliShapeEnable(t, 7);
            d->index = 2;
        }
        break;
    case 2:
        Fly(t, 0.07f, 0.96f, 0.072f);
        GroboAddSway(t, 528, 592, 768);
        if (NearCentre(t, w)) d->index = 3;
        break;
    case 3:
        GroboAddSway(t, 528, 592, 768);
        GroboHalveVelocity(t);
        if (GroboNod(t, &w->xTarget)) {
            GroboMotion(t, 4);
            d->timer = 60;
            d->index = 4;
        }
        m->push.y += 0.05f;
        Burners(t);
        break;
    case 4:
        d->ang[1] = GroboTurnToward(d->ang[1], m->goalAngle, 0x80);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x80);
        // Slightly less than gravity, so the boss begins to sink very gently.
        m->push.y += 0.05f - 0.0004f;
        Burners(t);
        // From 60 the timer needs 31 frames to get to 29; what is left of it is the length of step
        // 5.
        if (--d->timer < 30) d->index = 5;
        break;
    case 5:
        // Sinks faster than in the step before. The sway is run down here too, since the next step
        // waits for all angles to be exactly on target.
        m->push.y -= 0.0015f;
        for (s32& s : f->sway)
            s = GroboTurnToward(s, 0, 0x80);
        d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        d->ang[1] = GroboTurnToward(d->ang[1], m->goalAngle, 0x100);
        m->push.y += 0.05f;
        Burners(t);
        if (GroboTimerReaches(d)) d->index = 6;
        break;
    case 6:
        m->push.y += 0.05f;
        d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        d->ang[1] = GroboTurnToward(d->ang[1], m->goalAngle, 0x100);
        f->burnerScale = 0.8f;
        Burners(t, 0.8f);
        // A fall faster than 0.1 is braked first, with 0.005 more lift each frame. Only below that
        // speed is it stopped outright, which avoids a visible jerk.
        if (m->velocity.y < -0.1f) {
            m->push.y += 0.005f;
            break;
        }
        m->velocity.y = 0.0f;
        // The casts to 16 bits make full turns count as zero, so an angle of 0x10000 is level. The
        // boss hangs in place until heading, pitch and roll all fit.
        if ((s16)(d->ang[1] - m->goalAngle) == 0 && (s16)d->ang[0] == 0 && (s16)d->ang[2] == 0) {
            SeStartAt(11, &d->pos, nullptr, 0, 10);
            GroboMotion(t, 5);
            d->status |= VARKEL_HATCH;
            GroboBodyLoad(t, 300.0f);
            ColliShapeDisable(t, 8);
            // Set while the boss is still in the air. The next step adds no lift, so gravity alone
            // brings it to the floor, and a hit during that drop already counts as one on the
            // ground.
            d->status |= VARKEL_LANDED;
            d->index = 7;
        }
        break;
    case 7:
        // From 0.8 the flames are gone after about 16 frames.
        f->burnerScale = f->burnerScale - 0.05f < 0.0f ? 0.0f : f->burnerScale - 0.05f;
        Burners(t, f->burnerScale);
        // The first frame at or below the floor puts the boss exactly on it and clears tilt and
        // turn rates, so that it stands still and level. Dust, quake and sound play once, because
        // the step changes with them.
        if (d->pos.y <= 0.0f) {
            d->ang[0] = d->ang[2] = 0;
            f->yawRate = f->rollRate = f->pitchRate = 0.0f;
            d->pos.y = 0.0f;
            const GroboDebrisDesc ring = {16, 10.0f, 10.0f, {0.1f, 0.02f, 0.1f}};
            GroboDebrisRing(&ring, &d->pos);
            GroboQuake(&d->pos);
            SeStartAt(7, &d->pos, nullptr, 0, 100);
            SeAutoPan(nullptr, 7);
            d->index = 8;
        }
        break;
    default:
        if (GroboMotionHeld(t)) GroboEnter(t, VARKEL_VOLLEY);
        break;
    }
}

// Step 0 copies the loaded count into spareCount; step 1 takes one off and runs on into step 2 in
// the same frame. Steps 2 and 3 belong to the shared volley step, and the last one unloads and
// goes on to Stomp.
void Volley(Task* t, GroboBody*) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    if (d->index == 0) {
        d->timer = 1;
        f->spareCount = GroboLoaded(b);
        d->index = 1;
    }
    if (d->index == 1) {
        d->timer = 1;
        f->spareCount--;
        d->index = 2;
    }
    switch (d->index) {
    case 2:
    case 3:
        // Motion 10, the hatch flag and 30 frames are what HitGround also uses to close the hatch.
        GroboBodyVolleyStep(t, 10, VARKEL_HATCH, 30);
        break;
    default:
        if (GroboTimerReaches(d)) {
            GroboBodyUnload(t);
            GroboEnter(t, VARKEL_STOMP);
        }
        break;
    }
}

void Footsteps(Task* t) {
    if (GroboMotionNow(t) != 7) return;
    const f32 f = BossWorkOf(t)->motion->frame;
    // One window for each foot, two motion frames wide, so a motion that advances up to two frames
    // at a time cannot step over it. The second foot uses another owner key, so its sound is held
    // apart from the first.
    if (f >= 14.0f && f < 16.0f) SeKeep(8, t, 1, 0, 40);
    if (f >= 29.0f && f < 31.0f) SeKeep(8, reinterpret_cast<char*>(t) + 1, 1, 0, 40);
}

const GroboStompRules kStomp = {Footsteps, GroboEnter, VARKEL_TAKEOFF};

// The shared stomp does the work; kStomp gives it the footstep sounds and TakeOff as the state to
// leave for.
void Stomp(Task* t, GroboBody*) {
    GroboStomp(t, kStomp);
}

// Step 0 prepares the shot and runs straight on into the first energy step. After the last shot it
// sets the number of passes and goes to Pass, so TakeOff does not have to plan them.
void EnergyGun(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    BossWork* b = BossWorkOf(t);
    if (d->index == 0) {
        // One shot, or three at the last point of health. The passes afterwards go the other way,
        // from two down to one.
        GroboSetLoaded(b, b->health > 1.0f ? 1u : 3u);
        d->timer = 300;
        GroboBodyEnergyStart(t, 2.0f, &Nodes()->gun[2]);
        GroboBossPointWide();
        ColliShapeEnable(t, 7);
        d->index = 1;
    }
    if (GroboBodyEnergyStep(t, w, 60, true)) {
        GroboSetPasses(b, b->health > 1.0f ? 2u : 1u);
        GroboBossPointClose();
        d->status &= (u16)~VARKEL_GUN_PASS;
        GroboEnter(t, VARKEL_PASS);
        GroboBodyEnergyEnd(t);
        GroboGunRest(w->guns[1]);
        ColliShapeDisable(t, 7);
    }
    // Needed on the frame that leaves the state as well, since nothing else holds the boss up.
    m->push.y += 0.05f;
    Burners(t);
    GroboAddSway(t, 528, 592, 768);
}

// A hit on the floor: the boss plays its hit motion, closes the hatch if it was open, drops what
// it had loaded and takes off.
void HitGround(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    switch (d->index) {
    case 0:
        // There is one hit motion for the open hatch and another for the closed one.
        GroboMotion(t, (d->status & VARKEL_HATCH) ? 13 : 15);
        d->status |= VARKEL_HIT;
        d->timer = 60;
        d->byte3 = 0;
        GroboSound(0, 120);
        VibStart(0, 25, 1, 1);
        if (GroboRoarTask) TaskRetire(GroboRoarTask);
        d->index = 1;
        break;
    case 1:
        // The timer is only looked at once the motion is held, so its 60 frames begin after the
        // motion and do not run alongside it.
        if (!GroboMotionHeld(t) || !GroboTimerReaches(d)) break;
        if (d->status & VARKEL_HATCH) {
            d->timer = 30;
            SeStartAt(11, &d->pos, nullptr, 0, 10);
            GroboMotion(t, 10);
            d->status &= (u16)~VARKEL_HATCH;
        } else {
            d->timer = 1;
        }
        d->index = 2;
        break;
    default:
        GroboGunStep(w->guns[1]);
        if (GroboTimerReaches(d)) {
            GroboBodyUnload(t);
            GroboSetLoaded(BossWorkOf(t), 0);
            GroboGunRest(w->guns[1]);
            // The hit flag stays set on purpose of the next state: TakeOff reads it to put the pit
            // back.
            GroboEnter(t, VARKEL_TAKEOFF);
        }
        break;
    }
}

// The boss is knocked back, climbs to its height again, flies out past 200, returns to the centre
// and answers with the energy gun.
void HitAir(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const u8 index = d->index;
    switch (d->index) {
    case 0: {
        // The way it was flying decides where it will leave; if it was still, it leaves across the
        // centre. This has to be read before the velocity is reversed below.
        const bool plus = m->velocity.x > 0.0f || (m->velocity.x == 0.0f && d->pos.x <= 0.0f);
        d->status = plus ? (u16)(d->status | VARKEL_TO_PLUS_X) : (u16)(d->status & ~VARKEL_TO_PLUS_X);
        KZS_VECTOR v = {m->velocity.x, 0.0f, m->velocity.z};
        f32 s = std::sqrt(v.x * v.x + v.z * v.z);
        if (s > 1.0f) {
            v = {v.x / s, 0.0f, v.z / s};
            s = 1.0f;
        }
        // Throws the boss back the way it came, at a level speed of at most 1. From (1.2, 1.6),
        // speed 2, it becomes (-0.6, -0.8) with a slight drop of 0.03. At 0.01 or slower it only
        // drops.
        m->velocity = s > 0.01f ? KZS_VECTOR{-v.x, -0.03f, -v.z} : KZS_VECTOR{0.0f, -0.03f, 0.0f};
        if (GroboMotionNow(t) != 3) GroboMotion(t, 16);
        GroboBodyRetireWeapons(t);
        GroboSound(0, 120);
        d->status |= VARKEL_HIT;
        d->timer = 120;
        VibStart(0, 25, 1, 1);
        d->index = 1;
        break;
    }
    case 1:
        GroboAddSway(t, 0x420, 0x500, 0x600);
        m->velocity = {m->velocity.x * 0.98f, m->velocity.y * 0.98f, m->velocity.z * 0.98f};
        Burners(t, 0.5f);
        // Every downward speed is under this limit, so the drop from step 0 ends on the first
        // frame here.
        if (m->velocity.y < 0.005f) m->velocity.y = 0.0f;
        d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x80);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x80);
        if (GroboTimerPasses(d)) {
            m->velocity = {0.0f, 0.0f, 0.0f};
            m->push.y = 0.5f;
            if (GroboMotionNow(t) != 3) GroboMotion(t, 16);
            d->index = 2;
        }
        break;
    case 2:
        GroboAddSway(t, 0x300, 0x370, 0x400);
        Burners(t);
        if (GroboHeightHold(t)) {
            m->goal.x = (d->status & VARKEL_TO_PLUS_X) ? 250.0f : -250.0f;
            m->goal.z = 0.0f;
            GroboBodyPitRestore(t);
            ColliShapeDisable(t, 7);
            d->index = 3;
        }
        break;
    case 3:
        Fly(t, 0.11f, 0.965f, 0.072f);
        if (std::fabs(d->pos.x) > 200.0f) {
            // Damage takes no pit hit while this flag is set, so the boss has cover at least while
            // it is being knocked back and climbing.
            d->status &= (u16)~VARKEL_HIT;
            m->goal.x = GroboPlayerPos().x;
            m->goal.z = 0.0f;
            d->index = 4;
        }
        break;
    case 4:
        Fly(t, 0.11f, 0.94f, 0.072f);
        if (GroboTowardCentre(t)) d->index = 5;
        break;
    case 5:
        Fly(t, 0.11f, 0.94f, 0.072f);
        if (std::fabs(d->pos.x) < 280.0f) {
            m->goal.x = m->goal.z = 0.0f;
            d->status &= (u16)~VARKEL_STEP;
            d->index = 6;
        }
        break;
    case 6:
        Fly(t, 0.11f, 0.93f, 0.072f);
        if (std::fabs(d->pos.x) < 250.0f) d->index = 7;
        break;
    case 7:
        Fly(t, 0.07f, 0.96f, 0.068f);
        GroboAddSway(t, 528, 592, 768);
        if (NearCentre(t, w)) d->index = 8;
        break;
    default:
        GroboAddSway(t, 528, 592, 768);
        GroboHalveVelocity(t);
        Burners(t);
        if (GroboNod(t, &w->xTarget)) {
            GroboSetLoaded(BossWorkOf(t), BossWorkOf(t)->health > 1.0f ? 1u : 3u);
            GroboBossPointWide();
            GroboEnter(t, VARKEL_ENERGY);
        }
        break;
    }
    // Steps 3 to 7 get their lift from Fly. The index saved at entry is used because the switch
    // may already have moved on to the next step.
    if (index < 3 || index > 7) m->push.y += 0.05f;
    GunsStep(w);
}

// Picks one of five spots: the pit or upper body for 0 to 2, the two sides for 3 and 4. Early
// sparks are offset along the world axes; late ones turn with the boss.
void SparkAtSpot(Task* t, GroboBody* w, bool late) {
    const GroboNodes* n = Nodes();
    // Made unsigned before the remainder, since a negative number would give a negative spot and
    // an index outside the side points.
    const s32 spot = (s32)((u32)GameRandom() % 5);
    const auto r = [] { return GroboRandom(); };
    KZS_VECTOR at;
    if (!late) {
        switch (spot) {
        case 0: at = {w->pitPoint.x + 5.0f - 10.0f * r(), w->pitPoint.y + 5.0f - 15.0f * r(), w->pitPoint.z + 15.0f - r()}; break;
        case 1: at = {n->body.x + 15.0f - 10.0f * r(), n->body.y + 15.0f - 10.0f * r(), n->body.z - 5.0f - 10.0f * r()}; break;
        case 2: at = {n->body.x - 5.0f - 10.0f * r(), n->body.y + 15.0f - 10.0f * r(), n->body.z - 5.0f - 10.0f * r()}; break;
        default: {
            const KZS_VECTOR& s = n->side[spot - 3];
            at = {s.x + 3.0f - 1.5f * r(), s.y + 10.0f * r(), s.z};
            break;
        }
        }
    } else {
        KZS_VECTOR o;
        const KZS_VECTOR* base = spot <= 2 ? &n->body : &n->side[spot - 3];
        switch (spot) {
        case 0: o = {5.0f * r() - 20.0f, 6.0f - 10.0f * r(), 4.0f - 2.0f * r()}; break;
        case 1: o = {-5.0f - 10.0f * r(), 15.0f - 10.0f * r(), 15.0f - 10.0f * r()}; break;
        case 2: o = {-5.0f - 10.0f * r(), 15.0f - 10.0f * r(), -5.0f - 10.0f * r()}; break;
        case 3: o = {3.0f - 1.5f * r(), 10.0f * r(), 5.0f + 5.0f * r()}; break;
        default: o = {3.0f - 1.5f * r(), 5.0f * r(), 5.0f + 5.0f * r()}; break;
        }
        o.x -= 1.0f;
        // The late offsets are written for a frame a quarter turn away from the boss's heading,
        // hence the added 0x4000.
        const KZS_VECTOR turned = GroboRotY(o, t->data1->ang[1] + 0x4000);
        at = {base->x + turned.x, base->y + turned.y, base->z + turned.z};
    }
    Spark(at, 0.5f);
}

// Shared end of both deaths: counts the timer up and brings the wreck back if it got lost. With a
// null `burst` it makes no explosions, as DieAir makes its own.
void Wreck(Task* t, const KZS_VECTOR* burst, u8 count) {
    TaskData1* d = t->data1;
    d->timer++;
    const KZS_VECTOR at = {0.0f, d->pos.y, 40.0f};
    if (GroboPlaceIfLost(t, &at)) d->ang[1] = 0xA000;
    if (burst && d->timer % 5 == 0) Burst(t, d->pos, burst, count);
}

// Sparks for 90 frames, then the collapse for 240 with explosions, then the stage is cleared and
// the wreck burns on.
void DieGround(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    const u8 index = d->index;
    if (d->index == 0) {
        GroboBodyReleaseChildren(t);
        GroboMotion(t, 13);
        if (d->colli) d->colli->shapes[0].a = 35.0f;
        d->timer = 90;
        d->index = 1;
    }
    switch (d->index) {
    case 1:
        if (d->timer % 5 == 0) SparkAtSpot(t, w, false);
        if (GroboTimerPasses(d)) {
            if (d->status & VARKEL_LANDED) {
                GroboMotion(t, 14);
                // The collapse starts from a standstill and gains 0.006 of its speed each frame,
                // so full speed is reached after about 167 of the 240 frames.
                b->motion->stepScale = 0.0f;
                w->motionScale = 0.0f;
            }
            d->timer = 240;
            d->index = 2;
        }
        break;
    case 2:
        if (GroboMotionNow(t) == 14) {
            if (b->motion->frame >= 30.0f && SeKeep(16, t, 1, 127, 50) >= 0) SeSetVolume(t, 16, 127);
            w->motionScale = w->motionScale + 0.006f > 1.0f ? 1.0f : w->motionScale + 0.006f;
            b->motion->stepScale = w->motionScale;
        }
        if (d->timer % 3 == 0) {
            SparkAtSpot(t, w, true);
            Burst(t, Nodes()->body, kBurst3, 3);
        }
        if (GroboTimerPasses(d)) {
            Clear();
            d->index = 3;
        }
        break;
    default:
        Wreck(t, kBurst5, 5);
        break;
    }
    // Damage picks this state by height, so the boss may be dying low in the air. Its lift is then
    // a touch under gravity, and it sinks slowly.
    if (!(d->status & VARKEL_LANDED)) {
        GroboAddSway(t, 0x420, 0x500, 0x600);
        MoveWorkOf(t)->push.y += 0.05f - 0.0003f;
        Burners(t);
    }
    if (index <= 2) GroboDeathSound();
    if (index <= 1 && GameFrameCount % 35 == 0) VibStart(0, 25, 1, 1);
    GunsStep(w);
    (void)f;
}

// The boss hangs for a moment, sinks under explosions for the rest of 240 frames, and then the
// stage is cleared. TouchDown, called from Exec after the movement, deals with the floor.
void DieAir(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    const GroboNodes* n = Nodes();
    const u8 index = d->index;
    if (d->index == 0) {
        m->velocity = m->push = {0.0f, 0.0f, 0.0f};
        d->status &= (u16)~VARKEL_STEP;
        if (d->colli) d->colli->shapes[0].a = 30.0f;
        GroboBodyReleaseChildren(t);
        d->timer = 240;
        d->index = 1;
    }
    // Runs in both steps. Once the stage is cleared Wreck counts the timer up, so the explosions
    // keep their pace of one in 5 frames, but without the spark.
    if (d->timer % 5 == 0) {
        if (d->index != 2) {
            const KZS_VECTOR at = {n->body.x + 10.0f - 20.0f * GroboRandom(), n->body.y + 10.0f - 20.0f * GroboRandom(),
                                   n->body.z + 10.0f - 20.0f * GroboRandom()};
            Spark(at, 1.0f);
        }
        Burst(t, n->body, kBurst3, 3);
    }
    if (d->index == 1) {
        // The pitch is levelled only until it first reaches 0; after that the flag leaves it to
        // the sway and to the nose turn below.
        if (!(d->status & VARKEL_STEP)) {
            d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
            if ((s16)d->ang[0] == 0) d->status |= VARKEL_STEP;
        }
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        // The first 30 frames, timer 240 down to 210, pass without extra pull. After that 0.0125
        // of the lift is taken away each frame.
        if (d->timer < 210) m->push.y -= 0.0125f;
        if (n->body.y < 20.0f) d->ang[0] = GroboTurnToward(d->ang[0], -0x1000, 0x80);
        if (d->timer < 30) {
            for (s32& s : f->sway)
                s = GroboTurnToward(s, 0, 0x80);
        } else {
            GroboAddSway(t, 0x420, 0x500, 0x600);
        }
        if (GroboTimerPasses(d)) {
            Clear();
            d->index = 2;
        }
    } else {
        Wreck(t, nullptr, 0);
    }
    m->push.y += 0.05f;
    if (index <= 1) {
        GroboDeathSound();
        if (GameFrameCount % 35 == 0 && !(d->status & VARKEL_LANDED)) VibStart(0, 25, 1, 1);
    }
    GunsStep(w);
}

// The wreck touches down on its body point's height.
void TouchDown(Task* t) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const f32 body = Nodes()->body.y;
    if (body >= 11.5f) return;
    if (m->velocity.y < 0.0f) {
        // Raises the boss by what the body point lacks: at 9.5 it goes up by 2. This is repeated
        // on later frames if the wreck sinks again, while the effects below play only once.
        d->pos.y += 11.5f - body;
        m->velocity.y = 0.0f;
    }
    if (d->status & VARKEL_LANDED) return;
    const GroboDebrisDesc ring = {16, 10.0f, 15.0f, {0.1f, 0.02f, 0.1f}};
    const KZS_VECTOR foot = {d->pos.x, 0.0f, d->pos.z};
    GroboDebrisRing(&ring, &foot);
    d->status |= VARKEL_LANDED;
    GroboQuake(&d->pos);
    if (SeKeep(15, t, 1, 120, 120) >= 0) SeSetVolume(t, 15, 120);
    VibStart(0, 45, 2, 4);
}

void Damage(Task* t, GroboBody* w) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    if (w->pit && ColliCheckFlag20(w->pit) && !(d->status & VARKEL_HIT)) {
        const bool landed = d->status & VARKEL_LANDED;
        // The throw is flatter and weaker from a standing boss than from a flying one.
        GroboBodyThrow(landed ? -2.5f : -5.5f, landed ? 1.8f : 3.0f, d->ang[1] + 0x8000);
        // Another hit during HitGround costs no health. HitAir is not excepted: once it has
        // cleared the hit flag, a new hit counts in full.
        if (d->action != VARKEL_HIT_GROUND) {
            b->health -= 1.0f;
            GroboShapesMark(t);
            GroboPitHit(w->pit);
        }
        if (b->health <= 0.0f) {
            d->status &= (u16)~VARKEL_HIT;
            // Death goes by the height, not by the landed flag: at 5 or more the boss falls, below
            // that it collapses where it is.
            d->action = d->pos.y >= 5.0f ? VARKEL_DIE_AIR : VARKEL_DIE_GROUND;
        } else if (landed) {
            d->action = VARKEL_HIT_GROUND;
        } else {
            // EnergyGun opened the wide boss point and will not reach the end where it closes it.
            if (d->action == VARKEL_ENERGY) GroboBossPointClose();
            d->action = VARKEL_HIT_AIR;
        }
        // The action is written directly, so the sub-step and timer are cleared by hand; the new
        // state starts at its step 0 on the next frame.
        d->index = d->byte3 = 0;
        d->timer = 0;
        return;
    }
    GroboBodyTouch(t, false);
}
} // namespace

Task* VarkelCreate(const KZS_VECTOR* point) {
    Task* t = GroboBodyCreate(&kDesc, point);
    if (!t) return nullptr;
    t->dest = VarkelDestroy;
    // Set before the nodes are placed, since they are turned by this heading.
    t->data1->ang[1] = -0x4000;
    GroboBodyNodesRest(t, true); // turned with the boss until the first draw
    VarkelEnterIntro(t);
    VarkelTask = t;
    return t;
}

void VarkelEnterIntro(Task* task) {
    GroboBodyEnterIntro(task, VARKEL_INTRO, 6);
}

void BossVarkelExec(Task* task) {
    if (GroboBodyHeld(task)) return;
    TaskData1* d = task->data1;
    BossWork* b = BossWorkOf(task);
    GroboBody* w = GroboBodyOf(task);
    GroboBodySounds(task, (d->status & VARKEL_LANDED) || d->action == VARKEL_DIE_AIR);
    // While the energy gun is in use the point is left as it is, because that state sets it up for
    // itself.
    if (d->action != VARKEL_ENERGY) b->point = {d->pos.x, Nodes()->body.y, d->pos.z};
    switch (d->action) {
    case VARKEL_INTRO: Intro(task, w); break;
    case VARKEL_TAKEOFF: TakeOff(task, w); break;
    case VARKEL_PASS: Pass(task, w); break;
    case VARKEL_TURN: Turn(task, w); break;
    case VARKEL_LAND: Land(task, w); break;
    case VARKEL_STOMP: Stomp(task, w); break;
    case VARKEL_VOLLEY: Volley(task, w); break;
    case VARKEL_ENERGY: EnergyGun(task, w); break;
    case VARKEL_HIT_GROUND: HitGround(task, w); break;
    case VARKEL_DIE_GROUND: DieGround(task, w); break;
    case VARKEL_HIT_AIR: HitAir(task, w); break;
    case VARKEL_DIE_AIR: DieAir(task, w); break;
    default: break;
    }
    GroboBodyFrameStep(task);
    // Has to follow the movement, as it corrects the height that the boss has just reached.
    if (d->action == VARKEL_DIE_AIR) TouchDown(task);
    // A dying boss takes no more damage, which also keeps Damage from starting the death over.
    if (d->action != VARKEL_DIE_GROUND && d->action != VARKEL_DIE_AIR && d->action != 0) {
        if (b->health == 1.0f) SeRepeat19(task, 105);
        GroboBodySwayRefresh(task);
        Damage(task, w);
        GroboBodyBlinkCount(d, 10);
    }
    // Read again here because the state, TouchDown or a hit may have changed the flag during this
    // frame.
    const bool landed = d->status & VARKEL_LANDED;
    GroboBodyColliRefresh(task, !landed, d->action == VARKEL_DIE_AIR && landed ? 20.0f : 0.0f);
}

void VarkelDestroy(Task* task) {
    // Cleared only if it still points to this task, so that the end of an older boss does not wipe
    // the pointer to a newer one.
    if (VarkelTask == task) VarkelTask = nullptr;
    GroboBodyDestroy(task);
}
