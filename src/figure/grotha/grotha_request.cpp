// Treasure-hunter module: the answers to requests, the action window, and the starts of the
// jump, glide, dive, punch and kick combos and the spin uppercut, with the stick-circle
// detection and the throw of a held object.
#include <cmath>

#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/gamelog.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/vibration.h"

using namespace gro;

namespace {

using figrule::Act;

// A motion request taken from a request argument: entries outside the variant's table are
// refused (stand motion instead).
s16 MotionArg(const PlayerWork* pw, s32 arg) {
    // The range test runs on the full s32 before the narrowing cast, so a large argument cannot
    // wrap into a valid entry. Entry n itself is already outside the table.
    const s32 n = GrothaMotionCount(pw->charId);
    if (arg < 0 || arg >= n) {
        GameLogWarn("Treasure hunter: motion entry %d out of range", (int)arg);
        return 0;
    }
    return (s16)arg;
}

// Together 0x2500. Done strips these for kind 1, so an answer that sets one of them itself has to
// return 2 or 3.
constexpr u16 kModes = 0x2000 | 0x400 | 0x100;

// The voices 22 and 23 of the struggle.
void Struggle(TaskData1* d, PlayerWork* pw, s32 v4, s32 v5) {
    Act(d, pw, 38, 55);
    Gw(pw)->actTimer = 180;
    PlayerSpeedClear(pw, nullptr);
    VoiceStart(2, Base4(pw) ? v4 : v5);
}

void HitSound(TaskData1* d, PlayerWork* pw) {
    SoundById(d, pw, 0x300B, 0x301C, 0x3028);
}

// The answers shared by both forms; -1 when the code is not one of them.
s32 Common(TaskData1* d, TaskWork64* w, GrothaWork* gw, u8 code, bool holding) {
    // Returns the kind that Done expects, 1 to 3, so a caller can tell a handled code from -1 by
    // its sign. With holding set, the caller has already released the object.
    PlayerWork* pw = &gw->head;
    switch (code) {
    case 1:
        FigurePathRunStart(d, pw);
        return 2;
    case 9:
        Act(d, pw, PLACT_POSE, 0);
        // Entry 86 without a motion in PlayerMotionTbl falls back to stand silently; other
        // arguments go through MotionArg, which warns when it refuses one.
        pw->motion.request =
            pw->requestArg == 86 && !PlayerMotionTbl[86].motion ? 0 : MotionArg(pw, pw->requestArg);
        PlayerSpeedClear(pw, nullptr);
        pw->carrier = nullptr;
        return 1;
    case 10:
        Act(d, pw, PLACT_POSE, 11);
        d->ang[0] = d->ang[2] = 0;
        PlayerSpeedClear(pw, nullptr);
        pw->motionRate = 2.0f;
        // Sets two of the three mode bits, which is why this case returns 2: kind 1 would wipe
        // them again in Done.
        d->status = (u16)((d->status & ~PLST_PATH) | 0x500);
        pw->carrier = nullptr;
        return 2;
    case 16:
        Act(d, pw, PLACT_FREE_AIR, 66);
        d->status |= 0x500;
        // The hold counter starts at its full frame count here, whereas GrothaJumpStart leaves it
        // at 0.
        pw->jumpHold = (s16)pw->phys.jumpHoldFrames;
        return 3;
    case 20:
        Act(d, pw, 51, MotionArg(pw, pw->requestArg));
        PlayerSpeedClear(pw, nullptr);
        return 1;
    case 22:
        Struggle(d, pw, 0x510, 0x511);
        return 1;
    case 23:
        Struggle(d, pw, 0x512, 0x513);
        return 1;
    case 24:
        if (!holding && StageNumber == 33) {
            // EarthquakeMoveEnd writes requestArg 123 on a grounded victim, and that value selects
            // motion 123 here. Any other argument gives motion 24.
            Act(d, pw, 16, pw->requestArg == 123 ? 123 : 24);
            VoicesStopBusy();
            VoiceStart(3, pw->charId == VIREEN_ID ? 0x89B : 0x844);
        } else {
            // A player who was holding something gets motion 24 even when the argument is 123.
            Act(d, pw, 16, !holding && pw->requestArg == 123 ? 123 : 24);
            HitSound(d, pw);
        }
        VibStart(pw->pl, 7, 0, 3);
        CrashStarSpawn(pw->pl);
        return 1;
    case 27:
        Act(d, pw, PLACT_DROWNED, 57);
        return 1;
    case 33:
        Act(d, pw, 53, MotionArg(pw, pw->requestArg));
        return 1;
    case 36:
        d->status &= (u16)~0x3C;
        pw->status &= (u16)~0xC003;
        PlayerSetStand(d, pw);
        return 1;
    case 37:
        Act(d, pw, PLACT_KNOCKED_OUT, 59);
        return 1;
    default:
        (void)w;
        return -1;
    }
}

// Finishes a handled request: kind 1 clears the mode bits, 2 set them itself, 3 leaves them.
s32 Done(TaskData1* d, s32 kind) {
    // Kinds 2 and 3 behave alike here: the status word stays as the answer left it. The result is
    // 1 for every kind, meaning the request was taken.
    if (kind == 1) d->status &= (u16)~kModes;
    return 1;
}

} // namespace

