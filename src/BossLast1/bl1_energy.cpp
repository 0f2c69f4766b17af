// The first final boss's energy orbs (see last1.h): the controller that charges and releases the
// orbs of one attack, and the orb that grows at the head, flies out along the snout, circles the
// arena centre closing in on player 1's radius until it has passed the player or reached the
// tail's angle, and fades. A high orb misses a ducking player; a hit pushes and damages the
// player and pauses the boss.
#include <cmath>

#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Works as a small task tree: a controller spawns orbs as its children, either by its own state
// machine or when EnergyCharge is called directly. A new orb stays at its origin in action 0 until
// EnergyRelease moves it to action 1; from there it launches, orbits and fades by itself, reading
// the orbit speed from its parent's record. LastBoss1StunRequest links the two sides: a hit sets
// it, which stops further hit tests and holds the controller, though the orbs keep moving. The
// rows are indexed by variant, which must be 0 to 2.
const EnergyRow EnergyRows[3] = {{88, 80, 4.0f, 0.9f}, {88, 80, 4.5f, 1.25f}, {88, 80, 5.0f, 1.75f}};

namespace {
enum : u8 { CTL_SHOT = 2, CTL_WAIT = 3, CTL_END = 4 };
// Both are bits of data1->status, but on different tasks: CHARGING on the controller, LOCKED on an
// orb.
enum : u16 { CHARGING = 0x100, LOCKED = 0x200 };

// Kept in the controller's work64 block. A count of 0 means no limit on orbs; the number still to
// come is in data1->index.
struct CtlRec {
    u8 mode; // 0 watch a record, 1 timed, 2 driven by the owner
    u8 variant;
    u8 count;
    s8 side;
    f32 orbitSpeed;
    f32 waitA, waitB;
    // Kept as a pointer and handed on to the orbs, which read it on every run while charging, so
    // it must stay valid that long. The target below is copied instead.
    KZS_VECTOR* origin;
    KZS_VECTOR target;
    // Element 7 is read, so this must point to at least eight floats.
    const f32* watched;
};
static_assert(sizeof(CtlRec) <= sizeof(TaskWork64));
CtlRec* Ctl(const Task* t) {
    return t && t->work64 ? reinterpret_cast<CtlRec*>(t->work64) : nullptr;
}

// Allocated zeroed by EnergyShotCreate and hung on work64, so it need not fit in TaskWork64, and
// fields not set there start at 0.
struct OrbRec {
    s32 variant;
    s16 age;
    s32 orbitStep;
    KZS_VECTOR* origin;
    f32 heightOffset;
    f32 targetX, targetZ, targetHeight;
    f32 c;
    // Runs from 1 down to -1. Only values below 0 count as fading, for the drawing and for the
    // sound volume.
    f32 alpha;
    f32 upSpeed;
    KZS_VECTOR velocity;
    KZS_VECTOR accel;
    s32 spin[3];
    s32 heading;
};
OrbRec* Orb(const Task* t) {
    return t && t->work64 ? reinterpret_cast<OrbRec*>(t->work64) : nullptr;
}
u8 Variant(s32 v) {
    return (u8)(v < 0 ? 0 : v > 2 ? 2 : v);
}

void EnergyCtlFree(Task* t) {
    LastBoss1State* s = LastBoss1StateOf(t->parent);
    // Cleared only if it still points here, so the end of an old controller does not drop a newer
    // one.
    if (s && s->attackTask == t) s->attackTask = nullptr;
}

// The orb's height towards its target height, its size growing to 1.0.
void HeightAndSize(TaskData1* d, OrbRec* o) {
    d->scale.x = d->scale.x + 0.01f > 1.0f ? 1.0f : d->scale.x + 0.01f;
    const f32 y = d->pos.y + o->upSpeed;
    // The sign of upSpeed tells from which side the target is reached. Going from 10 to 47 at 0.8
    // takes 47 runs, the last one landing exactly on 47. Afterwards upSpeed is 0, both tests fail
    // and the height stays.
    if ((o->upSpeed > 0.0f && y >= o->targetHeight) || (o->upSpeed < 0.0f && y <= o->targetHeight)) {
        d->pos.y = o->targetHeight;
        o->upSpeed = 0.0f;
    } else {
        d->pos.y = y;
    }
}

void OrbitMove(TaskData1* d, OrbRec* o, f32 orbitSpeed) {
    // The turn per run is orbitStep times c / orbitSpeed. A zero speed gives no turn instead of a
    // division by zero. Only x and z are taken over, as the height belongs to HeightAndSize.
    const f32 k = orbitSpeed != 0.0f ? o->c / orbitSpeed : 0.0f;
    KZS_VECTOR p;
    LastBoss1RotateAboutCentre(&d->pos, kzFloatToInt((f32)o->orbitStep * k), &p);
    d->pos.x = p.x;
    d->pos.z = p.z;
}

f32 Dist3(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace

Task* EnergyCtlCreate(Task* owner, const EnergyParams* params, s16* outMotionWord) {
    if (!owner || !params) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, EnergyCtlExec, owner);
    if (!t) return nullptr;
    CtlRec* r = Ctl(t);
    r->variant = Variant(params->variant);
    r->count = params->count;
    r->side = params->side;
    // A watched record takes precedence; without one, a negative side gives mode 2, which creates
    // no orbs by itself and waits for EnergyCharge calls, and any other side gives the timed mode
    // 1.
    r->mode = params->watched ? 0 : params->side < 0 ? 2 : 1;
    r->orbitSpeed = EnergyRows[r->variant].orbitSpeed;
    r->waitA = params->waitA;
    r->waitB = params->waitB;
    r->origin = params->origin;
    if (params->target) r->target = *params->target;
    r->watched = static_cast<const f32*>(params->watched);
    t->data1->action = CTL_WAIT;
    t->data1->index = params->count;
    t->data1->byte3 = 0;
    t->dest = EnergyCtlFree;
    if (outMotionWord) *outMotionWord = EnergyRows[r->variant].motionWord;
    return t;
}

void EnergyCharge(Task* ctl) {
    CtlRec* r = Ctl(ctl);
    if (!r || !ctl->data1) return;
    TaskData1* d = ctl->data1;
    // 99 in byte3 asks for a random first side. Otherwise the stored side is used, then flipped
    // half of the time for the next orb.
    if (d->byte3 == 99) d->byte3 = (u8)(GameRandom() & 1);
    EnergyShotCreate(ctl, d->byte3, r->variant);
    if (GameRandom() & 1) d->byte3 ^= 1;
    if (r->count != 0 && d->index > 0) d->index--;
    // Stops mode 0 from making a second orb during the same pass of the watched value.
    d->status |= CHARGING;
}

// Walks the list from first until it ends or comes back round to first, so it handles both an open
// and a circular list. Orbs already past action 0 are left alone.
void EnergyRelease(Task* first) {
    if (!first) return;
    Task* c = first;
    do {
        if (c->data1 && c->data1->action == 0) {
            c->data1->action = 1;
            c->data1->index = 0;
        }
        c = c->next;
    } while (c && c != first);
}

// Returns -1 without a usable controller and 255 when the count is unlimited, so callers must not
// take 255 as a real number of orbs.
s32 EnergyShotsLeft(const Task* ctl) {
    const CtlRec* r = Ctl(ctl);
    if (!r || !ctl->data1) return -1;
    if (r->count == 0) return 255;
    return (s8)ctl->data1->index;
}

void EnergyCtlExec(Task* t) {
    TaskData1* d = t->data1;
    CtlRec* r = Ctl(t);
    // Timers stand still here during a hold or a stun, while the orbs stop only for TimeStopMask.
    if (!d || !r || TimeStopMask || GameHoldFlag || LastBoss1StunRequest == 1) return;
    r->orbitSpeed = EnergyRows[r->variant].orbitSpeed;
    switch (d->action) {
    case CTL_SHOT:
        EnergyCharge(t);
        d->timer = EnergyRows[r->variant].motionWord;
        d->action = CTL_WAIT;
        break;
    case CTL_WAIT:
        if (r->mode == 0) {
            const f32 v = r->watched ? r->watched[7] : 0.0f;
            // Fires once per pass. With waitA at 20, a value of 21 triggers an orb and 22 does
            // nothing more; only after the value has dropped below 1 is CHARGING cleared and the
            // next pass can fire.
            if (r->waitA < v && !(d->status & CHARGING)) {
                if (r->count == 0 || d->index > 0) {
                    d->action = CTL_SHOT;
                } else {
                    d->action = CTL_END;
                    d->timer = 180;
                }
            }
            if (v < 1.0f) d->status &= (u16)~CHARGING;
        } else if (r->mode == 1) {
            // The timer is reloaded in CTL_SHOT, which takes a run of its own: a motionWord of 80
            // gives one orb every 81 runs.
            if (--d->timer <= 0) {
                if (r->count != 0 && d->index == 0) {
                    d->action = CTL_END;
                    d->timer = 180;
                } else {
                    d->action = CTL_SHOT;
                }
            }
        } else if (r->count != 0 && d->index == 0) {
            d->action = CTL_END;
            d->timer = 180;
        }
        break;
    case CTL_END:
        // Waits for the last orb to go, since the orbs read their speed from this record. A mode 2
        // controller is not retired here, so its owner has to do it.
        if (r->mode != 2 && !t->child) TaskRetire(t);
        break;
    default: break;
    }
}

Task* EnergyShotCreate(Task* ctl, s32 side, s32 variant) {
    CtlRec* r = Ctl(ctl);
    if (!r) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, EnergyShotExec, ctl);
    if (!t) return nullptr;
    // If this fails the task is retired again, so no orb is left without its record.
    auto* o = static_cast<OrbRec*>(MemCallocG(1, sizeof(OrbRec), "bl1_energy", 301));
    if (!o) {
        TaskRetire(t);
        return nullptr;
    }
    t->work64 = reinterpret_cast<TaskWork64*>(o); // freed with the task
    TaskData1* d = t->data1;
    // Without an origin the orb charges at the arena centre and stays there, as action 0 only
    // follows a given origin.
    const KZS_VECTOR origin = r->origin ? *r->origin : LastBoss1Centre;
    d->pos = {origin.x, origin.y + 10.0f, origin.z};
    d->scale.x = 0.1f;
    d->scale.z = 0.0f;
    d->action = 0;
    d->byte3 = 1;
    o->variant = Variant(variant);
    o->origin = r->origin;
    o->heightOffset = 10.0f;
    o->targetX = r->target.x;
    o->targetZ = r->target.z;
    // Side 0 makes a low orb, any other a high one. EnergyShotHit tells them apart by the sign of
    // this height, so low must stay at or below 0 and high above it.
    o->targetHeight = side == 0 ? -5.0f : 47.0f;
    o->c = r->orbitSpeed;
    o->alpha = 1.0f;
    t->dest = NullRoutine;
    // The second pass: the depth-sorted one reaches no grandchild of the boss (it has no sorted
    // display of its own).
    t->disp2 = EnergyShotDisplay;
    return t;
}

