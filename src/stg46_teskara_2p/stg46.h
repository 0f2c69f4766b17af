// Stage 46, the two-player treasure-hunt race on stage 18's water world, with stage 18's objects,
// its own light shafts and butterflies: the module on the stage frame (mode record, init, free and
// the once-only exec that makes the set pieces "Bg2Exec" and "Bg3Exec"), the area clip of stage 18
// ("BgClip"), the under-water fog chosen at every screen's draw ("FogExec"), the water display
// ("BgExec") and the waterfall's sound, which grows as a player's camera nears it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct StageMotionRecord;

namespace stg46 {
enum : u16 {
    TYPE_BUTTERFLY = 82,
    TYPE_LIGHTING = 98,
    TYPE_BUTTERFLY_F = 99,
    TYPE_COUNT = 100,
};
} // namespace stg46

extern SetObjList Stage46Objects;
extern void* Stage46SetBlock;
// The stage motions the last register found in the data module (of twelve; ended by slot -1).
extern StageMotionRecord Stage46Motions[13];
// The "FogExec" (or "BgExec") task, the "Bg2Exec" and the "Bg3Exec" task; each cleared by its
// task's destructor.
extern Task* Stage46BgTask;
extern Task* Stage46Bg2Task;
extern Task* Stage46Bg3Task;

void Stage46Prolog();
void Stage46Init();
void Stage46Free();
void Stage46FirstFrame(Task* task);
void Stage46FogDisplay(Task* task);
void Stage46WaterDisplay(Task* task);
void Stage46BgFree(Task* task);
void Bg3Exec(Task* task);
void Stage46Bg3Display(Task* task);
// The area pieces of the screen's land mask (bits 0x1C00, 0xC00, 0x1400, 0x601C00, 0x1000), added
// to what lies behind; how many were drawn.
enum : s32 { STAGE46_AREA_PIECES = 5 };
s32 Stage46AreaPieces(u32 mask);
// The waterfall sound's volume for a camera at the distance d (already less 100) from the fall:
// (150 - d) x 0.7 - 75 within 150; below -1000 (none) farther away.
f32 Stage46FallVolume(f32 d);
void Stage46MotionsRegister();
void Stage46MotionsRelease();
