// Object collision helpers: objects registered as dynamic land, collision-only children, turned
// box colliders and hittable parts that report hits to their parent through a bit mask.
#include <cmath>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/utility.h"

namespace {
// Gives tasks a solid or hittable presence. One shared set-up copies a land node into a record in
// the task's 16-byte slot, registers it as dynamic land and installs the exec and destructor that
// later maintain and remove it; the child makers spawn a task, place it and then run that set-up,
// releasing the child if it fails. Box colliders and hittable parts use collision shapes with
// enemy work instead. A hit part reports through bits of its parent's index byte, then retires
// itself.
const char kComObjFile[] = "comobj";

// Translate to pos, then turn about z, y and x (zero angles skipped).
void PlaceZYX(KZS_MATRIX* m, const KZS_VECTOR& pos, KZS_ANGLE ax, KZS_ANGLE ay, KZS_ANGLE az) {
    *m = ComObjIdentity;
    kzTranslate(m, pos.x, pos.y, pos.z);
    if (az) kzRotateZ(m, az);
    if (ay) kzRotateY(m, ay);
    if (ax) kzRotateX(m, ax);
}

// The node registered as dynamic land carries a land collision model.
const LandColliModel* LandModel(const KZS_OBJECT& node) {
    return static_cast<const LandColliModel*>(node.model);
}

// A node without a model counts as radius 0, which still gets a size class from the margin alone.
f32 ModelRadius(const KZS_OBJECT& node) {
    const LandColliModel* m = LandModel(node);
    return m ? m->radius : 0.0f;
}

// Every early return leaves the task's exec, destructor and display as they were, so a caller can
// release or retry on 0. Position and angles must be final before the call, because they are
// copied into the node and into the bounding centre here.
s32 DynColliSetupCommon(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* drawModel,
                        const ColliShape* shapes, s32 shapeCount, const KZS_OBJECT* node, u8 flags,
                        u32 extraLandFlags, bool full, s32 line) {
    if (!task || !task->data1 || !node) return 0;
    TaskData1* d = task->data1;
    if ((flags & COMOBJ_CULL) && ComObjCull(task)) return 0;
    ComObjDynColli* rec = TaskWorkReplace<ComObjDynColli>(task->work16, kComObjFile, line, line);
    if (!rec) return 0;
    rec->dynNode = *node;
    KZS_OBJECT& n = rec->dynNode;
    // Only the record's copy changes, never the shared template: flags 0x07 become 0x14.
    n.evalFlags = (n.evalFlags & ~3u) | 0x10u;
    // The template's links are cut so that the copy stands for one node and does not lead into the
    // template's relatives.
    n.child = n.sibling = nullptr;
    n.pos[0] = d->pos.x;
    n.pos[1] = d->pos.y;
    n.pos[2] = d->pos.z;
    const bool turned = (flags & COMOBJ_FULL_ROTATION) != 0;
    // Without COMOBJ_FULL_ROTATION only the heading reaches the node. The matrix for the bounding
    // centre below makes the same choice; the two must agree or the near test would be centred off
    // the solid model.
    n.ang[0] = turned ? d->ang[0] : 0;
    n.ang[1] = d->ang[1];
    n.ang[2] = turned ? d->ang[2] : 0;
    const f32 radius = ModelRadius(n);
    // Kept in the record so that the exec can register the node again with the same flags. Radius
    // 90 with no extra flags gives 0x20000001.
    rec->dynLandFlags = 1u | extraLandFlags | ComObjSizeClass(radius);
    if (!(d->action & COMOBJ_PROXIMITY)) {
        DynColliAdd(rec->dynLandFlags, &rec->dynNode, task);
        rec->registered = 1;
    }
    KZS_MATRIX m;
    PlaceZYX(&m, d->pos, turned ? d->ang[0] : 0, d->ang[1], turned ? d->ang[2] : 0);
    const LandColliModel* model = LandModel(n);
    const KZS_VECTOR centre = model ? model->centre : KZS_VECTOR{};
    // Computed once: ComObjDynColliExec tests players against this point and does not recompute
    // it, nor the node's position, when the task moves later.
    kzCalcPoint(&m, &rec->dynCentre, &centre, 0);
    rec->dynTexList = texList;
    rec->dynModel = drawModel;
    d->action = flags;
    if (full) {
        // Any flag at all selects the display that can turn fully; with flags 0 the yaw-only one
        // is enough.
        if (texList && drawModel) task->disp = flags ? ComObjDynColliDraw : ComObjDynColliDrawYaw;
        if (shapes) ColliAttach(task, shapes, shapeCount, 4);
    }
    task->exec = ComObjDynColliExec;
    task->dest = ComObjDynColliFree;
    return 1;
}

// Pitch and roll are applied only when both `full` and the object's COMOBJ_FULL_ROTATION flag are
// set; otherwise the heading alone is used. The turning order matches PlaceZYX, which keeps the
// drawn model in line with the bounding centre.
void DynColliDrawCommon(Task* task, bool full) {
    ComObjDynColli* rec = ComObjDynColliOf(task);
    TaskData1* d = task->data1;
    if (!rec || !d || !rec->dynModel) return;
    kzSetTextureList(rec->dynTexList);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (full && (d->action & COMOBJ_FULL_ROTATION)) {
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
    } else if (d->ang[1]) {
        kzRotateY(m, d->ang[1]);
    }
    const bool effect = (d->action & COMOBJ_EFFECT_DRAW) != 0;
    if (effect) DrawCtrlSet(0x2400);
    LateDrawModel(rec->dynModel);
    // Clears the same bits that were set before the model, so the setting does not carry over to
    // whatever is drawn next.
    if (effect) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

const ColliShape kBoxColliShape = {12, COLLI_FORM_SPHERE, 0x70, 0, 0x44a000, {0, 0, 0}, 1.0f, 0, 0,
                                   0,  {0, 0, 0}};
const ColliShape kHitPartShape = {12, COLLI_FORM_SPHERE, 0x77, 0, 0xfc0000, {0, 0, 0}, 1.0f, 0, 0,
                                  0,  {0, 0, 0}};
} // namespace

// The margin of 15 is the one ComObjDynColliExec adds in its near test. The limits are exclusive:
// radius 85 gives 100 and stays in class 0x40000000, radius 86 gives 101 and moves to 0x20000000.
u32 ComObjSizeClass(f32 boundingRadius) {
    return LandSizeClass(boundingRadius + 15.0f);
}

ComObjDynColli* ComObjDynColliOf(const Task* task) {
    return task ? SlotAs<ComObjDynColli*>(task->work16) : nullptr;
}

s32 ComObjDynColliSetup(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* drawModel,
                        const ColliShape* shapes, s32 shapeCount, const KZS_OBJECT* node, u8 flags) {
    return DynColliSetupCommon(task, texList, drawModel, shapes, shapeCount, node, flags, 0, true, 1881);
}

// Collision only: no shapes are attached and the task's display routine is left as it was.
s32 ComObjDynColliSetupT(Task* task, const KZS_OBJECT* node, u8 flags) {
    return DynColliSetupCommon(task, nullptr, nullptr, nullptr, 0, node, flags, 0, false, 1333);
}

s32 ComObjDynColliSetupS(Task* task, const KZS_OBJECT* node, u8 flags, u32 extraLandFlags) {
    return DynColliSetupCommon(task, nullptr, nullptr, nullptr, 0, node, flags, extraLandFlags, false, 1443);
}

s32 ComObjDynColliSetupFixed(Task* task, KZS_MESH_MODEL* drawModel) {
    // The cull test comes first, so a culled object returns before the data module is asked for
    // anything.
    if (!task || !task->data1 || ComObjCull(task)) return 0;
    // The collision template and texture list of the one stage object built this way are the
    // data module's.
    static DataExportCache templ, texList;
    const KZS_OBJECT* node = static_cast<const KZS_OBJECT*>(
        DataExportOnce(&templ, "object_comobj_cl_fixed", "fixed solid object"));
    if (!node) return 0;
    KZS_TEXTURE_LIST* list = static_cast<KZS_TEXTURE_LIST*>(
        DataExportOnce(&texList, "texlist_comobj_fixed", "fixed solid object"));
    const s32 made = DynColliSetupCommon(task, list, drawModel, nullptr, 0, node,
                                         COMOBJ_EFFECT_DRAW | COMOBJ_CULL, 0, true, 1991);
    // The display runs whenever a model is given; with the list missing it draws untextured.
    if (made && drawModel) task->disp = ComObjDynColliDraw;
    return made;
}

// Position, angles and scale are a snapshot of the parent at creation; ComObjDynColliExec does not
// follow the parent afterwards.
static Task* DynColliChild(Task* parent) {
    if (!parent || !parent->data1) return nullptr;
    Task* child = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, ComObjDynColliExec, parent);
    if (!child) return nullptr;
    child->data1->pos = parent->data1->pos;
    for (s32 i = 0; i < 3; i++)
        child->data1->ang[i] = parent->data1->ang[i];
    child->data1->scale = parent->data1->scale;
    return child;
}

