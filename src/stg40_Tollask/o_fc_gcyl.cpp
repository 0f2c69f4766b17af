// Stage 40's gravity cylinders (see o_fc_gcyl.h).
#include "src/stg40_Tollask/o_fc_gcyl.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

// Makes set objects into cylinders whose gravity pulls a player toward their axis. Each object
// draws itself and spawns a chain of gravity tasks, the second only when player 2 exists; a
// gravity task tests its player's position in the cylinder's own frame and reports its id to that
// player's manager. The manager's word carries the lowest id over to the next frame, and
// GravityCylDone stops a second push in the same frame, so both rely on the manager running once a
// frame. The fittings and sparks take no part in this gravity.
Task* GravityCylManager[2] = {nullptr, nullptr};
u8 GravityCylDone[2] = {0, 0};

namespace {
// The cylinders' models from the data module: body, ring and top of FCG_CYL0 and FCG_CYL1 (a
// missing one is logged once and not drawn).
const char* const kCylNames[2][3] = {
    {"object_stg40_cyl0_body", "object_stg40_cyl0_ring", "object_stg40_cyl0_top"},
    {"object_stg40_cyl1_body", "object_stg40_cyl1_ring", "object_stg40_cyl1_top"},
};
DataExportCache g_cylCache[2][3] = {};
KZS_CHUNK_MODEL* CylModel(s32 kind, s32 i) {
    return DataChunkModelOnce(&g_cylCache[kind][i], kCylNames[kind][i], "stage 40 gravity cylinder");
}
// The solid cap's collision template (without it no cap is made).
const KZS_OBJECT* CapTemplate() {
    static DataExportCache cache;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&cache, "object_stg40_cl_cyl1_cap", "stage 40 cylinder cap"));
}

// The two sizes here are starting values: GravityCylStart overwrites them with the task's own
// scale x and y.
const ColliShape kCylShape = {GCYL_TAG, COLLI_FORM_SEGMENT, 0x77, 0xE0, 0x302200, {0.0f, 0.0f, 0.0f},
                              (f32)GCYL_SURFACE, (f32)GCYL_HALF_LENGTH, 0.0f, 0, {0, 0, 0}};
const ColliShape kPartsShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {36.0f, 0.0f, 0.0f}, 8.0f, 23.0f, 0.0f, 0, {0, 0, 0}};
// Used twice: for the crackling spot itself and for each of the ten sparks it spawns.
const ColliShape kSparkShape = {0, COLLI_FORM_SPHERE, 0x70, 0xE2, 0x400, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const KZS_VECTOR kSparkOffsets[GCYL_SPARK_CHILDREN] = {
    {-38.7f, 0.0f, -37.9f}, {-48.3f, 0.0f, -24.2f}, {-28.3f, 0.0f, -24.0f}, {10.5f, 0.0f, -53.6f}, {-13.8f, 0.0f, -34.5f},
    {-8.5f, 0.0f, -53.4f},  {-54.2f, 0.0f, -6.7f},  {4.4f, 0.0f, -37.1f},   {-24.2f, 0.0f, -48.6f}, {-36.7f, 0.0f, -7.3f}};

// The low byte of a set object's y angle carries the cylinder's id, so it must not turn the
// cylinder: 0x1234 is an angle of 0x1200 and an id of 0x34.
KZS_ANGLE LowByteCleared(KZS_ANGLE a) {
    return (KZS_ANGLE)(a & ~0xFF);
}

// A SET outer shell radius that is no size makes a cylinder without gravity. FCG_CYL0 asks every
// frame it stays placed, so the line is said once per placed object (byte 3 of the object's own
// record, which no gravity task copies from such an object, marks it said).
bool ShellUsable(TaskData1* d) {
    if (SetParamFloat(d->scale.z) > 0.0f) return true;
    if (!d->byte3) {
        d->byte3 = 1;
        GameLogWarn("FCG_CYL: shell radius %g is not above 0; the cylinder holds no gravity", (double)d->scale.z);
    }
    return false;
}

Task* GravityTaskNew(Task* parent, const TaskData1& from, u8 player) {
    Task* t = TaskSpawnChild(TASK_DATA1, GravityCylStart, parent);
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    *t->data1 = from;
    // The record copy above also copied the source's collision pointer. It is cleared so that two
    // tasks do not hold the same collision; scale z, the shell radius, is kept from the copy.
    t->data1->colli = nullptr;
    t->data1->scale.x = (f32)GCYL_SURFACE;
    t->data1->scale.y = (f32)GCYL_HALF_LENGTH;
    t->data1->action = player;
    return t;
}

void GravityTasksCreate(Task* task) {
    if (!ShellUsable(task->data1)) return;
    Task* first = GravityTaskNew(task, *task->data1, 0);
    // The second task copies the first one's record before GravityCylStart has unpacked it;
    // afterwards the id and the spin would be gone from the angles. Hanging it under the first
    // also leaves one childless task at the end of the chain, which carries the collision shape
    // for both.
    if (first && PlayerData1Tbl[1]) GravityTaskNew(first, *first->data1, 1);
}

// The frame of a cylinder: translate, turn about y, then about z.
KZS_MATRIX CylFrame(const TaskData1* d, KZS_ANGLE ay, KZS_ANGLE az) {
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, ay);
    kzRotateZ(&m, az);
    return m;
}

