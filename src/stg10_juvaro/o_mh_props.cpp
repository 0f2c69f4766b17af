// The harbour's static scenery (see o_mh_props.h).
#include "src/stg10_juvaro/o_mh_props.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg10_juvaro/o_mh_cont.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
constexpr f32 kFloorReach = 15.0f;

// Models, texture lists and floors are stage data: empty models, and floors of our own with the
// kinds' bounding spheres until the stage's land models are loaded.
struct Floor {
    ComObjBlock block;
    KZS_MESH_MODEL body, part;
    KZS_TEXTURE_LIST tex;
};
Floor g_slider, g_stopper, g_tank;
ComObjBlock g_coverBlock;
KZS_MESH_MODEL g_coverModel = {};
KZS_TEXTURE_LIST g_coverTex = {};
KZS_MESH_MODEL g_signalBody = {}, g_signalLight = {};
KZS_OBJECT g_signalLightNode = {0, nullptr, {0.0f, 40.0f, 0.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
KZS_MESH_MODEL g_radarBase = {}, g_radarDish = {};
KZS_OBJECT g_radarDishNode = {0, nullptr, {0.0f, 30.0f, 0.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
KZS_MESH_MODEL g_dammy = {}, g_cbri = {}, g_net = {}, g_island = {}, g_boab = {}, g_pic = {};
KZS_TEXTURE_LIST g_propTex = {};
CrashPart g_boabPieces[7] = {};

const ColliShape kSignalShape = {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 22.0f, 0.0f}, 10.0f, 22.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kDammyShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, -100.0f, 0.0f}, 70.0f, 60.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x77, 0x00, 0, {0.0f, 250.0f, 0.0f}, 40.0f, 250.0f, 0.0f, 0, {0, 0, 0}}};
const ColliShape kCbriShape = {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, 5.0f, 0.0f}, 12.0f, 5.0f, 0.6f, 0, {0, 0, 0}};
const ColliShape kBoabWhole = {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, 0.0f, 0.0f}, 25.0f, 5.0f, 45.0f, 0, {0, 0, 0}};
const ColliShape kBoabBroken = {0, COLLI_FORM_BOX, 0x77, 0x00, 0, {0.0f, 0.0f, 0.0f}, 55.0f, 10.0f, 75.0f, 0, {0, 0, 0}};

const ComObjBlock& FloorBlock(Floor& f, f32 hx, f32 y0, f32 y1, f32 hz, KZS_VECTOR centre, f32 radius) {
    if (!f.block.node.model) {
        ComObjBlockBuild(&f.block, hx, y0, y1, hz);
        f.block.model.centre = centre;
        f.block.model.radius = radius;
    }
    return f.block;
}

MhFloorWork* FloorOf(const Task* task) {
    return reinterpret_cast<MhFloorWork*>(task->work16);
}

void FloorDestroy(Task* task) {
    MhFloorWork* w = FloorOf(task);
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MEM_FREE(w);
    task->work16 = nullptr;
}

void FloorPlace(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
}

void SliderDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_slider.tex);
    FloorPlace(d);
    LateDrawModel(&g_slider.body);
    kzTranslate(kzMatrixStack.current, -0.8f, 0.0f, 0.0f);
    LateDrawModelParam(&g_slider.part, MhLampDark(GameFrameCount) ? 0xff808080u : 0xffffffffu);
    kzPopMatrix();
}

void StopperDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_stopper.tex);
    FloorPlace(d);
    LateDrawModel(&g_stopper.body);
    LateDrawModelParam(&g_stopper.part, MhLampDark(GameFrameCount) ? 0xff808080u : 0xffffffffu);
    kzPopMatrix();
}

void TankDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_tank.tex);
    FloorPlace(d);
    LateDrawModel(&g_tank.body);
    kzTranslate(kzMatrixStack.current, 0.0f, d->scale.y, 0.0f);
    LateDrawModel(&g_tank.part);
    kzPopMatrix();
}

void FloorCreate(Task* task, const ComObjBlock& block, TaskRoutine disp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<MhFloorWork*>(MEM_CALLOC(1, sizeof(MhFloorWork)));
    if (!w) return;
    task->work16 = reinterpret_cast<TaskWork16*>(w);
    w->reach = block.model.radius + kFloorReach;
    ComObjBlockRegister(&w->node, block, task, 1u, kFloorReach);
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    kzCalcPoint(&m, &w->centre, &block.model.centre, 0);
    task->exec = DynFloorNearExec;
    task->disp = disp;
    task->dest = FloorDestroy;
}

// The plain props: model and texture list as values in the two record slots.
void PropDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = reinterpret_cast<KZS_MESH_MODEL*>(task->work64);
    if (!d || !model || !kzPushMatrix()) return;
    kzSetTextureList(reinterpret_cast<KZS_TEXTURE_LIST*>(task->work56));
    FloorPlace(d);
    LateDrawModel(model);
    kzPopMatrix();
}

