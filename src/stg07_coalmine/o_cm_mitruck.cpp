// Stage 7's mine cart and drum (see o_cm_mitruck.h).
#include "src/stg07_coalmine/o_cm_mitruck.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/land_node.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg05_pumpkin/o_pp_drum.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs two breakable objects through the same life: create installs the callbacks, exec waits for
// a hit while byte3 is 0, then runs the pieces routine for a few frames and retires the task. The
// cart also joins the dynamic land, so its create builds a land node inside the work block and its
// destroy has to take that node out again. The drum takes its create and burst from DrumCreate and
// DrumBurst and replaces just the exec and display.
const char kFile[] = "o_cm_mitruck";
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[] = {TEX("zud128_mi006"), TEX("zud64_loco005"), TEX("zud64_mi006"), TEX("pum32_1")};
KZS_TEXTURE_NAME g_drumNames[] = {TEX("zud64_loco004"), TEX("zud64_mo014"), TEX("zud64_ms003"), TEX("pum32_1")};
#undef TEX
KZS_TEXTURE_LIST g_tex = {g_names, 4};
KZS_TEXTURE_LIST g_drumTex = {g_drumNames, 4};
// The cart's and drum's models, piece trees and the cart's land node template come from the data
// module; a cart without its template has no land.
DataExportCache g_model, g_pieces, g_drumModel, g_drumPieces, g_land;
// The size must agree with the count of 7 that MineCartStep hands to BreakablePieces; the drum's 6
// works the same way.
CrashPart g_parts[7] = {};
const ColliShape kShape[1] = {
    {0, COLLI_FORM_BOX, 0x70, 0xE0, 0, {0.0f, 4.0f, 0.0f}, 15.0f, 4.0f, 10.0f, 0, {0, 0, 0}}};
CrashPart g_drumParts[6] = {};

// The land node and the drawn model both take their matrix from here, so the surface players stand
// on stays where the cart is seen.
void Pose(KZS_MATRIX* m, const TaskData1* d) {
    JunglePlacedMatrix(d, m, true);
}

MineCartWork* WorkOf(const Task* t) {
    return SlotAs<MineCartWork*>(t->work64);
}

void MineCartStep(Task* task);

// A pointer is kept in the storage that begins at scale.x, so the drum's scale must not be read or
// written as numbers.
void** LinkOut(TaskData1* d) {
    return reinterpret_cast<void**>(&d->scale.x);
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* MineTruckTextureLists[] = {&g_tex, &g_drumTex, nullptr};

void MineCartCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    MineCartWork* w = TaskWorkReplace<MineCartWork>(task->work64, kFile, 60, 61);
    if (!w) return; // the create runs again next frame
    StageObjectStart(task, MineCartExec, MineCartDisplay, MineCartDestroy);
    d->index = 0;
    const auto* tpl =
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg07_cl_mitruck", "MITRUCK"));
    ColliAttach(task, kShape, 1, 4);
    if (!tpl || !tpl->model) return;
    KZS_MATRIX m = ComObjIdentity;
    Pose(&m, d);
    LandNodeCarried(&w->node, *tpl, d->ang, m);
    const LandColliModel* land = LandTemplateModel(tpl);
    if (!land) return; // a model outside the data: the cart carries nobody
    // The land is handed the address of a node inside the work block, so the block must outlive
    // the registration. MineCartDestroy relies on this flag to know whether there is anything to
    // remove.
    w->registered = Stage05LandAdd(1u | Stage05SizeClass(land->radius + 15.0f), &w->node, task) ? 1 : 0;
    kzCalcPoint(&m, &w->centre, &land->centre, 0);
}

void MineCartExec(Task* task) {
    // Only an intact cart is culled: one that has begun to break ends for good.
    if (BreakableCull(task)) return;
    TaskData1* d = task->data1;
    MineCartStep(task);
    // The land takes the cart's node only while a player is near it.
    if (const MineCartWork* w = WorkOf(task); w && w->node.model)
        ComObjNearBit(d, &w->centre, static_cast<const LandColliModel*>(w->node.model)->radius + 15.0f);
}

namespace {
void MineCartStep(Task* task) {
    TaskData1* d = task->data1;
    if (d->byte3 == 0) {
        if (BreakableAttacked(task)) {
            BreakableBurst(task);
            ScoreAdd(MINECART_POINTS);
            SeStart(5, nullptr, 0, 0);
        } else {
            ColliEnlist(task);
        }
        return;
    }
    BreakablePieces(d, g_parts, 7, &g_pieces, "object_stg07_mitruck_pieces", "MITRUCK", &g_tex, 0.4f);
    // Counting from 1, the pieces routine runs at 1, 2, 3, 4 and 5, and the pass at 5 also retires
    // the task.
    if (d->byte3 > 4) SetObjectRetireOrRelease(task);
    d->byte3++;
}
} // namespace

void MineCartDisplay(Task* task) {
    if (!TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    Pose(kzMatrixStack.current, task->data1);
    if (auto* m = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg07_mitruck", "MITRUCK")))
        LateDrawModel(m);
    kzPopMatrix();
}

void MineCartDestroy(Task* task) {
    MineCartWork* w = WorkOf(task);
    if (!w) return;
    // Must come before the free, because the land would otherwise keep a node in released memory.
    if (w->registered) DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 120);
    task->work64 = nullptr;
}

void Stg07DrumCreate(Task* task) {
    DrumCreate(task);
    // The callbacks are swapped only once DrumCreate has installed DrumExec; if it returned
    // without doing so, the task is left as it stands.
    if (task->exec == DrumExec) {
        task->exec = Stg07DrumExec;
        task->disp = Stg07DrumDisplay;
    }
}

void Stg07DrumExec(Task* task) {
    if (BreakableCull(task)) return;
    TaskData1* d = task->data1;
    if (d->byte3 == 0) {
        // A drum bursts on a player's attack or as soon as its link is filled in. Unlike the cart,
        // it is still enlisted for collision on the frame it bursts.
        if (BreakableAttacked(task) || *LinkOut(d) != nullptr) {
            DrumBurst(task);
        }
        ColliEnlist(task);
        return;
    }
    BreakablePieces(d, g_drumParts, 6, &g_drumPieces, "object_stg07_drum_pieces", "DRMCN", &g_drumTex, 0.5f);
    if (d->byte3 > 4) SetObjectRetireOrRelease(task);
    d->byte3++;
}

void Stg07DrumDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!TexListSetIfLoaded(&g_drumTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (auto* m = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_drumModel, "mesh_stg07_drum", "DRMCN")))
        LateDrawModel(m);
    kzPopMatrix();
}
