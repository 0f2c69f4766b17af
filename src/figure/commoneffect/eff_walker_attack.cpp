// Walker battle attacks: laser trail segments, the homing-laser fan, missile salvos, laser
// sparks and the beam. The homing lasers and missiles are attacks against the other player:
// they are in the player-attack collision list and set the target's "hit" status bit when they
// come within 4 units of it; the beam is in list 3 with an attack kind. Trails and sparks are
// visual only.
#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/utility.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
// Lasers, missiles, sparks and the beam share one record layout, made with the task by
// WalkerEffTaskChild. Moving attacks turn a heading, advance along it and leave a LaserTrailSpawn
// segment between the old and new positions; lasers and missiles then test for contact, test the
// distance to the target and enter the collision list. Missiles first wait in MissileLaunch, which
// hands the task to one of two steps that differ in how walls are found. For the beam, BeamInit
// attaches a capsule whose radius BeamStep changes and BeamDisplay draws from.
const char* const kAttackFile = "..\\..\\src\\figure\\commoneffect\\ef_walker_attack.c";
// Two separate bits; the tests use a plain AND, so either one is enough for the pale look.
constexpr u32 kPaleUpgrades = 0x400100;
// A squared distance: 500 units.
constexpr f32 kAttackCullSq = 250000.0f;

// The trail segment's record.
struct TrailSegment {
    u8 mode; // 0 orange, 1 pale
    s8 pl;
    s16 count;
    KZS_ANGLE angX, angY;
    KZS_VECTOR pos;
    f32 length;
    u32 spare[2];
};
static_assert(sizeof(TrailSegment) == 36);

// The record of lasers, missiles, laser sparks and the beam.
struct AttackRecord {
    u8 flag;   // the beam: 1 once it shrinks
    u8 player; // target (lasers, missiles) or owner (sparks, beam)
    s16 countdown;
    KZS_VECTOR heading; // velocity of a spark
    KZS_VECTOR point;   // target point; previous position of a spark
    f32 speed;
    u32 spare;
};
static_assert(sizeof(AttackRecord) == 36);

// Valid for tasks from WalkerEffTaskChild. LaserTrailSpawn's tasks hold a TrailSegment in the same
// slot instead.
AttackRecord* Rec(Task* task) {
    return reinterpret_cast<AttackRecord*>(task->work16);
}

const ColliShape kLaserShape = {9, COLLI_FORM_SPHERE, 7, 0xE1, 0x800400, {0, 0, 0}, 2.0f, 0.0f, 0.0f,
                                0, {0, 0, 0}};
// 5.0 is just the starting radius; BeamStep changes it in the shape held by the task.
const ColliShape kBeamShape = {8, COLLI_FORM_CAPSULE, 0x70, 0xEF, 0x800700, {0, 0, 0}, 5.0f, 500.0f, 0.0f,
                               0, {0, 0, 0}};

u32 RunColour(s32 mode, s32 i) {
    const u32 base = mode ? 0x00EFFFFFu : 0x00CF9F76u;
    // Alpha falls by 16 per count: 255 at 0, 47 at 13. It would go below zero from 16, hence the
    // clamp before the shift.
    const s32 alpha = 0xFF - 0x10 * i;
    return base | ((u32)(alpha < 0 ? 0 : alpha) << 24);
}

using kzvec::Add;
using kzvec::Dot;
using kzvec::Len;
using kzvec::Scale;
using kzvec::Sub;
// v turned by a 16-bit angle about an axis.
KZS_VECTOR TurnAbout(const KZS_VECTOR& v, const KZS_VECTOR& axis, s32 angle) {
    KZS_VECTOR n = EffUnit(axis);
    // A zero axis gives no rotation, so v comes back unturned. HomingLaserFan meets this when it
    // fires straight up or down, as its tilt axis is then zero.
    if (Len(n) == 0.0f) return v;
    KZS_MATRIX m;
    kzMakeAxisRotation(&n, &m, kzAngleToRadians(angle));
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}
KZS_VECTOR TurnY(const KZS_VECTOR& v, s32 a) {
    return TurnAbout(v, {0.0f, 1.0f, 0.0f}, a);
}
KZS_VECTOR TurnX(const KZS_VECTOR& v, s32 a) {
    return TurnAbout(v, {1.0f, 0.0f, 0.0f}, a);
}
KZS_VECTOR TurnZ(const KZS_VECTOR& v, s32 a) {
    return TurnAbout(v, {0.0f, 0.0f, 1.0f}, a);
}

