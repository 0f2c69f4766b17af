// The heavy walker boss of stage 60 (see brommik.h): creation, the frame step with its state
// machine and damage rule, the drawing and the end.
#include "src/BossGuardRobo/Brommik/brommik.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/ef_spark.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs the boss as one task whose data1 action picks a state function and whose index picks the
// step within it. The usual round is intro, take-off, a number of passes over the player with
// turns between them, landing, missile volley, stomping and take-off again. A hit on the pit
// breaks into that round with a ground or air hit state, and with no health left with one of two
// death states. The states steer through goal, push and velocity in the move work; the frame step
// then runs the shared body code, tests for damage and puts the collision spheres on the node
// points.
Task* BrommikTask = nullptr;

namespace {
constexpr f32 kHealth = 4.0f;
constexpr f32 kDegrees = 182.04445f;

// The body shapes: spheres at a node point plus an offset (world space).
struct ShapeRow {
    s32 node; // 0 body, 1-2 guns, 3 left launchers, 4 right launchers, 5 the feet
    KZS_VECTOR offset;
    f32 radius;
};
// The order matters. Other functions address shapes 0, 7 and 8 by number, and the index also picks
// the launcher point in NodeOf.
const ShapeRow kShapeRows[BROMMIK_SHAPES] = {
    {0, {0.0f, 0.0f, 0.0f}, 12.0f},   {0, {0.0f, -6.0f, 0.0f}, 10.0f}, {1, {0.0f, 0.0f, 0.0f}, 4.0f},
    {2, {0.0f, 0.0f, 0.0f}, 4.0f},    {3, {0.0f, 0.0f, 0.0f}, 5.0f},   {4, {0.0f, 0.0f, 0.0f}, 5.0f},
    {5, {0.0f, 4.0f, 0.0f}, 6.0f},    {0, {0.0f, -12.0f, 0.0f}, 9.0f}, {5, {0.0f, 0.0f, 0.0f}, 8.0f},
    {0, {0.0f, 8.0f, 0.0f}, 7.0f},    {0, {0.0f, 4.0f, -6.0f}, 6.0f},
};
// Attack 1, defence 0, damaging kinds 5-7; not beatable (no vulnerable bit).
constexpr u8 kShapeState = 0xA1;

const s32 kGunLimits[9] = {0, 0x20, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00};

// Gives the table's own entry and not a copy, so callers read the node points as they were last
// updated.
GroboNodes& Nodes() {
    return GroboNodePoints[GROBO_BROMMIK];
}

// The shapes as made: world spheres (their centres are placed each frame by ShapesRefresh).
constexpr GroboShapeRow Row(f32 radius) {
    return {COLLI_FORM_SPHERE, kShapeState, GROBO_NODE_BODY, 0, {0.0f, 0.0f, 0.0f}, radius, 0.0f, 0.0f, COLLI_ATTR_WORLD};
}
// These radii are the ones the shapes are attached with. ShapesRefresh moves only the centres, so
// a change of size belongs here.
const GroboShapeRow kBodyShapes[BROMMIK_SHAPES] = {Row(12.0f), Row(10.0f), Row(4.0f), Row(4.0f), Row(5.0f), Row(5.0f),
                                                   Row(6.0f),  Row(9.0f),  Row(8.0f), Row(7.0f), Row(6.0f)};

// The two launcher rows (left, right: four points each, stacked up and back on its launcher's
// node), then the three jets on the body node (left, middle, right: 4 below and 6 behind it).
const KZS_VECTOR kBodyOffsets[11] = {{1.0f, 0.0f, 0.0f},  {2.0f, 1.5f, 0.0f},  {3.0f, 3.0f, 0.0f}, {4.0f, 4.5f, 0.0f},
                                     {1.0f, 0.0f, 0.0f},  {2.0f, 1.5f, 0.0f},  {3.0f, 3.0f, 0.0f}, {4.0f, 4.5f, 0.0f},
                                     {6.0f, -4.0f, -6.0f}, {6.0f, -4.0f, 0.0f}, {6.0f, -4.0f, 6.0f}};

const GroboBodyDesc kDesc = {
    GROBO_BROMMIK,
    "BossBrommikExec",
    BossBrommikExec,
    "BossBrommikMotionTable",
    "meshobject_brommik",
    kBodyShapes,
    BROMMIK_SHAPES,
    -0.05f, // gravity
    4.0f,   // health
    120.0f, // cockpit lockable within this of the centre
    6.5f,   // cockpit above the body point
    0.9f,
    1,
    {1, 0}, // its gun on the second gun node
    {kGunLimits, kGunLimits},
    {1, -1, -1, 2, 3, -1, 4, 5},
    // Body, (no sides), the two guns, (no third), the left and right launchers.
    {{0.0f, 12.0f, 0.0f}, {0.0f, 12.0f, 0.0f}, {0.0f, 12.0f, 0.0f}, {7.0f, 9.0f, 8.0f}, {-7.0f, 9.0f, 8.0f},
     {0.0f, 12.0f, 0.0f}, {-5.0f, 16.0f, 0.0f}, {5.0f, 16.0f, 0.0f}},
    kBodyOffsets,
    3,
    {10.0f, -40.0f, 1536.0f, -4096.0f, 4096.0f, -20.0f, -100.0f},
    false,
    -1,
    GroboSteer,
    30.0f,
    &StageCleared,
    BROMMIK_DOWN_AIR,
    0.0f,
    0.0f,
    nullptr,
};

using kzvec::Add;

f32 HorizontalToPlayer(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    // With no player the distance reads as 0, which looks like contact; Pass therefore checks the
    // player pointer before it trusts the result.
    if (!p) return 0.0f;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Keeps the boss point over the task's x and z but at the body node's height. Intro hands the
// camera this point's address, so writing it here moves what the camera watches.
void Marker(Task* t) {
    if (BossWork* b = BossWorkOf(t)) b->point = {t->data1->pos.x, Nodes().body.y, t->data1->pos.z};
}

// Blows the three jets at strength s. The middle one points straight down, cosine -1, for a speed
// of -0.6 * s; the outer two are turned 124 degrees, cosine -0.56, for about -0.34 * s. The vector
// is then turned by the boss's yaw.
void Burners(Task* t, f32 s) {
    const TaskData1* d = t->data1;
    const s32 turns[3] = {-22573, 0x8000, -22573};
    for (s32 i = 0; i < 3; i++) {
        const KZS_VECTOR at = Nodes().burner[i]; // the jets
        const f32 down = kzCos((KZS_ANGLE)turns[i]);
        const KZS_VECTOR v = GroboRotY({0.0f, 0.6f * down * s, -0.3f * s}, d->ang[1]);
        GroboBurnCreate(t, &at, i == 1 ? GROBO_FLAME_A : GROBO_FLAME_B, &v);
    }
}

// One frame of powered flight: thrust along the current yaw, damping of the horizontal speed only,
// then steering toward the goal. Vertical speed is left undamped.
void Flight(Task* t, f32 thrust, f32 damping, f32 gain, f32 burner = 1.0f) {
    MoveWork* m = MoveWorkOf(t);
    TaskData1* d = t->data1;
    m->push.x += kzSin((KZS_ANGLE)d->ang[1]) * thrust;
    m->push.z += kzCos((KZS_ANGLE)d->ang[1]) * thrust;
    m->velocity.x *= damping;
    m->velocity.z *= damping;
    GroboSteer(t, gain);
    // Cancels the gravity of -0.05 set in kDesc, so level flight neither climbs nor sinks.
    m->push.y += 0.05f;
    Marker(t);
    Burners(t, burner);
}

// Holds the hover at height 10: true once settled there.
bool HeightHold(Task* t) {
    GroboFlight* f = GroboFlightOf(t);
    // The two sway phases advance at different rates, a full turn in about 124 and 111 frames, so
    // the rocking does not visibly repeat.
    f->sway[0] += 0x210;
    f->sway[1] += 0x250;
    return GroboHeightHold(t);
}

// Resetting index makes the new state begin at its first step. The function runs on the next
// frame, since the dispatch for this one has already happened.
void Enter(Task* t, u8 state) {
    t->data1->action = state;
    t->data1->index = 0;
}

bool PlayerBehind(const TaskData1* d) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return false;
    // The dot product of the facing direction and the offset to the player. At yaw 0 the boss
    // faces +z, so a player 10 units lower in z gives -10 and counts as behind.
    return (p->pos.x - d->pos.x) * kzSin((KZS_ANGLE)d->ang[1]) + (p->pos.z - d->pos.z) * kzCos((KZS_ANGLE)d->ang[1]) < 0.0f;
}

void CursorRetire(BrommikWork* w) {
    if (w->cursor) TaskRetire(w->cursor);
    // Pass takes a non-null cursor as the sign to aim the gun, so the pointer must go with the
    // task. That also makes a second call harmless.
    w->cursor = nullptr;
}

// True while the boss is flying back toward x = 0, as at x = 130 with a negative x speed. At
// exactly x = 0 it is false.
bool AtCentreSide(const TaskData1* d, const MoveWork* m) {
    return (d->pos.x > 0.0f && m->velocity.x < 0.0f) || (d->pos.x < 0.0f && m->velocity.x > 0.0f);
}

// The turn-back goal z: 0.9 (or k) x the boss's z when it is beyond +-48 with player 1 farther
// out on that side, else player 1's z.
f32 TurnGoalZ(const TaskData1* d, f32 k) {
    const TaskData1* p = PlayerData1Tbl[0];
    const f32 pz = p ? p->pos.z : 0.0f;
    // With k = 0.9, a boss at z = 60 and the player at 80 gives 54, which pulls the boss inward;
    // with the player at 50 the goal is simply 50.
    if ((d->pos.z > 48.0f && pz > d->pos.z) || (d->pos.z < -48.0f && pz < d->pos.z)) return k * d->pos.z;
    return pz;
}

void DebrisRing(const TaskData1* d, s8 count, f32 radius, f32 size, const KZS_VECTOR& v) {
    const GroboDebrisDesc desc = {count, radius, size, v};
    GroboDebrisRing(&desc, &d->pos);
}

// The work keeps plain pointers to child tasks, so they are cleared together with the release;
// later code tests them for null. The title slot in user6 is emptied for the same reason.
void ReleaseChildren(Task* t, BrommikWork* w) {
    TaskReleaseChildren(t);
    w->cursor = nullptr;
    w->pit = nullptr;
    for (Task*& m : w->missiles)
        m = nullptr;
    if (BossWork* b = BossWorkOf(t)) b->user6 = 0;
}

// The body node is listed twice, so it gets two sparks in five. The cast to u32 keeps the
// remainder from being negative.
void RandomSpark(BrommikWork* w) {
    const KZS_VECTOR* spots[5] = {&w->pitPoint, &Nodes().body, &Nodes().gun[0], &Nodes().gun[1],
                                  &Nodes().body};
    const KZS_VECTOR up = {0.0f, 0.5f, 0.0f};
    SparkSpawn(spots[(u32)GameRandom() % 5], &up, 1.0f);
}

void Burst(Task* t, BrommikWork* w) {
    GroboBurstDesc desc = {3, {0, t->data1->ang[1], 0}, Nodes().body};
    const KZS_VECTOR points[3] = {{0.0f, 0.0f, 0.0f}, {5.0f, -4.0f, 2.0f}, {-5.0f, -6.0f, -2.0f}};
    GroboExplosionBurst(&desc, points);
    RandomSpark(w);
}

// Reports the stage as cleared by player 1 and blanks that player's pad input. Both death states
// call it once, as their timer runs out, and then move on to the wreck step.
void Clear() {
    StageClearByPlayer(0);
    PlayerPadOn[0] = 0;
}

void Wreck(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    // The timer ended the death sequence at zero and now counts upward, giving a burst every fifth
    // frame for as long as the wreck remains.
    d->timer++;
    const KZS_VECTOR at = {-40.0f, d->pos.y, 0.0f};
    if (GroboPlaceIfLost(t, &at)) d->ang[1] = 0x4000;
    if (d->timer % 5 == 0) Burst(t, w);
}

// ---- States ----
void Intro(Task* t, BrommikWork*) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    // Set before the camera request below takes its address, and refreshed each frame of the
    // intro.
    b->point = {d->pos.x, d->pos.y + 38.0f, d->pos.z};
    if (d->index == 0) {
        const CameraBossInitRequest r = {0.6666f, d->ang[1] + 0xA000, &b->point, 100.0f, 60.0f, 0x471C};
        CameraPushBossInit(0, &r);
        // Puts the player at the mirrored x, so the two start on opposite sides of the centre.
        PlayerSetPosition(0, -d->pos.x, 0.0f, 0.0f);
        GroboMotion(t, 6);
        d->status |= BROMMIK_LANDED;
        b->user5 = 0;
        SlotSet(b->user5, BossGaugeCreate(nullptr, &b->health));
        const KZS_VECTOR at = {370.0f, 280.0f, -1.5f};
        SlotSet(b->user6, GroboTitleCreate(t, &at, GROBO_BROMMIK));
        d->timer = 450;
        GroboAdxCreate(GROBO_BROMMIK, &b->health);
        d->index = 1;
        return;
    }
    // Holds the intro for 450 frames after its setup step.
    if (--d->timer > 0) return;
    GroboBodyIntroEnd(t);
    // While this bit is set Damage ignores the pit. TakeOff clears it once the boss is above
    // height 5, so the boss cannot be hurt during lift-off.
    d->status |= BROMMIK_GUARD;
    Enter(t, BROMMIK_TAKEOFF);
}

