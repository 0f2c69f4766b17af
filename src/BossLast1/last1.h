// The first final boss (stage 65, "boss_last1"): a huge creature standing in the middle of a
// circular water arena. Its body stays at the arena centre and turns about y to follow player 1 on
// the ring; it bites, fires energy orbs, inhales the player along glide paths and rains roe
// bubbles; its one weak point on the back is struck six times.
//
// Files: last1_stage (module, arena rule, water), boss_l1 (body, phases, geometry helpers),
// bl1_objects (weak point, perch, watchers, defend effect), bl1_drawmotion (near/far posing and
// the body points), bl1_camera (camera director), bl1_glidepath (glide paths, tube effect,
// updraft), bl1_energy (energy orbs), bl1_ikura (roe bubbles, shared with the second final boss),
// bl1_eff_smoke (breath puffs, spark objects).
//
// Angles are 16-bit units; the arena geometry helpers measure about LastBoss1Centre with atan2
// taken as atan2(dx, dz).
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/utility.h"

struct Task;
struct CameraSlot;
struct CameraScreen;
struct TaskData1;
struct ColliHit;
struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_LIST;
struct MotionCtrl;
struct MotionEntry;
struct PathData;
struct SetObjList;

// ---- Phases (the action byte of the boss's TaskData1) ----
enum : u8 {
    L1_APPEAR = 1,
    L1_WALK_NEW = 2,    // request: walk with a fresh timer
    L1_WALK_RESUME = 3, // request: walk with the old timer
    L1_WALK = 4,
    L1_BITE = 6,
    L1_ENERGY = 7,
    L1_INHALE = 8,
    L1_BUBBLE = 9,
    L1_HURT = 10,
    L1_BUMP = 11,
    L1_DEFEAT = 12,
};

// ---- Motion table entries ----
enum : s32 {
    MTN_APPEAR = 0,
    MTN_STAND_L = 1,
    MTN_STAND_R = 2,
    MTN_WALKLL = 3,
    MTN_WALKLR = 4,
    MTN_WALKRR = 5,
    MTN_WALKRL = 6,
    MTN_ENERGY_L = 7,
    MTN_ENERGY_R = 8,
    MTN_GLIDE_L = 9,
    MTN_GLIDE_R = 10,
    MTN_ATTACK_L = 11,
    MTN_ATTACK_R = 12,
    MTN_IKURA_0 = 13,
    MTN_IKURA_1 = 14,
    MTN_IKURA_2 = 15,
    MTN_DAMAGE = 16,
    MTN_LTOR = 17,
    MTN_RTOL = 18,
    MTN_DEAD = 19,
    MTN_ENERGY_L0 = 20,
    MTN_ENERGY_R0 = 23,
    LAST1_MOTION_COUNT = 26,
};

// Status bits of the boss's TaskData1.
enum : u16 {
    L1_ST_HIT = 0x4,
    L1_ST_RIGHT = 0x100, // right stance
    L1_ST_HOLD = 0x200,  // distance factor frozen
};
// LastBoss1State flags.
enum : u8 {
    L1_FL_RIGHT = 0x1,
    L1_FL_NEGSIDE = 0x4, // player 1 on the negative side of the head
    L1_FL_HOLD = 0x8,    // turning or attacking, not walking
    L1_FL_CHANGED = 0x10,
};

// The boss's private block (BossWork extra, zeroed).
struct LastBoss1State {
    u8 phaseCopy;    // the phase, written at the start of every exec call
    u8 returnPhase;  // the phase left at the last change
    u8 side;         // walking side 0-3 (0 and 2 front sides)
    u8 code;         // attack code 0-7
    u8 patternIndex; // position in the current pattern row
    u8 flags;        // L1_FL_*
    s16 stunTimer;   // frames left of the bump pause
    s16 bumpTimer;   // frames until the next contact reaction
    u16 pad;
    Task* camera;
    Task* attackTask; // energy controller (phase 7) or bubble controller (phase 9)
    Task* glideChain;
    Task* weakPoint;
    Task* perch;
    KZS_OBJECT* bodyTree; // drawing copy of the model tree
    f32 distFactor;       // 0 near the centre .. 1 far
    f32 stepScale;
    KZS_VECTOR savedSpeed; // speed given to player 1 on the inhale path
};
static_assert(sizeof(LastBoss1State) == 56);
static_assert(offsetof(LastBoss1State, camera) == 12 && offsetof(LastBoss1State, distFactor) == 36);

