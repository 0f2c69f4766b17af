// Rocket launch pads: the pad makes a rocket (once its switch is on when it waits for one), lets
// it fade in, rise 8 above the pad and open; a player touching it is caught, the rocket turns to
// the target (yaw first, then pitch, 256 a step) and launches at the earliest 8 steps after the
// grab and 20 steps of fade; the rocket flies 9 units a step with its rider until within 9 of the
// target or the stage is cleared, and lets the rider go there. A rider who misses (a two-player
// miss lets the play go on) is let go at once: the rocket ends with its flash, and a rocket still
// on its pad sends the pad back to making a new one.
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"
#include "src/texture.h"

namespace {
const char kFile[] = "o_rocket";
// Turns radians into angle units of 65536 to a turn, so a quarter turn gives 0x4000.
const f32 kRadToAngle = 10430.378f;

// Other functions pick these shapes by index, so their order must stay: 0 is the capsule whose
// mode changes during a ride, 1 the sphere that is off while there is a rider.
const ColliShape kShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0xE6, 0x800600, {4.5f, 9.4f, 0.0f}, 2.4f, 6.0f, 0, 0, {0, 0, 0x4000}},
    {0, COLLI_FORM_SPHERE, 0x77, 0x00, 0x800200, {0.0f, 0.0f, 0.0f}, 2.0f, 0, 0, 0, {0, 0, 0x4000}}};

// Where the rocket's model sits from its turned frame.
constexpr KZS_VECTOR kRocketNozzle = {-8.1f, 5.0f, 0.0f};

// The pad's land template is the data module's.
const KZS_OBJECT* Base() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_rocket_cl_pad", "rocket launch pad"));
}

