// Stage 7's smaller props (see o_cm_props.h).
#include "src/stg07_coalmine/o_cm_props.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/o_lionhead.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Sets up and draws the mine's small scenery, from plain static meshes to swaying weed, a lit lamp
// and a holdable object. Most static props go through StaticProp, which parks a model and a
// texture list in two task work slots for MinePropDisplay to draw. The others have their own
// display and look their model up by name through a shared cache as they draw. Display routines
// test the textures before pushing the matrix, so an early return leaves the matrix stack
// balanced. The weed keeps its animation frame as raw float bits in a pointer slot, which its
// exec, display and destroy must all respect.
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_truckNames[] = {TEX("zud128_mi006"), TEX("zud64_loco005"), TEX("zud64_mi006"), TEX("pum32_1")};
KZS_TEXTURE_NAME g_grassNames[] = {TEX("zud32_mi002")};
KZS_TEXTURE_NAME g_latticeNames[] = {TEX("zud128_mi002"), TEX("zud128_mi003"), TEX("pum128_22")};
KZS_TEXTURE_NAME g_railNames[] = {TEX("zud128_mi002"), TEX("pum32_1")};
KZS_TEXTURE_NAME g_ringNames[] = {TEX("zud128_mi002")};
KZS_TEXTURE_NAME g_fenceNames[] = {TEX("zud128_mi002"), TEX("zud64_mi002"), TEX("zud64_mi003")};
KZS_TEXTURE_NAME g_skullNames[] = {TEX("sikake_25_64")};
KZS_TEXTURE_NAME g_signNames[] = {TEX("zud128_am001"), TEX("zud128_am002"), TEX("zud64_mo002")};
KZS_TEXTURE_NAME g_doorNames[] = {TEX("zud128_loco002"), TEX("zud64_loco002")};
KZS_TEXTURE_NAME g_lampNames[] = {TEX("m_torch01"), TEX("zud128_mi002"), TEX("zud64_loco005"), TEX("pum128_19")};
// The order is the animation order: MineLampFlameDisplay picks an entry by number from 0 to 15, so
// the list has to keep exactly 16 names.
KZS_TEXTURE_NAME g_flameNames[] = {TEX("m_torch01"), TEX("m_torch02"), TEX("m_torch03"), TEX("m_torch04"),
                                   TEX("m_torch05"), TEX("m_torch06"), TEX("m_torch07"), TEX("m_torch08"),
                                   TEX("m_torch09"), TEX("m_torch10"), TEX("m_torch11"), TEX("m_torch12"),
                                   TEX("m_torch13"), TEX("m_torch14"), TEX("m_torch15"), TEX("m_torch16")};
KZS_TEXTURE_NAME g_picNames[] = {TEX("zud64_mo014"), TEX("zud64_ms003")};
#undef TEX
// Each count is written by hand and must match the length of its name array when a texture is
// added or removed.
KZS_TEXTURE_LIST g_truckTex = {g_truckNames, 4}, g_grassTex = {g_grassNames, 1}, g_latticeTex = {g_latticeNames, 3},
                 g_railTex = {g_railNames, 2}, g_ringTex = {g_ringNames, 1}, g_fenceTex = {g_fenceNames, 3},
                 g_skullTex = {g_skullNames, 1}, g_signTex = {g_signNames, 3}, g_doorTex = {g_doorNames, 2},
                 g_lampTex = {g_lampNames, 4}, g_flameTex = {g_flameNames, 16}, g_picTex = {g_picNames, 2};

// The models come from the data module by name; the skull is the common skull (a chunk model).
DataExportCache g_truckModel, g_grassModel, g_latticeModel, g_railModel, g_ringModel, g_fenceModel, g_signModel,
    g_doorModel, g_lampModel, g_picModel, g_skullModel;
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, user));
}
// Takes a null model and draws nothing, so callers can pass the result of a lookup straight in.
void LateDraw(KZS_MESH_MODEL* m) {
    if (m) LateDrawModel(m);
}
// The lamp's tree: the root carries the lamp model, its first child is the flame point.
KZS_OBJECT* LampTree() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_lampModel, "meshobject_stg07_milump", "MILUMP"));
}
const ObjLight kLampLight = {{0.3f, 0.1f, 1.0f}, 1.0f, 0.0f, {0.1f, 0.0f, 1.0f}};

constexpr u8 PM = 0x77;
const ColliShape kTruckShapes[2] = {
    {0, COLLI_FORM_SPHERE, PM, 0, 0, {-10.0f, 4.0f, 12.0f}, 4.0f, 0.0f, 10.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, PM, 0, 0, {0.0f, 1.7f, 0.0f}, 12.0f, 1.7f, 5.0f, 0, {0, 0, 0}}};
