// The fire statue of stage 6 (see o_firjiz.h).
#include "src/stg06_mountain/o_firjiz.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
constexpr f32 kHeadIn = 3.5f;
// At 7/60 a frame the full push of 3.5 wears off in about 30 frames.
constexpr f32 kHeadBack = 7.0f / 60.0f;
const KZS_VECTOR kHeadNode = {0.0f, 8.0f, -4.5f};
const KZS_VECTOR kJawNode = {0.0f, 1.0f, 2.0f};

const ColliShape kShapes[2] = {
    {0, COLLI_FORM_CAPSULE, 0, 0, 0, {0.0f, 9.8f, 0.0f}, 5.0f, 10.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x400, {0.0f, 8.0f, -4.5f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// The texture list; the body, head and jaw models come from the data module.
KZS_TEXTURE_NAME g_names[1] = {{"s6_jizoo", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 1};
DataExportCache g_body, g_head, g_jaw;
void LateDraw(DataExportCache* cache, const char* name) {
    if (auto* m = static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "FIRJIZ"))) LateDrawModel(m);
}

// Gives 0 up to just below 1; the largest draw is 32767 / 32768.
f32 R() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}
} // namespace

StatueWork* StatueWorkOf(const Task* task) {
    return task ? SlotAs<StatueWork*>(task->work64) : nullptr;
}

// The statue starts in action 0, which StatueExec treats like the rest phase because it tests only
// for 1. A return before StageObjectStart leaves the task's exec as it was.
void StatueCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    auto* w = static_cast<StatueWork*>(MEM_CALLOC(1, sizeof(StatueWork)));
    if (!w) return; // tried again next frame
    SlotSet(task->work64, w);
    StageObjectStart(task, StatueExec, StatueDisplay, StatueDestroy);
    d->action = 0;
    ColliAttach(task, kShapes, 2, 4);
    d->byte3 = 0;
}

// Runs a small state machine on d->action: 1 opens the jaw and fires, other values close it and
// rest. A hit overrides both through hold and then headPush, which must run out in that order
// before firing resumes.
void StatueExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    StatueWork* w = StatueWorkOf(task);
    if (!d || !w) return;
    const bool frozen = TimeStopMask != 0;
    if (!frozen) {
        // Rotation x bit 0 reloads the hold on each running frame, so such a statue keeps its head
        // pushed in and does not get to action 1.
        if ((d->ang[0] & 1) || (d->status & 4)) {
            w->headPush = kHeadIn;
            d->action = 2;
            d->timer = JizooPhaseFrames(d);
            w->hold = 300;
            // The strike is taken here, so that the silence counts from the last hit.
            d->status &= (u16)~4u;
        } else if (w->hold > 0) {
            w->hold--;
        } else if (w->headPush > 0.0f) {
            w->headPush -= kHeadBack;
            // Snapped to exactly 0, since the rest phase below compares headPush with 0.0f for
            // equality.
            if (w->headPush <= 0.0f) {
                w->headPush = 0.0f;
                d->action = 1;
                d->byte3 = 30;
                d->timer = JizooPhaseFrames(d);
            }
        }
        // The head's sphere follows the push: at 3.5 its centre z goes from -4.5 to -1.0.
        if (d->colli && d->colli->shapeCount > 1)
            d->colli->shapes[1].centre = {kHeadNode.x, kHeadNode.y, kHeadNode.z + w->headPush};
    }
    // Enlisted before the frozen test, so the statue keeps its collision during a time stop.
    ColliEnlist(task);
    if (frozen) return;
    if (d->action == 1) {
        if (w->jaw < 6371) {
            // Reaches 6371, about 35 degrees, on the 44th frame: 43 steps give 6235 and the next
            // is cut from 6380.
            w->jaw = w->jaw + 145 > 6371 ? 6371 : w->jaw + 145;
            return;
        }
        if (d->byte3 != 0) {
            d->byte3--;
            return;
        }
        // The + 1 keeps the divisor above 0. A low byte of 9 fires on every tenth game frame, and
        // statues with the same byte fire together because the counter is global.
        if (GameFrameCount % ((d->ang[2] & 0xFF) + 1) == 0) StatueSpawnFire(task);
        SeKeepOwned(3, task, &d->pos, 1, 10, 30);
        if (d->timer > 0) d->timer--;
        if (d->timer == 0) {
            d->action = 2;
            // Loaded for the next opening; it counts down only once the jaw is fully open.
            d->byte3 = 30;
            d->timer = JizooPhaseFrames(d);
        }
        return;
    }
    // The rest timer waits for the jaw: 35 steps of 182 leave 1, and the 36th closes it.
    if (w->jaw > 0) {
        w->jaw = w->jaw - 182 < 0 ? 0 : w->jaw - 182;
        return;
    }
    if (w->headPush == 0.0f) {
        if (d->timer == 0) {
            d->action = 1;
            d->timer = JizooPhaseFrames(d);
        } else {
            d->timer--;
        }
    }
}

void StatueSpawnFire(Task* statue) {
    const TaskData1* d = statue->data1;
    const JizooBreath b = JizooBreathAim(d, SetParamFloat(d->scale.x) + 1.0f, R);
    if (Task* t = JizooFireCreate(&b.start, &b.velocity, b.size)) t->exec = FireballExec;
}

void FireballExec(Task* task) {
    if (TimeStopMask == 0) {
        JizooFireExec(task);
        return;
    }
    // Frozen: only the end of its life and a contact count.
    const TaskData1* d = task->data1;
    if (JizooFireAge(task) >= 10.0f || (d && d->colli && (d->colli->flags & 1))) {
        TaskRelease(task);
        return;
    }
    ColliEnlist(task);
}

void StatueDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const StatueWork* w = StatueWorkOf(task);
    if (!d || !w || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    LateDraw(&g_body, "mesh_stg06_firjiz_body");
    kzTranslate(m, kHeadNode.x, kHeadNode.y, kHeadNode.z);
    kzRotateX(m, -4551);
    // Applied after the tilt of about 25 degrees, so the head slides along its own tilted z axis;
    // the jaw inherits both.
    kzTranslate(m, 0.0f, 0.0f, w->headPush);
    LateDraw(&g_head, "mesh_stg06_firjiz_head");
    kzTranslate(m, kJawNode.x, kJawNode.y, kJawNode.z);
    kzRotateX(m, w->jaw);
    LateDraw(&g_jaw, "mesh_stg06_firjiz_jaw");
    kzPopMatrix();
}

void StatueDestroy(Task* task) {
    if (StatueWork* w = StatueWorkOf(task)) MEM_FREE(w);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* FireStatueTextureLists[] = {&g_tex, nullptr};
