// Stage 3's revolving vine (see o_rollingtuta.h).
#include "src/stg03_Jungle/o_rollingtuta.h"

#include <algorithm>
#include <cmath>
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

// Swings a rider in a circle on a hanging rope and throws him off after a set number of turns.
// RolTutaExec makes the record through RolTutaSetup, then each frame turns speed into progress,
// lean and roll, lets RolTutaShape bend the rope and find the tip, and only then tests for a catch
// or moves the rider, so that both use the current tip. Progress counts degrees since the catch;
// hold is negative with a rider on and otherwise counts the wait. Once VINE_WORD_THROWN is set,
// the task passes to TaskRelease.
static_assert(offsetof(RolTutaWork, nodes) == offsetof(VineHead, nodes) &&
              offsetof(RolTutaWork, nodeCount) == offsetof(VineHead, nodeCount));

namespace {
const f32 kLengths[ROLTUTA_NODES] = {0, 0, 0, 132, 3, 3, 3, 9};

// Degrees a frame along the circle of radius r at speed v (0 on a circle of no size).
f32 DegreesPerFrame(f32 v, f32 r) {
    return r != 0.0f ? v / (r * 2.0f * 3.14f) * 360.0f : 0.0f;
}

// The ride's turn a frame at radius P1: a vine of no radius turns as one of radius 1, so that its
// ride still ends (no turn at all would hold its rider at the vine's end for good).
f32 RideDegreesPerFrame(f32 v, f32 r) {
    return DegreesPerFrame(v, r != 0.0f ? r : 1.0f);
}
} // namespace

const KZS_OBJECT* RolTutaTemplate() {
    static KZS_OBJECT nodes[ROLTUTA_NODES];
    // The end has no model; made again for each vine, with the models of the module loaded then.
    static DataExportCache chain;
    return VineTemplateFrom(nodes, kLengths, ROLTUTA_NODES, 1u << (ROLTUTA_NODES - 1), &chain,
                            "object_stg03_vine_revolving", "ROLTUTA");
}

RolTutaWork* RolTutaWorkOf(const Task* task) {
    return task ? reinterpret_cast<RolTutaWork*>(task->work16) : nullptr;
}

void VineChainTip(Task* task, KZS_OBJECT* nodes, s32 count, f32 radius, KZS_ANGLE roll, KZS_VECTOR* tip,
                  KZS_ANGLE* pitch, KZS_ANGLE* roll_out) {
    const RolTutaWork* w = RolTutaWorkOf(task);
    if (!w || !task->data1) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, w->hub.x, w->hub.y, w->hub.z);
    kzRotateY(&m, task->data1->ang[1]);
    kzRotateY(&m, roll);
    kzTranslate(&m, radius, 0.0f, 0.0f);
    kzRotateZ(&m, -0x4000);
    VineChainWalk(m, nodes, count, false, tip, pitch, roll_out);
}

// Roll, hold, the speed and the lean values are left for the caller to fill in. A null result
// leaves action at 0, so the set-up is tried again.
RolTutaWork* RolTutaSetup(Task* task) {
    TaskData1* d = task->data1;
    if (const RolTutaWork* kept = RolTutaWorkOf(task)) VineSetUpAgainLetGo(kept->hold, d->byte3);
    if (!VineWorkCreate(task, sizeof(RolTutaWork), RolTutaTemplate(), ROLTUTA_NODES)) return nullptr;
    task->disp = RolTutaDisplay;
    task->dest = VineWorkDestroy;
    RolTutaWork* w = RolTutaWorkOf(task);
    SetParamScaleRead(d, SET_X | SET_Y);
    const f32 p2 = d->scale.y + 1.0f;
    // A P3 that is no number would never end the ride: read as 0 turns.
    const f32 turns = SetParamFloat(d->scale.z);
    // P3 = 1.5 gives start 540 and end 720; P3 = 2 gives 720 and 1080, so a whole number still
    // leaves a full turn for leaning back in.
    w->start = turns * 360.0f;
    w->end = (std::trunc(turns) + 1.0f) * 360.0f;
    w->progress = 0.0f;
    // Signed 16 bits: 0x2000 is 45 degrees, 0xE000 is -45.
    w->amplitude = (f32)(s16)d->ang[0] * 180.0f / 32768.0f;
    // With rotation x 0, P1 = 50 and P2 = 1 the hub is 50 to the side of the position and 200
    // above it, so at heading 0 and roll 0 the rope starts right above the position.
    w->hub = {d->pos.x - (kzSin(d->ang[0]) * p2 * 100.0f + d->scale.x), d->pos.y + kzCos(d->ang[0]) * p2 * 100.0f,
              d->pos.z};
    if (task->setStatus) task->setStatus->userByte = 1;
    d->action = 1;
    return w;
}

