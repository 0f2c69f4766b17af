// The fire pots and the shared fire steps (see o_eq_fire.h).
#include "src/stg26_Palvane/o_eq_fire.h"

#include "engine/shader_manager.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_fog.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The pots and flames of the blue, green and red fire and their texture lists are the data
// module's.
DataExportCache g_pots[3], g_flames[3], g_potLists[3], g_flameLists[3];
const char* const kPotNames[3] = {"mesh_stg26_firepot0", "mesh_stg26_firepot1", "mesh_stg26_firepot2"};
const char* const kFlameNames[3] = {"object_stg26_firepot_flame0", "object_stg26_firepot_flame1", "object_stg26_firepot_flame2"};
const char* const kPotListNames[3] = {"texlist_stg26_firepot0", "texlist_stg26_firepot1", "texlist_stg26_firepot2"};
const char* const kFlameListNames[3] = {"texlist_stg26_firepot_flame0", "texlist_stg26_firepot_flame1", "texlist_stg26_firepot_flame2"};
const KZS_VECTOR kFlameOffset = {0.0f, 17.9449f, 0.0f};
} // namespace

namespace stg26 {
u32 FireCounterStart() {
    // Turns the random number into a starting texture step: 16384 / 32768 * 16 gives 8. Pots and
    // mouths made in the same frame then need not flicker in step.
    return (u32)(s32)((f32)GameRandom() / 32768.0f * 16.0f);
}

void GlowStateAfter() {
    // Leaves the blend bits and the texture state in a fixed condition after an additive draw, for
    // whatever is drawn next. The attribute keeps its low 26 bits and gets new top six bits;
    // without a current texture state that part is skipped.
    KzChunkBlendBits = 0x2500u;
    KzChunkStateDirty |= 8u;
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
}

void FlameDraw(KZS_CHUNK_MODEL* model, u32 counter) {
    // The counter picks the flame's picture, so it must be set before the model is drawn.
    ModelTextureNumberSet(model, (s32)counter);
    const u8 fog = KzFogEnable; // the flame is drawn without fog, which comes back as it was
    StageDrawFog(0);
    DrawModelAdditiveTint(model, 0xFFFFFFFFu);
    GlowStateAfter();
    StageDrawFog(fog);
}

void FirepotCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The sizes in the SET data are additions to 1: a scale of 0 gives the normal pot, 0.5 gives
    // one and a half times its size.
    SetParamScaleRead(d, SET_X | SET_Y);
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    // Radii follow s1 and heights follow s2, the centres included, so the shapes stay on the drawn
    // pot: with scale.y = 1 the upper centre moves from 37 to 74.
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CAPSULE, 0x70, 0x22, 0x400, {0.0f, 37.0f * s2, 0.0f}, 9.0f * s1, 15.0f * s2, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0xFF, 0x0C, 0x2000, {0.0f, 11.0f * s2, 0.0f}, 15.0f * s1, 11.0f * s2, 0.0f, 0, {0, 0, 0}}};
    task->exec = FirepotExec;
    task->disp = FirepotDisplay;
    task->disp2 = FirepotFlameDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, shapes, 2, 4);
    // Of the placed angles just the turn about y is kept, so the pot stands upright.
    d->ang[0] = 0;
    d->ang[2] = 0;
    // The spare word holds the flame's texture counter, which FirepotFlameDisplay hands to
    // FlameDraw.
    task->spare = FireCounterStart();
}

void FirepotExec(Task* task) {
    FirePotStep(task, 0);
}

void FirepotDisplay(Task* task) {
    const s32 v = FireVariant(task);
    // The list must be current before the mesh is drawn; without it the pot is left out rather
    // than drawn with another object's textures.
    const bool listed = DataTextureListSetOnce(&g_potLists[v], kPotListNames[v], "FIREPOT");
    auto* pot = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pots[v], kPotNames[v], "FIREPOT"));
    if (listed) FirePotDraw(task->data1, pot);
}

void FirepotFlameDisplay(Task* task) {
    KZS_CHUNK_MODEL* flame = FireFlamePush(task, g_flames, kFlameNames, "FIREPOT", &kFlameOffset);
    // A null here means there is no matrix to pop. Past this point the pop at the end must be
    // reached, which is why a missing texture list skips just the draw.
    if (!flame) return;
    const TaskData1* d = task->data1;
    const s32 v = FireVariant(task);
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    if (DataTextureListSetOnce(&g_flameLists[v], kFlameListNames[v], "FIREPOT")) FlameDraw(flame, task->spare);
    kzPopMatrix();
}
} // namespace stg26
