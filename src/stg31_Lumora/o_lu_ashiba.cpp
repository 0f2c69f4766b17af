// Stage 31's platform ASHIBA (see o_lu_ashiba.h).
#include "src/stg31_Lumora/o_lu_ashiba.h"

#include <cmath>

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Runs a platform as two tasks: the placed object stays as anchor and parameter source, and one
// child task carries the collision node and the drawing. The child's step reads the mode from the
// parent each frame, works out a new position in its own record, then passes it to the node and,
// as the frame's move, to work56. Drawing takes its place from that same record, so model and
// collision stay together. The node functions are shared with the crumbling platform, which keeps
// its node in the same work64 slot.
constexpr const char* kFile = "o_lu_ashiba";
KZS_TEXTURE_NAME g_texNames[3] = {{"lumora128_2", 0, nullptr}, {"lumora128_4", 0, nullptr}, {"lumora128_6", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 3};
// The platform's model and its collision template are the data module's.
DataExportCache g_model, g_colli;

KZS_OBJECT* Node(const Task* t) {
    return SlotAs<KZS_OBJECT*>(t->work64);
}

// A moving platform's node is marked as such.
u32 Flags(const KZS_OBJECT* node, s32 mode) {
    return Stg31PlatformFlags(node) | (mode != ASHIBA_STATIC ? 0x8000000u : 0u);
}

void Anchor(TaskData1* c, const TaskData1* p) {
    c->pos = p->pos;
    c->ang[1] = p->ang[1];
}
} // namespace

// The named lists of the platform, bound by name to the stage's object archive.
KZS_TEXTURE_LIST* Stg31AshibaTextureLists[] = {&g_tex, nullptr};

void Stg31PlatformNodeSet(KZS_OBJECT* node, const KZS_OBJECT* tmpl, const TaskData1* d) {
    if (tmpl)
        LandNodeCopy(node, tmpl);
    else
        *node = KZS_OBJECT{};
    // The copied links would still lead into the template's tree, so this node is cut loose to
    // stand alone.
    node->child = node->sibling = nullptr;
    node->evalFlags &= ~3u;
    node->ang[0] = node->ang[2] = 0;
    // The turn goes into the node here; the step functions later write just its position.
    node->ang[1] = d->ang[1];
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    node->scale[0] = node->scale[1] = node->scale[2] = 1.0f;
}

f32 Stg31PlatformRadius(const KZS_OBJECT* node) {
    const auto* m = static_cast<const LandColliModel*>(node->model);
    return m ? m->radius : 0.0f;
}

u32 Stg31PlatformFlags(const KZS_OBJECT* node) {
    return LandSizeClass(Stg31PlatformRadius(node) + 15.0f) | 1u;
}

// The order matters: the node leaves the dynamic list before its memory is freed, or the list
// would keep a dangling pointer. The model test mirrors the one made at creation, where a node
// without a model is never added. Clearing the slot makes a second call return at once.
void Stg31PlatformFree(Task* task, const char* file, s32 line) {
    KZS_OBJECT* node = Node(task);
    if (!node) return;
    if (node->model) DynColliRemove(task, node);
    MemFreeG(node, file, line);
    task->work64 = nullptr;
}

s32 AshibaMode(f32 scaleX) {
    // The mask folds larger values back: 4 gives 0 and 7 gives 3. A result of 1 has no name but
    // shuttles like 0, since the step tests for 2 and 3 alone.
    return SetParamInt(scaleX) & 3;
}

// A triangle wave of the frame number with no stored state. With speed 1.9 and travel 90, v is 2
// and w is 100 / 2 = 50 steps; at frame 60, n is 60, k is 100 - 60 = 40 and the offset is 80. The
// sign of the travel is dropped, so the speed alone sets the direction.
f32 AshibaShuttleOffset(f32 speedValue, f32 travel, s32 frame) {
    // The speed and travel as numbers: a damaged speed (not a number, infinite) put the platform,
    // and the move it hands its riders, at no place.
    speedValue = SetParamFloat(speedValue);
    travel = SetParamFloat(travel);
    // Pushing the speed away from zero by 0.1 keeps v from being zero, so the division below is
    // defined; a speed of 0 becomes -0.1.
    const f32 v = speedValue > 0.0f ? speedValue + 0.1f : speedValue - 0.1f;
    s32 w = SetParamInt((std::fabs(travel) + 10.0f) / std::fabs(v));
    //! A speed above the travel would give no steps at all: one step out and back instead.
    if (w < 1) w = 1;
    //! A travel too long for its speed (a damaged SET value) cycles at most every 2^31 frames.
    if (w > 0x3FFFFFFF) w = 0x3FFFFFFF;
    // With w capped, 2 * w still fits an s32. The unsigned remainder keeps n from going negative
    // should the frame count be negative.
    const s32 n = (s32)((u32)frame % (u32)(2 * w));
    const s32 k = n <= w ? n : 2 * w - n;
    return v * (f32)k;
}

