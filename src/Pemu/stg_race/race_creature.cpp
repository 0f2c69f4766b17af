// The race creatures: their exec, display and destructor, the race mind of one frame, the
// reactions to the course's fields, the water zones and the race behaviours (waiting, running,
// resting, gliding, jumping, swimming, climbing, the goal, the box and the tree fetch).
#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Pemu/stg_race/race_hud.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/move.h"
#include "src/sound.h"

// Drives one race creature per frame. RaceCreatureExec queues the wait for the start, then
// RaceAiStep lets the touched fields and the water change the behaviour queue, runs the routine at
// the queue's index, and PemuBodyStep follows. A routine treats bhvState 0 as its first frame and
// counts in bhvCountA; it ends by returning 1, by its frame limit, or by setting another routine.
// The speed models turn stats, stamina and boost into pushes on the movement record. Creatures
// share the fetch table and the quiz table, so a tree, toy or panel entry claimed by one has to be
// given up when its plan breaks off.
RaceFetchRecord RaceFetchTable[RACE_FETCH_MAX];
s32 RaceFetchCount;

namespace {
// The race's work sits at the end of the creature work's spare room (the face and the emotion
// ball take its first 384 bytes).
constexpr u32 kRaceWorkAt = 640;
// The race work is laid over raw bytes of the spare room, so a larger RaceCreatureWork must still
// end inside it.
static_assert(kRaceWorkAt + sizeof(RaceCreatureWork) <= sizeof(PemuWork::spare));

enum : u32 {
    F_AI = 0x10,
    // F_PATH and F_FREE are not strict opposites: PathOn and PathOff swap them, field 193 sets
    // both, and RaceClimb clears F_PATH alone.
    F_PATH = 0x40,
    F_FREE = 0x80,
    F_BOOST = 0x100,
    F_NO_STEER = 0x4000,
    F_RUNNING = 0x8000,
    F_LANE = 0x10000,
};

// Motion table entries of the race behaviours.
enum : s32 {
    M_STAND = 0,
    M_CHEER = 3,
    M_RUN = 100,
    M_WALK = 101,
    M_REST = 47,
    M_STAND_UP = 48,
    M_GLIDE = 120,
    M_JUMP = 121,
    M_SWIM = 122,
    M_CLIMB = 123,
    M_WIN = 190,
    M_LOSE = 191,
    M_SURPRISE = 192,
    M_THINK = 193,
    M_FALL = 194,
    M_TOUCH = 195,
};

// Stands for "no water here". It lies so far down that the height test in RaceWaterCheck does not
// trigger, and RaceSwim compares against it to notice that the zone has been left.
constexpr f32 kWaterNone = -100000.0f;

// The from and to values are path progress, both ends excluded; level is a world height.
struct WaterZone {
    f32 from, to, level;
};
// Per course map, ended by a zone whose first value is not positive.
const WaterZone kWater0[] = {{20, 22, -47}, {0, 0, 0}};
const WaterZone kWater1[] = {{7, 11, -30}, {0, 0, 0}};
// On this map progress 5 gives level -30, progress 10 lies between the zones and has no water, and
// progress 20 gives -47.
const WaterZone kWater4[] = {{3, 7.4f, -30}, {19.3f, 25, -47}, {0, 0, 0}};
const WaterZone kWater5[] = {{5, 27, -30}, {31, 38, -47}, {0, 0, 0}};
const WaterZone kWater7[] = {{5, 8, -30}, {0, 0, 0}};
const WaterZone kWater8[] = {{4, 8, 37.5f}, {0, 0, 0}};
const WaterZone kWater9[] = {{5.5f, 8, -30}, {26.7f, 30.5f, 37.5f}, {63.5f, 66, -47}, {0, 0, 0}};
const WaterZone kWaterNoneList[] = {{0, 0, 0}};
// Indexed by the course map number, so the order matters; maps 2, 3 and 6 have no water.
const WaterZone* const kWater[RACE_MAPS] = {kWater0,        kWater1, kWaterNoneList, kWaterNoneList, kWater4,
                                            kWater5,        kWaterNoneList, kWater7,  kWater8,        kWater9};

// Null for an index outside the 16 entries; RaceAiStep takes that as a finished routine and moves
// on.
PemuBhvRoutine Running(const PemuWork* w) {
    if (w->queue.index < 0 || w->queue.index >= 16) return nullptr;
    return w->queue.routines[w->queue.index];
}

MoveWork* Mv(Task* task) {
    return MoveWorkOf(task);
}

// Both bits are needed: touching a wall without facing it does not start a climb.
bool AtWall(Task* task) {
    MoveWork* m = Mv(task);
    return m && (m->flags & (MOVE_AT_WALL | MOVE_FACING_WALL)) == (MOVE_AT_WALL | MOVE_FACING_WALL);
}

void PathOff(PemuWork* w) {
    w->flags = (w->flags & ~F_PATH) | F_FREE;
}
void PathOn(PemuWork* w) {
    w->flags = (w->flags | F_PATH) & ~F_FREE;
}

void Motion(Task* task, s32 entry, s32 frames = 0) {
    PemuMotionTo(task, entry, frames);
}

// Speed factors of every model: tired (no stamina) x 0.7, the cheer boost x 1.3 (fly 1.2).
f32 Factor(Task* task, f32 boost) {
    f32 f = RaceCreatureWorkOf(task)->stamina <= 0 ? 0.7f : 1.0f;
    // The factors multiply: a tired creature with the cheer boost runs at 0.7 x 1.3 = 0.91 of its
    // speed.
    if (PemuWorkOf(task)->flags & F_BOOST) f *= boost;
    return f;
}

void RunModel(Task* task) {
    MoveWork* m = Mv(task);
    PemuWork* w = PemuWorkOf(task);
    if (!m) return;
    // A run stat of 0 gives 0.095 and 10000 gives 0.15, before the tired and boost factors.
    const f32 speed = (PemuStatEffective(task, 2) * 0.0001f * 0.055f + 0.095f) * Factor(task, 1.3f);
    m->push.x += kzSin(w->common.ang[1]) * speed;
    m->push.z += kzCos(w->common.ang[1]) * speed;
    // The animation pace follows the real speed, so the steps slow down with the creature.
    w->motion.stepScale = PemuSpeed(m) * 16.0f;
}

void FlyModel(Task* task) {
    MoveWork* m = Mv(task);
    PemuWork* w = PemuWorkOf(task);
    if (!m) return;
    const s32 fly = PemuStatEffective(task, 1);
    const f32 speed = (fly * 0.0001f * 0.067f + 0.018f) * Factor(task, 1.2f);
    // Opposes gravity, damps the vertical speed and leaves a small pull downwards: 0.015 for a fly
    // stat of 0, 0.01 for 10000. A better flyer therefore loses height more slowly.
    m->push.y += -m->gravity - m->velocity.y * 0.05f - ((10000 - fly) * 0.0001f * 0.005f + 0.01f);
    // A tenth of the current velocity is taken off as drag, so the forward push shrinks as the
    // glide gets faster.
    m->push.x += kzSin(w->common.ang[1]) * speed - m->velocity.x * 0.1f;
    m->push.z += kzCos(w->common.ang[1]) * speed - m->velocity.z * 0.1f;
    w->motion.stepScale = 1.6f;
}

void SwimModel(Task* task) {
    MoveWork* m = Mv(task);
    PemuWork* w = PemuWorkOf(task);
    if (!m) return;
    const f32 speed = (PemuStatEffective(task, 0) * 0.0001f * 0.018f + 0.0027f) * Factor(task, 1.3f);
    // Unlike FlyModel there is no sinking term; RaceSwim sets the height itself by moving the
    // position.
    m->push.y += -m->gravity - m->velocity.y * 0.05f;
    m->push.x += kzSin(w->common.ang[1]) * speed - m->velocity.x * 0.06f;
    m->push.z += kzCos(w->common.ang[1]) * speed - m->velocity.z * 0.06f;
}

void ClimbModel(Task* task) {
    MoveWork* m = Mv(task);
    PemuWork* w = PemuWorkOf(task);
    if (!m) return;
    const f32 speed = (PemuStatEffective(task, 3) * 0.0001f * 0.1f + 0.04f) * Factor(task, 1.3f);
    // Climbing moves the position directly, so the velocity left from before is faded out instead
    // of adding to it.
    m->velocity.x *= 0.95f;
    m->velocity.z *= 0.95f;
    // The forward part is 1.1 times the climb speed, which keeps the creature pressed against the
    // wall that RaceClimb turned it to.
    w->common.pos.x += kzSin(w->common.ang[1]) * speed * 1.1f;
    w->common.pos.z += kzCos(w->common.ang[1]) * speed * 1.1f;
    w->common.pos.y += speed;
    m->push.y += -m->gravity;
    w->motion.stepScale = speed * 15.0f;
}

void Brake(Task* task, f32 factor) {
    MoveWork* m = Mv(task);
    // In the air nothing is slowed, so a creature that is falling keeps its arc. On the ground a
    // factor of 0.9 leaves about 35% of the speed after ten frames.
    if (!m || !PemuOnGround(task)) return;
    m->velocity.x *= factor;
    m->velocity.y *= factor;
    m->velocity.z *= factor;
}

void ZeroVelocity(Task* task) {
    if (MoveWork* m = Mv(task)) m->velocity = {0.0f, 0.0f, 0.0f};
}

void TurnToGoal(Task* task, s32 step) {
    if (Mv(task)) MoveWorkTurnToGoal(task, step);
}

// The queue: a routine set to run now, followed by further entries.
void Set(Task* task, PemuBhvRoutine r, s32 limit = -1) {
    PemuBehaviorSet(task, r, limit);
}
void Then(Task* task, PemuBhvRoutine r, s32 limit = -1) {
    PemuWork* w = PemuWorkOf(task);
    // The slot is worked out before the append, which may change the count. The limit is written
    // only when the routine is really found there, so an append that did not take place leaves the
    // other limits alone.
    const s32 at = w->queue.index + w->queue.count;
    PemuBehaviorAppend(task, r);
    if (at >= 0 && at < 15 && w->queue.routines[at] == r) w->queue.frameLimits[at] = limit;
}

void StaminaUse(Task* task, s32 every) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    // Takes 20 points each time the frame count is a multiple of the interval. With an interval of
    // 12, 1000 points last about 600 frames of running, with 6 about 300. The test for a positive
    // interval also guards the modulo.
    if (every > 0 && w->frameCount % static_cast<u32>(every) == 0) {
        r->stamina -= 20;
        if (r->stamina < 0) r->stamina = 0;
    }
}

