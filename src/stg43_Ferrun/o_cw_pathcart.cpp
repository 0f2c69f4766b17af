// Stage 43's path carts, drills and rail markers (see o_cw_pathcart.h).
#include "src/stg43_Ferrun/o_cw_pathcart.h"

#include <cmath>
#include <cstdint>

#include "src/BossCommon/boss_draw.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzvec.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_flash.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_object_start.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg43_Ferrun/o_cw_eggjump.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/vibration.h"

// Carts carry the player along a rail, and drills with six breakable plates run on the same rail.
// PathCartRailSet must come before PathCartInit, which waits for a usable rail. Each frame
// PathCartExec moves the cart in CartRun, then seats the player in Rider, then moves the cart's
// ground. A marker in DrillMarkerChain makes CartRun pull the speed or send a drill as the cart's
// child. Plates report their breaking through bits in the drill's index, which DrillExec compares
// with its copy in byte3. Carts and drills share PathCartWork and PathCartPlace.
s32 CartActiveTbl[2] = {0, 0};
// Head of a singly linked list of the live markers, joined through their work16 slots.
// DrillColInit puts a marker at the front and DrillColFree takes it out.
Task* DrillMarkerChain = nullptr;

// The corners of a hexagon of radius 140, 60 degrees apart (121.25 is about 140 * sin 60). The
// position in this table is the plate's number and its bit in the drill's index.
const KZS_VECTOR DrillPlateBase[DRILL_PLATES] = {{0.0f, 140.0f, 0.0f},      {121.25f, 70.0f, 0.0f},
                                                 {121.25f, -70.0f, 0.0f},   {0.0f, -140.0f, 0.0f},
                                                 {-121.25f, -70.0f, 0.0f}, {-121.25f, 70.0f, 0.0f}};

namespace {
const char kFile[] = "o_cw_pathcart";

// The cart's collision node ("object_stg43_cl_pathcart"), the models and the texture lists are
// the data module's.
const KZS_OBJECT* CartLand() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg43_cl_pathcart", "stage 43 cart"));
}
// The order must match kLookNames, and the plates must stay last and together, because they are
// reached as LOOK_PLATE0 + i.
enum Look : s32 {
    LOOK_CART_TEX,
    LOOK_CART,
    LOOK_CART_GLOW,
    LOOK_CART_BAR0,
    LOOK_CART_BAR1,
    LOOK_DRILL_TEX,
    LOOK_DRILL,
    LOOK_DRILL_HUB,
    LOOK_PLATE0,
    LOOK_COUNT = LOOK_PLATE0 + DRILL_PLATES
};
const char* const kLookNames[LOOK_COUNT] = {
    "texlist_stg43_cart",         "object_stg43_cart",          "object_stg43_cart_glow",     "object_stg43_cart_bar0",
    "object_stg43_cart_bar1",     "texlist_stg43_drill",        "object_stg43_drill",         "object_stg43_drill_hub",
    "object_stg43_drill_plate0",  "object_stg43_drill_plate1",  "object_stg43_drill_plate2",  "object_stg43_drill_plate3",
    "object_stg43_drill_plate4",  "object_stg43_drill_plate5"};
DataExportTable<LOOK_COUNT> g_looks = {kLookNames, "stage 43 carts"};
KZS_CHUNK_MODEL* Model(s32 n) {
    const KZS_OBJECT* tree = g_looks.As<KZS_OBJECT>(n);
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}
KZS_TEXTURE_LIST* List(Look n) {
    return g_looks.As<KZS_TEXTURE_LIST>(n);
}

const ColliShape kDrillShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0x400, {0.0f, 0.0f, 0.0f}, 185.0f, 0, 0, 0, {0, 0, 0}};
const ColliShape kPlateShape = {0, COLLI_FORM_SPHERE, 0x77, 0, 0x400, {0.0f, 0.0f, 0.0f}, 90.0f, 0, 0, 0, {0, 0, 0}};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

using kzvec::Len;
using kzvec::Sub;

