// The shutter (see o_ee_shutter.h).
#include "src/stg24_Quessar/o_ee_shutter.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/menu/frontend.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg27_Nimbrel/o_nb_common.h"
#include "src/task.h"

namespace {
// The leaves, housing, lamps, bolt, see-through leaves, the far closed model and their two texture
// lists come from the data module (a missing one is not drawn); the nodes' own positions are kept
// here.
enum : s32 {
    // These are indexes into kModelNames, so the order of both lists must match.
    M_LEFT,
    M_RIGHT,
    M_HOUSING,
    M_LAMP_A,
    M_LAMP_B,
    M_LAMP_C,
    M_BOLT,
    M_SEE_LEFT,
    M_SEE_RIGHT,
    M_CLOSED,
    M_TEX,
    M_TEX_FAR,
    M_COUNT
};
const char* const kModelNames[M_COUNT] = {
    "mesh_stg24_shutter_left",   "mesh_stg24_shutter_right",    "mesh_stg24_shutter_housing",
    "mesh_stg24_shutter_lamp_a", "mesh_stg24_shutter_lamp_b",   "mesh_stg24_shutter_lamp_c",
    "mesh_stg24_shutter_bolt",   "mesh_stg24_shutter_see_left", "mesh_stg24_shutter_see_right",
    "mesh_stg24_shutter_closed", "texlist_stg24_shutter",       "texlist_stg24_shutter_far"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 shutter"};
const KZS_VECTOR kLeftNode = {-50.0f, 0.0f, 0.0f}, kRightNode = {20.0f, 0.0f, 0.0f};
const KZS_VECTOR kHousingNode = {60.0f, 40.0f, 5.0f}, kLampANode = {60.0f, 50.0f, 8.0f};
const KZS_VECTOR kLampBNode = {60.0f, 45.0f, 8.0f}, kLampCNode = {60.0f, 40.0f, 8.0f};
const KZS_VECTOR kBoltNode = {20.0f, 60.0f, 0.0f};

// The x centres are those of the closed leaves; EeShutterStep moves the attached shapes as the
// leaves slide.
const ColliShape kBoxes[2] = {
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {20.0f, 30.0f, 0.0f}, 60.0f, 30.0f, 18.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {-55.0f, 30.0f, 0.0f}, 25.0f, 30.0f, 18.0f, 0, {0, 0, 0}}};

// Three damped springs that pull their offsets back to 0 and make the parts rattle at the end of a
// slide. The offset moves first, then the speed is damped and pulled: bolt 0 starting at speed 1
// goes to offset 1 and speed 0.783, then to offset 1.783.
void Bolts(EeShutterWork* w, bool fromAbove) {
    const f32 stiff[3] = {0.2f, 0.22f, 0.24f};
    for (s32 k = 0; k < 3; k++) {
        w->bolt[k] += w->boltSpeed[k];
        w->boltSpeed[k] = w->boltSpeed[k] * 0.983f - w->bolt[k] * stiff[k];
        // An offset may lie on one side of 0 only: positive when open, negative when fromAbove is
        // set. Crossing 0 puts it back there and turns the speed round at 0.6 of its size.
        if (!fromAbove && w->bolt[k] < 0.0f) {
            w->bolt[k] = 0.0f;
            w->boltSpeed[k] = std::fabs(w->boltSpeed[k]) * 0.6f;
        } else if (fromAbove && w->bolt[k] > 0.0f) {
            w->bolt[k] = 0.0f;
            w->boltSpeed[k] = -std::fabs(w->boltSpeed[k]) * 0.6f;
        }
    }
}

void DropBlocker(Task* task) {
    if (task->child) task->child->exec = TaskRelease;
}

// Draws one part at its node plus an offset in the shutter's own frame, so the shutter's matrix
// must be current. The colour counts only when tinted is set.
void Part(s32 look, const KZS_VECTOR& node, f32 dx, f32 dy, bool tinted, u32 colour) {
    auto* model = g_models.As<KZS_MESH_MODEL>(look);
    if (!model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node.x + dx, node.y + dy, node.z);
    if (tinted)
        LateDrawModelParam(model, colour);
    else
        LateDrawModel(model);
    kzPopMatrix();
}

void FogSwitch(u8 on) {
    KzFogEnable = on;
    kzUpdateFog();
}

// The lamps' pass: fog off and, for glowing lamps, additive blending (source alpha onto one);
// closing it gives the fog back as the opening found it (a pass drawn without fog stays so) and
// puts back the usual alpha blending.
u8 g_lampFog = 1;
void LampPass(const EeShutterStyle* style, bool open) {
    // Each opening needs its closing before the next one: a second opening would store the fog as
    // already off, and it would stay off.
    if (open) g_lampFog = KzFogEnable;
    FogSwitch(open ? 0 : g_lampFog);
    if (!style->glowLamps) return;
    kzSetBlend(8, 0);
    kzSetBlend(open ? 10 : 6, 1);
}
} // namespace