// The low half collects the lowest id touched in the current frame, the high half holds the lowest
// id of the frame before, which is the owner. Ids are one byte, so 256 in either half can name no
// cylinder.
u32& ManagerWord(Task* manager) {
    return manager->userWord;
}

// The last gravity task of the chain: the one without a child.
Task* ChainLast(Task* task) {
    while (task->child) task = task->child;
    return task;
}

// Looks for the player's task among the hits recorded on the owner's collision, reading no more
// than COLLI_HIT_MAX of them even if the count is higher. Hits whose other shape is 255 do not
// count.
bool HitByPlayer(Task* owner, s32 player) {
    const ColliInfo* ci = owner && owner->data1 ? owner->data1->colli : nullptr;
    if (!ci || !PlayerTaskTbl[player]) return false;
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++)
        if (ci->hits[i].otherShape != 255 && ci->hits[i].other == PlayerTaskTbl[player]) return true;
    return false;
}

void CylDraw(const TaskData1* d, s32 kind, bool bodyOnly) {
    KZS_CHUNK_MODEL* const models[3] = {CylModel(kind, 0), CylModel(kind, 1), CylModel(kind, 2)};
    if (!models[0] && !models[1] && !models[2]) return;
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, LowByteCleared(d->ang[1]));
    kzRotateZ(m, d->ang[2]);
    const s32 spin = (s16)(d->ang[0] & 0xFFFF);
    // The spin is a signed 16-bit value and a tenth of it, cut to a whole number, is turned each
    // frame: a spin of 512 gives 51 units a frame. The turn comes from the frame count, so no
    // angle has to be stored.
    kzRotateY(m, (KZS_ANGLE)(-(s32)(spin * 0.1f) * GameFrameCount));
    if (models[0]) {
        DrawCtrlSet(0x2400);
        kzDrawModel(models[0]);
        DrawCtrlClear(0x2400);
    }
    if (!bodyOnly) {
        if (models[1]) {
            ModelTextureNumberSet(models[1], ClockStep(GameFrameCount, 2, 8) + 7 + kind);
            kzDrawModel(models[1]);
        }
        if (models[2]) {
            // This turn is added to the body's spin already in the matrix; 512 units a frame make
            // a full extra turn in 128 frames.
            kzRotateY(m, (KZS_ANGLE)(GameFrameCount * 512));
            kzDrawModel(models[2]);
        }
    }
    kzPopMatrix();
}

// On true a matrix has been pushed and the caller must pop it after drawing; on false nothing was
// pushed and the caller must not pop.
bool PlaceObject(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    return true;
}
} // namespace

// ---- Gravity ----------------------------------------------------------------------------------

void CylGravitySet(s32 player, const KZS_VECTOR& g) {
    PlayerGravityDirSet(player, g);
}

void CylGravityReset(s32 player) {
    CylGravitySet(player, {0.0f, -1.0f, 0.0f});
}

Task* GravityCylManagerCreate(s32 player) {
    if (player < 0 || player > 1) return nullptr;
    Task* t = StageTaskCreate(0, ManGCylExecutor, "ManGCylExecutor");
    if (!t) return nullptr;
    t->data1->index = (u8)player;
    t->dest = GravityCylManagerFree;
    // Both halves start at 256, so no cylinder owns the player at first and the manager's first
    // run resets the gravity.
    ManagerWord(t) = GCYL_WORD_START;
    GravityCylManager[player] = t;
    return t;
}