// Both callers give the task up when this returns false.
bool AttachAttack(Task* task) {
    if (!ColliAttach(task, &kLaserShape, 1, 1)) return false;
    task->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
    ColliSetRadius(task, nullptr, 7.0f);
    return true;
}

// The shooter of a laser or missile (the player behind its parent), -1 when none.
s32 ShooterOf(const Task* task) {
    // The number is looked up through the task each time and not stored, since the record's player
    // field holds the target for these attacks.
    const s32 p = TaskPlayerNumber(task);
    return p >= 0 && p < PLAYER_MAX ? p : -1;
}

// A quad of the walker's effect textures, additive, fog off.
void WalkSpark(s32 player, s32 frame, const KZS_VECTOR& pos, f32 size) {
    EffFogOff();
    EffBlendAdd();
    WalkerEffectQuad(player, frame, &pos, size, 0, 0x30, false);
    EffBlendNormal();
    EffFogRestore();
}

void LaserDisplay(Task* task) {
    WalkSpark(ShooterOf(task), 3, task->data1->pos, 0.5f);
}

// The side vector of a walker target, zero for others.
KZS_VECTOR NudgeOf(s32 player) {
    const WalkerWork* ww = WalkerWorkOf(player);
    return ww ? ww->nudgeDir : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

void Explode(Task* task) {
    const s32 shooter = ShooterOf(task);
    // A missile without a shooter bursts with player 0's spark.
    WalkerSparkSpawn(&task->data1->pos, shooter < 0 ? 0 : shooter);
    EffEnd(task);
}

// The end of a laser or missile that reached its target: the target's hit bit, once.
bool ReachTarget(Task* task, AttackRecord* r) {
    // Measures to the point stored in the record, so callers refresh it first. A true result means
    // the task has been ended and the caller must return.
    if (Len(Sub(r->point, task->data1->pos)) >= 4.0f) return false;
    if (TaskData1* t = EffPlayerData1(r->player)) t->status |= PLST_HIT;
    EffEnd(task);
    return true;
}

bool Touched(const Task* task) {
    // A task without collision info counts as untouched.
    const ColliInfo* ci = task->data1->colli;
    return ci && (ci->flags & COLLI_HIT);
}

// Walkers C and D (character ids 13 and 14) draw their missiles and beams with models of their
// own records, which come from the data module; the villain's and the fox's walkers use the
// shared model table. Each beam's surface scroll is the data module's too.
enum : s32 { OWN_MISSILE = 0, OWN_BEAM = 2, OWN_COUNT = 8 };
const char* const kOwnNames[OWN_COUNT] = {
    "object_walker_c_missile",   "object_walker_d_missile",   "object_walker_c_beam",
    "object_walker_c_beam_end0", "object_walker_c_beam_end1", "object_walker_d_beam",
    "object_walker_d_beam_end0", "object_walker_d_beam_end1"};
DataExportTable<OWN_COUNT> g_own = {kOwnNames, "walker attack"};
// The order must match the numbers WalkerVariant returns, which index this table and the cache
// below.
const char* const kBeamUvNames[4] = {"walker_e_beam_uvcinfo", "walker_t_beam_uvcinfo", "walker_c_beam_uvcinfo",
                                     "walker_d_beam_uvcinfo"};
DataExportCache g_beamUv[4] = {};

// 0 villain's walker, 1 fox's walker, 2 walker C, 3 walker D.
s32 WalkerVariant(const WalkerWork* ww) {
    // The character ids are tested first, so walkers C and D do not fall through to the base
    // character test.
    if (ww->head.charId == 13) return 2;
    if (ww->head.charId == 14) return 3;
    return ww->head.baseChar == PLBASE_VILLAIN_WALKER ? 0 : 1;
}

void MissileDisplay(Task* task) {
    const s32 shooter = ShooterOf(task);
    const WalkerWork* ww = WalkerWorkOf(shooter);
    // The walker's own models: nothing without its list's textures (its archive did not load).
    if (!ww || !TexListHoldsTexture(ww->texList) || !kzPushMatrix()) return;
    const TaskData1* d = task->data1;
    kzSetTextureList(ww->texList);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, d->ang[0]);
    const s32 v = WalkerVariant(ww);
    // Walker C (variant 2) takes own model 0 and walker D (variant 3) own model 1.
    EffDrawModel(v >= 2 ? g_own.Object(OWN_MISSILE + v - 2) : EffModel(v == 0 ? 292 : 326));
    kzPopMatrix();
}

