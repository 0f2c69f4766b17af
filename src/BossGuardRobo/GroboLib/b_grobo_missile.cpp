// The homing missiles of the mech bosses: loaded on a launcher point until launched, then six
// straight frames, a cubic Bezier curve onto the target point and straight flight after it,
// exploding on the ground, on a touch or beyond the arena; grey smoke segments behind the
// curve and a short exhaust at launch.
#include <cmath>
#include <cstring>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/OBJECT/ef_spark.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Flies a missile as one task whose data record holds place, angles and phase, with a separate
// work record for velocity, target and curve. While loaded it copies the launcher's place and
// angles each frame through kept pointers. The launch call only stores the target and resets the
// phase; the exec routine then moves the missile, tests whether it must explode and enlists it for
// collision, in that order. Smoke segments and the exhaust are tasks of their own with their own
// timers.
const char* const kFile = "b_grobo_missile";

// A sphere of radius 4 ahead of the centre, vulnerable, attack 3 / defence 1.
const ColliShape kMissileShape = {0, COLLI_FORM_SPHERE, 0, 0xA7, 0x600, {0.0f, 2.0f, 3.5f}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

enum : u8 { PHASE_OUT = 0, PHASE_STRAIGHT = 1, PHASE_CURVE = 2 };

using kzvec::Add;
using kzvec::Len;
using kzvec::Scale;
using kzvec::Sub;

// Grey smoke, its alpha 255, 224, 208, 192 ... 16, 0 by (age x 0.8); the end one step on.
u32 SmokeColour(s32 index) {
    const s32 a = index <= 0 ? 255 : 240 - 16 * index;
    // At age 19 the strip's start index is 15 and its end asks for 16, giving 240 - 256 = -16.
    // Without the floor at 0 the shift would leave alpha 0xF0, almost solid smoke.
    return (u32)(a < 0 ? 0 : a) << 24 | 0x00555555u;
}

void SmokeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const s32 i = (s32)((f32)d->timer * 0.8f);
    GroboCrossedStrips(&d->pos, d->ang, d->scale.x, 0.43f, SmokeColour(i), SmokeColour(i + 1));
}

// Down 0.8, turned about y, z and x by its angles and a quarter about y, in the boss list.
void MissileDisplay(Task* task) {
    static DataExportCache modelCache;
    const TaskData1* d = task->data1;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&modelCache, "object_grobo_missile", "GroboMissile"));
    // Without the boss archive (its load said so) nothing is drawn, under no other list.
    if (!d || !model || !TexListSetIfLoaded(&GroboTex) || !kzPushMatrix()) return;
    // The push is the last test in the condition above, so the other early returns leave the
    // matrix stack as it was and the pop below matches one push.
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y - 0.8f, d->pos.z);
    kzRotateYOpt((KZS_ANGLE)d->ang[1], nullptr);
    kzRotateZOpt((KZS_ANGLE)d->ang[2], nullptr);
    kzRotateXOpt((KZS_ANGLE)d->ang[0], nullptr);
    kzRotateYOpt(0x4000, nullptr);
    kzDrawObject(model);
    kzPopMatrix();
}

void SmokeSegment(const KZS_VECTOR& from, const KZS_VECTOR& to) {
    Task* t = TaskSpawn(TASK_DATA1, 3, BossGroboMSmokeCExec, "BossGroboMSmokeCExec");
    if (!t) return;
    if (!t->data1) {
        TaskRelease(t);
        return;
    }
    TaskData1* d = t->data1;
    d->pos = from;
    const KZS_VECTOR s = Sub(to, from);
    // A move of (3, 4, 0) gives a quarter turn of heading, a pitch of about -53 degrees and a
    // length of 1.2 x 5 = 6; the extra fifth makes neighbouring segments overlap.
    d->ang[1] = GroboAtan2(s.x, s.z);
    d->ang[0] = -GroboAtan2(s.y, std::sqrt(s.x * s.x + s.z * s.z));
    d->scale.x = 1.2f * Len(s);
    t->disp = SmokeDisplay;
}

void ExhaustExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work64 || TimeStopMask) return;
    KZS_VECTOR dir;
    std::memcpy(&dir, task->work64->word, sizeof(dir));
    const KZS_VECTOR flat = {dir.x, 0.0f, dir.z};
    const KZS_VECTOR none = {0.0f, 0.0f, 0.0f};
    if (d->index == 0) {
        const KZS_VECTOR p = Add(d->pos, Scale(flat, 7.5f));
        GlitterSpawn(&p, &none, 3.0f);
        const KZS_VECTOR v = Scale(flat, 1.5f);
        SparkSpawn(&p, &v, 0.7f);
        SparkSpawn(&p, &v, 0.7f);
        d->index = 1;
        return;
    }
    // Fly starts byte3 at 5 and the flash frame leaves it alone, so four frames of puffs follow
    // (5, 4, 3, 2) and the next one retires the task.
    if (d->byte3-- == 1) {
        TaskRetire(task);
        return;
    }
    const KZS_VECTOR q = Sub(d->pos, Scale(flat, 4.0f));
    const f32 g = 1.5f + 1.5f * GroboRandom();
    const KZS_VECTOR sv = Scale(flat, -g), bv = Scale(flat, -0.3f);
    SparkSpawn(&q, &sv, 1.0f);
    BlackSmokeSpawn(&q, &bv, 3.0f);
    GlitterSpawn(&q, &none, 5.0f);
}

void Explode(Task* task) {
    TaskData1* d = task->data1;
    SeStartAt(0x4019, &d->pos, nullptr, 0, 60);
    CreateExplosion(&d->pos, 4);
    TaskRetire(task);
}

void Fly(Task* task, GroboMissileWork* w) {
    TaskData1* d = task->data1;
    const KZS_VECTOR previous = d->pos;
    switch (d->index) {
    case PHASE_OUT: {
        // Turning -x by the yaw plus a quarter gives (sin yaw, 0, cos yaw), the same heading that
        // GroboAtan2(x, z) reads back below; yaw 0 flies toward +z. This frame sets the velocity
        // but does not move the missile.
        const KZS_VECTOR u = GroboRotY({-1.0f, 0.0f, 0.0f}, d->ang[1] + 0x4000);
        const f32 o = 0.8f * w->speed;
        w->velocity = {o * u.x, 0.0f, o * u.z};
        d->timer = 5;
        if (Task* ex = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, ExhaustExec, task)) {
            if (ex->data1 && ex->work64) {
                ex->data1->pos = d->pos;
                ex->data1->byte3 = 5;
                const f32 l = Len(w->velocity);
                const KZS_VECTOR dir = l > 0.0f ? Scale(w->velocity, 1.0f / l) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
                std::memcpy(ex->work64->word, &dir, sizeof(dir));
            } else {
                TaskRelease(ex);
            }
        }
        d->index = PHASE_STRAIGHT;
        break;
    }
    case PHASE_STRAIGHT:
        d->pos.x += w->velocity.x;
        d->pos.z += w->velocity.z;
        // The timer is tested before it is lowered, so 5 down to 0 makes six moves, and the curve
        // starts from the place reached by the sixth.
        if (d->timer-- == 0) {
            const KZS_VECTOR toTarget = Sub(w->target, d->pos);
            // The first control point is half the way to the target, swung about y by yawOffset.
            // From (0, 10, 0) to (0, 10, 100) with 0x4000 it is (50, 10, 0), and the second,
            // halfway from there to the target, is (25, 10, 50). An offset of 0 gives a straight
            // path.
            const KZS_VECTOR c = Add(d->pos, GroboRotY(Scale(toTarget, 0.5f), w->yawOffset));
            w->curve[0] = d->pos;
            w->curve[1] = c;
            w->curve[2] = Scale(Add(c, w->target), 0.5f);
            w->curve[3] = w->target;
            w->t = 0.0f;
            const f32 dist = Len(toTarget);
            //! At the target already (closer than 1) the curve would have an endless step: it is
            //! skipped and the missile flies on with its straight velocity.
            if (dist < 1.0f) {
                w->step = 0.0f;
                w->t = 2.0f;
            } else {
                // The step uses the straight distance, not the length of the curve: speed 2 over
                // 100 gives 0.02 a frame, so a wider swing is flown faster.
                w->step = w->speed / dist;
            }
            d->index = PHASE_CURVE;
        }
        break;
    default:
        if (w->t <= 1.0f) {
            const f32 t = w->t, s = 1.0f - t;
            const KZS_VECTOR p = Add(Add(Scale(w->curve[0], s * s * s), Scale(w->curve[1], 3.0f * s * s * t)),
                                     Add(Scale(w->curve[2], 3.0f * s * t * t), Scale(w->curve[3], t * t * t)));
            w->t += w->step;
            // The last move on the curve becomes the velocity of the straight flight after it. It
            // must be taken before pos is overwritten, or the difference would be zero.
            if (w->t > 1.0f) w->velocity = Sub(p, d->pos);
            d->pos = p;
        } else {
            d->pos = Add(d->pos, w->velocity);
        }
        SmokeSegment(previous, d->pos);
        break;
    }
    const KZS_VECTOR m = Sub(d->pos, previous);
    // The launch frame and the first curve frame (t = 0 gives the start point) do not move, and
    // taking angles from a zero move would lose the heading.
    if (m.x != 0.0f || m.y != 0.0f || m.z != 0.0f) {
        d->ang[1] = GroboAtan2(m.x, m.z);
        d->ang[0] = -GroboAtan2(m.y, std::sqrt(m.x * m.x + m.z * m.z));
    }
}
} // namespace

