// Stage 44, the treasure hunt among floating rocks and machinery where gravity bends: near a
// gravity source (GRAV_SW) a player falls toward the source. The module on the stage frame: mode
// record, init and free, the per-frame routine (the object-set manager that keeps the two trucks
// and the mad boxes running on their circuits, the ambient hum low in the level and each player's
// gravity from the gravity sources), the background task (fog blended by the camera's pitch,
// texture scroll and pulse, sparks off a player whose miss plays), the sky around the camera and
// the 93-entry object list. The two-player stage 50 uses the same objects.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct FogRecord;
struct PathData;

namespace stg44 {
enum : u16 {
    TYPE_GRAV_SW = 68,
    TYPE_AIRCONT = 69,
    TYPE_SHUT = 72,
    TYPE_FIREBALL = 73,
    TYPE_DMK = 74,
    TYPE_ORE = 75,
    TYPE_SL = 76,
    TYPE_ASHIBA = 77,
    TYPE_STAGE = 78,
    TYPE_PIC = 79,
    TYPE_FB2 = 80,
    TYPE_POLE = 82,
    TYPE_PLANTER = 83,
    TYPE_LINE = 86,
    TYPE_FENCE = 88,
    TYPE_STAGE_F = 92,
    TYPE_COUNT = 93,
};
enum : s32 {
    SE_AMBIENT = 12,         // the hum low in the level
    AMBIENT_CEILING = 500,   // heard while player 1 is below this y
};
constexpr f32 kGravityTurnDot = 0.7f; // a sharper turn in one frame vibrates the pad
// The three fog records: none, "stg44_fogA.bin" (looking up), "stg44_fogB.bin" (looking down).
extern FogRecord FogNone;
extern FogRecord FogA;
extern FogRecord FogB;
// The circuits of the trucks and the mad boxes (closed: the last point equals the first), in the
// order of the data module's "pathlist_stg44_circuit": truck A, truck B, the mad boxes.
extern PathData& CircuitTruckA;
extern PathData& CircuitTruckB;
extern PathData& CircuitMadBox;
} // namespace stg44

extern SetObjList Stage44Objects;
extern void* Stage44SetBlock;
extern Task* Stage44BgTask;     // the "BgExec" task, or null
extern Task* Stage44ObjSetTask; // the "ObjSetManExec" task, or null

void Stage44Prolog();
void Stage44Init();
void Stage44Free();
void Stage44Exec(Task* task);
// The per-frame routine over a stage's own object-set manager: the "ObjSetManExec" task of man
// (destructor manFree) made when *manager is null and run at once, the hum low in the level and
// each player's gravity from the gravity sources.
void Stage44ExecWith(Task* task, Task** manager, TaskRoutine man, TaskRoutine manFree);
// Sets the circuits of the trucks and the mad boxes to their point counts and lengths and takes
// their points from the data module (a missing list is logged once; its circuits keep no points).
void Stage44CircuitsBuild();
// The space set-up of the stages on this ground: the fog manager over the three records (none,
// looking up and looking down, loaded from the two files), the bombs' textures, slow long-lived
// debris, the movers' circuits and the FB2 meteors' loop.
void Stage44SpaceSetup(FogRecord* none, FogRecord* up, FogRecord* down, const char* upName, const char* downName);
// The land's texture scroll and pulse from the data module's table and count of those names.
void Stage44LandTextureAnimation(const char* tableName, const char* countName);
void Stage44ObjSetMan(Task* task);
void Stage44ObjSetManFree(Task* task);
void Stage44BgExec(Task* task);
void Stage44BgDisplay(Task* task);
void Stage44BgDisplay3(Task* task);
void Stage44BgFree(Task* task);
void Stage44SkyDraw();
// The sky models drawn: backdrop, planet, two star shells, and the meteor in one-player play.
s32 Stage44SkyModels();
void Stage44MotionsRegister();
void Stage44MotionsRelease();
// The fog blend of a camera pitch: FogRecordA := none, FogRecordB := fog A looking up (factor the
// sine of the pitch), else fog B (factor minus the sine; level: fog B with 0).
void Stage44FogBlend(KZS_ANGLE pitch);
// The same over a stage's own three records.
void Stage44FogBlendOn(KZS_ANGLE pitch, FogRecord* none, FogRecord* up, FogRecord* down);
// Each existing player's gravity from the gravity sources (normal gravity outside them); a turn
// with a dot product below 0.7 in one frame vibrates that player's pad.
void Stage44GravityUpdate();
