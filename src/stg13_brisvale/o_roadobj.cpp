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
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/utility.h"

namespace {
// ---- Models: from the data module by name ------------------------------------------------------
enum : s32 {
    // These numbers index kNames, so both must keep the same order. The six meshes start at 0 and
    // their lists follow in the same order, which PropCreate relies on: N_FENCES is 4 and its list
    // is 4 + 6 = 10.
    N_SBLG, N_PALM, N_SLIDER, N_BAR, N_FENCES, N_FENCEL, // the model props' meshes ...
    N_SBLG_LIST, N_PALM_LIST, N_SLIDER_LIST, N_BAR_LIST, N_FENCES_LIST, N_FENCEL_LIST, // ... and lists
    N_GREEN, N_GREEN_LIST, N_GREEN_LAND, N_LAMP, N_LAMP_LIST, N_SIGNBOARD, N_SIGNBOARD_LIST,
    N_ROAD_LIST, N_SIGN_LIST,
    N_ROAD, // the 17 road objects, then the 8 signs
    // Signs follow the road objects without a gap. N_ROAD is 21, so with 17 road objects N_SIGN is
    // 38; RoadObjKindModels also uses this border to tell a sign's model from a road object's.
    N_SIGN = N_ROAD + ROADOBJ_KIND_COUNT,
    N_COUNT = N_SIGN + ROADSIGN_KIND_COUNT
};
const char* const kNames[N_COUNT] = {
    "mesh_stg13_sblg", "mesh_stg13_palm", "mesh_stg13_slider", "mesh_stg13_bar", "mesh_stg13_fences",
    "mesh_stg13_fencel", "texlist_stg13_sblg", "texlist_stg13_palm", "texlist_stg13_slider", "texlist_stg13_bar",
    "texlist_stg13_fences", "texlist_stg13_fencel", "mesh_stg13_green_b", "texlist_stg13_green_b",
    "object_stg13_cl_green_b", "mesh_stg13_lamp", "texlist_stg13_lamp", "object_stg13_signboard",
    "texlist_stg13_signboard", "texlist_stg13_roadobj", "texlist_stg13_signs",
    "meshobject_stg13_roadobj00", "meshobject_stg13_roadobj01", "meshobject_stg13_roadobj02",
    "meshobject_stg13_roadobj03", "meshobject_stg13_roadobj04", "meshobject_stg13_roadobj05",
    "meshobject_stg13_roadobj06", "meshobject_stg13_roadobj07", "meshobject_stg13_roadobj08",
    "meshobject_stg13_roadobj09", "meshobject_stg13_roadobj10", "meshobject_stg13_roadobj11",
    "meshobject_stg13_roadobj12", "meshobject_stg13_roadobj13", "meshobject_stg13_roadobj14",
    "meshobject_stg13_roadobj15", "meshobject_stg13_roadobj16", "meshobject_stg13_sign0",
    "meshobject_stg13_sign1", "meshobject_stg13_sign2", "meshobject_stg13_sign3", "meshobject_stg13_sign4",
    "meshobject_stg13_sign5", "meshobject_stg13_sign6", "meshobject_stg13_sign7"};
DataExportTable<N_COUNT> g_models = {kNames, "stage 13 street furniture"};

// The debris kinds' models: road objects 0, 4, 5 and 6, then signs 3 to 7.
const s32 kDebrisModels[ROADDEBRIS_KIND_COUNT] = {N_ROAD + 0, N_ROAD + 4, N_ROAD + 5, N_ROAD + 6, N_SIGN + 3,
                                                  N_SIGN + 4, N_SIGN + 5, N_SIGN + 6, N_SIGN + 7};
// The texture number the signboard's model took at its last draw.
u16 g_signTexture = 0;

// Collision of the road objects: one upright box, two for kinds 2 and 3.
#define BOX(y, w, h, l) {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {0.0f, y, 0.0f}, w, h, l, 0, {0, 0, 0}}
const ColliShape kRoadShape[1] = {BOX(10.0f, 10.0f, 10.0f, 10.0f)};
const ColliShape kRoadShape2[2] = {BOX(10.0f, 10.0f, 10.0f, 10.0f), BOX(30.0f, 5.0f, 10.0f, 5.0f)};
// The short and the long fence share heights and thickness and differ in their length alone, 20
// against 50, given in both the box and the segment. A change of length has to be made in both
// shapes.
const ColliShape kFenceS[2] = {BOX(15.0f, 20.0f, 15.0f, 5.0f),
                               {0, COLLI_FORM_SEGMENT, 0x77, 0x00, 0x2000, {0.0f, 32.0f, 0.0f}, 6.0f, 20.0f, 0.0f, 0, {0, 0, 0x4000}}};
const ColliShape kFenceL[2] = {BOX(15.0f, 50.0f, 15.0f, 5.0f),
                               {0, COLLI_FORM_SEGMENT, 0x77, 0x00, 0x2000, {0.0f, 32.0f, 0.0f}, 6.0f, 50.0f, 0.0f, 0, {0, 0, 0x4000}}};
#undef BOX

struct PropModel {
    const char* name;
    s32 model; // its mesh's name; its list's is 6 on
    const ColliShape* shapes;
    s32 shapeCount;
};
// The first row doubles as the fallback in PropCreate for an object without a known name.
const PropModel kProps[] = {{"SBLG", N_SBLG, nullptr, 0},     {"PALM", N_PALM, nullptr, 0},
                            {"SLIDER", N_SLIDER, nullptr, 0}, {"BAR", N_BAR, nullptr, 0},
                            {"FENCES", N_FENCES, kFenceS, 2}, {"FENCEL", N_FENCEL, kFenceL, 2}};

// The SET name of a placed object (null when it was not placed through a list).
const char* SetNameOf(const Task* task) {
    if (!task->setStatus || !task->setStatus->entry || !SetObjListHead) return nullptr;
    // The low 15 bits of the id are the index into the object list, so 0x8005 and 0x0005 both name
    // entry 5. The range check below keeps an unknown type from reading past the list.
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
    // A culled object gets no routines here, so the creators need no check of their own after this
    // call.
    if (!d || Culled(task)) return;
    d->action = 0;
    StageObjectStart(task, ObjectDeleteOutOfRange, display);
}

// The props' texture list and a pushed matrix at the object, turned about Y; false without the
// list (the model would take whatever list an earlier display left current) or when the stack is
// full.
bool PushPlacedYaw(const TaskData1* d, s32 list) {
    // The list is tested before the push, so a false return leaves the stack as it was. After true
    // the caller must pop the matrix, even if it draws nothing.
    if (!g_models.SetList(list) || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

// A texture list of the table only whole within the data module's data, else none: a kind or
// prop without its list draws nothing.
KZS_TEXTURE_LIST* ListWithin(s32 n) {
    KZS_TEXTURE_LIST* list = g_models.List(n);
    return DataRecordWithin(list, sizeof(KZS_TEXTURE_LIST), g_models.user) ? list : nullptr;
}

KZS_MATRIX* KeptTransform(const Task* task) {
    return reinterpret_cast<KZS_MATRIX*>((uintptr_t)task->userWord);
}

void RoadCreate(Task* task, const RoadObjKind* table, s32 count) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    // The slot holds the address of a constant table, not an allocation. RoadObjectKindOf reads it
    // back to find the row, and RoadObjectFree clears it without freeing.
    task->work64 = reinterpret_cast<TaskWork64*>(const_cast<RoadObjKind*>(table));
    task->exec = RoadObjectExec;
    task->dest = RoadObjectFree;
    // The low byte of rotation x picks the kind, wrapped to the table: with 17 kinds, 0x0114 gives
    // 20 % 17 = 3. The result is written back over ang[0], where RoadObjectKindOf expects it, so
    // rotation x is no angle for these objects.
    const s32 kind = (d->ang[0] & 0xFF) % count;
    d->ang[0] = kind;
    const RoadObjKind& k = table[kind];
    if (k.shapes) ColliAttach(task, k.shapes, k.shapeCount, 4);
    // Null for road kinds 8 to 10, which are placed and culled but draw nothing.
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
    // A null kind passes through RoadObjKindModels unchanged, so the one test below covers a task
    // without a table as well as a kind out of range.
    const RoadObjKind* k = RoadObjKindModels(RoadObjectKindOf(task));
    // Drawn only with its kind's list holding its textures.
    if (!d || !k || !DataTextureListSetIfLoaded(k->texList, g_models.user) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    if (const KZS_MATRIX* kept = KeptTransform(task)) {
        KZS_MATRIX out;
        // The product goes to a separate matrix and is then copied back, so the multiplication
        // does not write over the matrix it is reading.
        kzMultiplyMatrix(m, &out, kept);
        *m = out;
    } else {
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1]);
    }
    // Applied after the placement, so the shift runs along the object's own x axis and turns with
    // its heading.
    if (offsetX != 0.0f) kzTranslate(m, offsetX, 0.0f, 0.0f);
    // One is added so that a SET scale of 0 means natural size; a scale of 2 draws the object
    // three times as large in y and z. Its x size stays the same.
    if (stretch) kzScale(1.0f, d->scale.y + 1.0f, d->scale.y + 1.0f);
    if (k->flags & ROADOBJ_EFFECT_STATE) DrawCtrlSet(0x2400);
    // A hidden kind or a missing model skips just the drawing; the state reset and the matrix pop
    // below still have to run.
    if (!(k->flags & ROADOBJ_HIDDEN) && k->object && k->object->model)
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(k->object->model));
    if (k->flags & ROADOBJ_EFFECT_STATE) DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

// The texture lists and objects come from the data module by name (RoadObjKindModels).
#define RK(flags, shapes, n, disp) {flags, nullptr, nullptr, shapes, n, disp, 0, nullptr, {0, 0, 0}}
// The row number is also the model number: row k draws the mesh named at N_ROAD + k. Rows 0 to 6
// collide, row 7 is drawn shifted, rows 8 to 10 have no display, and rows 11 to 16 are drawn
// stretched.
const RoadObjKind RoadObjKinds[ROADOBJ_KIND_COUNT] = {
    RK(0x21, kRoadShape, 1, RoadObjectDraw),
    RK(0x21, kRoadShape, 1, RoadObjectDraw),
    RK(0x21, kRoadShape2, 2, RoadObjectDraw),
    RK(0x21, kRoadShape2, 2, RoadObjectDraw),
    RK(0x01, kRoadShape, 1, RoadObjectDraw),
    RK(0x21, kRoadShape, 1, RoadObjectDraw),
    RK(0x21, kRoadShape, 1, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDrawOffset),
    RK(0x01, nullptr, 0, nullptr),
    RK(0x01, nullptr, 0, nullptr),
    RK(0x01, nullptr, 0, nullptr),
    RK(0x01, nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, nullptr, 0, RoadObjectDrawStretched),
    RK(0x01, nullptr, 0, RoadObjectDrawStretched)};
// Signs have no collision shapes. Row k uses the mesh at N_SIGN + k, so the rows must stay in the
// order of the sign names.
const RoadObjKind RoadSignKinds[ROADSIGN_KIND_COUNT] = {
    RK(0x01, nullptr, 0, RoadObjectDraw), RK(0x01, nullptr, 0, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDraw), RK(0x01, nullptr, 0, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDraw), RK(0x01, nullptr, 0, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDraw), RK(0x01, nullptr, 0, RoadObjectDraw)};
// Rows follow kDebrisModels: the first four are road objects and keep the box, the other five are
// signs and have none. Reordering one table means reordering the other.
const RoadObjKind RoadDebrisKinds[ROADDEBRIS_KIND_COUNT] = {
    RK(0x01, kRoadShape, 1, RoadObjectDraw),  RK(0x01, kRoadShape, 1, RoadObjectDraw),
    RK(0x01, kRoadShape, 1, RoadObjectDraw),  RK(0x01, kRoadShape, 1, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDraw),     RK(0x01, nullptr, 0, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDraw),     RK(0x01, nullptr, 0, RoadObjectDraw),
    RK(0x01, nullptr, 0, RoadObjectDraw)};
#undef RK

void PropCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    const char* name = SetNameOf(task);
    // A null or unknown name leaves the first row in place, so the object becomes an SBLG.
    const PropModel* prop = &kProps[0];
    for (const PropModel& p : kProps)
        if (name && std::strcmp(name, p.name) == 0) prop = &p;
    d->action = COMOBJ_CULL;
    task->work64 = reinterpret_cast<TaskWork64*>(g_models.As<KZS_MESH_MODEL>(prop->model));
    KZS_TEXTURE_LIST* list = ListWithin(prop->model + N_SBLG_LIST);
    task->work56 = reinterpret_cast<TaskWork56*>(list);
    // Without its texture list the prop gets no display, yet it is still culled, and the fences
    // still receive their shapes below.
    StageObjectStart(task, ComObjSimpleExec, list ? ComObjMeshDrawYaw : nullptr, ComObjSlotsClear);
    if (prop->shapes) ColliAttach(task, prop->shapes, prop->shapeCount, 4);
}

