// Item boxes: contents tables, item handlers, the standing and the floating box.
#include "src/OBJECT/o_itembox.h"

#include <cmath>
#include "src/OBJECT/common_textures.h"

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_sight.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_itempanel.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/grotha/grotha.h"
#include "src/gamelog.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_item.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/texture.h"

namespace {
enum : u8 {
    BOX_SETUP = 0,
    BOX_APPEAR = 1,
    BOX_INTACT = 2,
    BOX_BROKEN = 3,
    BOX_BASE = 4,
    BOX_BASE2 = 5,
    BOX_REARM = 6,
};
const u16 kBroken = SET_STATUS_STAGE;    // the box was broken (cleared when the stage loads)
const u16 kLifeTaken = SET_STATUS_CHECK; // its extra life was taken (kept)

bool Missed(s32 p) {
    return p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || (PlayerWorkTbl[p]->status & PLWS_MISSED);
}

// The SET status a box answers to: its own, or its parent's for a box made by another object.
SetStatus* EntryOf(const Task* box) {
    if (!box) return nullptr;
    if (box->data1 && box->data1->index && box->parent) return box->parent->setStatus;
    return box->setStatus;
}

void Rings(s32 p, s32 n, f32 life) {
    RingsAdd(p, n);
    WalkerLifeAdd(p, life);
}

void GiveShoes(Task*, s32 p) {
    ScoreAdd(200);
    PlayerSpeedUpGive(p);
}
void Give5Rings(Task*, s32 p) {
    ScoreAdd(50);
    Rings(p, 5, 0.25f);
}
void Give10Rings(Task*, s32 p) {
    ScoreAdd(100);
    Rings(p, 10, 0.5f);
}
void Give20Rings(Task*, s32 p) {
    ScoreAdd(200);
    Rings(p, 20, 1.0f);
}
void GiveBarrierN(Task*, s32 p) {
    ScoreAdd(200);
    PlayerBarrierNGive(p);
}
void GiveBomb(Task* box, s32) {
    ScoreAdd(200);
    if (box && box->data1) ItemBomb(&box->data1->pos);
}
void GiveLife(Task*, s32 p) {
    ScoreAdd(200);
    WalkerLifeAdd(p, 12.0f);
}
void GiveBarrierT(Task*, s32 p) {
    ScoreAdd(200);
    PlayerBarrierTGive(p);
}
void GiveNothing(Task*, s32) {}
void GiveStar(Task*, s32 p) {
    ScoreAdd(200);
    PlayerInvincibleGive(p);
}
// The extra life marks the box's SET entry (the parent's for a box made by another object) so
// that a restarted stage shows it empty.
void GiveExtraLife(Task* box, s32 p) {
    ScoreAdd(200);
    LivesAdd(p & 1, 1);
    SetStatus* s = EntryOf(box);
    if (s) s->flags |= kLifeTaken;
}

// The sight box and the balloon mark their own entry.
void GiveExtraLifeOwn(Task* box, s32 p) {
    ScoreAdd(200);
    LivesAdd(p & 1, 1);
    if (box && box->setStatus) box->setStatus->flags |= kLifeTaken;
}

#define ITEMBOX_ROWS_COMMON                                                                                  \
    {8, GiveShoes}, {2, Give5Rings}, {10, GiveExtraLife}, {0, Give10Rings}, {1, Give20Rings},                \
        {3, GiveBarrierN}, {4, GiveBomb}, {5, GiveLife}, {6, GiveBarrierT}, {7, GiveNothing}, {              \
        9, GiveStar                                                                                          \
    }
} // namespace

const ItemBoxContents ItemBoxTable[ITEMBOX_ROWS] = {ITEMBOX_ROWS_COMMON};
const ItemBoxContents ItemBoxAirTable[ITEMBOX_ROWS] = {ITEMBOX_ROWS_COMMON};
//! The sight box's row 7 shows the walker-life icon and gives nothing.
const ItemBoxContents ItemBoxSightTable[ITEMBOX_ROWS] = {
    {8, GiveShoes},    {2, Give5Rings},   {10, GiveExtraLifeOwn}, {0, Give10Rings},
    {1, Give20Rings},  {3, GiveBarrierN}, {4, GiveBomb},          {5, GiveNothing},
    {6, GiveBarrierT}, {7, GiveNothing},  {9, GiveStar}};
