// The guard figures (see o_wb_enefig.h).
#include "src/stg12_kelvash/o_wb_enefig.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/stage_object_start.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Builds, draws and breaks the standing figures. Each creator stores a kind in byte3 of the common
// record, and creation, drawing and breaking look up their row of kKinds through that byte. While
// a figure stands, its exec asks the enemy code for a hit and enlists its collision shape again;
// on a hit, Break throws the pieces, scores and retires the task. Drawing chooses the near or far
// tree by the distance to the current camera, but the pieces come from the near tree whichever was
// on screen.
KZS_TEXTURE_NAME g_guardNames[5] = {{"enemy2", 0, nullptr}, {"enemy_01", 0, nullptr}, {"gun01", 0, nullptr},
                                    {"gun_logo001", 0, nullptr}, {"gun_num02", 0, nullptr}};
KZS_TEXTURE_LIST g_guardTex = {g_guardNames, 5};
KZS_TEXTURE_NAME g_bigNames[9] = {{"airforce", 0, nullptr},   {"enemy2", 0, nullptr},     {"enemy_01", 0, nullptr},
                                  {"gun01", 0, nullptr},      {"gun_logo001", 0, nullptr}, {"logo", 0, nullptr},
                                  {"pr_2kage32", 0, nullptr}, {"pr_3kage32", 0, nullptr}, {"pr_kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_bigTex = {g_bigNames, 9};
KZS_TEXTURE_NAME g_bigFarNames[8] = {{"airforce", 0, nullptr},   {"enemy2", 0, nullptr},     {"enemy_01", 0, nullptr},
                                     {"gun_logo001", 0, nullptr}, {"logo", 0, nullptr},      {"pr_2kage32", 0, nullptr},
                                     {"pr_3kage32", 0, nullptr}, {"pr_kage32", 0, nullptr}};
KZS_TEXTURE_LIST g_bigFarTex = {g_bigFarNames, 8};

// The figures' trees (a guard's, the large figure's near and far trees: mesh models at their
// nodes) and the large figure's land node template, from the data module by name.
enum : s32 { M_GUARD_TREE, M_BIG_TREE, M_BIG_FAR_TREE, M_BIG_LAND, M_COUNT };
// The order must match the M_* enum, because the table is looked up by those indices.
const char* const kModelNames[M_COUNT] = {"meshobject_stg12_fig", "meshobject_stg12_figene",
                                          "meshobject_stg12_figene_far", "object_stg12_cl_figene"};
DataExportTable<M_COUNT> g_models = {kModelNames, "guard figure"};

//! The two special nodes of a figure's tree, which drop where they stand: the first and the fourth
//! a break visits (the legs and the gun).
bool SpecialNode(s32 visited) {
    return visited == 0 || visited == 3;
}

// The large figure's land node template (none: a node without a model, which registers nothing).
const KZS_OBJECT& BigTemplate() {
    static const KZS_OBJECT kNone{};
    const KZS_OBJECT* t = g_models.Object(M_BIG_LAND);
    return t ? *t : kNone;
}

struct FigureKind {
    u32 flags;   // bit 0: drawn with render flags 0x2400
    // Zero or less means that the far tree is never chosen.
    f32 farDistance;
    KZS_TEXTURE_LIST* nearTex;
    s32 nearTree; // M_* of the tree
    KZS_TEXTURE_LIST* farTex;
    s32 farTree;
    ColliShape shape;
    bool landNode;
    // A nonzero value keeps the near or far tree from being drawn; each row below has both at 0.
    u32 skipNear, skipFar;
};
// Rows are indexed by kind, so they must stay in the order FIG_AI, FIG_ENE, FIG_AI2. The first and
// last rows hold the same values.
const FigureKind kKinds[FIG_KINDS] = {
    {0, 0.0f, &g_guardTex, M_GUARD_TREE, &g_guardTex, M_GUARD_TREE,
     {12, COLLI_FORM_SPHERE, 0x77, 0x00, 0x780400, {0.0f, 10.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}}, false, 0, 0},
    {1, 300.0f, &g_bigTex, M_BIG_TREE, &g_bigFarTex, M_BIG_FAR_TREE,
     {12, COLLI_FORM_SPHERE, 0x77, 0x00, 0x400, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}}, true, 0, 0},
    {0, 0.0f, &g_guardTex, M_GUARD_TREE, &g_guardTex, M_GUARD_TREE,
     {12, COLLI_FORM_SPHERE, 0x77, 0x00, 0x780400, {0.0f, 10.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}}, false, 0, 0}};

const FigureKind& KindOf(const Task* task) {
    // A task without a record, or with a byte of 3 or more, falls back to row 0, so the result is
    // always a valid row.
    const u8 k = task->data1 ? task->data1->byte3 : 0;
    return kKinds[k < FIG_KINDS ? k : 0];
}

// A random value of 0 gives -0.25, 16384 gives 0 and 32767 gives just under 0.25.
f32 Jitter() {
    return ((f32)GameRandom() / 32768.0f - 0.5f) * 0.5f;
}

void Create(Task* task, s32 kind) {
    if (!task || !task->data1) return;
    // The kind must be stored before the common creation runs, since that reads its row through
    // this byte.
    task->data1->byte3 = (u8)kind;
    Stg12FigureCreate(task);
}

// One flying piece per node of the near tree, visiting after each node its next sibling, else
// its first child.
void Break(Task* task) {
    TaskData1* d = task->data1;
    const FigureKind& k = KindOf(task);
    // Carries node offsets into the world: the figure's place, then its turn about y. Each node's
    // offset is used as it stands, without adding up those of its parents.
    KZS_MATRIX frame = kzUnitMatrix;
    kzTranslate(&frame, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&frame, d->ang[1]);
    s32 guard = 0;
    // Each node, and its model, only where the record that names it leads.
    const char* who = "stage 12 figure";
    const KZS_OBJECT* holder = nullptr;
    // A node that has a sibling never has its own child visited. The limit of 64 ends the walk
    // even if the links form a loop. A piece skipped by the continue below still advances the
    // count, so the positions SpecialNode tests for do not shift.
    for (KZS_OBJECT* n = g_models.Object(k.nearTree); n && guard < 64 && kzTreeNodeHeld(holder, n, who);
         holder = n, n = n->sibling ? n->sibling : n->child, guard++) {
        const KZS_VECTOR offset = {n->pos[0], n->pos[1], n->pos[2]};
        KZS_VECTOR at;
        kzCalcPoint(&frame, &at, &offset, 0);
        const auto* model = static_cast<const KZS_MESH_MODEL*>(kzNodeModelHeld(n, sizeof(KZS_MESH_MODEL), who));
        // The same turns the node has in the figure, without any translation. They turn the mesh
        // centre into a direction, so a piece flies toward the side on which its mesh lies.
        KZS_MATRIX turn = kzUnitMatrix;
        kzRotateY(&turn, d->ang[1]);
        kzRotateZ(&turn, n->ang[2]);
        kzRotateY(&turn, n->ang[1]);
        kzRotateX(&turn, n->ang[0]);
        const KZS_VECTOR centre = model ? KZS_VECTOR{model->center[0], model->center[1], model->center[2]}
                                        : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        KZS_VECTOR dir;
        kzCalcPoint(&turn, &dir, &centre, 1);
        const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // A missing model or a centre at the origin has no direction to normalise; a tiny upward
        // one avoids dividing by zero.
        if (len > 0.001f)
            dir = {dir.x / len, dir.y / len, dir.z / len};
        else
            dir = {0.0f, 0.001f, 0.0f};
        const f32 j1 = Jitter(), j2 = Jitter(), j3 = Jitter();
        // With no jitter, a direction of (1, 0, 0) gives a velocity of (1, 1.8, 0), so the upward
        // push outweighs the sideways one.
        KZS_VECTOR vel = {dir.x + j1, dir.y + 1.8f + j2, dir.z + j3};
        // The count is read again for each node. In a crowd a random value of 13107 (0.39999)
        // still keeps the piece and 13108 (0.40002) drops it.
        if (CrashPieceCount() >= FIG_CROWD && (f32)GameRandom() / 32768.0f >= 0.4f) continue;
        u32 flags = 0x8060;
        // This comes after the crowd test, so the special nodes can be dropped as well.
        if (SpecialNode(guard)) {
            vel = {0.0f, 0.0f, 0.0f};
            flags = 0x83C0;
        }
        const KZS_ANGLE ang[3] = {n->ang[0], n->ang[1] + d->ang[1], n->ang[2]};
        CrashPieceAdd(&at, ang, n->model, k.nearTex, d->pos.y - 0.5f, nullptr, &vel, flags);
    }
    ScoreAdd(FIG_POINTS);
    // Each kind attaches just one shape, so disabling the first turns off the whole figure.
    if (d->colli && d->colli->shapes && d->colli->shapeCount) d->colli->shapes[0].attr |= COLLI_ATTR_DISABLED;
    EnemyDefeat(d, EnemyWorkOf(task));
    // Retiring comes last because the steps above still use the task's records.
    SetObjectRetireOrRelease(task);
}
} // namespace

