// The kart courses' object list and the race starter "RESTART_OBJ". Rows whose objects are not
// made yet hold the invisible placeholder object.
#include "src/Cart/ModeMain/cart_objects.h"

#include "src/Cart/ModeMain/cartStartGoal.h"
#include "src/Cart/ModeMain/cart_draw.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_light.h"
#include "src/set.h"
#include "src/stg03_Jungle/o_modmod.h"
#include "src/task.h"

s32 KartRaceStartFlag = 1;

namespace {
constexpr u8 D1 = TASK_DATA1;

void RestartDestroy(Task*) {
    KartRaceStartFlag = 1;
}

SetObjListEntry g_entries[] = {
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, DmyObjCreate, "DMYOBJ"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, ModModCreate, "JUMP PANEL"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartDashPanelExec, "DASH PANEL"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartGateExec, "GATE"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartTimeGateExec, "GATE2"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, ModModCreate, "KANBAN"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartRestartExec, "RESTART_OBJ"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, CartRingExec, "CART RING"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, ModModCreate, "BALOON"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, ModModCreate, "HIKOUSEN"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, ModModCreate, "KAKUSI"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, KartRingLineExec, "G RING"},
};
} // namespace

SetObjList KartObjectList = {sizeof g_entries / sizeof g_entries[0], g_entries};

void KartRestartExec(Task* task) {
    if (!KartRaceStartFlag || KartSetUpPending) return; // the course is built by the first mode exec
    //! Without a course there is nothing to race on: no race tasks.
    if (KartCourseLength > 0) KartRaceTasksCreate();
    KartCameraStart(0); // player 1's race camera starts again from its first step
    KartRaceStartFlag = 0;
    task->dest = RestartDestroy;
}
