// The arrow sign and the backdrop panel (see o_scenery.h).
#include "src/stg13_brisvale/o_scenery.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"

namespace {
// The variants; their models and the panel's texture list come from the data module when an
// object is made (null where the data has none: nothing is drawn). The arrow sign's first three
// children are its lamps.
SceneryVariant g_arrowVariants[1] = {{0, nullptr, nullptr, nullptr, 0, ArrowSignDisplay, nullptr, nullptr}};
// The table is writable because PanelTable fills in the model and texture list later. The list
// goes in only if its record lies whole within the data, so both display routines must cope with
// null members.
SceneryVariant g_panelVariants[1] = {{1, nullptr, nullptr, nullptr, 0, BackPanelDisplay, nullptr, nullptr}};
const SceneryTable kArrowTable = {g_arrowVariants, 1};
const SceneryTable kPanelTable = {g_panelVariants, 1};
DataExportCache g_arrowObject, g_panelObject, g_panelTex;

const SceneryTable* ArrowTable() {
    g_arrowVariants[0].object =
        DataTreeOnce(&g_arrowObject, "meshobject_stg13_arrowsign", "SARROW");
    return &kArrowTable;
}
const SceneryTable* PanelTable() {
    g_panelVariants[0].object =
        DataTreeOnce(&g_panelObject, "meshobject_stg13_backpanel", "TRBACK");
    // Its list only whole within the data module's data; without it the panel draws nothing.
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_panelTex, "texlist_stg13_backpanel", "TRBACK"));
    g_panelVariants[0].texList = DataRecordWithin(list, sizeof(KZS_TEXTURE_LIST), "TRBACK") ? list : nullptr;
    return &kPanelTable;
}

const SceneryTable* TableOf(const Task* task) {
    return SlotAs<const SceneryTable*>(task->work64);
}
// Picks the variant from the low byte of rotation x, with a byte beyond the table taking the last
// entry: with one variant, a byte of 5 gives entry 0. It reads the table from work64, so it gives
// null until Create has stored it and again after SceneryDestroy.
const SceneryVariant* VariantOf(const Task* task) {
    const SceneryTable* t = TableOf(task);
    if (!t || !task->data1 || t->count <= 0) return nullptr;
    s32 v = task->data1->ang[0] & 0xFF;
    if (v > t->count - 1) v = t->count - 1;
    return &t->variants[v];
}
KZS_MATRIX* MatrixOf(const Task* task) {
    return reinterpret_cast<KZS_MATRIX*>((uintptr_t)task->userWord);
}

// The table must be in work64 before VariantOf is called. The exec and destroy routines are set
// before the variant is checked, so an object without a variant still gets culled and cleaned up
// but has no display from here.
void Create(Task* task, const SceneryTable* table) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    SlotSet(task->work64, table);
    task->exec = SceneryExec;
    task->dest = SceneryDestroy;
    const SceneryVariant* v = VariantOf(task);
    if (!v) return;
    // Writes the clamped variant back into the low byte and keeps the higher bits: 0x1205 with a
    // one-entry table becomes 0x1200.
    d->ang[0] = (d->ang[0] & ~0xFF) | (s32)(v - table->variants);
    if (v->shapes && v->shapeCount > 0) ColliAttach(task, v->shapes, v->shapeCount, 4);
    task->disp = v->display;
    task->userWord = 0;
    if (v->flags & SCENERY_OWN_MATRIX) {
        KZS_MATRIX* m = static_cast<KZS_MATRIX*>(MEM_ALLOC(sizeof(KZS_MATRIX)));
        // If the allocation fails, userWord stays 0 and Frame builds the transform from position
        // and heading instead.
        if (m) {
            *m = kzUnitMatrix;
            kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
            kzRotateY(m, d->ang[1]);
            task->userWord = (u32)(uintptr_t)m;
        }
    }
    // The byte kept in the SET record outlives the task. SceneryDestroy writes it back, so an
    // object made again from the same record resumes with the same index.
    d->index = task->setStatus ? task->setStatus->userByte : 0;
}

