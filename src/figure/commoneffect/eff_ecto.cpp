// Screen-space glows of the two-player special moves: the ectoplasm aura
// ("PlayerEffectEctoplasmExecutor" emitting "EffectEctoplasmExecutor" glows round a player for a
// second) and the black waves ("EffectBlackWaveGenerator" emitting "EffectBlackWaveExecutor"
// rings at a point). Both draw screen quads at the projected position of a world point; a point
// on the camera plane or behind it is not drawn. Visual only.
#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzviewport.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/grotha/grotha.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/texture.h"

namespace {
const char* const kEctoFile = "..\\..\\src\\figure\\commoneffect\\ef_ecto.c";

// Per-glow state kept in the task's work16 slot; GlowStep moves and dims it, GlowDisplay only
// reads it.
struct GlowRecord {
    u8 kind;
    u8 texChoice; // 0 "barria_t10", 1 "barria_n08"
    s16 count;
    f32 unread;
    f32 colour[3]; // red, green, blue in 0..1
    KZS_VECTOR pos;
    KZS_VECTOR vel;
    u32 spare;
};
static_assert(sizeof(GlowRecord) == 48);

// Per-ring state in work16. RingStep changes size and count, while texOwner tells RingDisplay
// whose pictures to use.
struct WaveRingRecord {
    u8 texOwner;
    u8 pl;
    s16 count;
    KZS_VECTOR pos;
    f32 size;
    f32 alpha;
    u32 word;
};
static_assert(sizeof(WaveRingRecord) == 28);

// Clears both display slots used by the tasks here, disp2 for glows and disp4 for rings, so an
// ended task is not drawn before its release.
void End(Task* task) {
    task->exec = TaskRelease;
    task->disp2 = nullptr;
    task->disp4 = nullptr;
}

void EmitterStep(Task* task) {
    TaskData1* d = task->data1;
    const s32 pl = d->index;
    const PlayerWork* pw = EffPlayerWork(pl);
    const TaskData1* pd = EffPlayerData1(pl);
    // The index test comes first because it protects the table read after it. The timer is last
    // and counts down only while the player is valid: a start of 60 gives 60 glows, and the next
    // run ends the task.
    if (pl >= PLAYER_MAX || !PlayerTaskTbl[pl] || !pw || !pd || (pw->status & PLWS_MISSED) ||
        d->timer-- == 0) {
        End(task);
        return;
    }
    PlayerEffectPoint(pl, &d->pos);
    const bool walker = pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER;
    d->scale.x = pd->scale.x;
    // Edge length of the cube the glows start in, centred on the effect point: an edge of 6
    // spreads them up to 3 to either side on each axis.
    d->scale.y = (walker ? 15.0f : 6.0f) * pd->scale.x;
    KZS_VECTOR p;
    p.x = d->pos.x + (0.5f - EffRandom()) * d->scale.y;
    p.y = d->pos.y + (0.5f - EffRandom()) * d->scale.y;
    p.z = d->pos.z + (0.5f - EffRandom()) * d->scale.y;
    // Glows drift against gravity: with gravity (0, -1, 0) they rise by 0.1 a step.
    const KZS_VECTOR v = {-0.1f * GravityDir.x, -0.1f * GravityDir.y, -0.1f * GravityDir.z};
    EctoplasmGlowSpawn(&v, &p);
}

// A glow loses 2 percent of its colour each step, leaving about 55 percent after 30.
void GlowStep(Task* task) {
    GlowRecord* r = reinterpret_cast<GlowRecord*>(task->work16);
    r->pos.x += r->vel.x;
    r->pos.y += r->vel.y;
    r->pos.z += r->vel.z;
    for (f32& c : r->colour)
        c *= 0.98f;
    // Time stop holds only the countdown; movement and dimming above go on. From 30, the 31st
    // counted run ends the glow.
    if (TimeStopMask == 0 && r->count-- <= 0) End(task);
}

void GlowDisplay(Task* task) {
    const GlowRecord* r = reinterpret_cast<const GlowRecord*>(task->work16);
    KZS_VECTOR v;
    kzCalcPointCurrent(&r->pos, &v);
    if (!(v.z < 0.0f)) return; // on the camera plane or behind it
    // Split screen doubles the horizontal offset and width, while the vertical ones stay as they
    // are.
    const f32 m = SplitScreen ? 2.0f : 1.0f;
    u32 colour = 0xFF000000u;
    for (s32 i = 0; i < 3; i++) {
        const f32 c = r->colour[i] * 255.0f;
        // Clamps each channel to 0..255 and places red, green and blue at bits 16, 8 and 0 under
        // full alpha: 0.5, 0.6, 0.7 packs to FF7F99B2.
        colour |= (u32)(c > 255.0f ? 255 : c < 0.0f ? 0 : (s32)c) << (16 - 8 * i);
    }
    // Perspective factor: view z is negative in front of the camera, so a point at -10 gives 0.1.
    // The quad reaches 0.8 view units to each side of the projected point.
    const f32 h = -1.0f / v.z;
    const f32 cx = 320.0f + kzScreen.scaleX * v.x * m * h;
    const f32 cy = 240.0f + kzScreen.scaleY * v.y * h;
    const f32 k = h * kzScreen.dist;
    const f32 dx = 0.8f * k * m, dy = 0.8f * k;
    // The vertex depth is h (1 / distance): the screen set-up turns it back into the view z.
    const KzScreenTexVertex q[4] = {{cx - dx, cy - dy, h, 0.0f, 0.0f, colour},
                                    {cx + dx, cy - dy, h, 1.0f, 0.0f, colour},
                                    {cx - dx, cy + dy, h, 0.0f, 1.0f, colour},
                                    {cx + dx, cy + dy, h, 1.0f, 1.0f, colour}};
    // Tested before fog and blending are changed, so leaving here needs no restore.
    if (!PlayerEffPictureSet(r->texChoice ? PLEFFTEX_BARRIA_N08 : PLEFFTEX_BARRIA_T10)) return;
    EffFogOff();
    EffBlendAdd();
    kzDrawTextureQuad(q, 1);
    EffBlendNormal();
    EffFogRestore();
}

// Grows the ring by 0.3 a run. The count is read before it rises, so release comes on the 32nd run
// and has to be the last use of the record.
void RingStep(Task* task) {
    WaveRingRecord* r = reinterpret_cast<WaveRingRecord*>(task->work16);
    const s16 old = r->count++;
    r->size += 0.3f;
    if (old > 30) TaskRelease(task);
}

void RingDisplay(Task* task) {
    const WaveRingRecord* r = reinterpret_cast<const WaveRingRecord*>(task->work16);
    const GrothaWork* owner = GrothaWorkOf(r->texOwner);
    KZS_VECTOR v;
    kzCalcPointCurrent(&r->pos, &v);
    // The owner's effect pictures: nothing without their textures (their archive did not load).
    if (v.z >= 0.0f || !owner || !TexListHoldsTexture(owner->effTexList)) return;
    // Ring size falls with the square root of depth: at z -100, d is 2 and k is 0.5. Truncation
    // turns depths under 1 into 0, which the next line answers with 2 instead of dividing by zero.
    const f32 d = std::sqrt(0.04f * std::fabs(std::trunc(v.z)));
    f32 k = d > 0.0f ? 1.0f / d : 2.0f;
    // Keeps k in 0.2..2, so a ring stops shrinking from a depth of 625 on.
    k = k < 0.2f ? 0.2f : k > 2.0f ? 2.0f : k;
    f32 scale = r->size * k;
    if (TwoPlayerMode) scale *= 0.5f;
    f32 at[2];
    kzProjectPoint(at, &r->pos);
    static const KZS_SPRITE_FRAME kRing = {64, 64, 32, 32, 0, 0, 255, 255, 6, 0};
    KZS_SPRITE s = {{at[0], at[1], -1.0f}, scale, scale, 0, owner->effTexList, &kRing};
    EffFogOff(); // given back as found after the ring
    ConstMaterialSet(r->alpha - 1.0f, 0.0f, 0.0f, 0.0f);
    // In split screen the ring is drawn across the full default viewport, so the current half is
    // saved and restored around the sprite.
    if (SplitScreen) {
        ViewportSave();
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    }
    kzDrawSprite2D(0, &s, -1.0f, r->alpha >= 1.0f ? 0x20 : 0x22);
    if (SplitScreen) ViewportRestore();
    // The material offset is shared drawing state and goes back to zero for whatever is drawn
    // next.
    ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    EffFogRestore();
}

// Emits the rings and stays alive until the waves are used up and the last child ring is gone.
void GeneratorStep(Task* task) {
    BlackWaveRecord* g = reinterpret_cast<BlackWaveRecord*>(task->work16);
    if (g->pl >= PLAYER_MAX || !PlayerTaskTbl[g->pl] || (g->waves <= 0 && !task->child)) {
        End(task);
        return;
    }
    // A zeroed timer gives the first ring at once; after that, 12 counts down past zero, so rings
    // are 13 runs apart.
    if (--g->timer < 0 && g->waves > 0) {
        g->timer = 12;
        g->waves--;
        BlackWaveRing(task);
    }
}
} // namespace

