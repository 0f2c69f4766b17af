// Rope reel ("UDREEL"): a reel with a rope and a handle; a player who grabs the handle is carried
// along the rope between two depths below the reel, with a springy stop at each end, and is
// pushed off when letting go.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    REEL_HELD = 0x01, // action flags
    REEL_LET_GO = 0x02,
    REEL_AT_A = 0x04,
    REEL_AT_B = 0x08,
    REEL_REST_B = 0, // states
    REEL_GRABBED_B = 1,
    REEL_RISING = 2,
    REEL_REST_A = 3,
    REEL_DESCENDING = 4,
    REEL_COOLDOWN = 61,
    REEL_HOLD_ACTION = 51,
    REEL_NEAR = 0x100,
    SE_REEL = 0x101D,
};

// The reel's record (in its 64-byte slot).
struct ReelWork {
    KZS_OBJECT node; // the registered copy of the reel model's node
    f32 depth;       // handle depth d (larger = lower)
    f32 speed;       // handle speed
    f32 handleY;     // -3.5 - h, the handle's height below the reel
    f32 ropeScale;   // h / 20
    f32 ground;      // ground height under the handle, -1000000 until found
};

void ReelCreate(Task* task);
void ReelExec(Task* task);
// Creation and frame of the reel without the distance cull (for lifts that never go away).
void ReelSetUp(Task* task);
void ReelStep(Task* task);
void ReelDisplay(Task* task);
void ReelShadowDisplay(Task* task);
void ReelDestroy(Task* task);
ReelWork* ReelWorkOf(const Task* task);
// The ends of the parameters: upper A = 20 x min, lower B = 20 x (max + 1).
void ReelEnds(f32 p1, f32 p2, f32* a, f32* b);
// The holder's hand height by character id.
f32 ReelHandHeight(s32 charId);
// The steps of a ride that other hanging lifts share (data1 as the reel's: action flags, index the
// ride state, timer the rider, ang[0] bit 0 go back at once, ang[1] yaw, ang[2] tilt, scale x and
// y the stops, z the extra throw):
// the hang of the handle from the depth (handleY and ropeScale);
void ReelShape(ReelWork* w);
// the lift at rest as it is made: its stops in order, at the lower stop (B) or, with ang[0] bit 0
// clear, the upper one (A), not moving, the ground below not yet found;
void ReelRest(TaskData1* d, ReelWork* w);
// the throw off: both ride bits cleared, the rider turned to face away from the reel and thrown
// by (0, throw + 1.1, 0) turned about y by the yaw and about z by the tilt + 0x3400;
void ReelThrow(TaskData1* d);
// the rider drawn under the handle (35% of the way in x and z and of the turn each frame);
void ReelCarry(const TaskData1* d, const ReelWork* w);
// one frame of the ride state (the stops' springs, the running sound, the throw when the rider
// no longer hangs).
void ReelRideStep(Task* task, TaskData1* d, ReelWork* w);
// The rest of a lift's frame after its ride step: the near flag (a player within nearRadius of its
// place); the rider carried while held; else a grab by a player whose body touched the handle's
// collision (the handle task's) after the regrab wait, when grabs are allowed (vibration of
// grabFrames); else the handle's collision enlisted and switched off through the wait.
void ReelHandleStep(Task* lift, Task* handle, ReelWork* w, f32 nearRadius, s32 grabFrames, bool grabAllowed);
// The lift drawn at its place turned by its yaw (the caller made its texture list current): the
// pulley with the draw bits 0x2400, the rope stretched to the handle's depth and the handle below
// it with the fog off; each model present is drawn by draw.
void ReelHangDraw(const TaskData1* d, const ReelWork* w, s32 (*draw)(void* model), void* pulley, void* rope,
                  void* handle);
// The common ground blob under the handle once the ground below it is found, scaled on x and z.
void ReelGroundBlobDraw(const TaskData1* d, const ReelWork* w, f32 scale);