f32 Rand() {
    // The mask keeps 15 bits, so the result runs from 0 up to 32767/32768 and never reaches 1.
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

bool Upright(const Task* pad) {
    // The index has two uses: on a pad it tells whether the pad is upright, on a rocket it is the
    // rider's player number or ROCKET_NO_RIDER.
    return pad && pad->data1 && pad->data1->index == RPAD_UPRIGHT;
}

s32 Approach(s32 from, s32 to, s32 step) {
    // The cast to s16 picks the shorter way round. From 0xF000 to 0x1000 the difference becomes
    // +0x2000, so the angle goes up through the wrap instead of back. The result itself isn't
    // wrapped, so angles must be compared through s16 as well.
    s32 diff = (s16)(to - from);
    if (diff > step) diff = step;
    if (diff < -step) diff = -step;
    return from + diff;
}

// Moves *v up by step toward top (no further); true when it was already there.
bool RaisedTo(f32* v, f32 step, f32 top) {
    // The call that reaches the top still returns false, and only the next one returns true. From
    // 0 to 7 by 0.3, call 24 stores 7 and call 25 returns true.
    if (!(*v < top)) return true;
    *v += step;
    if (*v > top) *v = top;
    return false;
}

KZS_VECTOR Nozzle(const TaskData1* r, bool upright) {
    const KZS_VECTOR off = RocketTurned(r->ang[1], r->ang[2], {upright ? 8.1f : -8.1f, 5.0f, 0.0f});
    return {r->pos.x + off.x, r->pos.y + off.y, r->pos.z + off.z};
}


void Hold(const TaskData1* d, RocketPadWork* w) {
    TaskData1* r = w->rocket->data1;
    r->index = ROCKET_NO_RIDER;
    r->pos = d->pos;
    if (d->index == RPAD_UPRIGHT) {
        const KZS_VECTOR ahead = RocketTurned(d->ang[1], 0, {10.0f, 0.0f, 0.0f});
        r->pos = {r->pos.x + ahead.x, r->pos.y, r->pos.z + ahead.z};
    }
    r->pos.y -= 1.5f;
    r->ang[0] = 0;
    r->ang[1] = d->ang[1];
    r->ang[2] = d->index == RPAD_UPRIGHT ? 0x4000 : 0;
    // The pad starts closed and unfaded for each new rocket, because RocketPadRaiseStep counts
    // both values up from here.
    w->opening = w->fade = 0.0f;
}

const RocketRaiseRates kRaise = {0.05f, 0.15f, 0.3f};

void Rising(TaskData1* d, RocketPadWork* w) {
    // Touches are looked at only when the raise has ended, so a player who touches the rocket
    // while it fades in or rises isn't caught.
    if (!RocketPadRaiseStep(d, w, kRaise)) return;
    const ColliHit* hit = ColliHitByPlayer(w->rocket);
    const s32 p = hit ? TaskPlayerNumber(hit->other) : -1;
    if (p < 0) return;
    w->rocket->data1->byte3 = TimeStopMask;
    RocketBoard(d, w, p);
    d->byte3 = TimeStopMask;
}

void Aiming(TaskData1* d, RocketPadWork* w) {
    TaskData1* r = w->rocket->data1;
    r->byte3 = TimeStopMask;
    const f32 dx = r->scale.x - r->pos.x, dy = r->scale.y - r->pos.y, dz = r->scale.z - r->pos.z;
    const s32 yaw = kzFloatToInt(std::atan2(dx, dz) * kRadToAngle);
    // The pitch is the target's height against its level distance: 0 for a target on the same
    // height, 0x4000 for one straight above.
    const s32 pitch = kzFloatToInt(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadToAngle);
    // At 256 a step a quarter turn takes 64 steps, and the pitch waits until the yaw is done.
    const bool aimed = RocketTurnStep(r, yaw, pitch, 256);
    // The height is set again on each step, so the rocket stays 8 above the pad while it turns.
    r->pos.y = d->pos.y + 8.0f;
    const KZS_VECTOR at = Nozzle(r, d->index == RPAD_UPRIGHT);
    // Each part of the speed lies between -0.4 and 0.4, so the flame drifts without a direction
    // while the rocket stands.
    const KZS_VECTOR vel = {(Rand() - 0.5f) * 0.8f, (Rand() - 0.5f) * 0.8f, (Rand() - 0.5f) * 0.8f};
    if (Particle* flame = ThrustSpawnSized(&vel, &at, 3.5f + 2.5f * Rand(), -1000000.0f))
        flame->colour = 0x90FFFFFFu;
    // This must come last: at the launch it clears w->rocket. It is called on unaimed steps too,
    // so that the pad's timer counts from the grab.
    RocketLaunchCountdown(d, w, aimed, 0.05f);
}

// The rider hangs at the hand point of a frame made of the rocket's place and heading.
void PlaceRider(const Task* rocket, bool upright) {
    const TaskData1* r = rocket->data1;
    // The rider's number indexes the player tables directly, so the rocket must have a rider.
    // RocketExec returns before this call when it has none.
    const s32 p = r->index;
    const PlayerWork* pw = PlayerWorkTbl[p];
    if (!pw || !PlayerData1Tbl[p]) return;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, r->pos.x, r->pos.y, r->pos.z);
    // The rocket's pitch is left out of the frame, so the rider doesn't tilt with it. Only an
    // upright rocket in flight adds a turn, and that one is a fixed quarter.
    kzRotateY(&m, r->ang[1]);
    if (upright && r->action == ROCKET_FLYING) kzRotateZ(&m, 0x4000);
    // While the rocket is still on its pad, every character hangs at the same point. The point
    // chosen by character is used from the launch on.
    const KZS_VECTOR local =
        r->action == ROCKET_CARRYING ? KZS_VECTOR{-3.0f, -6.0f, 0.0f} : RocketHandPoint(pw->charId);
    KZS_VECTOR at;
    kzCalcPoint(&m, &at, &local, 0);
    PlayerSetPosition(p, at.x, at.y, at.z);
    s32 ax, ay, az;
    MatrixEulerB(&m, &ax, &ay, &az);
    PlayerSetAngles(p, ax, -ay, az);
}

Task* Pad(const Task* rocket) {
    // The rocket is spawned as the pad's child and stays so after the launch, so this link works
    // in flight too.
    return rocket ? rocket->parent : nullptr;
}
} // namespace

KZS_VECTOR RocketTurned(s32 yaw, s32 pitch, KZS_VECTOR v) {
    // The matrix starts as the identity and holds no translation, so only the direction of v
    // changes and callers add the place themselves. With a pitch of 0 the y part comes back
    // unchanged.
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, yaw);
    kzRotateZ(&m, pitch);
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}

bool RocketPadRaiseStep(const TaskData1* pad, RocketPadWork* w, const RocketRaiseRates& rates) {
    // The three stages run one after the other: the fade, the rise to 8 above the pad, then the
    // opening to 7. The order of the && tests matters, since each RaisedTo moves its value and the
    // next must not start before the one in front has finished. Once all are done, further calls
    // return true and change nothing.
    if (!RaisedTo(&w->fade, rates.fade, 1.0f)) return false;
    TaskData1* r = w->rocket ? w->rocket->data1 : nullptr;
    return r && RaisedTo(&r->pos.y, rates.rise, pad->pos.y + 8.0f) && RaisedTo(&w->opening, rates.open, 7.0f);
}

