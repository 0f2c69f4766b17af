// The energy gun of a mech boss: it sits on a gun point with a charging ball that grows and draws
// glowing particles in; fired, the ball's energy flies as a shot homing onto the 3D cursor with a
// trail of beam segments and bursts into an energy bomb (a growing sphere that hurts player 1),
// with a rising pillar and a widening torus.
#include <cmath>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzvec.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
const char* const kGunFile = "b_grobo_egun";
const char* const kBombFile = "b_grobo_ebomb";

// The point and angles are borrowed from the boss and read again by GroboEGunExec, so they have to
// outlive the gun. The ball is the one now charging; it is null after a shot until GroboEGunReload
// makes another.
struct GunWork {
    KZS_VECTOR* point;
    s32* angles;
    Task* ball;
};
// gunPos and gunAngles point into the gun's own data1, so the ball follows the gun, not the boss
// directly. The offset is in the gun's space and drifts outward while the ball grows.
struct BallWork {
    s16 frames;
    s16 pad;
    KZS_VECTOR* gunPos;
    s32* gunAngles;
    KZS_VECTOR offset;
    Task* hum;
};
// The velocity is a displacement per frame. The weight t runs from 0 (keep the present heading) to
// 1 (head straight for the target).
struct ShotWork {
    const KZS_VECTOR* target;
    f32 t;
    Task* cursor; // the cursor the shot is locked on, or null
    KZS_VECTOR velocity;
    KZS_VECTOR lastTarget; // the target's place while it still lives
};
// A glow particle's motion record.
struct GlowWork {
    KZS_VECTOR velocity;
    f32 alpha;
    f32 gain;
    const KZS_VECTOR* target;
    const f32* size;
    u32 spare[9];
};
// The record is laid over the task's 64-byte work block: seven words in use and nine spare. The
// sum only comes out with 4-byte pointers, so a new field must take its room from the spare words.
static_assert(sizeof(GlowWork) == 64);

