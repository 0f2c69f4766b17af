// E 1000: creation, the turret's sleep and volleys, the hovering patrol with its wander, leash
// and bob, the gun aim and the two-gun volley, the defeat, and the display with its node hook
// and the rotor disc's scrolling texture.
#include "src/Enemy/E1000/e_1000.h"

#include <cmath>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
const char kFile[] = "e_1000";
KZS_TEXTURE_NAME g_texNames[7];

// The wake is short enough (55 steps) to end before the first volley is due.
KZS_MOTION g_motionData[8] = {{nullptr, 40, 0, 0}, {nullptr, 6, 0, 0},  {nullptr, 40, 0, 0},
                              {nullptr, 10, 0, 0}, {nullptr, 20, 0, 0}, {nullptr, 40, 0, 0},
                              {nullptr, 40, 0, 0}, {nullptr, 10, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[8] = {
    "motion_enemy_e1000_0", "motion_enemy_e1000_1", "motion_enemy_e1000_2", "motion_enemy_e1000_3",
    "motion_enemy_e1000_4", "motion_enemy_e1000_5", "motion_enemy_e1000_6", "motion_enemy_e1000_7"};
DataExportTable<8> g_motionKeys = {kMotionKeysNames, "E 1000"};
const EnemyMotionEntry kMotions[8] = {
    {&g_motionData[0], EMOT_LOOP, 0, 0, 0, 0.25f, 0.05f},
    {&g_motionData[1], EMOT_ONCE_NEXT, 0, 2, 0, 0.125f, 0.11f},
    {&g_motionData[2], EMOT_LOOP, 0, 2, 0, 0.125f, 0.11f},
    {&g_motionData[3], EMOT_ONCE_NEXT, 0, 2, 0, 1.0f, 0.11f},
    {&g_motionData[4], EMOT_ONCE_NEXT, 0, 0, 0, 1.0f, 0.05f},
    {&g_motionData[5], EMOT_LOOP, 0, 5, 0, 0.125f, 0.11f},
    {&g_motionData[6], EMOT_LOOP, 0, 6, 0, 0.125f, 0.11f},
    {&g_motionData[7], EMOT_ONCE_NEXT, 0, 6, 0, 1.0f, 0.11f},
};

// The model tree from the data module: the body with the rotor node and the two guns, each with
// its barrel, in tree order body, rotor, gun 1, barrel 1, gun 0, barrel 0. The model faces along
// its z axis (it is drawn turned by the heading + 0x4000); the guns are turned so that their
// barrels run along their own x axis. The rotor disc is drawn apart at the rotor node's matrix in
// the flying motions. The break-up throws the body, the rotor hub and the two guns.
enum : s32 { NODE_BODY, NODE_ROTOR, NODE_GUN1, NODE_BARREL1, NODE_GUN0, NODE_BARREL0, NODE_COUNT };
const char* const kModelNames[6] = {"object_enemy_e1000",       "object_enemy_e1000_rotor",
                                    "object_enemy_e1000_part0", "object_enemy_e1000_part1",
                                    "object_enemy_e1000_part2", "object_enemy_e1000_part3"};
DataExportTable<6> g_models = {kModelNames, "E 1000"};

const ColliShape kShape = {
    0, COLLI_FORM_CYLINDER, 0x07, 0x21, 0x8400, {0.0f, 10.0f, 0.0f}, 4.0f, 10.0f, 0.0f, 0, {0, 0, 0}};

// The draw's node-hook state: the robot drawn, its tree's nodes, the inverse of the view and the
// rotor's matrix.
E1000Work* g_drawWork = nullptr;
const KZS_OBJECT* g_nodes[NODE_COUNT];
KZS_MATRIX g_inverse;
KZS_MATRIX g_rotorMatrix;

E1000Work* WorkOf(Task* task) {
    return reinterpret_cast<E1000Work*>(task->work16);
}
constexpr EnemyOwnerField<&EnemyWork::byte71> Shots{};
constexpr EnemyOwnerField<&EnemyWork::short72> Interval{};
constexpr EnemyOwnerField<&EnemyWork::short80> Scroll{};
constexpr EnemyOwnerField<&EnemyWork::word452> Phase{};
f32 Zone(const TaskData1* d) {
    return d->scale.z + 60.0f;
}

// The centre of the nearest player's first collision shape; false without a player.
bool PlayerCentre(const KZS_VECTOR* from, KZS_VECTOR* out) {
    const TaskData1* p = PlayerData1Tbl[NearestPlayer(from)];
    if (!p) return false;
    *out = p->pos;
    if (p->colli && p->colli->shapes && p->colli->shapeCount > 0)
        ColliShapeWorldCenter(p, &p->colli->shapes[0], out);
    return true;
}

s32 Clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void ZoneFlag(TaskData1* d, const EnemyWork* w) {
    if (EnemyPlayerNearHome(w))
        d->status |= E1000_IN_ZONE;
    else
        d->status &= (u16)~E1000_IN_ZONE;
}

void LeashFlag(TaskData1* d, const EnemyWork* w) {
    if (TimeStopMask) return;
    const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > Zone(d))
        d->status |= E1000_OUTSIDE;
    else
        d->status &= (u16)~E1000_OUTSIDE;
}

void NewTarget(TaskData1* d, EnemyWork* w) {
    const f32 r = w->nearRangeSq > 0.0f ? std::sqrt(w->nearRangeSq) : 0.0f;
    const f32 r1 = EffectRandom(), r2 = EffectRandom();
    w->target = {w->home.x + (r1 - 0.5f) * r * 0.2f, w->home.y, w->home.z + (r2 - 0.5f) * r * 0.2f};
    EnemyAngleToTarget(d, w);
}

void Turn(Task* task, TaskData1* d, EnemyWork* w, E1000Work* e) {
    if (TimeStopMask) return;
    if (d->status & E1000_OUTSIDE) {
        EnemyTurnToHome(d, w);
        return;
    }
    if (d->status & E1000_IN_ZONE) {
        const s32 p = NearestPlayer(&d->pos);
        if ((p == 0 || p == 1) && PlayerData1Tbl[p]) EnemyTurnToPlayer(d, p, w);
        return;
    }
    const s16 old = e->turnTimer--;
    const ColliInfo* c = d->colli;
    const bool bumped = c && (c->flags & COLLI_HIT) && !(c->lastOther && c->lastOther->kind == 0);
    (void)task;
    if (old >= 0 && !bumped) {
        d->ang[1] = AngleApproach(d->ang[1], w->wantAngle, w->turnStep);
        return;
    }
    NewTarget(d, w);
    e->turnTimer = (s16)kzFloatToInt(60.0f + 180.0f * EffectRandom());
}

void Fly(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    f32& fwd = w->vel.x;
    fwd += w->accel.x;
    fwd = fwd < 0.5f ? 0.5f : fwd > 1.0f ? 1.0f : fwd;
    w->vel.z += w->accel.z;
    const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]), side = w->vel.z;
    d->pos.x += c * fwd + s * side;
    d->pos.y += w->vel.y;
    d->pos.z += c * side - s * fwd;
    d->pos.y -= kzSin(Phase(w)) * d->scale.y;
    Phase(w) += 0x300;
    EnemyLandSteps(w, d);
    d->pos.y += kzSin(Phase(w)) * d->scale.y;
    const LandRayResult& floor = w->probe.yBelow;
    if (floor.hit && w->probe.pos.y + w->floorOffset <= floor.height) {
        w->vel.y *= 0.95f;
        if (std::fabs(w->vel.y) < 0.1f) w->vel.y = 0.0f;
    } else {
        w->vel.y -= 0.05f;
        if (w->vel.y < -2.0f) w->vel.y = -2.0f;
    }
    EnemyLeashSphere(w, d, Zone(d));
}

