// Path robot E PATH: sleeps unseen until a player nears its trigger point, then flies one of the
// built-in paths, banking with it, shooting or bombing inside its attack stretch, and at the end
// flies on straight or slows down and hovers, attacking without end. Also the full-frame point
// and vector helpers of the fliers.
#include "src/Enemy/Path/e_path.h"

#include <cmath>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/datalib.h"
#include "src/task.h"

namespace {
// Each robot is driven by EPathExec, which switches on the action byte. Init allocates the enemy
// and path records and picks collision, motion, model and textures by type. Waiting only tests the
// trigger, flight moves the robot through the shared path step, and hover holds it at the path
// end. In flight and hover the order is move, damage check, effects, then attack, so a robot
// destroyed this frame no longer fires. Distance flown, attack stretch and reload live in
// EnemyWork, the path and its placed state in the record behind work16.
const char kFile[] = "e_path";

KZS_TEXTURE_NAME g_kumiNames[4];
KZS_TEXTURE_NAME g_kyokoNames[4];

// Motions: small gun robot hover and fire, bomber, large robot, large robot flying tail first.
KZS_MOTION g_motionData[5] = {
    {nullptr, 30, 0, 0}, {nullptr, 10, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}, {nullptr, 30, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[5] = {"motion_enemy_path_gun", "motion_enemy_path_gun_fire",
                                         "motion_enemy_path_bomber", "motion_enemy_path_big",
                                         "motion_enemy_path_big_back"};
DataExportTable<5> g_motionKeys = {kMotionKeysNames, "E PATH"};
// Entry order is fixed by MOT_GUN, MOT_FIRE and kMotionOf. The looping entries carry their own
// index as fourth value, while the one-shot fire entry carries 0, the gun hover.
const EnemyMotionEntry kMotions[5] = {
    {&g_motionData[0], EMOT_LOOP, 0, 0, 0, 1.0f, 0.5f},
    {&g_motionData[1], EMOT_ONCE_NEXT, 0, 0, 0, 1.0f, 0.2f},
    {&g_motionData[2], EMOT_LOOP, 0, 2, 0, 1.0f, 0.5f},
    {&g_motionData[3], EMOT_LOOP, 0, 3, 0, 1.0f, 0.5f},
    {&g_motionData[4], EMOT_LOOP, 0, 4, 0, 1.0f, 0.5f},
};
enum : s8 { MOT_GUN = 0, MOT_FIRE = 1 };
// Indexed by robot type. Motion 1 is left out because it is requested only by Attack.
const s8 kMotionOf[4] = {0, 2, 3, 4};

// Models from the data module: small gun robot, small bomber, large robot; each one body tree
// and, for the break-up, its body and a gun or bomb bay part.
const char* const kModelNames[9] = {
    "object_enemy_path_gun",      "object_enemy_path_bomber",      "object_enemy_path_big",
    "object_enemy_path_gun_part", "object_enemy_path_bomber_part", "object_enemy_path_big_part",
    "object_enemy_path_gun_body", "object_enemy_path_bomber_body", "object_enemy_path_big_body"};
// Three groups of three in the same small, bomber, large order: 0-2 whole trees, 3-5 parts, 6-8
// bodies. DamageCheck relies on this spacing.
DataExportTable<9> g_models = {kModelNames, "E PATH"};
// Both large types share model 2; they differ in motion, facing and jets.
const s32 kModelOf[4] = {0, 1, 2, 2};

constexpr u32 kBox = 4; // the large body's two fins
const ColliShape kSmallBody[1] = {
    {0, COLLI_FORM_CYLINDER, 0x07, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, {0, 0, 0}}};
// The spheres and fins are pairs mirrored in z. 57344 is 65536 - 8192, so the two fins tilt by the
// same angle in opposite directions.
const ColliShape kLargeBody[5] = {
    {0, COLLI_FORM_CYLINDER, 0x07, 0x21, 0x400, {0.0f, 13.0f, 0.0f}, 10.0f, 14.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x07, 0x21, 0x400, {-6.0f, 12.0f, 13.0f}, 9.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x07, 0x21, 0x400, {-6.0f, 12.0f, -13.0f}, 9.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, kBox, 0x07, 0x21, 0x400, {-15.0f, 23.0f, 19.0f}, 12.0f, 2.0f, 7.0f, 0, {0, 0, 8192}},
    {0, kBox, 0x07, 0x21, 0x400, {-15.0f, 23.0f, -19.0f}, 12.0f, 2.0f, 7.0f, 0, {0, 0, 57344}},
};

bool Small(const TaskData1* d) {
    return d->index == EPATH_GUN || d->index == EPATH_BOMBER;
}

KZS_TEXTURE_LIST* TexOf(const TaskData1* d) {
    return Small(d) ? &EPathKumiTexList : &EPathKyokoTexList;
}

PathCtrlWork* PathOf(Task* task) {
    return reinterpret_cast<PathCtrlWork*>(task->work16);
}

// The point is taken by value, so callers can pass entries of constant tables.
KZS_VECTOR Local(const TaskData1* d, KZS_VECTOR v) {
    EnemyLocalToWorldFull(d, &v);
    return v;
}

void Move(TaskData1* d, EnemyWork* w, Task* task) {
    // Values in order: speed, facing, bob, upright, spare. Only the bomber is kept upright, and no
    // type bobs in flight, so the bob phase first advances in the hover.
    const EPathStepKind kind = {Small(d) ? 2.5f : 5.0f,
                                d->index == EPATH_GUN        ? EPATH_FACE_PLAYER
                                : d->index == EPATH_BIG_BACK ? EPATH_FACE_BACK
                                                             : EPATH_FACE_FLIGHT,
                                0, d->index == EPATH_BOMBER, 0};
    EPathStep(d, w, PathOf(task), &kind);
}

// True when the robot was destroyed this frame.
bool DamageCheck(TaskData1* d, EnemyWork* w, Task* task) {
    if (!EnemyCheckHit(d, w)) return false;
    const s32 m = kModelOf[d->index];
    // Body first, then the part: type 3 has m = 2 and so uses models 8 and 5.
    const EnemyPartList parts = EnemyPartsListed({g_models.RootModel(6 + m), g_models.RootModel(3 + m)});
    const EnemyBreakUp b = {parts.parts, TexOf(d), nullptr, {}, {}, false};
    EnemyDestroyedBreakUp(task, d, w, EPATH_DESTROYED, 500, &b);
    return true;
}

void Jets(const TaskData1* d, const EnemyWork* w) {
    if (TimeStopMask || Small(d)) return;
    const f32 speed = EnemyVecLength(&w->vel);
    // The jet moves along the flight 1.8 slower than the robot: at speed 5 that is 3.2 on local x
    // for the forward flier and -3.2 for the tail-first one, whose flight direction is local -x.
    KZS_VECTOR dir = {d->index == EPATH_BIG ? speed - 1.8f : 1.8f - speed, 0.0f, 0.0f};
    EnemyLocalVectorToWorldFull(&dir, d);
    // The nozzles sit at the trailing end, which is +x when flying tail first.
    const f32 x = d->index == EPATH_BIG ? -18.6f : 16.6f;
    for (const f32 z : {13.5f, -13.5f}) {
        const KZS_VECTOR at = Local(d, {x, 13.2f, z});
        EnemyJetCreate(nullptr, &at, 0, &dir);
    }
}

void Lights(const TaskData1* d, Task* task) {
    // Bit 0x10 gives 16 counts dark, then 16 lit. The timer stands still in a time stop, so the
    // blink holds its phase.
    if (!(d->timer & 0x10)) return;
    static const KZS_VECTOR kSmall[2] = {{-3.0f, 1.9f, 17.8f}, {-3.0f, 1.9f, -17.8f}};
    static const KZS_VECTOR kLarge[3] = {
        {-19.8f, 23.1f, 34.0f}, {-19.8f, 23.1f, -34.0f}, {-24.8f, 23.1f, 0.0f}};
    const KZS_VECTOR* pts = Small(d) ? kSmall : kLarge;
    for (s32 i = 0, n = Small(d) ? 2 : 3; i < n; i++) {
        const KZS_VECTOR at = Local(d, pts[i]);
        EnemyLightCreate(task, &at, 0);
    }
}

void FireBullet(Task* task, const TaskData1* d) {
    const bool small = Small(d);
    const KZS_VECTOR muzzle =
        Local(d, small ? KZS_VECTOR{7.5f, -9.2f, 0.0f} : KZS_VECTOR{15.6f, 11.5f, 0.0f});
    KZS_VECTOR v = {small ? 3.2f : 5.5f, 0.0f, 0.0f};
    EnemyAimAtPlayer(&muzzle, d, &v);
    EnemyBulletCreate(task, (d->byte3 & EPATH_FLAG_NO_LAND) ? 0 : 1, &muzzle, &v);
}

void Attack(Task* task, TaskData1* d, EnemyWork* w) {
    // A reference into the work record, so the countdown is kept between frames. A value of n
    // skips the next n calls: a bomber with base 0 drops on every 31st.
    s16& reload = EPathReload(w);
    if (reload > 0) {
        reload--;
        return;
    }
    const s16 base = w->timer;
    switch (d->index) {
    case EPATH_GUN:
        // The shot waits until the fire motion is really current; this call only requests it.
        if (w->motion.cur != MOT_FIRE) {
            w->motion.req = MOT_FIRE;
            return;
        }
        // The window is 0.2 wide, like the last value of the fire entry. Setting the reload at
        // once keeps a second shot out of the same window.
        if (w->motion.frame >= 1.0f && w->motion.frame < 1.2f) {
            FireBullet(task, d);
            reload = (s16)(base + 6);
        }
        break;
    case EPATH_BOMBER: {
        const KZS_VECTOR at = Local(d, {-1.2f, -8.1f, 0.0f});
        EnemyBombCreate(task, &at, 1, 1);
        reload = (s16)(base + 30);
        break;
    }
    // Both large types fire without waiting for a motion.
    default:
        FireBullet(task, d);
        reload = (s16)(base + 15);
        break;
    }
}

// Damage check, timer, jets and lights; false when the robot was destroyed.
bool Live(Task* task, TaskData1* d, EnemyWork* w) {
    if (DamageCheck(d, w, task)) return false;
    // Damage above is still checked during a time stop; only the timer halts.
    if (!TimeStopMask) d->timer++;
    Jets(d, w);
    Lights(d, task);
    return true;
}
} // namespace

KZS_TEXTURE_LIST EPathKumiTexList = {g_kumiNames, 4};
KZS_TEXTURE_LIST EPathKyokoTexList = {g_kyokoNames, 4};
Task* EPathKumiTexHolder = nullptr;
Task* EPathKyokoTexHolder = nullptr;

void EnemyLocalVectorToWorldFull(KZS_VECTOR* vector, const TaskData1* data1) {
    if (!vector || !data1) return;
    VectorRotateByObject(vector, data1);
}

// The turn must come before the position is added, or the position itself would be swung around
// the world origin.
void EnemyLocalToWorldFull(const TaskData1* data1, KZS_VECTOR* point) {
    if (!point || !data1) return;
    VectorRotateByObject(point, data1);
    point->x += data1->pos.x;
    point->y += data1->pos.y;
    point->z += data1->pos.z;
}

void EPathExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // A robot on its path is exempt from distance culling, and one in init has nothing set up yet.
    // Waiting, straight flight and hover can all be culled.
    if (d->action != EPATH_INIT && d->action != EPATH_FLY && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    if (d->action != EPATH_INIT && (!w || !PathOf(task))) return;
    switch (d->action) {
    case EPATH_INIT:
        EPathInit(task, d);
        return;
    case EPATH_WAIT:
        // The triggering frame already places the robot on its path, but damage and attacks start
        // with the next exec.
        if (EPathTrigger(task, d, w)) Move(d, w, task);
        return;
    case EPATH_FLY:
    case EPATH_STRAIGHT: {
        Move(d, w, task);
        if (!Live(task, d, w)) break;
        const f32 flown = EPathFlown(w);
        // Here accel holds two path distances, not an acceleration. The distance flown stops
        // growing once the robot leaves the path, so a stretch reaching past that point keeps it
        // attacking in straight flight. On path 6, left at 1000, an end at point 3 (1200) does
        // this.
        if (w->accel.x <= flown && flown <= w->accel.y) Attack(task, d, w);
        break;
    }
    case EPATH_HOVER:
        EPathHover(d, w);
        if (Live(task, d, w)) Attack(task, d, w);
        break;
    // Reached the frame after destruction, since EPATH_DESTROYED has no case of its own.
    default:
        EPathRetire(task, d);
        return;
    }
    EnemyFrameEnd(task, d, w, d->action != EPATH_DESTROYED);
}

void EPathRetire(Task* task, TaskData1* d) {
    if (d->action == EPATH_DESTROYED) d->action = EPATH_GONE;
    SetObjectRetireNoRespawn(task);
}

void EPathInit(Task* task, TaskData1* d) {
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return;
    // Must be read before EPathWorkNew, which clears this angle. For example 0x3042 gives type 2,
    // flag byte 0x04 and path 3. Types 4-15 become the gun robot.
    s32 type = d->ang[0] & 0xf;
    if (type > EPATH_BIG_BACK) type = EPATH_GUN;
    d->index = (u8)type;
    if (!EPathWorkNew(task, d, w, kFile, __LINE__)) return;
    const bool small = Small(d);
    if (!(small ? ColliAttach(task, kSmallBody, 1, 3) : ColliAttach(task, kLargeBody, 5, 3))) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    // Extra reload frames from the fraction of parameter 3: 2.25 gives 25. Read after
    // EPathWorkNew, which has replaced NaN or infinite parameters by 0.
    w->timer = (s16)kzFloatToInt(std::fabs(d->scale.z - std::trunc(d->scale.z)) * 100.0f);
    w->turnStep = 1024;
    d->action = EPATH_WAIT;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = g_models.Object(kModelOf[type]);
    w->motion.req = kMotionOf[type];
    if (small)
        EnemyTexLoad(&EPathKumiTexHolder, "E_PATHKUMITEX", &EPathKumiTexList);
    else
        EnemyTexLoad(&EPathKyokoTexHolder, "E_PATHKYOKOTEX", &EPathKyokoTexList);
    JetTexturesLoad();
    LightTexturesLoad();
    if (type == EPATH_BOMBER)
        BombTexturesLoad();
    else
        BulletTexturesLoad();
    // Needs the table, keys, object and requested motion set above.
    EnemyMotionStep(&w->motion);
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    task->disp = EPathDraw;
    task->dest = EnemyTaskDestructor;
}

void EPathDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    // A waiting robot passes no motion, so it stays unseen until triggered.
    EnemyMotionDrawTurned(d, d->action != EPATH_WAIT ? &w->motion : nullptr, TexOf(d));
}
