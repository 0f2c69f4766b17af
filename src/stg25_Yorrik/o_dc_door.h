// The tomb's sandglass doors ("DOOR"): stone doors and floor panels tied by their key byte (low
// byte of the z angle) to a sandglass. Shut while no sandglass of their key runs; when one starts
// they open within 20 frames, rattle, then close in sixteen eased steps as its sand runs out,
// raising dust at each step, and slam shut when the run ends. Types (|x angle| mod 4): 0 and 3
// rise, 1 and 2 slide along their facing. Bit 8 of the z angle makes a door 0.8 times as large.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct ColliShape;
struct KZS_OBJECT;

enum : u8 { DOOR_SHUT = 0, DOOR_OPENING = 1, DOOR_RATTLING = 2, DOOR_CLOSING = 3, DOOR_NO_REQUEST = 255 };

// The door's own record in its 64-byte slot.
struct DoorWork {
    KZS_VECTOR framePoint;
    KZS_VECTOR closed;
    f32 offset;     // d: how far it stands open
    s32 openFrames; // frames of the opening (0: 20, the tomb's; the stone halls' doors take 12)
    s32 hallsSounds; // 1: the stone halls' rules (slam at 100, grinding at 125 on its own key; their dust)
    u32 spare[7];
};
static_assert(sizeof(DoorWork) == 64);

void DoorCreate(Task* task);
// What a family of doors stands on and collides with, by type: the land template, and the shapes
// of the collision child at size 1 (up to DOOR_SHAPES_MAX; none: the type has no child). The
// tomb's doors have one cylinder each.
enum : s32 { DOOR_SHAPES_MAX = 2 };
struct DoorBuild {
    const KZS_OBJECT* (*landTemplate)(s32 type);
    s32 (*shapes)(s32 type, ColliShape* out);
};
// DoorCreate under another family's build (the shapes scaled by the door's size).
void DoorCreateWith(Task* task, const DoorBuild& build);
void DoorExec(Task* task);
void DoorDisplay(Task* task);
void DoorColliExec(Task* task);
// The see-through door of the second pass, drawn when the line of sight crosses it.
void DoorGhostDisplay(Task* task);
// 1 when the segment from the current screen's player to that screen's camera crosses the
// upright door (its plane z = 0 within 5 of its width, above -10 and below its height) or the
// floor panel (its plane y = 0 within 5 of its square).
s32 DoorLineOfSightWall(const Task* door);
s32 DoorLineOfSightFloorPlane(const Task* door);
// The test of upright panels (doors, walls): 1 when the segment from the current screen's player
// to its camera, taken into the object's frame (turned back by its heading) and moved back along
// z, crosses the plane z = 0 with |x| < halfWidth and yMin < y < yMax.
s32 LineOfSightPanel(const TaskData1* d, f32 back, f32 halfWidth, f32 yMin, f32 yMax);
// The camera shake of the nearer player's screen: strength 8 / distance (8 within 1), 2 frames.
void DoorQuake(Task* door);
// (x, z) := (b cos + c sin, c cos - b sin) of the angle.
void XZRotate(KZS_ANGLE angle, f32 b, f32 c, f32* x, f32* z);
// DOOR LIGHT: a lamp beside the doors (|p3| mod 6) whose glow pulses once a second.
void DoorLightCreate(Task* task);
void DoorLightDisplay(Task* task);
DoorWork* DoorWorkOf(Task* task);
s32 DoorType(const Task* task);
// The closing step's length in frames (16 steps over the run left after the rattle); below one
// frame the door shuts at once.
f32 DoorStepLength(f32 duration, f32 openFrames = 20.0f);
// Frames between the dust bursts of the closing.
s32 DoorDustInterval(f32 duration, f32 openFrames = 20.0f);
