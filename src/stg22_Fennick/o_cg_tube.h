// The transport tubes of stage 22 and the path helpers they walk. "ObjSetManExec" builds three
// tube controllers from the TubeRecord table on its first frame; each carries the player who
// enters its mouth along its ride path, accelerating by 0.1 per frame up to 15, and throws the
// player out of its exit. The entrance's cap breaks under a fast attack; once open the player is
// drawn into the mouth. Guide rings light up along a second path as the player passes.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PathData;

// Point i of an n-point polyline into out: 0 inside; beyond the last point the line goes on from
// point n-1 at 100 units per index step along points[n-1] - points[n-3], before the first from
// point 0 along points[0] - points[2]; 1 then. With fewer than three points, or when those two
// points coincide, the nearest end is taken (1); no points: the origin (1).
s32 PathPointExtended(s32 i, s32 n, const KZS_VECTOR* points, KZS_VECTOR* out);
// Walks a point path (form 0) by the distance d from segment s at fraction t (both updated);
// the position and, when asked, the segment's direction. 1 when a point used lay beyond either
// end; a path of another form is left alone (0). A segment of no length gives its first point at
// fraction 0.
s32 PathWalk(const PathData* path, s32* s, f32* t, f32 d, KZS_VECTOR* position, KZS_VECTOR* direction);

struct TubeRecord {
    PathData* ridePath;
    PathData* ringPath;
    f32 ringStep; // rings only above 1
    KZS_ANGLE entryAngY;
    KZS_ANGLE exitAngY;
    KZS_VECTOR entryPos;
};
static_assert(sizeof(TubeRecord) == 32);

enum : s32 { TUBE_COUNT = 3, TUBE_RING_MAX = 500, TUBE_COOLDOWN = 50 };
enum : u8 { TUBE_IDLE = 0, TUBE_RIDING = 1 };
enum : u8 { TUBE_CAP_CLOSED = 0, TUBE_CAP_OPEN = 5 };
enum : u8 { TUBE_EXIT_REST = 0, TUBE_EXIT_OPENING = 3, TUBE_EXIT_CLOSING = 4 };

extern TubeRecord TubeTable[TUBE_COUNT];

// The controllers under "ObjSetManExec", one per row in order.
void TubeBuild(Task* parent);
void TubeInit(Task* task);
void TubeController(Task* task);
// Starts a ride of player 1 when the controller is idle and cooled down and its ride path has
// points; 1 when it started.
s32 TubeRideStart(Task* controller);
// The controller's ride position (segment in its 64-byte slot, fraction in its 16-byte slot).
s32 TubeSegment(const Task* controller);
f32 TubeFraction(const Task* controller);
const TubeRecord* TubeRecordOf(const Task* controller);
void WorkSlotsClear(Task* task);

void TubeExitInit(Task* task);
void TubeExitExec(Task* task);
void TubeExitDraw(Task* task);
void TubeExitFree(Task* task);
void TubeEntranceInit(Task* task);
void TubeEntranceExec(Task* task);
void TubeEntranceDraw(Task* task);
void TubeEntranceFree(Task* task);
void TubeEntranceCapDraw(Task* task);
void TubeRingExec(Task* task);
void TubeRingDraw(Task* task);