// Turns a linear speed into an angle per run: the angle between a reference point on the orb's
// side of the centre and that point moved by speed along its heading. The angle then stays fixed,
// so an orb further out covers more ground per run.
s32 EnergyOrbitStep(const KZS_VECTOR* orb, f32 speed) {
    if (!orb) return 0;
    const KZS_VECTOR dir = {orb->x - LastBoss1Centre.x, 0.0f, orb->z - LastBoss1Centre.z};
    KZS_VECTOR p;
    LastBoss1CentrePoint(&dir, &p, 200.0f);
    const s32 a = LastBoss1Heading(&p);
    const KZS_VECTOR q = {p.x + speed * kzSin(a), p.y, p.z + speed * kzCos(a)};
    return LastBoss1AngleDiff(&p, &q);
}

void EnergyShotHit(Task* orb) {
    const TaskData1* d = orb ? orb->data1 : nullptr;
    const OrbRec* o = Orb(orb);
    TaskData1* p = PlayerData1Tbl[0];
    if (!d || !o || !p) return;
    const bool high = o->targetHeight > 0.0f;
    const f32 r = high ? 39.0f : 35.1f;
    if (Dist3(p->pos, d->pos) >= r) return;
    // These player actions pass under a high orb; 65 is not among them. A low orb has no such
    // exception.
    if (high && ((p->action >= 61 && p->action <= 64) || (p->action >= 66 && p->action <= 68))) return;
    f32 vx = o->velocity.x, vz = o->velocity.z;
    const f32 len = std::sqrt(vx * vx + vz * vz);
    // A charging orb has no velocity yet; it skips the division and only pushes the player
    // upwards. Velocity is last written in action 2, so a circling orb still pushes along its
    // launch direction.
    if (len > 0.0f) {
        vx /= len;
        vz /= len;
    }
    PlayerSetVelocity(0, vx * 4.0f, 1.0f, vz * 4.0f);
    p->status |= PLST_HIT;
    // EnergyShotExec tests for hits only while this is 0, so no orb can hit again until it is
    // cleared.
    LastBoss1StunRequest = 1;
}

