// The golem boss (stage 64, "boss_golem") and the pieces that its variant golem E (stage 67,
// src/BossGolemE/) shares with it.
//
// The golem stands on the central floor of a round arena and never walks: it turns on the spot,
// strikes the twelve platforms of the ring (o_golem_ashiba) with its hands, stomps with rings
// from its head when the player is behind it, and is beaten by strikes on the weak point of its
// crown, each of which throws the player back onto an intact platform. Its state lives in
// GolemWork (GolemWorkPtr, also the `extra` of its BossWork). The frame step (GolemExec) runs the
// camera director (golem_camera.cpp), the state routine of `state` (decisions in golem.cpp,
// attacks, weak point and defeat in golem_attack.cpp), the hop, and the motion controller.
//
// Angles are 16-bit units; a bearing b(x, z) = 0x4000 - atan2(z, x) in angle units, the golem's
// facing uses the same convention. "Player" is player 1 (PlayerData1Tbl[0]).
#pragma once
#include <cstddef>
#include <initializer_list>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct MotionEntry;

struct GolemWork {
    s32 quickMode; // 1 for golem E: a raised player is attacked at once, raised at 180, patience halved
    s32 state;
    s32 nextState; // -1 none
    s32 phase;
    s32 stateFrames;
    f32 health; // the gauge watches this
    f32 maxHealth;
    f32 lowHealth; // at or below: aim at the player's platform, two-handed blow
    s32 hitCount;  // golem E's counted body hits
    s32 camState, camNext, camPrev;
    KZS_VECTOR camOffset;
    s32 camYaw;
    s32 turnMode; // 0 face the player, 1-3 face targetYaw, 4 no turn
    s32 camFrames;
    s32 phaseFrames;
    s32 holdMotion; // 1: the motion is frozen this frame
    s32 launching;  // 1 while the player flies after a weak-point strike
    s32 flash, flashFrames;
    s32 launchFrame, launchFrames, launchApex;
    KZS_VECTOR launchVelocity;
    s32 yaw;
    s32 targetYaw;
    s32 targetPlatform;
    s32 rightCount, leftCount; // platform counts when a one-hand series began
    s32 debrisCount;
    f32 bob, bobSpeed;
    f32 camHeightTarget, camHeight;
    void* pieceSlots[9]; // land slots of the body pieces
    s32 camFlag;
    KZS_VECTOR crownPoint;
    s32 lowestCount;
    s32 bothCount;
    s32 idleFrames;
    s32 patience;
    s32 raisedFrames;
};
static_assert(offsetof(GolemWork, health) == 20 && offsetof(GolemWork, camOffset) == 48);
static_assert(offsetof(GolemWork, launchVelocity) == 104 && offsetof(GolemWork, pieceSlots) == 156);
static_assert(sizeof(GolemWork) == 228);

enum GolemState : s32 {
    GOLEM_INTRO = 0,
    GOLEM_IDLE = 1,
    GOLEM_FACE = 2,
    GOLEM_TURN_RIGHT = 3,
    GOLEM_TURN_LEFT = 4,
    GOLEM_RIGHT_SERIES = 5,
    GOLEM_LEFT_SERIES = 6,
    GOLEM_STOMP_LEFT = 7,
    GOLEM_STOMP_RIGHT = 8,
    GOLEM_BOTH_HANDS = 9,
    GOLEM_DEFEAT = 10,
};

// Motion entries of the golem's table (the series chain from one listed entry to the next).
enum : s32 {
    GOLEM_MOT_INTRO = 0,
    GOLEM_MOT_IDLE = 1,
    GOLEM_MOT_COLLAPSE = 63,
    GOLEM_MOTION_COUNT = 64,
};

extern GolemWork* GolemWorkPtr;
extern Task* GolemTask;
extern f32 GolemArenaRadius;
// Points and angles the golem's drawing captures (crown, hands), read by the attacks.
extern KZS_VECTOR CrownPoint, LeftHandPoint, RightHandPoint;
extern KZS_ANGLE CrownAngles[3], LeftHandAngles[3], RightHandAngles[3];
// World matrix of the head piece this frame (the weak point and head rings hang from it).
extern KZS_MATRIX GolemHeadMatrix;
// Hand offsets the hand colliders set for the drawing's hand points.
extern KZS_VECTOR GolemRightHandOffset, GolemLeftHandOffset;

