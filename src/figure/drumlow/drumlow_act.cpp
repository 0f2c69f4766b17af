// Villain on foot: the handlers the action machine calls (requests, the action window, the jump,
// the punch and kick with the attack shapes, lifting, the seated wait, throwing and setting
// down) and the free move of action 58 (see drumlow.h). The fox calls the shared forms (Foot*,
// Carry*) with its own values.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/gamelog.h"
#include "src/gametypes.h"
#include "src/pad.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_start.h"
#include "src/player_steer.h"
#include "src/playersub.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {
// Both axes must lie within this band for the stick to count as idle. There is no scaling beyond
// it: x = 15 with y = 0 already moves the player a full step.
constexpr s16 kFreeDead = 14;   // stick values within +-14 do not move
constexpr f32 kFreeStep = 5.0f; // units per frame

using figrule::Act;
using figrule::Holding;

// A motion entry given with a request: out of the table it plays the standing entry.
s16 ArgMotion(const FootModule& m, const PlayerWork* pw) {
    // With a count of 164, argument 163 is accepted; 164 or a negative value is logged and becomes
    // entry 0. The check matters because the result goes straight into the motion request as a
    // table index.
    if (pw->requestArg >= 0 && pw->requestArg < m.motionCount) return (s16)pw->requestArg;
    GameLogWarn("On-foot request: motion entry %d out of range", pw->requestArg);
    return 0;
}

// The object in the hands loses its carried bit and takes the velocity (when one is given).
void Release(TaskData1* d, PlayerWork* pw, const KZS_VECTOR* velocity) {
    // A null velocity leaves the object's own velocity as it was, which the set-down relies on.
    // The holding bit and the held pointer are cleared even when there is no object, so the two
    // cannot disagree afterwards.
    Task* obj = pw->held;
    if (obj && obj->data1) obj->data1->status &= (u16)~0x8000;
    if (obj && obj->work64 && velocity) PlayerMove(obj->work64)->velocity = *velocity;
    d->status &= (u16)~PLST_HOLDING;
    pw->held = nullptr;
}

// Takes the contact object into the hands.
void Take(TaskData1* d, PlayerWork* pw, u16 objBits) {
    // The contact may be null. The holding bit is then set with no object in the hands, a state
    // CarryThrowRelease detects and clears.
    Task* obj = pw->contact;
    pw->held = obj;
    if (obj && obj->data1) obj->data1->status |= objBits;
    d->status = (u16)((d->status & ~PLST_FREE) | PLST_HOLDING);
}

// The aim at a target's first shape from a point: (h, dy, 0) scaled to 3, turned into the world.
KZS_VECTOR AimAt(const TaskData1* d, const KZS_VECTOR& from, const TaskData1* target) {
    // The first shape's centre is added as a plain offset, not turned by the target's angles. A
    // target without shapes is aimed at by its position.
    KZS_VECTOR at = target->pos;
    if (target->colli && target->colli->shapes && target->colli->shapeCount > 0) {
        at.x += target->colli->shapes[0].centre.x;
        at.y += target->colli->shapes[0].centre.y;
        at.z += target->colli->shapes[0].centre.z;
    }
    const f32 dx = at.x - from.x, dz = at.z - from.z;
    // The horizontal part is a distance, so it is never negative and carries no heading. The
    // player's own orientation supplies the heading through VecLocalToWorld; the target sets only
    // the slope. A target 4 away and 3 higher has length 5 and gives (2.4, 1.8, 0) before the
    // turn.
    KZS_VECTOR v = {sqrtf(dx * dx + dz * dz), at.y - from.y, 0.0f};
    const f32 len = sqrtf(v.x * v.x + v.y * v.y);
    // A target exactly at the starting point has length 0; the vector then stays zero instead of
    // being divided by zero.
    if (len > 0.0f) v = {v.x / len * 3.0f, v.y / len * 3.0f, 0.0f};
    VecLocalToWorld(&v, d);
    return v;
}

