// E VENDRA arms and eye lasers: the arm lengths and bends, their extend, aim and retract steps,
// the arm segments' collision shapes, the node hook that reads the arm joints and the eye points
// out of the drawn model, and the eye lasers of the arm attacks and of the turret sweep.
#include <cmath>

#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/task.h"
#include "src/utility.h"

KZS_MATRIX VendraEyeMatrix;

namespace {
VendraWork* g_hookWork = nullptr;
KzNodeHookFn g_savedHook = nullptr;
KZS_MATRIX g_viewInverse;

// Horizontal heading of the vector from a to b (local x turned by it points that way).
s32 FlatHeading(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return kzAngleFromRadians(std::atan2(a.z - b.z, b.x - a.x));
}

s32 Clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A signed joint bend turned toward want by at most 2048 and held within lo..hi; the turned angle
// is read back as signed (a step below 0 comes back from AngleApproach as a turn near 0x10000).
s32 BendToward(s32 bend, s32 want, s32 lo, s32 hi) {
    return Clamp((s16)AngleApproach((KZS_ANGLE)bend, (KZS_ANGLE)want, 2048), lo, hi);
}

bool NearestCentre(const KZS_VECTOR& from, s32* player, KZS_VECTOR* centre) {
    const s32 p = NearestPlayer(&from);
    const TaskData1* pd = PlayerData1Tbl[p];
    if (!pd) return false;
    *player = p;
    *centre = pd->pos;
    if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0)
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], centre);
    return true;
}

// The place (0-8) of the node in the arm chain, or -1; the walk stops at nine nodes.
s32 ChainIndex(const KZS_OBJECT* first, const KZS_OBJECT* node) {
    const KZS_OBJECT* n = first;
    for (s32 k = 0; n && k < VENDRA_ARM_NODES; k++, n = n->child)
        if (n == node) return k;
    return -1;
}

KZS_VECTOR ToWorld(const KZS_VECTOR& local) {
    KZS_VECTOR view, world;
    kzCalcPoint(kzMatrixStack.current, &view, &local, 0);
    kzCalcPoint(&g_viewInverse, &world, &view, 0);
    return world;
}

bool LaserEntry(const EnemyMotion& m, s32 type) {
    return type == 5 ? m.cur == VMOT_FLOAT_ARM_LASER : (m.cur == VMOT_ARM_AIR || m.cur == VMOT_ARM_GROUND);
}
} // namespace

void EVendraArmsReset(TaskData1* d, VendraWork* vw) {
    f32 reach = 6.0f;
    s32 p = 0;
    KZS_VECTOR c;
    if (NearestCentre(d->pos, &p, &c) && (p == 0 || p == 1)) {
        const f32 dx = c.x - d->pos.x, dy = c.y - d->pos.y, dz = c.z - d->pos.z;
        reach = 0.06f * std::sqrt(dx * dx + dy * dy + dz * dz);
        reach = reach < 1.0f ? 1.0f : reach > 6.0f ? 6.0f : reach;
    }
    for (VendraArm& arm : vw->arm) {
        arm.reach = reach;
        for (s32 k = 0; k < VENDRA_ARM_SEGMENTS; k++) {
            arm.len[k] = 0.0f;
            arm.bend[k][0] = arm.bend[k][1] = arm.bend[k][2] = 0;
        }
        // Until the draw reads them, the joints lie at the creature.
        for (KZS_VECTOR& j : arm.joint)
            j = d->pos;
    }
}

void EVendraArmsExtend(VendraWork* vw) {
    for (VendraArm& arm : vw->arm) {
        if (arm.len[0] < 1.0f) {
            arm.len[0] = FloatApproach(arm.len[0], 1.0f, 0.1f);
            continue;
        }
        for (s32 k = 1; k < VENDRA_ARM_SEGMENTS; k++) {
            if (arm.len[k] >= arm.reach) continue;
            arm.len[k] = FloatApproach(arm.len[k], arm.reach, 0.2f * arm.reach);
            break;
        }
    }
}

void EVendraArmsRetract(VendraWork* vw) {
    for (VendraArm& arm : vw->arm) {
        for (s32 k = VENDRA_ARM_SEGMENTS - 1; k >= 0; k--) {
            if (arm.len[k] == 0.0f) continue;
            arm.len[k] = FloatApproach(arm.len[k], 0.0f, 0.4f * arm.reach);
            if (arm.len[k] != 0.0f) break;
        }
    }
}

