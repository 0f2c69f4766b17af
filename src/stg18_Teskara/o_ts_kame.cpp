// The ferry turtle (see o_ts_kame.h).
#include "src/stg18_Teskara/o_ts_kame.h"

#include <cmath>
#include <cstring>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/path.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/set.h"
#include "src/set_state.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stage_paths.h"
#include "src/stage_play.h"
#include "src/stg18_Teskara/o_ts_tsubo.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

// Runs a turtle that either swims a closed route and can be ridden, or serves as a ferry between
// the two landings below, chosen by bit 0 of rotation z. KameExec runs the handler of the current
// state, then Pose builds the body and shell matrices, Carry turns the shell's change into a
// rider's movement, and the collision node is moved to match. State handlers therefore see the
// shell as the previous frame left it. The ferry surfaces when no enemy of kind 255 is counted,
// lets player 1 board, and crosses behind a screen fade.
const KZS_VECTOR KameLandingA = {200.0f, -6.0f, -70.0f};
const KZS_VECTOR KameLandingB = {200.0f, 175.0f, 1535.0f};

namespace {
constexpr const char* kFile = "o_ts_kame";

// The turtle's model tree, its list and its five motions, from the data module. Its root node
// is the body with the shell: the node whose animated transform carries the shell land.
enum : s32 { K_TREE, K_TEX, K_SWIM, K_WAIT, K_LOOK, K_SURFACE, K_REST, K_COUNT };
const char* const kNames[K_COUNT] = {"meshobject_stg18_kame",     "texlist_stg18_kame",
                                     "motion_stg18_kame_swim",    "motion_stg18_kame_wait",
                                     "motion_stg18_kame_look",    "motion_stg18_kame_surface",
                                     "motion_stg18_kame_rest"};
DataExportTable<K_COUNT> g_kame = {kNames, "KAME"};

// The turtle route: a closed polyline of 141 points, the data module's "pathlist_stg18_kame" (one
// route of form 0), taken when a turtle is made; without it the route has no points and a
// swimming turtle holds its place.
constexpr s32 kRoutePoints = 141;
PathData g_route = {0, kRoutePoints, 0.0f, nullptr, nullptr};
const KZS_VECTOR* TurtleRoute() {
    return static_cast<const KZS_VECTOR*>(g_route.points);
}

// The shell's collision model, from the data module.
DataExportCache g_shellLand;
const KZS_OBJECT* ShellLand() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_shellLand, "object_stg18_cl_kame", "KAME"));
}

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// The flag shares its word with the roll, so code that writes ang[2] has to keep bit 0. Place
// leaves the word alone for this reason, and SwimState masks the bit out of the roll and puts it
// back.
bool Ferry(const TaskData1* d) {
    return (d->ang[2] & 1) != 0;
}

// Only posts the state. The switch in KameExec reads action, which changes when SetStateTake picks
// the request up, so the rest of the current handler still runs in the old state.
void SetState(TaskData1* d, u8 next) {
    d->index = next;
}

void Place(TaskData1* d, const KZS_VECTOR& at, s32 heading) {
    d->pos = at;
    d->ang[0] = 0;
    d->ang[1] = heading & 0xFFFF;
}

// Selects one of the five motions from frame 0 (a missing motion has no frames).
void Motion(KameWork* w, s32 which) {
    const KZS_MOTION* m = g_kame.As<const KZS_MOTION>(which);
    w->motion = m;
    w->frame = 0;
    w->motionLength = m ? (s32)m->frameCount : 0;
}

// A motion of length 0 (one that was not found) stays at frame 0, since the first step already
// reaches the end.
void MotionStep(KameWork* w) {
    if (++w->frame >= w->motionLength) w->frame = 0;
}

void SoundAt(s32 id, const KZS_VECTOR& at, s8 volume) {
    SeStartAt(id, &at, nullptr, 0, volume);
}

f32 HorizontalDist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Player 1 posts a request with an argument.
void Post(s32 code, s32 arg) {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    p->status |= 0x1000;
    p->index = (u8)code;
    if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->requestArg = arg;
}

