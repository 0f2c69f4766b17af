// Routines of the camera mode table. Each is called with the screen record and its mode slot,
// writes CameraWork and chooses how it is completed (resolve kind), whether the camera
// collision runs and whether the stand-still look may be pushed.
#pragma once
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"

// Player-following modes (camera_follow.cpp).
void CameraModeFollow(CameraScreen* screen, CameraSlot* slot);
void CameraModeGrotha(CameraScreen* screen, CameraSlot* slot);
void CameraModeCarmel(CameraScreen* screen, CameraSlot* slot);
void CameraModeInit(CameraScreen* screen, CameraSlot* slot);
void CameraModeGrothaL(CameraScreen* screen, CameraSlot* slot);

// Placed and scripted modes (camera_place.cpp).
void CameraModeEditor(CameraScreen* screen, CameraSlot* slot);
void CameraModeEditor2(CameraScreen* screen, CameraSlot* slot);
void CameraModeSnapshot(CameraScreen* screen, CameraSlot* slot);
void CameraModeKlamath(CameraScreen* screen, CameraSlot* slot);
void CameraModePoint(CameraScreen* screen, CameraSlot* slot);
void CameraModeAshland(CameraScreen* screen, CameraSlot* slot);
void CameraModeFix(CameraScreen* screen, CameraSlot* slot);
void CameraModeLeave(CameraScreen* screen, CameraSlot* slot);
void CameraModeSpace(CameraScreen* screen, CameraSlot* slot);
void CameraModeMotion(CameraScreen* screen, CameraSlot* slot);
void CameraModePstone(CameraScreen* screen, CameraSlot* slot);
void CameraModePstone2(CameraScreen* screen, CameraSlot* slot);

// Boss and special modes (camera_boss.cpp).
void CameraModeBossInit(CameraScreen* screen, CameraSlot* slot);
void CameraModeBossPoint(CameraScreen* screen, CameraSlot* slot);
void CameraModeEasySet(CameraScreen* screen, CameraSlot* slot);
void CameraModeBossKlamath(CameraScreen* screen, CameraSlot* slot);
void CameraModeGakugaku(CameraScreen* screen, CameraSlot* slot);
void CameraModeSS(CameraScreen* screen, CameraSlot* slot);
// Entry test of GAKUGAKU, run by the stack step for the chase modes.
s32 CameraGakuTest(s32 s);

// ---- Boss and special requests ----
struct CameraBossInitRequest {
    f32 speed; // time units per frame
    s32 yaw;
    const KZS_VECTOR* centre;
    f32 startDistance;
    f32 endDistance;
    s32 sweep; // yaw change over the orbit
};
static_assert(sizeof(CameraBossInitRequest) == 24);

struct CameraBossPointRequest {
    const KZS_VECTOR* point; // the boss point
    f32 distance;
    f32 height;
    s32 adjust;
    u8 colli;
    u8 look;
    u8 pad[2];
    f32 aim; // 0 target on the player, 1 on the boss point
    f32 targetHeight;
    s32 toPlayer;     // non-zero: the target moves back to the player, the camera is not raised
    f32 heightGoal;   // the last four words are written by the push
    f32 distanceGoal; //
    f32 aimGoal;      //
    s32 aimCount;     // 30 at the push
};
static_assert(sizeof(CameraBossPointRequest) == 48);
// Slot work of BOSSPOINT.
struct CameraBossPointWorkRec {
    s32 hold; // frames of the pull toward the stored view; the owner may set it
    s32 screen;
    KZS_VECTOR camOffset;    // position - player
    KZS_VECTOR targetOffset; // boss point - player
    KZS_VECTOR pointCopy;    // the boss point when the player last stood on the ground
    CameraBossPointRequest request;
};
static_assert(sizeof(CameraBossPointWorkRec) <= CAMERA_SLOT_WORK_BYTES);
extern CameraBossPointWorkRec* CameraBossPointWork[CAMERA_SCREEN_MAX];

