// Stage 3's wrapping vine (see o_karamituta.h).
#include "src/stg03_Jungle/o_karamituta.h"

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
#include "src/stg03_Jungle/o_rollingtuta_tate.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

// Carries a player round an upright trunk on an unwinding rope and throws him off at its end. The
// first KaramiExec builds the record; on later frames Move advances wrap and then roll, Shape
// turns them into joint angles and the tip, and the exec holds the rider at that tip or tests for
// a new one. A negative hold means a rider is on; from 0 up it is the wait after letting go. Place
// gives the drawing and the tip the same transform, so both must keep using it.
static_assert(offsetof(KaramiWork, nodes) == offsetof(VineHead, nodes) &&
              offsetof(KaramiWork, nodeCount) == offsetof(VineHead, nodeCount));

namespace {
bool Mirrored(const TaskData1* d) {
    return (d->ang[2] & 0x8000) != 0;
}

s32 FullWrap(const TaskData1* d) {
    return d->ang[0] & 0xFFFF;
}

// The swing-up of the end: a speed on the quarter circle of the end's own radius.
f32 EndRadius(KZS_ANGLE roll) {
    // Falls from 210 at roll 0 to about 186.4 at roll 0x4000, so within Move's limits the divisor
    // in LogVineArc cannot reach 0.
    return 210.0f - std::fabs((f32)roll / 65535.0f * 94.2478f);
}

void Place(const TaskData1* d, const KaramiWork* w, KZS_MATRIX* m) {
    kzTranslate(m, w->hub.x, w->hub.y, w->hub.z);
    kzRotateY(m, d->ang[1]);
    kzRotateY(m, Mirrored(d) ? -w->wrap : w->wrap);
    kzTranslate(m, d->scale.x, 0.0f, 0.0f);
    kzRotateZ(m, -0x4000);
}

void Shape(Task* task, KaramiWork* w) {
    const TaskData1* d = task->data1;
    const f32 x = d->scale.y + 1.0f;
    // Segments per quarter turn: more the more the rope is tilted off the trunk.
    const f32 c = kzCos(0x4000 - w->tilt);
    // c is the sine of the tilt: 0.1 gives 3.09 and so 3 segments of 5461, and a roll of 0x3000 is
    // then 2 full bends and a rest of 1366. Nine is the ceiling because LogVineJoints has nine
    // joints to bend.
    const s32 g = c > 1e-4f ? std::clamp(kzFloatToInt(1.0f / c * 3.14159265f / 15.0f + 1.0f), 1, 9) : 9;
    s32 h = 0x4000 / g;
    const s32 n = w->roll / h;
    s32 r = w->roll % h;
    // Only the bend angles change sign; n must stay a count of joints.
    if (Mirrored(d)) {
        h = -h;
        r = -r;
    }
    s32 cy = kzFloatToInt(w->speed / (EndRadius(w->roll) * 2.0f * 3.14f) * 360.0f * -2.0f * 182.04f);
    if (Mirrored(d)) cy = -cy;
    const s32 cz =
        kzFloatToInt(w->wrapChange / (LogVineHubHeight(d->scale.y) * 2.0f * 3.14f) * 360.0f * -25.0f * 182.04f);
    LogVineJoints(w->nodes, w->nodeCount, x, w->tilt, n, h, r, true, cy, cz);
    KZS_MATRIX m = kzUnitMatrix;
    Place(d, w, &m);
    VineChainWalk(m, w->nodes, w->nodeCount - 1, true, &w->tip, &w->tipPitch, &w->tipRoll);
}

void Throw(Task* task, KaramiWork* w) {
    TaskData1* d = task->data1;
    const s32 rider = d->byte3;
    KZS_VECTOR dir = {1.0f, 0.3f, 0.0f};
    kzUnitVector(&dir);
    KZS_MATRIX m = kzUnitMatrix;
    // The same turn as in Place, so X points from the hub out to the rope.
    kzRotateY(&m, d->ang[1] + KaramiSignedWrap(task));
    kzCalcPoint(&m, &dir, &dir, 1);
    VineThrow(task, rider, dir, SetParamFloat(d->scale.z) + w->speed); // P3: a damaged value adds nothing
    w->hold = 0;
}

void Move(Task* task, KaramiWork* w, bool held) {
    const TaskData1* d = task->data1;
    const s32 W = FullWrap(d);
    const f32 hub = LogVineHubHeight(d->scale.y);
    const KZS_ANGLE oldWrap = w->wrap, oldRoll = w->roll;
    if (w->wrap >= W) {
        w->roll += LogVineArc(w->speed, EndRadius(oldRoll));
        if (held && kzCos(oldRoll) < 0.0f && kzCos(w->roll) >= 0.0f) SeStart(0, nullptr, 0, 0);
        if (w->roll >= 0x4000) {
            // Set before Throw, which adds it to P3: a P3 of 20 throws at 17. Being negative, it
            // also winds the empty vine back afterwards.
            w->speed = -3.0f;
            w->roll = 0x4000;
            if (held) Throw(task, w);
        } else if (w->roll < 0) {
            // Winding back past roll 0 must take wrap below W here, or the block below would not
            // be entered and the vine would stay fully unwound.
            w->roll = 0;
            w->wrap += LogVineArc(w->speed, hub);
        }
    }
    if (w->wrap < W) {
        w->wrap = std::min(w->wrap + LogVineArc(w->speed, hub), W);
        w->roll = 0;
        // Fully wound up: the speed is dropped so that the vine rests until a catch gives it a new
        // one.
        if (w->wrap < 0) {
            w->roll = 0;
            w->wrap = 0;
            w->speed = 0.0f;
        }
    }
    w->wrapChange = (f32)(w->wrap + w->roll - oldWrap - oldRoll) / 16384.0f * 90.0f;
    //! With no wrap at all (W = 0) the vine counts as unwound: its full tilt (no division by 0).
    const f32 unwound = W != 0 ? (f32)w->wrap / (f32)W : 1.0f;
    // Half unwound is the sine of 45 degrees, so an amplitude of 8192 gives a tilt of about 5793.
    w->tilt = kzFloatToInt(kzSin(kzFloatToInt(unwound * 16384.0f)) * (f32)(d->ang[2] & 0x7FFF));
    Shape(task, w);
}
} // namespace