// Answers a pending request while the hands are empty; the request code is in d->index. A result
// of 0 means no request was pending or nobody took it. Common gets the first look, so the switch
// below sees just the codes it turned down with -1.
s32 GrothaRequestCheck(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    if (!(d->status & PLST_REQUEST)) return 0;
    PlayerWork* pw = &gw->head;
    const u8 code = d->index;
    const s32 c = Common(d, w, gw, code, false);
    if (c >= 0) return Done(d, c);
    switch (code) {
    case 15:
        PlayerSetStand(d, pw);
        break;
    case 17:
        return FigurePathRequest(d, pw);
    case 26:
        FigureHoldGrabber(d, pw, 0x2000 | 0x400 | 0x100 | 0x8);
        return 1;
    case 35:
        Act(d, pw, 52, 23);
        // Returns without going through Done, so bit 0x2000 keeps its value while 0x500 is
        // exchanged for the path bit.
        d->status = (u16)((d->status & ~0x500) | PLST_PATH);
        return 1;
    default:
        // An unknown code leaves before Done, so a refused request does not lose its mode bits.
        if (!FigurePlainRequest(d, pw, code)) return 0;
        if (code == 5 || code == 8) gw->actTimer = 0;
        break;
    }
    return Done(d, 1);
}

// The same job while an object is held. Codes 4, 6, 8 and 15 have their own actions and keep the
// object, the codes shared with Common let go of it first, and unlisted codes return 0 with the
// state untouched.
s32 GrothaRequestCheckHolding(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    if (!(d->status & PLST_REQUEST)) return 0;
    PlayerWork* pw = &gw->head;
    const u8 code = d->index;
    switch (code) {
    case 4:
        Act(d, pw, 30, 45);
        d->status &= (u16)~PLST_PATH;
        return 1;
    case 6:
        Act(d, pw, 31, 45);
        d->status &= (u16)~PLST_PATH;
        return 1;
    case 8:
        Act(d, pw, 28, 47);
        d->status &= (u16)~PLST_PATH;
        return 1;
    case 15:
        Act(d, pw, 21, 35);
        return Done(d, 1);
    case 17:
        // The path is entered from action 25 or above jogging speed, starting at distance 0. The
        // result is 0 either way, so the caller does not see this request as taken.
        if (d->action == 25 || pw->spd.x > pw->phys.jogSpeed) {
            pw->pathDist = 0.0f;
            d->status |= PLST_PATH;
        }
        return 0;
    case 25:
        pw->breath = 0;
        return 1;
    case 26:
        FigureHoldGrabber(d, pw, 0x2000 | 0x8);
        return 1;
    case 1:
    case 9:
    case 10:
    case 16:
    case 20:
    case 22:
    case 23:
    case 24:
    case 27:
    case 33:
    case 36:
    case 37:
        // The release comes first so that the action and motion chosen by Common are the last ones
        // written. The case list above matches the cases in Common exactly, so -1 cannot reach
        // Done; a code added to one list must be added to the other.
        PlayerHoldRelease(d, pw);
        return Done(d, Common(d, w, gw, code, true));
    default:
        return 0;
    }
}

