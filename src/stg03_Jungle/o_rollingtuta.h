// Stage 3's revolving vine ROLTUTA ("ROLTUTA   "): a vine hanging from a point that circles an
// upright hub. A player at its end is caught at his speed (3..10), carried round the hub while the
// vine leans outwards over the first P3 turns and back in up to the next whole turn, and thrown
// off in the direction of travel; past the end the vine slows by 5 % a frame, and with P3 = 0 the
// rider is only let go once the speed has fallen below 0.1.
// SET: rotation x = hub tilt and lean amplitude, rotation y = heading, rotation z = launch bonus
// ((signed low 16 bits + 1) x 0.1), P1 = radius of the circle, P2 = length factor - 1 (hub height
// (P2 + 1) x 100), P3 = turns before the throw. TaskData1: action 0 create / 1 run, byte 3 =
// rider. Also VineChainTip, the tip routine of the revolving vines of stages 3 and 4.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_OBJECT;

enum : s32 { ROLTUTA_NODES = 8, ROLTUTA_WAIT = 30 };

// The revolving vines' record (stages 3 and 4), in the task's TaskWork16 slot.
struct RolTutaWork {
    KZS_VECTOR hub;
    KZS_OBJECT* nodes;
    s32 nodeCount;
    KZS_ANGLE tipPitch, tipRoll;
    KZS_VECTOR tip;
    s32 hold; // VINE_HELD, else frames since the release (to 30)
    KZS_ANGLE roll;
    KZS_ANGLE leanAngle;
    f32 lean; // degrees
    f32 leanChange;
    f32 speed;
    f32 end;   // (whole part of P3 + 1) x 360
    f32 start; // P3 x 360
    f32 progress;
    f32 amplitude; // degrees
};
static_assert(sizeof(RolTutaWork) == 80);

// The 8-node template: translations 0, 0, 0, 132, 3, 3, 3, 9.
const KZS_OBJECT* RolTutaTemplate();
// The tip under translate(hub), rotate Y by the heading and by roll, translate (radius, 0, 0),
// rotate Z by -0x4000 and count nodes (no scaling).
void VineChainTip(Task* task, KZS_OBJECT* nodes, s32 count, f32 radius, KZS_ANGLE roll, KZS_VECTOR* tip,
                  KZS_ANGLE* pitch, KZS_ANGLE* roll_out);
RolTutaWork* RolTutaWorkOf(const Task* task);
// Work record, node copy, display and destructor, hub and turn limits, then state 1 (shared by
// stage 4's vine); null when a block cannot be had.
RolTutaWork* RolTutaSetup(Task* task);
// Joints from lean angle, lean change and speed (a, b of the chain), then the tip.
void RolTutaShape(Task* task, RolTutaWork* w);
// The throw: (-lean change, 1, -speed) normalised, turned about Y by turn (roll + heading).
KZS_VECTOR RolTutaThrowDirection(const RolTutaWork* w, KZS_ANGLE turn);
void RolTutaDisplay(Task* task);
// Stage 3's object-list routine and exec.
void RolTutaExec(Task* task);
