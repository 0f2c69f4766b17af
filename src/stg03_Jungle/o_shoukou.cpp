// The lifts of stage 3 (see o_shoukou.h).
#include "src/stg03_Jungle/o_shoukou.h"

#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"

namespace {
// Textures per kind; the display models and land node templates come from the data module.
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_names[4] = {TEX("jungle128_13"), TEX("jungle128_5"), TEX("jungle256_6"), TEX("zud64_green007")};
#undef TEX
// The three lists share one array: kinds 0 and 1 use its first three names and kind 2 uses all
// four, so the extra name has to stay last.
KZS_TEXTURE_LIST g_tex[3] = {{g_names, 3}, {g_names, 3}, {g_names, 4}};
const char* const kModelNames[3] = {"mesh_stg03_shoukou0", "mesh_stg03_shoukou1", "mesh_stg03_shoukou2"};
const char* const kLandNames[3] = {"object_stg03_cl_shoukou0", "object_stg03_cl_shoukou1", "object_stg03_cl_shoukou2"};
DataExportCache g_models[3], g_land[3];

// Gives the land node stored by ShoukouLiftSetup. It is null when the template, its model or a
// free slot was lacking, so Exec tests it before use.
KZS_OBJECT* Node(const Task* task) {
    return SlotAs<KZS_OBJECT*>(task->work64);
}
// Copies the float's bits into the pointer field itself, and ShoukouLiftHeight copies them back
// out. The field must not be followed as a pointer while a lift uses it, which is why
// ShoukouLiftDestroy sets it to null.
void HeightSet(Task* task, f32 h) {
    std::memcpy(&task->work16, &h, sizeof(h));
}
PlayerCarryRecord* Carry(Task* task) {
    return reinterpret_cast<PlayerCarryRecord*>(task->work56);
}

} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* ShoukouTextureLists[] = {&g_tex[0], &g_tex[1], &g_tex[2], nullptr};

void ShoukouLiftSetup(Task* task, u8 kind, bool stillWaits, const KZS_OBJECT* land, TaskRoutine display) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!d) return;
    // The rise and the height scale as numbers: a damaged rise (not a number, infinite) moved the
    // lift's land, and every rider it carries, to no place, and a damaged height scale left its
    // land no shape; it rises no distance, or keeps its plain height, instead.
    d->scale.z = SetParamFloat(d->scale.z);
    d->scale.y = SetParamFloat(d->scale.y);
    d->index = kind;
    StageObjectStart(task, ShoukouLiftExec, display, ShoukouLiftDestroy);
    // Phase from the stage clock.
    const s32 s = d->ang[2] & 0xFFFF;
    // Frames of one move: half a turn (32768) divided by the speed, with speed 0 kept out of the
    // division. Speed 256 and P1 = 10 give half = 128, e = 138 and a full cycle of 276 frames.
    const s32 half = s ? 32768 / s : (stillWaits ? 0 : 32768);
    const s32 e = half + (kzFloatToInt(d->scale.x) & 0xFF);
    // With stillWaits, speed 0 and P1 = 0, e is 0, so it is tested before the modulo.
    const s32 f = e ? (s32)((u32)GameFrameCount % (u32)(2 * e)) : 0;
    d->byte3 = 0;
    // The second half of the cycle is the action 1 move. In a cycle of 276, frame 200 gives g = 62
    // and timer 62. Frame 270 gives g = 132, past the 128 frames of the move, so the lift is
    // already waiting for the next action 0 move with 138 - 132 = 6 frames left.
    if (f >= e) {
        const s32 g = f - e;
        d->action = 1;
        d->timer = (s16)g;
        if (g > half) {
            d->action = 0;
            d->timer = 0;
            d->byte3 = (u8)((e - g) & 0xFF);
        }
    } else {
        d->action = 0;
        d->timer = (s16)f;
        if (f > half) {
            d->action = 1;
            d->timer = 0;
            d->byte3 = (u8)((e - f) & 0xFF);
        }
    }
    HeightSet(task, 0.0f);
    if (!land || !land->model) return; // no land node: a lift without collision
    KZS_OBJECT* node = LandSlotNew();
    if (!node) return; // no land slot left: a lift without collision
    LandNodeCopy(node, land);
    node->evalFlags &= ~7u;
    node->scale[0] = 1.0f;
    node->scale[1] = d->scale.y + 1.0f;
    node->scale[2] = 1.0f;
    node->ang[1] = d->ang[1];
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    SlotSet(task->work64, node);
    u32 flags = 1u | ShoukouLiftSizeClass(LandTemplateRadius(land));
    if (std::fabs(d->scale.z) >= 0.001f) flags |= 0x08000000u;
    // Registered last, once the node has its scale, heading and place.
    DynColliAdd(flags, node, task);
}

