// Player-following camera modes: CARMEL (the base mode of level 0, which chases the player and
// swings or searches for a free view when the player is hidden), GROTHA (the chase camera),
// GROTHA_L (its wide variant), INIT (the opening shot), FOLLOW (steered by the second
// controller) and the routine GROTHA installs for the player's action 40.
#include <cmath>
#include <cstddef>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzvec.h"
#include "src/gamelog.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

s32 GrothaSavedMode[CAMERA_SCREEN_MAX];
u8 PrevAction[CAMERA_SCREEN_MAX];

namespace {

// Slot work of GROTHA, GROTHA_L and CARMEL (CARMEL runs GROTHA on its own slot).
struct GrothaWork {
    s32 rotYaw;      // bearing around the player while the rotate buttons are used
    u8 rotating;     // 1 when a rotate button was held last frame
    u8 still;        // 1 once the player stood still for more than 60 frames
    u8 stillCount;   // frames spent within 2.0 of ref
    u8 holdPitch;    // 1 while the pitch is not pulled toward its rest value
    KZS_VECTOR ref;  // reference position of the still test
    s32 swung;       // non-zero after a trail swing: the near and far clamps are off
    s32 state;       // CARMEL state 0-5
    s32 swingFrames; // frames of the current trail swing
    s32 swingTrail;  // trail sample count when the last swing started
    CameraFreeSearch search;
    s32 moveFrames; // frames of the move to the found point
};
static_assert(sizeof(GrothaWork) == 68);
static_assert(offsetof(GrothaWork, ref) == 8 && offsetof(GrothaWork, search) == 36);
static_assert(sizeof(GrothaWork) <= CAMERA_SLOT_WORK_BYTES);

// Slot work of the action-40 routine.
struct Action40Work {
    KZS_VECTOR target; // head point when the routine started, raised by 10
};
static_assert(sizeof(Action40Work) == 12);

// What GROTHA and GROTHA_L differ in.
struct ChaseParams {
    f32 startBack;     // distance behind the player in the first frames
    s32 pitchStep;     // largest pitch change per frame toward the rest pitch
    f32 pitchLift;     // height change factor of the pitch pull
    f32 pitchLiftWalk; // the same for the walkers
    f32 far;           // beyond this the distance is pulled in
    f32 farMax;        // the pulled-in distance is at most this unless swung
    f32 nearD;         // below this the distance is pushed out
    f32 nearGrow;      // growth factor below nearD when not rotating
    f32 nearMin;       // pushed-out distance is at least this unless swung and not rotating
    f32 horizMin;      // smallest horizontal distance
    bool action40;
};
const ChaseParams GrothaParams = {42.5f, 182, 1.0f, 5.0f, 50.0f, 70.0f, 35.0f, 1.06f, 20.0f, 30.0f, true};
const ChaseParams GrothaLParams = {85.0f, 36, 0.5f, 2.5f, 100.0f, 1500.0f, 70.0f, 1.02f, 40.0f, 40.0f, false};

enum : s32 {
    PITCH_REST = -3640, // -20 degrees
    PITCH_NEAR = 1820,  // 10 degrees
    ROTATE_STEP = 546,  // 3 degrees
    ACTION40_PITCH = -6371,
    PAD_ROTATE_LEFT = 0x20000,
    PAD_ROTATE_RIGHT = 0x10000,
    FOLLOW_HOLD = 0x8,
    FOLLOW_FAST = 0x400,
    SWING_FRAMES = 90,
    MOVE_FRAMES = 30,
    MOVE_DIVISOR = 60,
    FREE_CANDIDATES = 60,
    ADJ_RELATIVE3 = 10,
};

const s16 FreeCandidates[FREE_CANDIDATES][2] = {
    {0, -16384},     {0, 16384},     {-5461, -10922},  {5461, -10922},  {-5461, 10922},   {5461, 10922},
    {-10922, -5461}, {10922, -5461}, {-10922, 5461},   {10922, 5461},   {-16384, 0},      {16384, 0},
    {0, -10922},     {0, 10922},     {-5461, -5461},   {-5461, 5461},   {5461, -5461},    {5461, 5461},
    {-10922, 0},     {10922, 0},     {0, -21845},      {0, 21845},      {-5461, -16384},  {5461, -16384},
    {-5461, 16384},  {5461, 16384},  {-10922, -10922}, {10922, -10922}, {-10922, 10922},  {10922, 10922},
    {-16384, -5461}, {16384, -5461}, {-16384, 5461},   {16384, 5461},   {-21845, 0},      {21845, 0},
    {0, -5461},      {0, 5461},      {-5461, 0},       {5461, 0},       {0, -27306},      {0, 27306},
    {-5461, -21845}, {5461, -21845}, {-5461, 21845},   {5461, 21845},   {-10922, -16384}, {10922, -16384},
    {-10922, 16384}, {10922, 16384}, {-16384, -10922}, {16384, -10922}, {-16384, 10922},  {16384, 10922},
    {-21845, -5461}, {21845, -5461}, {-21845, 5461},   {21845, 5461},   {-27306, 0},      {27306, 0},
};

using kzvec::Add;
using kzvec::Len;
using kzvec::Scale;
using kzvec::Sub;

s32 BaseChar(s32 s) {
    const PlayerWork* w = (s >= 0 && s < PLAYER_MAX) ? PlayerWorkTbl[s] : nullptr;
    return w ? w->baseChar : -1;
}

GrothaWork* WorkOf(CameraSlot* slot) {
    return reinterpret_cast<GrothaWork*>(slot->work);
}

// Adds 0.01 to x of an all-zero vector so that it has a direction.
void Nudge(KZS_VECTOR& v) {
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) v.x += 0.01f;
}