// The field touching the creature's body shape with the tag, or null.
ColliHit* Touch(Task* task, u8 tag) {
    // The lookups share one hit cursor, so it is rewound to keep this search independent of the
    // one before.
    ColliHitCursorReset();
    return ColliHitOnShapeByTag(task, 1, tag);
}

// The running form of the run and quiz-run behaviours.
s32 RunCommon(Task* task, f32 restBase, bool quiz) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_RUN);
        PemuFaceReset(task);
        w->flags |= F_RUNNING;
        w->bhvState = 1;
    }
    const s32 run = PemuStatEffective(task, 2);
    // Once in 50 frames the creature may stop for a rest; a run stat of 150 or less and form 3 are
    // exempt.
    if (++w->bhvCountA % 50 == 0 && run > 150 && PemuSlotOf(task)->form != 3) {
        // With a run stat of 5000 and a base of 0.000001 the chance is 5000 x 0.000001 + 0.001 =
        // 0.006 per check; at 10000 only the 0.001 is left.
        if (PemuRand() < (10000 - run) * restBase + 0.001f) {
            Set(task, RaceRest);
            return 0;
        }
    }
    MoveWork* m = Mv(task);
    // On the plain course a wall must be steep (normal y under 0.3) to be climbed, so a slope is
    // run up; the quiz run climbs at any wall contact.
    if (m && AtWall(task) && (quiz || m->wallNormal.y < 0.3f)) {
        ZeroVelocity(task);
        Set(task, RaceClimb);
        // Zero after setting a routine keeps RaceAiStep from advancing the queue past the one just
        // set.
        return 0;
    }
    // RaceAiStep checks the water only below master state 6; this call lets a runner start
    // swimming in the later states too.
    RaceWaterCheck(task);
    if (!(w->flags & F_NO_STEER)) TurnToGoal(task, 160);
    // There is no push in the air, so a runner that leaves an edge keeps just the speed it had.
    if (PemuOnGround(task)) RunModel(task);
    StaminaUse(task, quiz ? 6 : 12);
    return 0;
}