KaramiWork* KaramiWorkOf(const Task* task) {
    return task ? reinterpret_cast<KaramiWork*>(task->work16) : nullptr;
}

KZS_ANGLE KaramiSignedWrap(const Task* task) {
    const KaramiWork* w = KaramiWorkOf(task);
    if (!w || !task->data1) return 0;
    return Mirrored(task->data1) ? -w->wrap : w->wrap;
}

void KaramiExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        if (const KaramiWork* kept = KaramiWorkOf(task)) VineSetUpAgainLetGo(kept->hold, d->byte3);
        // Without a record action stays 0, so the set-up is tried again on the next call.
        if (!VineWorkCreate(task, sizeof(KaramiWork), LogVineTemplate(), LOGVINE_NODES)) return;
        KaramiWork* w = KaramiWorkOf(task);
        SetParamScaleRead(d, SET_X | SET_Y);
        task->disp = KaramiDisplay;
        task->dest = VineWorkDestroy;
        d->action = 1;
        w->hold = LOGVINE_WAIT;
        w->hub = {d->pos.x, d->pos.y + LogVineHubHeight(d->scale.y), d->pos.z};
        d->timer = 0;
        if (task->setStatus) task->setStatus->userByte = 1;
        return;
    }
    if (!VineFrameGate(task, nullptr, true)) return;
    KaramiWork* w = KaramiWorkOf(task);
    if (TimeStopMask == 0) task->userWord &= ~VINE_WORD_TIMESTOP;
    if (VineMotionAllowed(task)) Move(task, w, w->hold < 0);
    bool stillHeld = false;
    // Read again, since Move may just have thrown the rider and set hold to 0.
    if (w->hold < 0) {
        const s32 rider = d->byte3;
        const KZS_ANGLE wrap = KaramiSignedWrap(task);
        VineRiderHold(rider, w->tip, w->tipPitch, w->tipRoll, d->ang[1] + wrap);
        if (VineRiderLost(rider)) {
            PlayerRequest(rider, 15, 0);
            w->hold = 0;
        } else {
            stillHeld = true;
        }
    }
    if (!stillHeld && w->hold >= 0) LogVineGrab(task, w->tip, &w->hold, &w->speed, 4.0f, 185);
    VineWaitStep(task, &w->hold, LOGVINE_WAIT);
}

void KaramiDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const KaramiWork* w = KaramiWorkOf(task);
    if (!d || !w || !PlayerInSphere(&d->pos, 4000.0f) || !TexListSetIfLoaded(VineTextures())) return;
    if (!kzPushMatrix()) return;
    Place(d, w, kzMatrixStack.current);
    kzDrawObject(w->nodes);
    kzPopMatrix();
}