void RocketBoard(TaskData1* pad, RocketPadWork* w, s32 p) {
    TaskData1* r = w->rocket->data1;
    // The pad's scale holds the target's place, and the rocket takes its own copy to steer by.
    r->scale = pad->scale;
    r->index = (u8)p;
    r->action = ROCKET_CARRYING;
    PlayerRequest(p, 9, 76);
    // Each boarding is counted here and taken back in RocketDestroy, which goes by the action set
    // above. The two must change together, because the pad isn't culled while the count is above
    // 0.
    w->rides++;
    pad->action = RPAD_AIMING;
    pad->timer = 0;
    PlayerSetAngles(p, 0, r->ang[1], 0);
}

bool RocketTurnStep(TaskData1* r, s32 heading, s32 pitch, s32 step) {
    // The step that completes the yaw doesn't start the pitch. With 600 to go at 256 a step, the
    // yaw moves 256, 256 and 88, and the pitch begins on the fourth step.
    if ((s16)(heading - r->ang[1]) != 0)
        r->ang[1] = Approach(r->ang[1], heading, step);
    else
        r->ang[2] = Approach(r->ang[2], pitch, step);
    // Tested after the move, so the step that makes the last turn already reports true. The cast
    // to s16 makes angles a full turn apart count as equal.
    return (s16)(heading - r->ang[1]) == 0 && (s16)(pitch - r->ang[2]) == 0;
}

bool RocketLaunchCountdown(TaskData1* pad, RocketPadWork* w, bool aimed, f32 fadeStep) {
    pad->timer++;
    // The fade begins only when the rocket is aimed and the wait is over. From 1 at 0.05 a step it
    // then takes about 20 steps.
    if (!aimed || pad->timer <= RPAD_AIM_WAIT) return false;
    w->fade -= fadeStep;
    if (w->fade > 0.0f) return false;
    w->fade = 0.0f;
    TaskData1* r = w->rocket->data1;
    PlayerRequest(r->index, 9, 77);
    pad->action = RPAD_READY;
    pad->timer = 0;
    r->action = ROCKET_FLYING;
    // The pad forgets the rocket at the launch and can make the next one while this one flies.
    // Callers must not use w->rocket after a true result.
    w->rocket = nullptr;
    return true;
}

KZS_VECTOR RocketExhaustVelocity(const KZS_VECTOR& toward, f32 k) {
    // With k set to one step's travel over the distance, the flame gets between half and all of
    // the rocket's own speed, plus up to 0.125 either way on each axis.
    const f32 f = 0.5f + 0.5f * Rand();
    return {toward.x * k * f + (Rand() - 0.5f) * 0.25f, toward.y * k * f + (Rand() - 0.5f) * 0.25f,
            toward.z * k * f + (Rand() - 0.5f) * 0.25f};
}

bool RocketLetGoLost(Task* rocket) {
    TaskData1* r = rocket ? rocket->data1 : nullptr;
    if (!r || r->index == ROCKET_NO_RIDER || !PlayerRiderLost(r->index)) return false;
    r->index = ROCKET_NO_RIDER; // nobody to release when it goes
    Task* pad = Pad(rocket);
    RocketPadWork* w = RocketPadWorkOf(pad);
    // The pad is reset only if this is still its current rocket. One in flight has been replaced
    // or forgotten, and resetting then would disturb the next rocket. The ride count isn't touched
    // here, since RocketDestroy lowers it.
    if (w && w->rocket == rocket && pad->data1) {
        pad->data1->action = RPAD_READY;
        pad->data1->timer = 0;
        pad->data1->byte3 = 0;
        w->fade = 0.0f;
        w->rocket = nullptr;
    }
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    SparkSpawn(&r->pos, &still, 15.0f);
    TaskRetire(rocket);
    return true;
}

void RocketAwaitRider(Task* rocket) {
    RocketShapeOn(rocket, 1, true);
    RocketShapeMode(rocket, 0, 0);
    ColliEnlist(rocket);
}

void RocketRiddenShapes(Task* rocket, u32 count) {
    RocketShapeOn(rocket, 1, false);
    // The capsule's mode changes only from the eleventh ridden step. Steps held by a time stop
    // aren't counted, because the caller raises the count after that test.
    if (count > 10) RocketShapeMode(rocket, 0, 2);
}

