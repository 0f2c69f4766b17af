// The traffic cars of the city stage: they drive along their road, bounce and rock on their
// springs, push a running player aside, and fly off tumbling (handed over to the knocked-away
// car) when a player attacks them, a no-push car is run into, or the truck rams them. Cars are
// made by the traffic managers (o_carman.h) or placed alone as parked cars.
//
// Task: TaskData1 action = direction (0 forward, 1 back); index = car flags; byte3 = age (counts
// to 125); timer = wheel angle; scale = the SET parameters (1 speed, 2 kind, 3 road). The task's
// userWord is the braking flag (before the start: the road fraction a manager hands over, the
// timer then carrying the segment). The CarWork is kept in the TaskWork64 slot.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct ColliShape;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;
struct KZS_MATRIX;
struct RoadPath;

// One car kind (80 bytes).
struct CarKind {
    const char* name;
    f32 lodDistance; // view depth below which the detailed model is drawn
    KZS_TEXTURE_LIST* detailTexlist;
    KZS_OBJECT* detailObject; // first child and its next sibling: the wheels
    KZS_TEXTURE_LIST* simpleTexlist;
    KZS_OBJECT* simpleObject;
    s32 wheelRate; // degrees of wheel turn per unit driven
    const ColliShape* shapes;
    s32 shapeCount;
    f32 extra[3]; // carried to the knocked-away car
    f32 pushHalfWidth, pushHalfHeight, pushHalfLength;
    f32 frontDistance, rearDistance; // pose points from the road place
    u32 flags;                       // CAR_KIND_*
    KZS_OBJECT* nearObject;          // drawn half-transparent with the camera inside the car
    u32 spare;
};
static_assert(sizeof(CarKind) == 80);

enum : u32 {
    CAR_KIND_TURN = 0x1,    // drives back along its road from the end; collision list 5
    CAR_KIND_NOPUSH = 0x2,  // does not push players (and flies off when run into)
    CAR_KIND_LARGE = 0x4,   // never tumbles about x or y
    CAR_KIND_LIST4 = 0x8,   // stays in collision list 4
};
// Car flags (TaskData1 index byte).
enum : u8 {
    CAR_NOPUSH = 0x01,
    CAR_MANAGED = 0x02,
    CAR_PARKED = 0x04,
    CAR_EVEN = 0x08, // made by the evenly spaced manager: its road is used in place
    CAR_RANDOM = 0x20,
    CAR_RANDOM_TAXI = 0x40,
};

enum : s32 { CAR_KIND_COUNT = 30, CAR_ROAD_COUNT = 13, CAR_ROAD_FIRST = 5 };
// The kinds' numbers; their model and texture-list fields are empty (the models come from the data
// module: use CarKindOf).
extern const CarKind CarKinds[CAR_KIND_COUNT];
// Kind index's record with its models and texture lists from the data module by name (a missing
// one is logged once and left empty: nothing of it is drawn). The record stays in place.
const CarKind* CarKindOf(s32 index);
// The stage's 13 roads (point form 0): the data module's "pathlist_stg13_road" while stage 13 or
// its two-player twin runs (CarRoadsLoad); without it they hold no points and no car drives.
extern const RoadPath* const CarRoadTable[CAR_ROAD_COUNT];

// The car's work record (92 bytes, zeroed).
struct CarWork {
    KZS_VECTOR velocity; // the upward part moves the body
    s32 segment;
    f32 fraction;
    KZS_VECTOR pathOffset; // road points map by translate(offset) . rotate Y(yaw) . translate(-centre)
    KZS_ANGLE pathYaw;
    KZS_VECTOR pathCentre;
    const RoadPath* road;
    KZS_ANGLE wobble[3];
    f32 bounce; // body height above the road point
    KZS_VECTOR prevPos;
    f32 rollLift;
    f32 speed;       // signed, along the road
    u32 hiddenMask;  // bit n: screen n did not draw the car
};
static_assert(sizeof(CarWork) == 92);
CarWork* CarWorkOf(const Task* task);

// The kind index of a parameter: (value + 0.1) rounded down, its non-negative remainder by 30.
s32 CarKindIndex(f32 parameter);
// The road of a road parameter: entry (value + 0.1 rounded down, non-negative remainder by 13)
// + 5 of the table; null (logged) when that lies beyond the table.
// The road table entry a car's parameter 3 selects ((value + 0.1 rounded down) mod 13, + 5), or -1
// beyond the table.
s32 CarRoadIndex(f32 parameter);
// That entry's road, or null beyond the table or while the road has no points.
const RoadPath* CarRoadFor(f32 parameter);
// Fills the 13 roads from the data module ("pathlist_stg13_road", point form 0) at the start of the
// stages that drive cars, and empties them again at their end.
void CarRoadsLoad();
void CarRoadsFree();
// A random kind 0-5.
s32 CarRandomKind();

void TrafficCarStart(Task* task);
void TrafficCarExec(Task* task);
void TrafficCarDisplay(Task* task);
void TrafficCarFree(Task* task);
void CarPlaceOnRoad(Task* task);
// One limited step of three angles toward the target; the result (current + step) goes into
// target.
// Moves each angle toward the target by the 16-bit difference / div, clamped to +-limit; the
// result goes into target.
void VehicleAngleStep(const KZS_ANGLE* current, KZS_ANGLE* target, const s32 (&div)[3], const s32 (&limit)[3]);
void CarAngleStepGround(const KZS_ANGLE* current, KZS_ANGLE* target);
void CarAngleStepAir(const KZS_ANGLE* current, KZS_ANGLE* target);
// The collision shapes' centres from the kind's shapes through the car's transform (built from
// its position and angles when withTransform is set, else the current matrix); then its radius.
void CarShapesUpdate(Task* task, s32 withTransform, const CarKind* kind);
// The player whose body touched the task this frame and the kind of the hit (0 light, 1, 2
// strong; -1 none); -1 without a player.
s32 CarHitClassify(Task* task, s32* kind);
void CarWheelsDraw(KZS_OBJECT* wheel, KZS_ANGLE angle);
// The push boxes of the traffic cars (stages 13 and 17). Player p's body centre c, his velocity
// and the point he reaches this frame in the car's space (inv); false without his records or body.
bool CarPlayerLocal(s32 p, const KZS_MATRIX& inv, KZS_VECTOR* c, KZS_VECTOR* vel, KZS_VECTOR* local);
// His carried move to the box face point `local` (car space m) from c at vel, never downwards.
void CarPushTo(s32 p, const KZS_MATRIX& m, const KZS_VECTOR& local, const KZS_VECTOR& c, const KZS_VECTOR& vel);