// The work block in the boss task's 64-byte slot.
struct LastBoss1Work {
    s32 turnStep;      // heading change per walking frame
    s32 headAngle;     // angle of the head point about the centre
    s32 launchHeading; // heading player 1 is thrown in when the boss is hurt or dies
    s32 spare[13];
};
static_assert(sizeof(LastBoss1Work) == 64);

// One collision anchor row: the shape's centre follows a body point plus an offset.
struct LastBoss1ShapeAnchor {
    s32 anchor; // LastBoss1Points index, -1 none
    KZS_VECTOR offset;
    f32 radius; // the shape's reach (the bubbles keep outside it)
    KZS_VECTOR result;
};
enum : s32 { LAST1_SHAPES = 58, LAST1_POINTS = 32 };

extern Task* LastBoss1Task;
extern s32 LastBoss1StunRequest;
extern KZS_VECTOR LastBoss1Points[LAST1_POINTS];
extern const KZS_VECTOR LastBoss1Centre;
extern LastBoss1ShapeAnchor LastBoss1ShapeAnchors[LAST1_SHAPES];
extern const s8 LastBoss1PatternRows[6][4];
extern SetObjList LastBoss1Objects;
extern void* LastBoss1SetBlock;

// The boss's small models and motions from the data module (null when missing: not drawn),
// looked up by LastBoss1ExportsBind at the stage's init.
struct LastBoss1ExportSet {
    KZS_OBJECT* water;
    KZS_OBJECT* weakBase;
    KZS_OBJECT* weakGlow;
    KZS_MOTION* weakGlowMotion;
    KZS_OBJECT* ikuraFlash;
    KZS_OBJECT* spark[2];
};
extern LastBoss1ExportSet LastBoss1Exports;
void LastBoss1ExportsBind();
void LastBoss1ExportsClear();

// ---- Stage module (last1_stage.cpp) ----
void LastBoss1StageInit();
void LastBoss1StageFree();
void LastBoss1StageStart(Task* task);
void LastBoss1StageExec(Task* task);
void LastBoss1WaterDisplay(Task* task);
void LastBoss1ArenaKeep();
void LastBoss1TexturesLoad();
extern KZS_TEXTURE_LIST LastBoss1EffTex;   // "efftex_bosslast1"
extern KZS_TEXTURE_LIST LastBoss1Eff2Tex;  // "efftex2_bosslast1"
extern KZS_TEXTURE_LIST LastBoss1ModelTex; // "modeltex_bosslast1"
extern KZS_TEXTURE_LIST LastBoss1WaterTex; // "watertex_bosslast1"
extern KZS_TEXTURE_LIST LastBoss1TitleTex; // "titletex_bosslast1"
extern KZS_MOTION LastBoss1PlayerMotion;   // shared motion 202

// ---- Body (boss_l1.cpp) ----
Task* LastBoss1Create();
void LastBoss1Exec(Task* task);
void LastBoss1Display(Task* task);
void LastBoss1Destroy(Task* task);
void LastBoss1SetPhase(Task* task, s32 phase);
s32 LastBoss1PatternFirst(Task* task);
s32 LastBoss1PatternNext(Task* task);
s32 LastBoss1CodePhase(s32 code);
s32 LastBoss1PatternRow(f32 health); // (integer health) - 1 clamped to 0-5
s32 LastBoss1MoveSpeedSet(Task* task);
s32 LastBoss1ChooseSide(Task* task, u8* out, s32 first);
void LastBoss1Track(Task* task);
void LastBoss1Contact(Task* task);
s32 LastBoss1GuardBlocks(const ColliHit* hit, Task* task);
s32 LastBoss1HeadAngle();
s32 LastBoss1CodeSet(s32 code);
LastBoss1State* LastBoss1StateOf(const Task* task);
LastBoss1Work* LastBoss1WorkOf(const Task* task);
// The weak point's place (point 2) for tests and the small objects.
f32 LastBoss1CentreDist(const KZS_VECTOR* point, KZS_VECTOR* out);
void LastBoss1CentrePoint(const KZS_VECTOR* direction, KZS_VECTOR* out, f32 distance);
s32 LastBoss1Heading(const KZS_VECTOR* point);
s32 LastBoss1AngleDiff(const KZS_VECTOR* a, const KZS_VECTOR* b);
s32 LastBoss1AngleGap(const KZS_VECTOR* a, const KZS_VECTOR* b);
void LastBoss1RotateAboutCentre(const KZS_VECTOR* point, s32 angle, KZS_VECTOR* out);
// The boss matrix applied to the current matrix: translate, z x y turns, y + 0x4000, scale.
void LastBoss1ApplyMatrix(const TaskData1* d);
// Keeps player 1 on the water during the defeat (request 9, speed 0, height 2.0).
void LastBoss1HoldOnWater();

