// Roadside props and road objects (see o_roadobj.h).
#include "src/stg13_brisvale/o_roadobj.h"

#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// ---- Models (stage data: empty records until the stage's models exist) ----------------------
#define MESH(cy, r) {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, cy, 0.0f}, r}
KZS_TEXTURE_LIST g_propTex = {nullptr, 0};
KZS_MESH_MODEL g_sblgModel = MESH(60.0f, 120.0f);
KZS_MESH_MODEL g_palmModel = MESH(40.0f, 60.0f);
KZS_MESH_MODEL g_sliderModel = MESH(10.0f, 40.0f);
KZS_MESH_MODEL g_barModel = MESH(10.0f, 40.0f);
KZS_MESH_MODEL g_fenceSModel = MESH(15.0f, 25.0f);
KZS_MESH_MODEL g_fenceLModel = MESH(15.0f, 55.0f);
KZS_MESH_MODEL g_greenModel = MESH(20.0f, 40.0f);
KZS_MESH_MODEL g_lampModel = MESH(40.0f, 50.0f);
// The bush's land collision model: no polygons until the stage's model exists, only its bounds.
LandColliModel g_greenColli = LandBoundsModel(0.0f, 20.0f, 0.0f, 40.0f);
const KZS_OBJECT kGreenNode = {0, &g_greenColli, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0};
// The signboard: a chunk model whose polygon list is one texture chunk (the texture word in its
// low 14 bits) and the end chunk.
u16 g_signPolys[3] = {0x0008, 0x0005, 0x00FF};
KZS_CHUNK_MODEL g_signModel = {nullptr, g_signPolys, {0.0f, 30.0f, 0.0f}, 40.0f};

#define OBJ(m) {0, m, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0}
KZS_MESH_MODEL g_roadModels[ROADOBJ_KIND_COUNT] = {
    MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f),
    MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f),
    MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f), MESH(10.0f, 20.0f),
    MESH(10.0f, 20.0f), MESH(10.0f, 20.0f)};
KZS_OBJECT g_roadObjects[ROADOBJ_KIND_COUNT] = {
    OBJ(&g_roadModels[0]),  OBJ(&g_roadModels[1]),  OBJ(&g_roadModels[2]),  OBJ(&g_roadModels[3]),
    OBJ(&g_roadModels[4]),  OBJ(&g_roadModels[5]),  OBJ(&g_roadModels[6]),  OBJ(&g_roadModels[7]),
    OBJ(&g_roadModels[8]),  OBJ(&g_roadModels[9]),  OBJ(&g_roadModels[10]), OBJ(&g_roadModels[11]),
    OBJ(&g_roadModels[12]), OBJ(&g_roadModels[13]), OBJ(&g_roadModels[14]), OBJ(&g_roadModels[15]),
    OBJ(&g_roadModels[16])};
KZS_MESH_MODEL g_signModels[ROADSIGN_KIND_COUNT] = {MESH(20.0f, 30.0f), MESH(20.0f, 30.0f), MESH(20.0f, 30.0f),
                                                     MESH(20.0f, 30.0f), MESH(20.0f, 30.0f), MESH(20.0f, 30.0f),
                                                     MESH(20.0f, 30.0f), MESH(20.0f, 30.0f)};
KZS_OBJECT g_signObjects[ROADSIGN_KIND_COUNT] = {OBJ(&g_signModels[0]), OBJ(&g_signModels[1]), OBJ(&g_signModels[2]),
                                                 OBJ(&g_signModels[3]), OBJ(&g_signModels[4]), OBJ(&g_signModels[5]),
                                                 OBJ(&g_signModels[6]), OBJ(&g_signModels[7])};
#undef OBJ
#undef MESH

// Collision of the road objects: one upright box, two for kinds 2 and 3.
#define BOX(y, w, h, l) {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {0.0f, y, 0.0f}, w, h, l, 0, {0, 0, 0}}
const ColliShape kRoadShape[1] = {BOX(10.0f, 10.0f, 10.0f, 10.0f)};
const ColliShape kRoadShape2[2] = {BOX(10.0f, 10.0f, 10.0f, 10.0f), BOX(30.0f, 5.0f, 10.0f, 5.0f)};
const ColliShape kFenceS[2] = {BOX(15.0f, 20.0f, 15.0f, 5.0f),
                               {0, COLLI_FORM_SEGMENT, 0x77, 0x00, 0x2000, {0.0f, 32.0f, 0.0f}, 6.0f, 20.0f, 0.0f, 0, {0, 0, 0x4000}}};
const ColliShape kFenceL[2] = {BOX(15.0f, 50.0f, 15.0f, 5.0f),
                               {0, COLLI_FORM_SEGMENT, 0x77, 0x00, 0x2000, {0.0f, 32.0f, 0.0f}, 6.0f, 50.0f, 0.0f, 0, {0, 0, 0x4000}}};
#undef BOX

