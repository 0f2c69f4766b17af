// Stage 44's circuit movers and the mad boxes (see o_ms_madbox.h).
#include "src/stg44_Zintar/o_ms_madbox.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/rendertex.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/task.h"

namespace {
// The box (a tree of mesh models: its root node's place is the model offset), its texture list
// and its collision model are the data module's.
enum Name : s32 { N_BOX, L_BOX, C_BOX, N_COUNT };
const char* const kNames[N_COUNT] = {"meshobject_stg44_madbox", "texlist_stg44_madbox", "object_stg44_cl_madbox"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 44 mad box"};


// Wraps any index onto the circuit: with 5 points, 5 gives point 0 and -1 gives point 4. The count
// must not be 0, which callers check first.
const PathPoint1* Point(const PathData* c, s32 i) {
    const s32 n = c->count;
    i %= n;
    if (i < 0) i += n;
    return static_cast<const PathPoint1*>(c->points) + i;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

s32 Wrap(s32 i, s32 n) {
    i %= n;
    return i < 0 ? i + n : i;
}

// PathCartPlace over the wrapping circuit walk.
s32 Place(Task* task, f32 d, KZS_VECTOR* direction, f32 chordLength, bool headingOnly) {
    MoverWork* w = MoverWorkOf(task);
    const PathData* c = MoverCircuit(task);
    // This test has to come before the walk, because Stage44PathAdvance leaves its outputs
    // unwritten on a circuit it refuses.
    if (!w || !MoverCircuitUsable(task)) return 0;
    RailPlace(task->data1, c, Stage44PathAdvance, &w->segment, &w->fraction, d, chordLength, headingOnly, direction);
    return 0;
}

KZS_MATRIX MoverMatrix(const TaskData1* d) {
    KZS_MATRIX m = kzUnitMatrix;
    JunglePlacedMatrix(d, &m, false);
    return m;
}
} // namespace

s32 Stage44PathAdvance(const PathData* c, KZS_VECTOR* point, s32* segment, f32* fraction, f32 d, KZS_VECTOR* chord,
                       s32* angle1, s32* angle2) {
    // A refused circuit also returns 0 and leaves every output untouched, so the result cannot
    // tell a caller that it failed.
    if (!c || !c->points || c->count < 2 || (c->form & PATH_FORM_MASK) != 1 || !segment || !fraction) return 0;
    const s32 n = c->count;
    s32 m = Wrap(*segment, n);
    f32 f = *fraction;
    // A circuit without length holds the mover where it is.
    const bool moving = c->length > 0.0f;
    // The circuit's length is a stored value, not one measured from the points. If all points
    // coincide while it is above 0, no distance is ever used up, and the guard is what ends the
    // loop.
    for (s32 guard = 0; moving && guard < 100000; guard++) {
        const f32 len = Dist(Point(c, m)->pos, Point(c, m + 1)->pos);
        // Segments shorter than 0.025 count as having no length: they are stepped over without
        // spending distance and never serve as a divisor.
        const f32 L = len < 0.025f ? 0.0f : len;
        if (d > 0.0f) {
            // Forward, r is what remains of the segment. At fraction 0.25 of a 100 long segment r
            // is 75; a step of 90 carries 15 into the next one, which if 60 long ends at fraction
            // 1 - (60 - 15) / 60 = 0.25.
            f32 r = L - L * f;
            if (r < 0.0f) r = 0.0f;
            if (r < d) {
                d -= r;
                m = Wrap(m + 1, n);
                f = 0.0f;
                continue;
            }
            f = L > 0.0f ? 1.0f - (r - d) / L : 0.0f;
            if (f < 0.0f) f = 0.0f;
        } else {
            // Backward, and also for a step of 0, which keeps the fraction. At 0.25 of a 100 long
            // segment 25 is covered; a step of -40 leaves -15 for the previous segment, entered at
            // its end, and if that is 60 long the fraction becomes (60 - 15) / 60 = 0.75.
            const f32 covered = L * f;
            if (covered < -d) {
                d += covered;
                m = Wrap(m - 1, n);
                f = 1.0f;
                continue;
            }
            f = L > 0.0f ? (covered + d) / L : 0.0f;
        }
        break;
    }
    const PathPoint1* s = Point(c, m);
    const PathPoint1* e = Point(c, m + 1);
    if (point)
        *point = {s->pos.x + (e->pos.x - s->pos.x) * f, s->pos.y + (e->pos.y - s->pos.y) * f,
                  s->pos.z + (e->pos.z - s->pos.z) * f};
    if (chord) *chord = {e->pos.x - s->pos.x, e->pos.y - s->pos.y, e->pos.z - s->pos.z};
    // The 16-bit difference turns the short way round: from 0xF000 to 0x1000 it is 0x2000, not a
    // near full turn back, so halfway gives 0.
    if (angle1) *angle1 = (s16)(s->angX + (s16)(f * (f32)(s16)(e->angX - s->angX)));
    if (angle2) *angle2 = (s16)(s->angY + (s16)(f * (f32)(s16)(e->angY - s->angY)));
    *segment = m;
    *fraction = f;
    return 0;
}

MoverWork* MoverWorkOf(const Task* task) {
    return task ? SlotAs<MoverWork*>(task->work64) : nullptr;
}

const PathData* MoverCircuit(const Task* task) {
    return task ? SlotAs<const PathData*>(task->userWord) : nullptr;
}

bool MoverCircuitUsable(const Task* task) {
    const PathData* c = MoverCircuit(task);
    return c && c->points && c->count >= 2 && ((u16)c->form & PATH_FORM_MASK) == 1;
}

s32 MadBoxPlace(Task* task, f32 distance, KZS_VECTOR* direction) {
    return Place(task, distance, direction, 20.0f, true);
}

s32 TruckPlace(Task* task, f32 distance, KZS_VECTOR* direction) {
    return Place(task, distance, direction, 30.0f, false);
}

void MoverNodeRegister(Task* task, const KZS_OBJECT* tmpl) {
    MoverWork* w = MoverWorkOf(task);
    if (!w || !tmpl) return; // without its collision model the mover is not solid
    const TaskData1* d = task->data1;
    // The mover gets its own copy of the node, so moving it leaves the template, which other
    // movers share, unchanged.
    LandNodeCopy(&w->node, tmpl);
    w->node.evalFlags &= ~3u;
    const KZS_MATRIX m = MoverMatrix(d);
    // The node starts from the mover's current placement, so the mover must already be placed on
    // its circuit. The first MoverCarryUpdate measures its movement against these values.
    MatrixEulerB(&m, &w->node.ang[0], &w->node.ang[1], &w->node.ang[2]);
    w->node.pos[0] = d->pos.x;
    w->node.pos[1] = d->pos.y;
    w->node.pos[2] = d->pos.z;
    const auto* model = static_cast<const LandColliModel*>(w->node.model);
    DynColliAdd(0x08000001u | LandSizeClass((model ? model->radius : 0.0f) + 15.0f), &w->node, task);
    // MoverCarryUpdate does nothing until this is set, and MoverFree uses it to decide whether
    // there is a node to remove.
    w->registered = 1;
}

void MoverCarryUpdate(Task* task, const KZS_VECTOR* pieceOffset, bool eulerA, f32 standRadius) {
    MoverWork* w = MoverWorkOf(task);
    TaskData1* d = task->data1;
    // An unregistered mover skips everything below, including the placing of its piece and the
    // status bit.
    if (!w || !w->registered) return;
    const KZS_MATRIX m = MoverMatrix(d);
    if (pieceOffset && task->child && task->child->data1) kzCalcPoint(&m, &task->child->data1->pos, pieceOffset, 0);
    s32 nx, ny, nz;
    if (eulerA)
        MatrixEulerA(&m, &nx, &ny, &nz);
    else
        MatrixEulerB(&m, &nx, &ny, &nz);
    // Combines the new placement with the inverse of the node's old one, so c takes a point
    // standing on the mover last frame to where the mover has carried it. The node must therefore
    // still hold the old angles and position here; they are overwritten only after the loop.
    KZS_MATRIX c = m;
    kzRotateX(&c, -w->node.ang[0]);
    kzRotateY(&c, -w->node.ang[1]);
    kzRotateZ(&c, -w->node.ang[2]);
    kzTranslate(&c, -w->node.pos[0], -w->node.pos[1], -w->node.pos[2]);
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56);
    for (s32 i = 0; i < 2 && carry; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        KZS_VECTOR q;
        kzCalcPoint(&c, &q, &p->pos, 0);
        carry[i].callback = nullptr;
        // The shift the mover gives this player: if it went from x 100 to 103 without turning, a
        // player at 110 maps to 113 and gets a move of 3. A turn gives players further from its
        // centre a larger shift.
        carry[i].move = {q.x - p->pos.x, q.y - p->pos.y, q.z - p->pos.z};
        carry[i].angleDelta[0] = nx - w->node.ang[0];
        // The Y difference is stored with the opposite sign to X and Z: a node turning from 1000
        // to 1100 gives -100 here, but 100 on the other axes.
        carry[i].angleDelta[1] = w->node.ang[1] - ny;
        carry[i].angleDelta[2] = nz - w->node.ang[2];
    }
    w->node.pos[0] = d->pos.x;
    w->node.pos[1] = d->pos.y;
    w->node.pos[2] = d->pos.z;
    w->node.ang[0] = nx;
    w->node.ang[1] = ny;
    w->node.ang[2] = nz;
    const KZS_VECTOR at = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
    ComObjNearBit(d, &at, standRadius);
}

void MoverPieceWake(Task* task) {
    Task* c = task->child;
    // The mark in byte 3 tells a piece from other children; the first mad box, for one, has the
    // second box as its child.
    if (!c || !c->data1 || c->data1->byte3 != MOVER_PIECE) return;
    c->data1->action = 4;
    if (c->data1->index == 3) c->data1->index = 1;
}

void MoverFree(Task* task) {
    MoverWork* w = MoverWorkOf(task);
    if (!w) return;
    // The collision list refers to the node inside the work record, so the node leaves the list
    // before the record is freed.
    if (w->registered) DynColliRemove(task, &w->node);
    MEM_FREE(w);
    task->work64 = nullptr;
}

// ---- Mad box ----------------------------------------------------------------------------------

namespace {
// The mad box's work record: the mover's, then the render texture of its silhouette.
struct MadBoxWork {
    // Must stay the first member: MoverWorkOf reads the same slot as a plain MoverWork, and the
    // mad box casts that pointer back to this type.
    MoverWork mover;
    RenderTexRec tex;
};

// Works on the top of the matrix stack in place, so the caller pushes first and pops afterwards.
void Place(const TaskData1* d) {
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
}

// The box's model, and the matrix moved on by its node's offset; null without the tree.
KZS_MESH_MODEL* BoxModelAt() {
    const KZS_OBJECT* tree = g_ex.Object(N_BOX);
    if (!tree || !tree->model) return nullptr;
    kzTranslate(kzMatrixStack.current, tree->pos[0], tree->pos[1], tree->pos[2]);
    return static_cast<KZS_MESH_MODEL*>(tree->model);
}
} // namespace

void MadBoxInit(Task* box) {
    if (!box || !box->data1 || !MoverCircuitUsable(box)) return; // waits for a circuit with points
    // Zeroed memory is the starting state: segment 0, fraction 0, speed 0 and not registered.
    auto* w = static_cast<MadBoxWork*>(MEM_CALLOC(1, sizeof(MadBoxWork)));
    if (!w) return; // tried again at the next exec
    SlotSet(box->work64, w);
    StageObjectStart(box, MadBoxExec, MadBoxDisplay, MadBoxFree);
    box->dispExtra = MadBoxTexturePass;
    RenderTexCreate(0, nullptr, &w->tex, 64);
    TaskData1* d = box->data1;
    // Both boxes start from point 0, the first moved 180 ahead. Index 0 also marks the box that
    // spawns the other; the second has index 1, which ends the recursion.
    MadBoxPlace(box, d->index == 0 ? (f32)MADBOX_SPACING : 0.0f, nullptr);
    if (d->index == 0) {
        Task* second = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, MadBoxInit, box);
        if (second && second->data1) {
            TaskData1* s = second->data1;
            s->index = 1;
            s->pos = d->pos;
            for (s32 i = 0; i < 3; i++) s->ang[i] = d->ang[i];
            s->byte3 = d->byte3;
            // The circuit must be handed over before MadBoxInit(second) below, which gives up
            // without one.
            second->userWord = box->userWord;
            if (d->byte3) {
                // Byte 3 is the piece number plus one: 0 means no piece, 1 spawns piece 0.
                Task* piece = EmeraldSpawnChild(second, &d->pos, d->byte3 - 1);
                if (piece) piece->data1->byte3 = MOVER_PIECE;
            }
            // Its first exec at once, as the manager runs the first box's: both start running in
            // the same frame and keep their spacing.
            MadBoxInit(second);
        }
    }
    MoverNodeRegister(box, g_ex.Object(C_BOX));
}

