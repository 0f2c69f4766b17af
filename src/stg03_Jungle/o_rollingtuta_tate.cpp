// Stage 3's log vine (see o_rollingtuta_tate.h).
#include "src/stg03_Jungle/o_rollingtuta_tate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/vibration.h"

// Runs a rope that swings from a hub and then winds up, and supplies the rope shape, catch and arc
// arithmetic that the wrapping vine also uses. RolTutaTateExec moves swing until it reaches its
// limit, then lets wind grow, and Shape turns both into joint angles and a tip for the rider. Wind
// at its maximum throws the rider off; an empty rope that is still wound far enough swings back. A
// negative hold marks a rider, and from 0 up it is the wait before the next catch.
static_assert(offsetof(LogVineWork, nodes) == offsetof(VineHead, nodes) &&
              offsetof(LogVineWork, nodeCount) == offsetof(VineHead, nodeCount));

namespace {
// The first four nodes stretch with P2 and the other thirteen do not: 9 x 15 + 60 + 3 + 4 + 8 =
// 210, the fixed part in LogVineHubHeight, so the hub is one rope length up.
const f32 kLengths[LOGVINE_NODES] = {0, 0, 0, 285, 15, 15, 15, 15, 15, 15, 15, 15, 15, 60, 3, 4, 8};
constexpr s32 kSixty = 10922; // 60 degrees

bool Create(Task* task) {
    TaskData1* d = task->data1;
    if (const LogVineWork* kept = LogVineWorkOf(task)) VineSetUpAgainLetGo(kept->hold, d->byte3);
    if (!VineWorkCreate(task, sizeof(LogVineWork), LogVineTemplate(), LOGVINE_NODES)) return false;
    LogVineWork* w = LogVineWorkOf(task);
    SetParamScaleRead(d, SET_X | SET_Y);
    task->disp = LogVineDisplay;
    task->dest = VineWorkDestroy;
    w->hub = {d->pos.x, d->pos.y + LogVineHubHeight(d->scale.y), d->pos.z};
    w->hold = LOGVINE_WAIT;
    w->wind = 0;
    w->swing = -(d->ang[0] & 0xFFFF);
    w->speed = 0.0f;
    d->timer = 0;
    d->action = 1;
    return true;
}

// The winding factor: faster downwards than upwards.
f32 Lean(KZS_ANGLE a) {
    // Stays between 0.3 and 1.7, so it changes the pace but never the direction: 1.7 at -0x4000, 1
    // at 0 and 0.3 at 0x4000.
    return 1.0f + 0.7f * kzSin(-a);
}

void Shape(Task* task, LogVineWork* w) {
    const TaskData1* d = task->data1;
    const f32 x = d->scale.y + 1.0f;
    const KZS_ANGLE s = w->swing + w->wind;
    const s32 n = w->wind / kSixty, r = w->wind % kSixty;
    // A sideways sway with a period of 120 frames that reaches as many degrees as the speed, so a
    // still rope does not sway.
    const s32 y = kzFloatToInt(kzSin(kzFloatToInt((f32)w->frame * 3.0f * 182.04f)) * w->speed * 182.04f);
    const s32 z = kzFloatToInt(-kzSin(s) * 5.0f * 182.04f) -
                  kzFloatToInt(Lean(s) * w->speed / (2.0f * 3.14f * LogVineHubHeight(d->scale.y)) * 360.0f * 25.0f *
                               182.04f);
    LogVineJoints(w->nodes, w->nodeCount, x, w->swing, n, kSixty, r, false, y, z);
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, w->hub.x, w->hub.y, w->hub.z);
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, -0x4000);
    VineChainWalk(m, w->nodes, w->nodeCount - 1, true, &w->tip, &w->tipPitch, &w->tipRoll);
}

void Throw(Task* task, LogVineWork* w) {
    TaskData1* d = task->data1;
    const s32 rider = d->byte3;
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, d->ang[1]);
    // Throws out along the rope: a total angle of 0 is straight down, 0x4000 level and 0x8000
    // straight up.
    kzRotateZ(&m, w->swing + w->wind);
    const KZS_VECTOR down = {0.0f, -1.0f, 0.0f};
    KZS_VECTOR dir;
    kzCalcPoint(&m, &dir, &down, 1);
    VineThrow(task, rider, dir, SetParamFloat(d->scale.z) + w->speed); // P3: a damaged value adds nothing
    w->hold = 0;
    w->speed = 0.0f;
}
} // namespace

const KZS_OBJECT* LogVineTemplate() {
    static KZS_OBJECT nodes[LOGVINE_NODES];
    // The end has no model; made again for each vine, with the models of the module loaded then.
    static DataExportCache chain;
    return VineTemplateFrom(nodes, kLengths, LOGVINE_NODES, 1u << (LOGVINE_NODES - 1), &chain, "object_stg03_vine_log",
                            "ROLTUTAT");
}