void MissileAngles(TaskData1* d, const KZS_VECTOR& h) {
    // The clamp keeps asin defined when rounding leaves the heading slightly longer than 1. Both
    // angles are 0 for a heading along -x, the way the model points at rest.
    d->ang[0] = kzAngleFromRadians(std::asin(std::fmax(-1.0f, std::fmin(1.0f, -h.y))));
    d->ang[1] = kzAngleFromRadians(std::atan2(h.z, -h.x));
}

bool NearASide(const KZS_VECTOR& pos) {
    LandAxesQuery q{};
    q.pos = pos;
    LandGetNearestSides(&q);
    const LandRayResult* sides[4] = {&q.xBelow, &q.xAbove, &q.zBelow, &q.zAbove};
    // Must stay in the order of sides: for these results height is a coordinate on the axis of the
    // side, x for the first two and z for the others.
    const f32 along[4] = {pos.x, pos.x, pos.z, pos.z};
    for (s32 i = 0; i < 4; i++)
        if (sides[i]->hit && std::fabs(sides[i]->height - along[i]) < 3.0f) return true;
    return false;
}

void MissileStepWith(Task* task, bool arena) {
    TaskData1* d = task->data1;
    AttackRecord* r = Rec(task);
    if (!task->parent || !EffPlayerData1(r->player) || StageLost || StageLoopState == 7) {
        EffEnd(task);
        return;
    }
    // Aims at a point from the target's history, where the homing lasers use the body centre.
    PlayerHistoryGet(r->player, &r->point, nullptr, 2);
    const KZS_VECTOR to = Sub(r->point, d->pos);
    // The first 40 steps, timer 0 to 39, fly straight along the salvo's direction.
    if (Len(to) > 0.0f && d->timer > 39) {
        KZS_VECTOR t = EffUnit(to);
        // Straight behind, blending heading and target would stay on one line and never turn, so a
        // small sideways nudge is added. Once timer less countdown passes 120, a target more than
        // 25 degrees off (4551 of 65536) is given up and the missile keeps its heading.
        const f32 dot = Dot(r->heading, t);
        if (dot <= -1.0f)
            t = Add(t, Scale(NudgeOf(r->player), 0.1f));
        else if (d->timer - r->countdown > 120 && dot < kzCos(4551))
            t = r->heading;
        d->scale = t;
        // The countdown runs just after the straight flight, so missile 0 with 4 begins to turn at
        // timer 44.
        if (r->countdown < 1) {
            // Keeps 85 parts of the old heading to 15 of the new: a target at a right angle turns
            // the missile by about 10 degrees in one step.
            r->heading = EffUnit(Add(Scale(r->heading, 8.5f), Scale(t, 1.5f)));
            r->countdown = 0;
        } else {
            r->countdown--;
        }
    }
    const KZS_VECTOR old = d->pos;
    d->pos = Add(d->pos, Scale(r->heading, r->speed));
    // The arena's wall is a circle of radius 190 about the origin; other stages look for a land
    // side within 3 units.
    const bool blocked =
        arena ? std::sqrt(d->pos.x * d->pos.x + d->pos.z * d->pos.z) > 190.0f : NearASide(d->pos);
    if (blocked) {
        Explode(task);
        return;
    }
    LaserTrailSpawn(&d->pos, &old, ShooterOf(task));
    MissileAngles(d, r->heading);
    if (SetObjectCullFar(task, kAttackCullSq)) return;
    // Contact is tested before the distance to the target, so a missile that touches something
    // bursts, while one that merely comes close ends without a spark.
    if (Touched(task)) {
        Explode(task);
        return;
    }
    if (ReachTarget(task, r)) return;
    if (d->timer > 420) {
        Explode(task);
        return;
    }
    // The missile is kept out of the collision list for its first five steps.
    if (d->timer >= 5) ColliEnlist(task);
    d->timer++;
}
} // namespace

