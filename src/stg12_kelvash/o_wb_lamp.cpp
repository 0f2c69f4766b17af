// The lamps and the radar dish of the weapons base (see o_wb_lamp.h).
#include "src/stg12_kelvash/o_wb_lamp.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/particlecore.h"
#include "src/sound.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/stg08_rendel/o_sh_lamp.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_lampNames[2] = {{"zud64_ig018", 0, nullptr}, {"pr64_19", 0, nullptr}};
KZS_TEXTURE_LIST g_lampTex = {g_lampNames, 2};
KZS_TEXTURE_NAME g_radarNames[9] = {{"zud128_mh001", 0, nullptr}, {"zud64_mh001", 0, nullptr}, {"zud64_mh005", 0, nullptr},
                                    {"pr128_14", 0, nullptr},     {"pr128_29", 0, nullptr},    {"pr256_2", 0, nullptr},
                                    {"pr256_7", 0, nullptr},      {"pr64_19", 0, nullptr},     {"pr64_20", 0, nullptr}};
KZS_TEXTURE_LIST g_radarTex = {g_radarNames, 9};
#define MESH(y, r) {nullptr, nullptr, nullptr, nullptr, 0, 0, {0.0f, y, 0.0f}, r}
KZS_MESH_MODEL g_bodyModel = MESH(10.0f, 15.0f);
KZS_MESH_MODEL g_bulbModel = MESH(0.0f, 8.0f);
KZS_MESH_MODEL g_baseModel = MESH(20.0f, 40.0f);
KZS_MESH_MODEL g_dishModel = MESH(0.0f, 40.0f);
#undef MESH
const KZS_VECTOR kBulbOffset = {0.0f, 20.0f, 0.0f};
const KZS_VECTOR kDishOffset = {0.0f, 45.0f, 0.0f};
const SeId kRadarHum = 6;

void PushPlaced(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
}
} // namespace

void BaseLampCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    task->exec = LightLampExec;
    task->disp = BaseLampDisplay;
    task->dest = NullRoutine;
}

void BaseLampDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_lampTex);
    PushPlaced(d);
    LateDrawModel(&g_bodyModel);
    kzTranslate(kzMatrixStack.current, kBulbOffset.x, kBulbOffset.y, kBulbOffset.z);
    const f32 s = std::fabs(std::sin((f32)(u16)d->timer * (6.28318531f / 65536.0f)));
    LateDrawModelParam(&g_bulbModel, ArgbLerp(0xFF606060u, 0xFFFFFFFFu, s));
    kzPopMatrix();
}

void RadarDishCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    task->exec = RadarDishExec;
    task->disp = RadarDishDisplay;
    task->dest = NullRoutine;
}

void RadarDishExec(Task* task) {
    if (StageObjectCulled(task)) return;
    TaskData1* d = task->data1;
    d->timer = (s16)(d->timer + 144);
    const KZS_VECTOR at = {d->pos.x + kDishOffset.x, d->pos.y + kDishOffset.y, d->pos.z + kDishOffset.z};
    SeKeepOwned(kRadarHum, d, &at, 1, 0, 10);
}

void RadarDishDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzSetTextureList(&g_radarTex);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(&g_baseModel);
    kzTranslate(kzMatrixStack.current, kDishOffset.x, kDishOffset.y, kDishOffset.z);
    kzRotateY(kzMatrixStack.current, (u16)d->timer);
    LateDrawModel(&g_dishModel);
    kzPopMatrix();
}
