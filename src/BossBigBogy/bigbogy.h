// The ghost boss of stage 63 ("boss_bigbogy"): a big floating ghost that circles a round arena
// (centre (200, 0), floor -40, ring radius 200) and cannot be hurt while big. A minion ghost
// carries the arena's sand-glass; when the player destroys the minion the sand-glass drops, and
// once it runs the doors open, light floods in and the boss shrinks into a shadow on the floor
// that the player grabs, throws and then strikes. Four strikes end the fight.
//
// Boss data1: action = state 0-12, index = sub-step, timer, angles, position, scale (the shadow
// size in states 10-12 is scale x). BossWork: user0's second byte = bowls still to throw;
// moveWork = the movement work (its owner words hold the fields of BogyMove below); extra =
// BogyWork; point = the marker point; health 4.0.
#pragma once
#include "src/BossCommon/boss_shadow.h"
#include <cstddef>
#include <tuple>

#include "src/BossCommon/boss.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/move.h"

struct Task;
struct TaskData1;
struct SetObjList;
struct MotionEntry;

// ---- Arena ----
struct BogyArena {
    f32 x, floor, z, radius;
};
extern const BogyArena BogyArenaRecord; // (200, -40, 0, 200)
constexpr f32 BOGY_CENTRE_X = 200.0f;
constexpr f32 BOGY_CENTRE_Z = 0.0f;
constexpr f32 BOGY_FLOOR = -40.0f;
constexpr f32 BOGY_CLAMP = 260.0f;

enum : u8 {
    BOGY_APPEAR = 0,
    BOGY_CIRCLE = 1,
    BOGY_CHASE = 2,
    BOGY_GUARD = 3,
    BOGY_VOLLEY = 4,
    BOGY_TAUNT = 5,
    BOGY_BREATH = 6,
    BOGY_CLOSE = 7,
    BOGY_DROPPED = 8,
    BOGY_RECOVER = 9,
    BOGY_SHADOW = 10,
    BOGY_THROWN = 11,
    BOGY_DEATH = 12,
};

// Status bits of the boss's data1.
enum : u16 {
    BOGY_HIT_GUARD = 0x4,
    BOGY_REVERSED = 0x100,
    BOGY_SWAY_DIR = 0x200,
    BOGY_FADED = 0x400,
    BOGY_STEER = 0x800,
    BOGY_CHECKED = 0x2000,
};

// The boss's own fields of its movement work, kept in the work's owner words.
struct BogyMoveView {
    s32* pitchExtra;
    s32* heading;
    f32* fade;
    s32* phase; // three wobble phases
    f32* speedCap;
    f32* ringRadius;
    f32* shadowFrame;
    f32* homeX;
    f32* goalHeight;
    f32* homeZ;
    f32* drift; // three scale drifts
    f32* baseHeight;
};
BogyMoveView BogyMove(MoveWork* w);
// What a state step works on, fetched at its top in one call (`auto [d, w, mw, v, m] =
// BogyStateOf(t);`): the boss's data, its own work, its movement record with the boss's view of
// that record's owner words, and its motion.
struct BogyWork;
using BogyStateParts = std::tuple<TaskData1*, BogyWork*, MoveWork*, BogyMoveView, MotionCtrl*>;
BogyStateParts BogyStateOf(Task* task);

struct BogyPhaseRow {
    s8 chaseSeconds, bowls, waitSeconds, fleeMode;
    f32 fleeSpeed, circleSpeed;
};
static_assert(sizeof(BogyPhaseRow) == 12);
extern const BogyPhaseRow BogyPhaseTable[4];
// The row of a health (read by 1-4 only: below 1 gives row 1, above 4 row 4).
const BogyPhaseRow& BogyPhaseRowOf(s32 health);

// The boss's private work (zeroed at creation, freed with the BossWork).
struct BogyWork {
    u8 landGroup;  // 0 dark, 1 lit
    s8 moveMode;   // 0-5
    s8 attackKind; // next attack; in states 10 and 11 the flee sub-mode
    s8 savedStep;
    Task* carrier;
    Task* sandglass;
    Task* glow;
    Task* attack;
    Task* tail[2];
    Task* camera;
    Task* eyeRight;
    Task* eyeLeft;
    f32 ambient;
    KZS_VECTOR circle[8];
    BossShadow shadow; // the shadow's render target and projector
};

// Node points captured while the boss model is drawn.
extern KZS_VECTOR BogyMouthPoint, BogyEyeLeftPoint, BogyEyeRightPoint, BogyHandPointA, BogyHandPointB;
extern Task* BogyTask;
struct KZS_TEXTURE_LIST;
// The arena's texture lists: the boss model's, the effects' (fire sprites) and the title's.
extern KZS_TEXTURE_LIST BogyModelTex, BogyEffectTex, BogyTitleTex;
extern SetObjList BigBogyObjects;
extern void* BigBogySetBlock;
// The boss's motion table (the data module's "BossBogyMotionTable" when it exports one).
extern MotionEntry* BogyMotionTable;

// ---- Module ----
void BigBogyStageInit();
void BigBogyStageFree();
void BigBogyStageStart(Task* task);
void BigBogyStageExec(Task* task);
void BigBogyArenaClamp();

