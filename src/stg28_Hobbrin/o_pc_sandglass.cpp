// The stone halls' sand glass and its doors (see o_pc_sandglass.h).
#include "src/OBJECT/comobj.h"
#include "src/stg28_Hobbrin/o_pc_sandglass.h"

#include <cmath>
#include <cstdlib>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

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
void SandglassPcSandDraw(const Task* task, const SandglassWork* w) {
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
void SandglassPcStreamDraw(const Task* task, const SandglassWork* w) {
    const TaskData1* d = task->data1;
    if (d->action == SANDGLASS_HOPPING) {
        auto* spill = static_cast<KZS_OBJECT*>(DataExportOnce(&g_spill, "object_stg28_sandglass_fall", kUser));
        const auto* shape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_spillShape, "shape_stg28_sandglass_fall", kUser));
        SandglassSpillDraw(spill, shape, task, w);
        return;
    }
    auto* stream = static_cast<KZS_OBJECT*>(DataExportOnce(&g_stream, "object_stg28_sandglass_stream", kUser));
    const auto* streamShape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_streamShape, "shape_stg28_sandglass_stream", kUser));
    auto* pile = static_cast<KZS_OBJECT*>(DataExportOnce(&g_pile, "object_stg28_sandglass_pile", kUser));
    const auto* pileShape = static_cast<const KZS_MOTION*>(DataExportOnce(&g_pileShape, "shape_stg28_sandglass_pile", kUser));
    const bool running = d->action == SANDGLASS_RUNNING;
    f32 f = LastFrame(streamShape);
    if (running) f = SandglassRunFrame(d->scale.x, w->count);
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

// The doors' models and texture lists by kind and look: a door for each of the five kinds, a
// frame for the framed kinds 0, 2 and 4.
constexpr const char* kDoorUser = "stage 28 sand glass door";
DataExportCache g_doors[20], g_doorLists[20], g_frames[12], g_frameLists[12];
const char* const kDoorNames[20] = {
    "object_stg28_sanddoor00", "object_stg28_sanddoor01", "object_stg28_sanddoor02", "object_stg28_sanddoor03",
    "object_stg28_sanddoor10", "object_stg28_sanddoor11", "object_stg28_sanddoor12", "object_stg28_sanddoor13",
    "object_stg28_sanddoor20", "object_stg28_sanddoor21", "object_stg28_sanddoor22", "object_stg28_sanddoor23",
    "object_stg28_sanddoor30", "object_stg28_sanddoor31", "object_stg28_sanddoor32", "object_stg28_sanddoor33",
    "object_stg28_sanddoor40", "object_stg28_sanddoor41", "object_stg28_sanddoor42", "object_stg28_sanddoor43"
};
const char* const kDoorListNames[20] = {
    "texlist_stg28_sanddoor00", "texlist_stg28_sanddoor01", "texlist_stg28_sanddoor02", "texlist_stg28_sanddoor03",
    "texlist_stg28_sanddoor10", "texlist_stg28_sanddoor11", "texlist_stg28_sanddoor12", "texlist_stg28_sanddoor13",
    "texlist_stg28_sanddoor20", "texlist_stg28_sanddoor21", "texlist_stg28_sanddoor22", "texlist_stg28_sanddoor23",
    "texlist_stg28_sanddoor30", "texlist_stg28_sanddoor31", "texlist_stg28_sanddoor32", "texlist_stg28_sanddoor33",
    "texlist_stg28_sanddoor40", "texlist_stg28_sanddoor41", "texlist_stg28_sanddoor42", "texlist_stg28_sanddoor43"
};
const char* const kFrameNames[12] = {
    "object_stg28_sanddoor_frame00", "object_stg28_sanddoor_frame01", "object_stg28_sanddoor_frame02", "object_stg28_sanddoor_frame03",
    "object_stg28_sanddoor_frame20", "object_stg28_sanddoor_frame21", "object_stg28_sanddoor_frame22", "object_stg28_sanddoor_frame23",
    "object_stg28_sanddoor_frame40", "object_stg28_sanddoor_frame41", "object_stg28_sanddoor_frame42", "object_stg28_sanddoor_frame43"
};
const char* const kFrameListNames[12] = {
    "texlist_stg28_sanddoor_frame00", "texlist_stg28_sanddoor_frame01", "texlist_stg28_sanddoor_frame02", "texlist_stg28_sanddoor_frame03",
    "texlist_stg28_sanddoor_frame20", "texlist_stg28_sanddoor_frame21", "texlist_stg28_sanddoor_frame22", "texlist_stg28_sanddoor_frame23",
    "texlist_stg28_sanddoor_frame40", "texlist_stg28_sanddoor_frame41", "texlist_stg28_sanddoor_frame42", "texlist_stg28_sanddoor_frame43"
};

