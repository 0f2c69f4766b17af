// The coffin (see o_eq_coffin.h).
#include "src/stg26_Palvane/o_eq_coffin.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/o_dc_mikoshi.h"
#include "src/task.h"

namespace {
// A coffin stands solid until BreakableStruck reports a blow, then bursts into pieces and stays
// broken. CoffinCreate picks the first state from the set status; CoffinExec tests for the blow in
// each standing frame and otherwise enlists the collision. CoffinBreak throws the pieces, while
// the action itself changes through a request word that the next CoffinExec takes up. The display
// draws the standing state alone.
const ColliShape kBox = {0, COLLI_FORM_BOX, 0x70, 0x0C, 0x2000, {0.0f, 16.0f, 0.0f}, 15.0f, 16.0f, 17.5f, 0, {0, 0, 0}};
// The coffins, their texture lists and the trees of the pieces they break into are the data
// module's, and so is the land template.
DataExportCache g_models[3], g_lists[3], g_parts[3];
const char* const kModelNames[3] = {"mesh_stg26_coffin0", "mesh_stg26_coffin1", "mesh_stg26_coffin2"};
const char* const kListNames[3] = {"texlist_stg26_coffin0", "texlist_stg26_coffin1", "texlist_stg26_coffin2"};
const char* const kPartsNames[3] = {"object_stg26_coffin_parts0", "object_stg26_coffin_parts1", "object_stg26_coffin_parts2"};
// One scratch array serves every coffin and is refilled at each break; its size is the limit
// handed to StagePartsFromTree.
CrashPart g_pieces[9];

// The variant's list when it holds its textures (the pieces handed it draw only with it), else null.
KZS_TEXTURE_LIST* List(s32 v) {
    return DataTextureListLoaded(&g_lists[v], kListNames[v], "COFFIN");
}

const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg26_cl_coffin", "COFFIN"));
}

// The next action sits in the task's spare word, with -1 for no request. Zero would be a request
// for COFFIN_STANDING, so the word has to be set before the first CoffinExec.
s32& Requested(Task* t) {
    return reinterpret_cast<s32&>(t->spare);
}
} // namespace

namespace stg26 {
void CoffinCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, CoffinExec, CoffinDisplay, DynLandRelease);
    Requested(task) = -1;
    // A coffin whose set status is already marked starts broken and takes neither land nor
    // collision.
    if (task->setStatus && task->setStatus->userByte) {
        task->data1->action = COFFIN_BROKEN;
        return;
    }
    const KZS_ANGLE facing[3] = {0, task->data1->ang[1], 0};
    DynLandTake(task, LandTemplate(), 3u, nullptr, facing, 0x40000001u);
    ColliAttach(task, &kBox, 1, 4);
    task->data1->action = COFFIN_STANDING;
}

void CoffinExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (Requested(task) != -1) {
        d->action = (u8)Requested(task);
        Requested(task) = -1;
    }
    if (d->action != COFFIN_STANDING) return;
    // The blow is tested before enlisting, so the frame of the break no longer enlists the coffin.
    if (BreakableStruck(task)) {
        CoffinBreak(task);
        Requested(task) = COFFIN_BROKEN;
        return;
    }
    ComObjNearBit(d, &d->pos, 48.7f);
    ColliEnlist(task);
}

void CoffinBreak(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 7.5f, d->pos.z};
    const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 8.5f, d->pos.z, nullptr);
    const KZS_VECTOR start = {0.0f, 0.25f, 0.0f};
    // The same variant index picks the tree and the texture list, so the pieces match the coffin
    // that stood there; a p3 of 4 gives variant 1.
    const s32 v = SetParamMod(d->scale.z, 3);
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_parts[v], kPartsNames[v], "COFFIN"));
    const s32 n = StagePartsFromTree(g_pieces, 9, tree, List(v));
    CrashPiecesFromList(&at, d->ang[1], g_pieces, n, 0.7f, 0.35f, &start, floor, 80);
    SeStart(0x1011, nullptr, 0, 125);
    BreakableSpend(task);
}

void CoffinDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The state is tested before the push, so this early return leaves no matrix behind on the
    // stack.
    if (d->action != COFFIN_STANDING || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const s32 v = SetParamMod(d->scale.z, 3);
    const bool listed = DataTextureListSetOnce(&g_lists[v], kListNames[v], "COFFIN");
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_models[v], kModelNames[v], "COFFIN"));
    if (listed && model) kzDrawMeshModel(model);
    kzPopMatrix();
}
} // namespace stg26