// ---- Body objects and defend effect (bl1_objects.cpp) ----
enum : u8 { L1_WEAK_ARMED = 0, L1_WEAK_STRUCK = 1 };
Task* LastBoss1WeakPointCreate(Task* boss, KZS_VECTOR* point);
void LastBoss1WeakPointExec(Task* task);
void LastBoss1WeakPointDisplay(Task* task);
void LastBoss1WeakPointReset(Task* weak);
Task* PerchCreate(Task* boss);
void PerchExec(Task* task);
Task* SplashWatchCreate(Task* boss, KZS_VECTOR* point, f32 offset);
void SplashWatchExec(Task* task);
Task* TailWatchCreate(Task* boss, KZS_VECTOR* base, KZS_VECTOR* watched);
void TailWatchExec(Task* task);
extern Task* DefendRingTask;
Task* BL1DefendCtlCreate(const KZS_VECTOR* position, const KZS_VECTOR* direction);
void BL1DefendCtlExec(Task* task);
void BL1DefendCtlFree(Task* task);
Task* BL1DefendCreate(const KZS_VECTOR* position, const KZS_VECTOR* direction);
void BL1DefendExec(Task* task);
void BL1DefendDisplay(Task* task);
Task* BL1DefendPikaCreate(const KZS_VECTOR* position);
void BL1DefendPikaExec(Task* task);
void BL1DefendPikaDisplay(Task* task);
// A camera-facing square sprite of the list at p (frame entry, half size; the frame cell pixels
// square about its middle), drawn additively with the fog off and the constant colour alpha:
// in the alpha channel alone, or with alphaEverywhere in all four (the sprite darkens as it
// fades); shared by the bosses' effects.
void LastBoss1SpriteDraw(KZS_TEXTURE_LIST* list, s32 frame, const KZS_VECTOR* p, f32 size, f32 alpha,
                         s16 cell = 32, bool alphaEverywhere = false);
// The faded draw of the boss's effects: draw-control bits 0x820 and texture-attribute bit 0x800
// on; LastBoss1FadeEnd gives both words back as they were.
using LastBoss1Fade = RenderWordsKept;
LastBoss1Fade LastBoss1FadeBegin();
void LastBoss1FadeEnd(const LastBoss1Fade& kept);

// ---- Body drawing (bl1_drawmotion.cpp) ----
struct LastBoss1FarPair {
    KZS_MOTION* nearMotion;
    KZS_MOTION* farMotion;
};
extern LastBoss1FarPair LastBoss1FarMotions[8];
extern KZS_OBJECT* LastBoss1Model; // the model tree (data module), or null
extern KZS_OBJECT* LastBoss1PointNodes[LAST1_POINTS];
extern s32 LastBoss1PointIndex[LAST1_POINTS];
extern KZS_MATRIX LastBoss1InverseView;
// Looks up the model, its far pairs and fills the point table's nodes (44-node preorder).
void LastBoss1ModelBind();
void LastBoss1MarkNodes(KZS_OBJECT* tree);
extern s32 LastBoss1NodeCounter;
KZS_OBJECT* BodyTreeCopy(const KZS_OBJECT* tree);
void BodyTreeFree(KZS_OBJECT* copy);
KZS_MOTION* LastBoss1FarMotion(const KZS_MOTION* motion);
void BodyTreePose(const KZS_MOTION* motion, f32 frame, KZS_OBJECT* out);
void BodyTreeBlend(const KZS_OBJECT* a, const KZS_OBJECT* b, KZS_OBJECT* out, f32 t);
// Poses drawTree (near and far blended by distFactor, the cross-fade too), draws it when drawn
// is set and walks it for the body points, which so follow the pose also when it is not drawn.
void LastBoss1DrawBody(const MotionCtrl* ctrl, f32 distFactor, KZS_OBJECT* drawTree, bool drawn);
void LastBoss1PointWalk(KZS_OBJECT* tree);