void TakeOff(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    switch (d->index) {
    case 0:
        GroboBodyTakeOffStart(t);
        d->index = 1;
        break;
    case 1:
        // The jets build up by 0.05 a frame and are held at 1.5.
        f->burnerScale = f->burnerScale + 0.05f > 1.5f ? 1.5f : f->burnerScale + 0.05f;
        Burners(t, f->burnerScale);
        if (GroboMotionEnded(t)) {
            m->push.y = 0.8f;
            GroboRoarFade();
            GroboMotion(t, 1);
            DebrisRing(d, 8, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f});
            // After a hit the pit is put back here, as the boss leaves the ground, ready for the
            // next round.
            if (d->status & BROMMIK_HIT) BrommikPitRestore(t);
            // Starts a small frame counter. The block at the end of this function counts it up
            // each frame, throws more debris at 5 and 10, and lets it stop at 15.
            f->spareCount = 1;
            d->index = 2;
        }
        break;
    case 2:
    case 3:
        if (d->index == 2) {
            // The launch push of 0.8 dies away, to 0.758 after one frame, until the climb stops
            // and step 3 takes over with the height hold.
            m->push.y = m->push.y * 0.95f - 0.002f;
            m->velocity.y *= 0.9f;
        }
        if (GroboMotionNow(t) == 1 && GroboMotionEnded(t)) {
            d->status &= (u16)~BROMMIK_LANDED;
            GroboMotion(t, 2);
        }
        if (d->index == 2) {
            if (m->velocity.y <= 0.0f) d->index = 3;
            break;
        }
        MoveWorkTurnToPlayer(t, 0, 0x40);
        if (HeightHold(t)) {
            d->timer = 30;
            d->index = 4;
        }
        break;
    default:
        f->sway[0] += 0x210;
        f->sway[1] += 0x250;
        f->sway[2] += 0x300;
        m->velocity.x = d->pos.x > 0.0f ? -0.01f : 0.01f;
        if (GroboMotionNow(t) == 1 && GroboMotionEnded(t)) {
            d->status &= (u16)~BROMMIK_LANDED;
            GroboMotion(t, 2);
        } else if (GroboMotionEnded(t)) {
            // Sets three passes. GUN_PASS is cleared below, so the first is flown without the gun;
            // Turn sets it for those that follow.
            GroboSetPasses(BossWorkOf(t), 3);
            GroboMotion(t, 3);
            d->status &= (u16)~BROMMIK_GUN_PASS;
            Enter(t, BROMMIK_PASS);
        }
        break;
    }
    // Off the ground the push balances gravity. While LANDED is still set it is left out, so the
    // boss is not made weightless on its feet.
    if (!(d->status & BROMMIK_LANDED)) m->push.y += 0.05f;
    if (d->pos.y > 5.0f) d->status &= (u16)~BROMMIK_GUARD;
    if (f->spareCount >= 1 && f->spareCount <= 14) {
        if (f->spareCount == 5 || f->spareCount == 10) {
            DebrisRing(d, 8, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f});
            DebrisRing(d, 4, 5.0f, 10.0f, {0.2f, 0.05f, 0.2f});
        }
        f->spareCount++;
    }
    (void)w;
}

