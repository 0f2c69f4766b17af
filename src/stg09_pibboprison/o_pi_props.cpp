// Props of the prison compound (see o_pi_props.h).
#include "src/stg09_pibboprison/o_pi_props.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// A segment lying across (turned a quarter about y).
ColliShape CrossSegment(KZS_VECTOR centre, f32 r, f32 half) {
    ColliShape s = PrisonShape(COLLI_FORM_SEGMENT, centre, r, half, 0.0f);
    // A full turn is 65536 steps, so 0x4000 is 90 degrees.
    s.angle[1] = 0x4000;
    return s;
}
const ColliShape kRollShape = CrossSegment({0.0f, 0.0f, 0.0f}, 100.0f, 20.0f);
ColliShape FenceBox(f32 cy, f32 b, f32 c) {
    // The fixed 0.5 keeps a fence thin along its local x; only the height of the centre and the
    // other two extents differ between the short and the long one.
    return PrisonShape(COLLI_FORM_BOX, {0.0f, cy, 0.0f}, 0.5f, b, c);
}
ColliShape FenceBar(f32 cy, f32 r) {
    return CrossSegment({0.0f, cy, 0.0f}, r, 60.0f);
}
// The array sizes 1 and 3 are repeated as plain numbers in FenceShapes and in the two create
// routines. Change them together, or shapes are skipped or read past the end.
const ColliShape kFenceShort[1] = {FenceBox(7.5f, 7.5f, 30.0f)};
const ColliShape kFenceLong[3] = {FenceBox(20.0f, 20.0f, 60.0f), FenceBar(42.0f, 3.0f),
                                  FenceBar(50.0f, 6.0f)};

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_shortNames[4] = {TEX("zud64_ig002"), TEX("zud64_ig006"), TEX("zud64_ig016"), TEX("pr128_5")};
KZS_TEXTURE_NAME g_longNames[6] = {TEX("zud64_ig006"), TEX("zud64_ig007"), TEX("zud64_ig013"),
                                   TEX("zud64_ig015"), TEX("zud64_ig016"), TEX("pr128_7")};
KZS_TEXTURE_NAME g_rollNames[6] = {TEX("zud128_pl001"), TEX("zud64_ig014"), TEX("pr128_12"),
                                   TEX("pr128_15"),     TEX("pr128_2"),     TEX("pr64_7")};
KZS_TEXTURE_NAME g_panelNames[3] = {TEX("zud64_ig002"), TEX("pr128_26"), TEX("pr128_4")};
#undef TEX
// Hand-written counts again, each equal to the length of its name array.
KZS_TEXTURE_LIST g_shortTex = {g_shortNames, 4};
KZS_TEXTURE_LIST g_longTex = {g_longNames, 6};
KZS_TEXTURE_LIST g_rollTex = {g_rollNames, 6};
KZS_TEXTURE_LIST g_panelTex = {g_panelNames, 3};
DataExportCache g_shortModel, g_longModel, g_rollFrame, g_roller, g_panelModel, g_panelLand;

// The fence's matrix: its position and yaw (index 4: also rotations z and x).
void FencePlace(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The extra turns come after the yaw, z before x, so they act in the fence's already yawed
    // frame. Swapping them would change the pose of a fence that uses both.
    if (d->index == 4) {
        kzRotateZ(kzMatrixStack.current, d->ang[2]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
    }
}
} // namespace

const ColliShape* FenceShapes(s32 longFence, s32* count) {
    // The count pointer may be null. Any nonzero longFence selects the three long shapes, and the
    // returned array is constant data that callers must not free.
    if (count) *count = longFence ? 3 : 1;
    return longFence ? kFenceLong : kFenceShort;
}

void FenceSetup(Task* task, KZS_MESH_MODEL* model, KZS_TEXTURE_LIST* texList, const ColliShape* shapes,
                s32 shapeCount) {
    const TaskData1* d = task->data1;
    // Both slots hold borrowed pointers, to an exported model and a static list, which is why the
    // destructor only empties them.
    SlotSet(task->work64, model);
    SlotSet(task->work56, texList);
    task->exec = SetObjExecCullEnlist;
    // The choice is made once, at set-up: changing the action or index from 0 later does not
    // switch the display. A task without data gets the plain one.
    task->disp = d && (d->action || d->index) ? FenceWobbleDisplay : FenceDisplay;
    task->dest = FenceSlotsClear;
    // Null shapes or a count of 0 leave the fence without an attached collision shape.
    if (shapes && shapeCount > 0) ColliAttach(task, shapes, shapeCount, 4);
}

void FenceSCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    // A missing model does not stop the set-up: the fence still gets its routines and collision,
    // and the display draws nothing.
    FenceSetup(task, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_shortModel, "mesh_stg09_fence_short", "fence")),
               &g_shortTex, kFenceShort, 1);
}

void FenceLCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    FenceSetup(task, static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_longModel, "mesh_stg09_fence_long", "fence")),
               &g_longTex, kFenceLong, 3);
}

void FenceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* model = SlotAs<KZS_MESH_MODEL*>(task->work64);
    KZS_TEXTURE_LIST* list = SlotAs<KZS_TEXTURE_LIST*>(task->work56); // not drawn without it
    // The push stands last in the test, so no early return can leave a matrix on the stack.
    if (!d || !model || !list || !kzPushMatrix()) return;
    kzSetTextureList(list);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(model);
    kzPopMatrix();
}

void FenceWobbleDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* model = SlotAs<KZS_MESH_MODEL*>(task->work64);
    KZS_TEXTURE_LIST* list = SlotAs<KZS_TEXTURE_LIST*>(task->work56); // not drawn without it
    if (!d || !model || !list || !kzPushMatrix()) return;
    kzSetTextureList(list);
    FencePlace(d);
    // The task's timer is added to the global frame count as a phase, so fences with different
    // timers wobble out of step.
    const s32 clock = d->timer + GameFrameCount;
    if (d->action == 1) {
        // 768 steps a frame make a cycle of about 85 frames. At the sine's peak the width is 0.98
        // and the height 1.04; at its low they are 1.02 and 0.96.
        const f32 s = kzSin((KZS_ANGLE)(clock * 768));
        kzScale(1.0f - 0.02f * s, 1.0f + 0.04f * s, 1.0f);
    } else if (d->action == 2) {
        // Faster and stronger: 1024 steps a frame make a 64-frame cycle, with width and height
        // swinging between 0.95 and 1.05 in opposite directions.
        const f32 s = kzSin((KZS_ANGLE)(clock * 1024));
        kzScale(1.0f - 0.05f * s, 1.0f + 0.05f * s, 1.0f);
    }
    if (d->action == 3) DrawCtrlSet(0x2400);
    LateDrawModel(model);
    // Must mirror the set above in both condition and value, or the flags would stay on for
    // whatever is drawn next.
    if (d->action == 3) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void PanelCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    // The null and 0 pass no collision shapes; the panel brings a separate land object instead.
    ComObjDynColliSetup(task, &g_panelTex,
                        static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_panelModel, "mesh_stg09_panel", "panel")),
                        nullptr, 0,
                        static_cast<const KZS_OBJECT*>(DataExportOnce(&g_panelLand, "object_stg09_cl_panel", "panel")),
                        6);
}

void FenceSlotsClear(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
}

void SetObjExecCullEnlist(Task* task) {
    ObjCullEnlistExec(task);
}

void RollCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, RollExec, RollDisplay);
    ColliAttach(task, &kRollShape, 1, 4);
}

void RollExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    // Scale x is the turning speed in degrees per frame, converted to angle steps: 45 becomes
    // 8192, a full turn in eight frames. The timer wraps in 16 bits and the display reads it as
    // unsigned, so the spin has no jump.
    d->timer = (s16)(d->timer + SetParamInt(SetParamFloat(d->scale.x) * 65536.0f / 360.0f));
    ColliEnlist(task);
    // The object's yaw goes into the shape's third angle, while the quarter turn about y from
    // CrossSegment stays as it was. The shape count is checked first because shape 0 is written
    // directly.
    if (d->colli && d->colli->shapeCount) d->colli->shapes[0].angle[2] = d->ang[1];
    // Requested again on every frame that is not culled, with the task's data as the sound's
    // owner.
    SeKeepOwned(SE_PI_ROLL, d, &d->pos, 1, 0, 20);
}

void RollDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_rollTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    if (auto* frame = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_rollFrame, "mesh_stg09_roll_frame", "roller")))
        LateDrawModel(frame);
    // Added after the frame is drawn, so the frame stays still and only the roller spins, about
    // the z axis left by the two turns above.
    kzRotateZ(kzMatrixStack.current, (u16)d->timer);
    if (auto* roller = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_roller, "mesh_stg09_roll_roller", "roller")))
        LateDrawModel(roller);
    kzPopMatrix();
}

void SeEmitterCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    // The routines are set by hand, as the emitter has nothing to draw and no record to release.
    task->exec = SeEmitterExec;
    task->disp2 = NullRoutine;
    task->dest = NullRoutine;
}

void SeEmitterExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    // Only the lowest bit of rotation x counts: 4 plays emitter A and 5 plays emitter B.
    SeKeepOwned((d->ang[0] & 1) ? SE_PI_EMITTER_B : SE_PI_EMITTER_A, d, &d->pos, 1, 0, 10);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PrisonPropTextureLists[] = {&g_shortTex, &g_longTex, &g_rollTex, &g_panelTex, nullptr};
