// Stage 38's beam fences (see o_cc_beamfence.h).
#include "src/stg38_WendrelGrotha/o_cc_beamfence.h"

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/stage_frame.h"
#include "src/task.h"

namespace {
// The fences' model chains (a tree's root and its siblings) are the data module's.
const char* const kChainNames[2] = {"object_stg38_beamfence1", "object_stg38_beamfence2"};
// The displays ask for chains by position, 0 for fence 1 and 1 for fence 2, so the order of the
// names must stay.
DataExportTable<2> g_chains = {kChainNames, "stage 38 beam fence"};

// Everything in which the two fences differ. FenceCreate and SceneStart work from this record
// alone, and each exec routine reads its switch number from its own record.
struct FenceKind {
    const char* name;
    TaskRoutine exec;
    TaskRoutine disp;
    s32 switchNo;
    KZS_VECTOR centre;
    KZS_VECTOR camera;
    KZS_VECTOR lookAt;
};
const FenceKind kFence1 = {"BgBeamFence1OpenExec", BgBeamFence1OpenExec, BeamFence1Display, 1,
                           {0.0f, 310.0f, -255.0f}, {50.0f, 360.0f, -155.0f}, {0.0f, 310.0f, -255.0f}};
const FenceKind kFence2 = {"BgBeamFence2OpenExec", BgBeamFence2OpenExec, BeamFence2Display, 3,
                           {0.0f, 380.0f, -905.0f}, {0.0f, 400.0f, -705.0f}, {0.0f, 360.0f, -905.0f}};

// Fence 1's camera before its shot.
KZS_VECTOR g_keptPos = {};
// Written when fence 1's shot starts and read when it ends. One pair is enough because fence 2
// neither keeps nor restores a view.
KZS_VECTOR g_keptTarget = {};

ColliShape FenceShape(const KZS_VECTOR& centre) {
    return {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, centre, 25.0f, 25.0f, 2.5f, 0, {0, 0, 0}};
}

// Starts closed with the frame counter at zero. A failed task creation is passed on as null before
// its data is touched.
Task* FenceCreate(const FenceKind& k) {
    Task* t = StageTaskCreate(2, k.exec, k.name);
    if (!t) return nullptr;
    t->disp = k.disp;
    t->userWord = 0;
    t->data1->action = FENCE_CLOSED;
    const ColliShape shape = FenceShape(k.centre);
    ColliAttach(t, &shape, 1, 4);
    return t;
}

// Keeps the player's view first, because the camera set-up below replaces it. The shot goes one
// level above the current one, so with level 3 on top it uses level 4; at level 15 none is added.
// The level is read again for CameraSetAdjust since it may just have risen.
void SceneStart(const FenceKind& k, Task* task, bool takeControl) {
    task->userWord = 0;
    task->data1->action = FENCE_SCENE;
    if (takeControl) {
        PlayerPadOn[0] = 0;
        if (const CameraView* v = CameraViewPtr[0]) {
            g_keptPos = v->pos;
            g_keptTarget = v->target;
        }
    }
    const s32 top = CameraGetLevel(0);
    if (top < 15) CameraSetMode(0, top + 1, CAMERA_EASYSET);
    CameraSetAdjust(0, CameraGetLevel(0), 0);
    CameraWorkRec& cam = CameraEasySet[0];
    cam.resolve = 0;
    cam.pos = k.camera;
    cam.target = k.lookAt;
}

// Flickers by the parity of the frame count. A closed fence alternates between full and half tint;
// a fading one is drawn on odd frames only and skipped on even ones. From count 60 nothing is
// drawn, although the shot runs on to 120.
void FenceDisplay(Task* task, const KZS_OBJECT* model, const KZS_VECTOR* offset) {
    const TaskData1* d = task->data1;
    const bool odd = (GameFrameCount & 1) != 0;
    u32 tint;
    if (d->action == FENCE_CLOSED) {
        tint = odd ? 0xFFFFFFFFu : 0x80808080u;
    } else if (d->action == FENCE_SCENE && task->userWord < FENCE_FADE_FRAMES && odd) {
        // Copies one brightness byte into all four tint bytes. At count 15 this gives 0.75 x 255 =
        // 191, or 0xBF, hence 0xBFBFBFBF.
        const u32 b = (u32)((1.0f - (f32)task->userWord / (f32)FENCE_FADE_FRAMES) * 255.0f);
        tint = b * 0x01010101u;
    } else {
        return;
    }
    if (!model || !kzPushMatrix()) return;
    if (offset) kzTranslate(kzMatrixStack.current, offset->x, offset->y, offset->z);
    BeamFenceModelDraw(model, tint);
    kzPopMatrix();
}
} // namespace