// Clearing the table entry lets the next GravityCylStart make a new manager and keeps
// GravityCylExec from using the released one.
void GravityCylManagerFree(Task* task) {
    for (Task*& m : GravityCylManager)
        if (m == task) m = nullptr;
}

void ManGCylExecutor(Task* task) {
    const s32 i = task->data1->index & 1;
    u32& w = ManagerWord(task);
    if ((w & 0xFFFF) >= GCYL_NONE) CylGravityReset(i);
    // The ids gathered so far move to the owner half and the low half is emptied. If cylinders 5
    // and 3 were both touched, the low half is 3 and the word becomes 0x00030100, so cylinder 3
    // owns the player next.
    w = (w << 16) + GCYL_NONE;
    GravityCylDone[i] = 0;
}

void GravityCylStart(Task* task) {
    TaskData1* d = task->data1;
    const s32 i = d->action & 1;
    if (!GravityCylManager[i]) GravityCylManagerCreate(i);
    // The id and the spin are packed in the angles and must be read out before the lines below
    // clear them. From here on the angles describe only how the cylinder lies.
    d->index = (u8)(d->ang[1] & 0xFF);
    d->timer = (s16)(d->ang[0] & 0xFFFF);
    d->ang[0] = 0;
    d->ang[1] = LowByteCleared(d->ang[1]);
    d->ang[2] = LowByteCleared(d->ang[2]);
    d->byte3 = 0;
    // Only the end of the chain gets a shape, so the cylinder is not registered once per player.
    // The radius is recalculated after the sizes change, since it depends on them.
    if (!task->child && ColliAttach(task, &kCylShape, 1, 4)) {
        d->colli->shapes[0].a = d->scale.x;
        d->colli->shapes[0].b = d->scale.y;
        ColliCalcRadius(task);
    }
    StageObjectStart(task, GravityCylExec, NullRoutine);
}

void GravityCylExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 i = d->action & 1;
    const TaskData1* p = PlayerData1Tbl[i];
    Task* manager = GravityCylManager[i];
    bool setNow = false, onShell = false;
    KZS_VECTOR local = {};
    const KZS_MATRIX frame = CylFrame(d, d->ang[1], d->ang[2]);
    if (p && p->colli && p->colli->shapes && p->colli->shapeCount && manager) {
        KZS_VECTOR centre;
        ColliShapeWorldCenter(p, &p->colli->shapes[0], &centre);
        KZS_MATRIX inverse;
        kzInvertMatrix(&frame, &inverse);
        kzCalcPoint(&inverse, &local, &centre, 0);
        const f32 r = std::sqrt(local.x * local.x + local.z * local.z);
        // With the surface at 30 the player counts as on the shell from just over 25 out to the
        // shell radius in scale z. The 5 units of slack inside the surface keep a slightly sunken
        // player attached.
        onShell = std::fabs(d->scale.x) - 5.0f < r && r < std::fabs(d->scale.z);
        const f32 half = std::fabs(d->scale.y);
        // The length reaches 78 either way from the centre. A player already attached may go 13.5
        // further at the positive end, up to 91.5, before being let go.
        const bool along = std::fabs(local.y) <= half || (d->byte3 > 0 && local.y > 0.0f && local.y <= half + 13.5f);
        if (onShell && along) {
            u32& w = ManagerWord(manager);
            if ((w & 0xFFFF) > d->index) w = (w & 0xFFFF0000u) | d->index;
            // The owner named by the last frame's lowest id (no head start for id 0 after a
            // frame without touches: 256 names none).
            if ((w >> 16) == d->index && !GravityCylDone[i]) {
                KZS_VECTOR g;
                const KZS_VECTOR in = {-local.x, 0.0f, -local.z};
                kzCalcPoint(&frame, &g, &in, 1);
                kzUnitVector(&g);
                CylGravitySet(i, g);
                // The touch is looked up on the last task of the chain because the collision shape
                // is there, even when this task serves the other player.
                if (PlayerTaskTbl[i] && PlayerWorkTbl[i] && HitByPlayer(ChainLast(task), i)) {
                    const s32 s = (s16)d->timer;
                    const f32 cs = kzCos((KZS_ANGLE)s) - 1.0f, sn = kzSin((KZS_ANGLE)s);
                    // This is the player's offset turned by the spin, less the offset itself, so
                    // the step it makes in one frame. At offset (30, 0, 0) and spin 0x400 it is
                    // about (-0.14, 0, 2.94). The tenth of g added below draws the player inward
                    // as well.
                    const KZS_VECTOR turn = {local.x * cs - local.z * sn, 0.0f, local.x * sn + local.z * cs};
                    KZS_VECTOR c;
                    kzCalcPoint(&frame, &c, &turn, 1);
                    KZS_VECTOR& acc = PlayerWorkTbl[i]->accel;
                    acc.x += c.x + g.x * 0.1f;
                    acc.y += c.y + g.y * 0.1f;
                    acc.z += c.z + g.z * 0.1f;
                    GravityCylDone[i] = 1;
                }
                setNow = true;
            }
        }
    }
    // The hum near the axis, player 1's task only.
    if (i == 0) {
        const f32 half = std::fabs(d->scale.y);
        // The hum comes from the point of the axis level with the player, held within the
        // cylinder's ends. Without a player or manager local stays zero and the centre is used.
        const KZS_VECTOR axisLocal = {0.0f, local.y < -half ? -half : (local.y > half ? half : local.y), 0.0f};
        KZS_VECTOR axis;
        kzCalcPoint(&frame, &axis, &axisLocal, 0);
        if (PlayerInSphere(&axis, 300.0f))
            SeKeepOwned(0, reinterpret_cast<void*>(&GravityCylExec), &axis, 1, 0, 80);
    }
    const bool owner = manager && (ManagerWord(manager) >> 16) == d->index;
    // Counts the frames in a row that player 1 stays on the shell, up to 100, and falls to 0 as
    // soon as one is missed. With a player 2 present it stays 0.
    if ((owner || GravityCylDone[i]) && onShell && !PlayerData1Tbl[1])
        d->byte3 = (u8)(d->byte3 < GCYL_ATTACH_MAX ? d->byte3 + 1 : GCYL_ATTACH_MAX);
    else
        d->byte3 = 0;
    if (task->child || !d->colli || !d->colli->shapes) return;
    ColliShape& shape = d->colli->shapes[0];
    if (TwoPlayerMode) {
        shape.tag = GCYL_TAG;
        shape.attr &= ~(u32)GCYL_SHAPE_OFF;
    } else if (d->byte3 > 1) {
        shape.tag = GCYL_TAG;
        if (setNow)
            shape.attr &= ~(u32)GCYL_SHAPE_OFF;
        else
            shape.attr |= GCYL_SHAPE_OFF;
    } else {
        shape.tag = 0;
        shape.attr &= ~(u32)GCYL_SHAPE_OFF;
    }
    ColliEnlist(task);
}

