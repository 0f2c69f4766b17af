// Stage 30's curved grind-rail pieces, GLIND and GLIND_B, and the rail path builder that the
// straight pieces share (see o_fr_glind.h).
#include "src/stg30_Drevan/o_fr_glind.h"
#include "src/stage_draw.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"

namespace stg30 {
namespace {
// The placed pieces turn a local rail template into a world path, keep it in userWord and hand the
// same pointer to a controller child. Curved pieces also register dynamic collision and keep a
// world sphere in work64 for the nearness test. Both kinds draw through the late-draw calls. In
// the points below, segLen is the distance to the next point, so the last one holds 0: point 0 at
// (5.25, 0) to point 1 at (5.25, 6.24) gives 6.24.
PathPoint1 g_curved[13] = {
    {0, -15723, 6.24f, {5.25f, 0.0f, 0.0f}},     {0, -12626, 6.05f, {5.25f, 6.24f, 0.0f}},
    {0, -6984, 6.6f, {3.0f, 11.86f, 0.0f}},      {0, -2166, 7.24f, {-2.65f, 15.25f, 0.0f}},
    {0, -1665, 5.79f, {-9.9f, 15.25f, 0.0f}},    {0, -4903, 6.1f, {-15.61f, 16.2f, 0.0f}},
    {0, -9815, 6.1f, {-21.07f, 18.93f, 0.0f}},   {0, -13909, 5.79f, {-23.8f, 24.39f, 0.0f}},
    {0, -15148, 47.14f, {-24.75f, 30.1f, 0.0f}}, {0, -12358, 6.16f, {-24.75f, 77.24f, 0.0f}},
    {0, -6150, 6.16f, {-27.04f, 82.96f, 0.0f}},  {0, -1323, 7.24f, {-32.76f, 85.25f, 0.0f}},
    {0, -1323, 0.0f, {-40.0f, 85.25f, 0.0f}}};
// Each straight rail is centred on its origin and runs from +X to -X, so its points lie at plus
// and minus half the length.
PathPoint1 g_straight[3][2] = {{{0, 0, 100.0f, {50.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {-50.0f, 0.0f, 0.0f}}},
                               {{0, 0, 150.0f, {75.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {-75.0f, 0.0f, 0.0f}}},
                               {{0, 0, 200.0f, {100.0f, 0.0f, 0.0f}}, {0, 0, 0.0f, {-100.0f, 0.0f, 0.0f}}}};

// The two variants' models, light strips and collision templates are the data module's (a missing
// template: that piece stands without collision). The bounding sphere is the variant's model's;
// the rail's own below serves when the model is absent.
DataExportCache g_model[2], g_strip[2], g_list[2];
const char* const kModelNames[2] = {"mesh_stg30_glind0", "mesh_stg30_glind1"};
const char* const kStripNames[2] = {"mesh_stg30_glind_strip0", "mesh_stg30_glind_strip1"};
const char* const kListNames[2] = {"texlist_stg30_glind0", "texlist_stg30_glind1"};

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 30 rail"));
}
// The collision templates: variant 0's, variant 1's, and variant 1's second model (its child's).
DataExportCache g_colli[3];
const char* const kColliNames[3] = {"object_stg30_cl_glind0", "object_stg30_cl_glind1", "object_stg30_cl_glind_b"};
const KZS_OBJECT* ColliTemplate(s32 i) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_colli[i], kColliNames[i], "stage 30 rail"));
}
const KZS_VECTOR kModelCentre = {-17.375f, 42.625f, 0.0f};
constexpr f32 kModelRadius = 50.0f;

// Only wraps a value to 16 bits; the flipping is in the callers' arithmetic. For example 0x1000 -
// 0x8000 comes out as 0x9000.
u16 Flip(s32 v) {
    return (u16)v;
}

// WorldSphere and the path builder both place through this function, so sphere and rail agree.
// Rotations do not commute, so a change of order here would move both away from pieces already
// placed. No scale is applied: the SET scale carries parameters instead.
void PlaceMatrix(KZS_MATRIX* m, const KZS_VECTOR& p, const s32 rot[3]) {
    *m = ComObjIdentity;
    kzTranslate(m, p.x, p.y, p.z);
    kzRotateZ(m, (KZS_ANGLE)rot[2]);
    kzRotateY(m, (KZS_ANGLE)rot[1]);
    kzRotateX(m, (KZS_ANGLE)rot[0]);
}

