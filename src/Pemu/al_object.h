// Garden objects: the small routines that the carryable objects and the creatures share (collision
// switches, angle blending, visibility, floating), and the common life of a carryable item
// (headwear, fruit, seeds, drives, small animals): its five states, three collision shapes,
// movement record and world-registry entry. Headwear is the family's plain member.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/motionctrl.h"
#include "src/task.h"

struct Task;
struct ColliShape;
struct GardenItemRecord;
struct KZS_OBJECT;

// ---- Geometry and motion ----
// Per component: from + (to - from wrapped into -180..180 degrees) x t; the sum is not wrapped.
void AngleBlend3(const s32* from, const s32* to, f32 t, s32* out);
void AngleBlend3Short(const s16* to, const s16* from, f32 t, s32* out);
// out[0] pitch, out[1] yaw (16-bit units) of a direction.
void DirToPitchYaw(const KZS_VECTOR* dir, s32* out);
s32 AlYawToTask(Task* from, Task* to);
void AlStepForward(Task* task, f32 d);
// Blends two model trees (walked first child, then next sibling) into a third of the same shape.
void AlModelMorph(const KZS_OBJECT* from, const KZS_OBJECT* to, KZS_OBJECT* work, f32 t);
void AlRectFill2D(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 depth);
s32 PemuMoveSlow(Task* task);
void PemuWalkMotionPick(Task* task);

// ---- Floating ----
void AlObjFloat(Task* task, f32 depth);

// ---- The carryable item family ----
enum : u8 {
    AL_ITEM_DROPPED = 0,
    AL_ITEM_RESTING = 1,
    AL_ITEM_MOVING = 2,
    AL_ITEM_CARRIED = 3,
    AL_ITEM_HELD = 4,
};
enum : u16 {
    AL_ITEM_ON_GROUND = 0x1,
    AL_ITEM_BY_PLAYER = 0x8000, // carried by player 1 (set and cleared by the player core)
};
enum : u8 {
    AL_TAG_HEADWEAR = 147,
    AL_TAG_FRUIT = 131,
    AL_TAG_SEED = 133,
    AL_TAG_DRIVE = 135,
    AL_TAG_CANOPY = 150,
};

// The item's own words of its movement record.
struct AlItemWork {
    KZS_VECTOR prevPos; // the position of the previous frame
    s32 carryYaw;       // player 1's yaw plus the item's, stored when the player picks it up
    s32 count;          // the member's own counter
    u32 word[7];
};
static_assert(sizeof(AlItemWork) == 48);
AlItemWork* AlItemWorkOf(Task* task);

// Attaches the three item shapes (list kind 5, attribute kind 10): notice range, body sphere
// of bodyRadius, carried cylinder at carriedY of carriedHeight with the member's tag; 0 on failure.
s32 AlItemShapesAttach(Task* task, f32 bodyRadius, f32 carriedY, f32 carriedHeight, u8 tag);
// Shapes on by mask (bit 0 notice range, bit 1 body, bit 2 carried shape), the others off.
void AlItemShapesSet(Task* task, u32 mask);
// Sets the item state (sub-step 0, timer 0 when resetTimer).
void AlItemStateSet(Task* task, s32 state, s32 resetTimer);
// The state's first-frame shape set-up (shapes on or off as the state table says); raises the
// sub-step to 1. Returns 1 on the first frame.
s32 AlItemStateEnter(Task* task);
// Movement and land response of the moving states.
void AlItemPhysics(Task* task);
// The end of every exec step: the previous-frame position := the position.
void AlItemFrameEnd(Task* task);
// The family's shared states. Dropped in: physics, moving once the timer passed frames.
void AlItemDroppedStep(Task* task, s32 frames);
// Resting: carried -> carried state, pushed -> moving; then with heldTest, held -> held state.
void AlItemRestingStep(Task* task, s32 heldTest);
// Moving: slow frames on the ground in a row; past frames the item rests (1).
s32 AlItemSettleInARow(Task* task, s32 frames);
// Carried by player 1: the yaw follows; released into a creature's hands (1) or moving.
s32 AlItemCarriedStep(Task* task);
// Held by a creature: follows its hands; let go -> moving; taken by the player -> carried.
void AlItemHeldStep(Task* task);
// A state outside the family's: logged, the item moves.
void AlItemStateUnknown(Task* task, const char* who);
// The carried and held states as above, and any other state as unknown (logged with who).
void AlItemCarriedHeldStep(Task* task, const char* who);
// An item's task of the level with its data record and a movement record that falls (gravity
// -0.05), probes 3 below and on the ground bounces by bounce and keeps 0.7 of its speed; null,
// and nothing left behind, when any of them cannot be had.
Task* AlItemTaskSpawn(s32 level, TaskRoutine exec, const char* name, f32 bounce);
// The end of an exec step: previous-frame position, collision, ground shadow of the size.
void AlItemExecEnd(Task* task, f32 shadow);
// A push of the collision pass carries into the velocity by the factor.
void AlItemPushFollow(Task* task, f32 factor);
// Common destructor: out of the world registry.
void AlItemDestruct(Task* task);
// The registry hold parameters of an item.
void AlItemHoldSet(Task* task, f32 size, f32 offset);
// 1 when carried by player 1.
s32 AlItemCarried(Task* task);
// Player 1's yaw (0 without player 1).
s32 AlPlayer1Yaw();
// The carried state's first frame and every frame: the yaw follows player 1's turns.
void AlItemCarryYaw(Task* task, s32 first);