void EnergyShotExec(Task* t) {
    TaskData1* d = t->data1;
    OrbRec* o = Orb(t);
    const CtlRec* r = Ctl(t->parent);
    if (!d || !o || TimeStopMask) return;
    // Falls back to the orb's own variant row when there is no controller record to read.
    const f32 orbitSpeed = r ? r->orbitSpeed : EnergyRows[o->variant].orbitSpeed;
    switch (d->action) {
    case 0:
        // Size grows from 0.1 and stops at 0.35 until release; after that HeightAndSize takes it
        // on to 1.0.
        d->scale.x = d->scale.x + 0.01f > 0.35f ? 0.35f : d->scale.x + 0.01f;
        if (o->origin) d->pos = {o->origin->x, o->origin->y + o->heightOffset, o->origin->z};
        break;
    case 1:
        // Rises at 0.8 or sinks at 1.5 per run: from 10 down to -5 takes ten runs.
        o->upSpeed = d->pos.y < o->targetHeight ? 0.8f : -1.5f;
        d->action = 2;
        break;
    case 2: {
        // Read anew on each run, so a turning head still steers the orb during its launch.
        KZS_VECTOR dir = {LastBoss1Points[7].x - LastBoss1Points[5].x, 0.0f, LastBoss1Points[7].z - LastBoss1Points[5].z};
        kzUnitVector(&dir);
        const f32 s = EnergyRows[o->variant].launchSpeed;
        o->velocity = {dir.x * s, 0.0f, dir.z * s};
        HeightAndSize(d, o);
        o->velocity = {o->velocity.x + o->accel.x, o->velocity.y + o->accel.y, o->velocity.z + o->accel.z};
        d->pos = {d->pos.x + o->velocity.x, d->pos.y + o->velocity.y, d->pos.z + o->velocity.z};
        o->accel = {0.0f, 0.0f, 0.0f};
        o->velocity.x *= 0.9f;
        o->velocity.z *= 0.9f;
        // The step has to be set before action 3 uses it. With c equal to orbitSpeed, the first
        // turn is exactly one step.
        if (LastBoss1CentreDist(&d->pos, nullptr) > 55.0f) {
            o->orbitStep = EnergyOrbitStep(&d->pos, orbitSpeed);
            o->c = orbitSpeed;
            d->action = 3;
        }
        break;
    }
    case 3: {
        OrbitMove(d, o, orbitSpeed);
        const TaskData1* p = PlayerData1Tbl[0];
        if (p && !(d->status & LOCKED)) {
            f32 k = Dist3(LastBoss1Centre, p->pos) - Dist3(LastBoss1Centre, d->pos);
            // Limits the change of radius to orbitSpeed per run. With the player at 120, the orb
            // at 60 and a speed of 1.25, it moves out by 1.25.
            k = k > orbitSpeed ? orbitSpeed : k < -orbitSpeed ? -orbitSpeed : k;
            const s32 h = kzFloatToInt(std::atan2(d->pos.x - LastBoss1Centre.x, d->pos.z - LastBoss1Centre.z) * KZ_RADIANS_TO_ANGLE);
            d->pos.x += k * kzSin(h);
            d->pos.z += k * kzCos(h);
        }
        // Speeds up the orbit smoothly: c / orbitSpeed goes 1, 1.5, 1.75 and on towards 2, so the
        // turn nearly doubles.
        o->c = o->c * 0.5f + orbitSpeed;
        if (p) {
            const f32 hx = p->pos.x - d->pos.x, hz = p->pos.z - d->pos.z;
            // Once within 30 units horizontally the radius is no longer adjusted, so the orb stops
            // following a player who moves in or out.
            if (std::sqrt(hx * hx + hz * hz) < 30.0f) d->status |= LOCKED;
        }
        HeightAndSize(d, o);
        // Passed means a wider angle from point 0 than the player has. The distance of 80 keeps an
        // orb from fading while it is still beside the player.
        if (p && LastBoss1AngleGap(&LastBoss1Points[0], &d->pos) > LastBoss1AngleGap(&LastBoss1Points[0], &p->pos) &&
            Dist3(p->pos, d->pos) > 80.0f) {
            o->alpha = 0.0f;
            d->action = 4;
        }
        const KZS_VECTOR tail = {o->targetX, 0.0f, o->targetZ};
        // 0x800 is 11.25 degrees when 65536 make a full turn.
        if (LastBoss1AngleGap(&tail, &d->pos) <= 0x800) {
            o->alpha = 0.0f;
            d->action = 4;
        }
        break;
    }
    default:
        // A fading orb keeps circling for about ten runs and can still hit. The return after
        // TaskRetire skips the hit test and sound for the retired task.
        OrbitMove(d, o, orbitSpeed);
        o->alpha -= 0.1f;
        if (o->alpha <= -1.0f) {
            TaskRetire(t);
            return;
        }
        break;
    }
    if (LastBoss1StunRequest == 0) EnergyShotHit(t);
    if (CameraData1)
        o->heading = kzFloatToInt(std::atan2(CameraData1->pos.x - d->pos.x, CameraData1->pos.z - d->pos.z) * KZ_RADIANS_TO_ANGLE);
    o->age++;
    // scale.z is the animation frame, not a size. Subtracting 28 rather than resetting keeps the
    // fraction: 27.2 becomes 28.8, then 0.8.
    d->scale.z += 1.6f;
    if (d->scale.z > 28.0f) d->scale.z -= 28.0f;
    o->spin[0] = (o->spin[0] + 2832) & 0xFFFF;
    // The mask wraps negative angles too: 0 - 4096 becomes 61440.
    o->spin[2] = (o->spin[2] - 4096) & 0xFFFF;
    s32 volume = 60;
    if (o->alpha < 0.0f) {
        // Falls as the orb fades: an alpha of -0.1 gives 48, -0.5 gives 0. The clamp keeps the
        // value within s8 for the cast below.
        volume = kzFloatToInt(60.0f + 120.0f * o->alpha);
        volume = volume < -128 ? -128 : volume > 127 ? 127 : volume;
    }
    SeKeepOwned(7, t, &d->pos, 1, (s8)volume, 10);
}

void EnergyShotDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const OrbRec* o = Orb(t);
    if (!d || !o) return;
    // Static, so all orbs share the lookups. Each part is tested before use, and a missing one
    // leaves the others drawn.
    static DataExportCache bodyCache, motionCache, ringCache, shellCache, uvCache;
    auto* body =
        static_cast<KZS_OBJECT*>(DataExportOnce(&bodyCache, "object_bl1_energy", "EnergyShotDisplay"));
    auto* motion = static_cast<const KZS_MOTION*>(
        DataExportOnce(&motionCache, "motion_bl1_energy", "EnergyShotDisplay"));
    auto* ring =
        static_cast<KZS_OBJECT*>(DataExportOnce(&ringCache, "object_bl1_energy_ring", "EnergyShotDisplay"));
    KZS_CHUNK_MODEL* shell = DataChunkModelOnce(&shellCache, "object_bl1_energy_shell", "EnergyShotDisplay");
    auto* uv =
        static_cast<const UvAnim*>(DataExportOnce(&uvCache, "bl1_energy_shell_uvcinfo", "EnergyShotDisplay"));
    // Returns before the light and colour are changed, so there is nothing to restore on this
    // path.
    if (!TexListSetIfLoaded(&LastBoss1EffTex)) return; // only with the effects archive's pictures
    StageLightSet(8);
    const LastBoss1Fade kept = LastBoss1FadeBegin();
    // Fading out: the alpha in every channel; else, close below the camera, lighter the nearer.
    if (o->alpha < 0.0f) {
        ConstMaterialColour = {o->alpha, o->alpha, o->alpha, o->alpha};
    } else if (CameraData1 && d->pos.y - CameraData1->pos.y < 80.0f) {
        const f32 dx = d->pos.x - CameraData1->pos.x, dz = d->pos.z - CameraData1->pos.z;
        const f32 flat = std::sqrt(dx * dx + dz * dz);
        if (flat < 100.0f)
            ConstMaterialColour = {-0.25f, 1.0f, 1.0f, 1.0f};
        else if (flat < 130.0f)
            ConstMaterialColour = {-0.5f, 1.0f, 1.0f, 1.0f};
    }
    if (kzPushMatrix()) {
        kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
        kzRotateYOpt(o->heading, nullptr);
        kzScale(d->scale.x, d->scale.x, d->scale.x);
        if (body && motion) kzDrawMotion(motion, body, d->scale.z);
        // The ring has its own matrix level, so its spin does not turn the shell drawn after it.
        if (ring && kzPushMatrix()) {
            kzRotateZOpt(o->spin[2], nullptr);
            kzRotateYOpt(o->spin[1], nullptr);
            kzRotateXOpt(o->spin[0], nullptr);
            kzSetDrawMatrices();
            kzDrawObjectCallback(ring, kzNodeDrawModel);
            kzPopMatrix();
        }
        if (shell) {
            // Uses the same frame counter as the body motion, cut to a whole number, which keeps
            // the two in step.
            if (uv) UvAnimApply(uv, shell, (u32)(s32)d->scale.z);
            kzDrawModel(shell);
        }
        kzPopMatrix();
    }
    // Colour, fade state and stage light are shared with other drawing, so all three are put back,
    // even when the matrix push failed.
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    LastBoss1FadeEnd(kept);
    StageLightSet(StageLightObjIndex);
}