// ---- Body ----
Task* BossBogyCreate(const KZS_VECTOR* position, KZS_ANGLE yAngle, const BogyArena* arena);
void BossBogyDestroy(Task* task);
void BossBogyExec(Task* task);
void BogySetState(Task* task, s32 state);
Task* BogyTaskGet();
s32 BogyStateGet();
s32 BogyHealthGet();
s32 BogyOrbitReversedGet();
Task* BogyColliCreate();
BogyWork* BogyWorkOf(const Task* task);
void BogyMoveStep(Task* task);
void BogyColliRefresh(Task* task);
void BogyEnterPhase(Task* task);
void BogyEnterChase(Task* task);
void BogyEnterVolley(Task* task);
s8& BogyBowls(Task* task);
f32 BogyPlayerCap(f32 factor);

// Movement helpers.
s32 BogyOrbitHeading(Task* task);
void BogyRingVelocity(Task* task, f32 cap);
void BogyHeadingVelocity(Task* task);
void BogyHover(Task* task, f32 a, f32 b);
void BogySetAccel(Task* task, f32 a);
void BogyTrackHeight(Task* task);
void BogyGoalLower(Task* task, f32 step);
void BogyWobble(Task* task);
void BogyWobbleDecay(Task* task, s32 step);
void BogyWobbleZero(Task* task);
s32 BogyPlayerInFront(Task* task, f32* distance);
s32 BogyTurnToPlayer(Task* task, s32 step, s32 limit);
s32 BogyTurnToHeading(Task* task, s32 step);
void BogySway(Task* task, s32 rollLimit, s32 swing, s32 rate);
void BogySwayGoal(Task* task, s32 rollLimit, s32 swing, s32 rate);
void BogyOrbitReverse(Task* task);
void BogyLandGroupSet(Task* task, s32 lit);
void BogyMarkerRefresh(Task* task);
f32 BogyScaleJitter(f32 value, f32* drift);
s32 BogyAngleFromCentre(Task* task, s32 current, s32 step);
s32 BogyPullToCentre(Task* task, f32 a);
s32 BogyPullToRing(Task* task, f32 a);
f32 BogyPlayerFlat(Task* task); // horizontal distance to player 0
// A state's count-down: true once the timer has run out, otherwise one frame off it.
bool BogyTimerOut(TaskData1* d);
f32 BogyFlat(const KZS_VECTOR& a, const KZS_VECTOR& b);
s32 BogyDir(const KZS_VECTOR& from, const KZS_VECTOR& to); // yaw of to - from
f32 BogyRandom();                                         // 0..1
f32 BogyHSpeed(const MoveWork* w);
void BogyHalveVelocity(MoveWork* w);
s32 BogyShapeCount();
void BogyShapesMode(Task* task, s32 from, s32 to, s32 mode);

// Arena geometry.
f32 ArenaOffset(const KZS_VECTOR& point, KZS_VECTOR* v);
KZS_VECTOR ArenaRingPoint(const KZS_VECTOR& v, f32 r);
KZS_VECTOR ArenaRingPointAt(s32 angle, f32 r);
KZS_VECTOR ArenaProjectRadius(const KZS_VECTOR& point, f32 r);
KZS_VECTOR ArenaSnapRing(const KZS_VECTOR& point);
s32 ArenaBearing(const KZS_VECTOR& point);
s32 ArenaRotatePoint(KZS_VECTOR* out, const KZS_VECTOR& point, s32 a);
s32 ArenaBearingGap(const KZS_VECTOR& p, const KZS_VECTOR& q);

// ---- States ----
void BogyStateRun(Task* task);
s32 BogyMinionCheck(Task* task);
s32 BogyAttackKind(s32 kind);
void BogyAttackDispatch(Task* task);
s32 HunterActionTest(Task* task);
s32 HunterAttackTest(Task* task);
s32 NearestPoint(s32 count, const KZS_VECTOR* points, const KZS_VECTOR& point);
s32 BogyFleeTarget(Task* task);
void BogyShadowState(Task* task);
void BogyThrownState(Task* task);
void BogyDeathState(Task* task);

// ---- Sand-glass and door ----
constexpr s32 BOGY_SANDGLASS_KEY = 0;
constexpr f32 BOGY_SANDGLASS_FRAMES = 1380.0f;
Task* BogySandglassCreate(Task* boss, Task* carrier);
s32 BogySandglassCarry(Task* sandglass, Task* carrier);
namespace bogy {
void DoorCreate(Task* task);
void DoorExec(Task* task);
void DoorDisplay(Task* task);
void DoorStateSet(Task* door, s32 state);
void DoorStateApply(Task* door);
Task* DoorSandglassGet(s32 key);
// A door sound's volume: base - slope x height / 200 truncated, height the camera's above the
// door, held within the volume byte's range.
s8 DoorVolume(f32 base, f32 slope, f32 height);
// The doors' model texture lists (one: "dz_ghostceilingdoor"), bound by the stage's texture table.
extern struct KZS_TEXTURE_LIST* DoorTextureLists[];
} // namespace bogy