// The start of a behaviour: on its first frame a motion, an emote (mark 0: none), the running flag
// off and, when asked, path following off; when asked, the creature slows on the ground every
// frame.
void Pose(Task* task, s32 motion, s32 mark, s32 param, bool pathOff, bool brake) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, motion);
        if (mark) PemuEmoteSet(task, mark, param);
        w->flags &= ~F_RUNNING;
        if (pathOff) PathOff(w);
        w->bhvState = 1;
    }
    if (brake) Brake(task, 0.9f);
}

// The frames a creature thinks at a box or an answer stop: (15000 - intelligence) / 50. An
// intelligence beyond what play can raise (a damaged or foreign creature record) would give no
// count at all, and the thought would never end: such a creature thinks for a frame.
s32 ThinkFrames(Task* task) {
    // An intelligence of 0 thinks for 300 frames, 5000 for 200 and 10000 for 100. RaceAiStep
    // counts only limits above zero, which is why the result must be at least 1.
    const s32 frames = (15000 - PemuStatEffective(task, 6)) / 50;
    return frames > 0 ? frames : 1;
}

void GoalReaction(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    Set(task, RaceGoalWalk);
    RaceGoalReached(task);
    PathOff(w);
}
} // namespace

RaceCreatureWork* RaceCreatureWorkOf(Task* task) {
    return reinterpret_cast<RaceCreatureWork*>(PemuWorkOf(task)->spare + kRaceWorkAt);
}

f32 RaceProgressOf(Task* task) {
    return task && task->data1 ? PemuWorkOf(task)->stripProgress : 0.0f;
}

void RaceFetchClear() {
    std::memset(RaceFetchTable, 0, sizeof RaceFetchTable);
    RaceFetchCount = 0;
}

Task* RaceFetchPick() {
    //! With every record taken the draw would never end: none is returned and the creature runs on.
    bool free = false;
    for (const RaceFetchRecord& f : RaceFetchTable)
        free = free || !f.taken;
    if (!free) return nullptr;
    for (;;) {
        // A draw of 0.5 gives 3.9995 and so record 3; the factor just below 8 keeps even a draw of
        // 1 on record 7.
        s32 i = static_cast<s32>(PemuRand() * 7.999f);
        if (i < 0 || i >= RACE_FETCH_MAX) i = 0;
        if (RaceFetchTable[i].taken) continue;
        // Marked before the tree is handed out, so the next creature draws a different one.
        RaceFetchTable[i].taken = 1;
        return RaceFetchTable[i].tree;
    }
}

Task* RaceFetchFruitOf(Task* tree) {
    if (!tree) return nullptr;
    for (const RaceFetchRecord& f : RaceFetchTable)
        if (f.tree == tree) return f.fruit;
    return nullptr;
}

void RaceTargetForget(Task* object) {
    if (!object) return;
    // Entrants without work data are passed over, since the target is read from that data. A
    // creature in RaceFetchWalk finds the null target on its next step and runs on.
    for (const RaceEntrant& e : RaceEntrants)
        if (e.task && e.task != object && e.task->data1 && RaceCreatureWorkOf(e.task)->target == object)
            RaceCreatureWorkOf(e.task)->target = nullptr;
}