void EVendraArmsAim(TaskData1* d, VendraWork* vw) {
    s32 p = -1;
    KZS_VECTOR target;
    if (!NearestCentre(d->pos, &p, &target) || (p != 0 && p != 1)) return;
    const KZS_VECTOR v = PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0, 0, 0};
    target.x += 12.0f * v.x;
    target.z += 12.0f * v.z;
    const f32 ty = target.y + 12.0f * v.y;
    const s32 sign = d->index == 7 ? -1 : 1;
    for (VendraArm& arm : vw->arm) {
        for (s32 j = 1; j <= 6; j++) {
            if (arm.len[j] != 0.0f || arm.len[j - 1] == 0.0f) continue;
            const s32 along = FlatHeading(arm.joint[j], arm.joint[j + 1]);
            const s32 toward = FlatHeading(arm.joint[j], target);
            const s32 want = sign * AngleDiff((KZS_ANGLE)toward, (KZS_ANGLE)along);
            arm.bend[j][2] = BendToward(arm.bend[j][2], want, -6144, 6144);
            break;
        }
        if (arm.len[2] != 0.0f && arm.len[3] == 0.0f) {
            const KZS_VECTOR& j1 = arm.joint[1];
            const f32 dx = target.x - j1.x, dz = target.z - j1.z;
            const s32 pitch = sign * kzAngleFromRadians(std::atan2(ty - j1.y, std::sqrt(dx * dx + dz * dz)));
            arm.bend[1][1] = BendToward(arm.bend[1][1], pitch, -8192, 8192);
        }
    }
}

void EVendraArmsApply(VendraWork* vw) {
    for (VendraArm& arm : vw->arm) {
        KZS_OBJECT* n = arm.first;
        for (s32 k = 0; n && k < VENDRA_ARM_SEGMENTS; k++, n = n->child) {
            for (s32 i = 0; i < 3; i++)
                n->ang[i] = arm.bend[k][i];
            // The next node sits at the segment's end: 5 units a length unit, or at its
            // default place with the segment squashed while it is shorter than 1.
            KZS_OBJECT* next = n->child;
            if (!next) break;
            const f32 l = arm.len[k];
            next->pos[0] = l >= 1.0f ? 5.0f * l : 5.0f;
            n->scale[0] = l >= 1.0f ? 1.0f : l;
        }
    }
}

