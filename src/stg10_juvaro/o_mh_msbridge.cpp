// The gantry's walkways (see o_mh_msbridge.h).
#include "src/land_node.h"
#include "src/stg10_juvaro/o_mh_msbridge.h"

#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/datalib.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Builds the gantry walkways as stage objects with a switchable land floor and fixed side rails.
// Four thin creators pick a kind's data and rails and pass them through CreateKind to
// MhBridgeCreate, which allocates the record, registers the floor and installs the routines run
// afterwards. From then on exec turns the floor on or off and enlists the rails, display draws the
// model, and destroy takes the floor out of the land and frees the record. Exec and display both
// ask MhGantryGone, which reads the state and timer of the rocket's task.
constexpr f32 kReach = 50.0f;
constexpr u32 kGuard = 0x89abcdefu;

// A rail: a box of attribute 0x2000.
constexpr ColliShape Rail(f32 x, f32 y, f32 z, f32 a, f32 b, f32 c) {
    return {0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {x, y, z}, a, b, c, 0, {0, 0, 0}};
}
// In the straight kinds a rail's z position equals its last extent (120, 41.5 and 20), so a change
// of length has to alter both numbers together.
const ColliShape kLongRails[2] = {Rail(16.5f, 14.75f, 120.0f, 3.5f, 4.75f, 120.0f),
                                  Rail(-16.0f, 14.75f, 120.0f, 3.0f, 4.75f, 120.0f)};
const ColliShape kShortRails[2] = {Rail(16.5f, 14.75f, 41.5f, 3.5f, 4.75f, 41.5f),
                                   Rail(-16.0f, 14.75f, 41.5f, 3.0f, 4.75f, 41.5f)};
const ColliShape kMiniRails[2] = {Rail(16.5f, 14.75f, 20.0f, 3.5f, 4.75f, 20.0f),
                                  Rail(-16.0f, 14.75f, 20.0f, 3.0f, 4.75f, 20.0f)};
// The last two entries are written out because Rail fixes the form to a box and the angles to
// zero, while these need the slope form and a turn of 0x4000.
const ColliShape kSlopeRails[6] = {
    Rail(-16.5f, 165.15f, 233.72f, 3.75f, 5.2f, 9.25f),
    Rail(-16.5f, 16.05f, 5.0f, 3.75f, 9.05f, 5.0f),
    Rail(16.5f, 16.05f, 5.0f, 3.75f, 9.05f, 5.0f),
    Rail(16.5f, 165.15f, 233.73f, 3.75f, 8.2f, 6.25f),
    {0, COLLI_FORM_SLOPE, 0x77, 0x00, 0x2000, {-16.5f, 90.17f, 118.73f}, 138.0f, 8.0f, 3.75f, 0, {0, 0, 0x4000}},
    {0, COLLI_FORM_SLOPE, 0x77, 0x00, 0x2000, {16.5f, 90.17f, 118.73f}, 138.0f, 8.0f, 3.75f, 0, {0, 0, 0x4000}},
};

// Each kind's draw model, texture list and floor template (stage data, by name).
enum : s32 { N_MODEL = 0, N_LIST = 1, N_LAND = 2, N_PER_KIND = 3 };
// Rows follow the kind numbers given to CreateKind, three names to a row: kind 2 starts at index
// 6, so its mesh is 6, its list 7 and its floor 8.
const char* const kNames[4 * N_PER_KIND] = {
    "mesh_stg10_msbrilong",  "texlist_stg10_msbrilong",  "object_stg10_cl_msbrilong",
    "mesh_stg10_msbrishort", "texlist_stg10_msbrishort", "object_stg10_cl_msbrishort",
    "mesh_stg10_msbrimini",  "texlist_stg10_msbrimini",  "object_stg10_cl_msbrimini",
    "mesh_stg10_msbrislope", "texlist_stg10_msbrislope", "object_stg10_cl_msbrislope"};
DataExportTable<4 * N_PER_KIND> g_data = {kNames, "gantry bridge"};

void CreateKind(Task* task, s32 kind, const ColliShape* shapes, s32 shapeCount) {
    const s32 n = kind * N_PER_KIND;
    MhBridgeCreate(task, g_data.Mesh(n + N_MODEL), g_data.List(n + N_LIST), g_data.Object(n + N_LAND), shapes,
                   shapeCount);
}

