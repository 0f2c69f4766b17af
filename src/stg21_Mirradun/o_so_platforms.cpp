// Stage 21's swinging footing and turntable (see o_so_platforms.h).
#include "src/land_node.h"
#include "src/stg21_Mirradun/o_so_platforms.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
constexpr u32 kLandFlags = 0x28000001u;

// The six footing looks and their texture lists, the post, the turntable and its glow overlay
// come from the data module (a missing model is not drawn), and so do the land templates: one
// per footing look, the turntable's and its second layer's (without one a platform stands
// without land).
enum : s32 { P_LOOK = 0, P_LOOK_TEX = 6, P_POST = 12, P_POST_TEX, P_TABLE, P_TABLE_TEX, P_GLOW, P_COUNT };
const char* const kPlatformNames[P_COUNT] = {
    "mesh_stg21_ashiba0",        "mesh_stg21_ashiba1",        "mesh_stg21_ashiba2",       "mesh_stg21_ashiba3",
    "mesh_stg21_ashiba4",        "mesh_stg21_ashiba5",        "texlist_stg21_ashiba0",    "texlist_stg21_ashiba1",
    "texlist_stg21_ashiba2",     "texlist_stg21_ashiba3",     "texlist_stg21_ashiba4",    "texlist_stg21_ashiba5",
    "object_stg21_ashiba_post",  "texlist_stg21_ashiba_post", "mesh_stg21_kaiten",        "texlist_stg21_kaiten",
    "object_stg21_kaiten_glow"};
DataExportTable<P_COUNT> g_platform = {kPlatformNames, "stage 21 platforms"};

enum : s32 { L_FOOTING = 0, L_TABLE = 6, L_LAYER, L_COUNT };
const char* const kLandNames[L_COUNT] = {"object_stg21_cl_ashiba0", "object_stg21_cl_ashiba1",
                                         "object_stg21_cl_ashiba2", "object_stg21_cl_ashiba3",
                                         "object_stg21_cl_ashiba4", "object_stg21_cl_ashiba5",
                                         "object_stg21_cl_kaiten",  "object_stg21_cl_kaiten_layer"};
DataExportTable<L_COUNT> g_lands = {kLandNames, "stage 21 platforms"};

const KZS_OBJECT* FootingTemplate(s32 look) {
    return g_lands.Object(L_FOOTING + look);
}
const KZS_OBJECT* TableTemplate(bool layer) {
    return g_lands.Object(layer ? L_LAYER : L_TABLE);
}

// The size parameter as a SET number: one that is no number or infinite is the plain size 1.
f32 SizeOf(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

KZS_VECTOR& Rest(Task* t) {
    return *reinterpret_cast<KZS_VECTOR*>(t->work16);
}

void CarryWrite(Task* t, const KZS_VECTOR& move, KZS_ANGLE turn) {
    if (!t->work56) return;
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(t->work56);
    for (s32 i = 0; i < 2; i++) {
        carry[i].angleDelta[0] = carry[i].angleDelta[2] = 0;
        carry[i].angleDelta[1] = turn;
        carry[i].move = move;
    }
}

KZS_ANGLE TurnOf(const TaskData1* d) {
    const s32 r = d->ang[0];
    return (KZS_ANGLE)((d->ang[2] & 1) ? -r : r);
}

KZS_ANGLE AngleAt(const TaskData1* d, u32 n) {
    return (KZS_ANGLE)(d->ang[1] + (s32)TurnOf(d) * (s32)n);
}

// DrawMeshModelPlaced widens the light pick by the largest scale component; these platforms pick
// the point lights within a fixed distance whatever their size.
f32 FixedPick(f32 radius, const KZS_VECTOR& scale) {
    f32 k = scale.x > scale.y ? scale.x : scale.y;
    if (scale.z > k) k = scale.z;
    return k > 0.0f ? radius / k : radius;
}

// The turntable's collision shape comes from the data module ("collishape_stg21_kaiten", one
// shape); without it (logged once), or with one that does not lie whole within the module's data,
// the table takes this flat cylinder of its own size.
const ColliShape kTableShape = {0, COLLI_FORM_CYLINDER, 0x77, 0x0C, 0x2000, {0.0f, -5.0f, 0.0f}, 150.0f, 5.0f, 0.0f,
                                0, {0, 0, 0}};
DataExportCache g_tableShape;

const ColliShape* TableShape() {
    const auto* shape = static_cast<const ColliShape*>(DataExportOnce(&g_tableShape, "collishape_stg21_kaiten",
                                                                      "stage 21 turntable"));
    // The shape only whole within the module's data (a damaged one is refused as missing).
    return DataRecordWithin(shape, sizeof(ColliShape), "stage 21 turntable") ? shape : &kTableShape;
}
} // namespace