struct PropModel {
    const char* name;
    KZS_MESH_MODEL* model;
    const ColliShape* shapes;
    s32 shapeCount;
};
const PropModel kProps[] = {{"SBLG", &g_sblgModel, nullptr, 0},     {"PALM", &g_palmModel, nullptr, 0},
                            {"SLIDER", &g_sliderModel, nullptr, 0}, {"BAR", &g_barModel, nullptr, 0},
                            {"FENCES", &g_fenceSModel, kFenceS, 2}, {"FENCEL", &g_fenceLModel, kFenceL, 2}};

// The SET name of a placed object (null when it was not placed through a list).
const char* SetNameOf(const Task* task) {
    if (!task->setStatus || !task->setStatus->entry || !SetObjListHead) return nullptr;
    const u32 type = task->setStatus->entry->id & 0x7FFFu;
    if (type >= SetObjListHead->count) return nullptr;
    return SetObjListHead->entries[type].name;
}

bool Culled(Task* task) {
    return SetObjectCullFarSet(task) != 0;
}

// An object that is only drawn and culled by distance.
void DrawnOnlyCreate(Task* task, TaskRoutine display) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    d->action = 0;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = display;
    task->dest = NullRoutine;
}

// The props' texture list and a pushed matrix at the object, turned about Y; false when the
// stack is full.
bool PushPlacedYaw(const TaskData1* d) {
    kzSetTextureList(&g_propTex);
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

KZS_MATRIX* KeptTransform(const Task* task) {
    return reinterpret_cast<KZS_MATRIX*>((uintptr_t)task->userWord);
}

void RoadCreate(Task* task, const RoadObjKind* table, s32 count) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    task->work64 = reinterpret_cast<TaskWork64*>(const_cast<RoadObjKind*>(table));
    task->exec = RoadObjectExec;
    task->dest = RoadObjectFree;
    const s32 kind = (d->ang[0] & 0xFF) % count;
    d->ang[0] = kind;
    const RoadObjKind& k = table[kind];
    if (k.shapes) ColliAttach(task, k.shapes, k.shapeCount, 4);
    task->disp = k.display;
    if (k.flags & ROADOBJ_KEEP_TRANSFORM) {
        auto* m = static_cast<KZS_MATRIX*>(MEM_ALLOC(sizeof(KZS_MATRIX)));
        if (m) {
            *m = kzUnitMatrix;
            kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
            kzRotateY(m, d->ang[1]);
            task->userWord = (u32)(uintptr_t)m;
        }
    }
    d->index = SetObjectUserByte(task);
}

// Shared frame of the road-object displays; stretch: the stretched display's scale.
void RoadDraw(Task* task, f32 offsetX, bool stretch) {
    TaskData1* d = task->data1;
    const RoadObjKind* k = RoadObjectKindOf(task);
    if (!d || !k) return;
    if (k->texList) kzSetTextureList(k->texList);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    if (const KZS_MATRIX* kept = KeptTransform(task)) {
        KZS_MATRIX out;
        kzMultiplyMatrix(m, &out, kept);
        *m = out;
    } else {
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1]);
    }
    if (offsetX != 0.0f) kzTranslate(m, offsetX, 0.0f, 0.0f);
    if (stretch) kzScale(1.0f, d->scale.y + 1.0f, d->scale.y + 1.0f);
    if (k->flags & ROADOBJ_EFFECT_STATE) DrawCtrlSet(0x2400);
    if (!(k->flags & ROADOBJ_HIDDEN) && k->object && k->object->model)
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(k->object->model));
    if (k->flags & ROADOBJ_EFFECT_STATE) DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

#define RK(flags, obj, shapes, n, disp) {flags, &g_propTex, obj, shapes, n, disp, 0, nullptr, {0, 0, 0}}
const RoadObjKind RoadObjKinds[ROADOBJ_KIND_COUNT] = {
    RK(0x21, &g_roadObjects[0], kRoadShape, 1, RoadObjectDraw),
    RK(0x21, &g_roadObjects[1], kRoadShape, 1, RoadObjectDraw),
    RK(0x21, &g_roadObjects[2], kRoadShape2, 2, RoadObjectDraw),
    RK(0x21, &g_roadObjects[3], kRoadShape2, 2, RoadObjectDraw),
    RK(0x01, &g_roadObjects[4], kRoadShape, 1, RoadObjectDraw),
    RK(0x21, &g_roadObjects[5], kRoadShape, 1, RoadObjectDraw),
    RK(0x21, &g_roadObjects[6], kRoadShape, 1, RoadObjectDraw),
    RK(0x01, &g_roadObjects[7], nullptr, 0, RoadObjectDrawOffset),
    RK(0x01, &g_roadObjects[8], nullptr, 0, nullptr),
    RK(0x01, &g_roadObjects[9], nullptr, 0, nullptr),
    RK(0x01, &g_roadObjects[10], nullptr, 0, nullptr),
    RK(0x01, &g_roadObjects[11], nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, &g_roadObjects[12], nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, &g_roadObjects[13], nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, &g_roadObjects[14], nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, &g_roadObjects[15], nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, &g_roadObjects[16], nullptr, 0, RoadObjectDrawStretched)};
