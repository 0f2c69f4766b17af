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
bool Upper(f32 y) {
    return y >= STG16_LEVEL_SPLIT;
}
} // namespace

s32 Stg16OtherLevel(const KZS_VECTOR* point) {
    if (!point || !PlayerData1Tbl[0]) return 0;
    const bool up = Upper(point->y);
    if (Upper(PlayerData1Tbl[0]->pos.y) == up) return 0;
    if (!TwoPlayerMode) return 1;
    if (PlayerData1Tbl[1] && Upper(PlayerData1Tbl[1]->pos.y) == up) return 0;
    return 1;
}

s32 ScreenProject(KZS_VECTOR* point, f32* outX, f32* outY) {
    const f32 half = (f32)KzViewAngle * 0.5f * 6.2831855f / 65536.0f;
    const f32 t = std::tan(half);
    const f32 k = t != 0.0f ? 320.0f / t : 0.0f;
    if (point->z == 0.0f) point->z = 0.001f;
    *outX = -(point->x / -point->z) * k;
    *outY = k * point->y / -point->z;
    return point->z < 0.0f ? 1 : 0;
}

s32 Stg16PointInView(const KZS_VECTOR* point) {
    KZS_VECTOR v;
    kzCalcPointCurrent(point, &v);
    f32 x, y;
    if (!ScreenProject(&v, &x, &y)) return 0;
    return v.z > -450.0f && v.z < -15.0f && std::fabs(x) < 280.0f && y >= -200.0f && y < 160.0f ? 1 : 0;
}

s32 HunterAttackCheck(const Task* task) {
    const s32 p = TaskPlayerNumber(task);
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
