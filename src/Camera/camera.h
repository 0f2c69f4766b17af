// Camera task, screens and work stack. One task, "cameraCons" at level 0, serves up to four
// screens. Each screen keeps its view and two parallel 16-level stacks: the mode stack (the top
// mode places the camera) and the adjust stack (the top adjust blends with the previous view).
// Objects steer the camera only through the stack operations below.
#pragma once
#include <cstddef>

#include "src/Camera/camera_colli.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    CAMERA_SCREEN_MAX = 4,
    CAMERA_LEVELS = 16,
    CAMERA_SLOT_WORK_BYTES = 256,
    CAMERA_FOV_DEFAULT = 0x31c7, // about 70 degrees
    CAMERA_FOV_STEP_DEFAULT = 0x4000,
    CAMERA_FOV_TWO_SCREENS = 7024, // the same vertical view on a half-width screen
    CAMERA_TRAIL_LEN = 50,
    CAMERA_ACTION_RING = 16,
    CAMERA_PLAYER_RING = 256,
    CAMERA_HOLD_START = 180,
};

// Camera mode ids (index of CameraModeTable).
enum CameraModeId : s32 {
    CAMERA_NONE = 0,
    CAMERA_USER = 1,
    CAMERA_FOLLOW = 2,
    CAMERA_GROTHA = 3,
    CAMERA_EDITOR = 4,
    CAMERA_EDITOR2 = 5,
    CAMERA_SNAPSHOT = 6,
    CAMERA_KLAMATH = 7,
    CAMERA_POINT = 8,
    CAMERA_ASHLAND = 9,
    CAMERA_FIX = 10,
    CAMERA_LEAVE = 11,
    CAMERA_SPACE = 12,
    CAMERA_CARMEL = 13,
    CAMERA_MOTION = 14,
    CAMERA_BOSSINIT = 15,
    CAMERA_BOSSPOINT = 16,
    CAMERA_COLLISION = 17,
    CAMERA_PSTONE = 18,
    CAMERA_INIT = 19,
    CAMERA_EASYSET = 20,
    CAMERA_BOSSKLAMATH = 21,
    CAMERA_GAKUGAKU = 22,
    CAMERA_GROTHA_L = 23,
    CAMERA_FIX2 = 24,
    CAMERA_PSTONE2 = 25,
    CAMERA_SS = 26,
    CAMERA_COLLI_LR = 27,
    CAMERA_MODE_COUNT = 28,
};

// Adjust ids (index of CameraAdjustTable).
enum CameraAdjustId : s32 {
    CAMERA_ADJ_NONE = 0,
    CAMERA_ADJ_USER = 1,
    CAMERA_ADJ_HALF = 2,
    CAMERA_ADJ_THREE1 = 3,
    CAMERA_ADJ_THREE5 = 7,
    CAMERA_ADJ_RELATIVE1 = 8,
    CAMERA_ADJ_RELATIVE6 = 13,
    CAMERA_ADJUST_COUNT = 14,
};

// Levels some modes always use.
enum : s32 { CAMERA_LEVEL_MOTION = 13, CAMERA_LEVEL_INIT = 14 };

extern s32 CameraScreenCount; // 1, 2 or 4
extern s32 CameraCurScreen;   // the screen being processed or drawn

// The stored camera of a screen.
struct CameraView {
    KZS_VECTOR pos; // camera position
    s32 ang[3];     // pitch, yaw, roll (16-bit angles in 32-bit words)
    KZS_VECTOR dir; // from the position to the target
    KZS_VECTOR target;
    KZS_VECTOR move; // pos minus the previous frame's pos
    f32 dist;        // from position to target
};
static_assert(sizeof(CameraView) == 64);
static_assert(offsetof(CameraView, dir) == 24 && offsetof(CameraView, dist) == 60);
// The view of each active screen; null beyond the screen count.
extern CameraView* CameraViewPtr[4];
// The view of the screen being drawn (or processed), null when it has none.
inline const CameraView* CameraViewDrawn() {
    return CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraViewPtr[CameraCurScreen] : nullptr;
}

struct CameraScreen;
struct CameraSlot;
typedef void (*CameraRoutine)(CameraScreen* screen, CameraSlot* slot);

