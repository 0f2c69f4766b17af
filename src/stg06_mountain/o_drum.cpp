// The breakable drum of stage 6 (see o_drum.h).
#include "src/stg06_mountain/o_drum.h"

#include "src/stage_object_start.h"
#include "src/stg05_pumpkin/o_pp_drum.h"

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gametypes.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
const ColliShape kShape = {0, COLLI_FORM_CYLINDER, 0, 0, 0x400, {0.0f, 9.0f, 0.0f}, 5.0f, 9.0f, 0.0f, 0, {0, 0, 0}};

// The texture list; the model and the parts list (from the piece tree) come from the data module.
KZS_TEXTURE_NAME g_texNames[1] = {{"s6_drum", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};
DataExportCache g_model, g_pieces;
CrashPart g_parts[6] = {};

bool AttackedByPlayer(Task* task) {
    for (s32 i = 0; i < COLLI_HIT_MAX; i++) {
        ColliHit* h = ColliHitAt(task, i);
        if (h && PlayerHitIsAttack(task, h->other)) return true;
    }
    return false;
}
} // namespace

void** DrumLinkWord(const Task* task) {
    // The SET parameter 1 field holds the link: written by the linked object.
    return task && task->data1 ? reinterpret_cast<void**>(&task->data1->scale.x) : nullptr;
}

void Stage6DrumCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stage6DrumExec, Stage6DrumDisplay, DrumDestroy);
    d->index = 0;
    ColliAttach(task, &kShape, 1, 4);
    ObjLinkWatch(d->ang[2] & 31, DrumLinkWord(task));
    d->byte3 = 0;
}

void Stage6DrumExec(Task* task) {
    if (BreakableCull(task)) return;
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->byte3 == 0) {
        void** word = DrumLinkWord(task);
        if (AttackedByPlayer(task) || (word && *word)) {
            // The dust, the break counter and player 1's rebound as stage 5's drum has them.
            DrumBurst(task);
        }
        ColliEnlist(task);
        return;
    }
    BreakablePieces(d, g_parts, 6, &g_pieces, "object_stg06_drum_pieces", "DRMCN", &g_tex, 0.5f);
    if (d->byte3 > 4) {
        SetObjectRetireOrRelease(task);
        return;
    }
    d->byte3++;
    ColliEnlist(task);
}

void Stage6DrumDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (auto* m = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg06_drum", "DRMCN"))) LateDrawModel(m);
    kzPopMatrix();
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* DrumTextureLists[] = {&g_tex, nullptr};