const ItemBoxContents ItemBoxBalloonTable[ITEMBOX_ROWS] = {
    {8, GiveShoes},    {2, Give5Rings},   {10, GiveExtraLifeOwn}, {0, Give10Rings},
    {1, Give20Rings},  {3, GiveBarrierN}, {4, GiveBomb},          {5, GiveLife},
    {6, GiveBarrierT}, {7, GiveNothing},  {9, GiveStar}};

namespace {
// Intact box: a flat-ended cylinder standing on the base and a sphere above it.
ColliShape g_intact[2] = {
    {0, COLLI_FORM_SEGMENT, 0, 0, 0x800600, {0.0f, 5.0f, 0.0f}, 5.0f, 5.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x800200, {0.0f, 10.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};
// The empty base: a small sphere, and a switched-off one.
ColliShape g_broken[2] = {{12, COLLI_FORM_SPHERE, 0, 0, 0x80a000, {0, 0, 0}, 4.0f, 0, 0, 0, {0, 0, 0}},
                          {13, COLLI_FORM_SPHERE, 0, 0, 0xcc0010, {0, 0, 0}, 0.0f, 0, 0, 0, {0, 0, 0}}};
const ColliShape kAirShape = {0, COLLI_FORM_SPHERE, 0, 0, 0x800020, {0, 0, 0}, 10.0f, 0, 0, 0, {0, 0, 0}};
const ColliShape kBalloonShape = {0, COLLI_FORM_SPHERE, 0, 0, 0x800000, {0, -4.13f, 0}, 38.0f, 0, 0,
                                  0, {0, 0, 0}};
// The ten-ring row comes up four times in twelve.
const u8 kBalloonRows[12] = {0, 1, 3, 3, 3, 3, 4, 4, 4, 5, 5, 1};

s32 RowOf(const Task* t) {
    return t->work56 ? (s32)SlotAs<u32>(t->work56) : 0;
}
void RowSet(Task* t, s32 row) {
    SlotSet(t->work56, (u32)row);
}

s32 FirstRowWithPanel(const ItemBoxContents* table, s32 id) {
    for (s32 i = 0; i < ITEMBOX_ROWS; i++)
        if (table[i].panelId == id) return i;
    return -1;
}

// A box whose extra life was taken (and that was not broken since) holds the empty row.
s32 RowAfterRestart(const Task* t, const ItemBoxContents* table, s32 row) {
    const SetStatus* s = EntryOf(t);
    if (s && (s->flags & kLifeTaken) && !(s->flags & kBroken) && table[row].panelId == ITEM_KIND_EXTRA_LIFE)
        return FirstRowWithPanel(table, ITEM_KIND_NONE);
    return row;
}

// The player who breaks the box this frame, or -1.
s32 Breaker(Task* t) {
    const EnemyWork* ew = EnemyWorkOf(t);
    const u8 holder = ew ? ew->holder : 255;
    if ((t->data1->status & 0x4) && holder != 255) return holder;
    ColliHitCursorReset();
    Task* hit = ColliHitByPlayerTask(t);
    if (!hit) {
        ColliHitCursorReset();
        hit = ColliHitByAttackTask(t);
    }
    if (hit) return TaskPlayerNumber(hit);
    return holder != 255 ? holder : -1;
}

// The icon's turn in degrees, kept within one turn: a box left turning for hours would otherwise
// outgrow what an angle can hold.
void SpinStep(TaskData1* d) {
    d->scale.y = std::fmod(d->scale.y + 5.0f, 360.0f);
}

void Spin(TaskData1* d) {
    if (!TimeStopMask) SpinStep(d);
}

bool Appear(TaskData1* d, f32 step) {
    if (TimeStopMask) {
        d->scale.z = 1.0f;
        d->action = BOX_INTACT;
        return true;
    }
    d->scale.z += step;
    if (d->scale.z >= 1.0f) {
        d->scale.z = 1.0f;
        d->action = BOX_INTACT;
    }
    Spin(d);
    return false;
}

// The item of a contents row handed to player p: its panel, then its handler.
void Award(Task* box, s32 p, const ItemBoxContents& c) {
    ItemPanelShow(p, c.panelId);
    c.give(box, p);
}

// The box is broken: a puff at the point rising at this speed, the break sound, and a short
// vibration for the breaker.
void Burst(TaskData1* d, s32 p, const KZS_VECTOR* puffAt, f32 puffRise, f32 puffSize) {
    d->action = BOX_BROKEN;
    const KZS_VECTOR vel = {0.0f, puffRise, 0.0f};
    SnowDriftSpawn(puffAt, &vel, puffSize);
    SeStart(SE_ITEMBOX_BREAK, nullptr, 0, 0);
    if (p >= 0 && p < 2) VibStart(p, 48, 0, 1);
}

// What a box does to its breaker: the item and a rebound (unless missed), the burst; its SET
// entry (the parent's for a box made by another object) remembers it broken.
void Break(Task* t, s32 p, const ItemBoxContents& c, f32 puffHeight, bool evenMissed = false) {
    TaskData1* d = t->data1;
    if (evenMissed || !Missed(p)) {
        Award(t, p, c);
        PlayerReboundFromEnemy(p);
    }
    const KZS_VECTOR at = {d->pos.x, d->pos.y + puffHeight, d->pos.z};
    Burst(d, p, &at, 0.1f, 6.0f);
    SetStatus* s = EntryOf(t);
    if (s) s->flags |= kBroken;
}

void RowSlotClear(Task* t) {
    t->work56 = nullptr;
}

// ---- Drawing ----
// The models come from the data module by these names; a missing one is logged once and its part
// is not drawn (the box plays the same).
enum : s32 { PART_BASE, PART_BODY, PART_SHELL, PART_COUNT };
struct BoxModels {
    DataExportCache part[PART_COUNT];
    const char* name[PART_COUNT];
};
BoxModels g_boxModels = {{}, {"object_itembox_base", "object_itembox_body", "object_itembox_shell"}};
BoxModels g_box2Models = {{}, {"object_itembox2_base", "object_itembox2_body", "object_itembox2_shell"}};
DataExportCache g_balloonModel = {};

KZS_TEXTURE_NAME g_boxTexNames[3] = {{"itemp_10ring", 0, nullptr}, {"sikake_01_128", 0, nullptr},
                                     {"sikake_04_64", 0, nullptr}};
KZS_TEXTURE_LIST g_boxTex = {g_boxTexNames, 3};
KZS_TEXTURE_NAME g_balloonTexNames[1] = {{"sikake_01_128", 0, nullptr}};
KZS_TEXTURE_LIST g_balloonTex = {g_balloonTexNames, 1};

KZS_OBJECT* Part(BoxModels& m, s32 part) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&m.part[part], m.name[part], "item box"));
}