void Pass(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const TaskData1* p = PlayerData1Tbl[0];
    const bool gun = d->status & BROMMIK_GUN_PASS;
    switch (d->index) {
    case 0:
        if (gun) GroboBodyPassCursor(t, w, &Nodes().gun[1]);
        // Shape 7, the lowest sphere on the body node, is off during passes. Land switches it on
        // again as the boss nears the centre.
        ColliShapeDisable(t, 7);
        SeKeepOwned(6, reinterpret_cast<char*>(t) + 1, &d->pos, 1, 60, 80);
        GroboFlightOf(t)->spareCount = 0;
        d->index = 1;
        break;
    case 1:
        if (p) {
            m->goal.x = p->pos.x;
            // Follows the player's z, but only within 90 of the centre line.
            m->goal.z = p->pos.z < -90.0f ? -90.0f : p->pos.z > 90.0f ? 90.0f : p->pos.z;
            // Once nearly level with the player in x it stops following, aims at z = 0 and flies
            // on, so the player can slip out from under it.
            if (std::fabs(p->pos.x - d->pos.x) < 10.0f) {
                m->goal.z = 0.0f;
                d->index = 2;
            }
        }
        break;
    default:
        // Flies on in the direction it is already moving, to x = 120 or -120; a speed of exactly
        // zero counts as the minus side.
        m->goal.x = m->velocity.x <= 0.0f ? -120.0f : 120.0f;
        if (w->cursor && PlayerBehind(d)) w->cursor->data1->action = GROBO_CURSOR_HOME;
        if ((m->goal.x < 0.0f && d->pos.x < m->goal.x) || (m->goal.x > 0.0f && d->pos.x > m->goal.x)) {
            CursorRetire(w);
            GroboGunRest(w->guns[0]);
            // Counts one pass off but stops at zero. The value is unsigned, so a plain subtraction
            // would wrap round to a huge number.
            GroboSetPasses(BossWorkOf(t), GroboPasses(BossWorkOf(t)) ? GroboPasses(BossWorkOf(t)) - 1u : 0u);
            Enter(t, BROMMIK_TURN);
        }
        break;
    }
    if (w->cursor) GroboGunAim(w->guns[0], w->cursor->data1->ang);
    // A gun pass is damped harder and steered more gently than a plain one, which makes it slower
    // and steadier.
    if (gun)
        Flight(t, 0.1f, 0.94f, 0.07f);
    else
        Flight(t, 0.1f, 0.96f, 0.081f);
    // The camera is asked to turn to the player only while the player stands on the ground within
    // 100 units of the boss.
    if (CameraBossPointWorkRec* cam = CameraBossPointLive(0)) {
        const bool close = p && (p->status & PLST_GROUND) && HorizontalToPlayer(d) < 100.0f;
        cam->request.toPlayer = close ? 1 : 0;
    }
}