void EctoplasmAuraSpawn(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    const TaskData1* pd = EffPlayerData1(player);
    if (!pw || !pd) return;
    Task* task = TaskSpawn(TASK_DATA1, 2, EmitterStep, "PlayerEffectEctoplasmExecutor");
    if (!task) return;
    task->data1->index = (u8)player;
    task->data1->timer = 60;
    task->data1->scale.x = pd->scale.x;
    task->dest = NullRoutine;
}

// Position and velocity are copied into the record, so the caller may pass locals, as EmitterStep
// does. texChoice is not set here.
void EctoplasmGlowSpawn(const KZS_VECTOR* vel, const KZS_VECTOR* pos) {
    Task* task = EffTaskWithRecord(3, GlowStep, "EffectEctoplasmExecutor", sizeof(GlowRecord));
    if (!task) return;
    GlowRecord* r = reinterpret_cast<GlowRecord*>(task->work16);
    task->disp2 = GlowDisplay;
    r->count = 30;
    r->unread = 2.0f;
    r->colour[0] = 0.5f;
    r->colour[1] = 0.6f;
    r->colour[2] = 0.7f;
    r->pos = *pos;
    r->vel = *vel;
}

// The caller must fill the returned record before its first step: with no waves and no child,
// GeneratorStep ends the task immediately. Returns null on failure.
Task* BlackWaveGenerator() {
    return EffTaskWithRecord(2, GeneratorStep, "EffectBlackWaveGenerator", sizeof(BlackWaveRecord));
}

// A given parent must be a generator task, because its work16 is read as a BlackWaveRecord. Being
// its child also keeps that generator alive until the ring ends.
void BlackWaveRing(Task* parent) {
    Task* task =
        parent ? TaskSpawnChild(0, RingStep, parent) : TaskNewLinked(3, RingStep, "EffectBlackWaveExecutor");
    if (!task) return;
    WaveRingRecord* r = static_cast<WaveRingRecord*>(MemCallocG(1, sizeof(WaveRingRecord), kEctoFile, 470));
    if (!r) {
        TaskRelease(task);
        return;
    }
    task->work16 = reinterpret_cast<TaskWork16*>(r);
    task->disp4 = RingDisplay;
    task->dest = NullRoutine;
    if (parent && parent->work16) {
        const BlackWaveRecord* g = reinterpret_cast<const BlackWaveRecord*>(parent->work16);
        r->texOwner = g->texOwner;
        r->pl = g->pl;
        r->pos = g->pos;
    }
    r->size = 1.0f;
    r->alpha = 1.0f;
}
