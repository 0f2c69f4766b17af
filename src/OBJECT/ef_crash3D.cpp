// Flying fragments: the "EfCrash3DExec" manager and its spawners.
#include "src/OBJECT/ef_crash3D.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/stagelight.h"
#include "src/figure/tarvo/time_stop.h"

// Breaks things apart: the spawners turn models into free-flying pieces that fall, bounce, settle
// and fade. Each spawner goes through NewPiece, which starts the manager task when none is live
// and pushes a zeroed piece at the head of a singly linked list in the manager's work16 slot; the
// spawner then fills in place, angles, velocity and spin. CrashManagerExec moves the list on once
// a run, frees a piece whose alpha has reached 0 and retires the task when the list is empty.
// CrashPiecesDraw walks the same list, and CrashManagerFree drops what is left. The list owns the
// pieces, so a pointer returned by a spawner goes stale once its piece has faded.
Task* CrashManager = nullptr;
// Drag and gravity together set a top falling speed, where the drag takes as much as gravity adds:
// 0.089 / (1 - 0.989), about 8.1 units a frame. Changing either one moves it.
const CrashParams CrashPieceParamsDefault = {0.989f, 0.089f, 160, 55.0f};
CrashParams CrashPieceParams = CrashPieceParamsDefault;

void CrashPieceParamsReset() {
    CrashPieceParams = CrashPieceParamsDefault;
}

