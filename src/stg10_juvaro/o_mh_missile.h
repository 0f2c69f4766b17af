// The rocket at the end of the harbour run ("MHMISSILE") and the trigger that ends its event
// ("BCOL"). A player coming near starts a 15-second boarding countdown; grabbing one of the two
// handles clings him to the rocket, which lifts off with shake, flames, dust, the torn-away
// gantry and a change of sky, clouds and camera, and throws him off towards the landing point;
// a player who misses the window sees it leave without him and loses a life. The music then
// changes to the stage's second track.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct CameraScreen;
struct CameraSlot;

// The event's states (TaskData1 action).
enum : u8 {
    MH_MISSILE_WAIT = 0,
    MH_MISSILE_COUNTDOWN = 1,
    MH_MISSILE_CLING = 2,
    MH_MISSILE_RIDE = 3,
    MH_MISSILE_UNMANNED = 4,
    MH_MISSILE_JUMPED = 5,
    MH_MISSILE_MUSIC = 6,
};

enum : s32 {
    MH_COUNTDOWN_FRAMES = 900,
    MH_LAUNCH_FRAMES = 240,   // the low, shaking part of the launch
    MH_CLING_FRAMES = 30,     // the cling ends when its counter exceeds this
    MH_UNMANNED_MISS = 120,   // flight frame of the miss
    MH_UNMANNED_FRAMES = 600, // flight frames before the music change
    MH_BRIDGES_GONE = 44,     // the gantry is gone once the launch timer exceeds this
    MH_DEBRIS_FRAME = 38,
    MH_JUMP_HEIGHT = 2800,    // the jump button counts above this rider height
};

// The missile's work record (kept in the task's 64-byte record slot).
struct MhMissileWork {
    f32 speed;       // rise per frame
    f32 startY;      // pos.y at creation
    Task* cloud;     // the cloud layer of the ride
    s32 cameraLevel; // -1: no camera level held
    s32 grabTime;    // the countdown timer at the grab
    s32 voice;       // channel of the countdown warning, -1 none
};

extern Task* MhMissileTask; // the first missile while it lives
extern const KZS_VECTOR MhJumpTarget;
extern const KZS_VECTOR MhLaunchPadPoint;
extern const KZS_VECTOR MhLaunchEyePoint;

void MhMissileCreate(Task* task);
void MhMissileExec(Task* task);
void MhMissileDisplay(Task* task);
void MhMissileHud(Task* task);
void MhMissileDestroy(Task* task);
// 1 when a player touched one of the handles this frame (byte3 := the player, index := handle).
s32 MhMissileGrabTest(Task* task);
// The technique bonus of a grab on a handle at a countdown timer value.
s32 MhGrabBonus(s32 handle, s32 timer);
// The countdown display of a remaining frame count: seconds and hundredths.
void MhCountdownSplit(s32 timer, s32* seconds, s32* hundredths);
void MhMissileTimerDraw(Task* task);
void MhSkyQuadDraw();

void MhLaunchCamera(CameraScreen* screen, CameraSlot* slot);
void MhRideCameraA(CameraScreen* screen, CameraSlot* slot);
void MhRideCameraB(CameraScreen* screen, CameraSlot* slot);

// The trigger: parameter 1 = radius - 10; rotation x bit 0: the end of the rocket event.
void MhBcolCreate(Task* task);
void MhBcolExec(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* MissileTextureLists[];
