// Karate fighter actions: the action block, the 53-row action table and the handlers that move
// the creature's body (motion, face, sounds, knock-back, side-step) for the fight states.
#include <cmath>
#include <initializer_list>

#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/sound.h"

namespace {
// Runs one action per karate fighter as a small state machine, one step per frame, driving the
// creature's motion, face, sounds and movement. KarateActionSet only writes the action number and
// resets the step; the next KarateActionStep builds a Ctx, picks the handler and lets it blend a
// table row in. Handlers share the action block: step is the stage, sub the next event of the row,
// frame the motion's position. Those that come to an end raise KARATE_ST_FINISHED, while held or
// looping ones leave it clear until another action is set.
struct ActionRow {
    u16 blend;
    s32 motion;
    s32 eye, mouth; // -1: the creature's own
    f32 events[5];  // -1: none
};

// Marks an unused event slot. Event never passes one, so a step that waits on such a slot would
// stay there; rows played by handlers that wait on events need enough real entries.
constexpr f32 N = -1.0f;
// clang-format off
const ActionRow kRows[53] = {
    {25, 597, -1, -1, {N, N, N, N, N}}, {25, 577, -1, -1, {N, N, N, N, N}}, {25, 576, -1, -1, {N, N, N, N, N}},
    {20, 578, -1, -1, {N, N, N, N, N}}, {15, 579, -1, -1, {4, 6, N, N, N}}, {15, 580, -1, -1, {0, 6.3f, 9, N, N}},
    {15, 581, 1, 2, {N, N, N, N, N}},   {15, 582, -1, -1, {2.5f, 5.5f, N, N, N}}, {15, 583, -1, -1, {0, 10.5f, 14, N, N}},
    {1, 585, 5, 10, {N, N, N, N, N}},   {1, 586, 5, 2, {N, N, N, N, N}},    {1, 587, 6, 2, {N, N, N, N, N}},
    {1, 588, 1, 1, {N, N, N, N, N}},    {1, 589, 4, 3, {N, N, N, N, N}},    {1, 590, 4, 5, {N, N, N, N, N}},
    {1, 620, 4, 3, {N, N, N, N, N}},    {20, 591, 1, 11, {N, N, N, N, N}},  {20, 592, 3, 6, {N, N, N, N, N}},
    {20, 594, 9, 10, {N, N, N, N, N}},  {20, 593, 5, 2, {N, N, N, N, N}},   {10, 577, 9, 10, {N, N, N, N, N}},
    {30, 595, 7, 0, {N, N, N, N, N}},   {30, 573, 4, 5, {N, N, N, N, N}},   {30, 391, 1, 3, {N, N, N, N, N}},
    {30, 385, 1, 2, {N, N, N, N, N}},   {40, 311, 2, 4, {N, N, N, N, N}},   {40, 621, 5, 2, {N, N, N, N, N}},
    {30, 397, 4, 5, {N, N, N, N, N}},   {30, 596, -1, -1, {4.5f, 15.5f, N, N, N}}, {1, 598, 5, 2, {N, N, N, N, N}},
    {1, 599, 5, 2, {N, N, N, N, N}},    {1, 600, 6, 2, {N, N, N, N, N}},    {2, 601, 1, 1, {2, 4, 6, N, N}},
    {2, 602, 1, 1, {2, 4, 6, N, N}},    {10, 603, -1, -1, {N, N, N, N, N}}, {10, 604, -1, -1, {N, N, N, N, N}},
    {25, 606, -1, -1, {N, N, N, N, N}}, {10, 605, -1, -1, {N, N, N, N, N}}, {10, 607, 6, 9, {2, 4, 6, N, N}},
    {10, 608, -1, -1, {N, N, N, N, N}}, {10, 609, -1, -1, {N, N, N, N, N}}, {5, 612, 4, 5, {N, N, N, N, N}},
    {5, 613, 4, 5, {12, 39, N, N, N}},  {10, 516, -1, -1, {N, N, N, N, N}}, {10, 480, -1, -1, {N, N, N, N, N}},
    {10, 610, -1, -1, {N, N, N, N, N}}, {1, 611, -1, -1, {N, N, N, N, N}},  {10, 400, -1, -1, {N, N, N, N, N}},
    {1, 617, -1, -1, {N, N, N, N, N}},  {1, 619, -1, -1, {N, N, N, N, N}},  {10, 516, -1, -1, {N, N, N, N, N}},
    {1, 614, -1, -1, {N, N, N, N, N}},  {1, 615, -1, -1, {N, N, N, N, N}},
};
// clang-format on
constexpr s32 kRowCount = sizeof kRows / sizeof kRows[0];
// Most handlers use the action number directly as the row index, so the order of the table is
// fixed; a row inserted in the middle would shift every action after it.
static_assert(kRowCount == 53);

// Frames a motion runs when the creature has no motion table (no data): the action's logic
// still times out as if a 30-frame motion played.
constexpr f32 kPlainMotionFrames = 30.0f;

// Built afresh on each KarateActionStep and handed through the handlers. When m is null, a->frame
// is counted by hand and the helpers below stand in for the motion's flags.
struct Ctx {
    Task* task;
    KarateFighter* f;
    KarateAction* a;
    MotionCtrl* m; // null without a motion table
};

// An index outside the table reads row 0 instead of stray memory.
const ActionRow& Row(s32 r) {
    return kRows[r >= 0 && r < kRowCount ? r : 0];
}

// Without a motion table nothing counts as blending, so an action opens on the frame after its
// step 0.
bool Blending(const Ctx& c) {
    return c.m && (c.m->flags & MOTION_CTRL_BLEND);
}
bool Ended(const Ctx& c) {
    return c.m ? (c.m->flags & MOTION_CTRL_STOPPED) != 0 : c.a->frame >= kPlainMotionFrames;
}
bool Done(const Ctx& c) {
    return c.m ? (c.m->flags & MOTION_CTRL_END) != 0 : c.a->frame >= kPlainMotionFrames;
}

// Frame is zeroed here because KarateActionStep copied the old motion's frame before the handler
// ran; an event test later in the same call would otherwise see that stale value. The finished bit
// is left alone, unlike in BlendIn.
void BlendRow(Ctx& c, s32 row, s32 frames) {
    c.a->row = row;
    if (c.m) MotionCtrlBlendToFrames(c.m, Row(row).motion, static_cast<u16>(frames));
    c.a->frame = 0.0f;
}

void BlendIn(Ctx& c, s32 row) {
    BlendRow(c, row, Row(row).blend);
    c.f->common.status &= static_cast<u16>(~KARATE_ST_FINISHED);
}

void Finish(Ctx& c) {
    c.f->common.status |= KARATE_ST_FINISHED;
}

// A negative eye or mouth means the creature's own default, or 0 if it has no face data. With a
// fixed face nothing is set or recorded, so a->eye and a->mouth keep their old values.
void Face(Ctx& c, s32 eye, s32 mouth) {
    if (c.a->flags & KARATE_ACT_FACE_FIXED) return;
    if (!c.f->pemu) return;
    const PemuFace* face = PemuFaceOf(c.f->pemu);
    if (eye < 0) eye = face ? face->eyeDefault : 0;
    if (mouth < 0) mouth = face ? face->mouthDefault : 0;
    PemuEyeSet(-1, eye, c.f->pemu);
    PemuMouthSet(-1, c.f->pemu, mouth);
    c.a->eye = static_cast<s8>(eye);
    c.a->mouth = static_cast<s8>(mouth);
}

void RowFace(Ctx& c, s32 row) {
    Face(c, Row(row).eye, Row(row).mouth);
}

void OwnFace(Ctx& c) {
    Face(c, -1, -1);
}

// Passes at most one event per call and moves sub to the next, so two events crossed in the same
// frame are taken on two successive frames. With row 5 (0, 6.3, 9), sub 1 passes on the first
// frame at or beyond 6.3.
bool Event(Ctx& c) {
    const ActionRow& r = Row(c.a->row);
    if (c.a->sub >= 5 || r.events[c.a->sub] < 0.0f) return false;
    if (c.a->frame < r.events[c.a->sub]) return false;
    ++c.a->sub;
    return true;
}

void VelocityZero(Ctx& c) {
    if (MoveWork* mw = MoveWorkOf(c.task)) mw->velocity = {0.0f, 0.0f, 0.0f};
}

// Slows only the horizontal velocity; y is left as it is. Values under 0.05 snap to zero so that
// the slide ends instead of fading for ever.
void Damp(MoveWork* mw, f32 k) {
    for (f32* v : {&mw->velocity.x, &mw->velocity.z}) {
        *v *= k;
        if (std::fabs(*v) < 0.05f) *v = 0.0f;
    }
}

// Angles are 65536 to a turn, so 32768 is pi.
f32 Sin(s32 a) {
    return std::sin(static_cast<f32>(a) * (3.14159265f / 32768.0f));
}
f32 Cos(s32 a) {
    return std::cos(static_cast<f32>(a) * (3.14159265f / 32768.0f));
}

// The cast to s16 picks the shorter way round. From 65000 to 500 the raw difference is -64500,
// which wraps to 1036; with a step of 256 the result is 65256, turning up through the wrap rather
// than back. The result itself is not wrapped.
s32 TurnToward(s32 from, s32 to, s32 step) {
    s32 d = static_cast<s16>(static_cast<u16>(to - from));
    if (d > step) d = step;
    if (d < -step) d = -step;
    return from + d;
}

// ---- Handlers ----
// The opening most actions share: the row blends in (step 0 to 1); 1 on a frame of step 1 once
// the blend has ended (the handler then moves on to its own steps).
bool Opened(Ctx& c, s32 row) {
    if (c.a->step == 0) {
        BlendIn(c, row);
        c.a->step = 1;
        return false;
    }
    // Stays true on every later frame of step 1, so the caller must move the step on or its
    // opening work repeats.
    return c.a->step == 1 && !Blending(c);
}

// Moves on to the next step when `ready`; 1 then.
bool Next(Ctx& c, bool ready) {
    if (ready) ++c.a->step;
    return ready;
}

// Rests at step 2 without raising the finished bit. The face changes only once the blend has
// ended.
void Idle(Ctx& c) {
    if (Opened(c, c.a->action)) {
        RowFace(c, c.a->row);
        c.a->step = 2;
    }
}

void Once(Ctx& c) {
    if (c.a->step < 2) {
        Idle(c);
    } else if (c.a->step == 2 && Next(c, Ended(c))) {
        Finish(c);
        // The floored flag follows the end of the motion, not its start: action 40 sets it and
        // action 39 clears it. DizzyStart reads it to choose its row.
        if (c.a->action == 40) c.f->flags |= KARATE_FLOORED;
        if (c.a->action == 39) c.f->flags &= static_cast<u16>(~KARATE_FLOORED);
    }
}

// Plays whatever row the block already holds, since KarateActionSet leaves row untouched; row 45
// is the fallback for an index outside the table.
void Pose(Ctx& c) {
    if (Opened(c, c.a->row >= 0 && c.a->row < kRowCount ? c.a->row : 45)) {
        OwnFace(c);
        c.a->step = 2;
    }
}

void Walk(Ctx& c, bool crawl) {
    MoveWork* mw = MoveWorkOf(c.task);
    const SeId se = crawl ? 24597 : 24706;
    const s16 hold = crawl ? 80 : 60;
    const f32 push = crawl ? 0.03f : 0.05f;
    switch (c.a->step) {
    case 0:
        BlendIn(c, c.a->action);
        // The shortest time to walk. Step 1 runs in this same call, so the timer reaches 0 on the
        // 20th frame; a fighter who starts within range still plays that long before finishing.
        c.a->timer = 20;
        RowFace(c, c.a->row);
        c.a->step = 1;
        [[fallthrough]];
    case 1: {
        SeKeep(se, c.task, 1, 0, hold);
        if (c.a->timer) --c.a->timer;
        if (mw) {
            KZS_VECTOR& p = c.f->common.pos;
            // Steers toward the goal by at most 256 units, about 1.4 degrees, a frame, then pushes
            // along the current heading, so the path curves. The 0.95 drag keeps the speed from
            // building without limit.
            c.f->common.ang[1] = TurnToward(c.f->common.ang[1], KarateAngleTo(p, mw->goal), 256);
            mw->push.x += Sin(c.f->common.ang[1]) * push;
            mw->push.z += Cos(c.f->common.ang[1]) * push;
            mw->velocity.x *= 0.95f;
            mw->velocity.z *= 0.95f;
        }
        // The distance is between the two fighters, not to the goal. Within 3.5 both push and
        // velocity are cleared, which also discards the push added just above.
        const bool close = KarateFighterDistance() < 3.5f;
        if (close && mw) {
            mw->push.x = mw->push.z = 0.0f;
            mw->velocity.x = mw->velocity.z = 0.0f;
        }
        if (close && c.a->timer == 0) {
            if (crawl) {
                c.a->step = 2;
            } else {
                SeStop(c.task, se);
                Finish(c);
                c.a->step = 3;
            }
        }
        break;
    }
    case 2:
        if (Done(c)) {
            Finish(c);
            SeStop(c.task, se);
            // Setting an action clears the finished bit, so after this call the crawl does not
            // read as finished; that comes when action 39 ends, which also clears the floored
            // flag.
            KarateActionSet(c.task, 39);
        }
        break;
    default: break;
    }
}

// A strike: the row blends in; the hit opens (with its face) when the blend ends or, for a
// strong strike, at the row's first event; the next event ends it with the strike's sound, the
// one after gives the creature its own face back, and the motion's end finishes the action.
struct StrikeRules {
    bool strong; // a wind-up before the hit; a kicker's motion runs at 1.1
    SeId se;
};
constexpr StrikeRules kStrike = {false, 24688};
constexpr StrikeRules kStrongStrike = {true, 24689};

// The strike window opens even when the creature's face is fixed, as only the face change is
// skipped.
void HitOpen(Ctx& c) {
    Face(c, 1, 4);
    c.a->flags |= KARATE_ACT_HIT;
}

void Strike(Ctx& c, const StrikeRules& r) {
    // Cleared on every frame of the strike, so speed left from a walk or a push does not carry the
    // fighter through it.
    VelocityZero(c);
    if (r.strong && (c.f->flags & KARATE_KICKER) && c.m) c.m->stepScale = 1.1f;
    if (c.a->step < 2) {
        if (!Opened(c, c.a->action)) return;
        if (!r.strong) HitOpen(c);
        c.a->sub = 0;
        c.a->step = 2;
        return;
    }
    // A plain strike has no wind-up, so its steps are shifted by one: step 2 lands on case 3. For
    // action 4 (events 4, 6) the hit is open from the blend's end to frame 4, and recovery lasts
    // to frame 6. For action 5 (0, 6.3, 9) the hit opens at the first event, closes at 6.3 and
    // recovery ends at 9.
    switch (c.a->step + (r.strong ? 0 : 1)) { // the steps after the wind-up
    case 2:
        if (Next(c, Event(c))) HitOpen(c);
        break;
    case 3:
        if (Next(c, Event(c))) {
            c.a->flags = static_cast<u8>((c.a->flags & ~KARATE_ACT_HIT) | KARATE_ACT_RECOVER);
            SeStart(r.se, c.task, 0, 0);
        }
        break;
    case 4:
        if (Next(c, Event(c))) {
            c.a->flags &= static_cast<u8>(~KARATE_ACT_RECOVER);
            OwnFace(c);
        }
        break;
    case 5:
        if (Next(c, Ended(c))) {
            Finish(c);
            // Only action 5 switches to row 1's motion here; a->row still says 5.
            if (c.a->action == 5 && c.m) MotionCtrlSet(c.m, Row(1).motion);
        }
        break;
    default: break;
    }
}

// Actions 9 to 11 and 29 to 31 are the same three strengths. The knock-back direction in dirX and
// dirZ must be in the block beforehand; KarateActionSet does not reset it.
void Reaction(Ctx& c) {
    MoveWork* mw = MoveWorkOf(c.task);
    const s32 kind = c.a->action >= 29 ? c.a->action - 29 : c.a->action - 9; // 0 light, 1 medium, 2 heavy
    const bool tiredRow = c.a->action >= 29;
    switch (c.a->step) {
    case 0:
        RowFace(c, c.a->action);
        BlendIn(c, c.a->action);
        VelocityZero(c);
        c.a->timer = 6;
        c.a->step = 1;
        [[fallthrough]];
    case 1: {
        static const f32 kSide[3] = {0.2f, 0.35f, 0.55f}, kUp[3] = {0.16f, 0.2f, 0.2f};
        static const SeId kSe[3] = {24611, 24618, 24685};
        // The push fades over six frames: timer 6 gives 1.0, then 0.8, 0.6, 0.4, 0.2 and 0. The
        // factors add up to 3, so a heavy blow pushes 0.55 x 3 = 1.65 sideways in total, before
        // damping.
        const f32 t = static_cast<f32>(c.a->timer - 1) / 5.0f;
        if (mw) {
            mw->push.x += c.a->dirX * kSide[kind] * t;
            mw->push.z += c.a->dirZ * kSide[kind] * t;
            mw->push.y += kUp[kind] * t;
            Damp(mw, 0.85f);
        }
        SeKeep(kSe[kind], c.task, 1, 0, 120);
        if (--c.a->timer <= 0) c.a->step = 2;
        break;
    }
    case 2:
        if (mw) Damp(mw, 0.75f);
        if (Done(c)) {
            OwnFace(c);
            VelocityZero(c);
            // The order matters: a fighter who is down holds the last pose at step 9, which has no
            // case and never finishes, even if also weak. A weak one goes on to action 40, whose
            // end sets the floored flag.
            if (c.f->common.status & KARATE_ST_DOWN) {
                c.a->step = 9; // stays in the reaction's last pose
            } else if (c.f->flags & KARATE_WEAK) {
                KarateActionSet(c.task, 40);
            } else {
                static const s32 kRecover[3] = {1, 34, 35};
                // Light, medium and heavy recover through rows 1, 34 and 35, but a light blow in
                // the 29 to 31 group uses row 19. The action number stays that of the reaction;
                // only the row changes.
                const s32 row = tiredRow && kind == 0 ? 19 : kRecover[kind];
                BlendRow(c, row, 20);
                c.a->step = 3;
            }
        }
        break;
    case 3: {
        // Rows 1 and 19 wait for the motion's END flag, rows 34 and 35 for STOPPED.
        const bool doneRow = c.a->row == 1 || c.a->row == 19;
        if (doneRow ? Done(c) : Ended(c)) {
            Finish(c);
            c.a->step = 4;
        }
        break;
    }
    default: break;
    }
}

void SideStep(Ctx& c) {
    MoveWork* mw = MoveWorkOf(c.task);
    switch (c.a->step) {
    case 0: {
        const s32 base = c.f->side == 0 ? 49152 : 16384;
        // Compares the facing with a fixed direction for each side, wrapped to one turn. For side
        // 0, facing 20000 gives 29152, so left; facing 10000 gives 39152, so right. The flag keeps
        // the choice for the push later, when the fighter may have turned.
        const bool left = static_cast<u16>(base - c.f->common.ang[1]) <= 32768;
        if (left) c.a->flags |= KARATE_ACT_LEFT;
        else c.a->flags &= static_cast<u8>(~KARATE_ACT_LEFT);
        // Action 38 plays its own row either way, yet still moves by the left flag. All three rows
        // have events at 2, 4 and 6, which steps 2 to 4 need.
        const s32 row = c.a->action == 38 ? 38 : (left ? 33 : 32);
        RowFace(c, row);
        BlendIn(c, row);
        VelocityZero(c);
        c.a->sub = 0;
        c.a->step = 1;
        break;
    }
    case 1:
        if (!Blending(c)) c.a->step = 2;
        break;
    case 2:
        if (Event(c)) {
            RowFace(c, c.a->row);
            // 22528 units are 123.75 degrees, so the hop goes sideways and 33.75 degrees backward
            // from the heading.
            const s32 dir = c.f->common.ang[1] + ((c.a->flags & KARATE_ACT_LEFT) ? 22528 : -22528);
            c.a->dirX = Sin(dir);
            c.a->dirZ = Cos(dir);
            // The upward push is given once, on take-off; step 3 renews only x and z until the
            // second event.
            if (mw) mw->push = {c.a->dirX * 0.17f, 0.35f, c.a->dirZ * 0.17f};
            SeStart(PemuRand() < 0.5f ? 24625 : 24681, c.task, 0, 0);
            c.a->step = 3;
        }
        break;
    case 3:
        if (mw) {
            mw->push.x = c.a->dirX * 0.17f;
            mw->push.z = c.a->dirZ * 0.17f;
            Damp(mw, 0.85f);
        }
        if (Event(c)) c.a->step = 4;
        break;
    case 4:
        if (mw) Damp(mw, 0.85f);
        if (Event(c)) {
            if (mw) mw->velocity.x = mw->velocity.z = 0.0f;
            c.a->step = 5;
        }
        break;
    case 5:
        if (Ended(c)) {
            Finish(c);
            c.a->step = 6;
        }
        break;
    default: break;
    }
}

void DizzyStart(Ctx& c) {
    if (c.a->step == 0) {
        // A fighter on the floor takes row 21 instead of the action's own. BlendRow does not clear
        // the finished bit, so it is done by hand here. Both rows then get the same face, 9 and
        // 10.
        if (c.f->flags & KARATE_FLOORED) {
            BlendRow(c, 21, 25);
            c.f->common.status &= static_cast<u16>(~KARATE_ST_FINISHED);
        } else {
            BlendIn(c, 20);
        }
        c.a->step = 1;
    } else if (c.a->step == 1 && !Blending(c)) {
        Face(c, 9, 10);
        c.a->flags |= KARATE_ACT_RECOVER;
        c.a->step = 2;
    }
}

// The recovery flag is set only after the blend, since KarateActionSet cleared it.
void DizzyLoop(Ctx& c) {
    Idle(c);
    if (c.a->step == 2) c.a->flags |= KARATE_ACT_RECOVER;
}

// Loops without finishing: play row 27 with its sound, wait for the motion's end, pause 30 frames,
// then return to step 0 and blend in again.
void Repeat(Ctx& c) {
    if (c.a->step == 0) c.a->flags |= KARATE_ACT_RECOVER;
    if (c.a->step < 2) {
        if (!Opened(c, 27)) return;
        RowFace(c, 27);
        SeStart(24721, c.task, 0, 0);
        c.a->step = 2;
    } else if (c.a->step == 2) {
        if (Next(c, Ended(c))) c.a->timer = 30;
    } else if (--c.a->timer == 0) {
        c.a->step = 0;
    }
}

// The faces of a dance or a sway: one when the blend ends (the row's events counted from then),
// then one at each of the row's next two events, with a sound at the first when it has one.
struct EventFaces {
    s8 eye[3], mouth[3]; // mouth -1 at the opening: the face's mouth as it stands (0 when none)
    SeId se;             // 0: none
};
constexpr EventFaces kSwayFaces = {{9, 9, 9}, {-1, 2, 0}, 24581};
constexpr EventFaces kDanceFaces = {{4, 5, 1}, {5, 2, 2}, 0};

// 1 once the faces are through (step 4 on).
bool FacesStep(Ctx& c, s32 row, const EventFaces& f) {
    if (c.a->step < 2) {
        if (!Opened(c, row)) return false;
        // Face would read -1 as the creature's default mouth, so the current mouth is passed as a
        // number to keep it.
        Face(c, f.eye[0], f.mouth[0] < 0 ? (c.a->mouth < 0 ? 0 : c.a->mouth) : f.mouth[0]);
        c.a->sub = 0;
        c.a->step = 2;
        return false;
    }
    if (c.a->step >= 4) return true;
    // Step 2 takes the second face and step 3 the third. In the sway (row 28) they come at frames
    // 4.5 and 15.5, in the dance (row 42) at 12 and 39.
    const s32 n = c.a->step - 1;
    if (Next(c, Event(c))) {
        Face(c, f.eye[n], f.mouth[n]);
        if (n == 1 && f.se) SeStart(f.se, c.task, 0, 0);
    }
    return false;
}

void Sway(Ctx& c) {
    if (c.a->step == 0) c.a->flags |= KARATE_ACT_RECOVER;
    // When the motion is back at its start, step 1 replays the faces without blending the row in
    // again. Without a motion table the frame only counts up, so the faces run once.
    if (FacesStep(c, 28, kSwayFaces) && c.a->frame <= 1.0f && c.m) c.a->step = 1;
}

// Works once, then holds. Half the time the mouth stays as it stands, or becomes 0 if none has
// been recorded.
void Draw(Ctx& c) {
    if (c.a->step != 0) return;
    if (PemuRand() < 0.5f) Face(c, 6, 9);
    else Face(c, 10, c.a->mouth < 0 ? 0 : c.a->mouth);
    BlendRow(c, 1, 1);
    c.a->step = 1;
}

void Settle(Ctx& c) {
    if (c.a->step != 0) return;
    OwnFace(c);
    BlendRow(c, 1, 30);
    c.a->step = 1;
}

void Dance(Ctx& c) {
    FacesStep(c, 42, kDanceFaces);
}
} // namespace