// A kind outside 0..2 gives the tree of kind 0.
KZS_OBJECT* Stg12FigureTree(s32 kind) {
    return g_models.Object(kKinds[kind >= 0 && kind < FIG_KINDS ? kind : 0].nearTree);
}

void Stg12FigureAiCreate(Task* task) {
    Create(task, FIG_AI);
}
void Stg12FigureEneCreate(Task* task) {
    Create(task, FIG_ENE);
}
void Stg12FigureAi2Create(Task* task) {
    Create(task, FIG_AI2);
}

// Nothing is attached when the record is missing or the cull test succeeds. An out-of-range kind
// is written back as 0 before the row is read, so later lookups agree with what was built here.
// The defeat flag is set only if an enemy record could be made.
void Stg12FigureCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    if (d->byte3 >= FIG_KINDS) d->byte3 = 0;
    const FigureKind& k = KindOf(task);
    if (k.landNode) Stg12LandNodeNew(task, BigTemplate());
    StageObjectStart(task, Stg12FigureExec, Stg12FigureDisplay, Stg12FigureDestruct);
    ColliAttach(task, &k.shape, 1, 2);
    if (EnemyWork* w = EnemyWorkNew(task)) w->flags |= ENEMY_DEFEAT_SPARK;
}

void Stg12FigureExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    Stg12LandNodeNear(task);
    // Only a figure that was not hit is enlisted for collision; a hit one goes straight to Break
    // in the same frame.
    if (!EnemyCheckHit(d, EnemyWorkOf(task))) {
        ColliEnlist(task);
        return;
    }
    Break(task);
}

