// Ring patterns: the layouts, the set-up, rings made into the pattern's slots and remembered when
// collected, the destructor that hands the collected rings to the SET entry; the plain patterns
// that keep all their rings alive, and the switch rings that wait for their switch and appear in
// a wave spreading 5 units a frame from the nearest player.
#include <cmath>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_switch.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"

namespace {
const char kFile[] = "o_ring_pattern";
const SeId kSeHum = (SeId)0x100F;

void PatternMatrix(KZS_MATRIX* m, const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az) {
    *m = ComObjIdentity;
    kzTranslate(m, origin->x, origin->y, origin->z);
    if (az) kzRotateZ(m, az);
    if (ay) kzRotateY(m, ay);
    if (ax) kzRotateX(m, ax);
}

// Makes ring i of the pattern: a task "Ring" linked to its slot; false when it cannot be made.
bool MakeRing(RingPatternWork* w, s32 i) {
    // The ring and its slot point at each other: the ring keeps the slot's address in work56, and
    // the slot keeps the ring. The slot lives inside the pattern's record, so the link must be cut
    // before that record is freed, as RingPatternDestroy does.
    Task* ring = TaskSpawn(TASK_DATA1, 1, Ring, "Ring");
    if (!ring) return false;
    RingPatternSlot& slot = w->slots[i];
    // This wipes the collected bit along with the culled one, so callers must pass over collected
    // slots before they come here.
    slot.flags = 0;
    TaskData1* rd = ring->data1;
    rd->pos = w->pos[i];
    if (rd->action == 0) {
        SlotSet(ring->work56, &slot);
        slot.task = ring;
        rd->action = RING_FROM_PATTERN;
    }
    return true;
}

bool Collected(const RingPatternSlot& s) {
    return (s.flags & 2) != 0;
}

// Clears may-spawn and alive so that the pattern never comes back, and lets it free itself.
void RetireForGood(Task* task) {
    // The task may have no SET entry, so the status is tested before its bits are cleared.
    if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    TaskRetire(task);
}

// A factor of 0.2 steps per unit gives the speed of 5 units a step. The cap of 10000 lies below
// RING_WAVE_TIMER_MAX, so the timer can still reach the wait of the farthest ring.
const RingWave kSwitchWave = {0.2f, 10000.0f, false, false};
} // namespace

s32 RingPatternCount(f32 param) {
    const s32 n = SetParamInt(param);
    return n < 1 ? 1 : (n > RING_PATTERN_MAX ? RING_PATTERN_MAX : n);
}

void RingLineLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az, f32 height,
                    KZS_VECTOR* out, s32 count, f32 spacing) {
    KZS_MATRIX m;
    PatternMatrix(&m, origin, ax, ay, az);
    // The height follows a quarter sine wave, but the division is by the count, so the last ring
    // stays short of the peak. With 5 rings the step is 3276, and ring 4 stands at 13104, about 72
    // degrees, or 0.95 of the height.
    const s32 step = 0x4000 / count;
    for (s32 i = 0; i < count; i++) {
        const KZS_VECTOR local = {0.0f, height * kzSin((KZS_ANGLE)(i * step)), -(f32)i * spacing};
        kzCalcPoint(&m, &out[i], &local, 0);
    }
}

void RingCircleLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az, s32 arc, f32 radius,
                      s32 count, KZS_VECTOR* out) {
    KZS_MATRIX m;
    PatternMatrix(&m, origin, ax, ay, az);
    // Dividing by the count leaves the end of the arc empty, so on a full circle no ring doubles
    // ring 0. With an arc of 65536 and 8 rings the step is 8192, or 45 degrees.
    const s32 step = arc / count;
    for (s32 i = 0; i < count; i++) {
        const KZS_ANGLE a = (KZS_ANGLE)(i * step);
        const KZS_VECTOR local = {0.0f, radius * kzSin(a), radius * kzCos(a)};
        kzCalcPoint(&m, &out[i], &local, 0);
    }
}

s32 RingCircleArc(f32 param) {
    // A parameter of 0 gives 65536, one full turn, and -0.5 gives 32768, half a turn.
    return SetParamInt((SetParamFloat(param) + 1.0f) * 360.0f * 182.04445f);
}

RingPatternWork* RingPatternWorkOf(const Task* task) {
    return task ? SlotAs<RingPatternWork*>(task->work64) : nullptr;
}

RingPatternWork* RingPatternSetup(Task* task, TaskRoutine exec) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return nullptr;
    task->exec = exec;
    task->dest = RingPatternDestroy;
    // The record comes zeroed, so each slot starts without a ring or flags and only the collected
    // ones need marking below.
    RingPatternWork* w = static_cast<RingPatternWork*>(MemCallocG(1, sizeof(RingPatternWork), kFile, 79));
    if (!w) {
        //! without its record the pattern makes no rings
        task->exec = NullRoutine;
        return nullptr;
    }
    SlotSet(task->work64, w);
    // The count must be stored before the create routines run their layouts, because they read it
    // back from byte3 and divide by it.
    d->byte3 = (u8)RingPatternCount(d->scale.z);
    const u8 kept = SetObjectUserByte(task);
    // A user byte of 0xA0 marks rings 0 and 2 as collected.
    for (s32 i = 0; i < RING_PATTERN_MAX; i++)
        if (kept & (0x80u >> i)) w->slots[i].flags = 2;
    return w;
}

