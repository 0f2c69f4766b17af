// The fire pots (see o_dc_firepot.h).
#include "src/stg25_Yorrik/o_dc_firepot.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The pots and flames of the blue, green and red fire are the data module's, each variant with
// its own texture list.
DataExportCache g_pots[3], g_flames[3], g_lists[3];
// The pot, flame and list tables share one index, the look from FireVariant, so look 1 takes entry
// 1 of each. Their order must stay in step, and their length must match the 3 used there.
const char* const kPotNames[3] = {"mesh_stg25_firepot0", "mesh_stg25_firepot1", "mesh_stg25_firepot2"};
const char* const kFlameNames[3] = {"object_stg25_firepot_flame0", "object_stg25_firepot_flame1",
                                    "object_stg25_firepot_flame2"};
const char* const kListNames[3] = {"texlist_stg25_firepot0", "texlist_stg25_firepot1", "texlist_stg25_firepot2"};
// The variant's list made current; false (and nothing is to be drawn) without it.
bool ListSet(s32 v) {
    return DataTextureListSetOnce(&g_lists[v], kListNames[v], "FIREPOT");
}
const KZS_VECTOR kFlameOffset = {0.0f, 17.9449f, 0.0f};

// Room for one saved value only, so a begin inside another begin would overwrite the outer bits
// with the additive ones.
u32 g_blendBitsBefore = 0x2500u;
} // namespace

void Stage25FlameBlendBegin() {
    DrawCtrlSet(DRAWCTRL_KEEP_BLEND);
    g_blendBitsBefore = KzChunkBlendBits;
    KzChunkBlendBits = 0x900u;
    // The blend bits are written directly, so the state has to be marked as changed here and again
    // when they are put back.
    KzChunkStateDirty |= 8u;
}

void Stage25FlameBlendEnd() {
    KzChunkBlendBits = g_blendBitsBefore;
    KzChunkStateDirty |= 8u;
    DrawCtrlClear(DRAWCTRL_KEEP_BLEND);
}

void FirepotCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SetParamScaleRead(d, SET_X | SET_Y);
    // The SET numbers are stored as size minus one: 0 gives the plain size, and p1 = 0.5 gives w =
    // 1.5 and cylinder radii of 13.5 and 22.5.
    const f32 w = d->scale.x + 1.0f, h = d->scale.y + 1.0f;
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x400400, {0.0f, 37.0f * h, 0.0f}, 9.0f * w, 20.0f * h, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2000, {0.0f, 11.0f * h, 0.0f}, 15.0f * w, 11.0f * h, 0.0f, 0, {0, 0, 0}}};
    ColliAttach(task, shapes, 2, 4);
    Stage25FireStart(task, FirepotExec, FirepotDisplay, FirepotFlameDisplay);
}

void Stage25FireStart(Task* task, void (*exec)(Task*), void (*disp)(Task*), void (*flame)(Task*)) {
    TaskData1* d = task->data1;
    d->ang[0] = 0;
    d->ang[2] = 0;
    // The mask keeps the start within 0-15; a random start keeps pots created together from
    // burning in step.
    task->spare = (u32)(GameRandom() & 15);
    task->exec = exec;
    task->disp = disp;
    task->disp2 = flame;
    task->dest = NullRoutine;
}

void FireCrackle(Task* task, const KZS_VECTOR* at, f32 range, s32 sound, s32 volume) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const f32 x = p->pos.x - at->x, y = p->pos.y - at->y, z = p->pos.z - at->z;
    // Squared distances are compared, which avoids a square root. The limit itself is silent: an
    // offset of (60, 80, 0) gives 10000, not below 100 squared.
    if (x * x + y * y + z * z < range * range) SeKeepOwned(sound, task, at, 1, (s8)volume, 15);
}

void FireCounterStep(Task* task) {
    // The mask wraps the counter: 15 + 1 = 16 becomes 0.
    task->spare = (task->spare + 1) & 15;
}

void Stage25FireTick(Task* task, const KZS_VECTOR* soundAt) {
    FireCrackle(task, soundAt, 100.0f, 5, 20);
    ColliEnlist(task);
    FireCounterStep(task);
}

// On true the caller owns one pushed matrix and must pop it; on false there is nothing to pop.
bool Stage25FlamePush(const TaskData1* d, const KZS_VECTOR* offset) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    KZS_VECTOR at;
    // Worked out before the matrix is reset, since it needs the position and the turn. An offset
    // off the y axis thus swings round with the object, while the model drawn there stays
    // unturned.
    kzCalcPoint(m, &at, offset, 0);
    *m = kzUnitMatrix;
    kzTranslate(m, at.x, at.y, at.z);
    return true;
}

bool Stage25ObjectPush(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

void FirePotStep(Task* task, s32 sound) {
    // A culled pot gets no crackle, no collision entry and no counter step in that frame.
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    // The sound point rises with the pot's height: p2 = 1 puts it 16 above the base.
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 8.0f * (d->scale.y + 1.0f), d->pos.z};
    FireCrackle(task, &at, 100.0f, sound, 20);
    ColliEnlist(task);
    FireCounterStep(task);
}

s32 FireVariant(const Task* task) {
    return SetParamMod(task->data1->scale.z, 3);
}

KZS_CHUNK_MODEL* FireFlamePush(const Task* task, DataExportCache* caches, const char* const* names,
                               const char* user, const KZS_VECTOR* offset) {
    const s32 v = FireVariant(task);
    KZS_CHUNK_MODEL* flame = DataChunkModelOnce(&caches[v], names[v], user);
    // The model is checked before the push, so a missing one leaves the matrix stack untouched.
    if (!flame || !Stage25FlamePush(task->data1, offset)) return nullptr;
    return flame;
}

void FirePotDraw(const TaskData1* d, KZS_MESH_MODEL* pot) {
    if (!Stage25ObjectPush(d)) return;
    // The width also serves as the depth, so the pot stays round whatever its height.
    DrawMeshModelScaled(pot, d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    kzPopMatrix();
}

void FirepotExec(Task* task) {
    FirePotStep(task, 5);
}

void FirepotDisplay(Task* task) {
    const s32 v = FireVariant(task);
    const bool listed = ListSet(v);
    auto* pot = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pots[v], kPotNames[v], "FIREPOT"));
    if (listed) FirePotDraw(task->data1, pot);
}

// The flame ignores the pot's turn: it is drawn at its point with a pure translation, additive.
void FirepotFlameDisplay(Task* task) {
    // A model returned here means a matrix was pushed, so every path below has to reach the pop.
    KZS_CHUNK_MODEL* flame = FireFlamePush(task, g_flames, kFlameNames, "FIREPOT", &kFlameOffset);
    if (!flame) return;
    const TaskData1* d = task->data1;
    // Pots of one look share the cached model, so the frame is set anew before each draw.
    ModelTextureNumberSet(flame, (s32)task->spare);
    Stage25FlameBlendBegin();
    if (ListSet(FireVariant(task)))
        ModelDrawScaledTinted(flame, d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f, 0xFFFFFFFFu);
    // Outside the list check, so the former blend bits return even when nothing was drawn.
    Stage25FlameBlendEnd();
    kzPopMatrix();
}
