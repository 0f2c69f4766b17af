// The second final boss's cannon beams (see last2.h): one or two beams grow out of mounts on the
// boss, aim at the active player near the weak point, retract at once and repeat (type 0) or sweep
// after the player (type 1), and retract when the boss orders a stop. A player caught by a beam is
// thrown back and hurt, and the boss holds its attacks for a while.
#include <cmath>

#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/play_counters.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzvec.h"
#include "src/datalib.h"
#include "src/uvanim.h"

// Each beam is a small state machine that waits, extends, holds or sweeps, and retracts, while a
// parent group task with no step of its own keeps the pair together for the boss. CannonAim picks
// a point between weak point and player, Slope bounds it, and Point turns it into the direction
// that drawing and the hit test share. The boss talks to the group through CannonStop and
// CannonFinished; the beams answer by setting L2C_ST_DONE once retracted. A hit, and the boss's
// hold that follows it, slow the tracking of all beams.
const u8 CannonMountChoice[2][8] = {{0, 1, 0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 1, 1, 1, 0}};

namespace {
const char* const kFile = "bossl2_cannon";
constexpr f32 kSlope = 0.5773199f; // tan(0.523566722869873)

struct Group {
    Task* beam[2];
};
// The mount is a copy taken at creation, whereas weakPos points into the weak point's record and
// is read anew at each aim. length grows towards full; follow is the farthest the aim may move in
// one frame of a sweep, and rate the angle added to sweep per frame.
struct Beam {
    u8 player, type;
    f32 length, full, follow;
    s32 spin, sweep, rate;
    const KZS_VECTOR* weakPos;
    KZS_VECTOR mount;
    KZS_VECTOR aim, savedAim;
    KZS_VECTOR playerPos;
    KZS_VECTOR start, end, dir;
    KZS_VECTOR contact;
};

Group* GroupOf(const Task* t) {
    return t && t->work16 ? reinterpret_cast<Group*>(t->work16) : nullptr;
}
Beam* BeamOf(const Task* t) {
    return t && t->work16 ? reinterpret_cast<Beam*>(t->work16) : nullptr;
}

using kzvec::Len;
using kzvec::Sub;

bool Holding() {
    return LastBoss2Holding() == 1;
}
bool InPlay() {
    return LastBoss2Players && LastBoss2Players->state == L2PL_PLAY;
}

// Empties the group's slot for this beam, so that CannonStop, CannonFinished and GroupFree do not
// reach a task that is gone.
void BeamFree(Task* t) {
    if (Group* g = GroupOf(t->parent))
        for (Task*& b : g->beam)
            if (b == t) b = nullptr;
}

void GroupFree(Task* t) {
    if (Group* g = GroupOf(t))
        for (Task*& b : g->beam) {
            if (b) TaskRetire(b);
            b = nullptr;
        }
    // The boss's pointer is cleared only if it still names this group, as a newer group may
    // already have taken its place.
    if (LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task))
        if (x->cannon == t) x->cannon = nullptr;
}

// Keeps the beams of the two mounts on their own sides of a sloping plane. At x 300 the limit is
// about 173: an upper mount's aim is raised to it, a lower mount's aim is brought down to it. Left
// of x -300 the limit stays at about -173, and beyond 600 in z nothing is bounded.
void Slope(const KZS_VECTOR& mount, KZS_VECTOR* aim) {
    if (std::fabs(aim->z) > 600.0f) return;
    const f32 limit = (aim->x > -300.0f ? aim->x : -300.0f) * kSlope;
    if (mount.y > 0.0f) {
        if (aim->y < limit) aim->y = limit;
    } else if (aim->y > limit) {
        aim->y = limit;
    }
}

void Point(TaskData1* d, Beam* b) {
    KZS_VECTOR v = Sub(b->aim, b->mount);
    // An aim lying on the mount has no direction, so the beam takes the x axis. Direction and
    // angles are set together, because the hit test uses one and the drawing the other.
    if (kzUnitVector(&v) == 0.0f) v = {1.0f, 0.0f, 0.0f};
    b->dir = v;
    SegmentAngles(&v, d->ang);
}