namespace {
const char kFile[] = "ef_crash3D";
const f32 kPuffFactor = 1.0f; // the shared default size factor of landing sparks and puffs
const f32 kNoFloor = -1000000.0f; // a panel floor at or below this is none

// The axes of a piece's motion: the falling one (0 x, 1 y, 2 z; its coordinate negated when
// sign is -1, so that the piece falls toward +) and the two it drifts along.
struct AxisMode {
    s32 first, fall, second;
    f32 sign;
};
const AxisMode kPlainAxes = {0, 1, 2, 1.0f};
// The axis modes by the side of the gravity (the falling direction, numbered as CrashPanelSide
// numbers it: -x, +x, -y, +y, -z, +z): each side falls along its own axis toward the floor given
// on that axis. (Signed axis indices, -k for the negated axis k, cannot negate x; with them the
// panels of a box broken under a +x, -z or +z gravity flew away from their floor.)
const AxisMode kAxes[6] = {{1, 0, 2, 1.0f}, {1, 0, 2, -1.0f}, {0, 1, 2, 1.0f},
                           {0, 1, 2, -1.0f}, {0, 2, 1, 1.0f}, {0, 2, 1, -1.0f}};

// The flag, not the pointers, says which model a piece has. Without a model the radius is 0, which
// gives puffs of size 0 and, in a blast, the full spin.
f32 ModelRadius(const CrashPiece& p) {
    if (p.flags & CRASH_MESH) return p.meshModel ? p.meshModel->radius : 0.0f;
    return p.chunkModel ? p.chunkModel->radius : 0.0f;
}

// The pointer is untyped, so CRASH_MESH must match what it really points to; NewPiece stores the
// model by the same flag.
KZS_VECTOR ModelCentre(const void* model, u32 flags) {
    if (!model) return {0.0f, 0.0f, 0.0f};
    const f32* c = (flags & CRASH_MESH) ? static_cast<const KZS_MESH_MODEL*>(model)->center
                                        : static_cast<const KZS_CHUNK_MODEL*>(model)->center;
    return {c[0], c[1], c[2]};
}

// The axis mode of a piece, or null: index 6 and 7 have no table entry.
const AxisMode* AxesOf(u32 flags) {
    if (!(flags & CRASH_AXIS_MODE)) return nullptr;
    const u32 i = flags & CRASH_AXIS_INDEX;
    return i < 6 ? &kAxes[i] : nullptr;
}

// Returns a reference so that FromAxes can write through it; an axis other than 0 or 1 means z.
f32& Coord(KZS_VECTOR& v, s32 axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// A vector in the frame of an axis mode (first, falling, second) and back.
void ToAxes(const AxisMode& a, KZS_VECTOR v, f32 out[3]) {
    out[0] = Coord(v, a.first);
    out[1] = Coord(v, a.fall) * a.sign;
    out[2] = Coord(v, a.second);
}
void FromAxes(const AxisMode& a, const f32 in[3], KZS_VECTOR& v) {
    Coord(v, a.first) = in[0];
    Coord(v, a.fall) = in[1] * a.sign;
    Coord(v, a.second) = in[2];
}

KZS_VECTOR RandomSpin(u32 flags, f32 kx, f32 ky, f32 kz) {
    KZS_VECTOR s;
    s.x = (EffectRandom() - 0.5f) * kx * 182.04445f;
    s.y = (EffectRandom() - 0.5f) * ky * 182.04445f;
    s.z = (EffectRandom() - 0.5f) * kz * 182.04445f;
    if (flags & CRASH_NO_SPIN_X) s.x = 0.0f;
    if (flags & CRASH_NO_SPIN_Y) s.y = 0.0f;
    if (flags & CRASH_NO_SPIN_Z) s.z = 0.0f;
    return s;
}

// CrashManager is set only once the task has its data1 record and its routines, so a failed start
// never leaves it pointing at a half-made manager. data1 is needed for the piece count.
bool ManagerReady() {
    if (TaskManagerLive(&CrashManager)) return true;
    Task* t = TaskNewLinked(3, CrashManagerExec, "EfCrash3DExec");
    if (!t) return false;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return false;
    }
    t->disp = CrashPiecesDraw;
    t->dest = CrashManagerFree;
    CrashManager = t;
    return true;
}

CrashPiece* Head() {
    return CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr;
}

// A new piece at the head of the manager's list, or null.
CrashPiece* NewPiece(void* model, KZS_TEXTURE_LIST* texList, f32 floor, u32 flags, s32 line) {
    // The manager comes first because the piece hangs in its slot. If the piece then gets no
    // memory, a new manager is left with an empty list and retires at its next exec.
    if (!ManagerReady()) return nullptr;
    // The memory is zeroed, and callers rely on it: a velocity or angle they do not set is 0.
    CrashPiece* p = static_cast<CrashPiece*>(MemCallocG(1, sizeof(CrashPiece), kFile, line));
    if (!p) return nullptr;
    p->texList = texList;
    if (flags & CRASH_MESH)
        p->meshModel = static_cast<KZS_MESH_MODEL*>(model);
    else
        p->chunkModel = static_cast<KZS_CHUNK_MODEL*>(model);
    p->floor = floor;
    // The random part is cut to whole frames: with the defaults a draw of 0.5 adds 27 to 160, a
    // life of 187 frames.
    p->life = CrashPieceParams.lifeBase + (s32)(EffectRandom() * CrashPieceParams.lifeRange);
    p->alpha = 1.0f;
    p->flags = flags;
    // A piece born during a time stop keeps moving through it, while older ones stand still;
    // CrashManagerExec takes the mark away once the stop is over.
    if (TimeStopMask) p->flags |= CRASH_IN_TIMESTOP;
    p->next = Head();
    SlotSet(CrashManager->work16, p);
    return p;
}

KZS_VECTOR Normalised(const KZS_VECTOR& d, f32 length) {
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero length, or one that is not a number, gives no motion instead of a division by it. A
    // part whose centre lies exactly on the burst point therefore gets no outward speed.
    if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f};
    const f32 k = length / len;
    return {d.x * k, d.y * k, d.z * k};
}

