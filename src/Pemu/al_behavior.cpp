// The creature's behaviour engine: the behaviour queue, the per-frame mind step with its
// interrupt checks, the think step that asks the candidates in a fixed order, the movement step
// and the clean-up that every behaviour change goes through.
#include <cmath>
#include <cstring>

#include "src/Pemu/al_look.h"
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

// The think candidates in their order.
typedef void (*PemuCandidate)(Task*, f32*);
const PemuCandidate kCandidates[20] = {
    PemuCandAilment,   // ailment
    PemuCandYawn,      // yawn
    PemuCandGrumpy,    // grumpy
    PemuCandSleep,     // sleep
    PemuCandNap,       // nap
    PemuCandWanderCry, // wander cry
    PemuCandMusicJoin,   // music join
    PemuCandDanceJoin,   // dance join
    PemuCandSongJoin,    // song join
    PemuCandSongAnnoyed, // song annoyed
    PemuCandTv,        // television
    PemuCandRadio,     // radio
    PemuCandToy,       // toy
    PemuCandBored,     // bored
    PemuCandRest,      // rest
    PemuCandScared,    // scared
    PemuCandCry,       // cry
    PemuCandTantrum,   // tantrum
    PemuCandJoy,       // joy
    PemuCandCocoon,    // cocoon
};
const PemuCandidate kGrownCandidates[6] = {
    PemuCandMischief, // mischief
    PemuCandTree, // tree
    PemuCandPlayerMood, // player mood
    PemuCandCourtshipJoin, // courtship join
    PemuCandCourtship, // courtship
    PemuCandDeath, // death
};
} // namespace

f32 PemuRand() {
    return static_cast<f32>(GameRandom()) / 32768.0f;
}

bool PemuOnGround(Task* task) {
    const MoveWork* m = MoveWorkOf(task);
    return m && (m->flags & MOVE_ON_GROUND);
}

f32 PemuSpeed(const MoveWork* m) {
    const KZS_VECTOR& v = m->velocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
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

void PemuMotionFace(Task* task, s32 entry, s32 frames, s32 eyes, s32 mouth) {
    PemuMotionTo(task, entry, frames);
    PemuEyes(task, eyes);
    PemuMouth(task, mouth);
}

bool PemuMotionOpen(Task* task, s32 entry, s32 frames) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState != 0) return false;
    PemuMotionTo(task, entry, frames);
    w->bhvState = 1;
    return true;
}

