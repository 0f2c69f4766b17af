// Late draw list: queueing, the far-to-near flush, the one-draw model variants with redirected
// attribute arrays, and the 128-bucket depth sort.
#include "src/Kzutil/kzlatedraw.h"

#include <cstring>

#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/Camera/camera.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/task.h"
#include "src/task_disp.h"

// Holds back translucent drawing until the frame's flush and draws it from far to near. Queueing
// calls fill LateDrawList with a depth, the texture state, flags and, for models and some tasks,
// the current matrix; LateDrawFlush sorts the entries, replays them and empties the list. Opaque
// mesh sets are drawn at once. Tinted and shifted draws go through DrawRedirected, which points
// the model at altered copies in LateScratch and then puts its own arrays back. The depth buckets
// at the end work on their own node lists.
LateDrawListRec LateDrawList;
LateScratchRec LateScratch;
// Takes view space to world space. Multiplied with the current matrix it gives a model's world
// matrix for the point lights, so it has to match the view in force.
KZS_MATRIX ViewToWorldMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
// Read when an entry of LateDrawTaskModel is drawn, not when it is queued, so all such entries in
// one flush show whichever model is set then.
KZS_CHUNK_MODEL* LateDrawTaskModelChunk;
SortBucket SortBuckets[SORT_BUCKET_COUNT];
SortNode* SortNodeFree;

enum { MODULATED_ATTR_MAX = 31 };

// ---------------------------------------------------------------------------------------------
// Queueing

static bool Full() {
    // NextEntry does no check of its own, so each path that adds an entry has to ask this first.
    return LateDrawList.count >= LateDrawList.capacity || !LateDrawList.entries || !LateDrawList.order;
}

static bool Retiring(const Task* task) {
    // The list keeps bare task pointers until the flush, so a task already on its way out is not
    // taken in.
    return task->exec == TaskRelease;
}

// The next entry, cleared, with the texture state and fog and light flags filled in.
static LateDrawEntry* NextEntry(f32 depth) {
    LateDrawListRec& l = LateDrawList;
    LateDrawEntry* e = &l.entries[l.count];
    std::memset(e, 0, sizeof(*e));
    e->depth = depth;
    if (kzCurrentTexState) std::memcpy(e->textureState, kzCurrentTexState, sizeof(KzTexState));
    if (KzFogEnable == 0) e->flags |= LATE_FLAG_FOG_OFF;
    if (DrawCtrlFlags & KZ_DRAWCTRL_WANT_POINTLIGHTS) e->flags |= LATE_FLAG_POINTLIGHTS;
    // Sorting moves these pointers and leaves the entries where they are.
    l.order[l.count] = e;
    l.count++;
    return e;
}

// Depth of a point under the current matrix. Values get smaller with distance, so an ascending
// sort runs from far to near.
static f32 ViewZ(const KZS_VECTOR* p) {
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (kzMatrixStack.current) kzCalcPoint(kzMatrixStack.current, &v, p, 0);
    return v.z;
}

static void SaveMatrix(LateDrawEntry* e) {
    if (kzMatrixStack.current) e->matrix = *kzMatrixStack.current;
}

// Queues a task to be drawn by its own disp3 and its children's. A negative radius switches off
// the view test and sorts by the task's position.
void LateDrawTask(Task* task, f32 radius) {
    if (!task || Retiring(task) || Full() || !task->data1) return;
    f32 depth;
    if (radius >= 0.0f) {
        f32 z = 0.0f;
        if (SphereOutsideView(&task->data1->pos, radius, &z)) return;
        // The far side of the sphere is the sort key: a centre at z = -100 with radius 10 sorts as
        // -110.
        depth = z - radius;
    } else {
        depth = ViewZ(&task->data1->pos);
    }
    LateDrawEntry* e = NextEntry(depth);
    e->task = task;
    // Kind 0 means no matrix was saved: the task draws under the matrix current at the flush.
    e->kind = 0;
}

// The point serves the view test and depth only when the radius is 0 or more; with a negative
// radius it may be null and the task's position is used. A null routine falls back to disp3 and
// the children.
void LateDrawTaskAt(Task* task, const KZS_VECTOR* point, TaskRoutine routine, f32 radius) {
    if (!task || Retiring(task) || Full() || !task->data1) return;
    f32 depth;
    if (radius >= 0.0f) {
        f32 z = 0.0f;
        if (!point || SphereOutsideView(point, radius, &z)) return;
        depth = z - radius;
    } else {
        depth = ViewZ(&task->data1->pos);
    }
    LateDrawEntry* e = NextEntry(depth);
    e->task = task;
    SlotSet(e->routine, routine);
    e->kind = 0;
}

