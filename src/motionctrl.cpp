// Object motion controller: entry switching, blends, the per-step advance with its end-of-range
// play modes, and drawing through the motion and motion-link walks.
#include "src/motionctrl.h"

#include <cstring>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/gamelog.h"

namespace {

// Reaches a blend weight of 1 in 15 steps while stepScale is 1. MotionCtrlBlendTo uses it for an
// entry with a negative blendFrames; MotionCtrlBlendToNext has its own rule.
const f32 kDefaultBlendRate = 1.0f / 15.0f;

// Gate for the switching routines: on null they return and leave the controller as it was, so a
// bad number keeps the present motion playing. The sign is tested first because n is then turned
// into an unsigned row count.
const MotionEntry* Entry(const MotionCtrl* ctrl, s32 n) {
    if (!ctrl->table || n < 0) {
        // Steps meet a next from the data at every end: said at most once a second.
        GameLogRefuse("motion table", "motion: entry %d without a table or below 0 ignored", n);
        return nullptr;
    }
    // A table of the data module or a file has no count of its own: entry n is read only when it
    // lies whole within the table's image (the program's own tables hold what they are asked).
    const u32 rows = (u32)n + 1;
    // Reading entry n needs n + 1 whole rows: entry 2 needs 3 rows of 28 bytes, 84 in all.
    if (ConvertCountWithin(ctrl->table, rows, sizeof(MotionEntry), "motion table") < rows) return nullptr;
    return &ctrl->table[n];
}

// The entry's motion, when the entry may name it (a table of an image names motions within the
// images); null when it names one elsewhere.
KZS_MOTION* MotionOf(const MotionEntry* e) {
    // A null motion passes through unchecked, so a controller's motion may be null for either
    // reason.
    if (!e->motion || ConvertCountWithin(e->motion, 1, sizeof(KZS_MOTION), "motion table: motion", e) == 1)
        return e->motion;
    return nullptr;
}

// 1 / frames; a blend of 0 steps finishes at once.
f32 RateOf(s32 frames) {
    // A negative count gives a negative rate, which MotionCtrlBlendToNext can store; StepBlend
    // turns it positive before use.
    return frames == 0 ? 1.0f : 1.0f / (f32)frames;
}

// Fills the target side while the current side keeps its pose to blend from. MotionCtrlBlendToSync
// moves targetFrame afterwards.
void TargetFrom(MotionCtrl* ctrl, const MotionEntry* e) {
    ctrl->targetPlayMode = (s16)e->playMode;
    ctrl->targetStart = e->start;
    ctrl->targetFrame = e->start;
    ctrl->targetEnd = e->end;
    ctrl->targetSpeed = e->speed;
    ctrl->targetMotion = MotionOf(e);
}

// The frame advanced by speed, wrapped once by the range when past its end.
f32 AdvanceWrap(f32 frame, f32 start, f32 end, f32 speed, f32 scale) {
    frame += speed * scale;
    // The sign of speed tells which side of end is past. Range 0 to 10 at speed 1: 9.5 becomes
    // 10.5, then 0.5. Range 10 to 0 at speed -1: 0.5 becomes -0.5, then 9.5.
    if (speed >= 0.0f ? frame >= end : frame <= end) frame -= end - start;
    return frame;
}

// Sets everything of entry n but the frame.
void SetKeepFrame(MotionCtrl* ctrl, s32 n, const MotionEntry* e) {
    ctrl->entry = n;
    ctrl->next = e->next;
    ctrl->mode = e->mode;
    ctrl->playMode = (s16)e->playMode;
    ctrl->speed = e->speed;
    ctrl->end = e->end;
    ctrl->start = e->start;
    ctrl->motion = MotionOf(e);
    ctrl->blendRate = 0.0f;
    ctrl->blend = 0.0f;
    // Drops a running blend and the end flag too, so StepPlay has to raise MOTION_CTRL_END after a
    // switch, not before.
    ctrl->flags = 0;
}

// Raises the weight by one step. Without MOTION_CTRL_BOTHRUN both frames stand still and only the
// weight moves; with it both motions advance as loops.
void StepBlend(MotionCtrl* ctrl) {
    if (ctrl->blendRate < 0.0f) ctrl->blendRate = -ctrl->blendRate;
    ctrl->blend += ctrl->blendRate * ctrl->stepScale;
    if (ctrl->flags & MOTION_CTRL_BOTHRUN) {
        ctrl->frame = AdvanceWrap(ctrl->frame, ctrl->start, ctrl->end, ctrl->speed, ctrl->stepScale);
        ctrl->targetFrame = AdvanceWrap(ctrl->targetFrame, ctrl->targetStart, ctrl->targetEnd,
                                        ctrl->targetSpeed, ctrl->stepScale);
        if (ctrl->blend >= 1.0f) {
            ctrl->blend = 1.0f;
            // The target has been running, so its frame is kept; MotionCtrlSet would throw it back
            // to the entry's start.
            MotionCtrlFinishBlend(ctrl, ctrl->next);
        }
        return;
    }
    if (ctrl->blend < 1.0f) return;
    if (ctrl->flags & MOTION_CTRL_LOOPBLEND) {
        // In a loop blend the weight counts frames, so what exceeds 1 is motion already due past
        // the start. A weight of 1.25 resumes at start + 0.25 when playing forward. Entry and next
        // stay, as the motion is the same.
        f32 over = ctrl->blend - 1.0f;
        ctrl->frame = ctrl->speed > 0.0f ? ctrl->start + over : ctrl->start - over;
        ctrl->flags &= (u16) ~(MOTION_CTRL_BLEND | MOTION_CTRL_LOOPBLEND);
        ctrl->blend = 1.0f;
    } else {
        ctrl->blend = 1.0f;
        MotionCtrlSet(ctrl, ctrl->next);
    }
}

void StepPlay(MotionCtrl* ctrl) {
    ctrl->frame += ctrl->speed * ctrl->stepScale;
    f32 end = ctrl->end;
    // Range 0 to 9 wraps at 10 here: frame 9.5 is still played and 10.25 becomes 0.25. Backward
    // the extra frame lies below the end.
    if (ctrl->playMode == MOTION_PLAY_LOOP1) end += ctrl->speed >= 0.0f ? 1.0f : -1.0f;
    bool reached = ctrl->speed >= 0.0f ? ctrl->frame >= end : ctrl->frame <= end;
    if (!reached) return;
    switch (ctrl->playMode) {
    case MOTION_PLAY_LOOP:
    case MOTION_PLAY_LOOP1:
        // Takes off one range and keeps the overshoot, so the loop's timing doesn't drift.
        ctrl->frame -= end - ctrl->start;
        ctrl->flags |= MOTION_CTRL_END;
        break;
    case MOTION_PLAY_SMOOTH: {
        // The overshoot becomes the starting weight and the speed its rate, so the blend spans one
        // frame of motion. At speed 0.25 it takes about four steps. Current and target are the
        // same motion, held at its end and its start.
        f32 over = ctrl->frame - ctrl->end;
        ctrl->blend = over < 0.0f ? -over : over;
        ctrl->blendRate = ctrl->speed < 0.0f ? -ctrl->speed : ctrl->speed;
        ctrl->targetPlayMode = ctrl->playMode;
        ctrl->targetStart = ctrl->start;
        ctrl->targetFrame = ctrl->start;
        ctrl->targetEnd = ctrl->end;
        ctrl->targetSpeed = ctrl->speed;
        ctrl->targetMotion = ctrl->motion;
        ctrl->stepScale = 1.0f;
        ctrl->flags = MOTION_CTRL_END | MOTION_CTRL_BLEND | MOTION_CTRL_LOOPBLEND;
        break;
    }
    case MOTION_PLAY_STOP:
        // Later steps pass the end again and land here, which raises both flags anew after
        // MotionCtrlStep has cleared them.
        ctrl->frame = ctrl->end;
        ctrl->flags |= MOTION_CTRL_END | MOTION_CTRL_STOPPED;
        break;
    case MOTION_PLAY_BLENDNEXT:
        ctrl->frame = ctrl->end;
        // Without a next entry the end pose is held. The end flag follows the call because
        // starting a blend overwrites flags.
        if (ctrl->next != -1) MotionCtrlBlendToNext(ctrl);
        ctrl->flags |= MOTION_CTRL_END;
        break;
    case MOTION_PLAY_SETNEXT:
        if (ctrl->next != -1) MotionCtrlSet(ctrl, ctrl->next);
        ctrl->flags |= MOTION_CTRL_END;
        break;
    case MOTION_PLAY_CARRYNEXT:
        // Unlike MOTION_PLAY_SETNEXT, this hands the overshoot on to the next entry.
        if (ctrl->next != -1) MotionCtrlSwitchCarry(ctrl, ctrl->next);
        ctrl->flags |= MOTION_CTRL_END;
        break;
    case MOTION_PLAY_PINGPONG: {
        ctrl->frame = ctrl->end;
        // Range 0 to 10 at speed 1 becomes 10 to 0 at speed -1. Only the controller's copy is
        // swapped, so setting the entry again restores its own direction.
        f32 s = ctrl->start;
        ctrl->start = ctrl->end;
        ctrl->end = s;
        ctrl->speed = -ctrl->speed;
        ctrl->flags |= MOTION_CTRL_END;
        break;
    }
    default:
        break; // unknown play modes change nothing at the end
    }
}

} // namespace