void GreenBCreate(Task* task) {
    // When the set-up fails and has left this routine in place, the task is set to release itself
    // instead of trying again each frame. If the set-up has already changed exec, that choice
    // stands.
    if (!ComObjDynColliSetup(task, g_models.List(N_GREEN_LIST), g_models.As<KZS_MESH_MODEL>(N_GREEN), nullptr, 0,
                             g_models.Object(N_GREEN_LAND), COMOBJ_CULL) &&
        task->exec == GreenBCreate)
        task->exec = TaskRelease;
}

void LampCreate(Task* task) {
    DrawnOnlyCreate(task, LampDraw);
}

void LampDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    if (!PushPlacedYaw(d, N_LAMP_LIST)) return;
    if (auto* lamp = g_models.As<KZS_MESH_MODEL>(N_LAMP)) LateDrawModel(lamp);
    kzPopMatrix();
}

void SignboardCreate(Task* task) {
    DrawnOnlyCreate(task, SignboardDraw);
}

s32 SignboardTexture(const Task* task) {
    // Gives textures 5 to 9: a low byte of 12 leaves 2 and picks 7. A task without data gets 5.
    return task && task->data1 ? (task->data1->ang[0] & 0xFF) % 5 + 5 : 5;
}

u16 SignboardTextureWord() {
    return g_signTexture;
}

void SignboardDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    if (!PushPlacedYaw(d, N_SIGNBOARD_LIST)) return;
    if (KZS_CHUNK_MODEL* board = g_models.RootModel(N_SIGNBOARD)) {
        // All signboards draw the same model, so the texture number has to be set right before
        // each draw; otherwise a board would show the number left by the one drawn before it. The
        // word kept for SignboardTextureWord changes only when the setting succeeds.
        if (ModelTextureNumberSet(board, SignboardTexture(task))) g_signTexture = (u16)SignboardTexture(task);
        kzDrawModel(board);
    }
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
    // The table's address tells which limit applies, so a sign's kind is checked against the sign
    // count rather than the larger road object count.
    const s32 count = table == RoadSignKinds ? ROADSIGN_KIND_COUNT : ROADOBJ_KIND_COUNT;
    const s32 kind = task->data1->ang[0];
    return kind >= 0 && kind < count ? &table[kind] : nullptr;
}

const RoadObjKind* RoadObjKindModels(const RoadObjKind* kind) {
    // One slot for each row of the three tables, so the returned pointer outlives the call and
    // different rows do not overwrite each other. A later call for the same row fills its slot
    // again.
    static RoadObjKind filled[ROADOBJ_KIND_COUNT + ROADSIGN_KIND_COUNT + ROADDEBRIS_KIND_COUNT];
    s32 slot, model, list;
    if (kind >= RoadObjKinds && kind < RoadObjKinds + ROADOBJ_KIND_COUNT) {
        slot = (s32)(kind - RoadObjKinds);
        model = N_ROAD + slot;
        list = N_ROAD_LIST;
    } else if (kind >= RoadSignKinds && kind < RoadSignKinds + ROADSIGN_KIND_COUNT) {
        // Sign 2 takes slot 17 + 2 = 19 and model 38 + 2 = 40.
        slot = ROADOBJ_KIND_COUNT + (s32)(kind - RoadSignKinds);
        model = N_SIGN + (s32)(kind - RoadSignKinds);
        list = N_SIGN_LIST;
    } else if (kind >= RoadDebrisKinds && kind < RoadDebrisKinds + ROADDEBRIS_KIND_COUNT) {
        slot = ROADOBJ_KIND_COUNT + ROADSIGN_KIND_COUNT + (s32)(kind - RoadDebrisKinds);
        model = kDebrisModels[kind - RoadDebrisKinds];
        // Debris mixes both sorts of model, and sign models have the higher numbers. Debris row 3
        // is road object 6 and takes the road list; row 4 is sign 3 and takes the sign list.
        list = model >= N_SIGN ? N_SIGN_LIST : N_ROAD_LIST;
    } else {
        // A record from outside the three tables, or null, comes back as it is.
        return kind;
    }
    RoadObjKind& k = filled[slot];
    // The constant row is copied first and the module's object and list are put into the copy, so
    // the tables themselves keep null there.
    k = *kind;
    k.object = g_models.Object(model);
    k.texList = ListWithin(list);
    return &k;
}

void RoadObjectExec(Task* task) {
    if (Culled(task)) return;
    const RoadObjKind* k = RoadObjectKindOf(task);
    // A kind's hook replaces the default step, so such a hook must enlist the collision itself if
    // the object is to have any.
    if (k && k->execHook)
        k->execHook(task);
    else if (task->data1 && task->data1->colli)
        ColliEnlist(task);
}

void RoadObjectFree(Task* task) {
    // The kept matrix was allocated by RoadCreate and belongs to this object. Clearing both words
    // afterwards makes a second call harmless and lets RoadObjectKindOf answer null.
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