void Turn(Task* t, BrommikWork*) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    const TaskData1* p = PlayerData1Tbl[0];
    switch (d->index) {
    case 0:
        // The goal is fixed once on entry, so the boss swings round to where the player was and
        // not to where the player has gone since.
        m->goal.x = p ? p->pos.x : 0.0f;
        m->goal.z = TurnGoalZ(d, 0.9f);
        d->index = 1;
        break;
    case 1:
        // Waits until the speed points back toward the centre; the distance test in the next step
        // would otherwise pass or fail on the outward leg.
        if (AtCentreSide(d, m)) d->index = 2;
        break;
    default:
        if (std::fabs(d->pos.x) < 150.0f) {
            // The pass counter decides the round: with none left the boss lands, otherwise the
            // next pass is a gun pass.
            if (GroboPasses(BossWorkOf(t)) == 0) {
                Enter(t, BROMMIK_LAND);
            } else {
                d->status |= BROMMIK_GUN_PASS;
                Enter(t, BROMMIK_PASS);
            }
        }
        break;
    }
    Flight(t, 0.09f, 0.92f, 0.081f);
}

void Land(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    BossWork* b = BossWorkOf(t);
    const f32 r = std::sqrt(d->pos.x * d->pos.x + d->pos.z * d->pos.z);
    switch (d->index) {
    case 0:
        m->goal.x = m->goal.z = 0.0f;
        // In this state the bit records that the nose has dipped once; step 3 uses it to tell the
        // dip from the return.
        d->status &= (u16)~BROMMIK_TURNED;
        d->index = 1;
        break;
    case 1:
        Flight(t, 0.1f, 0.93f, 0.07f);
        if (r < 170.0f) {
            ColliShapeEnable(t, 7);
            d->index = 2;
        }
        break;
    case 2:
        f->sway[0] += 0x210;
        f->sway[1] += 0x250;
        f->sway[2] += 0x300;
        Flight(t, 0.07f, 0.96f, 0.07f);
        if (r < 90.0f) {
            m->push = {0.0f, 0.0f, 0.0f};
            // The player's direction is taken once here, and the later steps turn to this stored
            // angle while the boss comes down.
            m->goalAngle = AngleToPlayer(t, 0);
            w->xTarget = d->ang[0] - 0x400;
            d->index = 3;
        }
        break;
    case 3:
        // Halving never quite reaches zero, so speeds below 0.005 are snapped to it.
        m->velocity = {m->velocity.x * 0.5f, m->velocity.y * 0.5f, m->velocity.z * 0.5f};
        if (std::fabs(m->velocity.x) < 0.005f) m->velocity.x = 0.0f;
        if (std::fabs(m->velocity.y) < 0.005f) m->velocity.y = 0.0f;
        if (std::fabs(m->velocity.z) < 0.005f) m->velocity.z = 0.0f;
        d->ang[0] = GroboTurnToward(d->ang[0], w->xTarget, 0xC0);
        if (d->ang[0] == w->xTarget) {
            // The target is reached twice. The first time, at 0x400 units or about 5.6 degrees
            // from the starting pitch, sets the bit and aims for level; the second time starts the
            // landing motion.
            if (!(d->status & BROMMIK_TURNED)) {
                d->status |= BROMMIK_TURNED;
                w->xTarget = 0;
            } else {
                GroboMotion(t, 4);
                d->timer = 90;
                d->index = 4;
            }
        }
        break;
    case 4:
        d->ang[1] = GroboTurnToward(d->ang[1], m->goalAngle, 0x80);
        d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x80);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x80);
        // One timer spans two steps: it starts at 90, this step runs it below 45 and the next runs
        // it to zero.
        if (--d->timer < 45) d->index = 5;
        break;
    case 5:
        m->push.y -= 0.0015f;
        for (s32 i = 0; i < 3; i++)
            f->sway[i] = GroboTurnToward(f->sway[i], 0, 0x80);
        d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        d->ang[1] = GroboTurnToward(d->ang[1], m->goalAngle, 0x100);
        if (--d->timer <= 0) d->index = 6;
        break;
    case 6:
        f->burnerScale = 0.8f;
        // A fall faster than 0.1 is braked first; the missiles are loaded only after the descent
        // has been slowed.
        if (m->velocity.y < -0.1f) {
            m->push.y += 0.005f;
            break;
        }
        m->velocity.y = 0.0f;
        d->ang[1] = GroboTurnToward(d->ang[1], m->goalAngle, 0x100);
        // The cast to s16 makes angles a full turn apart compare as equal. The boss must be facing
        // its goal and level before the hatch opens.
        if ((s16)(d->ang[1] - m->goalAngle) == 0 && d->ang[0] == 0 && d->ang[2] == 0) {
            SeStartAt(11, &d->pos, t, 0, 10);
            GroboMotion(t, 5);
            const s32 n = BrommikVolleySize(b->health);
            GroboSetLoaded(b, (u32)n);
            // Launcher order: left 0, left 2, right 0, right 2, left 1, left 3, right 1, right 3.
            static const s32 kSide[8] = {0, 0, 1, 1, 0, 0, 1, 1};
            static const s32 kSlot[8] = {0, 2, 0, 2, 1, 3, 1, 3};
            // The pattern repeats after eight, so in a volley of 12 the first four points carry
            // two missiles each. The missiles array must hold the largest volley, 16.
            for (s32 i = 0; i < n; i++) {
                KZS_VECTOR* at = kSide[i % 8] ? &Nodes().launcher[1][kSlot[i % 8]] : &Nodes().launcher[0][kSlot[i % 8]];
                w->missiles[i] = GroboMissileCreate(t, at, w->swayAngles, 120.0f);
            }
            d->status |= BROMMIK_HATCH;
            ColliShapeDisable(t, 8);
            d->index = 7;
        }
        break;
    case 7:
        f->burnerScale = f->burnerScale - 0.05f < 0.0f ? 0.0f : f->burnerScale - 0.05f;
        // Touchdown: height, pitch and roll are set to exact zeros so the walking states start
        // level on the floor.
        if (d->pos.y <= 0.0f) {
            d->ang[0] = d->ang[2] = 0;
            d->status |= BROMMIK_LANDED;
            GroboQuake(&d->pos);
            d->pos.y = 0.0f;
            SeStartAt(7, &d->pos, t, 0, 100);
            SeAutoPan(t, 7);
            DebrisRing(d, 16, 10.0f, 10.0f, {0.1f, 0.02f, 0.1f});
            VibStart(0, 20, 1, 2);
            d->index = 8;
        }
        break;
    default:
        if (GroboMotionEnded(t)) Enter(t, BROMMIK_VOLLEY);
        break;
    }
}

