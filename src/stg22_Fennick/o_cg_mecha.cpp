// Stage 22's machinery decorations (see o_cg_mecha.h).
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg27_Nimbrel/o_nb_common.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/stage_models.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg22_Fennick/o_cg_gsw.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The machinery's, ditch's, capsule's, arrow's and lamps' models and the texture lists (the
// common one and the lamps' three flicker lists) come from the data module (a missing one is not
// drawn). The piston block is a tree whose root carries the body and whose first six children are
// the pistons at their nodes; the ditch a tree whose root is the base and whose first child is the
// moving part at its node; a running-light lamp of each kind a tree whose root carries the body
// (none for kind 3) and whose children are the lamps of its chain, each at its place. The
// decoration and the picture take theirs by name too (below).
enum : s32 {
    M_MECHA,
    M_DITCH,
    M_CAPSULE,
    M_ARROW_BASE,
    M_ARROW,
    M_LAMP_A,
    M_LAMP_KIND,
    M_TEX = M_LAMP_KIND + 4,
    M_FLICKER,
    M_COUNT = M_FLICKER + 3
};
const char* const kModelNames[M_COUNT] = {
    "meshobject_stg22_mecha", "meshobject_stg22_ditch",
    "mesh_stg22_capsule",     "mesh_stg22_arrow_base",   "mesh_stg22_arrow",       "object_stg22_light_a",
    "meshobject_stg22_light_bcde0", "meshobject_stg22_light_bcde1", "meshobject_stg22_light_bcde2",
    "meshobject_stg22_light_bcde3", "texlist_stg22_mecha", "texlist_stg22_flicker0", "texlist_stg22_flicker1",
    "texlist_stg22_flicker2"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 22 machinery"};
const s32 kChainLamps[4] = {4, 2, 2, 4};
// The holdable picture's model and list from the data module.
DataExportCache g_picModel, g_picTex;

// KAZ3's table: one entry (flags 5, no shapes, the decoration display, no update). Each creation
// points the entry's node and list at the data module's tree and list (the node stays without a
// model where the module lacks one, and draws nothing).
DataExportCache g_decoTree, g_decoList;
KZS_OBJECT g_decoNode = {};
KZS_TEXTURE_LIST g_decoTex = {nullptr, 0};
const RoadObjRecord kDeco[1] = {
    {5, &g_decoTex, &g_decoNode, nullptr, 0, stg22::Kaz3Draw, nullptr, nullptr, 0, 0}};
const RoadObjTable kDecoTable = {kDeco, 1};

f32 Rand() {
    return EffectRandom();
}

bool Cull(Task* task) {
    return ComObjCull(task) != 0;
}

// translate, rotate z, y, x.
bool Place(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    return true;
}

bool PlaceY(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

void Flicker(TaskData1* d) {
    if (++d->timer > 3) {
        d->timer = 0;
        d->byte3 = (u8)((s32)(Rand() * 100.0f) % 3);
    }
}
} // namespace

f32 DitchStep(f32 v, bool* up) {
    if (*up) {
        v += 9.4f;
        if (v > 0.1f) {
            v = -9.4f;
            *up = false;
        }
    } else {
        v -= 9.4f;
        if (v < -50.0f) {
            v = -37.6f;
            *up = true;
        }
    }
    return v;
}

void CapsuleHeights(s32 frame, f32 period, f32* first, f32* second) {
    s32 b = SetParamInt(period);
    if (b < 1) b = 1;
    *first = (f32)ClockStep(frame, 1, (u32)b) / (f32)b * 180.0f;
    *second = (f32)ClockStep(frame + b / 2, 1, (u32)b) / (f32)b * 180.0f;
}

s32 LightBcdeKind(f32 param) {
    const s32 k = SetParamInt(param);
    return k < 0 ? 0 : (k > 3 ? 3 : k);
}

f32 LampChainBrightness(s32 frame, s32 c, s32 k) {
    if (c <= 0) return 0.0f;
    const s32 d = ClockStep(frame, 1, 30u * (u32)c);
    const s32 step = d / 30, f = d % 30;
    if (k == c - step - 1) return f <= 7 ? 0.125f * (f32)f : 1.0f;
    if (k == (c - step) % c) return f <= 7 ? 0.125f * (f32)(8 - f) : 0.0f;
    return 0.0f;
}

void DecoTableFree(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index;
}

namespace stg22 {
// ---- MECHA ------------------------------------------------------------------------------------
void MechaCreate(Task* task) {
    if (Cull(task)) return;
    auto* w = static_cast<MechaWork*>(MEM_CALLOC(1, sizeof(MechaWork)));
    if (!w) return;
    SlotSet(task->work64, w);
    task->exec = MechaExec;
    task->disp = MechaDraw;
    task->dest = MechaFree;
    TaskData1* d = task->data1;
    d->index = 0;
    for (s32 i = 0; i < 6; i++) {
        if (Rand() > 0.5f) d->index |= (u8)(1 << i);
        w->offset[i] = (f32)(((s32)(Rand() * 103.0f) % 3) * 10);
        w->speed[i] = Rand() + 0.5f;
    }
}

void MechaExec(Task* task) {
    if (Cull(task)) return;
    TaskData1* d = task->data1;
    auto* w = SlotAs<MechaWork*>(task->work64);
    for (s32 i = 0; i < 6; i++) {
        const u8 bit = (u8)(1 << i);
        if (d->index & bit) {
            w->offset[i] += w->speed[i];
            if (w->offset[i] > 20.0f) {
                w->offset[i] = 20.0f;
                d->index &= (u8)~bit;
            }
        } else {
            w->offset[i] -= w->speed[i];
            if (w->offset[i] < 0.0f) {
                w->offset[i] = 0.0f;
                d->index |= bit;
            }
        }
    }
}

void MechaDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!GravityRoomVisible(&d->pos)) return;
    const auto* w = SlotAs<const MechaWork*>(task->work64);
    const KZS_OBJECT* body = g_models.Object(M_MECHA);
    const bool listed = g_models.SetList(M_TEX);
    if (!body || !listed || !Place(d)) return;
    const char* who = "KAZ mecha";
    // The body and its arms only where the records that name them lead (a node, then its model).
    if (void* model = kzNodeModelHeld(body, sizeof(KZS_MESH_MODEL), who))
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(model));
    s32 i = 0;
    for (const KZS_OBJECT* n = DataChildFirst(body, who); n && i < 6; n = DataSiblingNext(n, (u32)++i, who)) {
        auto* model = static_cast<KZS_MESH_MODEL*>(kzNodeModelHeld(n, sizeof(KZS_MESH_MODEL), who));
        if (!model || !kzPushMatrix()) continue;
        const f32 z = i < 3 ? w->offset[i] + 25.0f : -w->offset[i] - 25.0f;
        kzTranslate(kzMatrixStack.current, n->pos[0], n->pos[1], z);
        LateDrawModel(model);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void MechaFree(Task* task) {
    if (void* w = SlotAs<void*>(task->work64)) MemFreeG(w, __FILE__, __LINE__);
    task->work64 = nullptr;
}

// ---- DITCH ------------------------------------------------------------------------------------
void DitchCreate(Task* task) {
    if (Cull(task)) return;
    task->exec = DitchExec;
    task->disp = DitchDraw;
    task->dest = NullRoutine;
    task->data1->scale.x = 0.0f;
    task->data1->scale.y = -9.4f;
}

void DitchExec(Task* task) {
    if (Cull(task)) return;
    TaskData1* d = task->data1;
    if (d->timer <= 10) {
        d->timer++;
        return;
    }
    d->timer = 0;
    bool a = (d->index & 1) != 0, b = (d->index & 2) != 0;
    d->scale.x = DitchStep(d->scale.x, &a);
    d->scale.y = DitchStep(d->scale.y, &b);
    d->index = (u8)((d->index & ~3) | (a ? 1 : 0) | (b ? 2 : 0));
}

void DitchDraw(Task* task) {
    const TaskData1* d = task->data1;
    f32 t = 1.0f - (f32)d->timer / 10.0f * 2.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const KZS_OBJECT* base = g_models.Object(M_DITCH);
    const bool listed = g_models.SetList(M_TEX);
    if (!base || !listed || !Place(d)) return;
    kzTranslate(kzMatrixStack.current, 0.0f, -0.2f, 0.0f);
    if (base->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(base->model));
    // The moving part at its node, plainly at offset B and tinted at offset A.
    const KZS_OBJECT* part = base->child;
    auto* model = part ? static_cast<KZS_MESH_MODEL*>(part->model) : nullptr;
    if (model && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, part->pos[0], part->pos[1], part->pos[2] + d->scale.y);
        LateDrawModel(model);
        kzPopMatrix();
    }
    if (model && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, part->pos[0], part->pos[1], part->pos[2] + d->scale.x);
        LateDrawModelParam(model, ArgbLerp(0xFF000000u, 0xFFFFFFFFu, t));
        kzPopMatrix();
    }
    kzPopMatrix();
}