void Stg31AshibaCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    // Called again while a child exists, this spawns nothing.
    if (!task->child) TaskSpawnChild(TASK_DATA1 | TASK_WORK56, Stg31AshibaInit, task);
}

void Stg31AshibaInit(Task* task) {
    auto* node = static_cast<KZS_OBJECT*>(MemCallocG(1, sizeof(KZS_OBJECT), kFile, 106));
    // The node is not yet in work64, where the destructor looks for it, so it has to be freed
    // here. Returning now also leaves the task without its handlers.
    if (!node || !task->data1 || !task->parent || !task->parent->data1) {
        if (node) MemFreeG(node, kFile, 165);
        return;
    }
    // The slot is filled before the handlers are set, since they fetch the node from it.
    SlotSet(task->work64, node);
    StageObjectStart(task, Stg31AshibaExec, Stg31AshibaDraw, Stg31AshibaFree);
    TaskData1* d = task->data1;
    d->action = 0;
    const auto* tmpl = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_colli, "object_stg31_cl_ashiba", "stage 31 platform"));
    Stg31PlatformNodeSet(node, tmpl, d);
    if (node->model) DynColliAdd(Flags(node, AshibaMode(task->parent->data1->scale.x)), node, task);
}

void Stg31AshibaExec(Task* task) {
    TaskData1* d = task->data1;
    TaskData1* p = task->parent ? task->parent->data1 : nullptr;
    if (!d || !p) return;
    // Kept before any movement, so that the difference further down is exactly this frame's move.
    const KZS_VECTOR old = d->pos;
    const s32 mode = AshibaMode(p->scale.x);
    if (mode == ASHIBA_STATIC) {
        Anchor(d, p);
    } else if (mode == ASHIBA_DROP) {
        // The timer is the drop's whole state: 0 waits at the anchor, 1 to 60 counts down even if
        // the player steps off again, and 61 falls.
        if (d->timer == 0) {
            if (PlayerStandsOn(0, task))
                d->timer = 1;
            else
                Anchor(d, p);
        } else if (d->timer <= 60) {
            d->timer++;
        } else {
            d->pos.y -= 0.8f;
            // At 0.8 a frame, the 200 units take about 250 frames. The mark goes on the parent's
            // record; the child is not ended here.
            if (d->pos.y < p->pos.y - 200.0f) p->index = 1;
        }
    } else {
        // Using the game clock instead of a timer of its own puts a respawned platform where it
        // would have been anyway, and keeps platforms with equal values in step.
        const KZS_VECTOR local = {AshibaShuttleOffset(p->scale.y, p->scale.z, GameFrameCount), 0.0f, 0.0f};
        KZS_MATRIX m = ComObjIdentity;
        // Translate before rotate: the local offset is turned by the anchor's angle first, then
        // moved to the anchor.
        kzTranslate(&m, p->pos.x, p->pos.y, p->pos.z);
        kzRotateY(&m, p->ang[1]);
        kzCalcPoint(&m, &d->pos, &local, 0);
        d->ang[1] = p->ang[1];
    }
    KZS_OBJECT* node = Node(task);
    if (!node || !node->model) return;
    if (task->work56) {
        // Words 4 to 6 hold the move as the bit patterns of floats, not as converted integers.
        task->work56->word[4] = SlotAs<u32>(d->pos.x - old.x);
        task->work56->word[5] = SlotAs<u32>(d->pos.y - old.y);
        task->work56->word[6] = SlotAs<u32>(d->pos.z - old.z);
    }
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    ComObjNearBit(d, &d->pos, Stg31PlatformRadius(node) + 30.0f);
}

void Stg31AshibaDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The push comes last in the test, so an early return leaves the matrix stack balanced.
    if (!d || !TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model, "mesh_stg31_ashiba", "stage 31 platform")));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void Stg31AshibaFree(Task* task) {
    Stg31PlatformFree(task, kFile, 165);
}