s32 RaceWaterCheck(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    // The line lies 1.5 below the water level, while RaceSwim floats the creature at 1.4 below. At
    // level -30 it is under water below -31.5 and floats at -31.4, so a swimmer at the surface has
    // both bits cleared.
    if (w->common.pos.y >= RaceWaterLevel(task) - 1.5f) {
        r->swimFlags &= ~0x5u;
        return 0;
    }
    // Bit 0 marks a dive already begun, so the sound and RaceSwim start once per dive and the swim
    // is not restarted every frame.
    if (!(r->swimFlags & 1)) {
        r->swimFlags |= 1;
        PemuSound(task, 4128);
        Set(task, RaceSwim);
    }
    // Bit 2 says that the creature is under the water line now; RaceGlide reads it to tell the
    // bottom from a landing.
    r->swimFlags |= 4;
    return 1;
}

f32 RaceWaterLevel(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // A map number out of range falls back to the zones of map 0.
    const s32 map = RaceCourseMap >= 0 && RaceCourseMap < RACE_MAPS ? RaceCourseMap : 0;
    for (const WaterZone* z = kWater[map]; z->from > 0.0f; ++z)
        if (w->stripProgress > z->from && w->stripProgress < z->to) return z->level;
    return kWaterNone;
}

void RaceFieldReact(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // On map 0 the path is switched off anew every frame; field 191 further down can still turn it
    // on for that frame.
    if (RaceCourseMap == 0) PathOff(w);
    // Read once, so the reactions below are chosen by the routine the frame began with, even after
    // one of them has set another.
    const PemuBhvRoutine now = Running(w);
    const bool runOrRest = now == RaceRun || now == RaceRest;
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (runOrRest) {
        // The first matching field wins. For the box, an intelligence of 5000 gives 20 frames of
        // surprise, 200 of thought, 62 of RaceEmoteWait, 80 of opening and 50 of pause before the
        // creature runs again.
        if (Touch(task, 163)) {
            Set(task, RaceStopEmote, 20);
            Then(task, RaceThink, ThinkFrames(task));
            Then(task, RaceEmoteWait);
            Then(task, RaceBoxOpen, 80);
            Then(task, RacePause, 50);
            Then(task, RaceRun);
            w->flags &= ~F_NO_STEER;
        } else if (Touch(task, 179)) {
            PathOff(w);
            Set(task, RaceGlide);
        } else if (Touch(task, 180)) {
            PathOff(w);
            Set(task, RaceJump);
        } else if (Touch(task, 184)) {
            GoalReaction(task);
        } else if (Touch(task, 178)) {
            r->target = RaceFetchPick();
            // A null pick leaves the creature in its present behaviour.
            if (r->target) Set(task, RaceFetchWalk);
        } else if (Touch(task, 187)) {
            Set(task, RaceStopEmote, 30);
            Then(task, RaceThink, ThinkFrames(task));
            Then(task, RaceQuizDecide);
            Then(task, RaceQuizRun);
        }
        // This test and the lane test stand outside the chain, so they count even when another
        // field has just changed the behaviour.
        if ((w->flags & F_NO_STEER) && Touch(task, 185)) w->flags &= ~F_NO_STEER;
        if (!(w->flags & F_LANE) && Touch(task, 189)) {
            // Set first so that the lane is assigned once; the flag also stops the random lane
            // changes in RaceAiStep.
            w->flags |= F_LANE;
            RaceLaneAssign(task);
        }
    } else if (now == RaceGlide) {
        if (Touch(task, 184)) GoalReaction(task);
    } else if (now == RaceGoalWalk) {
        if (Touch(task, 190)) {
            Set(task, RaceGoalStop);
            PathOff(w);
        }
    } else if (now == RaceQuizRun) {
        if (Touch(task, 188)) {
            // RaceToySearch ends only when it has claimed a toy, so the walk and the pickup behind
            // it have a target.
            Set(task, RaceToySearch);
            Then(task, PemuBhvWalkToTarget);
            Then(task, PemuBhvItemPickUp);
            Then(task, RaceToyCarry);
            Then(task, RaceToyDeliver);
        }
    } else if (now == RaceFetchWalk && r->target) {
        ColliHitCursorReset();
        ColliHit* h = ColliHitOnShapeByTag(task, 1, 137);
        ColliHitCursorReset();
        ColliHit* f = ColliHitOnShapeByTag(task, 1, 131);
        // The target is first the tree and later its fruit, so the tag tells which stage this is.
        // Touching a tree or fruit other than the creature's own does nothing.
        if (h && h->other == r->target) {
            Set(task, RaceTreeShake);
        } else if (f && f->other == r->target) {
            Set(task, RaceFruitTake);
            // From here RaceFruitTake finds the fruit as its partner, so the target can be
            // dropped.
            ALW_Pair(task, r->target);
            r->target = nullptr;
        }
    }
    // The routine is read again because the reactions above may have changed it. RaceFall itself
    // is excluded, or the fall would restart on every frame inside the field.
    if (Running(w) != RaceFall && Touch(task, 162)) {
        // Must come before Set replaces the routine, since the routine is what shows that the
        // creature may hold a panel entry.
        if (Running(w) == RaceToyCarry || Running(w) == RaceToyQueue) RaceAnswerSlotLeave(task);
        Set(task, RaceFall, 500);
        Then(task, PemuBhvStandUp);
        Then(task, RaceRun);
    }
    // The order decides when several are touched together: 192 overrides 191, and 193 then sets
    // both flags.
    if (Touch(task, 191)) PathOn(w);
    if (Touch(task, 192)) PathOff(w);
    if (Touch(task, 193)) w->flags |= F_PATH | F_FREE;
}

