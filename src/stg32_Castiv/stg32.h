// Stage 32, the meteor hunt: a treasure hunt on two levels joined by a central shaft, under a rain
// of burning meteors and fireballs. The stage's exec switches the two levels' collision by player
// 1's height and keeps the meteor rain and the fireballs going.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct StageFrame;
struct SetObjList;
struct Task;
struct LandTable;
struct KZS_TEXTURE_LIST;

namespace stg32 {
enum : s32 {
    OBJECT_COUNT = 93,
    METEOR_MAX = 4,   // live falling meteors
    FIREBALL_MAX = 3, // live near-player fireballs
    METEOR_LIFETIME = 100,
    LEVEL_MASK = 0x60000000, // land entries of the two levels
};
enum : u16 {
    TYPE_TANK = 65,
    TYPE_METEO = 67,
    TYPE_MDCONTBOX = 68,
    TYPE_METEOBIG = 69,
    TYPE_STAGE = 71,
    TYPE_BORING = 72,
    TYPE_BIGSHUTTER = 74,
    TYPE_METEOSHUT = 76,
    TYPE_IRON3 = 79,
    TYPE_SOLID3 = 80,
    TYPE_HAZBOMB = 82,
    TYPE_MDCONTWOOD = 88,
};
extern s32 MeteoFallCount32;
extern s32 FireBallCount;
extern Task* BgTask;
// The background's land tables and the 13-frame texture list (null when the data module lacks
// them).
extern LandTable* UvLand;
extern LandTable* TaniLand;
extern KZS_TEXTURE_LIST* TaniTex;
enum : s32 { TANI_FRAMES = 13 };
// The texture number of the frame-animated land at a game frame (each shown 2 frames).
s32 TaniFrame(s32 frame);

void Stage32Exec(Task* task);
// The two levels' collision for player 1 at the point: above y 200 the upper level is solid and
// the lower not; at or below 200 in the shaft (|x|, |z| < 100) neither; else the lower only.
void LevelCollisionSet(LandTable* land, const KZS_VECTOR& player);
void MeteoFall32Start(Task* task);
void MeteoFall32Exec(Task* task);
void MeteoFall32Display(Task* task);
void MeteoFall32Destroy(Task* task);
void Stage32BgExec(Task* task);
void Stage32BgDisplay(Task* task);
void Stage32BgBackDisplay(Task* task);
void Stage32BgDestroy(Task* task);
} // namespace stg32

extern SetObjList Stage32Objects;
extern void* Stage32SetBlock;

void Stage32Prolog();
void Stage32Init();
void Stage32Free();

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage32Frame;