void LateDrawAddTask(const KZS_VECTOR* point, Task* task, TaskRoutine routine, f32 radius) {
    //! A full list drops the request: nothing is drawn.
    if (!task || !point || Retiring(task) || Full()) return;
    f32 z = 0.0f;
    if (SphereOutsideView(point, radius, &z)) return;
    LateDrawEntry* e = NextEntry(z - radius);
    e->task = task;
    SlotSet(e->routine, routine);
    // A nonzero kind makes the flush load the saved matrix around the routine, so the routine
    // draws in the space that was current here.
    e->kind = 1;
    SaveMatrix(e);
}

static void DrawFixedChunkModel(Task*) {
    if (LateDrawTaskModelChunk) kzDrawModel(LateDrawTaskModelChunk);
}

// Uses the same replay path as LateDrawAddTask, with a fixed routine that ignores its task. The
// task still matters: it marks the entry as a task entry and lets LateDrawForgetTask find it.
void LateDrawTaskModel(Task* task, f32 radius) {
    if (!task || Retiring(task) || Full()) return;
    f32 z = 0.0f;
    if (SphereOutsideViewHere(&z, radius)) return;
    LateDrawEntry* e = NextEntry(z - radius);
    e->task = task;
    TaskRoutine r = DrawFixedChunkModel;
    SlotSet(e->routine, r);
    e->kind = 1;
    SaveMatrix(e);
}

// ---------------------------------------------------------------------------------------------
// Models

static bool HasOpaque(const KZS_MESH_MODEL* m) {
    return m->opaqueMeshes && m->opaqueCount;
}
static bool HasTranslucent(const KZS_MESH_MODEL* m) {
    return m->translucentMeshes && m->translucentCount;
}

enum ModelVariant { VARIANT_PLAIN, VARIANT_OFFSET, VARIANT_TINT };

static void DrawVariant(KZS_MESH_MODEL* model, ModelVariant v, u32 colour, u16 u, u16 w) {
    switch (v) {
    case VARIANT_PLAIN:
        kzDrawMeshModel(model);
        break;
    case VARIANT_OFFSET:
        MeshModelDrawParam2(model, u, w);
        break;
    case VARIANT_TINT:
        MeshModelDrawParam(model, colour);
        break;
    }
}

// Picks and switches on point lights for the model's bounding sphere in world space; 1 when
// lights were wanted.
static bool LightsOnForModel(const KZS_MESH_MODEL* model) {
    if (!kzMatrixStack.current) return false;
    KZS_MATRIX world;
    // The current matrix leads from model to view space, so multiplying it by the view-to-world
    // matrix on the left gives model to world. Both the sphere's centre and the lights need that
    // space.
    kzMultiplyMatrix(&ViewToWorldMatrix, &world, kzMatrixStack.current);
    KZS_VECTOR centre = {model->center[0], model->center[1], model->center[2]}, c;
    kzCalcPoint(&world, &c, &centre, 0);
    PointLightPick(&c, model->radius);
    PointLightSwitchOnMatrix(&world);
    return true;
}

static void DrawWithLights(KZS_MESH_MODEL* model, ModelVariant v, u32 colour, u16 u, u16 w) {
    if (DrawCtrlFlags & KZ_DRAWCTRL_WANT_POINTLIGHTS) LightsOnForModel(model);
    DrawVariant(model, v, colour, u, w);
    if (DrawCtrlFlags & KZ_DRAWCTRL_WANT_POINTLIGHTS) PointLightSwitchOff();
}

// Returns the entry so that the caller can add offsets, a tint or other flags before the flush, or
// null when the list is full.
LateDrawEntry* LateDrawQueueMesh(KZS_MESH_MODEL* model, f32 depth, bool lights) {
    if (!model || Full()) return nullptr;
    LateDrawEntry* e = NextEntry(depth);
    // lights can only take the flag away; it is set in NextEntry when the draw control flags ask
    // for point lights.
    if (!lights) e->flags &= ~(u32)LATE_FLAG_POINTLIGHTS;
    e->routine = model;
    // A null task is what tells DrawEntry that the routine slot holds a model.
    e->task = nullptr;
    SaveMatrix(e);
    // -1 stands for no tint; any other kind on a model entry is read as a colour.
    e->kind = -1;
    return e;
}

