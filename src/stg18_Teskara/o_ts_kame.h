// "KAME": stage 18's giant turtle. Bit 0 of the SET z rotation picks the kind: the swimmer (0)
// swims round the stage's turtle route forever and can be ridden; the ferry (1) waits submerged
// while enemies of kind 255 live, surfaces at the near landing A and carries a boarded player,
// behind a black fade, to the far landing B and back. Its shell is dynamic land that follows the
// turtle, and its ferry state is kept in the SET status user byte, so a respawned ferry waits
// where it was left.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MATRIX;
struct KZS_MOTION;
struct CameraSetRecord;

enum : u8 {
    KAME_SWIM = 1,
    KAME_SUBMERGED = 3,
    KAME_SURFACING = 4,
    KAME_AT_A = 5,
    KAME_TO_B = 6,
    KAME_AT_B = 7,
    KAME_TO_A = 8,
};
enum : s32 { KAME_CROSSING = 180, KAME_BOARD_KIND = 25 };

struct KameWork {
    s32 sub;        // sub-state of the waiting states
    s32 riseFrames; // boarding jump: frames of the rise, all frames, frame counter
    s32 totalFrames;
    s32 jumpFrame;
    KZS_VECTOR jumpVel, jumpStart;
    s32 facing;
    s32 arrived;
    KZS_VECTOR carry; // the carry node's world position this frame
    KZS_VECTOR spawnPos;
    s32 spawnAng[3];
    s32 segment; // route segment, fraction, roll velocity
    f32 fraction;
    s32 rollVel;
    KZS_VECTOR riderOffset;
    s32 frame; // motion frame, its length, eye-blink step
    s32 motionLength;
    const KZS_MOTION* motion; // the current motion (null when the data lacks it)
    CameraSetRecord* camera;  // the camera collision entry at the turtle
    s32 blink;
    s32 counter; // frames of a crossing
    KZS_MATRIX* body;
    KZS_MATRIX* carryMatrix;
    KZS_MATRIX* prevCarry;
    s32 firstFrame;
};

// The near and far landings.
extern const KZS_VECTOR KameLandingA, KameLandingB;
constexpr s32 KAME_HEADING_A = -16384, KAME_HEADING_B = 0;

namespace stg18 {
void KameCreate(Task* task);
void KameExec(Task* task);
void KameDisplay(Task* task);
void KameFree(Task* task);
KameWork* KameWorkOf(const Task* task);
// Moves a point along the turtle route by a signed distance, wrapping round; 1 when the route's
// end was passed. Without the route's points it does nothing (0, the outputs untouched).
s32 TurtleRouteAdvance(s32* segment, f32* fraction, f32 step, KZS_VECTOR* out, s32* pitch, s32* heading);
// The route's 141 points (the data module's route once a turtle was made), or null without it.
const KZS_VECTOR* TurtleRoutePoints();
// Plans player 1's boarding jump onto the turtle (at least one frame in all).
void TurtleJumpPlan(Task* turtle, KZS_VECTOR* velocity);
} // namespace stg18
