// Stage 32's fireballs ("ObjectFireBall"): a burning rock falls from the sky at 5 units a step
// onto a point of the land, bounces there, shakes the screen and rumbles the pads near it, may
// explode near players and breaks into fifteen pieces. A staged landing spreads these over 60
// landed frames (shake at once, explosion test at 55, pieces at 58); an instant one does all on
// the landing frame and is gone.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct LandTable;

namespace stg32 {
enum : s32 {
    FIREBALL_SPEED = 5,
    FIREBALL_SKY_RADIUS = 1300, // the circle round the origin the fireballs start from
    FIREBALL_SKY_HEIGHT = 1000,
    FIREBALL_LANDED_END = 60,
    FIREBALL_EXPLODE_FRAME = 55,
    FIREBALL_BREAK_FRAME = 58,
    FIREBALL_PIECES = 15,
};
struct FireBallWork {
    KZS_VECTOR step;         // the flight step of the last flying frame
    f32 bounce, bounceSpeed; // offset back along the flight from the target, and its speed
    f32 spinX, spinY;        // degrees a frame
};

// A fireball from the sky toward the impact point p: the sky point lies 1000 above p on the
// circle of radius 1300 round the world origin on p's side (a random point of the 2600 square
// when p is within 1 of the origin's vertical), the target 20 short of p. Null when no task can
// be had.
Task* FireBallLaunch(const KZS_VECTOR& p, bool instant);
// The sky point and target of a launch toward p (rx, rz: the random pair used near the origin).
void FireBallAim(const KZS_VECTOR& p, f32 rx, f32 rz, KZS_VECTOR* sky, KZS_VECTOR* target);
// One near-player fireball try (player 1 alone): below three live, with chance 0.1, a probe
// round player 1 picks a side of the land; a hit facing up or sideways is the impact point.
void FireBallNearPlayer();
// One land-model fireball try (player 1 alone): with chance 0.003 a vertex of a solid entry
// beyond the leading effect entries is the impact point; none when there are no such entries.
void FireBallOnLandModel(LandTable* land);

void FireBallStart(Task* task);
void FireBallExec(Task* task);
void FireBallDisplay(Task* task);
void FireBallDestroy(Task* task);
FireBallWork* FireBallWorkOf(const Task* task);
} // namespace stg32
