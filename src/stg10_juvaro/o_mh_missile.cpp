// The rocket and its launch event (see o_mh_missile.h).
#include "src/stg10_juvaro/o_mh_missile.h"

#include <cmath>
#include <cstdint>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/stg10_juvaro/ef_mh_cloud.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/turn_vec.h"
#include "src/uvanim.h"
#include "src/vibration.h"

// Set by the first rocket whose creation succeeds while this is null, and cleared when that same
// task is destroyed. The ride camera and the trigger at the end read it, so they must accept null.
Task* MhMissileTask = nullptr;
// Serves three uses: the heading the rocket turns to, the direction of the rider's launch, and the
// base for the heights at which the ride and the flight after the jump end.
const KZS_VECTOR MhJumpTarget = {5335.0f, 2230.0f, -10216.0f};
const KZS_VECTOR MhLaunchPadPoint = {4644.73f, -117.02f, -10132.1f};
const KZS_VECTOR MhLaunchEyePoint = {4532.44f, -224.776f, -10062.8f};

namespace {
// Shared by the back colour and the sky quad; change both together or a seam can show between
// them.
constexpr u32 kSkyColour = 0xff00265eu;
constexpr f32 kDefaultCullSq = 168100.0f;

// Shape 0 the body; shapes 1 and 2 the handles (centre: the rider's attach point; angle z: the
// rider's facing offset).
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 460.0f, 0.0f}, 75.0f, 385.0f, 0.0f, 0, {0, 0, 0}},
    {1, COLLI_FORM_SPHERE, 0x00, 0x00, 0, {0.0f, 321.0f, -88.25f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0x4000}},
    {2, COLLI_FORM_SPHERE, 0x00, 0x00, 0, {88.25f, 616.75f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// One sine of a shake. The frequency is in angle units per frame, 65536 to a turn, so 5630 repeats
// about every 11.6 frames and 52 about every 1260.
struct ShakeTerm {
    s32 frequency;
    f32 amplitude;
};
// One row for each axis of the shake offset: x, y, z. The mix of fast and slow terms keeps the
// motion from repeating visibly.
const ShakeTerm kBoardShake[3][4] = {{{5630, 0.4f}, {1024, 0.19f}, {204, 0.3f}, {52, 0.2f}},
                                     {{5630, 0.3f}, {1864, 0.19f}, {242, 0.3f}, {68, 0.2f}},
                                     {{2337, 0.31f}, {1864, 0.3f}, {153, 0.3f}, {60, 0.1f}}};
// Same amplitudes as the boarding table at about twice the frequencies.
const ShakeTerm kLaunchShake[3][4] = {{{11261, 0.4f}, {2048, 0.19f}, {408, 0.3f}, {105, 0.2f}},
                                      {{11261, 0.3f}, {3728, 0.19f}, {485, 0.3f}, {137, 0.2f}},
                                      {{4674, 0.31f}, {3728, 0.3f}, {306, 0.3f}, {121, 0.1f}}};

// One stretch of the rider's height, y0 to y1, over which the eye's offset slides from "from" to
// "to". The offset is turned with the ride's yaw. With word 0 its y is an absolute world height,
// so the eye stays level while the rider climbs past.
struct RideBand {
    u8 word; // 1: the eye height follows the rider
    f32 y0, y1;
    KZS_VECTOR from, to;
};
// Each band ends where the next begins, so the eye does not jump. At height 2000 the first band
// gives an absolute 2050 and the second gives 2000 + 50, the same point. Keep these joins when
// changing an offset.
const RideBand kBandsA[4] = {{0, -1200.0f, 2000.0f, {30.0f, 2050.0f, 50.0f}, {20.0f, 2050.0f, 35.0f}},
                             {1, 2000.0f, 2450.0f, {20.0f, 50.0f, 35.0f}, {10.0f, 15.0f, 15.0f}},
                             {1, 2450.0f, 3000.0f, {10.0f, 15.0f, 15.0f}, {30.0f, -25.0f, 4.0f}},
                             {1, 3000.0f, 3300.0f, {30.0f, -25.0f, 4.0f}, {30.0f, -300.0f, 10.0f}}};
// Carries on from the last band above: at 3300 that one gives 3300 - 300 = 3000 with x 30 and z
// 10, which is where this one starts.
const RideBand kBandsB[1] = {{0, 3300.0f, 6000.0f, {30.0f, 3000.0f, 10.0f}, {60.0f, 3000.0f, 25.0f}}};

// The missile on its pad, the flying missile with its flame's UV animation, and the launch
// gantry's 45 parts (one tree) come from the data module; the texture list binds the stage's
// object textures.
enum : s32 { N_PAD, N_FLY, N_FLAME, N_GANTRY, N_COUNT };
const char* const kNames[N_COUNT] = {"object_stg10_missile_pad", "object_stg10_missile_fly",
                                     "stg10_missile_flame_uvcinfo", "object_stg10_gantry_pieces"};
DataExportTable<N_COUNT> g_models = {kNames, "missile launch"};
KZS_TEXTURE_NAME g_texNames[1] = {{"zud32_mh001", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

f32 g_rideYaw = 0.0f; // the last handle angle + heading, for frames without a missile
// Latched: once a window narrower than 1.6 has been seen, the timer keeps its left position.
bool g_narrowHud = false;

f32 R() {
    return (f32)GameRandom() / 32768.0f;
}
KZS_ANGLE RandomAngle() {
    return (KZS_ANGLE)(R() * 65536.0f);
}

// The destroy routine serves as the type tag: work64 is read as this record only for a task that
// carries MhMissileDestroy. A task whose allocation failed therefore yields null.
MhMissileWork* WorkOf(const Task* task) {
    return task && task->dest == MhMissileDestroy ? reinterpret_cast<MhMissileWork*>(task->work64) : nullptr;
}

// index holds the handle as 0 or 1, one less than its shape number; handle 0 is turned by 0x4000,
// handle 1 by 0.
s32 HandleAngle(const TaskData1* d) {
    return kShapes[1 + (d->index & 1)].angle[2];
}

// Turns the handle's centre about the rocket's upright axis, then moves it to the rocket's
// position. It must be called after the rocket has moved in a frame, or the rider lags behind by
// one step.
KZS_VECTOR HandlePoint(const TaskData1* d) {
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    KZS_VECTOR p;
    kzCalcPoint(&m, &p, &kShapes[1 + (d->index & 1)].centre, 0);
    return p;
}

f32 Shake(const ShakeTerm* terms, s32 t) {
    f32 s = 0.0f;
    for (s32 i = 0; i < 4; i++)
        s += terms[i].amplitude * kzSin((KZS_ANGLE)(t * terms[i].frequency));
    return s;
}

// byte3 is the player number of the event and doubles as his screen number; null when it names no
// screen.
CameraScreen* EventScreen(const TaskData1* d) {
    return d->byte3 < CAMERA_SCREEN_MAX ? &CameraScreens[d->byte3] : nullptr;
}

// May be called again at no cost: the level goes to -1, which is also what allows PushCamera to
// push the next routine.
void ReleaseCamera(const TaskData1* d, MhMissileWork* w) {
    if (w->cameraLevel >= 0 && d->byte3 < CAMERA_SCREEN_MAX) CameraReleaseLevel(d->byte3, w->cameraLevel);
    w->cameraLevel = -1;
}

// Called each frame but pushes once: while a level is held, later calls do nothing, even with
// another routine. To change cameras, call ReleaseCamera first.
void PushCamera(Task* task, CameraRoutine routine) {
    TaskData1* d = task->data1;
    MhMissileWork* w = WorkOf(task);
    if (w->cameraLevel != -1 || d->byte3 >= CAMERA_SCREEN_MAX) return;
    const s32 level = CameraScreens[d->byte3].top + 1;
    CameraSlot* slot = level < CAMERA_LEVELS ? CameraPushUser(d->byte3, level, routine) : nullptr;
    if (!slot) {
        w->cameraLevel = -1;
        return;
    }
    // MhLaunchCamera takes its orbit angle from this counter, so the move has to begin at 0.
    slot->counter = 0;
    KZS_VECTOR* point = reinterpret_cast<KZS_VECTOR*>(slot->work);
    *point = d->pos;
    CameraSetAdjust(d->byte3, level, 0);
    w->cameraLevel = level;
}

void StopVoice(MhMissileWork* w) {
    if (w->voice >= 0) VoiceStop(w->voice);
    w->voice = -1;
}

// The rider at his handle (P is the handle's world point).
void PlaceRider(const TaskData1* d, const KZS_VECTOR& P) {
    PlayerSetPosition(d->byte3, P.x, P.y - 10.0f, P.z);
    // Handle angle and heading are subtracted from half a turn and wrapped to 16 bits. Handle 0 at
    // heading 0 gives 0x8000 - 0x4000 = 0x4000.
    PlayerSetAngles(d->byte3, 0, (KZS_ANGLE)((0x8000 - HandleAngle(d) - d->ang[1]) & 0xFFFF), 0);
}

// Moves first and accelerates afterwards, so the first frame at speed 0 stays in place. At 0.02 a
// frame the limit of 5 is reached after about 250 frames.
void Rise(TaskData1* d, MhMissileWork* w) {
    d->pos.y += w->speed;
    w->speed += 0.02f;
    if (w->speed > 5.0f) w->speed = 5.0f;
}

void RandomBang(Task* task) {
    // A chance of 5% a call; the remainder by 3 picks one of the sounds 7, 8 and 9.
    if (R() < 0.05f) SeStart((SeId)(7 + ((s32)(100.0f * R()) % 3)), task->data1, 1, 0);
}

void AddWave(f32 amplitude, s32 freqBase, s32 freqRange) {
    // The caller has checked the count; the draws come in the order of the fields.
    const f32 x = (R() - 0.5f) * 1000.0f;
    const f32 z = (R() - 0.5f) * 1000.0f;
    // The remaining draws are made even if no wave was given, so the random sequence does not
    // depend on this result.
    MhWave* wv = MhWaveAdd();
    const s32 freq = freqBase + (s32)((f32)freqRange * R());
    const s32 life = 160 + (s32)(60.0f * R());
    if (!wv) return;
    wv->x = x;
    wv->z = z;
    wv->amplitude = amplitude;
    wv->frequency = freq;
    wv->life = life;
}

// Spawns the flame and dust below the rocket, three sets a frame during the launch and one after
// it. The particles get the higher of startY + 40 and -138 as their floor.
void FlightEffects(const TaskData1* d, const MhMissileWork* w) {
    const s32 timer = (u16)d->timer;
    const s32 n = timer < MH_LAUNCH_FRAMES ? 3 : 1;
    const f32 floor = w->startY + 40.0f > -138.0f ? w->startY + 40.0f : -138.0f;
    for (s32 i = 0; i < n; i++) {
        const KZS_ANGLE a = RandomAngle();
        const f32 sa = kzSin(a), ca = kzCos(a);
        const KZS_VECTOR at = {d->pos.x + sa * 20.0f, d->pos.y + 50.0f, d->pos.z + ca * 20.0f};
        const f32 vx = sa * 5.0f + (R() - 0.5f) * 10.0f;
        // Downwards by 25 to 75, less 0.6 of the climbing speed; at full speed 5 that leaves 22 to
        // 72.
        const f32 vy = (R() - 0.5f) * 50.0f - 50.0f + w->speed * 0.6f;
        const f32 vz = ca * 5.0f + (R() - 0.5f) * 10.0f;
        const KZS_VECTOR v = {vx, vy, vz};
        const f32 size = 65.0f + 60.0f * R();
        if (timer < MH_LAUNCH_FRAMES) {
            if (Particle* p = ThrustSpawnFloor(&v, &at, size, floor)) p->colour = 0xa0ffffffu;
        } else {
            ThrustSpawnSized(&v, &at, size, floor);
        }
        const KZS_ANGLE b = RandomAngle();
        const KZS_VECTOR dustAt = {d->pos.x + kzSin(b) * 60.0f, d->pos.y + 30.0f, d->pos.z + kzCos(b) * 60.0f};
        // The dust shares the flame's sideways motion but only 0.7 of its vertical speed, and
        // starts on a wider ring with an angle of its own.
        const KZS_VECTOR dv = {vx, vy * 0.7f, vz};
        DustSpawnF(&dv, &dustAt, 65.0f + 60.0f * R());
    }
}

// Throws the gantry's parts towards the launch camera's eye: the level direction is scaled to
// length 3.2 and given a small lift. The length test avoids a division by zero if the rocket
// stands right at the eye point.
void DebrisBlast(const TaskData1* d) {
    KZS_VECTOR dir = {MhLaunchEyePoint.x - d->pos.x, 0.0f, MhLaunchEyePoint.z - d->pos.z};
    const f32 l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (l > 0.0f) {
        dir.x *= 3.2f / l;
        dir.z *= 3.2f / l;
    }
    dir.y = 0.35f;
    CrashPart debris[45];
    const s32 n = CrashPartsFromTree(g_models.Object(N_GANTRY), &g_tex, debris, 45);
    CrashPiecesBlast(&d->pos, d->ang[1], debris, n, 0.0f, 1.3f, &dir, -330.0f,
                     d->action == MH_MISSILE_UNMANNED ? 0x9800u : 0x9810u, 45.0f);
}

void TurnToTarget(TaskData1* d) {
    const f32 r = std::atan2(MhJumpTarget.x - d->pos.x, MhJumpTarget.z - d->pos.z);
    // The cast to 16 bits picks the shorter way round: a difference of 0xF000 becomes -4096, so
    // the rocket turns back instead of almost a full turn forwards. The handle angle is included
    // because the occupied handle, not the rocket's own zero direction, is to face the target.
    s32 diff = (s16)(s32)(kzAngleFromRadians(r) - HandleAngle(d) - d->ang[1]);
    // At most 18 units a frame, about a tenth of a degree.
    diff = diff < -18 ? -18 : diff > 18 ? 18 : diff;
    d->ang[1] += diff;
}

void ShakeAndVibrate(const TaskData1* d) {
    const s32 timer = (u16)d->timer;
    CameraScreen* cs = EventScreen(d);
    if (d->action == MH_MISSILE_RIDE || d->action == MH_MISSILE_UNMANNED) {
        // During the launch the time runs double and the amplitude is tripled; afterwards the same
        // table plays at its plain rate and size.
        const s32 t = timer >= MH_LAUNCH_FRAMES ? timer : 2 * timer;
        const f32 k = timer < MH_LAUNCH_FRAMES ? 3.0f : 1.0f;
        if (cs)
            cs->shakeOffset = {Shake(kLaunchShake[0], t) * k, Shake(kLaunchShake[1], t) * k,
                               Shake(kLaunchShake[2], t) * k};
        const TaskData1* p = PlayerData1Tbl[0];
        const CameraView* v = CameraViewPtr[0];
        if (GameFrameCount % 25 == 0 && p && v) {
            const f32 dx = p->pos.x - v->pos.x, dy = p->pos.y - v->pos.y, dz = p->pos.z - v->pos.z;
            // 0 up to a distance of 80 and 1 from 580 on. At 330 it is 0.5, which gives a strength
            // of 2.5, passed on as 2; the test for more than 1 ends the vibration at 480.
            f32 s = (std::sqrt(dx * dx + dy * dy + dz * dz) - 80.0f) / 500.0f;
            s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
            const f32 strength = (1.0f - s) * 5.0f;
            if (strength > 1.0f && p->pos.y < v->pos.y + 100.0f)
                VibStart(0, 15 + (s32)(5.0f * R()), 1, (s32)strength);
        }
    } else if (d->action == MH_MISSILE_COUNTDOWN || d->action == MH_MISSILE_CLING) {
        if (cs) cs->shakeOffset = {Shake(kBoardShake[0], timer), Shake(kBoardShake[1], timer), Shake(kBoardShake[2], timer)};
    }
}

void MhMusicRestart() {
    MusicFadeIn(0);
    MusicSelect("j_uvaro1.adx");
    MusicStart();
}

// Finds the band that holds the rider's height, blends its two offsets and turns the result by the
// ride's yaw. At a shared border the earlier band wins. A height outside the table falls back to
// the start of the first band.
void RideCamera(CameraScreen* screen, const RideBand* bands, s32 count) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const TaskData1* p = PlayerData1Tbl[s];
    if (!p) return;
    KZS_VECTOR h = p->pos;
    // Aims at the centre of the player's first collision shape where there is one, otherwise at
    // his position.
    if (p->colli && p->colli->shapes && p->colli->shapeCount) ColliShapeWorldCenter(p, &p->colli->shapes[0], &h);
    h.y += 5.0f;
    const RideBand* band = &bands[0];
    f32 t = 0.0f;
    for (s32 i = 0; i < count; i++)
        if (bands[i].y0 <= h.y && h.y <= bands[i].y1) {
            band = &bands[i];
            t = (h.y - bands[i].y0) / (bands[i].y1 - bands[i].y0);
            break;
        }
    // Updated only while the rocket exists, so the eye keeps its last direction after the task has
    // gone.
    if (MhMissileTask && MhMissileTask->data1)
        g_rideYaw = (f32)(HandleAngle(MhMissileTask->data1) + MhMissileTask->data1->ang[1]);
    const KZS_VECTOR off = {band->from.x + (band->to.x - band->from.x) * t, band->from.y + (band->to.y - band->from.y) * t,
                            band->from.z + (band->to.z - band->from.z) * t};
    const KZS_VECTOR turned = MatrixTurnY(off, (KZS_ANGLE)(s32)g_rideYaw);
    CameraWork.pos = {h.x + turned.x, (band->word ? h.y : 0.0f) + turned.y, h.z + turned.z};
    CameraWork.target = h;
    CameraWork.resolve = 0;
    CameraWork.colli = 1;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
    (void)screen;
}
} // namespace

// The second, higher handle pays 1500 at any time. The lower one pays less the longer the player
// waits: a grab at frame 600 gives 400, and from 780 on nothing.
s32 MhGrabBonus(s32 handle, s32 timer) {
    if (handle == 1) return 1500;
    if (timer < 540) return 800;
    if (timer < 660) return 400;
    if (timer < 780) return 200;
    return 0;
}

// Takes frames elapsed and splits the rest at 60 a second; times past the end show zero. With 119
// frames left the result is 1 second and 59 * 1.67 = 98 hundredths, so the second figure stays
// below 100.
void MhCountdownSplit(s32 timer, s32* seconds, s32* hundredths) {
    s32 remaining = MH_COUNTDOWN_FRAMES - timer;
    remaining = remaining < 0 ? 0 : remaining > MH_COUNTDOWN_FRAMES ? MH_COUNTDOWN_FRAMES : remaining;
    if (seconds) *seconds = remaining / 60;
    if (hundredths) *hundredths = (s32)((f32)(remaining % 60) * 1.6666666f);
}

void MhMissileCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<MhMissileWork*>(MEM_CALLOC(1, sizeof(MhMissileWork)));
    if (!w) {
        GameLogWarn("MHMISSILE: no memory for its work record; the rocket stays idle");
        task->exec = NullRoutine;
        return;
    }
    w->startY = d->pos.y;
    // The record comes zeroed, but 0 is a valid camera level and voice; -1 is the mark for none.
    w->cameraLevel = -1;
    w->voice = -1;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, MhMissileExec, MhMissileDisplay, MhMissileDestroy);
    task->disp4 = MhMissileHud;
    task->userWord = 0;
    ColliAttach(task, kShapes, 3, 4);
    if (!MhMissileTask) MhMissileTask = task;
}

