// Stage 23's rotating drum KAITEN and moving stand UGOKIDAI (see o_ul_objects.h).
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/land.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/datalib.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The drum and the six stand looks are drawn from the data module, and their land models come
// from it too (the drum's, and one per stand look; without one the object stands without land).
DataExportCache g_drum, g_drumTex, g_stands[6], g_standTex[6], g_support, g_supportTex, g_drumLand,
    g_standLand[6];
const char* const kStandLand[6] = {"object_stg23_cl_ugokidai0", "object_stg23_cl_ugokidai1",
                                   "object_stg23_cl_ugokidai2", "object_stg23_cl_ugokidai3",
                                   "object_stg23_cl_ugokidai4", "object_stg23_cl_ugokidai5"};
const char* const kStands[6] = {"mesh_stg23_kaiten_stand0", "mesh_stg23_kaiten_stand1", "mesh_stg23_kaiten_stand2",
                                "mesh_stg23_kaiten_stand3", "mesh_stg23_kaiten_stand4", "mesh_stg23_kaiten_stand5"};
const char* const kStandTex[6] = {"texlist_stg23_kaiten_stand0", "texlist_stg23_kaiten_stand1",
                                   "texlist_stg23_kaiten_stand2", "texlist_stg23_kaiten_stand3",
                                   "texlist_stg23_kaiten_stand4", "texlist_stg23_kaiten_stand5"};
const f32 kStandRadius[6] = {71.0f, 71.0f, 87.0f, 71.0f, 71.0f, 87.0f};

const KZS_OBJECT* DrumTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_drumLand, "object_stg23_cl_kaiten", "KAITEN"));
}
const KZS_OBJECT* StandTemplate(s32 look) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_standLand[look], kStandLand[look], "UGOKIDAI"));
}

KZS_VECTOR& Base(Task* t) {
    return *reinterpret_cast<KZS_VECTOR*>(t->work16);
}

// A land slot from the template at the object's place, kept in the 64-byte record slot.
KZS_OBJECT* TakeSlot(Task* task, const KZS_OBJECT* tmpl, const KZS_VECTOR& scale, KZS_ANGLE heading, u32 flags) {
    KZS_OBJECT* node = tmpl && tmpl->model ? LandSlotNew() : nullptr;
    if (!node) return nullptr;
    LandNodeCopy(node, tmpl);
    node->evalFlags &= ~7u;
    node->child = node->sibling = nullptr;
    const TaskData1* d = task->data1;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    node->ang[0] = node->ang[2] = 0;
    node->ang[1] = heading;
    node->scale[0] = scale.x;
    node->scale[1] = scale.y;
    node->scale[2] = scale.z;
    LandSlotKeep(task, node);
    DynColliAdd(flags, node, task);
    return node;
}

void NodeFollow(Task* task) {
    if (KZS_OBJECT* node = LandSlotOf(task)) {
        node->pos[0] = task->data1->pos.x;
        node->pos[1] = task->data1->pos.y;
        node->pos[2] = task->data1->pos.z;
    }
}

void NearBit(TaskData1* d, const KZS_OBJECT* node, f32 r) {
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    if (PlayerInSphere(&at, r))
        d->status |= STAND_NEAR;
    else
        d->status &= (u16)~STAND_NEAR;
}

KZS_ANGLE Heading(const TaskData1* d) {
    return (KZS_ANGLE)(d->ang[1] & ~0xFF);
}
s32 Phase(const TaskData1* d) {
    return (d->ang[1] & 0xFF) * 256;
}

// The drum's place at frame f: the base, the sway along the heading and the bob (w - 1 in the
// exec, w at the creation).
KZS_VECTOR DrumPlace(const Task* t, u32 f, bool exec) {
    const TaskData1* d = t->data1;
    const KZS_VECTOR& base = *reinterpret_cast<const KZS_VECTOR*>(t->work16);
    const s32 sx = d->ang[0] & 0xFF, by = (d->ang[0] >> 8) & 0xFF;
    const f32 s = kzCos((KZS_ANGLE)(sx * 16 * (s32)f + Phase(d))) * d->scale.z;
    const f32 w = kzCos((KZS_ANGLE)(by * 16 * (s32)f + Phase(d)));
    const KZS_ANGLE h = Heading(d);
    return {base.x + kzSin(h) * s, base.y + (exec ? w - 1.0f : w) * d->scale.y, base.z + kzCos(h) * s};
}