const ColliShape kLatticeShape[1] = {
    {0, COLLI_FORM_BOX, PM, 0, 0, {0.0f, 0.0f, 0.0f}, 27.0f, 30.0f, 1.0f, 0, {0, 0, 0}}};
// The 43.5 appears in both shapes, as the first extent of the box and the second of the segment,
// which is turned by 0x4000 on its last angle. Change the two together.
const ColliShape kFenceShapes[2] = {
    {0, COLLI_FORM_BOX, PM, 0, 0, {0.0f, 7.0f, 0.0f}, 43.5f, 7.0f, 0.5f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SEGMENT, PM, 0, 0, {0.0f, 16.0f, 0.0f}, 3.0f, 43.5f, 1.0f, 0, {0, 0, 0x4000}}};
const ColliShape kDoorShape[1] = {
    {0, COLLI_FORM_BOX, PM, 0, 0, {1.5f, -13.0f, 0.0f}, 3.0f, 18.0f, 25.0f, 0, {0, 0, 0}}};
const ColliShape kLampShape[1] = {
    {0, COLLI_FORM_SPHERE, PM, 0, 0, {0.0f, 0.0f, 0.0f}, 9.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

// Moves first, then turns in the order Z, Y, X; turns do not commute, so the order must stay. With
// full false, only the Y angle counts and the other two are ignored, which matters for tasks that
// keep something else in them.
void Place(KZS_MATRIX* m, const TaskData1* d, bool full) {
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (full) {
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
    } else if (d->ang[1]) {
        kzRotateY(m, d->ang[1]);
    }
}

// The slots receive borrowed pointers, to a module's model and a static texture list, so nothing
// here may be freed through them. A culled task returns before any slot is written. A null model
// is stored as it is: the prop then draws nothing but still gets its collision shapes.
void StaticProp(Task* task, KZS_MESH_MODEL* model, KZS_TEXTURE_LIST* tex, u8 index, const ColliShape* shapes,
                s32 count) {
    if (ComObjCull(task)) return;
    task->work64 = reinterpret_cast<TaskWork64*>(model);
    task->work56 = reinterpret_cast<TaskWork56*>(tex);
    // MinePropDisplay reads this as the choice of pose: 0 turns the prop about Y only, anything
    // else uses all three angles. Grass and rails pass 3 and so can follow sloping ground.
    task->data1->index = index;
    StageObjectStart(task, PropCullExec, MinePropDisplay, ComObjSlotsClear);
    if (shapes) ColliAttach(task, shapes, count, 4);
}

// The flag is stored even while the fog is locked, but it is passed on to the renderer only when
// it is not.
void FogSend(u8 on) {
    KzFogEnable = on;
    if (!KzFogLock) kzUpdateFog();
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* MinePropTextureLists[] = {&g_truckTex, &g_grassTex, &g_latticeTex, &g_railTex, &g_ringTex,
                                            &g_fenceTex, &g_skullTex, &g_signTex,    &g_doorTex, &g_lampTex,
                                            &g_flameTex, &g_picTex,   nullptr};

void MineTruckPCreate(Task* task) {
    StaticProp(task, Mesh(&g_truckModel, "mesh_stg07_mitruckp", "MITRUCKP"), &g_truckTex, 0, kTruckShapes, 2);
}
void MineGrassCreate(Task* task) {
    StaticProp(task, Mesh(&g_grassModel, "mesh_stg07_mikusa", "MIKUSA"), &g_grassTex, 3, nullptr, 0);
}
void MineLatticeCreate(Task* task) {
    StaticProp(task, Mesh(&g_latticeModel, "mesh_stg07_milatti", "MILATTI"), &g_latticeTex, 0, kLatticeShape, 1);
}
void MineRailCreate(Task* task) {
    StaticProp(task, Mesh(&g_railModel, "mesh_stg07_mirail", "MIRAIL"), &g_railTex, 3, nullptr, 0);
}
void MineRingCreate(Task* task) {
    StaticProp(task, Mesh(&g_ringModel, "mesh_stg07_miring", "MIRING"), &g_ringTex, 0, nullptr, 0);
}
void MineFenceCreate(Task* task) {
    StaticProp(task, Mesh(&g_fenceModel, "mesh_stg07_mifence", "MIFENCE"), &g_fenceTex, 0, kFenceShapes, 2);
}

void MinePropDisplay(Task* task) {
    KZS_MESH_MODEL* model = reinterpret_cast<KZS_MESH_MODEL*>(task->work64);
    if (!model || !TexListSetIfLoaded(reinterpret_cast<KZS_TEXTURE_LIST*>(task->work56)) || !kzPushMatrix())
        return;
    Place(kzMatrixStack.current, task->data1, task->data1->index != 0);
    LateDrawModel(model);
    kzPopMatrix();
}

// Leaves index as it finds it, so the value already in the task decides between the Y turn and the
// full pose. No collision shape is attached.
void NoColSkullCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->data1->action = 4;
    task->work56 = reinterpret_cast<TaskWork56*>(&g_skullTex);
    StageObjectStart(task, PropCullExec, NoColSkullDisplay, ComObjSlotsClear);
}

void NoColSkullDisplay(Task* task) {
    if (!TexListSetIfLoaded(&g_skullTex) || !kzPushMatrix()) return;
    Place(kzMatrixStack.current, task->data1, task->data1->index != 0);
    // This is a chunk model, so it is drawn with kzDrawModel rather than through LateDrawModel
    // like the mesh props.
    if (KZS_CHUNK_MODEL* skull = DataChunkModelOnce(&g_skullModel, "object_skull", "NOCOLSKULL")) kzDrawModel(skull);
    kzPopMatrix();
}

// Shares MinePropDisplay by filling the same two slots as StaticProp, but does not set index, so
// the pose follows the value already there.
void MineSignCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->data1->action = 4;
    task->work64 = reinterpret_cast<TaskWork64*>(Mesh(&g_signModel, "mesh_stg07_sign", "SIGN"));
    task->work56 = reinterpret_cast<TaskWork56*>(&g_signTex);
    StageObjectStart(task, PropCullExec, MinePropDisplay, ComObjSlotsClear);
}

void DoorPropCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, SetObjExecCullEnlist, DoorPropDisplay);
    ColliAttach(task, kDoorShape, 1, 4);
}

