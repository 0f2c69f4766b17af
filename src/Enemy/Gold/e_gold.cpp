// E GOLD: creation, hidden, appear and vanish (shared with the hidden hovering robot), the timed
// hover with its damage check, and the display.
#include "src/Enemy/Gold/e_gold.h"

#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Namie/e_namie.h"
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
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/datalib.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_texNames[4];

// The keys start null; init fills them from the data module before the first motion step.
KZS_MOTION g_hover = {nullptr, 30, 0, 0};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[1] = {"motion_enemy_gold_hover"};
DataExportTable<1> g_motionKeys = {kMotionKeysNames, "E GOLD"};
const EnemyMotionEntry kMotions[1] = {{&g_hover, EMOT_LOOP, 0, 0, 0, 1.0f, 0.08f}};

// The golden model tree and its break-up parts (body and part) from the data module.
const char* const kModelNames[3] = {"object_enemy_gold", "object_enemy_gold_body", "object_enemy_gold_part"};
DataExportTable<3> g_models = {kModelNames, "E GOLD"};

const ColliShape kShape = {
    0, COLLI_FORM_CYLINDER, 0x07, 0x21, 0x8400, {0.0f, 0.0f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, {0, 0, 0}};

constexpr EnemyOwnerField<&EnemyWork::short72> Lifetime{};

// Refreshed on every hovering frame; the bit decides both the turn toward a player and the light
// the exec creates.
void Seen(TaskData1* d, const EnemyWork* w) {
    if (EnemyFindPlayer(w, d))
        d->status |= GOLD_SEEN;
    else
        d->status &= (u16)~GOLD_SEEN;
}

// The hit check comes before the timer, so a robot struck on its last hovering frame is destroyed
// instead of starting to vanish.
void Hover(Task* task, TaskData1* d, EnemyWork* w) {
    Seen(d, w);
    if ((d->status & GOLD_SEEN) && !TimeStopMask) {
        const s32 p = NearestPlayer(&d->pos);
        // Keeps the table index in range and skips a player who has no record.
        if ((p == 0 || p == 1) && PlayerData1Tbl[p]) EnemyTurnToPlayer(d, p, w);
    }
    EKumiBobOwn(d, w);
    if (EnemyCheckHit(d, w)) {
        KZS_OBJECT* model = g_models.Object(0);
        const EnemyPartList parts = EnemyPartsListed({g_models.RootModel(1), g_models.RootModel(2)});
        const EnemyBreakUp b = {parts.parts, &GoldTexList, model, {0.15f, 0.15f, 0.15f}, {0.0f, 0.0f, 0.0f}};
        EnemyDestroyedBreakUp(task, d, w, GOLD_DONE, 1000, &b);
        return;
    }
    if (!TimeStopMask) d->timer++;
    // The test is strict: with a lifetime of 300 the robot starts to vanish when the timer reads
    // 301. Dropping the seen bit stops the light while it spins out.
    if (d->timer > Lifetime(w)) {
        d->status &= (u16)~GOLD_SEEN;
        d->action = GOLD_VANISH;
        d->timer = 0;
    }
}
} // namespace

KZS_TEXTURE_LIST GoldTexList = {g_texNames, 4};
Task* GoldTexHolder = nullptr;

void EGoldExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // A robot destroyed or vanished last frame retires for good below, whatever its distance.
    if (d->action != GOLD_INIT && d->action != GOLD_DONE && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    if (d->action != GOLD_INIT && !w) return;
    switch (d->action) {
    case GOLD_INIT:
        EGoldInit(d, task);
        return;
    case GOLD_HOVER:
        Hover(task, d, w);
        break;
    // A hidden robot still runs the shared steps after the switch, so its saved position and
    // motion stay current while it waits.
    case GOLD_HIDDEN:
        if (EnemyFindPlayer(w, d)) {
            d->action = GOLD_APPEAR;
            EKumiAppearStart(d, w);
            d->status &= (u16)~GOLD_SEEN;
        }
        break;
    case GOLD_APPEAR:
        EKumiAppear(d, w, task);
        break;
    case GOLD_VANISH:
        EKumiVanish(d, w, task, GOLD_DONE);
        // Drawing stops in the frame the vanish ends; the task itself lives until the next frame,
        // when the done case retires it.
        if (d->action == GOLD_DONE) task->disp = nullptr;
        break;
    case GOLD_DONE:
        d->action = GOLD_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (!TimeStopMask) {
        EnemyPositionSave(w, d);
        // The fixed 10 used while hovering equals what the other branch computes when float172[0]
        // is 0.
        if (d->action == GOLD_HOVER)
            SeStartOnceAt(0x400D, d, &d->pos, 10, 5);
        else if (d->action == GOLD_APPEAR || d->action == GOLD_VANISH)
            SeStartOnceAt(0x400D, d, &d->pos, (s8)kzFloatToInt(w->float172[0] * 127.0f + 10.0f), 5);
        EnemyMotionStep(&w->motion);
        // While a player is seen, each running frame creates a light at a point given in the
        // robot's own axes, so it follows the robot's turn.
        if (d->status & GOLD_SEEN) {
            KZS_VECTOR at = {10.0f, 4.6f, 0.0f};
            EnemyLocalToWorld(d, &at);
            EnemyLightCreate(task, &at, 1);
        }
    }
    if (d->action != GOLD_DONE) ColliEnlist(task);
}

void EGoldInit(TaskData1* d, Task* task) {
    EnemyWork* w = EnemyWorkNew(task);
    if (!w) return;
    if (!ColliAttach(task, &kShape, 1, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    ColliShapeDisable(task, 0);
    // The bob height as a number: a damaged one put the hovering robot at no place.
    SetParamScaleRead(d, SET_Y);
    d->index = 0;
    // The low byte of the angle word carries the lifetime in tens of frames and must be read
    // before the mask below clears it: 0x021E gives 30 x 10 = 300 and leaves 0x0200. The largest,
    // 255 x 10 = 2550, fits the s16.
    Lifetime(w) = (s16)((d->ang[0] & 0xff) * 10);
    d->ang[0] &= 0xff00;
    d->ang[2] &= 0xff00;
    w->vel.x = 0.4f;
    w->leash = 0.0f;
    // Uses the masked angles, so the lifetime byte does not leak in: 0x0100 and 0x0200 at frame 10
    // give 2560 + 512 = 3072.
    w->word452 = d->ang[2] * GameFrameCount + d->ang[0];
    w->turnStep = 384;
    w->viewHalfAngle = 0x4000;
    // Both ranges get the same value, 60 units beyond the placed reach: a reach of 20 gives 80.
    const f32 range = EnemyReachParam(d) + 60.0f;
    EnemyRangeSet(w, range, range);
    w->home = d->pos;
    w->motion.table = kMotions;
    // The table entry points at g_hover, so filling its keys here also serves the table. Keys,
    // object and request must all be set before the step below poses the model for the first time.
    EnemyMotionKeysFromData(&g_hover, &g_motionKeys);
    w->motion.object = g_models.Object(0);
    w->motion.req = 0;
    EnemyMotionStep(&w->motion);
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    d->action = GOLD_HIDDEN;
    task->disp = EGoldDraw;
    task->dest = EnemyTaskDestructor;
    EnemyTexLoad(&GoldTexHolder, "E_GOLDTEX", &GoldTexList);
    LightTexturesLoad();
}

void EGoldDraw(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const EnemyWork* w = EnemyWorkOf(task);
    if (!d || !w) return;
    // The light is changed even when nothing is drawn, so the stage's own light has to be put back
    // on every path past this point.
    StageLightSet(8);
    kzSetTextureList(&GoldTexList);
    if (d->action != GOLD_HIDDEN && EnemyTexReady(&GoldTexList))
        EKumiBodyDraw(d, w, d->action == GOLD_APPEAR || d->action == GOLD_VANISH, true);
    StageLightSet(StageLightObjIndex);
}
