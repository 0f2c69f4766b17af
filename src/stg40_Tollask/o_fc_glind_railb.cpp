// Stage 40's straight grind rails (see o_fc_glind_railb.h). The path builder, the controller child
// and the straight-rail drawing are the ones stage 30's rails use, with stage 40's models.
#include "src/stg40_Tollask/o_fc_glind_railb.h"

#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/path.h"
#include "src/stage_object_start.h"
#include "src/stg30_Drevan/o_fr_glind.h"
#include "src/task.h"

namespace {
// Sets up a straight grind rail from a set object: scale x chooses the template, the template with
// the object's position and angles gives a path, and a controller child is spawned on that path.
// The task's userWord holds the path until GlindRbFree releases it.
const char* const kRailNames[12] = {
    "mesh_stg40_glindrb0",       "mesh_stg40_glindrb1",       "mesh_stg40_glindrb2",
    "mesh_stg40_glindrb_glow0",  "mesh_stg40_glindrb_glow1",  "mesh_stg40_glindrb_glow2",
    "mesh_stg40_glindrb_light0", "mesh_stg40_glindrb_light1", "mesh_stg40_glindrb_light2",
    "texlist_stg40_glindrb0",    "texlist_stg40_glindrb1",    "texlist_stg40_glindrb2"};
DataExportTable<12> g_rail = {kRailNames, "stage 40 rail"};
} // namespace

PathData* GlindRbPathBuild(const KZS_VECTOR* pos, const s32 angles[3], const PathData* tmpl) {
    return stg30::RailPiecePathBuild(pos, angles, tmpl, false);
}

PathData* GlindRbPath(const Task* task) {
    return stg30::RailPiecePathOf(task);
}

void GlindRbCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, GlindRbExec, GlindRbDisplay, GlindRbFree);
    TaskData1* d = task->data1;
    const PathData* tmpl = &stg30::RailStraightTemplates[stg30::RailStraightKind(d->scale.x)];
    PathData* rail = GlindRbPathBuild(&d->pos, d->ang, tmpl);
    // The routines are already set by now, so a rail without a path still draws and runs its
    // timer.
    if (!rail) return; // drawn, but nothing to grind
    // Stored before the controller is spawned, so GlindRbFree can find the path whatever becomes
    // of the child.
    SlotSet(task->userWord, rail);
    stg30::RailPieceControllerSpawn(task, rail);
}

void GlindRbExec(Task* task) {
    if (ComObjCull(task)) return;
    task->data1->timer = (s16)(task->data1->timer + GLINDRB_LIGHT_STEP);
}

void GlindRbDisplay(Task* task) {
    stg30::RailStraightDraw(task->data1, &g_rail);
}

void GlindRbFree(Task* task) {
    stg30::RailPiecePathFree(GlindRbPath(task));
    // Cleared so that the released path cannot be reached through this task again.
    task->userWord = 0;
}