void GunAim(TaskData1* d, E1000Work* e) {
    const KZS_VECTOR mid = {(e->muzzle1.x + e->muzzle0.x) * 0.5f, (e->muzzle1.y + e->muzzle0.y) * 0.5f,
                            (e->muzzle1.z + e->muzzle0.z) * 0.5f};
    KZS_VECTOR t;
    if (!PlayerCentre(&mid, &t)) return;
    const f32 dx = t.x - mid.x, dy = t.y - mid.y, dz = t.z - mid.z;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    s32 want;
    if (dist > 0.0f) {
        const f32 s = dy / dist;
        want = kzAngleFromRadians(std::asin(s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s));
    } else {
        want = dy >= 0.0f ? 0x4000 : 0xc000;
    }
    const s32 diff = (s16)(want - e->gunPitch);
    e->gunPitch += diff > 0x200 ? 0x200 : diff < -0x200 ? -0x200 : diff;
    e->gunPitch = Clamp((s16)e->gunPitch, -0x2800, 0x2800);
    (void)d;
}

void Shoot(s32 gun, Task* task, TaskData1* d, EnemyWork* w, const E1000Work* e) {
    const KZS_VECTOR& muzzle = gun ? e->muzzle1 : e->muzzle0;
    KZS_ANGLE pitch = 0, yaw = d->ang[1];
    KZS_VECTOR c;
    if (PlayerCentre(&muzzle, &c)) {
        const f32 dx = c.x - muzzle.x, dy = c.y - muzzle.y, dz = c.z - muzzle.z;
        const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dist != 0.0f) {
            const f32 raised = dy + (gun ? 2.5f : -2.5f);
            const f32 s = raised / dist;
            pitch = kzAngleFromRadians(std::asin(s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s));
            yaw = kzAngleFromRadians(std::atan2(-dz, dx));
        }
    }
    pitch = e->gunPitch + Clamp((s16)(pitch - e->gunPitch), -0x1800, 0x1800);
    yaw = d->ang[1] + Clamp((s16)(yaw - d->ang[1]), -0x800, 0x800);
    const KZS_VECTOR v = EnemyTurnPitchYaw({w->float148, 0.0f, 0.0f}, pitch, yaw);
    EnemyBulletCreate(task, 1, &muzzle, &v);
}

