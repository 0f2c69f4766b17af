// The plant (see o_pc_weed.h).
#include "src/stg28_Hobbrin/o_pc_weed.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/player.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The plants, their sway motions and shape motions are stage data still to come: empty models
// draw nothing and an empty motion ends the sway at once.
KZS_CHUNK_MODEL g_resting[2] = {};
KZS_OBJECT g_plant[2] = {};
KZS_MOTION g_motion[2] = {};
KZS_MOTION g_shape[2] = {};
KZS_TEXTURE_NAME g_texNames[2][1] = {{{"pc_weed0", 0, nullptr}}, {{"pc_weed1", 0, nullptr}}};
KZS_TEXTURE_LIST g_tex[2] = {{g_texNames[0], 1}, {g_texNames[1], 1}};

s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
f32 Size(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}
f32 Speed(const TaskData1* d) {
    return SetParamFloat(d->scale.y) + 1.0f;
}
s32 FrameOf(const Task* t) {
    return (s32)t->userWord;
}
} // namespace

KZS_MOTION* WeedMotion(s32 kind) {
    return &g_motion[kind & 1];
}

s32 WeedTouchTest(const Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p || !task || !task->data1) return 0;
    const TaskData1* d = task->data1;
    const f32 k = Kind(d) == 1 ? 2.0f : 1.0f;
    const f32 s = Size(d), reach = 4.0f * s * k, above = 2.0f * s * k;
    if (p->pos.y < d->pos.y - 25.0f || p->pos.y > d->pos.y + above) return 0;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    return dx * dx + dz * dz < reach * reach ? 1 : 0;
}

namespace stg28 {
void WeedCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = WeedExec;
    task->disp = WeedDisplay;
    task->dest = NullRoutine;
    task->userWord = 0;
}

void WeedExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    if (FrameOf(task) != 0) {
        const s32 f = (s32)((f32)FrameOf(task) + Speed(d));
        task->userWord = (u32)(f >= (s32)WeedMotion(Kind(d))->frameCount || f < 0 ? 0 : f);
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (p && pw && (p->status & 3) && pw->spd.x > 0.2f && WeedTouchTest(task)) task->userWord = (u32)(s32)Speed(d);
}

void WeedDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const s32 kind = Kind(d);
    const f32 s = Size(d);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex[kind]);
    if (FrameOf(task) != 0) {
        const KZS_VECTOR scale = {s, s, s};
        if (g_plant[kind].model) DrawShapeMotionScaled(&g_plant[kind], &scale, &g_shape[kind], &g_motion[kind], (f32)FrameOf(task));
    } else {
        DrawModelUniform(&g_resting[kind], s);
    }
    kzPopMatrix();
}
} // namespace stg28
