// Hero-type module: the routines for single situations with objects that the action machine,
// the exec and the display call (taking, throwing and placing objects, the held-object drop
// check that the other character modules share).
#include <cmath>

#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Tracks an object through a player's hands, from taking it to throwing, placing or dropping it.
// The hold is spread over the player's held pointer, the PLST_HOLDING status bit and, once taken,
// bit 0x8000 in the object's own status, so each way out has to undo its share. Take sets all
// three; Release undoes the player's two, and Throw clears the object's bit before calling it,
// because the pointer is gone afterwards. The throw checks return 1 when the hold has ended and 0
// while nothing changed.
void HeldObjectDropCheck(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    (void)work64;
    if (!data1 || !pw || !pw->held) return;
    if (PlayerHoldCheck(pw, data1) & PLRESP_CIRCLE) return;
    const ColliInfo* ci = data1->colli;
    const Task* touched = ci && ci->lastOther ? ci->lastOther->owner : nullptr;
    // A failed hold check alone does not drop the object: it stays held while it is still the last
    // thing the player collided with.
    if (touched == pw->held) return;
    PlayerHoldRelease(data1, pw);
    // The action changes only once the release has really emptied the hands.
    if (pw->held) return;
    if (data1->status & (PLST_GROUND | PLST_GROUND2)) {
        PlayerSetStand(data1, pw);
    } else {
        data1->action = PLACT_FALL;
        pw->motion.request = PLMOTION_FALL;
    }
}

namespace {

bool ActionPressedNow(const PlayerWork* pw) {
    return TarvoActionPressed(pw);
}

void Bounce(TaskData1* d, PlayerWork* pw, f32 down) {
    d->action = 69;
    TarvoMotion(pw, 30);
    d->status |= 0x500;
    // The vertical speed is replaced, not added to, so the bounce is equally fast whatever the
    // speed before it.
    pw->spd.y = down;
    TarvoSe(d, 8202);
}

// The sounds of taking an object.
void TakeSounds(const TaskData1* d, const PlayerWork* pw) {
    if (StageNumber != 31) {
        if (pw->charId == TARVO_ID) SeStartAt(12292, &d->pos, nullptr, 0, 127);
        if (pw->charId == DRAVIK_ID) SeStartAt(12310, &d->pos, nullptr, 0, 127);
    }
    TarvoSe(d, 8196);
}

// The holding bit is set even if the contact is null; EmptyHands clears such a leftover at the
// next throw check.
void Take(TaskData1* d, PlayerWork* pw, u16 objBits) {
    TakeSounds(d, pw);
    pw->held = pw->contact;
    if (pw->held && pw->held->data1) pw->held->data1->status |= objBits;
    d->status = (u16)((d->status & ~0x8) | PLST_HOLDING);
}

s32 Release(TaskData1* d, PlayerWork* pw) {
    d->status &= (u16)~PLST_HOLDING;
    pw->held = nullptr;
    if (StageNumber != 31) {
        if (pw->charId == TARVO_ID) SeStartAt(12293, &d->pos, nullptr, 0, 127);
        if (pw->charId == DRAVIK_ID) SeStartAt(12311, &d->pos, nullptr, 0, 127);
    }
    TarvoSe(d, 32775);
    return 1;
}

// The held object leaves the hands with a velocity given in the player's frame.
s32 Throw(TaskData1* d, PlayerWork* pw, KZS_VECTOR local) {
    Task* h = pw->held;
    if (h && h->data1) {
        h->data1->status &= (u16)~0x8000;
        VecLocalToWorld(&local, d);
        // The velocity is overwritten, and this must precede Release, which nulls the held
        // pointer. An object without work64 is let go with no velocity set.
        if (h->work64) PlayerMove(h->work64)->velocity = local;
    }
    return Release(d, pw);
}

// The throw vector toward a point: (horizontal distance, height, 0) made a unit, times 3.
KZS_VECTOR AimAt(const KZS_VECTOR& from, const TaskData1* target) {
    const ColliInfo* ci = target->colli;
    KZS_VECTOR c = ci && ci->shapes && ci->shapeCount ? ci->shapes[0].centre : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    const KZS_VECTOR dv = plv::Sub(plv::Add(c, target->pos), from);
    // With offsets x 3, y 0, z 4 the distance is 5 and the result (3, 0, 0). The sideways
    // direction is lost here: Throw turns the vector by the thrower's frame, so only the elevation
    // is aimed.
    return plv::Mul(plv::Unit({sqrtf(dv.x * dv.x + dv.z * dv.z), dv.y, 0.0f}), 3.0f);
}

// Handles a holding bit without an object: reports 1 once, then 0, as the bit is cleared.
s32 EmptyHands(TaskData1* d) {
    if (d->status & PLST_HOLDING) {
        d->status &= (u16)~PLST_HOLDING;
        return 1;
    }
    return 0;
}

} // namespace

s32 TarvoBounceStart(TarvoWork* tw, TaskData1* data1) {
    PlayerWork* pw = &tw->head;
    if (!(pw->upgrades & 0x10) || !ActionPressedNow(pw)) return 0;
    Bounce(data1, pw, -5.0f);
    tw->actTimer = 0;
    return 1;
}

