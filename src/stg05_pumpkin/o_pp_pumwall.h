// Stage 5's pumpkin walls: PUMWALL (and PUMWALL_S, the same with a shorter SET distance) and
// PUMSASI, a two-piece structure whose second piece is an invisible collision piece carried by a
// child task. Each piece registers a land node of its own in the dynamic land list while it lives.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

// The wall record (zeroed, owned, in the 64-byte slot).
struct WallWork {
    KZS_OBJECT node;      // the registered land node
    KZS_VECTOR centre;    // world centre of the collision model's bounding sphere
    KZS_TEXTURE_LIST* texList; // null: not drawn (no display)
    KZS_MESH_MODEL* model;     // null: its display draws nothing
    u8 registered;
    u8 pad[3];
};

void WallPieceSetup(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model, const KZS_OBJECT* node,
                    s32 drawFlag, u32 extraLandFlags);
void PumWallCreate(Task* task);
void PumSasiCreate(Task* task);
void WallPieceExec(Task* task);
void WallPieceDisplay(Task* task);
void WallPieceDisplayLate(Task* task);
void WallPieceDestroy(Task* task);
WallWork* WallPieceWorkOf(const Task* task);
// The land flags a piece registers with: extra | 1 | the size class of the reach
// (collision model radius + 15).
u32 WallPieceLandFlags(f32 radius, u32 extra);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PumpkinWallTextureLists[];
