// Walker mech module: the playable body of base characters 6 and 7. One module serves the
// villain's walker (id 7), the fox's walker (id 6) and their two-player alternates, walkers C
// (id 13) and D (id 14): one task name, exec, transition function and destructor, with per-variant
// files, action-motion tables, physics rows, body drawing and sounds. The walker has a life gauge,
// a gun, a laser sight that marks targets and homing lasers launched at the marks.
#pragma once
#include "src/c_colli.h"
#include "src/figure/figure_work.h"
#include "src/player.h"
#include "src/task.h"

struct KZS_TEXTURE_LIST;
struct Task;
struct EnemyWork;

// The module's character record: the common head followed by the walker's own fields.
struct WalkerWork {
    PlayerWork head;
    u8 lockOn;         // 1 in a frame in which the laser sight is active
    u8 laserFire;      // 1 when the next homing laser may be launched
    u8 lockPointValid; // 1 after a lock: the sight line ends at lastLockPoint
    u8 lasersPending;  // 1 in a frame in which marks or launched lasers exist
    s8 shotCooldown;   // frames until the gun may fire again
    u8 pad0;
    s16 actCounter; // struggle counter of action 38, pose counter of action 65
    s16 sightTime;  // frames the laser sight stays available after a shot; drives the aim-line colour
    s16 lockDelay;  // frames until the next lock scan
    s16 lockCount;  // marks placed and not yet launched (at most 32)
    s16 laserCount; // homing lasers handed over for launching and not yet ended
    s16 launchTimer;
    s16 jetHeat;   // the fox walker's exhaust strength 0..95
    s16 stepLatch; // 1 while the footstep of the current step window has been played
    s16 pad1;
    f32 glowLevel2;  // 0..1 glow of the second special-attack level
    f32 cannonFrame; // frame of the villain walker's cannon-unfold motion
    f32 hoverBaseY;  // height at which the current hover started (-1000000 from a fall)
    Task* markChain; // first mark task of this walker's chain
    Task* lockedBy;  // the other walker's mark task that holds this walker as a target
    KZS_VECTOR lastLockPoint;
    KZS_VECTOR* turretTarget;  // point the launcher turns to (inside a mark record), or null
    KZS_VECTOR salvoPoints[6]; // launch points of the missile salvo (missile n from point n mod 6)
    KZS_VECTOR salvoDir;       // the salvo's launch direction (unit vector)
    KZS_VECTOR nozzlePointA, nozzlePointB;
    KZS_VECTOR nozzleDirA, nozzleDirB;
    s32 turretYaw;             // launcher yaw
    s32 upperYaw;              // upper-body twist
    s32 radarSpin;             // spinning-part angle, +0x200 every exec frame
    s32 gunSpin;               // power-shot barrel turn
    s32 launcherSpin;          // launcher recoil
    KZS_VECTOR nudgeDir;       // a side vector of the body
    KZS_TEXTURE_LIST* walkTex; // the shared walker effect textures "WALKTEX"
    KZS_TEXTURE_LIST* texList; // the body textures
    void* modelFile;
    void* motionFile;
    u32 spare[2];
};
static_assert(offsetof(WalkerWork, lockOn) == sizeof(PlayerWork));
static_assert(offsetof(WalkerWork, actCounter) == 866);
static_assert(offsetof(WalkerWork, glowLevel2) == 884);
static_assert(offsetof(WalkerWork, markChain) == 896);
static_assert(offsetof(WalkerWork, salvoPoints) == 920);
static_assert(offsetof(WalkerWork, turretYaw) == 1052);
static_assert(offsetof(WalkerWork, nudgeDir) == 1072);
static_assert(offsetof(WalkerWork, motionFile) == 1096);
static_assert(sizeof(WalkerWork) == 1108);

// Points the node callbacks write into the common head each drawn frame.
enum : s32 {
    WALKER_FIST = 0, // nodePos: the punching hand
    WALKER_BODY = 4, // nodePos: the cockpit
    WALKER_LAUNCHER = 7,
    WALKER_MUZZLE = 8,
    WALKER_EYE = 9,
    WALKER_BEAM = 10,
    WALKER_JET_DIR = 6, // nodeDir
    WALKER_LAUNCHER_DIR = 9,
    WALKER_GUN_DIR = 10,
    WALKER_SIGHT = 0, // walkerVec: the sight vector (800 long)
    WALKER_BEAM_DIR = 1,
};