KZS_VECTOR RocketHandPoint(s32 charId) {
    switch (charId) {
    case 0:
    case 1:
        return {-4.3f, -4.9f, 0.0f};
    case 4:
        return {-5.6f, -6.0f, 0.0f};
    case 5:
        return {-3.5f, -5.6f, 0.0f};
    case 8:
        return {-4.0f, -5.4f, 0.0f};
    case 12:
        return {-4.0f, -6.0f, 0.0f};
    case 15:
        return {-4.1f, -5.3f, 0.0f};
    case 16:
        return {-6.0f, -6.0f, 0.0f};
    default:
        //! characters the hand table leaves out hang where the hero types do
        return {-4.3f, -4.9f, 0.0f};
    }
}

RocketPadWork* RocketPadWorkOf(const Task* task) {
    return task ? SlotAs<RocketPadWork*>(task->work64) : nullptr;
}

void RocketPadCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    RocketPadWork* w =
        ComObjWorkNew<RocketPadWork>(task, kFile, 415, RocketPadDisplay, RocketPadExec, RocketPadDestroy);
    if (!w) return;
    d->action = RPAD_READY;
    // For a pad these three parameters aren't a size but the target's place in the world.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    const f32 dx = d->scale.x - d->pos.x, dy = d->scale.y - d->pos.y, dz = d->scale.z - d->pos.z;
    // This yaw turns the pad's +x axis toward the target: one straight along +x gives 0, one along
    // +z gives -0x4000.
    d->ang[1] = kzFloatToInt(-std::atan2(dz, dx) * kRadToAngle);
    // 8192 is 45 degrees, so a target steeper than that gives an upright pad.
    if (kzFloatToInt(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadToAngle) > 8192)
        d->index = RPAD_UPRIGHT;
    // The pad's first and third angles aren't turns: bit 0 of the first says whether it waits for
    // a switch, and the low five bits of the third are the switch number, 0 to 31.
    d->ang[0] &= 1;
    d->ang[2] &= 31;
    ComObjLandRegister(&w->node, Base(), task, 1u | 0x100u, 5.0f);
}

void RocketPadExec(Task* task) {
    TaskData1* d = task->data1;
    RocketPadWork* w = RocketPadWorkOf(task);
    if (!d || !w) return;
    // With a rider under way the pad must stay, because RocketExec does nothing without the pad's
    // record.
    if (w->rides == 0 && ComObjCull(task)) return;
    if (!TimeStopMask) d->byte3 = 0;
    if (!TimeStopMask) {
        switch (d->action) {
        case RPAD_READY:
            // The switch matters only while there is no rocket. Turning it off later doesn't take
            // the rocket back.
            if (!w->rocket && (!(d->ang[0] & 1) || (SwitchFlags[d->ang[2] & 31] & SWITCH_ON))) {
                w->rocket = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, RocketInit, task);
                // If the spawn fails, the action stays RPAD_READY and the next step tries again.
                if (w->rocket) {
                    d->action = RPAD_RISING;
                    SeStart((SeId)SE_ROCKET_RISE, nullptr, 0, 0);
                }
            }
            // A rocket made in this step is held too: the pad closes on it and fades it in from
            // nothing, whatever the last launch left.
            if (w->rocket && w->rocket->data1) Hold(d, w);
            break;
        case RPAD_RISING:
            // The exec becomes RocketExec only when RocketInit has run, so the raise waits until
            // the rocket has its place and shapes.
            if (w->rocket && w->rocket->data1 && w->rocket->exec == RocketExec) Rising(d, w);
            break;
        case RPAD_AIMING:
            // The lost rider is tested first because RocketLetGoLost may clear w->rocket, which
            // Aiming uses without a test.
            if (w->rocket && w->rocket->data1 && !RocketLetGoLost(w->rocket)) Aiming(d, w);
            break;
        default:
            break;
        }
    }
    // The status bit is refreshed during a time stop as well, since it stands outside the test
    // above.
    if (w->rocket)
        d->status |= RPAD_HAS_ROCKET;
    else
        d->status &= (u16)~RPAD_HAS_ROCKET;
}

// The pad and the rocket: trees posed by their motions, from the data module; their texture
// lists name the stage textures.
KZS_TEXTURE_NAME g_padNames[2] = {{"sikake_02_128", 0, nullptr}, {"sikake_03_64", 0, nullptr}};
KZS_TEXTURE_LIST g_padList = {g_padNames, 2};
KZS_TEXTURE_NAME g_rocketNames[3] = {{"sikake_01_128", 0, nullptr}, {"sikake_02_128", 0, nullptr},
                                     {"sikake_03_64", 0, nullptr}};