void EVendraArmShapes(TaskData1* d, VendraWork* vw) {
    if (!d->colli || !d->colli->shapes || d->colli->shapeCount < VENDRA_SHAPES_ARMED) return;
    for (s32 a = 0; a < 2; a++) {
        const VendraArm& arm = vw->arm[a];
        for (s32 k = 0; k < VENDRA_ARM_SEGMENTS; k++) {
            ColliShape& s = d->colli->shapes[VENDRA_ARM_SHAPE_FIRST + a * VENDRA_ARM_SEGMENTS + k];
            const KZS_VECTOR& p0 = arm.joint[k];
            const KZS_VECTOR& p1 = arm.joint[k + 1];
            s.centre = {(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f};
            s.b = 2.0f * arm.len[k];
            const f32 dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
            const f32 len = std::sqrt(dx * dx + dy * dy + dz * dz);
            f32 sn = len > 0.0f ? dy / len : 0.0f;
            sn = sn > 1.0f ? 1.0f : sn < -1.0f ? -1.0f : sn;
            // A capsule stands along +y and is turned Z first, then Y: the z turn tips it from
            // upright over toward +x by the segment's angle from the vertical, the y turn gives it
            // the segment's heading. (The y turn does nothing to an upright axis, so the tilt
            // cannot be the y angle.) Coinciding joints leave it lying along +x.
            s.angle[2] = kzAngleFromRadians(std::asin(sn)) - 0x4000;
            s.angle[1] = FlatHeading(p0, p1);
            s.attr &= ~(u32)COLLI_ATTR_DISABLED;
            s.reserved = 0;
        }
    }
}

void EVendraArmShapesOff(TaskData1* d) {
    if (!d || !d->colli || !d->colli->shapes || d->colli->shapeCount < VENDRA_SHAPES_ARMED) return;
    for (s32 i = VENDRA_ARM_SHAPE_FIRST; i < VENDRA_SHAPES_ARMED; i++)
        d->colli->shapes[i].attr |= COLLI_ATTR_DISABLED;
}

bool EVendraArmAttack(Task* task, TaskData1* d, EnemyWork* w, VendraWork* vw) {
    if (TimeStopMask) return false;
    d->timer++;
    bool ended = false;
    if (d->timer < 71) {
        EVendraArmsExtend(vw);
        if (d->timer < 45) EVendraArmsAim(d, vw);
        EVendraArmShapes(d, vw);
    } else {
        EVendraArmsRetract(vw);
        EVendraArmShapes(d, vw);
        if (vw->arm[0].len[0] == 0.0f) {
            EVendraArmShapesOff(d);
            ended = true;
        }
    }
    const s32 t = d->index;
    EnemyMotion& m = w->motion;
    const s8 far = t == 5 ? VMOT_FLOAT_ARM_FAR : VMOT_ARM_FAR;
    if (d->timer < 40 && m.cur == far) {
        const s32 p = NearestPlayer(&d->pos);
        const TaskData1* pd = PlayerData1Tbl[p];
        const PlayerWork* pw = PlayerWorkTbl[p];
        const bool hunter = pw && (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE);
        if (pd && !(pd->status & 0x3) && !(hunter && pd->action == 59))
            m.req = t == 5 ? VMOT_FLOAT_ARM_LASER : VMOT_ARM_AIR;
    }
    if (LaserEntry(m, t) && (m.events & EMOT_EVENT_LAST)) EVendraEyeLasers(task, w);
    return ended;
}

void EVendraHookBegin(VendraWork* vw) {
    if (!kzMatrixStack.base || !kzInvertMatrix(kzMatrixStack.base, &g_viewInverse)) return;
    g_hookWork = vw;
    g_savedHook = kzNodeHook;
    kzNodeHook = EVendraNodeHook;
}

void EVendraHookEnd() {
    if (!g_hookWork) return;
    kzNodeHook = g_savedHook;
    g_savedHook = nullptr;
    g_hookWork = nullptr;
}

s32 EVendraNodeHook(KZS_OBJECT* node) {
    VendraWork* vw = g_hookWork;
    if (!vw || !node || !kzMatrixStack.current) return 0;
    for (VendraArm& arm : vw->arm) {
        const s32 k = ChainIndex(arm.first, node);
        if (k >= 0) {
            arm.joint[k] = ToWorld({0.0f, 0.0f, 0.0f});
            return 0;
        }
    }
    if (VendraEyeNode(node)) {
        VendraEyeMatrix = *kzMatrixStack.current;
        vw->eye[0] = ToWorld({-6.0f, 0.0f, -1.8f});
        vw->eye[1] = ToWorld({-6.0f, 0.0f, 1.8f});
    }
    return 0;
}

void EVendraEyeLasers(Task* task, EnemyWork* w) {
    TaskData1* d = task ? task->data1 : nullptr;
    VendraWork* vw = VendraWorkOf(task);
    if (!d || !w || !vw) return;
    const s32 t = d->index;
    // A negative size would give the beam a negative reach: taken as 0.
    const s8 size = (s8)w->byte71;
    const f32 beam = size > 0 ? (f32)size : 0.0f;
    const KZS_ANGLE heading = d->ang[1];
    for (const KZS_VECTOR& eye : vw->eye) {
        KZS_ANGLE pitch = 0, yaw = heading;
        if (d->action == VENDRA_SWEEP) {
            // A frame beyond any angle (the motion file's numbers) turns nothing.
            const s32 f = (u16)kzFloatToInt(w->motion.frame * 4096.0f);
            yaw = (t == 2 || t == 4) ? (KZS_ANGLE)(heading + 0x8000 - f) : (KZS_ANGLE)(heading + f);
            KZS_ANGLE aimYaw = 0;
            if ((t == 1 || t == 2) && EnemyAimAnglesAtPlayer(&eye, &pitch, &aimYaw))
                pitch = Clamp(pitch, -8192, 8192);
            else
                pitch = 0;
        } else {
            if (!EnemyAimAnglesAtPlayer(&eye, &pitch, &yaw)) {
                pitch = 0;
                yaw = heading;
            }
            bool down = w->motion.cur == VMOT_ARM_GROUND;
            if (t == 7) down = !down;
            pitch = down ? Clamp(pitch, -16384, -4096) : Clamp(pitch, 0, 12288);
            const s32 off = AngleDiff(yaw, heading);
            if (off > 2048) yaw = (KZS_ANGLE)(heading + 2048);
            if (off < -2048) yaw = (KZS_ANGLE)(heading - 2048);
        }
        const KZS_VECTOR v = EnemyTurnPitchYaw({VendraLaserSpeed(w), 0.0f, 0.0f}, pitch, yaw);
        EnemyLaserFire(task, &eye, beam, &v);
    }
}