// Turns the offers collected in pw->offer into a started action. Returns 0 when nothing was
// started, otherwise 1 or the result of FigureWindowActStart.
s32 GrothaActionWindowTake(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Keeps the scans within eight entries and treats a negative count as empty: 12 becomes 8, -1
    // becomes 0.
    const s32 n = pw->offerCount < 8 ? (pw->offerCount > 0 ? pw->offerCount : 0) : 8;
    if (!ActionPressed(pw)) {
        // Without a button press a dive is the one action that can still react: an offer of 61
        // starts the digging by itself, and the dive sound begun in GrothaDiveStart is stopped.
        if (d->action != GRACT_DIVE) return 0;
        for (s32 i = 0; i < n; i++)
            if (pw->offer[i] == 61) {
                GrothaDigGroundStart(d, w, gw);
                SeStop(d, 0x2016);
                return 1;
            }
        return 0;
    }
    if (n == 0) return 0;
    // The first offer wins unless offerExtra is also in the list, so the order in which offers are
    // made sets their priority.
    u8 take = pw->offer[0];
    bool extra = false;
    for (s32 i = 0; i < n; i++)
        if (pw->offerExtra && pw->offer[i] == (u8)pw->offerExtra) extra = true;
    // An offered extra is chosen before the stage 90 test, so that stage's refusal of 71, 74 and
    // 77 applies just to a normal first offer. The refusal returns before walkerWord is changed.
    if (extra) {
        take = (u8)pw->offerExtra;
    } else if (StageNumber == 90 && (take == 71 || take == 74 || take == 77)) {
        return 0;
    }
    // Replaces the low byte and keeps the high one: 0x1200 with offer 71 (0x47) becomes 0x1247.
    pw->walkerWord = (s16)((pw->walkerWord & ~0xFF) | take);
    switch (take) {
    case 10:
        PlayerActFall(d, pw);
        break;
    case 61:
        GrothaDigGroundStart(d, w, gw);
        break;
    case 64:
        GrothaDigFailGround(d, gw);
        break;
    case 65:
        GrothaDigWallStart(d, w, gw);
        break;
    case 68:
        GrothaDigFailWall(d, gw);
        break;
    case 71:
        GrothaPunchStart(d, gw);
        break;
    case 74:
        GrothaDashPunchStart(d, gw);
        break;
    case 77:
        GrothaSpinUpperStart(d, gw);
        break;
    case 78:
        GrothaDiveStart(d, gw);
        break;
    case 82:
        GrothaSunglassesStart(d, gw);
        break;
    case 83:
        EarthquakeMoveStart(d, &Mv(w)->velocity, gw);
        break;
    case 84:
        EarthFlameMoveStart(d, gw);
        break;
    case 85:
        PowerFlashMoveStart(d, gw);
        break;
    case 86:
        // Both the player's own speed and the velocity in the work record are cleared, since
        // either could carry movement into the sitting action.
        pw->spd = {0.0f, 0.0f, 0.0f};
        Mv(w)->velocity = {0.0f, 0.0f, 0.0f};
        d->action = GRACT_SIT;
        break;
    case 87:
        GrothaWaterHoldStart(d, w, gw);
        break;
    default:
        return FigureWindowActStart(d, pw, take);
    }
    return 1;
}

SeId gro::JumpSound(const PlayerWork* pw) {
    return IsVendra0(pw) ? 0x2017 : Base4(pw) ? 0x2000 : 0x2001;
}

// Starts a jump on a press of the button. With an object in hand, a circle response gives a hop
// that keeps the object (action 29, motion 45); any other response drops it and continues into the
// ordinary jump.
s32 GrothaJumpCheck(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (!InputOn(d) || !JumpPressed(pw)) return 0;
    if (Holding(d)) {
        if (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE) {
            d->action = 29;
            pw->spd.y = pw->phys.jumpSpeed;
            pw->motion.request = 45;
            d->status &= (u16)~PLST_GROUND2;
            pw->jumpHold = 0;
            if (InDeepWater(pw)) {
                SeStartOnceAt(0x7003, d, &d->pos, 0, 60);
            } else {
                Sound(JumpSound(pw), d);
                SoundById(d, pw, 0x3000, 0x3011, 0x3020);
            }
            return 1;
        }
        PlayerHoldRelease(d, pw);
    }
    GrothaJumpStart(d, gw);
    return 1;
}