KZS_VECTOR Stg21AshibaPlace(const KZS_VECTOR& rest, const s32 ang[3], const KZS_VECTOR& scale, u32 n, bool exec) {
    const s32 a1 = ang[0] & 0xFF, a2 = (ang[0] >> 8) & 0xFF;
    const s32 p = (ang[1] & 0xFF) * 256, h = ((ang[1] >> 8) & 0xFF) * 256;
    const f32 s = kzCos((KZS_ANGLE)(a1 * 16 * (s32)n + p)) * scale.z;
    const f32 w = kzCos((KZS_ANGLE)(p + a2 * 16 * (s32)n));
    return {rest.x + kzSin((KZS_ANGLE)h) * s, rest.y + (exec ? w - 1.0f : w) * scale.y,
            rest.z + kzCos((KZS_ANGLE)h) * s};
}

void Stg21AshibaCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    // The bob and sway as numbers: a damaged one (not a number, infinite) put the footing at no
    // place, where the cull took it at once; it reads as none.
    d->scale.y = SetParamFloat(d->scale.y);
    d->scale.z = SetParamFloat(d->scale.z);
    Rest(task) = d->pos;
    d->pos = Stg21AshibaPlace(Rest(task), d->ang, d->scale, GameFrameCount, false);
    if (ComObjCull(task)) return;
    task->exec = Stg21AshibaExec;
    task->disp = Stg21AshibaDraw;
    task->dest = LandSlotDestroy;
    const KZS_OBJECT* land = FootingTemplate((s32)((u32)(d->ang[2] & 0xFF) % 6));
    KZS_OBJECT* node = land && land->model ? LandSlotNew() : nullptr;
    if (!node) return;
    const f32 s = SizeOf(d);
    LandNodeCopy(node, land);
    LandNodePlace(node, d->pos, ((d->ang[1] >> 8) & 0xFF) * 256);
    node->evalFlags &= ~(u32)KZOBJ_NO_SCALE;
    node->child = node->sibling = nullptr;
    node->scale[0] = node->scale[2] = s;
    node->scale[1] = 1.0f;
    LandSlotKeep(task, node);
    DynColliAdd(kLandFlags, node, task);
}

void Stg21AshibaExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_VECTOR now = Stg21AshibaPlace(Rest(task), d->ang, d->scale, GameFrameCount, true);
    CarryWrite(task, {now.x - d->pos.x, now.y - d->pos.y, now.z - d->pos.z}, 0);
    d->pos = now;
    if (KZS_OBJECT* node = LandSlotOf(task)) {
        node->pos[0] = now.x;
        node->pos[1] = now.y;
        node->pos[2] = now.z;
    }
    ComObjNearBit(d, &now, 86.0f);
}

namespace {
// The mesh model at the object's place, turned about Y, under the scale and its point lights.
void DrawAt(const TaskData1* d, const KZS_VECTOR* scale, KZS_ANGLE turn, KZS_MESH_MODEL* model, f32 lightRadius) {
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (turn) kzRotateY(kzMatrixStack.current, turn);
    const KZS_ANGLE ang[3] = {0, turn, 0};
    DrawMeshModelPlaced(scale, &d->pos, ang, model, lightRadius);
    kzPopMatrix();
}
} // namespace

void Stg21AshibaDraw(Task* task) {
    const TaskData1* d = task->data1;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, 1.0f, s};
    const KZS_ANGLE turn = (KZS_ANGLE)(((d->ang[1] >> 8) & 0xFF) * 256 + ((d->ang[2] & 0x100) ? 0x4000 : 0));
    const s32 look = (s32)((u32)(d->ang[2] & 0xFF) % 6);
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        // The look's platform under its texture list and the point lights within 71.
        if (auto* platform = g_platform.As<KZS_MESH_MODEL>(P_LOOK + look);
            g_platform.SetList(P_LOOK_TEX + look) && platform && kzPushMatrix()) {
            const KZS_ANGLE ang[3] = {0, turn, 0};
            DrawMeshModelPlaced(&scale, &d->pos, ang, platform, FixedPick(71.0f, scale));
            kzPopMatrix();
        }
        // The post below it, standing at the rest height.
        kzTranslate(kzMatrixStack.current, 0.0f, Rest(task).y - d->pos.y, 0.0f);
        if (KZS_CHUNK_MODEL* post = g_platform.RootModel(P_POST); g_platform.SetList(P_POST_TEX) && post)
            DrawModelScaled(&scale, post);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void Stg21KaitenCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (!TaskSpawnChild(TASK_DATA1, Stg21KaitenLayerInit, task)) return;
    task->exec = Stg21KaitenExec;
    task->disp = Stg21KaitenDraw;
    task->dest = DynLandRelease;
    const KZS_ANGLE a = AngleAt(d, GameFrameCount);
    task->userWord = (u32)(s32)a;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, a, 0};
    DynLandTake(task, TableTemplate(false), 0u, &scale, ang, kLandFlags);
    ColliAttach(task, TableShape(), 1, 4);
}

