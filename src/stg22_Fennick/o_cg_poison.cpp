// Stage 22's poison curtain (see o_cg_poison.h).
#include "src/stg22_Fennick/o_cg_poison.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
const ColliShape kWall[1] = {{0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 30.0f, 0.0f}, 70.0f, 30.0f, 8.0f, 0, {0, 0, 0}}};
// The curtain's core and shell (a chunk model whose material alpha fades it), its texture list and
// the tree of its five burst pieces come from the data module (a missing one is not drawn).
enum : s32 { M_CORE, M_SHELL, M_TEX, M_PARTS, M_COUNT };
const char* const kModelNames[M_COUNT] = {"mesh_stg22_poison_core", "object_stg22_poison_shell",
                                          "texlist_stg22_poison", "object_stg22_poison_parts"};
DataExportTable<M_COUNT> g_models = {kModelNames, "POISON"};
KZS_CHUNK_MODEL* Shell() {
    const KZS_OBJECT* tree = g_models.Object(M_SHELL);
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}
// Both passes turn by the curtain's own node (its angles in the shell's tree).
void NodeTurn() {
    const KZS_OBJECT* tree = g_models.Object(M_SHELL);
    if (tree && !(tree->evalFlags & KZOBJ_NO_ROTATE))
        kzRotateByAngles(tree->ang, (s32)(tree->evalFlags & KZOBJ_ROTATE_YXZ));
}
CrashPart g_pieces[5] = {};
} // namespace

void** PoisonLinkSlot(const Task* task) {
    return task ? SlotAs<void**>(task->work64) : nullptr;
}

s32 PoisonShellAlpha(s32 t) {
    const s32 a = (s32)((1.0f - (f32)t / 120.0f) * 255.0f);
    return a < 0 ? 0 : (a > 255 ? 255 : a);
}

namespace stg22 {
void PoisonCreate(Task* task) {
    if (ComObjCull(task)) return;
    auto** slot = static_cast<void**>(MEM_CALLOC(1, sizeof(void*)));
    if (!slot) return;
    SlotSet(task->work64, slot);
    task->disp = PoisonDraw;
    task->disp3 = PoisonShellDraw;
    task->exec = PoisonExec;
    task->dest = PoisonFree;
    ColliAttach(task, kWall, 1, 4);
    ObjLinkWatch(task->data1->ang[2] & 0x1F, slot);
}

void PoisonExec(Task* task) {
    TaskData1* d = task->data1;
    // A curtain its trigger has released fades out and ends for good, whatever its distance: culled
    // it would come back whole, and a one-shot trigger fires no more.
    const bool fading = d->action == POISON_RELEASED && d->byte3 == 0;
    if (!fading && ComObjCull(task)) return;
    void** slot = PoisonLinkSlot(task);
    // The curtain's flowing texture: 13 pictures from the fifth, two frames each.
    if (KZS_CHUNK_MODEL* shell = Shell()) ModelTextureNumberSet(shell, ClockStep(GameFrameCount, 2, 13) + 4);
    if (d->action == POISON_ACTIVE) {
        if (slot && *slot) {
            d->action = POISON_RELEASED;
            KZS_VECTOR dir = {0.0f, 0.5f, 0.3f};
            KZS_MATRIX m = ComObjIdentity;
            kzRotateY(&m, d->ang[1]);
            kzCalcPoint(&m, &dir, &dir, 1);
            StagePartsFromTree(g_pieces, 5, g_models.Object(M_PARTS), g_models.ListLoaded(M_TEX));
            if (g_pieces[0].model)
                // The pieces come down on the floor the curtain stands on (its own height).
                CrashPiecesFromList(&d->pos, d->ang[1], g_pieces, 5, 0.5f, 0.8f, &dir, d->pos.y, 0x2000);
            SeStartAt(0x1022, &d->pos, nullptr, 0, 100);
        }
        SeKeepOwned(21, d, &d->pos, 1, 0, 20);
        const ColliHit* hit = ColliHitByPlayer(task);
        if (d->action == POISON_ACTIVE && hit && hit->other) {
            PlayerMiss(0);
            d->action = POISON_RELEASED;
            d->byte3 = 1;
        }
        if (d->colli) ColliEnlist(task);
        return;
    }
    if ((u16)d->timer < 121) d->timer++;
    if ((u16)d->timer > 120 && d->byte3 == 0) {
        ContRetire(task);
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    if (d->byte3 == 1 && p && (u16)d->timer <= 60 && EffectRandom() < 0.5f) {
        const f32 r1 = EffectRandom(), r2 = EffectRandom(), r3 = EffectRandom(), r4 = EffectRandom();
        const KZS_VECTOR v = {(r1 - 0.5f) * 0.7f, r2 * 0.35f + 0.5f, (r3 - 0.5f) * 0.7f};
        PoisonPuffSpawn(&p->pos, &v, r4 * 3.0f + 1.0f, 6.0f);
    }
    if (d->byte3 == 1 && d->colli) ColliEnlist(task);
}

void PoisonDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = g_models.SetList(M_TEX);
    auto* core = g_models.As<KZS_MESH_MODEL>(M_CORE);
    if (!listed || !core || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    NodeTurn();
    if (d->timer == 0) {
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)(((u32)GameFrameCount * 256u) & 0xFFFFu));
        kzDrawMeshModel(core);
    }
    kzPopMatrix();
}

void PoisonShellDraw(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = g_models.SetList(M_TEX);
    KZS_CHUNK_MODEL* shell = Shell();
    if (!listed || !shell || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    NodeTurn();
    if (d->timer != 0)
        ModelDrawTinted(((u32)PoisonShellAlpha((u16)d->timer) << 24) | 0xFFFFFFu, shell);
    else
        kzDrawModel(shell);
    kzPopMatrix();
}

void PoisonFree(Task* task) {
    void** slot = PoisonLinkSlot(task);
    if (slot) {
        ObjLinkUnwatch(slot);
        MemFreeG(slot, __FILE__, __LINE__);
    }
    task->work64 = nullptr;
}
} // namespace stg22
