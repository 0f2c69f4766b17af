// Stage 32's floating boxes (see o_md_contwood.h).
#include "src/stg32_Castiv/o_md_contwood.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/rendertex.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/datalib.h"
#include "src/sound.h"
#include "src/task.h"

namespace stg32 {
namespace {
// The collision sizes are not among the data module's exports: our own 20-unit boxes stand for
// them. The box models, the panels they break into and their texture list are the data module's.
ColliShape g_ironShape = {0,     COLLI_FORM_BOX, 0x77,  0, 0,        {0.0f, 0.0f, 0.0f},
                          10.0f, 10.0f,          10.0f, 0, {0, 0, 0}};
ColliShape g_woodShape = {0,     COLLI_FORM_BOX, 0x77,  0, 0,        {0.0f, 0.0f, 0.0f},
                          10.0f, 10.0f,          10.0f, 0, {0, 0, 0}};
const ColliShape kSolidShape = {0,     COLLI_FORM_BOX, 0x77,  0, 0,        {0.0f, 0.0f, 0.0f},
                                10.0f, 10.0f,          10.0f, 0, {0, 0, 0}};
DataExportCache g_iron, g_wood, g_solid, g_list, g_panels[2];

// The export is an object tree, but only the model of its top node is used; child nodes are
// ignored. Null comes back when the export or its model is absent, and Draw then draws nothing.
KZS_CHUNK_MODEL* Model(DataExportCache* cache, const char* name) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 32 box"));
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}
constexpr const char* kListName = "texlist_stg32_box";
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_list, kListName, "stage 32 box"));
}
// The box's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_list, kListName, "stage 32 box");
}
// Shared by the wooden box's display and by the glow child, which uses this model for the iron and
// solid boxes as well.
KZS_CHUNK_MODEL* Wood() {
    return Model(&g_wood, "object_stg32_mdcontwood");
}
// The panels a box breaks into: four of the first panel model, two of the second.
struct PanelRow {
    DataExportCache* model;
    const char* name;
    s32 count;
};
const PanelRow kPanels[2] = {{&g_panels[0], "object_stg32_box_panel0", 4}, {&g_panels[1], "object_stg32_box_panel1", 2}};
constexpr SeId kSeIron = 0x1011, kSeWood = 0x1010;
constexpr u32 kFlagsIron = 0, kFlagsWood = 0x40000;

// Gives 0 up to just under 1: the largest value is 32767 / 32768. Each call takes a new number
// from the game's random sequence.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// Base character 15 is not counted here, although it leaves footprints like these two.
bool Hunter(s32 base) {
    return base == 4 || base == 5;
}

// The hitter owns the collision record that the object's last hit links to.
bool LinkedTo(const ColliInfo* c, const Task* hitter) {
    return c && c->lastOther && c->lastOther->owner == hitter;
}

void Spin(TaskData1* d) {
    d->ang[0] = (KZS_ANGLE)(d->ang[0] + SetParamInt(d->scale.x * 0.1f * 182.04445f));
    d->ang[1] = (KZS_ANGLE)(d->ang[1] + SetParamInt(d->scale.x * 0.8f * 182.04445f));
    d->ang[2] = (KZS_ANGLE)(d->ang[2] + SetParamInt(d->scale.x * 182.04445f));
}

// The glow child while a player is within r; it lets itself go when none is.
void Glow(Task* task, f32 r) {
    if (PlayerInSphere(&task->data1->pos, r)) {
        if (!task->child) TaskSpawnChild(0, ContainerGlowStart, task);
    } else if (task->child) {
        // The child is not released on the spot: its step routine is swapped, so it goes when it
        // next runs. Until the link to it is cleared, a returning player starts no second glow.
        task->child->exec = TaskRelease;
    }
}

