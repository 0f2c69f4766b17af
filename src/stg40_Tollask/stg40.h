// Stage 40, the chase through open space: grind rails, gravity cylinders that a player runs
// around, meteors streaking past and fireballs that burst. The module on the stage frame: mode
// record, init and free (no per-frame routine of its own), the background task "BgExec" (the
// meteor spawner, the land's texture animation and the sparks off players falling to their
// death), the camera-centred sky, and the 84-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct FogRecord;

namespace stg40 {
enum : u16 {
    TYPE_ARROW = 65,
    TYPE_GLINDRB = 66,
    TYPE_FRSTAGE = 67,
    TYPE_METEO_MOVE = 68,
    TYPE_METEO_SET = 69,
    TYPE_FCG_CYL1 = 70,
    TYPE_RINGKAZ = 71,
    TYPE_SIGNEND = 73,
    TYPE_FIREBALL = 75,
    TYPE_FCG_CYL0 = 76,
    TYPE_FCG_CYL_PARTS = 77,
    TYPE_FCG_CYL_SPARK = 78,
    TYPE_PIC_HOLD = 79,
    TYPE_PIC = 80,
    TYPE_SE_TUNNEL = 83,
    TYPE_COUNT = 84,
};
extern FogRecord Fog;
} // namespace stg40

extern SetObjList Stage40Objects;
extern void* Stage40SetBlock;
extern Task* Stage40BgTask; // the "BgExec" task, or null

void Stage40Prolog();
void Stage40Init();
void Stage40Free();
void Stage40BgExec(Task* task);
void Stage40BgExecFree(Task* task);
void Stage40SkyDisplay(Task* task);
void Stage40SkyDisplay2(Task* task);
// The sky layers around the current camera (fog off for the draw).
void Stage40Sky();
// One spark off each existing player that a child of the fall-kill task is taking.
s32 Stage40BurningPlayers();