void PropCreate(Task* task, KZS_MESH_MODEL* model, const ColliShape* shapes, s32 count) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjSimpleSetup(COMOBJ_CULL, task, nullptr, nullptr, shapes, count);
    SlotSet(task->work64, (void*)model);
    SlotSet(task->work56, (void*)&g_propTex);
    if (model) task->disp = PropDisplay;
}

void SignalDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_propTex);
    FloorPlace(d);
    LateDrawModel(&g_signalBody);
    kzTranslate(kzMatrixStack.current, g_signalLightNode.pos[0], g_signalLightNode.pos[1], g_signalLightNode.pos[2]);
    LateDrawModelParam(&g_signalLight, MhSignalLit(GameFrameCount) ? 0xffffffffu : 0xff808080u);
    kzPopMatrix();
}

void RadarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_propTex);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzSetDrawMatrices();
    kzDrawMeshModel(&g_radarBase);
    kzTranslate(kzMatrixStack.current, g_radarDishNode.pos[0], g_radarDishNode.pos[1], g_radarDishNode.pos[2]);
    kzRotateY(kzMatrixStack.current, (u16)d->timer);
    kzSetDrawMatrices();
    kzDrawMeshModel(&g_radarDish);
    kzPopMatrix();
}

void BoabDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->action != 0 || !kzPushMatrix()) return;
    kzSetTextureList(&g_propTex);
    FloorPlace(d);
    LateDrawModel(&g_boab);
    kzPopMatrix();
}

void BoabDestroy(Task* task) {
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->action;
}
} // namespace

s32 MhSignalLit(s32 frame) {
    const s32 f = frame < 0 ? 0 : frame;
    return f % 40 < 20 ? 1 : 0;
}

void DynFloorNearExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    const MhFloorWork* w = FloorOf(task);
    if (!w || !w->node.model) return;
    ComObjNearBit(d, &w->centre, w->reach);
}

void MhSliderCreate(Task* task) {
    FloorCreate(task, FloorBlock(g_slider, 33.0f, 0.0f, 45.0f, 32.0f, {32.25f, 41.84f, 0.0f}, 54.87f), SliderDisplay);
}
void MhStopperCreate(Task* task) {
    FloorCreate(task, FloorBlock(g_stopper, 12.0f, 0.0f, 11.0f, 12.0f, {-0.1f, 5.5f, 0.0f}, 18.93f), StopperDisplay);
}
void MhTankCreate(Task* task) {
    FloorCreate(task, FloorBlock(g_tank, 70.0f, 0.0f, 80.5f, 70.0f, {0.0f, 40.25f, 0.0f}, 97.06f), TankDisplay);
}

void MhCoverCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjBlockOnce(&g_coverBlock, 40.0f, 0.0f, 10.0f, 40.0f);
    ComObjDynColliSetup(task, &g_coverTex, &g_coverModel, nullptr, 0, &g_coverBlock.node, COMOBJ_CULL);
}

void MhSignalCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->disp = SignalDisplay;
    task->exec = SetObjExecCullEnlist;
    task->dest = NullRoutine;
    ColliAttach(task, &kSignalShape, 1, 4);
}

void MhRadarCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = MhRadarExec;
    task->disp = RadarDisplay;
    task->dest = NullRoutine;
}

void MhRadarExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    d->timer = (s16)(u16)(((u16)d->timer + d->ang[1]) & 0xFFFF);
}

void MhDammyCreate(Task* task) {
    PropCreate(task, &g_dammy, kDammyShapes, 2);
}
void MhCbriCreate(Task* task) {
    PropCreate(task, &g_cbri, &kCbriShape, 1);
}
void MhNetCreate(Task* task) {
    PropCreate(task, &g_net, nullptr, 0);
}
void MhIslandCreate(Task* task) {
    PropCreate(task, &g_island, nullptr, 0);
}

void MhBoabCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    task->exec = MhBoabExec;
    task->disp = BoabDisplay;
    task->dest = BoabDestroy;
    if (task->setStatus) d->action = task->setStatus->userByte ? 1 : 0;
    ColliAttach(task, d->action ? &kBoabBroken : &kBoabWhole, 1, 4);
}

void MhBoabExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    if (d->action == 0) {
        if (d->colli && (d->colli->flags & COLLI_HIT)) {
            const f32 vy = PlayerWork64Tbl[0] ? PlayerMove(PlayerWork64Tbl[0])->velocity.y : 0.0f;
            const KZS_VECTOR dir = {0.0f, vy - 0.1f, 0.0f};
            CrashPiecesBlast(&d->pos, d->ang[1], g_boabPieces, 7, 1.0f, 1.0f, &dir, -1000.0f, 0x8010u, 30.0f);
            SeStart(5, d, 0, 0);
            VibStart(0, 25, 0, 6);
            d->action = 1;
            task->exec = TaskRelease;
            return;
        }
        ColliEnlist(task);
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    if (p && d->pos.y > p->pos.y) ColliEnlist(task);
}

void MhPicCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    ComObjHoldableSetup(task, &g_propTex, &g_pic, 768, 4);
}
