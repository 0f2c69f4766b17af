// The gravity cylinder of the test stage (see o_gcyl.h).
#include "src/stg00_test/o_gcyl.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"

// Bends player 1's gravity towards a cylinder's axis and decides between overlapping cylinders.
// Each cylinder's step tests the player's centre in the cylinder's own space and, when its
// priority is the smallest so far, writes it into the low half of the manager's userWord. The
// manager's step moves that value to the high half, which a cylinder must match before it may act.
// The SET record packs the priority and the carry angle into the rotation words, so GCylCreate
// splits them before the placement is used.
Task* GCylManager = nullptr;

namespace {
// The collision shape: a flat-ended segment along the cylinder's own (tilted) axis, its radius
// and half length from parameters 1 and 2; its rotation order (Y, Z, X) is the placement's.
const ColliShape kShape = {17, COLLI_FORM_SEGMENT, 0, 0, 0x302200u, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

u32 Low(const Task* m) {
    return m->userWord & 0xFFFFu;
}
u32 High(const Task* m) {
    return m->userWord >> 16;
}

// Without the scale, so lengths measured through the inverse stay in world units and can be
// compared with the parameters directly. The cylinder's axis is the local y axis.
KZS_MATRIX Placement(const TaskData1* d) {
    KZS_MATRIX m = {};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, d->ang[2]);
    return m;
}

// The world centre of player 1's first collision shape (its position without a record).
KZS_VECTOR PlayerCentre(const TaskData1* p) {
    KZS_VECTOR c = p->pos;
    const ColliInfo* ci = p->colli;
    if (ci && ci->shapes && ci->shapeCount > 0) {
        const ColliShape& s = ci->shapes[0];
        // This centre is already in world coordinates; adding the position would count it twice.
        if (s.attr & COLLI_ATTR_WORLD) return s.centre;
        c.x += s.centre.x;
        c.y += s.centre.y;
        c.z += s.centre.z;
    }
    return c;
}
} // namespace

void GCylManagerEnsure() {
    if (GCylManager) return;
    Task* m = TaskNewLinked(0, GCylManagerExec, "ManGCylExecutor");
    if (!m) return;
    m->dest = GCylManagerDestroy;
    // 256 lies one above the largest byte priority, so the first claim of a frame is smaller
    // whatever its value.
    m->userWord = (GCYL_NONE << 16) | GCYL_NONE;
    GCylManager = m;
}

void GCylManagerExec(Task* task) {
    if (Low(task) >= GCYL_NONE) LandGravityReset();
    // Hands the winner over and opens a new round: 0x01000003 becomes 0x00030100, so priority 3
    // may act while new claims are gathered.
    task->userWord = (Low(task) << 16) | GCYL_NONE;
}

void GCylManagerDestroy(Task* task) {
    if (GCylManager == task) GCylManager = nullptr;
}

void GCylCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    GCylManagerEnsure();
    TaskData1* d = task->data1;
    if (!d) {
        task->exec = TaskRelease;
        return;
    }
    // The low byte must be taken before it is cleared below: 0x4003 gives priority 3 and heading
    // 0x4000.
    d->index = (u8)(d->ang[1] & 0xFF);
    d->timer = (s16)d->ang[0];
    d->ang[0] = 0;
    d->ang[1] = (KZS_ANGLE)(d->ang[1] & ~0xFF);
    d->ang[2] = (KZS_ANGLE)(d->ang[2] & ~0xFF);
    SetParamScaleRead(d, SET_XYZ);
    if (ColliAttach(task, &kShape, 1, 4) && d->colli) {
        d->colli->shapes[0].a = std::fabs(d->scale.x);
        d->colli->shapes[0].b = std::fabs(d->scale.y);
        ColliCalcRadius(task);
    }
    StageObjectStart(task, GCylExec, GCylDisplay);
}

void GCylExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    Task* manager = GCylManager;
    const TaskData1* p = PlayerData1Tbl[0];
    if (d && manager && p) {
        const KZS_MATRIX m = Placement(d);
        KZS_MATRIX inverse;
        const KZS_VECTOR centre = PlayerCentre(p);
        KZS_VECTOR q = centre;
        if (kzInvertMatrix(&m, &inverse)) kzCalcPoint(&inverse, &q, &centre, 0);
        const f32 halfHeight = std::fabs(d->scale.y);
        const f32 zone = std::fabs(d->scale.z);
        const f32 across = std::sqrt(q.x * q.x + q.z * q.z);
        if (std::fabs(q.y) <= halfHeight && across < zone) {
            const u32 priority = d->index;
            if (priority < Low(manager)) manager->userWord = (manager->userWord & 0xFFFF0000u) | priority;
            if (priority == (High(manager) & 0xFF)) {
                //! A player on the axis has no direction towards it: gravity stays as it was.
                if (across > 0.0f) {
                    // Unit vector from the player to the axis: q = (30, y, 40) has across 50 and
                    // gives (-0.6, 0, -0.8).
                    KZS_VECTOR local = {-q.x / across, 0.0f, -q.z / across};
                    KZS_VECTOR dir;
                    kzCalcVector(&local, &dir, &m);
                    kzUnitVector(&dir);
                    PlayerGravityDirSet(0, dir);
                    // Gravity turns in the whole zone, but the carry is added only while the
                    // player touches the collision cylinder itself.
                    if (PlayerTaskTbl[0] && ColliHitByPlayerTask(task) == PlayerTaskTbl[0] && PlayerWorkTbl[0]) {
                        const f32 a = (f32)d->timer * (6.2831855f / 65536.0f);
                        const f32 c = std::cos(a) - 1.0f, s = std::sin(a);
                        // The chord of a turn by a: the turned point minus the point. With a
                        // quarter turn and q = (10, y, 0), c is -1 and s is 1, giving (-10, 0,
                        // 10).
                        const KZS_VECTOR carryLocal = {c * q.x - s * q.z, 0.0f, s * q.x + c * q.z};
                        KZS_VECTOR carry;
                        kzCalcVector(&carryLocal, &carry, &m);
                        KZS_VECTOR& acc = PlayerWorkTbl[0]->accel;
                        acc.x += carry.x + 0.1f * dir.x;
                        acc.y += carry.y + 0.1f * dir.y;
                        acc.z += carry.z + 0.1f * dir.z;
                    }
                }
            }
        }
    }
    ColliEnlist(task);
}

void GCylDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* model = kzFixedTree(1);
    if (!d || !model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(d->ang[1] & 0xFF00));
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzScale(d->scale.x, 2.0f * d->scale.y, d->scale.x);
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    ConstMaterialColour = {0.9f, 1.0f, 1.0f, 1.0f};
    DrawCtrlFlags = (flags & ~0x320u) | 0x810u;
    kzDrawObject(model);
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
    kzPopMatrix();
}
