// The blast shutters (see o_wb_shutter.h).
#include "src/stg12_kelvash/o_wb_shutter.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stg27_Nimbrel/camend.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Runs the wide and narrow shutters, which burst once no dynamite of their group is left. Both
// sizes share one creation and one exec, and the display function stored in the task tells them
// apart. A burst throws the pieces and sets the action to SHUTTER_BROKEN; after that the exec only
// counts frames until it retires the task.
KZS_TEXTURE_NAME g_texNames[2] = {{"zud128_wb002", 0, nullptr}, {"zud64_wb002", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 2};
// The wide and narrow shutters and the burst's piece tree (stage data).
enum : s32 { M_WIDE, M_NARROW, M_PIECES, M_COUNT };
const char* const kModelNames[M_COUNT] = {"mesh_stg12_shutter_wide", "mesh_stg12_shutter_narrow",
                                          "object_stg12_shutter_pieces"};
DataExportTable<M_COUNT> g_models = {kModelNames, "blast shutter"};
#define BOX(w) {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {0.0f, 30.0f, 0.0f}, w, 30.0f, 1.0f, 0, {0, 0, 0}}
const ColliShape kWide[1] = {BOX(50.0f)};
const ColliShape kNarrow[1] = {BOX(30.0f)};
#undef BOX

// A shutter without a set record uses the fixed limit instead of its own clip value.
bool Culled(Task* task) {
    return SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : 168100.0f) != 0;
}

// The display pointer is the only mark of the size, so giving the task another display function
// would also change its scoring and model.
bool IsWide(const Task* task) {
    return task->disp == BlastShutterDisplay;
}

void CommonCreate(Task* task, bool wide) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || Culled(task)) return;
    task->exec = wide ? BlastShutterExec : BlastShutterSmallExec;
    task->disp = wide ? BlastShutterDisplay : BlastShutterSmallDisplay;
    task->dest = CamEnd;
    ColliAttach(task, wide ? kWide : kNarrow, 1, 4);
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const KZS_VECTOR size = {wide ? 110.0f : 70.0f, 60.0f, 1.0f};
    ComObjBoxColliChildCreate(task, ang, &size);
    // A shutter saved as broken skips the burst and its points; the exec just counts it down and
    // retires it.
    if (SetObjectUserByte(task) != 0) d->action = SHUTTER_BROKEN;
}

void CommonExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Culled(task)) return;
    const bool wide = IsWide(task);
    // A broken shutter returns before both enlist calls, so it no longer joins the collision pass.
    if (d->action == SHUTTER_BROKEN) {
        d->index |= 0x80;
        if (d->byte3 >= SHUTTER_GONE_AFTER) {
            SetObjectRetireOrRelease(task);
            return;
        }
        d->byte3++;
        return;
    }
    // The wide shutter enlists before the dynamite test, so it still does so in the frame it
    // bursts; the narrow one enlists only if it stays whole.
    if (wide) ColliEnlist(task);
    // Only the low byte of the x angle names the group: 0x0105 means group 5. Group 0 never bursts
    // here.
    const u32 group = (u32)(d->ang[0] & 0xFF);
    if (group != 0 && DynamiteCountGroup(group) == 0) {
        const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        const KZS_VECTOR start = {0.0f, 0.7f, 0.0f};
        CrashPart parts[5];
        const s32 n = CrashPartsFromTree(g_models.Object(M_PIECES), &g_tex, parts, 5);
        CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 1.2f, 0.7f, &start, floor, 0x2040);
        if (wide) ScoreAdd(SHUTTER_POINTS);
        d->action = SHUTTER_BROKEN;
        return;
    }
    if (!wide) ColliEnlist(task);
}
} // namespace

void BlastShutterCreate(Task* task) {
    CommonCreate(task, true);
}

void BlastShutterSmallCreate(Task* task) {
    CommonCreate(task, false);
}

void BlastShutterExec(Task* task) {
    CommonExec(task);
}

void BlastShutterSmallExec(Task* task) {
    CommonExec(task);
}

// Returns null for a null task or one whose display function belongs to neither size.
KZS_MESH_MODEL* BlastShutterModel(const Task* task) {
    if (!task) return nullptr;
    if (task->disp == BlastShutterDisplay) return g_models.Mesh(M_WIDE);
    if (task->disp == BlastShutterSmallDisplay) return g_models.Mesh(M_NARROW);
    return nullptr;
}

void BlastShutterDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(BlastShutterModel(task));
    kzPopMatrix();
}

void BlastShutterSmallDisplay(Task* task) {
    // Sharing the body works because the model is chosen from the task's stored display pointer,
    // not from the function that is running.
    BlastShutterDisplay(task);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbShutterTextureLists[] = {&g_tex, nullptr};
