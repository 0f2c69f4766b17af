// The second final boss (stage 66, "boss_last2"): the fight in space. The stage module builds the
// scene (black sky, a planet travelling with the camera, a red tint that grows as the fight drags
// on) and the star field that streams past the camera; the boss and the players' super forms
// come with their own files.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmath.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct TaskWork64;
struct PlayerWork;
struct MotionEntry;
struct ModelDeform;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

// ---- Stage module (last2_stage.cpp) ----
void LastBoss2StageInit();
void LastBoss2StageFree();
void LastBoss2StageStart(Task* task);
// The stage task's exec after the first frame: the background time factor.
void LastBoss2TimeStep(Task* task);
void LastBoss2BgDisplay(Task* task);
void LastBoss2RedOverlay(Task* task);
// 0 up to frame 7200, rising to 1 at frame 18000.
f32 LastBoss2TimeFactor(s32 frame);
// The factor the stage task keeps (0 without a stage task).
f32 LastBoss2TimeFactorOf(const Task* stageTask);

// ---- Boss body and phases (boss_l2.cpp) ----
// Phases (the boss's data1 action byte; its index byte is the phase's step, its timer the wait).
enum : u8 {
    L2_INTRO = 0,
    L2_IDLE = 1,   // waits for the players' manager to hand over
    L2_PAUSE = 2,
    L2_DOWN = 3,   // after a weak-point hit
    L2_ROE0 = 5,   // roe attack, launcher kinds 0, 1, 2
    L2_ROE1 = 6,
    L2_ROE2 = 7,
    L2_CANNON0 = 8, // cannon (type, count) (0, 1), (1, 1), (1, 2)
    L2_CANNON1 = 9,
    L2_CANNON2 = 10,
    L2_BOTH = 11,   // cannon (1, 2) with roe kind 2
    L2_REPEAT = 12, // the same, the launcher rebuilding, until the next hit
    L2_DEFEAT = 13,
};
// Status bits of the boss's data1.
enum : u16 { L2_ST_HIT = 0x4, L2_ST_ADJUST = 0x100 };
// Motion table entries.
enum : s32 { L2_MTN_INTRO = 0, L2_MTN_HOVER = 1, L2_MTN_DOWN = 2, L2_MTN_DEFEAT = 3, L2_MOTION_COUNT = 4 };
enum : s32 { L2_SHAPES = 34, L2_NODES = 27, L2_NODE_MATRICES = 5 };

// The boss's private block (BossWork extra, zeroed).
struct LastBoss2Extra {
    u8 phaseCopy;   // the phase, copied every frame
    u8 attackIndex; // position in the attack row; 255 = start of the row
    u8 lastActive;  // the active player of the last frame
    u8 pad;
    u16 pauseCounter;
    u16 pad2;
    u32 holding; // 1 while the boss holds its attacks
    Task* weakPoint;
    Task* launcher; // current roe launcher or null
    Task* cannon;   // current cannon group or null
};
static_assert(sizeof(LastBoss2Extra) == 24);

extern Task* LastBoss2Task;
// The attack rows by health level (a negative entry ends a row); the row index is (integer
// health) - 1 clamped to 0-5.
extern const s8 LastBoss2AttackRows[6][4];
// The world points of the tracked nodes (5, 6: cannon mounts; 18: the sound point) and the world
// matrices of the first five (the weak-point mounts refer to them), kept by the drawing's node
// hook, or from the node offsets alone while the boss model is missing.
extern KZS_VECTOR LastBoss2Nodes[L2_NODES];
extern KZS_MATRIX LastBoss2NodeMatrices[L2_NODE_MATRICES];
Task* LastBoss2Create();
void LastBoss2Exec(Task* task);
void LastBoss2Display(Task* task);
void LastBoss2Destroy(Task* task);
LastBoss2Extra* LastBoss2ExtraOf(const Task* task);
s32 LastBoss2NextPhase(Task* task);
s32 LastBoss2AttackRow(f32 health);
s32 LastBoss2Defeated();
void LastBoss2SetPhase(Task* task, s32 phase);
void LastBoss2Hold();
void LastBoss2Release();
s32 LastBoss2Holding();
// The motion table (data module "BossLast2MotionTable", else built-in entries without poses).
MotionEntry* LastBoss2Motions();
// Fills the node points and matrices from the boss's transform and the node offsets (while the
// boss model is missing; with it the drawing records them).
void LastBoss2NodesFromBody(const TaskData1* d);
// The boss model ("object_bosslast2"), or null.
extern KZS_OBJECT* LastBoss2Model;
// The drawing's per-node hook (bossl2_ikura.cpp): installed under the camera matrix before the
// body is drawn, it records the tracked nodes' world points and the first five world matrices.
void LastBoss2NodeHookBegin(KZS_OBJECT* model);
void LastBoss2NodeHookEnd();

