// Flying fragments: the pieces of broken crates, walls, robots and boss parts fly apart,
// tumble, bounce, settle and fade; one "EfCrash3DExec" manager moves and draws them all.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/task.h"

struct KZS_TEXTURE_LIST;

struct CrashPiece {
    KZS_VECTOR pos; // world position of the model's bounding centre
    KZS_VECTOR vel;
    KZS_ANGLE ang[3];
    KZS_VECTOR spin; // degrees per frame about x, y, z
    KZS_TEXTURE_LIST* texList;
    KZS_CHUNK_MODEL* chunkModel; // without CRASH_MESH
    KZS_MESH_MODEL* meshModel;   // with CRASH_MESH
    f32 floor;
    s32 life; // frames
    u32 flags;
    f32 alpha; // the piece is freed at 0
    CrashPiece* next;
};

enum CrashFlags : u32 {
    CRASH_AXIS_INDEX = 0x7,
    CRASH_SMOKE = 0x10,
    CRASH_SPARK_ON_LAND = 0x20,
    CRASH_VANISH_ON_LAND = 0x40,
    CRASH_NO_SPIN_X = 0x80,
    CRASH_NO_SPIN_Y = 0x100,
    CRASH_NO_SPIN_Z = 0x200,
    CRASH_SMALL_PUFFS = 0x400,
    CRASH_NO_BOUNCE = 0x800,
    CRASH_LOCAL = 0x1000,
    CRASH_TINTED = 0x2000,
    CRASH_AXIS_MODE = 0x4000,
    CRASH_MESH = 0x8000,
    CRASH_GRAVITY_SOURCES = 0x20000,
    CRASH_NO_GRAVITY = 0x40000,
    CRASH_LIGHT3 = 0x80000,
    CRASH_IN_TIMESTOP = 0x80000000u,
};

// One record of a parts list.
struct CrashPart {
    KZS_TEXTURE_LIST* texList;
    void* model;
    KZS_VECTOR offset;
    KZS_ANGLE ang[3];
};
static_assert(sizeof(CrashPart) == 32);

extern Task* CrashManager;

// The pieces' motion: velocity factor per frame, gravity per frame, shortest life and random extra
// life in frames. A stage init may overwrite them (the space stages' low gravity); they stay in
// force after that stage until the next stage is loaded, which starts from the defaults.
struct CrashParams {
    f32 drag;
    f32 gravity;
    s32 lifeBase;
    f32 lifeRange;
};
static_assert(sizeof(CrashParams) == 16);
extern CrashParams CrashPieceParams;
extern const CrashParams CrashPieceParamsDefault;
void CrashPieceParamsReset();

CrashPiece* CrashPieceAdd(const KZS_VECTOR* position, const KZS_ANGLE* angles, void* model,
                          KZS_TEXTURE_LIST* texList, f32 floor, const KZS_VECTOR* spin,
                          const KZS_VECTOR* velocity, u32 flags);
// A parts list read from a tree of piece models: each top node (the root and its siblings, at
// most capacity) gives one part with that node's model, position and angles and the texture
// list. The number of parts; 0 for a null tree.
s32 CrashPartsFromTree(const KZS_OBJECT* tree, KZS_TEXTURE_LIST* texList, CrashPart* out, s32 capacity);
s32 CrashPiecesFromList(const KZS_VECTOR* position, KZS_ANGLE yaw, const CrashPart* parts, s32 count,
                        f32 speed, f32 spread, const KZS_VECTOR* baseVelocity, f32 floor, u32 flags);
s32 CrashPiecesBlast(const KZS_VECTOR* position, KZS_ANGLE yaw, const CrashPart* parts, s32 count, f32 speed,
                     f32 spread, const KZS_VECTOR* baseVelocity, f32 floor, u32 flags, f32 blastRadius);
// A panel of a broken box. In the axis mode (flag 0x4000) it falls along the axis of the gravity
// and floor is its resting coordinate on that axis; -1000000 or below is none.
CrashPiece* CrashPanelAdd(const KZS_VECTOR* position, s32 mode, const KZS_VECTOR* scale, KZS_ANGLE yaw,
                          f32 speed, f32 floor, void* model, KZS_TEXTURE_LIST* texList, u32 flags);
// The side a direction points to: 0/1 -x/+x, 2/3 -y/+y, 4/5 -z/+z; the largest component
// decides when none passes 0.9.
s32 CrashPanelSide(const KZS_VECTOR* direction);
s32 CrashPieceCount();
void CrashManagerExec(Task* task);
void CrashPiecesDraw(Task* task);
void CrashManagerFree(Task* task);