// Splits a model into an opaque part drawn now and an entry for the flush. A model without
// translucent sets is drawn at once and not tested against the view here; one that does have them
// is dropped whole, opaque part included, when its sphere is outside.
static void QueueModel(KZS_MESH_MODEL* model, ModelVariant v, u32 colour, u16 u, u16 w) {
    if (!model) return;
    if (!HasTranslucent(model) || Full()) {
        //! With the list full a model with only translucent sets is not drawn.
        if (HasOpaque(model)) DrawWithLights(model, v, colour, u, w);
        return;
    }
    f32 z = 0.0f;
    KZS_VECTOR centre = {model->center[0], model->center[1], model->center[2]};
    if (SphereOutsideView(&centre, model->radius, &z)) return;
    // The null model and the full list were ruled out above, so the returned entry is used
    // unchecked.
    LateDrawEntry* e = LateDrawQueueMesh(model, z - model->radius, true);
    // The colour shares the field with the untinted mark: 0xFFFFFFFF becomes -1 and is drawn
    // without a tint.
    if (v == VARIANT_TINT) e->kind = (s32)colour;
    e->offsetU = u;
    e->offsetV = w;
    if (HasOpaque(model)) {
        // Limits this draw to the opaque sets; 3 is put back afterwards. The flush does not set
        // MeshSetMask, so queued entries follow the value in force at that time.
        MeshSetMask = 1;
        DrawWithLights(model, v, colour, u, w);
        MeshSetMask = 3;
    }
}

void LateDrawModel(KZS_MESH_MODEL* model) {
    if (!model) return;
    // With no list set up the model is drawn directly and without choosing point lights.
    if (LateDrawList.capacity == 0) {
        kzDrawMeshModel(model);
        return;
    }
    QueueModel(model, VARIANT_PLAIN, 0, 0, 0);
}

// Draws the whole model now, bypassing the list. The cache flag is 1 afterwards whatever it was
// before.
void LateDrawModelAtOnce(KZS_MESH_MODEL* model) {
    if (!model) return;
    kzDisplayListCacheOn = 0;
    DrawWithLights(model, VARIANT_PLAIN, 0, 0, 0);
    kzDisplayListCacheOn = 1;
}

void LateDrawModelParam2(KZS_MESH_MODEL* model, u16 offsetU, u16 offsetV) {
    QueueModel(model, VARIANT_OFFSET, 0, offsetU, offsetV);
}

void LateDrawModelParam(KZS_MESH_MODEL* model, u32 colour) {
    QueueModel(model, VARIANT_TINT, colour, 0, 0);
}

// node has been found where the record naming it may lead (kzTreeNodeHeld); each child and
// sibling, and each node's model, is read only where its own record leads, so a damaged link of a
// module tree ends the walk there.
static void ObjectWalk(KZS_OBJECT* node, bool param2, u16 u, u16 v, s32 depth) {
    static const char* const who = "LateDrawObject";
    if (!node) return;
    if (depth > 64) {
        GameLogRefuse("model tree", "LateDrawObject: model tree deeper than 64 levels");
        return;
    }
    // Beyond the stack's last slot the node is placed on the unpushed matrix and pops nothing.
    const bool pushed = kzPushMatrix() != 0;
    if (!pushed) GameLogRefuse("model tree", "LateDrawObject: model tree deeper than the matrix stack");
    KZS_MATRIX* m = kzMatrixStack.current;
    if (!m) return;
    kzTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    kzRotateZYX(m, node->ang[2], node->ang[1], node->ang[0]);
    // Scale is applied only in the offset form; LateDrawObject ignores the nodes' scale.
    if (param2) kzScale(node->scale[0], node->scale[1], node->scale[2]);
    auto* model = static_cast<KZS_MESH_MODEL*>(kzNodeModelHeld(node, sizeof(KZS_MESH_MODEL), who));
    if (param2)
        LateDrawModelParam2(model, u, v);
    else
        LateDrawModel(model);
    // The cap ends the loop on a sibling chain that leads back into itself, as the depth limit
    // does for child links.
    s32 siblings = 0;
    // holder is the record that names c: the parent for the first child, then the previous
    // sibling. kzTreeNodeHeld checks the link against it before c is read. Siblings of the root
    // itself are not visited.
    const void* holder = node;
    for (KZS_OBJECT* c = node->child; c && siblings < 4096; holder = c, c = c->sibling, siblings++) {
        if (!kzTreeNodeHeld(holder, c, who)) break;
        ObjectWalk(c, param2, u, v, depth + 1);
    }
    if (pushed) kzPopMatrix();
}

