// The chasing truck (see o_truck.h).
#include "src/stg13_brisvale/o_truck.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/road_path.h"
#include "src/task.h"
#include "src/vibration.h"

// Runs a truck that follows a road path behind player 1, rams him, and wrecks itself where the
// road ends. TruckCreate waits for a player to come within range, then allocates the TruckWork
// that the other routines reach through work64. On each run TruckExec handles contact, steps along
// the road, and works out angles, suspension and speed; the order matters because later steps
// compare the old position with the new one. The display routines rebuild their frames from that
// stored state, and TruckDestroy frees it. This pointer names the running truck so that
// TruckContactGet can find it.
Task* TruckTask = nullptr;

namespace {
// Angle units per degree: a full turn is 65536 units, and 65536 / 360 is about 182.04.
constexpr f32 kDeg = 182.04445f;

// ---- The truck's road (point form 0), from the data module's "pathlist_stg13_truck" while stage
// 13 runs; without it the truck does not start. ----
bool g_truckRoadMissingSaid = false; // since the last load

// ---- Shapes ----
const ColliShape kContactShapes[2] = {
    {0, COLLI_FORM_BOX, 0x03, 0x00, 0x108020, {0.0f, 0.0f, -200.0f}, 250.0f, 400.0f, 210.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x03, 0x00, 0x108028, {0.0f, 0.0f, -200.0f}, 250.0f, 400.0f, 195.0f, 0, {0, 0, 0}}};
const ColliShape kWreckShape = {0, COLLI_FORM_BOX, 0x77, 0x00, 8, {0.0f, -100.0f, -130.0f}, 250.0f, 260.0f, 160.0f,
                                0, {0, 0, 0}};

const WobbleTerm kWobbleX[3] = {{520, 0.51f}, {67, 1.02f}, {8, 1.19f}};
const WobbleTerm kWobbleY[3] = {{142, 0.17f}, {14, 0.306f}, {1, 0.34f}};
const WobbleTerm kWobbleZ[3] = {{488, 0.476f}, {78, 0.714f}, {5, 0.714f}};

// ---- Models: from the data module by name. Each part is a node (its translation and base
// angles) of one mesh model, turned about that model's centre. ----
enum : s32 {
    // These values index kTruckNames, so both must keep the same order. Some entries reserve a run
    // of slots: fittings take 1 to 3, wheels 8 to 11 and the fitting lists 12 to 14, which is why
    // the next value adds 3 or 4.
    T_CAB, T_FITTING, T_PART2 = T_FITTING + 3, T_PART3, T_PART4, T_TRAILER, T_WHEEL, // objects
    T_FITTING_LIST = T_WHEEL + 4, T_PART3_LIST = T_FITTING_LIST + 3, T_LAMP_ON, T_LAMP_OFF, T_FLARE_LIST,
    T_COUNT
};
const char* const kTruckNames[T_COUNT] = {
    "meshobject_stg13_truck_cab",      "meshobject_stg13_truck_fitting0", "meshobject_stg13_truck_fitting1",
    "meshobject_stg13_truck_fitting2", "meshobject_stg13_truck_part2",    "meshobject_stg13_truck_part3",
    "meshobject_stg13_truck_part4",    "meshobject_stg13_truck_trailer",  "meshobject_stg13_truck_wheel0",
    "meshobject_stg13_truck_wheel1",   "meshobject_stg13_truck_wheel2",   "meshobject_stg13_truck_wheel3",
    "texlist_stg13_truck_fitting0",    "texlist_stg13_truck_fitting1",    "texlist_stg13_truck_fitting2",
    "texlist_stg13_truck_part3",       "texlist_stg13_truck_lamp_on",     "texlist_stg13_truck_lamp_off",
    "texlist_stg13_truck_flare"};
DataExportTable<T_COUNT> g_truck = {kTruckNames, "chasing truck"};

// Gives null both for a missing node and for a node without a model, so callers can test the two
// cases at once.
KZS_MESH_MODEL* PartModel(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_MESH_MODEL*>(node->model) : nullptr;
}

// The six lamps (model space): the first four blink, the last two are steady.
const KZS_VECTOR kLights[6] = {{-31.0f, 79.5f, -71.25f}, {31.0f, 79.5f, -71.25f}, {50.0f, 22.5f, -0.25f},
                               {-50.0f, 22.5f, -0.25f},  {-42.0f, 11.5f, 16.75f}, {42.0f, 11.5f, 16.75f}};
// The lamps' trail style (stage data).
const TrailStyle kTrailStyle = {0, 6.0f, 0.5f, 0xC0FFFFFFu, 0x00FFFFFFu};

f32 Rand01() {
    return (f32)GameRandom() / 32768.0f;
}

// Rotates a vector by Y, then X, then Z, the order in which BaseFrame also turns the truck, so a
// local direction comes out along the drawn body.
KZS_VECTOR Turn(const KZS_VECTOR& v, KZS_ANGLE y, KZS_ANGLE x, KZS_ANGLE z) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, y);
    kzRotateX(&m, x);
    kzRotateZ(&m, z);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &v, 1);
    return out;
}