// The launch depends on the action being left. From a fall or hurt state, or from a glide, the
// vertical speed stays as it is and only the motion changes; other actions get the full jump
// speed. Leaving a glide also makes no jump sound.
void GrothaJumpStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const u8 from = d->action;
    // A carried player takes the carrier's movement along as push, so the jump does not lose it.
    // The table slot is tested because it may be empty.
    if (const PlayerCarryRecord* c = PlayerCarryOwn(pw))
        if (PlayerWork64Tbl[pw->pl]) Mv(PlayerWork64Tbl[pw->pl])->push = c->move;
    if (from == PLACT_FALL || from == PLACT_HURT) {
        pw->motion.request = 68;
    } else if (from == GRACT_GLIDE) {
        pw->motion.request = 108;
    } else {
        pw->spd.y = pw->phys.jumpSpeed;
        pw->motion.request = 65;
        if (!InDeepWater(pw)) SoundById(d, pw, 0x3000, 0x3011, 0x3020);
    }
    if (from != GRACT_GLIDE) {
        if (InDeepWater(pw))
            SeStartOnceAt(0x7003, d, &d->pos, 0, 60);
        else
            Sound(JumpSound(pw), d);
    }
    d->status = (u16)((d->status & ~(0x2000 | 0x100 | PLST_GROUND2)) | 0x400);
    d->action = PLACT_FREE_AIR;
    pw->jumpHold = 0;
}

s32 GrothaWallJump(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (!InputOn(d) || !JumpPressed(pw)) return 0;
    pw->spd.x = pw->spd.y = pw->phys.jumpSpeed * 0.5325f;
    pw->spd.z = 0.0f;
    KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    // Must run before the angles are reset below: it turns the player's own up axis into world
    // space, which on a wall points away from the surface.
    VecLocalToWorld(&up, d);
    d->pos = plv::Add(d->pos, plv::Mul(up, 5.0f));
    d->ang[0] = d->ang[2] = 0;
    // The yaw comes from the horizontal part of the up vector; an up of (1, 0, 0) gives 0. The
    // mask keeps the angle within 16 bits.
    d->ang[1] = kzAngleFromRadians(atan2f(up.z, up.x)) & 0xFFFF;
    // On a vertical wall the net shift is 5 outward and 5 down. With up at (0, 1, 0) the two
    // shifts cancel out.
    d->pos.y -= 5.0f;
    GrothaJumpStart(d, gw);
    // Has to follow GrothaJumpStart, which resets the counter to 0.
    pw->jumpHold = (s16)pw->phys.jumpHoldFrames;
    return 1;
}

// Prepares speed, tilt and sound for a glide but sets neither action nor motion. Speed is capped
// at jogging speed, and a slower player is not accelerated.
void GrothaGlideStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (pw->spd.x > pw->phys.jogSpeed) pw->spd.x = pw->phys.jogSpeed;
    pw->spd.y = 0.0f;
    gw->tiltAngle = 0;
    Sound(Base4(pw) ? 0x2007 : 0x2008, d);
}

// Offers the dive, code 78, which GrothaActionWindowTake turns into GrothaDiveStart. It needs free
// air or a glide, outside deep water, and is withheld while motion 23 plays.
s32 GrothaDiveOffer(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (OnGround(d) || InDeepWater(pw)) return 0;
    if ((d->action != PLACT_FREE_AIR && d->action != GRACT_GLIDE) || pw->motion.cur == 23) return 0;
    Offer(pw, 78);
    return 1;
}

void GrothaDiveStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    Act(d, pw, GRACT_DIVE, 115);
    d->status |= 0x400;
    // Overwrites whatever rise or fall was there, so a dive begins at the same downward speed from
    // a jump or a glide.
    pw->spd.y = -5.0f;
    gw->actTimer = 0;
    SeKeep(0x2016, d, 1, 0, 2);
}