void LateDrawObject(KZS_OBJECT* node) {
    if (kzTreeNodeHeld(nullptr, node, "LateDrawObject")) ObjectWalk(node, false, 0, 0, 0);
}

void LateDrawObjectParam2(KZS_OBJECT* node, u16 offsetU, u16 offsetV) {
    if (kzTreeNodeHeld(nullptr, node, "LateDrawObject")) ObjectWalk(node, true, offsetU, offsetV, 0);
}

// ---------------------------------------------------------------------------------------------
// Land

void LateDrawLand(LandTable* table, u16 offsetV) {
    if (!table || TaskLevelsHiddenHere()) return;
    KZS_TEXTURE_LIST* list = LandDrawTexList(table);
    if (!list || !kzPushMatrix()) return;
    // These bits and MeshSetMask hold for the whole loop and are reset at the end, so code added
    // after this point must not return early.
    DrawCtrlFlags |= 0x2400;
    MeshSetMask = 1;
    kzSetTextureList(list);
    // One level is pushed for the whole table, and this copy restores it after each drawn entry.
    // The tests that skip an entry come before the first transform, so a skip leaves the matrix
    // untouched.
    const KZS_MATRIX pushed = *kzMatrixStack.current;
    const u32 mask = (u32)LandScreenMask[CameraCurScreen & 1];
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const LandEntry& e = table->entries[i];
        // A groupMask of 0 shows the entry on either screen; otherwise it must share a bit with
        // the current screen's mask.
        if (!(e.flags & LAND_DRAWN) || (e.groupMask != 0 && !(e.groupMask & mask))) continue;
        KZS_OBJECT* o = e.object;
        if (!o || !LandEntryObjectReadable(e, sizeof(KZS_MESH_MODEL)) || !o->model) continue;
        f32 z = 0.0f;
        if (SphereOutsideView(&e.centre, e.radius, &z)) continue;
        // Farther away is more negative. With radius 50 and drawDistance 1000 an entry is skipped
        // below z = -1100, unless it carries LAND_FAR_REACH.
        if (!(e.flags & LAND_FAR_REACH) && z < -(2.0f * e.radius + table->drawDistance)) continue;
        kzTranslate(kzMatrixStack.current, o->pos[0], o->pos[1], o->pos[2]);
        kzRotateZYX(kzMatrixStack.current, o->ang[2], o->ang[1], o->ang[0]);
        KZS_MESH_MODEL* model = (KZS_MESH_MODEL*)o->model;
        const bool lights = !(e.flags & LAND_NO_POINTLIGHTS);
        if (HasTranslucent(model)) {
            // On a full list this is null and the translucent sets are left out, while the opaque
            // ones are still drawn below.
            if (LateDrawEntry* q = LateDrawQueueMesh(model, z - e.radius, lights)) {
                q->offsetV = offsetV;
                //! Land's entries are drawn with the fog on, whatever the fog was when queued.
                q->flags &= ~(u32)LATE_FLAG_FOG_OFF;
            }
        }
        if (HasOpaque(model)) {
            if (lights) {
                const KZS_VECTOR pos = {o->pos[0], o->pos[1], o->pos[2]};
                // The entry's stored centre and the object's position and angles are used directly
                // here, where queued models go through LightsOnForModel. Picking comes before
                // switching on.
                PointLightPick(&e.centre, e.radius);
                PointLightSwitchOn(&pos, o->ang);
            }
            MeshModelDrawParam2(model, 0, offsetV);
            if (lights) PointLightSwitchOff();
        }
        *kzMatrixStack.current = pushed;
    }
    kzPopMatrix();
    DrawCtrlFlags &= ~0x2400u;
    MeshSetMask = 3;
}

// ---------------------------------------------------------------------------------------------
// Flush