// The slot holds a pointer to the separately allocated record, unlike the exhaust task, which
// keeps its direction in the slot's own words. Use it only on missile tasks.
GroboMissileWork* GroboMissileWorkOf(const Task* missile) {
    return missile ? SlotAs<GroboMissileWork*>(missile->work64) : nullptr;
}

// The launcher is required and its angles are optional. Both pointers are kept, not copied, so
// they must stay valid as long as the missile can read them: the place while loaded, the angles up
// to the launch.
Task* GroboMissileCreate(Task* boss, KZS_VECTOR* launcher, s32* launcherAngles, f32 limit) {
    if (!boss || !launcher) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, GroboMissileExec, boss);
    if (!t) return nullptr;
    auto* w = static_cast<GroboMissileWork*>(MemCallocG(1, sizeof(GroboMissileWork), kFile, 122));
    if (!t->data1 || !w) {
        // The record is not tied to the task yet, so it has to be freed by hand here.
        if (w) MemFreeG(w, kFile, 122);
        TaskRetire(t);
        return nullptr;
    }
    w->launcher = launcher;
    w->launcherAngles = launcherAngles;
    TaskData1* d = GroboPartStart(t, w, MissileDisplay, GROBO_MISSILE_LOADED);
    // The scale field carries the arena limit for the exec routine; the display does not scale the
    // model by it.
    d->scale.x = limit;
    d->pos = *launcher;
    if (launcherAngles)
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = launcherAngles[i];
    ColliAttach(t, &kMissileShape, 1, 3);
    if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    return t;
}

// Takes the launcher's angles once more because the yaw sets the straight heading. The target is a
// fixed point, so the missile does not follow a player who moves on. The speed must be above 0, or
// the curve parameter would never advance.
void GroboMissileLaunch(Task* missile, f32 x, f32 y, f32 z, s32 yawOffset, f32 speed) {
    GroboMissileWork* w = GroboMissileWorkOf(missile);
    if (!w || !missile->data1) return;
    TaskData1* d = missile->data1;
    if (w->launcherAngles)
        for (s32 i = 0; i < 3; i++)
            d->ang[i] = w->launcherAngles[i];
    w->target = {x, y, z};
    w->yawOffset = yawOffset;
    w->speed = speed;
    SeStartAt(0x4000, &d->pos, nullptr, 0, 60);
    d->action = GROBO_MISSILE_FLYING;
    d->index = PHASE_OUT;
}

void GroboMissileExec(Task* task) {
    TaskData1* d = task->data1;
    GroboMissileWork* w = GroboMissileWorkOf(task);
    if (!d || !w || TimeStopMask || GameHoldFlag) return;
    if (d->action == GROBO_MISSILE_LOADED) {
        if (w->launcher) d->pos = *w->launcher;
        if (w->launcherAngles)
            for (s32 i = 0; i < 3; i++)
                d->ang[i] = w->launcherAngles[i];
        return;
    }
    Fly(task, w);
    // The arena test ignores height and allows 40 beyond the limit: with a limit of 150 the
    // missile explodes once it is more than 190 from the centre.
    if (d->pos.y <= 0.0f || std::sqrt(d->pos.x * d->pos.x + d->pos.z * d->pos.z) > d->scale.x + 40.0f) {
        Explode(task);
        return;
    }
    if (ColliHitByPlayer(task) || ColliHitByObject(task)) {
        Explode(task);
        return;
    }
    // Reached only in flight and after both explosion tests, so neither a loaded nor an exploding
    // missile is enlisted.
    ColliEnlist(task);
}

void BossGroboMSmokeCExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || TimeStopMask || GameHoldFlag) return;
    // The timer is also the age that SmokeDisplay fades by, so a pause holds the fade too.
    if (++d->timer >= 20) TaskRetire(task);
}