// Shape 0 is the body and does not count as a grab; shapes 1 and 2 become handle 0 and 1. On
// success byte3 changes to the player who touched the handle, who need not be the one who started
// the countdown.
s32 MhMissileGrabTest(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    const ColliInfo* c = d ? d->colli : nullptr;
    if (!c || !(c->flags & COLLI_HIT) || c->lastOwnShape <= 0 || !c->lastOther) return 0;
    const s32 p = TaskPlayerNumber(c->lastOther->owner);
    if (p < 0) return 0;
    d->byte3 = (u8)p;
    d->index = (u8)((c->lastOwnShape - 1) & 1);
    return 1;
}

// Runs the event: waiting turns to countdown when a player comes near, then to clinging on a grab
// or to unmanned flight when time runs out. Clinging leads to the ride and the ride to the jump;
// both flights end in the music state, which releases the task. The code after the switch looks at
// the new state, so a change takes effect in the same frame, except where a flight ends and
// returns early.
void MhMissileExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    MhMissileWork* w = WorkOf(task);
    if (!d || !w) return;
    // Culling applies only while waiting; once the countdown runs, distance no longer removes the
    // rocket.
    if (d->action == MH_MISSILE_WAIT && ComObjCull(task)) return;
    if (StageCleared) return;
    const s32 rider = d->byte3;
    switch (d->action) {
    case MH_MISSILE_WAIT:
        // The result is the player number plus 1, with 0 for nobody, hence the p - 1 below.
        if (const s32 p = PlayerInSphere(&d->pos, SetParamFloat(d->scale.x) + 100.0f)) {
            d->action = MH_MISSILE_COUNTDOWN;
            d->timer = 0;
            d->byte3 = (u8)(p - 1);
            VoiceStart(1, 1920);
        }
        break;
    case MH_MISSILE_COUNTDOWN:
        if (MhMissileGrabTest(task)) {
            // Read again because the grab test may just have changed byte3; rider above still
            // holds the old value.
            const s32 pl = d->byte3;
            w->speed = 0.0f;
            if (const s32 bonus = MhGrabBonus(d->index, (u16)d->timer)) TechniqueScoreShow(bonus);
            TaskData1* pd = pl < PLAYER_MAX ? PlayerData1Tbl[pl] : nullptr;
            if (pd && (pd->status & PLST_HOLDING)) {
                PlayerDropHeld(pl, pd);
                PlayerRequest(pl, PLREQ_RELEASE, 0);
            }
            PlayerRequest(pl, PLREQ_POSE, 190);
            d->action = MH_MISSILE_CLING;
            // The timer runs on while clinging to drive the shake, so the time shown on screen is
            // kept here.
            w->grabTime = (u16)d->timer;
            task->userWord = 0;
            StopVoice(w);
            VoiceStart(1, 1922);
        } else {
            // Tested before the increment, so the voice changes on a single frame of the
            // countdown.
            if ((u16)d->timer == MH_LAUNCH_FRAMES) {
                StopVoice(w);
                w->voice = VoiceStart(1, 1921);
            }
            d->timer++;
            if ((u16)d->timer > MH_COUNTDOWN_FRAMES) {
                StopVoice(w);
                VoiceStart(1, 1922);
                d->action = MH_MISSILE_UNMANNED;
                d->timer = 0;
                w->speed = 0.0f;
            }
        }
        break;
    case MH_MISSILE_CLING:
        d->timer++;
        if ((u16)d->timer % 30 == 0 && R() < 0.1f && MhWaveCount < 3) AddWave(150.0f, 640, 768);
        PlaceRider(d, HandlePoint(d));
        // userWord counts frames since the grab and is not reset for the ride, unlike timer, which
        // restarts at 0 as the clock of the flight.
        if (task->userWord > MH_CLING_FRAMES) {
            MusicFadeOut();
            d->action = MH_MISSILE_RIDE;
            PlayerRequest(rider, PLREQ_RELEASE, 0);
            PlayerRequest(rider, PLREQ_POSE, 190);
            d->timer = 0;
            w->speed = 0.0f;
        }
        break;
    case MH_MISSILE_RIDE: {
        Rise(d, w);
        const KZS_VECTOR P = HandlePoint(d);
        PlaceRider(d, P);
        SeKeep(11, d, 1, 0, 10);
        if ((u16)d->timer < MH_LAUNCH_FRAMES) RandomBang(task);
        const f32 h = P.y - 10.0f;
        const bool jump = rider < 8 && (PlayerPad[rider].press & 4u);
        // The rider is thrown off at 2230 + 1100 = 3330 even without a press; above MH_JUMP_HEIGHT
        // he may jump himself.
        if (h > MhJumpTarget.y + 1100.0f || (h > (f32)MH_JUMP_HEIGHT && jump)) {
            KZS_VECTOR dir = {MhJumpTarget.x - P.x, 0.0f, MhJumpTarget.z - P.z};
            const f32 l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
            if (l > 0.0f) {
                dir.x *= 1.8f / l;
                dir.z *= 1.8f / l;
            }
            dir.y = w->speed;
            // Splits the velocity, 1.8 towards the target plus the rocket's climb, into a unit
            // direction and a speed. At climb 5 the speed is about 5.3.
            const f32 speed = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            if (speed > 0.0f) dir = {dir.x / speed, dir.y / speed, dir.z / speed};
            PlayerRequest(rider, PLREQ_RELEASE, 0);
            PlayerLaunchToward(rider, &dir, speed);
            // Gives up the first ride camera so that the second can be pushed further down in this
            // same call.
            ReleaseCamera(d, w);
            d->action = MH_MISSILE_JUMPED;
        } else {
            d->timer++;
        }
        break;
    }
    case MH_MISSILE_UNMANNED:
        Rise(d, w);
        if ((u16)d->timer > MH_UNMANNED_FRAMES) {
            d->action = MH_MISSILE_MUSIC;
            d->timer = 0;
            ColliEnlist(task);
            return;
        }
        SeKeep(11, d, 1, 0, 10);
        RandomBang(task);
        if ((u16)d->timer == MH_UNMANNED_MISS) {
            const s32 p = NearestPlayer(&d->pos);
            const PlayerWork* pw = PlayerWorkTbl[p];
            // No second miss is started while a fall is already being handled or when the player
            // is marked as missed.
            const bool underWay = FallKillTask && FallKillTask->child;
            if (!underWay && pw && !(pw->status & PLWS_MISSED)) PlayerMiss(p);
        }
        d->timer++;
        break;
    case MH_MISSILE_JUMPED: {
        Rise(d, w);
        const KZS_VECTOR P = HandlePoint(d);
        // The engine sound sits at the handle's x and z, halfway in height between the rocket's
        // origin and the handle.
        const KZS_VECTOR at = {P.x, (d->pos.y + P.y) * 0.5f, P.z};
        SeKeepOwned(11, d, &at, 1, 35, 10);
        if (P.y - 10.0f > MhJumpTarget.y + 2000.0f) {
            d->action = MH_MISSILE_MUSIC;
            d->timer = 0;
            ColliEnlist(task);
            return;
        }
        d->timer++;
        break;
    }
    case MH_MISSILE_MUSIC: {
        const s32 old = (u16)d->timer;
        // The new track starts on the first frame only; the task then waits until the old count
        // passes 30 before it is released.
        if (old == 0) {
            MusicStop();
            MusicSetVolume(0);
            MusicSelect("m_harb2.adx");
            MusicStart();
        }
        d->timer++;
        if (old > 30) task->exec = TaskRelease;
        break;
    }
    default:
        break;
    }
    ShakeAndVibrate(d);
    if (d->action == MH_MISSILE_COUNTDOWN || d->action == MH_MISSILE_CLING) {
        SeKeep(10, task, 1, 0, 10);
        if (GameFrameCount % 18 == 0) VibStart(0, 20 + (s32)(5.0f * R()), 1, 1);
    }
    if (d->action == MH_MISSILE_CLING || d->action == MH_MISSILE_RIDE) task->userWord++;
    const bool flying =
        d->action == MH_MISSILE_RIDE || d->action == MH_MISSILE_UNMANNED || d->action == MH_MISSILE_JUMPED;
    if (flying) {
        const s32 timer = (u16)d->timer;
        FlightEffects(d, w);
        if (timer == MH_DEBRIS_FRAME) DebrisBlast(d);
        if ((d->action == MH_MISSILE_RIDE || d->action == MH_MISSILE_JUMPED) && timer > MH_LAUNCH_FRAMES) {
            // The address of the field goes to the cloud, and a cloud already held there is not
            // created again.
            if (!w->cloud) MhCloudCreate(&d->pos, &w->cloud);
            kzSetBackColor3(kSkyColour, kSkyColour, kSkyColour);
            PushCamera(task, d->action == MH_MISSILE_RIDE ? MhRideCameraA : MhRideCameraB);
            TurnToTarget(d);
        }
        // The order matters: the launch camera is pushed below MH_LAUNCH_FRAMES, released exactly
        // on it, and the ride camera follows only above it. Without the release PushCamera would
        // keep the launch camera.
        if (timer < MH_LAUNCH_FRAMES) PushCamera(task, MhLaunchCamera);
        if (timer == MH_LAUNCH_FRAMES) ReleaseCamera(d, w);
        // Waves are tried every 50th game frame with fewer than three alive: with a chance of 10%
        // at first, always once the timer passes 255.
        if ((timer > 255 || R() < 0.1f) && MhWaveCount < 3 && GameFrameCount % 50 == 0) AddWave(800.0f, 512, 512);
    }
    // The rocket is left out of collision while a player rides it or has just jumped from it.
    if (d->action != MH_MISSILE_RIDE && d->action != MH_MISSILE_JUMPED) ColliEnlist(task);
}