// ---- Super forms (supertarvo.cpp) ----
enum : s8 { SUPER_TARVO_ID = 9, SUPER_DRAVIK_ID = 10 };
// The record of a super form: a hero-type record (so the hero-type effects read in bounds) with
// the form's own fields after it.
struct SuperTarvoWork {
    TarvoWork hero; // texList, modelFile and motionFile hold the form's files
    ModelDeform* aura;
    KZS_VECTOR bodyPrev; // the body point of the last frame
    s16 homingFrames;
    u8 flashCount; // 0-5, the switch pose's flash frame
    u8 effect;     // SUPER_EFF_*: the overlay effect chosen by the last effect draw
    u8 effectTex;  // the texture frame of that effect (the switch flash's 3 + c or 9 + c)
    u8 jetsAtNodes; // the last jets were drawn at the shoe matrices kept by the body draw
    u8 pad[2];
    u64 auraLit; // the aura materials that had alpha 0xFF as loaded (SuperAuraMaterialsLit)
};
static_assert(offsetof(SuperTarvoWork, aura) == sizeof(TarvoWork));
enum : s32 { SUPER_MOTION_COUNT = 117 };
extern const PlayerMotionEntry* const SuperTarvoMotionTable;
void SuperTarvoCreate(s32 player);
void SuperRivalCreate(s32 player);
void SuperTarvoExec(Task* task);
void SuperTarvoDisplay(Task* task);
void SuperTarvoEffectDisplay(Task* task);
// The aura's material colour at a game frame: 0 (no aura) up to frame 14470, then the level
// (frame - 14400) x 255 / 18000 + 128 in all four bytes, white once that passes 255.
u32 SuperAuraColour(s32 frame);
// The aura's diffuse materials (the coloured material chunks of its node tree's polygon lists, in
// tree and list order; the first 64 count): the mask of those whose colour has alpha 0xFF, taken
// once as the model is loaded, and the setting of their colour words to a level.
u64 SuperAuraMaterialsLit(const KZS_OBJECT* tree);
void SuperAuraMaterialsSet(KZS_OBJECT* tree, u64 lit, u32 colour);
// The form's overlay effect for a frame: the rival's jets in motions 8 to 10, the switch flash in
// motion 100, otherwise the dash model while dashing (its extra parts in motions 90 to 97), else
// the aura once it has a colour and the stage is not lost.
enum : u8 { SUPER_EFF_NONE, SUPER_EFF_JETS, SUPER_EFF_FLASH, SUPER_EFF_DASH, SUPER_EFF_AURA };
u8 SuperEffectPick(s8 charId, s32 motion, bool dashing, bool lost, s32 frame);
void SuperTarvoDestroy(Task* task);
// The action step (damage, requests, the action rules).
void SuperTarvoAction(TaskData1* d, TaskWork64* w, SuperTarvoWork* sw);
void SuperTarvoFlyStep(TaskData1* d, TaskWork64* w, PlayerWork* pw);
void SuperTarvoGlideStep(TaskData1* d, TaskWork64* w, PlayerWork* pw);
// Aims the player at the weak point: 1 when locked (the weak point exists, is not hit and is
// within 200), with the velocity set toward it at 10.
s32 SuperTarvoHomingLock(TaskData1* d, PlayerWork* pw);