// Bidirectional bubble sort, ascending depth; each sweep stops at the last swap of the one
// before. Only strictly out-of-order neighbours swap, so equal depths keep their queue order.
static void SortOrder(LateDrawEntry** a, s32 n) {
    // The range still to sort is lo to hi. Depths -10, -50, -30 become -50, -30, -10 in one
    // forward sweep with the last swap at 1; the backward sweep finds nothing to swap and ends the
    // sort.
    s32 lo = 0, hi = n - 1;
    while (lo < hi) {
        s32 lastSwap = -1;
        for (s32 i = lo; i < hi; i++)
            if (a[i + 1]->depth < a[i]->depth) {
                LateDrawEntry* t = a[i];
                a[i] = a[i + 1];
                a[i + 1] = t;
                lastSwap = i;
            }
        if (lastSwap < 0) break;
        // Past the last swap nothing was out of order, so the next sweep need not go there.
        hi = lastSwap;
        lastSwap = -1;
        for (s32 i = hi; i > lo; i--)
            if (a[i - 1]->depth > a[i]->depth) {
                LateDrawEntry* t = a[i];
                a[i] = a[i - 1];
                a[i - 1] = t;
                lastSwap = i;
            }
        if (lastSwap < 0) break;
        lo = lastSwap;
    }
}

static void SendStageFog() {
    // While the fog is locked the shader keeps its settings; KzFogEnable is still tracked by the
    // callers.
    if (!KzFogLock) ShaderFogSet(KzFogMode, KzFogNear, KzFogFar, KzFogColour);
}

// Acts only when the entry's wish differs from KzFogEnable, so a run of entries with the same
// setting sends the fog to the shader at most once.
static void FogForEntry(const LateDrawEntry* e) {
    if (e->flags & LATE_FLAG_FOG_OFF) {
        if (KzFogEnable == 1) {
            KzFogEnable = 0;
            if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
        }
    } else if (KzFogEnable == 0) {
        KzFogEnable = 1;
        SendStageFog();
    }
}

// A level holding the entry's saved matrix; false (nothing changed) where no level is left.
static bool LoadSaved(const LateDrawEntry* e) {
    if (!kzPushMatrix()) return false;
    *kzMatrixStack.current = e->matrix;
    return true;
}

static void DrawEntry(const LateDrawEntry* e) {
    if (e->task) {
        TaskRoutine routine = SlotAs<TaskRoutine>(e->routine);
        // Three ways to draw a task: a routine or nothing under the saved matrix, a routine under
        // the flush's matrix, or the task's own disp3 followed by its children.
        if (e->kind != 0) {
            if (!LoadSaved(e)) return;
            if (routine) routine(e->task);
            kzPopMatrix();
        } else if (routine) {
            routine(e->task);
        } else {
            if (e->task->disp3) e->task->disp3(e->task);
            if (e->task->child) LateDrawChildren(e->task);
        }
        return;
    }
    KZS_MESH_MODEL* model = (KZS_MESH_MODEL*)e->routine;
    // An entry cleared by LateDrawForgetTask arrives here with neither task nor model and is
    // passed over.
    if (!model || !LoadSaved(e)) return;
    // The saved matrix has to be loaded already, because the lights' world matrix is made from the
    // current one.
    bool lights = (e->flags & LATE_FLAG_POINTLIGHTS) && LightsOnForModel(model);
    if (e->kind != -1)
        MeshModelDrawParam(model, (u32)e->kind);
    else if (e->offsetU == 0 && e->offsetV == 0)
        kzDrawMeshModel(model);
    else
        MeshModelDrawParam2(model, e->offsetU, e->offsetV);
    if (lights) PointLightSwitchOff();
    kzPopMatrix();
}

void LateDrawFlush() {
    LateDrawListRec& l = LateDrawList;
    // Keeps the count within the arrays even if capacity was lowered after queueing.
    s32 n = l.count < l.capacity ? l.count : l.capacity;
    // Light 2 is selected on every flush, an empty one too: what the later passes draw is lit the
    // same whether or not anything translucent was queued this frame.
    StageLightSet(2);
    if (n > 0 && l.order) {
        SortOrder(l.order, n);
        for (s32 i = 0; i < n; i++) {
            const LateDrawEntry* e = l.order[i];
            KZS_TEXTURE_LIST* list;
            // Of the saved texture state only the texture list is put back; memcpy reads the
            // pointer out of the stored bytes.
            std::memcpy(&list, (const u8*)e->textureState + offsetof(KzTexState, texList), sizeof(list));
            kzSetTextureList(list);
            FogForEntry(e);
            DrawEntry(e);
        }
    }
    // The entries may have left the fog either way, so it ends switched on, whatever it was before
    // the flush.
    KzFogEnable = 1;
    SendStageFog();
    l.count = 0;
}

