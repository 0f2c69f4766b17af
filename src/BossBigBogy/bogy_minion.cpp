// The ghost boss's minion: a small ghost (the "E GHOST" enemy, decoy variant) that bobs along the
// ring ahead of the boss carrying the sand-glass, moved by an invisible carrier task of the boss,
// and that flees to the boss when the player comes near it.
#include <cmath>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Event/minievent.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// About 51 degrees, with 65536 units to a full turn.
constexpr s32 kAhead = 9216;

MoveWork* CarrierMove(Task* c) {
    return MoveWorkOf(c);
}
// The carrier keeps its goal height as a float in the bytes of owner76, so the height has to be
// read and written through this function.
f32& GoalHeight(MoveWork* mw) {
    return *reinterpret_cast<f32*>(&mw->owner76[0]);
}
// The boss's position turned around the arena centre by kAhead, or the centre itself when there is
// no boss. Callers use x and z; the height comes from GoalHeight and the bounce.
KZS_VECTOR Placement() {
    KZS_VECTOR p = {BOGY_CENTRE_X, BOGY_FLOOR, BOGY_CENTRE_Z};
    if (BogyTask && BogyTask->data1) ArenaRotatePoint(&p, BogyTask->data1->pos, kAhead);
    return p;
}
// The ghost's angle is held a quarter turn off the direction it looks in, hence the 0x4000. At 512
// a frame, half a turn takes 64 frames.
void TurnMinion(TaskData1* m, const KZS_VECTOR& toward) {
    m->ang[1] = AngleApproach(m->ang[1], BogyDir(m->pos, toward) - 0x4000, 512);
}
// Each frame keeps 0.9 of the speed and adds 0.16 towards the goal, so the speed levels off at
// 0.16 / 0.1 = 1.6. At the goal itself the push is zero, which avoids dividing by zero.
void SteerTo(MoveWork* mw, const TaskData1* m) {
    const f32 dx = mw->goal.x - m->pos.x, dz = mw->goal.z - m->pos.z;
    const f32 len = std::sqrt(dx * dx + dz * dz);
    mw->push.x = len > 0.0f ? 0.16f * dx / len : 0.0f;
    mw->push.z = len > 0.0f ? 0.16f * dz / len : 0.0f;
    mw->velocity.x = mw->velocity.x * 0.9f + mw->push.x;
    mw->velocity.z = mw->velocity.z * 0.9f + mw->push.z;
}
} // namespace

// The weaker the boss, the sooner the minion flees: a gap of about 72 degrees at health 4 and 143
// at health 1. Health outside 1 to 4 is clamped to keep the index within the table.
f32 BogyFleeThreshold(s32 health) {
    static const s32 kGap[4] = {26089, 20578, 15653, 13044};
    if (health < 1) health = 1;
    if (health > 4) health = 4;
    return (f32)kGap[health - 1];
}

// The minion is simply the carrier's first child, so another child put ahead of it would be taken
// for the minion.
Task* BogyMinion(const Task* carrier) {
    return carrier ? carrier->child : nullptr;
}

// Makes the carrier alone, in its entrance action 2. BogyCarrierExec does nothing until
// BogyMinionSpawn gives it a minion.
Task* BogyCarrierCreate(Task* boss) {
    Task* c = TaskSpawnChild(TASK_DATA1, BogyCarrierExec, boss);
    if (!c) return nullptr;
    c->dest = NullRoutine;
    MoveWork* mw = MoveWorkCreate(c);
    if (!mw) {
        TaskRetire(c);
        return nullptr;
    }
    GoalHeight(mw) = -35.0f;
    c->data1->action = 2;
    return c;
}

Task* BogyMinionSpawn(Task* carrier) {
    MoveWork* mw = carrier ? CarrierMove(carrier) : nullptr;
    if (!mw) return nullptr;
    Task* m = TaskSpawnChild(TASK_DATA1, EGhostExec, carrier);
    if (!m) return nullptr;
    m->data1->scale.x = 6.0f;
    // Placed at the goal height the carrier had when it lost its minion, then set to follow.
    const KZS_VECTOR p = Placement();
    m->data1->pos = {p.x, GoalHeight(mw), p.z};
    TaskData1* cd = carrier->data1;
    // A first minion keeps the entrance action, while a replacement goes straight to its place
    // ahead of the boss.
    if (cd->action != 2) {
        cd->action = 0;
        GoalHeight(mw) = -35.0f;
    }
    cd->index = 0;
    cd->timer = 0;
    // Speed and the flee bit left from the lost minion are cleared, or the new one would start
    // with them.
    mw->velocity = {0.0f, 0.0f, 0.0f};
    mw->push = {0.0f, 0.0f, 0.0f};
    cd->status = 0;
    return m;
}

// Returns -1 without a minion, 1 when it starts to flee and 0 otherwise.
s32 BogyMinionPlayerCheck(Task* carrier) {
    Task* m = BogyMinion(carrier);
    if (!m) return -1;
    if (!BogyTask || !PlayerData1Tbl[0]) return 0;
    const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
    const s32 a = ArenaBearingGap(m->data1->pos, p);
    const s32 b = ArenaBearingGap(BogyTask->data1->pos, p);
    // The player must be within the threshold and no nearer to the boss than to the minion. At
    // health 4 (13044), gaps of 9000 to the minion and 12000 to the boss make it flee; with 8000
    // to the boss it stays.
    if ((f32)a < BogyFleeThreshold(BogyHealthGet()) && a <= b) {
        carrier->data1->status |= 0x100;
        // The boss's position is copied once, so the first leg of the flight heads for where the
        // boss was at this moment.
        CarrierMove(carrier)->goal = BogyTask->data1->pos;
        carrier->data1->action = 1;
        carrier->data1->index = 0;
        return 1;
    }
    return 0;
}