// The bounding sphere (local centre and radius) of a variant's model.
void ModelSphere(s32 variant, KZS_VECTOR* centre, f32* radius) {
    const KZS_MESH_MODEL* m = Mesh(&g_model[variant], kModelNames[variant]);
    // A model whose radius is zero takes the fallback as well as an absent one.
    if (m && m->radius > 0.0f) {
        *centre = {m->center[0], m->center[1], m->center[2]};
        *radius = m->radius;
    } else {
        *centre = kModelCentre;
        *radius = kModelRadius;
    }
}

// The world centre and radius of a variant's model placed by the task.
void WorldSphere(const TaskData1* d, s32 variant, RailPieceWork* w) {
    KZS_VECTOR local{};
    ModelSphere(variant, &local, &w->radius);
    KZS_MATRIX m;
    PlaceMatrix(&m, d->pos, d->ang);
    kzCalcPoint(&m, &w->centre, &local, 0);
}

// The collision copy registered as dynamic land: bits 0 and 1 cleared, 0x10 set, at the task's
// position and rotation, with the size class of the model's reach.
void ColliRegister(Task* task, const KZS_OBJECT* tmpl, u32 landFlags, f32 radius) {
    // The 15 added to the radius is the same margin the exec routines use for their nearness test;
    // keep them equal.
    KZS_OBJECT* node = DynLandTake(task, tmpl, 3u, nullptr, task->data1->ang,
                                   landFlags | LodFlagsForDistance(radius + 15.0f));
    if (node) node->evalFlags |= 0x10u;
}