void Volley(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    const TaskData1* p = PlayerData1Tbl[0];
    switch (d->index) {
    case 0:
    case 1:
        // A timer of 1 makes the next step fire on its first call.
        d->timer = 1;
        GroboFlightOf(t)->spareCount = GroboLoaded(b);
        d->index = 2;
        break;
    case 2: {
        if (--d->timer > 0) break;
        // The loaded count is also the index: missiles leave from the end of the array, so entries
        // below the count are still waiting on their launchers.
        const s32 n = GroboLoaded(b);
        if (n <= 0) {
            d->timer = 0;
            d->index = 3;
            break;
        }
        if (Task* m = w->missiles[n - 1]) {
            // Random scatter over 4096 units, centred on the aim: up to 2048, about 11 degrees, to
            // either side.
            const s32 spread = (s32)(GroboRandom() * 4096.0f) - 2048;
            const s32 a = (d->ang[1] - AngleToPlayer(t, 0)) + spread;
            GroboMissileLaunch(m, p ? p->pos.x : 0.0f, p ? p->pos.y : 0.0f, p ? p->pos.z : 0.0f, a, 1.8f);
        }
        // A launched missile no longer belongs to the volley, so its entry is cleared before the
        // count goes down.
        w->missiles[n - 1] = nullptr;
        GroboSetLoaded(b, (u32)(n - 1));
        d->timer = (s16)BrommikVolleyPause(n - 1);
        // A pause of 45 marks the end of a group of four. With 8 loaded, 7, 6 and 5 left give 15
        // frames each, then 4 left gives 45 and step 3 waits it out before the next group.
        if (d->timer == 45) d->index = 3;
        break;
    }
    case 3:
        if (--d->timer > 0) break;
        // With nothing left the hatch closes and the boss moves on to stomping; otherwise it goes
        // back for the next group.
        if (GroboLoaded(b) == 0) {
            SeStartAt(11, &d->pos, t, 0, 10);
            GroboMotion(t, 10);
            d->status &= (u16)~BROMMIK_HATCH;
            d->timer = 60;
            d->index = 4;
        } else {
            d->index = 1;
        }
        break;
    default:
        if (--d->timer <= 0) Enter(t, BROMMIK_STOMP);
        break;
    }
}

void Footsteps(Task* t) {
    BossWork* b = BossWorkOf(t);
    if (GroboMotionNow(t) != 7) return;
    const s32 f = (s32)b->motion->frame;
    if (f == 14) SeKeep(8, t, 1, 0, 40);
    // The address one byte on serves as a second owner for the same sound, so the two feet are
    // kept apart.
    if (f == 29) SeKeep(8, reinterpret_cast<char*>(t) + 1, 1, 0, 40);
}

// A state change here leaves byte 3 and the timer as they are.
const GroboStompRules kStomp = {Footsteps, Enter, BROMMIK_TAKEOFF};

void Stomp(Task* t, BrommikWork*) {
    GroboStomp(t, kStomp);
}

