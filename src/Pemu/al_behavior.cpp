// The creature's behaviour engine: the behaviour queue, the per-frame mind step with its
// interrupt checks, the think step that asks the candidates in a fixed order, the movement step
// and the clean-up that every behaviour change goes through.
#include <cmath>
#include <cstring>

#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
void BhvStateClear(PemuWork* w) {
    w->bhvState = 0;
    w->bhvState2 = 0;
    w->bhvCountA = 0;
    w->bhvCountB = 0;
    w->bhvLongTimer = 3600;
}

void HoldPartnerLetGo(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e && e->partner && e->partner->partner == e) e->partner->command = 3;
}

PemuBhvRoutine Running(PemuWork* w) {
    if (w->queue.index < 0 || w->queue.index >= 16) return nullptr;
    return w->queue.routines[w->queue.index];
}

s32 RunEntry(Task* task, PemuWork* w) {
    PemuBhvRoutine r = Running(w);
    if (!r) return 1;
    const s32 result = r(task);
    return result >= 0 && result <= 3 ? result : 0;
}

void AdvanceOrIdle(Task* task) {
    if (!PemuBehaviorAdvance(task)) PemuBehaviorSet(task, PemuBhvIdle, -1);
}

// The think candidates in their order. Those whose behaviours are not built yet score 0 and
// never win.
void CandNone(Task*, f32*) {}
typedef void (*PemuCandidate)(Task*, f32*);
const PemuCandidate kCandidates[20] = {
    CandNone,          // ailment
    CandNone,          // yawn
    CandNone,          // grumpy
    CandNone,          // sleep
    CandNone,          // nap
    PemuCandWanderCry, // wander cry
    CandNone,          // music join
    CandNone,          // dance join
    CandNone,          // song join
    CandNone,          // song annoyed
    CandNone,          // television
    CandNone,          // radio
    CandNone,          // toy
    CandNone,          // bored
    CandNone,          // rest
    CandNone,          // scared
    CandNone,          // cry
    CandNone,          // tantrum
    CandNone,          // joy
    CandNone,          // cocoon
};
const PemuCandidate kGrownCandidates[6] = {
    CandNone, // mischief
    CandNone, // tree
    CandNone, // player mood
    CandNone, // courtship join
    CandNone, // courtship
    CandNone, // death
};
} // namespace

f32 PemuRand() {
    return static_cast<f32>(GameRandom()) / 32768.0f;
}

void PemuMotionTo(Task* task, s32 entry, s32 frames) {
    PemuWork* w = PemuWorkOf(task);
    if (!w->motion.table) return;
    if (frames > 0) {
        MotionCtrlBlendToFrames(&w->motion, entry, static_cast<u16>(frames));
    } else {
        MotionCtrlBlendTo(&w->motion, entry);
    }
}

f32 PemuScoreRamp(f32 value, f32 threshold) {
    if (value <= threshold) return 0.0f;
    return (value - threshold) / (10000.0f - threshold);
}

f32 PemuScoreRamp200(f32 value, f32 threshold) {
    if (value <= threshold) return 0.0f;
    return (value - threshold) / (200.0f - threshold);
}

f32 PemuScoreJitter(f32 score) {
    return score * (0.4f + 0.6f * PemuRand());
}

void PemuFaceReset(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    w->changeWord = 0;
    w->emote = 0;
    w->emoteTimer = 0;
    w->emoteParam = 0;
    if (w->attachedTaskB) TaskRetire(w->attachedTaskB);
    if (w->attachedTaskA) TaskRetire(w->attachedTaskA);
    w->attachedTaskA = nullptr;
    w->attachedTaskB = nullptr;
    w->flags |= PEMU_FLAG_COLLI | PEMU_FLAG_MOVE;
    if (ColliInfo* c = w->common.colli) {
        if (c->shapes && c->shapeCount >= 3) {
            c->shapes[1].pushMask = static_cast<u8>((c->shapes[1].pushMask | 0x07) & ~0x70);
            c->shapes[0].attr &= ~COLLI_ATTR_DISABLED;
            c->shapes[2].attr &= ~COLLI_ATTR_DISABLED;
        }
    }
    w->common.status |= 0x240;
}

void PemuEmoteSet(Task* task, s32 mark, s32 parameter) {
    PemuWork* w = PemuWorkOf(task);
    w->emote = static_cast<s16>(mark);
    w->emoteTimer = 0;
    w->emoteParam = parameter;
    if (GardenArea == GardenAreaRequested) SeStartAt(4110, &w->common.pos, task, 0, 0);
}

