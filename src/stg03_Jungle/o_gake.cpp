// The collapsing cliff of stage 3 (see o_gake.h).
#include "src/stg03_Jungle/o_gake.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

const GakeRow GakeSchedules[3][GAKE_PIECES] = {
    {{0, -1980, -1.3f, 0}, {0, -1810, -1.25f, 0}, {0, -1620, -1.12f, 0}, {0, -1270, -1.1f, 16}, {0, -400, -1.2f, 48},
     {0, -340, -1.01f, 144}},
    {{0, -1980, -1.75f, 0}, {0, -1810, -1.15f, 22}, {0, -1620, -1.08f, 48}, {0, -1270, -1.0f, 64},
     {0, -400, -1.1f, 128}, {0, -340, -0.91f, 176}},
    {{0, -400, -0.45f, 0}, {0, -370, -0.3f, 52}, {0, -330, -0.27f, 64}, {0, -300, -0.24f, 128}, {0, -260, -0.28f, 352},
     {0, -180, -0.24f, 400}},
};

namespace {
constexpr f32 kCull = 25000000.0f; // 5000 units
const f32 kPieceAt[GAKE_PIECES][3] = {{0, 0, 0}, {-80, 0, -80}, {0, 0, -240}, {-75, 0, -320}, {0, 0, -480}, {-75, 0, -560}};

// The pieces' land and display models are stage data still to come: a slab 160 across whose top
// lies 500 above the piece origin stands in for each.
const ComObjBlock& PieceLand() {
    static ComObjBlock b;
    ComObjBlockOnce(&b, 80.0f, 0.0f, 500.0f, 80.0f);
    return b;
}
KZS_TEXTURE_NAME g_names[1] = {{"jungle128_13", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 1};
KZS_MESH_MODEL g_model = {};

u32& TriggerWord(Task* cliff) {
    return cliff->spare;
}

// (translate to (x, y + lift, z), rotate about Y by the heading) applied to piece i's place.
KZS_VECTOR PiecePoint(const TaskData1* d, s32 i, f32 lift) {
    const f32 a = kzAngleToRadians(d->ang[1]);
    const f32 c = std::cos(a), s = std::sin(a);
    const f32 x = kPieceAt[i][0], z = kPieceAt[i][2];
    return {d->pos.x + c * x + s * z, d->pos.y + lift + kPieceAt[i][1], d->pos.z - s * x + c * z};
}
} // namespace

GakeWork* GakeWorkOf(const Task* task) {
    return task ? SlotAs<GakeWork*>(task->work16) : nullptr;
}

s32 GakeScheduleOf(const Task* cliff) {
    if (cliff->data1->ang[0] & 1) return 2;
    return Mission == 4 ? 1 : 0;
}

void GakeCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, kCull)) return;
    auto* w = static_cast<GakeWork*>(MEM_CALLOC(1, sizeof(GakeWork)));
    if (!w) return; // tried again next frame
    SlotSet(task->work16, w);
    task->exec = GakeExec;
    task->dest = GakeDestroy;
    for (s32 i = 0; i < GAKE_PIECES; i++) {
        Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, GakePieceSetup, task);
        if (c && c->data1) c->data1->byte3 = (u8)i;
    }
    d->timer = 0;
    d->action = 0;
    if (task->setStatus) task->setStatus->userByte = 1;
}

void GakeExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, kCull)) return;
    if (task->setStatus && task->setStatus->userByte == 0) {
        task->exec = TaskRelease;
        return;
    }
    if (d->action == 0) {
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 520.0f, d->pos.z};
        if (PlayerInSphere(&at, std::fabs(d->scale.x))) {
            d->action = 1;
            TriggerWord(task) = 0;
        }
        return;
    }
    if (TriggerWord(task) == 0 && TimeStopMask != 0) return;
    d->timer = (s16)(u16)((u16)d->timer + 1);
    if (GameFrameCount % 13 != 0 || d->index == 63) return;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        if (!pd) continue;
        const f32 dx = pd->pos.x - d->pos.x, dz = pd->pos.z - d->pos.z;
        if (std::sqrt(dx * dx + dz * dz) < 1000.0f && pd->pos.x > 9900.0f && pd->pos.x < 10790.0f)
            VibStart(p, 1, 15, 1);
    }
}

void GakeDestroy(Task* task) {
    TaskReleaseChildren(task);
    if (GakeWork* w = GakeWorkOf(task)) MEM_FREE(w);
    task->work16 = nullptr;
}

