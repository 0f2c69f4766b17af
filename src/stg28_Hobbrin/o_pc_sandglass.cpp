// The stone halls' sand glass and its doors (see o_pc_sandglass.h).
#include "src/stg28_Hobbrin/o_pc_sandglass.h"

#include <cmath>
#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The glass's stand, bulb, sand, spilling sand, streams and run-out flash are the data module's;
// the sand, the spill and the streams move by their shape motions.
constexpr const char* kUser = "stage 28 sand glass";
DataExportCache g_stand, g_bulb, g_tex, g_flash, g_sand, g_sandShape, g_spill, g_spillShape;
DataExportCache g_stream, g_streamShape, g_pile, g_pileShape;

f32 LastFrame(const KZS_MOTION* m) {
    return m && m->frameCount > 0 ? (f32)(m->frameCount - 1) : 0.0f;
}

// The sand's two halves, darkened while the glass is not idle.
void SandDraw(const Task* task, const SandglassWork* w) {
    auto* sand = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sand, "object_stg28_sandglass_sand", kUser));
    const auto* shape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_sandShape, "shape_stg28_sandglass_sand", kUser));
    if (!sand || !shape) return;
    const f32 frame = (1.0f - w->sand) * LastFrame(shape);
    const bool dark = task->data1->action != SANDGLASS_STANDING;
    const u32 flags = DrawCtrlFlags;
    if (dark) {
        ConstMaterialColour = {1.0f, 0.67f, 0.67f, 0.67f};
        DrawCtrlFlags = (flags & ~0x220u) | DRAWCTRL_CONST_MATERIAL;
    }
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, w->topOffset, 0.0f);
        StageShapeTreeDraw(nullptr, shape, sand, frame);
        kzPopMatrix();
    }
    if (kzPushMatrix()) {
        kzRotateX(kzMatrixStack.current, 0x8000);
        kzTranslate(kzMatrixStack.current, 0.0f, w->bottomOffset, 0.0f);
        StageShapeTreeDraw(nullptr, shape, sand, frame);
        kzPopMatrix();
    }
    if (dark) {
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        DrawCtrlFlags = flags;
    }
}

// The spilling sand while the glass turns over; the two streams otherwise, and the run-out flash
// while it runs.
void StreamDraw(const Task* task, const SandglassWork* w) {
    const TaskData1* d = task->data1;
    if (d->action == SANDGLASS_HOPPING) {
        auto* spill = static_cast<KZS_OBJECT*>(DataExportOnce(&g_spill, "object_stg28_sandglass_fall", kUser));
        const auto* shape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_spillShape, "shape_stg28_sandglass_fall", kUser));
        if (!spill || !shape || !kzPushMatrix()) return;
        f32 frame = LastFrame(shape);
        if (d->ang[0]) {
            frame = (f32)std::abs(d->ang[0]) / 32768.0f * (f32)shape->frameCount;
            kzRotateX(kzMatrixStack.current, 0x8000);
            kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(-w->flipAxis - 0x4000));
        }
        StageShapeTreeDraw(nullptr, shape, spill, frame);
        kzPopMatrix();
        return;
    }
    auto* stream = static_cast<KZS_OBJECT*>(DataExportOnce(&g_stream, "object_stg28_sandglass_stream", kUser));
    const auto* streamShape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_streamShape, "shape_stg28_sandglass_stream", kUser));
    auto* pile = static_cast<KZS_OBJECT*>(DataExportOnce(&g_pile, "object_stg28_sandglass_pile", kUser));
    const auto* pileShape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_pileShape, "shape_stg28_sandglass_pile", kUser));
    const bool running = d->action == SANDGLASS_RUNNING;
    f32 f = LastFrame(streamShape);
    if (running) f = d->scale.x != 0.0f ? 59.0f * (f32)w->count / d->scale.x : 0.0f;
    if (stream && streamShape) StageShapeTreeDraw(nullptr, streamShape, stream, f);
    if (pile && pileShape) StageShapeTreeDraw(nullptr, pileShape, pile, f);
    if (!running) return;
    const f32 frames = streamShape ? (f32)streamShape->frameCount : 60.0f;
    f32 k = 1.0f;
    if (f < 15.0f) k = f / 15.0f;
    else if (frames - f < 15.0f) k = (frames - f) / 15.0f;
    if (k < 0.0f) k = 0.0f;
    const u32 alpha = (u32)(s32)(k * 255.0f) & 0xFFu;
    ModelDrawTinted(alpha << 24 | 0x00FFFFFFu, DataChunkModelOnce(&g_flash, "object_stg28_sandglass_flash", kUser));
}
} // namespace

void SandglassPcCreate(Task* task) {
    SandglassCreate(task);
    SandglassWork* w = SandglassWorkOf(task);
    if (!w) return;
    w->heroRule = 1;
    task->disp = SandglassPcDisplay;
    task->disp2 = SandglassPcGlassDisplay;
}

void SandglassPcDisplay(Task* task) {
    SandglassWork* w = SandglassWorkOf(task);
    if (!w || !w->matrix || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->matrix);
    kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_tex, "texlist_stg28_sandglass", kUser)));
    if (KZS_CHUNK_MODEL* stand = DataChunkModelOnce(&g_stand, "object_stg28_sandglass_stand", kUser)) kzDrawModel(stand);
    DrawCtrlSet(0x2400);
    SandDraw(task, w);
    DrawCtrlClear(0x2400);
    StreamDraw(task, w);
    kzPopMatrix();
}

void SandglassPcGlassDisplay(Task* task) {
    SandglassWork* w = SandglassWorkOf(task);
    KZS_CHUNK_MODEL* bulb = DataChunkModelOnce(&g_bulb, "object_stg28_sandglass_bulb", kUser);
    if (!w || !w->matrix || !bulb || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->matrix);
    kzDrawModel(bulb);
    kzPopMatrix();
}

void SandDoorCreate(Task* task) {
    if (!task || !task->data1) return;
    TaskData1* d = task->data1;
    // Five kinds here: the fifth (a hole frame the other way round) slides as the third.
    s32 kind = std::abs((s32)(s16)d->ang[0]) % 5;
    if (kind == 4) kind = 2;
    d->ang[0] = (KZS_ANGLE)kind;
    DoorCreate(task);
    if (task->exec == DoorExec)
        if (DoorWork* w = DoorWorkOf(task)) w->openFrames = 12;
}