// The old shell matrix is saved before the new one is built, because Carry needs both. The shell's
// matrix is the body's with the root node's animated offset and turn on top; without the model it
// equals the body's. The carry point is the translation column of that matrix, and the camera
// sphere moves with it.
void Pose(Task* task, KameWork* w) {
    const TaskData1* d = task->data1;
    *w->prevCarry = *w->carryMatrix;
    KZS_MATRIX* b = w->body;
    *b = kzUnitMatrix;
    kzTranslate(b, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(b, d->ang[1]);
    kzRotateX(b, d->ang[0]);
    kzRotateZ(b, d->ang[2]);
    // The shell node's animated local transform at the current frame.
    *w->carryMatrix = *b;
    if (const KZS_OBJECT* tree = g_kame.Object(K_TREE)) {
        f32 pos[3] = {tree->pos[0], tree->pos[1], tree->pos[2]}, scale[3] = {1.0f, 1.0f, 1.0f};
        KZS_ANGLE ang[3] = {tree->ang[0], tree->ang[1], tree->ang[2]};
        kzSetMotion(w->motion, (f32)w->frame);
        kzGetNodeTransformAngles(tree, pos, ang, scale);
        KZS_MATRIX* c = w->carryMatrix;
        kzTranslate(c, pos[0], pos[1], pos[2]);
        kzRotateZ(c, ang[2]);
        kzRotateY(c, ang[1]);
        kzRotateX(c, ang[0]);
    }
    const KZS_MATRIX* c = w->carryMatrix;
    w->carry = {c->m[3], c->m[7], c->m[11]};
    if (w->camera) w->camera->centre = w->carry;
}

// The change of the carry frame for a rider, into the turtle's moving-land record.
void Carry(Task* task, KameWork* w) {
    if (!task->work56) return;
    MovingLandDelta* delta = reinterpret_cast<MovingLandDelta*>(task->work56);
    KZS_MATRIX inv, m;
    kzInvertMatrix(w->prevCarry, &inv);
    // The new matrix times the inverse of the old one is the shell's movement in world space.
    // Applying it to the player's place gives the shift for that very spot, so a rider away from
    // the centre is swung round when the turtle turns. A pure rise of 0.25 gives (0, 0.25, 0).
    kzMultiplyMatrix(w->carryMatrix, &m, &inv);
    s32 ax = 0, ay = 0, az = 0;
    MatrixEulerB(&m, &ax, &ay, &az);
    delta->rot[0] = (s16)ax;
    delta->rot[1] = (s16)ay;
    delta->rot[2] = (s16)az;
    const TaskData1* p = PlayerData1Tbl[0];
    KZS_VECTOR from = p ? p->pos : w->carry, to;
    kzCalcPoint(&m, &to, &from, 0);
    delta->pos[0] = to.x - from.x;
    delta->pos[1] = to.y - from.y;
    delta->pos[2] = to.z - from.z;
}

void SwimState(Task* task, KameWork* w) {
    TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    // The step is negative, so the turtle runs the route from its last point to its first. It
    // swims at double speed with a rider (action 87) and at half speed while player 1 is within 75
    // units horizontally.
    f32 step = -d->scale.x;
    if (p && p->action == 87)
        step = -2.0f * d->scale.x;
    else if (p && HorizontalDist(p->pos, d->pos) < 75.0f)
        step = -0.5f * d->scale.x;
    const s32 before = d->ang[1];
    // Without a route the turtle stays where it is, as it is turned.
    KZS_VECTOR at = {d->pos.x, d->pos.y - d->scale.y, d->pos.z};
    s32 pitch = d->ang[0], heading = before;
    stg18::TurtleRouteAdvance(&w->segment, &w->fraction, step, &at, &pitch, &heading);
    const s16 dh = (s16)(heading - before);
    const s32 roll = (s16)(d->ang[2] & ~1);
    // A damped spring that leans the turtle into its turns: the roll is drawn towards 16 times the
    // heading change of the frame. From rest, a change of 100 gives 0.003 x 1600 = 4.8, truncated
    // to 4. The roll itself moves by rollVel on the next line.
    w->rollVel += (s32)(0.003f * (f32)(16 * dh - roll) - 0.04f * (f32)w->rollVel);
    d->ang[2] = ((roll + w->rollVel) & 0xFFFE) | (d->ang[2] & 1);
    d->ang[0] = pitch & 0xFFFF;
    d->ang[1] = heading & 0xFFFF;
    d->pos = {at.x, at.y + d->scale.y, at.z};
    if (p && p->action == 87) {
        KZS_VECTOR seat;
        const KZS_VECTOR local = {0.0f, 0.0f, -17.0f};
        // The seat is 17 units along the shell's negative z, taken through the matrix of the last
        // Pose.
        kzCalcPoint(w->carryMatrix, &seat, &local, 0);
        PlayerSetPosition(0, seat.x, seat.y, seat.z);
        // Turns a turtle heading into a player angle: reversed by half a turn, then counted from
        // 0x4000 the other way. Heading 0 gives 0xC000. The movement target gets the same value,
        // so both agree on the facing.
        const KZS_ANGLE face = (KZS_ANGLE)((0x4000 - (d->ang[1] ^ 0x8000)) & 0xFFFF);
        PlayerSetAngles(0, d->ang[0], face, d->ang[2]);
        if (PlayerWork64Tbl[0]) PlayerMove(PlayerWork64Tbl[0])->target[1] = face;
        // The rider is placed outright each frame, so no speed of its own may be left to add to
        // that.
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    }
    MotionStep(w);
    if (w->frame == 15) SoundAt(5, w->carry, 25);
}

void SubmergedState(Task*, KameWork* w, TaskData1* d) {
    if (GameFrameCount % 60 == 0 && Rand() < 0.1f) SoundAt(0, w->carry, 95);
    if (GameFrameCount % 500 == 0) {
        SoundAt(0, w->carry, 95);
        Motion(w, K_LOOK);
    }
    // Returning here keeps the surfacing motion at frame 0 for its first state frame; falling
    // through would step it at once. It also replaces a look motion chosen just above.
    if (EnemyKindCount[255] == 0) {
        Motion(w, K_SURFACE);
        SetState(d, KAME_SURFACING);
        return;
    }
    // Both the wait and the look motion end in a fresh wait motion.
    if (++w->frame >= w->motionLength) Motion(w, K_WAIT);
}

void SurfacingState(Task* task, KameWork* w, TaskData1* d) {
    const s32 f = w->frame;
    if (f == 45) {
        SeStart(1, task, 0, 0);
        SeSetVolume(task, -1, 125);
    }
    if (f == 108 || f == 168 || f == 228 || f == 288 || f == 348) SoundAt(2, w->carry, 50);
    // The cues hang on single frame numbers, so they depend on the frame rising by one per call.
    // The position is untouched until the motion ends; the rise itself comes from the animated
    // root node. If the motion is missing its length is 0, and the first call goes straight to the
    // landing without splash or sound.
    if (f == 364) {
        const KZS_VECTOR at = {180.0f, 0.0f, -60.0f};
        stg18::EffectShibukiCreate(&at, 1.0f);
        SoundAt(3, w->carry, 125);
    }
    if (++w->frame >= w->motionLength) {
        Place(d, KameLandingA, KAME_HEADING_A);
        Motion(w, K_REST);
        SetState(d, KAME_AT_A);
        // This kind is what WaitingState looks for in the player's carrier, so boarding is
        // impossible until it is set.
        d->kind = KAME_BOARD_KIND;
    }
}

// Boarding goes through sub: 0 waits for player 1 to stand on the shell, 1 flies the planned jump,
// 2 holds the player until a button press, 3 waits for action 86 close to the carry point and then
// departs. The turtle is put back on its landing each frame, which also removes any rounding left
// by the crossing.
void WaitingState(Task* task, KameWork* w, TaskData1* d, bool atA) {
    Place(d, atA ? KameLandingA : KameLandingB, atA ? KAME_HEADING_A : KAME_HEADING_B);
    // KameExec sets sub to 0 when a state is taken, so the crossing passes this flag instead of
    // writing sub itself. The player is already aboard on arrival and goes straight to step 3,
    // ready for the way back.
    if (w->arrived) {
        w->sub = 3;
        w->arrived = 0;
    }
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    if (p && pw) {
        if (w->sub == 0) {
            const Task* under = pw->carrier;
            if ((p->status & 1) && under && under->data1 && under->data1->kind == KAME_BOARD_KIND) {
                stg18::TurtleJumpPlan(task, &w->jumpVel);
                w->sub = 1;
            }
        } else if (w->sub == 1) {
            // The place is computed from the start point and the frame number, so nothing moves
            // the jump off its planned arc. Frames 0 to totalFrames - 1 are shown.
            const f32 t = (f32)w->jumpFrame;
            const f32 g = pw->phys.gravity;
            PlayerSetPosition(0, w->jumpStart.x + w->jumpVel.x * t, w->jumpStart.y + w->jumpVel.y * t - 0.5f * g * t * t,
                              w->jumpStart.z + w->jumpVel.z * t);
            pw->noCtrl = 2;
            Post(9, 215);
            // The facing goes 8/9 of the way to the turtle's back each frame.
            w->facing = AngleLerpRatio(d->ang[1] ^ 0x8000, w->facing, 8, 1) & 0xFFFF;
            PlayerSetAngles(0, 0, (KZS_ANGLE)((0x4000 - w->facing) & 0xFFFF), 0);
            if (++w->jumpFrame >= w->totalFrames) {
                w->sub = 2;
                p->ang[1] = (0x4000 - (d->ang[1] ^ 0x8000)) & 0xFFFF;
                PlayerRequest(0, 15, 0);
            }
        } else {
            if (w->sub == 2) {
                pw->noCtrl = 2;
                if (PlayerPad[0].press & 0x4u) w->sub = 3;
            }
            if (w->sub == 3) {
                // More than 12 units from the carry point means the player has left, and boarding
                // starts again with a new jump.
                if (HorizontalDist(p->pos, w->carry) > 12.0f) {
                    w->sub = 0;
                } else if (p->action == 86) {
                    // Taken once at departure; TravelState adds it to the carry point each frame
                    // to hold the rider in the same spot.
                    w->riderOffset = {p->pos.x - w->carry.x, p->pos.y - w->carry.y, p->pos.z - w->carry.z};
                    SeStart(1, task, 0, 0);
                    SeSetVolume(task, -1, 125);
                    SetState(d, atA ? KAME_TO_B : KAME_TO_A);
                    VibStart(0, 6, 0, 3);
                    HudShown = 0;
                    PlayEnded = 1;
                    FadeColourAux = 0;
                }
            }
        }
    }
    MotionStep(w);
}

// Counter 0 to 89 sinks the turtle by 90 x 0.25 = 22.5 units while the screen fades out. At 90
// turtle, rider and camera change sides, with the turtle 22.5 below the other landing, and up to
// KAME_CROSSING it rises while the picture returns.
void TravelState(Task* task, KameWork* w, TaskData1* d, bool toB) {
    const s32 c = w->counter;
    TaskData1* p = PlayerData1Tbl[0];
    auto rider = [&]() {
        if (p) PlayerSetPosition(0, w->carry.x + w->riderOffset.x, w->carry.y + w->riderOffset.y, w->carry.z + w->riderOffset.z);
    };
    auto camera = [&]() {
        if (!p) return;
        const KZS_VECTOR off = toB ? KZS_VECTOR{0.0f, -10.0f, 50.0f} : KZS_VECTOR{50.0f, 10.0f, 0.0f};
        const KZS_VECTOR at = {p->pos.x + off.x, p->pos.y + off.y, p->pos.z + off.z};
        CameraWarpToPoint(0, &at);
    };
    rider();
    if (c == 30) {
        SeStart(4, task, 0, 0);
        SeSetVolume(task, -1, 125);
    }
    if (c < 90) {
        d->pos.y -= 0.25f;
        ScreenFadeOut();
    } else if (c == 90) {
        const KZS_VECTOR& to = toB ? KameLandingB : KameLandingA;
        Place(d, {to.x, to.y - 22.5f, to.z}, toB ? KAME_HEADING_B : KAME_HEADING_A);
        // The carry point still belongs to the old landing, since Pose runs after this handler.
        // Without this line the rider, and the camera placed from the rider, would stay behind for
        // this frame.
        w->carry = d->pos;
        if (p) {
            const s32 turn = toB ? -16384 : 16384;
            p->ang[1] = (p->ang[1] + turn) & 0xFFFF;
            if (PlayerWork64Tbl[0]) PlayerMove(PlayerWork64Tbl[0])->target[1] = p->ang[1];
        }
        rider();
        camera();
        Stg18LandAreaSet(0, nullptr);
        ScreenFadeColor = 0xFF000000u;
        FadeColourAux = 0;
    } else if (c < KAME_CROSSING) {
        d->pos.y += 0.25f;
        ScreenFadeIn();
        if (toB) camera();
    } else {
        // The increment at the end of the method brings this to 0, ready for the next crossing.
        w->counter = -1;
        PlayerRequest(0, 15, 0);
        SetState(d, toB ? KAME_AT_B : KAME_AT_A);
        w->arrived = 1;
        HudShown = 1;
        PlayEnded = 0;
    }
    w->counter++;
}

// Keeps the ferry's hit sphere on the shell: place and angles are read back from the carry matrix,
// so the sphere follows the animation as well as the body. It is enlisted only while the ferry
// surfaces or lies at a landing, not when submerged or crossing.
void HitExec(Task* child) {
    Task* turtle = child->parent;
    KameWork* w = stg18::KameWorkOf(turtle);
    if (!w || !child->data1) return;
    TaskData1* d = child->data1;
    d->pos = w->carry;
    s32 ax = 0, ay = 0, az = 0;
    MatrixEulerB(w->carryMatrix, &ax, &ay, &az);
    d->ang[0] = ax & 0xFFFF;
    d->ang[1] = ay & 0xFFFF;
    d->ang[2] = az & 0xFFFF;
    const u8 s = turtle->data1->action;
    if (s == KAME_SURFACING || s == KAME_AT_A || s == KAME_AT_B) ColliEnlist(child);
}
} // namespace

