// Rings: the placed ring and its exec, the scattered rings a hurt player throws (and the damage
// hook that throws them), the one batch task that draws every ring and its shadow, the ring
// magnet of the thunder barrier, the collect burst and the gravity-axis helper.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"
#include "src/task.h"

// A slot of a ring pattern: which of its rings is culled or taken, and the live ring.
struct RingPatternSlot {
    u32 flags; // bit 0 culled, bit 1 collected
    Task* task;
};

// The working record of a ring or scattered ring.
struct RingWork {
    u32 flags;      // bit 0: no ground handling
    u32 madeInStop; // non-zero when made during a time stop
    f32 spin;       // scattered rings: spin angle in degrees
    f32 restHeight; // scattered rings: ground height at rest
};
static_assert(sizeof(RingWork) == 16);

// One ring of the draw batch: a model node copied from the ring template, then its shadow.
struct RingDrawRec {
    KZS_OBJECT node;        // evalFlags bit 3 hides it; model non-null while the owner lives;
                            // sibling links the draw list
    KZS_ANGLE shadowAng[3]; // tilt of the shadow (x, y, z)
    f32 shadowHeight;       // -1000000 or 1000000: no shadow
};
static_assert(sizeof(RingDrawRec) == 72);
static_assert(offsetof(RingDrawRec, shadowAng) == 56);

enum : u8 {
    RING_PLACED = 0,
    RING_LIVE = 1,
    RING_FROM_PATTERN = 2,
    RING_TAKEN = 3,
    RING_KIND = 17,
    RING_NO_CHECK = 255,
};
enum : u8 {
    TOBI_NEW = 0,
    TOBI_FLYING = 1,
    TOBI_RESTING = 2,
    TOBI_EXPIRED = 3,
    TOBI_TAKEN = 4,
    TOBI_CATCH_FRAME = 47, // flown frames from which a scattered ring can be caught
};
enum : s32 {
    SE_RING_SCATTER = 0x8014,
    TOBI_FLY_FRAMES = 240,
    TOBI_REST_FRAMES = 180,
};

extern RingDrawRec* RingDrawList;         // head of the draw list (newest first)
extern u8 RingDrawReleasePending;         // records with a null model wait for release
extern Task* RingModelTask;               // the "RingModelExec" batch task
extern u8 RingCheckPhase;                 // 0..8, handed out in turn to spread ground checks
extern KZS_MESH_MODEL* RingMeshModels[3]; // near, middle, far
extern KZS_MESH_MODEL* RingShadowModel;
extern KZS_MESH_MODEL* RingLastDrawn; // the model the batch drew last (for inspection)

// Create routine and exec of placed rings and of rings made by patterns.
void Ring(Task* task);
// The ring seen and collected only by players whose sight move is on (SG_RING, SGRING): no
// collision shape, a player with its sight bit within 14 takes it.
void SgRing(Task* task);
// Exec of the scattered ring ("Tobitiri").
void TobitiriExec(Task* task);
// The damage hook: all rings of the hurt player are lost and up to twenty are thrown.
void RingScatter(s32 player);
void RingDestroy(Task* task);
RingDrawRec* RingModelAdd();
Task* RingModelManagerCreate();
void RingModelDisplay(Task* task);
// The common ring model (the near one) with the ring texture list under the current matrix.
void RingCommonModelDraw();
// The ring's chunk model (the data module's "object_ring") with the ring texture list under the
// current matrix: the sight ring's and other objects' single ring.
void RingModelDraw();
void RingShadowDisplay(Task* task);
s32 RingMagnet(Task* task);
void RingCollectBurst(Task* task);
// The axis a direction points along: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z (0 when none).
s32 GravityAxisOf(const KZS_VECTOR* v);
// The ring's pattern slot and draw record kept in its task.
RingPatternSlot* RingPatternSlotOf(const Task* task);
RingDrawRec* RingDrawRecOf(const Task* task);
RingWork* RingWorkOf(const Task* task);

// ---------------------------------------------------------------------------------------------
// Ring patterns: a line or an arc of up to eight rings from one SET record, each an ordinary
// ring linked to a slot of its pattern; the SET entry's user byte remembers the collected rings
// (ring 0 in bit 7) across respawns. The switch rings and the key rings wait for their switch
// or key, then appear in a wave spreading from where it was found.

enum : s32 {
    RING_PATTERN_MAX = 8,
    RING_WAVE_WAITING = 0, // pattern action: waiting for its switch or key
    RING_WAVE_APPEARING = 1,
    RING_WAVE_SHOWN = 2,
    RING_WAVE_TIMER_MAX = 20000,
};

// The pattern's record (in its 64-byte slot).
struct RingPatternWork {
    RingPatternSlot slots[RING_PATTERN_MAX];
    KZS_VECTOR pos[RING_PATTERN_MAX];
    KZS_VECTOR origin; // where the wave starts (switch and key rings)
};
static_assert(offsetof(RingPatternWork, pos) == 64);
static_assert(offsetof(RingPatternWork, origin) == 160);

// How a waiting pattern's rings appear once it is triggered: ring i waits until the timer
// reaches min(factor x distance(origin, ring i), cap), truncated.
struct RingWave {
    f32 factor;
    f32 cap;
    bool atOnce; // no wait at all
    bool hum;    // the arc's sound while a ring is about to appear
};

// The ring count of a SET parameter: truncated, below 1 gives 1, above 8 gives 8.
s32 RingPatternCount(f32 param);
// Line layout: through translate(origin), turn z, turn y, turn x, ring i at the local point
// (0, height x sin(i x (0x4000 / count)), -i x spacing).
void RingLineLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az, f32 height,
                    KZS_VECTOR* out, s32 count, f32 spacing);
// Circle layout: the same matrix, ring i at (0, r sin(i x step), r cos(i x step)), step = arc / count.
void RingCircleLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az, s32 arc, f32 radius,
                      s32 count, KZS_VECTOR* out);
// The arc of a circle pattern's second parameter: (p + 1) x 360 x 182.04445, truncated.
s32 RingCircleArc(f32 param);

// Set-up common to every pattern: the cull test, the record (null on failure or when culled),
// exec and destructor, the count in byte3 and the collected rings from the SET entry.
RingPatternWork* RingPatternSetup(Task* task, TaskRoutine exec);
RingPatternWork* RingPatternWorkOf(const Task* task);
// The pattern's destructor: live rings let go and told to free themselves, the collected rings
// packed into the SET entry, the record freed.
void RingPatternDestroy(Task* task);
// 1 when a slot holds a live ring.
s32 RingPatternLive(const RingPatternWork* w);
// One step of a pattern whose rings appear in a wave (action RING_WAVE_*); triggered: its
// switch or key was found this step, with the wave's origin already stored. Retires the pattern
// for good once every ring is collected.
void RingPatternWaveStep(Task* task, RingPatternWork* w, bool triggered, const RingWave& wave);

// "RING_LINEAR"/"RINGLINE" and "RING_CIRCLE"/"RINGCIRC".
void RingLinearCreate(Task* task);
void RingCircleCreate(Task* task);
void RingPatternExec(Task* task);
// "SWDRNGL" and "SWDRNGC": their switch number is in the low four bits of rotation z.
void SwRingLineCreate(Task* task);
void SwRingCircleCreate(Task* task);
void SwRingExec(Task* task);
