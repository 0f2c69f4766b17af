// The sign board (see o_pc_board.h).
#include "src/stg28_Hobbrin/o_pc_board.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/play_counters.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The two looks' boards and glows are stage data still to come: empty models draw nothing.
KZS_CHUNK_MODEL g_board[2] = {};
KZS_CHUNK_MODEL g_glow[2] = {};
KZS_TEXTURE_NAME g_texNames[2][1] = {{{"pc_board0", 0, nullptr}}, {{"pc_board1", 0, nullptr}}};
KZS_TEXTURE_LIST g_tex[2] = {{g_texNames[0], 1}, {g_texNames[1], 1}};

s32 Look(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
} // namespace

u32 BoardGlowLevel(u32 n) {
    n %= 60;
    return n <= 4 ? (u32)((f32)n * 0.25f * 208.0f) : (u32)((f32)(59 - n) / 54.0f * 208.0f);
}

namespace stg28 {
void BoardCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->exec = ObjectDeleteOutOfRange;
    task->disp = BoardDisplay;
    task->dest = NullRoutine;
}

void BoardDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    const u32 f = BoardGlowLevel((u32)GameFrameCount);
    const s32 look = Look(d);
    const f32 s = SetParamFloat(d->scale.x) + 1.0f;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzSetTextureList(&g_tex[look]);
    if (kzPushMatrix()) {
        const KZS_VECTOR scale = {s, s, 1.0f};
        DrawModelScaled(&scale, &g_board[look]);
        kzPopMatrix();
    }
    DrawModelAdditiveScaled(&g_glow[look], s, s, 1.0f, f << 24 | f << 16 | f << 8 | f);
    kzPopMatrix();
}
} // namespace stg28
