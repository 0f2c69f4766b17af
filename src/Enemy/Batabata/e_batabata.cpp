// E BATABATA: initialisation from its SET record, the hidden wait, the dive and climb along the
// arc, the hit with its points, and the display.
#include "src/Enemy/Batabata/e_batabata.h"

#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_texNames[4] = {
    {"gora2", 0, nullptr}, {"bee", 0, nullptr}, {"bata1", 0, nullptr}, {"tt_eye", 0, nullptr}};

// One wing motion serves both entries.
KZS_MOTION g_wings = {nullptr, 20, 0, 0};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[1] = {"motion_enemy_batabata_wings"};
DataExportTable<1> g_motionKeys = {kMotionKeysNames, "E BATABATA"};
const EnemyMotionEntry kMotions[2] = {
    {&g_wings, EMOT_ONCE_HOLD, 0, BATA_MOT_SLOW, 0, 1.0f, 0.3f},
    {&g_wings, EMOT_LOOP, 0, BATA_MOT_FAST, 0, 1.0f, 0.6f},
};

// The model tree from the data module: the body with its two wings; the break-up throws all
// three.
DataExportCache g_model;
const char* const kPartNames[3] = {"object_enemy_batabata_part0", "object_enemy_batabata_part1",
                                   "object_enemy_batabata_part2"};
DataExportTable<3> g_parts = {kPartNames, "E BATABATA"};
KZS_OBJECT* Model() {
    return EnemyModelTree(&g_model, "object_enemy_batabata", "E BATABATA");
}

const ColliShape kSphere = {0, COLLI_FORM_SPHERE, 0x77, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f,
                            0, {0, 0, 0}};

// EnemyWork use: the arc coordinate s, the swoop direction a, the pitch and the waiting interval.
constexpr EnemyOwnerField<&EnemyWork::float148> Arc{};
KZS_ANGLE Direction(const EnemyWork* w) {
    return (KZS_ANGLE)w->word1;
}
constexpr EnemyOwnerField<&EnemyWork::short72> Interval{};

f32 HalfLength(const TaskData1* d) {
    return d->scale.x;
}
f32 Height(const TaskData1* d) {
    return d->scale.y;
}

