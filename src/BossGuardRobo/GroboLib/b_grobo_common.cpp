// Small routines of the mech-boss library: debris rings, shape levels, dust bursts, the wreck
// placed when the stage is lost, the hover steering, burner flames, the camera quake, the two
// boss-point camera presets, the engine roar and the effect drawing manner.
#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"

// Mostly independent helpers for the bosses, plus two small tasks, the flame and the roar. Angles
// are integers with 65536 to a turn, and a yaw of 0 faces +z. Steering keeps its rates in the
// task's move work and compares the speed between calls, so it depends on being called at a steady
// pace. The two tasks reuse data1 fields for brightness, size, velocity, volume and pitch. Effects
// draw between GroboEffectBegin and GroboEffectEnd, which change global drawing state.
Task* GroboRoarTask = nullptr;

s32 GroboAtan2(f32 a, f32 b) {
    return kzAngleFromRadians(std::atan2(a, b));
}

// Turns in the sense that GroboAtan2(x, z) measures: (0, 0, r) turned by 0x4000 becomes (r, 0, 0).
KZS_VECTOR GroboRotY(const KZS_VECTOR& v, s32 a) {
    const f32 s = kzSin((KZS_ANGLE)a), c = kzCos((KZS_ANGLE)a);
    return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

f32 GroboRandom() {
    return (f32)GameRandom() / 32768.0f;
}

// ---- Debris ring, shapes, bursts ----
s32 GroboDebrisStep(s32 count) {
    switch (count) {
    case 4: return 0x4000;
    case 6: return 0x2AAA;
    case 8: return 0x2000;
    case 16: return 0x1000;
    default: return 0;
    }
}

void GroboDebrisRing(const GroboDebrisDesc* desc, const KZS_VECTOR* centre) {
    if (!desc || !centre) return;
    const s32 step = GroboDebrisStep(desc->count);
    if (!step) {
        GameLogWarn("grobo: a debris ring of %d particles is not one of 4, 6, 8, 16; none made", (int)desc->count);
        return;
    }
    // Turns the whole ring by a random part of one step. Offset and velocity turn by the same
    // angle, so velocity.z is the outward speed and velocity.x the sideways one. With 4 particles,
    // radius 10 and start 0, the first two offsets are (0, 0, 10) and (10, 0, 0).
    const s32 a0 = (s32)(GroboRandom() * (f32)step);
    const KZS_VECTOR out = {0.0f, 0.0f, desc->radius};
    const KZS_VECTOR v = {desc->velocity.x * desc->size, desc->velocity.y * desc->size, desc->velocity.z * desc->size};
    for (s32 i = 0; i < desc->count; i++) {
        const s32 a = a0 + i * step;
        const KZS_VECTOR o = GroboRotY(out, a);
        const KZS_VECTOR p = {centre->x + o.x, centre->y + o.y, centre->z + o.z};
        const KZS_VECTOR w = GroboRotY(v, a);
        DustSpawn(&p, &w, desc->size);
    }
}

// Gives each shape attack 0 and defence 3 and keeps the high nibble: 0xA7 becomes 0xAC.
void GroboShapesMark(Task* task) {
    ColliInfo* ci = task && task->data1 ? task->data1->colli : nullptr;
    if (!ci || !ci->shapes) return;
    for (u32 i = 0; i < ci->shapeCount; i++)
        ci->shapes[i].state = (u8)((ci->shapes[i].state & ~0x0F) | 0x0C);
}

// levels needs two bytes per shape, attack then defence. They go to bits 0-1 and 2-3, so attack 1
// with defence 2 turns 0xAC into 0xA9.
void GroboShapesSet(Task* task, const u8* levels) {
    ColliInfo* ci = task && task->data1 ? task->data1->colli : nullptr;
    if (!ci || !ci->shapes || !levels) return;
    for (u32 i = 0; i < ci->shapeCount; i++) {
        const u8 attack = levels[i * 2] & 3, defence = levels[i * 2 + 1] & 3;
        ci->shapes[i].state = (u8)((ci->shapes[i].state & ~0x0F) | attack | (defence << 2));
    }
}

void GroboExplosionBurst(const GroboBurstDesc* desc, const KZS_VECTOR* points) {
    if (!desc || !points) return;
    KZS_MATRIX rot = kzUnitMatrix;
    KZS_MATRIX* m = &rot;
    if (desc->angles[1]) kzRotateY(m, (KZS_ANGLE)desc->angles[1]);
    if (desc->angles[2]) kzRotateZ(m, (KZS_ANGLE)desc->angles[2]);
    if (desc->angles[0]) kzRotateX(m, (KZS_ANGLE)desc->angles[0]);
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    for (u32 i = 0; i < desc->count; i++) {
        // Lowered before the turn, so the shift of 1 follows the tilted axes and not the world's
        // y.
        const KZS_VECTOR local = {points[i].x, points[i].y - 1.0f, points[i].z};
        KZS_VECTOR w;
        kzCalcPoint(m, &w, &local, 1);
        w = {desc->position.x + w.x, desc->position.y + w.y, desc->position.z + w.z};
        DustSpawnF(&up, &w, 5.0f);
    }
}

s32 GroboPlaceIfLost(Task* task, const KZS_VECTOR* point) {
    if (StageLost != 1 || !task || !task->data1 || !point) return 0;
    task->data1->pos = *point;
    MoveWorkTurnToPlayer1(task);
    return 1;
}

// ---- Steering ----
GroboFlight* GroboFlightOf(Task* task) {
    MoveWork* w = MoveWorkOf(task);
    return w ? reinterpret_cast<GroboFlight*>(w->owner96) : nullptr;
}
static_assert(sizeof(GroboFlight) <= sizeof(MoveWork::owner96));

// Each axis has a damped rate in degrees per call, turned into angle units by kUnits (65536 /
// 360). Yaw must come first, because roll leans on the yaw rate just computed.
void GroboSteerWith(Task* task, f32 gain, const GroboSteerFactors* k) {
    MoveWork* w = MoveWorkOf(task);
    GroboFlight* f = GroboFlightOf(task);
    if (!w || !f || !task->data1 || !k) return;
    TaskData1* d = task->data1;
    constexpr f32 kUnits = 182.04445f;
    if (k->sway) {
        f->sway[0] += 528;
        f->sway[1] += 592;
        f->sway[2] += 768;
    }
    const s32 g = GroboAtan2(w->goal.x - d->pos.x, w->goal.z - d->pos.z);
    //! The doubled error of a goal straight behind wraps to +-65536: it saturates the sine below.
    const f32 e = -(f32)(s16)(d->ang[1] - g) * 2.0f;
    // An error of 45 degrees or more turns with full force. At 22.5 degrees the error is 4096
    // units, doubled 8192, and the sine 0.707.
    const f32 s = e >= 16384.0f ? 1.0f : e <= -16384.0f ? -1.0f : kzSin((KZS_ANGLE)(s32)e);
    // The drag of 0.06 limits the rate: under full force it settles at gain / 0.06, so a gain of
    // 0.06 tends to 1 degree per call.
    f->yawRate = f->yawRate + s * gain - 0.06f * f->yawRate;
    d->ang[1] += (s32)(f->yawRate * kUnits);
    const f32 rollDeg = (f32)d->ang[2] * 360.0f / 65536.0f;
    f->rollRate = f->rollRate + k->rollGain * (-16.0f * f->yawRate - rollDeg) - k->rollDamping * f->rollRate;
    d->ang[2] += (s32)(f->rollRate * kUnits);
    const f32 q = w->velocity.x * w->velocity.x + w->velocity.z * w->velocity.z;
    // Speeding up from 2 to 2.1 gives a dq of 0.41 and a pitch aim of 28.7 degrees; at steady
    // speed dq is 0 and the pitch returns to level.
    const f32 dq = q - f->previousQ;
    f->previousQ = q;
    const f32 pitchDeg = (f32)d->ang[0] * 360.0f / 65536.0f;
    f->pitchRate = f->pitchRate + k->pitchGain * (70.0f * dq - pitchDeg) - k->pitchDamping * f->pitchRate;
    d->ang[0] += (s32)(f->pitchRate * kUnits);
}

void GroboSteer(Task* task, f32 gain) {
    static const GroboSteerFactors library = {0.0026f, 0.045f, 0.0035f, 0.08f, true};
    GroboSteerWith(task, gain, &library);
}

// ---- Effect manner ----
namespace {
u8 g_effectFog = 1; // the fog an effect found at its begin, given back at its end
} // namespace

// Begin and end must not be nested: a second begin would save a fog of 0, and the fog would stay
// off after both ends.
void GroboEffectBeginColour(const KzColourF& colour) {
    g_effectFog = KzFogEnable;
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    // Only the top six bits are replaced. GroboEffectEnd writes 0x25 there whatever they held
    // before, so it sets a fixed value and does not restore the old one.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | (0x21u << 26);
    ConstMaterialColour = colour;
}

void GroboEffectBegin(u32 colour) {
    GroboEffectBeginColour({(f32)(colour >> 24) / 255.0f, (f32)((colour >> 16) & 0xFF) / 255.0f,
                            (f32)((colour >> 8) & 0xFF) / 255.0f, (f32)(colour & 0xFF) / 255.0f});
}

void GroboEffectEnd() {
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | (0x25u << 26);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    KzFogEnable = g_effectFog;
    kzUpdateFog();
}

void GroboCrossedStrips(const KZS_VECTOR* start, const s32* angles, f32 length, f32 halfWidth, u32 startColour,
                        u32 endColour) {
    if (!start || !angles || !kzPushMatrix()) return;
    // One strip lying flat and one standing, both from the start (z 0) to the end (z 1).
    const KzWorldColVertex flat[4] = {{-halfWidth, 0.0f, 0.0f, startColour},
                                      {-halfWidth, 0.0f, 1.0f, endColour},
                                      {halfWidth, 0.0f, 0.0f, startColour},
                                      {halfWidth, 0.0f, 1.0f, endColour}};
    const KzWorldColVertex standing[4] = {{0.0f, -halfWidth, 0.0f, startColour},
                                          {0.0f, -halfWidth, 1.0f, endColour},
                                          {0.0f, halfWidth, 0.0f, startColour},
                                          {0.0f, halfWidth, 1.0f, endColour}};
    kzTranslateOpt(nullptr, start->x, start->y, start->z);
    kzRotateYOpt((KZS_ANGLE)angles[1], nullptr);
    kzRotateXOpt((KZS_ANGLE)angles[0], nullptr);
    // The strips are 1 long in z, so scaling z alone stretches them to the length and leaves their
    // width as given.
    kzScale(1.0f, 1.0f, length);
    GroboEffectBegin(0);
    kzBeginPolygon3D(1);
    kzDrawColorStrip3D(flat, 4);
    kzDrawColorStrip3D(standing, 4);
    GroboEffectEnd();
    kzPopMatrix();
}

// ---- Burner flames ----
namespace {
// A flame has no angles: ang holds its velocity as raw float bytes and must not be read as
// integers.
KZS_VECTOR FlameVelocity(const TaskData1* d) {
    KZS_VECTOR v;
    std::memcpy(&v, d->ang, sizeof(v));
    return v;
}

const KZS_SPRITE_FRAME kJetFrame = {32, 32, 16, 16, 0, 0, 255, 255, 0, 0};

// The jet list {"jet1"} that the enemies' jets share.
void GroboBurnDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const f32 b = d->scale.x;
    KZS_SPRITE s = {d->pos, d->scale.z, d->scale.z, 0, &JetTexList, &kJetFrame};
    GroboEffectBegin(((u32)(b * 255.0f) << 24) | ((u32)(b * 255.0f) << 16) | ((u32)(b * 255.0f) << 8) |
                     (u32)(b * 255.0f));
    kzDrawSprite3D(0, &s, 50);
    GroboEffectEnd();
}

void RoarDestroy(Task* task) {
    TaskManagerForget(task, &GroboRoarTask);
}
} // namespace