bool PemuPoseOpen(Task* task, s32 entry, s32 frames, s32 eyes, s32 mouth) {
    if (!PemuMotionOpen(task, entry, frames)) return false;
    PemuEyes(task, eyes);
    PemuMouth(task, mouth);
    return true;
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

f32 PemuNeedFourScore(const PemuSlot* slot, f32 threshold, bool lifted) {
    f32 v = slot->needs[4];
    if (v <= threshold) return 0.0f;
    if (lifted && v < 7000.0f) v += 3000.0f;
    return PemuScoreJitter(PemuScoreRamp(v, threshold) * 0.99f);
}

void PemuFaceReset(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    w->changeWord = 0;
    PemuNodeAttachReleaseAll(task); // the props of the body-part motions go from the hands
    // and so does an instrument held in a hand slot: it shrinks away (the act that took it may
    // have been cut short before it put it away itself).
    if (PemuLook* l = PemuLookOf(task))
        for (PemuHeldItem& h : l->held) h.growing = 0.0f;
    if (Running(w) != w->queue.previous) { // a new routine: the creature's own eyes and mouth
        const PemuFace* f = PemuFaceOf(task);
        PemuEyeSet(-1, f->eyeDefault, task);
        PemuMouthSet(-1, task, f->mouthDefault);
    }
    w->emote = 0;
    w->emoteTimer = 0;
    w->emoteParam = 0;
    // A knock-down's tumble ends with its routine, also when a catch or the water cuts it short
    // in the air: the body stands upright again.
    w->common.ang[0] = 0;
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
    PemuSound(task, 4110);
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

PemuBhvRoutine PemuBehaviorRunning(Task* task) {
    return task && task->data1 ? Running(PemuWorkOf(task)) : nullptr;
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
    // No check breaks into a life turn; a sleeper hears only the water, the hands and a blow.
    const PemuBhvRoutine r = Running(PemuWorkOf(task));
    if (r == PemuBhvEvolve || r == PemuBhvDeath) return 0;
    s32 fired = PemuCheckWater(task);
    if (!fired && r != PemuBhvSleepDeep && r != PemuBhvSleepDoze) {
        // Every check runs, a later one even when an earlier one fired: the last that fires sets
        // the behaviour.
        fired |= PemuCheckPlayerCall(task);
        fired |= PemuCheckBall(task);
        fired |= PemuCheckHeadwear(task);
        fired |= PemuCheckSeed(task);
        fired |= PemuCheckFruit(task);
        fired |= PemuCheckAnimal(task);
        fired |= PemuCheckStartle(task);
    }
    const s32 held = PemuCheckHeld(task);
    if (!held) fired |= PemuCheckStroked(task);
    const s32 hit = PemuCheckPlayerHit(task);
    fired |= held | hit;
    if (fired) {
        if (ALW_Entry* e = ALW_EntryOf(task)) {
            ALW_Unpair(task);
            e->state = 0;
            e->partner = nullptr;
            e->linkId = -1;
        }
        if (!held || hit) PemuParamPopupClose(task);
    }
    return fired;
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

namespace {
void WaterHeightByArea(MoveWork* m) {
    if (GardenArea == 1) m->waterHeight = -2.0f;
    if (GardenArea == 2) m->waterHeight = -1.5f;
    if (GardenArea == 3) m->waterHeight = -1.0f;
}
} // namespace

void PemuMoveStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m || (m->flags & MOVE_RESTING)) return;
    m->flags &= 0xA0FF;
    if (w->moveMode == 0) MoveWorkLandStep(task);
    if (w->moveMode == 2) {
        if (w->flags & 0x80) MoveWorkLandStep(task);
        PemuRaceStripStep(task);
    }
    WaterHeightByArea(m);
}

void PemuObjectMoveStep(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    if (!m || (m->flags & MOVE_RESTING)) return;
    m->flags &= 0xA0FF;
    MoveWorkLandStep(task);
    WaterHeightByArea(m);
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

const PemuStripCourse* PemuStripCourseCurrent = nullptr;

namespace {
// y of the horizontal cross product (b - a) x (p - a).
f32 Cross(const PemuStripPoint& a, const PemuStripPoint& b, f32 px, f32 pz) {
    return (b.z - a.z) * (px - a.x) - (b.x - a.x) * (pz - a.z);
}

// Whether a lies on the side of a line where the reference value ref lies (on the line counts);
// a line whose reference lies on it (a segment whose ends coincide) holds only its own points.
bool SameSide(f32 a, f32 ref) {
    if (ref == 0.0f) return a == 0.0f;
    return a == 0.0f || (a > 0.0f) == (ref > 0.0f);
}

// Horizontal distance from the point to the line through a and b (to a when they coincide).
f32 LineDistance(const PemuStripPoint& a, const PemuStripPoint& b, f32 px, f32 pz) {
    const f32 dx = b.x - a.x, dz = b.z - a.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0f) return std::sqrt((px - a.x) * (px - a.x) + (pz - a.z) * (pz - a.z));
    return std::fabs(Cross(a, b, px, pz)) / len;
}

// The point moved onto the line through a and b (horizontally).
void ProjectOnto(const PemuStripPoint& a, const PemuStripPoint& b, KZS_VECTOR* p) {
    const f32 dx = b.x - a.x, dz = b.z - a.z;
    const f32 len2 = dx * dx + dz * dz;
    if (len2 <= 0.0f) return;
    const f32 s = ((p->x - a.x) * dx + (p->z - a.z) * dz) / len2;
    p->x = a.x + dx * s;
    p->z = a.z + dz * s;
}

// Stores the plane of the floor triangle (a, b, c) and lifts the creature onto it when below.
void FloorTriangle(Task* task, const PemuStripPoint& a, const PemuStripPoint& b, const PemuStripPoint& c,
                   f32 bounce) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    const f32 ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const f32 vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    f32 nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const f32 len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len <= 0.0f) return;
    if (ny < 0.0f) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    nx /= len;
    ny /= len;
    nz /= len;
    w->stripPlane[0] = nx;
    w->stripPlane[1] = ny;
    w->stripPlane[2] = nz;
    w->stripPlane[3] = a.x;
    w->stripPlane[4] = a.y;
    w->stripPlane[5] = a.z;
    if (ny <= 0.0f || !m) return;
    KZS_VECTOR& p = w->common.pos;
    const f32 floorY = a.y - (nx * (p.x - a.x) + nz * (p.z - a.z)) / ny;
    if (!(p.y < floorY)) return;
    p.y = floorY;
    if (!(m->flags & MOVE_REFLECT_NEXT)) {
        m->velocity.x *= m->groundFriction;
        m->velocity.y *= m->groundFriction;
        m->velocity.z *= m->groundFriction;
    }
    m->flags = static_cast<u16>((m->flags & ~MOVE_REFLECT_NEXT) | MOVE_ON_GROUND);
    if (m->velocity.y < 0.0f) m->velocity.y = -m->velocity.y * bounce;
    if (ny < 0.6f) m->flags = static_cast<u16>((m->flags & ~MOVE_ON_GROUND) | MOVE_AT_WALL);
}
} // namespace

