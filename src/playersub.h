// Player sub-tasks: small tasks a player makes around itself, each finding its player again
// every frame through the per-player tables and ending itself when the player or the condition
// it follows is gone: the look-at task turning head and eyes, the fading afterimage, a delayed
// sound and a sound that lasts while an action lasts, the special-move pose, the idle voice,
// and the water ripples and splashes under a player.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;
struct PlayerWork;
struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;

// Look-limit row of a base character: the ranges of the head and eye angles.
enum : s32 {
    LOOK_HEAD_X_MAX = 0,
    LOOK_HEAD_X_MIN,
    LOOK_HEAD_Z_MAX,
    LOOK_HEAD_Z_MIN,
    LOOK_EYE1_Y_MAX,
    LOOK_EYE1_Y_MIN,
    LOOK_UNREAD_A,
    LOOK_UNREAD_B,
    LOOK_EYE2_Y_MAX,
    LOOK_EYE2_Y_MIN,
    LOOK_EYE_Z_MAX,
    LOOK_EYE_Z_MIN,
    LOOK_LIMIT_COUNT,
};
enum { LOOK_LIMIT_ROWS = 11 };
extern const s32 PlayerLookLimits[LOOK_LIMIT_ROWS][LOOK_LIMIT_COUNT];

// The look-at task's record (kept in the child task's 64-byte record slot).
struct PlayerLookWork {
    u8 state;  // 1 follow the body's turn, 3 follow the look request, 4 end
    u8 player; // player index
    u8 pad[2];
    s32 headTargetX, headTargetZ;
    s32 headX, headZ;
    s32 eyeTargetY, eyeTargetZ;
    s32 eye1Y, eye1Z, eye2Y, eye2Z;
    s32 limits[LOOK_LIMIT_COUNT];
    KZS_OBJECT* head;
    KZS_OBJECT* eye1;
    KZS_OBJECT* eye2;
    s32 rest[3][3]; // angles x, y, z of the three nodes when the task was made
    u32 spare;
};
static_assert(offsetof(PlayerLookWork, limits) == 44);
static_assert(offsetof(PlayerLookWork, head) == 92);
static_assert(offsetof(PlayerLookWork, rest) == 104);
static_assert(sizeof(PlayerLookWork) == 144);

// 1 when the look-at task was made as a child of the player's task.
s32 PlayerLookCreate(s32 player, KZS_OBJECT* head, KZS_OBJECT* eye1, KZS_OBJECT* eye2);
void PlayerLookExec(Task* task);
void PlayerLookDestroy(Task* task);
void PlayerLookHead(PlayerLookWork* w);
void PlayerLookEyes(PlayerLookWork* w);

// The afterimage's record.
struct PlayerAfterimageWork {
    KZS_MATRIX matrix; // the current matrix when it was made
    u8 player;
    u8 pad[3];
    f32 alpha; // starts at -0.2; the task ends at -1
    KZS_OBJECT* model;
    KZS_MOTION* motion; // or null: drawn unposed
    KZS_TEXTURE_LIST* texlist;
    f32 frame;
    u32 spare;
};
static_assert(sizeof(PlayerAfterimageWork) == 76);

Task* PlayerAfterimageCreate(KZS_OBJECT* model, KZS_MOTION* motion, KZS_TEXTURE_LIST* texlist, f32 frame,
                             s32 player);
void PlayerAfterimageExec(Task* task);
void PlayerAfterimageDraw(Task* task);

// A sound started after some frames; a sound kept at the player while its action lasts.
Task* PSubCallSEWithWaitCreate(s32 id, s32 frames);
Task* LoopSECallForTheModeCreate(s32 id, s32 player, s32 action);

// The pose of a two-player special move (action 54) with only its player moving.
Task* PoseEffectManCreate(s32 player, s32 poseMotion);
void PoseEffectManExec(Task* task);
void PoseEffectManDraw(Task* task);
// The light a player's drawing takes while a special-move pose shows on the screen being drawn
// (written into the player's light byte instead of setting the player's stage light).
extern u8 PoseLightIndex;
// The light step of a player's display: the pose light above on a screen where a pose shows,
// else the player's stage light.
void PlayerDrawLightSet(s32 player);

// The two-player start poses: both players pose in turn (120 frames each) while only the posing
// one moves, then both are put at their starts and play begins. Made at the start of play in
// two-player play on stages up to 60; runs only while play runs.
Task* PoseEffect2PStartManCreate();
void PoseEffect2PStartManExec(Task* task);
// A player's start pose: its motion and, with voice, its line for the match so far.
void PoseStart2P(TaskData1* data1, PlayerWork* pw, s32 withoutVoice);
// Published for the HUD: the start poses' state (255, 0, 1), their frame counter and the shared
// countdown, which falls by one a frame.
extern u8 PoseStart2PState;
extern s16 PoseStart2PCounter;
extern s16 PoseStart2PCountdown;

// A voice of player 1 when an idle motion starts (i chooses the clip of a pair).
void PlayerIdleVoice(PlayerWork* pw, s32 i);

// Water under a player: the stage's splash hook (null: nothing); ripples go through the stage's
// RippleHook (src/OBJECT/ef_splash.h).
extern void (*PlayerSplashHook)(const KZS_VECTOR* point, f32 size, f32 speed);
void PlayerRippleSpawn(s32 player, const KZS_VECTOR* surface);
void PlayerSplashSpawn(const KZS_VECTOR* point, s32 player);

// The Pemu grenade while its thrower is in action 43: one collision shape at the hand (list
// kind 6), and the thrower's voice on its 30th frame. No display.
Task* PemunadeCreate(s32 player);
void PemunadeExec(Task* task);

// The flute while its player plays motion 82 (83 ends it): fades in and out with the motion and
// sends notes from its tip at random intervals; ends when neither the requested nor the current
// motion is 82. Notes drift up, grow, and fade after 120 frames.
Task* FluteCreate(s32 player);
void FluteExec(Task* task);
void FluteDraw(Task* task);
Task* NoteCreate(const KZS_VECTOR* direction, const KZS_VECTOR* position);
void NoteExec(Task* task);
void NoteDraw(Task* task);