void RaceAiStep(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (!(w->flags & F_AI)) return;
    RaceFieldReact(task);
    if (RaceMasterState() < 6) RaceWaterCheck(task);
    // Every 200 frames there is a 30% chance of a new lane weight between 0.1 and 0.9, until a
    // lane has been assigned and not during a climb.
    if (w->frameCount % 200 == 0 && !(w->flags & F_LANE) && Running(w) != RaceClimb) {
        if (PemuRand() < 0.3f) w->laneWeight = PemuRand() * 0.8f + 0.1f;
    }
    // Taken after the field and water reactions, so that only a change made by the routine itself
    // is noticed below.
    const s32 index = w->queue.index;
    PemuBhvRoutine now = Running(w);
    s32 done = now ? now(task) : 1;
    if (index != w->queue.index) return; // the routine set a new behaviour
    // A limit of 20 ends the routine on its 20th run. Zero and the default of -1 are not counted,
    // so such a routine has to end by itself.
    if (index >= 0 && index < 16 && w->queue.frameLimits[index] > 0 && --w->queue.frameLimits[index] == 0) done = 1;
    if (done == 3) { // the garden routine gave up (its long timer ran out): run on
        Set(task, RaceRun);
        return;
    }
    // With nothing left in the queue the creature falls back to running.
    if (done == 1 && !PemuBehaviorAdvance(task)) Set(task, RaceRun);
}

void RaceCreatureExec(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (r->mode == 0) {
        Set(task, RaceWaitStart);
        r->mode = 1;
    }
    // Stands before the update check, so the ball is reset in the first frames even while updates
    // are off.
    if (w->frameCount < 3) PemuEmoteBallReset(task);
    if (!PemuUpdateEnabled) return;
    RaceAiStep(task);
    PemuBodyStep(task);
    if (PemuSlotOf(task)->form == 3) MotionCtrlStep(&w->formMotion);
}

void RaceCreatureDraw(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    if (!s) return;
    // The body forms and the special model with its own motion draw as in the garden; the ziv
    // and the race's own runner model are turned y, x, z and dressed in the creature body list.
    if (s->form != 1 && s->form != 2) {
        PemuDisplay(task);
        return;
    }
    static DataExportCache egg, runner;
    auto* model = static_cast<KZS_OBJECT*>(s->form == 1
                                               ? DataExportOnce(&egg, "object_al_eggpemu_eggpemu", "race creature")
                                               : DataExportOnce(&runner, "object_al_vqkrunner_vqkrunner", "race creature"));
    // The push comes last in the test, so a missing model or texture list leaves no matrix on the
    // stack.
    if (!model || !AlTexListSet("AL_BODY") || !kzPushMatrix()) return;
    const s32 kept = ShaderDrawMode;
    ShaderModeSet(1);
    PemuWork* w = PemuWorkOf(task);
    kzTranslate(kzMatrixStack.current, w->common.pos.x, w->common.pos.y, w->common.pos.z);
    if (w->common.ang[1]) kzRotateYOpt(w->common.ang[1], nullptr);
    if (w->common.ang[0]) kzRotateXOpt(w->common.ang[0], nullptr);
    if (w->common.ang[2]) kzRotateZOpt(w->common.ang[2], nullptr);
    PemuSpecialModelDraw(&w->motion, model);
    kzPopMatrix();
    ShaderModeSet(kept);
}

void RaceCreatureFree(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w) PemuShapeFree(task);
    ALW_Remove(task);
    // The entrant entry is cleared because RaceTargetForget and others reach creatures through it
    // and would otherwise read a freed task.
    for (RaceEntrant& e : RaceEntrants)
        if (e.task == task) e.task = nullptr;
}

// ---- Behaviours ----
s32 RaceWaitStart(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_STAND);
        const f32 r = PemuRand();
        // Eye set for about one creature in five: a draw between 0.2 and 0.4.
        if (r >= 0.2f && r <= 0.4f) PemuEyeSet(120, 3, task);
        w->bhvState = 1;
    }
    if (++w->bhvCountA > 1200) {
        // The creature stands up again and goes on waiting for the start.
        Set(task, PemuBhvStandUp);
        Then(task, RaceWaitStart);
    }
    return 0;
}

s32 RaceRun(Task* task) {
    return RunCommon(task, 0.000001f, false);
}

s32 RaceQuizRun(Task* task) {
    // The smaller base makes rests rarer than in RaceRun: a run stat of 5000 gives 0.005 per check
    // instead of 0.006.
    return RunCommon(task, 0.0000008f, true);
}

// Goes through four stages: sitting down, 72 frames until the emote, the rest itself, and standing
// up, whose end returns 1.
s32 RaceRest(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        Motion(task, M_REST, 15);
        w->flags &= ~F_RUNNING;
        w->bhvState = 1;
        break;
    case 1:
        if (++w->bhvCountA > 71) {
            PemuEmoteSet(task, RACE_MARK_DOWN, 240);
            w->bhvCountA = 0;
            w->bhvState = 2;
        }
        break;
    case 2:
        // The cheer boost counts double, cutting this stage from 101 frames to 51.
        w->bhvCountA += (w->flags & F_BOOST) ? 2 : 1;
        if (w->bhvCountA >= 101) {
            Motion(task, M_STAND_UP);
            w->bhvState = 3;
        }
        break;
    default:
        // Without a motion table no end would be reported, so that counts as finished too.
        if (MotionCtrlEndReached(&w->motion) || !w->motion.table) return 1;
        break;
    }
    Brake(task, 0.985f);
    return 0;
}