f32 Clamp(f32 v, f32 lo, f32 hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The speed lives as a float in the bits of the work16 field, which therefore is not a usable
// pointer for this task. The reference lets callers change the stored speed directly.
f32& Speed(Task* task) {
    return *reinterpret_cast<f32*>(&task->work16);
}

// The cruise speed (SET parameter 1); a value that is not a number reads as 0.
f32 Cruise(const TaskData1* d) {
    return SetParamFloat(d->scale.x);
}

// Compares the data records rather than the tasks, and gives false while there is no player 1.
bool PlayerOneTask(const Task* other) {
    return other && PlayerData1Tbl[0] && other->data1 == PlayerData1Tbl[0];
}

// Collision with player 1: fling him ahead along the road (or straight ahead near its end) and
// knock the truck back.
void Collide(Task* task, TaskData1* d, TruckWork* w) {
    TaskData1* p = PlayerData1Tbl[0];
    f32& speed = Speed(task);
    const f32 base = Cruise(d);
    // Copies, so that looking ahead does not move the truck itself along the road.
    s32 seg = w->segment;
    f32 frac = w->fraction;
    KZS_VECTOR x;
    // Looks ahead by 120 frames of travel at the mean of cruise and current speed: with 10 and 8
    // that is 9 * 120 = 1080 units. A nonzero result means the road ends before that.
    const s32 end = RoadPathPointAhead(w->path, &seg, &frac, (base + speed) * 0.5f * 120.0f, &x);
    if (end) {
        // With no road point to aim at, the player is thrown along the truck's own axis, 10 faster
        // than the truck so that he leaves its front.
        const KZS_VECTOR v = Turn({0.0f, 0.0f, speed + 10.0f}, d->ang[1], d->ang[0], d->ang[2]);
        PlayerFaceVector(0, v.x, 0.1f, v.z);
        PlayerSetVelocity(0, v.x, v.y + 1.0f, v.z);
    } else if (p && speed > 0.0f) {
        // The upward part is held between 0 and 1, so a target far above or below does not turn
        // the throw into a steep climb or dive.
        KZS_VECTOR dv = {x.x - p->pos.x, Clamp(x.y - p->pos.y, 0.0f, 1.0f), x.z - p->pos.z};
        // Converts the direction from radians to angle units and measures it from a quarter turn:
        // a target straight along +z gives 0x4000.
        p->ang[1] = (KZS_ANGLE)(0x4000 - kzFloatToInt(std::atan2(dv.x, dv.z) * 65536.0f / 6.2831853f));
        const f32 len = std::sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z);
        // The throw's length grows slowly with speed: at speed 10 it is 3.5. Scaling is skipped
        // for a zero length, which would divide by zero.
        const f32 want = speed * 0.05f + 3.0f;
        if (len > 0.0f) dv = {dv.x * want / len, dv.y * want / len, dv.z * want / len};
        PlayerSetPosition(0, p->pos.x, p->pos.y + 10.0f, p->pos.z + dv.z);
        PlayerSetVelocity(0, dv.x, dv.y + 1.0f, dv.z);
        // The truck recoils: a speed of 10 becomes -3. SpeedRules brings it forward again later.
        speed = -std::fabs(speed) * 0.1f - 2.0f;
    }
    if (p) FlashStart(p->pos.x, p->pos.y, p->pos.z, 6.0f, 0, -8.0f);
    // TruckExec counts this down by one per run. While it is nonzero, a hit by any task counts as
    // a ram, not only one by player 1.
    task->userWord = 10;
}

void Suspension(TruckWork* w, TaskData1* d, const KZS_VECTOR& P, f32 D, bool crashed) {
    f32& vy = w->velocity.y;
    // The change in climb between the last step and the coming one. Road heights 0, 2, 3 give 1 -
    // 2 = -1: the road falls away, so the body is thrown up. It needs pos and prevPos from before
    // this frame's move, so TruckExec must call this first.
    const f32 h = (P.y - d->pos.y) - (d->pos.y - w->prevPos.y);
    // byte3 counts down after a placement on the path; until it reaches 0 the road's shape does
    // not kick the body.
    if (d->byte3 == 0) {
        // A falling road launches the body only in the first segments or with the player within
        // 300 units.
        if (h < 0.0f && (w->segment <= 6 || D < 300.0f)) vy -= h;
        w->swayVelB.y += 0.2f * h;
        w->swayVelA.y += 0.15f * h;
        w->bounceVel += 0.06f * h;
    }
    // Gravity, followed by a push back up that grows with depth below rest: at height -5 it adds
    // 0.05.
    vy -= 0.1f;
    if (w->height < 0.0f) vy -= w->height * 0.01f;
    // The suspension bottoms out below -10. Only a downward velocity is reversed, at 70 percent,
    // so a body already rising is not turned down again.
    if (w->height < -10.0f && vy < 0.0f) {
        vy = -0.7f * vy;
        if (!crashed) {
            if (vy > 1.0f) {
                SeStartAt(7, &d->pos, nullptr, 0, 20);
                ShakeRadStart(&d->pos, 600.0f, 0.7f * vy + 0.5f);
                if (PlayerData1Tbl[0]) {
                    // The landing's strength fades linearly to nothing at 600 units. With vy at 6
                    // it is 4.7 beside the truck, and 2.35 at 300 units, which takes the last
                    // branch with strength 2. Beyond 600 it is negative and no branch fires.
                    const f32 v = (1.0f - kzDistance(&PlayerData1Tbl[0]->pos, &d->pos) / 600.0f) * (0.7f * vy + 0.5f);
                    if (v > 6.0f)
                        VibStart(0, 35, 1, 3);
                    else if (v > 4.0f)
                        VibStart(0, 35, 1, (s32)(v - 3.0f));
                    else if (v >= 1.0f)
                        VibStart(0, 30, 0, (s32)v);
                }
            }
            w->bounceVel = 0.5f * vy;
            const f32 bz = 0.01f * vy, az = 0.01f * vy;
            // Keeps the direction of the roll already under way and resets only its size.
            w->swayVelB.z = w->swayVelB.z > 0.0f ? bz : -bz;
            w->swayVelA.z = w->swayVelA.z > 0.0f ? az : -az;
        }
    }
    vy *= 0.99f;
    w->height += vy;
    struct Spring {
        f32* pos;
        f32* vel;
        f32 damp, stiff;
    } springs[6] = {{&w->swayPosA.x, &w->swayVelA.x, 0.985f, 0.02f},  {&w->swayPosA.y, &w->swayVelA.y, 0.988f, 0.018f},
                    {&w->swayPosA.z, &w->swayVelA.z, 0.985f, 0.02f},  {&w->swayPosB.x, &w->swayVelB.x, 0.98f, 0.019f},
                    {&w->swayPosB.y, &w->swayVelB.y, 0.985f, 0.016f}, {&w->swayPosB.z, &w->swayVelB.z, 0.98f, 0.019f}};
    // Damped springs: the position moves first, and the new position then pulls the velocity back
    // toward zero.
    for (Spring& s : springs) {
        *s.pos += *s.vel;
        *s.vel = *s.vel * s.damp - *s.pos * s.stiff;
    }
    w->bounceVel = w->bounceVel * 0.98f - w->bouncePos * 0.06f;
    w->bouncePos += w->bounceVel;
    // The bounce has a floor at 0: below it the velocity is turned upward with 90 percent of its
    // size, so the part rebounds.
    if (w->bouncePos < 0.0f) w->bounceVel = 0.9f * std::fabs(w->bounceVel);
}