// ---------------------------------------------------------------------------------------------
// Punches and kicks

namespace {

// Scans the stick history for a full circle ending at the newest sample. A sample of 0 (no
// input, or the stick snapped onto the axis of angle 0) is read as angle 0 like any other, so a
// slow circle through straight ahead still counts.
bool CircleMade(const GrothaWork* gw) {
    // The caller must store its sample before calling and advance the index afterwards; otherwise
    // this slot holds the oldest sample instead of the newest.
    const s32 newest = gw->stickHistIndex & 63;
    // Placing the byte in the high half of an s16 makes differences wrap like angles: from 0xF0 to
    // 0x10 gives +0x2000, not a large negative step.
    const s16 a0 = (s16)(gw->stickHist[newest] << 8);
    s32 dir = 0;
    for (s32 k = 0; k < 63; k++) {
        const u8 bNew = gw->stickHist[(newest - k) & 63];
        const u8 bOld = gw->stickHist[(newest - k - 1) & 63];
        const s16 sNew = (s16)(bNew << 8), sOld = (s16)(bOld << 8);
        const s16 step = (s16)(sNew - sOld);
        // A resting stick repeats its sample. Skipping these lets a slow or halting circle pass,
        // as long as it fits in the 64 samples.
        if (step == 0) continue;
        // A jump of more than a quarter turn between neighbouring samples has no reliable
        // direction, so it ends the search. Exactly 0x4000 is still accepted.
        if (step > 0x4000 || step < -0x4000) return false;
        const s32 sd = step > 0 ? 1 : -1;
        // The latest movement fixes the direction; any older step the other way breaks the circle.
        if (dir == 0) {
            dir = sd;
        } else if (sd != dir) {
            return false;
        }
        // Passing a0 again: a0 lies strictly between the older and the newer sample.
        if (k > 0) {
            // For example, with a0 at 0x1000, an older sample of 0x0800 and a newer one of 0x1800,
            // step is 0x1000 and toA0 is 0x0800, so the stick passed its end point and the circle
            // is closed.
            const s16 toA0 = (s16)(a0 - sOld);
            if (dir > 0 ? (toA0 > 0 && toA0 < step) : (toA0 < 0 && toA0 > step)) return true;
        }
    }
    return false;
}

void SwingSound(TaskData1* d, const PlayerWork* pw) {
    Sound(IsVendra0(pw) ? 0x2019 : Base4(pw) ? 0x200B : 0x200D, d);
}

// The argument is the action being entered. It matters just for the IsVendra0 variant, which has
// separate sounds for the third punch and the third dash hit.
void StrongSound(TaskData1* d, const PlayerWork* pw, u8 into) {
    if (IsVendra0(pw)) {
        Sound(into == GRACT_PUNCH3 ? 0x201A : 0x2019, d);
    } else if (Base4(pw)) {
        Sound(0x200C, d);
        SoundById(d, pw, 0x3007, 0, 0x3024);
    } else {
        Sound(0x200E, d);
        SoundById(d, pw, 0, 0x3018, 0);
    }
}

void PunchLike(TaskData1* d, GrothaWork* gw, u8 action, s16 motion) {
    PlayerWork* pw = &gw->head;
    Act(d, pw, action, motion);
    gw->actTimer = 0;
    // The bit stays set through the whole combo and is taken back in GrothaComboEnd.
    d->status |= 0x400;
}

} // namespace