s32 PemuRaceStripStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    const PemuStripCourse* c = PemuStripCourseCurrent;
    if (!c || !c->left || !c->right || c->lastSegment < 0) return 0;
    const s32 old = static_cast<s32>(w->stripProgress);
    s32 i = old > 0 ? old - 1 : 0;
    KZS_VECTOR& p = w->common.pos;
    for (; i <= c->lastSegment; ++i) {
        const PemuStripPoint& l0 = c->left[i];
        const PemuStripPoint& l1 = c->left[i + 1];
        const PemuStripPoint& r0 = c->right[i];
        const PemuStripPoint& r1 = c->right[i + 1];
        if (!SameSide(Cross(l0, r0, p.x, p.z), Cross(l0, r0, l1.x, l1.z))) continue;
        if (!SameSide(Cross(l1, r1, p.x, p.z), Cross(l1, r1, l0.x, l0.z))) continue;
        if (w->flags & 0x40) {
            if (!SameSide(Cross(l0, l1, p.x, p.z), Cross(l0, l1, r0.x, r0.z))) ProjectOnto(l0, l1, &p);
            if (!SameSide(Cross(r0, r1, p.x, p.z), Cross(r0, r1, l0.x, l0.z))) ProjectOnto(r0, r1, &p);
        }
        if (SameSide(Cross(l1, r0, p.x, p.z), Cross(l1, r0, l0.x, l0.z))) {
            FloorTriangle(task, l0, l1, r0, 0.5f);
        } else {
            FloorTriangle(task, r0, r1, l1, 0.1f);
        }
        const f32 d0 = LineDistance(l0, r0, p.x, p.z);
        const f32 d1 = LineDistance(l1, r1, p.x, p.z);
        //! A segment whose ends coincide gives no fraction: 0 rather than a division by zero.
        f32 t = d1 + d0 > 0.0f ? d0 / (d1 + d0) : 0.0f;
        if (t < 0.0f) t = 0.0f;
        if (t >= 1.0f) t = 1.0f;
        w->stripProgress = static_cast<f32>(i) + t;
        if (i == old) {
            w->flags &= ~0x1u;
        } else {
            w->flags |= 0x1u;
        }
        if (w->flags & 0x8000) {
            //! The point after the segment's end does not exist past the last segment: the rails'
            //! last point is taken instead of reading beyond them.
            s32 k = (w->flags & 0x10000) ? i + 1 : i + 2;
            if (k > c->lastSegment + 1) k = c->lastSegment + 1;
            if (MoveWork* m = MoveWorkOf(task)) {
                const f32 lw = w->laneWeight;
                m->goal.x = c->left[k].x * (1.0f - lw) + c->right[k].x * lw;
                m->goal.y = c->left[k].y * (1.0f - lw) + c->right[k].y * lw;
                m->goal.z = c->left[k].z * (1.0f - lw) + c->right[k].z * lw;
            }
        }
        return 1;
    }
    return 0;
}