// The nearest throw target of the player's near list (collision kinds 2 and 3, data1 kind not
// 10), else the first entry; null when the list is empty.
const TaskData1* ThrowTarget(const PlayerWork* pw) {
    // The list ends at the first entry whose data1 is null, so an empty list also yields null from
    // the fallback below.
    const ColliNearEntry* list = NearTargets[pw->pl == 0 ? 0 : 1];
    const ColliNearEntry* best = nullptr;
    for (const ColliNearEntry* e = list; e->data1; ++e) {
        const ColliInfo* c = e->data1->colli;
        // Kind 10 is what CarrySitStep gives an object on taking it, so such an object is not
        // picked as a target here.
        if (!c || (c->kind != 2 && c->kind != 3) || e->data1->kind == 10) continue;
        if (!best || e->distSq < best->distSq) best = e;
    }
    // The fallback entry skips the kind filter, so a throw can be aimed at something that is not
    // of collision kind 2 or 3.
    return best ? best->data1 : list[0].data1;
}

// Common end of the throws: the object must still be in pw->held here, because Release hands it
// the velocity and then empties the hands.
void Thrown(TaskData1* d, PlayerWork* pw, const KZS_VECTOR& v, const CarryVoices& cv) {
    Release(d, pw, &v);
    SeStart((SeId)0x8007, d, 0, 0);
    VoiceStart(2, cv.throwVoice);
}

// The jump handlers receive no TaskWork64, so the player's own task is looked up in the table to
// reach its movement record. If a carry record exists, its move is copied into push and the
// airborne player starts with it.
void PlainJump(TaskData1* d, PlayerWork* pw) {
    Act(d, pw, PLACT_FREE_AIR, 65);
    const PlayerCarryRecord* rec = PlayerCarryOwn(pw);
    Task* self = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    if (rec && self && self->work64) PlayerMove(self->work64)->push = rec->move;
}
} // namespace

// The two 5s work in opposite directions: the lift grips from frame 5 upwards, while the set-down
// motion runs backwards and releases at frame 5 or below.
const CarryVoices DrumlowCarry = {5, 1718, 1722, 5, 1720};