// Draws a model tree under the current matrix with fog off; alpha below 1 draws it with that
// material alpha.
void ModelDraw(KZS_OBJECT* model, KZS_TEXTURE_LIST* tex, f32 alpha) {
    if (!model || !TexListSetIfLoaded(tex)) return;
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();

    if (alpha < 1.0f) {
        const u32 flags = DrawCtrlFlags;
        const KzColourF colour = ConstMaterialColour;
        ConstMaterialColour = {alpha < 0.0f ? 0.0f : alpha, 1.0f, 1.0f, 1.0f};
        DrawCtrlFlags |= DRAWCTRL_CONST_MATERIAL;
        kzDrawObject(model);
        DrawCtrlFlags = flags;
        ConstMaterialColour = colour;
    } else {
        kzDrawObject(model);
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

// The box's matrix: its position, turned about y then z, scaled by its display size.
bool BoxMatrixPush(const TaskData1* d, f32 size) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzScale(size, size, size);
    return true;
}

// The alpha of a bursting box or balloon: 1 - (size - 1) x rate, within 0..1.
f32 BurstAlpha(f32 size, f32 rate) {
    const f32 a = 1.0f - (size - 1.0f) * rate;
    return a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
}

// Main pass of a standing box: base and body while intact, the base alone once broken.
void StandingMainDraw(Task* t, BoxModels& m) {
    const TaskData1* d = t->data1;
    if (!d || !BoxMatrixPush(d, d->scale.z)) return;
    ModelDraw(Part(m, PART_BASE), &g_boxTex, 1.0f);
    if (d->action < BOX_BROKEN) ModelDraw(Part(m, PART_BODY), &g_boxTex, 1.0f);
    kzPopMatrix();
}
void BoxMainDisplay(Task* t) {
    StandingMainDraw(t, g_boxModels);
}
void Box2MainDisplay(Task* t) {
    StandingMainDraw(t, g_box2Models);
}

// Later pass of an intact box, under the box's own matrix (a tilted box tilts its icon too): the
// item icon inside, then the clear shell.
void IconAndShellDraw(Task* t, s32 id, BoxModels& m, f32 iconHeight, f32 iconSize) {
    const TaskData1* d = t->data1;
    if (!BoxMatrixPush(d, d->scale.z)) return;
    if (id != ITEM_KIND_NONE) {
        const KZS_VECTOR at = {0.0f, iconHeight, 0.0f};
        ItemIconDraw(id, &at, (KZS_ANGLE)(d->scale.y * 182.04445f), iconSize);
    }
    ModelDraw(Part(m, PART_SHELL), &g_boxTex, 1.0f);
    kzPopMatrix();
}

s32 PanelOf(const Task* t) {
    const s32 row = ItemBoxRow(t);
    return row >= 0 && row < ITEMBOX_ROWS ? ItemBoxTable[row].panelId : ITEM_KIND_NONE;
}

void StandingLaterDraw(Task* t, BoxModels& m) {
    const TaskData1* d = t->data1;
    if (!d || d->action >= BOX_BROKEN) return;
    IconAndShellDraw(t, PanelOf(t), m, 7.5f, 6.0f);
}
void BoxDisplay(Task* t) {
    StandingLaterDraw(t, g_boxModels);
}
void Box2Display(Task* t) {
    StandingLaterDraw(t, g_box2Models);
}

// The sight box is drawn only on a screen whose player has the sight on.
void SightMainDisplay(Task* t) {
    if (SightShownHere()) BoxMainDisplay(t);
}
void SightDisplay(Task* t) {
    if (SightShownHere()) BoxDisplay(t);
}

// The floating box: body while intact (main pass); icon and shell, or the bursting body and
// shell fading with a = 1 - (size - 1) x 0.25 (later pass).
void AirMainDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (!d || d->action >= BOX_BROKEN || d->scale.z > 1.0f || !BoxMatrixPush(d, d->scale.z)) return;
    ModelDraw(Part(g_boxModels, PART_BODY), &g_boxTex, 1.0f);
    kzPopMatrix();
}
void AirDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (!d) return;
    if (d->action < BOX_BROKEN) {
        const s32 row = d->byte3;
        IconAndShellDraw(t, row <= 10 ? ItemBoxAirTable[row].panelId : ITEM_KIND_NONE, g_boxModels, 14.5f,
                         9.0f);
        return;
    }
    if (!BoxMatrixPush(d, d->scale.z)) return;
    const f32 alpha = 0.7f * BurstAlpha(d->scale.z, 0.25f);
    ModelDraw(Part(g_boxModels, PART_BODY), &g_boxTex, alpha);
    ModelDraw(Part(g_boxModels, PART_SHELL), &g_boxTex, alpha);
    kzPopMatrix();
}