KZS_TEXTURE_LIST g_rocketList = {g_rocketNames, 3};
// The order is the index given to g_rocketModels.Get: 0 the pad, 1 its motion, 2 the rocket, 3 its
// motion.
const char* const kRocketNames[4] = {"object_rocketpad", "motion_rocketpad", "object_rocket", "motion_rocket"};
DataExportTable<4> g_rocketModels = {kRocketNames, "rocket pad"};

// Posed by its opening motion at the opening frame, lit by the point lights near it.
void RocketPadDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const RocketPadWork* w = RocketPadWorkOf(task);
    if (!d || !w) return;
    auto* pad = static_cast<KZS_OBJECT*>(g_rocketModels.Get(0));
    auto* opening = static_cast<const KZS_MOTION*>(g_rocketModels.Get(1));
    // The matrix is pushed by the last test, so an early return never leaves one on the stack.
    if (!pad || !TexListSetIfLoaded(&g_padList) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    const KZS_ANGLE angles[3] = {0, d->ang[1], 0};
    PointLightPick(&d->pos, ComObjLandRadius(Base()));
    PointLightSwitchOn(&d->pos, angles);
    DrawCtrlSet(0x2400);
    if (opening)
        kzDrawMotion(opening, pad, w->opening);
    else
        kzDrawObject(pad);
    DrawCtrlClear(0x2400);
    PointLightSwitchOff();
    kzPopMatrix();
}

void RocketPadDestroy(Task* task) {
    RocketPadWork* w = RocketPadWorkOf(task);
    // The land node is part of the record, so it must be taken out before the record is freed. The
    // children are released before that too, because RocketDestroy reaches the record through its
    // parent. Clearing work64 makes later lookups give null.
    if (w) DynColliRemove(task, &w->node);
    TaskReleaseChildren(task);
    if (w) MemFreeG(w, kFile, 441);
    task->work64 = nullptr;
}

void RocketShapeMode(Task* rocket, s32 shape, u8 mode) {
    TaskData1* r = rocket ? rocket->data1 : nullptr;
    if (!r || !r->colli || !r->colli->shapes || r->colli->shapeCount <= shape) return;
    ColliShape& s = r->colli->shapes[shape];
    // The low two bits hold the mode and the others are kept. The mode isn't masked, so it must be
    // 0 to 3.
    s.state = (u8)((s.state & ~3u) | mode);
}

void RocketShapeOn(Task* rocket, s32 shape, bool on) {
    TaskData1* r = rocket ? rocket->data1 : nullptr;
    if (!r || !r->colli || !r->colli->shapes || r->colli->shapeCount <= shape) return;
    ColliShape& s = r->colli->shapes[shape];
    s.attr = on ? (s.attr & ~(u32)COLLI_ATTR_DISABLED) : (s.attr | COLLI_ATTR_DISABLED);
}

void RocketBodyColliAttach(Task* rocket, bool upright) {
    TaskData1* r = rocket ? rocket->data1 : nullptr;
    if (!r || !ColliAttach(rocket, kShapes, 2, 4) || !r->colli || !r->colli->shapes) return;
    r->colli->shapes[0].state &= (u8)~3u;
    // An upright rocket has its capsule on the other side of its origin, so the radius is worked
    // out after this change.
    if (upright) r->colli->shapes[0].centre.y = -9.4f;
    ColliCalcRadius(rocket);
}

void RocketInit(Task* task) {
    Task* pad = Pad(task);
    const RocketPadWork* w = RocketPadWorkOf(pad);
    TaskData1* r = task->data1;
    // On this return the exec stays RocketInit, so the set-up is tried again and the pad doesn't
    // begin the raise.
    if (!w || !r || !pad->data1) return;
    const TaskData1* d = pad->data1;
    const bool upright = Upright(pad);
    RocketBodyColliAttach(task, upright);
    task->exec = RocketExec;
    task->dest = RocketDestroy;
    task->disp = RocketDisplay;
    // The rocket starts 5 behind the pad and 10 below it, or 13 below when upright. The pitch
    // passed is 0, so the drop stays vertical.
    const KZS_VECTOR off = RocketTurned(d->ang[1], 0, {-5.0f, upright ? -13.0f : -10.0f, 0.0f});
    r->pos = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
    r->ang[0] = 0;
    r->ang[1] = d->ang[1];
    r->ang[2] = upright ? 0x4000 : 0;
    r->index = ROCKET_NO_RIDER;
    r->action = ROCKET_ON_PAD;
    task->userWord = 0;
}

