// Stage 7's solid structures that join the level geometry as dynamic land: the land pieces
// MIFRAME, MILIFT, MIBAR, MIWOOD and MIWOODY, the board MIINFO with one of three faces, the wheel
// MITOOL that random shoves set turning and that carries the players on it, the vent fan MIMOCL and
// the kiln MIKILN whose door opens to the treasure hunter's strike. Stage 49 places them too; the
// water manager makes the lift for each level (index byte 1: never culled).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

struct MinePieceRecord {
    KZS_OBJECT node;
    KZS_VECTOR centre;
    KZS_TEXTURE_LIST* texList;
    KZS_MESH_MODEL* model;
};
static_assert(sizeof(MinePieceRecord) == 76);
struct MineBoardRecord {
    KZS_OBJECT node;
    KZS_VECTOR centre;
};
struct MineWheelRecord {
    KZS_OBJECT node;
    KZS_VECTOR centre;
    f32 shove;
};
struct MineNodeRecord {
    KZS_OBJECT node;
};

enum : s32 { KILN_CLOSED = 0, KILN_DELAY = 1, KILN_OPEN = 2, KILN_DOOR_OPEN = 0x4200 };

// The land flags of a mine piece: base | the size class of the reach (model radius + 15).
u32 MineLandFlags(u32 base, f32 radius);

void MinePieceCreate(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model, const KZS_OBJECT* node,
                     bool flagged);
void MinePieceExec(Task* task);
void MinePieceDisplay(Task* task);
void MinePieceDisplayFlagged(Task* task);
void MinePieceDestroy(Task* task);
void MineFrameCreate(Task* task);
void MineLiftCreate(Task* task);
void MineBarCreate(Task* task);
void MineWoodCreate(Task* task);
void MineWoodYCreate(Task* task);

void MineBoardCreate(Task* task);
void MineBoardExec(Task* task);
void MineBoardDisplay(Task* task);
void MineBoardDestroy(Task* task);
// The face a board shows: (|parameter 1| truncated to 16 bits) mod 3.
s32 MineBoardFace(f32 param1);

void MineWheelCreate(Task* task);
void MineWheelExec(Task* task);
void MineWheelDisplay(Task* task);
void MineWheelDestroy(Task* task);
void MineWheelPartStart(Task* task);
void MineWheelPartExec(Task* task);
void MineWheelPartDestroy(Task* task);
f32 MineWheelSpin(const Task* task);
void MineWheelSpinSet(Task* task, f32 spin);
MineWheelRecord* MineWheelRecordOf(const Task* task);

void MineFanCreate(Task* task);
void MineFanExec(Task* task);
void MineFanDisplay(Task* task);
void MineFanDestroy(Task* task);

void KilnCreate(Task* task);
void KilnExec(Task* task);
void KilnDisplay(Task* task);
void KilnDestroy(Task* task);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* MineTextureLists[];
