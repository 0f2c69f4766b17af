// Hero-type module: the playable body of base characters 0 and 1. One module serves the hero
// (Tarvo), the rival (Dravik) and their two-player alternates (Lirra, MetalTarvo): one task name,
// exec and destructor, with per-variant files, motion tables and physics rows.
#pragma once
#include "src/Kzutil/kzmotiondraw.h"
#include "src/figure/figure_work.h"
#include "src/player.h"

struct KZS_TEXTURE_LIST;
struct ModelDeform;
struct PathPos;
struct Task;

// The module's character record: the common head followed by the hero-type fields.
struct TarvoWork {
    PlayerWork head;
    u8 trailHistory;           // bit n: a dash afterimage was spawned n frames ago
    u8 flipNext;               // action the running somersault goes on to when its motion ends
    u8 homingHits;             // air-dash target hits 0..2 (rebound motion 101 + hits)
    u8 trickRank;              // rank of the last ramp jump: 0-2 scored, 3 unscored, 255 no score
    s16 lockedFrames;          // frames curled into a ball (TaskData1 status 0x100)
    s16 actTimer2;             // grace frames of the ring-line dash
    s16 homingState;           // air dash: -1 looking, 0 steering at a target, 1+ straight frames
    s16 actTimer;              // the running action's frame counter or time limit
    s16 holdFrames;            // frames the action button has been held on the ground
    s16 hoverPresses;          // MetalTarvo: presses counted towards the hover
    s16 jetLevel;              // MetalTarvo: jet flame strength 0..8
    s16 dashRings;             // rings reached in the current ring-line dash
    s32 phaseA;                // drawing phase, +1024 every unfrozen frame
    s32 phaseB;                // drawing phase, +8192 every unfrozen frame
    KZS_VECTOR headPrev;       // previous world position of the head point
    KZS_VECTOR ringLast;       // the last ring reached by the ring-line dash
    ModelDeform* deform;       // deformable copy of the head node, or null
    KZS_TEXTURE_LIST* texList; // the body textures
    void* modelFile;           // the character model file block
    void* motionFile;          // the character motion file block
};
static_assert(offsetof(TarvoWork, trailHistory) == sizeof(PlayerWork));
static_assert(offsetof(TarvoWork, lockedFrames) == 864);
static_assert(offsetof(TarvoWork, phaseA) == 880);
static_assert(offsetof(TarvoWork, headPrev) == 888);
static_assert(offsetof(TarvoWork, deform) == 912);
static_assert(sizeof(TarvoWork) == 928);

// Character ids of the four variants.
enum : s8 { TARVO_ID = 0, DRAVIK_ID = 1, LIRRA_ID = 8, METALTARVO_ID = 12 };

// Entries of the action-motion tables.
enum { TARVO_MOTION_COUNT = 203, TARVO_ALT_MOTION_COUNT = 249 };
extern const PlayerMotionEntry* const TarvoMotionTable;      // 203 entries
extern const PlayerMotionEntry* const DravikMotionTable;     // 249 entries
extern const PlayerMotionEntry* const LirraMotionTable;      // 249 entries
extern const PlayerMotionEntry* const MetalTarvoMotionTable; // 249 entries
// The table and its entry count of a character id (null and 0 for an id of no hero type).
const PlayerMotionEntry* TarvoMotionTableOf(s32 charId);
s32 TarvoMotionCount(s32 charId);

// Per player 0-1, set by the two-player menus: 1 = create the alternate character, 1 = load the
// costume-1 files.
extern u8 PlayerAltCharacter[2];
extern u8 PlayerAltCostume[2];