// Fills the view behind the rocket, widened for the window's shape in 640 by 480 units. At 1280 by
// 720 the side is (2 / 1.5 - 1) * 320, about 107, so the quad runs from -107 to 747. An unset
// window size counts as 640 by 480.
void MhSkyQuadDraw() {
    const f32 w = (KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f) / 640.0f;
    const f32 h = (KzWindowHeight > 0.0f ? KzWindowHeight : 480.0f) / 480.0f;
    const f32 side = (w / h - 1.0f) * 320.0f;
    const KzScreenColVertex q[4] = {{-side, 0.0f, -10000.0f, kSkyColour},
                                    {640.0f + side, 0.0f, -10000.0f, kSkyColour},
                                    {-side, 480.0f, -10000.0f, kSkyColour},
                                    {640.0f + side, 480.0f, -10000.0f, kSkyColour}};
    kzDrawPolygon2D(0, 4, q);
}

void MhMissileDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    // The missile draws with its archive's list, and not without it.
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const bool high = (d->action == MH_MISSILE_RIDE || d->action == MH_MISSILE_UNMANNED ||
                       d->action == MH_MISSILE_JUMPED) &&
                      (u16)d->timer > MH_LAUNCH_FRAMES;
    kzSetDrawMatrices();
    const auto draw = [](void* m) { return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(m)); };
    // Past the launch the flying model replaces the one on the pad, with the sky drawn before it.
    if (high) {
        MhSkyQuadDraw();
        if (KZS_OBJECT* fly = g_models.Object(N_FLY)) {
            if (const auto* flame = g_models.As<UvAnim>(N_FLAME); flame && fly->model)
                UvAnimApply(flame, static_cast<KZS_CHUNK_MODEL*>(fly->model), (u32)GameFrameCount);
            kzDrawObjectCallback(fly, draw);
        }
    } else if (KZS_OBJECT* pad = g_models.Object(N_PAD)) {
        kzDrawObjectCallback(pad, draw);
    }
    kzPopMatrix();
}

void MhMissileTimerDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const MhMissileWork* w = WorkOf(task);
    if (!d || !w) return;
    s32 seconds = 0, hundredths = 0;
    // Live during the countdown; in later states the time of the grab stays on show.
    MhCountdownSplit(d->action == MH_MISSILE_COUNTDOWN ? (u16)d->timer : w->grabTime, &seconds, &hundredths);
    if (!g_narrowHud && HudWindowAspect() < 1.6f) g_narrowHud = true;
    const f32 x = g_narrowHud ? 219.0f : 300.0f;
    const u8 fog = KzFogEnable; // given back as found after the timer
    StageFogSwitch(0);
    // One record serves all three draws: scale, colour and height carry over, while x moves on by
    // 32 each time.
    DigitsRecord r{};
    r.scale = 0.7f;
    r.colour = 0xffff1010u;
    r.y = 50.0f;
    r.flags = 0x49;
    r.max = 99;
    r.value = (u32)seconds;
    r.x = x;
    HudDigitsDraw(&r);
    r.flags = 0x21;
    r.value = 0;
    r.x = x + 32.0f;
    HudDigitsDraw(&r);
    r.flags = 0x49;
    r.value = (u32)hundredths;
    r.x = x + 64.0f;
    HudDigitsDraw(&r);
    StageFogSwitch(fog);
}

