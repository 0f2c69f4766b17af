// Garden objects: the small routines that the carryable objects and the creatures share (collision
// switches, angle blending, visibility, floating), and the common life of a carryable item
// (headwear, fruit, seeds, drives, small animals): its five states, three collision shapes,
// movement record and world-registry entry. Headwear is the family's plain member.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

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
// Sets the item state (sub-step 0, timer 0 when resetTimer).
void AlItemStateSet(Task* task, s32 state, s32 resetTimer);
// The state's first-frame shape set-up (shapes on or off as the state table says); raises the
// sub-step to 1. Returns 1 on the first frame.
s32 AlItemStateEnter(Task* task);
// Movement and land response of the moving states.
void AlItemPhysics(Task* task);
// The end of every exec step: the previous-frame position := the position.
void AlItemFrameEnd(Task* task);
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

// ---- Headwear ----
enum : s32 {
    AL_HEADWEAR_KINDS = 16, // 1..15 the hats of the table; 16 and above ziv shell tops
    AL_HEADWEAR_KIND_MAX = 16 + 68,
};
Task* ALO_ObakeHeadCreate(s32 kind, const KZS_VECTOR* position, s32 yaw, const KZS_VECTOR* velocity,
                          GardenItemRecord* record);
void ALO_ObakeHeadExecutor(Task* task);
void ObakeHeadDisplay(Task* task);
