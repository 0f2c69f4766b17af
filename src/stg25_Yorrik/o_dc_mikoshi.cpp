// The shrine and the treasure chest (see o_dc_mikoshi.h).
#include "src/stg25_Yorrik/o_dc_mikoshi.h"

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
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"

namespace {
// Two breakable props share one life cycle here. Start picks the routines and collision, or leaves
// an already broken one without collision; Exec then culls, applies a pending state and runs the
// prop's wait state. A hunter's strike found there throws the model's pieces, plays a sound and
// marks the SET record spent, and the task goes at its next exec. Draw serves both props and shows
// them only while standing.
const ColliShape kBox = {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 12.5f, 0.0f}, 10.8f, 12.5f, 10.8f, 0, {0, 0, 0}};
// The dark building's chest: the same box, refusing the pushes of kinds 0-2 and guarding.
const ColliShape kChestBox26 = {0, COLLI_FORM_BOX, 0x70, 0x0C, 0x2000, {0.0f, 12.5f, 0.0f}, 10.8f, 12.5f, 10.8f, 0, {0, 0, 0}};
// The shrine and the chest are the data module's: per variant a model, a texture list and a tree
// of the pieces it breaks into.
struct Look {
    DataExportCache model, list, parts;
    const char* modelName;
    const char* listName;
    const char* partsName;
};
// Not const, because the lookups write into the caches beside the names. The index is the result
// of Variant, 0 to 2.
Look g_shrine[3] = {{{}, {}, {}, "mesh_stg25_mikoshi0", "texlist_stg25_mikoshi0", "object_stg25_mikoshi_parts0"},
                    {{}, {}, {}, "mesh_stg25_mikoshi1", "texlist_stg25_mikoshi1", "object_stg25_mikoshi_parts1"},
                    {{}, {}, {}, "mesh_stg25_mikoshi2", "texlist_stg25_mikoshi2", "object_stg25_mikoshi_parts2"}};
// Stage 26's chests are its own.
Look g_chest[2][3] = {{{{}, {}, {}, "mesh_stg25_treasure0", "texlist_stg25_treasure0", "object_stg25_treasure_parts0"},
                       {{}, {}, {}, "mesh_stg25_treasure1", "texlist_stg25_treasure1", "object_stg25_treasure_parts1"},
                       {{}, {}, {}, "mesh_stg25_treasure2", "texlist_stg25_treasure2", "object_stg25_treasure_parts2"}},
                      {{{}, {}, {}, "mesh_stg26_treasure0", "texlist_stg26_treasure0", "object_stg26_treasure_parts0"},
                       {{}, {}, {}, "mesh_stg26_treasure1", "texlist_stg26_treasure1", "object_stg26_treasure_parts1"},
                       {{}, {}, {}, "mesh_stg26_treasure2", "texlist_stg26_treasure2", "object_stg26_treasure_parts2"}}};
constexpr const char* kUser = "stage 25 shrine or chest";
// Scratch space shared by both props: Parts fills it and the break hands it to CrashPiecesFromList
// straight away. It must hold the largest count passed to Parts, which is the shrine's 12; the
// chest asks for 8.
CrashPart g_parts[12];

// The look's list when it holds its textures (the pieces handed it draw only with it), else null.
KZS_TEXTURE_LIST* List(Look& look) {
    return DataTextureListLoaded(&look.list, look.listName, kUser);
}

// The variant's parts list (at most count pieces); the number of pieces.
s32 Parts(Look& look, s32 count) {
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(&look.parts, look.partsName, kUser));
    return StagePartsFromTree(g_parts, count, tree, List(look));
}

// The chest's land template is the data module's (the dark building's own in stage 26).
const KZS_OBJECT* ChestLand() {
    // One cache for each export name, so the two land templates are not mixed up under a single
    // cache.
    static DataExportCache land[2];
    return static_cast<const KZS_OBJECT*>(Stage25LookSet() ? DataExportOnce(&land[1], "object_stg26_cl_chest", kUser)
                                                           : DataExportOnce(&land[0], "object_stg25_cl_chest", kUser));
}

// The pending state sits in the task's spare word, read as signed so that -1 can stand for no
// request.
s32& Requested(Task* t) {
    return reinterpret_cast<s32&>(t->spare);
}
// SET parameter 3 folded into 0 to 2, so it can index the look tables directly: 4 gives 1, and -4
// gives 1 as well.
s32 Variant(const Task* t) {
    return SetParamMod(t->data1->scale.z, 3);
}

// Call it only after the cull test has kept the task. The solid flag is what separates the chest,
// which takes land, from the shrine.
void Start(Task* task, TaskRoutine exec, TaskRoutine disp, bool solid) {
    task->exec = exec;
    task->disp = disp;
    // This must come before the first Exec. A leftover 0 would be taken as a request for
    // SHRINE_STANDING and would raise a broken prop again.
    Requested(task) = -1;
    // An object without a SET record counts as whole. A broken one returns before the land and
    // collision are taken, so it keeps its routines but nothing can touch it.
    if (task->setStatus && task->setStatus->userByte) {
        task->data1->action = SHRINE_BROKEN;
        return;
    }
    if (solid) {
        // Only the y turn goes to the land model, the same single turn Draw applies, so what is
        // seen and what is solid stay aligned.
        const KZS_ANGLE facing[3] = {0, task->data1->ang[1], 0};
        DynLandTake(task, ChestLand(), 3u, nullptr, facing, 0x40000001u);
    }
    // The shrine passes solid as false and so keeps the plain box in either stage; only a chest
    // can get the guarding one.
    ColliAttach(task, solid && Stage25LookSet() ? &kChestBox26 : &kBox, 1, 4);
    task->data1->action = SHRINE_STANDING;
}