// Shared body of the list and blast spawners; a blastRadius of 0 selects the plain spin. Returns
// how many pieces were really made, which may be fewer than count.
s32 FromList(const KZS_VECTOR* position, KZS_ANGLE yaw, const CrashPart* parts, s32 count, f32 speed,
             f32 spread, const KZS_VECTOR* base, f32 floor, u32 flags, f32 blastRadius) {
    if (!position || !parts) return 0;
    s32 made = 0;
    for (s32 i = 0; i < count; i++) {
        const CrashPart& part = parts[i];
        KZS_MATRIX m = ComObjIdentity;
        // With CRASH_LOCAL the offsets are used as they stand and yaw is ignored; position then
        // serves only as the point the parts fly away from.
        if (!(flags & CRASH_LOCAL)) {
            kzTranslate(&m, position->x, position->y, position->z);
            if (yaw) kzRotateY(&m, yaw);
        }
        kzTranslate(&m, part.offset.x, part.offset.y, part.offset.z);
        if (part.ang[2]) kzRotateZ(&m, part.ang[2]);
        if (part.ang[1]) kzRotateY(&m, part.ang[1]);
        if (part.ang[0]) kzRotateX(&m, part.ang[0]);
        CrashPiece* p = NewPiece(part.model, part.texList, floor, flags, 247);
        if (!p) continue;
        const KZS_VECTOR c = ModelCentre(part.model, flags);
        // A piece's position is its model's centre, not its origin, so that it tumbles about its
        // middle; CrashPiecesDraw shifts the model back by the same centre.
        kzCalcPoint(&m, &p->pos, &c, 0);
        // The yaw and the part's own angles are already combined in the matrix, so the three
        // angles to store are read back from it.
        MatrixEulerA(&m, &p->ang[0], &p->ang[1], &p->ang[2]);
        const KZS_VECTOR d = {p->pos.x - position->x, p->pos.y - position->y, p->pos.z - position->z};
        // In the local case the spread shifts each velocity component by a random amount, so the
        // direction scatters too. Otherwise it only adds speed along the outward line: speed 2 and
        // spread 1 with a draw of 0.5 give 2.5.
        if (flags & CRASH_LOCAL) {
            p->vel = Normalised(d, speed);
            p->vel.x += (EffectRandom() - 0.5f) * 2.0f * spread;
            p->vel.y += (EffectRandom() - 0.5f) * 2.0f * spread;
            p->vel.z += (EffectRandom() - 0.5f) * 2.0f * spread;
        } else {
            p->vel = Normalised(d, speed + spread * EffectRandom());
        }
        if (base) p->vel = {p->vel.x + base->x, p->vel.y + base->y, p->vel.z + base->z};
        f32 k = 1.0f;
        if (blastRadius > 0.0f) {
            // Larger parts spin more slowly. A radius of 20 in a blast radius of 50 gives k 0.6
            // and an x factor of 0.24, against 0.1 for the plain spin; a part as large as the
            // blast radius or larger does not spin.
            k = 1.0f - ModelRadius(*p) / blastRadius;
            k = k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
            p->spin = RandomSpin(flags, 0.4f * k, 0.24f * k, 0.2f * k);
        } else {
            p->spin = RandomSpin(flags, 0.1f, 0.06f, 0.05f);
        }
        made++;
    }
    return made;
}

void FreePiece(CrashPiece* p) {
    MemFreeG(p, kFile, 916);
}
} // namespace

CrashPiece* CrashPieceAdd(const KZS_VECTOR* position, const KZS_ANGLE* angles, void* model,
                          KZS_TEXTURE_LIST* texList, f32 floor, const KZS_VECTOR* spin,
                          const KZS_VECTOR* velocity, u32 flags) {
    if (!position || !angles) return nullptr;
    CrashPiece* p = NewPiece(model, texList, floor, flags, 427);
    if (!p) return nullptr;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, position->x, position->y, position->z);
    if (angles[2]) kzRotateZ(&m, angles[2]);
    if (angles[1]) kzRotateY(&m, angles[1]);
    if (angles[0]) kzRotateX(&m, angles[0]);
    const KZS_VECTOR c = ModelCentre(model, flags);
    kzCalcPoint(&m, &p->pos, &c, 0);
    // No other rotation is mixed in here, so the caller's angles are stored directly.
    for (s32 i = 0; i < 3; i++)
        p->ang[i] = angles[i];
    // A spin from the caller is taken as it is, in degrees per frame; the no-spin flags act only
    // on the random one.
    p->spin = spin ? *spin : RandomSpin(flags, 0.1f, 0.06f, 0.05f);
    if (velocity) p->vel = *velocity;
    return p;
}

