// Stage 28, the stone halls: a one-player descent along -z through stone halls with a key
// puzzle, iron bars, sand glasses and fire. Its module on the stage frame: mode record, init and
// free, the area clip ("BgClip": one land area bit from player 1's position), the background
// display ("BgExec": the distant hall model without fog and the row of eight blinking lights),
// the eight player motions it lends, the thirteen paths, the eight fall-out zones and the
// 95-entry object list. Stages 23 and 54 place several of its objects.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct PathData;
struct FallZone;
struct StageMotionRecord;

namespace stg28 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_CONTWOOD = 19,
    TYPE_IRONBAR = 65,
    TYPE_WALL = 66,
    TYPE_KEY = 67,
    TYPE_KEYHOLE = 68,
    TYPE_KEYDOOR = 69,
    TYPE_SANDGLASS = 70,
    TYPE_DOOR = 71,
    TYPE_CHIMNEY = 72,
    TYPE_NEON = 73,
    TYPE_SNEAKRAIL = 77,
    TYPE_BLOCK = 78,
    TYPE_EYE = 80,
    TYPE_LIGHT = 81,
    TYPE_WINDMILL = 82,
    TYPE_WEED = 83,
    TYPE_WARP = 85,
    TYPE_PYRAMID = 86,
    TYPE_SNAKESTATUE = 87,
    TYPE_SHIP = 88,
    TYPE_HANGRING = 89,
    TYPE_SPIDERWEB = 90,
    TYPE_BOARD = 91,
    TYPE_COUNT = 95,
};
} // namespace stg28

extern SetObjList Stage28Objects;
// The stage's set-up record.
extern const StageFrame* const Stage28Frame;
extern void* Stage28SetBlock;
// The thirteen paths (null-terminated) and the eight fall-out zones (ended by a null model).
extern PathData* Stage28Paths[14];
extern const FallZone Stage28Zones[9];
// The stage motions the last register found in the data module (of eight; ended by slot -1).
extern StageMotionRecord Stage28Motions[9];

void Stage28Prolog();
void Stage28Init();
void Stage28Free();

// The land area bit of player 1's position (x, z).
u32 Stage28AreaOf(f32 x, f32 z);
// "BgClip": screen 0's LandAreaMask from player 1's position, every frame.
void Stage28BgClip(Task* task);
// "BgExec"'s display: the distant model (areas 32 and 64) without fog, the lights in area 1024.
void Stage28BgDisplay(Task* task);
// Alpha of the 60-frame blink at frame n: 0, 63, 127, 191, 255 over n mod 60 = 0-4, then fading
// over the next 55 frames.
u32 Stage28BlinkAlpha(u32 n);
// The checked path list: a path whose point form is not 1 or that has fewer than two points is
// left out (logged once).
s32 Stage28PathsCheck(PathData** list);
void Stage28MotionsRegister();
void Stage28MotionsRelease();