// One level of the mode stack or of the adjust stack.
struct CameraSlot {
    s32 id;                          // mode or adjust id; 0 = empty
    s32 param;                       // mode slots: area kind of the placement that set it, or a caller's word
    s32 counter;                     // frames this slot has run; 0 when set
    CameraRoutine routine;           // null for NONE, COLLISION, COLLI_LR and USER until set
    void* link;                      // mode slots: the camera-set record that installed the mode
    u8 work[CAMERA_SLOT_WORK_BYTES]; // owned by the mode or adjust routine
};
static_assert(sizeof(CameraSlot) == 276);
static_assert(offsetof(CameraSlot, link) == 16 && offsetof(CameraSlot, work) == 20);

struct CameraScreen {
    s32 fov;         // current field of view (KZS_ANGLE)
    s32 fovTarget;   // fov moves toward this
    s32 fovStep;     // largest change of fov per frame
    s32 lookPushed;  // 1 while the stand-still look camera is on the stack
    s32 playerStill; // 1 while the screen's player stands still on the ground
    CameraColliRequest colliReq;
    KZS_VECTOR shakeOffset;
    s32 shakeState; // 0 off, 1 full shake, 2 fading shake
    s32 shakeCount; // frames left in the state (negative: endless)
    f32 shakeAmp;
    KZS_CAMERA libCamera; // built by CameraApplyView
    CameraView view;
    CameraView prevView;
    CameraView preView; // after the adjust, before the camera collision
    s32 top;            // top level of the stacks, 0-15
    CameraSlot modes[CAMERA_LEVELS];
    CameraSlot adjusts[CAMERA_LEVELS];
};
static_assert(offsetof(CameraScreen, colliReq) == 20);
static_assert(offsetof(CameraScreen, shakeOffset) == 140);
static_assert(offsetof(CameraScreen, libCamera) == 164);
static_assert(offsetof(CameraScreen, view) == 204);
static_assert(offsetof(CameraScreen, top) == 396);
static_assert(offsetof(CameraScreen, modes) == 400);
static_assert(sizeof(CameraScreen) == 9232);

// The camera of the screen being processed: modes write it, CameraResolve completes it.
struct CameraWorkRec {
    s32 resolve; // 0-4: which fields CameraResolve derives
    s32 colli;   // 1 = run the camera collision after the adjust
    s32 look;    // 1 = the stand-still look camera may be pushed
    KZS_VECTOR pos;
    s32 ang[3]; // pitch, yaw, roll
    KZS_VECTOR dir;
    KZS_VECTOR target;
    f32 dist;
};
static_assert(sizeof(CameraWorkRec) == 64);
static_assert(offsetof(CameraWorkRec, pos) == 12 && offsetof(CameraWorkRec, target) == 48);

struct CameraTableEntry {
    const char* name;
    CameraRoutine routine;
};

// Player-derived rings kept by the camera.
struct CameraTrailRec {
    KZS_VECTOR point[CAMERA_TRAIL_LEN];
    s32 index;
    s32 samples; // points stored since the camera was created
};
struct CameraPlayerRingRec {
    KZS_VECTOR pos[CAMERA_PLAYER_RING];
    s32 ang[CAMERA_PLAYER_RING][3];
    u8 index;
};

extern CameraScreen CameraScreens[CAMERA_SCREEN_MAX];
extern CameraWorkRec CameraWork;
extern const CameraTableEntry CameraModeTable[CAMERA_MODE_COUNT];
extern const CameraTableEntry CameraAdjustTable[CAMERA_ADJUST_COUNT];
extern Task* CameraTask;
extern u32 CameraFrameCount;   // exec calls since creation
extern TaskData1* CameraData1; // screen 0's camera position and angles; null until the first exec
extern s32 CameraNoInit;       // when set, CameraCreate/CameraResetScreen skip INIT (and clear it)
extern s32 CameraFreeze;       // while set the exec does nothing
extern s8 SplitLayout;         // which pair of half rectangles two screens use
extern u8 CameraMotionActive;  // 1 while a MOTION runs
extern s32 CameraHold[CAMERA_SCREEN_MAX];
extern CameraTrailRec CameraTrail[CAMERA_SCREEN_MAX];
extern u8 CameraActionRing[CAMERA_SCREEN_MAX][CAMERA_ACTION_RING];
extern CameraPlayerRingRec CameraPlayerRing[2];

