// The glowing wall (see o_pc_wall.h).
#include "src/stg28_Hobbrin/o_pc_wall.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg28_Hobbrin/stg28.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
constexpr f32 kActiveRange = 113.4f;
constexpr u32 kLandFlags = 0x20000001u;

// The two looks' walls and glows and the wall's land node are stage data still to come: empty
// models draw nothing and a block of the wall's size stands in for the node.
KZS_CHUNK_MODEL g_wall[2] = {};
KZS_CHUNK_MODEL g_glow[2] = {};
KZS_TEXTURE_NAME g_texNames[2][1] = {{{"pc_wall0", 0, nullptr}}, {{"pc_wall1", 0, nullptr}}};
KZS_TEXTURE_LIST g_tex[2] = {{g_texNames[0], 1}, {g_texNames[1], 1}};

const KZS_OBJECT* LandNode() {
    static ComObjBlock wall;
    ComObjBlockOnce(&wall, 50.0f, 0.0f, 65.0f, 5.0f);
    return &wall.node;
}

s32 Look(const TaskData1* d) {
    return SetParamMod(d->scale.x, 2);
}
} // namespace

f32 WallWidth(const Task* task) {
    return SetParamMod(task->data1->scale.z, 2) == 0 ? 0.8f : 1.0625f;
}

void Stage28WallCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = Stage28WallExec;
    task->disp = Stage28WallDisplay;
    task->dest = DynLandRelease;
    const f32 w = WallWidth(task);
    const KZS_VECTOR scale = {w, 1.0f, 1.0f};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    DynLandTake(task, LandNode(), 3u, &scale, ang, kLandFlags);
    const ColliShape box = {0, COLLI_FORM_BOX, 0, 0, 0x2000, {0.0f, 32.5f, -15.0f}, 37.5f * w, 17.5f, 5.0f, 0, {0, 0, 0x4000}};
    ColliAttach(task, &box, 1, 4);
}

void Stage28WallExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ComObjNearBit(d, &d->pos, kActiveRange);
    ColliEnlist(task);
}

s32 WallLineOfSight(const Task* task) {
    if (!task || !task->data1) return 0;
    return LineOfSightPanel(task->data1, 10.0f, WallWidth(task) * 100.0f * 0.5f + 5.0f, -10.0f, 60.0f);
}

void Stage28WallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    const u32 glow = (Stage28BlinkAlpha((u32)GameFrameCount) << 24) | 0xFFFFFFu;
    const s32 look = Look(d);
    const f32 w = WallWidth(task);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex[look]);
    if (kzPushMatrix()) {
        if (WallLineOfSight(task)) {
            DrawCtrlSet(0x800);
            ModelDrawScaledTinted(&g_wall[look], w, 1.0f, 1.0f, 0x65FFFFFFu);
            DrawCtrlClear(0x800);
        } else {
            const KZS_VECTOR s = {w, 1.0f, 1.0f};
            DrawModelScaled(&s, &g_wall[look]);
        }
        kzPopMatrix();
    }
    ModelDrawScaledTinted(&g_glow[look], w, 1.0f, 1.0f, glow);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