void Aim(TaskData1* d, Beam* b) {
    const KZS_VECTOR weak = b->weakPos ? *b->weakPos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    CannonAim(&weak, &b->playerPos, &b->mount, b->player, &b->aim);
    Point(d, b);
}

void Sounds(Task* t, const TaskData1* d, Beam* b) {
    const u8 s = d->action;
    if (s == L2C_WAIT && (d->status & L2C_ST_DONE)) return;
    if (s != L2C_RETRACT) {
        // Each sound is asked for with a length of just 5 and renewed every frame, so it dies away
        // soon after the beam leaves the state that calls for it.
        SeKeepOwned(6, t, &b->mount, 1, 0, 5);
        SeSetVolume(t, 6, s == L2C_WAIT || s == L2C_EXTEND ? 120 : 60);
    }
    if (s != L2C_WAIT) {
        // Only the upper mounts' beams are heard where they meet the player, panned to 0x3000 of
        // the 16-bit pan scale.
        SeKeepOwned(7, t, &b->contact, 1, 0, 5);
        SeSetVolume(t, 7, b->mount.y >= 0.0f ? 10 : 0);
        if (b->mount.y >= 0.0f) SeSetPan(t, 7, 0x30);
    }
    if (s == L2C_EXTEND || s == L2C_HOLD || s == L2C_RETRACT) {
        SeKeepOwned(8, t, &b->mount, 1, 0, 5);
        SeSetVolume(t, 8, 120);
    }
}

void Sweep(TaskData1* d, Beam* b) {
    // While the boss holds, the centre of the sweep stays where it was and the beam no longer
    // tracks the player.
    if (!Holding()) {
        const KZS_VECTOR weak = b->weakPos ? *b->weakPos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        CannonAim(&weak, &b->playerPos, &b->mount, b->player, &b->savedAim);
    }
    const f32 weakY = b->weakPos ? b->weakPos->y : 0.0f;
    // The circle's centre lies 50 above or below the aim and the arm below is 50 long. For an
    // upper mount above the weak point the two cancel at angle 0, so the sweep starts on the aim
    // itself; half a turn later, with a level axis, it is 100 above it.
    const KZS_VECTOR c = {b->savedAim.x, b->savedAim.y + (b->mount.y > weakY ? 50.0f : -50.0f), b->savedAim.z};
    KZS_VECTOR axis = Sub(c, b->start);
    if (kzUnitVector(&axis) == 0.0f) axis = {1.0f, 0.0f, 0.0f};
    KZS_MATRIX m;
    kzMakeAxisRotation(&axis, &m, kzAngleToRadians(b->sweep & 0xFFFF));
    const KZS_VECTOR up = {0.0f, b->mount.y > 0.0f ? -50.0f : 50.0f, 0.0f};
    KZS_VECTOR off;
    kzCalcVector(&up, &off, &m);
    const KZS_VECTOR p = {c.x + off.x, c.y + off.y, c.z + off.z};
    KZS_VECTOR to = Sub(p, b->aim);
    const f32 l = kzUnitVector(&to);
    // The aim jumps to the circle only when that is within reach; otherwise it moves by follow
    // units towards it, which gives the player time to get away.
    if (l <= b->follow)
        b->aim = p;
    else
        b->aim = {b->aim.x + to.x * b->follow, b->aim.y + to.y * b->follow, b->aim.z + to.z * b->follow};
    Slope(b->mount, &b->aim);
    Point(d, b);
    // From rest the rate reaches 0x140 in ten frames; a full turn of 0x10000 then takes about 205
    // frames.
    b->rate = b->rate + 0x20 > 0x140 ? 0x140 : b->rate + 0x20;
    b->sweep += b->rate;
    if (b->sweep > 0x10000) b->sweep -= 0x10000;
    // A type 1 beam notices the stop order here. One still extending first reaches its full length
    // and then makes a single sweep step before it retracts.
    if (d->status & L2C_ST_STOP) d->action = L2C_RETRACT;
}