void PemuBehaviorSet(Task* task, PemuBhvRoutine routine, s32 limit) {
    PemuWork* w = PemuWorkOf(task);
    BhvStateClear(w);
    w->queue.previous = Running(w);
    for (s32 i = 1; i < 16; ++i) w->queue.routines[i] = nullptr;
    w->queue.routines[0] = routine;
    w->queue.count = 1;
    w->queue.index = 0;
    w->queue.frameLimits[0] = limit;
    w->bhvWord = 0;
    HoldPartnerLetGo(task);
    PemuFaceReset(task);
}

void PemuBehaviorAppend(Task* task, PemuBhvRoutine routine) {
    PemuWork* w = PemuWorkOf(task);
    const s32 slot = w->queue.index + w->queue.count;
    if (w->queue.count >= 15 || slot >= 15) return;
    w->queue.routines[slot] = routine;
    w->queue.frameLimits[slot] = -1;
    ++w->queue.count;
}

s32 PemuBehaviorAdvance(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    BhvStateClear(w);
    --w->queue.count;
    w->queue.previous = Running(w);
    ++w->queue.index;
    return Running(w) != nullptr ? 1 : 0;
}

void PemuBehaviorResume(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    BhvStateClear(w);
    PemuBhvRoutine running = Running(w);
    if (w->queue.index >= 0 && w->queue.index < 16) w->queue.routines[w->queue.index] = w->queue.previous;
    w->queue.previous = running;
    w->bhvWord = 0;
    HoldPartnerLetGo(task);
    PemuFaceReset(task);
    w->bhvWord2 = 0;
}

void PemuAiReset(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    w->bhvState = 0;
    w->bhvCountA = 0;
    w->bhvCountB = 0;
    w->wanderRadius = 80.0f;
    w->wanderCentre = w->common.pos;
    PemuBehaviorSet(task, PemuBhvIdle, -1);
    std::memset(w->cooldowns, 0, sizeof w->cooldowns);
    std::memset(w->cooldownTail, 0, sizeof w->cooldownTail);
}

s32 PemuInterruptChecks(Task* task) {
    // The checks (water, the player's call, ball, headwear, seed, fruit, animal, startle, held,
    // stroked, struck) come with their behaviour families; none fires yet.
    (void)task;
    return 0;
}

void PemuAiMain(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (!(w->flags & PEMU_FLAG_AI)) return;
    if (w->flags & PEMU_FLAG_SCRIPT) {
        PemuInterruptChecks(task);
        const s32 r = RunEntry(task, w);
        if (r == 1) AdvanceOrIdle(task);
        if (r == 3) PemuBehaviorSet(task, PemuBhvIdle, -1);
        return;
    }
    for (s32& c : w->cooldowns)
        if (c != 0) --c;
    PemuInterruptChecks(task);
    const s32 index = w->queue.index;
    s32 r = RunEntry(task, w);
    if (index >= 0 && index < 16 && index == w->queue.index && w->queue.frameLimits[index] > 0) {
        if (--w->queue.frameLimits[index] == 0) r = 1;
    }
    if (r == 2) {
        PemuThink(task);
        return;
    }
    if (r == 1) AdvanceOrIdle(task);
    if (r == 3) PemuBehaviorSet(task, PemuBhvIdle, -1);
}

void PemuThink(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    f32 best = 0.2f;
    PemuPerceptionUpdate(task);
    w->followUp = 0;
    w->followUpArg = 0;
    for (PemuCandidate c : kCandidates) c(task, &best);
    if (w->slot->kind != 2)
        for (PemuCandidate c : kGrownCandidates) c(task, &best);
    if (best <= 0.2f) {
        PemuBehaviorSet(task, PemuBhvWander, -1);
        w->followUp = 0;
        w->followUpArg = 0;
    }
}

void PemuMoveStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m || (m->flags & MOVE_RESTING)) return;
    m->flags &= 0xA0FF;
    if (w->moveMode == 0) MoveWorkLandStep(task);
    if (GardenArea == 1) m->waterHeight = -2.0f;
    if (GardenArea == 2) m->waterHeight = -1.5f;
    if (GardenArea == 3) m->waterHeight = -1.0f;
}

s32 PemuBhvPause(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 0, 0);
        w->flags &= ~PEMU_FLAG_COLLI;
        w->bhvState = 1;
    }
    return 0;
}

s32 PemuBhvPauseThenIdle(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuMotionTo(task, 0, 0);
        w->flags &= ~PEMU_FLAG_COLLI;
        w->bhvState = 1;
    }
    if (++w->bhvCountA > 61) {
        w->flags |= PEMU_FLAG_COLLI;
        PemuBehaviorSet(task, PemuBhvIdle, -1);
        return 1;
    }
    return 0;
}
