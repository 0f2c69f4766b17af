// The snake statue (see o_pc_snakestatue.h).
#include "src/stg28_Hobbrin/o_pc_snakestatue.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/task.h"

namespace {
// The two statues and their land nodes are stage data still to come: empty models draw nothing
// and a pillar of the statue's size stands in for each node.
KZS_CHUNK_MODEL g_statue[2] = {};
KZS_TEXTURE_NAME g_texNames[2][1] = {{{"pc_snakestatue0", 0, nullptr}}, {{"pc_snakestatue1", 0, nullptr}}};
KZS_TEXTURE_LIST g_tex[2] = {{g_texNames[0], 1}, {g_texNames[1], 1}};

const KZS_OBJECT* LandNode() {
    static ComObjBlock statue;
    ComObjBlockOnce(&statue, 40.0f, 0.0f, 150.0f, 40.0f);
    return &statue.node;
}

s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
} // namespace

void SnakeStatueCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = SnakeStatueExec;
    task->disp = SnakeStatueDisplay;
    task->dest = DynLandRelease;
    const KZS_ANGLE ang[3] = {0, task->data1->ang[1], 0};
    DynLandTake(task, LandNode(), 3u, nullptr, ang, 0x20000001u);
}

void SnakeStatueExec(Task* task) {
    if (ComObjCull(task)) return;
    ComObjNearBit(task->data1, &task->data1->pos, 113.56f);
}

void SnakeStatueDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const s32 kind = Kind(d);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 0.2f, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex[kind]);
    kzDrawModel(&g_statue[kind]);
    kzPopMatrix();
}