// The destroy routine serves as the mark of a bridge task: unless MhBridgeDestroy is installed,
// work64 is not taken for a bridge record and the result is null.
MhBridgeWork* WorkOf(const Task* task) {
    return task && task->dest == MhBridgeDestroy ? reinterpret_cast<MhBridgeWork*>(task->work64) : nullptr;
}

KZS_MESH_MODEL* ModelOf(const Task* task) {
    return reinterpret_cast<KZS_MESH_MODEL*>((uintptr_t)task->userWord);
}

// Gives 0 for a bridge without a floor, so callers need no null test of their own.
f32 FloorRadius(const MhBridgeWork* w) {
    const auto* m = static_cast<const LandColliModel*>(w->node.model);
    return m ? m->radius : 0.0f;
}
} // namespace

// The timer is compared as an unsigned 16-bit value: 44 still gives 0 and 45 gives 1. Without a
// rocket task, or in its other states, the answer is 0 whatever the timer holds.
s32 MhGantryGone() {
    const TaskData1* m = MhMissileTask ? MhMissileTask->data1 : nullptr;
    return m && (m->action == MH_MISSILE_RIDE || m->action == MH_MISSILE_UNMANNED) && (u16)m->timer > MH_BRIDGES_GONE;
}

void MhBridgeCreate(Task* task, KZS_MESH_MODEL* model, KZS_TEXTURE_LIST* texList, const KZS_OBJECT* node,
                    const ColliShape* shapes, s32 shapeCount) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    // The zeroed record matters: when no floor template is given, node.model stays null, and exec
    // and destroy take that as "no floor".
    auto* w = static_cast<MhBridgeWork*>(MEM_CALLOC(1, sizeof(MhBridgeWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    // The model to draw rides in the task's user word (a value, not a record of its own).
    task->userWord = (u32)(uintptr_t)model;
    w->texList = texList;
    StageObjectStart(task, MhBridgeExec, MhBridgeDisplay, MhBridgeDestroy);
    d->action = 0;
    if (node) {
        // The floor's model only where the template may lead it: a model word naming a place
        // outside the data gives a bridge without floor (rails only).
        LandNodeCopy(&w->node, node);
        LandNodePlace(&w->node, d->pos, d->ang[1]);
    }
    // The size class and the test in exec use the same radius plus 50, so a change to one must be
    // made to the other. The centre is turned by the yaw and then moved to the bridge's position;
    // it is worked out once, so the bridge must not move afterwards.
    if (w->node.model) {
        DynColliAdd(0x801u | LandSizeClass(FloorRadius(w) + kReach), &w->node, task);
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(&m, d->ang[1]);
        kzCalcPoint(&m, &w->centre, &static_cast<const LandColliModel*>(w->node.model)->centre, 0);
    }
    if (shapes && shapeCount > 0) ColliAttach(task, shapes, shapeCount, 4);
}

void MhBridgeLong(Task* task) {
    CreateKind(task, 0, kLongRails, 2);
}
void MhBridgeShort(Task* task) {
    CreateKind(task, 1, kShortRails, 2);
}
void MhBridgeMini(Task* task) {
    CreateKind(task, 2, kMiniRails, 2);
}
void MhBridgeSlope(Task* task) {
    CreateKind(task, 3, kSlopeRails, 6);
}

void MhBridgeExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    MhBridgeWork* w = WorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    if (w->node.model) {
        // Status bit 0x100 is the floor's switch and is decided afresh on each run. With a floor
        // radius of 120, a player has to be within 170 of the centre.
        if (!PlayerInSphere(&w->centre, FloorRadius(w) + kReach) || MhGantryGone())
            d->status &= (u16)~0x100u;
        else
            d->status |= 0x100u;
    }
    if (d->colli) ColliEnlist(task);
}

void MhBridgeDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const MhBridgeWork* w = WorkOf(task);
    // Without its texture list (one the data module lacks) the bridge is not drawn.
    if (!d || !w || !w->texList) return;
    kzSetTextureList(w->texList);
    // The push comes last in the test, so a bridge that is gone leaves the matrix stack untouched
    // and needs no pop.
    if (MhGantryGone() || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    LateDrawModel(ModelOf(task));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void MhBridgeDestroy(Task* task) {
    MhBridgeWork* w = reinterpret_cast<MhBridgeWork*>(task->work64);
    // The land was given the address of the node inside this record, so the floor has to be
    // removed before the memory is freed.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) {
        std::memcpy(w, &kGuard, sizeof kGuard);
        MEM_FREE(w);
    }
    task->work64 = nullptr;
    task->userWord = 0;
}