// Unlike TarvoBounceStart, this leaves actTimer running and drives down at 7 instead of 5.
s32 TarvoBounceRestart(PlayerWork* pw, TaskData1* data1) {
    if (!(pw->upgrades & 0x10) || !ActionPressedNow(pw)) return 0;
    Bounce(data1, pw, -7.0f);
    return 1;
}

s32 TarvoOrbitObjectRule(Task* task, TaskData1* d, PlayerWork* pw) {
    PlayerObjectOrbit(task->work64, d, pw);
    // The player only orbits until frame 2; after that a single test decides between taking the
    // object and standing up.
    if (pw->motion.frame < 2.0f) return 0;
    const s32 f = PlayerHoldCheck(pw, d);
    if (f && PlayerFacingVsWall(d, pw) == 4 && (f & PLRESP_CIRCLE)) {
        d->action = PLACT_HOLD_STAND;
        Take(d, pw, 0x8000);
        return 1;
    }
    PlayerSetStand(d, pw);
    return 0;
}

s32 TarvoTakeObjectRule(Task* task, PlayerWork* pw, TaskData1* d) {
    PlayerObjectOrbit(task->work64, d, pw);
    PlayerMotionCtrl& m = pw->motion;
    const f32 step = m.entries && m.cur >= 0 ? m.entries[m.cur].speed : 0.0f;
    if (m.cur == 70) {
        // True only within the first step of motion 70, so the choice below is not made on every
        // frame. Without a motion table step is 0 and the test fails.
        if (m.frame < step) {
            const bool stick = PlayerStickInUse(d, pw);
            // Stick input starts the grab at once and skips the random draw; otherwise the chance
            // is about one in ten (3276 passes, 3277 does not).
            if (stick || (f32)GameRandom() / 32768.0f < 0.1f) {
                TarvoMotion(pw, 79);
                // Motion 35 follows the grab, and its branch at the end of this method completes
                // the take.
                m.next = 35;
            }
        }
        return 0;
    }
    if (m.cur == 79) {
        if (d->status & PLST_HOLDING) {
            if (PlayerHoldCheck(pw, d)) return 0;
        } else {
            const s32 f = PlayerHoldCheck(pw, d);
            if (f && PlayerFacingVsWall(d, pw) == 4 && (f & PLRESP_14)) {
                Take(d, pw, 0x8200);
                // Kind 10 keeps this object from replacing the default pick in TarvoThrowCheck's
                // target search.
                if (pw->held && pw->held->data1) pw->held->data1->kind = 10;
                return 0;
            }
        }
        PlayerSetStand(d, pw);
        return 0;
    }
    if (m.cur == 35 && (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE)) {
        d->action = PLACT_HOLD_STAND;
        return 1;
    }
    return 0;
}

s32 TarvoThrowCheck(TaskData1* d, PlayerWork* pw) {
    if (!pw->held) return EmptyHands(d);
    const s16 r = pw->motion.request;
    const f32 f = pw->motion.frame;
    if ((r == 49 && f >= 3.0f) || (r == 51 && f >= 2.0f)) {
        const ColliNearEntry* list = NearTargets[pw->pl == 0 ? 0 : 1];
        if (list[0].data1) {
            // The first entry is the default whatever its kind; a later one must pass the kind
            // tests and be strictly closer. The list ends at a null data1 or at NEAR_TARGETS_MAX.
            const ColliNearEntry* pick = &list[0];
            for (const ColliNearEntry* e = list; e < list + NEAR_TARGETS_MAX && e->data1; e++) {
                const ColliInfo* ci = e->data1->colli;
                if (ci && (ci->kind == 2 || ci->kind == 3) && e->data1->kind != 10 &&
                    e->distSq < pick->distSq)
                    pick = e;
            }
            return Throw(d, pw, AimAt(d->pos, pick->data1));
        }
    }
    if ((r == 50 && f >= 3.0f) || (r == 52 && f >= 2.0f)) return Throw(d, pw, {2.0f, 0.8f, 0.0f});
    // Placing happens at the start of its motion, up to frame 2, while throws wait for theirs to
    // reach a given frame. It bypasses Release, so the release sounds are not played.
    if (r == 53 && f <= 2.0f) {
        Task* h = pw->held;
        if (h->data1) h->data1->status &= (u16)~0x8000;
        PlayerPlaceObject(pw, h, d);
        d->status &= (u16)~PLST_HOLDING;
        pw->held = nullptr;
        return 1;
    }
    return 0;
}

s32 TarvoHitThrowCheck(TaskData1* d, Task* task, PlayerWork* pw) {
    if (!pw->held) return EmptyHands(d);
    if (pw->motion.request != 73 || pw->motion.frame < 7.0f) return 0;
    // The cursor is reset on both sides of the lookup, so that it neither starts from an earlier
    // search's position nor leaves its own to the next one.
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitByTag(task, 1);
    ColliHitCursorReset();
    const TaskData1* target = hit && hit->other ? hit->other->data1 : nullptr;
    // The aim starts from the held object's position, not the player's as in TarvoThrowCheck.
    // Without a target the fixed forward throw is used.
    if (target && pw->held->data1) return Throw(d, pw, AimAt(pw->held->data1->pos, target));
    return Throw(d, pw, {2.0f, 0.8f, 0.0f});
}