Task* ComObjDynColliChildCreate(u8 flags, Task* parent, const KZS_OBJECT* node) {
    if (!parent || !parent->data1) return nullptr;
    return ComObjDynColliChildTurned(flags, parent, node, parent->data1->ang[1]);
}

Task* ComObjDynColliChildTurned(u8 flags, Task* parent, const KZS_OBJECT* node, KZS_ANGLE yaw) {
    Task* child = DynColliChild(parent);
    if (!child) return nullptr;
    child->data1->ang[1] = yaw;
    // The cull flag is stripped because a culled set-up returns 0 and would be taken for a failure
    // here; without it the child does not cull itself in its exec either. Flags 6 become 2.
    if (!ComObjDynColliSetupT(child, node, (u8)(flags & ~COMOBJ_CULL))) {
        TaskRelease(child);
        return nullptr;
    }
    return child;
}

Task* ComObjDynColliChildAt(const KZS_VECTOR* position, const KZS_ANGLE* angles, Task* parent,
                            const KZS_OBJECT* node) {
    if (!position || !angles) return nullptr;
    Task* child = DynColliChild(parent);
    if (!child) return nullptr;
    // Placed before the set-up: the registered node takes the child's own position and angles.
    child->data1->pos = *position;
    for (s32 i = 0; i < 3; i++)
        child->data1->ang[i] = angles[i];
    // COMOBJ_FULL_ROTATION is needed for angles[0] and angles[2] to reach the node; without it
    // only the heading would count.
    if (!ComObjDynColliSetupT(child, node, COMOBJ_FULL_ROTATION)) {
        TaskRelease(child);
        return nullptr;
    }
    return child;
}

