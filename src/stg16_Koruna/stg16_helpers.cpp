// The canyon's shared helpers (see stg16_helpers.h).
#include "src/stg16_Koruna/stg16_helpers.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzscreen.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stage_loop.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// Answers yes-or-no questions for the canyon's objects and effects, and draws models under one
// scale. The level test compares heights with the players present, and the attack test looks up
// the player behind a task and answers 0 when a record it needs is absent. Stg16PointInView brings
// its point into view space and hands that local copy to ScreenProject, which may change it. The
// scaled draws alter the current matrix, so the caller pushes and pops it.
bool Upper(f32 y) {
    return y >= STG16_LEVEL_SPLIT;
}
} // namespace

s32 Stg16OtherLevel(const KZS_VECTOR* point) {
    // Without a point or player 1 the answer is 0, so an object that deletes itself on 1 stays.
    if (!point || !PlayerData1Tbl[0]) return 0;
    const bool up = Upper(point->y);
    if (Upper(PlayerData1Tbl[0]->pos.y) == up) return 0;
    if (!TwoPlayerMode) return 1;
    // A missing player 2 holds nothing back: the answer is then 1.
    if (PlayerData1Tbl[1] && Upper(PlayerData1Tbl[1]->pos.y) == up) return 0;
    return 1;
}

s32 ScreenProject(KZS_VECTOR* point, f32* outX, f32* outY) {
    // A full turn is 65536, so a KzViewAngle of 16384 gives half = pi / 4, a tangent of 1 and k =
    // 320.
    const f32 half = (f32)KzViewAngle * 0.5f * 6.2831855f / 65536.0f;
    const f32 t = std::tan(half);
    const f32 k = t != 0.0f ? 320.0f / t : 0.0f;
    if (point->z == 0.0f) point->z = 0.001f;
    *outX = -(point->x / -point->z) * k;
    *outY = k * point->y / -point->z;
    // Both outputs are written even for a point behind the camera, so the caller must test this
    // result before using them.
    return point->z < 0.0f ? 1 : 0;
}

s32 Stg16PointInView(const KZS_VECTOR* point) {
    KZS_VECTOR v;
    kzCalcPointCurrent(point, &v);
    f32 x, y;
    if (!ScreenProject(&v, &x, &y)) return 0;
    return v.z > -450.0f && v.z < -15.0f && std::fabs(x) < 280.0f && y >= -200.0f && y < 160.0f ? 1 : 0;
}

namespace {
// The player behind a task for the hunters' attack: a child answers only through a parent that is
// a player (kinds 1-4); a parentless task through its own player record (kinds 1-4) or, carried
// (kind 5), through its index byte. -1 when no player stands behind it.
s32 HunterPlayerOf(const Task* task) {
    if (!task) return -1;
    const Task* owner = task->parent ? task->parent : task;
    const TaskData1* d = owner->data1;
    if (!d) return -1;
    if (d->kind >= 1 && d->kind <= 4)
        return owner->work16 ? reinterpret_cast<const PlayerWork*>(owner->work16)->pl : -1;
    return d->kind == 5 && !task->parent ? d->index : -1;
}
} // namespace

s32 HunterAttackCheck(const Task* task) {
    const s32 p = HunterPlayerOf(task);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return 0;
    const s32 base = PlayerWorkTbl[p]->baseChar;
    if (base != 4 && base != 5 && base != 15 && base != 16) return 0;
    const s32 action = PlayerData1Tbl[p]->action;
    return (action == 59 || (action >= 71 && action <= 78)) ? 1 : 0;
}

void DrawModelUniformScale(KZS_CHUNK_MODEL* model, f32 s) {
    DrawModelUniform(model, s);
}

void DrawModelUniformScaleTint(u32 argb, KZS_CHUNK_MODEL* model, f32 s) {
    // Leaves before the scale, so a null model does not change the matrix.
    if (!model) return;
    const f32 radius = model->radius;
    model->radius = radius * s;
    kzScale(s, s, s);
    ModelDrawTinted(argb, model);
    model->radius = radius;
}

Task* VibSlightStart16(s32 player) {
    return VibSlightStartNamed("VibSlightExec_stg16", player, 20);
}