void GroundHit(Task* t, BrommikWork*) {
    TaskData1* d = t->data1;
    switch (d->index) {
    case 0:
        // Motion 12 plays when the hit finds the hatch open, 14 when it is shut.
        GroboMotion(t, (d->status & BROMMIK_HATCH) ? 12 : 14);
        d->status |= BROMMIK_HIT;
        SeStart(0, t, 0, 120);
        if (GroboRoarTask) TaskRetire(GroboRoarTask);
        d->timer = 60;
        d->index = 1;
        break;
    case 1:
        if (GameFrameCount % 25 == 0) VibStart(0, 20, 1, 3);
        // The timer rests at zero while the motion is still playing, so the step ends only when
        // both are done.
        if (d->timer > 0) d->timer--;
        if (d->timer == 0 && GroboMotionEnded(t)) {
            if (d->status & BROMMIK_HATCH) {
                // An open hatch gets 30 frames to close; a shut one goes on with the next frame.
                d->timer = 30;
                SeStartAt(11, &d->pos, t, 0, 10);
                GroboMotion(t, 10);
                d->status &= (u16)~BROMMIK_HATCH;
            } else {
                d->timer = 1;
            }
            d->index = 2;
        }
        break;
    default:
        if (--d->timer > 0) break;
        // Missiles still on the launchers are discarded and the count is zeroed with them, so the
        // next volley starts from an empty load.
        GroboBodyUnload(t);
        GroboSetLoaded(BossWorkOf(t), 0);
        Enter(t, BROMMIK_TAKEOFF);
        break;
    }
}

void AirHit(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    const TaskData1* p = PlayerData1Tbl[0];
    switch (d->index) {
    case 0: {
        // Remembers which way the boss was going, so it can fly on that way after recovering. If
        // it was standing still in x, it heads from the minus side or the centre toward plus, and
        // from the plus side toward minus.
        const bool plus = m->velocity.x > 0.0f || (m->velocity.x == 0.0f && d->pos.x <= 0.0f);
        d->status = plus ? (u16)(d->status | BROMMIK_TO_PLUS_X) : (u16)(d->status & ~BROMMIK_TO_PLUS_X);
        KZS_VECTOR& v = m->velocity;
        f32 s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (s > 1.0f) {
            v = {v.x / s, v.y / s, v.z / s};
            s = 1.0f;
        }
        // Throws the boss back the way it came, at a speed of at most 1 and sinking slightly: (3,
        // 0, 4) is first scaled to (0.6, 0, 0.8) and becomes (-0.6, -0.03, -0.8). Almost at rest,
        // it only sinks.
        v = s <= 0.01f ? KZS_VECTOR{0.0f, -0.03f, 0.0f} : KZS_VECTOR{-v.x, -0.03f, -v.z};
        if (GroboMotionNow(t) != 3) GroboMotion(t, 15);
        SeStart(0, t, 0, 120);
        VibStart(0, 20, 1, 3);
        CursorRetire(w);
        // A hit while it comes down to land may find its volley loaded: as after a hit on the
        // ground, the missiles it has not launched go (they would ride the launchers unfired).
        GroboBodyUnload(t);
        GroboSetLoaded(BossWorkOf(t), 0);
        d->status |= BROMMIK_HIT;
        d->timer = 120;
        d->index = 1;
        break;
    }
    case 1:
        // Twice the rates used in the normal hover, so the boss reels more wildly.
        f->sway[0] += 0x420;
        f->sway[1] += 0x500;
        f->sway[2] += 0x600;
        m->velocity = {m->velocity.x * 0.98f, m->velocity.y * 0.98f, m->velocity.z * 0.98f};
        GroboLevel(d);
        Burners(t, 0.5f);
        // Negative speeds pass this test too, so any fall is cancelled here and the boss hangs in
        // the air while it reels.
        if (m->velocity.y < 0.005f) m->velocity.y = 0.0f;
        if (--d->timer <= 0) {
            m->velocity = {0.0f, 0.0f, 0.0f};
            m->push.y = 0.5f;
            if (GroboMotionNow(t) != 3) GroboMotion(t, 15);
            d->index = 2;
        }
        break;
    case 2:
        f->sway[0] += 0x300;
        f->sway[1] += 0x370;
        f->sway[2] += 0x400;
        GroboLevel(d);
        m->push.y += 0.05f;
        if (HeightHold(t)) {
            m->goal.x = (d->status & BROMMIK_TO_PLUS_X) ? 120.0f : -120.0f;
            m->goal.z = 0.0f;
            // The pit returns once the hover height is reached, but HIT stays set until the boss
            // has flown out past x = 120, so it cannot be hurt again before then.
            BrommikPitRestore(t);
            ColliShapeDisable(t, 7);
            d->index = 3;
        }
        break;
    case 3:
        Flight(t, 0.1f, 0.94f, 0.081f);
        if (std::fabs(d->pos.x) > 120.0f) {
            m->goal.x = p ? p->pos.x : 0.0f;
            m->goal.z = TurnGoalZ(d, 0.8f);
            d->status &= (u16)~BROMMIK_HIT;
            d->index = 4;
        }
        break;
    case 4:
        Flight(t, 0.09f, 0.92f, 0.081f);
        if (AtCentreSide(d, m)) d->index = 5;
        break;
    default:
        Flight(t, 0.09f, 0.92f, 0.081f);
        if (std::fabs(d->pos.x) < 200.0f) {
            const f32 h = BossWorkOf(t)->health;
            // Four passes at health 1, two at 4 and three in between. The exact comparison holds
            // because health starts at 4.0 and Damage takes off whole units.
            GroboSetPasses(BossWorkOf(t), h == 1.0f ? 4u : h == 4.0f ? 2u : 3u);
            d->status &= (u16)~BROMMIK_TURNED;
            d->status |= BROMMIK_GUN_PASS;
            Enter(t, BROMMIK_PASS);
        }
        break;
    }
}

void DeathSounds(Task* t) {
    if (GameFrameCount % 35 != 0) return;
    // Volume and pitch are varied so the repeated sound does not seem mechanical. The pitch is set
    // only if the sound really started.
    if (SeStart(1, t, 0, (s8)(60 + (s32)(GroboRandom() * 60.0f))) >= 0) SeSetPitch(t, 1, (s16)((s32)(GroboRandom() * 2048.0f) - 1024));
}

