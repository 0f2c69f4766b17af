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
// The crate models, their texture lists and the panel models (its break-up's pieces, 24 of each
// look) come from the data module (a missing panel model: that piece flies unseen).
DataExportCache g_models[2], g_panelModels[2][24], g_tex[2];
const char* const kModels[2] = {"object_stg18_cont0", "object_stg18_cont1"};
const char* const kTex[2] = {"texlist_stg18_cont0", "texlist_stg18_cont1"};
const char* const kPanelModels[2][24] = {
    {"object_stg18_cont0_panel00", "object_stg18_cont0_panel01", "object_stg18_cont0_panel02",
     "object_stg18_cont0_panel03", "object_stg18_cont0_panel04", "object_stg18_cont0_panel05",
     "object_stg18_cont0_panel06", "object_stg18_cont0_panel07", "object_stg18_cont0_panel08",
     "object_stg18_cont0_panel09", "object_stg18_cont0_panel10", "object_stg18_cont0_panel11",
     "object_stg18_cont0_panel12", "object_stg18_cont0_panel13", "object_stg18_cont0_panel14",
     "object_stg18_cont0_panel15", "object_stg18_cont0_panel16", "object_stg18_cont0_panel17",
     "object_stg18_cont0_panel18", "object_stg18_cont0_panel19", "object_stg18_cont0_panel20",
     "object_stg18_cont0_panel21", "object_stg18_cont0_panel22", "object_stg18_cont0_panel23"},
    {"object_stg18_cont1_panel00", "object_stg18_cont1_panel01", "object_stg18_cont1_panel02",
     "object_stg18_cont1_panel03", "object_stg18_cont1_panel04", "object_stg18_cont1_panel05",
     "object_stg18_cont1_panel06", "object_stg18_cont1_panel07", "object_stg18_cont1_panel08",
     "object_stg18_cont1_panel09", "object_stg18_cont1_panel10", "object_stg18_cont1_panel11",
     "object_stg18_cont1_panel12", "object_stg18_cont1_panel13", "object_stg18_cont1_panel14",
     "object_stg18_cont1_panel15", "object_stg18_cont1_panel16", "object_stg18_cont1_panel17",
     "object_stg18_cont1_panel18", "object_stg18_cont1_panel19", "object_stg18_cont1_panel20",
     "object_stg18_cont1_panel21", "object_stg18_cont1_panel22", "object_stg18_cont1_panel23"}};
KZS_TEXTURE_LIST* TexList(s32 look) {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_tex[look], kTex[look], "crate"));
}
// The look's panel set: 24 rows of one piece each, all with the look's texture list; without
// that list the panels fly unseen.
ContPieceKind g_panels[2][24] = {};
const ContPieceKind* Panels(s32 look) {
    KZS_TEXTURE_LIST* list = TexList(look);
    for (s32 i = 0; i < 24; i++)
        g_panels[look][i] = {
            list, list ? DataChunkModelOnce(&g_panelModels[look][i], kPanelModels[look][i], "crate") : nullptr, 1};
    return g_panels[look];
}
// The panels fly slower than the common containers' pieces.
constexpr f32 kPanelSpeedBase = 0.4f, kPanelSpeedRange = 0.8f;
constexpr s32 kSeBreak = 0x1010;

s32 Look(const TaskData1* d) {
    return SetParamMod(d->scale.x, 2);
}
const ContPieceKind* LookPanels(const TaskData1* d) {
    return Panels(Look(d));
}

// Every breaker stops but the hero type in action 69.
bool KeepsSpeed(s32 base, s32 action) {
    return base == 0 && action == 69;
}

// The crate breaks open to any attacker, its 24 panels flying slower; the player it stops feels a
// rumble; its shape keeps its bit.
const ContainerRules kCrate = {.shape = &g_shape, .needUpgrade = false, .se = kSeBreak, .soundLift = 0.0f,
                               .keepsSpeed = KeepsSpeed, .pieces = LookPanels, .speedBase = kPanelSpeedBase,
                               .speedRange = kPanelSpeedRange, .upgradeOn = nullptr,
                               .breakingBitStopsEnlist = false, .pieceKinds = 24, .stopRumble = true};
} // namespace

void stg18::ContCreate(Task* task) {
    ContainerCreate(task, ContExec, ContDisplay, &g_shape);
}

void stg18::ContExec(Task* task) {
    ContainerFrame(task, kCrate);
}

void stg18::ContDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 look = Look(d);
    // Without its look's own list the crate is not drawn.
    KZS_TEXTURE_LIST* list = TexList(look);
    if (!list || !kzPushMatrix()) return;
    kzSetTextureList(list);
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_models[look], kModels[look], "crate")));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