void LogVineJoints(KZS_OBJECT* nodes, s32 count, f32 x, KZS_ANGLE upper, s32 n, s32 step, s32 rest, bool aboutY,
                   s32 endY, s32 endZ) {
    const KZS_OBJECT* tmpl = LogVineTemplate();
    for (s32 i = 0; i < count && i < LOGVINE_NODES; i++) {
        KZS_OBJECT& node = nodes[i];
        node.evalFlags &= ~(u32)KZOBJ_NO_ROTATE;
        if (i < 4) {
            node.pos[0] = tmpl[i].pos[0] * x;
            node.ang[1] = 0;
            node.ang[2] = upper / 3;
        } else if (i < 13) {
            const s32 k = i - 4;
            // With n = 2, nodes 4 and 5 get step, node 6 gets rest and the others stay straight;
            // with n = 9 all nine get step and rest is dropped.
            const s32 bend = n > k ? step : (n == k ? rest : 0);
            node.ang[1] = aboutY ? bend : 0;
            node.ang[2] = aboutY ? 0 : bend;
        } else {
            const bool last = i + 1 == LOGVINE_NODES;
            node.ang[1] = last ? endY / 2 : endY;
            node.ang[2] = last ? endZ / 2 : endZ;
        }
    }
}

void LogVineGrab(Task* task, const KZS_VECTOR& tip, s32* hold, f32* speed, f32 least, s32 motion) {
    const s32 p = VineGrabTest(&tip, 100.0f);
    if (p < 0) return;
    // Being in reach too early restarts the wait instead of catching, which stops a thrown rider
    // from being taken straight back.
    if (*hold < LOGVINE_WAIT) {
        *hold = 0;
        return;
    }
    // A player without a record counts as standing still and gets least; speed 8 gives 20 and
    // speed 15 is held at 30.
    const KZS_VECTOR v = PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0, 0, 0};
    *speed = std::clamp(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 2.5f, least, 30.0f);
    task->data1->byte3 = (u8)p;
    SeStart(0, nullptr, 0, 0);
    VineCatch(task, hold, p, motion, 2);
}

f32 LogVineHubHeight(f32 p2) {
    return (p2 + 1.0f) * 285.0f + 210.0f;
}

s32 LogVineArc(f32 speed, f32 radius) {
    // Speed 10 on radius 210 is about 497 units, or 2.7 degrees.
    return radius != 0.0f ? kzFloatToInt(speed / (2.0f * 3.14f * radius) * 360.0f * 182.04f) : 0;
}

LogVineWork* LogVineWorkOf(const Task* task) {
    return task ? reinterpret_cast<LogVineWork*>(task->work16) : nullptr;
}

void RolTutaTateExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        if (Create(task) && task->setStatus) task->setStatus->userByte = 1;
        return;
    }
    if (!VineFrameGate(task, TaskRelease, true)) return;
    LogVineWork* w = LogVineWorkOf(task);
    if (TimeStopMask == 0) task->userWord &= ~VINE_WORD_TIMESTOP;
    const bool allowed = VineMotionAllowed(task);
    const bool held = w->hold < 0;
    if (allowed) {
        const s32 limit = -(d->ang[0] & 0xFFFF) + kzFloatToInt(d->scale.x * 182.04f);
        if (w->swing < limit) {
            w->wind = 0;
        } else {
            // The held branch below adds to swing every frame, so it is put back to the limit
            // here.
            w->swing = limit;
            const KZS_ANGLE old = w->wind;
            // The free end shortens as it winds: 210 at 0, about 115.8 after one turn and 68.6 at
            // 0x18000.
            const f32 radius = 210.0f - std::fabs((f32)old / 65535.0f * 94.2478f);
            w->wind += LogVineArc(Lean(w->swing + old) * w->speed, radius);
            if (held && kzCos(old) < 0.0f && kzCos(w->wind) >= 0.0f) SeStart(0, nullptr, 0, 0);
            // 0x18000 is one and a half turns, just what nine joints of 60 degrees can show;
            // rotation z takes away from it.
            const s32 most = 0x18000 - d->ang[2];
            if (w->wind > most) {
                w->wind = most;
                if (held) Throw(task, w);
            }
        }
        w->frame++;
        Shape(task, w);
    }
    if (w->hold < 0) {
        const s32 rider = d->byte3;
        VineRiderHold(rider, w->tip, w->tipPitch, w->tipRoll, d->ang[1]);
        // Moved after Shape, so the step shows in the rope and the tip on the next frame.
        if (allowed)
            w->swing += LogVineArc(Lean(w->swing + w->wind) * w->speed, LogVineHubHeight(d->scale.y));
        if (VineRiderLost(rider)) {
            PlayerRequest(rider, 15, 0);
            w->hold = 0;
        }
    }
    // Empty (also from this frame on, when its rider was just lost): it swings back.
    if (w->hold >= 0 && allowed && w->wind > 0x4000) {
        // Pulls the total angle towards a full turn, 0x10000, while the factor 0.98 damps the
        // motion: at 0x18000 the pull is -0.25 a frame.
        w->speed = w->speed * 0.98f - (f32)(w->swing + w->wind - 0x10000) / 65535.0f * 0.5f;
    }
    if (w->hold >= 0) LogVineGrab(task, w->tip, &w->hold, &w->speed, 3.0f, 186);
    VineWaitStep(task, &w->hold, LOGVINE_WAIT);
}

void LogVineDisplay(Task* task) {
    const LogVineWork* w = LogVineWorkOf(task);
    KZS_MATRIX* m = w ? VineDisplayPush(task, w->hub) : nullptr;
    if (!m) return;
    kzRotateZ(m, -0x4000);
    kzDrawObject(w->nodes);
    kzPopMatrix();
}
