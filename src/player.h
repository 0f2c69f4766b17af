// Player registry: the per-player tables, the common head of every character record
// (PlayerWork) with its physics parameters, and the position history. Every part of the game
// reaches a player through these tables; a null entry means no such player.
#pragma once
#include <cstddef>

#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"
#include "src/land.h"
#include "src/player_motion.h"

struct Task;
struct TaskData1;
struct TaskWork64;

enum { PLAYER_MAX = 8 };

// Base characters (which module and family of shared behaviour).
enum : s8 {
    PLBASE_HERO = 0,
    PLBASE_RIVAL = 1,
    PLBASE_FOX = 2,
    PLBASE_VILLAIN = 3,
    PLBASE_HUNTER = 4,
    PLBASE_HEROINE = 5,
    PLBASE_FOX_WALKER = 6,
    PLBASE_VILLAIN_WALKER = 7,
    PLBASE_COUNT = 8,
};
enum { PLAYER_CHAR_COUNT = 19 }; // character ids 0-18 (rows of the physics table)

// TaskData1 status bits of a player.
enum : u16 {
    PLST_GROUND = 0x1,      // on the ground
    PLST_GROUND2 = 0x2,     // second ground bit (ground stick); 0x3 together: standing
    PLST_HIT = 0x4,         // hit this frame
    PLST_FREE = 0x100,      // free orientation
    PLST_HOLDING = 0x800,   // holding an object
    PLST_REQUEST = 0x1000,  // request pending
    PLST_PATH = 0x2000,     // riding a path
    PLST_NO_INPUT = 0x4000, // input disabled
    PLST_CARRIED = 0x8000,
};

// The 33 per-character physics parameters (the first an s32, the others f32).
struct PlayerPhysics {
    s32 jumpHoldFrames; // frames a held jump button keeps lifting
    f32 groundProbe;    // ground probe depth unit
    f32 maxSpeed;       // limit of the world velocity on each horizontal axis
    f32 maxFallSpeed;   // limit of the speed along y
    f32 speedCap;       // forward speed above which extra drag applies on the ground
    f32 pushSpeed;      // forward speed limit while pushing an object
    f32 jumpSpeed;      // initial upward speed of a jump
    f32 riseSpeed;      // upward speed above which the air steering is not applied
    f32 standSpeed;     // speed below which a player counts as standing
    f32 walkSpeed;
    f32 jogSpeed;
    f32 runSpeed;
    f32 wallStopSpeed; // forward speed from which a wall stops the player
    f32 dashSpeed;     // top running speed
    f32 jumpHoldAccel; // upward speed added per frame while the jump is held
    f32 runAccel;      // ground acceleration at full stick
    f32 airAccel;      // air acceleration at full stick
    f32 slowDown;      // forward deceleration without stick input
    f32 brake;         // deceleration when the stick points back
    f32 airBrake;      // the same in the air
    f32 airDragX;      // forward drag factor in the air
    f32 dragX;         // forward drag factor on the ground
    f32 dragY;
    f32 dragZ;
    f32 frictionX;    // forward friction against the floor pressure
    f32 frictionZ;    // sideways friction against the floor pressure
    f32 frictionStop; // factor of the floor pressure below which a speed component stops
    f32 spare27;
    f32 radius;       // body radius
    f32 height;       // body height
    f32 gravity;      // gravity acceleration per frame
    f32 headHeight;   // height of the head above the position
    f32 centerHeight; // height of the body centre above the position
};
static_assert(sizeof(PlayerPhysics) == 132);
static_assert(offsetof(PlayerPhysics, wallStopSpeed) == 48);
static_assert(offsetof(PlayerPhysics, gravity) == 120);

// The physics table, one row per character id.
extern const PlayerPhysics PlayerPhysicsTable[PLAYER_CHAR_COUNT];

// Results of the up probe taken with the land probe: the surface above a point ahead.
struct PlayerProbeAbove {
    KZS_ANGLE angleX, angleZ;
    u32 flags;
    f32 height;
};
static_assert(sizeof(PlayerProbeAbove) == 16);

// Silhouette render target: the first eight words are laid out as a TextureBinding whose last
// word holds the texture again as the current target; the matrix and words after it are the
// work record the square-target drawing fills.
struct PlayerSilhouette {
    TextureBinding binding; // texture, 0, 0, 1, 1, 0, -1, texture
    KZS_MATRIX lightMatrix;
    u32 work[10];
};
static_assert(sizeof(PlayerSilhouette) == 120);