s32 CrashPartsFromTree(const KZS_OBJECT* tree, KZS_TEXTURE_LIST* texList, CrashPart* out, s32 capacity) {
    s32 n = 0;
    // Only sibling links are followed, so models on child nodes give no part.
    for (const KZS_OBJECT* node = tree; node && out && n < capacity; node = node->sibling, n++)
        out[n] = {texList, node->model, {node->pos[0], node->pos[1], node->pos[2]},
                  {node->ang[0], node->ang[1], node->ang[2]}};
    return n;
}

s32 CrashPiecesFromList(const KZS_VECTOR* position, KZS_ANGLE yaw, const CrashPart* parts, s32 count,
                        f32 speed, f32 spread, const KZS_VECTOR* baseVelocity, f32 floor, u32 flags) {
    return FromList(position, yaw, parts, count, speed, spread, baseVelocity, floor, flags, 0.0f);
}

s32 CrashPiecesBlast(const KZS_VECTOR* position, KZS_ANGLE yaw, const CrashPart* parts, s32 count, f32 speed,
                     f32 spread, const KZS_VECTOR* baseVelocity, f32 floor, u32 flags, f32 blastRadius) {
    // A radius of 0 or less would make FromList choose the plain spin, so 1 stands in for it;
    // parts with a model radius of 1 or more then do not spin.
    return FromList(position, yaw, parts, count, speed, spread, baseVelocity, floor, flags,
                    blastRadius > 0.0f ? blastRadius : 1.0f);
}

s32 CrashPanelSide(const KZS_VECTOR* d) {
    if (!d) return 3;
    s32 side = -1;
    // In a direction of length 1 at most one component can pass 0.9, so the order of the tests
    // matters only for longer vectors, where a later axis wins.
    if (d->x > 0.9f) side = 1;
    if (d->x < -0.9f) side = 0;
    if (d->y > 0.9f) side = 3;
    if (d->y < -0.9f) side = 2;
    if (d->z > 0.9f) side = 5;
    if (d->z < -0.9f) side = 4;
    if (side >= 0) return side;
    // No component passes 0.9: the largest one decides.
    const f32 ax = std::fabs(d->x), ay = std::fabs(d->y), az = std::fabs(d->z);
    // Ties go to x, then y. The direction (0.6, -0.7, 0.38) passes no 0.9 test; y is largest and
    // negative, so the side is 2. A zero vector ends as side 0.
    if (ax >= ay && ax >= az) return d->x > 0.0f ? 1 : 0;
    if (ay >= az) return d->y > 0.0f ? 3 : 2;
    return d->z > 0.0f ? 5 : 4;
}

