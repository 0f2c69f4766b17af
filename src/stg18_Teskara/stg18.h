// Stage 18, the water world: a treasure-hunt stage with water at three heights (0, 180, 245), a
// ferry turtle, underwater currents and floating debris. Its module on the stage frame: mode
// record, init and free, the exec that makes "Bg2Exec" once and then starts the fog manager, the
// area clip ("BgClip": the camera's area code into LandAreaMask), the background task ("BgExec":
// the water sounds, the above- or underwater look chosen at every draw and the water surfaces),
// the hunt tables and the 98-entry object list. Stage 46 (its two-player twin) shares the area
// and water-height routines.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct PathData;
struct StageMotionRecord;
struct StageNamedMotions;
struct KZS_CHUNK_MODEL;

namespace stg18 {
enum : u16 {
    TYPE_KAME = 61,
    TYPE_WIND = 62,
    TYPE_SIDEWIND = 63,
    TYPE_PLANT2 = 66,
    TYPE_PLANT3 = 67,
    TYPE_POOL = 68,
    TYPE_WARP = 69,
    TYPE_CANOE = 70,
    TYPE_PALM = 71,
    TYPE_SASA = 72,
    TYPE_LEAF = 73,
    TYPE_FLOWER = 74,
    TYPE_CHIN = 75,
    TYPE_TSUBO = 78,
    TYPE_MINITSUBO = 80,
    TYPE_FISH = 81,
    TYPE_BUTTERFLY = 82,
    TYPE_STAKE = 85,
    TYPE_SHELF = 86,
    TYPE_TSCONT = 87,
    TYPE_WARP_N = 97,
    TYPE_COUNT = 98,
};
} // namespace stg18

// Area codes of the stage.
enum : u32 {
    STG18_AREA_LAGOON = 0x2,
    STG18_AREA_DEFAULT = 0x400,
    STG18_AREA_WEST = 0x800,
    STG18_AREA_EAST = 0x1000,
    STG18_AREA_SPARE = 0x2000,
    STG18_AREA_CAVE = 0x100000,
    STG18_AREA_DEEP = 0x200000,
    STG18_AREA_POOL = 0x400000,
};

extern SetObjList Stage18Objects;
extern void* Stage18SetBlock;
extern PathData* Stage18HuntRoutes[8];
// The stage's ten player motions as the last init found them in the data module (ended by slot -1).
extern StageMotionRecord Stage18Motions[11];
extern StageNamedMotions Stage18NamedMotions;
extern Task* Stage18BgExec;
extern Task* Stage18Bg2Exec;
// The stage's set-up record.
extern const StageFrame* const Stage18Frame;

void Stage18Prolog();
void Stage18Init();
void Stage18Free();
void Stage18Exec(Task* task);

// The area code of a camera position (first matching rule).
u32 Stg18AreaOf(f32 x, f32 y, f32 z);
// The area code of a screen's camera (0x400 when the screen has no camera).
u32 Stg18AreaOfScreen(s32 screen);
// The screen's area code into LandAreaMask[screen] (screens 0 and 1) or into *target (others).
void Stg18LandAreaSet(s32 screen, s32* target);
// The water height of an area code: 0, 180 or 245.
f32 Stg18WaterHeightOfArea(u32 area);
// The water-surface texture list (the "stg18_suimenanim" archive's entries; empty outside a
// stage that loads it): the running stage's row of that archive. Stage 18's init names its own
// row; a stage that plays stage 18's pools with the archive in its own table (stage 46) names
// that row in its init.
struct KZS_TEXTURE_LIST* Stg18WaterTextures();
void Stg18WaterTexturesUse(struct KZS_TEXTURE_LIST* list);
// The water height of the screen's area.
f32 Stg18WaterHeight(s32 screen);
// 1 when the current screen looks at the stage from under the water: the camera not above the
// water height of screen 0's area, or the lower edge of its view dipping below it.
s32 Stg18UnderWater();
// The model under a uniform scale (culling radius scaled) through a tint of 0xC0FFFFFF.
void DrawModelUniformTint(KZS_CHUNK_MODEL* model, f32 scale);

void Stg18BgClip(Task* task);
void Stg18BgSound(Task* task);
void Stg18BgDisplay(Task* task);