// Must run before a queued task's memory is freed or reused, since the flush would otherwise call
// through the old pointer. The entry stays in place, so count and order remain valid.
void LateDrawForgetTask(const Task* task) {
    LateDrawListRec& l = LateDrawList;
    if (!task || !l.entries || l.count <= 0) return;
    const s32 n = l.count < l.capacity ? l.count : l.capacity;
    for (s32 i = 0; i < n; i++) {
        LateDrawEntry& e = l.entries[i];
        if (e.task != task) continue;
        // A model entry without a model: the flush draws nothing for it.
        e.task = nullptr;
        e.routine = nullptr;
    }
}

static void ChildrenWalk(Task* first, s32 depth) {
    if (!first || depth > 64) return;
    Task* t = first;
    s32 guard = 0;
    do {
        // The link is read first because disp3 may alter the task it is given.
        Task* next = t->next;
        if (t->disp3) t->disp3(t);
        if (t->child) ChildrenWalk(t->child, depth + 1);
        t = next;
    } while (t && t != first && ++guard < 65536);
}

// Draws the tasks below the given one, not the task itself.
void LateDrawChildren(Task* task) {
    if (task) ChildrenWalk(task->child, 0);
}

// ---------------------------------------------------------------------------------------------
// One-draw model variants

// Scratch space for one attribute copy of this draw; null when it does not fit beside the
// copies this draw already made.
static u8* ScratchTake(u32 size, u32* drawStart, bool* drawHasCopies) {
    LateScratchRec& s = LateScratch;
    if (!s.base || size > s.capacity) return nullptr;
    u32 start = s.used;
    // Testing start against capacity first keeps the unsigned subtraction from wrapping. With
    // capacity 1000 and 900 used, a first copy of 200 bytes does not fit in the last 100 and is
    // placed at 0.
    if (start > s.capacity || size > s.capacity - start) {
        start = 0;
        if (*drawHasCopies && size > *drawStart) return nullptr;
    }
    if (!*drawHasCopies) *drawStart = start;
    *drawHasCopies = true;
    s.used = start + size;
    return s.base + start;
}

// Shared by tint and offset: copies the matching arrays with the change applied, points the
// attributes at the copies, draws, and restores the pointers. An attribute that cannot be copied
// is drawn unaltered.
static void DrawRedirected(KZS_MESH_MODEL* model, bool tint, u32 colour, u16 u, u16 v) {
    if (!model) return;
    KZS_MESH_ATTR* attrs = model->vertexAttribs;
    KZS_MESH_ATTR* changed[MODULATED_ATTR_MAX];
    void* saved[MODULATED_ATTR_MAX];
    s32 n = 0;
    u32 drawStart = 0;
    bool drawHasCopies = false;
    const u32 room = kzMeshAttrRoom(attrs, 256, model);
    for (u32 i = 0; attrs && i < room && attrs[i].kind != 0xFF; i++) {
        KZS_MESH_ATTR& a = attrs[i];
        bool wanted =
            tint ? (a.kind == 3 && (a.format & 0xFF) == 0xA6) : (a.kind == 5 && (a.format & 0xFF) == 0x38);
        if (!wanted || !a.data) continue;
        if (n >= MODULATED_ATTR_MAX) {
            GameLogRefuse("mesh model", "MeshModelDrawParam: more than %d attributes; the rest drawn as they are",
                        MODULATED_ATTR_MAX);
            break;
        }
        // The copy reads the attribute's words that lie within its image.
        const u32 within = ConvertCountWithin(a.data, a.dataSize / 4, 4,
                                              tint ? "MeshModelDrawParam: colours" : "MeshModelDrawParam2: coordinates", &a);
        const u32 bytes = within == a.dataSize / 4 ? a.dataSize : within * 4;
        // Rounds to a multiple of 32 and leaves at least one byte over: 100 gives 128, and 64
        // gives 96.
        u32 size = (bytes & ~31u) + 32;
        u8* dst = ScratchTake(size, &drawStart, &drawHasCopies);
        if (!dst) {
            GameLogRefuse("mesh model", "MeshModelDrawParam: attribute of %u bytes does not fit the scratch; drawn as it is",
                        bytes);
            continue;
        }
        s32 words = (s32)within;
        if (tint) {
            ColourModulateArray((u32*)dst, words, colour, (const u32*)a.data);
        } else {
            const u16* src = (const u16*)a.data;
            u16* out = (u16*)dst;
            for (s32 k = 0; k < words; k++) {
                // Each 32-bit word is a pair of 16-bit coordinates. The sums wrap at 65536, so
                // 0xFFF0 + 0x20 becomes 0x0010.
                out[2 * k] = (u16)(src[2 * k] + u);
                out[2 * k + 1] = (u16)(src[2 * k + 1] + v);
            }
        }
        changed[n] = &a;
        // The original pointer is kept at the same index as its attribute, so the loop after the
        // draw can undo every redirection.
        saved[n] = a.data;
        n++;
        a.data = dst;
    }
    // The arrays are swapped just for this draw, so the cache is off until it is done.
    kzDisplayListCacheOn = 0;
    kzDrawMeshModel(model);
    kzDisplayListCacheOn = 1;
    for (s32 k = 0; k < n; k++)
        changed[k]->data = saved[k];
}