// Creation of a hero-type player for index 0 or 1 (the alternate in two-player play with the
// player's alternate flag set); on failure no player is registered.
void CreateTarvo(s32 player);
void CreateDravik(s32 player);
void CreateLirra(s32 player);
void CreateMetalTarvo(s32 player);
void TarvoDestroy(Task* task);
void TarvoExec(Task* task);
// ---- Action machine ----
// The transition step of a frame: hurt state, the offers of the action window, then the rule of
// the current action (actions 88 and above have none).
void TarvoCheckAction(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// A pending request taken up; 1 when it changed the action (or swallowed the request).
s32 TarvoRequestCheck(TarvoWork* tw, TaskData1* data1, TaskWork64* work64);
s32 TarvoRequestCheckHeld(TaskWork64* work64, TarvoWork* tw, TaskData1* data1);
// The offer chosen with the action button: 1 an action started, 2 a two-player move, 0 none.
s32 TarvoActionWindowCheck(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
s32 TarvoJumpCheck(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// MetalTarvo's hover, started from the ground or after presses in the air.
s32 TarvoHoverCheck(TaskData1* data1, TarvoWork* tw);

// ---- Ground moves, spin charge and air dash ----
s32 TarvoGroundMoveCheck(TarvoWork* tw, TaskData1* data1, TaskWork64* work64);
void TarvoSpinChargeStart(TarvoWork* tw, TaskData1* data1);
// Out of a ball: standing when not moving forward, else running; the un-roll motion.
void TarvoUnroll(TaskData1* data1, PlayerWork* pw);
// The spin charge of action 3 after its checks: charged, given up, charging or released.
void TarvoSpinCharge(TarvoWork* tw, TaskData1* data1);
void TarvoAirDashStart(TarvoWork* tw, TaskData1* data1, TaskWork64* work64);
void TarvoAirDashStep(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// The air-dash rules of action 13 (also the rebound of the hover); 1 when the action changed.
s32 TarvoAirDashRules(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
s32 TarvoAirDashRebound(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// The nearest grabbable target of the player's near list (collision kind 3 with an enemy record);
// null when none. The grab marks the record: defeated, the enemy becomes a ball for the player.
Task* TarvoGrabTargetFind(TarvoWork* tw);
void TarvoGrabStart(TarvoWork* tw, TaskData1* data1);

// ---- Shared pieces of the module ----
// Sounds: an effect kept with the player, an effect at its position (none on stage 31), the
// landing and brake effects of the variant.
void TarvoSe(const TaskData1* data1, s32 id);
void TarvoSeAt(const TaskData1* data1, s32 id);
void TarvoLandSound(const TaskData1* data1, const TarvoWork* tw);
// The jump sound of the variant.
void TarvoJumpSound(const TaskData1* data1, const PlayerWork* pw);
// Button flags of the player (false for players without a pad).
bool TarvoJumpPressed(const PlayerWork* pw);
bool TarvoJumpHeld(const PlayerWork* pw);
bool TarvoJumpReleased(const PlayerWork* pw);
bool TarvoActionPressed(const PlayerWork* pw);
bool TarvoActionHeld(const PlayerWork* pw);
// Requests motion entry n (checked against the variant's table: out of range plays entry 0).
void TarvoMotion(PlayerWork* pw, s32 n);

// ---- Ring-line dash and charged dash ----
// The ring to dash to within range ahead of the player (0x3000 either side), or null.
const TaskData1* TarvoRingFind(TarvoWork* tw, TaskData1* data1, f32 range);
void TarvoRingDashOffer(TaskData1* data1, TarvoWork* tw);
void TarvoRingDashStart(TarvoWork* tw, TaskData1* data1);
// The exec of action 59 with its collision step; the rule of action 59.
void TarvoRingDashStep(TarvoWork* tw, TaskData1* data1, TaskWork64* work64);
void TarvoRingDashRule(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
void TarvoDashGhost(TaskData1* data1, TarvoWork* tw);
// The charged dash's next target (the other player or the nearest enemy), or null.
const TaskData1* TarvoChargedTarget(TarvoWork* tw, TaskData1* data1);
void TarvoChargedOffer(TaskData1* data1, TarvoWork* tw);
void TarvoChargedStart(TarvoWork* tw, TaskData1* data1);
// The exec of action 60: 0 when there is no target left.
s32 TarvoChargedStep(TarvoWork* tw, TaskData1* data1, TaskWork64* work64);
void TarvoChargedRule(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);

// ---- Rails and trick jumps ----
// The grind on a rail (action 71): the path position, heading, balance and acceleration of the
// frame; its rule; its movement (the step, the straight move along the path, the sparks).
void TarvoGrindStep(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
void TarvoGrindRule(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
void TarvoGrindMove(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// The trick jump off a trick object (kind 20) touched while grinding; 1 when it started.
s32 TarvoRailTrickCheck(TarvoWork* tw, TaskData1* data1);
// Hanging under a rail (action 72): the step, the rule (letting go) and the movement.
void TarvoRailHangStep(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// The hanging body's x and z angles at a path point (upside down in the point's frame); returns
// the heading along the path's direction in that frame.
KZS_ANGLE TarvoHangFrame(TaskData1* data1, const PathPos* at);
void TarvoRailHangRule(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
void TarvoRailHangMove(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// The jump off a ramp (carrier kind 24) when running faster than the run speed; 1 when it started.
s32 TarvoRampJumpCheck(TarvoWork* tw, TaskData1* data1, TaskWork64* work64);
// Boards (actions 76-82): a request taken while riding (1 when taken), the rule of the action,
// the lean and snow of the riding frame, and the movement.
s32 TarvoBoardRequestCheck(TaskWork64* work64, TaskData1* data1, PlayerWork* pw);
void TarvoBoardRule(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
void TarvoBoardTiltStep(TaskWork64* work64, TaskData1* data1, PlayerWork* pw);
void TarvoBoardMove(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
// The riding actions with their rule and their movement: the grind (71), the rail hang (72) and
// the board (76-82). Null for any other action.
struct TarvoRide {
    u8 first, last;
    void (*rule)(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
    void (*move)(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);
};
const TarvoRide* TarvoRideOf(u8 action);
// The landing of a rail trick jump (73) or a ramp jump (75) with the score of its rank.
void TarvoTrickLandRule(TaskData1* data1, TaskWork64* work64, TarvoWork* tw);

// ---- Two-player special moves ----
// The offer of the earned move (84, 85 or 86) in actions 0 and 1 of two-player play.
void TarvoSpecialOffer(TarvoWork* tw, TaskData1* data1);
void SpeedUpMoveStart(TarvoWork* tw, TaskData1* data1);
void WindCutterMoveStart(TarvoWork* tw);
void TimeStopMoveStart(TarvoWork* tw);
void LirraFlashMoveStart(TarvoWork* tw);
// The manager of the charged spin: the speed cap held at 0.5 while the charge is held.
void LightSpinChargeStart(TarvoWork* tw, TaskData1* data1);

// The two-player position bar: each player's progress from player 1's start (0) to the
// stage's end point (1).
struct PosBarWork {
    f32 progress[2];
    f32 total;   // distance from player 1's start to the end point
    f32 inverse; // 1 / total, 0 when total is 0
};
static_assert(sizeof(PosBarWork) == 16);
extern Task* PosBar;
void PosBarCreate();
// The stage's end point (0, 0, 0 when it has none); its row in the table, 11 when absent.
s32 StageEndPointGet(KZS_VECTOR* out);

// ---- Objects and bounce ----
// The bounce from a jump (1 when it started) and again from a rebound.
s32 TarvoBounceStart(TarvoWork* tw, TaskData1* data1);
s32 TarvoBounceRestart(PlayerWork* pw, TaskData1* data1);
// Window actions 19 and 49: circling an object until it is taken.
s32 TarvoOrbitObjectRule(Task* task, TaskData1* data1, PlayerWork* pw);
s32 TarvoTakeObjectRule(Task* task, PlayerWork* pw, TaskData1* data1);
// Throwing (aimed at the nearest target when there is one), putting down; 1 when the object left
// the hands.
s32 TarvoThrowCheck(TaskData1* data1, PlayerWork* pw);
s32 TarvoHitThrowCheck(TaskData1* data1, Task* task, PlayerWork* pw);

// Lets a held object go once it no longer allows circling and the player's collision no
// longer touches it; with empty hands the player stands (on the ground) or falls. Every
// character module that carries objects calls it once a frame.
void HeldObjectDropCheck(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// Drawing: the body with its attachments (main pass), the silhouette (special pass), the
// power-upgrade shell (further pass; with the shoe flames for the rival).
void TarvoDisplay(Task* task);
void TarvoSilhouetteDraw(Task* task);
void TarvoJetDisplay(Task* task);
void DravikShoeFlameDisplay(Task* task);
// The node hook that a hero-type body draws with (by character: the heroine, the metal hero,
// the rival's kind, else the hero's): it records the marked nodes' points and axes in the
// drawn player's record and keeps the attachment and shoe matrices. Other bodies of the same
// kind (the super forms) draw with it as well.
KzNodeHookFn TarvoNodeHookOf(const PlayerWork* pw);
// Size of Lirra's hammer in a motion at a frame: it grows from nothing at frame 1 to full size at
// the last frame of motion 228, shrinks the same way in 232 and is full size in 230, 240-242 and
// 245; below 0 when the motion shows no hammer.
f32 LirraHammerScale(s32 motion, f32 frame, f32 frameCount);
// Forgets the kept node matrices (the shoe and jet ones of that player); the next body draw
// keeps them again. The shoe and jet matrices are kept per player, since they are drawn in a
// later pass after every player's body; a player number out of range names the set of a body
// drawn without a player.
void TarvoNodeMatricesForget(s32 player = -1);
// Draws a part at each shoe matrix the player's last body draw kept, models[i][0] on odd game
// frames and models[i][1] on even ones; false (nothing drawn) when it kept none.
bool TarvoShoePartsDraw(const s32 (*models)[2], s32 player = -1);
// Puts both collision shapes at the body centre for this frame.
void TarvoShapesPlace(TaskData1* data1, TarvoWork* work);

// The hero-type record of a player; null unless the player exists and is of base 0 or 1.
inline TarvoWork* TarvoWorkOf(s32 player) {
    return FigureWorkOf<TarvoWork>(player, PLBASE_HERO, PLBASE_RIVAL);
}