void MadBoxExec(Task* box) {
    TaskData1* d = box->data1;
    MoverWork* w = MoverWorkOf(box);
    if (!w) return;
    // The first exec does not move the box; it only runs the carry update at the starting place.
    if (d->action == 0) {
        d->action = 1;
    } else {
        if (PlayerInSphere(&d->pos, (f32)MADBOX_NEAR)) {
            SeKeepOwned(0, d, &d->pos, 1, 0, 30);
            MoverPieceWake(box);
        }
        MadBoxPlace(box, w->speed, nullptr);
        // Speed drifts toward about 1.47, where adding 0.03 and losing 2 percent balance, and is
        // held within 1..13. From the initial 0 the first step covers no distance, then the speed
        // becomes 1, then about 1.009.
        f32 s = (w->speed + 0.03f) * 0.98f;
        w->speed = s < 1.0f ? 1.0f : s > 13.0f ? 13.0f : s;
    }
    // Only the second box passes the seat. The first box's child is the second box itself, which
    // the offset would pull off the circuit and onto the first.
    const KZS_VECTOR seat = {0.0f, 15.0f, 0.0f};
    MoverCarryUpdate(box, d->index == 1 ? &seat : nullptr, false, (f32)MADBOX_STAND);
}

void MadBoxTexturePass(Task* box) {
    const TaskData1* d = box->data1;
    auto* w = reinterpret_cast<MadBoxWork*>(MoverWorkOf(box));
    if (!w || !w->tex.texture) return;
    RenderTexBegin(&w->tex, 2.0f, 1.0f, 0.0f, &d->pos);
    if (kzPushMatrix()) {
        Place(d);
        if (KZS_MESH_MODEL* model = BoxModelAt()) MeshModelDrawParam(model, 0xFF000000u);
        kzPopMatrix();
    }
    // Stands outside the matrix block so that it closes RenderTexBegin even when the push failed.
    RenderTexEnd();
    PointLightAdd(&d->pos, 2, 90.0f, &w->tex.slot, (u32)(uintptr_t)&w->tex, &w->tex.texMatrix);
}

void MadBoxDisplay(Task* box) {
    const TaskData1* d = box->data1;
    // The push comes last in the test, so an early return leaves nothing to pop.
    if (!g_ex.SetList(L_BOX) || !kzPushMatrix()) return;
    Place(d);
    if (KZS_MESH_MODEL* model = BoxModelAt()) LateDrawModel(model);
    kzPopMatrix();
}

void MadBoxFree(Task* box) {
    auto* w = reinterpret_cast<MadBoxWork*>(MoverWorkOf(box));
    // The texture record lies inside the work record that MoverFree frees, so it is released
    // first.
    if (w && w->tex.texture) RenderTexRelease(&w->tex);
    MoverFree(box);
}