Task* WalkerEffTaskChild(Task* parent, TaskRoutine exec) {
    Task* task = parent ? TaskSpawnChild(TASK_DATA1, exec, parent) : TaskSpawn(TASK_DATA1, 3, exec, "exec");
    if (!task) return nullptr;
    // A task whose record cannot be allocated is released here, so callers never receive one
    // without it.
    void* rec = MemCallocG(1, sizeof(AttackRecord), kAttackFile, 120);
    if (!rec) {
        TaskRelease(task);
        return nullptr;
    }
    task->work16 = static_cast<TaskWork16*>(rec);
    return task;
}

// The end comes first and the start second; the moving attacks pass their new position, then the
// old one.
void LaserTrailSpawn(const KZS_VECTOR* end, const KZS_VECTOR* start, s32 player) {
    Task* task = EffTaskWithRecord(3, LaserTrailExec, "exec", sizeof(TrailSegment));
    if (!task) return;
    TrailSegment* r = reinterpret_cast<TrailSegment*>(task->work16);
    task->disp2 = LaserTrailDisplay;
    const PlayerWork* pw = EffPlayerWork(player);
    r->mode = pw && (pw->upgrades & kPaleUpgrades) ? 1 : 0;
    r->pl = (s8)player;
    const KZS_VECTOR d = Sub(*end, *start);
    KZS_ANGLE ang[3] = {0, 0, 0};
    DirToAnglesBoss(&d, ang);
    r->angX = ang[0];
    r->angY = ang[1];
    // The segment is anchored at its start, and the display stretches a prism of unit length from
    // there by the stored length.
    r->pos = *start;
    r->length = Len(d);
}

void LaserTrailExec(Task* task) {
    TrailSegment* r = reinterpret_cast<TrailSegment*>(task->work16);
    // Counts 0 to 13 are shown and the fourteenth run ends the segment.
    if (++r->count > 13) EffEnd(task);
}

void LaserTrailDisplay(Task* task) {
    const TrailSegment* r = reinterpret_cast<TrailSegment*>(task->work16);
    // A three-sided tube from z = 0 to z = 1; the last pair repeats the first to close the strip.
    static const f32 kPrism[8][3] = {{0, 0.5f, 1},       {0, 0.5f, 0},        {0.43f, -0.25f, 1},
                                     {0.43f, -0.25f, 0}, {-0.43f, -0.25f, 1}, {-0.43f, -0.25f, 0},
                                     {0, 0.5f, 1},       {0, 0.5f, 0}};
    KzWorldColVertex v[8];
    // The start of a segment is one count dimmer than its end. The segment spawned a step earlier
    // is one count older, so its end has the same colour and the trail fades without visible
    // joints.
    for (s32 i = 0; i < 8; i++)
        v[i] = {kPrism[i][0], kPrism[i][1], kPrism[i][2],
                RunColour(r->mode, kPrism[i][2] != 0.0f ? r->count : r->count + 1)};
    EffFogOff();
    EffBlendAdd();
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, r->pos.x, r->pos.y, r->pos.z);
        kzRotateY(kzMatrixStack.current, r->angY);
        kzRotateX(kzMatrixStack.current, r->angX);
        kzScale(1.0f, 1.0f, r->length);
        kzBeginPolygon3D(1);
        kzDrawColorStrip3D(v, 8);
        kzPopMatrix();
    }
    EffBlendNormal();
    EffFogRestore();
}

