// The walkways of the rocket's launch gantry ("MSBRILONG", "MSBRISHORT", "MSBRIMINI",
// "MSBRISLOPE"): level geometry carried by objects so that it can be switched off. The floor is a
// dynamic land model active only while a player is close; the side rails are collision shapes.
// From the 45th frame of the launch (rocket states 3 and 4) the bridges are neither drawn nor
// stood on: the launch has torn them away.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct ColliShape;

// The bridge's work record (in its 64-byte record slot); the model to draw is kept in the
// 16-byte record slot as a value.
struct MhBridgeWork {
    KZS_OBJECT node;   // the registered copy of the kind's floor node
    KZS_VECTOR centre; // the floor's bounding centre in the world
    KZS_TEXTURE_LIST* texList;
};

void MhBridgeCreate(Task* task, KZS_MESH_MODEL* model, KZS_TEXTURE_LIST* texList, const KZS_OBJECT* node,
                    const ColliShape* shapes, s32 shapeCount);
void MhBridgeLong(Task* task);
void MhBridgeShort(Task* task);
void MhBridgeMini(Task* task);
void MhBridgeSlope(Task* task);
void MhBridgeExec(Task* task);
void MhBridgeDisplay(Task* task);
void MhBridgeDestroy(Task* task);
// 1 while the rocket's launch has torn the gantry away (state 3 or 4, timer above 44).
s32 MhGantryGone();