// A vector without length gives zero instead of a division by 0; the negated test catches NaN as
// well.
KZS_VECTOR Unit(const KZS_VECTOR& v) {
    const f32 l = Len(v);
    if (!(l > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {v.x / l, v.y / l, v.z / l};
}

// The task's matrix: position, then Z, X, Y angles.
void PoseMatrix(KZS_MATRIX* m, const TaskData1* d) {
    *m = ComObjIdentity;
    JunglePlacedMatrix(d, m, false);
}

KZS_VECTOR Apply(const KZS_MATRIX* m, const KZS_VECTOR& v) {
    KZS_VECTOR out;
    kzCalcPoint(m, &out, &v, 0);
    return out;
}

// Signed turn the short way round a 16-bit circle: from 0xFF00 to 0x0100 gives 512, not -65024.
s32 Gap16(s32 to, s32 from) {
    return (s16)(to - from);
}

// Form 1 is what makes the cast in Points valid, and with two points there is at least one segment
// to walk. Points may be used only on a rail that passed this test.
bool RailUsable(const PathData* rail) {
    return rail && (rail->form & PATH_FORM_MASK) == 1 && rail->count >= 2 && rail->points;
}

const PathPoint1* Points(const PathData* rail) {
    return static_cast<const PathPoint1*>(rail->points);
}

// The riding flag: bit 0 of byte 3.
bool Riding(const TaskData1* d) {
    return d->byte3 & 1;
}

// The seat is 15 units up in the cart's own axes, so it leans with the cart on slopes.
void RiderSeat(const TaskData1* d, KZS_VECTOR* seat) {
    KZS_MATRIX m;
    PoseMatrix(&m, d);
    *seat = Apply(&m, {0.0f, 15.0f, 0.0f});
}

void RiderSpeed(f32 speed) {
    if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd.x = speed;
}

// Speed change of the markers of the second kind (k = 1).
f32 MarkerPull(f32 speed, const Task* marker) {
    // Closes a twentieth of the gap in each frame: at speed 10 under a marker whose scale Z is 20,
    // the result is 10.5.
    return speed + (SetParamFloat(marker->data1->scale.z) - speed) * 0.05f;
}

// Kind of the marker at the point: 0 drill, 1 speed zone, -1 none.
s32 MarkerKind(const KZS_VECTOR* at, Task** marker) {
    *marker = DrillColFind(at);
    // The lowest bit of the marker's X angle serves as its kind, since a marker is not drawn and
    // needs no tilt.
    return *marker ? ((*marker)->data1->ang[0] & 1) : -1;
}

void CartRun(Task* cart, TaskData1* d, PathCartWork* w) {
    Task* marker = nullptr;
    const s32 k = MarkerKind(&d->pos, &marker);
    // While the player is still boarding, the action already says forward but the riding bit is
    // not set, so the cart holds its place.
    if (!Riding(d)) return;
    // Starts at zero because PathCartPlace leaves it alone when it cannot place the cart; the
    // slope is then 0.
    KZS_VECTOR dir = {0.0f, 0.0f, 0.0f};
    const bool forward = d->action == CART_FORWARD;
    const s32 out = PathCartPlace(cart, forward ? w->speed : -w->speed, &dir);
    // A cart has one drill out at a time: as long as it has a child, the marker sends no other.
    if (!cart->child && k == 0) {
        Task* drill = TaskSpawnChild(TASK_DATA1, DrillExec, cart);
        if (drill) {
            // The rail has to be handed over before DrillInit, which places the drill on it at
            // once.
            PathCartRailSet(drill, PathCartRail(cart));
            drill->data1->action = d->action;
            if (DrillInit(drill, w->segment, w->fraction, w->speed)) {
                s32 delay = SetParamInt(marker->data1->scale.y);
                if (delay < 0) {
                    GameLogWarn("DRILLCOL: delay %d below 0 taken as 0", (int)delay);
                    delay = 0;
                }
                // The plates come with the timer's last count: a drill sent at once (delay 0)
                // counts once, in the frame it is sent, so that it carries them too.
                drill->data1->timer = (s16)(delay > 32767 ? 32767 : delay < 1 ? 1 : delay);
            }
        }
    }
    const f32 slope = -dir.y; // direction . (0, -1, 0)
    // The direction points up the rail's numbering whichever way the cart runs, so the sign flips
    // for the way back. Going forward down a slope with dir.y = -0.5 adds 0.14 a frame.
    w->speed += forward ? 0.28f * slope : -0.28f * slope;
    // The push and the drag balance at about 12.5 on level rail, before the limits below.
    w->speed += 0.025f;
    w->speed *= 0.998f;
    if (k == 1) w->speed = MarkerPull(w->speed, marker);
    if (w->speed < CART_SPEED_MIN) w->speed = CART_SPEED_MIN;
    if (w->speed > CART_SPEED_MAX) w->speed = CART_SPEED_MAX;
    SeKeepOwned(3, cart, &d->pos, 1, 0, 30);
    // The walk reports 1 past either end, so the segment number tells which one was reached. A
    // cart that ran forward stops there; one that came back waits for a player again.
    if (out == 1 && ((forward && w->segment > 1) || (!forward && w->segment <= 0))) {
        SeStart(4, cart, 0, 0);
        d->action = forward ? CART_STOPPED : CART_WAITING;
    }
}

// Handles the player in three stages: boarding, where rideTimer counts up while the player is
// drawn to the seat; the ride, where it is set on the seat each frame; and the release at a stop.
// The last block sends a player on an odd-numbered cart into the long jump.
void Rider(Task* cart, TaskData1* d, PathCartWork* w, bool stands) {
    TaskData1* p = PlayerData1Tbl[0];
    const bool running = d->action == CART_FORWARD || d->action == CART_BACKWARD;
    if (Riding(d)) {
        if (running) {
            KZS_VECTOR seat;
            RiderSeat(d, &seat);
            if (p && p->action == 15) {
                PlayerRequest(0, PLREQ_POSE, 86);
                // Lights the red tint that PathCartDisplay draws and PathCartExec fades.
                w->bump = 1.0f;
            }
            PlayerSetPosition(0, seat.x, seat.y, seat.z);
            PlayerSetAngles(0, d->ang[0], d->ang[1], d->ang[2]);
            RiderSpeed(w->speed);
        } else if (d->action == CART_WAITING || d->action == CART_STOPPED) {
            // After a stop the boarding count runs backward, which also opens the bars again, and
            // the player is let go once it drops below 0. An odd-numbered cart at its far end lets
            // go at once.
            w->rideTimer--;
            if (w->rideTimer < 0 || ((d->index & 1) && d->action == CART_STOPPED)) {
                // The count must be back at 0, since boarding plays its first sound and asks for
                // the pose only at 0.
                w->rideTimer = 0;
                PlayerRequest(0, PLREQ_RELEASE, 0);
                d->byte3 &= (u8)~1u;
                w->cooldown = CART_COOLDOWN;
                RiderSpeed(0.0f);
            }
        }
        return;
    }
    if (running) {
        if (w->rideTimer == 0) {
            SeStart(0, cart, 0, 0);
            PlayerRequest(0, PLREQ_POSE, 86);
            VibStart(0, 35, 0, 5);
        }
        if (w->rideTimer >= CART_BOARDING_FRAMES) {
            SeStart(2, cart, 0, 0);
            // From the next frame CartRun moves the cart, as this bit is what it waits for.
            d->byte3 |= 1;
            return;
        }
        if (w->rideTimer == 30) {
            SeStart(1, cart, 0, 0);
            VibStart(0, 55, 1, 2);
        }
        if (p) {
            KZS_VECTOR seat;
            RiderSeat(d, &seat);
            PlayerSetPosition(0, seat.x + (seat.x - p->pos.x) * 0.1f, seat.y + (seat.y - p->pos.y) * 0.1f,
                              seat.z + (seat.z - p->pos.z) * 0.1f);
            const s32 yaw = 0x4000 - d->ang[1];
            // Each angle closes a tenth of its gap per frame, the short way round: a gap of 1000
            // turns the player by 100.
            const KZS_ANGLE ay = (KZS_ANGLE)(u16)(p->ang[1] + (s32)(Gap16(yaw, p->ang[1]) * 0.1f));
            const KZS_ANGLE ax = (KZS_ANGLE)(u16)(p->ang[0] + (s32)(Gap16(d->ang[0], p->ang[0]) * 0.1f));
            const KZS_ANGLE az = (KZS_ANGLE)(u16)(p->ang[2] + (s32)(Gap16(d->ang[2], p->ang[2]) * 0.1f));
            PlayerSetAngles(0, ax, ay, az);
            // The player's own target heading gets the same value, so that its movement does not
            // turn it back.
            if (PlayerWork64Tbl[0]) PlayerMove(PlayerWork64Tbl[0])->target[1] = ay;
            if (p->action == 15) PlayerRequest(0, PLREQ_POSE, 86);
        }
        RiderSpeed(w->speed);
        w->rideTimer++;
        return;
    }
    // Reached only after the release above has cleared the riding bit. The release request comes
    // before the jump, because the jump takes hold of the player itself. The action changes to
    // CART_LAUNCHED, so this happens once.
    if (d->action == CART_STOPPED && (d->index & 1) && stands) {
        PlayerRequest(0, PLREQ_RELEASE, 0);
        if (p) {
            const KZS_VECTOR at = {p->pos.x, p->pos.y + 5.0f, p->pos.z};
            ZivJumpCreate(&at);
        }
        d->action = CART_LAUNCHED;
        VibStartRamp(0, 5, 50, 2);
    }
}

// Drill: count of set bits 0-5.
s32 BrokenCount(u8 mask) {
    s32 n = 0;
    for (s32 i = 0; i < DRILL_PLATES; i++)
        if (mask & (1u << i)) n++;
    return n;
}

void DrillMatrix(KZS_MATRIX* m, const TaskData1* d) {
    PoseMatrix(m, d);
    // The spin depends on the frame counter alone, so movement, plates and drawing all get the
    // same angle within a frame without storing it.
    kzRotateZ(m, FrameAngle(GameFrameCount, 512));
}

KZS_VECTOR Scaled(const KZS_VECTOR& v, f32 length) {
    const KZS_VECTOR u = Unit(v);
    return {u.x * length, u.y * length, u.z * length};
}
} // namespace

PathData* PathCartRail(const Task* task) {
    return task ? reinterpret_cast<PathData*>(static_cast<uintptr_t>(task->userWord)) : nullptr;
}

// Stores the rail as its address in the 32-bit userWord, the form PathCartRail turns back into a
// pointer. The task does not own the rail, and neither free routine here releases it.
void PathCartRailSet(Task* task, PathData* rail) {
    task->userWord = static_cast<u32>(reinterpret_cast<uintptr_t>(rail));
}

PathCartWork* PathCartWorkOf(const Task* task) {
    return task ? SlotAs<PathCartWork*>(task->work64) : nullptr;
}

// Gives point i of the rail, or a made-up one for an index beyond either end, so a walk can run
// off the rail without a special case. Returns 1 for a made-up point and 0 for a real one.
s32 PathPointExt(s32 i, s32 n, const void* points, KZS_VECTOR* point, s32* angle1, s32* angle2) {
    const PathPoint1* p = static_cast<const PathPoint1*>(points);
    if (i >= 0 && i < n) {
        *point = p[i].pos;
        *angle1 = p[i].angX;
        *angle2 = p[i].angY;
        return 0;
    }
    // Past an end: straight on over the last two segments (one on a two-point rail).
    const s32 end = i < 0 ? 0 : n - 1;
    // The direction is taken over two segments where there are enough points, so a bend in the
    // last one counts for less.
    const s32 back = i < 0 ? (n > 2 ? 2 : n - 1) : (n > 2 ? n - 3 : 0);
    const KZS_VECTOR u = Unit(Sub(p[end].pos, p[back].pos));
    // Made-up points lie 100 units apart: with n = 5, index 6 is 200 beyond the last point and
    // index -2 is 200 before the first. Their angles stay those of the end point.
    const f32 reach = i < 0 ? (f32)(-i) * 100.0f : (f32)(i - n + 1) * 100.0f;
    *point = {p[end].pos.x + u.x * reach, p[end].pos.y + u.y * reach, p[end].pos.z + u.z * reach};
    *angle1 = p[end].angX;
    *angle2 = p[end].angY;
    return 1;
}

// Walks the signed distance d along the rail from the given segment and fraction and writes the
// new place back. The result is 1 if any segment looked at on the way touched a made-up point. A
// refused rail returns 0 and leaves every output as it was.
s32 PathAdvance(const PathData* rail, KZS_VECTOR* point, s32* segment, f32* fraction, f32 d, KZS_VECTOR* chord,
                s32* angle1, s32* angle2) {
    if (!RailUsable(rail)) return 0;
    const s32 n = rail->count;
    const PathPoint1* pts = Points(rail);
    s32 m = *segment;
    f32 f = *fraction;
    s32 ext = 0;
    KZS_VECTOR a, b;
    s32 a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    f32 L = 0.0f;
    // The walk ends at the latest once it is this many segments past either end.
    const s32 guard = n + 100000;
    for (s32 steps = 0;; steps++) {
        ext |= PathPointExt(m, n, pts, &a, &a1, &a2);
        ext |= PathPointExt(m + 1, n, pts, &b, &b1, &b2);
        const KZS_VECTOR ab = Sub(b, a);
        const f32 sq = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        // Points closer than about 0.16 units count as one; such a segment has length 0 and is
        // passed without using up any distance.
        L = sq < 0.025f ? 0.0f : std::sqrt(sq);
        if (steps > guard) break;
        if (d > 0.0f) {
            // What is left of this segment is used up first. With segments of 100, fraction 0.7
            // and d = 50, the remaining 30 are taken, and the last 20 give fraction 0.2 on the
            // next segment.
            f32 r = L - L * f;
            if (r < 0.0f) r = 0.0f;
            if (r < d) {
                d -= r;
                m++;
                f = 0.0f;
                continue;
            }
            f = L > 0.0f ? 1.0f - (r - d) / L : 0.0f;
            if (f < 0.0f) f = 0.0f;
        } else {
            // The same walk backward: from fraction 0.2 with d = -50, 20 units lead to the start
            // of the segment and the other 30 give 0.7 on the one before. A distance of 0 also
            // comes through here and only works out the point again.
            const f32 c = L * f;
            if (c < -d) {
                d += c;
                m--;
                f = 1.0f;
                continue;
            }
            f = L > 0.0f ? (c + d) / L : 0.0f;
        }
        break;
    }
    *segment = m;
    *fraction = f;
    *point = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    if (chord) *chord = Sub(b, a);
    *angle1 = a1 + (s16)(f * (f32)(s16)(b1 - a1));
    *angle2 = a2 + (s16)(f * (f32)(s16)(b2 - a2));
    return ext;
}

// Sets position and angles from two points on the rail, chordLength apart: the object sits halfway
// between them and faces along the line that joins them. Only the first walk moves the stored
// place, because the second works on copies.
s32 RailPlace(TaskData1* t, const PathData* rail, RailAdvanceFn advance, s32* segment, f32* fraction, f32 d,
              f32 chordLength, bool headingOnly, KZS_VECTOR* direction) {
    KZS_VECTOR pa = t->pos, pb = t->pos; // a walk that refuses the rail leaves them as they are
    s32 a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    const s32 ext = advance(rail, &pa, segment, fraction, d, nullptr, &a1, &a2);
    s32 seg = *segment;
    f32 frac = *fraction;
    advance(rail, &pb, &seg, &frac, chordLength, nullptr, &b1, &b2);
    const KZS_VECTOR ab = Sub(pb, pa);
    if (direction) *direction = Unit(ab);
    t->pos = {pa.x + ab.x * 0.5f, pa.y + ab.y * 0.5f, pa.z + ab.z * 0.5f};
    // Half the turn between the two places, as a 16-bit angle: the walk's angles may lie past a
    // 16-bit angle (a point's angle plus a wrapped step), so their gap is halved as an integer.
    s32 x = a1 + (s16)((b1 - a1) / 2);
    s32 z = a2 + (s16)((b2 - a2) / 2);
    // Without tilt the object stays level and only its heading follows the rail.
    if (headingOnly) x = z = 0;
    KZS_MATRIX m = ComObjIdentity;
    // The pose turns by Z, X and then Y. Undoing Z and X on the chord leaves just the part that Y
    // has to supply, which atan2 then reads as the heading.
    kzRotateX(&m, (KZS_ANGLE)-x);
    kzRotateZ(&m, (KZS_ANGLE)-z);
    KZS_VECTOR v;
    kzCalcVector(&ab, &v, &m);
    const s32 heading = kzAngleFromRadians(std::atan2(v.x, v.z));
    // A distance of exactly 0 is how the init routines set the angles at once.
    if (d == 0.0f) {
        t->ang[0] = x;
        t->ang[1] = heading;
        t->ang[2] = z;
    } else {
        const s32 target[3] = {x, heading, z};
        // While moving, the angles close 30 percent of the gap per frame, which smooths the joints
        // of the rail. A gap of 1000 turns by 300; a gap of 3 or less rounds to no turn.
        for (s32 i = 0; i < 3; i++) t->ang[i] += (s32)((f32)Gap16(target[i], t->ang[i]) * 0.3f);
    }
    return ext;
}

s32 PathCartPlace(Task* task, f32 d, KZS_VECTOR* direction) {
    PathCartWork* w = PathCartWorkOf(task);
    const PathData* rail = PathCartRail(task);
    if (!w || !RailUsable(rail)) return 0;
    return RailPlace(task->data1, rail, PathAdvance, &w->segment, &w->fraction, d, 30.0f, false, direction);
}

void PathCartInit(Task* cart) {
    if (!cart || !cart->data1) return;
    const PathData* rail = PathCartRail(cart);
    if (!RailUsable(rail)) {
        if (cart->data1->byte3 != 0x80) GameLogWarn("path cart %d: its rail is missing or has fewer than two points; the cart waits",
                                                    (int)cart->data1->index);
        cart->data1->byte3 = 0x80; // logged once
        return;
    }
    // Clears the mark of a missing rail, as from here on byte3 holds the riding bit.
    cart->data1->byte3 = 0;
    // The zeroed record puts the cart at the first point with no speed, no boarding count and no
    // cooldown.
    PathCartWork* w = static_cast<PathCartWork*>(MemCallocG(1, sizeof(PathCartWork), kFile, 100));
    if (!w) return; // the same routine runs again at the next exec
    if (cart->work64) MemFreeG(cart->work64, kFile, 101);
    SlotSet(cart->work64, w);
    StageObjectStart(cart, PathCartExec, PathCartDisplay, PathCartFree);
    PathCartPlace(cart, 0.0f, nullptr);
    // The ground starts with the heading only; PathCartExec copies the full angles to it each
    // frame.
    const KZS_ANGLE ang[3] = {0, cart->data1->ang[1], 0};
    const KZS_OBJECT* node = CartLand();
    const f32 r = node && node->model ? static_cast<const LandColliModel*>(node->model)->radius + 15.0f : 15.0f;
    DynLandTake(cart, node, 3u, nullptr, ang, 0x8000001u | LandSizeClass(r));
}

void PathCartExec(Task* cart) {
    TaskData1* d = cart->data1;
    PathCartWork* w = PathCartWorkOf(cart);
    if (!d || !w) return;
    // Once the stage is cleared the cart stands still. The player is let go if it was boarding or
    // riding, and clearing both signs keeps the request from being sent again in the next frame.
    if (StageCleared) {
        if (w->rideTimer != 0 || Riding(d)) PlayerRequest(0, PLREQ_RELEASE, 0);
        w->rideTimer = 0;
        d->byte3 &= (u8)~1u;
        return;
    }
    const bool stands = PlayerStandsOn(0, cart) != 0;
    const s32 n = d->index & 1;
    // Taken before the switch, so the table shows the state the frame began with. The lowest bit
    // of the index picks the cart's slot.
    CartActiveTbl[n] = (Riding(d) || d->action == CART_FORWARD || d->action == CART_BACKWARD) ? 1 : 0;
    switch (d->action) {
    case CART_WAITING:
        // The cooldown is refilled for as long as the player stands on the cart, so after a ride
        // the player has to step off and stay off until it runs out.
        if (w->cooldown == 0 && stands) d->action = CART_FORWARD;
        break;
    case CART_FORWARD:
    case CART_BACKWARD:
        CartRun(cart, d, w);
        break;
    default:
        break;
    }
    // Comes after CartRun so that the seat is taken from the cart's new place and the player does
    // not trail a frame behind.
    Rider(cart, d, w, stands);
    if (stands)
        w->cooldown = CART_COOLDOWN;
    else if (w->cooldown > 0)
        w->cooldown--;
    w->bump *= 0.97f;
    // The collision node has to follow the cart, or the player would stand on ground left behind
    // at the old place.
    if (KZS_OBJECT* node = DynLandSlot(cart)) {
        node->pos[0] = d->pos.x;
        node->pos[1] = d->pos.y;
        node->pos[2] = d->pos.z;
        for (s32 i = 0; i < 3; i++) node->ang[i] = d->ang[i];
        const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
        ComObjNearBit(d, &at, 100.0f);
    }
}

void PathCartDisplay(Task* cart) {
    const TaskData1* d = cart->data1;
    const PathCartWork* w = PathCartWorkOf(cart);
    // The distance is compared squared, so 4000000 means 2000 units. The push comes last in the
    // chain, so a failed test leaves nothing to pop.
    if (!d || !w || !CameraNearSq(&d->pos, 4000000.0f) || !g_looks.SetList(LOOK_CART_TEX) || !kzPushMatrix())
        return;
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    if (w->bump > 0.01f)
        ModelDrawTinted(ArgbLerp(0xFFFFFFFFu, 0xFFFF8080u, w->bump), Model(LOOK_CART));
    else
        kzDrawModel(Model(LOOK_CART));
    // The glowing part is drawn without fog.
    StageDrawFog(0);
    // The sine is moved from -1..1 to 0..1, so the glow pulses between dark grey and white.
    ModelDrawTinted(ArgbLerp(0xFF202020u, 0xFFFFFFFFu, (kzSin(FrameAngle(GameFrameCount, 1280)) + 1.0f) * 0.5f),
                    Model(LOOK_CART_GLOW));
    StageDrawFog(1);
    // The bars follow the boarding count. Over the first 32 frames they rise from 10 to 13, over
    // the next 32 they close from 10 to 4 units off the middle. At frame 48, t is 1.5 and they
    // stand at -7 and 7.
    f32 t = (f32)w->rideTimer / 32.0f;
    if (t > 2.0f) t = 2.0f;
    KZS_VECTOR barA, barB;
    if (t >= 1.0f) {
        const f32 u = (t - 1.0f) * 6.0f;
        barA = {u - 10.0f, 13.0f, 0.0f};
        barB = {10.0f - u, 13.0f, 0.0f};
    } else {
        const f32 v = 3.0f * t;
        barA = {-10.0f, 10.0f + v, 0.0f};
        barB = {10.0f, 10.0f + v, 0.0f};
    }
    const KZS_VECTOR bars[2] = {barA, barB};
    KZS_CHUNK_MODEL* models[2] = {Model(LOOK_CART_BAR0), Model(LOOK_CART_BAR1)};
    for (s32 i = 0; i < 2; i++) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, bars[i].x, bars[i].y, bars[i].z);
        kzDrawModel(models[i]);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void PathCartFree(Task* cart) {
    if (DynLandSlot(cart)) DynLandRelease(cart);
    PathCartWork* w = PathCartWorkOf(cart);
    if (w) MemFreeG(w, kFile, 300);
    cart->work64 = nullptr;
    // A cart that goes away in mid-ride must not leave its slot marked as active.
    if (cart->data1) CartActiveTbl[cart->data1->index & 1] = 0;
}

// Starts a drill at the place and speed handed in and returns 1, or returns 0 when there is no
// memory for its record. The caller sets the timer and with it the plates only after a 1.
s32 DrillInit(Task* drill, s32 segment, f32 fraction, f32 speed) {
    PathCartWork* w = static_cast<PathCartWork*>(MemCallocG(1, sizeof(PathCartWork), kFile, 310));
    if (!w) {
        // Without its record the drill cannot run: it goes at once. A cart over its marker asks
        // again every frame, so the line is said once.
        static bool said = false;
        if (!said) GameLogWarn("drill: no memory for its record; the drill is left out");
        said = true;
        drill->exec = TaskRelease;
        drill->disp = nullptr;
        return 0;
    }
    if (drill->work64) MemFreeG(drill->work64, kFile, 311);
    SlotSet(drill->work64, w);
    StageObjectStart(drill, DrillExec, DrillDisplay, DrillFree);
    w->fraction = fraction;
    w->segment = segment;
    w->speed = speed;
    ColliAttach(drill, &kDrillShape, 1, 4);
    // A distance of 0 puts the drill on the rail with its final angles, so it does not swing into
    // line when it appears.
    PathCartPlace(drill, 0.0f, nullptr);
    return 1;
}

void DrillExec(Task* drill) {
    TaskData1* d = drill->data1;
    PathCartWork* w = PathCartWorkOf(drill);
    if (!d || !w) {
        drill->exec = TaskRelease; // never runs without its record
        return;
    }
    if (StageCleared) return;
    KZS_MATRIX m;
    // While the delay runs the drill neither moves nor collides, and DrillDisplay hides it. The
    // plates are made on the last count, and movement starts in the next frame.
    if (d->timer != 0) {
        d->timer--;
        if (d->timer == 0) {
            DrillMatrix(&m, d);
            for (s32 i = 0; i < DRILL_PLATES; i++) {
                const KZS_VECTOR rim = DrillRimPoint(DrillPlateBase[i], FrameAngle(GameFrameCount, 512));
                const KZS_VECTOR at = Apply(&m, rim);
                DrillPlateCreate(drill, i, &at);
            }
        }
        return;
    }
    // The old count is kept so that a plate broken since the last frame shows up as a difference
    // further down.
    const s32 before = w->broken;
    w->broken = BrokenCount(d->index);
    if (drill->child) {
        DrillMatrix(&m, d);
        if (w->speed >= 2.0f) {
            const KZS_VECTOR s6 = Apply(&m, {20.0f, -20.0f, 180.0f});
            const KZS_VECTOR s7 = Apply(&m, {20.0f, 20.0f, 180.0f});
            // The second sound takes the address of the speed as its owner, so the two sounds have
            // separate owners and can both be kept going.
            SeKeepOwned(6, drill, &s6, 1, 30, 15);
            SeKeepOwned(7, &w->speed, &s7, 1, 30, 15);
        }
        Task* c = drill->child;
        do {
            // The drill may have children that are not plates, and a plate that has broken already
            // has another exec; both are left where they are.
            if (c->data1 && c->exec == DrillPlateExec) {
                const s32 i = c->data1->byte3 % DRILL_PLATES;
                const KZS_VECTOR rim = DrillRimPoint(DrillPlateBase[i], FrameAngle(GameFrameCount, 512));
                // The collision sphere sits 90 units from the axis and 170 ahead, in the direction
                // of the drawn plate, and turns with the drill.
                const KZS_VECTOR local = Scaled(rim, 90.0f);
                c->data1->pos = Apply(&m, {local.x, local.y, 170.0f});
                c->data1->index = w->hitTimer != 0 ? 1 : 0;
            }
            // The children form a ring, so the loop ends on coming back to the first one.
            c = c->next;
        } while (c && c != drill->child);
        if (w->hitTimer > 10) w->flash = 1.0f;
        if (d->index != d->byte3) {
            SeStart(8, drill, 0, 0);
            // byte3 still holds the index of the last frame, so the differing bits are the plates
            // that just broke: 000101 against 000001 leaves plate 2.
            const u8 changed = (u8)(d->index ^ d->byte3);
            for (s32 i = 0; i < DRILL_PLATES; i++) {
                if (!(changed & (1u << i))) continue;
                const KZS_VECTOR rim = DrillRimPoint(DrillPlateBase[i], FrameAngle(GameFrameCount, 512));
                const KZS_VECTOR f = Apply(&m, {rim.x, rim.y, 150.0f});
                FlashStart(f.x, f.y, f.z, 55.0f + 15.0f * Rand(), 1, 120.0f);
                // The drill's own speed is added to the forward part, so a broken plate flies
                // ahead of the drill instead of being overrun.
                const KZS_VECTOR v0 = {2.0f, 8.0f, w->speed + 12.0f};
                KZS_VECTOR v;
                kzCalcVector(&v0, &v, &m);
                const KZS_VECTOR spin = {0.0f, 0.0f, 0.0f};
                if (KZS_CHUNK_MODEL* plate = Model(LOOK_PLATE0 + i))
                    CrashPieceAdd(&f, d->ang, plate, List(LOOK_DRILL_TEX), f.y - 10000.0f, &spin, &v, 0x80010u);
            }
        }
    }
    // Movement.
    Task* marker = nullptr;
    const s32 k = MarkerKind(&d->pos, &marker);
    // Set again in each frame because the limits further down raise the speed; a drill at the end
    // of its rail therefore barely creeps.
    if (d->action == CART_LAUNCHED) w->speed = 0.1f;
    const bool forward = d->action == CART_FORWARD;
    KZS_VECTOR dir = {0.0f, 0.0f, 0.0f};
    const s32 out = PathCartPlace(drill, forward ? w->speed : -w->speed, &dir);
    w->speed += forward ? 0.28f * -dir.y : -0.28f * -dir.y;
    // On level rail both formulas settle above their limits, at about 12.5 with five or more
    // plates broken and 16.6 otherwise, so a free drill ends up at its cap of 10 or 16.
    if (w->broken >= 5)
        w->speed = (w->speed + 0.025f) * 0.998f;
    else
        w->speed = (w->speed + 0.03f) * 0.9982f;
    // Near the player the loss of 3 percent a frame outweighs the push, so on level rail the drill
    // falls toward its lower limit and can be caught.
    if (PlayerInSphere(&d->pos, 335.0f)) w->speed *= 0.97f;
    if (k == 1) w->speed = MarkerPull(w->speed, marker);
    const bool touched = d->colli && ColliHitByPlayer(drill);
    if (w->broken != before || touched) {
        // A broken plate adds 13: the speed is cut by a fifth at once and again in each of the 9
        // frames in which the count goes from 12 to 4, then set to 2 for the last two. The
        // ordinary limits apply only after the count is back at 0. Contact with the player adds 30
        // instead, in every frame it lasts.
        w->hitTimer += touched ? 30 : 13;
        w->speed *= 0.8f;
    }
    if (w->hitTimer > 0) {
        w->hitTimer--;
        if (w->hitTimer > 3) w->speed *= 0.8f;
        if (w->hitTimer < 2) w->speed = 2.0f;
    } else if (w->broken >= 5) {
        w->speed = w->speed < 1.0f ? 1.0f : (w->speed > 10.0f ? 10.0f : w->speed);
    } else {
        w->speed = w->speed < 2.5f ? 2.5f : (w->speed > 16.0f ? 16.0f : w->speed);
    }
    // Marks the broken plates as seen. DrillPlateExec lets another plate break only while index
    // and byte3 agree, so this has to follow the debris above.
    d->byte3 = d->index;
    if (out == 1 && ((forward && w->segment > 1) || (d->action == CART_BACKWARD && w->segment <= 0)))
        d->action = CART_LAUNCHED;
    else
        ColliEnlist(drill);
    w->flash *= 0.97f;
}

void DrillDisplay(Task* drill) {
    const TaskData1* d = drill->data1;
    if (!d || d->timer != 0 || !CameraNearSq(&d->pos, 4000000.0f) || !g_looks.SetList(LOOK_DRILL_TEX) ||
        !kzPushMatrix())
        return;
    StageLightSet(4);
    KZS_MATRIX* m = kzMatrixStack.current;
    JunglePlacedMatrix(d, m, false);
    kzDrawModel(Model(LOOK_DRILL));
    // Turns only what is drawn after it: the hub and plates spin while the drill's body keeps
    // still.
    kzRotateZ(m, FrameAngle(GameFrameCount, 512));
    kzDrawModel(Model(LOOK_DRILL_HUB));
    for (s32 i = 0; i < DRILL_PLATES; i++) {
        // For a broken plate the push is not even tried, so skipping it needs no pop.
        if ((d->index & (1u << i)) || !kzPushMatrix()) continue;
        const KZS_VECTOR rim = DrillRimPoint(DrillPlateBase[i], FrameAngle(GameFrameCount, 512));
        kzTranslate(kzMatrixStack.current, rim.x, rim.y, 0.0f);
        kzDrawModel(Model(LOOK_PLATE0 + i));
        kzPopMatrix();
    }
    kzPopMatrix();
    StageLightSet(StageLightObjIndex);
}

void DrillFree(Task* drill) {
    PathCartWork* w = PathCartWorkOf(drill);
    if (w) MemFreeG(w, kFile, 500);
    drill->work64 = nullptr;
}

Task* DrillPlateCreate(Task* drill, s32 plate, const KZS_VECTOR* position) {
    Task* t = TaskSpawnChild(TASK_DATA1, DrillPlateExec, drill);
    if (!t) return nullptr;
    t->data1->pos = *position;
    // The plate's number is kept in byte3, from which it finds its bit in the drill's index and
    // DrillExec its place on the rim.
    t->data1->byte3 = (u8)plate;
    t->dest = EnemyTaskDestructor;
    ColliAttach(t, &kPlateShape, 1, 2);
    if (!EnemyWorkNew(t)) return nullptr;
    return t;
}

// Passes a plate's destruction on to the drill, one plate at a time. If the drill is still
// reacting to an earlier hit, the mark is wiped and the plate lives on.
void DrillPlateExec(Task* plate) {
    TaskData1* d = plate->data1;
    Task* drill = plate->parent;
    const PathCartWork* w = PathCartWorkOf(drill);
    if (!d || !drill || !drill->data1 || !w) return;
    TaskData1* dd = drill->data1;
    if (d->status & 0x4) {
        if (dd->index == dd->byte3 && w->hitTimer == 0) {
            dd->index |= (u8)(1u << (d->byte3 % DRILL_PLATES));
            plate->exec = TaskRelease;
        } else {
            d->status &= (u16)~0x4u;
        }
        return;
    }
    // While the drill's count runs, the plates stay out of the collision list and cannot be hit.
    if (w->hitTimer == 0) ColliEnlist(plate);
}

// Moves a plate in or out along its own direction so that it follows a six-sided outline while the
// drill spins. The turn is reduced to one sixth of a circle (10922 units) and centred, and 140 /
// cos of it is the distance to the straight side. For plate 0, angle 0 gives 140 / cos 30 = about
// 161.7 at a corner, and angle 5461 gives 140 at the middle of a side.
KZS_VECTOR DrillRimPoint(const KZS_VECTOR& p, KZS_ANGLE angle) {
    const s32 a = kzAngleFromRadians(std::atan2(p.x, p.y));
    const s32 turned = (s32)(u16)(angle - a) % 10922;
    const f32 c = kzCos((KZS_ANGLE)(turned - 5461));
    return Scaled(p, c > 0.0f ? 140.0f / c : 140.0f);
}

void DrillColInit(Task* marker) {
    if (!marker || !marker->data1 || ComObjCull(marker)) return;
    bool linked = false;
    // The start may run again for a marker already in the chain; linking it twice would close the
    // chain into an endless loop.
    for (Task* t = DrillMarkerChain; t; t = SlotAs<Task*>(t->work16))
        if (t == marker) linked = true;
    if (!linked) {
        SlotSet(marker->work16, DrillMarkerChain);
        DrillMarkerChain = marker;
    }
    // A marker does nothing by itself. It is only found by DrillColFind, and its free routine
    // takes it out of the chain.
    StageObjectStart(marker, NullRoutine, NullRoutine, DrillColFree);
}

void DrillColFree(Task* marker) {
    Task* prev = nullptr;
    // Walks with the previous marker in hand, since the links run one way only. A marker that is
    // not in the chain changes nothing but its own slot.
    for (Task* t = DrillMarkerChain; t; prev = t, t = SlotAs<Task*>(t->work16)) {
        if (t != marker) continue;
        Task* next = SlotAs<Task*>(t->work16);
        if (prev)
            SlotSet(prev->work16, next);
        else
            DrillMarkerChain = next;
        break;
    }
    marker->work16 = nullptr;
}

// Returns the first marker whose radius, scale X, holds the point. Markers are added at the front,
// so where two overlap the one linked last wins. The test is strict, so a radius of 0 finds
// nothing.
Task* DrillColFind(const KZS_VECTOR* point) {
    for (Task* t = DrillMarkerChain; t; t = SlotAs<Task*>(t->work16)) {
        const TaskData1* d = t->data1;
        if (!d) continue;
        const KZS_VECTOR v = Sub(*point, d->pos);
        const f32 sq = v.x * v.x + v.y * v.y + v.z * v.z;
        const f32 dist = sq < 0.025f ? 0.0f : std::sqrt(sq);
        if (dist < SetParamFloat(d->scale.x)) return t;
    }
    return nullptr;
}
