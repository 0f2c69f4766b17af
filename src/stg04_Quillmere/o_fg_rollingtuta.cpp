// Stage 4's revolving vine (see o_fg_rollingtuta.h).
#include "src/stg04_Quillmere/o_fg_rollingtuta.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_rollingtuta.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
constexpr f32 kDeg = 182.04445f;

s32 Round(f32 v) {
    return kzFloatToInt(v < 0.0f ? v - 0.5f : v + 0.5f);
}

f32 DegreesPerFrame(f32 v, f32 r) {
    return r != 0.0f ? v / (r * 2.0f * 3.14f) * 360.0f : 0.0f;
}

// The ride's turn a frame at radius P1: a vine of no radius turns as one of radius 1, so that its
// ride still ends (no turn at all would hold its rider at the vine's end for good).
f32 RideDegreesPerFrame(f32 v, f32 r) {
    return DegreesPerFrame(v, r != 0.0f ? r : 1.0f);
}

void RideReset(RolTutaWork* w) {
    w->progress = 0.0f;
    w->roll = 0;
    w->leanAngle = 0;
    w->lean = 0.0f;
    w->leanChange = 0.0f;
    w->speed = 0.0f;
}

void Revolve(Task* task, RolTutaWork* w) {
    TaskData1* d = task->data1;
    u32 held = task->userWord >> 16;
    if (w->hold < 0) {
        if (held < FG_ROLTUTA_HELD_MAX) held++;
        // A fresh sound every 120 frames: the owner key moves on.
        if (held >= 30) SeKeep(1, reinterpret_cast<u8*>(d) + (held - 30) / 120, 1, 0, 10);
    } else {
        held = 0;
    }
    task->userWord = (task->userWord & 0xFFFFu) | (held << 16);
    f32 dd = RideDegreesPerFrame(w->speed, d->scale.x);
    w->progress += std::fabs(dd);
    const f32 old = w->lean;
    if (w->progress >= w->end) {
        w->progress = w->end;
        dd = 0.0f;
        w->speed *= 0.95f;
        w->leanChange *= 0.95f;
        w->lean = 0.0f;
    } else {
        // A vine of no turns (start 0) leans out at once.
        const f32 a = w->progress > w->start ? (w->progress - w->start) / (w->end - w->start) * 80.0f + 100.0f
                                             : (w->start > 0.0f ? w->progress / w->start * 100.0f : 100.0f);
        w->lean = kzSin(Round(a * kDeg)) * w->amplitude;
        w->leanChange = w->lean - old;
    }
    w->leanAngle = Round(w->lean * kDeg);
    w->roll = (KZS_ANGLE)((u32)w->roll + (u32)Round(dd * kDeg)); // wraps on a long ride
    RolTutaShape(task, w);
}
} // namespace

s32 FgRolTutaBonusB(s32 rotationZ) {
    const u32 swapped = kzSwap32((u32)rotationZ);
    f32 f;
    std::memcpy(&f, &swapped, sizeof(f));
    const s32 t = kzFloatToInt(f);
    return (s16)kzSwap16((u16)(t & 0xFFFF));
}

void FgRolTutaExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        if (RolTutaWork* w = RolTutaSetup(task)) {
            w->hold = 0;
            RideReset(w);
        }
        return;
    }
    if (!VineFrameGate(task, TaskRelease, false)) return;
    RolTutaWork* w = RolTutaWorkOf(task);
    if (TimeStopMask == 0) task->userWord &= ~VINE_WORD_TIMESTOP;
    const bool allowed = VineMotionAllowed(task);
    if (allowed) Revolve(task, w);
    if (w->hold >= 0) {
        const s32 p = VineGrabTest(&w->tip, 100.0f);
        if (p >= 0 && w->hold >= ROLTUTA_WAIT) {
            d->byte3 = (u8)p;
            KZS_VECTOR v = PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0, 0, 0};
            w->speed = std::clamp(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.0f, 10.0f);
            VineCatch(task, &w->hold, p, 185, 1);
        } else if (p < 0 && w->hold >= ROLTUTA_WAIT) {
            RideReset(w);
        }
    }
    if (w->hold < 0 && allowed) {
        const s32 rider = d->byte3;
        const KZS_ANGLE turn = w->roll + d->ang[1];
        PlayerSetPosition(rider, w->tip.x, w->tip.y, w->tip.z);
        VineRiderPose(rider, w->tipPitch - 2, w->tipRoll, -7 - turn);
        if ((w->start > 0.01f && w->progress > w->start) || (w->start <= 0.01f && std::fabs(w->speed) < 0.1f)) {
            if (std::fabs(w->speed) > 0.5f) {
                const KZS_VECTOR dir = RolTutaThrowDirection(w, turn);
                PlayerRequest(rider, 15, 0);
                PlayerLaunchToward(rider, &dir, std::fabs(w->speed) + 0.1f * (f32)FgRolTutaBonusB(d->ang[2]));
                VibStart(rider, 30, 0, 5);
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
    if (w->hold >= 0 && w->hold < ROLTUTA_WAIT) w->hold++;
}