// ---- Camera director (bl1_camera.cpp) ----
struct LastBoss1CameraRec {
    u8 flags; // 1 fixed height, 4 follow, 8 far side (one frame)
    u8 prevRequest;
    u8* request; // the boss's phase byte
    u8 mode;
    u16 countdown;
    f32 height;
    const void* presets;
    KZS_VECTOR* point; // output (the boss's BossWork point)
    const KZS_VECTOR* base;
    KZS_VECTOR offset;
};
Task* LastBoss1CameraCreate(Task* boss, KZS_VECTOR* point, u8* request);
void LastBoss1CameraExec(Task* task);
LastBoss1CameraRec* LastBoss1CameraRecOf(const Task* director);
void LastBoss1CameraWalkA(Task* director);
void LastBoss1CameraWalkB(Task* director);
void LastBoss1CameraBubbleMotion(Task* director);
void LastBoss1CameraBubble(Task* director, s32 code);
void LastBoss1CameraDefeat(Task* director);

// ---- Boss-point camera (bl1_camera.cpp) ----
// A task that places the eye behind player 1 on the line from the reference point through him
// and aims between the two; it feeds screen 0's camera through a USER level of its own.
// The template the camera copies at set-up.
struct BossPointCamRec {
    KZS_VECTOR* point; // the reference point
    f32 distance;      // eye distance behind the player
    f32 height;        // added to the eye's height
    s32 adjust;        // the camera system's adjust for the level
    u8 control[2];     // camera collision on / off, the stand-still look camera allowed
    u8 pad[2];
    f32 look;       // 0 look at the reference point, 1 at the player
    f32 unused[6];  // 30, then zeros: not read
};
static_assert(sizeof(BossPointCamRec) == 48);
// The work of the USER level's slot.
struct BossPointCamWork {
    s32 player;             // followed player
    KZS_VECTOR lookOffset;  // reference point - player, kept while they are apart
    KZS_VECTOR lookAt;      // this frame's look-at point
    const KZS_VECTOR* eye;  // the camera task's position; null once the task is gone
    BossPointCamRec rec;
    f32 d, h, b;            // current distance, height add, look factor
    f32 dGoal, hGoal, bGoal;
};
static_assert(sizeof(BossPointCamWork) == 104);
extern BossPointCamRec BossPointCamRecord;
extern Task* BossPointCamTask;
extern CameraSlot* BossPointCamSlot;
extern BossPointCamWork* BossPointCamWorkPtr;
// The camera task "BL2BossPointCameraExec", made only while none exists (the existing one is
// returned); null when it cannot be made.
Task* BossPointCamCreate();
s32 BossPointCamSetup(Task* task);
void BL2BossPointCameraExec(Task* task);
void BossPointCamFree(Task* task);
void BossPointCamPublish(CameraScreen* screen, CameraSlot* slot);
// New goals the camera's height add, distance and look factor ease toward (a tenth a frame).
void BossPointCamGoals(f32 height, f32 distance, f32 look);
// The work while its USER level still runs the camera's routine on screen 0, else null.
BossPointCamWork* BossPointCamLive();

// ---- Glide paths, tube effect, updraft (bl1_glidepath.cpp) ----
extern PathData LastBoss1InhaleL, LastBoss1InhaleR, LastBoss1Top[4];
extern PathData* LastBoss1InhaleListL[1];
extern PathData* LastBoss1InhaleListR[1];
extern PathData* LastBoss1TopList[4];
extern Task* GlideChainFirst;
extern PathData* GlidePathFirst;
extern Task* UpdraftTask;
// Fills the segment lengths and direction angles of form-1 points from their positions; returns
// the total length.
struct PathPoint1;
f32 GlidePathPointsFill(PathPoint1* points, s32 count);
PathData* GlidePathCopy(const PathData* path);
void GlidePathTurn(PathData* copy, s32 angle);
Task* GlideChainCreate(PathData** list, s32 count, s32 angle);
void GlideChainFree(Task* task);
Task* TubeEmitterCreate(Task* chain, PathData* copy);
void TubeEmitterExec(Task* task);
Task* TubeParticleCreate(Task* emitter, s32 count, void* points);
void TubeParticleExec(Task* task);
void TubeParticleDisplay(Task* task);
Task* UpdraftCreate(Task* boss);
void UpdraftExec(Task* task);
enum : u8 { UPDRAFT_RISE = 0, UPDRAFT_HOLD = 1, UPDRAFT_END = 2, UPDRAFT_BURST = 3, UPDRAFT_SPENT = 4 };

