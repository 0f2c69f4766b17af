// Stage 7's water: the water-level manager "SuimenManager" (switches 1-3 choose levels 0-2; it
// keeps one switch on, swaps the water surfaces, plays the flood sound and rumble, re-creates the
// lift and answers the water height under a point), the debris field "MizugomiExec" that follows
// the player under water, and the routines of the stage's background task (fog by whether the
// camera is under water, the ambient bubbling). Stage 49 runs the same manager and debris field.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct KZS_TEXTURE_LIST;
struct Task;
struct FogRecord;

// One water surface: the level it belongs to, its node (placed by the node's position), its
// corner points relative to the node (the flat mesh's vertices) and its draw kind (0 sheet with a
// clear patch around the player, 1 plain sheet).
struct WaterSurfaceRecord {
    s32 level;
    KZS_OBJECT* node;
    u8 drawKind;
    const f32 (*points)[3];
    s32 pointCount;
};

enum : s32 {
    WATER_LEVEL_COUNT = 3,
    WATER_SURFACE_COUNT = 16,
    WATER_SOUND_FRAMES = 100,
    MIZUGOMI_POINTS = 1270,
};
constexpr f32 WATER_NONE = -100000.0f;

extern s32 WaterLevel;             // 0 high, 1 middle, 2 low
extern Task* SuimenManagerTask;    // the running manager, or null
extern Task* MizugomiTask;         // the stage's debris task, or null
extern const WaterSurfaceRecord WaterSurfaceTable[WATER_SURFACE_COUNT];
// The water texture list (the stage's texture table loads "stg07_suimenanim" into it): entries
// 0-14 the backdrop's animation, 15-28 the surface sheets'.
extern KZS_TEXTURE_LIST SuimenWaterTex;
// The two fog records the background display chooses from (under water, above it).
extern FogRecord Stg07FogUnder;
extern FogRecord Stg07FogAbove;

Task* SuimenManagerCreate();
void SuimenManagerWait(Task* task);
void SuimenManagerExec(Task* task);
void SuimenManagerDisplay(Task* task);
void SuimenManagerDestruct(Task* task);

// The water height under the point (strictly inside a rectangle of the current level), or
// WATER_NONE.
f32 WaterSurfaceHeightAt(const KZS_VECTOR* point);
void WaterSurfaceBounds(const WaterSurfaceRecord& rec, KZS_VECTOR* centre, f32* halfX, f32* halfZ);
Task* WaterSurfaceCreate(Task* manager, const WaterSurfaceRecord& rec);
void WaterSurfaceExec(Task* task);
void WaterSurfaceDisplay(Task* task);
// The two sheets, drawn at the current matrix with the water texture list: the sheet with a clear
// patch about the point (local to the rectangle's centre; a patch of radius 25 - |y| / 2, none
// beyond 50 above or below; a null point draws the plain sheet), and the plain sheet.
void WaterSheetDrawCutout(const KZS_VECTOR* local, f32 halfX, f32 halfZ);
void WaterSheetDrawQuad(f32 halfX, f32 halfZ);
void WaterSurfaceDestruct(Task* task);

// A random vector: (0, length, 0) turned about x by an angle b and then about z by an angle a, the
// length radius x u (flag 0) or radius - 5u (flag 1), then a and b each u x 360 degrees (u a
// fresh random 0..1 each, in that order).
void RandomVectorInSphere(KZS_VECTOR* out, f32 radius, s32 flag);

// The debris field.
Task* MizugomiCreate(Task** slot);
void MizugomiExecute(Task* task);
void MizugomiDisplay(Task* task);
void MizugomiDestruct(Task* task);
f32 MizugomiWave(s32 frame);
// The debris task's points (offsets from its centre) and their count; null when it has none.
const KZS_VECTOR* MizugomiPoints(const Task* task, s32* count);
// The points drawn, while shown (action byte 0), as blended camera-facing quads 0.075 across in
// 0xFF809050 with the first texture of the given list, about the centre and without fog (stages
// 26 and 38 show their specks; stage 7's field draws none).
void MizugomiSpecksDraw(const Task* task, KZS_TEXTURE_LIST* list);
// Points about a centre drawn the same way (fog off, then given back as found; the list's first
// texture), as quads of width and height size; nothing while the list holds no texture.
void SpecksDraw(const KZS_VECTOR* centre, const KZS_VECTOR* points, s32 count, KZS_TEXTURE_LIST* list,
                f32 size);
void PlayerCameraMidpoint(KZS_VECTOR* out);

// The background task's exec and display.
void Stg07BgExec(Task* task);
void Stg07BgDisplay(Task* task);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* SuimenTextureLists[];
