// The kart courses' object list, the race starter "RESTART_OBJ" and the decorations (balloons,
// road lines, posters).
#include "src/Cart/ModeMain/cart_objects.h"

#include "src/Cart/ModeMain/cartStartGoal.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_draw.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_light.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/set.h"
#include "src/task.h"

// Maps the names of the kart courses' layout objects to their exec routines, starts the race and
// runs three decorations. A decoration's exec goes through one shared template that installs its
// draw routine once. From then on the draw reads the task's position, angles and scale, where
// scale may hold a choice of model or picture instead of a size. The race starter and its destroy
// routine share the flag below, so one starter makes one race.
s32 KartRaceStartFlag = 1;

namespace {
constexpr u8 D1 = TASK_DATA1;

void RestartDestroy(Task*) {
    KartRaceStartFlag = 1;
}

DataExportCache g_ringBalloon, g_soapBalloon, g_roadLine, g_poster;
const s32* Angles(const TaskData1* d) {
    return d->ang;
}

void AirshipDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    // The layout's x scale only picks the model here: 0.5 gives the ring balloon, 1.0 the soap
    // one. The size is unaffected, as no scale is passed to the draw.
    KZS_OBJECT* m = d->scale.x < 1.0f ? KartObjectModel(&g_ringBalloon, "object_cartobj_balloon_ring_balloon_ring")
                                      : KartObjectModel(&g_soapBalloon, "object_cartobj_balloon_soap_balloon_soap");
    KartCourseObjectDraw(m, d->pos, Angles(d), nullptr);
}

void RoadLineDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 0.2f, d->pos.z};
    KartCourseObjectDraw(KartObjectModel(&g_roadLine, "object_cart_obj_line_line"), at, Angles(d), &d->scale);
}

void PosterDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* m = KartObjectModel(&g_poster, "object_poster_body_body");
    if (!d || !m) return;
    static const s32 kFaces[4] = {12, 39, 67, 68};
    const s32 variant = SetParamMod(d->scale.x, 4);
    // All posters share one model, so the face must be set right before each draw; set once per
    // task, the last poster's face would show on all.
    KartMaterialTexSet(KartPlistTable(), kFaces[variant], m, 39);
    KartCourseObjectDraw(m, d->pos, Angles(d), nullptr);
}

// A decoration's exec: the cull test; on the first step its display (and the set-up the caller
// gives).
template <class F> void Decoration(Task* task, TaskRoutine draw, F&& setUp) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    // Runs on the first step that is not culled, and once only; repeated, it would pick a new
    // poster face every step.
    if (d->action == 0) {
        setUp(d);
        task->disp = draw;
        d->action = 1;
    }
}

SetObjListEntry g_entries[] = {
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartJumpPanelExec, "JUMP PANEL"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartDashPanelExec, "DASH PANEL"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartGateExec, "GATE"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartTimeGateExec, "GATE2"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartPosterExec, "KANBAN"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartRestartExec, "RESTART_OBJ"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, CartRingExec, "CART RING"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartBalloonExec, "BALOON"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartAirshipExec, "HIKOUSEN"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartRoadLineExec, "KAKUSI"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartRingLineExec, "G RING"},
};
} // namespace

SetObjList KartObjectList = {sizeof g_entries / sizeof g_entries[0], g_entries};

KZS_OBJECT* KartObjectModel(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "kart objects"));
}

void KartAirshipExec(Task* task) {
    Decoration(task, AirshipDraw, [](TaskData1*) {});
}

void KartRoadLineExec(Task* task) {
    Decoration(task, RoadLineDraw, [](TaskData1* d) { d->scale = {1.0f, 1.0f, 1.0f}; });
}

void KartPosterExec(Task* task) {
    // Replaces the layout's x scale with a face number 0 to 3: a random 20000 gives 80000 / 32768
    // = 2, which is face 67.
    Decoration(task, PosterDraw, [](TaskData1* d) { d->scale.x = (f32)((GameRandom() & 0x7FFF) * 4 / 32768); });
}

void KartRestartExec(Task* task) {
    // Returning here leaves the flag set, so the starter tries again on its next step.
    if (!KartRaceStartFlag || KartSetUpPending) return; // the course is built by the first mode exec
    //! Without a course there is nothing to race on: no race tasks.
    if (KartCourseLength > 0) KartRaceTasksCreate();
    KartCameraStart(0); // player 1's race camera starts again from its first step
    KartRaceStartFlag = 0;
    // Set only by the starter that ran, whose end arms the flag for the next race.
    task->dest = RestartDestroy;
}