void DownGround(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    BossWork* b = BossWorkOf(t);
    if (d->index <= 2) DeathSounds(t);
    switch (d->index) {
    case 0:
        ReleaseChildren(t, w);
        GroboMotion(t, 12);
        m->velocity = m->push = {0.0f, 0.0f, 0.0f};
        d->timer = 90;
        if (ColliInfo* ci = d->colli) {
            ci->shapes[0].a = 35.0f;
            // The enlarged sphere is placed once, 40 up and 40 behind the boss as it is turned
            // now. ShapesRefresh leaves shape 0 alone in this state, so it stays there.
            ci->shapes[0].centre = Add(d->pos, GroboRotY({0.0f, 40.0f, -40.0f}, d->ang[1]));
        }
        d->index = 1;
        break;
    case 1:
        if (90 - d->timer > 30 && GameFrameCount % 15 == 0) VibStart(0, 20, 1, 3);
        if (d->timer % 5 == 0) RandomSpark(w);
        if (--d->timer <= 0) {
            GroboMotion(t, 13);
            w->motionScale = 0.0f;
            // Clears every bit, LANDED among them, which the collapse sound in the next step needs
            // to find unset.
            d->status = 0;
            d->timer = 240;
            d->index = 2;
        }
        break;
    case 2:
        // The collapse motion starts from a standstill and takes about 167 frames to reach full
        // speed.
        w->motionScale = w->motionScale + 0.006f > 1.0f ? 1.0f : w->motionScale + 0.006f;
        b->motion->stepScale = w->motionScale;
        if (GroboMotionNow(t) == 13 && (s32)b->motion->frame == 14 && !(d->status & BROMMIK_LANDED))
            SeKeep(16, t, 1, 127, 50);
        if (!GroboMotionEnded(t) && GameFrameCount % 25 == 0) VibStart(0, 20, 1, 3);
        if (d->timer % 3 == 0) Burst(t, w);
        if (--d->timer <= 0) {
            Clear();
            d->index = 3;
        }
        break;
    default:
        Wreck(t, w);
        break;
    }
}

void DownAir(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    GroboFlight* f = GroboFlightOf(t);
    switch (d->index) {
    case 0:
        m->velocity = m->push = {0.0f, 0.0f, 0.0f};
        d->status &= (u16)~BROMMIK_TURNED;
        if (d->colli) d->colli->shapes[0].a = 30.0f;
        ReleaseChildren(t, w);
        d->timer = 240;
        d->index = 1;
        break;
    case 1:
        d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
        if (d->ang[0] == 0) d->status |= BROMMIK_TURNED;
        d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
        // For the first 30 frames the boss only levels out; after that it is pushed down and
        // starts to reel.
        if (d->timer < 210) m->push.y -= 0.0125f;
        // Close to the floor the pitch is turned a second time in the same frame, which doubles
        // the levelling speed before impact.
        if (d->pos.y < 20.0f) d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
        if (d->timer < 210) {
            f->sway[0] += 0x420;
            f->sway[1] += 0x500;
            f->sway[2] += 0x600;
        } else {
            for (s32 i = 0; i < 3; i++)
                f->sway[i] = GroboTurnToward(f->sway[i], 0, 0x100);
        }
        DeathSounds(t);
        if (GameFrameCount % 35 == 0 && !(d->status & BROMMIK_LANDED)) VibStart(0, 20, 1, 3);
        if (d->timer % 5 == 0) Burst(t, w);
        if (--d->timer <= 0) {
            Clear();
            d->index = 2;
        }
        break;
    default:
        Wreck(t, w);
        break;
    }
    // Keeps the falling body above the floor: a body node at 10 gives a lift of 1.5. The node
    // points are moved by the same amount, so the spheres placed later in this frame match the
    // lifted body.
    if (Nodes().body.y < 11.5f && GroboGunStep(w->guns[0])) {
        const f32 lift = 11.5f - Nodes().body.y;
        d->pos.y += lift;
        m->velocity.y = 0.0f;
        SeKeep(15, t, 1, 120, 5);
        GroboQuake(&d->pos);
        if (VibrationOn) VibStart(0, 45, 1, 3);
        GroboBodyNodesShift(t, lift);
    }
}