CrashPiece* CrashPanelAdd(const KZS_VECTOR* position, s32 mode, const KZS_VECTOR* scale, KZS_ANGLE yaw,
                          f32 speed, f32 floor, void* model, KZS_TEXTURE_LIST* texList, u32 flags) {
    if (!position || !scale) return nullptr;
    flags &= ~CRASH_AXIS_INDEX;
    if (flags & CRASH_AXIS_MODE) {
        //! The side comes from the gravity direction (down): the world's up direction would put
        //! the falling axis the wrong way round, so that panels fell to the ceiling.
        const s32 side = CrashPanelSide(&GravityDir);
        // The side is also the index into kAxes and stays in the piece's flags, so a later change
        // of gravity does not redirect it. Odd sides fall toward +, where the axis is mirrored,
        // and the floor must be mirrored with it: a panel at y 150 falling to a floor at y 200
        // moves as -150 falling to -200.
        flags |= (u32)side;
        // A floor of -1000000 or below is none: it stays none on the negated axis too, where
        // negated it would lie right behind the panel and take it there at once.
        if ((side & 1) && floor > kNoFloor) floor = -floor;
    }
    CrashPiece* p = NewPiece(model, texList, floor, flags, 846);
    if (!p) return nullptr;
    KZS_ANGLE turnY, turnX;
    // Mode 1 keeps the panel square to the box: its own angles are whole quarter turns, plus yaw.
    // The cast comes before the multiplication on purpose: a draw of 0.6 gives 7.2, cut to 7
    // quarter turns, which is 270 degrees. The place on the box is also a quarter turn, tilted by
    // up to 30 degrees. Other modes take any angle.
    if (mode == 1) {
        p->ang[0] = (s32)((EffectRandom() - 0.5f) * 2.0f * 36.0f) * 0x4000;
        p->ang[1] = yaw + (s32)((EffectRandom() - 0.5f) * 2.0f * 36.0f) * 0x4000;
        turnY = (s32)((EffectRandom() - 0.5f) * -180.0f) * 0x4000 +
                EffectDegrees((EffectRandom() - 0.5f) * 60.0f);
        turnX = (s32)((EffectRandom() - 0.5f) * -180.0f) * 0x4000 +
                EffectDegrees((EffectRandom() - 0.5f) * 60.0f);
    } else {
        p->ang[0] = EffectDegrees((EffectRandom() - 0.5f) * 720.0f);
        p->ang[1] = EffectDegrees((EffectRandom() - 0.5f) * 720.0f);
        turnY = EffectDegrees((EffectRandom() - 0.5f) * 720.0f);
        turnX = EffectDegrees((EffectRandom() - 0.5f) * 720.0f);
    }
    p->ang[2] = 0;
    KZS_MATRIX m = ComObjIdentity;
    if (!(flags & CRASH_LOCAL)) {
        kzTranslate(&m, position->x, position->y, position->z);
        if (yaw) kzRotateY(&m, yaw);
    }
    // The scale goes in ahead of the two turns, so they pick a point on a unit sphere that is then
    // stretched to the box. With scale (10, 20, 10), no turns and a model centred on its origin,
    // the panel starts 20 above position. Only the starting place is scaled; the panel draws at
    // its normal size.
    KZS_MATRIX s = ComObjIdentity;
    s.m[0] = scale->x;
    s.m[5] = scale->y;
    s.m[10] = scale->z;
    kzMultiplyMatrix(&m, &m, &s);
    if (turnY) kzRotateY(&m, turnY);
    if (turnX) kzRotateX(&m, turnX);
    kzTranslate(&m, 0.0f, 1.0f, 0.0f);
    const KZS_VECTOR c = ModelCentre(model, flags);
    kzCalcPoint(&m, &p->pos, &c, 0);
    const KZS_VECTOR d = {p->pos.x - position->x, p->pos.y - position->y, p->pos.z - position->z};
    p->vel = Normalised(d, speed);
    p->spin = RandomSpin(flags, 0.1f, 0.06f, 0.05f);
    return p;
}

// The count of the manager's last exec, including pieces freed during it; pieces added since are
// not in it yet.
s32 CrashPieceCount() {
    return CrashManager && CrashManager->data1 ? CrashManager->data1->timer : 0;
}