const KZS_VECTOR* stg18::TurtleRoutePoints() {
    return TurtleRoute();
}

KameWork* stg18::KameWorkOf(const Task* task) {
    return task ? SlotAs<KameWork*>(task->work64) : nullptr;
}

// Moves a point along the closed route by a distance and gives its place and blended direction.
// Segment and fraction are the caller's memory of where it stands and are updated for the next
// call. The result is 1 when the step passed the seam between the last and first point, otherwise
// 0.
s32 stg18::TurtleRouteAdvance(s32* segment, f32* fraction, f32 step, KZS_VECTOR* out, s32* pitch, s32* heading) {
    const KZS_VECTOR* pts = TurtleRoute();
    if (!pts) return 0; // no route: the outputs are left as they are
    constexpr s32 n = kRoutePoints;
    s32 seg = ((*segment % n) + n) % n;
    // A segment of no length, or of none a float holds (points of damaged data), counts as 1.
    auto segLen = [&](s32 i) {
        const KZS_VECTOR& p = pts[i];
        const KZS_VECTOR& q = pts[(i + 1) % n];
        const f32 l = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z));
        return l > 0.0f && std::isfinite(l) ? l : 1.0f;
    };
    // A step or fraction that is no number (a damaged SET speed) moves nothing: the point stays.
    if (!std::isfinite(step)) step = 0.0f;
    if (!(*fraction >= 0.0f && *fraction <= 1.0f)) *fraction = 0.0f;
    f32 at = *fraction * segLen(seg) + step;
    s32 wrapped = 0;
    // A step of more than a lap (a SET speed far beyond the route) goes round the whole laps at
    // once: step by step they would outlast the walk below and leave the point off the route.
    if (std::fabs(step) > segLen(seg)) {
        double lap = 0.0;
        for (s32 i = 0; i < n; i++)
            lap += segLen(i);
        if (std::fabs((double)at) >= lap) {
            // The remainder keeps the sign of the step, so a backward walk still goes backward
            // below.
            at = (f32)std::fmod((double)at, lap);
            wrapped = 1;
        }
    }
    // Carries the leftover distance from segment to segment in either direction. In a segment of
    // length 10 at fraction 0.25, a step of -4 gives -1.5; the segment before it, of length 8,
    // makes that 6.5, so the fraction becomes 0.8125. The guard bounds the loop.
    for (s32 guard = 0; guard < 4 * n && (at < 0.0f || at >= segLen(seg)); guard++) {
        if (at < 0.0f) {
            seg = seg == 0 ? (wrapped = 1, n - 1) : seg - 1;
            at += segLen(seg);
        } else {
            at -= segLen(seg);
            seg = seg == n - 1 ? (wrapped = 1, 0) : seg + 1;
        }
    }
    const f32 f = at / segLen(seg);
    const KZS_VECTOR& p = pts[seg];
    const KZS_VECTOR& q = pts[(seg + 1) % n];
    const KZS_VECTOR& q2 = pts[(seg + 2) % n];
    *out = {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f};
    s32 px = 0, py = 0, nx = 0, ny = 0;
    DirToAngles(&px, q.x - p.x, q.y - p.y, q.z - p.z, &py);
    DirToAngles(&nx, q2.x - q.x, q2.y - q.y, q2.z - q.z, &ny);
    // The direction slides from this segment's to the next one's, so there is no jump at a joint:
    // at f = 0.25, k is 64, which means 64 parts of the next and 192 of this one.
    const s32 k = f > 0.0f ? (f < 1.0f ? (s32)(f * 256.0f) : 256) : 0;
    if (pitch) *pitch = AngleLerpRatio(nx, px, k, 256 - k);
    if (heading) *heading = AngleLerpRatio(ny, py, k, 256 - k);
    *segment = seg;
    *fraction = f;
    return wrapped;
}