// Into the drum's frame (position, heading about Y, turn about X) and back out.
KZS_VECTOR ToLocal(const KZS_VECTOR& p, const KZS_VECTOR& at, KZS_ANGLE h, KZS_ANGLE turn) {
    const f32 x = p.x - at.x, y = p.y - at.y, z = p.z - at.z;
    const f32 sh = kzSin(h), ch = kzCos(h);
    const f32 lx = x * ch - z * sh, lz = x * sh + z * ch; // Y by -h
    const f32 st = kzSin(turn), ct = kzCos(turn);
    return {lx, y * ct + lz * st, -y * st + lz * ct}; // X by -turn
}
KZS_VECTOR ToWorld(const KZS_VECTOR& l, const KZS_VECTOR& at, KZS_ANGLE h, KZS_ANGLE turn) {
    const f32 st = kzSin(turn), ct = kzCos(turn);
    const f32 y = l.y * ct - l.z * st, lz = l.y * st + l.z * ct; // X by turn
    const f32 sh = kzSin(h), ch = kzCos(h);
    return {at.x + l.x * ch + lz * sh, at.y + y, at.z - l.x * sh + lz * ch}; // Y by h
}

bool OnADrum(const TaskData1* p, const PlayerWork* pw) {
    if (!p || !pw) return false;
    if (std::abs(p->ang[0]) >= 4096 || std::abs(p->ang[2]) >= 4096 || !(p->status & 1)) return false;
    const Task* under = pw->carrier;
    return under && under->data1 && under->data1->kind == DRUM_KIND;
}
} // namespace

s16 Stg23DrumStep(s16 turn, s32 r) {
    f32 v = std::fabs(kzSin((KZS_ANGLE)(turn + r)) - kzSin((KZS_ANGLE)turn));
    if (r != 0 && v < 0.001f) v = 0.001f;
    return (s16)(s32)((f32)turn + v * 4096.0f);
}

void Stg23KaitenCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    // The bob and sway as numbers: a damaged one (not a number, infinite) put the drum at no place,
    // where the cull took it at once; it reads as none.
    d->scale.y = SetParamFloat(d->scale.y);
    d->scale.z = SetParamFloat(d->scale.z);
    Base(task) = d->pos;
    d->pos = DrumPlace(task, GameFrameCount, false);
    if (ComObjCull(task)) return;
    task->exec = Stg23KaitenExec;
    task->disp = Stg23KaitenDraw;
    task->dest = LandSlotDestroy;
    TakeSlot(task, DrumTemplate(), {1.0f, 1.0f, 1.0f}, Heading(d), 0x38000001u);
    d->timer = 0;
    d->kind = DRUM_KIND;
}

void Stg23KaitenExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const s16 oldTurn = d->timer;
    const TaskData1* p = PlayerData1Tbl[0];
    if (OnADrum(p, PlayerWorkTbl[0])) {
        if (std::abs(p->ang[0]) > 64 || std::abs(p->ang[2]) > 64) {
            const s32 nearest = (((s32)(u16)d->timer + 0x2000) & 0xC000);
            d->timer = (s16)AngleLerpRatio(nearest, d->timer, 1, 32);
        }
    } else {
        d->timer = Stg23DrumStep(d->timer, d->ang[2]);
    }
    const KZS_VECTOR now = DrumPlace(task, GameFrameCount, true);
    // Each player's entry carries that player: its own position taken through the drum's old
    // frame and back out through the new one (stages 47 and 48 have a second rider).
    if (auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56)) {
        for (s32 i = 0; i < 2; i++) {
            const TaskData1* rider = PlayerData1Tbl[i];
            KZS_ANGLE turn[3] = {0, 0, 0};
            KZS_VECTOR move = {0.0f, 0.0f, 0.0f};
            if (rider && rider->action != 51) {
                turn[0] = (KZS_ANGLE)(s16)(d->timer - oldTurn);
                const KZS_VECTOR local = ToLocal(rider->pos, d->pos, Heading(d), oldTurn);
                const KZS_VECTOR carried = ToWorld(local, now, Heading(d), d->timer);
                move = {carried.x - rider->pos.x, carried.y - rider->pos.y, carried.z - rider->pos.z};
            }
            for (s32 a = 0; a < 3; a++) carry[i].angleDelta[a] = turn[a];
            carry[i].move = move;
        }
    }
    d->pos = now;
    NodeFollow(task);
    if (KZS_OBJECT* node = LandSlotOf(task)) {
        node->ang[0] = d->timer;
        node->ang[1] = Heading(d);
    }
    NearBit(d, LandSlotOf(task), 86.0f);
}