s32 RaceGlide(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = Mv(task);
    if (w->bhvState == 0) {
        Motion(task, M_GLIDE);
        if (m) m->velocity.y = 0.2f;
        w->bhvState = 1;
        // Leaves before the ground test: the creature still stands on the ground at take-off and
        // would land at once.
        return 0;
    }
    TurnToGoal(task, 256);
    // Touching the ground under the water line is not a landing. The ground is tested before the
    // wall, so a glider touching both runs on.
    if (!(RaceCreatureWorkOf(task)->swimFlags & 4) && PemuOnGround(task)) {
        Set(task, RaceRun);
        return 0;
    }
    if (AtWall(task)) {
        ZeroVelocity(task);
        Set(task, RaceClimb);
        return 0;
    }
    FlyModel(task);
    return 0;
}

s32 RaceJump(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = Mv(task);
    if (w->bhvState == 0) {
        Motion(task, M_JUMP);
        if (m) {
            // Only the speed already present is stretched, so a jump at 0.15 flies at 0.285 while
            // a standing one goes straight up.
            m->velocity.x *= 1.9f;
            m->velocity.z *= 1.9f;
            m->velocity.y = 0.38f;
        }
        w->bhvState = 1;
        return 0;
    }
    // Tested before the ground, the other way round from RaceGlide: a jumper that touches both
    // climbs.
    if (AtWall(task)) {
        ZeroVelocity(task);
        Set(task, RaceClimb);
        return 0;
    }
    if (PemuOnGround(task)) {
        Set(task, RaceRun);
        return 0;
    }
    // Opposes three quarters of gravity, which makes the arc long and flat.
    if (m) m->push.y += -m->gravity * 0.75f;
    return 0;
}

s32 RaceSwim(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = Mv(task);
    if (w->bhvState == 0) {
        // Softens the plunge, so the creature does not sink far below the surface.
        if (m) m->velocity.y *= 0.4f;
        Motion(task, M_SWIM);
        PathOff(w);
        w->bhvState = 1;
    }
    SwimModel(task);
    const f32 level = RaceWaterLevel(task);
    if (!AtWall(task)) {
        const f32 surface = level - 1.4f;
        // With level -30 the surface is -31.4. A creature at -31.43 rises by 0.05 and is held at
        // -31.4. Outside a zone the surface lies near -100001, so this branch is not taken there.
        if (w->common.pos.y < surface) {
            w->common.pos.y += 0.05f;
            if (w->common.pos.y > surface) w->common.pos.y = surface;
        } else if (level > kWaterNone) {
            // At or above the surface the height is pinned and upward speed removed, so the
            // swimmer leaves the water over the ground or a wall.
            w->common.pos.y = surface;
            if (m && m->velocity.y > 0.0f) m->velocity.y = 0.0f;
            if (PemuOnGround(task)) {
                Set(task, RaceRun);
                return 0;
            }
        } else if (PemuOnGround(task)) {
            Set(task, RaceRun); // out of the water zone, on its ground again
            return 0;
        }
    } else {
        ZeroVelocity(task);
        Set(task, RaceClimb);
        return 0;
    }
    TurnToGoal(task, 256);
    if (!GardenAreaChanging()) SeKeepOwned(4127, task, &w->common.pos, 1, -25, 90);
    return 0;
}

// Works in two phases: state 1 goes up while the wall keeps being touched, state 2 carries the
// creature over the top edge. New wall contact in state 2 goes back to state 1.
s32 RaceClimb(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = Mv(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_CLIMB);
        w->flags &= ~F_PATH;
        w->bhvState = 1;
    }
    ClimbModel(task);
    if (w->bhvState == 1) {
        if (m && AtWall(task)) {
            // Turns the creature against the wall normal, with 65536 units to a full turn. A
            // normal of (-1, 0, 0) gives a quarter turn, 16384; the mask brings negative angles
            // into range, -16384 becoming 49152.
            w->common.ang[1] =
                kzFloatToInt(std::atan2(-m->wallNormal.x, -m->wallNormal.z) * (65536.0f / 6.2831853f)) &
                0xFFFF;
            // The contact is used up here and must be made anew by the next movement; with the
            // bits left on, the creature would never notice the top of the wall.
            m->flags &= ~(MOVE_AT_WALL | MOVE_FACING_WALL);
            w->bhvCountA = 0;
            return 0;
        }
        // Four frames in a row without contact mean that the edge is passed. The height is kept as
        // the base for the limit in state 2.
        if (++w->bhvCountA > 3) {
            r->climbStart = w->common.pos.y;
            w->bhvCountA = 0;
            w->bhvState = 2;
        }
        return 0;
    }
    // Added on top of ClimbModel's own movement, to get the body forward over the edge.
    w->common.pos.x += kzSin(w->common.ang[1]) * 0.1f;
    w->common.pos.z += kzCos(w->common.ang[1]) * 0.1f;
    w->common.pos.y += 0.05f;
    ++w->bhvCountA;
    // Waits at least four frames and asks for fairly level ground, so that the wall just left is
    // not taken for the top.
    if (w->bhvCountA >= 4 && PemuOnGround(task) && w->stripPlane[1] > 0.7f) {
        PathOn(w);
        Set(task, RaceRun);
        return 0;
    }
    if (AtWall(task)) {
        w->bhvState = 1;
        w->bhvCountA = 0;
        return 0;
    }
    // Without a landing the climb still ends, after 26 frames or 2.5 above the edge, and the
    // creature runs on from there.
    if (w->bhvCountA > 25 || w->common.pos.y > r->climbStart + 2.5f) {
        PathOn(w);
        Set(task, RaceRun);
    }
    return 0;
}