// D is the distance to player 1 and L the sideways target on the road. The truck slows when near
// and speeds up when far, so it stays threatening without simply running him over. Mission 4 uses
// its own distances and limits.
void SpeedRules(Task* task, TaskData1* d, TruckWork* w, f32 D, f32 L) {
    f32& speed = Speed(task);
    const f32 base = Cruise(d);
    const bool m4 = Mission == 4;
    // Being airborne starts only at height 60 but lasts until the height falls below 1, so small
    // hops do not count and the state does not flicker.
    const bool air = w->height >= 1.0f && (d->index || w->height >= 60.0f);
    if (air && d->byte3 == 0) {
        d->index = 1;
        const f32 nearD = m4 ? 120.0f : 138.0f, farD = m4 ? 250.0f : 300.0f;
        if (D < nearD && speed > 0.38f * base)
            speed *= 0.95f;
        else if (D <= farD)
            speed *= 0.99f;
        else
            speed = std::fmin((speed + 0.01f) * 1.015f, 12.0f);
    } else {
        // Just after a placement the speed is held at cruise, before the distance rules below
        // apply.
        if (d->byte3) speed = base;
        if (D > 150.0f) {
            // Cancels any recoil left from a ram once the player is more than 150 away. The small
            // addend on the next line lets growth start from zero: 0 becomes about 0.01, and 10
            // becomes about 10.16.
            speed = std::fmax(speed, 0.0f);
            speed = std::fmin((speed + 0.01f) * 1.015f, m4 ? 14.0f : 12.0f);
        } else if (speed >= (m4 ? 5.0f : 0.01f)) {
            if (D < (m4 ? 120.0f : 138.0f) && speed > (m4 ? 0.43f : 0.38f) * base)
                speed *= m4 ? 0.97f : 0.95f;
            else
                speed += (base - speed) * (m4 ? 0.015f : 0.01f);
        } else {
            // Reached when slow or recoiling with the player within 150. The truck picks up speed
            // only once he has gained some distance and, if his work record exists, has control
            // again, which gives him time to recover.
            const PlayerWork* pw = PlayerWorkTbl[0];
            if (D > (m4 ? 120.0f : 138.0f) && (!pw || pw->noCtrl == 0)) speed += (base - speed) * (m4 ? 0.025f : 0.02f);
        }
        // The index is still set from the air on the landing frame, so this upward kick to both
        // sways happens once, before the flag is cleared below.
        if (d->index) {
            w->swayVelA.y = 1.5f * std::fabs(w->swayVelA.y);
            w->swayVelB.y = 1.5f * std::fabs(w->swayVelB.y);
        }
        // The front steers toward the target by at most 0.5 per frame: a gap of 41 would ask for
        // 12.3 and is cut to 0.5. The sways lean against the movement, and the rear closes only 1
        // percent of its gap, so the trailer lags.
        const f32 g = Clamp((L - w->lateralFront) * 0.3f, -0.5f, 0.5f);
        w->swayVelB.x -= g * 0.01f;
        w->swayVelA.x -= g * 0.0063f;
        w->lateralFront += g;
        w->lateralRear += (w->lateralFront - w->lateralRear) * 0.01f;
        d->index = 0;
    }
    // Maps speed to engine pitch, whichever way the truck moves: 5 or less gives the lowest pitch,
    // 7 gives 0, and 9 or more gives the highest.
    const f32 f = Clamp((std::fabs(speed) - 5.0f) * 0.25f, 0.0f, 1.0f);
    const f32 pitch = Clamp(32768.0f * f - 16384.0f, -16383.0f, 16383.0f);
    SeKeepOwned(10, task, &d->pos, 1, 20, 10);
    SeSetPitch(task, -1, (s16)pitch);
}

// Turns the moving truck into a wreck. TruckExec calls it once, at the road's end, since action 3
// set here blocks another call.
void Crash(Task* task, TaskData1* d, TruckWork* w) {
    f32& speed = Speed(task);
    // Eighteen dust puffs spread over about 170 degrees, from 0 to 30940 in steps of 1820 (10
    // degrees).
    for (s32 a = 0; a <= 30940; a += 1820) {
        const f32 r = Rand01(), u = Rand01(), ww = Rand01();
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        // The matrix places each puff in the world and turns its velocity by the heading only, so
        // the dust ignores the truck's pitch and roll.
        kzRotateY(&m, d->ang[1]);
        const KZS_VECTOR local = {75.0f * r * kzCos(a), 75.0f * 0.38f * r * kzSin(a), 10.0f};
        const KZS_VECTOR vel = {u > 0.5f ? 0.5f : -0.5f, -0.1f, speed + 5.0f * ww};
        KZS_VECTOR at, v;
        kzCalcPoint(&m, &at, &local, 0);
        kzCalcPoint(&m, &v, &vel, 1);
        DustSpawn(&at, &v, 10.0f + 10.0f * Rand01());
    }
    d->action = 3;
    w->tumble = 0.0f;
    // Negative speed makes CrashSpin begin by moving back from the impact.
    speed = -std::fabs(speed);
    SeStart(13, nullptr, 0, 0);
    ShakeRadStart(&d->pos, 650.0f, 10.0f);
    if (!DemoKind && VibrationOn && CardBusy != 1 && PlayerPort[0] >= 0) VibRequest(PlayerPort[0], 2, 2, 25, 0, 1);
    // The contact child is told to release itself, and the pointer is dropped at once. From then
    // on TruckContactGet reports no truck and ContactUpdate does nothing.
    if (w->contact) w->contact->exec = TaskRelease;
    w->contact = nullptr;
    // A child with one fixed box takes over collision for the wreck. If it cannot be made, the
    // crash goes on without a collider.
    Task* wreck = TaskSpawnChild(TASK_DATA1, ComObjSimpleExec, task);
    if (wreck && wreck->data1) {
        wreck->data1->action = 0;
        wreck->work64 = nullptr;
        wreck->work56 = nullptr;
        wreck->dest = ComObjSlotsClear;
        ColliAttach(wreck, &kWreckShape, 1, 4);
        wreck->data1->pos = d->pos;
        wreck->data1->ang[0] = 0;
        wreck->data1->ang[1] = d->ang[1];
        wreck->data1->ang[2] = 0;
        wreck->data1->timer = 0;
        wreck->data1->status = 0;
    }
}

// An angle turned by a step in angle units that comes from the SET cruise speed: converted
// without an undefined cast (SetParamInt) and added with wrap-around.
KZS_ANGLE Turned(KZS_ANGLE a, f32 step) {
    return (KZS_ANGLE)((u32)a + (u32)SetParamInt(step));
}

// Treats tumble as the distance back from the impact, with a spring pulling it to 0. Starting at
// speed -5, the first run gives tumble -5 and speed -4.75, then about -4.61 after the damping. On
// passing 0 it rebounds at 80 percent, so the shaking dies away.
void CrashSpin(Task* task, TaskData1* d, TruckWork* w) {
    f32& speed = Speed(task);
    w->tumble += speed;
    speed -= w->tumble * 0.05f;
    if (w->tumble > 0.0f) {
        w->tumble = 0.0f;
        speed = -0.8f * std::fabs(speed);
    }
    speed *= 0.97f;
    const KZS_VECTOR pivot = {0.0f, 20.0f, -70.0f};
    // The pivot's offset is taken before and after the yaw change, and the difference is added to
    // the position. The wreck thus swings about that point and not about its own origin.
    const KZS_VECTOR before = Turn(pivot, d->ang[1], 0, 0);
    d->ang[1] = Turned(d->ang[1], std::fabs(speed) * 0.7f * kDeg);
    w->trailer[1] = Turned(w->trailer[1], -std::fabs(speed) * 0.14f * kDeg);
    d->ang[2] = Turned(d->ang[2], -std::fabs(speed) * 0.1f * kDeg);
    const KZS_VECTOR after = Turn(pivot, d->ang[1], 0, 0);
    d->pos = {d->pos.x + before.x - after.x, d->pos.y + before.y - after.y, d->pos.z + before.z - after.z};
}

