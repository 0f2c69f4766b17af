// Stage 4's torch TAIMATU (see o_fg_props.h).
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
constexpr s32 kFlames = 16;
KZS_TEXTURE_NAME g_torchNames[1] = {{"zud64_green008", 0, nullptr}};
KZS_TEXTURE_LIST g_torchTex = {g_torchNames, 1};
// One picture per flame frame: FlameDisplay uses its frame number, 0 to 15, as the index here, so
// the entries must stay in playing order and number kFlames.
KZS_TEXTURE_NAME g_flameNames[kFlames] = {
    {"j_torch01", 0, nullptr}, {"j_torch02", 0, nullptr}, {"j_torch03", 0, nullptr}, {"j_torch04", 0, nullptr},
    {"j_torch05", 0, nullptr}, {"j_torch06", 0, nullptr}, {"j_torch07", 0, nullptr}, {"j_torch08", 0, nullptr},
    {"j_torch09", 0, nullptr}, {"j_torch10", 0, nullptr}, {"j_torch11", 0, nullptr}, {"j_torch12", 0, nullptr},
    {"j_torch13", 0, nullptr}, {"j_torch14", 0, nullptr}, {"j_torch15", 0, nullptr}, {"j_torch16", 0, nullptr}};
KZS_TEXTURE_LIST g_flameTex = {g_flameNames, kFlames};
// The torch's model tree, from the data module.
DataExportCache g_torch;

// Offsets are from the torch's position: the pole's shape sits 20 up and the flame's sphere,
// radius 6, 50 up. ColliAttach is given the count 2 by hand, so a shape added here needs that
// number changed too.
const ColliShape kShapes[2] = {
    {0, COLLI_FORM_SEGMENT, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 4.0f, 20.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x77, 0x22, 0x780000, {0.0f, 50.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};
const ObjLight kRed = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}};

// Squared distance, as the cull test takes it: 410 x 410 = 168100 without a SET status.
f32 StatusCull(const Task* task) {
    return task->setStatus ? task->setStatus->clip : 168100.0f;
}

void Exec(Task* task) {
    if (SetObjectCullFar(task, StatusCull(task))) return;
    TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 30.0f, d->pos.z};
    // The lights are added anew on every frame that passes the cull. ObjLightAdd may give none,
    // and only a light it did give is made to flicker.
    for (s32 p = 0; p < 2; p++)
        if (ObjLight* light = ObjLightAdd(p, &at, &kRed, 50.0f)) ObjLightFlicker(light);
    ColliEnlist(task);
    d->timer++;
}

void Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!JunglePushTurned(d, &g_torchTex)) return;
    if (auto* torch = static_cast<KZS_OBJECT*>(DataExportOnce(&g_torch, "meshobject_stg04_taimatu", "TAIMATU")))
        kzDrawMeshObject(torch);
    kzPopMatrix();
}

// Replaces the top six bits of the texture state's attribute and keeps the low 26, so the argument
// must have nothing set below bit 26. Without a current state it does nothing.
void Blend(u32 bits) {
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | bits;
}

// The flame: a billboard of the frame's picture over the cup, drawn without fog.
void FlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The flame draws with its pictures, and not without them.
    if (!d || !TexListSetIfLoaded(&g_flameTex)) return;
    const u8 fog = KzFogEnable; // given back as found after the flame
    KzFogEnable = 0;
    // Called after each change of the flag, here and at the end, so that the renderer takes up the
    // new setting.
    kzUpdateFog();
    Blend(0x84000000u);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 56.8f, d->pos.z};
    // The frame comes from the global count, so all torches show the same picture: count 35 gives
    // 3. The remainder of a negative count is negative in C++, so 16 is added below: -3 becomes
    // 13.
    const s32 frame = GameFrameCount % kFlames;
    BillboardDrawIndexed(frame < 0 ? frame + kFlames : frame, &at, 14.0f, 14.0f, 0, 0xFFFFFFFFu, 0, 0.0f);
    Blend(0x94000000u);
    KzFogEnable = fog;
    kzUpdateFog();
}

// The crackle loops without end, so it has to be stopped here. Its owner key is the data1 pointer,
// the same one FgTaimatuCreate starts it with.
void Destroy(Task* task) {
    SeStopOwner(task->data1);
}
} // namespace

// The named lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FgTaimatuTextureLists[] = {&g_torchTex, &g_flameTex, nullptr};

void FgTaimatuCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, StatusCull(task))) return;
    StageObjectStart(task, Exec, Display, Destroy);
    // The flame has a display slot of its own, apart from the torch model drawn by Display.
    task->disp2 = FlameDisplay;
    ColliAttach(task, kShapes, 2, 4);
    // Started last, after the cull test, so a torch rejected at creation leaves no loop running.
    SeLoopAt(4, d, &d->pos, 0);
}