// True when the robot was destroyed this frame.
bool Defeat(TaskData1* d, EnemyWork* w, Task* task) {
    if (!EnemyCheckHit(d, w)) return false;
    KZS_OBJECT* model = g_models.Object(0);
    const EnemyPartList parts = EnemyPartsListed(
        {g_models.RootModel(2), g_models.RootModel(3), g_models.RootModel(4), g_models.RootModel(5)});
    const EnemyBreakUp b = {parts.parts, &E1000TexList, model, {0.17f, 0.17f, 0.17f}, {0.0f, -11.0f, 0.0f}};
    EnemyDestroyedBreakUp(task, d, w, E1000_DESTROYED, 200, &b);
    return true;
}

// The volley of the running shoot motion: both guns on the frame the motion passes 1.0.
void Volley(Task* task, TaskData1* d, EnemyWork* w, const E1000Work* e, s8 guard, s8 shoot) {
    if (d->timer <= Interval(w)) return;
    if (w->motion.cur == guard) w->motion.req = shoot;
    if (w->motion.cur != shoot) return;
    if (w->motion.frame >= 1.0f && w->motion.frame < 1.11f) {
        Shoot(1, task, d, w, e);
        Shoot(0, task, d, w, e);
        d->byte3++;
    }
    if (d->byte3 >= Shots(w)) {
        d->byte3 = 0;
        d->timer = 0;
    }
}

void Asleep(Task* task, TaskData1* d, EnemyWork* w) {
    ZoneFlag(d, w);
    if (!TimeStopMask) d->timer++;
    if (d->status & E1000_IN_ZONE) {
        w->motion.req = E1000_MOT_WAKE;
        d->action = E1000_AWAKE;
        d->timer = (s16)(Interval(w) - 60);
    }
    Defeat(d, w, task);
}

void Awake(Task* task, TaskData1* d, EnemyWork* w, E1000Work* e) {
    ZoneFlag(d, w);
    if (w->motion.cur == E1000_MOT_GUARD) Turn(task, d, w, e);
    GunAim(d, e);
    if (Defeat(d, w, task)) return;
    if (!TimeStopMask) d->timer++;
    if (d->index != 0 || Shots(w) == 0) return;
    if (!(d->status & E1000_IN_ZONE)) {
        d->timer = 0;
        d->byte3 = 0;
        w->motion.req = E1000_MOT_TO_REST;
        d->action = E1000_ASLEEP;
        return;
    }
    Volley(task, d, w, e, E1000_MOT_GUARD, E1000_MOT_SHOOT);
}