// One random draw picks the effect: 70 percent of calls try snow from high on the body, the rest
// dust from low down, and the dust appears only with the body sunk to -3.5 or lower. Sides
// alternate with the frame count.
void Effects(TaskData1* d, TruckWork* w) {
    const f32 u = Rand01();
    const bool odd = (GameFrameCount & 1) != 0;
    KZS_MATRIX m = kzUnitMatrix;
    if (u < 0.7f) {
        kzTranslate(&m, d->pos.x, d->pos.y + w->height - 5.0f, d->pos.z);
    } else if (w->height <= -3.5f) {
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    } else {
        return;
    }
    kzRotateY(&m, d->ang[1]);
    kzRotateX(&m, d->ang[0]);
    kzRotateZ(&m, d->ang[2]);
    KZS_VECTOR at;
    if (u < 0.7f) {
        const KZS_VECTOR local = {odd ? -43.0f : 43.0f, 170.0f, -110.0f};
        kzCalcPoint(&m, &at, &local, 0);
        const KZS_VECTOR vel = {0.0f, w->velocity.y + 3.3f, 0.0f};
        SnowSpawn(&at, &vel, 1.2f + Rand01());
    } else {
        const KZS_VECTOR local = {odd ? -53.0f : 53.0f, 0.0f, -13.0f};
        kzCalcPoint(&m, &at, &local, 0);
        const KZS_VECTOR vel = {odd ? -0.8f : 0.8f, w->velocity.y + 0.3f, 0.0f};
        DustSpawnD(&at, &vel, 5.0f + 3.0f * Rand01());
    }
}

// Moves the contact child along with the truck. It must run after the position and heading have
// been updated, or the collider would trail a frame behind.
void ContactUpdate(TaskData1* d, TruckWork* w) {
    Task* c = w->contact;
    if (!c || !c->data1 || !c->data1->colli || !c->data1->colli->shapes) return;
    c->data1->pos = d->pos;
    c->data1->ang[1] = d->ang[1];
    ColliInfo* ci = c->data1->colli;
    const KZS_VECTOR centre = Stg12FramePoint(d, {0.0f, 0.0f, -200.0f});
    for (s32 k = 0; k < ci->shapeCount && k < 2; k++) {
        ColliShape& s = ci->shapes[k];
        // While airborne the low two push bits are cleared, and they are set again after landing.
        if (d->index)
            s.pushMask &= (u8)~0x03;
        else
            s.pushMask |= 0x03;
        s.angle[1] = d->ang[1];
        s.centre = centre;
    }
    // The radius is worked out again because the shapes' centres and angles have just changed.
    ColliCalcRadius(c);
}
} // namespace

RoadPath TruckRoadPathStage13 = {0, 0, 0.0f, nullptr};
const RoadPath* TruckRoadPath = &TruckRoadPathStage13;

// Clearing the flag lets the missing-road warning appear once more for the newly loaded data.
void TruckRoadLoad() {
    g_truckRoadMissingSaid = false;
    RoadPathsLoad("pathlist_stg13_truck", &TruckRoadPathStage13, 1);
}

// Only the record is emptied. A truck keeps a pointer to this record and not a copy, so it must
// not go on driving after this call.
void TruckRoadFree() {
    TruckRoadPathStage13 = {0, 0, 0.0f, nullptr};
}

TruckWork* TruckWorkOf(const Task* task) {
    return task ? reinterpret_cast<TruckWork*>(task->work64) : nullptr;
}

// Gives 0 when no truck runs or its contact child is gone, as after the crash, and leaves the
// outputs untouched. The matrix pointers point into the truck's work, so they are valid only until
// TruckDestroy. Velocity is the last step's movement; null outputs are skipped.
s32 TruckContactGet(const KZS_MATRIX** body, const KZS_MATRIX** bodyInverse, KZS_VECTOR* velocity) {
    const TruckWork* w = TruckWorkOf(TruckTask);
    if (!w || !w->contact || !TruckTask->data1) return 0;
    if (body) *body = &w->body;
    if (bodyInverse) *bodyInverse = &w->bodyInverse;
    if (velocity) {
        const KZS_VECTOR& p = TruckTask->data1->pos;
        *velocity = {p.x - w->prevPos.x, p.y - w->prevPos.y, p.z - w->prevPos.z};
    }
    return 1;
}

// The result is left in target, which TruckExec then copies into the truck. The last triple is 8,
// 8 and 2 degrees in angle units.
void TruckAngleStepGround(const KZS_ANGLE* current, KZS_ANGLE* target) {
    VehicleAngleStep(current, target, {3, 3, 8}, {1456, 1456, 364});
}

// Used above height 1 in place of the ground version, with much smaller last values: 91 units is
// half a degree and 236 about 1.3 degrees.
void TruckAngleStepAir(const KZS_ANGLE* current, KZS_ANGLE* target) {
    VehicleAngleStep(current, target, {20, 8, 10}, {91, 236, 91});
}

// Puts the truck at its current segment and fraction by taking a road step of length 0. The path's
// centre and offset must already be set.
void TruckPlaceOnPath(Task* task) {
    TruckWork* w = TruckWorkOf(task);
    TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d || !w->path) return;
    KZS_VECTOR pos;
    KZS_ANGLE cab[3], trailer[3];
    RoadVehicleStep(&w->fraction, w->path, &w->segment, w->lateralFront, w->lateralRear, 0.0f, &pos, cab, trailer,
                    nullptr);
    d->ang[0] = cab[0];
    d->ang[1] = cab[1] + w->pathYaw;
    d->ang[2] = cab[2];
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, w->pathOffset.x, w->pathOffset.y, w->pathOffset.z);
    kzRotateY(&m, w->pathYaw);
    // Points are moved to the path's centre, turned, then moved to the offset. With the offset
    // equal to the centre and no yaw, as TruckCreate sets them, the road stays where it is.
    kzTranslate(&m, -w->pathCentre.x, -w->pathCentre.y, -w->pathCentre.z);
    kzCalcPoint(&m, &d->pos, &pos, 0);
    // Making the previous position equal to the new one, and holding byte3 at 10 frames, keeps the
    // jump from being read as speed or as a bump.
    w->prevPos = d->pos;
    d->byte3 = 10;
}