// Turns a request code left in d->index into an action. The held flag selects the carrying variant
// of an action, a release beforehand, or a refusal. A result of 0 means the action is unchanged,
// though code 17 may still have set a status bit.
s32 FootRequest(const FootModule& m, TaskData1* d, TaskWork64* w, PlayerWork* pw, bool held) {
    if (!(d->status & PLST_REQUEST)) return 0;
    const u8 code = d->index;
    // Codes for which the held handler lets go of the object first.
    if (held) {
        // Codes 4, 6, 8 and 15 are absent because they have carrying actions of their own. The
        // held flag stays true after the release, so the cases below still use their held masks:
        // code 22 clears 0x2100 and not 0x2500.
        switch (code) {
        case 1:
        case 9:
        case 22:
        case 24:
        case 27:
        case 33:
        case 36:
        case 37:
            PlayerHoldRelease(d, pw);
            break;
        default:
            break;
        }
    }
    PlayerWork64* mv = PlayerMove(w);
    // The masks differ on purpose between cases: 0x100 is the free-orientation bit and 0x400 is
    // the bit DrumlowAct60 sets. The held mask 0x2000 leaves both untouched, while 0x2500 clears
    // both.
    auto clear = [&](u16 bits) { d->status &= (u16)~bits; };
    switch (code) {
    case 1:
        FigurePathRunStart(d, pw);
        return 1;
    case 4:
        if (held)
            Act(d, pw, 30, 45);
        else
            Act(d, pw, 7, 13);
        clear(held ? 0x2000 : 0x2500);
        return 1;
    case 5:
        // Codes 5, 7 and 25 are refused while carrying: the action, the status and the object stay
        // as they are.
        if (held) return 0;
        Act(d, pw, PLACT_FALL, 74);
        clear(0x2500);
        return 1;
    case 6:
        if (held)
            Act(d, pw, 31, 45);
        else
            Act(d, pw, 8, 13);
        clear(held ? 0x2000 : 0x2500);
        return 1;
    case 7:
        if (held) return 0;
        Act(d, pw, 9, 13);
        clear(0x2500);
        return 1;
    case 8:
        if (held)
            Act(d, pw, PLACT_HOLD_FALL, 47);
        else
            Act(d, pw, PLACT_FALL, 23);
        clear(held ? 0x2000 : 0x2100);
        return 1;
    case 9:
        Act(d, pw, PLACT_POSE, ArgMotion(m, pw));
        // Both the player's speed and the velocity in the movement record are cleared, so no
        // earlier motion carries over into the pose.
        PlayerSpeedClear(pw, &mv->velocity);
        clear(0x2500);
        return 1;
    case 15:
        if (held) {
            Act(d, pw, PLACT_HOLD_STAND, 35);
            clear(0x2000);
        } else {
            PlayerSetStand(d, pw);
            clear(0x2100);
        }
        return 1;
    case 17:
        // The path bit is granted only in action 1 (25 when carrying) or above jog speed. Since no
        // action changes, the result is 0 either way.
        if (d->action == (held ? 25 : 1) || pw->spd.x > pw->phys.jogSpeed) d->status |= PLST_PATH;
        return 0;
    case 22:
        // The struggle counter is reached through the module's accessor because its place in the
        // record belongs to the module, not to the common head.
        Act(d, pw, 38, 55);
        *m.struggle(pw) = 180;
        PlayerSpeedClear(pw, &mv->velocity);
        clear(held ? 0x2100 : 0x2500);
        return 1;
    case 24:
        Act(d, pw, 16, 24);
        // A wallVoice of 0 means the module has no clip, and the bump sound is played at the
        // player's position instead.
        if (m.wallVoice)
            VoiceStart(2, m.wallVoice);
        else
            SeStartAt((SeId)0x300F, &d->pos, d, 0, 127);
        CrashStarSpawn(pw->pl);
        clear(0x2500);
        return 1;
    case 25:
        if (held) return 0;
        Act(d, pw, 53, 56);
        pw->breath = 0;
        clear(0x2500);
        return 1;
    case 26:
        FigureHoldGrabber(d, pw, held ? 0x2008 : 0x2508);
        return 1;
    case 27:
        Act(d, pw, PLACT_DROWNED, 57);
        clear(0x2500);
        return 1;
    case 33:
        // Shares action 53 with code 25, but the requester picks the motion and the breath is not
        // emptied.
        Act(d, pw, 53, ArgMotion(m, pw));
        clear(0x2500);
        return 1;
    case 36:
        // A full reset to standing: besides the request bits it drops status bits 0x3C, both
        // barriers and invincibility, so no protection survives it.
        d->status &= (u16)~0x3C;
        pw->status &= (u16) ~(PLWS_NBARRIER | PLWS_TBARRIER | PLWS_MISSED | PLWS_INVINCIBLE);
        PlayerSetStand(d, pw);
        clear(0x2500);
        return 1;
    case 37:
        Act(d, pw, PLACT_KNOCKED_OUT, 59);
        clear(0x2500);
        return 1;
    default:
        return 0;
    }
}

s32 DrumlowRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    return FootRequest(DrumlowModule, data1, work64, pw, false);
}

s32 DrumlowHeldRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    return FootRequest(DrumlowModule, data1, work64, pw, true);
}

