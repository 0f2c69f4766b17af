// Signboards and panels (see o_ms_sign.h).
#include "src/stg17_mission/o_ms_sign.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
// The signs' models come from the data module (the root models of their trees).
DataExportCache g_signModel, g_largeModel, g_panelModel, g_arenaModel;
// The order counts: SignFaceTexture picks among the last three entries, 5 to 7. That is why one
// name stands both at 1 and at 5; merging them would shift the faces.
KZS_TEXTURE_NAME g_faceNames[8] = {{"nox128_ce002", 0, nullptr}, {"nox128_ce008", 0, nullptr},
                                   {"nox128_rh012", 0, nullptr}, {"nox64_ce041", 0, nullptr},
                                   {"nox64_rh001", 0, nullptr},  {"nox128_ce008", 0, nullptr},
                                   {"nox128_ce009", 0, nullptr}, {"nox128_ce010", 0, nullptr}};
KZS_TEXTURE_LIST g_faceTex = {g_faceNames, 8};
KZS_TEXTURE_NAME g_largeNames[6] = {{"nox128_ce002", 0, nullptr}, {"nox128_ce003", 0, nullptr},
                                    {"nox128_ce004", 0, nullptr}, {"nox128_rh003", 0, nullptr},
                                    {"nox128_rh012", 0, nullptr}, {"nox64_ce041", 0, nullptr}};
KZS_TEXTURE_LIST g_largeTex = {g_largeNames, 6};
// Matches the large sign's list except at entries 1 and 2, so the arena model can be drawn with
// either list.
KZS_TEXTURE_NAME g_arenaNames[6] = {{"nox128_ce002", 0, nullptr}, {"nox128_ms2p_a", 0, nullptr},
                                    {"nox128_ms2p_b", 0, nullptr}, {"nox128_rh003", 0, nullptr},
                                    {"nox128_rh012", 0, nullptr}, {"nox64_ce041", 0, nullptr}};
KZS_TEXTURE_LIST g_arenaTex = {g_arenaNames, 6};
KZS_TEXTURE_NAME g_panelNames[1] = {{"nox128_rh011", 0, nullptr}};
KZS_TEXTURE_LIST g_panelTex = {g_panelNames, 1};

// The push is tested last, so every early return leaves the matrix stack balanced. Only the yaw is
// applied, because rotation x carries the choice of face or list.
void Draw(const TaskData1* d, KZS_TEXTURE_LIST* tex, KZS_CHUNK_MODEL* model) {
    // Nothing without the sign's model or its list's textures.
    if (!model || !TexListSetIfLoaded(tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzDrawModel(model);
    kzPopMatrix();
}

// A sign that the cull test takes is not set up at all; the others get the range check as their
// exec and differ only in the display.
void SignCreate(Task* task, TaskRoutine display) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, display);
    task->data1->action = 0;
}
} // namespace

// The low byte modulo 3 selects texture 5, 6 or 7; a rotation x of 4 gives 6.
s32 SignFaceTexture(s32 rotX) {
    return 5 + (rotX & 0xFF) % 3;
}

void Stg17SignSCreate(Task* task) {
    SignCreate(task, Stg17SignDisplay);
}

void Stg17SignDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_signModel, "object_stg17_sign_s", "SB_S");
    // All small signs share one cached model, so the number must be written before every draw;
    // otherwise a sign would show the face of the one drawn before it.
    if (model) ModelTextureNumberSet(model, SignFaceTexture(d->ang[0]));
    Draw(d, &g_faceTex, model);
}

void Stg17SignLCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    // Without its model the sign is set up without a display.
    ComObjSimpleSetup(COMOBJ_CULL, task, &g_largeTex,
                      DataChunkModelOnce(&g_largeModel, "object_stg17_sign_l", "SB_L"), nullptr, 0);
}

// The model is handed over at creation, as for the large sign, since nothing in it changes from
// one draw to the next.
void Stg17PanelCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    ComObjSimpleSetup(COMOBJ_CULL | COMOBJ_EFFECT_DRAW, task, &g_panelTex,
                      DataChunkModelOnce(&g_panelModel, "object_stg17_panel", "PANEL"), nullptr, 0);
}

void VqSignSCreate(Task* task) {
    SignCreate(task, VqSignSDisplay);
}

void VqSignSDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Bit 0 of rotation x swaps the texture list, not the model: 3 draws with the arena list, 4
    // with the large sign's.
    if (d)
        Draw(d, (d->ang[0] & 1) ? &g_arenaTex : &g_largeTex,
             DataChunkModelOnce(&g_arenaModel, "object_stg17_vq_sign", "street arena SB_S"));
}

void VqSignboardsCreate(Task* task) {
    // Shares the small sign's display, so rotation x picks one of three faces here too, unlike the
    // two lists of VqSignSDisplay.
    SignCreate(task, Stg17SignDisplay);
}

// The named lists of the signs, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17SignTextureLists[] = {&g_faceTex, &g_largeTex, &g_arenaTex, &g_panelTex, nullptr};
