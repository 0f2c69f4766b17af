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
void RingShadowDisplay(Task* task);
s32 RingMagnet(Task* task);
void RingCollectBurst(Task* task);
// The axis a direction points along: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z (0 when none).
s32 GravityAxisOf(const KZS_VECTOR* v);
// The ring's pattern slot and draw record kept in its task.
RingPatternSlot* RingPatternSlotOf(const Task* task);
RingDrawRec* RingDrawRecOf(const Task* task);
RingWork* RingWorkOf(const Task* task);
// The stage hook of the stand-in stages: installs RingScatter into the damage hook when it is
// empty; the free takes it out again when it is still there.
void RingScatterHookInstall();
void RingScatterHookRemove();