// Records the stick and offers a punch. Sampling and the spin timer run before the action test, so
// a circle made during another action can still earn the uppercut. The history advances one slot
// per call, so skipped calls leave gaps in it.
s32 GrothaPunchOffer(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    KZS_ANGLE h = 0;
    const s32 p = pw->pl;
    const bool in = PlayerGetStick(d, pw, &h, nullptr) && p >= 0 && p < 8 && PlayerStick[p].magnitude != 0.0f;
    // Keeps the top byte of the 16-bit angle, so 0x4000 is stored as 0x40. A missing or centred
    // stick is stored as 0.
    const u8 sample = in ? (u8)((PlayerStick[p].angle & 0xFFFF) >> 8) : 0;
    gw->stickHist[gw->stickHistIndex & 63] = sample;
    // No new circle is looked for while the timer runs. Set to 60, it allows the uppercut for 60
    // calls counting this one, as each later call decrements before testing.
    if (gw->spinTimer > 0)
        gw->spinTimer--;
    else if (CircleMade(gw))
        gw->spinTimer = 60;
    // The index runs from 0 to 127, which fits an s8, and is masked to 63 when used, so it passes
    // over the 64 slots twice per cycle.
    gw->stickHistIndex = (s8)((gw->stickHistIndex + 1) & 0x7F);
    const u8 a = d->action;
    if (a != 0 && a != 1 && a != 12 && a != 17 && a != 64) return 0;
    // A fresh circle outranks the speed test; without it, going faster than jogging speed turns
    // the punch into the dash punch.
    if (gw->spinTimer > 0)
        Offer(pw, 77);
    else
        Offer(pw, pw->spd.x > pw->phys.jogSpeed ? 74 : 71);
    return 1;
}

void GrothaPunchStart(TaskData1* d, GrothaWork* gw) {
    PunchLike(d, gw, GRACT_PUNCH1, 109);
    SwingSound(d, &gw->head);
    VibStart(gw->head.pl, 30, 0, 6);
}

void GrothaDashPunchStart(TaskData1* d, GrothaWork* gw) {
    PunchLike(d, gw, GRACT_DASH1, 112);
    SwingSound(d, &gw->head);
    VibStart(gw->head.pl, 30, 0, 6);
}

void GrothaSpinUpperStart(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    PunchLike(d, gw, GRACT_UPPER, 127);
    // Removes the run-up so the uppercut rises from the spot.
    pw->spd.x = pw->spd.z = 0.0f;
    pw->spd.y = 3.2f;
    if (IsVendra0(pw))
        Sound(0x201B, d);
    else
        SoundById(d, pw, 0x3008, 0x3019, 0x3025);
    VibStart(pw->pl, 20, 1, 5);
}

// Leaves the combo for running or falling, depending on the ground, and undoes the timer and the
// 0x400 bit set by PunchLike.
void GrothaComboEnd(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (OnGround(d)) {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    } else {
        Act(d, pw, PLACT_FALL, PLMOTION_FALL);
    }
    gw->actTimer = 0;
    d->status &= (u16)~0x400;
}

void GrothaCombo(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    const u8 a = d->action;
    // The third hits are exempt from the ground and holding tests. The third punch lifts off with
    // a vertical speed of 2.4, so without the exemption its ending below would not be reached in
    // the air.
    if (a != GRACT_PUNCH3 && a != GRACT_DASH3 && (!OnGround(d) || Holding(d) || a == GRACT_DIVE)) return;
    gw->actTimer++;
    const bool pressed = ActionPressed(pw), held = ActionHeld(pw);
    // Queues the next hit in comboNext, where 1 stands for nothing queued. A press at any time
    // during the swing counts, and letting go afterwards does not cancel it.
    auto nextInput = [&](u8 next) {
        if (pressed)
            gw->comboNext = next;
        else if (!held && gw->comboNext != next)
            gw->comboNext = 1;
    };
    switch (a) {
    case GRACT_PUNCH1:
    case GRACT_DASH1:
        // Relies on the three punch actions, and likewise the three dash actions, having
        // consecutive values.
        nextInput((u8)(a + 1));
        if (!(pw->motion.flags & PLMOT_FLAG_DONE)) return;
        if (gw->comboNext != a + 1) {
            GrothaComboEnd(d, gw);
            return;
        }
        Act(d, pw, (u8)(a + 1), a == GRACT_PUNCH1 ? 110 : 113);
        // Clears the queue so that the following hit needs a new press.
        gw->comboNext = 1;
        gw->actTimer = 0;
        SwingSound(d, pw);
        VibStart(pw->pl, 30, 0, 6);
        return;
    case GRACT_PUNCH2:
    case GRACT_DASH2:
        nextInput((u8)(a + 1));
        // The second hit moves on at the LAST flag, while the first waits for DONE.
        if (!(pw->motion.flags & PLMOT_FLAG_LAST)) return;
        if (gw->comboNext != a + 1) {
            GrothaComboEnd(d, gw);
            return;
        }
        Act(d, pw, (u8)(a + 1), a == GRACT_PUNCH2 ? 111 : 114);
        gw->comboNext = 1;
        gw->actTimer = 0;
        StrongSound(d, pw, (u8)(a + 1));
        if (a == GRACT_PUNCH2) {
            pw->spd.y = 2.4f;
            VibStart(pw->pl, 15, 1, 3);
        } else {
            VibStart(pw->pl, 30, 1, 4);
        }
        return;
    case GRACT_PUNCH3:
        // The rise given on entry sets the length of this hit: it ends at the top of the hop, not
        // by the timer.
        if (pw->spd.y <= 0.0f) GrothaComboEnd(d, gw);
        return;
    case GRACT_DASH3:
        // The timer was zeroed on entry and counts up before this test, so a released button ends
        // the dash at the 11th call at the earliest, and a held one at the 41st.
        if (gw->actTimer > 40 || (gw->actTimer > 10 && !held)) GrothaComboEnd(d, gw);
        return;
    default:
        return;
    }
}