void Frame(const TaskData1* d, const KZS_MATRIX* own) {
    if (own) {
        *kzMatrixStack.current = *own;
        return;
    }
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
}
} // namespace

static_assert(sizeof(void*) == sizeof(u32), "the matrix pointer is kept in the task's last word");

void ArrowSignCreate(Task* task) {
    Create(task, ArrowTable());
}

void BackPanelCreate(Task* task) {
    Create(task, PanelTable());
}

// The action field is the visibility switch: it is set to 1 (hidden) on each run and cleared only
// when player 1 is inside the box. With no player 1 it stays 1. ArrowSignDisplay obeys it;
// BackPanelDisplay does not read it.
void SceneryExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    const SceneryVariant* v = VariantOf(task);
    if (v && v->execHook)
        v->execHook(task);
    else if (d->colli)
        ColliEnlist(task);
    d->action = 1;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        // Brings the player into the object's own frame by undoing its placement: the later
        // translate acts on the point first, then the opposite turn. An object at z 100 with
        // heading 0 and a player at z 200 gives local z 100, inside the 130 limit.
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateY(&m, -d->ang[1]);
        kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
        KZS_VECTOR local;
        kzCalcPoint(&m, &local, &p->pos, 0);
        if (local.x > -60.0f && local.x < 60.0f && local.y > -30.0f && local.y < 30.0f && local.z > -130.0f &&
            local.z < 130.0f)
            d->action = 0;
    }
}

// The saved index goes back to the SET record here, and the matrix, if one was allocated, is freed
// before userWord is cleared so that it cannot be freed twice.
void SceneryDestroy(Task* task) {
    if (!task) return;
    if (KZS_MATRIX* m = MatrixOf(task)) MEM_FREE(m);
    task->userWord = 0;
    task->work64 = nullptr;
    task->work56 = nullptr;
    if (task->data1 && task->setStatus) task->setStatus->userByte = task->data1->index;
}

f32 ArrowLampBrightness(s32 lamp, u32 frame) {
    const s32 c = (s32)(frame % 90u);
    const s32 lit = 2 - c / 30;
    const s32 k = c % 30;
    if (lamp == lit) return k < 8 ? (f32)k * 0.125f : 1.0f;
    if (lamp == (lit + 1) % 3 && k < 8) return (f32)(8 - k) * 0.125f;
    return 0.0f;
}

void ArrowSignDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const SceneryVariant* v = d ? VariantOf(task) : nullptr;
    // The push is tested last, so an early return leaves the matrix stack as it was.
    if (!d || !v || d->action == 1 || !kzPushMatrix()) return;
    Frame(d, MatrixOf(task));
    // A nonzero index with an alternative object replaces the whole sign, lamps included.
    if (d->index && v->altObject) {
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(v->altObject->model));
    } else if (v->object) {
        if (!(v->flags & SCENERY_NO_MODEL)) LateDrawModel(static_cast<KZS_MESH_MODEL*>(v->object->model));
        const KZS_OBJECT* lamp = v->object->child;
        for (s32 n = 0; n < 3 && lamp; n++, lamp = lamp->sibling) {
            const f32 b = ArrowLampBrightness(n, (u32)GameFrameCount);
            // A dark lamp is skipped before its push, so the pop below always has a matching push.
            if (b <= 0.001f || !lamp->model || !kzPushMatrix()) continue;
            kzTranslate(kzMatrixStack.current, lamp->pos[0], lamp->pos[1], lamp->pos[2]);
            LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(lamp->model), ArgbLerp(0xFF000000u, 0xFFFFFFFFu, b));
            kzPopMatrix();
        }
    }
    kzPopMatrix();
}

void BackPanelDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const SceneryVariant* v = d ? VariantOf(task) : nullptr;
    // Drawn only with its own list holding its textures.
    if (!d || !v || (v->flags & SCENERY_NO_MODEL) || !v->object ||
        !DataTextureListSetIfLoaded(v->texList, "TRBACK") || !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // SET parameters 2 and 3 size the panel in its own x and y, after the turn, so they follow its
    // heading. Depth is left at 1.
    kzScale(d->scale.y, d->scale.z, 1.0f);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(v->object->model));
    kzPopMatrix();
}