void MotionCtrlInit(MotionCtrl* ctrl, MotionEntry* table) {
    std::memset(ctrl, 0, sizeof *ctrl);
    // Matters when entry 0 is refused: MotionCtrlSet then returns early and this value stands.
    ctrl->next = -1;
    //! starts at 1 so that the first step advances like every other
    ctrl->stepScale = 1.0f;
    ctrl->table = table;
    MotionCtrlSet(ctrl, 0);
}

// Cuts to entry n at its start frame, ending any blend.
void MotionCtrlSet(MotionCtrl* ctrl, s32 n) {
    const MotionEntry* e = Entry(ctrl, n);
    if (!e) return;
    SetKeepFrame(ctrl, n, e);
    ctrl->frame = e->start;
}

s32 MotionCtrlBlendTo(MotionCtrl* ctrl, s32 n) {
    const MotionEntry* e = Entry(ctrl, n);
    if (!e) return 0;
    // StepBlend finishes into next, so it holds the target until then; entry, mode and playMode
    // stay those of the old motion during the blend.
    ctrl->next = n;
    ctrl->blendRate = e->blendFrames < 0 ? kDefaultBlendRate : RateOf(e->blendFrames);
    ctrl->blend = 0.0f;
    TargetFrom(ctrl, e);
    ctrl->flags = MOTION_CTRL_BLEND;
    // The raw count is returned: it may be negative, and 0 means either a one-step blend or a
    // refused entry.
    return e->blendFrames;
}