Task* ComObjDynColliChildCreateS(Task* parent, const KZS_OBJECT* node, u32 extraLandFlags) {
    Task* child = DynColliChild(parent);
    if (child && !ComObjDynColliSetupS(child, node, 0, extraLandFlags)) {
        TaskRelease(child);
        return nullptr;
    }
    return child;
}

// Per frame: enlists the shapes, refreshes the near bit 0x100 and, in proximity mode, adds or
// withdraws the node. While the parent's exec is TaskRelease the child does nothing.
void ComObjDynColliExec(Task* task) {
    if (task->parent && task->parent->exec == TaskRelease) return;
    TaskData1* d = task->data1;
    if (!d) return;
    if ((d->action & COMOBJ_CULL) && ComObjCull(task)) return;
    if (d->timer == 0 && d->colli) ColliEnlist(task);
    ComObjDynColli* rec = ComObjDynColliOf(task);
    if (!rec || !rec->dynNode.model) return;
    // A running timer counts as not near, so in proximity mode it also withdraws the node, just as
    // it keeps the shapes from being enlisted. With radius 40 a player is near within 55 of the
    // centre.
    const bool near =
        d->timer == 0 && PlayerInSphere(&rec->dynCentre, ModelRadius(rec->dynNode) + 15.0f) != 0;
    if (near)
        d->status |= 0x100;
    else
        d->status &= ~0x100;
    // Proximity mode keeps the node registered only while a player is near.
    if (!(d->action & COMOBJ_PROXIMITY)) return;
    // `registered` turns the near state into single changes: a player standing near for 100 frames
    // causes one add, and leaving causes one removal.
    if (near && !rec->registered) {
        DynColliAdd(rec->dynLandFlags, &rec->dynNode, task);
        rec->registered = 1;
    } else if (!near && rec->registered) {
        DynColliRemove(task, &rec->dynNode);
        rec->registered = 0;
    }
}

void ComObjDynColliFree(Task* task) {
    ComObjDynColli* rec = ComObjDynColliOf(task);
    if (!rec) return;
    // The node lies inside the record, so it must leave the dynamic list before the record is
    // freed. Proximity mode may have withdrawn it already, hence the check of `registered`.
    if (rec->dynNode.model && rec->registered) DynColliRemove(task, &rec->dynNode);
    MemFreeG(rec, kComObjFile, 1810);
    task->work16 = nullptr;
}

void ComObjDynColliDraw(Task* task) {
    DynColliDrawCommon(task, true);
}
void ComObjDynColliDrawYaw(Task* task) {
    DynColliDrawCommon(task, false);
}

Task* ComObjColliChildCreate(Task* parent, const ColliShape* shapes, s32 count, u8 flags) {
    if (!parent) return nullptr;
    Task* child = TaskSpawnChild(TASK_DATA1, ComObjSimpleExec, parent);
    if (!child) return nullptr;
    ComObjSimpleSetup((u8)(flags & ~COMOBJ_CULL), child, nullptr, nullptr, shapes, count);
    return child;
}

// The half extents are carried in the task's scale vector, so it is no longer a display scale. If
// the enemy work cannot be made, exec, destructor and shape are not set.
void BoxColliSetup(Task* task, f32 halfX, f32 halfY, f32 halfZ) {
    if (!task || !task->data1) return;
    task->data1->scale = {halfX, halfY, halfZ};
    task->data1->kind = 23;
    if (!EnemyWorkNew(task)) return;
    task->exec = ComObjChildExec;
    task->dest = EnemyTaskDestructor;
    ColliAttach(task, &kBoxColliShape, 1, 2);
}