void GakePieceSetup(Task* task) {
    Task* cliff = task->parent;
    TaskData1* d = task->data1;
    GakeWork* w = GakeWorkOf(cliff);
    if (!d || !cliff || !cliff->data1 || !w) return;
    const s32 i = d->byte3 % GAKE_PIECES;
    task->exec = GakePieceExec;
    task->disp = GakePieceDisplay;
    task->dest = GakePieceDestroy;
    d->pos = cliff->data1->pos;
    for (s32 k = 0; k < 3; k++)
        d->ang[k] = cliff->data1->ang[k];
    KZS_OBJECT& n = w->nodes[i];
    n = PieceLand().node;
    n.evalFlags &= ~3u;
    const KZS_VECTOR p = PiecePoint(d, i, 0.0f);
    n.pos[0] = p.x;
    n.pos[1] = p.y;
    n.pos[2] = p.z;
    n.ang[1] = d->ang[1];
    DynColliAdd(0x08000001u | ShoukouLiftSizeClass(PieceLand().model.radius), &n, task);
    w->pieces[i] = {GakeSchedules[GakeScheduleOf(cliff)][i].start, 0.0f, 0.0f, 0};
}

void GakePieceExec(Task* task) {
    Task* cliff = task->parent;
    TaskData1* d = task->data1;
    GakeWork* w = GakeWorkOf(cliff);
    if (!d || !w) return;
    const s32 i = d->byte3 % GAKE_PIECES;
    GakePiece& g = w->pieces[i];
    const GakeRow& row = GakeSchedules[GakeScheduleOf(cliff)][i];
    const bool allowed = TriggerWord(cliff) != 0 || TimeStopMask == 0;
    if (allowed && cliff->data1->action && (s32)(u16)cliff->data1->timer > row.begin) {
        g.frame++;
        if (g.frame <= GAKE_SHAKE) {
            const f32 t = (f32)g.frame / 90.0f;
            const f32 k = 1.5f * t <= 1.0f ? std::cos(1.5f * (f32)g.frame * 0.017453292f) : 0.0f;
            g.offset = 4.0f * k * std::sin(40.0f * (f32)g.frame * 0.017453292f);
            if (g.frame == 2) {
                const KZS_VECTOR at = PiecePoint(d, i, g.drop + g.offset + 500.0f);
                SeStartAt(5, &at, nullptr, 0, 50);
            }
        } else {
            g.drop += g.speed;
            if (g.drop < row.depth) {
                g.drop = row.depth;
                cliff->data1->index |= (u8)(1 << i);
            } else {
                const KZS_VECTOR at = PiecePoint(d, i, g.drop + g.offset + 500.0f);
                SeKeepOwned(8, d, &at, 1, 30, 30);
            }
            g.speed += 0.003f * row.speed;
            if (g.speed < row.speed) g.speed = row.speed;
            g.offset = 0.18f * std::sin(48.0f * (f32)(g.frame - GAKE_SHAKE) * 0.017453292f);
        }
    }
    KZS_OBJECT& n = w->nodes[i];
    const f32 before = n.pos[1];
    const KZS_VECTOR p = PiecePoint(d, i, g.drop + g.offset);
    n.pos[0] = p.x;
    n.pos[1] = p.y;
    n.pos[2] = p.z;
    if (auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56)) {
        carry[0].move.y = n.pos[1] - before;
        carry[1].move.y = n.pos[1] - before;
    }
    const KZS_VECTOR centre = {p.x, p.y + PieceLand().model.centre.y, p.z};
    ComObjNearBit(d, &centre, PieceLand().model.radius + 32.0f);
}

void GakePieceDisplay(Task* task) {
    Task* cliff = task->parent;
    const TaskData1* d = task->data1;
    const GakeWork* w = GakeWorkOf(cliff);
    if (!d || !w || !kzPushMatrix()) return;
    const s32 i = d->byte3 % GAKE_PIECES;
    const GakePiece& g = w->pieces[i];
    DrawCtrlSet(0x2400);
    kzSetTextureList(&g_tex);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y + g.drop + g.offset, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    kzTranslate(m, kPieceAt[i][0], kPieceAt[i][1], kPieceAt[i][2]);
    LateDrawModel(&g_model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void GakePieceDestroy(Task* task) {
    Task* cliff = task->parent;
    GakeWork* w = GakeWorkOf(cliff);
    if (w && task->data1) DynColliRemove(task, &w->nodes[task->data1->byte3 % GAKE_PIECES]);
}
