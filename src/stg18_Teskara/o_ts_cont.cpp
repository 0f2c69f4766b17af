// Stage 18's crate (see o_ts_cont.h).
#include "src/stg18_Teskara/o_ts_cont.h"

#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_contiron.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
ColliShape g_shape = {0, COLLI_FORM_BOX, 0x77, 0x04, 0x4400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, {0, 0, 0}};
// The crate models and the panel models (its break-up's pieces) of both looks come from the data
// module (a missing panel model: its pieces fly unseen).
DataExportCache g_models[2], g_panelModels[2], g_tex[2];
const char* const kModels[2] = {"object_stg18_cont0", "object_stg18_cont1"};
const char* const kTex[2] = {"texlist_stg18_cont0", "texlist_stg18_cont1"};
KZS_TEXTURE_LIST* TexList(s32 look) {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_tex[look], kTex[look], "crate"));
}
// The 24 side panels of the look, as the common break-up's three kinds of eight.
ContPieceKind g_panels[2][3] = {};
const ContPieceKind* Panels(s32 look) {
    KZS_CHUNK_MODEL* m = look == 0 ? DataChunkModelOnce(&g_panelModels[0], "object_stg18_cont0_panel", "crate")
                                   : DataChunkModelOnce(&g_panelModels[1], "object_stg18_cont1_panel", "crate");
    for (ContPieceKind& k : g_panels[look]) k = {TexList(look), m, 8};
    return g_panels[look];
}
// The panels fly slower than the common containers' pieces.
constexpr f32 kPanelSpeedBase = 0.4f, kPanelSpeedRange = 0.8f;
constexpr s32 kSeBreak = 0x1010;

s32 Look(const TaskData1* d) {
    return std::abs((s32)d->scale.x) & 1;
}
const ContPieceKind* LookPanels(const TaskData1* d) {
    return Panels(Look(d));
}

// Every breaker stops but the hero type in action 69.
bool KeepsSpeed(s32 base, s32 action) {
    return base == 0 && action == 69;
}

// The crate breaks open to any attacker, its panels flying slower; its shape keeps its bit.
const ContainerRules kCrate = {.shape = &g_shape, .needUpgrade = false, .se = kSeBreak, .soundLift = 0.0f,
                               .keepsSpeed = KeepsSpeed, .pieces = LookPanels, .speedBase = kPanelSpeedBase,
                               .speedRange = kPanelSpeedRange, .upgradeOn = nullptr,
                               .breakingBitStopsEnlist = false};
} // namespace

void stg18::ContCreate(Task* task) {
    ContainerCreate(task, ContExec, ContDisplay, &g_shape);
}

void stg18::ContExec(Task* task) {
    ContainerFrame(task, kCrate);
}

void stg18::ContDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const s32 look = Look(d);
    if (KZS_TEXTURE_LIST* list = TexList(look)) kzSetTextureList(list);
    kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_models[look], kModels[look], "crate")));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