void Hover(Task* task, TaskData1* d, EnemyWork* w, E1000Work* e, bool firing) {
    LeashFlag(d, w);
    ZoneFlag(d, w);
    Turn(task, d, w, e);
    Fly(d, w);
    if (firing) GunAim(d, e);
    if (!TimeStopMask) Scroll(w) = (s16)(Scroll(w) - 0x22);
    if (Defeat(d, w, task)) return;
    if (!TimeStopMask) d->timer++;
    if (!firing) {
        if (d->status & E1000_IN_ZONE) {
            d->timer = 0;
            d->byte3 = 0;
            w->motion.req = E1000_MOT_FLY_GUARD;
            d->action = E1000_FIRING;
        }
        return;
    }
    if (Shots(w) == 0) return;
    if (!(d->status & E1000_IN_ZONE)) {
        d->timer = 0;
        d->byte3 = 0;
        d->action = E1000_PATROL;
        w->motion.req = E1000_MOT_FLY;
        return;
    }
    Volley(task, d, w, e, E1000_MOT_FLY_GUARD, E1000_MOT_FLY_SHOOT);
}

// Muzzles before the first draw, and while the tree has no barrels: the barrel points turned by
// the heading.
void MuzzlesAtRest(const TaskData1* d, E1000Work* e) {
    e->muzzle1 = {12.1f, 10.0f, -5.0f};
    e->muzzle0 = {12.1f, 10.0f, 5.0f};
    EnemyLocalToWorld(d, &e->muzzle1);
    EnemyLocalToWorld(d, &e->muzzle0);
}
} // namespace

KZS_TEXTURE_LIST E1000TexList = {g_texNames, 7};
Task* E1000TexHolder = nullptr;

void E1000Exec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == E1000_INIT) {
        E1000Init(d, task);
        return;
    }
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != E1000_DESTROYED && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    E1000Work* e = WorkOf(task);
    if (!w || !e) return;
    switch (d->action) {
    case E1000_ASLEEP:
        Asleep(task, d, w);
        break;
    case E1000_AWAKE:
        Awake(task, d, w, e);
        break;
    case E1000_PATROL:
    case E1000_FIRING:
        Hover(task, d, w, e, d->action == E1000_FIRING);
        break;
    case E1000_DESTROYED:
        d->action = E1000_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    EnemyFrameEnd(task, d, w, d->action != E1000_DESTROYED);
}