// Runs only on a fresh press of the action button with at least one offer pending. It selects one
// offer and starts the matching action; an unknown code returns 0.
s32 FootOfferAct(const FootModule& m, TaskData1* d, PlayerWork* pw, TaskWork64* w) {
    const s32 p = pw->pl;
    if (p < 0 || p > 1 || !PadActionPressed[p] || pw->offerCount <= 0) return 0;
    u8 code = pw->offer[0];
    bool extra = false;
    // The first offer wins unless offerExtra is also among the offers, of which at most 8 are
    // read. With offers 22 and 60 and an extra of 60, action 60 is taken.
    for (s32 i = 0; i < pw->offerCount && i < 8; ++i)
        if (pw->offer[i] == (u8)pw->offerExtra) extra = true;
    if (extra)
        code = (u8)pw->offerExtra;
    else if (StageNumber == 90 && code == 60)
        return 0;
    // Stored before the switch, so the chosen code is recorded even if no case accepts it.
    pw->walkerWord = code;
    switch (code) {
    case 19:
        PlayerAct19(d, pw);
        return 1;
    case 20:
        PlayerAct20(d, pw);
        return 1;
    case 22:
        PlayerActPickUp(d, pw);
        return 1;
    case 23:
        Act(d, pw, PLACT_HEAVY, 43);
        return 1;
    case 24:
        PlayerActPutDown(d, pw);
        return 1;
    case 26:
        PlayerAct26(d, pw);
        return 1;
    case 33:
        PlayerAct33(d, pw);
        return 1;
    case 41:
        PlayerAct41(d, pw);
        return 1;
    case 42:
        PlayerAct42(d, pw);
        return 1;
    case 43:
        PlayerActPemunade(d, pw);
        return 1;
    case 44:
        Act(d, pw, 44, 73);
        return 1;
    case 49:
        PlayerAct49(d, pw);
        return 1;
    case 50:
        Act(d, pw, 50, 0);
        return 1;
    case 60:
        m.act60(d, pw, w);
        return 1;
    default:
        return 0;
    }
}

s32 DrumlowOfferAct(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    return FootOfferAct(DrumlowModule, data1, pw, work64);
}

s32 FootJumpStart(TaskData1* d, PlayerWork* pw, u16 sound, s32 voice) {
    const s32 p = pw->pl;
    if ((d->status & PLST_NO_INPUT) || p < 0 || p > 1 || !PadJumpPressed[p]) return 0;
    bool plain = true;
    // A carried object is kept only if the hold check reports the circle response; the jump is
    // then action 29. Otherwise the object is released first and the ordinary jump follows.
    if (Holding(d)) {
        if (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE) {
            Act(d, pw, 29, 35);
            plain = false;
        } else {
            PlayerHoldRelease(d, pw);
        }
    }
    if (plain) PlainJump(d, pw);
    // Lift-off shared by both jumps: upward speed from the physics row, the ground bit dropped,
    // and the jump-hold counter restarted.
    pw->spd.y = pw->phys.jumpSpeed;
    d->status &= (u16)~PLST_GROUND2;
    pw->jumpHold = 0;
    SeStart((SeId)sound, d, 0, 0);
    VoiceStart(2, voice);
    return 1;
}

s32 DrumlowJumpStart(TaskData1* data1, PlayerWork* pw) {
    return FootJumpStart(data1, pw, 0x2001, 1626);
}

void DrumlowAct60(TaskData1* d, PlayerWork* pw, TaskWork64* w) {
    // Speed selects the attack, 162 for the punch below walking speed and 163 for the kick. It has
    // to be read before PlayerSpeedClear below wipes it.
    Act(d, pw, 60, pw->spd.x < pw->phys.walkSpeed ? 162 : 163);
    pw->motion.next = 0;
    d->status |= 0x400;
    PlayerSpeedClear(pw, w ? &PlayerMove(w)->velocity : nullptr);
    PSubCallSEWithWaitCreate(0x2008, 18);
    VoiceStart(2, 1730);
}