const EeShutterStyle EeShutterStyle24 = {0, 0x7, 0, 0};
const EeShutterStyle EeShutterStyle27 = {1, 0x6, 1, 1};

EeShutterWork* EeShutterWorkOf(const Task* task) {
    return task ? reinterpret_cast<EeShutterWork*>(task->work64) : nullptr;
}

void EeShutterCreate(Task* task) {
    EeShutterSetup(task, EeShutterExec, EeShutterDraw);
}

void EeShutterSetup(Task* task, TaskRoutine exec, TaskRoutine draw) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    // The cleared block is the closed pose, with slides and spring offsets at 0. If it can't be
    // had, the task is left without routines, so none of them runs without a block.
    auto* w = static_cast<EeShutterWork*>(MemCallocG(1, sizeof(EeShutterWork), "o_ee_shutter", 231));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->disp = draw;
    task->exec = exec;
    task->dest = EeShutterFree;
    ColliAttach(task, kBoxes, 2, 4);
    d->action = SHUTTER_CLOSED;
}

void EeShutterExec(Task* task) {
    EeShutterStep(task, &EeShutterStyle24);
}

// Runs one frame in three parts: the open condition changes the action, the action moves the lamps
// and slides, and the collision boxes follow the slide. A change made in the first part takes
// effect in the same frame.
void EeShutterStep(Task* task, const EeShutterStyle* style) {
    TaskData1* d = task->data1;
    EeShutterWork* w = EeShutterWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    const s32 mode = d->ang[2] & 3;
    //! mode 0 never opens on the engine stage, whatever the switch of its number does
    const bool open = (mode != 0 || style->switchMode) && ShutterOpenCondition(task);
    if (!open) {
        // Mode 3 closes step by step and only from fully open: an opening under way runs to its
        // end first. The other modes jump straight to closed, and the closed case below resets the
        // slides.
        if (mode == 3) {
            if (d->action == SHUTTER_OPEN) d->action = SHUTTER_CLOSING;
        } else {
            d->action = SHUTTER_CLOSED;
        }
    } else if (d->action == SHUTTER_CLOSED) {
        d->action = SHUTTER_UNLOCKING;
        SeStart(0x6, nullptr, 0, 0);
    }
    switch (d->action) {
    case SHUTTER_CLOSED:
        w->lampA = 1.0f, w->lampB = 0.0f, w->slide = 0.0f, w->lampSlide = 0.0f;
        // The child is a box that blocks the doorway. It is made once, stays while the shutter
        // unlocks and is dropped when the leaves begin to slide.
        if (!task->child) {
            const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
            const KZS_VECTOR size = {200.0f, 120.0f, 1.0f};
            ComObjBoxColliChildCreate(task, ang, &size);
        }
        break;
    case SHUTTER_UNLOCKING:
        w->lampA = 1.0f, w->lampB = 1.0f;
        // Counted from 0, this state lasts 16 frames.
        d->timer++;
        if (d->timer > 15) {
            d->action = SHUTTER_LAMPS;
            d->timer = 0;
        }
        break;
    case SHUTTER_LAMPS:
        w->lampA = 0.0f, w->lampB = 1.0f;
        // Takes about 20 frames; the housing and two of the lamps move aside before the leaves do.
        w->lampSlide += 0.05f;
        if (w->lampSlide > 1.0f) {
            w->lampSlide = 1.0f;
            d->action = SHUTTER_SLIDING;
        }
        break;
    case SHUTTER_SLIDING:
        w->lampA = 0.0f, w->lampB = 1.0f;
        // Full travel takes 67 frames, as 66 steps reach only 0.99. The value is then held at 1,
        // which the draw and the boxes take as the end of the path.
        w->slide += 0.015f;
        if (w->slide > 1.0f) {
            w->slide = 1.0f;
            d->action = SHUTTER_OPEN;
            SeStart(style->openSe, nullptr, 0, 0);
            // Kicks the springs to the positive side, the one that Bolts allows in the open state.
            w->boltSpeed[0] = 1.0f, w->boltSpeed[1] = 1.5f, w->boltSpeed[2] = 2.0f;
        }
        DropBlocker(task);
        break;
    case SHUTTER_OPEN:
        w->lampA = 0.0f, w->lampB = 1.0f;
        Bolts(w, false);
        DropBlocker(task);
        break;
    case SHUTTER_CLOSING:
        w->lampA = 1.0f, w->lampB = 1.0f;
        // The reverse order of opening: the housing returns first. Once lampSlide is 0, each frame
        // takes it below 0 and sets it back, which lets the leaves go on sliding.
        w->lampSlide -= 0.05f;
        if (w->lampSlide <= 0.0f) {
            w->lampSlide = 0.0f;
            w->slide -= 0.015f;
            if (w->slide < 0.0f) {
                w->slide = 0.0f;
                d->action = SHUTTER_LOCKING;
                d->timer = 0;
                // Negative kicks for the locking state, whose Bolts call allows offsets below 0
                // only.
                w->boltSpeed[0] = -1.0f, w->boltSpeed[1] = -1.5f, w->boltSpeed[2] = -2.0f;
            }
        }
        break;
    // SHUTTER_LOCKING: the parts rattle for 21 frames. The blocking box returns on a later step,
    // when the closed case runs.
    default:
        w->lampA = 1.0f, w->lampB = 0.0f;
        Bolts(w, true);
        d->timer++;
        if (d->timer > 20) {
            d->action = SHUTTER_CLOSED;
            d->timer = 0;
        }
        break;
    }
    if (d->colli && d->colli->shapes) {
        // The same 95 and 30.5 as in the draw, so the boxes follow the leaves: x goes from 20 to
        // 115 and from -55 to -85.5. The springs' rattle is left out.
        d->colli->shapes[0].centre.x = 20.0f + 95.0f * w->slide;
        d->colli->shapes[1].centre.x = -55.0f - 30.5f * w->slide;
        // The radius depends on the centres, so it is worked out after they move and before the
        // shapes are enlisted.
        ColliCalcRadius(task);
        ColliEnlist(task);
    }
}