KZS_ANGLE Stg21KaitenAngle(const Task* task) {
    return (KZS_ANGLE)(s32)task->userWord;
}

KZS_OBJECT* Stg21KaitenLand(const Task* task) {
    return DynLandSlot(task);
}

void Stg21KaitenExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_ANGLE a = AngleAt(d, GameFrameCount);
    task->userWord = (u32)(s32)a;
    const KZS_ANGLE f = TurnOf(d);
    CarryWrite(task, {0.0f, 0.0f, 0.0f}, (KZS_ANGLE)-f);
    // Each player's record moves that player's own offset from the centre by the turn: player 2
    // on the table is carried round it, not by player 1's offset (which would fling it off when
    // player 1 stands elsewhere).
    if (auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56)) {
        for (s32 i = 0; i < 2; i++) {
            const TaskData1* p = PlayerData1Tbl[i];
            if (!p) continue;
            const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
            f32 rx, rz;
            RotateXZ(f, dx, dz, &rx, &rz);
            carry[i].move = {rx - dx, 0.0f, rz - dz};
        }
    }
    const f32 s = SizeOf(d);
    KZS_OBJECT* node = Stg21KaitenLand(task);
    if (node) node->ang[1] = a;
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    ComObjNearBit(d, &at, 150.0f * s + 15.0f);
    ColliEnlist(task);
    const KZS_VECTOR hum = {d->pos.x, d->pos.y + 10.0f * s, d->pos.z};
    SeKeepOwned(1, task, &hum, 1, 100, 15);
    if (const TaskData1* p = PlayerData1Tbl[0])
        if (kzDistance(&p->pos, &hum) <= 100.0f) SeKeepOwned(2, reinterpret_cast<u8*>(task) + 1, &hum, 1, 100, 15);
}

void Stg21KaitenDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The table and its glow draw only with the table's own list.
    if (!g_platform.SetListFor(P_TABLE_TEX, {P_TABLE, P_GLOW})) return;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    DrawCtrlSet(0x2400);
    // The table's texture steps through the first sixteen of its list, one a frame.
    KZS_MESH_MODEL* table = g_platform.As<KZS_MESH_MODEL>(P_TABLE);
    MeshModelTextureNumberSet(table, (s32)(GameFrameCount & 15));
    DrawAt(d, &scale, Stg21KaitenAngle(task), table, FixedPick(150.0f, scale));
    // The glow overlay at the same place, unturned: its own blend chunks ignored, blended by 0x900.
    if (KZS_CHUNK_MODEL* glow = g_platform.RootModel(P_GLOW); glow && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        const u32 flags = DrawCtrlFlags;
        DrawCtrlFlags |= 0x8000u;
        KzChunkBlendBits = 0x900u;
        KzChunkStateDirty |= 8u;
        DrawModelUniform(glow, s);
        DrawCtrlFlags = flags;
        if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
        KzChunkBlendBits = 0x2500u;
        KzChunkStateDirty |= 8u;
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void Stg21KaitenLayerInit(Task* task) {
    const Task* parent = task->parent;
    TaskData1* d = task->data1;
    task->exec = Stg21KaitenLayerExec;
    task->dest = DynLandRelease;
    d->pos = parent->data1->pos;
    d->scale = parent->data1->scale;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, Stg21KaitenAngle(parent), 0};
    DynLandTake(task, TableTemplate(true), 0u, &scale, ang, kLandFlags);
}

void Stg21KaitenLayerExec(Task* task) {
    const Task* parent = task->parent;
    TaskData1* d = task->data1;
    d->pos = parent->data1->pos;
    for (s32 i = 0; i < 3; i++) d->ang[i] = parent->data1->ang[i];
    d->scale = parent->data1->scale;
    if (KZS_OBJECT* node = DynLandSlot(task)) {
        node->pos[0] = d->pos.x;
        node->pos[1] = d->pos.y;
        node->pos[2] = d->pos.z;
        node->ang[1] = Stg21KaitenAngle(parent);
    }
    d->status = (u16)((d->status & ~0x100) | (parent->data1->status & 0x100));
}
