// Stage 50, the two-player treasure-hunt race on stage 44's ground with stage 44's objects: the
// module on the stage frame, its own object-set manager with a single truck (no second truck and
// no mad box), the fog blended by the camera's pitch from its own fog records, and a sky fixed
// about the world origin.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct FogRecord;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

namespace stg50 {
// The sky's trees and models (stage data; null draws nothing): planet, backdrop, the two star
// shells and the meteor.
struct SkyPiece {
    KZS_OBJECT* model;
    KZS_TEXTURE_LIST* textures;
};
extern SkyPiece Sky[5];
extern FogRecord FogNone;
extern FogRecord FogA; // "stg50_fogA.bin", looking up
extern FogRecord FogB; // "stg50_fogB.bin", looking down
// The sky pieces drawn by the last sky display (for tests and the port's statistics).
extern s32 SkyPiecesDrawn;
} // namespace stg50

extern SetObjList Stage50Objects;
extern void* Stage50SetBlock;
extern Task* Stage50BgTask;
extern Task* Stage50ObjSetTask;

void Stage50Prolog();
void Stage50Init();
void Stage50Free();
void Stage50Exec(Task* task);
void Stage50ObjSetMan(Task* task);
void Stage50ObjSetManFree(Task* task);
void Stage50BgExec(Task* task);
void Stage50SkyDisplay(Task* task);
void Stage50BgFree(Task* task);