void HomingLaserFan(const KZS_VECTOR* start, Task* parent, s32 target, const KZS_VECTOR* dir) {
    // A failed task or attach stops the loop, leaving a smaller fan of those already made.
    for (s32 i = 0; i < 16; i++) {
        Task* task = WalkerEffTaskChild(parent, HomingLaserExec);
        if (!task) return;
        TaskData1* d = task->data1;
        AttackRecord* r = Rec(task);
        d->byte3 = (u8)i;
        d->index = 16;
        r->player = (u8)target;
        d->pos = *start;
        if (!AttachAttack(task)) {
            TaskRelease(task);
            return;
        }
        // The tilt is 33.75 to 56.25 degrees away from dir, about a level axis at right angles to
        // it.
        KZS_VECTOR h = TurnAbout(*dir, {dir->z, 0.0f, -dir->x}, (s32)(6144.0f + EffRandom() * 4096.0f));
        // Spins the tilted heading about dir in steps of 4096, or 22.5 degrees, so 16 lasers make
        // a full cone; laser 4 sits a quarter turn round.
        r->heading = TurnAbout(h, *dir, i * 65536 / 16);
        PlayerBodyCentre(target, &r->point);
        r->speed = EffRandom() * 3.0f + 3.5f;
        r->countdown = (s16)(EffRandom() * 24.0f + 16.0f);
        task->disp2 = LaserDisplay;
        task->dest = NullRoutine;
    }
}

void HomingLaserExec(Task* task) {
    TaskData1* d = task->data1;
    AttackRecord* r = Rec(task);
    if (!task->parent || StageLost || GameFrameCount <= 1) {
        EffEnd(task);
        return;
    }
    KZS_VECTOR t = Sub(r->point, d->pos);
    if (Len(t) > 0.0f) {
        t = EffUnit(t);
        // Exactly opposite directions would blend along one line and give no turn, so the nudge
        // breaks the tie.
        if (Dot(r->heading, t) == -1.0f) t = Add(t, Scale(NudgeOf(r->player), 0.1f));
    }
    // Every 16 to 40 steps the laser draws a new speed and wander direction.
    if (r->countdown-- < 1) {
        r->countdown = (s16)(EffRandom() * 24.0f + 16.0f);
        r->speed = EffRandom() * 3.0f + 3.5f;
        const KZS_VECTOR h = r->heading;
        KZS_VECTOR w = TurnAbout(h, {h.z, 0.0f, -h.x}, (s32)(4096.0f - EffRandom() * 8192.0f));
        // scale is borrowed to hold the wander direction between draws: up to 22.5 degrees off the
        // heading, then up to 11.25 degrees round it.
        d->scale = TurnAbout(w, h, (s32)(2048.0f - EffRandom() * 4096.0f));
    }
    const KZS_VECTOR dv = EffUnit(Add(r->heading, d->scale));
    // The pull to the target grows with age: 70 to 0 at timer 0, 60 to 10 at timer 10, and 55 to
    // 15 from timer 15 on. Young lasers therefore spread before they close in.
    const f32 w = (f32)(d->timer < 15 ? d->timer : 15);
    r->heading = EffUnit(Add(Scale(dv, 70.0f - w), Scale(t, w)));
    const KZS_VECTOR old = d->pos;
    d->pos = Add(d->pos, Scale(r->heading, r->speed));
    LaserTrailSpawn(&d->pos, &old, ShooterOf(task));
    // Refreshed after the move, so the distance test below uses the target's present place; the
    // next step steers by the same point.
    PlayerBodyCentre(r->player, &r->point);
    if (SetObjectCullFar(task, kAttackCullSq)) return;
    if (Touched(task)) {
        EffEnd(task);
        return;
    }
    if (ReachTarget(task, r)) return;
    if (d->timer > 4) ColliEnlist(task);
    d->timer++;
}

void MissileSalvo(Task* parent, s32 target) {
    const PlayerWork* pw = parent ? PlayerWorkOfTask(parent) : nullptr;
    // Counts down to 0, so this makes 36 missiles for character 14 and 18 for others.
    const s32 last = pw && pw->charId == 14 ? 35 : 17;
    for (s32 n = last; n >= 0; n--) {
        Task* task = WalkerEffTaskChild(parent, MissileLaunch);
        if (!task) return;
        // The same number is the launch delay in byte3 and the lasting index. MissileLaunch uses
        // up the first, which leaves one missile per step.
        task->data1->byte3 = (u8)n;
        task->data1->index = (u8)n;
        Rec(task)->player = (u8)target;
        task->dest = NullRoutine;
    }
}

