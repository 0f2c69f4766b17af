// The turning neon sign (see o_pc_neon.h).
#include "src/stg28_Hobbrin/o_pc_neon.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// Marks userWord as holding no pending state; any other value is the state NeonExec takes next.
constexpr u32 kNone = 0xFFFFFFFFu;

// The base, sign and tube and their texture list are the data module's.
DataExportCache g_base, g_sign, g_tube, g_tex;

f32 Random() {
    return (f32)GameRandom() / 32768.0f;
}

// ang[0] counts frames and ang[2] is the basic turn per frame, scaled by 0.8 to 1.2 over a
// 256-frame wave. With ang[2] = 100 the sign turns 120 at count 0 and 80 at count 128.
void Turn(TaskData1* d) {
    const f32 sway = kzCos((KZS_ANGLE)((d->ang[0] & 0xFFFF) << 8)) * 0.2f + 1.0f;
    d->ang[1] = (KZS_ANGLE)(s32)(sway * (f32)d->ang[2] + (f32)d->ang[1]);
    // Wrapping to 16 bits keeps the heading but stops the sum from growing until the float
    // arithmetic above loses precision.
    d->ang[1] = (KZS_ANGLE)(s16)(d->ang[1] & 0xFFFF);
    d->ang[0] = (d->ang[0] + 1) & 0xFFFF;
}

using StateFn = void (*)(Task*);
constexpr StateFn kStates[2] = {NeonTurnState, NeonFlickerState};
} // namespace

void NeonCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, NeonExec, NeonDisplay);
    d->action = NEON_TURNING;
    d->index = 0;
    task->userWord = kNone;
    // A random start in the wave keeps several signs from swaying in step.
    d->ang[0] = (KZS_ANGLE)(s32)(Random() * 65536.0f) & 0xFFFF;
    d->byte3 = 255;
    d->timer = 0x4000;
}

void NeonExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (task->userWord != kNone) {
        d->action = (u8)task->userWord;
        task->userWord = kNone;
        // Restarts the flicker at its first phase; otherwise it would resume in the last one.
        d->index = 0;
    }
    kStates[d->action & 1](task);
}

void NeonTurnState(Task* task) {
    Turn(task->data1);
    // A chance of 1 in 100 each frame, so a steady spell lasts about 100 frames on average.
    if (Random() < 0.01f) task->userWord = NEON_FLICKERING;
}

// The timer is an angle whose sine gives the tube's alpha. Phase 0 dims from 16384 to 2048 in 7
// frames, phases 1 and 2 flash up and down, and the last phase returns to 16384 and asks for the
// turning state. At 2048 the alpha is 49, so the tube never goes fully dark.
void NeonFlickerState(Task* task) {
    TaskData1* d = task->data1;
    Turn(d);
    s32 a = d->timer;
    switch (d->index) {
    case 0:
        a -= 2048;
        if (a <= 2048) {
            a = 2048;
            d->index = 1;
        }
        break;
    case 1:
        a += 2048;
        if (Random() < 0.333f) {
            d->index = 2;
        } else if (a >= 8192) {
            a = 8192;
            d->index = 2;
        }
        break;
    case 2:
        a -= 2048;
        if (a <= 2048) {
            a = 2048;
            // An even chance between recovering and another flash, so the number of flashes
            // varies.
            d->index = Random() < 0.5f ? 3 : 1;
        }
        break;
    default:
        a += 2048;
        if (a > 0x3FFF) {
            a = 0x4000;
            task->userWord = NEON_TURNING;
        }
        break;
    }
    d->timer = (s16)a;
    const s32 b = (s32)(kzSin((KZS_ANGLE)a) * 255.0f);
    d->byte3 = (u8)(b < 0 ? 0 : b > 255 ? 255 : b);
}

void NeonDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // The base, the sign and the tube draw with the sign's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_neon", "NEON");
    KZS_CHUNK_MODEL* base = DataChunkModelOnce(&g_base, "object_stg28_neon_base", "NEON");
    KZS_CHUNK_MODEL* sign = DataChunkModelOnce(&g_sign, "object_stg28_neon_sign", "NEON");
    KZS_CHUNK_MODEL* tube = DataChunkModelOnce(&g_tube, "object_stg28_neon_tube", "NEON");
    if (!listed) base = sign = tube = nullptr;
    if (base) kzDrawModel(base);
    // Applied after the base is drawn, so only the sign and the tube turn.
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (sign) kzDrawModel(sign);
    if (d->action == NEON_TURNING || d->byte3 == 255) {
        if (tube) kzDrawModel(tube);
    } else {
        ModelDrawTinted((u32)d->byte3 << 24 | 0xFFFFFFu, tube);
    }
    kzPopMatrix();
}