void HitTest(Beam* b) {
    TaskData1* p = PlayerData1Tbl[LastBoss2Active()];
    // A player already marked as hit is passed over, so one contact costs once and not once per
    // frame.
    if (b->length <= 0.0f || !p || (p->status & PLST_HIT)) return;
    const KZS_VECTOR rel = Sub(p->pos, b->start);
    // The distance along the beam of the point nearest to the player. With the beam along x from 0
    // to 100 and the player at (50, 10, 0) it is 50, the contact point is (50, 0, 0), and the gap
    // of 10 is a hit; a gap over 12 is not. Players behind the start or past the end are not hit.
    const f32 u = rel.x * b->dir.x + rel.y * b->dir.y + rel.z * b->dir.z;
    if (u < 0.0f) {
        b->contact = b->start;
        return;
    }
    if (u > b->length) {
        b->contact = b->end;
        return;
    }
    b->contact = {b->start.x + b->dir.x * u, b->start.y + b->dir.y * u, b->start.z + b->dir.z * u};
    if (Len(Sub(p->pos, b->contact)) > 12.0f) return;
    LastBoss2PushPlayer(nullptr, 10.0f);
    // After the push and before the mark: during a fall or the defeat the beam still shoves the
    // player but does no harm.
    if (LastBoss2Defeated() == 1) return;
    p->status |= PLST_HIT;
    LastBoss2Hold();
}

enum : s32 { BEAM_START = 0, BEAM_MIDDLE_A = 1, BEAM_MIDDLE_B = 2, BEAM_END = 3 };

// A piece of the beam from the data module and its texture scroll (none for the end).
KZS_OBJECT* BeamPiece(s32 piece, const UvAnim** uv) {
    static DataExportCache models[4], uvs[3];
    void* m = nullptr;
    void* u = nullptr;
    switch (piece) {
    case BEAM_START:
        m = DataExportOnce(&models[0], "object_bosslast2_beam0", "CannonBeam");
        u = DataExportOnce(&uvs[0], "bosslast2_beam0_uvcinfo", "CannonBeam");
        break;
    case BEAM_MIDDLE_A:
        m = DataExportOnce(&models[1], "object_bosslast2_beam1", "CannonBeam");
        u = DataExportOnce(&uvs[1], "bosslast2_beam1_uvcinfo", "CannonBeam");
        break;
    case BEAM_MIDDLE_B:
        m = DataExportOnce(&models[2], "object_bosslast2_beam2", "CannonBeam");
        u = DataExportOnce(&uvs[2], "bosslast2_beam2_uvcinfo", "CannonBeam");
        break;
    default: m = DataExportOnce(&models[3], "object_bosslast2_beam3", "CannonBeam"); break;
    }
    *uv = static_cast<const UvAnim*>(u);
    return static_cast<KZS_OBJECT*>(m);
}

// One piece along the beam (the current matrix is the beam's yaw and pitch at the mount, its
// direction of aim along z): placed along that direction, then turned a quarter about y, which
// lays the piece's own length (its x axis) along the beam; its texture scrolled, the end piece
// turned over about z, the last piece cut to its share of a segment.
void Segment(s32 piece, f32 along, f32 share, s32 scroll) {
    const UvAnim* uv = nullptr;
    KZS_OBJECT* model = BeamPiece(piece, &uv);
    if (!model || !kzPushMatrix()) return;
    if (uv && model->model) UvOffsetApply(uv, static_cast<KZS_CHUNK_MODEL*>(model->model), 0, scroll);
    kzTranslateOpt(nullptr, 0.0f, 0.0f, along);
    kzRotateYOpt(0x4000, nullptr);
    if (piece == BEAM_END) kzRotateZOpt(0x8000, nullptr);
    // Applied after the quarter turn, so the x scale shortens the piece along the beam and leaves
    // its thickness.
    kzScale(share, 1.0f, 1.0f);
    kzSetDrawMatrices();
    kzDrawObjectCallback(model, kzNodeDrawModel);
    kzPopMatrix();
}
} // namespace

