// Shared object helpers of the Mission stage's folder (see mission_helpers.h).
#include "src/stg17_mission/mission_helpers.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"

// Supplies the arithmetic and set-up steps that shaking, turning and fading street objects share.
// WaveSum turns an angle and one of these tables into an offset, and both facing fades run through
// FacingAlpha against the current matrix. The slab routines place a slab's land, reset what it
// passes on to the players and time its tremble. Nothing is remembered between calls: results go
// to the caller or into the task's own records.
const WaveTerm WaveShakeX[4] = {{11261, 0.4f}, {2048, 0.19f}, {408, 0.3f}, {105, 0.2f}};
const WaveTerm WaveShakeY[4] = {{11261, 0.3f}, {3728, 0.19f}, {485, 0.3f}, {137, 0.2f}};
const WaveTerm WaveShakeZ[4] = {{4674, 0.31f}, {3728, 0.3f}, {306, 0.3f}, {121, 0.1f}};
const WaveTerm WaveLane[4] = {{11261, 0.2f}, {3712, 0.19f}, {526, 0.3f}, {137, 0.2f}};

f32 WaveSum(s32 angle, const WaveTerm (&table)[4]) {
    const u32 a = (u32)angle & 0xFFFFu;
    f32 sum = 0.0f;
    // For angle 8 the term {2048, 0.19} gives 16384, a quarter turn with sine 1, and so adds 0.19.
    for (const WaveTerm& t : table)
        sum += t.amplitude * kzSin((KZS_ANGLE)(s32)(u16)(a * (u32)t.multiplier));
    return sum;
}

namespace {
u32 FacingAlpha(const KZS_VECTOR* direction, f32* factor, u32* colour, bool both) {
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (direction) kzCalcVector(direction, &v, kzMatrixStack.current);
    f32 f = both ? std::fabs(v.z) : v.z;
    if (!(f > 0.0f)) f = 0.0f; // behind the view, or a view z that is no number: no light
    const f32 a = f * 255.0f;
    const s32 alpha = a <= 0.0f ? 0 : (a >= 255.0f ? 255 : (s32)a);
    const u32 c = ((u32)alpha << 24) | 0x00FFFFFFu;
    // A factor of 0.5 gives alpha 127 and the colour 0x7FFFFFFF. A direction longer than 1 can
    // leave the factor above 1, as only the alpha is clamped at the top.
    if (factor) *factor = f;
    if (colour) *colour = c;
    return c;
}
} // namespace

u32 ViewFacingAlpha(const KZS_VECTOR* direction, f32* factor, u32* colour) {
    return FacingAlpha(direction, factor, colour, false);
}

u32 ViewFacingAlphaAbs(const KZS_VECTOR* direction, f32* factor, u32* colour) {
    return FacingAlpha(direction, factor, colour, true);
}

void FloorTurnMoves(const KZS_MATRIX& m, KZS_VECTOR* moves) {
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        if (!pd) continue;
        KZS_VECTOR to;
        kzCalcPoint(&m, &to, &pd->pos, 0);
        moves[p] = {to.x - pd->pos.x, to.y - pd->pos.y, to.z - pd->pos.z};
    }
}

void SlabLandStart(Task* task, KZS_OBJECT* node, const KZS_OBJECT* land, const ColliShape* shapes) {
    const TaskData1* d = task->data1;
    // The node takes the slab's place before it is listed as land below. Without a model it adds
    // no land, but the shapes are still attached.
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    if (node->model) DynColliAdd(LandSizeClass(LandTemplateRadius(land) + 15.0f) | 0x08000001u, node, task);
    ColliAttach(task, shapes, 2, 4);
}

void SlabCarryClear(Task* task) {
    // The record is read as two carry blocks in a row, indexed by player; a null task or record is
    // left alone.
    auto* carry = task ? reinterpret_cast<PlayerCarryRecord*>(task->work56) : nullptr;
    if (!carry) return;
    for (s32 p = 0; p < 2; p++)
        if (PlayerData1Tbl[p]) carry[p] = PlayerCarryRecord{};
}

s16 SlabTrembleDelay(const KZS_VECTOR& slab, const KZS_VECTOR& trigger) {
    const f32 dx = slab.x - trigger.x, dy = slab.y - trigger.y, dz = slab.z - trigger.z;
    const f32 delay = std::sqrt(dx * dx + dy * dy + dz * dz) / 10.0f;
    // A slab 50 units from its trigger waits 5, fractions being dropped. A NaN fails both
    // comparisons and so gives 0, as does a distance of 327680 or more.
    return delay >= 0.0f && delay < 32768.0f ? (s16)delay : 0;
}
