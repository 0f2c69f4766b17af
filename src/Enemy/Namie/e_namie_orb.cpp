// E NAMIE's orb bombs: children of the robot riding in slots on its body until released, then
// drifting, falling inside the patrol zone (or against the level), homing on the nearest player
// and blowing up; an attached orb that blows up destroys its robot.
#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/Spark/e_spark.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/land_bounce.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/Kzutil/kzlight.h"
#include "src/task.h"
#include "src/play_counters.h"
#include "src/datalib.h"
#include "src/uvanim.h"
#include "src/stage_loop.h"

namespace {
// Runs the orbs as child tasks with their own state machine. NamieOrbsCreate places them in fixed
// slots; NamieOrbRun takes each from attached to falling, homing and one of two blasts, and
// retires it when the blast has grown out. A NamieOrbRules record passed down that path chooses
// the blast and hit rules. Robot and orbs talk through shared state: the robot's attack action
// releases the orbs, a homing orb raises NAMIE_ORB_BACK, and an attached one that blows up raises
// NAMIE_DEAD. The slot offset is kept in the scale until the blast takes that over as its radius.
struct Slot {
    KZS_VECTOR offset;
    u16 roll;
};
// A robot uses the first 3, 6 or 9 entries: two sets of three around the body at x -16.1, then
// three further back at -33.1.
const Slot kSlots[9] = {
    {{-16.1f, -13.9f, 0.0f}, 0x4000}, {{-16.1f, 6.95f, 12.04f}, 0xEAAB},  {{-16.1f, 6.95f, -12.04f}, 0x9555},
    {{-16.1f, 13.9f, 0.0f}, 0xC000},  {{-16.1f, -6.95f, 12.04f}, 0x6AAB}, {{-16.1f, -6.95f, -12.04f}, 0x1555},
    {{-33.1f, -12.1f, 0.0f}, 0x4000}, {{-33.1f, 0.05f, 12.04f}, 0x4000},  {{-33.1f, -0.05f, -12.04f}, 0x4000},
};
const s32 kOrbCount[4] = {3, 6, 9, 3};

enum : s32 { ORB_BODY = 0, ORB_BLAST = 1 };
constexpr u32 kIgnorePlayersKinds = 0x100000; // attribute bit: ignores collision kinds 4-5

// The order must match ORB_BODY and ORB_BLAST. The body ignores players until the release, and the
// blast sphere stays disabled until BlastArm swaps the two.
const ColliShape kOrbShapes[2] = {
    {0,
     COLLI_FORM_SPHERE,
     0,
     0,
     0x400 | kIgnorePlayersKinds,
     {0.0f, 0.0f, 0.0f},
     5.0f,
     0.0f,
     0.0f,
     0,
     {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_DISABLED, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

KZS_VECTOR TurnY(const KZS_VECTOR& v, KZS_ANGLE a) {
    const f32 r = kzAngleToRadians(a), c = std::cos(r), s = std::sin(r);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

Task* Robot(Task* orb) {
    return orb->parent;
}

NamieWork* RobotWork(Task* orb) {
    Task* r = Robot(orb);
    return r ? reinterpret_cast<NamieWork*>(r->work16) : nullptr;
}

// The owner key of an orb sound: the robot's record plus 0, 1, 2 in turn.
void* SoundOwner(Task* orb) {
    Task* r = Robot(orb);
    NamieWork* n = RobotWork(orb);
    if (!r || !n) return orb->data1;
    const u8 k = n->soundOwner;
    // Three keys in turn let up to three orb sounds carry different owners; the fourth request
    // gets the first key again.
    n->soundOwner = (u8)((k + 1) % 3);
    return reinterpret_cast<u8*>(r->data1) + k;
}

bool SoundsAtOrb(Task* orb) {
    return NamieKindOf(Robot(orb))->orbSoundsAt != 0;
}

// The blast sound 0x4019: at the point without owner, or with the cycling owner.
void BlastSound(Task* orb, const KZS_VECTOR* point) {
    if (SoundsAtOrb(orb))
        SeStartAt(0x4019, point, nullptr, 0, 90);
    else
        SeStartOnceAt(0x4019, SoundOwner(orb), point, 110, 120);
}
} // namespace

bool NamieOrbExplode(Task* orb, const KZS_VECTOR* point, bool fromBelow, bool chained, bool soundAtPoint) {
    TaskData1* d = orb->data1;
    if (chained) {
        d->index = fromBelow ? 8 : 9;
        CreateExplosion(point, d->index);
        // A chained blast makes no sparks or sound here, and false tells OrbBlast not to record
        // it.
        return false;
    }
    d->index = fromBelow ? 0 : 1;
    CreateExplosion(point, d->index);
    SparkBurst(20, point, nullptr);
    if (soundAtPoint)
        SeStartAt(0x4019, point, nullptr, 0, 90);
    else
        BlastSound(orb, point);
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    SparkSpawn(point, &zero, 15.0f);
    return true;
}

namespace {

// The slot offset rides in the scale while the orb is attached.
KZS_VECTOR SlotOffset(const TaskData1* d) {
    return d->scale;
}

void BlastArm(Task* orb, TaskData1* d) {
    // Overwrites the slot offset with the starting blast radius, so an armed orb cannot go back to
    // riding or drifting.
    d->scale.x = 5.0f;
    d->scale.y = 0.0f;
    ColliShapeEnable(orb, ORB_BLAST);
    ColliShapeDisable(orb, ORB_BODY);
}

void OrbBlast(Task* orb, bool onFloor, const KZS_VECTOR* point) {
    NamieWork* n = RobotWork(orb);
    bool chained = false;
    // Chains when the last full blast was under 15 frames ago and under 30 units away: after one
    // on frame 100, a neighbour on 114 chains and one on 115 does not.
    if (n && n->hasBigBlast && n->frame - n->lastBigBlastFrame < 15) {
        const f32 dx = point->x - n->lastBigBlastPos.x, dy = point->y - n->lastBigBlastPos.y,
                  dz = point->z - n->lastBigBlastPos.z;
        chained = dx * dx + dy * dy + dz * dz < 30.0f * 30.0f;
    }
    if (!NamieOrbExplode(orb, point, onFloor, chained, false)) return;
    if (n) {
        n->hasBigBlast = 1;
        n->lastBigBlastFrame = n->frame;
        n->lastBigBlastPos = *point;
    }
}

bool KindSixAttack(Task* orb) {
    ColliHitCursorReset();
    const ColliHit* a = ColliHitByAttack(orb);
    return a && a->other && a->other->data1 && a->other->data1->kind == 6;
}

const NamieOrbRules kNamieRules = {OrbBlast, 0, 0, {0, 0}};

void OrbHitCheck(Task* orb, TaskData1* d, EnemyWork* w, const NamieOrbRules* rules) {
    // While the orb rides on the robot, a kind 6 attack is forgiven, as NamieHitCheck does for the
    // robot itself; after the release it counts.
    if (d->action == ORB_ATTACHED && w->holder == 255 && (d->status & 0x4) && KindSixAttack(orb)) {
        d->status &= (u16)~0x4;
        w->flags &= (u16)~ENEMY_WAS_HIT;
        return;
    }
    ColliHitCursorReset();
    const ColliHit* body = ColliHitByPlayer(orb);
    const bool touched = body && body->other && TaskPlayerNumber(body->other) != -1;
    if (!EnemyCheckHit(d, w) && !touched) return;
    BlastArm(orb, d);
    // The cursor is reset before each query, so that each search sees the whole hit list and does
    // not start where the last one stopped.
    ColliHitCursorReset();
    const bool byEnemy = ColliHitByEnemy(orb) != nullptr;
    ColliHitCursorReset();
    const bool byPlayer = ColliHitByPlayer(orb) != nullptr;
    ColliHitCursorReset();
    bool byAttack;
    if (rules->strictBigBlast) {
        // Under the strict rule a missing hit bit also counts as an attack, which leaves such an
        // orb the small blast.
        byAttack = ColliHitByAttackTask(orb) != nullptr || !(d->status & 0x4);
    } else {
        byAttack = ColliHitByAttack(orb) != nullptr;
    }
    // The big blast is left for a hit that no lock-on, enemy, player or attack accounts for.
    if (!w->lockOn && !byEnemy && !byPlayer && !byAttack) {
        rules->blast(orb, false, &d->pos);
        d->action = ORB_BIG_BLAST;
    } else {
        // Shot or struck by a player: a small blast.
        d->index = 5;
        CreateExplosion(&d->pos, 5);
        SparkBurst(8, &d->pos, nullptr);
        BlastSound(orb, &d->pos);
        d->action = ORB_SMALL_BLAST;
    }
    d->timer = 0;
    if (w->lockOn) TargetMarkClear(w);
}

void OrbMove(Task* orb, TaskData1* d, EnemyWork* w) {
    NamieWork* n = RobotWork(orb);
    if (n && n->zoneOn) {
        // The flags are set with |= below, so last frame's contact must go first. In a zone its
        // bounds stand in for the level: passing the lower one counts as the floor.
        w->flags &= (u16) ~(ENEMY_CEILING | ENEMY_ON_FLOOR | ENEMY_WALL);
        if (d->pos.x > n->zoneXMax || d->pos.x < n->zoneXMin) w->flags |= ENEMY_WALL;
        if (d->pos.y > n->zoneYMax) w->flags |= ENEMY_CEILING;
        if (d->pos.y < n->zoneYMin) w->flags |= ENEMY_ON_FLOOR;
        if (d->pos.z > n->zoneZMax || d->pos.z < n->zoneZMin) w->flags |= ENEMY_WALL;
        return;
    }
    EnemyLandSteps(w, d);
}

bool Contact(const EnemyWork* w) {
    return (w->flags & (ENEMY_CEILING | ENEMY_ON_FLOOR | ENEMY_WALL)) != 0;
}

void ContactBlast(Task* orb, TaskData1* d, EnemyWork* w, const NamieOrbRules* rules) {
    BlastArm(orb, d);
    rules->blast(orb, (w->flags & ENEMY_ON_FLOOR) != 0, &d->pos);
    d->action = ORB_BIG_BLAST;
    d->timer = 0;
}

void OrbAttached(Task* orb, TaskData1* d, EnemyWork* w, const NamieOrbRules* rules) {
    Task* robot = Robot(orb);
    OrbHitCheck(orb, d, w, rules);
    if (d->action == ORB_BIG_BLAST || d->action == ORB_SMALL_BLAST) {
        // The robot's hit check reads this bit and destroys it, though the robot itself was not
        // hit.
        if (robot && robot->data1) robot->data1->status |= NAMIE_DEAD;
        return;
    }
    if (!robot || !robot->data1) return;
    const TaskData1* r = robot->data1;
    const KZS_VECTOR o = TurnY(SlotOffset(d), r->ang[1]);
    // The slot offset is in the robot's frame, so it is turned and added afresh each frame; the
    // orb keeps no speed of its own here.
    d->pos = {r->pos.x + o.x, r->pos.y + o.y, r->pos.z + o.z};
    d->ang[1] = r->ang[1];
    // Type 3 enters the same action to fire lasers, so its orbs must stay on.
    if (r->index <= 2 && r->action == NAMIE_ATTACK) {
        d->action = ORB_FALLING;
        d->timer = 0;
        if (d->colli && d->colli->shapes) d->colli->shapes[ORB_BODY].attr &= ~kIgnorePlayersKinds;
        if (SoundsAtOrb(orb))
            SeKeepOwned(0x4012, d, &d->pos, 1, 10, 40);
        else
            SeStartOnce(0x4012, SoundOwner(orb), 110);
    }
}

void OrbFalling(Task* orb, TaskData1* d, EnemyWork* w, const NamieOrbRules* rules) {
    OrbHitCheck(orb, d, w, rules);
    if (d->action != ORB_FALLING) return;
    // The orb drifts outward by a hundredth of its slot offset a frame: slot 0 moves 0.161 back
    // and 0.139 down, about 11 and 10 units by the time the timer reaches 70.
    if (d->timer < 70 && Robot(orb) && Robot(orb)->data1) {
        const KZS_VECTOR s = SlotOffset(d);
        const KZS_VECTOR drift = TurnY({s.x * 0.01f, s.y * 0.01f, s.z * 0.01f}, Robot(orb)->data1->ang[1]);
        d->pos.x += drift.x;
        d->pos.y += drift.y;
        d->pos.z += drift.z;
    }
    OrbMove(orb, d, w);
    if (Contact(w)) {
        ContactBlast(orb, d, w, rules);
    } else if (d->timer >= 181) {
        d->action = ORB_HOMING;
        d->timer = 0;
        if (Robot(orb) && Robot(orb)->data1) Robot(orb)->data1->status |= NAMIE_ORB_BACK;
        if (SoundsAtOrb(orb))
            SeStartAt(0x4013, &d->pos, nullptr, 0, 90);
        else
            SeStartOnce(0x4013, SoundOwner(orb), 120);
    }
}

void OrbHoming(Task* orb, TaskData1* d, EnemyWork* w, const NamieOrbRules* rules) {
    OrbHitCheck(orb, d, w, rules);
    if (d->action != ORB_HOMING) return;
    if (!TimeStopMask) {
        EnemyHomingSteer(d, w);
        d->pos.x += w->vel.x;
        d->pos.y += w->vel.y;
        d->pos.z += w->vel.z;
        w->accel = {0.0f, 0.0f, 0.0f};
    }
    OrbMove(orb, d, w);
    // The timer bounds the chase, so an orb that touches nothing still blows up once it passes
    // 300.
    if (Contact(w) || d->timer > 300) ContactBlast(orb, d, w, rules);
}

void OrbBlastGrow(TaskData1* d, bool big) {
    if (TimeStopMask) return;
    ColliShape* blast = d->colli && d->colli->shapes ? &d->colli->shapes[ORB_BLAST] : nullptr;
    if (EnemyBurstStep(d, big ? 25.0f : 6.0f, big ? 1.0f : 0.04f, blast)) d->action = ORB_DONE;
    // The radius of the whole collision set is raised to hold the growing blast sphere, and is not
    // lowered again.
    if (d->colli && d->scale.x > d->colli->radius) d->colli->radius = d->scale.x;
}
} // namespace

void NamieOrbsCreate(Task* robot) {
    if (!robot || !robot->data1) return;
    const s32 n = kOrbCount[robot->data1->index & 3];
    for (s32 i = 0; i < n; i++) {
        const NamieRobotKind* kind = NamieKindOf(robot);
        Task* orb = TaskSpawnChild(TASK_DATA1, kind->orbExec ? kind->orbExec : NamieOrbExec, robot);
        if (!orb) continue;
        if (!orb->data1) {
            // An orb that cannot be completed is released and the loop goes on, so a robot may
            // carry fewer orbs than its type calls for.
            TaskRelease(orb);
            continue;
        }
        TaskData1* d = orb->data1;
        d->index = (u8)i;
        d->scale = kSlots[i].offset;
        d->ang[2] = kSlots[i].roll;
        if (!ColliAttach(orb, kOrbShapes, 2, 2)) {
            TaskRelease(orb);
            continue;
        }
        EnemyWork* w = EnemyWorkNew(orb);
        if (!w) continue;
        EnemyShotProbe(w, 3.0f);
        LandBounceSet(w, 0.7f, 0.68f, 0.5f);
        w->float228 = 0.7f;
        w->flags = ENEMY_DEFEAT_DRIVE;
        w->spotSize = 5.0f;
        w->wantAngle = d->ang[1];
        w->home = d->pos;
        orb->disp = kind->orbDisp ? kind->orbDisp : NamieOrbDisp;
        orb->dest = kind->orbDest;
    }
}

void NamieOrbExec(Task* orb) {
    NamieOrbRun(orb, &kNamieRules);
}

void NamieOrbHitTest(Task* orb, const NamieOrbRules* rules) {
    EnemyWork* w = EnemyWorkOf(orb);
    if (orb && orb->data1 && w && rules) OrbHitCheck(orb, orb->data1, w, rules);
}

void NamieOrbRun(Task* orb, const NamieOrbRules* rules) {
    TaskData1* d = orb->data1;
    EnemyWork* w = EnemyWorkOf(orb);
    if (!d || !w) return;
    Task* robot = Robot(orb);
    if (!robot) {
        if (SetObjectCullFarSet(orb)) return;
    } else if ((rules->retireWithRobot || d->action == ORB_ATTACHED) &&
               (robot->exec == TaskRelease || (robot->data1 && (robot->data1->status & NAMIE_DEAD)))) {
        // An attached orb goes with a dead or freed robot, while a released one keeps flying
        // unless the rules set retireWithRobot.
        TaskRetire(orb);
        return;
    }
    switch (d->action) {
    case ORB_ATTACHED:
        OrbAttached(orb, d, w, rules);
        break;
    case ORB_FALLING:
        OrbFalling(orb, d, w, rules);
        break;
    case ORB_HOMING:
        OrbHoming(orb, d, w, rules);
        break;
    case ORB_BIG_BLAST:
    case ORB_SMALL_BLAST: {
        const u8 was = d->action;
        OrbBlastGrow(d, was == ORB_BIG_BLAST);
        // OrbBlastGrow moves the action to ORB_DONE when the blast is complete; during a time stop
        // the action stays put and the orb waits.
        if (d->action != was) {
            TaskRetire(orb);
            return;
        }
        break;
    }
    default:
        TaskRetire(orb);
        return;
    }
    // The explosion effect takes the model's place, so the orb stops drawing while its blast
    // sphere stays in the collision list.
    if (d->action >= ORB_BIG_BLAST && d->action <= ORB_SMALL_BLAST) orb->disp = nullptr;
    ColliEnlist(orb);
    if (!TimeStopMask) {
        d->timer++;
        w->short72++;
    }
}

void NamieOrbDisp(Task* orb) {
    // Shared by the orbs drawn here; the start value differs from an early frame count, so the
    // first draw applies the animation.
    static NamieOrbUv uv = {"enemy_namie_orb_uvcinfo", {}, 0xFFFFFFFFu};
    NamieOrbDraw(orb, NamieKindOf(Robot(orb)), &uv);
}

void NamieOrbDraw(Task* orb, const NamieRobotKind* kind, NamieOrbUv* uv, bool fogOffAttached) {
    TaskData1* d = orb ? orb->data1 : nullptr;
    if (!d || !kind || !EnemyTexReady(kind->texList) || !kzPushMatrix()) return;
    const bool noFog = StageNumber == 27 && (fogOffAttached || !orb->parent);
    const u8 fogBefore = KzFogEnable;
    StageLightSet(8);
    if (noFog) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    kzSetTextureList(kind->texList);
    KZS_CHUNK_MODEL* model = NamieKindOrbModel(kind);
    // The orbs of a kind share one model, so the first orb drawn in a frame applies the animation
    // for the rest, and its own counter sets the phase.
    if (uv && model && (u32)GameFrameCount != uv->frame) {
        uv->frame = (u32)GameFrameCount;
        const EnemyWork* w = EnemyWorkOf(orb);
        if (const auto* anim = static_cast<const UvAnim*>(DataExportOnce(&uv->cache, uv->name, "enemy orb")))
            UvAnimApply(anim, model, w ? (u32)(u16)w->short72 : 0u);
    }
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1] + 0x4000);
    kzRotateX(m, -d->ang[0]);
    kzRotateZ(m, d->ang[2]);
    if (model) kzDrawModel(model);
    kzPopMatrix();
    if (noFog) {
        KzFogEnable = fogBefore;
        kzUpdateFog();
    }
    StageLightSet(StageLightObjIndex);
}

void NamieOrbDestroy(Task* orb) {
    EnemyWork* w = EnemyWorkOf(orb);
    // An orb destroyed while locked on passes status bit 0x4, the one the hit checks clear, to its
    // robot. The work record is read before the destructor takes the orb down.
    if (w && w->lockOn && orb->parent && orb->parent->data1) orb->parent->data1->status |= 0x4;
    EnemyTaskDestructor(orb);
}