void DoorPropDisplay(Task* task) {
    if (!TexListSetIfLoaded(&g_doorTex) || !kzPushMatrix()) return;
    Place(kzMatrixStack.current, task->data1, false);
    LateDraw(Mesh(&g_doorModel, "mesh_stg07_cmdoor", "CMDOOR"));
    kzPopMatrix();
}

// Copies the low 32 bits of the slot back into a float without converting them: a frame of 1.0 is
// held as 0x3F800000. The slot is never a real address while the weed lives.
f32 WaterWeedFrame(const Task* task) {
    const u32 w = (u32)reinterpret_cast<uintptr_t>(task->work16);
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}
namespace {
void FrameSet(Task* task, f32 f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    task->work16 = reinterpret_cast<TaskWork16*>((uintptr_t)w);
}
} // namespace

void WaterWeedCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, WaterWeedExec, WaterWeedDisplay, WaterWeedDestroy);
    // Gives each weed its own starting frame so that neighbours do not sway in step; a random
    // value of 16384 gives 16384 / 32768 * 7 = 3.5.
    FrameSet(task, (f32)GameRandom() / 32768.0f * 7.0f);
}

// Swings the frame between 0 and 7, with index as the direction: 0 rises by 0.1, about 70 frames
// for a full sweep, and anything else falls by 0.07, about 100 frames.
void WaterWeedExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    f32 f = WaterWeedFrame(task);
    if (d->index == 0) {
        f += 0.1f;
        if (f > 7.0f) {
            // Clamping before the turn keeps the frame inside the range: 6.95 becomes 7.05, is cut
            // to 7.0, and the next frame gives 6.93.
            f = 7.0f;
            d->index = 1;
        }
    } else {
        f -= 0.07f;
        if (f < 0.0f) {
            f = 0.0f;
            d->index = 0;
        }
    }
    FrameSet(task, f);
}

namespace {
DataExportCache g_weedObject, g_weedMotion, g_weedShape;
} // namespace

void WaterWeedDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* weed = static_cast<KZS_OBJECT*>(DataExportOnce(&g_weedObject, "object_stg07_mizukusa", "water weed"));
    if (!d || !weed || !TexListSetIfLoaded(&g_grassTex) || !kzPushMatrix()) return;
    const f32 frame = WaterWeedFrame(task);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZYX(nullptr, d->ang[2], d->ang[1], d->ang[0]);
    // The weed's node motion and its shape motion at the same frame, drawn by the plain model-node
    // routine (without the shape motion the tree is posed by its node motion alone).
    kzDrawShapeMotion(static_cast<const KZS_MOTION*>(DataExportOnce(&g_weedMotion, "motion_stg07_mizukusa", "water weed")),
                      static_cast<const KZS_MOTION*>(DataExportOnce(&g_weedShape, "shape_stg07_mizukusa", "water weed")),
                      weed, frame, kzNodeDrawModel, 0);
    kzPopMatrix();
}