// The balloon's matrix: bobbing up and down, swaying about x and wobbling in size, by its
// timer word.
bool BalloonMatrixPush(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    const s32 timer = d->timer;
    const f32 size = d->scale.z;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 4.0f * kzSin((KZS_ANGLE)((timer + 800) * 256)),
                d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(3.5f * kzSin((KZS_ANGLE)(timer * 640)) * 182.04445f));
    kzScale(size + 0.01f * kzCos((KZS_ANGLE)(timer * 2304)), size + 0.01f * kzSin((KZS_ANGLE)(timer * 2048)),
            size + 0.01f * kzCos((KZS_ANGLE)(timer * 2128)));
    return true;
}
KZS_OBJECT* BalloonModel() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_balloonModel, "object_balloon", "balloon"));
}
} // namespace

void ItemBalloonModelDraw(f32 alpha) {
    ModelDraw(BalloonModel(), &g_balloonTex, alpha);
}

namespace {
void BalloonMainDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (!d || d->scale.z > 1.0f || !BalloonMatrixPush(d)) return;
    ModelDraw(BalloonModel(), &g_balloonTex, 1.0f);
    kzPopMatrix();
}
void BalloonDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (!d) return;
    if (d->action < BOX_BROKEN) {
        const s32 row = RowOf(t);
        const s32 id = row >= 0 && row < ITEMBOX_ROWS ? ItemBoxBalloonTable[row].panelId : ITEM_KIND_NONE;
        if (id != ITEM_KIND_NONE) {
            const KZS_VECTOR at = {d->pos.x, d->pos.y + 7.5f * d->scale.z, d->pos.z};
            ItemIconDraw(id, &at, (KZS_ANGLE)(d->scale.y * 182.04445f), 6.0f * d->scale.z);
        }
        return;
    }
    if (!BalloonMatrixPush(d)) return;
    ModelDraw(BalloonModel(), &g_balloonTex, 0.7f * BurstAlpha(d->scale.z, 0.5f));
    kzPopMatrix();
}

