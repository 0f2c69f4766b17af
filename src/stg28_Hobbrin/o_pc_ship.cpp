// The ship (see o_pc_ship.h).
#include "src/stg28_Hobbrin/o_pc_ship.h"

#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/task.h"

namespace {
constexpr SeId kEngine = 10;

// The two ships' model trees, motions and texture lists are stage data still to come: an empty
// tree draws nothing and an empty motion holds the frame at 0.
KZS_OBJECT g_tree[2] = {};
KZS_MOTION g_motion[2] = {};
KZS_TEXTURE_NAME g_texNames[2][1] = {{{"pc_ship0", 0, nullptr}}, {{"pc_ship1", 0, nullptr}}};
KZS_TEXTURE_LIST g_tex[2] = {{g_texNames[0], 1}, {g_texNames[1], 1}};

s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}

f32 Frame(const Task* t) {
    f32 f;
    std::memcpy(&f, &t->userWord, sizeof f);
    return f;
}
void SetFrame(Task* t, f32 f) {
    std::memcpy(&t->userWord, &f, sizeof f);
}
} // namespace

bool ShipEngineVolume(f32 d, s32* volume) {
    if (!(d < 3500.0f)) return false;
    *volume = d <= 1500.0f ? 85 : (s32)((3500.0f - d) / 2000.0f * 110.0f - 25.0f);
    return true;
}

KZS_MOTION* ShipMotion(s32 kind) {
    return &g_motion[kind & 1];
}

void Stage28ShipCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = Stage28ShipExec;
    task->disp = Stage28ShipDisplay;
    task->dest = NullRoutine;
    SetFrame(task, 0.0f);
}

void Stage28ShipExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        s32 volume;
        if (ShipEngineVolume(kzDistance(&p->pos, &d->pos), &volume)) {
            SeKeep(kEngine, task, 1, (s8)volume, 15);
            SeSetVolume(task, -1, (s8)volume);
        }
    }
    const f32 last = (f32)ShipMotion(Kind(d))->frameCount - 1.0f;
    f32 f = Frame(task) + (SetParamFloat(d->scale.y) + 1.0f) * 0.667f;
    if (f > last) f = 0.0f;
    if (f < 0.0f) f = last;
    SetFrame(task, f);
}

void Stage28ShipDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const s32 kind = Kind(d);
    const f32 s = SetParamFloat(d->scale.x) + 1.0f;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex[kind]);
    auto* model = static_cast<KZS_CHUNK_MODEL*>(g_tree[kind].model);
    const f32 radius = model ? model->radius : 0.0f;
    if (model) model->radius = radius * s;
    kzScale(s, s, s);
    if (model) {
        kzSetMotion(&g_motion[kind], Frame(task));
        kzDrawMotionTree(&g_tree[kind]);
    }
    if (model) model->radius = radius;
    kzPopMatrix();
}
