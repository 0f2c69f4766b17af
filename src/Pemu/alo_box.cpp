// The neutral garden's surprise box: touched by a creature's show-off it waits a little, opens its
// lid and, half the time, a spring figure jumps out and startles the creatures near it; after a
// while the lid closes again over the figure.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/sound.h"
#include "src/task.h"

Task* AlBoxTask = nullptr;

namespace {
enum : u8 { BOX_CLOSED = 0, BOX_WAIT = 1, BOX_OPENING = 2, BOX_OPEN = 3, BOX_CLOSING = 4 };
enum : s32 {
    BOX_TOY_KIND = 8,
    BOX_SOUND_OPEN = 4138,
    BOX_OPEN_FRAMES = 60,
};
//! The startle field's radius is a value of the entrance's parameter table, which holds no
//! other box value; it reaches the creatures round the box.
constexpr f32 kStartleRadius = 40.0f;

// The box's record: its common record and the lid and spring (the 56-byte slot holds the garden
// registry's entry).
struct BoxWork {
    TaskData1 common;
    f32 lid;    // the lid motion's frame
    f32 height; // the spring figure's height (0: no figure)
    f32 speed;  // of the spring
    s32 spin[2];
};

const ColliShape kBoxShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 2.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

enum Name : s32 { N_BOX, N_LID, N_LID_MOTION, N_FIGURE, N_COUNT };
const char* const kNames[N_COUNT] = {"object_al_box", "object_al_box_lid", "motion_al_box_lid", "object_al_box_figure"};
DataExportCache g_cache[N_COUNT] = {};
void* Ex(s32 n) {
    return DataExportOnce(&g_cache[n], kNames[n], "garden surprise box");
}

void BoxExec(Task* task);

BoxWork* WorkOf(Task* task) {
    return task && task->data1 && task->exec == BoxExec ? reinterpret_cast<BoxWork*>(task->data1) : nullptr;
}

// The lid motion's last frame (without the motion the lid opens to frame 1).
f32 LidLast() {
    const auto* m = static_cast<const KZS_MOTION*>(Ex(N_LID_MOTION));
    return m && m->frameCount > 1 ? static_cast<f32>(m->frameCount - 1) : 1.0f;
}

void State(TaskData1* d, u8 state) {
    d->action = state;
    d->index = 0;
    d->timer = 0;
}

void Reset(BoxWork* w) {
    w->lid = w->height = w->speed = 0.0f;
    w->spin[0] = w->spin[1] = 0;
}

void Spring(TaskData1* d, BoxWork* w) {
    if (!(w->height > 0.0f)) return;
    if (d->action == BOX_OPENING || d->action == BOX_OPEN) {
        w->spin[0] += 4096;
        w->spin[1] += 4864;
        w->speed = ((5.0f - w->height) * 0.15f + w->speed) * 0.96f;
        w->height += w->speed;
    } else if (d->action == BOX_CLOSING && w->lid < 10.0f) {
        w->speed = 0.0f;
        w->height *= 0.8f;
    }
}

void BoxExec(Task* task) {
    TaskData1* d = task->data1;
    BoxWork* w = WorkOf(task);
    if (!d || !w) return;
    switch (d->action) {
    case BOX_CLOSED:
        if (ColliFirstHitOnShapeByTag(task, 0, AL_FIELD_SHOW_OFF)) {
            if (PemuRand() < 0.5f) {
                w->height = 0.01f;
                w->speed = 0.0f;
                w->lid = 0.0f;
            } else {
                w->height = 0.0f;
            }
            State(d, BOX_WAIT);
            d->timer = static_cast<s16>(30 + static_cast<s32>(PemuRand() * 120.0f));
        }
        break;
    case BOX_WAIT:
        if (--d->timer <= 0) {
            PemuSound(task, BOX_SOUND_OPEN);
            State(d, BOX_OPENING);
        }
        break;
    case BOX_OPENING: {
        const f32 before = w->lid;
        w->lid += 0.3f;
        if (before <= 1.0f && w->lid > 1.0f && w->height > 0.0f)
            AlFieldCreate(AL_FIELD_STARTLE, &d->pos, kStartleRadius, 2);
        const f32 last = LidLast();
        if (w->lid > last) {
            w->lid = last;
            State(d, BOX_OPEN);
        }
        break;
    }
    case BOX_OPEN:
        if (++d->timer > BOX_OPEN_FRAMES) State(d, BOX_CLOSING);
        break;
    case BOX_CLOSING:
        w->lid -= 0.1f;
        if (w->lid < 0.0f) {
            Reset(w);
            State(d, BOX_CLOSED);
        }
        break;
    default:
        GameLogWarn("ALO_BoxExecutor: state %d unknown, the box closes", d->action);
        Reset(w);
        State(d, BOX_CLOSED);
        break;
    }
    Spring(d, w);
    ColliEnlist(task);
}

void BoxDestruct(Task* task) {
    ALW_Remove(task);
    if (task == AlBoxTask) AlBoxTask = nullptr;
}
} // namespace

void AlBoxDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const BoxWork* w = WorkOf(task);
    auto* box = static_cast<KZS_OBJECT*>(Ex(N_BOX));
    if (!d || !w || !box || !AlObjVisible(task, 4.0f, 4.0f, 2.0f) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    AlChunkObjectDrawTop(box);
    if (auto* lid = static_cast<KZS_OBJECT*>(Ex(N_LID))) {
        const auto* motion = static_cast<const KZS_MOTION*>(Ex(N_LID_MOTION));
        if (w->lid < 0.01f || !motion)
            AlChunkObjectDrawTop(lid);
        else
            AlObjectMotionDraw(lid, motion, w->lid);
    }
    if (w->height > 0.01f) {
        if (auto* figure = static_cast<KZS_OBJECT*>(Ex(N_FIGURE))) {
            kzTranslate(kzMatrixStack.current, 0.0f, w->height, 0.0f);
            kzRotateXOpt(static_cast<s32>(30.0f * 182.04445f * kzSin(w->spin[0])), nullptr);
            kzRotateZOpt(static_cast<s32>(30.0f * 182.04445f * kzSin(w->spin[1])), nullptr);
            kzRotateYOpt(0x8000, nullptr);
            const f32 s = w->height < 1.0f ? w->height * 0.5f + 0.5f : 1.0f;
            kzScale(s, s, s);
            AlChunkObjectDrawTop(figure);
        }
    }
    kzPopMatrix();
}

Task* BoxCreate(const KZS_VECTOR* position) {
    if (!position) return nullptr;
    BoxWork* w;
    Task* t = AlTaskWithRecord(4, BoxExec, "ALO_BoxExecutor", &w, __FILE__, __LINE__);
    if (!t) return nullptr;
    if (!ColliAttach(t, &kBoxShape, 1, 4)) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = *position;
    t->disp = AlBoxDisplay;
    t->dest = BoxDestruct;
    ALW_Register(ALW_CAT_TOY, t, BOX_TOY_KIND, nullptr);
    AlBoxTask = t;
    return t;
}
