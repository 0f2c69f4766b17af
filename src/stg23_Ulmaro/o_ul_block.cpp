// Stage 23's breakable block BLOCK and the fixed stands KOTEIDAI, PILLAR, CORNER and MAT (see
// o_ul_objects.h).
#include <cmath>

#include "src/BossGolemE/golem_e.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/set.h"
#include "src/set_state.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_models.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Full heights of the stand at size 1, in the same order as the model and texture names below,
// since one look number indexes all three tables.
const f32 kKoteidaiHeights[5] = {10.0f, 60.0f, 110.0f, 160.0f, 210.0f};

// The h values are half extents and cy is the centre height, so a box with cy equal to hy stands
// on the object's position. The side offsets cx and cz come last because just the corner piece
// needs them.
ColliShape Box(u8 state, u32 attr, f32 cy, f32 hx, f32 hy, f32 hz, f32 cx = 0.0f, f32 cz = 0.0f) {
    return {0, COLLI_FORM_BOX, 0x77, state, attr, {cx, cy, cz}, hx, hy, hz, 0, {0, 0, 0}};
}

// The block's two parts lists (8 and 11 pieces), made from the data module's piece trees.
CrashPart g_blockParts[2][11] = {};
DataExportCache g_blockPieces[2];
const char* const kBlockPieces[2] = {"object_stg23_block_pieces0", "object_stg23_block_pieces1"};

// The models and texture lists from the data module.
DataExportCache g_blockModel[3], g_blockTex, g_standModel[5], g_standTex[5], g_pillarModel, g_pillarTex,
    g_cornerModel, g_cornerTex, g_matModel, g_matTex;
// Indexed by the block's current state in d->action, so the order must follow the BLOCK_ states;
// there is no entry for BLOCK_GONE.
const char* const kBlockNames[3] = {"object_stg23_block_whole", "object_stg23_block_cracked",
                                    "object_stg23_block_broken"};
// Each look of the block has a texture list of its own (the pieces take the block's list).
DataExportCache g_blockLookTex[3];
const char* const kBlockTexNames[3] = {"texlist_stg23_block_whole", "texlist_stg23_block_cracked",
                                       "texlist_stg23_block_broken"};
const char* const kStandNames[5] = {"mesh_stg23_koteidai10", "mesh_stg23_koteidai60", "mesh_stg23_koteidai110",
                                    "mesh_stg23_koteidai160", "mesh_stg23_koteidai210"};
const char* const kStandTexNames[5] = {"texlist_stg23_koteidai10", "texlist_stg23_koteidai60",
                                       "texlist_stg23_koteidai110", "texlist_stg23_koteidai160",
                                       "texlist_stg23_koteidai210"};

// Which of the five stand heights parameter 3 chooses.
s32 KoteidaiLook(f32 value) {
    return SetParamMod(value, 5);
}

// The size factor: parameter 1 + 1, a damaged parameter (no number, infinite) read as 0, so that
// the box a player stands on has a size.
f32 SizeOf(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}
// Views the task's user word as a signed frame count and returns a reference, so callers write
// straight into the task. The block's states share it as the time since the last change of state.
s32& Counter(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}

// On a hit: 12 dust puffs at the attacker.
bool Struck(Task* task) {
    const Task* by = GolemEStruckBy(task);
    if (!by) return false;
    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < 12; i++) DustSpawn(&by->data1->pos, &still, 2.0f);
    return true;
}

// Throws the pieces of one parts list. The list number picks both the cached piece tree and the
// row of g_blockParts that is filled, and count must not exceed the row's 11 entries; the callers
// pass 0 with 8 and 1 with 11.
void Burst(Task* task, s32 list, s32 count) {
    TaskData1* d = task->data1;
    KZS_TEXTURE_LIST* tex =
        DataTextureListLoaded(&g_blockTex, "texlist_stg23_block", "BLOCK"); // none: unseen
    const auto* pieces =
        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_blockPieces[list], kBlockPieces[list], "BLOCK"));
    const s32 n = StagePartsFromTree(g_blockParts[list], count, pieces, tex);
    // With no parts made there is nothing to throw, yet the caller still plays its sound and
    // changes state.
    if (n == 0) return;
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 10.0f, d->pos.z, nullptr);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    const KZS_VECTOR up = {0.0f, 0.25f, 0.0f};
    CrashPiecesFromList(&at, (KZS_ANGLE)d->ang[1], g_blockParts[list], n, 0.7f, 0.35f, &up, ground, 0x50);
}