// Builds the body frame for TruckContactGet with its origin 100 units behind the truck's position,
// and its inverse. Roll and suspension height are left out.
void TruckMatrixUpdate(Task* task) {
    TruckWork* w = TruckWorkOf(task);
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    kzRotateX(&m, d->ang[0]);
    kzTranslate(&m, 0.0f, 0.0f, -100.0f);
    w->body = m;
    kzInvertMatrix(&w->body, &w->bodyInverse);
}

void TruckCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    // The trigger radius as a number: an infinite one started the truck at once wherever the
    // players stood; one that is no number (or infinite) is 0, a truck no player starts.
    SetParamScaleRead(d, SET_Y);
    // Until a player is inside the radius the task keeps this routine and nothing is allocated, so
    // the test simply repeats.
    if (!PlayerInSphere(&d->pos, d->scale.y)) return;
    if (!TruckRoadPath || TruckRoadPath->count < 2 || !TruckRoadPath->points) {
        // A truck that comes back into range asks again: said once.
        if (!g_truckRoadMissingSaid)
            GameLogWarn("truck: its road has no points (stage data); the truck does not start");
        g_truckRoadMissingSaid = true;
        task->exec = TaskRelease;
        return;
    }
    // The work must exist before the exec and display routines are installed, as they find their
    // state through it.
    TruckWork* w = static_cast<TruckWork*>(MEM_CALLOC(1, sizeof(TruckWork)));
    if (!w) return; // keeps waiting; tried again next frame
    std::memset(w, 0, sizeof(TruckWork));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, TruckExec, TruckDisplay, TruckDestroy);
    w->path = TruckRoadPath;
    RoadPathCentre(w->path, &w->pathCentre);
    w->pathOffset = w->pathCentre;
    w->pathYaw = 0;
    // The path, centre, offset and segment have to be filled in before the placement below reads
    // them.
    w->segment = 1;
    w->fraction = 0.0f;
    TruckPlaceOnPath(task);
    // The truck sets off 20 percent above cruise; SpeedRules corrects this once the placement
    // count has run out.
    Speed(task) = Cruise(d) * 1.2f;
    w->contact = ComObjColliChildCreate(task, kContactShapes, 2, 0);
    if (w->contact && w->contact->data1) {
        w->contact->data1->pos = d->pos;
        w->contact->data1->ang[0] = 0;
        w->contact->data1->ang[1] = d->ang[1];
        w->contact->data1->ang[2] = 0;
    }
    TruckTask = task;
    // A trail that could not be allocated is left null, and the drawing and freeing code both
    // check for that.
    for (TrailRec*& t : w->trails) t = TrailBufAlloc(nullptr, 15);
    RenderTexCreate(0, nullptr, &w->shadow, 64);
    task->disp2 = TruckDisplayLights;
    task->dispExtra = TruckDisplayShade;
    TruckMatrixUpdate(task);
    // work56 points into the middle of the work block. It is not an allocation of its own, so
    // TruckDestroy only clears it.
    task->work56 = reinterpret_cast<TaskWork56*>(&w->body);
}