// The shot: a sphere of radius 5; the bomb: one of radius 15 with attack level 3.
const ColliShape kShotShape = {0, COLLI_FORM_SPHERE, 0, 0xA0, COLLI_ATTR_VULNERABLE, {0.0f, 0.0f, 0.0f}, 5.0f,
                               0.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kBombShape = {0, COLLI_FORM_SPHERE, 0, 0xAF, COLLI_ATTR_VULNERABLE, {0.0f, 0.0f, 0.0f}, 15.0f,
                               0.0f, 0.0f, 0, {0, 0, 0}};
const KZS_SPRITE_FRAME kGlowFrame = {32, 32, 16, 16, 0, 0, 255, 255, 0, 0};

// Reads back the pointer that ChildWith stored in the slot. Nothing checks the type, so W must be
// the one the task was created with.
template <class W> W* WorkOf(const Task* t) {
    return t ? SlotAs<W*>(t->work16) : nullptr;
}

// Routines that test this return before they touch their timers, so after a pause they go on from
// the same state.
bool Halted() {
    return TimeStopMask || GameHoldFlag;
}

using kzvec::Len;
using kzvec::Sub;

// A zero vector stays zero instead of dividing by zero. The shot can come to rest on its target,
// and its velocity then adds nothing to the blend.
KZS_VECTOR Unit(const KZS_VECTOR& v) {
    const f32 l = Len(v);
    return l > 0.0f ? KZS_VECTOR{v.x / l, v.y / l, v.z / l} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

// A child with data1 and its private work through the allocator (freed with the task).
template <class W> Task* ChildWith(Task* parent, TaskRoutine exec, const char* file, s32 line, W** out) {
    if (!parent) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!t) return nullptr;
    auto* w = static_cast<W*>(MemCallocG(1, sizeof(W), file, line));
    // Either allocation can fail alone. The work is not yet tied to the task at this point, so it
    // has to be freed by hand.
    if (!t->data1 || !w) {
        if (w) MemFreeG(w, file, line);
        TaskRetire(t);
        return nullptr;
    }
    // From here the block goes with the task. The out pointer is written only on this path, so
    // callers must test the returned task before they use it.
    SlotSet(t->work16, w);
    *out = w;
    return t;
}

// Spawns a task that is not a child of its maker, as bombs and beam segments go on after the shot
// has retired. The position is copied for the same reason.
Task* Level3(TaskRoutine exec, const char* name, const KZS_VECTOR* at) {
    Task* t = TaskSpawn(TASK_DATA1, 3, exec, name);
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    if (at) t->data1->pos = *at;
    return t;
}

u32 Grey(f32 a) {
    // Clamped before the conversion, because a float outside the integer's range has no defined
    // result. The same byte fills all four channels: 0.5 gives 127, so 0x7F7F7F7F.
    const u32 c = a <= 0.0f ? 0u : a >= 1.0f ? 255u : (u32)(a * 255.0f);
    return (c << 24) | (c << 16) | (c << 8) | c;
}

// ---- Hum ----
void HumDestroy(Task* task) {
    // Two loops run under two owner keys, the task's address and the address one byte on. Both
    // must be stopped here, with the same keys that HumCreate used.
    SeStopOwner(task);
    SeStopOwner(reinterpret_cast<char*>(task) + 1);
}

void HumCreate(Task* ball) {
    Task* t = TaskSpawnChild(TASK_DATA1, GroboEHumExec, ball);
    if (!t) return;
    if (!t->data1) {
        TaskRelease(t);
        return;
    }
    TaskData1* d = t->data1;
    d->ang[0] = 0;   // pitch
    d->ang[1] = -20; // volume
    d->timer = 40;
    t->dest = HumDestroy;
    // This address is a second owner key, which lets the same sound loop twice at different
    // pitches.
    void* second = reinterpret_cast<char*>(t) + 1;
    SeLoop(12, t, -20);
    SeLoop(12, second, -20);
    // The two loops are detuned by 64 to either side of the base pitch in ang[0], which starts at
    // 0. GroboEHumExec keeps that gap as the base rises.
    SeSetPitch(t, 12, -64);
    SeSetPitch(second, 12, 64);
    if (BallWork* w = WorkOf<BallWork>(ball)) w->hum = t;
}

// ---- Glow particles ----
void GlowDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !task->work64 || !GroboEffTex.entries) return;
    const auto* g = reinterpret_cast<const GlowWork*>(task->work64);
    KZS_SPRITE s = {d->pos, d->scale.x, d->scale.x, 0, &GroboEffTex, &kGlowFrame};
    GroboEffectBegin(Grey(g->alpha));
    kzDrawSprite3D(0, &s, 50);
    GroboEffectEnd();
}

void GlowCreate(Task* ball) {
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, GroboEGlowExec, ball);
    if (!t) return;
    if (!t->data1 || !t->work64) {
        TaskRelease(t);
        return;
    }
    auto* g = reinterpret_cast<GlowWork*>(t->work64);
    const f32 r2 = GroboRandom();
    // For r2 from 0 to 1 the spread runs from 1 to 3.5, so a particle starts up to 24 to 84 units
    // off on each axis. The gain below uses the same r2, so particles with a wider spread are also
    // pulled harder.
    const f32 spread = 50.0f * (0.02f + 0.05f * r2);
    const KZS_VECTOR& c = ball->data1->pos;
    TaskData1* d = t->data1;
    d->pos = {c.x + 24.0f * (1.0f - 2.0f * GroboRandom()) * spread, c.y + 24.0f * (1.0f - 2.0f * GroboRandom()) * spread,
              c.z + 24.0f * (1.0f - 2.0f * GroboRandom()) * spread};
    // The scale's parts have separate uses here: x is the drawn size, y its growth per frame and z
    // the pull built up so far.
    d->scale = {0.002f, 0.002f, 0.0f};
    g->alpha = 1.0f;
    g->gain = 0.02f + 0.05f * r2;
    // Pointers into the ball's data1, not copies, so the particle chases the ball as it moves and
    // measures its arrival against the ball's present size.
    g->target = &ball->data1->pos;
    g->size = &ball->data1->scale.x;
    t->disp = GlowDisplay;
}