// The variant goes into index first because the display picks its model by it. Without a work
// record the function leaves before StageObjectStart, so none of the piece's routines are
// installed.
void CurvedCreate(Task* task, u8 variant) {
    if (!task || !task->data1) return;
    TaskData1* d = task->data1;
    d->index = variant;
    if (ComObjCull(task)) return;
    auto* w = static_cast<RailPieceWork*>(MEM_CALLOC(1, sizeof(RailPieceWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, RailPieceExec, RailPieceDisplay, RailPieceDestroy);
    // A failed path is not fatal: the piece still draws and collides, but has no controller to
    // ride on. The piece owns the path and frees it in RailPieceDestroy.
    if (PathData* path = RailPiecePathBuild(&d->pos, d->ang, &RailCurvedTemplate, true)) {
        SlotSet(task->userWord, path);
        RailPieceControllerSpawn(task, path);
    }
    WorldSphere(d, variant, w);
    ColliRegister(task, ColliTemplate(variant), 1u, w->radius);
    if (variant == RAIL_CURVED_B) TaskSpawnChild(TASK_DATA1, RailPieceBInit, task);
}
} // namespace

// The record has to be in work16 before the controller can use the path, so a child without one is
// released rather than left running. The path pointer is shared, not copied.
void RailPieceControllerSpawn(Task* task, PathData* path) {
    Task* c = TaskSpawnChild(0, PathCtrlInitFeet, task);
    if (!c) return;
    auto* w = static_cast<PathCtrlWork*>(MEM_CALLOC(1, sizeof(PathCtrlWork)));
    if (!w) {
        TaskRelease(c);
        return;
    }
    w->path = path;
    SlotSet(c->work16, w);
}

// The total length is stored by hand and copied unchanged by the builder, so it must follow any
// edit of the points; here the twelve segments add up to 116.62 within rounding. The control
// pointer is null in all four templates.
const PathData RailCurvedTemplate = {1, 13, 116.62f, g_curved, nullptr};
const PathData RailStraightTemplates[3] = {{1, 2, 100.0f, g_straight[0], nullptr},
                                           {1, 2, 150.0f, g_straight[1], nullptr},
                                           {1, 2, 200.0f, g_straight[2], nullptr}};

PathData* RailPiecePathBuild(const KZS_VECTOR* pos, const s32 rot[3], const PathData* tmpl, bool continuity) {
    if (!pos || !rot || !tmpl || tmpl->count <= 0 || !tmpl->points) return nullptr;
    // Both blocks are requested before either is tested, so the failure branch frees whichever one
    // was obtained.
    auto* path = static_cast<PathData*>(MEM_CALLOC(1, sizeof(PathData)));
    auto* pts = static_cast<PathPoint1*>(MEM_CALLOC((u32)tmpl->count, sizeof(PathPoint1)));
    if (!path || !pts) {
        if (path) MEM_FREE(path);
        if (pts) MEM_FREE(pts);
        return nullptr;
    }
    KZS_MATRIX base;
    PlaceMatrix(&base, *pos, rot);
    const auto* tp = static_cast<const PathPoint1*>(tmpl->points);
    enum { NONE, FLIP_A, FLIP_B } mode = NONE;
    // Each flip is its own inverse in 16-bit arithmetic: applying it twice gives back the same
    // pair.
    const auto flipA = [](s32& x, s32& y) {
        x = Flip(x - 0x8000);
        y = Flip(0x8000 - y);
    };
    const auto flipB = [](s32& x, s32& y) {
        x = Flip(0x8000 - x);
        y = Flip(y - 0x8000);
    };
    for (s32 i = 0; i < tmpl->count; i++) {
        // Every point starts again from the piece's placement, so one point's angles do not add to
        // the next one's.
        KZS_MATRIX m = base;
        kzRotateZ(&m, (KZS_ANGLE)tp[i].angY);
        kzRotateX(&m, (KZS_ANGLE)tp[i].angX);
        s32 x = 0, y = 0, z = 0;
        // The y turn is dropped, since a path point stores two angles only.
        MatrixEulerB(&m, &x, &y, &z); // Rz(z) Rx(x) Ry(y): the point's pair is (x, z)
        s32 ax = Flip(x), ay = Flip(z);
        if (continuity) {
            if (mode == FLIP_A) flipA(ax, ay);
            if (mode == FLIP_B) flipB(ax, ay);
            if (i > 0) {
                // The difference is cut to 16 bits so that crossing zero is no jump: from 0xF000
                // to 0x1000 counts as 0x2000. It is taken against the stored previous pair, which
                // may itself be flipped.
                const s32 dx = (s16)(ax - (u16)pts[i - 1].angX), dy = (s16)(ay - (u16)pts[i - 1].angY);
                // With a previous X angle of 0, the pair (0x7000, 0x1000) differs by 0x7000 and
                // becomes (0xF000, 0x7000), only 0x1000 away in X. The X test comes first, so Y is
                // looked at only when X did not jump.
                if (dx < -0x3000 || dx > 0x3000) {
                    flipA(ax, ay);
                    mode = FLIP_A;
                } else if (dy < -0x3000 || dy > 0x3000) {
                    flipB(ax, ay);
                    mode = FLIP_B;
                }
            }
        }
        pts[i].angX = (s16)ax;
        pts[i].angY = (s16)ay;
        pts[i].segLen = tp[i].segLen;
        // Positions go through base, not m: the point's own angles turn the rail's direction there
        // and must not move the point.
        kzCalcPoint(&base, &pts[i].pos, &tp[i].pos, 0);
    }
    *path = {tmpl->form, tmpl->count, tmpl->length, pts, tmpl->control};
    return path;
}

void RailPiecePathFree(PathData* path) {
    // Whoever rides the rail lets go of it before its path goes.
    PathRecordFree(path, __FILE__, __LINE__, __LINE__);
}

PathData* RailPiecePathOf(const Task* task) {
    return task ? SlotAs<PathData*>(task->userWord) : nullptr;
}

RailPieceWork* RailPieceWorkOf(const Task* task) {
    return task ? reinterpret_cast<RailPieceWork*>(task->work64) : nullptr;
}

void RailPieceCreate(Task* task) {
    CurvedCreate(task, RAIL_CURVED);
}

void RailPieceCreateB(Task* task) {
    CurvedCreate(task, RAIL_CURVED_B);
}

// The dynamic collision is live only while a player is near the model.
void RailPieceExec(Task* task) {
    if (ComObjCull(task)) return;
    const RailPieceWork* w = RailPieceWorkOf(task);
    // The sphere was fixed at creation, so a piece moved later would need WorldSphere run again.
    if (w) ComObjNearBit(task->data1, &w->centre, w->radius + 15.0f);
}

void RailPieceDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 v = d->index == RAIL_CURVED_B ? 1 : 0;
    KZS_MESH_MODEL* rail = Mesh(&g_model[v], kModelNames[v]);
    // Both tests return before anything is pushed, so the single pop at the end stays balanced.
    if (!rail || !kzPushMatrix()) return;
    // The rail and its light strip draw with the rail's list alone.
    const bool listed = DataTextureListSetOnce(&g_list[v], kListNames[v], "stage 30 rail");
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    if (listed) LateDrawModel(rail);
    // Scale x is the strip's scroll rate here, not a size; on the straight rails it selects the
    // length and scale y scrolls.
    const s32 u = FrameScroll(SetParamInt(d->scale.x));
    KZS_MESH_MODEL* strip = Mesh(&g_strip[v], kStripNames[v]);
    LateDrawModelParam2(listed ? strip : nullptr, (u16)u, 0);
    kzPopMatrix();
}