struct CameraBossKlamathRequest {
    const KZS_VECTOR* a;
    const KZS_VECTOR* b;
    f32 distance;
    f32 height;
    s32 adjust;
    u8 colli;
    u8 look;
    u8 pad[2];
    f32 t; // blend from a to b
};
static_assert(sizeof(CameraBossKlamathRequest) == 28);

struct CameraSSRequest {
    s32 adjust;
    const KZS_VECTOR* a;
    const KZS_VECTOR* b;
    f32 t;
};
static_assert(sizeof(CameraSSRequest) == 16);

// Per screen a camera image written by objects, copied whole by EASYSET.
extern CameraWorkRec CameraEasySet[CAMERA_SCREEN_MAX];

s32 CameraPushBossInit(s32 s, const CameraBossInitRequest* request);
s32 CameraPushBossPoint(s32 s, const CameraBossPointRequest* request);
void CameraBossPointParams(s32 s, f32 heightGoal, f32 distanceGoal, f32 aimGoal);
// Screen s's BOSSPOINT work while that mode is still on its stack, else null (owners write
// through this, never through a CameraBossPointWork entry that may outlive its mode).
CameraBossPointWorkRec* CameraBossPointLive(s32 s);
s32 CameraPushBossKlamath(s32 s, const CameraBossKlamathRequest* request);
s32 CameraPushSS(const CameraSSRequest* request);

// The FIX2 mode: leaves CameraWork as loaded (the camera keeps its view).
void CameraModeKeep(CameraScreen* screen, CameraSlot* slot);

// ---- Scripted camera motions ----
enum : u32 {
    CAMERA_MOTION_HOLD = 0x1,      // hold the last frame
    CAMERA_MOTION_LOOP = 0x2,      // loop
    CAMERA_MOTION_BLEND_IN = 0x4,  // start with adjust RELATIVE1 (else NONE)
    CAMERA_MOTION_BLEND_OUT = 0x8, // end with adjust RELATIVE1 (else NONE, earlier view restored)
    CAMERA_MOTION_FOLLOW = 0x10,   // re-read the offset point every frame
    CAMERA_MOTION_CALL_END = 0x20, // call the end routine at the end
    CAMERA_MOTION_PIVOT = 0x40,    // pivot about the offset point and turn the target too
};
typedef void (*CameraEndRoutine)();
struct KZS_MOTION;
struct CameraMotionRequest {
    f32 speed; // motion frames per camera frame
    s32 yaw;   // turn about Y around the pivot
    const KZS_MOTION* motion;
    const KZS_VECTOR* offset; // optional live point the motion is placed at
    u32 flags;
    CameraEndRoutine endRoutine;
};
static_assert(sizeof(CameraMotionRequest) == 24);
// Slot work of MOTION.
struct CameraMotionWorkRec {
    f32 frame;
    KZS_VECTOR offset;
    CameraMotionRequest request;
    CameraView startView; // the screen's view when the motion started
};
static_assert(sizeof(CameraMotionWorkRec) <= CAMERA_SLOT_WORK_BYTES);
extern CameraMotionWorkRec* CameraMotionWork[CAMERA_SCREEN_MAX];

s32 CameraStartMotion(s32 s, const CameraMotionRequest* request);
void CameraEndMotion(s32 s);
// Forgets screen s's motion when its level is cleared without CameraEndMotion (a screen reset,
// a release of the level): the motion no longer counts as running.
void CameraMotionForget(s32 s);
// Moves a point with the controller of screen s (analog: the second stick; else the directions).
void CameraPadMove(s32 s, KZS_VECTOR* point, f32 step, s32 analog);

// The free cameras' record; CameraCreate zeroes it.
struct CameraEditorRec {
    KZS_VECTOR pos;
    KZS_VECTOR target;
    s32 roll;
};
extern CameraEditorRec CameraEditor;

// ---- Camera network ----
// The nodes of the line buffer of screen s (0 or 1) and their count (0 when none).
CameraLineRecord* CameraSpaceNodes(s32 s, s32* count);
// The chain through node c: first node twice, the chain along the next links, last node twice;
// at most cap entries. Returns the entry count; *index receives c's entry.
s32 CameraSpaceChain(const CameraLineRecord* nodes, s32 count, s32 c, s16* list, s32 cap, s32* index);