void stg18::TurtleJumpPlan(Task* turtle, KZS_VECTOR* velocity) {
    KameWork* w = KameWorkOf(turtle);
    const TaskData1* d = turtle->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!w || !p || !pw) return;
    // The fallback keeps the divisions by g below from a zero or negative gravity.
    const f32 g = pw->phys.gravity > 0.0f ? pw->phys.gravity : 0.1f;
    const KZS_VECTOR target = {d->pos.x - 2.0f * kzSin(d->ang[1]), d->pos.y, d->pos.z - 2.0f * kzCos(d->ang[1])};
    w->facing = (0x4000 - kzAngleFromRadians(std::atan2(target.z - p->pos.z, target.x - p->pos.x))) & 0xFFFF;
    const f32 apex = d->pos.y + 21.0f + 2.5f;
    // Rise and fall times come from t = sqrt(2h / g), with the peak 2.5 above a shell height of
    // 21. For a player level with the turtle and g = 0.08, the rise is sqrt(587.5), cut to 24
    // frames, and the whole jump floor(24 + 7.9) = 31. The upward speed is 24 x 0.08 = 1.92, which
    // at frame 31 has the player 21.08 up.
    w->riseFrames = (s32)std::floor(std::sqrt(std::fabs(apex - p->pos.y) * 2.0f / g));
    w->totalFrames = (s32)std::floor((f32)w->riseFrames + std::sqrt(2.5f * 2.0f / g));
    if (w->totalFrames < 1) w->totalFrames = 1;
    *velocity = {(target.x - p->pos.x) / (f32)w->totalFrames, (f32)w->riseFrames * g, (target.z - p->pos.z) / (f32)w->totalFrames};
    w->jumpStart = p->pos;
    w->jumpFrame = 0;
}