void WaterWeedDestroy(Task* task) {
    FrameSet(task, 0.0f);
    // Leaves a true null in the slot, so that leftover float bits cannot be taken for a pointer.
    task->work16 = nullptr;
}

void MineLampCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, MineLampExec, MineLampDisplay);
    // The flame has a display callback of its own, apart from the lamp body, because it changes
    // the fog and texture state around its sprite.
    task->disp3 = MineLampFlameDisplay;
    ColliAttach(task, kLampShape, 1, 4);
}

void MineLampExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // The light is added again on every frame for both values of p. A culled lamp returns above
    // and adds none, and flicker is applied only when ObjLightAdd returned a light.
    for (s32 p = 0; p < 2; p++)
        if (ObjLight* l = ObjLightAdd(p, &d->pos, &kLampLight, 30.0f)) ObjLightFlicker(l);
    ColliEnlist(task);
    d->timer++;
}

void MineLampDisplay(Task* task) {
    if (!TexListSetIfLoaded(&g_lampTex) || !kzPushMatrix()) return;
    Place(kzMatrixStack.current, task->data1, true);
    if (const KZS_OBJECT* lamp = LampTree()) {
        // The root's offset is applied after the lamp's own turn, so it rotates with the lamp.
        // MineLampFlamePoint adds the same offset, which keeps the flame on the model.
        kzTranslate(kzMatrixStack.current, lamp->pos[0], lamp->pos[1], lamp->pos[2]);
        LateDraw(static_cast<KZS_MESH_MODEL*>(lamp->model));
    }
    kzPopMatrix();
}

// Adds the positions of root and child: a root at (0, 2, 0) with a child at (1, 3, 0) gives (1, 5,
// 0). Any turn or scale in the nodes is ignored. Without a child the root's position is used, and
// without a tree the origin.
KZS_VECTOR MineLampFlamePoint() {
    const KZS_OBJECT* lamp = LampTree();
    if (!lamp) return {0.0f, 0.0f, 0.0f};
    const KZS_OBJECT* flame = lamp->child;
    return {lamp->pos[0] + (flame ? flame->pos[0] : 0.0f), lamp->pos[1] + (flame ? flame->pos[1] : 0.0f),
            lamp->pos[2] + (flame ? flame->pos[2] : 0.0f)};
}

void MineLampFlameDisplay(Task* task) {
    // The flame point placed by the lamp's pose in world space: the sprite itself goes through
    // the camera's matrix.
    KZS_MATRIX pose = kzUnitMatrix;
    Place(&pose, task->data1, true);
    // Has to stay ahead of the fog and attribute changes, so that leaving here has nothing to
    // restore.
    if (!TexListSetIfLoaded(&g_flameTex)) return;
    const u8 fog = KzFogEnable; // given back as found after the flame
    FogSend(0);
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x84000000u;
    const KZS_VECTOR flame = MineLampFlamePoint();
    KZS_VECTOR at;
    kzCalcPoint(&pose, &at, &flame, 0);
    // The low four bits of the global frame count choose the texture, so frame 35 shows entry 3,
    // m_torch04, and all lamps flicker through the same picture together.
    BillboardDrawIndexed(GameFrameCount & 15, &at, 6.5f, 6.5f, 0, 0xFFFFFFFFu, 0, 0.0f);
    // Unlike the fog, the attribute is not saved beforehand: a fixed pattern goes into the top six
    // bits, differing from the flame's only in bit 28.
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    FogSend(fog);
}

void Stg07PicCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, HoldableAnimalExec, Stg07PicDisplay, Stg07PicDestroy);
    // The low byte of the Z angle is used as a parameter here, not as a rotation: 0x1234 gives
    // 0x34.
    d->byte3 = (u8)(d->ang[2] & 0xFF);
    ColliAttach(task, HoldableSmallShapes, 3, 4);
    // The bounce is set only if a physics block was obtained; Stg07PicDestroy releases that block.
    if (ComObjPhys* p = ComObjPhysAttach(task)) p->wallBounce = 0.39f;
    d->index = 0;
}

void Stg07PicDisplay(Task* task) {
    if (!TexListSetIfLoaded(&g_picTex) || !kzPushMatrix()) return;
    // Uses the Y angle alone, so the parameter carried in the Z angle does not tilt the model.
    Place(kzMatrixStack.current, task->data1, false);
    LateDraw(Mesh(&g_picModel, "mesh_stg07_pic", "PIC"));
    kzPopMatrix();
}

void Stg07PicDestroy(Task* task) {
    ComObjPhysFree(task);
}