// The crown collider's record (in its 64-byte slot): ring sizes, scale, phase and jitters.
struct CrownRingState {
    f32 base[2];
    f32 scale;
    s32 phase;
    f32 jitter[6];
};
static_assert(sizeof(CrownRingState) <= 64);
CrownRingState* CrownRingOf(const Task* crown);

// ---- Stage module (golem_stage.cpp) ----
void GolemStageInit();
void GolemStageFree();
void GolemStageStart(Task* task);
void GolemArenaLimit(Task* task);
// The hall's tint at a frame of the clock: white, its alpha rising over 5 frames and fading over
// 55 in a cycle of 60.
u32 GolemHallTint(s32 frame);
void GolemBgDisplay(Task* task);
void GolemMotionRegister();
void GolemMotionUnregister();
// The stage's creation routines (golem or golem E) that GolemStageStart calls.
struct GolemStageKind {
    Task* (*create)(const KZS_VECTOR* position);
    f32 liftHeight;
    f32 liftUpper;
    u32 bgFlowFlags; // draw-control bits of the background's flowing model (golem E: none)
    u8 platformsOneList; // both platform parities draw with the even one's texture list (golem E)
};
extern const GolemStageKind* GolemStageCurrent;

// ---- Body and decisions (golem.cpp) ----
Task* GolemCreate(const KZS_VECTOR* position);
// What both golems' creations share: first the task "BossGolemExec" with its models, BossWork and
// GolemWork (when they cannot be had GolemWorkPtr stays null, the task frees itself and null is
// returned); last,
// after the variant's own children, the motion, place, player 1's start, the nine pieces, the
// record's start values, the camera director, the gauge and the title card.
Task* GolemBodyBegin(TaskRoutine exec, TaskRoutine dest, const struct GolemModelNames& names, bool e);
// A golem whose parts could not all be made: released on its next step (its destructor frees
// what it has), and null for the caller.
Task* GolemGiveUp(Task* task);
void GolemBodyEnd(Task* task, const KZS_VECTOR* position, Task* (*pieceCreate)(Task*, s32), f32 health, s32 quick);
void GolemExec(Task* task);
void GolemDestroy(Task* task);
void GolemHealthCheck(Task* task);
// An attack over: the idle count restarts, the next state is idle and the idle motion blends in.
void GolemBackToIdle(Task* task);
// The frame step shared with golem E: camera, state change, state routine, hop, patience.
// Returns false when the golem has no work.
bool GolemFrameStart(Task* task, void (*const* states)(Task*));
void GolemFrameEnd(Task* task);
void GolemIntro(Task* task);
void GolemIdle(Task* task);
void GolemFace(Task* task);
void GolemTurnRight(Task* task);
void GolemTurnLeft(Task* task);
s32 GolemPatience();
bool GolemAttackReady();
s32 GolemPlayerNear();
s32 GolemPlayerInner();
s32 GolemPlayerLow();
s32 GolemPlayerAngle();
s32 GolemPlayerSide();
s32 GolemPlayerPlatform();
s32 GolemBearing(f32 x, f32 z);
void GolemSelectTarget(s32 side);
s32 GolemReachYaw(s32 platform, s32 side);
void GolemSetTurn(s32 mode);
void GolemTurnStep();
void GolemHop();
// The golem's motion controller, or null.
struct MotionCtrl* GolemMotion(const Task* task);
// The current motion entry (-1 without a controller).
s32 GolemMotionEntry(const Task* task);
f32 GolemMotionFrame(const Task* task);
bool GolemMotionEnded(const Task* task);
// Blends to entry n when the table has it (out of range: logged once, the motion stays).
void GolemMotionBlend(Task* task, s32 n, s32 frames = -1);
void GolemMotionSet(Task* task, s32 n);
// Whether a motion entry is one of a list.
bool GolemMotionIn(s32 entry, std::initializer_list<s32> list);
// The motions in which a hand (right or left) strikes, the stomps' rising motions and the
// rumbling ones after them: the hand colliders of both golems are live in these (each within
// frame windows of its own).
bool GolemHandStrikeMotion(bool right, s32 entry);
bool GolemStompRiseMotion(s32 entry);
bool GolemStompRumbleMotion(s32 entry);
// Motion of a role for a platform count (3 uses the set of 2).
s32 GolemMotionOf(s32 base0, s32 base1, s32 base2, s32 count);
// The owned sound of the golem: SeStart then SeSetVolume.
void GolemSound(Task* task, s32 id, s32 volume);
// The head matrix when no model draws it: the golem's place turned by its yaw, head node 175 up.
void GolemHeadFallback(Task* task);