void AttachBroken(Task* t) {
    if (ColliAttach(t, g_broken, 2, 4)) ColliCalcRadius(t);
}

// A box made by another object retires its parent (and so itself) for good; a placed one itself.
// Either entry keeps its other bits: a taken extra life stays taken after a restart.
void RetireForGood(Task* t, bool parentToo) {
    if (parentToo && t->data1->index && t->parent) {
        SetObjectRetireOrRelease(t->parent);
        return;
    }
    SetObjectRetireOrRelease(t);
}
} // namespace

namespace {
// A burst box or balloon grows by step a frame and is gone for good past its limit.
void BurstGrow(Task* t, f32 step, f32 limit, bool parentToo) {
    TaskData1* d = t->data1;
    d->scale.z += step;
    if (d->scale.z > limit) {
        d->scale.z = limit;
        RetireForGood(t, parentToo);
    }
}

// The states the standing and the floating box share after a burst: the base kept in the
// collision lists, re-arming (uncounted, set up again), and any other state starting over.
void AfterBurst(Task* t) {
    TaskData1* d = t->data1;
    if (d->action == BOX_BASE2) {
        ColliEnlist(t);
        return;
    }
    if (d->action == BOX_REARM) EnemyUncount(t);
    d->action = BOX_SETUP;
}

// A box's frame starts with its data and the cull of a placed box (one made by another object,
// index 1, is never culled); null when there is nothing to run.
TaskData1* FrameData(Task* t) {
    TaskData1* d = t->data1;
    if (!d || (d->index == 0 && ComObjCull(t))) return nullptr;
    return d;
}

// The set-up step's start: appearing next, from no size and no spin.
void SetupStart(TaskData1* d) {
    d->action = BOX_APPEAR;
    d->scale.z = 0.0f;
    d->scale.y = 0.0f;
}

// The set-up's last step: the destructor and the displays of both passes.
void Routines(Task* t, TaskRoutine dest, TaskRoutine disp, TaskRoutine disp2) {
    t->dest = dest;
    t->disp = disp;
    t->disp2 = disp2;
}

// The sight box and the balloon start over: their row slot cleared, set up again.
void Rearm(Task* t) {
    RowSlotClear(t);
    t->data1->action = BOX_SETUP;
}
} // namespace

s32 ItemBoxRow(const Task* task) {
    return RowOf(task);
}