// Keeps the camera at least minD from the player horizontally.
void HorizontalMinimum(KZS_VECTOR& pos, const KZS_VECTOR& player, f32 minD) {
    KZS_VECTOR h = {pos.x - player.x, 0.0f, pos.z - player.z};
    if (sqrtf(h.x * h.x + h.z * h.z) >= minD) return;
    Nudge(h);
    const f32 l = sqrtf(h.x * h.x + h.z * h.z);
    pos.x = player.x + h.x / l * minD;
    pos.z = player.z + h.z / l * minD;
}

// Without a player the follow modes keep the stored view: no collision, no look.
void KeepStoredView() {
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}

void Chase(CameraScreen* screen, CameraSlot* slot, const ChaseParams& prm) {
    const s32 s = CameraScreenIndex(screen);
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d) {
        KeepStoredView();
        return;
    }
    GrothaWork* w = WorkOf(slot);
    const CameraView& view = screen->view;
    const KZS_VECTOR ppos = d->pos;
    const f32 headH = CameraHeadHeight(s);
    const KZS_VECTOR head = CameraHeadPoint(s);
    const s32 base = BaseChar(s);
    const bool walker = base == 6 || base == 7;

    if (slot->counter == 0) {
        w->rotating = 0;
        w->still = 0;
        w->stillCount = 0;
        w->holdPitch = 0;
        w->ref = {100000.0f, 100000.0f, 100000.0f};
        w->swung = 0;
    }
    if (w->swung < 0) w->swung = 0;

    const f32 moved = Len(Sub(ppos, w->ref));
    if (w->still) {
        if (moved > 2.0f) {
            w->ref = ppos;
            w->stillCount = 0;
            w->still = 0;
        }
    } else if (moved >= 2.0f) {
        w->ref = ppos;
    } else {
        if (w->stillCount < 255) w->stillCount++;
        if (w->stillCount > 60) w->still = 1;
    }

    KZS_VECTOR target;
    if (w->still) {
        target = view.target;
    } else {
        target = head;
        if (CameraActionRing[s][(GameFrameCount - 5) & (CAMERA_ACTION_RING - 1)] != 40) {
            KZS_VECTOR back = ppos;
            PlayerHistoryGet(s, &back, nullptr, 5);
            back.y += headH;
            KZS_VECTOR v = Sub(head, back);
            v = {v.x / 5.0f, v.y / 5.0f, v.z / 5.0f};
            const f32 sp = Len(v);
            if (sp < 1.0f) v = sp < 0.5f ? KZS_VECTOR{0.0f, 0.0f, 0.0f} : Scale(v, (sp - 0.5f) * 2.0f);
            target = Add(head, Scale(v, 12.0f));
        }
    }
    if (CameraFrameCount >= 5) target = Add(view.target, Scale(Sub(target, view.target), 0.1f));

    KZS_VECTOR pos = view.pos;
    if (CameraFrameCount < 5) {
        const s32 ang[3] = {PITCH_REST, -d->ang[1], 0};
        KZS_VECTOR off = {0.0f, 0.0f, -prm.startBack};
        CameraRotateVector(ang, &off);
        pos = {ppos.x + off.x, ppos.y - off.y, ppos.z + off.z};
    }

    if (!w->holdPitch && AngleDistance(view.ang[0], PITCH_REST) > PITCH_NEAR) {
        const s32 pitch = (s16)AngleApproach(view.ang[0], PITCH_REST, prm.pitchStep);
        pos.y += kzSin(pitch - PITCH_REST) * (walker ? prm.pitchLiftWalk : prm.pitchLift);
    }

    if (!CameraLRBlocked[s & 3]) {
        const f32 dist = Len(Sub(pos, ppos));
        s32 yaw = w->rotating ? w->rotYaw : kzAngleFromRadians(atan2f(pos.z - ppos.z, pos.x - ppos.x));
        w->rotating = 0;
        const u32 on = PlayerPad[s].on;
        if (on & (PAD_ROTATE_LEFT | PAD_ROTATE_RIGHT)) {
            if (on & PAD_ROTATE_LEFT) yaw += ROTATE_STEP;
            if (on & PAD_ROTATE_RIGHT) yaw -= ROTATE_STEP;
            w->rotating = 1;
            w->rotYaw = (s16)yaw;
            CameraSetAdjust(s, screen->top, CAMERA_ADJ_NONE);
        }
        if (w->rotating) {
            target.y = view.target.y + (ppos.y + headH - view.target.y) * 0.1f;
            pos.x = ppos.x + kzCos(yaw) * dist;
            pos.z = ppos.z + kzSin(yaw) * dist;
        }
    }

    KZS_VECTOR dir = Sub(ppos, pos);
    Nudge(dir);
    f32 dist = Len(dir);
    dir = Scale(dir, 1.0f / dist);
    if (dist > prm.far) {
        dist = (dist - prm.far) * 0.9f + prm.far;
        if (!w->swung && dist > prm.farMax) dist = prm.farMax;
        w->holdPitch = 0;
    } else if (dist < prm.nearD) {
        if (w->rotating) {
            dist *= 1.06f;
        } else {
            dist *= prm.nearGrow;
            if (!w->swung && dist < prm.nearMin) dist = prm.nearMin;
        }
    }
    pos = Sub(ppos, Scale(dir, dist));
    HorizontalMinimum(pos, ppos, prm.horizMin);

    CameraWork.pos = pos;
    CameraWork.target = target;
    CameraWork.ang[2] = 0;
    CameraWork.resolve = 0;
    CameraWork.look = 0;
    CameraWork.colli = CameraFrameCount >= 5 ? 1 : 0;

    if (prm.action40 && d->action == 40) {
        const s32 top = screen->top;
        GrothaSavedMode[s & 3] = screen->modes[top].id;
        CameraSlot* user = CameraPushUser(s, top, CameraGrothaAction40);
        if (user) {
            CameraSetAdjust(s, top, CAMERA_ADJ_RELATIVE1);
            CameraHold[s & 3] = CAMERA_HOLD_START;
            user->counter = -1; // the exec counts this frame: the routine starts at counter 0
        }
    }
}