// ---- Displays ----
// The root model's surface animation of a model tree at a time (nothing without either).
void SurfaceAnimate(KZS_OBJECT* model, DataExportCache* cache, const char* name, u32 time) {
    const auto* uv = static_cast<const UvAnim*>(DataExportOnce(cache, name, "GroboEGun"));
    if (uv && model && model->model) UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(model->model), time);
}

// Unlike Grey this does not clamp: the bomb, torus and pillar let their brightness fall from 1
// through 0 to -1 before they retire.
KzColourF Even(f32 a) {
    return {a, a, a, a};
}

// The ball turned a quarter about x, at its size, its surface running with its frame count,
// tinted (-0.2, 0, 0.4, 0).
void BallDisplay(Task* task) {
    static DataExportCache modelCache, uvCache;
    const TaskData1* d = task->data1;
    const BallWork* w = WorkOf<BallWork>(task);
    if (!d || !w) return;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_grobo_eball", "GroboEBall"));
    // The cast through u16 keeps the time from turning into a huge number when the signed counter
    // goes negative after 32767.
    SurfaceAnimate(model, &uvCache, "grobo_eball_uvcinfo", (u32)(u16)w->frames);
    // The model keeps this fixed turn. The ball's own angles only serve to place it at the gun.
    const s32 turn[3] = {0x4000, 0, 0};
    GroboEffectModel(model, &d->pos, turn, {d->scale.x, d->scale.x, d->scale.x}, {-0.2f, 0.0f, 0.4f, 0.0f});
}

void ShotDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !GroboEffTex.entries) return;
    KZS_SPRITE s = {d->pos, 0.1f, 0.1f, 0, &GroboEffTex, &kGlowFrame};
    GroboEffectBegin(0xFFFFFFFFu);
    kzDrawSprite3D(0, &s, 48);
    GroboEffectEnd();
}

// White, its alpha falling 16 a frame of age, the end one step fainter than the start.
u32 BeamColour(s32 age) {
    // Clamped because the far end is asked for one step ahead: in a beam's last drawn frame the
    // age is 15, giving 15 at the start, while age 16 would give -1 at the end.
    const s32 a = 255 - 16 * age;
    return (u32)(a < 0 ? 0 : a) << 24 | 0x00FFFFFFu;
}

void BeamDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    GroboCrossedStrips(&d->pos, d->ang, d->scale.x, 0.43f, BeamColour(d->timer), BeamColour(d->timer + 1));
}

// The bomb at its size, its surface running with its age, as bright as its alpha.
void BombDisplay(Task* task) {
    static DataExportCache modelCache, uvCache;
    const TaskData1* d = task->data1;
    if (!d) return;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_grobo_ebomb", "GroboEBomb"));
    SurfaceAnimate(model, &uvCache, "grobo_ebomb_uvcinfo", d->byte3);
    GroboEffectModel(model, &d->pos, d->ang, {d->scale.x, d->scale.x, d->scale.x}, Even(d->scale.z));
}
void TorusDisplay(Task* task) {
    static DataExportCache modelCache;
    const TaskData1* d = task->data1;
    if (!d) return;
    GroboEffectModel(static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_grobo_etorus", "GroboETorus")),
                     &d->pos, d->ang, {d->scale.x, d->scale.x, d->scale.x}, Even(d->scale.z));
}
// The pillar at its size across and its height (scale y) upward.
void PillarDisplay(Task* task) {
    static DataExportCache modelCache;
    const TaskData1* d = task->data1;
    if (!d) return;
    GroboEffectModel(static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_grobo_ehasira", "GroboEHasira")),
                     &d->pos, d->ang, {d->scale.x, d->scale.y, d->scale.x}, Even(d->scale.z));
}

// Lifts the lock that GroboEGunFire put on the cursor. The cursor thus stays locked through the
// shot's flight and the bomb's whole life, not just until the impact.
void BombDestroy(Task* task) {
    Task* cursor = SlotAs<Task*>(task->userWord);
    // Only the cursor that still lives: a retired one is freed memory.
    if (cursor && cursor == Grobo3DCursorLive)
        if (Grobo3DCursorWork* w = Grobo3DCursorWorkOf(cursor)) w->locked = 0;
}

