// Stage 25, the tomb hunt: a treasure-hunt stage in stone halls (a central hall with its chime
// and circling hum, side halls, water pools, a long eastern gallery). Its module on the stage
// frame: mode record, init and free, the area clip ("BgClip": one land area bit per screen from
// the camera), the background task ("BgExec": hall and pool sounds, the area's scenery), the
// under-water fog switch ("FogExec"), the lit floor tiles ("ObjectFloorExec"), the thirteen
// player motions it lends, the hunt tables and the 96-entry object list. Stages 26, 28 and the
// two-player stage 59 place the same objects.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/datalib.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct PathData;
struct StageMotionRecord;
struct KZS_CHUNK_MODEL;
struct FogRecord;
struct TexTableEntry;

namespace stg25 {
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_CONTWOOD = 19,
    TYPE_CONTIRON = 20,
    TYPE_SOLIDBOX = 27,
    TYPE_SANDGLASS = 57,
    TYPE_DOOR = 58,
    TYPE_LIONHEAD = 79,
    TYPE_COUNT = 96,
};
} // namespace stg25

extern SetObjList Stage25Objects;
// The stage's set-up record.
extern const StageFrame* const Stage25Frame;
extern void* Stage25SetBlock;
// The sixteen routes of the travelling hunt pieces.
extern PathData* Stage25HuntRoutes[16];
// Sets the sixteen routes to their counts and lengths without points (the two-player races share
// them); StageHuntRoutesLoad then takes the data module's points.
void Stage25RoutesMake();
// The stage motions the last register found in the data module (of thirteen; ended by slot -1).
extern StageMotionRecord Stage25Motions[14];

void Stage25Prolog();
void Stage25Init();
void Stage25Free();

// The object archive table (its last row the data module's land list) and that row. The
// background and the electric sparks draw with its lists; stage 59, played in the same halls,
// loads its textures into it too.
TexTableEntry* Stage25TextureRows();
TexTableEntry* Stage25LandListRow();

// The land area bit of a camera position (first match of the stage's area table).
u32 Stage25AreaOf(f32 x, f32 y, f32 z);
// "BgClip": screen 0's (and in two-player play screen 1's) LandAreaMask from its camera.
void Stage25BgClip(Task* task);
// The water height under (x, z); -20000 where there is no water.
f32 Stage25WaterHeightAt(f32 x, f32 z);
// The water height under the current screen's camera.
f32 Stage25WaterHeight();
// "BgExec": the central hall's chime and hum, the pools' water sound.
void Stage25BgExec(Task* task);
// "BgExec"'s display: the area scenery and water surfaces.
void Stage25BgDisp(Task* task);
// The same display with the central hall drawn for the area bits of hallMask (stage 25: 0x1020).
void Stage25BgDispHall(u32 hallMask);
// "FogExec"'s display: the stage fog only while the camera is under water.
void Stage25FogDisp(Task* task);
// The same switch applying a fog record of the caller's.
void Stage25FogDispOn(const FogRecord* fog);
// A hunt stage's piece look (one-player play) from its table of three exports, in this order: the
// piece model, its second model and its three-texture list, for all three kinds, spin 192 and a
// bob of 3.0 at rate 384; the stage's free copies the default back.
void HuntPieceLookSet(DataExportTable<3>& look);
// Stage 25's look through HuntPieceLookSet (stage 59 takes it too).
void Stage25HuntLookSet();
// "ObjectFloorExec": made last by the init; its display lights the two tiled floors.
void Stage25FloorCreate();
void Stage25FloorDisp(Task* task);
// ARGB of a floor tile of brightness f (0 to 1).
u32 FloorTileColour(f32 f);
// The brightness of a tile of phase d at frame n: a 5-frame rise, a 114-frame fall, then 0.2.
f32 Stage25TileBrightness(s32 frame, s32 phase);
// A chunk model drawn additively (the glow state, restored after), its coloured vertices
// modulated by tint unless the tint is 0xFFFFFFFF.
void DrawModelAdditiveTint(KZS_CHUNK_MODEL* model, u32 tint);
// A background piece: the model at (x, y, z), turned about y by turn (0: not turned), through
// the tint (ModelDrawTinted), in a matrix of its own (nothing when the stack is full). Stage 26
// draws its glows with it too.
void Stage25PieceDraw(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, KZS_ANGLE turn, u32 tint);
// One electric spark at a point, facing the screen's camera, at frame (frame mod 64) of its
// animation (the hall passes GameFrameCount).
void Stage25SparkDraw(const KZS_VECTOR* at, s32 frame);
// The set of models the decorations shared with the dark building (jars, paintings, machine parts,
// fan, spinner, shaft and chest) draw: 1 while stage 26 is played (its own models), else 0.
s32 Stage25LookSet();
void Stage25MotionsRegister();
void Stage25MotionsRelease();