void RocketExec(Task* task) {
    Task* pad = Pad(task);
    TaskData1* r = task->data1;
    if (!RocketPadWorkOf(pad) || !r) return;
    // Without a rider the rocket only keeps its shapes ready. The pad moves it during the raise.
    if (r->index == ROCKET_NO_RIDER) {
        RocketAwaitRider(task);
        return;
    }
    if (RocketLetGoLost(task)) return;
    const s32 p = r->index;
    // A stop that names this rider holds the rocket, and so does any stop while byte3 is 0. A held
    // rocket doesn't move, count the step or place its rider, but it stays enlisted for collision.
    if ((TimeStopMask & (1u << p)) || (TimeStopMask && !r->byte3)) {
        ColliEnlist(task);
        return;
    }
    task->userWord++;
    const KZS_VECTOR d = {r->scale.x - r->pos.x, r->scale.y - r->pos.y, r->scale.z - r->pos.z};
    if (r->action == ROCKET_FLYING) {
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // This also catches a length of 0, so the division below is never by zero. From 20 units
        // away the distance goes 20, 11, 2, and the third step puts the rocket on its target.
        if (len < (f32)ROCKET_STEP || StageCleared) {
            r->pos = r->scale;
            const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
            SparkSpawn(&r->pos, &still, 15.0f);
            TaskRetire(task);
            PlayerRequest(p, 15, 0);
            return;
        }
        const f32 k = (f32)ROCKET_STEP / len;
        r->pos = {r->pos.x + d.x * k, r->pos.y + d.y * k, r->pos.z + d.z * k};
        if (task->userWord % 19 == 0) VibStart(p, 15, 0, task->userWord < 19 * 2 ? 3 : 1);
        const KZS_VECTOR vel = RocketExhaustVelocity(d, k);
        const KZS_VECTOR at = Nozzle(r, Upright(pad));
        if (Particle* flame = ThrustSpawn(&vel, &at, 3.5f + 3.0f * Rand())) flame->colour = 0xA0FFFFFFu;
    }
    RocketRiddenShapes(task, task->userWord);
    // Placed after the move, so the rider hangs from where the rocket is now and not from its last
    // place.
    PlaceRider(task, Upright(pad));
    SeKeep((SeId)SE_ROCKET_FLIGHT, task, 1, 0, 30);
    ColliEnlist(task);
}

// Turned by its angles and then onto the model's axes, moved by the nozzle offset, turned half a
// round and posed at frame 7 of its motion.
void RocketDisplay(Task* task) {
    const TaskData1* r = task->data1;
    if (!r) return;
    auto* rocket = static_cast<KZS_OBJECT*>(g_rocketModels.Get(2));
    auto* motion = static_cast<const KZS_MOTION*>(g_rocketModels.Get(3));
    if (!rocket || !TexListSetIfLoaded(&g_rocketList) || !kzPushMatrix()) return;

    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, r->pos.x, r->pos.y, r->pos.z);
    kzRotateY(m, r->ang[1]);
    kzRotateZ(m, r->ang[2]);
    kzRotateX(m, r->ang[0]);
    kzRotateY(m, 0x4000);
    kzRotateZ(m, -0x4000);
    kzRotateX(m, 0x4000);
    kzTranslate(m, kRocketNozzle.x, kRocketNozzle.y, kRocketNozzle.z);
    kzRotateY(m, 0x8000);
    if (motion)
        kzDrawMotion(motion, rocket, 7.0f);
    else
        kzDrawObject(rocket);
    kzPopMatrix();
}

void RocketDestroy(Task* task) {
    const TaskData1* r = task->data1;
    // Covers a rocket removed in mid-flight, for example with its pad, so that the rider is still
    // let go. One whose rider was lost has ROCKET_NO_RIDER by now and sends nothing.
    if (r && r->action == ROCKET_FLYING && r->index != ROCKET_NO_RIDER) PlayerRequest(r->index, 15, 0);
    if (RocketPadWork* w = RocketPadWorkOf(Pad(task))) {
        // Only a boarded rocket was counted, and its action left ROCKET_ON_PAD in that same step.
        if (r && r->action != ROCKET_ON_PAD) w->rides--;
        // After a launch the pad may already hold a newer rocket, so the pointer is cleared only
        // when it still names this one.
        if (w->rocket == task) w->rocket = nullptr;
    }
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonRocketTextureLists[] = {&g_padList, &g_rocketList, nullptr};