void MissileLaunch(Task* task) {
    TaskData1* d = task->data1;
    if (d->byte3 != 0) {
        d->byte3--;
        return;
    }
    const WalkerWork* ww = WalkerWorkOf(ShooterOf(task));
    if (!ww || !AttachAttack(task)) {
        EffEnd(task);
        return;
    }
    AttackRecord* r = Rec(task);
    // Read at launch, so a late missile leaves from where the walker's points are by then. The six
    // points are used in turn: index 7 takes point 1.
    d->pos = ww->salvoPoints[d->index % 6];
    r->heading = ww->salvoDir;
    MissileAngles(d, r->heading);
    r->speed = EffRandom() * 2.0f + 2.5f;
    d->scale = r->heading;
    // A longer wait for later missiles staggers their turns: index 0 waits 4 steps and index 17
    // waits 89, counted after the straight flight.
    r->countdown = (s16)(d->index * 5 + 4);
    task->exec = StageNumber == 29 ? MissileStepArena : MissileStep;
    task->disp = MissileDisplay;
}

void MissileStep(Task* task) {
    MissileStepWith(task, false);
}

void MissileStepArena(Task* task) {
    MissileStepWith(task, true);
}

void LaserSparkSpawn(const KZS_VECTOR* pos, s32 player, const KZS_VECTOR* dir) {
    Task* task = WalkerEffTaskChild(nullptr, LaserSparkExec);
    if (!task) return;
    AttackRecord* r = Rec(task);
    r->player = (u8)player;
    task->data1->pos = *pos;
    // 36864 to 40960 is 202.5 to 225 degrees, so the spark flies roughly back against dir; the
    // next two turns scatter it by up to 22.5 degrees each.
    KZS_VECTOR v = TurnY(*dir, (s32)(40960.0f - EffRandom() * 4096.0f));
    v = TurnX(v, (s32)(4096.0f - EffRandom() * 8192.0f));
    v = TurnZ(v, (s32)(4096.0f - EffRandom() * 8192.0f));
    r->heading = Scale(v, 3.0f);
    task->disp2 = LaserSparkDisplay;
    task->dest = NullRoutine;
}

void LaserSparkExec(Task* task) {
    TaskData1* d = task->data1;
    AttackRecord* r = Rec(task);
    // Having no parent, the spark lives by its owner's task. A player of -1 is stored as 255 and
    // is stopped here before it can index the table.
    if (r->player >= PLAYER_MAX || !PlayerTaskTbl[r->player] || StageLost) {
        EffEnd(task);
        return;
    }
    r->point = d->pos;
    d->pos = Add(d->pos, r->heading);
    LaserTrailSpawn(&d->pos, &r->point, r->player);
    // The spark has no time limit; this distance test, 400 units squared, is its usual end.
    if (SetObjectCullFar(task, 160000.0f)) return;
    d->timer++;
}

void LaserSparkDisplay(Task* task) {
    EffFogOff();
    EffBlendAdd();
    WalkerLaserHeadDraw(Rec(task)->player, &task->data1->pos);
    EffBlendNormal();
    EffFogRestore();
}

void WalkerLaserHeadDraw(s32 player, const KZS_VECTOR* pos) {
    const WalkerWork* ww = WalkerWorkOf(player);
    if (!ww || !pos) return;
    s32 frame = 3;
    // Pale lasers use picture 51 on the villain's walker and 4 on the others.
    if (ww->head.upgrades & kPaleUpgrades) frame = ww->head.baseChar == PLBASE_VILLAIN_WALKER ? 51 : 4;
    WalkerEffectQuad(player, frame, pos, 0.5f, 0, 0x30, false);
}

void WalkerEffectQuad(s32 player, s32 frame, const KZS_VECTOR* pos, f32 size, KZS_ANGLE roll, u32 flags,
                      bool fogOff) {
    const WalkerWork* ww = WalkerWorkOf(player);
    if (!ww || !ww->walkTex || !pos) return;
    const KZS_SPRITE_FRAME f = {2, 2, 1, 1, 0, 0, 255, 255, (s16)frame, 0};
    KZS_SPRITE s = {*pos, size, size, roll, ww->walkTex, &f};
    // Callers that already hold the fog off pass false, so it is not given back in the middle of
    // their drawing.
    if (fogOff) EffFogOff();
    kzDrawSprite3D(0, &s, flags);
    if (fogOff) EffFogRestore();
}

