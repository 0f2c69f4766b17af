// The turning gravity of stage 22: the gravity switch GSWITCH2 (a lever the player pulls with the
// switch-pulling action; after a 40-frame pull gravity turns onto the switch's axis, or away from
// it when it already follows it), the gravity ring (an invisible touch trigger that sets gravity
// from its SET angles), the face of a direction (one of six axis faces) and the room test of the
// rotating room that hides objects seen from the other side of its walls.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// The face of a direction: 5 z < -0.9, 4 z > 0.9, 3 y < -0.9, 2 y > 0.9, 1 x < -0.9, else 0
// (tested in that order, strictly). Normal gravity (0, -1, 0) is face 3.
s32 GravityFaceOf(const KZS_VECTOR* v);
// 1 inside the rotating room (-10410 < x < -8546, -1442 < y < -475, -3517 < z < -2292, strict).
s32 InGravityRoom(const KZS_VECTOR* p);
// Room culling: 1 when the camera of the screen being drawn and the point lie on the same side
// of the room's walls.
s32 GravityRoomVisible(const KZS_VECTOR* p);

// The derived gravity angles of a direction: x := trunc(asin(-z) x 10430.38043493439); z := 0
// when x and y are both 0, else trunc(atan2(-x, -y) x -10430.38043493439) (a half turn is
// 32768).
KZS_ANGLE GravityAngXOf(const KZS_VECTOR* n);
KZS_ANGLE GravityAngZOf(const KZS_VECTOR* n);
// Gravity := n: the direction, its derived angles and its face.
void GravityTurn(const KZS_VECTOR* n);

enum : s32 {
    GSWITCH_PULL_FRAMES = 40,
    GSWITCH_ACTION = 83,    // the player's switch-pulling action
    GSWITCH_AWAY_MIN = 30,  // a new pull needs more frames than this away from the pull
    GSWITCH_AWAY_MAX = 200,
    GRAVRING_COOLDOWN = 30,
};

// The new gravity a pull of a switch with the rotated axis a gives under the current gravity,
// and the display state of its panel.
KZS_VECTOR GravitySwitchTarget(const KZS_VECTOR* a, s32 selector, u8* state);

// GSWITCH2 (the frames since the player last stood at the switch in the pull action are kept in
// the task's user word; the work record in its 64-byte slot).
void GravitySwitchCreate(Task* task);
void GravitySwitchExec(Task* task);
void GravitySwitchDraw(Task* task);
void GravitySwitchFree(Task* task);

// The gravity ring (byte3 is the cool-down, the timer a spin for effects).
void GravityRingCreate(Task* task);
void GravityRingExec(Task* task);
