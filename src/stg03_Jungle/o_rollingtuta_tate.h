// Stage 3's log vine ROLTUTAT ("ROLTUTAT ", also placed by stage 19): a vine wound round a
// horizontal log. A player at its end is caught at 2.5 times his speed (3..30), swings on it until
// the swing has gone P1 degrees past its start, and is then carried over the top as the vine winds
// round the log (faster downwards than upwards), and thrown along the vine at P3 + the speed when
// it has wound one and a half turns (less rotation z). An empty vine wound past a quarter turn
// swings back towards one full turn and settles.
// SET: rotation x = starting angle, rotation y = heading, rotation z lowers the wind limit, P1 =
// swing in degrees before the winding, P2 = log height ((P2 + 1) x 285 + 210) and rope length,
// P3 = added to the throw speed. TaskData1: action 0 create / 1 run, byte 3 = rider.
// Also the 17-node chain that the wrapping vine (o_karamituta) shares.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_OBJECT;

enum : s32 { LOGVINE_NODES = 17, LOGVINE_WAIT = 30 };

struct LogVineWork {
    KZS_VECTOR hub;
    KZS_OBJECT* nodes;
    s32 nodeCount;
    KZS_ANGLE tipPitch, tipRoll;
    KZS_VECTOR tip;
    s32 hold;        // -1 while held, else frames since the release (to 30)
    KZS_ANGLE wind;  // how far the vine is wound round the log
    KZS_ANGLE swing; // where the vine leaves the log
    f32 speed;
    s32 frame; // frames run with motion allowed
};
static_assert(sizeof(LogVineWork) == 60);

// The 17-node template: translations 0, 0, 0, 285, nine times 15, 60, 3, 4, 8.
const KZS_OBJECT* LogVineTemplate();
// The hub's height above the placement: (P2 + 1) x 285 + 210.
f32 LogVineHubHeight(f32 p2);
// Winding or wrapping of a speed on a circle of radius r in angle units, truncated.
s32 LogVineArc(f32 speed, f32 radius);
// The 17-node chain's joints (the log vine's and the wrapping vine's): the upper rope (nodes 0-3,
// the template's lengths times x) bent by upper / 3 about z; the wound part (nodes 4-12) bent by
// n whole steps of `step` and the rest about y (aboutY) or z; the end (nodes 13-16) turned by endY
// and endZ, the last node by half of them.
void LogVineJoints(KZS_OBJECT* nodes, s32 count, f32 x, KZS_ANGLE upper, s32 n, s32 step, s32 rest, bool aboutY,
                   s32 endY, s32 endZ);
// The catch at the end of the log and wrapping vines: a player at the tip within the wait after a
// release restarts it; after it he is caught at 2.5 times his speed (least .. 30) in the motion.
void LogVineGrab(Task* task, const KZS_VECTOR& tip, s32* hold, f32* speed, f32 least, s32 motion);
LogVineWork* LogVineWorkOf(const Task* task);
void RolTutaTateExec(Task* task);
void LogVineDisplay(Task* task);