void Grotha(CameraScreen* screen, CameraSlot* slot) {
    if (CameraUseWide(CameraScreenIndex(screen)))
        Chase(screen, slot, GrothaLParams);
    else
        Chase(screen, slot, GrothaParams);
}

} // namespace

void CameraRotateVector(const s32* angles, KZS_VECTOR* v) {
    if (!angles || !v) return;
    KZS_MATRIX m = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}};
    kzRotateY(&m, angles[1]);
    kzRotateX(&m, angles[0]);
    kzRotateZ(&m, angles[2]);
    const KZS_VECTOR in = *v;
    kzCalcVector(&in, v, &m);
}

s32 CameraUseWide(s32 s) {
    const TaskData1* d = CameraScreenPlayer(s);
    const s32 base = BaseChar(s);
    if (!d || (base != 4 && base != 5)) return 0;
    return (d->action >= 65 && d->action <= 69) || PlayerData1Tbl[1] != nullptr;
}

s32 CameraLineBlocked(const KZS_VECTOR* point, s32 s) {
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d || !point) return 0;
    const s32 ang[3] = {0, -d->ang[1], 0};
    KZS_VECTOR facing = {1.0f, 0.0f, 0.0f};
    CameraRotateVector(ang, &facing);
    CameraColliRequest req = {};
    req.from = Sub(CameraHeadPoint(s), facing);
    req.to = *point;
    req.radius = 0.0f;
    req.ignoreFlags = 0x2002;
    req.lastHit = -1;
    return CameraRayHit(&req) ? 1 : 0;
}