void Damage(Task* t, BrommikWork* w) {
    TaskData1* d = t->data1;
    BossWork* b = BossWorkOf(t);
    // HIT and GUARD both block the pit, so one hit cannot be charged again while the boss is still
    // reeling, nor during lift-off.
    if (w->pit && ColliCheckFlag20(w->pit) && !(d->status & (BROMMIK_HIT | BROMMIK_GUARD))) {
        const KZS_VECTOR back = {-2.5f, 1.8f, 0.0f};
        const KZS_ANGLE ang[3] = {0, d->ang[1] + 0x8000, 0};
        PlayerLaunchLocal(0, &back, ang, 60);
        // In these two states the player is still thrown back, but no health is taken.
        if (d->action != BROMMIK_GROUND_HIT && d->action != BROMMIK_DOWN_GROUND) {
            b->health -= 1.0f;
            GroboShapesMark(t);
            GroboPitHit(w->pit);
        }
        if (b->health <= 0.0f) {
            d->status &= (u16)~BROMMIK_HIT;
            // The height picks the death: 5 or more falls from the air, below that it collapses
            // where it stands.
            d->action = d->pos.y >= 5.0f ? BROMMIK_DOWN_AIR : BROMMIK_DOWN_GROUND;
        } else {
            d->action = (d->status & BROMMIK_LANDED) ? BROMMIK_GROUND_HIT : BROMMIK_AIR_HIT;
        }
        // Set directly and not through Enter, because an interrupted state may leave byte3 and the
        // timer at any value.
        d->index = d->byte3 = 0;
        d->timer = 0;
        // Leaves before the contact test below, so the player is not launched twice in one frame.
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    if (p && (p->status & PLST_FREE) && !(d->status & BROMMIK_HIT)) {
        // Goes through the hits until one belongs to player 1 and then stops, so several touching
        // spheres still give a single launch.
        for (ColliHit* h = ColliHitByPlayer(t); h; h = ColliHitByPlayer(t)) {
            if (h->other != PlayerTaskTbl[0]) continue;
            const KZS_VECTOR back = {-1.0f, 1.0f, 0.0f};
            const KZS_ANGLE ang[3] = {0, p->ang[1] + 0x8000, 0};
            PlayerLaunchLocal(0, &back, ang, 60);
            break;
        }
    }
}

KZS_VECTOR NodeOf(s32 node, s32 i) {
    switch (node) {
    case 1: return Nodes().gun[0];
    case 2: return Nodes().gun[1];
    // i is the shape's index, so shape 4 sits on the left launcher's point 0 and shape 5 on the
    // right launcher's point 1.
    case 3: return Nodes().launcher[0][i % 4];
    case 4: return Nodes().launcher[1][i % 4];
    default: return Nodes().body;
    }
}

void ShapesRefresh(Task* t) {
    TaskData1* d = t->data1;
    ColliInfo* ci = d->colli;
    if (!ci) return;
    // Destroyed on the ground, the body's big sphere stays where the death placed it (the wreck
    // lies still); destroyed in the air it follows the falling body as every other shape does.
    const bool wreck = d->action == BROMMIK_DOWN_GROUND;
    // Bounded by both counts, so a collision record with fewer shapes than the table is not
    // overrun.
    for (s32 i = 0; i < BROMMIK_SHAPES && i < (s32)ci->shapeCount; i++) {
        if (i == 0 && wreck) continue;
        const ShapeRow& r = kShapeRows[i];
        KZS_VECTOR at = r.node == 5 ? d->pos : NodeOf(r.node, i);
        at = Add(at, r.offset);
        // Once a boss shot down in the air lies low, the spheres are moved 20 along world z,
        // whatever its yaw.
        if (d->action == BROMMIK_DOWN_AIR && Nodes().body.y <= 13.5f) at.z += 20.0f;
        ci->shapes[i].centre = at;
    }
    // The spheres are enlisted anew each frame, after their centres have been set.
    ColliEnlist(t);
}
} // namespace

s32 BrommikVolleySize(f32 health) {
    // Cuts off any fraction: 4 gives 8 missiles, 3 and 2 give 12, and 1 gives 16, so the volleys
    // grow as health falls.
    const s32 h = (s32)health;
    return h == 1 ? 16 : h == 4 ? 8 : 12;
}

// Volley compares its timer with 45 to recognise the end of a group, so this value must be changed
// in both places.
s32 BrommikVolleyPause(s32 left) {
    return left % 4 == 0 ? 45 : 15;
}

BrommikWork* BrommikWorkOf(const Task* task) {
    return GroboBodyOf(task);
}

Task* BrommikCreate(const KZS_VECTOR* point) {
    Task* t = GroboBodyCreate(&kDesc, point);
    if (!t) return nullptr;
    // Replaces the dest set by the shared creation; BrommikDestroy passes the task on to the
    // shared destroy itself.
    t->dest = BrommikDestroy;
    BrommikTask = t;
    // A quarter turn, facing -x. It is set before the nodes are laid out, since they are turned
    // with the boss.
    t->data1->ang[1] = -0x4000;
    GroboBodyNodesRest(t, true); // turned with the boss until the first draw
    BrommikEnterIntro(t);
    return t;
}

void BrommikEnterIntro(Task* task) {
    GroboBodyEnterIntro(task, BROMMIK_INTRO, 6);
    if (task->data1) task->data1->status |= BROMMIK_LANDED;
}

void BrommikPitRestore(Task* task) {
    GroboBodyPitRestore(task);
}

void BossBrommikExec(Task* task) {
    // While the shared code reports the boss as held, the whole frame is skipped: state, damage
    // and shapes alike.
    if (GroboBodyHeld(task)) return;
    TaskData1* d = task->data1;
    BrommikWork* w = BrommikWorkOf(task);
    GroboBodySounds(task, (d->status & BROMMIK_LANDED) || d->action == BROMMIK_DOWN_AIR);
    switch (d->action) {
    case BROMMIK_INTRO: Intro(task, w); break;
    case BROMMIK_TAKEOFF: TakeOff(task, w); break;
    case BROMMIK_PASS: Pass(task, w); break;
    case BROMMIK_TURN: Turn(task, w); break;
    case BROMMIK_LAND: Land(task, w); break;
    case BROMMIK_STOMP: Stomp(task, w); break;
    case BROMMIK_VOLLEY: Volley(task, w); break;
    case BROMMIK_GROUND_HIT: GroundHit(task, w); break;
    case BROMMIK_AIR_HIT: AirHit(task, w); break;
    case BROMMIK_DOWN_GROUND: DownGround(task, w); break;
    case BROMMIK_DOWN_AIR: DownAir(task, w); break;
    default: break;
    }
    // The state function comes first, so the body step works with the push and goal chosen this
    // frame.
    GroboBodyFrameStep(task);
    if (d->action != BROMMIK_DOWN_GROUND && d->action != BROMMIK_DOWN_AIR) {
        GroboBodySwayRefresh(task);
        // Runs after the state function, so a hit overrides whatever state that function has just
        // entered. The death states skip this block and cannot be hit again.
        Damage(task, w);
        GroboBodyBlinkCount(d, 10);
    }
    ShapesRefresh(task);
}

void BrommikDestroy(Task* task) {
    // Clears the global only if it still names this task, so a newer boss is not lost when an
    // older one is destroyed.
    if (BrommikTask == task) BrommikTask = nullptr;
    GroboBodyDestroy(task);
}