void Init(Task* task, TaskData1* d) {
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    if (!ColliAttach(task, &kSphere, 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    w->motion.object = Model();
    // The arc's half-length and height as numbers: a damaged one (no number, infinite) put the
    // flier at no place as it swooped, where it dived on for ever; 0 keeps it hidden or level.
    SetParamScaleRead(d, SET_X | SET_Y);
    // A half-length below 0 would start the swoop past the arc's end and carry the flier away
    // from home for ever (a diving flier is never culled): the arc is as long as its size.
    if (HalfLength(d) < 0.0f) {
        GameLogWarn("E BATABATA at (%.1f, %.1f, %.1f): arc half-length %g below 0; its size is used",
                    (double)d->pos.x, (double)d->pos.y, (double)d->pos.z, (double)HalfLength(d));
        d->scale.x = -d->scale.x;
    }
    Arc(w) = -HalfLength(d);
    w->word1 = (s32)(KZS_ANGLE)((d->ang[1] & 0xff00) + d->ang[2]);
    d->ang[0] = 0;
    EnemyZoneOffset(d, w);
    const f32 zone = d->scale.z + 60.0f;
    w->nearRangeSq = zone * zone;
    w->vel.x = 0.0f;
    w->home = d->pos;
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(&g_wings, &g_motionKeys);
    w->motion.req = BATA_MOT_SLOW;
    d->action = BATA_WAIT;
    EnemyMotionStep(&w->motion);
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_ANIMAL;
    task->disp = BatabataDraw;
    task->dest = EnemyTaskDestructor;
    if (HalfLength(d) == 0.0f)
        GameLogWarn("E BATABATA at (%.1f, %.1f, %.1f): arc half-length 0; the flier stays hidden",
                    (double)d->pos.x, (double)d->pos.y, (double)d->pos.z);
    if (!BatabataTexHolder) {
        EnemyTexLoad(&BatabataTexHolder, "E_BATATEX", &BatabataTexList);
        if (BatabataTexHolder) BatabataTexHolder->dest = BatabataTexRelease;
    }
}

void Wait(TaskData1* d, EnemyWork* w) {
    if (EnemyPlayerNearZone(w))
        d->status |= BATA_IN_ZONE;
    else
        d->status &= (u16)~BATA_IN_ZONE;
    if (!TimeStopMask && d->timer < Interval(w)) d->timer++;
    // Without an arc (half-length 0) there is nothing to fly along: the flier keeps waiting.
    if (HalfLength(d) == 0.0f) return;
    if (d->timer < Interval(w) || !(d->status & BATA_IN_ZONE)) return;
    d->action = BATA_DIVE;
    d->timer = 0;
    const f32 r = HalfLength(d);
    Arc(w) = -r;
    const f32 a = kzAngleToRadians(Direction(w));
    d->pos = {w->home.x - std::cos(a) * r, w->home.y + Height(d), w->home.z + std::sin(a) * r};
}

void SwoopMove(TaskData1* d, EnemyWork* w) {
    Arc(w) += 2.0f;
    const f32 s = Arc(w);
    const f32 k = s / std::fabs(HalfLength(d));
    const f32 a = kzAngleToRadians(Direction(w));
    d->pos = {w->home.x + std::cos(a) * s, w->home.y + Height(d) * k * k, w->home.z - std::sin(a) * s};
    // Held between straight down and straight up: an arc too short for its height never passes
    // within 30 of home, so the flier dives on past the arc's end and k grows without bound (the
    // pitch would leave the integer range).
    const f32 pitch = 16384.0f * k * std::fabs(k);
    w->word2 = (u32)(s32)(pitch > 16384.0f ? 16384.0f : pitch > -16384.0f ? pitch : -16384.0f);
}

void Defeat(Task* task, TaskData1* d, EnemyWork* w) {
    if (!EnemyCheckHit(d, w)) return;
    KZS_OBJECT* model = Model();
    const EnemyPartList parts =
        EnemyPartsListed({g_parts.RootModel(0), g_parts.RootModel(1), g_parts.RootModel(2)});
    const EnemyBreakUp breakUp = {
        parts.parts, &BatabataTexList, model, {0.17f, 0.17f, 0.17f}, {0.0f, 0.0f, 0.0f}};
    EnemyDestroyedBreakUp(task, d, w, BATA_DESTROYED, 100, &breakUp);
}

void Dive(Task* task, TaskData1* d, EnemyWork* w) {
    if (!TimeStopMask) {
        d->timer++;
        SwoopMove(d, w);
        const f32 dx = d->pos.x - w->home.x, dy = d->pos.y - w->home.y, dz = d->pos.z - w->home.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 30.0f) {
            w->motion.req = BATA_MOT_FAST;
            d->action = BATA_CLIMB;
            d->timer = 0;
        }
    }
    Defeat(task, d, w);
}

void Climb(Task* task, TaskData1* d, EnemyWork* w) {
    if (!TimeStopMask) {
        d->timer++;
        SwoopMove(d, w);
        if (Arc(w) > HalfLength(d)) {
            d->action = BATA_WAIT;
            w->motion.req = BATA_MOT_SLOW;
            Interval(w) = BATA_INTERVAL;
            d->timer = 0;
        }
    }
    Defeat(task, d, w);
}
} // namespace

KZS_TEXTURE_LIST BatabataTexList = {g_texNames, 4};
Task* BatabataTexHolder = nullptr;

void BatabataExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A diving flier is never culled, nor one defeated last frame (it retires for good below).
    if (d->action != BATA_INIT && d->action != BATA_DIVE && d->action != BATA_DESTROYED &&
        SetObjectCullFarSet(task))
        return;
    EnemyWork* w = EnemyWorkOf(task);
    switch (d->action) {
    case BATA_INIT:
        Init(task, d);
        return;
    case BATA_WAIT:
        Wait(d, w);
        break;
    case BATA_DIVE:
        Dive(task, d, w);
        break;
    case BATA_CLIMB:
        Climb(task, d, w);
        break;
    case BATA_DESTROYED:
        d->action = BATA_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    EnemyFrameEnd(task, d, w, d->action != BATA_WAIT && d->action != BATA_DESTROYED);
}

void BatabataDraw(Task* task) {
    TaskData1* d = task->data1;
    EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w || d->action == BATA_WAIT) return;
    EnemyMotionDrawAt(&d->pos, Direction(w), (KZS_ANGLE)w->word2, &w->motion, &BatabataTexList);
}

void BatabataTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