// Sets up the shapes for the current action: 0 to 2 are the body, 3 the punch and 4 the kick.
// Fewer than five shapes leaves everything untouched.
void DrumlowAttackShapes(TaskData1* d, PlayerWork* pw) {
    ColliInfo* c = d->colli;
    if (!c || !c->shapes || c->shapeCount < 5) return;
    ColliShape* s = c->shapes;
    s[0].a = 2.7f;
    s[0].state &= (u8)~0xF;
    // Bit 0x10 is put back on both limb shapes before the action is tested, so neither keeps its
    // attacking state once action 60 has ended.
    s[3].attr |= 0x10;
    s[4].attr |= 0x10;
    // The mode fills two adjacent two-bit fields: invincible gives 3 and a low nibble of 0xF, free
    // orientation gives 1 and 0x5, otherwise 0. Invincibility takes precedence.
    const u8 mode = (pw->status & PLWS_INVINCIBLE) ? 3 : ((d->status & PLST_FREE) ? 1 : 0);
    for (s32 i = 0; i < 3; ++i)
        s[i].state = (u8)((s[i].state & ~0xF) | mode | (mode << 2));
    if (d->action != 60) return;
    const bool punch = pw->motion.cur == 162;
    ColliShape& hit = punch ? s[3] : s[4];
    hit.attr &= ~0x10u;
    // These points are recorded by the node hook while the body is drawn. On frames where blinking
    // hides the body, the shape keeps the last recorded point.
    hit.centre = punch ? pw->nodePos[0] : pw->nodePos[2];
}

s32 CarryLiftStep(TaskData1* d, PlayerWork* pw, TaskWork64* w, const CarryVoices& v) {
    PlayerObjectOrbit(w, d, pw);
    if (pw->motion.frame < (f32)v.gripFrame) return 0;
    const s32 r = PlayerHoldCheck(pw, d);
    if (r && PlayerFacingVsWall(d, pw) == 4 && (r & PLRESP_CIRCLE)) {
        // The action is set directly instead of through Act, so no new motion is requested here
        // and the lift motion is left running.
        d->action = PLACT_HOLD_STAND;
        SeStart((SeId)0x2004, d, 0, 0);
        Take(d, pw, 0x8000);
        VoiceStart(2, v.gripVoice);
        return 1;
    }
    FigureStandAfterGrip(d, pw);
    return 0;
}

s32 CarrySitStep(TaskData1* d, PlayerWork* pw, TaskWork64* w, const CarryVoices& v) {
    PlayerObjectOrbit(w, d, pw);
    PlayerMotionCtrl& mc = pw->motion;
    // The test passes only near the start of the loop: with a speed of 0.5, only frames below 0.5
    // qualify. That keeps the random draw from being repeated throughout the motion.
    if (mc.cur == 70 && mc.entries && mc.frame < mc.entries[70].speed) {
        // Using the stick ends the wait at once without drawing a number. Otherwise a draw of 3276
        // or less passes, about one in ten.
        if (PlayerStickInUse(d, pw) || GameRandom() / 32768.0f < 0.1f) {
            mc.request = 79;
            mc.next = 35;
        }
    }
    if (mc.cur == 79) {
        const s32 r = PlayerHoldCheck(pw, d);
        // During motion 79 the object is taken once; after that the hold check must keep
        // succeeding or the player stands up. The action itself changes only when motion 35
        // follows.
        if (Holding(d)) {
            if (!r) FigureStandAfterGrip(d, pw);
        } else if (r && PlayerFacingVsWall(d, pw) == 4 && (r & PLRESP_14)) {
            VoiceStart(2, v.gripVoice);
            SeStart((SeId)0x2004, d, 0, 0);
            Take(d, pw, 0x8200);
            if (pw->held && pw->held->data1) pw->held->data1->kind = 10;
        } else {
            FigureStandAfterGrip(d, pw);
        }
    }
    if (mc.cur == 35 && (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE)) {
        d->action = PLACT_HOLD_STAND;
        return 1;
    }
    return 0;
}