Task* GroboBurnCreate(Task* parent, const KZS_VECTOR* point, s32 type, const KZS_VECTOR* velocity) {
    if (!parent || !point) return nullptr;
    JetTexturesLoad();
    Task* t = TaskSpawnChild(TASK_DATA1, GroboBurnExec, parent);
    if (!t || !t->data1) {
        if (t) TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    d->index = (u8)type;
    d->pos = *point;
    const f32 r = GroboRandom();
    const f32 fade = type == GROBO_FLAME_A ? 0.25f : 0.12f;
    const f32 size = (type == GROBO_FLAME_A ? 0.3f : type == GROBO_FLAME_B ? 0.24f : 0.33f) + 0.08f * r;
    f32 m = 1.0f + 0.2f * (GroboRandom() - 0.5f);
    if (type == GROBO_FLAME_A) m += 1.0f;
    const KZS_VECTOR v = velocity ? KZS_VECTOR{velocity->x * m, velocity->y * m, velocity->z * m}
                                  : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    std::memcpy(d->ang, &v, sizeof(v));
    // x is the brightness, y what it loses per run, and z the sprite size.
    d->scale = {1.0f, fade, size};
    t->disp = GroboBurnDisplay;
    return t;
}

// With a fade of 0.25 the brightness goes 0.75, 0.5, 0.25, 0 and the flame retires on the fifth
// run; with 0.12 it retires on the ninth.
void GroboBurnExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || TimeStopMask) return;
    if (d->scale.x <= 0.05f) {
        TaskRetire(task);
        return;
    }
    // Stopped at 0 because the display converts the brightness to u32, which is undefined for
    // values of -1 and below.
    d->scale.x = d->scale.x - d->scale.y < 0.0f ? 0.0f : d->scale.x - d->scale.y;
    // Counting from 0, the flame stays at its starting point for two runs and moves from the
    // third.
    if (d->timer > 1) {
        const KZS_VECTOR v = FlameVelocity(d);
        d->pos = {d->pos.x + v.x, d->pos.y + v.y, d->pos.z + v.z};
    }
    d->timer++;
}