// ---- Attacks, weak point and defeat (golem_attack.cpp) ----
void GolemRightSeries(Task* task);
void GolemLeftSeries(Task* task);
void GolemStompLeft(Task* task);
void GolemStompRight(Task* task);
void GolemBothHands(Task* task);
void GolemDefeat(Task* task);
void RightHandExec(Task* task);
void LeftHandExec(Task* task);
void CrownColliderExec(Task* task);
void WeakPointExec(Task* task);
void LandingPoint(KZS_VECTOR* out);
void LaunchSolve(Task* weakPoint, KZS_VECTOR* velocity);
// The platform hit rule of the running golem (golem: AshibaHit, golem E: AshibaHitE).
extern void (*GolemPlatformHit)(s32 platform);
// The shock ring of the running golem (golem E: its own models).
extern Task* (*GolemShockRing)(Task* golem, s32 count);

// ---- Camera director (golem_camera.cpp) ----
void CameraInit(Task* golem);
void CameraStep(Task* golem);

// ---- Drawing, body pieces and debris (golem_draw.cpp) ----
// The data-module exports a golem draws and builds its body from (null when missing: nothing is
// drawn, the logic runs).
struct GolemModelNames {
    const char* body;
    const char* bodyTex;
    const char* head;
    const char* rhand;
    const char* lhand;
    const char* pieces;         // the nine collision models of the body pieces
    const char* correspondence; // the nine nodes they follow
    const char* debris;
    const char* debrisTex;
    const char* motions;
};
struct GolemModelSet {
    KZS_OBJECT* body;
    struct KZS_TEXTURE_LIST* bodyTex;
    KZS_OBJECT* head;
    KZS_OBJECT* rhand;
    KZS_OBJECT* lhand;
    KZS_OBJECT** pieces;
    KZS_OBJECT** correspondence;
    struct KZS_CHUNK_MODEL* debris;
    struct KZS_TEXTURE_LIST* debrisTex;
    struct KZS_CHUNK_MODEL* ring; // "object_stand0_effectring1_effectring1"
    struct KZS_TEXTURE_LIST* ringTex;
    MotionEntry* motions;
};
extern GolemModelSet GolemModels;
extern const GolemModelNames GolemNames;
void GolemModelsLoad(const GolemModelNames& names);
// The nine body pieces: the piece tasks and their matrices of this and the previous frame.
enum { GOLEM_PIECES = 9 };
extern Task* GolemPieceTasks[GOLEM_PIECES];
extern KZS_MATRIX GolemPieceMatrix[GOLEM_PIECES][2];
// Without a body model: each piece at the golem's place turned by its yaw and raised to its rest
// height (150, 280, 200, 200, 230, 200, 200, 230, 60).
void GolemPiecesFallback(Task* golem);
// Moves a piece's land slot to the matrix and fills its carry record (distance: the near reach)
// from its movement since the previous frame. kept is the piece's own pair of matrices ([0] this
// frame's, [1] the previous frame's), shifted on here; a pair that is all zero has not been
// placed yet, and its first placement counts as no movement.
void PieceUpdate(Task* piece, KZS_OBJECT* slot, KZS_MATRIX kept[2], const KZS_MATRIX* world, f32 distance);
// Golem E's piece at its node: PieceUpdate, and the piece's data1 takes the node's position and
// rotation.
void GolemEPieceUpdate(Task* piece, KZS_OBJECT* slot, KZS_MATRIX kept[2], const KZS_MATRIX* world,
                       f32 distance);
