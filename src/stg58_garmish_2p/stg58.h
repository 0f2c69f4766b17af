// Stage 58, the two-player prison arena: its module on the stage frame (stage 11's set pieces and
// motions, the battle music, two spot headlights, light bombs on the stage's own state) and the
// laser barrier LAZER, a beam between two emitters that swings to and fro and flickers.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct StageFrame;
struct SetObjList;
struct Task;
struct FogRecord;

namespace stg58 {
enum : s32 {
    OBJECT_COUNT = 93,
    TYPE_MINIMAL = 38, // stage 11's animal row, here a cull-only placeholder
    TYPE_MUKKA = 86,
    TYPE_EPATH = 88, // stage 11's path robot row, here a cull-only placeholder
    TYPE_LAZER = 92,
    LAZER_HIT_FRAMES = 38, // the hit timer after a counted touch
    LAZER_PUFF_ABOVE = 5,  // puffs rise while the timer is above this
    LAZER_BEAM_SHAPE = 2,  // the touching partner's shape that counts
};

// The LAZER's pose record (owned by the object, in its work64 slot).
struct LazerPose {
    KZS_MATRIX matrix; // translate to the position, rotate Y, Z, X
    KZS_VECTOR emitterA, emitterB; // in the object's frame
    KZS_VECTOR hitPoint;           // the toucher's position at the last counted touch
    KZS_VECTOR emitterAWorld, emitterBWorld; // through the position and the Y and Z turns
    KZS_VECTOR swingWorld;         // (0, 0, swing) through the whole matrix
};
static_assert(sizeof(LazerPose) == 120);
} // namespace stg58

extern SetObjList Stage58Objects;
extern void* Stage58SetBlock;
extern Task* Stage58BgTask;
extern FogRecord Stage58FogRecord;
extern u32 Stage58LightBombMask;
extern Task* Stage58LightBombSlots[5];
// LAZERs made since the program started; never reset.
extern s32 Stage58LazerCount;

void Stage58Prolog();
void Stage58Init();
void Stage58Free();

void Stage58FlashHook(const KZS_VECTOR* position, const void* descriptor, f32 strength, f32 extra);
void Stage58LightBombExec(Task* task);
void Stage58LightBombEnd(Task* task);
void Stage58HeadlightDisplay(Task* task);
void Stage58BgEnd(Task* task);

void Stage58LazerCreate(Task* task);
// The laser's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stage58LazerTextureLists[];
void Stage58LazerExec(Task* task);
void Stage58LazerDisplay(Task* task);
void Stage58LazerBeamDisplay(Task* task);
void Stage58LazerFree(Task* task);
void Stage58LazerPoseUpdate(Task* task);
stg58::LazerPose* Stage58LazerPoseOf(const Task* task);
// The swing offset of the last pose update (the task's last word).
f32 Stage58LazerSwing(const Task* task);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage58Frame;