void MotionCtrlBlendToFrames(MotionCtrl* ctrl, s32 n, u16 frames) {
    // Checked before the call so that a refused entry doesn't alter the rate of a blend already
    // running.
    if (!Entry(ctrl, n)) return;
    MotionCtrlBlendTo(ctrl, n);
    ctrl->blendRate = RateOf(frames);
}

void MotionCtrlBlendToSync(MotionCtrl* ctrl, s32 n) {
    const MotionEntry* e = Entry(ctrl, n);
    if (!e) return;
    MotionCtrlBlendTo(ctrl, n);
    f32 range = ctrl->end - ctrl->start;
    // Carries the relative position over: frame 5 of 0 to 20 is phase 0.25, which in a target
    // range of 10 to 50 is frame 20. An empty range counts as phase 0.
    f32 phase = range != 0.0f ? (ctrl->frame - ctrl->start) / range : 0.0f;
    ctrl->targetFrame = ctrl->targetStart + phase * (ctrl->targetEnd - ctrl->targetStart);
    // Both motions run only if both are plain loops, since AdvanceWrap knows no other end.
    ctrl->flags = ctrl->playMode == 0 && ctrl->targetPlayMode == 0 ? (MOTION_CTRL_BLEND | MOTION_CTRL_BOTHRUN)
                                                                   : MOTION_CTRL_BLEND;
}

void MotionCtrlBlendToNext(MotionCtrl* ctrl) {
    const MotionEntry* cur = Entry(ctrl, ctrl->entry);
    const MotionEntry* e = Entry(ctrl, ctrl->next);
    if (!cur || !e) return;
    // The current entry's negative length is negated as a float: the most negative count has no
    // negation in s32.
    ctrl->blendRate = cur->blendFrames < 0 ? 1.0f / -(f32)cur->blendFrames : RateOf(e->blendFrames);
    ctrl->blend = 0.0f;
    TargetFrom(ctrl, e);
    ctrl->flags = MOTION_CTRL_BLEND;
}