// May be called from inside a handler, as Walk and Reaction do; the new action then starts on the
// next KarateActionStep. Setting the current action again restarts it. Row, timer, direction,
// fixed face and left flag survive, and Pose and Reaction rely on that.
void KarateActionSet(Task* fighter, s32 n) {
    KarateFighter* f = KarateFighterOf(fighter);
    if (!f || !f->action) return;
    if (n < 0 || n >= kRowCount) {
        GameLogWarn("karate: action %d outside the table, stance 1 taken", n);
        n = 1;
    }
    KarateAction* a = f->action;
    a->action = static_cast<u8>(n);
    a->step = 0;
    a->sub = 0;
    a->flags &= static_cast<u8>(~(KARATE_ACT_HIT | KARATE_ACT_RECOVER));
    f->common.status &= static_cast<u16>(~KARATE_ST_FINISHED);
}

void KarateActionFaceInit(Task* fighter) {
    KarateFighter* f = KarateFighterOf(fighter);
    if (!f || !f->action || !f->pemu) return;
    const PemuSlot* s = PemuSlotOf(f->pemu);
    const u8* bytes = reinterpret_cast<const u8*>(s);
    if (s && (s->kind == 20 || s->kind == 21 || s->kind == 22 || bytes[213])) f->action->flags |= KARATE_ACT_FACE_FIXED;
    // -1 means no face recorded yet; Draw and FacesStep turn it into mouth 0.
    f->action->eye = f->action->mouth = -1;
}