// ---- Players' manager (supertarvo_manager.cpp) ----
enum : u8 { L2PL_PLAY = 0, L2PL_FADE_OUT = 1, L2PL_FADE_IN = 2, L2PL_WAIT = 3, L2PL_OUT = 4 };
struct LastBoss2PlayersRec {
    u8 active;        // 0 super hero, 1 super rival
    u8 state;         // L2PL_*
    u8 outCount[2];   // per player, how often it was switched out (up to 127)
    u8 switchRequest; // set by the boss's down phase: the next switch refills the rings
    u8 hits;          // switches made with a request
    u8 hintStep;      // timed hints given
    u8 pad;
    u16 stateFrames;
    u16 drainFrames; // frames since the last ring drain
    s16 pool;        // the shared ring supply
    s16 voiceWait;
};
static_assert(sizeof(LastBoss2PlayersRec) == 16);
extern LastBoss2PlayersRec* LastBoss2Players;
Task* LastBoss2PlayersCreate();
void LastBoss2GamePlayersManagerExecutor(Task* task);
void LastBoss2PlayersSwitchStart();
void LastBoss2PlayersToStart();
s32 LastBoss2VoicesFree();
// The active player (0 without a manager) and whether a hand-over runs (states 1-3).
s32 LastBoss2Active();
s32 LastBoss2Switching();

// ---- Weak point, particles and warning (bossl2_weak.cpp) ----
enum : u8 { L2W_HIDDEN0 = 0, L2W_OPENING = 1, L2W_OPEN = 2, L2W_CLOSING = 3, L2W_HIDDEN = 4, L2W_HIT = 5 };
struct WeakMount {
    s8 node; // 0-4: one of LastBoss2NodeMatrices
    s32 ang[3];
    KZS_VECTOR offset;
};
extern const WeakMount WeakMounts[2][8];
struct WeakPointRec {
    u8 side, mount, nextSide, nextMount; // 255: none
    s32 wobble[3];
    f32 amplitude;
    KZS_VECTOR world;
    f32 glow; // -1 dark, 0 open
    u8 near; // the active player was within 300 last frame
};
Task* WeakPointCreate(Task* boss, s32 side);
WeakPointRec* WeakPointRecOf(const Task* weak);
void WeakPointOpen(Task* weak, s32 side);
void WeakPointClose(Task* weak);
void WeakPointReset(Task* weak);
// A mount index of the side: any of the 8, or one of the 7 others than `current` (0-7).
s32 WeakMountPick(s32 current);
Task* WeakHitBurst(const KZS_VECTOR* position);
Task* BossDefeatBurst(Task* boss);
void BossDefeatSpark(Task* boss);
Task* WarningCreate(Task* boss);
void WarningExec(Task* task);
// The warning object's scales (x, y = z) and sound volume (-1: none) for a clock reading.
void WarningLevels(s32 minutes, s32 seconds, f32* xScale, f32* yzScale, s32* volume);
void BL2WeakPtclExec(Task* task);

// ---- Roe launcher and bubbles (bossl2_ikura.cpp) ----
enum : u8 { L2R_BUILD = 0, L2R_READY = 1, L2R_FIRE = 2, L2R_DONE = 4, L2R_REBUILD = 8 };
enum : u8 { L2B_GATHER = 0, L2B_HOVER = 1, L2B_LAUNCH = 2, L2B_FLIGHT = 3 };
extern const s16 RoeLauncherCounts[3];
Task* RoeLauncherCreate(Task* boss, s32 kind);
void RoeLauncherExec(Task* task);
s32 RoeLauncherDone(Task* launcher);
// Home point of bubble j (1..m) of row k (1..n) of a shell of n rows and m bubbles a row.
void RoeShellPoint(s32 n, s32 m, s32 k, s32 j, s32 active, KZS_VECTOR* out);
Task* RoeBubbleCreate(Task* launcher, const KZS_VECTOR* home, s32 slot);
void RoeBubbleExec(Task* task);
void RoeBubbleDisplay(Task* task);
Task* BL2IkuraSmokeCreate(const KZS_VECTOR* from, const KZS_VECTOR* to);
void BL2IkuraSmokeExec(Task* task);
// A bubble's flash draws the fight's flash model in "efftex_bosslast2".
struct RoeFlashLook;
extern const RoeFlashLook RoeFlashLookLast2;