void GolemDisplay(Task* task);
s32 GolemNodeCallback(KZS_OBJECT* node);
Task* BodyPieceCreate(Task* golem, s32 index);
// A body piece's task under the golem (kind 33, its index in spare, freed by BodyPieceFree) with
// its land slot in the golem's table: a copy of the model at scale 1 and no turn, flag bits 0-1
// cleared, registered for the task with its collision word and sizeClass (no slot without the
// model or a free slot). Null when the task could not be made; needs GolemWorkPtr.
Task* GolemPieceTaskNew(Task* golem, s32 index, const KZS_OBJECT* model, u32 sizeClass);
// Piece index's collision model node of the loaded piece table, or null: a node the table may not
// lead to (DataChainNode) is refused with a line.
const KZS_OBJECT* GolemPieceNode(s32 index);
// A piece's destructor: its land slot removed and freed, its table entries cleared.
void BodyPieceFree(Task* task);
void DebrisEmit(s32 piece, Task* golem);
// One collision shape at the task's origin (form, attribute bits, state, sizes a and b) attached
// as the task's list of one with collision kind `kind`; ColliAttach's result.
s32 GolemShapeAttach(Task* t, u8 form, u32 attr, u8 state, f32 a, f32 b, s32 kind);
// A stone piece flying off the moving golem (ten records per debris task) or off a broken
// platform (up to 25 per platform).
struct GolemFlyingPiece {
    KZS_CHUNK_MODEL* model;
    KZS_TEXTURE_LIST* texList;
    s32 live;
    KZS_VECTOR pos;
    s32 ang[3];
    KZS_VECTOR scale;
    KZS_VECTOR vel;
    s32 spin[3];
    s32 age;
    s32 life;
    f32 fadeStart;
    s32 trail; // 1: a 10% chance of a dust puff each frame
};
static_assert(sizeof(GolemFlyingPiece) == 88);
// One frame of a live piece: it moves and turns (its spin slowing by 0.95), its speed is kept by
// drag (its fall gaining 0.08 first), it may throw a dust puff, it ages; once its life is reached
// or it is below the ground it dies (live 0) and false is returned.
bool GolemFlyingPieceStep(GolemFlyingPiece* p, f32 drag);
// A burst of seven pieces of one model thrown out from a point in random directions, flying,
// falling and fading as the debris does, as a child task of parent; each piece counts in the
// golem's debrisCount while it flies. The task frees itself when all are gone. Null when no task
// could be made.
Task* GolemPieceBurst(Task* parent, const KZS_VECTOR& at, KZS_CHUNK_MODEL* model, KZS_TEXTURE_LIST* texList,
                      s32 life);
void CrownRingDisplay(Task* task);

// ---- Effects (golem_common_sub.cpp, golem_head.cpp, ef_golem_explosion.cpp) ----
// The shock ring's wave model of the running golem.
struct GolemShockModelSet {
    struct KZS_CHUNK_MODEL* wave;
    struct KZS_TEXTURE_LIST* waveTex;
    KZS_OBJECT* ring; // the spinning ring object with its shape motion and motion
    struct KZS_MOTION* ringShape;
    struct KZS_MOTION* ringMotion;
    struct KZS_TEXTURE_LIST* ringTex;
};
extern GolemShockModelSet GolemShockModels;
// The wave model and list, and the ring's object, shape motion, motion and list ("E": golem E's).
void GolemShockModelsLoad(bool e);
Task* ShockRingCreate(Task* golem, s32 count);
Task* HeadRingCreate(Task* golem, s32 harmless);
Task* GolemExplosionCreate(const KZS_VECTOR* position, f32 start, f32 end, s32 frames);
void EffectGolemExplosionExec(Task* task);