s32 CarryThrowRelease(TaskData1* d, PlayerWork* pw, const CarryVoices& v) {
    // A holding bit without an object is repaired here and reported as a change.
    if (!pw->held) {
        if (!Holding(d)) return 0;
        d->status &= (u16)~PLST_HOLDING;
        return 1;
    }
    // The requested motion decides the release: 49 and 51 aim at a target, 50 and 52 toss forward
    // without one, 53 sets the object down. Motions 49 and 50 wait for frame 3, 51 and 52 for
    // frame 2.
    const s16 r = pw->motion.request;
    const f32 f = pw->motion.frame;
    switch (r) {
    case 49:
    case 51: {
        if (f < (r == 49 ? 3.0f : 2.0f)) return 0;
        // With no target at all the object stays in the hands.
        const TaskData1* target = ThrowTarget(pw);
        if (!target) return 0;
        Thrown(d, pw, AimAt(d, d->pos, target), v);
        return 1;
    }
    case 50:
    case 52:
        if (f < (r == 50 ? 3.0f : 2.0f)) return 0;
        Thrown(d, pw, FigureTossForward(d), v);
        return 1;
    case 53: {
        // The set-down motion plays backwards: the object goes at a low frame.
        if (f > (f32)v.setDownFrame) return 0;
        // Placing must come before Release, which empties pw->held.
        PlayerPlaceObject(pw, pw->held, d);
        Release(d, pw, nullptr);
        VoiceStart(2, v.setDownVoice);
        return 1;
    }
    default:
        return 0;
    }
}

s32 CarryHeldThrow(TaskData1* d, PlayerWork* pw, Task* task, const CarryVoices& v) {
    if (!pw->held || pw->motion.frame < 7.0f) return 0;
    ColliHit* hit = task ? ColliHitByTag(task, 1) : nullptr;
    const TaskData1* target = hit && hit->other ? hit->other->data1 : nullptr;
    // The aim starts at the object itself, unlike CarryThrowRelease, which aims from the player's
    // position. Without a tag 1 hit the throw becomes a forward toss.
    const KZS_VECTOR from = pw->held->data1 ? pw->held->data1->pos : d->pos;
    Thrown(d, pw, target ? AimAt(d, from, target) : FigureTossForward(d), v);
    return 1;
}

// These wrappers bind the villain's values, since the FootModule pointers have no parameter for
// them.
s32 DrumlowLiftStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    return CarryLiftStep(data1, pw, work64, DrumlowCarry);
}
s32 DrumlowSitStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64) {
    return CarrySitStep(data1, pw, work64, DrumlowCarry);
}
s32 DrumlowThrowRelease(TaskData1* data1, PlayerWork* pw) {
    return CarryThrowRelease(data1, pw, DrumlowCarry);
}
s32 DrumlowHeldThrow(TaskData1* data1, PlayerWork* pw, Task* task) {
    return CarryHeldThrow(data1, pw, task, DrumlowCarry);
}

// Writes the position directly, without using velocity or testing collision.
void PlayerFreeMove(PlayerWork* pw, TaskData1* data1) {
    const s32 p = pw->pl;
    if (p < 0 || p > 1 || !data1) return;
    const KZS_PAD& pad = PlayerPad[p];
    if (pad.press & 0x2) {
        PlayerPutAtStart(p);
        return;
    }
    const s16 x = pad.x1, y = pad.y1;
    if (x >= -kFreeDead && x <= kFreeDead && y >= -kFreeDead && y <= kFreeDead) return;
    if (pad.on & 0x400) {
        // Up on the stick (negative y) raises the player.
        if (y < 0) data1->pos.y += kFreeStep;
        if (y > 0) data1->pos.y -= kFreeStep;
        return;
    }
    // The angle's cosine drives x and its sine z. With no camera yaw, stick right moves x by +5
    // and stick up (negative y) moves z by -5. Without a PadCameraYaw function the stick follows
    // the world axes.
    s32 a = kzFloatToInt(atan2f((f32)y, (f32)x) * KZ_RADIANS_TO_ANGLE);
    if (PadCameraYaw) a -= PadCameraYaw(p);
    data1->pos.x += kFreeStep * kzCos(a);
    data1->pos.z += kFreeStep * kzSin(a);
}