// Contact and state come first, then the road step and target angles, then the suspension, which
// still needs the old position. Only after that are position and angles stored. The body matrix
// comes last so that it matches the final pose.
void TruckExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    TruckWork* w = TruckWorkOf(task);
    if (!d || !w) return;
    if (SetObjectCullFarSet(task)) return;
    f32& speed = Speed(task);
    if (task->userWord) task->userWord--;

    // Contact with player 1.
    bool collided = false;
    const ColliInfo* ci = w->contact && w->contact->data1 ? w->contact->data1->colli : nullptr;
    // Hits are ignored below speed 0.1, so a recoiling or standing truck does not ram again.
    if (speed >= 0.1f && ci && ci->hitCount > 0) {
        // The hit count is limited to the size of the array before it is used as a loop bound.
        const s32 n = ci->hitCount < (s32)COLLI_HIT_MAX ? ci->hitCount : (s32)COLLI_HIT_MAX;
        for (s32 k = 0; k < n; k++) {
            if (PlayerOneTask(ci->hits[k].other) || task->userWord) {
                Collide(task, d, w);
                collided = true;
                break;
            }
        }
    }
    // Taken before Crash can run below, so the frame on which the crash happens still finishes as
    // a driving frame.
    const bool crashed = d->action == 3;
    switch (d->action) {
    case 0:
        if (collided) {
            d->action = 1;
            w->hitFade = 1.0f;
        }
        break;
    case 1:
        // The fade already starts at 1, so this state ends on its first run and state 2 then takes
        // about 300 frames to bring it to 0. New rams during that time do not restart it.
        w->hitFade += 1.0f / 300.0f;
        if (w->hitFade > 1.0f) {
            w->hitFade = 1.0f;
            d->action = 2;
        }
        break;
    case 2:
        w->hitFade -= 1.0f / 300.0f;
        if (w->hitFade < 0.0f) {
            w->hitFade = 0.0f;
            d->action = 0;
        }
        break;
    default:
        CrashSpin(task, d, w);
        break;
    }

    // Road step.
    KZS_VECTOR P, S;
    KZS_ANGLE A[3], B[3];
    const s32 E = RoadVehicleStep(&w->fraction, w->path, &w->segment, w->lateralFront, w->lateralRear, speed, &P, A, B, &S);
    A[1] += w->pathYaw;
    B[1] += w->pathYaw;
    // From here the trailer's pitch and yaw are relative to the cab, which is how the display
    // frames apply them.
    B[0] -= A[0];
    B[1] -= A[1];

    // Lateral target: player 1's lane of thirty frames ago.
    f32 L = 0.0f;
    KZS_VECTOR hist;
    const s32 roll = (s16)d->ang[2];
    // The truck steers after the player only while its roll is within about 1 degree and the
    // history reaches back far enough. Otherwise the target stays at 0.
    if (roll >= -181 && roll <= 181 && PlayerHistoryGet(0, &hist, nullptr, 30)) {
        const f32 sl = std::sqrt(S.x * S.x + S.y * S.y + S.z * S.z);
        if (sl > 0.0f) {
            // Projects the player's offset onto the road's side vector, dividing by its length
            // because it need not be of unit length. The limit of 41 keeps the target within that
            // width.
            const f32 t = ((hist.x - P.x) * S.x + (hist.y - P.y) * S.y + (hist.z - P.z) * S.z) / sl;
            L = Clamp(t, -41.0f, 41.0f);
        }
    }

    // Target angles.
    if (d->byte3) {
        A[2] = B[2] = 0;
    } else {
        // Roll leans by twice the coming yaw change. The 16-bit cast takes the short way round:
        // from 65500 to 100 it gives 136, not -65400, and so a roll of 272.
        A[2] = 2 * (s32)(s16)(A[1] - d->ang[1]);
        if (w->height > 1.0f)
            TruckAngleStepAir(d->ang, A);
        else
            TruckAngleStepGround(d->ang, A);
        // The trailer leans against the cab's roll and adds its own yaw change, so the two bodies
        // do not tilt as one.
        B[2] = -A[2] + 2 * (s32)(s16)(B[1] - w->trailer[1]);
        if (w->height > 1.0f)
            TruckAngleStepAir(w->trailer, B);
        else
            TruckAngleStepGround(w->trailer, B);
    }
    // The distance driven comes from the cruise speed: a step beyond any angle is the largest one.
    if (!crashed) d->timer = (s16)((u32)(s32)d->timer + (u32)SetParamInt(kzDistance(&d->pos, &P) * 1.2f * kDeg));
    // The wobble is refreshed only near the ground, so in the air the parts keep their last
    // angles.
    if (w->height < 1.0f) {
        const s32 phase = (s32)(u16)d->timer / 60;
        for (s32 k = 0; k < 4; k++) {
            // The four triples are written in reverse, and Wobble reads them with the same 3 - k.
            // The phase offset per k keeps the parts from shaking together.
            KZS_ANGLE* t = w->wobble[3 - k];
            t[0] = (s32)(WobbleSum(phase + k * 245760, kWobbleX) * kDeg);
            t[1] = (s32)(WobbleSum(phase + k * 245760, kWobbleY) * kDeg);
            t[2] = (s32)(WobbleSum(phase + k * 245760, kWobbleZ) * kDeg);
        }
    }
    KZS_VECTOR Q;
    // With no player to measure, this huge distance makes the speed rules treat him as far away.
    f32 D = 1.0e9f;
    if (PlayerHistoryGet(0, &Q, nullptr, 8))
        D = kzDistance(&d->pos, &Q);
    else if (PlayerData1Tbl[0])
        D = kzDistance(&d->pos, &PlayerData1Tbl[0]->pos);

    Suspension(w, d, P, D, crashed);
    // Lifts the body only when rolled past 30 degrees, where 10 * sin reaches 5. At 90 degrees it
    // gives 5.
    w->rollLift = std::fmax(std::fabs(10.0f * kzSin(d->ang[2])) - 5.0f, 0.0f);
    const f32 plen = std::sqrt(d->pos.x * d->pos.x + d->pos.y * d->pos.y + d->pos.z * d->pos.z);
    w->texShift[1] = (s16)SetParamInt((plen + std::fabs(w->height)) * 7.0f);
    // The old position has to be saved before pos takes P below; the difference is the velocity
    // TruckContactGet reports and the climb Suspension compares.
    w->prevPos = d->pos;
    if (crashed) {
        // The wreck no longer takes its position from the road step, yet its lateral values still
        // settle toward the target, here with the front following faster than the rear.
        L *= 0.95f;
        w->lateralRear += (L - w->lateralRear) * 0.08f;
        w->lateralFront += (L - w->lateralFront) * 0.5f;
    } else {
        std::memcpy(d->ang, A, sizeof(A));
        std::memcpy(w->trailer, B, sizeof(B));
        d->pos = P;
        SpeedRules(task, d, w, D, L);
    }
    if (d->byte3) d->byte3--;
    if (E && !crashed) {
        // The cap applies before Crash turns the speed round, so the recoil never starts faster
        // than 5.
        speed = std::fmin(speed, 5.0f);
        Crash(task, d, w);
    }
    if (d->action != 3) {
        // The snow and dust stop after a ram until the fade has fallen below 0.5, roughly 150
        // frames.
        if (w->hitFade < 0.5f) Effects(d, w);
        ContactUpdate(d, w);
    }
    TruckMatrixUpdate(task);
}

namespace {
KZS_MATRIX* Top() {
    return kzMatrixStack.current;
}

// The base frame: the body over its road place, bounced and lifted by its roll.
void BaseFrame(const TaskData1* d, const TruckWork* w) {
    // The suspension height goes in here, so whatever is drawn inside this frame rises with the
    // body, wheels included; WheelDrop corrects for that.
    kzTranslate(Top(), d->pos.x, d->pos.y + w->height + 5.0f + w->rollLift, d->pos.z);
    kzRotateY(Top(), d->ang[1]);
    kzRotateX(Top(), d->ang[0]);
    kzRotateZ(Top(), d->ang[2]);
}

// Turned about the model's centre by (a, b, c): Y by b, X by a, Z by c; a turn by 0 is skipped.
void TurnAboutCentre(const KZS_MESH_MODEL* model, KZS_ANGLE a, KZS_ANGLE b, KZS_ANGLE c) {
    // Without a model there is no centre to turn about, so the matrix is left unchanged.
    if (!model) return;
    kzTranslate(Top(), model->center[0], model->center[1], model->center[2]);
    if (b) kzRotateY(Top(), b);
    if (a) kzRotateX(Top(), a);
    if (c) kzRotateZ(Top(), c);
    kzTranslate(Top(), -model->center[0], -model->center[1], -model->center[2]);
}

void NodeTranslate(const KZS_OBJECT* node) {
    if (node) kzTranslate(Top(), node->pos[0], node->pos[1], node->pos[2]);
}

// Wobble triple k (stored from the last field).
const KZS_ANGLE* Wobble(const TruckWork* w, s32 k) {
    return w->wobble[3 - k];
}

// The cab group's frame: turned about the cab's centre by wobble triple 2.
void CabFrame(const TruckWork* w) {
    const KZS_ANGLE* t = Wobble(w, 2);
    TurnAboutCentre(PartModel(g_truck.Object(T_CAB)), t[0], t[1], t[2]);
}

// Fitting k at its node translation, turned by its node angles (Z, Y, X).
bool FittingFrame(s32 k) {
    const KZS_OBJECT* node = g_truck.Object(T_FITTING + k);
    // Returns false before touching the matrix, and the caller then skips the draw and pops its
    // own push.
    if (!PartModel(node)) return false;
    NodeTranslate(node);
    kzRotateZ(Top(), node->ang[2]);
    kzRotateY(Top(), node->ang[1]);
    kzRotateX(Top(), node->ang[0]);
    return true;
}

// Part 2's frame (the lights belong to it) and part 3's: swayed by B (part 3 also by the
// bounce), turned about the model's centre by wobble triple 3 and B's roll.
void SwayFrameB(const TruckWork* w, const KZS_OBJECT* node, bool bounce) {
    const KZS_ANGLE* t = Wobble(w, 3);
    if (bounce) {
        NodeTranslate(node);
        kzTranslate(Top(), w->swayPosB.x, w->swayPosB.y + w->bouncePos, 0.0f);
    } else {
        kzTranslate(Top(), w->swayPosB.x, w->swayPosB.y, 0.0f);
        NodeTranslate(node);
    }
    // The sway's z value is in degrees and is converted before it is added to the wobble's roll.
    TurnAboutCentre(PartModel(node), t[0], t[1], t[2] + (s32)(w->swayPosB.z * kDeg));
}

f32 WheelDrop(const TruckWork* w) {
    // Cancels the suspension height for the wheels while the body is at or below rest: at height 0
    // the drop is -10, at -4 it is -6, so the sum stays -10 and the wheels hold level. Above 0 the
    // drop stays -10 and they leave the road with the body.
    return -std::fmin(w->height + 10.0f, 10.0f);
}

// Wheel k (0, 1 front; 2, 3 rear, behind the trailer's turn) in the lowered frame.
void WheelFrame(const TaskData1* d, const TruckWork* w, const KZS_OBJECT* node, s32 k) {
    // The rear wheels take the trailer's turn before their node's offset, so they swing round with
    // it and not about their own centres.
    if (k >= 2) {
        kzRotateY(Top(), w->trailer[1]);
        kzRotateX(Top(), w->trailer[0]);
        kzRotateZ(Top(), w->trailer[2]);
    }
    NodeTranslate(node);
    // The timer field holds the wheels' spin angle, built up in TruckExec from the distance moved.
    kzRotateX(Top(), d->timer);
    kzRotateY(Top(), node->ang[1]);
}

// The trailer at its node, turned by the trailer angles, then about its centre by wobble triple 0.
void TrailerFrame(const TruckWork* w, const KZS_OBJECT* node) {
    NodeTranslate(node);
    kzRotateY(Top(), w->trailer[1]);
    kzRotateX(Top(), w->trailer[0]);
    kzRotateZ(Top(), w->trailer[2]);
    const KZS_ANGLE* t = Wobble(w, 0);
    TurnAboutCentre(PartModel(node), t[0], t[1], t[2]);
}
} // namespace

void TruckDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const TruckWork* w = TruckWorkOf(task);
    if (!d || !w || !kzPushMatrix()) return;
    BaseFrame(d, w);
    // The wreck always shows the unlit list.
    const bool lampsOn = FrameBlinkFactor(20, 50, 8) > 0.5f && d->action != 3;
    // The parts drawn with the lamp list (the cab, parts 2 and 4, and the trailer and wheels after
    // them) draw only while it holds its textures.
    KZS_TEXTURE_LIST* lamp = g_truck.List(lampsOn ? T_LAMP_ON : T_LAMP_OFF);
    if (!DataTextureListHolds(lamp, g_truck.user)) lamp = nullptr;
    // 1. The cab group: the fittings (opaque sets only), then the cab with the lamp list.
    if (kzPushMatrix()) {
        CabFrame(w);
        // The mask is a global that affects later draws, so it must go back to 3 before the cab.
        // The fittings are drawn again in TruckDisplayLights with shifted textures.
        MeshSetMask = 1;
        for (s32 k = 0; k < 3; k++) {
            if (!kzPushMatrix()) continue;
            if (FittingFrame(k) && g_truck.SetList(T_FITTING_LIST + k)) {
                kzDrawMeshModel(PartModel(g_truck.Object(T_FITTING + k)));
            }
            kzPopMatrix();
        }
        MeshSetMask = 3;
        if (KZS_MESH_MODEL* cab = PartModel(g_truck.Object(T_CAB)); cab && lamp) {
            kzSetTextureList(lamp);
            kzDrawMeshModel(cab);
        }
        kzPopMatrix();
    }
    // 2. Part 2 with the lamp list.
    if (KZS_OBJECT* node = g_truck.Object(T_PART2); PartModel(node) && lamp && kzPushMatrix()) {
        SwayFrameB(w, node, false);
        kzSetTextureList(lamp);
        kzDrawMeshModel(PartModel(node));
        kzPopMatrix();
    }
    // 3. Part 3 with its own list, opaque sets only.
    if (KZS_OBJECT* node = g_truck.Object(T_PART3); PartModel(node) && kzPushMatrix()) {
        SwayFrameB(w, node, true);
        MeshSetMask = 1;
        if (g_truck.SetList(T_PART3_LIST)) kzDrawMeshModel(PartModel(node));
        MeshSetMask = 3;
        kzPopMatrix();
    }
    // 4. Part 4 with the lamp list, swayed by A, through the late list.
    if (KZS_OBJECT* node = g_truck.Object(T_PART4); PartModel(node) && lamp && kzPushMatrix()) {
        NodeTranslate(node);
        kzTranslate(Top(), w->swayPosA.x, w->swayPosA.y, 0.0f);
        const KZS_ANGLE* t = Wobble(w, 1);
        TurnAboutCentre(PartModel(node), t[0], t[1], t[2] + (s32)(w->swayPosA.z * kDeg));
        kzSetTextureList(lamp);
        LateDrawModel(PartModel(node));
        kzPopMatrix();
    }
    // 5. The trailer.
    if (KZS_OBJECT* node = g_truck.Object(T_TRAILER); PartModel(node) && lamp && kzPushMatrix()) {
        TrailerFrame(w, node);
        LateDrawModel(PartModel(node));
        kzPopMatrix();
    }
    // 6. The wheels, lowered.
    if (lamp && kzPushMatrix()) {
        // The drop goes under one shared push, and each wheel then pushes its own copy so that one
        // wheel's turn does not reach the next.
        kzTranslate(Top(), 0.0f, WheelDrop(w), 0.0f);
        for (s32 k = 0; k < 4; k++) {
            KZS_OBJECT* node = g_truck.Object(T_WHEEL + k);
            if (!PartModel(node) || !kzPushMatrix()) continue;
            WheelFrame(d, w, node, k);
            LateDrawModel(PartModel(node));
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    kzPopMatrix();
}

void TruckDisplayLights(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    TruckWork* w = TruckWorkOf(task);
    if (!d || !w) return;
    // The fittings and part 3 again, their textures shifted by the wheel spin.
    const u16 shiftU = (u16)w->texShift[0], shiftV = (u16)w->texShift[1];
    if (kzPushMatrix()) {
        BaseFrame(d, w);
        if (kzPushMatrix()) {
            CabFrame(w);
            for (s32 k = 0; k < 3; k++) {
                if (!kzPushMatrix()) continue;
                if (FittingFrame(k) && g_truck.SetList(T_FITTING_LIST + k)) {
                    MeshModelDrawParam2(PartModel(g_truck.Object(T_FITTING + k)), shiftU, shiftV);
                }
                kzPopMatrix();
            }
            kzPopMatrix();
        }
        if (KZS_OBJECT* node = g_truck.Object(T_PART3); PartModel(node) && kzPushMatrix()) {
            SwayFrameB(w, node, true);
            if (g_truck.SetList(T_PART3_LIST)) MeshModelDrawParam2(PartModel(node), shiftU, shiftV);
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    // The lamps' flares and trails: first screen only, not on the wreck.
    if (d->action == 3 || CameraCurScreen != 0) return;
    // The frame of part 2 in world space (base frame, its sway, its node and its turn about the
    // part's centre): the lamps sit on that part.
    KZS_MATRIX m = kzUnitMatrix;
    // The matrix stack serves as scratch space here: the top is replaced by a unit matrix so that
    // BaseFrame and SwayFrameB yield a world matrix, which is copied before the pop brings the
    // earlier top back.
    if (!kzPushMatrix()) return;
    *Top() = kzUnitMatrix;
    BaseFrame(d, w);
    if (const KZS_OBJECT* node = g_truck.Object(T_PART2))
        SwayFrameB(w, node, false);
    else
        kzTranslate(Top(), w->swayPosB.x, w->swayPosB.y, 0.0f);
    m = *Top();
    kzPopMatrix();
    // Takes the same arguments as in TruckDisplay, so the flares brighten in step with the change
    // of lamp list.
    const f32 blink = FrameBlinkFactor(20, 50, 8);
    const u32 lamp = ArgbLerp(0x10FFFFFFu, 0xFFFFFFFFu, blink);
    const u8 fog = KzFogEnable; // given back as found after the flares and trails
    // Fog is off for the added light; the saved value goes back at the end, so no return may be
    // put in between.
    KzFogEnable = 0;
    kzUpdateFog();
    // The flares and the textured trails draw only with the flares' own list.
    const bool flares = g_truck.SetList(T_FLARE_LIST);
    kzSetBlend(8, 0); // source 4
    kzSetBlend(10, 1); // destination 1: added
    for (s32 k = 0; k < 6; k++) {
        KZS_VECTOR at;
        kzCalcPoint(&m, &at, &kLights[k], 0);
        const u32 colour = k < 4 ? lamp : 0xFFFFFFFFu;
        // The flare turns by the length of the lamp's place in view space (its depth scaled down),
        // not in the world: the trail takes the world point.
        KZS_VECTOR seen;
        kzCalcPoint(Top(), &seen, &at, 0);
        const f32 len =
            std::sqrt(seen.x * seen.x + seen.y * seen.y + (seen.z / 1000.0f) * (seen.z / 1000.0f));
        if (flares) BillboardDrawIndexed(0, &at, 18.0f, 18.0f, (KZS_ANGLE)SetParamInt(len * 3.0f * kDeg), colour, 15, 0.0f);
        if (!w->trails[k]) continue;
        TrailStyle style = kTrailStyle;
        if (k < 4) {
            // Both ends of a blinking lamp's trail fade with it. The style is a copy, so the
            // shared constant is not changed.
            style.headColour = ArgbLerp(0x10FFFFFFu, style.headColour, blink);
            style.tailColour = ArgbLerp(0x10FFFFFFu, style.tailColour, blink);
        }
        if (style.flags & TRAIL_TEXTURED) {
            if (flares) TrailDrawTextured(&style, &at, w->trails[k]);
        } else {
            TrailDrawPlain(&style, &at, w->trails[k]);
        }
    }
    kzSetBlend(8, 0);
    kzSetBlend(6, 1); // destination 5
    KzFogEnable = fog;
    kzUpdateFog();
}

// Renders the truck's silhouette into its own texture and adds that as a projected light entry.
// Without the texture nothing is done.
void TruckDisplayShade(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    TruckWork* w = TruckWorkOf(task);
    if (!d || !w || !w->shadow.texture) return;
    // The fade grows with height: 0 at -10, 0.5 at 40, and 1 from 90 upward.
    f32 fade = (w->height + 10.0f) / 100.0f;
    fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    const KZS_VECTOR centre = {d->pos.x, d->pos.y + w->rollLift + w->height + 5.0f, d->pos.z};
    RenderTexBegin(&w->shadow, 7.0f, 1.0f, fade, &centre);
    // The cab (without its fittings), part 2, the trailer and the wheels, in their display frames.
    if (kzPushMatrix()) {
        BaseFrame(d, w);
        if (kzPushMatrix()) {
            CabFrame(w);
            kzDrawMeshModel(PartModel(g_truck.Object(T_CAB)));
            kzPopMatrix();
        }
        if (KZS_OBJECT* node = g_truck.Object(T_PART2); PartModel(node) && kzPushMatrix()) {
            SwayFrameB(w, node, false);
            kzDrawMeshModel(PartModel(node));
            kzPopMatrix();
        }
        if (KZS_OBJECT* node = g_truck.Object(T_TRAILER); PartModel(node) && kzPushMatrix()) {
            TrailerFrame(w, node);
            kzDrawMeshModel(PartModel(node));
            kzPopMatrix();
        }
        // Applied straight to the base frame, with no push of its own, because only the wheels are
        // drawn after it.
        kzTranslate(Top(), 0.0f, WheelDrop(w), 0.0f);
        for (s32 k = 0; k < 4; k++) {
            KZS_OBJECT* node = g_truck.Object(T_WHEEL + k);
            if (!PartModel(node) || !kzPushMatrix()) continue;
            WheelFrame(d, w, node, k);
            kzDrawMeshModel(PartModel(node));
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 250.0f, &w->shadow.slot, (u32)(uintptr_t)&w->shadow, &w->shadow.texMatrix);
}

// The trails and the shadow texture are reached through the work block, so they must be released
// before it is freed. Null members are skipped, which also covers a truck that never started.
void TruckDestroy(Task* task) {
    if (!task) return;
    if (TruckWork* w = TruckWorkOf(task)) {
        for (TrailRec*& t : w->trails) {
            if (t) TrailBufFree(nullptr, t);
            t = nullptr;
        }
        if (w->shadow.texture) RenderTexRelease(&w->shadow);
    }
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
    task->work56 = nullptr;
    // Holds the speed's bits and no allocation, so it is cleared without being freed.
    task->work16 = nullptr;
    // Cleared only if it still names this truck, so that destroying an older task does not hide a
    // newer one.
    if (TruckTask == task) TruckTask = nullptr;
}