void RingPatternDestroy(Task* task) {
    RingPatternWork* w = RingPatternWorkOf(task);
    if (!w) return;
    u8 kept = 0;
    for (s32 i = 0; i < RING_PATTERN_MAX; i++) {
        RingPatternSlot& s = w->slots[i];
        if (Task* ring = s.task) {
            // The ring loses its slot first, so it can't reach into the record freed below. It
            // isn't freed here: its exec is swapped for TaskRelease, which takes effect when the
            // ring next runs.
            SlotSet(ring->work56, (RingPatternSlot*)nullptr);
            ring->exec = TaskRelease;
            s.task = nullptr;
            s.flags &= ~1u;
        }
        if (Collected(s)) kept |= (u8)(0x80u >> i);
    }
    if (task->setStatus) task->setStatus->userByte = kept;
    MemFreeG(w, kFile, 120);
    task->work64 = nullptr;
}

s32 RingPatternLive(const RingPatternWork* w) {
    for (const RingPatternSlot& s : w->slots)
        if (s.task) return 1;
    return 0;
}

void RingPatternExec(Task* task) {
    RingPatternWork* w = RingPatternWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    // The cull test is made only when no ring is alive, so a pattern stays as long as one of its
    // rings does.
    if (!RingPatternLive(w) && ComObjCull(task)) return;
    s32 pending = 0;
    for (s32 i = 0; i < d->byte3 && i < RING_PATTERN_MAX; i++) {
        if (Collected(w->slots[i])) continue;
        // A ring that can't be made leaves its slot empty and is tried again on the next step. It
        // still counts as pending, so a failed spawn doesn't retire the pattern.
        if (!w->slots[i].task) MakeRing(w, i);
        pending++;
    }
    if (!pending) RetireForGood(task);
}

void RingPatternWaveStep(Task* task, RingPatternWork* w, bool triggered, const RingWave& wave) {
    TaskData1* d = task->data1;
    if (d->action == RING_WAVE_WAITING && triggered) d->action = RING_WAVE_APPEARING;
    // The timer starts in the step of the trigger itself, and the limit keeps it from wrapping
    // round during a long wait.
    if (d->action == RING_WAVE_APPEARING && (u16)d->timer < RING_WAVE_TIMER_MAX) d->timer++;
    const s32 timer = (u16)d->timer;
    bool waiting = false, left = false;
    for (s32 i = 0; i < d->byte3 && i < RING_PATTERN_MAX; i++) {
        RingPatternSlot& s = w->slots[i];
        if (Collected(s)) continue;
        left = true;
        // Nothing is made while the pattern waits for its trigger. In the shown state the wait
        // below is skipped, so a missing ring is made again at once.
        if (s.task || d->action == RING_WAVE_WAITING) continue;
        if (d->action == RING_WAVE_APPEARING && !wave.atOnce) {
            f32 wait = kzDistance(&w->origin, &w->pos[i]) * wave.factor;
            if (wait > wave.cap) wait = wave.cap;
            // A ring 50 units from the origin with a factor of 0.2 is due at 10, so it is made
            // when the timer reaches 10.
            const s32 due = kzFloatToInt(wait); // a place past the largest float: due at once
            if (timer < due) {
                waiting = true;
                // The sound is kept up at the ring's place for the last two steps before it is
                // due: with a due time of 10, at timer 8 and 9.
                if (wave.hum && due < timer + 3) SeKeepOwned(kSeHum, task, &w->pos[i], 1, 127, 80);
                continue;
            }
        }
        MakeRing(w, i);
    }
    if (d->action == RING_WAVE_APPEARING && !waiting) d->action = RING_WAVE_SHOWN;
    if (!left) RetireForGood(task);
}

void RingLinearCreate(Task* task) {
    RingPatternWork* w = RingPatternSetup(task, RingPatternExec);
    if (!w) return;
    const TaskData1* d = task->data1;
    RingLineLayout(&d->pos, d->ang[0], d->ang[1], d->ang[2], SetParamFloat(d->scale.y), w->pos, d->byte3,
                   SetParamFloat(d->scale.x) + 10.0f);
}

void RingCircleCreate(Task* task) {
    RingPatternWork* w = RingPatternSetup(task, RingPatternExec);
    if (!w) return;
    const TaskData1* d = task->data1;
    RingCircleLayout(&d->pos, d->ang[0], d->ang[1], d->ang[2], RingCircleArc(d->scale.y),
                     SetParamFloat(d->scale.x) + 10.0f, d->byte3, w->pos);
}

void SwRingLineCreate(Task* task) {
    KdRingLineSetup(task, SwRingExec);
}

void SwRingCircleCreate(Task* task) {
    KdRingCircleSetup(task, SwRingExec);
}

void SwRingExec(Task* task) {
    RingPatternWork* w = RingPatternWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    if (!RingPatternLive(w) && ComObjCull(task)) return;
    bool triggered = false;
    if (d->action == RING_WAVE_WAITING && (SwitchFlags[d->ang[2] & 15] & SWITCH_ON)) {
        const s32 p = NearestPlayer(&d->pos);
        // The origin is taken once, in the step the switch is found on. The wave therefore doesn't
        // follow the player, and turning the switch off later changes nothing.
        if (const TaskData1* pd = PlayerData1Tbl[p]) w->origin = pd->pos;
        triggered = true;
    }
    RingPatternWaveStep(task, w, triggered, kSwitchWave);
}
