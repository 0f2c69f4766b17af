// Stage 23's own objects (placed also by the two-player stages 47 and 48): the rotating drum
// KAITEN, the moving stand UGOKIDAI, the breakable block BLOCK and the fixed stands KOTEIDAI,
// PILLAR, CORNER and MAT, the stacked target column HASHIRA, and the scenery WEED, FENCE, TSUBO
// and WALL. (The crate stack DAI is stage 21's, src/stg21_Mirradun/o_so_dai.h.)
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_LIST;
struct TaskData1;

enum : s32 {
    DRUM_KIND = 26,       // the drum's common-record kind: a player stands on a drum
    STAND_NEAR = 0x100,   // data1 status: a player is near the land piece
    BLOCK_WHOLE = 0,
    BLOCK_CRACKED = 1,
    BLOCK_BROKEN = 2,
    BLOCK_GONE = 3,
    BLOCK_STEP_FRAMES = 30, // a cracked or broken block steps on a hit once its counter passed 29
    WALL_STEP_FRAMES = 10,
    HASHIRA_BLOCK_HEIGHT = 50,
    HASHIRA_KEPT_BLOCKS = 8, // blocks whose burst the SET user byte keeps
    HASHIRA_TARGETS = 3,
    HASHIRA_TARGET_DYING = 50,
    FENCE_MAX_SEGMENTS = 100,
};

// ---- KAITEN: a drum turning about its own horizontal axis ----
void Stg23KaitenCreate(Task* task);
void Stg23KaitenExec(Task* task);
void Stg23KaitenDraw(Task* task);
// One turn step from turn by the rate r (always the same way round, at least 0.001 x 4096 when r
// is not 0).
s16 Stg23DrumStep(s16 turn, s32 r);

// ---- UGOKIDAI: a round stand rising and sinking on a wave ----
void Stg23UgokidaiCreate(Task* task);
void Stg23UgokidaiExec(Task* task);
void Stg23UgokidaiDraw(Task* task);

// ---- BLOCK and the fixed stands ----
void StageBlockCreate(Task* task);
void BlockStepExec(Task* task);
void BlockWhole(Task* task);
void BlockCracked(Task* task);
void BlockBroken(Task* task);
void StageBlockDraw(Task* task);
void KoteidaiCreate(Task* task);
void KoteidaiDraw(Task* task);
// KOTEIDAI's height of the SET value (entry |v| mod 5 of 10, 60, 110, 160, 210).
f32 KoteidaiHeight(f32 value);
void Stg23PillarCreate(Task* task);
void Stg23PillarDraw(Task* task);
void CornerCreate(Task* task);
void CornerDraw(Task* task);
// The corner's display for a given model and texture list (stage 21 draws its own corner).
void CornerModelDraw(const TaskData1* d, KZS_CHUNK_MODEL* model, KZS_TEXTURE_LIST* list);
void MatCreate(Task* task);
void MatDraw(Task* task);

// ---- HASHIRA ----
// A block's landing animation: the motion (from the data module, taken when a column is made;
// null: the frame still counts and the block is drawn standing). The frame (the block's scale x, 0 = none)
// starts at 1 when the block begins to fall, runs up to 36 while it falls, is 36 at the impact,
// then runs on to the motion's end, where it stops at 0.
extern KZS_MOTION* HashiraLandMotion;
enum : s32 { HASHIRA_IMPACT_FRAME = 36 };
void HashiraCreate(Task* task);
void HashiraExec(Task* task);
void HashiraDestroy(Task* task);
void HashiraBlockStart(Task* task);
void HashiraBlockExec(Task* task);
void HashiraBlockDraw(Task* task);
void HashiraBlockBurst(Task* task);
Task* HashiraTargetCreate(const KZS_VECTOR* point, Task* block, KZS_ANGLE face, s32 index);
void HashiraTargetExec(Task* task);
// The target (fading from red while it dies), its blinking mark model without fog, then the
// screen mark.
void HashiraTargetDraw(Task* task);
// A 30 x 30 blinking box on the screen over the target, when it lies in front within 400.
void HashiraMarkDraw(Task* task);
// The column's block count and block j; whether block j is solid.
s32 HashiraBlockCount(const Task* column);
Task* HashiraBlock(const Task* column, s32 j);
bool HashiraBlockSolid(const Task* block);
// The solidity of block j of the rotation-z counts (A breakable, B solid, C breakable, D solid).
bool HashiraSolidAt(s32 rotZ, s32 j);
s32 HashiraCountOf(s32 rotZ);

// ---- Scenery ----
void WeedCreate(Task* task);
void WeedDraw(Task* task);
void Stg23FenceCreate(Task* task);
void Stg23FenceDraw(Task* task);
// The fence's segments for a given look's model and texture list (stage 21 draws its own fence).
void FenceSegmentsDraw(const TaskData1* d, KZS_CHUNK_MODEL* model, KZS_TEXTURE_LIST* list);
// The fence's segment count (|d| capped at 100) and its box: centre x and half width.
s32 FenceSegments(f32 param);
void FenceBox(s32 d, f32* centreX, f32* halfWidth);
void TsuboCreate(Task* task);
void TsuboExec(Task* task);
void TsuboDraw(Task* task);
void TsuboBurst(Task* task);
void Stg23WallCreate(Task* task);
void Stg23WallExec(Task* task);
void Stg23WallDraw(Task* task);
void WallCollapse(Task* task);

// ---- Flags, the spinning staff and the oil ----
enum : s32 {
    STAFF_STANDING = 0,
    STAFF_DOWN = 1,
    FLAG_FRAMES_EVEN = 90,
    FLAG_FRAMES_ODD = 74,
};
void HataCreate(Task* task);
void Hata2Create(Task* task);
// The flag of its kind at its frame scaled by parameter 1 + 1, then the pole (HATA); the pole of
// its kind, then the flag turned 12743 about X (HATA2).
void HataDraw(Task* task);
void Hata2Draw(Task* task);
// The flag frame of the kind (0 even, 1 odd) at game frame f for the phase.
s32 HataFrame(s32 kind, u32 phase, u32 f);
void StaffCreate(Task* task);
void StaffExec(Task* task);
void StaffSpin(Task* task);
void StaffFall(Task* task);
void StaffKnockDown(Task* task);
// Standing: the look's model; knocked down: the look's fallen tree posed by its fall motion at
// the fall counter.
void StaffDraw(Task* task);
void OilCreate(Task* task);
void OilExec(Task* task);
// The oil turned Z, X, Y, scaled by parameter 1 + 1, posed by its motion and shape motion.
void OilDraw(Task* task);
// One step of the oil's frame by the speed over the motion's length.
s32 OilStep(s32 frame, f32 speed, s32 length);