// More than a query: when the minion is in its place, this also stops its sideways motion and
// clears the flee bit.
s32 BogyCarrierSettled(Task* carrier) {
    if (carrier->data1->action != 0) return 0;
    MoveWork* mw = CarrierMove(carrier);
    mw->velocity.x = mw->velocity.z = 0.0f;
    carrier->data1->status &= (u16)~0x100;
    return 1;
}

// GoalHeight is the floor of the hop: at or below it the ghost is kicked up again. With kick 1 and
// gravity 0.04 the speed starts at 0.96 and the hop peaks 12 higher after about 24 frames.
void BogyMinionBounce(Task* carrier, TaskData1* m, f32 kick, f32 gravity) {
    MoveWork* mw = CarrierMove(carrier);
    if (GoalHeight(mw) >= m->pos.y) {
        mw->push.y = kick;
        mw->velocity.y = 0.0f;
        SeStartAt(0x4023, &m->pos, nullptr, 0, 0);
    }
    mw->push.y -= gravity;
    mw->velocity.y += mw->push.y;
    m->pos.y += mw->velocity.y;
    mw->push.y = 0.0f;
}

void BogyCarrierExec(Task* task) {
    if (TimeStopMask) return;
    Task* minion = BogyMinion(task);
    Task* boss = BogyTask;
    MoveWork* mw = CarrierMove(task);
    // Without a minion the carrier idles here, keeping its goal height for the next spawn.
    if (MiniEventActive || !minion || !minion->data1 || !boss || !mw) return;
    TaskData1* d = task->data1;
    TaskData1* m = minion->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    // Fleeing uses a fixed height, following uses the boss's goal height plus 5, and the entrance
    // keeps the carrier's own value.
    if (d->action == 1) {
        GoalHeight(mw) = -36.0f;
    } else if (d->action == 0) {
        MoveWork* bw = BossWorkOf(boss)->moveWork;
        GoalHeight(mw) = *BogyMove(bw).goalHeight + 5.0f;
    }
    switch (d->action) {
    case 0: {
        const KZS_VECTOR at = Placement();
        // Set directly rather than steered, so the minion stays exactly ahead of the boss; y is
        // left to the bounce.
        m->pos.x = at.x;
        m->pos.z = at.z;
        if (boss->data1->action == BOGY_RECOVER)
            TurnMinion(m, boss->data1->pos);
        else if (p)
            TurnMinion(m, p->pos);
        break;
    }
    case 1:
        if (d->index == 0) {
            // The defence of 3 lasts for the flight and is set back to 0 on arrival, so a new way
            // out of this action has to reset it too.
            ColliShapeSetDefence(minion, 0, 3);
            VoiceStartDefault(2183);
            d->index = 1;
        }
        if (d->index == 1) {
            if (BogyFlat(m->pos, mw->goal) < 50.0f) {
                mw->goal = Placement();
                d->index = 2;
            } else {
                SteerTo(mw, m);
            }
        } else if (d->index == 2) {
            // Worked out again each frame because the boss may move while the minion returns.
            mw->goal = Placement();
            if (BogyFlat(m->pos, mw->goal) < 40.0f) {
                d->status &= (u16)~0x100;
                // Zeroed before the addition below, so the minion stays on the spot it is snapped
                // to.
                mw->velocity.x = mw->velocity.z = 0.0f;
                m->pos.x = mw->goal.x;
                m->pos.z = mw->goal.z;
                VoiceStartDefault(2184);
                ColliShapeSetDefence(minion, 0, 0);
                d->action = 0;
                d->index = 0;
            } else {
                SteerTo(mw, m);
            }
        }
        if (p) TurnMinion(m, p->pos);
        m->pos.x += mw->velocity.x;
        m->pos.z += mw->velocity.z;
        mw->push.x = mw->push.z = 0.0f;
        break;
    case 2:
        if (d->index == 0) {
            m->ang[1] = boss->data1->ang[1] + 0x4000;
            // The entrance follows the boss's timer: a start value of 180 gives 121 frames until
            // it falls below 60.
            d->timer = boss->data1->timer;
            d->index = 1;
        }
        if (GoalHeight(mw) < -35.0f) GoalHeight(mw) = FloatApproach(GoalHeight(mw), -35.0f, 0.25f);
        d->timer--;
        if (d->timer < 60) {
            m->ang[1] -= 0x4000;
            GoalHeight(mw) = -35.0f;
            d->action = 0;
            d->index = 0;
        }
        break;
    default:
        break;
    }
    // The hop shows the mood: low and quick while fleeing (about 4.5 high), brisk with the player
    // within 400, slow and floating otherwise.
    if (d->status & 0x100)
        BogyMinionBounce(task, m, 1.0f, 0.1f);
    else if (p && BogyFlat(m->pos, p->pos) < 400.0f)
        BogyMinionBounce(task, m, 1.4f, 0.08f);
    else
        BogyMinionBounce(task, m, 1.0f, 0.04f);
    if ((GameFrameCount & 3) == 0) {
        const s32 r = GameRandom() * 2;
        const KZS_VECTOR vel = {0.5f * kzSin(r), 0.5f, 0.5f * kzCos(r)};
        RingSparkleSpawn(&m->pos, &vel, 1.5f);
    }
}
