// Enemy break-up and the enemy ball: a destroyed enemy throws the models of its break-up list
// as spinning parts that bounce and fade, and a spray of small debris bits; an enemy a player
// had grabbed turns into a ball held by that player, which lands and bursts when thrown.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_CHUNK_MODEL;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
struct EnemyWork;

// A thrown part or debris bit (in the piece task's 16-byte record slot).
struct EnemyPiece {
    u8 state; // 0 flying, 1 fading; 2 and 3 the same but running through a time stop
    u8 phase; // ground-check phase 0..9
    s16 age;  // frames lived, later the fading alpha
    KZS_ANGLE spin[3];
    KZS_ANGLE ang[3];
    KZS_VECTOR vel;
    KZS_VECTOR pos;
    KZS_TEXTURE_LIST* texList;
    KZS_CHUNK_MODEL* model;
};
static_assert(sizeof(EnemyPiece) == 60);
static_assert(offsetof(EnemyPiece, vel) == 28 && offsetof(EnemyPiece, model) == 56);

// The enemy ball's record (in the 64-byte record slot): the falling motion block first.
struct EnemyBallWork {
    KZS_VECTOR vel;  // velocity of the falling motion
    KZS_VECTOR push; // push of the falling motion
    u32 motionWords[4];
    KZS_OBJECT* object;
    KZS_TEXTURE_LIST* texList;
    KZS_VECTOR targetScale;
    KZS_VECTOR offset; // draw offset from the position
};
static_assert(sizeof(EnemyBallWork) == 72);

// Throws each model of the null-terminated list as a part, then the debris bits (16 in
// two-player play, else 64).
void EnemyBreakApart(TaskData1* data1, KZS_CHUNK_MODEL* const* models, KZS_TEXTURE_LIST* texList);
// Throws n debris bits from the point.
void EnemyDebrisSpawn(s32 n, const KZS_ANGLE* angles, const KZS_VECTOR* point);
// A level-3 task "exec" with a zeroed piece record; null on failure.
Task* EnemyPieceNew(TaskRoutine exec);
// A level-3 task named name running exec, with a zeroed record of size bytes (from file) in its
// 16-byte record slot; without memory for the record the task is released (retired, when
// retire is set) and null is returned.
Task* EnemyLinkedTaskNew(TaskRoutine exec, const char* name, u32 size, const char* file, bool retire = false);
void EnemyPieceExec(Task* task);
void EnemyPieceDisp(Task* task);
void EnemyDebrisExec(Task* task);
void EnemyDebrisDisp(Task* task);

// The ball of a grabbed enemy for player i; null on failure.
Task* EnemyBallCreate(s32 player, KZS_OBJECT* object, KZS_TEXTURE_LIST* texList,
                      const KZS_VECTOR* targetScale, const KZS_VECTOR* offset);
void EnemyBallExec(Task* task);
void EnemyBallDisp(Task* task);
// How a robot breaks up when it is destroyed: its parts and texture list, and the enemy ball it
// becomes for a player who had grabbed it (a robot type without a ball says so; a ball whose
// model is missing from the data module is still held and thrown, and draws nothing).
struct EnemyBreakUp {
    KZS_CHUNK_MODEL* const* parts; // null-terminated
    KZS_TEXTURE_LIST* texList;
    KZS_OBJECT* ballModel;
    KZS_VECTOR ballScale;
    KZS_VECTOR ballOffset;
    bool ball = true; // a grabbed robot becomes a ball
};
// The usual end of a robot that was hit: the action, collision shape 0 off, timer 0, home := the
// position, the break-up, the points (doubled after a spin attack), the defeat and, with flag
// ENEMY_BALL, the enemy ball for its holder.
void EnemyDestroyedBreakUp(Task* task, TaskData1* data1, EnemyWork* work, u8 action, s32 points,
                           const EnemyBreakUp* breakUp);
// The debris bit model i (0 or 1) from the data module by name; null when it is missing.
KZS_CHUNK_MODEL* EnemyDebrisModel(s32 i);

// An enemy's model tree from the data module by name through its cache, or null (one log line
// per missing name per loaded module; the display then draws nothing).
struct DataExportCache;
KZS_OBJECT* EnemyModelTree(DataExportCache* cache, const char* name, const char* user);
// The shared effect shapes of the data: the ball (a bursting bullet, the shell of an enemy ball)
// and the block (the bomb's fire column).
KZS_OBJECT* EnemyEffectBall();
KZS_OBJECT* EnemyEffectBlock();
// Node n of a model tree in tree order (0 the root, then a node's children before its next
// sibling), or null when the tree has fewer nodes.
KZS_OBJECT* EnemyTreeNode(KZS_OBJECT* root, s32 n);
// A break-up list gathered into out (room for n + 1): the models that are there, in order, and
// the closing null.
void EnemyPartsGather(KZS_CHUNK_MODEL** out, KZS_CHUNK_MODEL* const* models, s32 n);
// A break-up list of up to five parts and its closing null.
struct EnemyPartList {
    KZS_CHUNK_MODEL* parts[6] = {};
};
// The listed models gathered into a break-up list (EnemyPartsGather).
template <s32 N> EnemyPartList EnemyPartsListed(KZS_CHUNK_MODEL* const (&models)[N]) {
    static_assert(N >= 1 && N <= 5, "a break-up lists one to five parts");
    EnemyPartList list;
    EnemyPartsGather(list.parts, models, N);
    return list;
}