void CannonAim(const KZS_VECTOR* weakPos, const KZS_VECTOR* player, const KZS_VECTOR* mount, s32 active,
               KZS_VECTOR* out) {
    if (!weakPos || !player || !mount || !out) return;
    KZS_VECTOR ref = *weakPos;
    if (ref.x < -300.0f) ref.x = -300.0f;
    // The reference point is held to one side of z for each player: not below 0 for player 0, not
    // above 0 for player 1.
    if (active == 0 && ref.z < 0.0f) ref.z = 0.0f;
    if (active == 1 && ref.z > 0.0f) ref.z = 0.0f;
    KZS_VECTOR to = Sub(*player, ref);
    const f32 d = kzUnitVector(&to);
    // The steps join without a jump: 300 gives 150, 400 and 600 both give 200, and 1000 gives 600,
    // which is 400 short of the player.
    const f32 reach = d > 600.0f ? d - 400.0f : d >= 400.0f ? 200.0f : d * 0.5f;
    *out = {ref.x + to.x * reach, ref.y + to.y * reach, ref.z + to.z * reach};
    Slope(*mount, out);
}

Task* CannonGroupCreate(Task* boss, const CannonOrder* order) {
    if (!boss || !order) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK16, NullRoutine, boss);
    if (!t) return nullptr;
    t->dest = GroupFree;
    const u8 count = order->count == 2 ? 2 : 1;
    // CannonFinished reads this count to know which slot holds the last beam. Any count other than
    // 2 was turned into 1.
    t->data1->index = count;
    const WeakPointRec* w = WeakPointRecOf(order->weakPoint);
    const KZS_VECTOR* weakPos = w ? &w->world : nullptr;
    Group* g = GroupOf(t);
    if (count == 1) {
        const KZS_VECTOR* at = order->mount1;
        // The table picks the second mount on a non-zero entry: side 0 with mount 3 holds 1 and
        // takes mount2, side 1 with mount 3 holds 0 and keeps mount1. Without a weak point record,
        // or with a mount of 8 or more, mount1 stands.
        if (order->mount2 && w && w->mount < 8 && CannonMountChoice[w->side & 1][w->mount]) at = order->mount2;
        g->beam[0] = CannonBeamCreate(t, order->type, at, weakPos);
    } else {
        g->beam[0] = CannonBeamCreate(t, order->type, order->mount1, weakPos);
        if (order->mount2) g->beam[1] = CannonBeamCreate(t, order->type, order->mount2, weakPos);
    }
    return t;
}

// Only leaves a request; each beam ends at its own pace, and CannonFinished tells when.
void CannonStop(Task* group) {
    if (Group* g = GroupOf(group))
        for (Task* b : g->beam)
            if (b && b->data1) b->data1->status |= L2C_ST_STOP;
}

s32 CannonFinished(Task* group) {
    const Group* g = GroupOf(group);
    if (!g || !group->data1) return 255;
    // Only the last beam is asked, slot 1 of a pair or slot 0 of a single one. If it is missing
    // the answer is 255, which the boss also takes as over.
    const s32 last = group->data1->index == 2 ? 1 : 0;
    const Task* b = g->beam[last];
    if (!b || !b->data1) return 255;
    return (b->data1->status & L2C_ST_DONE) ? 1 : 0;
}

