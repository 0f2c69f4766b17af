// Paths: polylines through the world that players ride (rails, loops, ramps, hang bars). The
// player core moves a rider by its distance from the path's start and places it with the
// position, up vector and direction evaluated at that distance. A stage lists its paths in a
// null-terminated array; "ManagePath" spawns a controller task for each path that names one,
// and the controllers watch players 1 and 2 near their path and ask the player core to put
// them on it.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;

enum : u16 { PATH_CLOSED = 0x8000, PATH_FORM_MASK = 0x7FFF };

struct PathData {
    s16 form;            // low 15 bits: point form 0, 1 or 2; bit 15: closed loop
    s16 count;           // points
    f32 length;          // total length; forms 1 and 2: the sum of the segment lengths
    void* points;        // PathPoint0/1/2 array by form
    TaskRoutine control; // exec routine of the path's controller task, or null
};
static_assert(sizeof(PathData) == 16);

struct PathPoint0 {
    KZS_VECTOR pos;
};
struct PathPoint1 {
    s16 angX, angY; // tilt of the path's up vector at the point
    f32 segLen;     // length of the segment to the next point
    KZS_VECTOR pos;
};
struct PathPoint2 {
    KZS_VECTOR up;
    f32 segLen;
    KZS_VECTOR pos;
};
static_assert(sizeof(PathPoint0) == 12 && sizeof(PathPoint1) == 20 && sizeof(PathPoint2) == 28);

// A rider's evaluation record.
struct PathPos {
    s32 angX0, angY0; // up-vector angles at the start of the current segment
    s32 angX, angY;   // up-vector angles at dist
    f32 dist;         // distance along the path (input)
    KZS_VECTOR pos;
    KZS_VECTOR up0; // up vector at the segment start
    KZS_VECTOR up;  // unit up vector at dist
    KZS_VECTOR dir; // unit direction of the current segment
};
static_assert(sizeof(PathPos) == 68);

// One segment of a form 1 or 2 path.
struct PathSegment {
    s32 angX0, angY0; // form 1: angles at the start and the end
    s32 angX1, angY1;
    KZS_VECTOR up0, up1; // form 2: up vectors at the start and the end
    f32 length;          // segLen of the start point
    f32 length1;         // form 2: segLen of the end point
    KZS_VECTOR start, end;
};

// A controller task's work, kept in its 16-byte record slot.
struct PathCtrlWork {
    u8 state;       // 0 before set-up
    u8 riding;      // bit i while player i rides because of this controller
    u16 drawCount;  // frame counter of PathDraw
    s16 timer[2];   // per player: frames since the player last left
    KZS_VECTOR max; // bounding box of the points grown by the controller's margin
    KZS_VECTOR min;
    KZS_VECTOR refDir; // hang/feet kind: (0, 1, 0) feet, (0, -1, 0) hang
    PathData* path;
    u32 spare[4];
};
static_assert(sizeof(PathCtrlWork) == 64);
static_assert(offsetof(PathCtrlWork, max) == 8 && offsetof(PathCtrlWork, path) == 44);

extern Task* ManagePathTask;

s32 ManagePathCreate(PathData** list);
void ManagePathDestroy(Task* task);
void PathCtrlSpawnAll(PathData** list);
Task* PathCtrlCreate(TaskRoutine control);
PathCtrlWork* PathCtrlWorkOf(Task* task);

// Up vector of form-1 angles, and the angles of an up vector.
void PathAnglesToUp(s32 ax, s32 ay, KZS_VECTOR* out);
void PathUpToAngles(const KZS_VECTOR* up, s32* ax, s32* ay);

s32 PathGetPoint(const PathData* path, s32 i, KZS_VECTOR* out);
s32 PathSegmentGet(const PathData* path, s32 i, PathSegment* out);
s32 PathEval(const PathData* path, PathPos* pathPos);
s32 PathFindSegment(const PathData* path, f32 x, s32* outI);
s32 PathLengthTo(const PathData* path, s32 n, f32* out);
f32 PathNearest(const PathData* path, const KZS_VECTOR* point, KZS_VECTOR* outPoint, f32* outDist);

s32 PathCtrlNearPoint(s32 player, const PathCtrlWork* work, f32 radius);
s32 PathCtrlNearPath(s32 player, const PathCtrlWork* work, f32 radius);
void PathCtrlBounds(PathCtrlWork* work);

// Controller routines named by the paths' control fields.
void PathCtrlExecGrab(Task* task);
void PathCtrlExecGrab1(Task* task);
void PathCtrlInitFeet(Task* task);
void PathCtrlInitHang(Task* task);
void PathCtrlExecRide(Task* task);
void PathCtrlExecRail(Task* task);
void PathDraw(Task* task);
