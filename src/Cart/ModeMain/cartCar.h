// The kart task "cartExecuter": its work record, creation and per-step driving.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct KartCreateArgs {
    s32 isPlayer;
    s32 kind; // kart kind 0-7
    s32 slot; // 0-5
    KZS_VECTOR pos;
    s32 ang[3];
};
static_assert(sizeof(KartCreateArgs) == 36);

// The private record of a kart task (fields in the order the race code expects).
struct KartWork {
    u8 prev[48]; // the kart's data1 at the start of the step
    s32 mode;
    void* modelNear;
    void* modelFar;
    void* texList;
    s32 hasWheels;
    KartCreateArgs args;
    s32 yawOffset;
    s32 pad; // player index of the driving pad; -1 for a CPU kart
    s32 onGround;
    s32 player;
    KZS_VECTOR vel;
    KZS_VECTOR localVel;
    KZS_VECTOR knock;
    s32 counter;
    s32 driftDir;
    KZS_VECTOR slide;
    s32 spin;
    s32 pathIndex;
    s32 rank;
    s32 lap;
    s32 lapMax;
    s32 lapBack;
    s32 wheelSpin;
    s32 boostRings;
    s32 boostTime;
    Task* limo;
    s32 bodyPitch, bodyYaw, bodyRoll, airPitch;
    s32 tilt2, tilt3;
    s32 invincible;
    u32 flags;
    s32 throttle;
    s32 brake;
    s32 aiTarget, aiLane, aiPrev, aiPrevLane;
    f32 aiSpeed;
    KZS_VECTOR lastGround;
    s32 aiHeading;
    s32 tunnel;
    s32 invincibleTime;
    s32 airTime;
    s32 wallVoiceWait;
    s32 respawnTime;
    s32 leadTime;
    s32 lastTime;
    s32 voiceWait;
    u32 reflect[8];         // the shadow target's slot block (texture, 0, 0, 1, 1, 0, -1, texture)
    void* reflectTex;       // the 128 x 128 render-target texture (released by the destructor)
    f32 reflectMatrix[12];  // world points into the target's texture coordinates
};
static_assert(offsetof(KartWork, mode) == 48 && offsetof(KartWork, args) == 68);

enum : s32 { KART_MODE_DRIVE = 0, KART_MODE_CPU = 7, KART_MODE_CAUGHT = 8, KART_MODE_DROP = 9, KART_MODE_STOP = 10 };

// One row of the kart parameter table (the current step's copy is KartParams).
struct KartParamRow {
    f32 accel, brake, coast, topSpeed, gravity, p5, slideGrip, driftSpeed, p8, maxSpeed;
};
static_assert(sizeof(KartParamRow) == 40);

extern const f32 KartParamTable[15][10];
extern KartParamRow KartParams;
extern f32 KartAiSpeedScale, KartAiRankFactor, KartAiBehindBonus;
extern s32 KartSteerHistory[2][60]; // per player: stick x halved, one entry a step
extern s32 KartSteerIndex[2];
enum : s32 { KART_YAW_TRAIL = 8 };
extern s32 KartYawTrail[2][KART_YAW_TRAIL]; // per player: the kart's yaw, one entry a step
extern s32 KartYawTrailIndex[2];
enum : s32 { KART_MOVE_TRAIL = 32, KART_EXPARAM_WORDS = 6 };
extern KZS_VECTOR KartMoveTrail[2][KART_MOVE_TRAIL]; // per player: the kart's move, one entry a step
extern s32 KartMoveTrailIndex[2];
// The x and z tilt angles that stand a body up on ground of the normal.
void NormalToTilt(const KZS_VECTOR& normal, s32* x, s32* z);
// The angle (65536 a turn) of the direction (x, y), truncated; a direction that is no number (a
// path point of damaged course data) has angle 0.
s32 KartAngleOf(f32 y, f32 x);
// Word 0-5 of the kart kind's row of the data module's "exParam" (engine sound, brake sound, goal
// voice, leading voice, last-place voice, shadow model); -1 without it.
s32 KartExParam(const KartWork* w, s32 word);

// The kart kinds' special info, copied from the data module's "specialInfo" at set-up: word 1 the
// near model, 2 the far model, 3 the texture list, 6 the has-wheels flag (all 0 without it).
enum : s32 { KART_SPECIAL_ROWS = 8, KART_SPECIAL_WORDS = 7 };
extern u32 KartSpecialInfo[KART_SPECIAL_ROWS][KART_SPECIAL_WORDS];
void KartSpecialInfoLoad();
// The kart kinds that run as their ex kart this race (1 each), chosen by the players' alternate
// costume. An ex kind draws an "exModels" model, drives by parameter row kind + 7, sounds pair
// kind + 6 and reads its "exParam" words from "exParamSpecial" row kind - 2. The base tables are
// never written: a race without the choice drives the plain kart again.
extern u8 KartExKinds[KART_SPECIAL_ROWS];
// Loads the course's kart texture lists and gives each player's alternate choice its ex kart
// (after KartSpecialInfoLoad, before the karts are made); KartExModelsRelease undoes the loads
// and the ex choices.
void KartExModelsLoad();
void KartExModelsRelease();
// The parameter row a kart of the kind drives by (row 2 for a kind outside the table).
const f32* KartParamRowOf(s32 kind);

extern s32 KartSoundIds[15][2]; // {dash, boost} sound of each kart kind, -1 none

void KartAiTuningSet();
// A panel's push: a player kart takes it as its velocity, a CPU kart as its speed and heading.
void KartPanelPush(Task* task, const KZS_VECTOR& push);
// Invincibility for 1260 steps with its jingle and the "Muteki" effect of the kart's slot.
void KartInvincibleStart(KartWork* w);
// Plays the kart's dash (0) or boost (1) sound; 1 when the kart is a player kart of kind 0-7.
s32 KartKindSound(Task* task, s32 index);
void KartTrailsClear();
// Creates a kart task at its start position; null when a record cannot be had.
Task* KartCreate(const KartCreateArgs* args);
void cartExecuter(Task* task);
void KartDestroy(Task* task);
// An obstacle kart at the position touched the kart: knocked back and slowed.
void KartHitByObstacle(Task* task, const KZS_VECTOR& obstacle);
// The work record of a kart task (null for anything else).
KartWork* KartWorkOf(const Task* task);