void EeShutterDraw(Task* task) {
    EeShutterDrawStyled(task, &EeShutterStyle24);
}

void EeShutterDrawStyled(Task* task, const EeShutterStyle* style) {
    const TaskData1* d = task->data1;
    const EeShutterWork* w = EeShutterWorkOf(task);
    if (!w) return;
    // The view depths of the shutter and of the screen's player (the dark base: the camera's
    // target), taken under the view before the shutter's own matrix is pushed. The player behind
    // the shutter, farther from the camera, sees through it.
    bool behind = false;
    // An index other than 0 or 1 would read outside the per-screen tables, so it falls back to
    // screen 0.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const KZS_VECTOR* behindPoint = nullptr;
    if (style->byTarget) {
        if (const CameraView* v = CameraViewPtr[screen]) behindPoint = &v->target;
    } else if (const TaskData1* p = PlayerData1Tbl[screen]) {
        behindPoint = &p->pos;
    }
    f32 depth = 0.0f;
    const bool seen = ViewDepthGet(&d->pos, 0.0f, &depth) != 0;
    if (behindPoint) {
        f32 dp = 0.0f;
        // Both depths must be available; otherwise the shutter is drawn solid.
        if (ViewDepthGet(behindPoint, 0.0f, &dp) && seen) behind = dp > depth;
    }
    const bool deep = seen && depth > 100.0f;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    // Each way draws only with its own list (the near parts the shutter's, the far face its own).
    const bool listed = g_models.SetList(M_TEX);
    const s32 mode = d->ang[2] & 3;
    // Offsets of the left leaf, the right leaf and the bolt's height. Fully open and at rest they
    // are -30.5, 95 and 55. A positive spring value pulls each part back towards closed: bolt[0] =
    // 2 gives L = -28.5.
    const f32 L = w->bolt[0] - 30.5f * w->slide, R = 95.0f * w->slide - w->bolt[1], B = 55.0f * w->slide - w->bolt[2];
    // The blink is scaled by the lamp's level, so level 0 leaves a steady dark grey.
    const u32 cA = ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 38, 6) * w->lampA);
    const u32 cB = ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(10, 14, 3) * w->lampB);
    const u32 cC = d->action == SHUTTER_CLOSED ? ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(15, 30, 5))
                                               : 0xFFFFFFFFu;
    KZS_VECTOR axis;
    const KZS_VECTOR z = {0.0f, 0.0f, 1.0f};
    // Transforms z as a direction, without the translation. The sign of the result tells which
    // face is turned to the view, and the far model serves one side only.
    kzCalcPoint(m, &axis, &z, 1);
    // The see-through view consists of the two leaves alone, at alpha 0x70, a little under half.
    if (behind && (style->byTarget || DemoKind == 0) && mode == 3) {
        if (listed) {
            Part(M_SEE_LEFT, kLeftNode, L, 0.0f, true, 0x70FFFFFFu);
            Part(M_SEE_RIGHT, kRightNode, R, 0.0f, true, 0x70FFFFFFu);
        }
    } else if (d->action == SHUTTER_CLOSED && deep && axis.z < 0.0f) {
        if (!g_models.SetList(M_TEX_FAR)) {
            // The shutter's matrix is already pushed, so this early way out must pop it too.
            kzPopMatrix();
            return;
        }
        if (auto* closed = g_models.As<KZS_MESH_MODEL>(M_CLOSED)) LateDrawModel(closed);
        LampPass(style, true);
        if (mode != 3) Part(M_LAMP_A, kLampANode, R + 20.0f * w->lampSlide, 0.0f, true, cA);
        Part(M_LAMP_C, kLampCNode, R, 0.0f, true, cC);
        LampPass(style, false);
    } else if (listed) {
        Part(M_LEFT, kLeftNode, L, 0.0f, false, 0);
        Part(M_HOUSING, kHousingNode, R + 20.0f * w->lampSlide, 0.0f, false, 0);
        LampPass(style, true);
        if (mode != 3) Part(M_LAMP_A, kLampANode, R + 20.0f * w->lampSlide, 0.0f, true, cA);
        Part(M_LAMP_B, kLampBNode, R + 20.0f * w->lampSlide, 0.0f, true, cB);
        Part(M_LAMP_C, kLampCNode, R, 0.0f, true, cC);
        LampPass(style, false);
        Part(M_RIGHT, kRightNode, R, 0.0f, false, 0);
        Part(M_BOLT, kBoltNode, 0.0f, B, false, 0); // raised above its own node, not slid
    }
    kzPopMatrix();
}

void EeShutterFree(Task* task) {
    if (task->work64) MemFreeG(task->work64, "o_ee_shutter", 255);
    // With the pointer cleared, EeShutterWorkOf returns null and the step and the draw leave
    // early.
    task->work64 = nullptr;
}