// ---- FCG_CYL0, FCG_CYL1 -----------------------------------------------------------------------

void FcgCyl0Create(Task* task) {
    if (ComObjCull(task)) return;
    task->disp = FcgCyl0Display;
    task->disp2 = FcgCyl0Display2;
    // The exec routine is not replaced here, so this runs again on later frames; the child test
    // keeps it from adding another chain.
    if (!task->child) GravityTasksCreate(task);
}

void FcgCyl1Create(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->disp = FcgCyl1Display;
    task->disp2 = FcgCyl1Display2;
    GravityTasksCreate(task);
    if (const KZS_OBJECT* capTemplate = CapTemplate()) {
        const KZS_MATRIX frame = CylFrame(d, LowByteCleared(d->ang[1]), d->ang[2]);
        // The cap sits 5 units below the cylinder's end at 78. The point goes through the
        // cylinder's frame, so a tilted cylinder carries its cap along.
        const KZS_VECTOR top = {0.0f, 73.0f, 0.0f};
        KZS_VECTOR at;
        kzCalcPoint(&frame, &at, &top, 0);
        // The cap's angles are those of the cylinder's frame, so its solid child registers
        // where the cap stands and turned as it is.
        s32 ax, ay, az;
        MatrixEulerA(&frame, &ax, &ay, &az);
        const KZS_ANGLE angles[3] = {(KZS_ANGLE)ax, (KZS_ANGLE)ay, (KZS_ANGLE)az};
        ComObjDynColliChildAt(&at, angles, task, capTemplate);
    }
    // Replacing the exec routine makes the set-up above run once; otherwise gravity tasks and caps
    // would pile up.
    task->exec = ObjCullEnlistExec;
}