// ---- Cannon beams (bossl2_cannon.cpp) ----
struct CannonOrder {
    u8 type;  // 0 extend, hold, retract and repeat; 1 extend and sweep
    u8 count; // 1 or 2 beams
    const KZS_VECTOR* mount1;
    const KZS_VECTOR* mount2;
    Task* weakPoint;
};
enum : u8 { L2C_EXTEND = 0, L2C_HOLD = 1, L2C_SWEEP = 2, L2C_RETRACT = 3, L2C_WAIT = 4 };
enum : u16 { L2C_ST_STOP = 0x100, L2C_ST_DONE = 0x200 };
constexpr f32 CANNON_SEGMENT = 78.5f;
constexpr f32 CANNON_LENGTH = 1570.0f;
extern const u8 CannonMountChoice[2][8];
Task* CannonGroupCreate(Task* boss, const CannonOrder* order);
void CannonStop(Task* group);
s32 CannonFinished(Task* group);
Task* CannonBeamCreate(Task* group, s32 type, const KZS_VECTOR* mount, const KZS_VECTOR* weakPos);
void CannonBeamExec(Task* task);
void CannonBeamDisplay(Task* task);
// The aim point of a beam: reference from the weak point, distance rule, slope rule.
void CannonAim(const KZS_VECTOR* weakPos, const KZS_VECTOR* player, const KZS_VECTOR* mount, s32 active,
               KZS_VECTOR* out);

// ---- Star field and shared helpers (ef_b2_hosi.cpp) ----
// The field is a cloud of the floating-lights kind (its record HosiWork: 600 points in one group,
// kept by HosiTask), centred 500 in front of screen 0's camera.
enum : s32 { LAST2_STARS = 600 };
constexpr f32 LAST2_STAR_RADIUS = 500.0f;
extern Task* HosiTask;
extern KZS_TEXTURE_LIST LastBoss2ModelTex; // "modeltex_bosslast2"
extern KZS_TEXTURE_LIST LastBoss2EffTex;   // "efftex_bosslast2"
extern KZS_TEXTURE_LIST LastBoss2Eff2Tex;  // "efftex2_bosslast1"
extern KZS_TEXTURE_LIST LastBoss2TitleTex; // "titletex_bosslast2"
// The star field's named list ("hikari"), for the binding of the stage's tables.
extern KZS_TEXTURE_LIST* LastBoss2HosiTextureLists[];
// The star field (once: nothing when HosiTask exists or an allocation fails).
Task* LastBoss2HosiCreate();
void LastBoss2HosiExec(Task* task);
void LastBoss2HosiDisplay(Task* task);
// The point 500 in front of screen s's camera (the origin without one).
void CameraPointAhead(KZS_VECTOR* out, s32 s);
void LastBoss2TexturesLoad();
void LastBoss2TexturesRelease();
// The active player's velocity: v scaled to speed, or (without v) thrown back toward its own end
// of the arena.
void LastBoss2PushPlayer(const KZS_VECTOR* v, f32 speed);
// The boss-point camera of the intro (0), the down (1) and the defeat (2) shot.
void LastBoss2Camera(s32 index, f32 value);
void LastBoss2CameraAdjust();
void LastBoss2CameraStart(KZS_VECTOR* point);
// The hand-over shot behind the incoming form (its camera level, -1 when none was pushed), and
// the boss-point camera turned to follow the active form.
s32 LastBoss2CameraHandOver(f32 value);
void LastBoss2CameraFollowActive();
// dst = src mirrored in z, kept at least 100 off the middle on the player's own side.
void LastBoss2WeakPointPos(const KZS_VECTOR* src, KZS_VECTOR* dst, s32 player);
s32 AimPitch(const Task* task, const KZS_VECTOR* point);
