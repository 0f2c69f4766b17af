// The lifts of stage 3, SHOUKOU, SHOUKOUK and BOXSHOUKOU (kinds 0, 1, 2; they differ only in
// model): platforms registered as dynamic land that travel up and down on a half sine wave,
// wait at each end and take their phase from the stage clock, so that lifts with equal settings
// move in step however late they were spawned. Riders are carried up and down only.
// SET: rotation x = phase of the travel, rotation y = heading, rotation z = speed (angle units
// a frame; 0 never reverses), P1 = wait frames at each end (low byte), P2 = height scale - 1,
// P3 = travel height (may be negative; 0 stands still).
// TaskData1: action = direction, index = kind, byte 3 = wait frames left, timer = move frame,
// status 0x100 = a player is near. TaskWork64 slot: the land node; TaskWork16 slot: the height
// (f32); TaskWork56: the two riders' carry records. Stage 4's lifts use the exec and destructor.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
struct KZS_MESH_MODEL;

enum : u16 { SHOUKOU_NEAR = 0x100 };

void ShoukouLiftCreate(Task* task);    // "SHOUKOU "
void ShoukouLiftKCreate(Task* task);   // "SHOUKOUK "
void ShoukouLiftBoxCreate(Task* task); // "BOXSHOUKOU"
// The creation of a lift of kind 0-2: cull, routines (the given display), phase from the stage
// clock, a copy of the land node template (none without one). A lift without speed has a move of
// 32768 frames (stage 3) or none at all (stillWaits, stage 4: its phase is 0 and it only waits).
void ShoukouLiftSetup(Task* task, u8 kind, bool stillWaits, const KZS_OBJECT* land, TaskRoutine display);
void ShoukouLiftExec(Task* task);
void ShoukouLiftDisplay(Task* task);
// The lift's draw with a texture list and model (none drawn without one): 0x2400 draw flags, at
// its place raised by its height, turned by its heading, scaled (1, P2 + 1, 1), through the late list.
void ShoukouLiftDraw(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model);
// Also called LandSlotTaskFree: frees the land slot and clears the 16-byte record word, which
// the lift and the presses use for a float, not a block.
void ShoukouLiftDestroy(Task* task);
// The lift's height above its SET position.
f32 ShoukouLiftHeight(const Task* task);
// The dynamic land flags' size class of a collision model's bounding radius.
u32 ShoukouLiftSizeClass(f32 radius);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* ShoukouTextureLists[];
