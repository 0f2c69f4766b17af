// Kart drawing (body with its tilts, turning wheels, the other player's marker sign, the far
// model) and the race camera: a user routine in each screen's camera stack that runs the intro
// sweep, the start count-down, the follow view and the story course's goal-in view, and switches
// the ambient sound loop between open and enclosed course parts.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct CameraScreen;
struct CameraSlot;

// Race camera states (the slot's work).
enum : s32 {
    KART_CAM_FIRST = 0,
    KART_CAM_INTRO = 1,
    KART_CAM_COUNTDOWN = 2,
    KART_CAM_FOLLOW = 3,
    KART_CAM_DECIDED = 5,
    KART_CAM_GOAL_IN = 6,
};

struct KartCamWork {
    s32 state;
    s32 next;
    KZS_VECTOR kart; // kart position stored by the goal-in view
    s32 elevation;   // the intro's elevation of the previous frame
    u8 request[64];  // the last request (kept while the race is decided)
};
static_assert(sizeof(KartCamWork) <= 256);

// Player karts' last drawn position and rank, read by the other player's marker sign.
struct KartSignRecord {
    KZS_VECTOR pos;
    s32 rank;
};
extern KartSignRecord KartSignState[2];
extern f32 KartSignScale; // the marker's scale (all axes), from the two karts' distance
extern f32 KartSignRaise; // its height above the kart

extern s32 KartAmbientState; // -1 at the start, then 0 open part, 1 enclosed part

void KartCameraStart(s32 player);
void KartCameraRoutine(CameraScreen* screen, CameraSlot* slot);
void KartLerp3(const KZS_VECTOR& a, KZS_VECTOR* out, const KZS_VECTOR& b, f32 t);
// The yaw of player kart p five steps ago.
s32 KartTrailYawLag(s32 p);
// 1 when the kart's part is enclosed (part ids 50-71).
s32 KartEchoUpdate(Task* kart);

void KartDraw(Task* task);
s32 KartIsFar(Task* task);
// The special display pass of a player kart: its shadow model drawn from above into its render
// target, offered to the course parts as a projected light (nothing without the target or the
// kind's shadow model).
void KartReflectDraw(Task* task);
// The four light sprites of a kart of kind 2-7 (one-player play), the rear two lit while braking.
void KartSpecialFxDraw(Task* task);