// ---- Minion and carrier ----
Task* BogyCarrierCreate(Task* boss);
void BogyCarrierExec(Task* task);
Task* BogyMinion(const Task* carrier);
Task* BogyMinionSpawn(Task* carrier);
s32 BogyMinionPlayerCheck(Task* carrier);
s32 BogyCarrierSettled(Task* carrier);
void BogyMinionBounce(Task* carrier, TaskData1* minion, f32 kick, f32 gravity);
f32 BogyFleeThreshold(s32 health);

// ---- Cameras ----
struct BogyIntroDesc {
    u8 repeat;
    s16 hold;
    s16 closeUp;
    const KZS_VECTOR* target;
    s32 angle;
    f32 speed;
    s32 yaw;
    const KZS_VECTOR* centre;
    f32 startDistance, endDistance;
    s32 sweep;
};
struct BogyShotDesc {
    KZS_VECTOR startTarget, startPos, endTarget, endPos;
};
Task* BogyCameraIntroCreate(Task* boss, const BogyIntroDesc* desc);
Task* BogyCameraShotCreate(Task* boss, const BogyShotDesc* desc);
void BogyCameraShotEnd(Task* shot, s32 frames);
void BogyCameraFollow(const KZS_VECTOR* target, const KZS_VECTOR* position, s32 adjust);
void BogyCameraRelease(s32 adjust);
void BogyCirclePoints(const KZS_VECTOR& point, s32 count, KZS_VECTOR* out);
void BogyCameraRetire(BogyWork* w);

// ---- Fire ----
Task* FireBowlCreate(Task* boss, const KZS_VECTOR* hand);
void FireBowlThrow(Task* bowl);
void FireBowlDrop(Task* bowl);
Task* FireWallCreate(Task* parent, const KZS_VECTOR* point, s32 rings, f32 size);
Task* FireBreathCreate(Task* boss, const KZS_VECTOR* mouth);
Task* FireSparkCreate(Task* emitter, const KZS_VECTOR* target);
Task* FireBreathBCreate(const KZS_VECTOR* point, s32 angle);
void FireBurnPlayer(Task* fire);
s32 FireHitSphere(Task* fire, f32 radius);
s32 FireHitCylinder(Task* fire, f32 radius, f32 halfHeight);
void FireRumble();
s32 BogyBreathing();
void BogyFireBowlExec(Task* task);
void BogyFireWallExec(Task* task);
void BogyFireBreathBExec(Task* task);

// ---- Display ----
void BossBogyDisplay(Task* task);
void BogyShadowPass(Task* task);
// The projector of the shadow pass: 2500 above the boss looking down, or, on the pillar side
// (wall), 2500 out from the pillar in the boss's direction looking back in at its height.
void BogyShadowProject(Task* task, bool wall);
struct KZS_OBJECT;
struct KZS_MATRIX;
struct BogyGlowDesc {
    u8 minimum, maximum, restore;
    u16 period;
    KZS_OBJECT* target;
};
// A pulsing glow of the target's material byte; null for a second glow or a null target. A null
// description takes the default (64 to 100, restore 64, 180 frames, a node of the boss model).
Task* GlowCreate(Task* boss, const void* desc);
// Without the boss model the node points follow the body's pose from fixed offsets (the exec
// calls this; with the model the draw captures them from the model's nodes).
void BogyNodeRefresh(Task* task);
void GlowFree(Task* glow);
extern Task* BogyGlowTask;
// The model's nodes (preorder numbers) of the captured points, the eyes and the tails.
enum : s32 {
    BOGY_NODE_MOUTH = 2,
    BOGY_NODE_EYE_LEFT = 3,
    BOGY_NODE_EYE_RIGHT = 4,
    BOGY_NODE_HAND_A = 5,
    BOGY_NODE_HAND_B = 6,
    BOGY_NODE_TAIL_A = 7,
    BOGY_NODE_TAIL_B = 8,
};
// The node of a preorder number in the boss model, or null (no model or no such node).
KZS_OBJECT* BogyModelNode(s32 number);
// Node capture while the boss model is drawn: the inverse of the current (camera) matrix is kept
// and the capture installed as the library's node hook; each captured node's origin becomes its
// world point.
void BogyNodeCaptureBegin(Task* boss);
s32 BogyNodeCapture(KZS_OBJECT* node);
// An eye on its node (kind 0 left, 1 right): its angles are written into the node every step and
// the node's own angles given back when the eye ends. A null node leaves the model alone.
Task* BogyEyeCreate(Task* boss, u8 kind);
void BogyEyeReset(Task* eye);
// A tail: a child of the boss whose tail node's model draws a private copy of its vertex list,
// waved each step; null without the model, its node's model or memory.
Task* BogyTailCreate(Task* boss, KZS_OBJECT* model, KZS_OBJECT* tailNode);
// The matrix of the tail node under an identity matrix at the model's root; 0 when not in the tree.
s32 BogyTailFind(KZS_OBJECT* root, const KZS_OBJECT* tail, KZS_MATRIX* out);
void BogyTailWave(Task* tail);
void BogyTailFree(Task* tail);