namespace {
// One box kind's steps through the states the boxes share: its set-up, the rate it appears at,
// its intact step, its broken and base steps and what any later state does (null: nothing);
// ticks: the common timer counts the frames.
struct BoxSteps {
    void (*setup)(Task* t, TaskData1* d);
    f32 appearRate;
    void (*intact)(Task* t, TaskData1* d);
    void (*broken)(Task* t);
    void (*base)(Task* t);
    void (*later)(Task* t);
    bool ticks;
};

void BoxFrame(Task* task, const BoxSteps& s) {
    TaskData1* d = FrameData(task);
    if (!d) return;
    if (s.ticks && !TimeStopMask) d->timer++;
    switch (d->action) {
    case BOX_SETUP:
        s.setup(task, d);
        return;
    case BOX_APPEAR:
        Appear(d, s.appearRate);
        return;
    case BOX_INTACT:
        s.intact(task, d);
        return;
    case BOX_BROKEN:
        s.broken(task);
        return;
    case BOX_BASE:
        s.base(task);
        return;
    default:
        if (s.later) s.later(task);
        return;
    }
}

// The standing box.
void StandSetup(Task* task, TaskData1* d) {
    SetupStart(d);
    s32 row = SetParamInt(d->scale.x);
    row = row < 0 ? 0 : row > 10 ? 10 : row;
    row = RowAfterRestart(task, ItemBoxTable, row);
    const SetStatus* s = EntryOf(task);
    if (s && (s->flags & kBroken)) {
        // Made again after it was broken (culled and back, or re-armed): the empty base stands at
        // its full size at once, as it did when it broke; it does not grow in again.
        AttachBroken(task);
        d->action = BOX_BASE;
        d->scale.z = 1.0f;
    } else {
        ColliAttachShared(2, task, g_intact, 2);
        ColliCalcRadius(task);
    }
    if (!EnemyWorkNew(task)) return;
    RowSet(task, row);
    Routines(task, EnemyUncount, BoxMainDisplay, BoxDisplay);
}

void StandIntact(Task* task, TaskData1* d) {
    const s32 p = Breaker(task);
    if (p >= 0) Break(task, p, ItemBoxTable[RowOf(task)], 7.5f);
    ColliEnlist(task);
    Spin(d);
}

void StandBroken(Task* task) {
    ColliDetach(task);
    AttachBroken(task);
    task->data1->action = BOX_BASE;
}

// The floating box.
void AirSetup(Task* task, TaskData1* d) {
    const SetStatus* s = EntryOf(task);
    if (s && (s->flags & kBroken)) {
        RetireForGood(task, false);
        return;
    }
    SetupStart(d);
    //! The row is kept in one unsigned byte: a negative value becomes 10, as does any above 10
    // (also one whose low byte alone would name a row).
    const s32 v = SetParamInt(d->scale.x);
    const u8 row = v < 0 || v > 10 ? 10 : (u8)v;
    d->byte3 = (u8)RowAfterRestart(task, ItemBoxAirTable, row);
    if (ColliAttach(task, &kAirShape, 1, 2) && d->colli) {
        KZS_MATRIX m = ComObjIdentity;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(&m, d->ang[1]);
        kzRotateZ(&m, d->ang[2]);
        const KZS_VECTOR up = {0.0f, 14.0f, 0.0f};
        kzCalcPoint(&m, &d->colli->shapes[0].centre, &up, 0);
        ColliCalcRadius(task);
    }
    if (!EnemyWorkNew(task)) return;
    Routines(task, EnemyUncount, AirMainDisplay, AirDisplay);
}

void AirIntact(Task* task, TaskData1* d) {
    const s32 p = Breaker(task);
    if (p >= 0) {
        Break(task, p, ItemBoxAirTable[d->byte3], 0.0f);
        if (task->setStatus) task->setStatus->flags |= kBroken;
    } else {
        ColliEnlist(task);
    }
    Spin(d);
}

void Enlist(Task* task) {
    ColliEnlist(task);
}

void BaseNext(Task* task) {
    task->data1->action = BOX_BASE;
}

void AirBase(Task* task) {
    BurstGrow(task, 0.2f, 5.0f, true);
}

// The sight box.
void SightSetup(Task* task, TaskData1* d) {
    SetupStart(d);
    s32 row = SetParamInt(d->scale.x);
    if (row < 0) {
        GameLogWarn("SG_ITEMBOX: row %d selects no row; the empty row is used", (int)row);
        row = ITEMBOX_ROW_EMPTY;
    }
    if (row > 10) row = 10;
    RowSet(task, RowAfterRestart(task, ItemBoxSightTable, row));
    const SetStatus* s = EntryOf(task);
    if (s && (s->flags & kBroken)) d->action = BOX_BROKEN;
    Routines(task, RowSlotClear, SightMainDisplay, SightDisplay);
}

void SightIntact(Task* task, TaskData1* d) {
    const KZS_VECTOR top = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    const s32 p = SightPlayerNear(&top, 15.0f);
    if (p >= 0) Break(task, p, ItemBoxSightTable[RowOf(task)], 7.5f, true);
    Spin(d);
}

// The balloon.
void BalloonSetup(Task* task, TaskData1* d) {
    SetupStart(d);
    d->timer = 0;
    s32 row = SetParamInt(d->scale.x);
    row = row < 0 ? 0 : row > 10 ? 10 : row;
    RowSet(task, RowAfterRestart(task, ItemBoxBalloonTable, row));
    if (task->setStatus && (task->setStatus->flags & kBroken)) d->action = BOX_BROKEN;
    if (ColliAttach(task, &kBalloonShape, 1, 2)) ColliCalcRadius(task);
    if (!EnemyWorkNew(task)) return;
    Routines(task, RowSlotClear, BalloonMainDisplay, BalloonDisplay);
}

void BalloonIntact(Task* task, TaskData1* d) {
    const ColliInfo* info = d->colli;
    const ColliInfo* other = info && (info->flags & COLLI_HIT) ? info->lastOther : nullptr;
    const s32 p = other && other->kind <= 1 ? TaskPlayerNumber(other->owner) : -1;
    if (p >= 0) {
        if (!Missed(p)) {
            Award(task, p, ItemBoxBalloonTable[RowOf(task)]);
            if (PlayerData1Tbl[p] && !(PlayerData1Tbl[p]->status & 0x3))
                PlayerSetVelocity(p, 0.0f, 2.0f, 0.0f);
        }
        Burst(d, p, &d->pos, 0.3f, 26.0f);
        if (task->setStatus) task->setStatus->flags |= kBroken;
    }
    ColliEnlist(task);
    SpinStep(d);
}

void BalloonBroken(Task* task) {
    task->data1->action = BOX_BASE;
    SeStart(SE_BALLOON_BURST, nullptr, 0, 0);
}

void BalloonBase(Task* task) {
    BurstGrow(task, 0.05f, 3.0f, false);
}

void BalloonLater(Task* task) {
    if (task->data1->action == BOX_BASE2)
        Enlist(task);
    else if (task->data1->action == BOX_REARM)
        Rearm(task);
}

const BoxSteps kStand = {StandSetup, 0.11f, StandIntact, StandBroken, Enlist, AfterBurst, false};
const BoxSteps kAir = {AirSetup, 0.05f, AirIntact, BaseNext, AirBase, AfterBurst, false};
const BoxSteps kSight = {SightSetup, 0.11f, SightIntact, SetObjectRetireOrRelease, Rearm, nullptr, false};
const BoxSteps kBalloon = {BalloonSetup, 0.11f,        BalloonIntact, BalloonBroken,
                           BalloonBase,  BalloonLater, true};
} // namespace