void stg18::KameCreate(Task* task) {
    StagePathsTake("pathlist_stg18_kame", &g_route, 1, 0);
    TaskData1* d = task->data1;
    // The height above the route as a number: a damaged one (not a number, infinite) put the
    // swimming turtle, and the rider seated on its back, at no place; it swims on the route.
    d->scale.y = SetParamFloat(d->scale.y);
    const bool ferry = Ferry(d);
    // The saved byte restores a ferry after it was removed. A crossing counts as finished, so
    // KAME_TO_B comes back at landing B. A ferry with any other saved state is subject to the cull
    // test, and starts submerged if it passes.
    const u8 saved = task->setStatus ? task->setStatus->userByte : 0;
    if (ferry) {
        if (saved == KAME_TO_B || saved == KAME_AT_B) {
            Place(d, KameLandingB, KAME_HEADING_B);
        } else if (saved == KAME_SURFACING || saved == KAME_AT_A || saved == KAME_TO_A) {
            Place(d, KameLandingA, KAME_HEADING_A);
        } else if (ComObjCull(task)) {
            return;
        }
    }
    d->ang[2] &= 1;
    auto* m0 = static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 100));
    // Each allocation is tried only if the one before it worked, so a valid w proves that all four
    // exist; on failure those made are given back.
    auto* m1 = m0 ? static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 101)) : nullptr;
    auto* m2 = m1 ? static_cast<KZS_MATRIX*>(MemAllocG(sizeof(KZS_MATRIX), kFile, 102)) : nullptr;
    auto* w = m2 ? static_cast<KameWork*>(MemAllocG(sizeof(KameWork), kFile, 103)) : nullptr;
    if (!w) {
        if (m2) MemFreeG(m2, kFile, 102);
        if (m1) MemFreeG(m1, kFile, 101);
        if (m0) MemFreeG(m0, kFile, 100);
        return;
    }
    *w = KameWork{};
    w->body = m0;
    w->carryMatrix = m1;
    w->prevCarry = m2;
    *m1 = kzUnitMatrix;
    w->spawnPos = d->pos;
    for (s32 i = 0; i < 3; i++) w->spawnAng[i] = d->ang[i];
    w->firstFrame = 1;
    // Stored before the callbacks are set, as exec, display and free find their work through this
    // slot.
    SlotSet(task->work64, w);
    // Pose first copies the carry matrix into the previous one, which is why that matrix was set
    // to the unit matrix above.
    Pose(task, w);
    *w->prevCarry = *w->carryMatrix;
    StageObjectStart(task, KameExec, KameDisplay, KameFree);
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    const KZS_ANGLE ang[3] = {d->ang[0], d->ang[1], 0};
    DynLandTake(task, ShellLand(), 7u, &one, ang, 0x58200001u);
    // A camera collision sphere of radius 20 at the turtle (the centre follows the carry point).
    s32 words[10] = {1};
    std::memcpy(&words[1], &d->pos, sizeof(KZS_VECTOR));
    const f32 size[3] = {20.0f, 0.0f, 400.0f};
    std::memcpy(&words[7], size, sizeof(size));
    w->camera = CameraSetAddCollision(words);
    if (ferry) {
        d->kind = 0;
        if (saved == KAME_SURFACING || saved == KAME_AT_A || saved == KAME_TO_A) {
            Motion(w, K_REST);
            d->action = KAME_AT_A;
            d->kind = KAME_BOARD_KIND;
        } else if (saved == KAME_TO_B || saved == KAME_AT_B) {
            Motion(w, K_REST);
            d->action = KAME_AT_B;
            d->kind = KAME_BOARD_KIND;
        } else {
            Motion(w, K_WAIT);
            d->action = KAME_SUBMERGED;
        }
        if (Task* hit = TaskSpawnChild(TASK_DATA1, HitExec, task)) {
            const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0x77, 0x0C, 0x2000, {0.0f, -3.5f, 21.0f}, 6.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
            ColliAttach(hit, &sphere, 1, 4);
        }
    } else {
        Motion(w, K_SWIM);
        d->action = KAME_SWIM;
        const ColliShape sphere = {5, COLLI_FORM_SPHERE, 0x70, 0x0C, 0x2000, {0.0f, 5.0f, 17.0f}, 25.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
        ColliAttach(task, &sphere, 1, 4);
    }
    // The starting state is written straight to action, so index is given a value that is none of
    // the ferry's requests.
    d->index = 255;
    w->blink = 0;
}