void MotionCtrlSwitchCarry(MotionCtrl* ctrl, s32 n) {
    const MotionEntry* e = Entry(ctrl, n);
    if (!e) return;
    // Must come before SetKeepFrame replaces the old end. Frame 10.5 with end 10 and a new start
    // of 30 gives 30.5.
    f32 frame = ctrl->frame + e->start - ctrl->end;
    SetKeepFrame(ctrl, n, e);
    ctrl->frame = frame;
}

// Makes the target side current. Entry n supplies just next and mode; the rest comes from the
// target fields, which hold the progress made during the blend.
void MotionCtrlFinishBlend(MotionCtrl* ctrl, s32 n) {
    const MotionEntry* e = Entry(ctrl, n);
    if (!e) return;
    ctrl->entry = n;
    ctrl->next = e->next;
    ctrl->mode = e->mode;
    ctrl->playMode = ctrl->targetPlayMode;
    ctrl->frame = ctrl->targetFrame;
    ctrl->start = ctrl->targetStart;
    ctrl->end = ctrl->targetEnd;
    ctrl->speed = ctrl->targetSpeed;
    ctrl->motion = ctrl->targetMotion;
    ctrl->blendRate = 0.0f;
    ctrl->blend = 0.0f;
    ctrl->flags = 0;
}

void MotionCtrlStep(MotionCtrl* ctrl) {
    // These flags describe one step, so an owner must read them before stepping again. A blend
    // begun by StepPlay first advances on the following step.
    ctrl->flags &= (u16) ~(MOTION_CTRL_END | MOTION_CTRL_STOPPED);
    if (ctrl->flags & MOTION_CTRL_BLEND)
        StepBlend(ctrl);
    else
        StepPlay(ctrl);
    ctrl->stepScale = 1.0f;
}

s32 MotionCtrlEndReached(const MotionCtrl* ctrl) {
    return ctrl->flags & MOTION_CTRL_END;
}

s32 MotionCtrlIsStopped(const MotionCtrl* ctrl) {
    return (ctrl->flags & MOTION_CTRL_STOPPED) ? 1 : 0;
}

void MotionCtrlSetFrame(MotionCtrl* ctrl, f32 f) {
    // A backward motion has its start above its end, so the bounds swap: with start 10, end 0 and
    // a negative speed, 12 is held at 10.
    f32 lo = ctrl->speed < 0.0f ? ctrl->end : ctrl->start;
    f32 hi = ctrl->speed < 0.0f ? ctrl->start : ctrl->end;
    ctrl->frame = f < lo ? lo : f > hi ? hi : f;
}

void MotionCtrlDraw(const MotionCtrl* ctrl, KZS_OBJECT* objectTree) {
    if (ctrl->flags & MOTION_CTRL_BLEND) {
        // The current motion goes first and the target second, matching blend as the weight of the
        // target.
        KZS_MOTION_LINK link = {ctrl->motion, ctrl->targetMotion, ctrl->frame, ctrl->targetFrame};
        kzDrawMotionLinkModel(&link, objectTree, ctrl->blend);
    } else {
        kzDrawMotion(ctrl->motion, objectTree, ctrl->frame);
    }
}

void MotionCtrlPose(const MotionCtrl* ctrl, KZS_OBJECT* objectTree) {
    if (ctrl->flags & MOTION_CTRL_BLEND) {
        // Saved around the walk, which is given a null routine, so that later draws find the one
        // set before.
        const KzNodeCallback routine = kzNodeDrawRoutine;
        KZS_MOTION_LINK link = {ctrl->motion, ctrl->targetMotion, ctrl->frame, ctrl->targetFrame};
        kzDrawMotionLink(&link, objectTree, ctrl->blend, nullptr); // no node routine: no draw
        kzNodeDrawRoutine = routine;
    } else {
        kzPoseMotion(ctrl->motion, objectTree, ctrl->frame);
    }
}

void MotionCtrlDrawB(const MotionCtrl* ctrl, KZS_OBJECT* objectTree) {
    if (ctrl->flags & MOTION_CTRL_BLEND) {
        KZS_MOTION_LINK link = {ctrl->motion, ctrl->targetMotion, ctrl->frame, ctrl->targetFrame};
        kzDrawMeshMotionLink(&link, objectTree, ctrl->blend);
    } else {
        kzDrawMeshMotion(ctrl->motion, objectTree, ctrl->frame);
    }
}