s32 RaceGoalWalk(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    Pose(task, M_WALK, 0, 0, true, false);
    MoveWork* m = Mv(task);
    if (m && PemuOnGround(task)) {
        // The velocity is set rather than pushed, so all creatures walk in at the same pace
        // whatever their stats. The walk goes on until field 190 is touched.
        m->velocity.x = kzSin(w->common.ang[1]) * 0.045f;
        m->velocity.z = kzCos(w->common.ang[1]) * 0.045f;
    }
    return 0;
}

s32 RaceGoalStop(Task* task) {
    PathOff(PemuWorkOf(task));
    Set(task, RaceWinPose);
    return 0;
}

s32 RaceWinPose(Task* task) {
    Pose(task, M_WIN, 0, 0, false, true);
    // Does not end by itself: after a correct toy the 120 frame limit ends it, while RaceGoalStop
    // sets no limit and the pose stays.
    return 0;
}

s32 RaceLosePose(Task* task) {
    Pose(task, M_LOSE, 0, 0, true, true);
    return 0;
}

s32 RaceStopEmote(Task* task) {
    Pose(task, M_SURPRISE, RACE_MARK_START, 120, false, true);
    return 0;
}

s32 RaceEmoteWait(Task* task) {
    Pose(task, M_STAND, RACE_MARK_GLAD, 40, false, false);
    // Carries its own end, on the 62nd frame, because it is queued without a limit.
    return ++PemuWorkOf(task)->bhvCountA > 61 ? 1 : 0;
}

s32 RaceThink(Task* task) {
    Pose(task, M_THINK, RACE_MARK_DOWN, 60, false, true);
    return 0;
}

s32 RacePause(Task* task) {
    Pose(task, M_STAND, 0, 0, false, false);
    return 0;
}

s32 RaceBoxOpen(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_TOUCH);
        w->bhvState = 1;
    }
    // Queued with a limit of 80, so the field in front of the creature is made anew on each of the
    // frames 61 to 80.
    if (++w->bhvCountA >= 61) {
        const KZS_VECTOR at = {w->common.pos.x + kzSin(w->common.ang[1]) * 1.5f, w->common.pos.y + 1.0f,
                               w->common.pos.z + kzCos(w->common.ang[1]) * 1.5f};
        AlFieldCreate(175, &at, 1.5f, 1);
    }
    return 0;
}

s32 RaceFall(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_FALL);
        PemuMouthSet(300, task, 8);
        PemuEmoteSet(task, RACE_MARK_DOWN, 300);
        w->flags &= ~F_RUNNING;
        w->bhvState = 1;
    }
    Brake(task, 0.9f);
    return 0;
}

s32 RaceKnockedDown(Task* task) {
    // A routine of its own, so RaceFieldReact does not take it for RaceFall and field 162 can
    // still interrupt it.
    return RaceFall(task);
}

s32 RaceQuizDecide(Task* task) {
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    // The chance to know the answer is 30% at intelligence 0 and 60% at 1000, and is certain from
    // about 2334. The blind draw below can also hit it, which lifts intelligence 0 to roughly 47%.
    if (PemuRand() < PemuStatEffective(task, 6) * 3 * 0.0001f + 0.3f) {
        r->answer = RaceQuizAnswer;
    } else {
        r->answer = static_cast<s32>(PemuRand() * 3.9999f);
    }
    return 1;
}

s32 RaceFetchWalk(Task* task) {
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    Pose(task, M_WALK, 0, 0, false, false);
    // The target may have gone since the last frame, as RaceTargetForget clears it.
    if (!r->target || !r->target->data1) {
        r->target = nullptr;
        Set(task, RaceRun);
        return 0;
    }
    if (MoveWork* m = Mv(task)) {
        // Copied every frame, since the target may be a fruit that is still moving.
        m->goal = r->target->data1->pos;
        TurnToGoal(task, 384);
    }
    if (PemuOnGround(task)) RunModel(task);
    return 0;
}

s32 RaceTreeShake(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (w->bhvState == 0) {
        PemuColliShape1Mark(task);
        Motion(task, M_TOUCH);
        const KZS_VECTOR at = {w->common.pos.x + kzSin(w->common.ang[1]) * 1.5f, w->common.pos.y + 1.0f,
                               w->common.pos.z + kzCos(w->common.ang[1]) * 1.5f};
        AlFieldCreate(175, &at, 1.5f, 10);
        w->bhvState = 1;
    }
    // The walk is used a second time, now with the fruit as target. A tree without a table record
    // or fruit gives null, and the creature runs on.
    if (Touch(task, 170)) {
        Task* fruit = RaceFetchFruitOf(r->target);
        r->target = fruit;
        Set(task, fruit ? RaceFetchWalk : RaceRun);
    }
    return 0;
}