// The slots are cleared after freeing, so RailPiecePathOf and RailPieceWorkOf give null afterwards
// instead of a stale pointer.
void RailPieceDestroy(Task* task) {
    RailPiecePathFree(RailPiecePathOf(task));
    task->userWord = 0;
    DynLandRelease(task);
    if (task->work64) {
        MEM_FREE(task->work64);
        task->work64 = nullptr;
    }
}

// Sets exec and destroy but no display, as the child exists for its collision. Its sphere is that
// of variant 1's visible model, not of the second collision model.
void RailPieceBInit(Task* task) {
    if (!task || !task->data1) return;
    auto* w = static_cast<RailPieceWork*>(MEM_CALLOC(1, sizeof(RailPieceWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = RailPieceBExec;
    task->dest = RailPieceBDestroy;
    WorldSphere(task->data1, RAIL_CURVED_B, w);
    ColliRegister(task, ColliTemplate(2), 0x400001u, w->radius);
}

void RailPieceBExec(Task* task) {
    const RailPieceWork* w = RailPieceWorkOf(task);
    if (w && task->data1) ComObjNearBit(task->data1, &w->centre, w->radius + 15.0f);
}

void RailPieceBDestroy(Task* task) {
    DynLandRelease(task);
    if (task->work64) {
        MEM_FREE(task->work64);
        task->work64 = nullptr;
    }
}

// ---- GLINDRB -----------------------------------------------------------------------------------
namespace {
const char* const kRailBNames[12] = {
    "mesh_stg30_glindrb0",       "mesh_stg30_glindrb1",       "mesh_stg30_glindrb2",
    "mesh_stg30_glindrb_strip0", "mesh_stg30_glindrb_strip1", "mesh_stg30_glindrb_strip2",
    "mesh_stg30_glindrb_lamp0",  "mesh_stg30_glindrb_lamp1",  "mesh_stg30_glindrb_lamp2",
    "texlist_stg30_glindrb0",    "texlist_stg30_glindrb1",    "texlist_stg30_glindrb2"};
DataExportTable<12> g_railB{kRailBNames, "stage 30 rail"};
} // namespace

// The unsigned remainder keeps the kind within 0-2 for negative values too: 5 gives 2 and -1 gives
// 0, where a signed remainder would give -1 and index outside the tables.
s32 RailStraightKind(f32 scaleX) {
    return (s32)((u32)SetParamInt(scaleX) % 3u);
}

void RailBCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, RailBExec, RailBDisplay, RailBDestroy);
    TaskData1* d = task->data1;
    // Continuity is not needed: both template points have zero angles, so they come out with the
    // same pair.
    PathData* path =
        RailPiecePathBuild(&d->pos, d->ang, &RailStraightTemplates[RailStraightKind(d->scale.x)], false);
    if (!path) return;
    SlotSet(task->userWord, path);
    RailPieceControllerSpawn(task, path);
}

void RailBExec(Task* task) {
    if (ComObjCull(task)) return;
    // The phase wraps at 16 bits, 32640 + 640 becoming -32256, and the draw reads it unsigned, so
    // the sine runs on smoothly. A full pulse takes 102.4 frames, and the lamp holds its
    // brightness while time is stopped.
    if (!TimeStopMask) task->data1->timer = (s16)(task->data1->timer + RAIL_LAMP_STEP);
}

void RailBDisplay(Task* task) {
    RailStraightDraw(task->data1, &g_railB);
}

void RailStraightDraw(const TaskData1* d, DataExportTable<12>* look) {
    const s32 k = RailStraightKind(d->scale.x);
    KZS_MESH_MODEL* rail = look->Mesh(k);
    // Unlike the curved pieces, nothing at all is drawn without the texture list.
    if (!rail || !look->SetList(9 + k) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    LateDrawModel(rail);
    const s32 u = FrameScroll(SetParamInt(d->scale.y));
    LateDrawModelParam2(look->Mesh(3 + k), (u16)u, 0);
    // Maps the sine from -1..1 to a 0..1 blend factor: timer 0 gives 0.5, 0x4000 gives 1 and
    // 0xC000 gives 0.
    const f32 pulse = (kzSin((KZS_ANGLE)(u16)d->timer) + 1.0f) * 0.5f;
    LateDrawModelParam(look->Mesh(6 + k), ArgbLerp(0xFFFFFFFFu, 0xFF303030u, pulse));
    kzPopMatrix();
}

// Straight rails allocate no work record and register no collision, so the path is all there is to
// give back.
void RailBDestroy(Task* task) {
    RailPiecePathFree(RailPiecePathOf(task));
    task->userWord = 0;
}
} // namespace stg30