// A radius exactly on a limit falls in the smaller class: 20 gives 0x20000000, 10 gives 0x40000000
// and 3 gives 0x60000000.
u32 ShoukouLiftSizeClass(f32 r) {
    if (r > 20.0f) return 0;
    if (r > 10.0f) return 0x20000000u;
    if (r > 3.0f) return 0x40000000u;
    return 0x60000000u;
}

f32 ShoukouLiftHeight(const Task* task) {
    f32 h;
    std::memcpy(&h, &task->work16, sizeof(h));
    return h;
}

namespace {
void Create(Task* task, u8 kind) {
    ShoukouLiftSetup(task, kind, false,
                     static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land[kind], kLandNames[kind], "SHOUKOU")),
                     ShoukouLiftDisplay);
}
} // namespace

void ShoukouLiftCreate(Task* task) {
    Create(task, 0);
}
void ShoukouLiftKCreate(Task* task) {
    Create(task, 1);
}
void ShoukouLiftBoxCreate(Task* task) {
    Create(task, 2);
}

void ShoukouLiftExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!d) return;
    f32 height = ShoukouLiftHeight(task);
    if (TimeStopMask == 0) {
        const s32 speed = d->ang[2] & 0xFFFF;
        // The timer is read as unsigned because the phase of a lift without speed can reach 32768,
        // which is negative in an s16.
        s32 c = ((s32)(u16)d->timer * speed) & 0xFFFF;
        // At speed 256, timer 128 gives exactly 32768, which is still the end of the move; timer
        // 129 goes past it and turns the lift round.
        if (c > 32768) {
            d->timer = 0;
            d->action ^= 1;
            d->byte3 = (u8)(kzFloatToInt(d->scale.x) & 0xFF);
            c = 0;
        }
        // With rotation x = 0, action 0 starts at sine 1 (height P3) and sinks to 0, and action 1,
        // half a turn on, climbs back. The turn therefore starts at the height where the last move
        // ended, without a jump.
        const KZS_ANGLE a = d->ang[0] + c + 0x4000 + (d->action == 1 ? 0x8000 : 0);
        height = (kzSin(a) * 0.5f + 0.5f) * d->scale.z;
        // The timer stands still during the wait, so the sine holds the lift at its end position.
        if (d->byte3 != 0)
            d->byte3--;
        else
            d->timer = (s16)(u16)((u16)d->timer + 1);
        HeightSet(task, height);
    }
    KZS_OBJECT* node = Node(task);
    if (!node) return;
    // Needs the node's old height, so it must come before the node is moved below. During a time
    // stop the height is unchanged and a lift already in place gives its riders a move of 0.
    const f32 delta = height + d->pos.y - node->pos[1];
    if (PlayerCarryRecord* carry = Carry(task)) {
        carry[0].move.y = delta;
        carry[1].move.y = delta;
    }
    node->pos[1] = height + d->pos.y;
    const f32 r = LandTemplateRadius(node);
    // The larger of plain and scaled radius, so a negative P2 does not shrink the reach; r = 10
    // and P2 = 1 give 20 + 32 = 52.
    const f32 reach = std::max(r, r * (d->scale.y + 1.0f)) + 32.0f;
    const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
    if (PlayerInSphere(&at, reach))
        d->status |= SHOUKOU_NEAR;
    else
        d->status &= (u16)~SHOUKOU_NEAR;
}

// Takes the height from the task and not from the land node, so a lift that got no land slot is
// still drawn where it should be. The draw flags are cleared even if the matrix push fails.
void ShoukouLiftDraw(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model) {
    const TaskData1* d = task->data1;
    // The lift draws with its archive's list, and not without it.
    if (!d || !TexListSetIfLoaded(texList)) return;
    DrawCtrlSet(0x2400);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y + ShoukouLiftHeight(task), d->pos.z);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        kzScale(1.0f, d->scale.y + 1.0f, 1.0f);
        if (model) LateDrawModel(model);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void ShoukouLiftDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->index > 2) return;
    ShoukouLiftDraw(task, &g_tex[d->index],
                    static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_models[d->index], kModelNames[d->index], "SHOUKOU")));
}

void ShoukouLiftDestroy(Task* task) {
    LandSlotDestroy(task);
    task->work16 = nullptr;
}