s32 CameraFreeViewSearch(CameraFreeSearch* search, KZS_VECTOR* out) {
    const s32 s = CameraCurScreen;
    const TaskData1* d = CameraScreenPlayer(s);
    if (!search || !out || !d) return 0;
    if (search->index < 0 || search->index >= FREE_CANDIDATES) search->index = 0;
    const s16* c = FreeCandidates[search->index];
    KZS_VECTOR v;
    CameraAnglesToVector(search->basePitch + c[0], search->baseYaw + c[1], &v);
    const KZS_VECTOR point = Add(d->pos, Scale(v, search->dist));
    if (CameraLineBlocked(&point, s)) {
        search->index = (search->index + 1) % FREE_CANDIDATES;
        return 0;
    }
    *out = point;
    return 1;
}

void CameraModeGrotha(CameraScreen* screen, CameraSlot* slot) {
    Grotha(screen, slot);
}

void CameraModeGrothaL(CameraScreen* screen, CameraSlot* slot) {
    Chase(screen, slot, GrothaLParams);
}

void CameraGrothaAction40(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    const TaskData1* d = CameraScreenPlayer(s);
    Action40Work* w = reinterpret_cast<Action40Work*>(slot->work);
    if (d) {
        if (slot->counter == 0) w->target = Add(CameraHeadPoint(s), {0.0f, 10.0f, 0.0f});
        CameraWork.target = w->target;
        CameraWork.ang[0] = ACTION40_PITCH;
        CameraWork.ang[1] = (s16)(-0x4000 - d->ang[1]);
        CameraWork.ang[2] = 0;
        CameraWork.dist = 35.0f;
        CameraWork.resolve = 3;
        CameraWork.colli = 1;
        CameraWork.look = 0;
        if (d->action == 40) return;
    } else {
        KeepStoredView();
    }
    const s32 top = screen->top;
    if (top >= CAMERA_LEVELS) return;
    CameraSlot* back = CameraSetMode(s, top, GrothaSavedMode[s & 3]);
    if (!back) return;
    CameraSetAdjust(s, top, ADJ_RELATIVE3);
    CameraHold[s & 3] = CAMERA_HOLD_START;
    back->counter = -1;
}