Task* BeamFence1Create() {
    return FenceCreate(kFence1);
}

Task* BeamFence2Create() {
    return FenceCreate(kFence2);
}

// The box is enlisted only while closed, so blocking ends with the call after the one that sees
// the switch. The kept view is written back one call before the camera level is released.
void BgBeamFence1OpenExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case FENCE_CLOSED:
        ColliEnlist(task);
        if (SwitchFlags[kFence1.switchNo] & SWITCH_ON) SceneStart(kFence1, task, true);
        break;
    case FENCE_SCENE:
        if (++task->userWord >= FENCE_SCENE_FRAMES) {
            CameraEasySet[0].pos = g_keptPos;
            CameraEasySet[0].target = g_keptTarget;
            PlayerPadOn[0] = 1;
            d->action = FENCE1_RELEASE;
        }
        break;
    case FENCE1_RELEASE:
        CameraReleaseLevel(0, CameraGetLevel(0));
        d->action = FENCE1_OPEN;
        break;
    default:
        break;
    }
}

// Value 2 means open here but release for fence 1, so the two routines must not share state
// handling. Open falls to the default case and stays there.
void BgBeamFence2OpenExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case FENCE_CLOSED:
        ColliEnlist(task);
        if (SwitchFlags[kFence2.switchNo] & SWITCH_ON) SceneStart(kFence2, task, false);
        break;
    case FENCE_SCENE:
        if (++task->userWord >= FENCE_SCENE_FRAMES) {
            PlayerPadOn[0] = 1;
            CameraReleaseLevel(0, CameraGetLevel(0));
            d->action = FENCE2_OPEN;
        }
        break;
    default:
        break;
    }
}

// The area test is skipped once the scene starts, so the fade never depends on the mask.
void BeamFence1Display(Task* task) {
    // Shown while closed only in the areas that see it; it blocks everywhere.
    if (task->data1->action == FENCE_CLOSED && !(LandAreaMask[0] & 0x200002)) return;
    FenceDisplay(task, g_chains.Object(0), nullptr);
}

void BeamFence2Display(Task* task) {
    // This is the difference between the two box centres: 380 - 310 = 70 and -905 + 255 = -650.
    static const KZS_VECTOR kOffset = {0.0f, 70.0f, -650.0f};
    FenceDisplay(task, g_chains.Object(1), &kOffset);
}

// DataChainNode checks each node before it is read and ends the loop when it refuses one. A node
// without a model, or whose matrix push fails, is passed over and its siblings are still drawn;
// the pop is reached only after a successful push.
void BeamFenceModelDraw(const KZS_OBJECT* chain, u32 tint) {
    u32 step = 0;
    for (const KZS_OBJECT *n = chain, *holder = nullptr; DataChainNode(holder, n, step, "stage 38 beam fence");
         holder = n, n = n->sibling, step++) {
        auto* model = static_cast<KZS_CHUNK_MODEL*>(n->model);
        if (!model || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, n->pos[0], n->pos[1], n->pos[2]);
        if (n->ang[2]) kzRotateZ(kzMatrixStack.current, n->ang[2]);
        if (n->ang[1]) kzRotateY(kzMatrixStack.current, n->ang[1]);
        if (n->ang[0]) kzRotateX(kzMatrixStack.current, n->ang[0]);
        ModelDrawTinted(tint, model);
        kzPopMatrix();
    }
}