// ---- Energy orbs (bl1_energy.cpp) ----
struct EnergyParams {
    u8 count;
    s8 side;
    u8 variant;
    KZS_VECTOR* origin;
    KZS_VECTOR* target;
    f32 startSpeed;
    const void* watched;
    f32 waitA, waitB;
};
struct EnergyRow {
    s16 motionWord;
    s16 unused;
    f32 launchSpeed;
    f32 orbitSpeed;
};
extern const EnergyRow EnergyRows[3];
Task* EnergyCtlCreate(Task* owner, const EnergyParams* params, s16* outMotionWord);
void EnergyCtlExec(Task* task);
void EnergyCharge(Task* ctl);
void EnergyRelease(Task* firstChild);
s32 EnergyShotsLeft(const Task* ctl);
Task* EnergyShotCreate(Task* ctl, s32 side, s32 variant);
void EnergyShotExec(Task* task);
void EnergyShotDisplay(Task* task);
void EnergyShotHit(Task* orb);
s32 EnergyOrbitStep(const KZS_VECTOR* orb, f32 speed);

// ---- Roe bubbles (bl1_ikura.cpp) ----
// The per-boss numbers of a roe rain (the second final boss has its own).
struct RoeRing {
    f32 inner, outer, height, share;
};
struct RoeKind {
    s16 total;
    s32 fanSpan;       // angle spread of one fan
    const RoeRing* rings;
};
extern const RoeRing RoeRingsNormal[4];
extern const RoeRing RoeRingsFinal[4];
extern Task* RoeSlots[128];
Task* RoeRainCreate(Task* boss, s32 anchorCount, s32 final, LastBoss1ShapeAnchor* anchors);
void RoeRainExec(Task* task);
s32 RoeRainDone(Task* controller);
Task* RoeDropCreate(Task* controller, const KZS_VECTOR* position, s32 sector, s32 slot);
void RoeDropExec(Task* task);
void RoeDropDisplay(Task* task);
void RoeBubbleBurst(Task* drop);
// What a bubble flash draws: its model (null: nothing, after the lookup's one line) and the
// texture list of the model and of its sub-flash sprites (frame 7).
struct RoeFlashLook {
    KZS_OBJECT* (*model)();
    KZS_TEXTURE_LIST* texlist;
};
extern const RoeFlashLook RoeFlashLookLast1;
// A flash at a bubble (kind 0 short, 1 long) following it, with its fading sub-flash sprites.
void RoeFlashCreate(Task* drop, s32 kind, const RoeFlashLook* look = &RoeFlashLookLast1);
Task* RoeRandomDrop(Task* controller);
void RoePlayerSectors(u8* out);
s32 RoeSector(s32 angle);
f32 RoeFraction();
f32 RoeWobble(f32 scale, f32* step);
void UpdraftBuoy(f32* velocity, u16* bob, KZS_VECTOR* position);
void SegmentAngles(const KZS_VECTOR* v, s32* out);
Task* BL1IkuraSmokeCreate(Task* parent, const KZS_VECTOR* from, const KZS_VECTOR* to);
void BL1IkuraSmokeExec(Task* task);
void BL1IkuraSmokeDisplay(Task* task);
// A smoke segment (position, angles x and y, length in scale x, age in the timer word) drawn as
// an eight-vertex triangular tube along its length, additively: its newer end in colours[age],
// its older end in the next entry (the last one past the list's end); `turned` draws it a second
// time turned a quarter about x. Shared by both final bosses' roe smoke.
void RoeSmokeDraw(const TaskData1* d, const u32* colours, s32 count, s32 turned);
// The controller's record (work16 slot holds a pointer to it).
struct RoeRainRec {
    s16 total, remaining, anchorCount;
    s32 spinStep;
    LastBoss1ShapeAnchor* anchors;
    s32 final;
};
RoeRainRec* RoeRainRecOf(const Task* controller);

// ---- Breath puffs and spark objects (bl1_eff_smoke.cpp) ----
Task* BL1BreathCreate(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 reach, s32 kind);
void BL1BreathExec(Task* task);
void BL1BreathDisplay(Task* task);
Task* BreathPuffNarrow(const KZS_VECTOR* direction, const KZS_VECTOR* origin, f32 reach);
Task* BreathPuffWide(const KZS_VECTOR* direction, const KZS_VECTOR* origin, f32 reach);
void EneSparkCreate(Task* task);
void EneSparkDisplay(Task* task);