// The door's kind of five (kept in its work, as the tomb's door rules know four) and its look.
s32 SandDoorKind(Task* task) {
    const DoorWork* w = DoorWorkOf(task);
    return w && w->spare[0] ? (s32)w->spare[0] - 1 : DoorType(task);
}
s32 SandDoorLook(const Task* task) {
    return SetParamMod(task->data1->scale.z, 4);
}
bool SandDoorSightCrosses(Task* task) {
    const s32 kind = SandDoorKind(task);
    return (kind == 0 || kind == 3) ? DoorLineOfSightWall(task) != 0 : DoorLineOfSightFloorPlane(task) != 0;
}
// What the stage's doors stand on: the wall's template (kinds 0 and 3), the plain plate's (kind 1)
// and the holed plate's (kinds 2 and 4, the fifth kind sliding as the third).
const KZS_OBJECT* SandDoorLand(s32 type) {
    static DataExportCache wall, plate, holed;
    constexpr const char* kUser = "stage 28 door";
    if (type == 1) return static_cast<const KZS_OBJECT*>(DataExportOnce(&plate, "object_stg28_cl_door_plate1", kUser));
    if (type == 2) return static_cast<const KZS_OBJECT*>(DataExportOnce(&holed, "object_stg28_cl_door_plate2", kUser));
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&wall, "object_stg28_cl_door_wall", kUser));
}
// The wall kinds collide with their sill (a segment of radius 5 and length 30 lying along x) and
// a box 50 wide, 40 high and 10 deep above it; the floor plates have no collision child.
s32 SandDoorShapes(s32 type, ColliShape* out) {
    if (type != 0 && type != 3) return 0;
    out[0] = {0, COLLI_FORM_SEGMENT, 0x77, 0, 0x2000, {0.0f, 5.0f, 5.0f}, 5.0f, 30.0f, 0.0f, 0, {0, 0, 0x4000}};
    out[1] = {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 25.0f, 5.0f}, 25.0f, 20.0f, 5.0f, 0, {0, 0, 0}};
    return 2;
}
const DoorBuild kSandBuild = {SandDoorLand, SandDoorShapes};

// The door's model of its kind and look, with its texture list bound.
// The door's model with its texture list set; null without the list, as the tomb's doors.
KZS_CHUNK_MODEL* SandDoorModel(Task* task) {
    const s32 i = SandDoorKind(task) * 4 + SandDoorLook(task);
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_doors[i], kDoorNames[i], kDoorUser);
    return DataTextureListSetOnce(&g_doorLists[i], kDoorListNames[i], kDoorUser) ? model : nullptr;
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
    SandglassPcSandDraw(task, w);
    DrawCtrlClear(0x2400);
    SandglassPcStreamDraw(task, w);
    kzPopMatrix();
}

void SandglassPcGlassDisplay(Task* task) {
    SandglassWork* w = SandglassWorkOf(task);
    KZS_CHUNK_MODEL* bulb = DataChunkModelOnce(&g_bulb, "object_stg28_sandglass_bulb", kUser);
    if (!w || !w->matrix || !bulb || !kzPushMatrix()) return;
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->matrix);
    // The second pass runs after every object's first: the list the stand was drawn with is
    // long replaced, so the bulb binds the glass's list again.
    kzSetTextureList(static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_tex, "texlist_stg28_sandglass", kUser)));
    kzDrawModel(bulb);
    kzPopMatrix();
}

void SandDoorCreate(Task* task) {
    if (!task || !task->data1) return;
    TaskData1* d = task->data1;
    // Five kinds here: the fifth (a hole frame the other way round) slides as the third.
    s32 kind = std::abs((s32)(s16)d->ang[0]) % 5;
    const s32 fifth = kind;
    if (kind == 4) kind = 2;
    d->ang[0] = (KZS_ANGLE)kind;
    DoorCreateWith(task, kSandBuild);
    if (task->exec != DoorExec) return;
    if (DoorWork* w = DoorWorkOf(task)) {
        w->openFrames = 12;
        w->hallsSounds = 1;
        w->spare[0] = (u32)(fifth + 1); // the kind of five, for the displays
    }
    task->disp = SandDoorDisplay;
    task->disp2 = SandDoorDisplayGhost;
}

void SandDoorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const DoorWork* w = DoorWorkOf(task);
    if (!d || !w) return;
    const s32 kind = SandDoorKind(task), look = SandDoorLook(task);
    const f32 s = d->scale.x;
    DrawCtrlSet(0x2400);
    const s32 f = (kind / 2) * 4 + look;
    KZS_CHUNK_MODEL* frame =
        (kind == 0 || kind == 2 || kind == 4) ? DataChunkModelOnce(&g_frames[f], kFrameNames[f], kDoorUser) : nullptr;
    if (frame && DataTextureListSetOnce(&g_frameLists[f], kFrameListNames[f], kDoorUser) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, w->framePoint.x, w->framePoint.y, w->framePoint.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(d->ang[1] + (kind == 2 ? 0x8000 : 0)));
        DrawModelUniform(frame, s);
        kzPopMatrix();
    }
    KZS_CHUNK_MODEL* model = SandDoorSightCrosses(task) ? nullptr : SandDoorModel(task);
    if (model && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        DrawModelUniform(model, s);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void SandDoorDisplayGhost(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !DoorWorkOf(task) || !SandDoorSightCrosses(task)) return;
    KZS_CHUNK_MODEL* model = SandDoorModel(task);
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const u32 flags = DrawCtrlFlags, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    DrawCtrlFlags = flags | 0x800u;
    ConstMaterialColour.a = 1.0f;
    StripFlagOrMask = 0x800u;
    DrawModelUniformFaded(model, d->scale.x);
    DrawCtrlFlags = flags;
    StripFlagOrMask = orMask;
    ConstMaterialColour = colour;
    kzPopMatrix();
}