s32 GrothaSunglassesOffer(TaskData1* d, GrothaWork* gw) {
    (void)d;
    PlayerWork* pw = &gw->head;
    // The range test comes first because pl is used as a shift count. A set bit means this
    // player's glasses are already on, so nothing is offered.
    if (pw->pl < 0 || pw->pl > 7 || (SunglassesMask & (1u << pw->pl))) return 0;
    if (!(pw->upgrades & (Base4(pw) ? 0x800u : 0x4000000u))) return 0;
    Offer(pw, 82);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Throwing

namespace {

// Holding ends: the object flies off with velocity v, with the throw sounds.
void Release(TaskData1* d, PlayerWork* pw, Task* obj, const KZS_VECTOR& v) {
    // An object without a work record is let go without a velocity. Its data1 is used unchecked
    // below, so callers must have tested it, as both do.
    if (obj->work64) Mv(obj->work64)->velocity = v;
    obj->data1->status &= (u16)~0x8000;
    d->status &= (u16)~PLST_HOLDING;
    pw->held = nullptr;
    SoundById(d, pw, 0x3005, 0x3016, 0);
    Sound(0x8007, d);
}

// A throw at a target: along the player's facing, rising toward the target's first shape, speed 3.
KZS_VECTOR AimAt(const TaskData1* d, const TaskData1* target) {
    KZS_VECTOR aim = target->pos;
    if (target->colli && target->colli->shapes && target->colli->shapeCount > 0)
        aim = plv::Add(aim, target->colli->shapes[0].centre);
    const KZS_VECTOR dd = plv::Sub(aim, d->pos);
    // Horizontal distance and height are scaled to speed 3 in the player's frame: a target 30 away
    // and 40 higher gives (1.8, 2.4, 0). Its sideways bearing is not used, so the throw follows
    // the facing.
    KZS_VECTOR v = plv::Mul(plv::Unit({sqrtf(dd.x * dd.x + dd.z * dd.z), dd.y, 0.0f}), 3.0f);
    VecLocalToWorld(&v, d);
    return v;
}

// The contact object goes into the hands with the grip sounds.
void Take(TaskData1* d, PlayerWork* pw, u16 objBits) {
    d->action = 21;
    SoundById(d, pw, 0x3004, 0x3015, 0);
    Sound(0x2004, d);
    pw->held = pw->contact;
    // The contact may be null, so the bits are written only when there is an object. Release later
    // clears 0x8000 alone.
    if (pw->held && pw->held->data1) pw->held->data1->status |= objBits;
    d->status |= PLST_HOLDING;
}

} // namespace

// Lets go of the object once the current motion reaches its release frame: 49 and 51 throw at a
// target, 50 and 52 toss forward, 53 sets the object down.
void GrothaThrow(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    Task* obj = pw->held;
    // A holding flag with no usable object behind it is dropped here.
    if (!obj || !obj->data1) {
        d->status &= (u16)~PLST_HOLDING;
        return;
    }
    const s16 m = pw->motion.cur;
    const f32 f = pw->motion.frame;
    if ((m == 49 && f >= 3.0f) || (m == 51 && f >= 2.0f)) {
        const s32 list = pw->pl == 0 ? 0 : 1;
        // With no target listed the object stays in the hands.
        if (NearTargetCount[list] == 0 || !NearTargets[list][0].data1) return;
        // The first entry is the starting choice without any filter. A later one replaces it only
        // if its collision kind is 2 or 3, it is nearer, and its own kind is not 10, the value
        // GrothaOrbitPickUp gives to objects it takes.
        const ColliNearEntry* best = &NearTargets[list][0];
        for (s32 i = 1; i < NearTargetCount[list] && NearTargets[list][i].data1; i++) {
            const ColliNearEntry& e = NearTargets[list][i];
            const ColliInfo* ci = e.data1->colli;
            if (ci && (ci->kind == 2 || ci->kind == 3) && e.data1->kind != 10 && e.distSq < best->distSq)
                best = &e;
        }
        Release(d, pw, obj, AimAt(d, best->data1));
    } else if ((m == 50 && f >= 3.0f) || (m == 52 && f >= 2.0f)) {
        Release(d, pw, obj, FigureTossForward(d));
    } else if (m == 53 && f <= (Base4(pw) ? 2.0f : 6.0f)) {
        PlayerPlaceObject(pw, obj, d);
        d->status &= (u16)~PLST_HOLDING;
        pw->held = nullptr;
    }
}

void GrothaOrbitIdle(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    PlayerObjectOrbit(w, d, pw);
    // Waits for the grip frame, 2 or 6 by variant; the same limits decide when GrothaThrow sets an
    // object down.
    if (pw->motion.frame < (Base4(pw) ? 2.0f : 6.0f)) return;
    if ((PlayerHoldCheck(pw, d) & PLRESP_CIRCLE) && PlayerFacingVsWall(d, pw) == 4) {
        Take(d, pw, 0x8000);
        return;
    }
    FigureStandAfterGrip(d, pw);
}

void GrothaOrbitPickUp(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    PlayerObjectOrbit(w, d, pw);
    PlayerMotionCtrl& mc = pw->motion;
    if (mc.cur == 70 && mc.entries && mc.frame < mc.entries[70].speed) {
        // The random draw is made only when FreeToWalk fails. A draw of 3276 passes and 3277 does
        // not.
        if (FreeToWalk(d, pw) || GameRandom() / 32768.0f < 0.1f) {
            mc.request = 79;
            mc.next = 35;
        }
    }
    // Runs once per pick-up: Take sets the holding flag, which blocks this branch on the next
    // call.
    if (mc.cur == 79 && !Holding(d)) {
        if ((PlayerHoldCheck(pw, d) & PLRESP_14) && PlayerFacingVsWall(d, pw) == 4) {
            Take(d, pw, 0x8200);
            if (pw->held && pw->held->data1) pw->held->data1->kind = 10;
        } else {
            FigureStandAfterGrip(d, pw);
        }
    }
    if (mc.cur == 35 && (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE)) d->action = 21;
}

// Throws the held object on behalf of a task, from frame 7 of the motion on. Returns 1 once it has
// been released, 0 otherwise.
s32 GrothaObjectAction(TaskData1* d, GrothaWork* gw, Task* task) {
    PlayerWork* pw = &gw->head;
    Task* obj = pw->held;
    if (!obj || !obj->data1 || pw->motion.frame < 7.0f) return 0;
    const ColliHit* hit = task ? ColliHitAt(task, 0) : nullptr;
    // The hit may be the held object itself, which must not become its own target. With no other
    // target the object is tossed forward.
    const TaskData1* target = hit && hit->other && hit->other != obj ? hit->other->data1 : nullptr;
    Release(d, pw, obj, target ? AimAt(d, target) : FigureTossForward(d));
    return 1;
}