void RolTutaShape(Task* task, RolTutaWork* w) {
    const TaskData1* d = task->data1;
    const f32 x = d->scale.y + 1.0f;
    const s32 a = kzFloatToInt(DegreesPerFrame(w->leanChange, x * 100.0f) * -25.0f * 182.04f);
    // At speed 10 and radius 100 the turn is about 5.73 degrees a frame, so each joint bends about
    // -2087 units, twice that angle backwards; on radius 0 there is no bend.
    const s32 b = kzFloatToInt(DegreesPerFrame(w->speed, d->scale.x) * -2.0f * 182.04f);
    const KZS_OBJECT* tmpl = RolTutaTemplate();
    for (s32 i = 0; i < w->nodeCount && i < ROLTUTA_NODES; i++) {
        KZS_OBJECT& n = w->nodes[i];
        n.evalFlags &= ~(u32)KZOBJ_NO_ROTATE;
        // Scaled from the template and not from the node itself, whose length would otherwise be
        // multiplied by x again every frame.
        n.pos[0] = tmpl[i].pos[0] * x;
        if (i == 0) {
            n.ang[1] = 0;
            n.ang[2] = w->leanAngle;
        } else if (i + 1 < w->nodeCount) {
            n.ang[1] = b;
            n.ang[2] = a;
        } else {
            n.ang[1] = b / 2;
            n.ang[2] = a / 2;
        }
    }
    VineChainTip(task, w->nodes, w->nodeCount - 1, d->scale.x, w->roll, &w->tip, &w->tipPitch, &w->tipRoll);
}

KZS_VECTOR RolTutaThrowDirection(const RolTutaWork* w, KZS_ANGLE turn) {
    // In the rope's own frame X is outwards and -Z the way a growing roll moves it; the fixed 1
    // upwards also keeps the vector from having no length.
    KZS_VECTOR dir = {-w->leanChange, 1.0f, -w->speed};
    kzUnitVector(&dir);
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, turn);
    kzCalcPoint(&m, &dir, &dir, 1);
    return dir;
}

void RolTutaDisplay(Task* task) {
    const RolTutaWork* w = RolTutaWorkOf(task);
    KZS_MATRIX* m = w ? VineDisplayPush(task, w->hub) : nullptr;
    if (!m) return;
    kzRotateY(m, w->roll);
    kzTranslate(m, task->data1->scale.x, 0.0f, 0.0f);
    kzRotateZ(m, -0x4000);
    kzDrawObject(w->nodes);
    kzPopMatrix();
}

void RolTutaExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        if (RolTutaWork* w = RolTutaSetup(task)) {
            w->hold = ROLTUTA_WAIT;
            w->roll = w->leanAngle = 0;
            w->lean = w->leanChange = w->speed = 0.0f;
        }
        return;
    }
    if (!VineFrameGate(task, TaskRelease, false)) return;
    RolTutaWork* w = RolTutaWorkOf(task);
    if (TimeStopMask == 0) task->userWord &= ~VINE_WORD_TIMESTOP;
    const bool allowed = VineMotionAllowed(task);
    if (allowed) {
        u32 held = (task->userWord & VINE_WORD_HELD) >> 8;
        if (w->hold < 0) {
            if (held < 30) held++;
            if (held >= 30) SeKeep(1, d, 1, 120, 10);
        } else {
            held = 0;
        }
        task->userWord = (task->userWord & ~VINE_WORD_HELD) | (held << 8);
        f32 dd = RideDegreesPerFrame(w->speed, d->scale.x);
        w->progress += std::fabs(dd);
        if (w->progress >= w->end) {
            w->progress = w->end;
            dd = 0.0f;
            // The curve below ends at the sine of 180 degrees, so 0 continues it without a jump.
            w->lean = 0.0f;
            w->speed *= 0.95f;
            w->leanChange *= 0.95f;
        } else {
            // A vine of no turns (start 0) leans out at once.
            const f32 a = w->progress > w->start ? (w->progress - w->start) / (w->end - w->start) * 80.0f + 100.0f
                                                 : (w->start > 0.0f ? w->progress / w->start * 100.0f : 100.0f);
            // The angle runs up to 100 degrees at start and on to 180 at end. With P3 = 1 and
            // amplitude 45, progress 180 gives 50 degrees and a lean of about 34.5; progress 540
            // gives 140 degrees and about 28.9.
            const f32 lean = kzSin(VineDeg(a)) * w->amplitude;
            w->leanChange = lean - w->lean;
            w->lean = lean;
        }
        w->leanAngle = VineDeg(w->lean);
        w->roll = (KZS_ANGLE)((u32)w->roll + (u32)VineDeg(dd)); // wraps on a long ride
        RolTutaShape(task, w);
    }
    if (w->hold >= 0) {
        const s32 p = VineGrabTest(&w->tip, 100.0f);
        if (p >= 0) {
            // A player in reach during the wait starts it again, so he must move away before he
            // can be caught.
            if (w->hold < ROLTUTA_WAIT) {
                w->hold = 0;
            } else {
                d->byte3 = (u8)p;
                KZS_VECTOR v = PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0, 0, 0};
                KZS_MATRIX turn = kzUnitMatrix;
                kzRotateY(&turn, -(w->roll + d->ang[1]));
                kzCalcPoint(&turn, &v, &v, 1);
                // A player at speed 2 gives 3 and one at 25 gives 10; the lower limit makes sure
                // that the ride advances.
                w->speed = std::clamp(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.0f, 10.0f);
                VineCatch(task, &w->hold, p, 185, 2);
                w->progress = 0.0f;
            }
        }
    }
    if (w->hold < 0 && allowed) {
        const s32 rider = d->byte3;
        const KZS_ANGLE turn = w->roll + d->ang[1];
        VineRiderHold(rider, w->tip, w->tipPitch, w->tipRoll, turn);
        // With turns to make, the ride ends just after start. With P3 = 0 it ends once progress
        // has reached 360 and the slowing has brought speed under 0.1, about 90 frames from speed
        // 10, so that ride takes the letting-go branch below.
        if ((w->start > 0.01f && w->progress > w->start) || (w->start <= 0.01f && std::fabs(w->speed) < 0.1f)) {
            if (std::fabs(w->speed) > 0.5f) {
                const KZS_VECTOR dir = RolTutaThrowDirection(w, turn);
                // Rotation z of 9 adds 1.0; 0xFFFF reads as -1 and adds nothing.
                const f32 bonus = ((f32)(s16)d->ang[2] + 1.0f) * 0.1f;
                VineThrow(task, rider, dir, std::fabs(w->speed) + bonus);
            } else {
                // Too slow to throw: the rider is let go where he hangs (his hang pose would
                // otherwise hold him at the vine's end for good).
                PlayerRequest(rider, 15, 0);
            }
            w->hold = 0;
        } else if (VineRiderLost(rider)) {
            PlayerRequest(rider, 15, 0);
            w->hold = 0;
        }
    }
    if (w->hold >= 0 && TimeStopMask == 0) {
        w->hold = std::min(w->hold + 1, (s32)ROLTUTA_WAIT);
        if (task->userWord & VINE_WORD_THROWN) task->exec = TaskRelease;
    }
}
