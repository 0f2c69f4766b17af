// Stage 23, the base built into a cliff (played by the fox walker): its module on the stage frame
// (mode record, init and free, the 89-row object list, the area task "BgClip", the background
// task "BgExec" with the base's hum, the smoke and explosion-texture tasks) and the three
// routines the two-player stages 47 and 48 share with it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct KZS_CHUNK_MODEL;
struct StageMotionRecord;
struct StageNamedMotions;
struct UvAnim;

namespace stg23 {
enum : u16 {
    TYPE_TSUBO = 63,
    TYPE_HATA = 64,
    TYPE_HATA2 = 65,
    TYPE_DAI = 66,
    TYPE_STAFF = 67,
    TYPE_PILLAR = 68,
    TYPE_HASHIRA = 69,
    TYPE_KOTEIDAI = 70,
    TYPE_UGOKIDAI = 71,
    TYPE_KAITEN = 72,
    TYPE_WEED = 73,
    TYPE_WALL = 74,
    TYPE_BLOCK = 75,
    TYPE_OIL = 76,
    TYPE_FENCE = 80,
    TYPE_CORNER = 81,
    TYPE_MAT = 83,
    TYPE_COUNT = 89,
};
} // namespace stg23

// The base's animated machinery (eight pieces; the sixth stands twice in the high deck): the
// models come from the data module ("object_stg23_machine0" to 7; a missing one is left out),
// their UV animations, run by the frame count, are stage data (a null animation animates nothing).
enum : s32 { STG23_MACHINERY = 8 };
extern const UvAnim* Stage23MachineryUv[STG23_MACHINERY];

extern SetObjList Stage23Objects;
// The stage's set-up record.
extern const StageFrame* const Stage23Frame;
extern void* Stage23SetBlock;
// The stage's two player motions as the last add found them in the data module (ended by slot -1).
extern StageMotionRecord Stage23Motions[3];
extern StageNamedMotions Stage23NamedMotions;

void Stage23Prolog();
void Stage23Init();
void Stage23Free();

// The area bit of a camera at (x, y, z), the override included.
s32 Stage23AreaOf(f32 x, f32 y, f32 z);
void Stage23BgClip(Task* task);
// Whether player 1 at p hears the base's hum.
bool Stage23HumAt(const KZS_VECTOR& p);
void Stage23Hum(Task* task);
void Stage23BgDraw(Task* task);

void Stage23ModelsTint();
void Stage23MotionRegister();
void Stage23PlayersReset();