// ---- Drives ----
struct TrailRec;
// A garden drive's record (its common record, extended).
struct AlDriveWork {
    TaskData1 common; // byte3 the item code (kind + 21); scale x the drawn size
    u8 kind;          // 0-3
    u8 pad[3];
    s32 bob;
    s32 settled; // 1 while a slow drive skips the land steps
    TrailRec* trail[2];
    s32 settleCount;
    u32 spare[3];
};
static_assert(sizeof(AlDriveWork) == 84);
AlDriveWork* AlDriveWorkOf(Task* task);
Task* VendraDriveCreate(s32 kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, GardenItemRecord* record);
void ALO_VendraDriveExecutor(Task* task);
void GardenDriveDisplay(Task* task);
void VendraDriveGlowDisplay(Task* task);
void VendraDriveDestruct(Task* task);

// ---- Fruit ----
enum : s32 {
    AL_FRUIT_KINDS = 24,
    AL_FRUIT_BITES = 4,
};
Task* FruitCreate(s32 kind, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity, GardenItemRecord* record);
void ALO_FruitExecutor(Task* task);
void FruitDisplay(Task* task);
// The data module's model of a fruit kind (kinds 20 and 21 share one), null for other kinds.
KZS_OBJECT* AlFruitModel(s32 kind);
// One bite's effect on the creature that eats (last: the fruit's last bite).
void FruitBiteApply(Task* pemu, s32 kind, s32 last);
// Bites left of a fruit object (rotation z).
s32 AlFruitBites(Task* task);

// ---- Small animals and the bring-in manager ----
enum : s32 { AL_SPECIES_COUNT = 21 };
struct AlAnimalWork {
    TaskData1 common; // action state, index sub-step, byte3 species
    s32 offScreen;    // 200 while visible
    f32 walkSpeed;
    MotionCtrl motion;
    MotionEntry table[4];
    s32 leaveUnseen; // set when a creature lets it go
};
static_assert(sizeof(AlAnimalWork) == 248);
AlAnimalWork* AlAnimalWorkOf(Task* task);
Task* AL_MinimalCreate(s32 species, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity,
                       GardenItemRecord* record);
void AL_MinimalExecutor(Task* task);
void GardenMinimalDisplay(Task* task);
void MinimalDestruct(Task* task);
void MinimalFreeBehave(Task* task);
// The cry of a species (0 for the silent ones).
s32 AlSpeciesCry(s32 species);
void MinimalMotionTableBuild(MotionEntry* table, s32 species);
Task* MinimalCreateManagerStart();
void AL_MinimalCreateManagerExecutor(Task* task);
void CarriedItemsRelease(Task* task);

// ---- Seeds and trees ----
enum : s32 { AL_SEED_KINDS = 7 };
// Tree plot positions of the three gardens.
extern const f32 GardenTreePositions[3][7][3];
struct AlTreeSlot {
    f32 growth; // negative while waiting to start
    f32 target;
    s32 shakes; // shakes left before a ripe fruit falls
    KZS_VECTOR pos;
};
static_assert(sizeof(AlTreeSlot) == 24);
struct KZS_OBJECT;
// A tree's work record (its common record, extended; 256 bytes). The shake push lies in the
// task's 64-byte record.
struct AlTreeWork {
    TaskData1 common; // action the tree state
    u8 kind;          // 0 none, 1-7 planted kinds, 8 fixed garden tree
    u8 stage;         // 0 empty, 1 sprout, 2 young, 3 adult, 4 dead, 5 fixed
    u8 thirsty;
    u8 wateredNow;
    f32 growth;
    s32 life;
    s32 water; // 0..10000
    AlTreeSlot slots[3];
    f32 popScale, popSpeed;
    s32 branchPhase;
    f32 branchAmp;
    s32 trunkPhase;
    f32 trunkAmp;
    u8 wasShaking, shakenNow, pad[2];
    f32 shakeStrength;
    s32 shakeTilt, shakeDir, damper;
    s32 gardenId; // fixed trees: the garden area of their models and fruit
    u8* record;   // the 8-byte tree record
    KZS_OBJECT* models;
    void* lists[2];
    KZS_OBJECT* morph;
    u32 spare[13];
};
static_assert(sizeof(AlTreeWork) == 256);
AlTreeWork* AlTreeWorkOf(Task* task);
// What shakes a tree adds here (null for other tasks).
KZS_VECTOR* AlTreeShakePush(Task* task);
Task* GrowTreeCreate(const KZS_VECTOR* position, u8* record);
void ALO_GrowTreeExecutor(Task* task);
void GrowTreeDisplay(Task* task);
void GrowTreeDestruct(Task* task);
void GrowTreeSaveWrite(Task* task);
void GrowTreeBecomeAdult(Task* task);
void GrowTreeFruitPos(KZS_VECTOR* out, Task* task, s32 slot);
void GrowTreeMorphAttach(Task* task);
void GrowTreeMorphRelease(Task* task);
void GrowTreeShapesOff(Task* task);
Task* SeedCreate(s32 kind, const KZS_VECTOR* position, const KZS_VECTOR* velocity, GardenItemRecord* record);
void ALO_SeedExecutor(Task* task);
void SeedDisplay(Task* task);

// ---- Headwear ----
enum : s32 {
    AL_HEADWEAR_KINDS = 16, // 1..15 the hats of the table; 16 and above ziv shell tops
    AL_HEADWEAR_KIND_MAX = 16 + 68,
};
Task* ALO_ObakeHeadCreate(s32 kind, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity,
                          GardenItemRecord* record);
void ALO_ObakeHeadExecutor(Task* task);
void ObakeHeadDisplay(Task* task);