void Draw(Task* task, KZS_CHUNK_MODEL* model) {
    const TaskData1* d = task->data1;
    if (!model || !ListSet() || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // ContainerGlowDisplay turns its model in this same order, Z, Y, X. Change both together, or
    // the glow's shape no longer matches the box.
    kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    kzDrawModel(model);
    kzPopMatrix();
}

// The shared step of IRON3 and MDCONTWOOD.
void BoxStep(Task* task, bool iron) {
    TaskData1* d = task->data1;
    // A box that has begun to break ends for good within a few steps, whatever its distance.
    if (d->index == BOX_WHOLE && ComObjCull(task)) return;
    Glow(task, iron ? 150.0f : 200.0f);
    switch (d->index) {
    case BOX_WHOLE: {
        ColliHitCursorReset();
        const ColliHit* hit = ColliHitByPlayer(task);
        Task* hitter = hit ? hit->other : nullptr;
        // Iron asks for the upgrade on top of a breaking attack, and that holds for every hitter,
        // including the kind that BreakAttackTest accepts outright.
        if (hitter && BreakAttackTest(task, hitter) && (!iron || BreakUpgradeTest(hitter))) {
            for (s32 i = 0; i < 14; i++) {
                const KZS_VECTOR at = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
                // Scale 7..10, start distance 0.5..1.5, speed 2.5..6.5, as the other containers'
                // bursts; drawn last value first (one statement each: argument order is unspecified).
                const f32 speed = 2.5f + 4.0f * Rand();
                const f32 distance = 0.5f + Rand();
                const f32 scale = 7.0f + 3.0f * Rand();
                DustSpawnDRandom(&at, scale, distance, speed);
            }
            d->timer = 0;
            d->index = BOX_BREAKING;
            SeKeepOwned(iron ? kSeIron : kSeWood, task, &d->pos, 1, 127, 80);
            // Only a player is stopped by the impact; other hitters are left alone. A base 0
            // character in action 69 is the exception and keeps its speed through the box.
            if (hitter->data1 && hitter->data1->kind == 1) {
                const s32 p = TaskPlayerNumber(hitter);
                const PlayerWork* pw = p >= 0 && p < PLAYER_MAX ? PlayerWorkTbl[p] : nullptr;
                if (pw && PlayerData1Tbl[p] && (pw->baseChar != 0 || PlayerData1Tbl[p]->action != 69))
                    PlayerSetVelocity(p, 0.0f, 0.0f, 0.0f);
            }
            ScoreAdd(BOX_SCORE);
        } else {
            ColliEnlist(task);
        }
        break;
    }
    case BOX_BREAKING:
        // The box stays in collision while it waits. Were the limit 3, the steps finding the timer
        // at 0, 1 and 2 would wait and the next would throw the panels.
        if (d->timer < BOX_BREAK_FRAMES) {
            ColliEnlist(task);
            d->timer++;
            break;
        }
        for (const PanelRow& row : kPanels) {
            for (s32 i = 0; i < row.count; i++) {
                const KZS_VECTOR at = {d->pos.x, d->pos.y + (iron ? 10.0f : 0.0f), d->pos.z};
                const KZS_VECTOR spread = {10.0f, 10.0f, 10.0f};
                // The random factor runs from 0.7 to just under 1.9, drawn afresh for each panel
                // so that they do not fly alike. Iron panels start 10 above the box's position,
                // wooden ones at it.
                CrashPanelAdd(&at, i % 6, &spread, (KZS_ANGLE)d->ang[1], 0.7f + 1.2f * Rand(), -1000000.0f,
                              Model(row.model, row.name), List(), iron ? kFlagsIron : kFlagsWood);
            }
        }
        d->index = BOX_BROKEN;
        ColliEnlist(task);
        break;
    default:
        // The return skips the spin, since the task's data must not be touched once it has been
        // retired or released.
        SetObjectRetireOrRelease(task);
        return;
    }
    Spin(d);
}
} // namespace

// Nonzero when the hitter's present attack breaks the object. A hitter of kind 6 passes at once;
// any other must have a collision record and be an existing player, and is judged by base
// character, action and motion. The tank uses this test too.
s32 BreakAttackTest(Task* obj, Task* hitter) {
    if (!obj || !hitter || !hitter->data1) return 0;
    if (hitter->data1->kind == 6) return 1;
    if (!hitter->data1->colli) return 0;
    const s32 p = TaskPlayerNumber(hitter);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return 0;
    const PlayerWork* pw = PlayerWorkTbl[p];
    const s32 base = pw->baseChar, action = PlayerData1Tbl[p]->action;
    const ColliInfo* c = obj->data1 ? obj->data1->colli : nullptr;
    // This flag cuts both ways: it rules out actions 61 to 68 for bases 0 and 1 and 71 to 77 for
    // the hunters, yet the hunters' motion test needs it unless the object is carrying them.
    // Action 69 of base 0 ignores it.
    const bool under = c && (c->flags & COLLI_UNDER);
    if ((base == 0 || base == 1) && action >= 61 && action <= 68 && !under) return 1;
    if (base == 0 && action == 69) return 1;
    if (!Hunter(base)) return 0;
    // The link to the hitter is checked so that one player's contact does not count for another.
    // Being carried by the object is enough without it.
    if ((under && LinkedTo(c, hitter)) || obj == pw->carrier) {
        const PlayerMotionCtrl& m = pw->motion;
        // Motions 94 and 99 count only from frame 3 on, 115 counts both while playing and as the
        // previous motion, and 127 only as the previous one. A hunter failing this can still pass
        // by the action test below.
        if (((m.cur == 94 || m.cur == 99) && m.frame >= 3.0f) || m.cur == 115 || m.prev == 115 ||
            m.prev == 127)
            return 1;
    }
    if (action >= 71 && action <= 77 && !under && LinkedTo(c, hitter)) return 1;
    return 0;
}