void KarateActionStep(Task* fighter) {
    KarateFighter* f = KarateFighterOf(fighter);
    if (!f || !f->action) return;
    Ctx c{fighter, f, f->action, nullptr};
    if (f->pemu) {
        MotionCtrl* m = &PemuWorkOf(f->pemu)->motion;
        if (m->table) c.m = m;
    }
    // Read before the handler, so its event and end tests see the motion's current frame.
    if (c.m) c.a->frame = c.m->frame;
    c.a->motion = c.m;
    // The action is not always the row played: 12 plays 32 or 33, and 43 and 44 play row 1. Rows
    // 32 to 35 have no case of their own and are reached through SideStep and Reaction.
    switch (c.a->action) {
    case 0: case 1: case 2: case 13: case 14: case 15: case 16: case 17: case 36: case 41: Idle(c); break;
    case 18: case 19: case 39: case 40: Once(c); break;
    case 45: Pose(c); break;
    case 3: Walk(c, false); break;
    case 37: Walk(c, true); break;
    case 4: case 7: Strike(c, kStrike); break;
    case 5: case 8: Strike(c, kStrongStrike); break;
    case 9: case 10: case 11: case 29: case 30: case 31: Reaction(c); break;
    case 12: case 38: SideStep(c); break;
    case 20: DizzyStart(c); break;
    case 21: case 22: case 23: case 24: case 25: case 26: DizzyLoop(c); break;
    case 27: Repeat(c); break;
    case 28: Sway(c); break;
    case 42: Dance(c); break;
    case 43: Settle(c); break;
    case 44: Draw(c); break;
    default: break; // rows without a handler
    }
    // Counted after the handler, so a row blended in this call stands at 1 on the next; an event
    // at 6.3 then passes at 7 and the motion counts as ended at 30.
    if (!c.m) c.a->frame += 1.0f;
}