// ---- CAPSULE, ARROW ---------------------------------------------------------------------------
void CapsuleCreate(Task* task) {
    if (Cull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = CapsuleDraw;
    task->dest = NullRoutine;
}

void CapsuleDraw(Task* task) {
    const TaskData1* d = task->data1;
    f32 h[2];
    CapsuleHeights(GameFrameCount, d->scale.x, &h[0], &h[1]);
    const bool listed = g_models.SetList(M_TEX);
    KZS_MESH_MODEL* capsule = g_models.Mesh(M_CAPSULE);
    if (!listed || !PlaceY(d)) return;
    for (f32 y : h) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, 0.0f, y, 0.0f);
        if (capsule) LateDrawModel(capsule);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void ArrowCreate(Task* task) {
    if (Cull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = ArrowDraw;
    task->dest = NullRoutine;
}

void ArrowDraw(Task* task) {
    const bool listed = g_models.SetList(M_TEX);
    KZS_MESH_MODEL* base = g_models.Mesh(M_ARROW_BASE);
    KZS_MESH_MODEL* arrow = g_models.Mesh(M_ARROW);
    if (!listed || !PlaceY(task->data1)) return;
    if (base) LateDrawModel(base);
    if (arrow)
        LateDrawModelParam2(arrow, 0, (u16)(((GameFrameCount / 18) * 16) & 0x1FF));
    kzPopMatrix();
}

// ---- Lamps ------------------------------------------------------------------------------------
void LightACreate(Task* task) {
    if (Cull(task)) return;
    task->exec = LightAExec;
    task->disp = NullRoutine;
    task->disp3 = LightADraw;
    task->dest = NullRoutine;
}

void LightAExec(Task* task) {
    if (Cull(task)) return;
    Flicker(task->data1);
}

void LightADraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* lamp = g_models.RootModel(M_LAMP_A);
    const bool listed = g_models.SetList(M_FLICKER + d->byte3 % 3);
    if (!lamp || !listed) return;
    const f32 keep = lamp->radius;
    lamp->radius *= (d->scale.x > d->scale.y ? d->scale.x : d->scale.y) + 1.0f;
    if (Place(d)) {
        kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, 1.0f);
        kzDrawModel(lamp);
        kzPopMatrix();
    }
    lamp->radius = keep;
}