s32 RaceFruitTake(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PemuFaceReset(task);
        PemuColliShape1Mark(task);
        Motion(task, M_STAND);
        w->bhvState = 1;
    }
    Brake(task, 0.9f);
    ALW_Entry* partner = ALW_GetPartner(task);
    // No partner means the fruit is gone or was not paired.
    if (!partner) {
        Set(task, RaceRun);
        return 0;
    }
    // The command is repeated every frame until the answer 4 comes back from the fruit.
    partner->command = 2;
    if (ALW_TakeCommand(task) == 4) Set(task, RaceRun);
    return 0;
}

// ---- The quiz ----
s32 RaceToySearch(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    Pose(task, M_THINK, RACE_MARK_DOWN, 60, false, true);
    // Looks for a toy once every 61 frames, which gives the thinking pose its time.
    if (++w->bhvCountA % 61 != 0) return 0;
    ++w->bhvCountB;
    for (s32 n = 0; n < 8; n++) {
        Task* toy = RaceQuizTable.toys[n];
        if (!toy || !toy->data1) continue;
        // The first five looks accept only a toy that matches the chosen answer. From the sixth,
        // at frame 366, any toy will do, so a creature whose toy is taken does not wait without
        // end.
        if (w->bhvCountB <= 5 && toy->data1->byte3 != r->answer) continue;
        ALW_SetTarget(task, toy);
        r->target = toy;
        // Empties the entry at once, so no other creature can claim the same toy.
        RaceQuizTable.toys[n] = nullptr;
        return 1;
    }
    return 0;
}

namespace {
bool Holding(Task* task) {
    ALW_Entry* e = ALW_GetPartner(task);
    // The link must hold both ways: the partner has to name this creature as its own partner as
    // well.
    return e && e->partner == ALW_EntryOf(task);
}
} // namespace

s32 RaceToyCarry(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (w->bhvState == 0) {
        // The face reset puts the body shape back as a behaviour starts: the mark comes after it.
        PemuFaceReset(task);
        PemuColliShape1Mark(task);
        Motion(task, M_WALK);
        // The routine starts again after RaceToyQueue. An entry the creature still has is kept,
        // and the panel is not asked twice.
        if (r->answerSlot < 0 || r->answerSlot > 3 ||
            (RaceQuizTable.active[r->answerSlot] != task && RaceQuizTable.waiting[r->answerSlot] != task))
            RaceAnswerSlotTake(task);
        w->flags &= ~F_RUNNING;
        w->bhvState = 1;
    }
    if (!Holding(task) || r->answerSlot < 0 || r->answerSlot > 3) {
        RaceAnswerSlotLeave(task); // or the one queued behind it would wait for ever
        Set(task, RaceRun);
        return 0;
    }
    TurnToGoal(task, 256);
    MoveWork* m = Mv(task);
    const f32 d = m ? MoveWorkGoalDistance(task) : 0.0f;
    // Within 15 of the panel a creature that is not the active one stops to queue, then carries on
    // from the start of this routine.
    if (d < 15.0f && RaceQuizTable.active[r->answerSlot] != task) {
        Set(task, RaceToyQueue);
        Then(task, RaceToyCarry);
        Then(task, RaceToyDeliver);
        return 0;
    }
    if (d < 2.0f) return 1;
    if (m && PemuOnGround(task)) {
        // A fixed pace of 0.055 x 0.8 = 0.044, independent of the stats.
        m->velocity.x = kzSin(w->common.ang[1]) * 0.055f * 0.8f;
        m->velocity.z = kzCos(w->common.ang[1]) * 0.055f * 0.8f;
    }
    if (m) w->motion.stepScale = PemuSpeed(m) * 18.0f;
    return 0;
}

s32 RaceToyQueue(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_STAND);
        w->bhvState = 1;
    }
    Brake(task, 0.9f);
    // Ends once the creature ahead has left and this one has become active.
    return r->answerSlot >= 0 && r->answerSlot < 4 && RaceQuizTable.active[r->answerSlot] == task ? 1 : 0;
}

s32 RaceToyDeliver(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    RaceCreatureWork* r = RaceCreatureWorkOf(task);
    if (w->bhvState == 0) {
        Motion(task, M_TOUCH);
        // Tells the panel that the toy may be judged; the verdict comes back as field 200 or tag
        // 195.
        if (r->answerSlot >= 0 && r->answerSlot < 4) RaceQuizTable.delivered[r->answerSlot] = 1;
        w->bhvState = 1;
    }
    Brake(task, 0.9f);
    if (Touch(task, 200)) {
        Set(task, RaceWinPose, 120);
        Then(task, RaceRun);
        return 0;
    }
    ColliHitCursorReset();
    // Searched without naming a shape, unlike Touch, which looks at shape 1. The creature is
    // thrown up and forward along its heading.
    if (ColliHitByTag(task, 195)) {
        if (MoveWork* m = Mv(task)) {
            m->velocity.x = kzSin(w->common.ang[1]) * 0.2f;
            m->velocity.y = 1.0f;
            m->velocity.z = kzCos(w->common.ang[1]) * 0.2f;
        }
        Set(task, RaceKnockedDown, 500);
        Then(task, RaceRun);
        return 0;
    }
    // Comes after both verdicts, so a toy that vanishes in the same frame does not hide the
    // result.
    if (!Holding(task)) Set(task, RaceRun);
    return 0;
}
