// Props of the prison compound: the turning roller "ROLL", the invisible sound emitter "SE",
// and the exec shared by simple placed objects of many stages (cull, then enlist).
#pragma once

#include "src/gametypes.h"

struct ColliShape;
struct KZS_MESH_MODEL;
struct KZS_TEXTURE_LIST;
struct Task;

enum : int {
    SE_PI_ROLL = 12,
    SE_PI_EMITTER_A = 13, // rotation x bit 0 clear
    SE_PI_EMITTER_B = 9,  // rotation x bit 0 set
};

// The cull test with the SET entry's clip distance (168100 without an entry); an object that
// stays is enlisted for collision (nothing for a task without a collision record).
void SetObjExecCullEnlist(Task* task);

// The fences ("FENCES" short, "FENCEL" long) and, on stage 11, the shut gate: model and texture
// list kept as values in the 64- and 56-byte record slots; exec SetObjExecCullEnlist; the plain
// display while the action and index bytes are 0, else the wobbling one.
void FenceSCreate(Task* task);
void FenceLCreate(Task* task);
// The common part: model and texture list into the slots, the routines installed (the display
// chosen by the action and index bytes) and the shapes attached.
void FenceSetup(Task* task, KZS_MESH_MODEL* model, KZS_TEXTURE_LIST* texList, const ColliShape* shapes,
                s32 shapeCount);
// The fences' shapes (0 short, 1 long) and their count.
const ColliShape* FenceShapes(s32 longFence, s32* count);
// The plain display: the slots' texture list and model at the position, yawed, late drawn.
void FenceDisplay(Task* task);
// The wobbling display: position and yaw (index 4: also rotations z and x), then action 1 and 2
// squash and stretch with the clock, action 3 draws with render flags 0x2400.
void FenceWobbleDisplay(Task* task);
// Destructor: both record slots emptied (they hold no records of their own).
void FenceSlotsClear(Task* task);

// The wall or floor panel "PANEL" (also on stages 11 and 58): a dynamic-collision object whose
// common routines draw it and keep its land node.
void PanelCreate(Task* task);

void RollCreate(Task* task);
void RollExec(Task* task);
void RollDisplay(Task* task);

void SeEmitterCreate(Task* task);
void SeEmitterExec(Task* task);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PrisonPropTextureLists[];
