// Stage 37's rising bubbles (see stg37.h): spawned now and then by the background task in the
// shaft's areas, each rises at its kind's rate, pulses a little in size and ends above its kind's
// top height. The 60-cell model table and the texture list come from the data module by name (a
// missing one is logged once and nothing is drawn without the table).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
struct Kind {
    f32 x, y, z, zSpan, rise, top;
};
constexpr Kind kKinds[2] = {{115.0f, -190.0f, -495.0f, 110.0f, 0.35417f, 150.0f},
                            {135.0f, -150.0f, -800.0f, 150.0f, 0.18229f, 25.0f}};
DataExportCache g_bubbleModels = {};
DataExportCache g_bubbleTex = {};

// Cell i of the 60-model table (an array of model pointers); none past the table's data.
KZS_CHUNK_MODEL* BubbleCell(u32 i) {
    return static_cast<KZS_CHUNK_MODEL*>(
        DataTableEntryOnce(&g_bubbleModels, "stg37_bubble_models", "stage 37 bubbles", i % 60, 60,
                           DataEntrySize<KZS_CHUNK_MODEL>()));
}

f32 Fraction() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

BubbleWork* BubbleOf(const Task* task) {
    return task ? SlotAs<BubbleWork*>(task->userWord) : nullptr;
}

Task* BubbleAttempt(s32 kind) {
    if (Fraction() >= 0.05f) return nullptr;
    const f32 side = Fraction();
    return BubbleCreate(kind, side, Fraction());
}

Task* BubbleCreate(s32 kind, f32 side, f32 r) {
    const Kind& k = kKinds[kind == 1 ? 1 : 0];
    Task* t = StageTaskCreate(2, BubbleExec, "BubbleExec");
    if (!t) return nullptr;
    auto* w = static_cast<BubbleWork*>(MEM_CALLOC(1, sizeof(BubbleWork)));
    if (!w) {
        TaskRelease(t);
        return nullptr;
    }
    SlotSet(t->userWord, w);
    t->disp = BubbleDisplay;
    t->dest = BubbleFree;
    t->data1->pos = {side < 0.5f ? k.x : -k.x, k.y, k.z - r * k.zSpan};
    w->lastFrame = (u32)GameFrameCount;
    w->top = k.top;
    w->rise = k.rise;
    w->size = 0.5f + r * 0.5f;
    return t;
}

void BubbleExec(Task* task) {
    BubbleWork* w = BubbleOf(task);
    if (!w || !task->data1) return;
    const u32 now = (u32)GameFrameCount;
    if (now == w->lastFrame) return;
    if (now & 1) w->cell = (w->cell + 1) % 60;
    task->data1->pos.y += w->rise;
    w->lastFrame = now;
    w->age++;
    if (task->data1->pos.y > w->top) task->exec = TaskRelease;
}

void BubbleDisplay(Task* task) {
    const BubbleWork* w = BubbleOf(task);
    if (!w || !task->data1) return;
    KZS_CHUNK_MODEL* model = BubbleCell(w->cell);
    // The bubble draws only with its own list holding its textures.
    if (!model || !DataTextureListSetOnce(&g_bubbleTex, "texlist_stg37_bubble", "stage 37 bubbles") ||
        !kzPushMatrix())
        return;
    const f32 s = w->size * (1.0f + 0.1f * kzCos((KZS_ANGLE)(w->age * 1024)));
    const KZS_VECTOR& p = task->data1->pos;
    kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
    DrawModelUniform(model, s);
    kzPopMatrix();
}

void BubbleFree(Task* task) {
    if (BubbleWork* w = BubbleOf(task)) MEM_FREE(w);
    task->userWord = 0;
}
