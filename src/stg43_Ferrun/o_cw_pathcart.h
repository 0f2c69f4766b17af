// Stage 43's path carts, the drills that chase them and the rail markers (source o_cw_pathcart).
// Two carts wait at the start of their rails; player 1 stepping on a waiting cart is pulled into
// the seat (request 9), the bars close and the cart runs along its rail with a speed that the
// slope raises and lowers (3.5 to 13 per frame). At the end cart 0 stops and lets the player go
// after a pause; cart 1 throws the player in the long jump. DRILLCOL markers on the rails either
// send a drill after the riding cart (kind 0) or pull the speed of cart and drill toward a value
// (kind 1). A drill carries six plates that break one at a time.
//
// Rail arithmetic shared by cart and drill: a position (segment, fraction) on a form-1 rail is
// moved by a distance, with straight extrapolation 100 units per step past both ends.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PathData;
struct TaskData1;

enum : s32 {
    CART_WAITING = 0,
    CART_FORWARD = 1,
    CART_STOPPED = 2,
    CART_BACKWARD = 3,
    CART_LAUNCHED = 4,
    CART_BOARDING_FRAMES = 65,
    CART_COOLDOWN = 120,
    DRILL_PLATES = 6,
};
inline constexpr f32 CART_SPEED_MIN = 3.5f;
inline constexpr f32 CART_SPEED_MAX = 13.0f;

// The work record of a cart and of a drill (the 64-byte record slot).
struct PathCartWork {
    f32 fraction; // place within the current segment, 0..1
    s32 segment;
    f32 speed;
    s32 cooldown;  // cart: frames before a waiting cart can be boarded again
    s32 rideTimer; // cart: boarding frames (0-65), then the pause after the stop
    f32 bump;      // cart: 1.0 when the held player had to be forced back, x 0.97 per frame
    s32 broken;    // drill: broken plates
    s32 hitTimer;  // drill
    f32 flash;     // drill
};

// 1 while cart i rides or runs (state 1 or 3), else 0; written every frame by the cart.
extern s32 CartActiveTbl[2];
// The DRILLCOL markers, linked through their 16-byte record slot word 0.
extern Task* DrillMarkerChain;

// The rail in the task's last word.
PathData* PathCartRail(const Task* task);
void PathCartRailSet(Task* task, PathData* rail);
PathCartWork* PathCartWorkOf(const Task* task);

s32 PathPointExt(s32 index, s32 count, const void* points, KZS_VECTOR* point, s32* angle1, s32* angle2);
s32 PathAdvance(const PathData* rail, KZS_VECTOR* point, s32* segment, f32* fraction, f32 distance,
                KZS_VECTOR* chord, s32* angle1, s32* angle2);
s32 PathCartPlace(Task* task, f32 distance, KZS_VECTOR* direction);
// The placing of PathCartPlace over any walk step of PathAdvance's form (stage 44's circuits pass
// their wrapping one): moves (segment, fraction) by distance, puts the record halfway along the
// chord of the given length ahead and turns it to the rail (only its heading when headingOnly: X
// and Z angles 0). Returns the walk's extrapolation flag.
using RailAdvanceFn = s32 (*)(const PathData*, KZS_VECTOR*, s32*, f32*, f32, KZS_VECTOR*, s32*, s32*);
s32 RailPlace(TaskData1* record, const PathData* rail, RailAdvanceFn advance, s32* segment, f32* fraction,
              f32 distance, f32 chordLength, bool headingOnly, KZS_VECTOR* direction);

void PathCartInit(Task* cart);
void PathCartExec(Task* cart);
void PathCartDisplay(Task* cart);
void PathCartFree(Task* cart);

s32 DrillInit(Task* drill, s32 segment, f32 fraction, f32 speed);
void DrillExec(Task* drill);
void DrillDisplay(Task* drill);
void DrillFree(Task* drill);
Task* DrillPlateCreate(Task* drill, s32 plate, const KZS_VECTOR* position);
void DrillPlateExec(Task* plate);
// A point on the hexagon of apothem 140 turned by angle, in p's direction.
KZS_VECTOR DrillRimPoint(const KZS_VECTOR& p, KZS_ANGLE angle);
// The plates' base points on the drill's face.
extern const KZS_VECTOR DrillPlateBase[DRILL_PLATES];

void DrillColInit(Task* marker);
void DrillColFree(Task* marker);
Task* DrillColFind(const KZS_VECTOR* point);