// The distance is measured in all three axes and the limit itself counts as far: an eye 180 away
// in x and 240 in z is exactly 300 away and gets the large figure's far tree.
s32 Stg12FigureFarTree(const Task* task, const KZS_VECTOR* eye) {
    const FigureKind& k = KindOf(task);
    if (!task->data1 || !eye || k.farDistance <= 0.0f) return 0;
    const KZS_VECTOR& p = task->data1->pos;
    const f32 dx = p.x - eye->x, dy = p.y - eye->y, dz = p.z - eye->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) >= k.farDistance ? 1 : 0;
}

void Stg12FigureDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const FigureKind& k = KindOf(task);
    // A screen number outside 0..3 uses view 0; if that view is null, the near tree is drawn.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[screen];
    const bool far = v && Stg12FigureFarTree(task, &v->pos);
    if (!kzPushMatrix()) return;
    // Set only after the push has succeeded, so the early return above cannot leave these flags
    // on; the same test clears them at the end.
    if (k.flags & 1) DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The figure draws with its list, and not without it.
    if (!(far ? k.skipFar : k.skipNear) && TexListSetIfLoaded(far ? k.farTex : k.nearTex)) {
        // A missing tree or list skips only this draw; the matrix and the flags are still restored
        // below.
        if (KZS_OBJECT* tree = g_models.Object(far ? k.farTree : k.nearTree)) LateDrawObject(tree);
    }
    kzPopMatrix();
    if (k.flags & 1) DrawCtrlClear(0x2400);
}

void Stg12FigureDestruct(Task* task) {
    Stg12LandNodeFree(task);
    EnemyTaskDestructor(task);
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* WbFigureTextureLists[] = {&g_guardTex, &g_bigTex, &g_bigFarTex, nullptr};
