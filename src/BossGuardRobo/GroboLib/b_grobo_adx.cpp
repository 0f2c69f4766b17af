// The boss pilot's three voice lines of a mech-boss fight ("GroboAdxExec"): the line on
// arrival (with the reply after it), the line at the last hit and the line at the defeat, each
// started when the watched health reaches the line's trigger.
#include <cstring>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/adx.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/stage_loop.h"
#include "src/task.h"

const GroboVoiceLine GroboVoiceTable[GROBO_KIND_COUNT][3] = {
    {{2091, 2092, {340, 30}, 10, {}}, {2093, -1, {120, -1}, 1, {}}, {2094, -1, {120, -1}, 0, {}}},
    {{2103, 2092, {360, 30}, 10, {}}, {2104, -1, {120, -1}, 1, {}}, {2105, -1, {120, -1}, 0, {}}},
    {{2098, 2092, {380, 30}, 10, {}}, {2099, -1, {120, -1}, 1, {}}, {2100, -1, {120, -1}, 0, {}}},
};

namespace {
enum : u8 { DELAY = 0, WAIT = 1, RUNNING = 2, GAP = 3, END = 4 };

f32* Health(const TaskData1* d) {
    f32* p;
    std::memcpy(&p, &d->ang[0], sizeof(p));
    return p;
}

u8 HealthByte(const TaskData1* d) {
    const f32* h = Health(d);
    return h ? (u8)(s32)*h : 0;
}

const GroboVoiceLine& Line(const TaskData1* d, s32 i) {
    return GroboVoiceTable[d->byte3 < GROBO_KIND_COUNT ? d->byte3 : 0][i];
}

// The next line's trigger is met: it is taken at once (the current line's reply is skipped).
bool EarlyNext(TaskData1* d) {
    if (d->index >= 2 || Line(d, d->index + 1).trigger != HealthByte(d)) return false;
    d->index++;
    d->timer = 0;
    d->action = WAIT;
    return true;
}

bool ClipEnded(const TaskData1* d) {
    if (!MusicStatePtr) return false;
    const s32 ch = d->ang[2];
    //! A line that got no channel (voices off, none free) has no end to wait for: it counts as
    //! ended at once, and the gap follows.
    if (ch < 0 || ch >= VOICE_CHANNEL_COUNT) return true;
    const s32 s = MusicStatePtr->voice[ch].lastStatus;
    return s == 0 || s == 5 || s == -1;
}
} // namespace

Task* GroboAdxCreate(s32 kind, f32* health) {
    if (kind < 0 || kind >= GROBO_KIND_COUNT || !health) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 3, GroboAdxExec, "GroboAdxExec");
    if (!t || !t->data1) {
        if (t) TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    d->action = DELAY;
    d->timer = 5;
    d->index = 0;
    d->byte3 = (u8)kind;
    std::memcpy(&d->ang[0], &health, sizeof(health));
    d->ang[2] = -1;
    t->dest = NullRoutine;
    return t;
}

void GroboAdxExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || TimeStopMask || MiniEventActive) return;
    switch (d->action) {
    case DELAY:
        if (--d->timer <= 0) {
            d->action = WAIT;
            d->timer = 0;
        }
        break;
    case WAIT: {
        if (d->index > 2) break;
        const GroboVoiceLine& l = Line(d, d->index);
        if (l.trigger == 10 || l.trigger == HealthByte(d)) {
            d->ang[2] = VoiceStart(2, l.clip);
            d->timer = l.words[0];
            d->action = RUNNING;
        }
        break;
    }
    case RUNNING:
        if (EarlyNext(d)) break;
        if (ClipEnded(d)) {
            d->timer = 15;
            d->action = GAP;
        }
        break;
    case GAP:
        if (EarlyNext(d)) break;
        if (d->timer > 0) {
            d->timer--;
            break;
        }
        if (Line(d, d->index).followUp > 0) VoiceStart(3, Line(d, d->index).followUp);
        d->index++;
        d->timer = 0;
        if (d->index >= 3) {
            d->timer = 90;
            d->action = END;
        } else {
            d->action = WAIT;
        }
        break;
    default:
        if (d->timer-- <= 0) TaskRetire(task);
        break;
    }
}