// ---- Camera ----
void GroboQuake(const KZS_VECTOR* point) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!point || !p) return;
    CameraScreens[0].shakeState = 1;
    CameraScreens[0].shakeCount = 5;
    CameraScreens[0].shakeAmp = PointDistance(&p->pos, point) / 200.0f;
}

void GroboBossPointWide() {
    CameraBossPointParams(0, 100.0f, 100.0f, 0.2f);
    if (CameraBossPointWorkRec* w = CameraBossPointLive(0)) w->request.toPlayer = 0;
}

void GroboBossPointClose() {
    CameraBossPointParams(0, 15.0f, 30.0f, 0.5f);
}

// ---- Engine roar ----
TaskData1* GroboPartStart(Task* part, void* work, TaskRoutine display, u8 action) {
    SlotSet(part->work64, work);
    part->dest = NullRoutine;
    part->disp = display;
    TaskData1* d = part->data1;
    d->action = action;
    d->kind = 6;
    return d;
}

// While a roar lives it is returned as it is and the parent passed in is ignored. The position is
// copied once, so the roar does not follow the boss.
Task* GroboRoarCreate(Task* parent) {
    if (TaskManagerLive(&GroboRoarTask)) return GroboRoarTask;
    if (!parent || !parent->data1) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, GroboRoarExec, parent);
    if (!t || !t->data1) {
        if (t) TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = parent->data1->pos;
    t->data1->timer = 240;
    t->data1->ang[0] = -1536;
    t->dest = RoarDestroy;
    GroboRoarTask = t;
    return t;
}

// The timer is left alone, so the fade gets only what remains of the 240 runs.
void GroboRoarFade() {
    if (!GroboRoarTask || !GroboRoarTask->data1) return;
    TaskData1* d = GroboRoarTask->data1;
    d->scale.x = 30.0f;
    d->ang[0] = 256;
    d->action = 1;
    d->index = 0;
}

void GroboRoarExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || TimeStopMask || GameHoldFlag) return;
    if (d->action == 0) {
        // From -1536 the pitch reaches 0 after 48 runs, and the volume rises with it from -3.76 to
        // 0.
        if (d->ang[0] < 0) d->ang[0] += 32;
        d->scale.x = (f32)d->ang[0] * 0.0025f;
    } else {
        // From 30 the volume reaches 0 after about 75 runs. Even 240 runs end near -66, which fits
        // the s8 below; a much longer timer would not.
        d->scale.x -= 0.4f;
    }
    SeKeep(5, task, 1, 0, 5);
    SeSetVolume(task, 5, (s8)(s32)d->scale.x);
    SeSetPitch(task, 5, (s16)d->ang[0]);
    if (--d->timer <= 0) TaskRetire(task);
}