void MeshModelDrawParam(KZS_MESH_MODEL* model, u32 colour) {
    DrawRedirected(model, true, colour, 0, 0);
}

void MeshModelDrawParam2(KZS_MESH_MODEL* model, u16 offsetU, u16 offsetV) {
    DrawRedirected(model, false, 0, offsetU, offsetV);
}

void ColourModulateArray(u32* dst, s32 count, u32 colour, const u32* src) {
    if (!dst || !src) return;
    // colour is 0xAARRGGBB; the sources are 0xRRGGBBAA.
    const u32 ca = colour >> 24, cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
    // Each channel is multiplied and divided by 256, not 255: 0xFF times 0xFF gives 0xFE, and 0x80
    // times 0xFF gives 0x7F. The source word is read before the write, so dst may equal src.
    for (s32 i = 0; i < count; i++) {
        u32 s = src[i];
        u32 r = ((s >> 24) * cr) >> 8, g = (((s >> 16) & 0xFF) * cg) >> 8, b = (((s >> 8) & 0xFF) * cb) >> 8,
            a = ((s & 0xFF) * ca) >> 8;
        dst[i] = (r << 24) | (g << 16) | (b << 8) | a;
    }
}

// ---------------------------------------------------------------------------------------------
// Bucket sort

SortNode* SortBucketInsert(f32 key) {
    // A bucket spans 16 units and key 0 falls in bucket 64: 40 goes to 66, and -40 to 61 because
    // the shift rounds down. Keys beyond the ends share the first or last bucket.
    s32 b = (kzFloatToInt(key) >> 4) + 64;
    if (b < 0) b = 0;
    if (b > SORT_BUCKET_COUNT - 1) b = SORT_BUCKET_COUNT - 1;
    SortNode* node = SortNodeFree;
    //! The free list never hands out its last node.
    if (!node || !node->next) return nullptr;
    SortNodeFree = node->next;
    SortBucket& bucket = SortBuckets[b];
    node->prev = nullptr;
    // New nodes go in at the head, so within a bucket the latest comes first. The key is not
    // stored, and nodes of one bucket are not sorted further.
    node->next = bucket.head;
    if (bucket.head)
        bucket.head->prev = node;
    else
        bucket.tail = node;
    bucket.head = node;
    return node;
}

// Chains the filled buckets tail to head into one list with rising keys from bucket to bucket. The
// bucket heads and tails themselves are not reset here.
void SortBucketJoin(SortJoinRec* record) {
    if (!record) return;
    SortNode* lastTail = nullptr;
    bool any = false;
    for (s32 b = 0; b < SORT_BUCKET_COUNT; b++) {
        SortBucket& k = SortBuckets[b];
        if (!k.head) continue;
        if (!any) {
            record->first = k.head;
            any = true;
        } else {
            lastTail->next = k.head;
            k.head->prev = lastTail;
        }
        lastTail = k.tail;
    }
    // With every bucket empty last becomes null and first keeps its old value, so last is the
    // field that tells whether there is a list.
    record->last = lastTail;
}
