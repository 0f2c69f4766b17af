// Stage 4's bungee vine (see o_fg_bangietuta.h).
#include "src/stg04_Quillmere/o_fg_bangietuta.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/OBJECT/comobj.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/task.h"

namespace {
// Runs a vine whose length bounces like a spring and which carries, throws and catches players.
// FgBangieTutaExec sways the vine, lets Stretch update its length, shapes it, and then runs Ride
// or Catch according to the hold field. A negative hold means a rider is on the vine; from 0 it
// counts up to BUNGEE_WAIT, before which nobody can catch it.
enum : u8 { MODE_REST = 0, MODE_STRETCH = 1, MODE_REBOUND = 2 };

void Stretch(TaskData1* d, BungeeWork* w) {
    const f32 p1 = d->scale.x, p3 = d->scale.z;
    w->depth += w->depthSpeed;
    // The third hit still happens at 2600 and brings timer to 3; from the next frame the limit is
    // 2600 - P3, and a deeper vine is pulled up to it.
    const f32 bottom = d->timer < 3 ? 2600.0f : 2600.0f - p3;
    if (w->depth > bottom) {
        w->depth = bottom;
        if (d->byte3 == MODE_REST) d->byte3 = MODE_STRETCH;
        w->depthSpeed = 0.0f;
        if (d->timer < 3) d->timer++;
    }
    if (d->byte3 != MODE_REST) {
        if (w->depth < 2450.0f - p3) {
            w->depth = 2450.0f - p3;
            // An empty vine still in its wait loses 30% of its speed at the upper limit, so the
            // bounce dies down; otherwise the speed is fully reversed.
            w->depthSpeed *= w->hold > 0 ? -0.7f : -1.0f;
        }
    } else if (w->depth < 2600.0f - p1) {
        w->depth = 2600.0f - p1;
        w->depthSpeed = -w->depthSpeed;
    }
    // Splits the height above the ground into lift, capped at P3, and slack for the rest. With P3
    // = 300 and depth 2200, lift is 300 and slack 100. The upper limit above keeps slack to 150 at
    // most.
    if (d->byte3 != MODE_REST && w->depth < 2600.0f - p3) {
        w->lift = p3;
        w->slack = 2600.0f - p3 - w->depth;
    } else {
        w->lift = 2600.0f - w->depth;
        w->slack = 0.0f;
    }
}

void Ride(TaskData1* d, BungeeWork* w) {
    const s32 rider = d->index;
    const KZS_VECTOR at = VineHandPoint(w->tip, w->tipPitch, w->tipRoll, d->ang[1], {1.0f, -14.5f, 0.3f});
    PlayerSetPosition(rider, at.x, at.y, at.z);
    if (d->byte3 == MODE_STRETCH) {
        if (w->depthSpeed <= -4.0f) {
            PlayerRequest(rider, 9, 188);
            d->byte3 = MODE_REBOUND;
        } else {
            PlayerRequest(rider, 9, 187);
        }
    } else if (d->byte3 == MODE_REBOUND && w->depthSpeed <= -0.6f) {
        d->byte3 = MODE_STRETCH;
        PlayerRequest(rider, 9, 188);
    }
    VineRiderPose(rider, w->tipPitch, w->tipRoll, 0x8000 - d->ang[1]);
    const bool pressed = rider >= 0 && rider < 8 && (PlayerPad[rider].press & 4);
    if ((w->depthSpeed <= 0.6f && pressed) || ((w->depthSpeed > 0.2f || w->slack > 0.0f) && d->timer >= 2)) {
        // P2 as a number: a damaged value adds nothing (a launch of NaN would lose the rider).
        KZS_VECTOR v = {(f32)(s16)d->ang[2] * 0.1f, std::fabs(w->depthSpeed) + SetParamFloat(d->scale.y), 0.0f};
        // Speed is measured before kzUnitVector reduces v to a direction, since the launch takes
        // the two separately. Turning by the heading does not change the length.
        const f32 speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateY(&m, d->ang[1]);
        kzCalcPoint(&m, &v, &v, 1);
        kzUnitVector(&v);
        PlayerRequest(rider, 15, 0);
        PlayerLaunchToward(rider, &v, speed);
        w->depthSpeed *= -0.8f;
        w->hold = 0;
    } else if (VineRiderLost(rider)) {
        //! The rider is let go as stage 3's vine does: otherwise the vine would keep placing a
        //! player who has missed (and, after his restart, the new one) at its end.
        PlayerRequest(rider, 15, 0);
        w->depthSpeed *= -0.8f;
        w->hold = 0;
    }
    // The rider's weight. In MODE_REST it outweighs the pull in FgBangieTutaExec (at most 0.0364
    // at depth 2600), so the vine runs down to its first hit; after that the pull there is 0.364
    // and wins, which makes the rebound.
    w->depthSpeed += 0.2f;
}

void Catch(TaskData1* d, BungeeWork* w) {
    const s32 p = VineGrabTest(&w->tip, 100.0f);
    if (p < 0 || w->hold < BUNGEE_WAIT) return;
    BungeeCatchSway(w, p, d->ang[1]);
    w->hold = VINE_HELD;
    // Replaces whatever speed the empty vine had, so each ride begins by going down.
    w->depthSpeed = 2.0f;
    d->index = (u8)p;
    PlayerRequest(p, 9, 189);
}
} // namespace

void FgBangieTutaExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        if (BungeeWork* w = BungeeStart(task)) {
            d->byte3 = MODE_REST;
            w->hold = 0;
        }
        return;
    }
    if (!VineFrameGate(task, TaskRelease, false)) return;
    BungeeWork* w = BungeeWorkOf(task);
    BungeeSway(w);
    Stretch(d, w);
    BungeeShape(task, w);
    if (w->hold < 0) Ride(d, w);
    w->depthSpeed -= w->depth * (d->byte3 != MODE_REST ? 0.00014f : 0.000014f);
    // hold is read again because Ride may just have let its rider go.
    if (w->hold >= 0) Catch(d, w);
    if (w->hold >= 0 && w->hold < BUNGEE_WAIT) w->hold++;
}