void FcgCyl0Display(Task* task) {
    CylDraw(task->data1, 0, false);
}
void FcgCyl1Display(Task* task) {
    CylDraw(task->data1, 1, false);
}
void FcgCyl0Display2(Task* task) {
    CylDraw(task->data1, 0, true);
}
void FcgCyl1Display2(Task* task) {
    CylDraw(task->data1, 1, true);
}

// ---- FCG_CYL_PARTS, FCG_CYL_SPARK -------------------------------------------------------------


void FcgCylPartsCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectShapeStart(task, EnlistExec, FcgCylPartsDisplay, &kPartsShape);
}

void FcgCylPartsDisplay(Task* task) {
    static DataExportCache cache;
    void* model = DataExportOnce(&cache, "mesh_stg40_cyl_parts", "stage 40 cylinder fitting");
    auto* fitting = static_cast<KZS_MESH_MODEL*>(model);
    if (!fitting || !PlaceObject(task->data1)) return;
    LateDrawModel(fitting);
    kzPopMatrix();
}

void FcgCylSparkCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectShapeStart(task, FcgCylSparkExec, FcgCylSparkDisplay, &kSparkShape);
}

void FcgCylSparkExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    ColliEnlist(task);
    if (PlayerInSphere(&d->pos, 150.0f)) {
        if (!task->child) {
            KZS_MATRIX turn = kzUnitMatrix;
            kzRotateZ(&turn, d->ang[2]);
            kzRotateX(&turn, d->ang[0]);
            kzRotateY(&turn, d->ang[1]);
            for (const KZS_VECTOR& off : kSparkOffsets) {
                Task* c = TaskSpawnChild(TASK_DATA1, ComObjSimpleExec, task);
                // A failed spawn ends the batch. Sparks already made stay, and as the object then
                // has a child, the rest are not tried again until the player has left and
                // returned.
                if (!c) break;
                if (!c->data1) {
                    TaskRelease(c);
                    break;
                }
                KZS_VECTOR o;
                kzCalcPoint(&turn, &o, &off, 1);
                c->data1->pos = {d->pos.x + o.x, d->pos.y + o.y, d->pos.z + o.z};
                ComObjSimpleSetup(0, c, nullptr, nullptr, &kSparkShape, 1);
            }
        }
    } else if (task->child) {
        // Leaving the 150-unit range removes the sparks, so coming back makes a full new set.
        TaskReleaseChildren(task);
    }
    SeKeepOwned(1, task, &d->pos, 1, 0, 30);
}

// The base, then the three arcs at their nodes, each turned about its x axis to face the camera,
// their textures scrolling 32 a frame; all through the late list.
void FcgCylSparkDisplay(Task* task) {
    static DataExportCache base, arcs[3];
    static const char* const kArcs[3] = {"meshobject_stg40_spark_arc0", "meshobject_stg40_spark_arc1",
                                         "meshobject_stg40_spark_arc2"};
    if (!PlaceObject(task->data1)) return;
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&base, "mesh_stg40_spark_base", "stage 40 spark")));
    // The scroll wraps at 512 and so repeats every 16 frames: frame 15 gives 480, frame 16 gives
    // 0.
    const u16 scroll = (u16)(((u32)GameFrameCount * 32u) % 512u);
    for (s32 i = 0; i < 3; i++) {
        const auto* arc = static_cast<const KZS_OBJECT*>(DataExportOnce(&arcs[i], kArcs[i], "stage 40 spark"));
        if (!arc || !arc->model || !kzPushMatrix()) continue;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, arc->pos[0], arc->pos[1], arc->pos[2]);
        kzRotateZYX(m, arc->ang[2], arc->ang[1], arc->ang[0]);
        // The eye (the view's origin) in the arc's frame gives its angle about the arc's x axis.
        KZS_MATRIX inv;
        KZS_VECTOR eye{};
        const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
        if (kzInvertMatrix(m, &inv)) kzCalcPoint(&inv, &eye, &origin, 0);
        // The factor is 65536 / (2 pi), radians to 16-bit angle units. An eye straight along the
        // arc's y axis gives 0x4000 and so no turn; one along its z axis gives 0 and a quarter
        // turn.
        const s32 toward = kzFloatToInt(std::atan2(eye.y, eye.z) * 10430.38f);
        kzRotateX(m, (KZS_ANGLE)(u16)(0x4000 - toward));
        LateDrawModelParam2(static_cast<KZS_MESH_MODEL*>(arc->model), scroll, 0);
        kzPopMatrix();
    }
    kzPopMatrix();
}
