// Stage 50, the two-player treasure-hunt race on stage 44's ground with stage 44's objects: the
// module on the stage frame, its own object-set manager with a single truck (no second truck and
// no mad box), the fog blended by the camera's pitch from its own fog records, and a sky fixed
// about the world origin.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct FogRecord;

namespace stg50 {
// The sky's pieces in drawing order: planet, backdrop (model trees), the two star shells and the
// meteor (the root models of their trees).
enum : s32 { SKY_PLANET, SKY_BACKDROP, SKY_SHELL1, SKY_SHELL2, SKY_METEOR, SKY_PIECES };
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
// The current matrix := current x the sky piece's placement at the frame: the trees at their
// height above the world origin, the shells and the meteor turned and scaled about their own
// centre (the tree's offset), which stays where the piece puts it.
void Stage50SkyPlace(s32 piece, const KZS_VECTOR& centre, s32 frame);