// The cull comes first and ends the frame. A request is applied before the state test, so a state
// asked for in one frame governs the whole of the next.
void Exec(Task* task, TaskRoutine wait) {
    if (ComObjCull(task)) return;
    if (Requested(task) != -1) {
        task->data1->action = (u8)Requested(task);
        Requested(task) = -1;
    }
    if (task->data1->action == SHRINE_STANDING) wait(task);
}

bool Struck(Task* task) {
    return BreakableStruck(task);
}
void Spend(Task* task) {
    BreakableSpend(task);
}

void Draw(Task* task, Look* looks) {
    const TaskData1* d = task->data1;
    // The state is tested before the push, so a broken prop leaves the matrix stack untouched.
    if (d->action != SHRINE_STANDING || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    Look& look = looks[Variant(task)];
    // The texture list has to be current before the model draws. If either is missing nothing is
    // drawn, but the matrix is still popped below.
    const bool listed = DataTextureListSetOnce(&look.list, look.listName, kUser);
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&look.model, look.modelName, kUser));
    if (listed && model) kzDrawMeshModel(model);
    kzPopMatrix();
}
} // namespace

// Reads the hits of the last pass, so the object must have been enlisted in the frame before. No
// hit, a hit by something other than a player, or a hit without a task all give false.
bool BreakableStruck(Task* task) {
    if (ColliHitCount(task) <= 0) return false;
    const ColliHit* hit = ColliHitByPlayer(task);
    return hit && hit->other && HunterAttackCheck(hit->other);
}

// The release is only scheduled. Both wait states still write to the task's spare word after their
// break returns, so freeing it here would leave them a dead task.
void BreakableSpend(Task* task) {
    // Without a SET record there is nothing to remember, and the object is simply released. With
    // one, user byte 1 sends a later Start down its broken branch.
    if (SetStatus* s = task->setStatus) {
        s->userByte = 1;
        s->flags &= ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    }
    task->exec = TaskRelease;
}

// No destructor is set, unlike the chest's, because the shrine takes no dynamic land that would
// have to be given back.
void MikoshiCreate(Task* task) {
    if (ComObjCull(task)) return;
    Start(task, MikoshiExec, MikoshiDisplay, false);
    task->disp2 = MikoshiDisplay;
}

void MikoshiExec(Task* task) {
    Exec(task, MikoshiWaitState);
}

// The strike is looked up first, and ColliEnlist then enters the shrine for the coming pass. A
// struck shrine returns before that, so it is not offered for collision again.
void MikoshiWaitState(Task* task) {
    if (Struck(task)) {
        MikoshiBreak(task);
        Requested(task) = SHRINE_BROKEN;
        return;
    }
    ColliEnlist(task);
}

void MikoshiBreak(Task* task) {
    const TaskData1* d = task->data1;
    // The ground is sought from 6 above the base and the pieces start 5 above it: for a shrine at
    // y 20, from 26 and 25.
    const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 6.0f, d->pos.z, nullptr);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    const KZS_VECTOR start = {0.0f, 0.25f, 0.0f};
    const s32 n = Parts(g_shrine[Variant(task)], 12);
    CrashPiecesFromList(&at, d->ang[1], g_parts, n, 0.7f, 0.35f, &start, floor, 80);
    SeStart(0x1011, nullptr, 0, 125);
    Spend(task);
}

void MikoshiDisplay(Task* task) {
    Draw(task, g_shrine);
}

void TreasureCreate(Task* task) {
    if (ComObjCull(task)) return;
    // Set before Start takes the chest's land, so that land has its release routine from the
    // beginning.
    task->dest = DynLandRelease;
    Start(task, TreasureExec, TreasureDisplay, true);
}

void TreasureExec(Task* task) {
    Exec(task, TreasureWaitState);
}

void TreasureWaitState(Task* task) {
    if (Struck(task)) {
        TreasureBreak(task);
        Requested(task) = SHRINE_BROKEN;
        return;
    }
    TaskData1* d = task->data1;
    // The shrine has no such step: only the chest keeps its near bit up to date, within 36 of its
    // position.
    ComObjNearBit(d, &d->pos, 36.0f);
    ColliEnlist(task);
}

void TreasureBreak(Task* task) {
    const TaskData1* d = task->data1;
    // The probe begins just 1 above the base, and the pieces burst from the chest's own position,
    // not from a raised point as the shrine's do.
    const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
    const KZS_VECTOR start = {0.0f, 0.7f, 0.0f};
    // The first index picks the stage's chest set and the second the variant, the same pair
    // TreasureDisplay uses, so the pieces match the chest that was drawn.
    const s32 n = Parts(g_chest[Stage25LookSet()][Variant(task)], 8);
    CrashPiecesFromList(&d->pos, d->ang[1], g_parts, n, 0.8f, 0.4f, &start, floor, 80);
    SeKeepOwned(0x1011, task, &d->pos, 1, 127, 80);
    Spend(task);
}

void TreasureDisplay(Task* task) {
    Draw(task, g_chest[Stage25LookSet()]);
}