void CrashManagerExec(Task* task) {
    s32 visited = 0;
    CrashPiece* prev = nullptr;
    CrashPiece* p = SlotAs<CrashPiece*>(task->work16);
    while (p) {
        // Taken before anything else, since the piece may be freed below.
        CrashPiece* next = p->next;
        visited++;
        bool frozen = false;
        // During a time stop only marked pieces move. Outside one the mark is cleared, so a piece
        // that moved through this stop freezes in the next.
        if (TimeStopMask)
            frozen = !(p->flags & CRASH_IN_TIMESTOP);
        else
            p->flags &= ~CRASH_IN_TIMESTOP;
        if (!frozen) {
            const AxisMode* axes = AxesOf(p->flags);
            const AxisMode& mode = axes ? *axes : kPlainAxes;
            f32 pos[3], vel[3];
            ToAxes(mode, p->pos, pos);
            ToAxes(mode, p->vel, vel);
            // Used only without an axis mode, where vel is in plain x, y, z order and matches
            // g.second. Each frame closes a fifth of the gap: from 0 toward 10 the speed becomes
            // 2. The ordinary gravity below still applies unless its flag turns it off.
            if (!axes && (p->flags & CRASH_GRAVITY_SOURCES)) {
                GravityRecord g;
                GravityAt(&g, &p->pos);
                if (g.flags & 2) {
                    vel[0] += (g.second.x - vel[0]) * 0.2f;
                    vel[1] += (g.second.y - vel[1]) * 0.2f;
                    vel[2] += (g.second.z - vel[2]) * 0.2f;
                }
            }
            for (s32 i = 0; i < 3; i++)
                pos[i] += vel[i];
            const f32 puff = ((p->flags & CRASH_SMALL_PUFFS) ? 0.9f : kPuffFactor) * ModelRadius(*p);
            if (pos[1] <= p->floor) {
                vel[0] *= CrashPieceParams.drag;
                vel[2] *= CrashPieceParams.drag;
                // These pieces are not held at the floor: they sink on through it, slowed by drag
                // alone, and end by their life unless they vanish on landing.
                if (p->flags & (CRASH_NO_BOUNCE | CRASH_NO_GRAVITY)) {
                    vel[1] *= CrashPieceParams.drag;
                } else {
                    pos[1] = p->floor;
                    // Below five frames' worth of gravity, 0.445 by default, a bounce would be too
                    // small to see and the piece comes to rest. With no falling speed it stays on
                    // the floor and enters this branch again each frame, so it fades out in about
                    // 20 frames even with life left.
                    if (std::fabs(vel[1]) < CrashPieceParams.gravity * 5.0f) {
                        vel[1] = 0.0f;
                        vel[0] *= 0.6f;
                        vel[2] *= 0.6f;
                        p->spin = {0.0f, 0.0f, 0.0f};
                        p->alpha = p->alpha < 0.05f ? 0.0f : p->alpha - 0.05f;
                    } else {
                        // A bounce returns 0.6 of the speed: landing at -3 sends the piece up at
                        // 1.8.
                        vel[1] *= -0.6f;
                        p->spin = {p->spin.x * 0.6f, p->spin.y * 0.6f, p->spin.z * 0.6f};
                    }
                }
                if (p->flags & CRASH_SPARK_ON_LAND) {
                    // Cleared at the first landing, so later bounces make no more sparks.
                    p->flags &= ~CRASH_SPARK_ON_LAND;
                    const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
                    SparkSpawnB(&p->pos, &still, puff, ModelRadius(*p) + 1.0f);
                }
                // Comes after the spark so that a piece with both flags still sparks; the alpha
                // test below frees it in this same pass.
                if (p->flags & CRASH_VANISH_ON_LAND) p->alpha = 0.0f;
            } else {
                if ((p->flags & CRASH_SMOKE) && EffectRandom() < 0.1f) {
                    const KZS_VECTOR v = {p->vel.x * 0.7f, p->vel.y * 0.7f, p->vel.z * 0.7f};
                    if (axes)
                        DustSpawnGravity(&v, &p->pos, puff, 0.0f);
                    else
                        DustSpawnE(&v, &p->pos, puff, 0.0f);
                }
                vel[0] *= CrashPieceParams.drag;
                vel[2] *= CrashPieceParams.drag;
                vel[1] = vel[1] * CrashPieceParams.drag - ((p->flags & CRASH_NO_GRAVITY) ? 0.0f : CrashPieceParams.gravity);
            }
            FromAxes(mode, pos, p->pos);
            FromAxes(mode, vel, p->vel);
            // Degrees become angle units of 65536 to a turn: 10 degrees a frame adds 1820.
            p->ang[0] += kzFloatToInt(p->spin.x * 182.04445f);
            p->ang[1] += kzFloatToInt(p->spin.y * 182.04445f);
            p->ang[2] += kzFloatToInt(p->spin.z * 182.04445f);
            p->spin = {p->spin.x * CrashPieceParams.drag, p->spin.y * CrashPieceParams.drag, p->spin.z * CrashPieceParams.drag};
            p->life--;
        }
        if (p->alpha <= 0.0f) {
            // prev is the last piece that was kept, so several pieces freed in a row still unlink
            // correctly; without one the slot itself must take the next piece.
            if (prev)
                prev->next = next;
            else
                SlotSet(task->work16, next);
            FreePiece(p);
        } else {
            // The last frames of life fade the piece by a tenth each. The test for 0 comes earlier
            // in the loop, so a piece that reaches 0 here is freed in the next pass.
            if (p->life < 10) p->alpha = p->alpha < 0.1f ? 0.0f : p->alpha - 0.1f;
            prev = p;
        }
        p = next;
    }
    // The counter is 16 bits wide, so the count is capped to keep it from turning negative.
    if (task->data1) task->data1->timer = (s16)(visited > 32767 ? 32767 : visited);
    if (!task->work16) task->exec = TaskRelease;
}

