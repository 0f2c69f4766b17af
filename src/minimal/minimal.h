// Freed small animals: the five animal kinds of the stage loaded from their PRS files at stage
// start, the animals placed in the SET files ("MINIMAL") and those released at run time by
// broken boxes, pipes, zones, skulls and defeated enemies. A player frees an animal by touching
// it; counted animals raise the player's counter, which grants a life at the character's limit.
#pragma once
#include "src/Kzutil/kzmodel.h"

struct Task;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;

enum : s32 {
    MINIMAL_TYPE_COUNT = 21,
    MINIMAL_SLOT_COUNT = 5,
    MINIMAL_STAGE_ROWS = 46, // stage numbers 0-45; later stages use row 0
    MINIMAL_TEX_MAX = 16,    // entries of a slot's texture list
};

// The animal modes kept in MinimalWork::mode.
enum : s32 {
    MINIMAL_CIRCLING = 0,
    MINIMAL_STANDING = 1,
    MINIMAL_HIDDEN = 2,
    MINIMAL_FLYING = 3, // released by an enemy, in its bubble
    MINIMAL_JUMPING = 4,
    MINIMAL_FOLLOWING = 5,
};

// The common record's status bit of an animal that counts for nobody.
inline constexpr u16 MINIMAL_UNCOUNTED = 0x100;
// The SET flag of a placed animal that was freed.
inline constexpr u16 MINIMAL_FREED = 0x10;

struct MinimalTypeRow {
    const char* name; // forms the file name "MINIMAL_<name>.PRS"
    f32 motionSpeed;  // motion frames per step
};
extern const MinimalTypeRow MinimalTypeTable[MINIMAL_TYPE_COUNT];
// Five type ids per stage: slots 0-1 the first pair, 2-3 the second pair, 4 the rare kind.
extern const u8 MinimalStageTable[MINIMAL_STAGE_ROWS][MINIMAL_SLOT_COUNT];

struct MinimalSlot {
    KZS_TEXTURE_LIST* texList; // a 16-entry list in a block of its own
    KZS_OBJECT* model;         // null: the slot's animals draw nothing
    KZS_MOTION* motion;        // may be null
    f32 motionSpeed;
};
extern MinimalSlot MinimalSlots[MINIMAL_SLOT_COUNT];

// An animal's work record (in a block of its own, its pointer in the 16-byte record slot).
struct MinimalWork {
    s32 mode;
    s32 slot;       // 0-4
    s32 type;       // type id of the slot on this stage
    s32 angle;      // circling angle
    f32 vy;         // speed along the up axis
    s32 timer;      // steps left that the animal cannot be freed (it blinks)
    f32 frame;      // motion frame
    s32 lastUpAxis; // the up axis of the previous step
};
static_assert(sizeof(MinimalWork) == 32);

// The type id of a slot on the current stage.
s32 MinimalStageType(s32 slot);
MinimalWork* MinimalWorkOf(const Task* task);

// Stage start: the counters, then the five kinds of the stage (stages up to 60). A missing or
// bad file leaves its slot empty (logged). Stage leave: everything freed again.
void MinimalModelsLoad();
void MinimalModelsFree();
// Loads one slot from the named file; 1 when the slot was filled.
s32 MinimalSlotLoad(s32 slot, const char* fileName, f32 motionSpeed);

void MinimalSetCreate(Task* task);
Task* MinimalCreate(f32 x, f32 y, f32 z, s32 slot, s32 mode);
s32 MinimalKindPick(s32 type);
Task* MinimalSpawn(s32 type, f32 x, f32 y, f32 z);
Task* MinimalSpawnUncounted(s32 type, f32 x, f32 y, f32 z);
Task* MinimalSpawnFlying(const KZS_VECTOR* position);
Task* MinimalSpawnFlyingUncounted(const KZS_VECTOR* position);
void MinimalExec(Task* task);
void MinimalDisplay(Task* task);
void MinimalDisplay3(Task* task);
void MinimalDestroy(Task* task);
void MinimalCaptureEffectCreate(const KZS_VECTOR* point);
// The lowest land ceiling above / highest floor below the point (1e10 / -1e10 when none).
f32 MinimalCeilingHeight(const KZS_VECTOR* point);
f32 MinimalFloorHeight(const KZS_VECTOR* point);