void MhMissileHud(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    switch (d->action) {
    case MH_MISSILE_UNMANNED: {
        // Fades the screen to white over the launch: halfway the alpha is 127, and after
        // MH_LAUNCH_FRAMES the clamp holds it at 255.
        f32 a = (f32)(u16)d->timer / (f32)MH_LAUNCH_FRAMES * 255.0f;
        a = a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a;
        ScreenQuadFill(((u32)a << 24) | 0xffffffu);
        break;
    }
    case MH_MISSILE_COUNTDOWN:
    case MH_MISSILE_CLING:
        MhMissileTimerDraw(task);
        break;
    case MH_MISSILE_RIDE:
        // Blinks the stopped time, 15 frames on and 15 off, until 180 frames after the grab; the
        // frames spent clinging count towards these.
        if (task->userWord < 180 && (task->userWord % 30) < 15) MhMissileTimerDraw(task);
        break;
    default:
        break;
    }
}

// Undoes what the event changed outside the task: camera, back colour, screen shake, the rider's
// hold, cloud, voice, waves and music. The steps that need the work record come before it is
// freed.
void MhMissileDestroy(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    MhMissileWork* w = reinterpret_cast<MhMissileWork*>(task ? task->work64 : nullptr);
    if (d && w) {
        ReleaseCamera(d, w);
        if (d->action >= MH_MISSILE_COUNTDOWN && d->action <= MH_MISSILE_JUMPED) {
            kzSetBackColor3(0xff000000u, 0xff000000u, 0xff000000u);
            if (CameraScreen* cs = EventScreen(d)) {
                cs->shakeOffset = {0.0f, 0.0f, 0.0f};
                cs->shakeState = 0;
            }
        }
        if ((d->action == MH_MISSILE_CLING || d->action == MH_MISSILE_RIDE) && d->byte3 < PLAYER_MAX &&
            PlayerData1Tbl[d->byte3])
            PlayerRequest(d->byte3, PLREQ_RELEASE, 0);
        // The cloud was given the address of this field, so it has to go while the record still
        // exists.
        if (w->cloud) TaskRelease(w->cloud);
        w->cloud = nullptr;
        StopVoice(w);
    }
    if (w) MEM_FREE(w);
    if (task) task->work64 = nullptr;
    if (MhMissileTask == task) MhMissileTask = nullptr;
    MhWaveCount = 0;
    if (!d) return;
    // The stage track is restored only without a second player. It is started again if the event
    // ended in flight with a rider or before the music state's first frame; otherwise it is just
    // selected.
    if (!PlayerData1Tbl[1]) {
        const bool restart = d->action == MH_MISSILE_RIDE || d->action == MH_MISSILE_JUMPED ||
                             (d->action == MH_MISSILE_MUSIC && d->timer == 0);
        if (restart)
            MhMusicRestart();
        else
            MusicSelect("j_uvaro1.adx");
    }
}