// One entry of the landing-target list (15 of them, 32 bytes each).
struct PlayerLandingTarget {
    KZS_VECTOR pos;
    f32 radius;
    f32 priority; // negative: never assisted
    f32 distance; // horizontal distance, written by the jump assist
    KZS_ANGLE angleDiff;
    KZS_ANGLE heading;
};
static_assert(sizeof(PlayerLandingTarget) == 32);
enum { PLAYER_TARGET_MAX = 15 };

// PlayerWork status bits (the character modules add their own).
enum : u16 {
    PLWS_NBARRIER = 0x1,
    PLWS_TBARRIER = 0x2,
    PLWS_EVENT = 0x2000,      // created for a cut-scene
    PLWS_MISSED = 0x4000,     // has missed
    PLWS_INVINCIBLE = 0x8000, // invincible (also doubles score points)
};

// The common head of every character record; the character modules append their own fields.
struct PlayerWork {
    s8 pl;       // player index 0-7
    s8 baseChar; // base character 0-7
    s8 costume;  // 1 when the two-player alternate costume was loaded
    s8 charId;   // character id: row of the physics table
    u8 offer[8]; // action-window offer ring, written at offerCount & 7
    s8 offerCount;
    s8 offerExtra; // an action code an object asks the module to offer (also called offerCur)
    s16 walkerWord;
    u16 status;     // PLWS_* and the modules' bits
    s16 jumpHold;   // frames the jump button has been held in the current jump
    s16 noCtrl;     // no-control timer: the stick is ignored while above 0
    s16 breath;     // frames with the head in a liquid
    s16 actCount;   // frame counter of the current action
    s16 timer2;     // confusion timer: stick directions scrambled while above 0
    u16 prevStatus; // the TaskData1 status of the previous frame
    s16 targetCount;
    s16 pathSeg; // segment index on the ridden path
    s16 graceCounter; // frames a path may still take the player without a stick push; counted down each frame
    u32 upgrades; // upgrade bits granted from the progress record
    s32 requestArg;
    s32 lean; // body lean angle while running
    f32 pathDist;
    f32 slope;              // minus floor normal . gravity (1 in the air or on a path)
    f32 wheelSpin;          // forward acceleration the grip could not pass on this frame
    f32 stickAccel;         // forward acceleration taken from the stick this frame
    f32 grip;               // surface grip, 1 on ordinary ground
    f32 motionRate;         // play rate of the running motions (wheelSpin x 20 + forward speed)
    f32 life;               // walker life gauge
    KZS_VECTOR carriedMove; // extra world displacement of this frame (carriers, pushes)
    KZS_VECTOR accel;       // local acceleration of this frame (x forward, y up, z sideways)
    KZS_VECTOR spd;         // local speed (x forward, y up, z sideways)
    KZS_VECTOR wallNormal;  // normal of the solid object last touched
    KZS_VECTOR up;          // normal of the floor stood on
    u32 surfaceFlags;       // flags of the floors taken this frame
    u32 surfaceFlagsPrev;
    LandSphereQuery* contactQuery; // the collision step's sphere query (allocated at registration)
    Task* held;                    // object held in the hands
    Task* grabber;                 // object that has taken hold of the player
    Task* contact;                 // liftable object found in front of the player
    Task* carrier;                 // dynamic floor that carried the player this frame
    Task* hitObject;               // object the player's attack is on this frame
    Task* touched;                 // object the player was last turned toward
    void* spare1;
    KZS_OBJECT* floorObj; // land object of the floor found last
    PlayerLandingTarget* targets;
    void* path;  // path being ridden
    void* parts; // the cut-scene's parts record while a cut-scene controls the player
    PlayerPhysics phys;
    s8 lookMode; // 0 none, 1 look at lookTask, 2 at a point, 3 hold lookAng
    s32 lookTime;
    KZS_ANGLE lookAng[2]; // yaw and pitch held in look mode 3
    KZS_VECTOR lookOfs;
    Task* lookTask;
    PlayerMotionCtrl motion;
    LandFloorRecord probe; // ground below and liquid above the position, filled each frame
    f32 radius5;           // radius x 0.2
    PlayerProbeAbove probeAbove;
    KZS_VECTOR nodePos[11]; // world positions of marked model nodes (drawing fills them)
    KZS_VECTOR nodeDir[11];
    KZS_VECTOR walkerVec[2];
    PlayerSilhouette silhouetteRT;
};
static_assert(offsetof(PlayerWork, status) == 16);
static_assert(offsetof(PlayerWork, upgrades) == 36);
static_assert(offsetof(PlayerWork, pathDist) == 48);
static_assert(offsetof(PlayerWork, carriedMove) == 76);
static_assert(offsetof(PlayerWork, spd) == 100);
static_assert(offsetof(PlayerWork, surfaceFlags) == 136);
static_assert(offsetof(PlayerWork, contactQuery) == 144);
static_assert(offsetof(PlayerWork, path) == 184);
static_assert(offsetof(PlayerWork, phys) == 192);
static_assert(offsetof(PlayerWork, lookTime) == 328);
static_assert(offsetof(PlayerWork, motion) == 356);
static_assert(offsetof(PlayerWork, probe) == 400);
static_assert(offsetof(PlayerWork, probeAbove) == 436);
static_assert(offsetof(PlayerWork, nodePos) == 452);
static_assert(offsetof(PlayerWork, silhouetteRT) == 740);
static_assert(sizeof(PlayerWork) == 860);

