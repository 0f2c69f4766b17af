// Stage 45's turning platform (see o_kaiten.h).
#include "src/stg45_Mirradun2P/o_kaiten.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stg21_Mirradun/o_so_platforms.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
constexpr u32 kLandFlags = 0x28000001u;
constexpr u32 kChildLandFlags = 0x29000001u;

// The platform's mesh, its glow, its two land templates (the deck and the layer under it) and the
// texture list the mesh and the glow draw with come from the data module by name; a missing one
// is logged once: without the mesh or the glow that part is not drawn, without a template that
// slot is not taken.
DataExportCache g_cache[5] = {};
KZS_MESH_MODEL* Mesh() {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_cache[0], "mesh_stg45_kaiten", "KAITEN"));
}
KZS_CHUNK_MODEL* Glow() {
    return DataChunkModelOnce(&g_cache[1], "object_stg45_kaiten_glow", "KAITEN");
}
const KZS_OBJECT* TopTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_cache[2], "object_stg45_cl_kaiten", "KAITEN"));
}
const KZS_OBJECT* UnderTemplate() {
    return static_cast<const KZS_OBJECT*>(
        DataExportOnce(&g_cache[3], "object_stg45_cl_kaiten_under", "KAITEN"));
}

// The texture number of the mesh model's first material (the first texture word of its first
// mesh) := cell; the word's other bits kept. The mesh and its parameters are read only where the
// records that name them may lead, as the mesh draw reads them.
void MeshTextureCell(KZS_MESH_MODEL* model, u32 cell) {
    if (!model || !model->opaqueMeshes || model->opaqueCount == 0) return;
    if (kzMeshRecordsWithin(model->opaqueMeshes, 1, sizeof(KZS_MESH), "KAITEN: meshes", model) < 1) return;
    KZS_MESH& mesh = model->opaqueMeshes[0];
    if (!mesh.params || mesh.paramCount <= 0) return;
    const s32 params = (s32)kzMeshRecordsWithin(mesh.params, mesh.paramCount < 4096 ? (u32)mesh.paramCount : 4096u,
                                                sizeof(KZS_MESH_PARAM), "KAITEN: parameters", &mesh);
    for (s32 i = 0; i < params; i++) {
        if (mesh.params[i].type != 8) continue;
        mesh.params[i].value = (mesh.params[i].value & ~0x1FFFu) | (cell & 0x1FFFu);
        return;
    }
}

f32 SizeOf(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

s32 StepOf(const TaskData1* d) {
    return KaitenStep(d->ang[0], d->ang[2]);
}

KZS_ANGLE AngleNow(const TaskData1* d) {
    return KaitenAngleAt(StepOf(d), d->ang[1], GameFrameCount);
}

// Both players' records: the turn step negated and the move this step gives a point at the
// player (zero for a player who is not there).
void CarryWrite(Task* task, s32 step) {
    if (!task->work56) return;
    const TaskData1* d = task->data1;
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56);
    for (s32 i = 0; i < 2; i++) {
        carry[i].angleDelta[0] = carry[i].angleDelta[2] = 0;
        carry[i].angleDelta[1] = (KZS_ANGLE)(s16)(-step);
        carry[i].move = {0.0f, 0.0f, 0.0f};
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
        f32 rx, rz;
        RotateXZ((KZS_ANGLE)step, dx, dz, &rx, &rz);
        carry[i].move = {rx - dx, 0.0f, rz - dz};
    }
}

KZS_OBJECT* Land(Task* task, const KZS_OBJECT* tmpl, KZS_ANGLE turn, u32 flags) {
    const f32 s = SizeOf(task->data1);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, turn, 0};
    return DynLandTake(task, tmpl, 7u, &scale, ang, flags);
}
} // namespace

s32 KaitenStep(s32 angX, s32 angZ) {
    // The speed is the x angle's integer; a turn beyond half a circle a frame is the same as its
    // 16-bit remainder.
    const s32 speed = (s32)(s16)(u16)(u32)angX;
    return (angZ & 1) ? -speed : speed;
}

KZS_ANGLE KaitenAngleAt(s32 step, s32 start, u32 frame) {
    return (KZS_ANGLE)(u16)((u32)step * frame + (u32)start);
}

KZS_ANGLE KaitenAngle(const Task* task) {
    return Stg21KaitenAngle(task);
}

void KaitenCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    TaskSpawnChild(TASK_DATA1 | TASK_WORK56, KaitenChildInit, task);
    task->disp = KaitenDisplay;
    task->exec = KaitenExec;
    task->dest = DynLandRelease;
    const KZS_ANGLE a = AngleNow(d);
    task->userWord = (u32)a;
    Land(task, TopTemplate(), a, kLandFlags);
}

void KaitenExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_ANGLE a = AngleNow(d);
    task->userWord = (u32)a;
    CarryWrite(task, StepOf(d));
    const f32 s = SizeOf(d);
    KZS_OBJECT* node = DynLandSlot(task);
    if (node) node->ang[1] = a;
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    ComObjNearBit(d, &at, s * 150.0f + 15.0f);
    const KZS_VECTOR hum = {d->pos.x, d->pos.y + s * 10.0f, d->pos.z};
    SeKeepOwned(1, task, &hum, 1, 25, 15);
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (p && kzDistance(&p->pos, &hum) < 100.0f) {
            SeKeepOwned(2, reinterpret_cast<u8*>(task) + 1, &hum, 1, 25, 15);
            break;
        }
    }
}

void KaitenDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    // The mesh and the glow draw only with their own list: without it they would take whatever
    // list an earlier display left current.
    if (!DataTextureListSetOnce(&g_cache[4], "texlist_stg45_kaiten", "KAITEN")) return;
    KZS_MESH_MODEL* mesh = Mesh();
    MeshTextureCell(mesh, (u32)GameFrameCount % 16u);
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        const f32 s = SizeOf(d);
        const KZS_VECTOR scale = {s, s, s};
        const KZS_ANGLE turn = KaitenAngle(task);
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        // The mesh lit by the point lights near it (they are switched off after it).
        const KZS_ANGLE ang[3] = {0, turn, 0};
        DrawMeshModelPlaced(&scale, &d->pos, ang, mesh, 150.0f);
        // The glow faces the screen, translucent and added to what lies behind (the chunks' own
        // blend ignored); the blend that was set comes back after it.
        MatrixFaceScreen(kzMatrixStack.current);
        if (KZS_CHUNK_MODEL* glow = Glow()) {
            NodeTranslucentPass pass;
            const u32 flags = DrawCtrlFlags, blend = KzChunkBlendBits;
            DrawCtrlFlags |= 0x8000u;
            KzChunkBlendBits = 0x900u; // source alpha, one
            KzChunkStateDirty |= 8u;
            DrawModelUniform(glow, s);
            DrawCtrlFlags = flags;
            KzChunkBlendBits = blend;
            KzChunkStateDirty |= 8u;
        }
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void KaitenChildInit(Task* task) {
    const Task* parent = task->parent;
    TaskData1* d = task->data1;
    if (!parent || !parent->data1 || !d) {
        task->exec = NullRoutine;
        return;
    }
    d->pos = parent->data1->pos;
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = parent->data1->ang[i];
    d->scale = parent->data1->scale;
    task->disp = NullRoutine;
    task->exec = Stg21KaitenLayerExec;
    task->dest = DynLandRelease;
    Land(task, UnderTemplate(), KaitenAngle(parent), kChildLandFlags);
}