void CrashPiecesDraw(Task* task) {
    for (CrashPiece* p = SlotAs<CrashPiece*>(task->work16); p; p = p->next) {
        // A piece draws with its own list and not without it (one the data module lacks: its
        // lookup said so once).
        if (!p->texList) continue;
        kzSetTextureList(p->texList);
        if (!kzPushMatrix()) return;
        KZS_MATRIX* m = kzMatrixStack.current;
        // Applied in the order place, turns, then minus the centre, which puts the model's centre
        // on pos and turns the model about it.
        kzTranslate(m, p->pos.x, p->pos.y, p->pos.z);
        if (p->ang[2]) kzRotateZ(m, p->ang[2]);
        if (p->ang[1]) kzRotateY(m, p->ang[1]);
        if (p->ang[0]) kzRotateX(m, p->ang[0]);
        const MaterialAlphaKeep kept = MaterialAlphaBegin(p->alpha);
        const KZS_VECTOR c =
            ModelCentre((p->flags & CRASH_MESH) ? (void*)p->meshModel : (void*)p->chunkModel, p->flags);
        kzTranslate(m, -c.x, -c.y, -c.z);
        const bool ownLight = (p->flags & CRASH_LIGHT3) != 0;
        if (ownLight) StageLightSet(3);
        const bool tinted = (p->flags & CRASH_TINTED) && p->alpha < 1.0f;
        // White with the alpha in the top byte: 0.5 gives 127, so 0x7FFFFFFF.
        const u32 tint = ((u32)(p->alpha * 255.0f) << 24) | 0xFFFFFFu;
        if (tinted) {
            if (p->flags & CRASH_MESH)
                MeshModelDrawTinted(tint, p->meshModel);
            else
                ModelDrawTinted(tint, p->chunkModel);
        } else {
            if (kzCurrentTexState)
                kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
            if (p->flags & CRASH_MESH) {
                if (p->meshModel) kzDrawMeshModel(p->meshModel);
            } else if (p->chunkModel) {
                kzDrawModel(p->chunkModel);
            }
        }
        // Puts the objects' light back, or the pieces after this one would be drawn with light 3
        // as well.
        if (ownLight) StageLightSet(StageLightObjIndex);
        MaterialAlphaEnd(kept);
        kzPopMatrix();
    }
}

void CrashManagerFree(Task* task) {
    CrashPiece* p = SlotAs<CrashPiece*>(task->work16);
    while (p) {
        CrashPiece* next = p->next;
        MemFreeG(p, kFile, 1190);
        p = next;
    }
    // The slot pointed at the first piece, which is freed by now, so it must not keep the address.
    task->work16 = nullptr;
    TaskManagerForget(task, &CrashManager);
}