// TaskWork64 as a player uses it.
struct PlayerWork64 {
    KZS_VECTOR velocity; // world velocity
    KZS_VECTOR push;     // one-frame push velocity, cleared by every frame start
    KZS_ANGLE target[3]; // target angles: x, heading, z
    u32 rest[7];
};
static_assert(sizeof(PlayerWork64) == 64);
static_assert(offsetof(PlayerWork64, target) == 24);

// Per player 0-7; null while the player does not exist.
extern Task* PlayerTaskTbl[PLAYER_MAX];
extern TaskData1* PlayerData1Tbl[PLAYER_MAX];
extern PlayerWork* PlayerWorkTbl[PLAYER_MAX];
extern TaskWork64* PlayerWork64Tbl[PLAYER_MAX];

// The TaskWork64 of a player viewed as its motion record.
inline PlayerWork64* PlayerMove(TaskWork64* work64) {
    return reinterpret_cast<PlayerWork64*>(work64);
}

enum { PLAYER_HISTORY_LEN = 256 };
// Per player a ring of recorded positions and angles; PlayerHistoryIndex names the newest entry.
extern KZS_VECTOR PlayerHistoryPos[PLAYER_MAX][PLAYER_HISTORY_LEN];
extern KZS_ANGLE PlayerHistoryAng[PLAYER_MAX][PLAYER_HISTORY_LEN][3];
extern u8 PlayerHistoryIndex[PLAYER_MAX];

// Stage load: clears the tables, resets the model and motion tables and loads the common
// motions once. Stage free: frees the common motions.
void PlayerTablesReset();
void PlayerTablesFree();
// Registers the player of a task (its PlayerWork pointer in the 16-byte record slot, with pl,
// baseChar, costume and charId set) under index; returns -1.
s32 PlayerCommonInit(Task* task, s32 index);
void PlayerCommonFree(s32 index);
// A task being released is named by no player any more: every registered player's carrier,
// held object, grabber, contact object, attacked, touched and looked-at object that is the task is
// cleared (a player keeps these from one frame to the next and reads them before refreshing);
// a player whose held object goes has empty hands (its holding bit cleared).
void PlayersForgetTask(const Task* task);
// Before a task's release: a walker's mark or laser on it (through the enemy record it or its
// collision's owner holds) lets go of it, whatever its destructor does.
void WalkerTargetForget(Task* task);
// gravity from the base character's row (0.07 on the low-gravity stages).
void PlayerPhysicsRestore(PlayerWork* pw);
void PlayerHistoryRecord(s32 index);
// Once a frame at the end of every player exec: one-frame inputs cleared, timers counted,
// history recorded, breath counted.
void PlayerFrameStart(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// The air counter task made after 1140 frames with the head in a liquid.
void BreathCounterP(Task* task);
// The common motion file of the stage (null when not loaded).
extern void* PlayerCommonMotionFile;
// The PlayerWork kept in a player task's 16-byte record slot.
PlayerWork* PlayerWorkOfTask(const Task* task);

// The player behind a task (judged by its parent when it has one): kinds 1-4 give the first byte
// of the record in the task's 16-byte slot, a parentless kind 5 its index byte; else -1.
s32 TaskPlayerNumber(const Task* task);
// Reads the entry recorded n steps back (n taken as a byte); 0 when the player has no TaskData1.
s32 PlayerHistoryGet(s32 player, KZS_VECTOR* posOut, KZS_ANGLE* angOut, s32 n);
// Overwrites the position recorded n steps back; 0 when the player has no TaskData1.
s32 PlayerHistorySetPos(s32 player, const KZS_VECTOR* pos, s32 n);