s32 BreakUpgradeTest(const Task* hitter) {
    return PlayerHasPowerUpgrade(hitter);
}

void IronCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    if (PlayerData1Tbl[1]) {
        // Nothing has been attached yet at this point, so ContWoodCreate, run as the task's step,
        // sets up everything itself, its own distance test included.
        task->exec = ContWoodCreate; // two-player play: a wooden box from the next frame
        return;
    }
    task->disp = IronDisplay;
    task->exec = IronExec;
    task->dest = NullRoutine;
    task->data1->index = BOX_WHOLE;
    ColliAttachShared(4, task, &g_ironShape, 1);
}

void IronExec(Task* task) {
    BoxStep(task, true);
}

void IronDisplay(Task* task) {
    Draw(task, Model(&g_iron, "object_stg32_iron3"));
}

void ContWoodCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->disp = ContWoodDisplay;
    task->exec = ContWoodExec;
    task->dest = NullRoutine;
    task->data1->index = BOX_WHOLE;
    ColliAttachShared(4, task, &g_woodShape, 1);
}

void ContWoodExec(Task* task) {
    BoxStep(task, false);
}

void ContWoodDisplay(Task* task) {
    Draw(task, Wood());
}

void SolidCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->disp = SolidDisplay;
    task->exec = SolidExec;
    task->dest = NullRoutine;
    task->data1->index = BOX_WHOLE;
    ColliAttach(task, &kSolidShape, 1, 4);
}

// No hits are looked at here, so no attack breaks this box; it only glows, collides and turns.
void SolidExec(Task* task) {
    if (ComObjCull(task)) return;
    Glow(task, 150.0f);
    ColliEnlist(task);
    Spin(task->data1);
}

void SolidDisplay(Task* task) {
    Draw(task, Model(&g_solid, "object_stg32_solid3"));
}

// Runs as the child's first step. The step routine is replaced only after the record is stored, so
// when memory is short the start is tried again on the next step, with nothing to free meanwhile.
void ContainerGlowStart(Task* task) {
    if (!task) return;
    auto* rec = static_cast<RenderTexRec*>(MEM_CALLOC(1, sizeof(RenderTexRec)));
    if (!rec) return;
    task->work64 = reinterpret_cast<TaskWork64*>(rec);
    RenderTexCreate(0, nullptr, rec, 64);
    task->exec = NullRoutine;
    task->dest = ContainerGlowDestroy;
    task->dispExtra = ContainerGlowDisplay;
}

// Draws the box's silhouette into the child's render texture, then adds a point light at the box
// that uses that texture. Position and angles are read from the parent on each draw, so the light
// follows the spinning box; without a parent nothing is drawn.
void ContainerGlowDisplay(Task* task) {
    auto* rec = reinterpret_cast<RenderTexRec*>(task->work64);
    const TaskData1* pd = task->parent ? task->parent->data1 : nullptr;
    KZS_CHUNK_MODEL* wood = Wood();
    if (!rec || !rec->texture || !pd || !wood) return;
    RenderTexBegin(rec, 1.0f, 1.25f, 0.0f, &pd->pos);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, pd->pos.x, pd->pos.y, pd->pos.z);
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)pd->ang[2]);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)pd->ang[1]);
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)pd->ang[0]);
        ModelDrawSolid(0xFF000000u, wood);
        kzPopMatrix();
    }
    // Stands outside the push test because the render texture was begun either way and has to be
    // ended before the light uses it and normal drawing goes on.
    RenderTexEnd();
    PointLightAdd(&pd->pos, 2, 90.0f, &rec->slot, (u32)(uintptr_t)rec, &rec->texMatrix);
}

void ContainerGlowDestroy(Task* task) {
    auto* rec = reinterpret_cast<RenderTexRec*>(task->work64);
    if (!rec) return;
    // The texture goes first, as the record that describes it is freed next.
    RenderTexRelease(rec);
    MEM_FREE(rec);
    task->work64 = nullptr;
}
} // namespace stg32