Task* ComObjBoxColliChildCreate(Task* parent, const KZS_ANGLE* angles, const KZS_VECTOR* size) {
    if (!parent || !parent->data1 || !angles || !size) return nullptr;
    Task* child = TaskSpawnChild(TASK_DATA1, ComObjChildExec, parent);
    if (!child) return nullptr;
    KZS_MATRIX m;
    PlaceZYX(&m, parent->data1->pos, angles[0], angles[1], angles[2]);
    KZS_VECTOR s;
    // Turning can make components negative, so the absolute values are used as half extents: (10,
    // 20, 5) turned a quarter about y ends as (5, 20, 10).
    kzCalcPoint(&m, &s, size, 1);
    const KZS_VECTOR back = {0.0f, 0.0f, -30.0f};
    // The box centre lies 30 units along the turned negative z axis from the parent's position.
    kzCalcPoint(&m, &child->data1->pos, &back, 0);
    // The turn is already contained in the extents, so the child's own angles stay zero.
    child->data1->ang[0] = child->data1->ang[1] = child->data1->ang[2] = 0;
    BoxColliSetup(child, std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    return child;
}

// ---------------------------------------------------------------------------------------------
// Hittable parts

static Task* HitPartChild(Task* parent, const KZS_VECTOR* position, TaskRoutine exec) {
    // The position is used as given; the parent's is not added to it.
    if (!parent || !position) return nullptr;
    Task* child = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!child) return nullptr;
    child->data1->pos = *position;
    return child;
}

Task* HitPartCreate(Task* parent, const KZS_VECTOR* position) {
    return HitPartChild(parent, position, HitPartInit);
}

Task* HitPartCreateDual(Task* parent, const KZS_VECTOR* position) {
    Task* child = HitPartChild(parent, position, HitPartInit);
    // A nonzero action byte makes HitPartExec use two mask bits for this part instead of one.
    if (child) child->data1->action = 1;
    return child;
}

Task* HitPartCreateEx(Task* parent, const ColliShape* shapes, const KZS_VECTOR* position, u8 partIndex) {
    // Starts directly in HitPartExec, so the destructor, shape and enemy work that HitPartInit
    // would set are set here. The caller's shape keeps its flag 0x40, which HitPartInit clears for
    // the built-in one.
    Task* child = HitPartChild(parent, position, HitPartExec);
    if (!child) return nullptr;
    child->data1->byte3 = partIndex;
    child->dest = EnemyTaskDestructor;
    if (shapes) ColliAttach(child, shapes, 1, 2);
    EnemyWorkNew(child);
    return child;
}

// Runs once as the part's first exec and replaces itself with HitPartExec.
void HitPartInit(Task* task) {
    task->exec = HitPartExec;
    task->dest = EnemyTaskDestructor;
    if (ColliAttach(task, &kHitPartShape, 1, 2) && task->data1->colli) task->data1->colli->flags &= ~0x40;
    EnemyWorkNew(task);
}

// With status bit 0x4 set, the part marks its parent's mask, shows its effects and retires without
// enlisting again. Otherwise it enlists for collision, unless its grandparent is being released or
// its own index byte is nonzero.
void HitPartExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    Task* parent = task->parent;
    if (d->status & 0x4) {
        if (parent && parent->data1) {
            // The parent's byte is read, changed and written back, so bits set by other parts
            // survive.
            u32 mask = parent->data1->index;
            const u32 i = d->byte3;
            if (d->action) {
                // Two bits a part fit only parts 0 to 3: part 2 uses 0x10 for the hit and 0x20 for
                // the player. A higher number marks nothing, but the part is still retired.
                if (2 * i + 1 < 8) {
                    mask |= 1u << (2 * i);
                    if (EnemyWork* w = EnemyWorkOf(task)) {
                        // The second bit names a player other than the first; a part whose
                        // holder is none (255: no walker's shot named its shooter) counts as
                        // the first player's, not as the second's.
                        if (w->holder != 0 && w->holder != 255)
                            mask |= 1u << (2 * i + 1);
                        else
                            mask &= ~(1u << (2 * i + 1));
                    }
                }
            } else if (i < 8) {
                // Part 3 sets 0x08.
                mask |= 1u << i;
            }
            parent->data1->index = (u8)mask;
        }
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        DustSpawn(&d->pos, &still, 6.0f);
        FlashStart(d->pos.x, d->pos.y, d->pos.z, 20.0f, 3, 30.0f);
        SetObjectRetireOrRelease(task);
        return;
    }
    if (parent && parent->parent && parent->parent->exec == TaskRelease) return;
    if (d->index) return;
    ColliEnlist(task);
}