Task* CannonBeamCreate(Task* group, s32 type, const KZS_VECTOR* mount, const KZS_VECTOR* weakPos) {
    if (!group || !mount) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, CannonBeamExec, group);
    if (!t) return nullptr;
    auto* b = static_cast<Beam*>(MemCallocG(1, sizeof(Beam), kFile, 300));
    if (!b) {
        TaskRetire(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(b);
    t->dest = BeamFree;
    t->disp = CannonBeamDisplay;
    TaskData1* d = t->data1;
    b->player = (u8)LastBoss2Active();
    b->type = (u8)(type ? 1 : 0);
    b->full = CANNON_LENGTH;
    b->weakPos = weakPos;
    b->mount = *mount;
    b->start = b->end = b->contact = *mount;
    // Aim below reads this position, so it is filled first.
    if (const TaskData1* p = PlayerData1Tbl[b->player]) b->playerPos = p->pos;
    d->pos = *mount;
    d->action = L2C_WAIT;
    // With 1 on the timer the beam leaves on its first step in play; later rounds wait 30.
    d->timer = 1;
    Aim(d, b);
    return t;
}

void CannonBeamExec(Task* t) {
    TaskData1* d = t->data1;
    Beam* b = BeamOf(t);
    if (!d || !b || TimeStopMask) return;
    Sounds(t, d, b);
    switch (d->action) {
    case L2C_WAIT:
        if (d->status & L2C_ST_DONE) break;
        // Outside play or during a hold the wait stands still, and a stop order is not answered
        // until it runs again.
        if (!InPlay() || Holding()) break;
        if (d->status & L2C_ST_STOP) {
            d->status |= L2C_ST_DONE;
            break;
        }
        if (--d->timer > 0) break;
        // Aimed afresh at the moment of launch. A type 0 beam keeps this direction for the whole
        // round; a type 1 beam alters it in its sweep.
        Aim(d, b);
        b->start = b->end = b->mount;
        d->action = L2C_EXTEND;
        break;
    case L2C_EXTEND:
        b->length += 30.0f;
        if (b->length >= b->full) {
            b->length = b->full;
            if (b->type == 0) {
                d->action = L2C_HOLD;
                d->timer = 18;
            } else {
                d->action = L2C_SWEEP;
                b->sweep = b->rate = 0;
                b->savedAim = b->aim;
            }
        }
        break;
    case L2C_HOLD:
        if (--d->timer > 0) break;
        if (b->type == 0) {
            d->action = L2C_RETRACT;
        } else {
            d->action = L2C_SWEEP;
            b->sweep = b->rate = 0;
            b->savedAim = b->aim;
        }
        break;
    case L2C_SWEEP:
        Sweep(d, b);
        break;
    case L2C_RETRACT:
        b->length -= 30.0f;
        // A remainder under a tenth of a segment counts as fully retracted. Without a stop order
        // the beam waits and fires again, which is how type 0 repeats.
        if (b->length < 0.1f * CANNON_SEGMENT) {
            d->timer = 30;
            b->length = 0.0f;
            d->action = L2C_WAIT;
            if (d->status & L2C_ST_STOP) d->status |= L2C_ST_DONE;
        }
        break;
    default:
        break;
    }
    // Worked out after the state step and before HitTest, so the test sees this frame's length and
    // direction.
    b->end = {b->start.x + b->dir.x * b->length, b->start.y + b->dir.y * b->length,
              b->start.z + b->dir.z * b->length};
    if (!Holding()) {
        b->follow = b->follow + 0.1f > 2.8f ? 2.8f : b->follow + 0.1f;
        if (InPlay())
            if (const TaskData1* p = PlayerData1Tbl[LastBoss2Active()]) b->playerPos = p->pos;
    } else {
        // The cut follows the 0x20 that Sweep adds, so a sweeping beam settles at a rate of 0x80
        // instead of stopping. follow has no such gain and shrinks towards zero, which all but
        // freezes the aim. After the hold it climbs back by 0.1 a frame to 2.8.
        b->rate = (s32)((f32)b->rate * 0.8f);
        b->follow *= 0.8f;
    }
    b->spin += 0x800;
    HitTest(b);
}

void CannonBeamDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const Beam* b = BeamOf(t);
    // The beam draws only with the fight's effects archive.
    if (!d || !b || b->length <= 0.0f || !TexListSetIfLoaded(&LastBoss2EffTex)) return;
    // Rounded up so that the remainder gets its own piece: a length of 2.5 segments makes three
    // pieces with shares 1, 1 and 0.5.
    const s32 segs = (s32)std::ceil(b->length / CANNON_SEGMENT);
    if (!kzPushMatrix()) return;
    kzTranslateOpt(nullptr, b->mount.x, b->mount.y, b->mount.z);
    kzRotateYOpt(d->ang[1] & 0xFFFF, nullptr);
    kzRotateXOpt(d->ang[0] & 0xFFFF, nullptr);
    const s32 scroll = (27 * (s32)GameFrameCount) % 0x2000;
    for (s32 i = 0; i < segs; i++) {
        const f32 share = i == segs - 1 ? (b->length - CANNON_SEGMENT * (f32)i) / CANNON_SEGMENT : 1.0f;
        // The first test wins, so a beam of a single segment shows the start piece and no end
        // piece.
        const s32 piece = i == 0 ? BEAM_START : i == segs - 1 ? BEAM_END : (i & 1) ? BEAM_MIDDLE_A : BEAM_MIDDLE_B;
        Segment(piece, CANNON_SEGMENT * (f32)i, share, i == 0 ? scroll : -scroll);
    }
    kzPopMatrix();
}