void stg18::KameExec(Task* task) {
    TaskData1* d = task->data1;
    KameWork* w = KameWorkOf(task);
    if (!w) return;
    if (d->action == KAME_SUBMERGED && ComObjCull(task)) return;
    // Only a ferry still submerged jumps to the surface: one restored at a landing stays there.
    if (Ferry(d) && w->firstFrame && d->action == KAME_SUBMERGED && EnemyKindCount[255] == 0) {
        Place(d, KameLandingA, KAME_HEADING_A);
        Motion(w, K_REST);
        SetState(d, KAME_AT_A);
        d->kind = KAME_BOARD_KIND;
    }
    w->firstFrame = 0;
    if (SetStateTake(task)) w->sub = 0;
    switch (d->action) {
    case KAME_SWIM:
        SwimState(task, w);
        break;
    case KAME_SUBMERGED:
        SubmergedState(task, w, d);
        break;
    case KAME_SURFACING:
        SurfacingState(task, w, d);
        break;
    case KAME_AT_A:
    case KAME_AT_B:
        WaitingState(task, w, d, d->action == KAME_AT_A);
        break;
    case KAME_TO_B:
    case KAME_TO_A:
        TravelState(task, w, d, d->action == KAME_TO_B);
        break;
    default:
        break;
    }
    // The order matters: the state has moved the turtle, Pose turns that into matrices, Carry
    // compares them with the last frame's, and the collision node takes the new shell place last.
    Pose(task, w);
    Carry(task, w);
    if (KZS_OBJECT* node = DynLandSlot(task)) {
        node->pos[0] = w->carry.x;
        node->pos[1] = w->carry.y;
        node->pos[2] = w->carry.z;
        s32 ax = 0, ay = 0, az = 0;
        MatrixEulerA(w->carryMatrix, &ax, &ay, &az);
        node->ang[0] = ax;
        node->ang[1] = ay;
        node->ang[2] = az;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    // During the upward part of the jump at landing A the status bit below is held off, and it
    // comes back for the fall, in time for the landing.
    const bool rising = Ferry(d) && d->action == KAME_AT_A && w->sub == 1 && w->jumpFrame < w->riseFrames;
    const f32 ex = p ? p->pos.x - w->carry.x : 0.0f, ey = p ? p->pos.y - w->carry.y : 0.0f, ez = p ? p->pos.z - w->carry.z : 0.0f;
    // The bit is set only with player 1 within the shell model's radius plus 10 of the carry
    // point, and not while the player rides (action 87).
    const f32 reach = ComObjLandRadius(ShellLand()) + 10.0f;
    if (p && p->action != 87 && !rising && ex * ex + ey * ey + ez * ez <= reach * reach)
        d->status |= 0x100;
    else
        d->status &= ~0x100;
    if (!Ferry(d)) ColliEnlist(task);
    if (w->blink) {
        if (++w->blink > 7) w->blink = 0;
    } else if ((s32)((f32)GameRandom() * 240.0f / 32768.0f) == 0) {
        w->blink = 1;
    }
}

void stg18::KameDisplay(Task* task) {
    KameWork* w = KameWorkOf(task);
    const TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!w || !d || !p) return;
    const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
    // Distances are compared squared; the turtle is drawn up to 500 units from player 1.
    if (dx * dx + dy * dy + dz * dz > 500.0f * 500.0f) return;
    KZS_OBJECT* tree = g_kame.Object(K_TREE);
    if (!tree || !g_kame.SetList(K_TEX) || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, w->body);
    // The tree with its root hidden, then with the root shown and flag 0x10 set, under the lights
    // round the turtle.
    //! The posing walk does not read flag 0x10: the second pass draws the whole tree again.
    const u32 kept = tree->evalFlags;
    tree->evalFlags = kept | KZOBJ_HIDE;
    kzDrawMeshMotion(w->motion, tree, (f32)w->frame);
    tree->evalFlags = (kept & ~(u32)KZOBJ_HIDE) | KZOBJ_SKIP_CHILDREN;
    const KZS_ANGLE angles[3] = {d->ang[0], d->ang[1], d->ang[2]};
    PointLightPick(&d->pos, ComObjLandRadius(ShellLand()));
    PointLightSwitchOn(&d->pos, angles);
    kzDrawMeshMotion(w->motion, tree, (f32)w->frame);
    PointLightSwitchOff();
    tree->evalFlags = kept;
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void stg18::KameFree(Task* task) {
    // A ferry freed in the middle of a crossing (the stage left) gives the HUD back, which the
    // crossing hid until its end.
    if (const TaskData1* d = task->data1) {
        const auto crossing = [](u8 s) { return s == KAME_TO_A || s == KAME_TO_B; };
        // Both bytes are tested because WaitingState hides the HUD when it posts the crossing,
        // which may be before action has changed.
        if (crossing(d->action) || crossing(d->index)) HudShown = 1;
    }
    DynLandRelease(task);
    if (KameWork* w = KameWorkOf(task)) {
        // The camera sphere is switched off before w, which holds the only pointer to it here, is
        // freed.
        if (w->camera) w->camera->mode = 0;
        MemFreeG(w->body, kFile, 900);
        MemFreeG(w->carryMatrix, kFile, 901);
        MemFreeG(w->prevCarry, kFile, 902);
        MemFreeG(w, kFile, 903);
        SlotSet(task->work64, static_cast<KameWork*>(nullptr));
    }
    // Sounds started with the task as their owner are stopped with it.
    SeStopOwner(task);
}