// Character ids of the four variants.
enum : s8 { CORVIN_WALKER_ID = 6, DRU_WALKER_ID = 7, C_WALKER_ID = 13, D_WALKER_ID = 14 };

// Action numbers of the module beside the shared ones.
enum : u8 {
    WALKER_ACT_HOVER = 60,
    WALKER_ACT_PUNCH_E = 61,
    WALKER_ACT_PUNCH = 62,
    WALKER_ACT_SPECIAL1 = 63,
    WALKER_ACT_SPECIAL2 = 64,
    WALKER_ACT_SPECIAL3 = 65,
};

// The action-motion tables and their entry counts.
extern const PlayerMotionEntry* const EWalkMotionTable; // 139 entries
extern const PlayerMotionEntry* const TWalkMotionTable; // 190 entries
extern const PlayerMotionEntry* const CWalkMotionTable; // 198 entries
extern const PlayerMotionEntry* const DWalkMotionTable; // 202 entries
// The entry count of the table of a character id (0 for an id of no walker).
s32 WalkerMotionCount(s32 charId);

// Creation for a player index; the record, or null when nothing could be made.
WalkerWork* CreateDruWalker(s32 player); // also called CreateZivWalker
WalkerWork* CreateCorvinWalker(s32 player);
WalkerWork* CreateCWalker(s32 player);
WalkerWork* CreateDWalker(s32 player);
// Life at full for the variant and the stage.
WalkerWork* WalkerSetParam(WalkerWork* work);
// The same for a player the player core respawns: walkers only, other bodies keep their life.
PlayerWork* WalkerSetParam(PlayerWork* pw);
void WalkerDestroy(Task* task);
void WalkerExec(Task* task);
void WalkerShapesPlace(TaskData1* data1, WalkerWork* work);
void WalkerShapesUpdate(Task* task);

// Transitions, requests and the action window.
void WalkerActionChange(TaskData1* data1, TaskWork64* work64, WalkerWork* work, WalkerWork* work2);
s32 WalkerRequest(TaskData1* data1, WalkerWork* work, TaskWork64* work64);
s32 WalkerWindowAction(TaskData1* data1, WalkerWork* work, TaskWork64* work64);
s32 WalkerSpecialOffer(TaskData1* data1, WalkerWork* work);
s32 WalkerPunchTargetNear(TaskData1* data1, WalkerWork* work);
s32 WalkerJump(TaskData1* data1, WalkerWork* work);
void WalkerPunchE(TaskData1* data1, WalkerWork* work, TaskWork64* work64);
void WalkerPunch(TaskData1* data1, WalkerWork* work, TaskWork64* work64);
void WalkerRunMotionSelect(WalkerWork* work);
void WalkerFreeMove(TaskData1* data1);

// Weapons (gun, sight, marks, homing lasers and their blasts).
void WalkerWeaponAttack(Task* task, TaskData1* data1, WalkerWork* work);
void WalkerWeaponRest(WalkerWork* work);
void WalkerLockScan(WalkerWork* work);
// 1 when the launch task took the chain over.
s32 WalkerLaserLaunchStart(s32 player, Task* firstMark);
void TargetMarkClear(EnemyWork* work);
// The walker of `task` goes: the other walker's mark on it (its lockedBy) forgets it, so that no
// mark or laser names the freed task; the mark ends at its next step.
void WalkerMarkedForget(Task* task, WalkerWork* work);
// The kill count of a laser blast (the enemy defeat calls it; also called LockOnHitCredit).
void WalkerLaserKillCount(TaskData1* data1);
void WalkerMarkAppend(WalkerWork* work, Task* mark);
void WalkerMarkUnlink(WalkerWork* work, Task* mark);
void WalkerMarkStep(Task* task);
void WalkerMarkDestroy(Task* task);
void WalkerLaserDestroy(Task* task);
void HomingLaserStep(Task* task);
void LaserBlastStep(Task* task);
void WalkerLaserLaunchStep(Task* task);
void WalkerBonusShow(Task* task);
// Ends every shot of the walker still under its task (bullets and rockets, marks, homing lasers
// and blasts, the fan's lasers, the salvo's missiles waiting or flying); the walker's other
// children (aim line, jet flames) stay.
void WalkerShotsEnd(Task* walker);

