// The highway's road block with a grind rail (see o_rh_rblock_rail.h).
#include "src/stg14_highway/o_rh_rblock_rail.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/path.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
const ColliShape kRailBlock[1] = {{0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 9.0f, 0.0f}, 10.0f, 9.0f, 46.0f, 0, {0, 0, 0}}};

// A straight rail along z, 19.2 above the block's origin. Each point's third value is the distance
// to the next one (50 to 16.6667 is 33.3333) and the last has none, so moving a point means
// changing these and the total length below.
PathPoint1 g_railPoints[4] = {{0, 0, 33.3333f, {0.25f, 19.2f, 50.0f}},
                              {0, 0, 33.3333f, {0.25f, 19.2f, 16.6667f}},
                              {0, 0, 33.3333f, {0.25f, 19.2f, -16.6667f}},
                              {0, 0, 0.0f, {0.25f, 19.2f, -50.0f}}};
// The count sizes the allocation and the copy loop in RailBlockPathBuild, so it must match the
// number of points above.
const PathData kRailTemplate = {1, 4, 100.00004f, g_railPoints, PathCtrlInitFeet};

// The block's node tree from the data module.
DataExportCache g_railBlockBody;
KZS_TEXTURE_NAME g_railBlockNames[4] = {{"nox128_rh002", 0, nullptr}, {"nox128_rh003", 0, nullptr},
                                        {"nox64_rh008", 0, nullptr}, {"nox64_rh010", 0, nullptr}};
KZS_TEXTURE_LIST g_railBlockTex = {g_railBlockNames, 4};
} // namespace

void RailBlockDraw(Task* task) {
    const TaskData1* d = task->data1;
    auto* body = static_cast<KZS_OBJECT*>(DataExportOnce(&g_railBlockBody, "meshobject_stg14_rbr", "RBR"));
    if (!body || !TexListSetIfLoaded(&g_railBlockTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    LateDrawObject(body);
    kzPopMatrix();
}

// Null for a block that got no rail, and again once RailBlockFree has run.
PathData* RailBlockPathOf(const Task* task) {
    return task ? SlotAs<PathData*>(task->userWord) : nullptr;
}

PathData* RailBlockPathBuild(const KZS_VECTOR* p, KZS_ANGLE a) {
    auto* path = static_cast<PathData*>(MEM_CALLOC(1, sizeof(PathData)));
    auto* pts = static_cast<PathPoint1*>(MEM_CALLOC((u32)kRailTemplate.count, sizeof(PathPoint1)));
    // Both allocations are tried before the test, so either one may have to be released alone.
    if (!path || !pts) {
        if (path) MEM_FREE(path);
        if (pts) MEM_FREE(pts);
        return nullptr;
    }
    // Each point is turned about the block first and then moved. With no turn and the block at
    // (100, 0, 200), the first point lands at (100.25, 19.2, 250). Turning and moving keep
    // distances, so the lengths are copied unchanged.
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, p->x, p->y, p->z);
    kzRotateY(&m, a);
    const auto* tp = static_cast<const PathPoint1*>(kRailTemplate.points);
    for (s32 i = 0; i < kRailTemplate.count; i++) {
        pts[i].angX = tp[i].angX;
        pts[i].angY = tp[i].angY;
        pts[i].segLen = tp[i].segLen;
        kzCalcPoint(&m, &pts[i].pos, &tp[i].pos, 0);
    }
    *path = {kRailTemplate.form, kRailTemplate.count, kRailTemplate.length, pts, kRailTemplate.control};
    return path;
}

void RailBlockCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // Installs the destructor before the rail exists, so the later early returns leave a working
    // solid block that still cleans up.
    StageObjectStart(task, ObjCullEnlistExec, RailBlockDraw, RailBlockFree);
    ColliAttach(task, kRailBlock, 1, 4);
    PathData* rail = RailBlockPathBuild(&task->data1->pos, task->data1->ang[1]);
    if (!rail) return;
    // Stored before the child is spawned: the block owns the rail, and it is freed with the block
    // even if no controller can be made.
    SlotSet(task->userWord, rail);
    Task* child = TaskSpawnChild(0, rail->control, task);
    if (!child) return;
    auto* work = static_cast<PathCtrlWork*>(MEM_CALLOC(1, sizeof(PathCtrlWork)));
    if (!work) {
        // A controller without its work record would have no path to follow, so the child is let
        // go and the rail stays unridden.
        TaskRelease(child);
        return;
    }
    // The child only borrows the path; RailBlockFree releases it through the block's own word.
    work->path = rail;
    SlotSet(child->work16, work);
}

// Whoever rides the rail lets go of it before its path goes.
void RailBlockFree(Task* task) {
    PathRecordFree(RailBlockPathOf(task), __FILE__, __LINE__, __LINE__);
    task->userWord = 0;
}

// The named lists of the rail block, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg14RailBlockTextureLists[] = {&g_railBlockTex, nullptr};