// At the drum's place, turned by its heading about Y and its turn angle about X, with the drum's
// texture list and the point lights within 71 (the draw flags 0x2400 for the draw).
void Stg23KaitenDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* drum = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_drum, "mesh_stg23_kaiten_drum", "KAITEN"));
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_drumTex, "texlist_stg23_kaiten_drum", "KAITEN"));
    if (!d || !drum || !DataTextureListHolds(tex, "KAITEN") || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    const KZS_ANGLE ang[3] = {d->timer, Heading(d), 0};
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, ang[1]);
    kzRotateX(kzMatrixStack.current, ang[0]);
    kzSetTextureList(tex);
    DrawMeshModelPlaced(&one, &d->pos, ang, drum, 71.0f);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Stg23UgokidaiCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    // The size and the bob as numbers, as the drum reads its own: a damaged bob bobs no distance,
    // a damaged size is the plain one (it scaled the stand's land by no number or infinity).
    SetParamScaleRead(d, SET_X | SET_Y);
    Base(task) = d->pos;
    d->pos.y = Base(task).y + (kzCos((KZS_ANGLE)(d->ang[0] * (s32)GameFrameCount + Phase(d))) - 1.0f) * d->scale.y;
    if (ComObjCull(task)) return;
    task->exec = Stg23UgokidaiExec;
    task->disp = Stg23UgokidaiDraw;
    task->dest = LandSlotDestroy;
    const f32 s = d->scale.x + 1.0f;
    TakeSlot(task, StandTemplate((s32)((u32)(d->ang[2] & 0xFF) % 6)), {s, 1.0f, s}, (KZS_ANGLE)d->ang[1],
             0x28000001u);
}

void Stg23UgokidaiExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_VECTOR& base = Base(task);
    const KZS_VECTOR now = {base.x,
                            base.y + (kzCos((KZS_ANGLE)(d->ang[0] * (s32)GameFrameCount + Phase(d))) - 1.0f) *
                                         d->scale.y,
                            base.z};
    if (auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56)) {
        const KZS_VECTOR move = {now.x - d->pos.x, now.y - d->pos.y, now.z - d->pos.z};
        carry[0].move = move;
        carry[1].move = move;
    }
    d->pos = now;
    NodeFollow(task);
    NearBit(d, LandSlotOf(task), kStandRadius[(u32)(d->ang[2] & 0xFF) % 6] + 15.0f);
}

// At the stand's place turned by its rotation y: look k's texture list, the point lights within
// look k's radius and look k's mesh under the scale (s, 1, s); then, moved down to the base
// height, the support with its texture list under the same scale (the draw flags 0x2400 for both).
void Stg23UgokidaiDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    const u32 look = (u32)(d->ang[2] & 0xFF) % 6;
    auto* stand = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_stands[look], kStands[look], "UGOKIDAI"));
    auto* standTex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_standTex[look], kStandTex[look], "UGOKIDAI"));
    auto* support = static_cast<KZS_OBJECT*>(DataExportOnce(&g_support, "object_stg23_ugokidai_support", "UGOKIDAI"));
    auto* supportTex =
        static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_supportTex, "texlist_stg23_ugokidai_support", "UGOKIDAI"));
    if (support && !support->model) support = nullptr;
    if ((!stand && !support) || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    const f32 s = d->scale.x + 1.0f;
    const KZS_VECTOR scale = {s, 1.0f, s};
    const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, ang[1]);
    // Each part draws only with its own list holding its textures.
    if (stand && DataTextureListHolds(standTex, "UGOKIDAI") && kzPushMatrix()) {
        kzSetTextureList(standTex);
        DrawMeshModelPlaced(&scale, &d->pos, ang, stand, kStandRadius[look]);
        kzPopMatrix();
    }
    if (support && DataTextureListHolds(supportTex, "UGOKIDAI")) {
        kzTranslate(kzMatrixStack.current, 0.0f, Base(task).y - d->pos.y, 0.0f);
        kzSetTextureList(supportTex);
        DrawModelScaled(&scale, static_cast<KZS_CHUNK_MODEL*>(support->model));
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