const RoadObjKind RoadSignKinds[ROADSIGN_KIND_COUNT] = {
    RK(0x01, &g_signObjects[0], nullptr, 0, RoadObjectDraw), RK(0x01, &g_signObjects[1], nullptr, 0, RoadObjectDraw),
    RK(0x01, &g_signObjects[2], nullptr, 0, RoadObjectDraw), RK(0x01, &g_signObjects[3], nullptr, 0, RoadObjectDraw),
    RK(0x01, &g_signObjects[4], nullptr, 0, RoadObjectDraw), RK(0x01, &g_signObjects[5], nullptr, 0, RoadObjectDraw),
    RK(0x01, &g_signObjects[6], nullptr, 0, RoadObjectDraw), RK(0x01, &g_signObjects[7], nullptr, 0, RoadObjectDraw)};
const RoadObjKind RoadDebrisKinds[ROADDEBRIS_KIND_COUNT] = {
    RK(0x01, &g_roadObjects[0], kRoadShape, 1, RoadObjectDraw),  RK(0x01, &g_roadObjects[4], kRoadShape, 1, RoadObjectDraw),
    RK(0x01, &g_roadObjects[5], kRoadShape, 1, RoadObjectDraw),  RK(0x01, &g_roadObjects[6], kRoadShape, 1, RoadObjectDraw),
    RK(0x01, &g_signObjects[3], nullptr, 0, RoadObjectDraw),     RK(0x01, &g_signObjects[4], nullptr, 0, RoadObjectDraw),
    RK(0x01, &g_signObjects[5], nullptr, 0, RoadObjectDraw),     RK(0x01, &g_signObjects[6], nullptr, 0, RoadObjectDraw),
    RK(0x01, &g_signObjects[7], nullptr, 0, RoadObjectDraw)};
#undef RK

void PropCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    const char* name = SetNameOf(task);
    const PropModel* prop = &kProps[0];
    for (const PropModel& p : kProps)
        if (name && std::strcmp(name, p.name) == 0) prop = &p;
    d->action = COMOBJ_CULL;
    task->work64 = reinterpret_cast<TaskWork64*>(prop->model);
    task->work56 = reinterpret_cast<TaskWork56*>(&g_propTex);
    task->exec = ComObjSimpleExec;
    task->disp = ComObjMeshDrawYaw;
    task->dest = ComObjSlotsClear;
    if (prop->shapes) ColliAttach(task, prop->shapes, prop->shapeCount, 4);
}

void GreenBCreate(Task* task) {
    if (!ComObjDynColliSetup(task, &g_propTex, &g_greenModel, nullptr, 0, &kGreenNode, COMOBJ_CULL) &&
        task->exec == GreenBCreate)
        task->exec = TaskRelease;
}

void LampCreate(Task* task) {
    DrawnOnlyCreate(task, LampDraw);
}

void LampDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    if (!PushPlacedYaw(d)) return;
    LateDrawModel(&g_lampModel);
    kzPopMatrix();
}

void SignboardCreate(Task* task) {
    DrawnOnlyCreate(task, SignboardDraw);
}

s32 SignboardTexture(const Task* task) {
    return task && task->data1 ? (task->data1->ang[0] & 0xFF) % 5 + 5 : 5;
}

u16 SignboardTextureWord() {
    return g_signPolys[1];
}

void SignboardDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    if (!PushPlacedYaw(d)) return;
    g_signPolys[1] = (u16)((g_signPolys[1] & 0xC000u) | ((u32)SignboardTexture(task) & 0x3FFFu));
    if (g_signModel.vertexChunks) kzDrawModel(&g_signModel);
    kzPopMatrix();
}

void RoadObjectCreate(Task* task) {
    RoadCreate(task, RoadObjKinds, ROADOBJ_KIND_COUNT);
}

void RoadSignCreate(Task* task) {
    RoadCreate(task, RoadSignKinds, ROADSIGN_KIND_COUNT);
}

const RoadObjKind* RoadObjectKindOf(const Task* task) {
    if (!task || !task->data1 || !task->work64) return nullptr;
    const auto* table = reinterpret_cast<const RoadObjKind*>(task->work64);
    const s32 count = table == RoadSignKinds ? ROADSIGN_KIND_COUNT : ROADOBJ_KIND_COUNT;
    const s32 kind = task->data1->ang[0];
    return kind >= 0 && kind < count ? &table[kind] : nullptr;
}

void RoadObjectExec(Task* task) {
    if (Culled(task)) return;
    const RoadObjKind* k = RoadObjectKindOf(task);
    if (k && k->execHook)
        k->execHook(task);
    else if (task->data1 && task->data1->colli)
        ColliEnlist(task);
}

void RoadObjectFree(Task* task) {
    if (KZS_MATRIX* m = KeptTransform(task)) MEM_FREE(m);
    task->userWord = 0;
    task->work64 = nullptr;
}

void RoadObjectDraw(Task* task) {
    RoadDraw(task, 0.0f, false);
}

void RoadObjectDrawOffset(Task* task) {
    RoadDraw(task, 1.5f, false);
}

void RoadObjectDrawStretched(Task* task) {
    RoadDraw(task, 0.0f, true);
}