// One mark: placed by the lock scan, later the homing laser and its blast (kept in the mark
// task's 16-byte slot).
struct WalkerMark {
    Task* prev; // previous mark task of the chain
    Task* next;
    s8 pl;       // player index of the owning walker
    u8 counts;   // 1 when the target counted for the bonus at release
    u8 released; // 1 once the chain was handed to the launch task
    u8 launchNow;
    s16 kills;        // targets defeated by this laser or its blast
    s16 age;          // frames since the mark was placed, up to 7 (the sight's animation)
    KZS_VECTOR point; // target point: world centre of the target's first shape
    Task* target;     // the marked task, null once cleared
};
static_assert(sizeof(WalkerMark) == 32);
static_assert(offsetof(WalkerMark, point) == 16);

// The launch task's record.
struct WalkerLaunchRecord {
    Task* chain; // first mark task of the released chain
    s8 pl;
    u8 pad;
    s16 grade; // bonus grade -1, 0..20; paid as grade x 100
    s16 wait;  // frames counted after the chain emptied
    s16 spare[3];
};
static_assert(sizeof(WalkerLaunchRecord) == 16);

// A target that counts for the bonus and the lock numbers: a collision whose first shape lacks
// attribute 0x800000, and no data1 kind 8.
bool WalkerTargetCountable(const Task* target);
// The lock number of a mark task: 1 + the counting marks before it in its chain; 0 when its own
// target does not count (no number is drawn).
s32 WalkerLockNumber(const Task* mark);

// Bonus grade of n countable marks at release, and one step up the kill ladder.
s16 WalkerGradeOf(s32 countable);
s16 WalkerGradeStep(s16 grade);

// Displays.
void WalkerDisplayE(Task* task);
void WalkerDisplayT(Task* task);
void WalkerDisplayC(Task* task);
void WalkerDisplayD(Task* task);
// The translucent passes (first further display slot): hover flames, barrel heat, glass.
void WalkerGlowE(Task* task);
void WalkerGlowT(Task* task);
void WalkerGlowC(Task* task);
void WalkerGlowD(Task* task);
void WalkerScreenDisplay(Task* task);
void WalkerSilhouetteDraw(Task* task);
void WalkerMarkDisplay(Task* task);
void HomingLaserDisplay(Task* task);
void LaserBlastDisplay(Task* task);
// The marker-drawing hook of the boss stages (null: none).
extern void (*WalkerMarkerDrawHook)(Task* task);

// Life-gauge bar of a life value: its length of a 152-unit bar and ARGB colour.
struct WalkerGaugeBar {
    f32 length;
    u32 colour;
};
WalkerGaugeBar WalkerGaugeBarOf(f32 life, bool armour);

// Calls visit with each task entered into the collision lists of kinds 2 and 3 (objects and
// enemies) in the last collision pass that has a collision record, until visit answers true;
// true when it did.
template <class Visit> bool WalkerForPassTargets(Visit visit) {
    for (s32 which = 0; which < 2; which++) {
        const ColliFrameList& list = ColliFrameLists[2 + which];
        const s32 count = ColliPrevListCount(which);
        for (s32 i = 0; i < count && i < list.capacity; i++) {
            Task* t = list.tasks[i];
            if (t && t->data1 && t->data1->colli && visit(t, which)) return true;
        }
    }
    return false;
}

// The walker record of a player; null unless the player exists and is a walker (base 6 or 7).
inline WalkerWork* WalkerWorkOf(s32 player) {
    return FigureWorkOf<WalkerWork>(player, PLBASE_FOX_WALKER, PLBASE_VILLAIN_WALKER);
}
// The villain's walker (base 7), not the fox's.
inline bool WalkerIsVillain(const PlayerWork* pw) {
    return pw->baseChar == PLBASE_VILLAIN_WALKER;
}