void BeamCreate(const KZS_VECTOR& from, const KZS_VECTOR& to) {
    Task* t = Level3(BossGroboEBeamCExec, "BossGroboEBeamCExec", &from);
    if (!t) return;
    const KZS_VECTOR v = Sub(to, from);
    const f32 len = Len(v);
    TaskData1* d = t->data1;
    d->ang[1] = GroboAtan2(v.x, v.z);
    // A resting shot makes a segment of no length, so the division is guarded.
    d->ang[0] = len > 0.0f ? -kzAngleFromRadians(std::asin(v.y / len)) : 0;
    // The strip is a tenth longer than the step, so that successive segments overlap at the
    // joints: a step of 10 units draws 11.
    d->scale = {1.1f * len, 0.0f, 1.0f};
    t->disp = BeamDisplay;
}
} // namespace

void GroboEffectModel(KZS_OBJECT* model, const KZS_VECTOR* at, const s32* angles, const KZS_VECTOR& scale,
                      const KzColourF& colour) {
    // Without the effects archive (its load said so) nothing is drawn, under no other list.
    if (!model || !at || !TexListSetIfLoaded(&GroboEff2Tex) || !kzPushMatrix()) return;
    // The last transform acts on the model first: it is scaled, then turned about z, x and y, and
    // then moved. A null angles pointer leaves it unturned.
    kzTranslateOpt(nullptr, at->x, at->y, at->z);
    if (angles) {
        kzRotateYOpt((KZS_ANGLE)angles[1], nullptr);
        kzRotateXOpt((KZS_ANGLE)angles[0], nullptr);
        kzRotateZOpt((KZS_ANGLE)angles[2], nullptr);
    }
    kzScale(scale.x, scale.y, scale.z);
    // The render words, blend and matrix are put back in reverse order below. A return added in
    // between would leave them set for whatever is drawn next.
    GroboEffectBeginColour(colour);
    const RenderWordsKept kept = RenderWordsAdd(0x800, 0x800);
    kzDrawObject(model);
    RenderWordsRestore(kept);
    GroboEffectEnd();
    kzPopMatrix();
}

// ---- Gun ----
Task* GroboEGunCreate(Task* boss, KZS_VECTOR* gunPoint, s32* angles) {
    GunWork* w = nullptr;
    Task* t = ChildWith<GunWork>(boss, GroboEGunExec, kGunFile, 65, &w);
    if (!t) return nullptr;
    w->point = gunPoint;
    w->angles = angles;
    // Run once by hand so that the gun has its place and angles before the reload copies the
    // position into the first ball. While time is halted this call copies nothing.
    GroboEGunExec(t);
    GroboEGunReload(t);
    return t;
}

void GroboEGunReload(Task* gun) {
    GunWork* gw = WorkOf<GunWork>(gun);
    if (!gw || !gun->data1) return;
    BallWork* w = nullptr;
    Task* t = ChildWith<BallWork>(gun, GroboEBallExec, kBombFile, 102, &w);
    // Set even when the creation failed, so the gun never keeps an old pointer; GroboEGunFire
    // copes with null. An earlier ball is not retired here, so fire it before reloading.
    gw->ball = t;
    if (!t) return;
    w->gunPos = &gun->data1->pos;
    w->gunAngles = gun->data1->ang;
    w->offset = {-8.0f, -6.0f, 0.0f};
    t->data1->scale = {0.05f, 1.0f, 1.0f};
    // Gives the ball a sensible place for a draw that comes before its first run.
    t->data1->pos = gun->data1->pos;
    t->disp = BallDisplay;
    HumCreate(t);
}

