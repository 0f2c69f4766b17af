// The floating lights of stage 3: a cloud of small orange lights around each player that drift,
// sway and rise slowly while the player runs through them ("HosiExec", one per present player,
// made by the stage init). Each keeps its points relative to a focus point between the player
// and its camera and draws them only on that player's screen. Also two point helpers that other
// stages use: ScreenFocusPoint (stage 4's rain) and RandomPointInBall (the rain, the last boss).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { HOSI_GROUPS = 10 };
constexpr f32 HOSI_RADIUS = 250.0f;

// The task's record (in its TaskWork64 slot).
struct HosiWork {
    KZS_VECTOR* points; // HOSI_GROUPS x groupSize offsets from the focus point
    s32 groupSize;
    Task** owner; // where the creator keeps the task, or null
};
static_assert(sizeof(HosiWork) == 12);

// The lights of player p (count points, in ten groups); stored into *owner when given. Null when
// the player does not exist or an allocation fails.
Task* HosiCreate(s32 p, s32 count, Task** owner);
// A cloud of count points in groups of count / groups, each drawn in the ball of radius about
// player p's focus point, kept by a task "name" of level 1 at that point (byte 3 = p) whose
// destructor is HosiDestroy; null (one log line when the points cannot be had) otherwise. The
// owner slot (may be null) is kept in the work and given the task.
Task* FocusCloudCreate(s32 p, s32 count, s32 groups, f32 radius, TaskRoutine exec, const char* name,
                       Task** owner);
// The cloud's step: a task whose player is gone is released; otherwise the shift that keeps the
// points in their world places as the focus point moves (plus rise upwards, outside a time
// stop), and the focus kept. True when the points are to move: the task is not paused (action
// 0) and the focus did not jump more than 100.
bool FocusCloudShift(Task* task, f32 rise, KZS_VECTOR* shift);
// Each point moved by s; one that would leave the ball of radius comes back on its far side.
void FocusCloudMove(KZS_VECTOR* points, s32 count, const KZS_VECTOR& s, f32 radius);
void HosiExec(Task* task);
void HosiDisplay(Task* task);
void HosiDestroy(Task* task);
HosiWork* HosiWorkOf(const Task* task);
// The midpoint of screen n's camera and player n (the player alone when the screen has no
// camera; the origin when neither exists).
void ScreenFocusPoint(KZS_VECTOR* out, s32 n);
// A random point within the ball of radius r about the origin (r = 0: the origin).
void RandomPointInBall(KZS_VECTOR* out, f32 r);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* GfHosiTextureLists[];