void ItemBoxExec(Task* task) {
    BoxFrame(task, kStand);
}

void ItemBox2Exec(Task* task) {
    ItemBoxExec(task);
    if (task->disp == BoxMainDisplay) task->disp = Box2MainDisplay;
    if (task->disp2 == BoxDisplay) task->disp2 = Box2Display;
}

void ItemBoxAirExec(Task* task) {
    BoxFrame(task, kAir);
}

void ItemBoxSightExec(Task* task) {
    BoxFrame(task, kSight);
}

void ItemBoxBalloonExec(Task* task) {
    BoxFrame(task, kBalloon);
}

void BalloonGeneratorCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    d->timer = (s16)(d->timer + d->ang[2]);
    task->exec = BalloonGeneratorExec;
    task->disp = NullRoutine;
}

void BalloonGeneratorExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (task->child) {
        d->timer = 0;
        return;
    }
    const s16 old = d->timer++;
    if (old <= d->ang[0]) return;
    if (Task* balloon = TaskSpawnChild(TASK_DATA1, ItemBoxBalloonExec, task)) {
        balloon->data1->index = 1; // made by another object: not culled
        balloon->data1->ang[1] = d->ang[1];
        balloon->data1->scale.x = (f32)kBalloonRows[(u32)GameRandom() % 12u];
    }
    d->timer = 0;
}

void ItemGive(s32 id, s32 player) {
    if (id == ITEM_KIND_EXTRA_LIFE || id == 4) {
        // The extra life and the bomb work on the box they come from; without one they are refused.
        GameLogWarn("item: id %d cannot be given without a box", (int)id);
        return;
    }
    if (Missed(player)) return;
    const s32 row = FirstRowWithPanel(ItemBoxTable, id);
    if (row < 0) return;
    Award(nullptr, player, ItemBoxTable[row]);
}

s32 PointInTurnedBox(const KZS_VECTOR* point, const KZS_VECTOR* centre, KZS_ANGLE angle, f32 hx, f32 hy,
                     f32 hz) {
    const f32 dx = point->x - centre->x, dy = point->y - centre->y, dz = point->z - centre->z;
    const f32 s = kzSin(-angle), c = kzCos(-angle);
    const f32 lx = dx * c + dz * s, lz = -dx * s + dz * c;
    return lx > -hx && lx < hx && dy > -hy && dy < hy && lz > -hz && lz < hz ? 1 : 0;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonItemBoxTextureLists[] = {&g_boxTex, &g_balloonTex, nullptr};