void E1000Init(TaskData1* d, Task* task) {
    if (!task->work16) {
        auto* e = static_cast<E1000Work*>(MemCallocG(1, sizeof(E1000Work), kFile, __LINE__));
        if (!e) return; // tried again next frame
        task->work16 = reinterpret_cast<TaskWork16*>(e);
    }
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    d->index = kzFloatToInt(d->scale.x) == 1 ? 1 : 0;
    if (!ColliAttach(task, &kShape, 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    ColliSetRadius(task, nullptr, 22.0f);
    Shots(w) = (u8)(d->ang[0] & 0xff);
    Interval(w) = EnemyIntervalFit((u16)d->ang[2], 60);
    w->float148 = SetParamFloat(d->scale.y); // the shot speed: a damaged one flew its shots to no place
    BulletTexturesLoad();
    d->scale.y = 1.0f;
    d->ang[0] = d->ang[2] = 0;
    w->turnStep = 0x800;
    EnemyReachParam(d); // the leash reads it every frame
    w->nearRangeSq = Zone(d) * Zone(d);
    w->vel.x = 1.0f;
    LightTexturesLoad();
    w->home = d->pos;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = g_models.Object(0);
    if (d->index == 1) {
        d->action = E1000_PATROL;
        w->floorOffset = -6.4f;
        w->motion.req = E1000_MOT_FLY;
        SeOnTaskLoop(task, 0x401c, -15);
    } else {
        d->action = E1000_ASLEEP;
        w->motion.req = E1000_MOT_REST;
    }
    MuzzlesAtRest(d, WorkOf(task));
    EnemyMotionStep(&w->motion);
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_ANIMAL;
    task->disp = E1000Draw;
    task->dest = NamieDestroy;
    JetTexturesLoad();
    EnemyTexLoad(&E1000TexHolder, "E_1000TEX", &E1000TexList);
}

void E1000RotorUvWrite(u16* strip, size_t words, s16 scroll) {
    static const u16 kUv[10][2] = {{0x1b1, 0xca}, {0x200, 0},   {0x19c, 0xe0}, {0x16a, 0x12}, {0x100, 0xff},
                                   {0x100, 0x13}, {0x64, 0xe0}, {0x96, 0x12},  {0x4f, 0xca},  {0, 0}};
    if (!strip || words < (size_t)E1000_ROTOR_STRIP_WORDS) return;
    for (s32 i = 0; i < 10; i++) {
        u16* rec = strip + 12 + i * 3; // byte 24 + 6 i: {index, u, v}
        rec[1] = kUv[i][0];
        rec[2] = (u16)(kUv[i][1] + scroll);
    }
}

s32 E1000NodeHook(KZS_OBJECT* node) {
    KZS_MATRIX* m = kzMatrixStack.current;
    if (!node || !m || !g_drawWork) return 0;
    if (node == g_nodes[NODE_ROTOR]) {
        g_rotorMatrix = *m;
    } else if (node == g_nodes[NODE_GUN1] || node == g_nodes[NODE_GUN0]) {
        kzRotateZ(m, -g_drawWork->gunPitch);
    } else if (node == g_nodes[NODE_BARREL1] || node == g_nodes[NODE_BARREL0]) {
        const KZS_VECTOR tip = {6.1f, 0.0f, 0.05f};
        KZS_VECTOR view, world;
        kzCalcPoint(m, &view, &tip, 0);
        kzCalcPoint(&g_inverse, &world, &view, 0);
        (node == g_nodes[NODE_BARREL1] ? g_drawWork->muzzle1 : g_drawWork->muzzle0) = world;
    }
    return 0;
}

void E1000Draw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    EnemyWork* w = EnemyWorkOf(task);
    E1000Work* e = task ? WorkOf(task) : nullptr;
    if (!d || !w || !e || !kzMatrixStack.current) return;
    StageLightSet(8);
    g_drawWork = e;
    kzInvertMatrix(kzMatrixStack.current, &g_inverse);
    const KzNodeHookFn before = kzNodeHook;
    kzSetNodeHook(E1000NodeHook);
    for (s32 i = 0; i < NODE_COUNT; i++)
        g_nodes[i] = EnemyTreeNode(w->motion.object, i);
    // A tree without its barrels (or none) leaves the muzzles at their resting points on the robot
    // as it is now, not where it was when last drawn with them.
    // Not drawn without its textures: the muzzles stay at rest the same way.
    const bool ready = EnemyTexReady(&E1000TexList);
    if (!ready || !g_nodes[NODE_BARREL1] || !g_nodes[NODE_BARREL0]) MuzzlesAtRest(d, e);
    if (KZS_OBJECT* rotor = EnemyTreeNode(w->motion.object, NODE_ROTOR)) rotor->evalFlags |= KZOBJ_HIDE;
    const bool flying = w->motion.cur >= E1000_MOT_FLY && w->motion.cur <= E1000_MOT_FLY_SHOOT;
    // The rotor disc's texture scrolls: its strip data rewritten within the module's list.
    KZS_CHUNK_MODEL* rotorDisc = flying ? g_models.RootModel(1) : nullptr;
    if (rotorDisc && rotorDisc->polygonChunks)
        E1000RotorUvWrite(static_cast<u16*>(rotorDisc->polygonChunks),
                          ConvertRoomFrom(rotorDisc->polygonChunks) / 2, Scroll(w));
    if (ready && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1] + 0x4000);
        kzSetTextureList(&E1000TexList);
        EnemyMotionDraw(&w->motion);
        kzPopMatrix();
    }
    KZS_CHUNK_MODEL* disc = ready && flying && g_nodes[NODE_ROTOR] ? g_models.RootModel(1) : nullptr;
    if (disc && kzPushMatrix()) {
        *kzMatrixStack.current = g_rotorMatrix;
        kzDrawModel(disc);
        kzPopMatrix();
    }
    kzSetNodeHook(before);
    g_drawWork = nullptr;
    for (const KZS_OBJECT*& n : g_nodes)
        n = nullptr;
    StageLightSet(StageLightObjIndex);
}