// Swings the eye round the pad, level at the eye point's height. At count 0 it is 3840 units,
// about 21 degrees, to one side; at 120 it passes exactly through MhLaunchEyePoint. The target
// climbs 0.15 a count.
void MhLaunchCamera(CameraScreen*, CameraSlot* slot) {
    const f32 c = (f32)(slot ? slot->counter : 0);
    const KZS_VECTOR rel = {MhLaunchEyePoint.x - MhLaunchPadPoint.x, MhLaunchEyePoint.y - MhLaunchPadPoint.y,
                            MhLaunchEyePoint.z - MhLaunchPadPoint.z};
    const KZS_VECTOR turned = MatrixTurnY(rel, (KZS_ANGLE)(s32)((c - 120.0f) * 32.0f));
    CameraWork.target = {MhLaunchPadPoint.x, MhLaunchPadPoint.y + 0.15f * c, MhLaunchPadPoint.z};
    CameraWork.pos = {MhLaunchPadPoint.x + turned.x, MhLaunchPadPoint.y + turned.y, MhLaunchPadPoint.z + turned.z};
    CameraWork.resolve = 0;
    CameraWork.colli = 1;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

void MhRideCameraA(CameraScreen* screen, CameraSlot*) {
    RideCamera(screen, kBandsA, 4);
}

void MhRideCameraB(CameraScreen* screen, CameraSlot*) {
    RideCamera(screen, kBandsB, 1);
}

void MhBcolCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = MhBcolExec;
    task->data1->action = 0;
}

// A sphere that fires once: action goes to 1 on the first touch and blocks further ones. The low
// bit of rotation x chooses between ending the rocket's event and merely releasing the player.
void MhBcolExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    if (d->action != 0) return;
    const s32 p = PlayerInSphere(&d->pos, SetParamFloat(d->scale.x) + 10.0f);
    if (!p) return;
    d->action = 1;
    if (d->ang[0] & 1) {
        PlayerRequest(p - 1, 34, 0);
        SetObjectRetireOrRelease(task);
        // Forces the rocket into its music state with the timer at 0, so its next run changes the
        // track and then counts down to release. A rocket already there is left alone, as a reset
        // would start the track again.
        if (MhMissileTask && MhMissileTask->data1 && MhMissileTask->data1->action != MH_MISSILE_MUSIC) {
            MhMissileTask->data1->action = MH_MISSILE_MUSIC;
            MhMissileTask->data1->timer = 0;
        }
    } else {
        PlayerRequest(p - 1, PLREQ_RELEASE, 0);
    }
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* MissileTextureLists[] = {&g_tex, nullptr};