// Shared body of the two damaged states. Hits are not looked at until the counter reaches
// BLOCK_STEP_FRAMES, so one long blow cannot run through several states. If that constant were 3,
// three calls would raise the counter from 0 to 3 and the fourth would be the first to test for a
// hit.
void Step(Task* task, s32 next, s32 list, s32 count, SeId sound) {
    TaskData1* d = task->data1;
    if (Counter(task) > BLOCK_STEP_FRAMES - 1) {
        if (Struck(task)) {
            Burst(task, list, count);
            SeStartAt(sound, &d->pos, nullptr, 0, 125);
            // The new state is requested through index; action, which the draw reads, is not
            // touched here. Clearing the counter makes the next state begin its own wait.
            d->index = (u8)next;
            Counter(task) = 0;
        }
    } else {
        Counter(task)++;
    }
    // Reached on both branches, so the block stays solid while it waits and on the frame it is
    // struck.
    ColliEnlist(task);
}

// Multiplies onto the current matrix, so the caller must have pushed one and must pop it. Scaling
// comes last and therefore acts along the object's own axes, before the turn. The raise moves the
// drawing alone, not the position that collision uses.
void Place(const TaskData1* d, const KZS_VECTOR* scale, f32 raise) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + raise, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    if (scale) kzScaleV(scale);
}
} // namespace

void StageBlockCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = StageBlockDraw;
    task->exec = BlockStepExec;
    task->dest = SetStateKeep;
    // Spans 0 to 50 above the position and 25 to either side; the size parameter plays no part for
    // the block.
    const ColliShape box = Box(0x04, 0x4400, 25.0f, 25.0f, 25.0f, 25.0f);
    ColliAttach(task, &box, 1, 4);
    // A block with a set status takes its state from the saved byte, so 1 brings it back cracked;
    // without one it starts whole.
    d->action = task->setStatus ? task->setStatus->userByte : (u8)BLOCK_WHOLE;
    // Larger values would index past the three-entry name and step tables.
    if (d->action > BLOCK_GONE) d->action = BLOCK_GONE;
    d->index = SET_STATE_NONE;
    Counter(task) = 0;
}

// The step table is in state order and has no entry for BLOCK_GONE, hence the count passed along.
// When ComObjCull returns true no state runs, so the block is not enlisted for collision either.
void BlockStepExec(Task* task) {
    static void (*const kSteps[BLOCK_GONE])(Task*) = {BlockWhole, BlockCracked, BlockBroken};
    if (!ComObjCull(task)) SetStatesRun(task, kSteps, BLOCK_GONE);
}

// Unlike the damaged states this one has no wait and throws no pieces: the first hit counts at
// once and merely requests the cracked look.
void BlockWhole(Task* task) {
    TaskData1* d = task->data1;
    if (Struck(task)) {
        SeStartAt(0x02, &d->pos, nullptr, 0, 125);
        d->index = BLOCK_CRACKED;
        Counter(task) = 0;
    }
    ColliEnlist(task);
}

void BlockCracked(Task* task) {
    Step(task, BLOCK_BROKEN, 0, 8, 0x02);
}

void BlockBroken(Task* task) {
    Step(task, BLOCK_GONE, 1, 11, 0x04);
}

void StageBlockDraw(Task* task) {
    const TaskData1* d = task->data1;
    // Must precede the table lookups below, which hold three looks.
    if (d->action >= BLOCK_GONE) return;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_blockModel[d->action], kBlockNames[d->action], "BLOCK"));
    // The push is tested last, so an early return never leaves a matrix on the stack.
    if (!model || !DataTextureListSetOnce(&g_blockLookTex[d->action], kBlockTexNames[d->action], "BLOCK") ||
        !kzPushMatrix())
        return;
    Place(d, nullptr, 0.01f);
    kzDrawModel(model);
    kzPopMatrix();
}

f32 KoteidaiHeight(f32 value) {
    return kKoteidaiHeights[KoteidaiLook(value)];
}

void KoteidaiCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = KoteidaiDraw;
    task->exec = SetObjExecCullEnlist;
    task->dest = NullRoutine;
    // Half the height serves as both centre and half extent, which puts the box's foot at the
    // position. Look 1 at size 1 gives 60 * 0.5 = 30, a box from 0 to 60.
    const f32 s = SizeOf(d), h = KoteidaiHeight(d->scale.z) * s * 0.5f;
    const ColliShape box = Box(0x0C, 0x2000, h, 25.0f * s, h, 25.0f * s);
    ColliAttach(task, &box, 1, 4);
}

void KoteidaiDraw(Task* task) {
    const TaskData1* d = task->data1;
    const s32 look = KoteidaiLook(d->scale.z);
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_standModel[look], kStandNames[look], "KOTEIDAI"));
    if (!model || !DataTextureListSetOnce(&g_standTex[look], kStandTexNames[look], "KOTEIDAI") ||
        !kzPushMatrix())
        return;
    // Set after the early returns, so the matching clear below is always reached.
    DrawCtrlSet(0x2400);
    Place(d, nullptr, 0.0f);
    PointLightPick(&d->pos, model->radius);
    // Holds just the y angle because Place turns the model about y alone.
    const KZS_ANGLE turn[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    PointLightSwitchOn(&d->pos, turn);
    const f32 s = SizeOf(d);
    DrawMeshModelScaled(model, s, 1.0f, s);
    PointLightSwitchOff();
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Stg23PillarCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = Stg23PillarDraw;
    task->exec = SetObjExecCullEnlist;
    task->dest = NullRoutine;
    // One factor scales box and model alike. Parameter 0 gives a pillar box 250 high and 70 wide;
    // parameter 1 gives 500 and 140.
    const f32 s = SizeOf(d);
    const ColliShape box = Box(0x0C, 0x2000, 125.0f * s, 35.0f * s, 125.0f * s, 35.0f * s);
    ColliAttach(task, &box, 1, 4);
}

void Stg23PillarDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_pillarModel, "object_stg23_pillar", "PILLAR"));
    if (!model || !DataTextureListSetOnce(&g_pillarTex, "texlist_stg23_pillar", "PILLAR") || !kzPushMatrix())
        return;
    Place(d, nullptr, 0.0f);
    DrawModelUniform(model, SizeOf(d));
    kzPopMatrix();
}

void CornerCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = CornerDraw;
    task->exec = SetObjExecCullEnlist;
    task->dest = NullRoutine;
    // Two thin walls, 40 high, form an L. The first covers x -165 to 5 and z -5 to 5; the second
    // covers x -5 to 5 and z 5 to 145, so they meet at z = 5 without overlapping.
    const ColliShape boxes[2] = {Box(0x0C, 0x2000, 20.0f, 85.0f, 20.0f, 5.0f, -80.0f, 0.0f),
                                 Box(0x0C, 0x2000, 20.0f, 5.0f, 20.0f, 70.0f, 0.0f, 75.0f)};
    ColliAttach(task, boxes, 2, 4);
}

void CornerDraw(Task* task) {
    CornerModelDraw(task->data1,
                    static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_cornerModel, "object_stg23_corner", "CORNER")),
                    static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_cornerTex, "texlist_stg23_corner", "CORNER")));
}

void CornerModelDraw(const TaskData1* d, KZS_CHUNK_MODEL* model, KZS_TEXTURE_LIST* list) {
    // Without its texture list, or its textures, the corner would draw with whatever list an
    // earlier display left current, or untextured.
    if (!d || !model || !DataTextureListHolds(list, "CORNER") || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    Place(d, nullptr, 0.0f);
    kzSetTextureList(list);
    kzDrawModel(model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void MatCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = MatDraw;
    // The mat attaches no collision shape, so it takes the plain range check instead of the exec
    // that also enlists.
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
}

void MatDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_matModel, "object_stg23_mat", "MAT"));
    if (!model || !DataTextureListSetOnce(&g_matTex, "texlist_stg23_mat", "MAT") || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    Place(d, nullptr, 0.5f);
    const f32 s = SizeOf(d);
    // Widens the mat without thickening it: parameter 0.5 gives 1.5 in x and z, and y stays 1.
    const KZS_VECTOR scale = {s, 1.0f, s};
    DrawModelScaled(&scale, model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