void BeamInit(Task* task) {
    if (!ColliAttach(task, &kBeamShape, 1, 3)) {
        EffEnd(task);
        return;
    }
    task->data1->colli->flags &= (u16)~COLLI_NEAR_LIST;
    ColliSetRadius(task, nullptr, 520.0f);
    task->data1->kind = 6;
    task->dest = NullRoutine;
}

void BeamStep(Task* task) {
    TaskData1* d = task->data1;
    AttackRecord* r = Rec(task);
    const TaskData1* pd = EffPlayerData1(r->player);
    const PlayerWork* pw = EffPlayerWork(r->player);
    ColliShape* shape = d->colli && d->colli->shapes ? &d->colli->shapes[0] : nullptr;
    if (!pd || !pw || !shape || StageLost || StageLoopState == 7) {
        EffEnd(task);
        return;
    }
    // flag latches once shrinking begins, so a return to action 65 cannot make the beam grow
    // again.
    const bool growing = pd->action == 65 && !r->flag;
    if (growing) {
        // From 5 to 35 by 0.5 takes 60 steps; the shrink below goes by 1.0 and takes 35 from full
        // width.
        shape->a = FloatApproach(shape->a, 35.0f, 0.5f);
        const KZS_VECTOR aim = pw->walkerVec[1];
        // The capsule lies along its own y, so the angle is measured from straight up: 0 when
        // aiming up, a quarter turn when level. The clamp guards acos against rounding.
        d->ang[0] = kzAngleFromRadians(std::acos(std::fmax(-1.0f, std::fmin(1.0f, aim.y))));
        d->ang[1] = kzAngleFromRadians(std::atan2(aim.x, aim.z));
        d->pos = pw->nodePos[10];
    } else {
        // Position and angles are left alone here, so a dying beam stays where it was last aimed.
        shape->a = FloatApproach(shape->a, 0.0f, 1.0f);
        r->flag = 1;
        if (shape->a <= 0.0f) {
            EffEnd(task);
            return;
        }
    }
    // The centre moves out as the radius grows, 500 + 35 = 535 at full width, so widening does not
    // push the capsule back behind its origin.
    shape->centre = {0.0f, shape->b + shape->a, 0.0f};
    // A shrinking beam is drawn but no longer listed for collisions.
    if (growing) ColliEnlist(task);
    // Set at the end of a step, so the display does not run before BeamStep has placed the beam.
    if (!task->disp2) task->disp2 = BeamDisplay;
}

void BeamDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const WalkerWork* ww = WalkerWorkOf(Rec(task)->player);
    const ColliShape* shape = d->colli && d->colli->shapes ? &d->colli->shapes[0] : nullptr;
    // The walker's own lists, only with their textures (their archives loaded).
    if (!ww || !TexListHoldsTexture(ww->walkTex) || !TexListHoldsTexture(ww->texList) || !shape ||
        !kzPushMatrix())
        return;
    kzSetTextureList(ww->texList);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    // A radius of 35 gives a scale of 3.5 across the beam; y, its length, is unscaled. The turn
    // after it lays the model's -x along that y, so swapping the two would stretch the wrong axis.
    kzScale(0.1f * shape->a, 1.0f, 0.1f * shape->a);
    kzRotateZ(kzMatrixStack.current, 0xC000);
    const s32 v = WalkerVariant(ww);
    KZS_OBJECT* parts[3];
    // Walker C's three parts are own models 2 to 4 and walker D's 5 to 7; the shared table uses
    // 288 to 290 or 322 to 324.
    for (s32 i = 0; i < 3; i++)
        parts[i] = v >= 2 ? g_own.Object(OWN_BEAM + 3 * (v - 2) + i) : EffModel((v == 0 ? 288 : 322) + i);
    // The beam's surface scrolls with the game frame count.
    const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&g_beamUv[v], kBeamUvNames[v], "walker beam"));
    // The scroll is applied to the first part alone, and before the draws so that it shows in this
    // frame.
    if (uv && parts[0] && parts[0]->model)
        UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(parts[0]->model), GameFrameCount);
    for (KZS_OBJECT* part : parts)
        EffDrawModel(part);
    kzPopMatrix();
}
