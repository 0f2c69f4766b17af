// SPINNER, SHAFT and FAN (see o_dc_spinner.h).
#include "src/stg25_Yorrik/o_dc_spinner.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace stg25 {
namespace {
// The spinner and the shaft are the data module's trees turned by their motions; the fan is its
// model; each has its texture list; stage 26 draws its own.
struct Look {
    DataExportCache tree, motion, list;
    const char* treeName;
    const char* motionName;
    const char* listName;
    const char* user;
};
Look g_spinner[2] = {{{}, {}, {}, "object_stg25_spinner", "motion_stg25_spinner", "texlist_stg25_spinner", "SPINNER"},
                     {{}, {}, {}, "object_stg26_spinner", "motion_stg26_spinner", "texlist_stg26_spinner", "SPINNER"}};
Look g_shaft[2] = {{{}, {}, {}, "object_stg25_shaft", "motion_stg25_shaft", "texlist_stg25_shaft", "SHAFT"},
                   {{}, {}, {}, "object_stg26_shaft", "motion_stg26_shaft", "texlist_stg26_shaft", "SHAFT"}};
Look g_fan[2] = {{{}, {}, {}, "object_stg25_fan", nullptr, "texlist_stg25_fan", "FAN"},
                 {{}, {}, {}, "object_stg26_fan", nullptr, "texlist_stg26_fan", "FAN"}};

void Step(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    f32& frame = d->scale.z;
    // A step that is not a number counts as 0; a backward step wraps below 0 as a forward one
    // wraps at the motion's end, so the frame stays one of the motion's.
    frame += SetParamFloat(d->scale.y) + 1.0f;
    if (frame >= (f32)SPINNER_FRAMES) {
        frame -= (f32)SPINNER_FRAMES;
        if (frame >= (f32)SPINNER_FRAMES) frame = 0.0f;
    } else if (frame < 0.0f) {
        frame += (f32)SPINNER_FRAMES;
        if (frame < 0.0f) frame = 0.0f;
    }
}

// The look at the object, scaled by its size: a tree at its motion frame, or (no motion) the
// root model turned about Z by spinZ.
void Draw(Task* task, Look& look, KZS_ANGLE spinZ) {
    const TaskData1* d = task->data1;
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&look.tree, look.treeName, look.user));
    const auto* motion =
        look.motionName ? static_cast<const KZS_MOTION*>(DataExportOnce(&look.motion, look.motionName, look.user)) : nullptr;
    if (!tree || (look.motionName && !motion) || !DataTextureListSetOnce(&look.list, look.listName, look.user) ||
        !kzPushMatrix())
        return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const f32 s = d->scale.x + 1.0f;
    if (motion) {
        kzScale(s, s, s);
        MotionStateCurrent = &MotionStateA;
        kzNodeDrawRoutine = kzNodeDrawModel;
        kzSetMotion(motion, d->scale.z);
        kzDrawMotionTree(tree);
    } else if (tree->model) {
        if (spinZ) kzRotateZ(kzMatrixStack.current, spinZ);
        if (Stage25LookSet()) {
            // The dark building's fan: the matrix scaled, the model's culling radius left as it is.
            kzScale(s, s, s);
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(tree->model));
        } else {
            DrawModelUniform(static_cast<KZS_CHUNK_MODEL*>(tree->model), s);
        }
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Start(Task* task, TaskRoutine exec, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    // The size as a SET number: one that is no number or infinite is the plain size 1.
    SetParamScaleRead(task->data1, SET_X);
    task->exec = exec;
    task->disp = disp;
}
} // namespace

void SpinnerCreate(Task* task) {
    Start(task, SpinnerExec, SpinnerDisplay);
    if (task->exec == SpinnerExec) task->data1->scale.z = 0.0f;
}

void SpinnerExec(Task* task) {
    Step(task);
}

void SpinnerDisplay(Task* task) {
    Draw(task, g_spinner[Stage25LookSet()], 0);
}

void ShaftCreate(Task* task) {
    Start(task, ShaftExec, ShaftDisplay);
    if (task->exec == ShaftExec) task->data1->scale.z = 0.0f;
}

void ShaftExec(Task* task) {
    Step(task);
}

void ShaftDisplay(Task* task) {
    Draw(task, g_shaft[Stage25LookSet()], 0);
}

void FanCreate(Task* task) {
    Start(task, FanExec, FanDisplay);
    // A random start over the whole turn (0 to 65533).
    if (task->exec == FanExec) task->spare = (u32)(s32)((f32)GameRandom() / 32768.0f * 65535.0f);
}

void FanExec(Task* task) {
    if (ComObjCull(task)) return;
    task->spare = (u32)(s32)((s32)task->spare + task->data1->ang[2]);
}

void FanDisplay(Task* task) {
    Draw(task, g_fan[Stage25LookSet()], (KZS_ANGLE)(s32)task->spare);
}
} // namespace stg25