void CameraModeCarmel(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d || StageNumber == 70 || StageNumber == 71) {
        KeepStoredView();
        return;
    }
    GrothaWork* w = WorkOf(slot);
    const CameraView& view = screen->view;
    if (slot->counter == 0) w->state = 2;
    // The trail's count starts afresh with each camera, as the slot's swing mark does.
    const s32 samples = CameraTrail[s].samples;
    if (w->state < 0 || w->state > 5) {
        GameLogWarn("CameraModeCarmel: state %d reset", w->state);
        w->state = 2;
    }
    switch (w->state) {
    case 2: {
        Grotha(screen, slot);
        if (slot->id != CAMERA_CARMEL || slot->routine != CameraModeCarmel) return; // replaced
        w->swingFrames = 0;
        const s32 base = BaseChar(s);
        const u8 act = d->action;
        if ((base == 4 || base == 5) && !w->rotating && act != 69 && PrevAction[s] != 69 &&
            !(act >= 65 && act <= 68) && CameraLineBlocked(&view.pos, s)) {
            w->state = 0;
            CameraSetAdjust(s, screen->top, CAMERA_ADJ_NONE);
        }
        PrevAction[s] = act;
        return;
    }
    case 0:
        w->holdPitch = 1;
        if (samples - w->swingTrail > 50 || samples - w->swingTrail < -50) {
            w->state = 1;
            w->swung = 120;
            return;
        }
        w->state = 3;
        [[fallthrough]];
    case 3: {
        const KZS_VECTOR v = Sub(view.pos, CameraHeadPoint(s));
        s32 pitch = 0, yaw = 0;
        CameraVectorToAngles(&v, &pitch, &yaw);
        w->search.basePitch = -pitch;
        w->search.baseYaw = yaw;
        w->search.index = 0;
        w->search.dist = 35.0f;
        w->state = 4;
    }
        [[fallthrough]];
    case 4:
        CameraWork.target = CameraHeadPoint(s);
        if (!CameraFreeViewSearch(&w->search, &w->search.found)) return;
        w->moveFrames = 0;
        w->state = 5;
        [[fallthrough]];
    case 5:
        CameraWork.pos =
            Add(view.pos, Scale(Sub(w->search.found, view.pos), (f32)w->moveFrames / (f32)MOVE_DIVISOR));
        CameraWork.target = CameraHeadPoint(s);
        w->moveFrames++;
        if (w->moveFrames >= MOVE_FRAMES) w->state = 2;
        return;
    case 1: {
        w->swingTrail = samples;
        const f32 f = (f32)w->swingFrames / (f32)SWING_FRAMES;
        const f32 g = 32.0f - 32.0f * f;
        const s32 l = (s32)floorf(g) + 1;
        KZS_VECTOR a, b;
        CameraTrailGet(s, l, &a);
        CameraTrailGet(s, l + 1, &b);
        const KZS_VECTOR point = Add(a, Scale(Sub(b, a), g - (f32)l));
        KZS_VECTOR pos = Add(view.pos, Scale(Sub(point, view.pos), f));
        HorizontalMinimum(pos, d->pos, 1.0f);
        CameraWork.pos = pos;
        CameraWork.target = CameraHeadPoint(s);
        CameraWork.resolve = 0;
        CameraWork.colli = 0;
        CameraWork.look = 0;
        w->swingFrames++;
        if (Len(Sub(pos, CameraWork.target)) < 35.0f || w->swingFrames > SWING_FRAMES) {
            w->state = CameraLineBlocked(&pos, s) ? 3 : 2;
        }
        return;
    }
    default:
        return;
    }
}

void CameraModeInit(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d) {
        KeepStoredView();
        return;
    }
    CameraSetAdjust(s, CAMERA_LEVEL_INIT, CAMERA_ADJ_NONE);
    const s32 ang[3] = {d->ang[0], -d->ang[1], d->ang[2]};
    KZS_VECTOR facing = {1.0f, 0.0f, 0.0f};
    CameraRotateVector(ang, &facing);
    CameraWork.target = CameraHeadPoint(s);
    CameraWork.pos = Sub(d->pos, Scale(facing, 60.0f));
    CameraWork.pos.y += 30.0f;
    CameraWork.ang[2] = 0;
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    if (slot->counter > 5) {
        CameraTrailFill(s);
        const bool wasTop = screen->top == CAMERA_LEVEL_INIT;
        CameraReleaseLevel(s, CAMERA_LEVEL_INIT);
        if (wasTop) CameraSetAdjust(s, screen->top, CAMERA_ADJ_NONE);
    }
}

void CameraModeFollow(CameraScreen*, CameraSlot*) {
    const TaskData1* d = PlayerData1Tbl[0];
    CameraWork.ang[2] = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.resolve = 3;
    if (d) CameraWork.target = CameraHeadPoint(0);
    // The second controller itself: outside two-player play player 2's record stays idle.
    const KZS_PAD& pad = PortPad[1] ? *PortPad[1] : EmptyPad;
    if (pad.on & FOLLOW_HOLD) {
        s32 x = pad.x1 * 256, y = pad.y1 * 256;
        if (x > -5000 && x < 5000) x = 0;
        if (y > -5000 && y < 5000) y = 0;
        CameraWork.ang[1] = (s16)(CameraWork.ang[1] + x / 64);
        CameraWork.ang[0] = (s16)(CameraWork.ang[0] + y / 64);
        const f32 step = (pad.on & FOLLOW_FAST) ? 10.0f : 2.0f;
        if (pad.on & PAD_ROTATE_LEFT) CameraWork.dist += step;
        if (pad.on & PAD_ROTATE_RIGHT) CameraWork.dist -= step;
    }
    if (!(CameraWork.dist >= 5.0f)) CameraWork.dist = 5.0f;
}