void GroboEGunFire(Task* gun, Task* cursor, const KZS_VECTOR* target) {
    GunWork* gw = WorkOf<GunWork>(gun);
    if (!gw || !gun->data1) return;
    // The lock is taken before the shot exists; BombDestroy gives it back at the end of the chain
    // of shot and bomb.
    if (Grobo3DCursorWork* c = Grobo3DCursorWorkOf(cursor)) c->locked = 1;
    Task* ball = gw->ball;
    // Without a ball the shot still leaves, from the gun's own position.
    const KZS_VECTOR from = ball && ball->data1 ? ball->data1->pos : gun->data1->pos;
    GroboEShotCreate(gun, &from, gun->data1->ang, target, cursor);
    if (SeStart(13, nullptr, 0, 120) >= 0) SeSetVolume(nullptr, 13, 120);
    if (ball && ball->data1) {
        // Any action but 0 makes GroboEBallExec shrink the ball, and 2 also stops new glow
        // particles. The ball then retires by itself.
        ball->data1->action = 2;
        ball->data1->timer = 60;
    }
    // The gun must forget the ball now, since it will retire on its own and the pointer would go
    // stale.
    gw->ball = nullptr;
}

void GroboEGunExec(Task* task) {
    TaskData1* d = task->data1;
    GunWork* w = WorkOf<GunWork>(task);
    if (!d || !w || Halted()) return;
    if (w->point) d->pos = *w->point;
    if (w->angles)
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = w->angles[i];
}

void GroboEBallExec(Task* task) {
    TaskData1* d = task->data1;
    BallWork* w = WorkOf<BallWork>(task);
    if (!d || !w || Halted()) return;
    if (d->action == 0) {
        // Charging takes about 295 frames. Over that time the offset moves from (-8, -6) to about
        // (-11.5, -7.5), which keeps the swelling ball clear of its starting place. At full size
        // each step is clamped back to 3 and the offset rests.
        d->scale.x += 0.01f;
        // 295 steps of 0.01 from 0.05 sum to a hair either side of 3.0.
        if (d->scale.x <= 2.995f)
            w->offset = {w->offset.x - 0.012f, w->offset.y - 0.005f, w->offset.z};
        else
            d->scale.x = 3.0f;
    } else {
        // From full size this lasts about 20 frames. A ball fired while still smaller than 1 is
        // gone on its next run.
        d->scale.x -= 0.1f;
        if (d->scale.x < 1.0f) {
            TaskRetire(task);
            return;
        }
    }
    if (w->gunAngles)
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = w->gunAngles[i];
    // Builds the gun's rotation to carry the offset into the world. The closing quarter turn acts
    // first and swings the offset's x part onto the z axis, before the gun's angles apply. The
    // order is y, z, x, unlike GroboEffectModel, and changing it moves the ball whenever pitch and
    // roll are both set.
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, (KZS_ANGLE)d->ang[1]);
    kzRotateZ(&m, (KZS_ANGLE)d->ang[2]);
    kzRotateX(&m, (KZS_ANGLE)d->ang[0]);
    kzRotateY(&m, 0x4000);
    KZS_VECTOR o;
    kzCalcPoint(&m, &o, &w->offset, 1);
    const KZS_VECTOR base = w->gunPos ? *w->gunPos : d->pos;
    d->pos = {base.x + o.x, base.y + o.y, base.z + o.z};
    if (d->action != 2) GlowCreate(task);
    w->frames++;
}

void GroboEHumExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // The countdown runs even while time is halted; a step that falls due during a halt is skipped
    // and the timer starts over.
    if (--d->timer > 0) return;
    d->timer = 40;
    if (Halted()) return;
    void* second = reinterpret_cast<char*>(task) + 1;
    // Eight steps of 0x100, one each 40 frames, so the pitch tops out after about 320 frames.
    if (d->ang[0] < 0x800) {
        d->ang[0] += 0x100;
        SeSetPitch(task, 12, (s16)(d->ang[0] - 64));
        SeSetPitch(second, 12, (s16)(d->ang[0] + 64));
    }
    if (d->ang[1] < 127) {
        // From -20 the volume reaches 120 after 14 steps and is capped at 127 on the 15th, which
        // also keeps it within the signed byte passed on.
        d->ang[1] = d->ang[1] + 10 > 127 ? 127 : d->ang[1] + 10;
        SeSetVolume(task, 12, (s8)d->ang[1]);
        SeSetVolume(second, 12, (s8)d->ang[1]);
    }
}

void GroboEGlowExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work64 || Halted()) return;
    auto* g = reinterpret_cast<GlowWork*>(task->work64);
    if (d->action == 0) {
        // Growth stops after 22 frames, at about 0.046.
        if (d->scale.x < 0.045f) d->scale.x += d->scale.y;
        d->scale.z += g->gain; // the pull's strength
        const KZS_VECTOR to = g->target ? Sub(*g->target, d->pos) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        // The velocity is worked out anew from the distance left, not accumulated. With a gain of
        // 0.05 the particle covers 5% of the remaining way in its first frame, 10% in the second
        // and 15% in the third.
        g->velocity = {to.x * d->scale.z, to.y * d->scale.z, to.z * d->scale.z};
        d->pos = {d->pos.x + g->velocity.x, d->pos.y + g->velocity.y, d->pos.z + g->velocity.z};
        const f32 size = g->size ? *g->size : 0.0f;
        const KZS_VECTOR left = g->target ? Sub(*g->target, d->pos) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        // It counts as absorbed within 0.8 of the ball's size. The limit of 180 frames ends
        // particles that do not get that near.
        if (Len(left) < 0.8f * size || ++d->timer >= 180) d->action = 1;
    } else {
        // The fade takes 12 frames, from 1 to about 0.04.
        g->alpha -= 0.08f;
        if (g->alpha < 0.05f) TaskRetire(task);
    }
}

// ---- Shot ----
Task* GroboEShotCreate(Task* parent, const KZS_VECTOR* from, const s32* angles, const KZS_VECTOR* target,
                       Task* cursor) {
    if (!from || !target) return nullptr;
    ShotWork* w = nullptr;
    Task* t = ChildWith<ShotWork>(parent, GroboEShotExec, kBombFile, 367, &w);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->kind = 6;
    d->pos = *from;
    if (angles)
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = angles[i];
    w->target = target;
    // Seeded here so that the shot has a goal even if the cursor is gone before its first run.
    w->lastTarget = *target;
    w->cursor = cursor;
    const KZS_VECTOR v = Sub(*target, *from);
    // A near target is approached at half the distance per frame, so 6 units away gives a step of
    // 3. Otherwise the shot leaves level at speed 10, in a direction taken from the gun's yaw, and
    // bends toward the target later.
    if (Len(v) <= 10.0f)
        w->velocity = {0.5f * v.x, 0.5f * v.y, 0.5f * v.z};
    else
        w->velocity = GroboRotY({-10.0f, 0.0f, 0.0f}, d->ang[1] + 0x4000);
    ColliAttach(t, &kShotShape, 1, 3);
    if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    t->disp = ShotDisplay;
    return t;
}

void GroboEShotExec(Task* task) {
    TaskData1* d = task->data1;
    ShotWork* w = WorkOf<ShotWork>(task);
    if (!d || !w || Halted()) return;
    bool touched = false;
    // Goes through the player hits until none is left; only player 1's task counts as a touch.
    // Hits are read before the move, as they belong to the place enlisted on an earlier run.
    for (Task* o = ColliHitByPlayerTask(task); o; o = ColliHitByPlayerTask(task))
        if (o == PlayerTaskTbl[0]) touched = true;
    if (!touched && ColliHitByObjectTask(task)) touched = true;
    if (touched) {
        // The bomb copies the position, so the shot can retire at once. It also takes over the
        // cursor, and with it the duty to unlock it.
        GroboEBombCreate(&d->pos, w->cursor);
        TaskRetire(task);
        return;
    }
    // The cursor's place is read only while it is the live one (a retired cursor is freed).
    if (!w->cursor || w->cursor == Grobo3DCursorLive) w->lastTarget = *w->target;
    const KZS_VECTOR from = d->pos;
    d->pos = {d->pos.x + w->velocity.x, d->pos.y + w->velocity.y, d->pos.z + w->velocity.z};
    BeamCreate(from, d->pos);
    const KZS_VECTOR to = Sub(w->lastTarget, d->pos);
    // Far off, the new heading mixes the direction to the target with the present one. Both are
    // unit vectors, so the speed is 10 when they agree and less in a turn: at t = 0.5 and a right
    // angle it is about 7.1.
    if (Len(to) > 10.0f) {
        const KZS_VECTOR a = Unit(to), b = Unit(w->velocity);
        const f32 t = w->t;
        w->velocity = {10.0f * (t * a.x + (1.0f - t) * b.x), 10.0f * (t * a.y + (1.0f - t) * b.y),
                       10.0f * (t * a.z + (1.0f - t) * b.z)};
    } else {
        // Within one step the velocity is exactly the distance left, so the next move lands on the
        // target instead of passing it.
        w->velocity = to;
    }
    // Full homing is reached after about 20 frames.
    w->t = w->t + 0.05f > 1.0f ? 1.0f : w->t + 0.05f;
    ColliEnlist(task);
}

void BossGroboEBeamCExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Halted()) return;
    // Tied to BeamColour, whose alpha reaches 0 at age 16. A longer life would only keep invisible
    // segments.
    if (++d->timer >= 16) TaskRetire(task);
}

// ---- Bomb, torus, pillar ----
Task* GroboEBombCreate(const KZS_VECTOR* at, Task* cursor) {
    Task* t = Level3(BossGroboEBombExec, "BossGroboEBombExec", at);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->kind = 6;
    // x is the size and z the brightness; both are driven by BossGroboEBombExec.
    d->scale = {0.0f, 0.0f, 1.0f};
    SlotSet(t->userWord, cursor);
    ColliAttach(t, &kBombShape, 1, 3);
    if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    SeStartAt(14, &d->pos, nullptr, 0, 100);
    t->dest = BombDestroy;
    t->disp = BombDisplay;
    return t;
}

void BossGroboEBombExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Halted()) return;
    if (d->action == 0) {
        d->scale.x += 0.1f;
        // Summed floats can end a hair under 0.8, and the margin prevents a ninth step. The pillar
        // and torus are spawned once, at this change of phase.
        if (d->scale.x >= 0.8f - 0.001f) { // eight steps of 0.1
            d->scale.x = 0.8f;
            d->timer = 30;
            d->action = 1;
            if (Task* p = Level3(BossGroboEHasiraExec, "BossGroboEHasiraExec", &d->pos)) {
                p->data1->scale = {0.8f, 0.8f, 1.0f};
                p->disp = PillarDisplay;
            }
            if (Task* r = Level3(BossGroboETorusExec, "BossGroboETorusExec", &d->pos)) {
                r->data1->scale = {0.8f, 0.0f, 1.0f};
                r->disp = TorusDisplay;
                SeStartAt(14, &d->pos, nullptr, 0, 120);
                SeSetPitch(nullptr, 14, (s16)(s32)(GroboRandom() * 2048.0f - 1024.0f));
            }
        }
    } else {
        // The bomb goes on swelling at a slower rate, stays at full brightness for 30 frames and
        // then loses 0.1 a frame, about 20 frames in all until it retires.
        d->scale.x += 0.04f;
        if (d->timer > 0) {
            d->timer--;
        } else {
            d->scale.z -= 0.1f;
            if (d->scale.z < -1.0f) {
                TaskRetire(task);
                return;
            }
        }
    }
    d->byte3++; // the surface animation's frame
    // Enlisted again on each run, in the fading phase too, so the bomb can still touch things
    // while it dims.
    ColliEnlist(task);
}

void BossGroboETorusExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Halted()) return;
    // Passes -1 on the 29th frame, when the width has grown from 0.8 to about 1.96.
    d->scale.z -= 0.07f;
    d->scale.x += 0.04f;
    if (d->scale.z < -1.0f) TaskRetire(task);
}

void BossGroboEHasiraExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Halted()) return;
    // Fades at the torus's rate, so both end together if spawned together. Only the height grows,
    // from 0.8 to about 3.1, while the width stays as it was set.
    d->scale.z -= 0.07f;
    d->scale.y += 0.08f;
    if (d->scale.z < -1.0f) TaskRetire(task);
}
