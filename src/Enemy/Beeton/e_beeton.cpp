// E BEETON: initialisation from its SET record, the hidden wait, the flight in, the hover with
// its volleys, the way out, the hit with its points, the exhaust jets and the display.
#include "src/Enemy/Beeton/e_beeton.h"

#include <cmath>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
const char kFile[] = "e_beeton";

KZS_TEXTURE_NAME g_texNames[5] = {{"gora2", 0, nullptr},
                                  {"g_eye", 0, nullptr},
                                  {"uni1", 0, nullptr},
                                  {"saru_body", 0, nullptr},
                                  {"bee", 0, nullptr}};

// Motions: flying, stopping (also played backward to set off), hovering.
KZS_MOTION g_motionData[3] = {{nullptr, 20, 0, 0}, {nullptr, 10, 0, 0}, {nullptr, 20, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[3] = {"motion_enemy_beeton_fly", "motion_enemy_beeton_stop",
                                         "motion_enemy_beeton_hover"};
DataExportTable<3> g_motionKeys = {kMotionKeysNames, "E BEETON"};
const EnemyMotionEntry kMotions[4] = {
    {&g_motionData[0], EMOT_LOOP, 0, BEETON_MOT_FLY, 0, 0.125f, 0.8f},
    {&g_motionData[1], EMOT_ONCE_NEXT, 0, BEETON_MOT_HOVER, 0, 0.25f, 0.2f},
    {&g_motionData[2], EMOT_LOOP, 0, BEETON_MOT_HOVER, 0, 1.0f, 0.8f},
    {&g_motionData[1], EMOT_BACK_NEXT, 0, BEETON_MOT_FLY, 0, 1.0f, 0.2f},
};

// The model tree from the data module: the body with its gun as its child; the break-up throws
// both and the two wings.
DataExportCache g_model;
const char* const kPartNames[4] = {"object_enemy_beeton_part0", "object_enemy_beeton_part1",
                                   "object_enemy_beeton_part2", "object_enemy_beeton_part3"};
DataExportTable<4> g_parts = {kPartNames, "E BEETON"};
KZS_OBJECT* Model() {
    return EnemyModelTree(&g_model, "object_enemy_beeton", "E BEETON");
}

const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0x77, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f,
                            0, {0, 0, 0}};

const KZS_VECTOR kMuzzle = {4.0f, -13.4f, 0.0f};
const KZS_VECTOR kExhaust[2] = {{4.9f, -3.3f, -3.9f}, {-4.9f, -3.3f, -3.9f}};

// The display's hook state: the gunner being drawn and the inverse of the view it is drawn in.
BeetonWork* g_hookWork;
const KZS_OBJECT* g_hookRoot; // the drawn tree's root, whose place the exhausts follow
f32 g_hookSpeed;
KZS_MATRIX g_hookInverse;

BeetonWork* BeetonOf(const Task* task) {
    return task ? reinterpret_cast<BeetonWork*>(task->work16) : nullptr;
}

// EnemyWork use: the approach direction a, the shots a volley and the frames between volleys,
// the bullet speed and the hover phase.
KZS_ANGLE Direction(const EnemyWork* w) {
    return (KZS_ANGLE)w->word1;
}
constexpr EnemyOwnerField<&EnemyWork::byte71> Shots{};
constexpr EnemyOwnerField<&EnemyWork::short72> Interval{};

void Init(Task* task, TaskData1* d) {
    auto* b = static_cast<BeetonWork*>(MemCallocG(1, sizeof(BeetonWork), kFile, 0));
    if (!b) return;
    if (task->work16) MemFreeG(task->work16, kFile, 0);
    task->work16 = reinterpret_cast<TaskWork16*>(b);
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    if (!ColliAttach(task, &kSphere, 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    Shots(w) = (u8)(d->ang[0] & 0xff);
    Interval(w) = EnemyIntervalFit((u16)d->ang[2], 60);
    w->float148 = 5.0f;
    w->motion.object = Model();
    // The approach and the guard radius as numbers: a damaged approach put the gunner at no place
    // as it flew in, a damaged guard radius made a guard of no number.
    SetParamScaleRead(d, SET_X | SET_Y);
    w->leash = d->scale.y;
    BulletTexturesLoad();
    w->word1 = (s32)(KZS_ANGLE)(d->ang[1] & 0xff00);
    d->scale.y = 1.0f;
    d->ang[0] = d->ang[2] = 0;
    EnemyZoneOffset(d, w);
    const f32 zone = d->scale.z + 60.0f;
    w->nearRangeSq = zone * zone;
    w->turnStep = 2048;
    w->vel.x = 0.0f;
    w->home = d->pos;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.req = BEETON_MOT_FLY;
    d->action = BEETON_WAIT;
    EnemyMotionStep(&w->motion);
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_ANIMAL;
    task->disp = BeetonDraw;
    task->dest = NamieDestroy;
    JetTexturesLoad();
    if (!BeetonTexHolder) {
        EnemyTexLoad(&BeetonTexHolder, "E_BEETONTEX", &BeetonTexList);
        if (BeetonTexHolder) BeetonTexHolder->dest = BeetonTexRelease;
    }
}

void SetNear(TaskData1* d, s32 found) {
    if (found)
        d->status |= BEETON_NEAR;
    else
        d->status &= (u16)~BEETON_NEAR;
}

void Wait(TaskData1* d, EnemyWork* w) {
    SetNear(d, EnemyPlayerNearZone(w));
    if (!TimeStopMask) d->timer++;
    if (!(d->status & BEETON_NEAR)) return;
    d->action = BEETON_FLY_IN;
    d->timer = 0;
    const f32 guard = w->leash + 60.0f;
    w->nearRangeSq = guard * guard;
    const f32 a = kzAngleToRadians(Direction(w)), far = d->scale.x;
    d->pos.x -= std::cos(a) * far;
    d->pos.z += std::sin(a) * far;
    w->vel.x = 0.0f;
    w->accel.x = 0.1f;
}

void FlyMove(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    w->vel.x += w->accel.x;
    if (w->vel.x > 2.0f) w->vel.x = 2.0f;
    w->vel.z += w->accel.z;
    const f32 a = kzAngleToRadians(Direction(w));
    d->pos.x += std::cos(a) * w->vel.x;
    d->pos.z -= std::sin(a) * w->vel.x;
    d->pos.y -= std::sin(kzAngleToRadians(w->word452)) * d->scale.y;
    w->word452 += 0x300;
    d->pos.y += std::sin(kzAngleToRadians(w->word452)) * d->scale.y;
}

void Defeat(Task* task, TaskData1* d, EnemyWork* w) {
    if (!EnemyCheckHit(d, w)) return;
    KZS_OBJECT* model = Model();
    const EnemyPartList parts = EnemyPartsListed(
        {g_parts.RootModel(0), g_parts.RootModel(1), g_parts.RootModel(2), g_parts.RootModel(3)});
    const EnemyBreakUp breakUp = {
        parts.parts, &BeetonTexList, model, {0.17f, 0.17f, 0.17f}, {0.0f, 0.0f, 0.0f}};
    EnemyDestroyedBreakUp(task, d, w, BEETON_DESTROYED, 100, &breakUp);
}

void FlyIn(Task* task, TaskData1* d, EnemyWork* w) {
    if (!TimeStopMask) {
        d->timer++;
        FlyMove(d, w);
        const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
        // At its post within a step of it, or once it has come level with it or passed it along
        // its direction: one that set off at the post or beyond it (an approach of 0 or below)
        // would otherwise fly on for ever, never within a step of it and never culled.
        const f32 a = kzAngleToRadians(Direction(w));
        const bool reached = dx * std::cos(a) - dz * std::sin(a) >= 0.0f;
        if (reached || std::sqrt(dx * dx + dy * dy + dz * dz) < EnemyVecLength(&w->vel)) {
            d->pos = w->home;
            w->motion.req = BEETON_MOT_STOP;
            d->action = BEETON_HOVER;
            d->timer = (s16)(Interval(w) - 60);
            w->vel.x = w->accel.x = 0.0f;
        }
    }
    Defeat(task, d, w);
}

void Shoot(Task* task, TaskData1* d, EnemyWork* w) {
    KZS_VECTOR muzzle = kMuzzle;
    EnemyLocalToWorld(d, &muzzle);
    const KZS_VECTOR v = BeetonShotDir(d, &muzzle, w->float148);
    EnemyBulletCreate(task, 1, &muzzle, &v);
}

void Hover(Task* task, TaskData1* d, EnemyWork* w) {
    SetNear(d, EnemyPlayerNearHome(w));
    if ((d->status & BEETON_NEAR) && !TimeStopMask) {
        const s32 p = NearestPlayer(&d->pos);
        if (p == 0 || p == 1) EnemyTurnToPlayer(d, p, w);
    }
    FlyMove(d, w);
    Defeat(task, d, w);
    if (d->action == BEETON_DESTROYED) return;
    if (!TimeStopMask) d->timer++;
    if (!(d->status & BEETON_NEAR)) {
        d->timer = 0;
        w->motion.req = BEETON_MOT_SET_OFF;
        d->action = BEETON_LEAVE;
        w->vel.x = 0.0f;
        w->accel.x = 0.1f;
        return;
    }
    if (Shots(w) == 0 || d->timer <= Interval(w) || w->motion.cur != BEETON_MOT_HOVER) return;
    // The countdown to the next shot of a volley runs in the index byte.
    if ((s8)d->index < 0) {
        Shoot(task, d, w);
        d->byte3++;
        d->index = 40;
    } else {
        d->index--;
    }
    if (d->byte3 >= Shots(w)) {
        d->byte3 = 0;
        d->timer = 0;
    }
}

void Leave(Task* task, TaskData1* d, EnemyWork* w) {
    if (!TimeStopMask) {
        d->timer++;
        d->ang[1] = AngleApproach(d->ang[1], Direction(w), 0x800);
        if (AngleDistance(d->ang[1], Direction(w)) < 0x800) FlyMove(d, w);
    }
    Defeat(task, d, w);
}

// Two jets of kind 2 from the exhausts, once the display has found them.
void Jets(const Task* task) {
    const BeetonWork* b = BeetonOf(task);
    if (!b || !b->stored) return;
    for (s32 i = 0; i < 2; i++)
        EnemyJetCreate(nullptr, &b->exhaust[i], 2, &b->exhaustDir[i]);
}

s32 NodeHook(KZS_OBJECT* node) {
    if (!g_hookWork || node != g_hookRoot || !kzMatrixStack.current) return 0;
    const KZS_VECTOR dir = {g_hookSpeed * 0.5f - 0.4f, 0.0f, 0.0f};
    for (s32 i = 0; i < 2; i++) {
        KZS_VECTOR view, world;
        kzCalcPoint(kzMatrixStack.current, &view, &kExhaust[i], 0);
        kzCalcPoint(&g_hookInverse, &world, &view, 0);
        g_hookWork->exhaust[i] = world;
        kzCalcPoint(kzMatrixStack.current, &view, &dir, 1);
        kzCalcPoint(&g_hookInverse, &world, &view, 1);
        g_hookWork->exhaustDir[i] = world;
    }
    g_hookWork->stored = 1;
    return 0;
}
} // namespace

KZS_TEXTURE_LIST BeetonTexList = {g_texNames, 5};
Task* BeetonTexHolder = nullptr;

void BeetonExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A flier on its way in is never culled.
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != BEETON_INIT && d->action != BEETON_FLY_IN && d->action != BEETON_DESTROYED &&
        SetObjectCullFarSet(task))
        return;
    EnemyWork* w = EnemyWorkOf(task);
    if (!TimeStopMask && d->action >= BEETON_FLY_IN && d->action <= BEETON_LEAVE) Jets(task);
    switch (d->action) {
    case BEETON_INIT:
        Init(task, d);
        return;
    case BEETON_WAIT:
        Wait(d, w);
        break;
    case BEETON_FLY_IN:
        FlyIn(task, d, w);
        break;
    case BEETON_HOVER:
        Hover(task, d, w);
        break;
    case BEETON_LEAVE:
        Leave(task, d, w);
        break;
    case BEETON_DESTROYED:
        d->action = BEETON_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    EnemyFrameEnd(task, d, w, d->action != BEETON_WAIT && d->action != BEETON_DESTROYED);
}

KZS_VECTOR BeetonShotDir(const TaskData1* d, const KZS_VECTOR* muzzle, f32 speed) {
    KZS_ANGLE pitch = 0, yaw = d->ang[1];
    if (!EnemyAimAnglesAtPlayer(muzzle, &pitch, &yaw)) {
        // A player at the muzzle itself: steeply down along the heading.
        pitch = (KZS_ANGLE)(s16)0xd000;
        yaw = d->ang[1];
    }
    // Downward only.
    const s16 p = (s16)pitch;
    if (p < -0x4000 || p > 0) pitch = p + 0x2000 < 0 ? -0x4000 : 0;
    const s32 off = AngleDiff(yaw, d->ang[1]);
    if (off > 0x800) yaw = d->ang[1] + 0x800;
    if (off < -0x800) yaw = d->ang[1] - 0x800;
    return EnemyTurnPitchYaw({speed, 0.0f, 0.0f}, pitch, yaw);
}

void BeetonDraw(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || d->action == BEETON_WAIT) return;
    if (!kzMatrixStack.current || !kzInvertMatrix(kzMatrixStack.current, &g_hookInverse)) return;
    g_hookWork = BeetonOf(task);
    g_hookRoot = w->motion.object;
    g_hookSpeed = w->vel.x;
    const KzNodeHookFn saved = kzNodeHook;
    kzSetNodeHook(NodeHook);
    EnemyMotionDrawAt(&d->pos, d->ang[1], 0, &w->motion, &BeetonTexList);
    kzSetNodeHook(saved);
    g_hookWork = nullptr;
    g_hookRoot = nullptr;
}

void BeetonTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