// ---- Stacks (s = screen 0-3, l = level 0-15) ----
CameraSlot* CameraSetMode(s32 s, s32 l, s32 m);
CameraSlot* CameraPushMode(s32 s, s32 m);
CameraSlot* CameraSetModeParam(s32 s, s32 l, s32 m, s32 param);
CameraSlot* CameraPushUser(s32 s, s32 l, CameraRoutine routine);
CameraSlot* CameraPushUserTop(s32 s, CameraRoutine routine);
s32 CameraSetAdjust(s32 s, s32 l, s32 n);
void CameraReleaseLevel(s32 s, s32 l);
s32 CameraNextUsedLevel(s32 s);
void CameraPopTop(s32 s);
s32 CameraGetLevel(s32 s);
s32 CameraGetModeAt(s32 s, s32 l);

// ---- Life cycle and the task ----
void CameraCreate(s32 screenCount);
void CameraResetScreen(s32 s);
void CameraRelease();
void CameraFirstExec(Task* task);
void CameraExec(Task* task);
void CameraDisplay(Task* task);
void CameraDestroy(Task* task);

// ---- Steps of the exec ----
void CameraRunStack();
void CameraLookCheck(s32 s);
void CameraStillCheck(s32 s);
void CameraResolve();
void CameraStoreView(s32 s);
void CameraStorePreView(s32 s);
void CameraFovStep(s32 s);
void CameraShakeStep(s32 s);
// An object's shake of screen 0: mode, frames and magnitude are written when no shake is pending
// (its count 0 or less) or the pending one is not stronger; true when it was taken.
bool CameraShakeRequest(s32 mode, s32 count, f32 magnitude);
void CameraApplyView(s32 s);
void CameraViewportSet(s32 s);
void CameraWarpToPoint(s32 s, const KZS_VECTOR* point);

// Angles (pitch, yaw) of a vector; the XY-plane variant for the kart camera.
void CameraVectorToAngles(const KZS_VECTOR* v, s32* pitch, s32* yaw);
void CameraVectorToAnglesXY(const KZS_VECTOR* v, s32* pitch, s32* yaw);
// (0, 0, -1) turned by pitch about X, then by yaw about Y.
void CameraAnglesToVector(s32 pitch, s32 yaw, KZS_VECTOR* out);

// ---- Player-derived records ----
void CameraTrailClear();
void CameraTrailFill(s32 s);
void CameraTrailRecord(s32 s);
void CameraTrailGet(s32 s, s32 n, KZS_VECTOR* out);
void CameraPlayerRingRecord();
void CameraPlayerPrevPos(KZS_VECTOR* out); // for the current screen
// Head height of a player (the player core's physics record).
f32 CameraHeadHeight(s32 player);
// The index of a screen record (CameraCurScreen for a record that is not one of the screens).
s32 CameraScreenIndex(const CameraScreen* screen);
// The common record of the player of screen s, or null.
TaskData1* CameraScreenPlayer(s32 s);
// That player's position raised by its head height (CameraWork's target without a player).
KZS_VECTOR CameraHeadPoint(s32 s);

// ---- Player-following modes ----
// The free-view search of CARMEL: the angles it starts from, the candidate tried next, the
// distance of the candidates from the player and the first free point found.
struct CameraFreeSearch {
    s32 basePitch;
    s32 baseYaw;
    s32 index; // candidate tried next, 0-59
    f32 dist;
    KZS_VECTOR found;
};
static_assert(sizeof(CameraFreeSearch) == 28);

extern s32 GrothaSavedMode[CAMERA_SCREEN_MAX]; // per screen: mode id replaced by the action-40 routine
extern u8 PrevAction[CAMERA_SCREEN_MAX]; // the player's action byte CARMEL saw last frame

// v turned about Z by angles[2], then about X by angles[0], then about Y by angles[1].
void CameraRotateVector(const s32* angles, KZS_VECTOR* v);
// 1 when GROTHA hands the screen over to GROTHA_L (the treasure hunters' wide view).
s32 CameraUseWide(s32 s);
// 1 when the view from the player of screen s to the point is blocked.
s32 CameraLineBlocked(const KZS_VECTOR* point, s32 s);
// One step of CARMEL's search on the current screen: 1 with the free point in out, else 0
// with the next candidate selected.
s32 CameraFreeViewSearch(CameraFreeSearch* search, KZS_VECTOR* out);
// The routine GROTHA installs while the player is in action 40.
void CameraGrothaAction40(CameraScreen* screen, CameraSlot* slot);