void LightBcdeCreate(Task* task) {
    if (Cull(task)) return;
    task->exec = LightBcdeExec;
    task->disp = LightBcdeDraw;
    task->dest = NullRoutine;
    task->data1->index = (u8)LightBcdeKind(task->data1->scale.x);
}

void LightBcdeExec(Task* task) {
    if (Cull(task)) return;
    TaskData1* d = task->data1;
    d->index = (u8)LightBcdeKind(d->scale.x);
    Flicker(d);
}

void LightBcdeDraw(Task* task) {
    const TaskData1* d = task->data1;
    const s32 kind = d->index & 3;
    const KZS_OBJECT* lamp = g_models.Object(M_LAMP_KIND + kind);
    // The lamp and its chain draw with the flicker's list where the lamp has a model, else the
    // stage's; without that list nothing is drawn.
    if (!lamp || !g_models.SetList(lamp->model ? M_FLICKER + d->byte3 % 3 : M_TEX) || !Place(d)) return;
    if (lamp->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(lamp->model));
    const s32 c = kChainLamps[kind];
    s32 k = 0;
    // The chain's lamps only where the records that name them lead (a node, then its model).
    for (const KZS_OBJECT* n = DataChildFirst(lamp, "stage 22 lamp"); n && k < c;
         n = DataSiblingNext(n, (u32)++k, "stage 22 lamp")) {
        const f32 b = LampChainBrightness(GameFrameCount, c, k);
        auto* model = static_cast<KZS_MESH_MODEL*>(kzNodeModelHeld(n, sizeof(KZS_MESH_MODEL), "stage 22 lamp"));
        if (b <= 0.001f || !model || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, n->pos[0], n->pos[1], n->pos[2]);
        LateDrawModelParam(model,
                           b >= 1.0f ? 0xFFFFFFFFu : ArgbLerp(0xFF000000u, 0xFFFFFFFFu, b));
        kzPopMatrix();
    }
    kzPopMatrix();
}

// ---- KAZ3, PIC --------------------------------------------------------------------------------
void Kaz3Create(Task* task) {
    if (Cull(task)) return;
    StageNodeFromTree(&g_decoNode, DataTreeOnce(&g_decoTree, "meshobject_stg22_kaz3", "KAZ3"));
    KazObjListTake(&g_decoTex, &g_decoList, "texlist_stg22_kaz3", "KAZ3");
    KazObjSetup(task, &kDecoTable);
}

void Kaz3Draw(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!KazObjListSet(r)) return;
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (!(r->flags & 0x8000) && r->node && r->node->model) LateDrawModel(static_cast<KZS_MESH_MODEL*>(r->node->model));
    kzPopMatrix();
}

void PicCreate(Task* task) {
    ComObjHoldableSetup(
        task, DataTextureListLoaded(&g_picTex, "texlist_stg22_pic", "stage 22 picture"), // none: not drawn
        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_picModel, "mesh_stg22_pic", "stage 22 picture")), 512,
        4);
}
} // namespace stg22
