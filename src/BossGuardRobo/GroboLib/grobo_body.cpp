// The body frame the hovering mech bosses share (see grobo.h): each boss describes itself in a
// GroboBodyDesc (shapes, node choice and rest pose, gun limits, engine curve, steering) and runs
// its own states; creation, sounds, sway, collision refresh, node capture, display, shadow pass
// and the end are done here once.
#include <cmath>
#include <iterator>
#include <cstdint>

#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_nodes.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/BossCommon/boss.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/adx.h"
#include "src/play_counters.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Drives one boss body per kind through creation, per-frame stepping, drawing and teardown, with
// the boss's own state functions calling in between. World points of the body's nodes live in this
// table; guns and missiles are handed the addresses of their points, so they follow whatever is
// written here. The display captures points from the drawn model, and the rest-pose pass at the
// end of each frame step fills those the draw can't supply. Collision then places its shapes from
// the boss-space copies of the body and side points. State steps share the action, index and timer
// of TaskData1, and GroboEnter must reset these before a new state starts counting.
GroboNodes GroboNodePoints[GROBO_KIND_COUNT] = {};

namespace {
// Angle units per degree, 65536 / 360: a full turn is 0x10000 and a quarter turn 0x4000.
constexpr f32 kDegrees = 182.04445f;

// The motion table when the data module has none: 17 entries without a motion (the body is drawn
// unposed). The fights cannot do without entries: their states wait for a motion's end or for a
// frame within it, so a boss on no table would never leave its opening.
constexpr MotionEntry E(u16 mode, f32 end) {
    return {nullptr, mode, 0, -1, 4, 0.0f, end, 1.0f};
}
MotionEntry g_plainTable[17] = {E(3, 30.0f), E(3, 20.0f), E(3, 60.0f), E(0, 60.0f), E(0, 60.0f), E(3, 40.0f),
                                E(0, 60.0f), E(3, 40.0f), E(0, 60.0f), E(0, 60.0f), E(3, 30.0f), E(0, 60.0f),
                                E(3, 40.0f), E(3, 60.0f), E(3, 40.0f), E(3, 30.0f), E(0, 60.0f)};

// The model of each kind while its boss lives (null: not in the data) and its chosen nodes.
KZS_OBJECT* g_model[GROBO_KIND_COUNT] = {};
DataExportCache g_modelCache[GROBO_KIND_COUNT] = {}; // a missing model is named once per loaded module
KZS_OBJECT* g_nodes[GROBO_KIND_COUNT][GROBO_SLOT_COUNT] = {};
KZS_OBJECT g_spareGun[GROBO_KIND_COUNT][3] = {}; // turret nodes when there is no model

// The body is drawn, and its node points taken from that draw, only with its model and the boss
// archive's textures; otherwise nothing is drawn (the archive's load said why) and the points
// come from the rest pose.
bool BodyDrawn(s32 kind) {
    return g_model[kind] && TexListHoldsTexture(&GroboTex);
}

// The rows the draw captures (every point of a body: its five node origins, eight launcher
// points and up to nine burners).
constexpr s32 kCaptureRows = 5 + 8 + 9;
BossNodeTrack g_rows[kCaptureRows];
KZS_MATRIX g_invModel;

using kzvec::Add;

// The boss's model matrix: the place, the heading and the tilts about the hover pivot 35 up.
void ModelMatrix(const Task* task, KZS_MATRIX* m, bool swayed) {
    // The calls build the matrix from the outside in, so a point is first lowered by 35, then
    // tilted about x and z, raised again, turned to the heading and placed. The point 35 up
    // therefore stays on the vertical axis however far the body tilts. The bob is added to the
    // raise and moves the whole body.
    const TaskData1* d = task->data1;
    // These start at zero because GroboBodySway leaves its outputs untouched when the task has no
    // flight data.
    s32 sx = 0, sz = 0;
    f32 sy = 0.0f;
    if (swayed) GroboBodySway(const_cast<Task*>(task), &sx, &sy, &sz);
    const GroboBody* w = GroboBodyOf(task);
    // The sign flips the two tilts only; the bob keeps its direction.
    if (w && w->desc->swaySign < 0) {
        sx = -sx;
        sz = -sz;
    }
    *m = kzUnitMatrix;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    kzTranslate(m, 0.0f, 35.0f + sy, 0.0f);
    kzRotateZ(m, (KZS_ANGLE)(d->ang[2] + sz));
    kzRotateX(m, (KZS_ANGLE)(d->ang[0] + sx));
    kzTranslate(m, 0.0f, -35.0f, 0.0f);
}

// Status bit 0x1 switches the sway off, unless the description asks for it to go on regardless.
// Display, shadow and rest pose must agree on this, or points would drift away from the drawn
// body.
bool Swayed(const Task* task) {
    const GroboBody* w = GroboBodyOf(task);
    return !(task->data1->status & 0x1) || (w && w->desc->swayLanded);
}

// The node slot a launcher row hangs on: its own node when the body names one, else the body's.
s32 LauncherSlot(const GroboBodyDesc* desc, s32 row) {
    // A negative node index means the body names no node of its own for that row, so the offset is
    // then taken in the body node's space.
    return desc->modelNode[GROBO_SLOT_LAUNCHERS + row] >= 0 ? GROBO_SLOT_LAUNCHERS + row : GROBO_SLOT_BODY;
}

// Each point of the body: its node slot, its offset in that node's space and where it goes.
template <typename Fn> void ForEachPoint(const GroboBodyDesc* desc, GroboNodes* n, Fn&& fn) {
    // The one list of points that capture, rest pose and shift all walk, so a point added here
    // reaches all three. In bodyOffsets, entries 0 to 7 are the launchers, four to a row (entry 6
    // is row 1, point 2), and burners follow from entry 8. Without offsets only the node origins
    // are visited.
    static const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    fn(GROBO_SLOT_BODY, origin, &n->body);
    for (s32 i = 0; i < 2; i++)
        fn(GROBO_SLOT_SIDE_A + i, origin, &n->side[i]);
    for (s32 i = 0; i < 3; i++)
        fn(GROBO_SLOT_GUNS + i, origin, &n->gun[i]);
    if (!desc->bodyOffsets) return;
    for (s32 i = 0; i < 8; i++)
        fn(LauncherSlot(desc, i / 4), desc->bodyOffsets[i], &n->launcher[i / 4][i % 4]);
    for (s32 i = 0; i < desc->burners && i < 9; i++)
        fn(GROBO_SLOT_BODY, desc->bodyOffsets[8 + i], &n->burner[i]);
}

// Pushes the boss's transforms onto the camera's (the model turned a quarter about y); the model
// matrix without the turn goes to out when asked. False (nothing pushed) on a full stack.
bool Pose(Task* task, KZS_MATRIX* out = nullptr) {
    // On success the caller must pop the matrix again. The copy in out is taken before the push,
    // so it holds neither the camera nor the quarter turn and maps boss space straight to the
    // world.
    KZS_MATRIX m;
    ModelMatrix(task, &m, Swayed(task));
    if (out) *out = m;
    if (!kzPushMatrix() || !kzMatrixStack.current) return false;
    // The current matrix is both an input and the output of the multiplication, so the camera is
    // copied out first.
    const KZS_MATRIX view = *kzMatrixStack.current;
    kzMultiplyMatrix(&view, kzMatrixStack.current, &m);
    kzRotateYOpt(0x4000, nullptr);
    return true;
}

// The walker seen from 1700 above, looking 300 below it; the same view casts the shadow.
void ShadowViewOf(const Task* task, KZS_VECTOR* eye, KZS_VECTOR* at, KZS_VECTOR* up) {
    // The view looks straight down, so the up vector has to lie in the ground plane; the y axis
    // would be parallel to the line of sight.
    const KZS_VECTOR& p = task->data1->pos;
    *eye = {p.x, p.y + 1700.0f, p.z};
    *at = {p.x, p.y - 300.0f, p.z};
    *up = {0.0f, 0.0f, 1.0f};
}
} // namespace

// Steps along the shorter way round, since the difference is wrapped to 16 bits. From 0xFF00
// toward 0x100 by 0x80 the difference is 0x200, so the result is 0xFF80. Values may run past
// 0xFFFF on the way (0x10000, 0x10080), but the last step returns the target itself, so callers
// can compare for equality after arrival.
s32 GroboTurnToward(s32 value, s32 target, s32 step) {
    const s32 e = (s16)(target - value);
    if (e >= -step && e <= step) return target;
    return value + (e < 0 ? -step : step);
}

void GroboLevel(TaskData1* d) {
    d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x100);
    d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x100);
}

// Null for a null task, for one without boss work and before the extra block is allocated; the
// functions here rely on that to do nothing on such tasks.
GroboBody* GroboBodyOf(const Task* task) {
    const BossWork* b = task ? BossWorkOf(task) : nullptr;
    return b ? static_cast<GroboBody*>(b->extra) : nullptr;
}

GroboNodes* GroboBodyNodes(const Task* task) {
    const GroboBody* w = GroboBodyOf(task);
    return w ? &GroboNodePoints[w->desc->kind] : nullptr;
}

bool GroboBodyModelDrawn(const Task* task) {
    const GroboBody* w = GroboBodyOf(task);
    return w && BodyDrawn(w->desc->kind);
}

// Returns null when the description is invalid or the task or its work can't be had. The model,
// nodes and points are stored per kind and not per task, so two living bosses of one kind would
// overwrite each other's.
Task* GroboBodyCreate(const GroboBodyDesc* desc, const KZS_VECTOR* position) {
    if (!desc || desc->kind < 0 || desc->kind >= GROBO_KIND_COUNT) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 2, desc->exec, desc->name);
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    BossWork* b = BossWorkCreate(t, 1);
    auto* w = b ? static_cast<GroboBody*>(BossWorkExtraAlloc(b, sizeof(GroboBody))) : nullptr;
    if (!w) {
        // GroboBodyDestroy can't be used before the body exists, so the plain work release is set
        // to free what was allocated so far.
        if (b) t->dest = BossWorkFree;
        TaskRetire(t);
        return nullptr;
    }
    // The description goes in before the destructor is set, because GroboBodyDestroy and nearly
    // every helper read the kind through it.
    w->desc = desc;
    t->dest = GroboBodyDestroy;
    const s32 k = desc->kind;
    // Looked up at every creation: the data module may have been loaded anew since.
    auto* motions = static_cast<MotionEntry*>(BossTableExport(desc->motionExport, std::size(g_plainTable), sizeof(MotionEntry)));
    MotionCtrlInit(b->motion, motions ? motions : g_plainTable);
    g_model[k] = static_cast<KZS_OBJECT*>(DataExportOnce(&g_modelCache[k], desc->modelExport, desc->name));
    for (s32 i = 0; i < GROBO_SLOT_COUNT; i++)
        g_nodes[k][i] = BossModelNode(g_model[k], desc->modelNode[i]);
    GroboNodes* n = &GroboNodePoints[k];
    *n = {};
    TaskData1* d = t->data1;
    d->pos = position ? *position : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // Nothing has been drawn yet, so all points are taken from the rest pose, including those a
    // draw will supply later.
    GroboBodyNodesRest(t, true);
    // A gun entry names one of the three gun slots, and the gun keeps to that slot's node and
    // point. Where the model has no such node, a spare one takes its place so the gun has
    // something to turn.
    for (s32 i = 0; i < desc->guns && i < 2; i++) {
        const s32 g = desc->gunNode[i];
        KZS_OBJECT* node = g_nodes[k][GROBO_SLOT_GUNS + g] ? g_nodes[k][GROBO_SLOT_GUNS + g] : &g_spareGun[k][g];
        w->guns[i] = GroboGunCreate(node, &n->gun[g]);
        GroboGunSetLimits(w->guns[i], desc->gunLimits[i]);
    }
    // The pit receives the addresses of the body's point and angles, which GroboBodySwayRefresh
    // rewrites to carry it along; the description itself is only a local.
    const GroboPitDesc pit = {(u8)k, &w->pitPoint, w->swayAngles, desc->pitLimit};
    w->pit = GroboPitCreate(t, &pit);
    b->moveWork->gravity = desc->gravity;
    // Rows are copied in order, so a row's index is also its shape's index; the refresh, the pit
    // restore and the enabling of shape 8 at take-off depend on that. Rows beyond 16 are dropped.
    ColliShape shapes[16] = {};
    const s32 count = desc->shapeCount < 16 ? desc->shapeCount : 16;
    for (s32 i = 0; i < count; i++) {
        const GroboShapeRow& r = desc->shapes[i];
        shapes[i] = {0, r.form, 0, r.state, r.attr | (r.off ? (u32)COLLI_ATTR_DISABLED : 0u), r.offset, r.a, r.b, r.c, 0,
                     {0, 0, 0}};
    }
    ColliAttach(t, shapes, count, 3);
    if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
    // The player's pad stays off from here until GroboBodyIntroEnd turns it on again.
    PlayerPadOn[0] = 0;
    t->disp = GroboBodyDisplay;
    t->dispExtra = GroboBodyShadePass;
    BossShadowCreate(&w->shadow, 256);
    return t;
}

// Computes points from the description's rest origins. With all unset, points whose node is in a
// drawn model keep the values of the last draw, and only the others are replaced.
void GroboBodyNodesRest(Task* task, bool all) {
    GroboBody* w = GroboBodyOf(task);
    if (!w || !task->data1) return;
    const GroboBodyDesc* desc = w->desc;
    const s32 k = desc->kind;
    GroboNodes* n = &GroboNodePoints[k];
    KZS_MATRIX m;
    ModelMatrix(task, &m, Swayed(task));
    // A node's frame: its rest origin in the boss's space, turned a quarter about y as the draw
    // turns the model.
    KZS_MATRIX frame[GROBO_SLOT_COUNT];
    for (s32 i = 0; i < GROBO_SLOT_COUNT; i++) {
        frame[i] = m;
        kzTranslate(&frame[i], desc->rest[i].x, desc->rest[i].y, desc->rest[i].z);
        kzRotateY(&frame[i], 0x4000);
    }
    // The choice is made per slot: a drawn model that lacks one gun node still gets that gun's
    // point from the rest pose.
    const bool drawn = !all && BodyDrawn(k);
    ForEachPoint(desc, n, [&](s32 slot, const KZS_VECTOR& offset, KZS_VECTOR* point) {
        if (!drawn || !g_nodes[k][slot]) kzCalcPoint(&frame[slot], point, &offset, 0);
    });
    // The local points are in boss space, as the rest origins already are, so they are copied
    // without going through the matrix.
    if (!drawn || !g_nodes[k][GROBO_SLOT_BODY]) n->bodyLocal = desc->rest[GROBO_SLOT_BODY];
    for (s32 i = 0; i < 2; i++)
        if (!drawn || !g_nodes[k][GROBO_SLOT_SIDE_A + i]) n->sideLocal[i] = desc->rest[GROBO_SLOT_SIDE_A + i];
}

// Moves the world points by a height change made after they were captured. The boss-space copies
// stay as they are, since they don't depend on where the boss stands.
void GroboBodyNodesShift(Task* task, f32 dy) {
    GroboBody* w = GroboBodyOf(task);
    if (!w) return;
    GroboNodes* n = &GroboNodePoints[w->desc->kind];
    ForEachPoint(w->desc, n, [&](s32, const KZS_VECTOR&, KZS_VECTOR* point) { point->y += dy; });
}

// Turns the three phases in the flight data into offsets: up to 0.8 degrees about x (145 units),
// 1.5 degrees about z (273 units) and the description's bob in height. Any output may be null, and
// none is written without flight data, so callers set theirs to zero first.
void GroboBodySway(Task* task, s32* x, f32* y, s32* z) {
    const GroboFlight* f = GroboFlightOf(task);
    if (!f) return;
    if (x) *x = (s32)(kzSin((KZS_ANGLE)f->sway[0]) * 0.8f * kDegrees);
    const GroboBody* w = GroboBodyOf(task);
    if (y) *y = kzSin((KZS_ANGLE)f->sway[1]) * (w ? w->desc->bob : 0.9f);
    if (z) *z = (s32)(kzSin((KZS_ANGLE)f->sway[2]) * 1.5f * kDegrees);
}

// Refreshes the point and angles the pit was given by address at creation. Call it after the node
// points are up to date, as it reads the body point.
void GroboBodySwayRefresh(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    const GroboNodes* n = GroboBodyNodes(task);
    if (!w || !n) return;
    const TaskData1* d = task->data1;
    s32 sx = 0, sz = 0;
    GroboBodySway(task, &sx, nullptr, &sz);
    w->pitPoint = {n->body.x, n->body.y + w->desc->pitRaise, n->body.z};
    w->swayAngles[0] = d->ang[0] + sx;
    w->swayAngles[1] = d->ang[1];
    w->swayAngles[2] = d->ang[2] + sz;
}

void GroboBodySounds(Task* task, bool quiet) {
    GroboBody* w = GroboBodyOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!w || !m) return;
    if (quiet) {
        // Zero means no earlier distance is known, so the first call after a quiet spell skips the
        // pitch shift instead of reading a long silent stretch as one huge jump.
        w->lastDistance = 0.0f;
        return;
    }
    const GroboEngineCurve& c = w->desc->engine;
    TaskData1* d = task->data1;
    const KZS_VECTOR& v = m->velocity;
    const f32 speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The value falls with speed from 15 and is held at the curve's floor; the pitch below rises
    // with speed and is limited only at the top.
    const s32 vol = (s32)(15.0f - c.slope * speed);
    SeKeepOwned(4, task, &d->pos, 1, (s8)(vol < (s32)c.floor ? (s32)c.floor : vol), 5);
    const f32 pitch = c.pitchSlope * speed + c.pitchBase;
    SeSetPitch(task, 4, (s16)(s32)(pitch > c.pitchMax ? c.pitchMax : pitch));
    const TaskData1* p = PlayerData1Tbl[0];
    const f32 dist = p ? PointDistance(&p->pos, &d->pos) : 0.0f;
    const f32 h = std::sqrt(v.x * v.x + v.z * v.z);
    // Driven by horizontal speed alone. With a whine of 0, a speed of 1.5 gives 90, and from 2
    // upward it stays at 120, which also keeps it inside the s8 it is cast to.
    s32 v6 = (s32)(60.0f * h + c.whine);
    if (v6 > 120) v6 = 120;
    if ((f32)v6 > c.whineFloor) {
        SeKeepOwned(6, task, &d->pos, 1, (s8)v6, 5);
        if (w->lastDistance != 0.0f) {
            // A Doppler shift from the change in distance since the last call: closing in gives a
            // positive value, moving off a negative one. The limit of 8192 is reached at 3.2 units
            // per call.
            f32 q = (w->lastDistance - dist) * 2560.0f;
            q = q < -8192.0f ? -8192.0f : q > 8192.0f ? 8192.0f : q;
            SeSetPitch(task, 6, (s16)(s32)q);
        }
        SeAutoPan(task, 6);
    }
    // Stored even when the whine is too weak to play, so that the next audible call compares with
    // the previous frame and not with an old distance.
    w->lastDistance = dist;
}

// Puts each shape at its node's boss-space point plus the row's offset, then enlists the task for
// collision. Side nodes are numbered from 1, hence the minus one.
void GroboBodyColliRefresh(Task* task, bool swayed, f32 zAdd) {
    GroboBody* w = GroboBodyOf(task);
    const GroboNodes* n = GroboBodyNodes(task);
    TaskData1* d = task->data1;
    if (!w || !n || !d->colli) return;
    ColliInfo* ci = d->colli;
    for (s32 i = 0; i < w->desc->shapeCount && i < (s32)ci->shapeCount; i++) {
        const GroboShapeRow& r = w->desc->shapes[i];
        const KZS_VECTOR& base = r.node == GROBO_NODE_BODY ? n->bodyLocal : n->sideLocal[r.node - 1];
        ci->shapes[i].centre = Add(base, r.offset);
        ci->shapes[i].centre.z += zAdd;
    }
    if (!swayed) {
        ColliEnlist(task);
        return;
    }
    // The sway is added to the task's own angles and height only while the shapes are enlisted,
    // then the saved values go back. Left in place, it would be added again at each refresh and
    // the boss would creep away.
    s32 sx = 0, sz = 0;
    f32 sy = 0.0f;
    GroboBodySway(task, &sx, &sy, &sz);
    const s32 ax = d->ang[0], az = d->ang[2];
    const f32 y = d->pos.y;
    d->ang[0] += sx;
    d->ang[2] += sz;
    d->pos.y += sy;
    ColliEnlist(task);
    d->ang[0] = ax;
    d->ang[2] = az;
    d->pos.y = y;
}

void GroboBodyPitRestore(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    if (!w || !task->data1) return;
    // Two levels for each of up to 16 shapes, unpacked from the low four bits of the row's state:
    // a state of 0x9 gives 1 and then 2.
    u8 levels[32];
    for (s32 i = 0; i < w->desc->shapeCount && i < 16; i++) {
        levels[i * 2] = w->desc->shapes[i].state & 3;
        levels[i * 2 + 1] = (w->desc->shapes[i].state >> 2) & 3;
    }
    GroboShapesSet(task, levels);
    GroboPitRestore(w->pit);
    // Ends the hit state: the blink, its counter and the block on touching the player all test
    // this bit.
    task->data1->status &= (u16)~0x4;
}

// Thrust goes along the heading, where angle 0 points to +z. Damping touches only the horizontal
// velocity, so height control is left to the state and to the optional steering function.
void GroboBodyFlight(Task* task, f32 thrust, f32 damping, f32 gain) {
    GroboBody* w = GroboBodyOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!w || !m) return;
    TaskData1* d = task->data1;
    m->push.x += kzSin((KZS_ANGLE)d->ang[1]) * thrust;
    m->push.z += kzCos((KZS_ANGLE)d->ang[1]) * thrust;
    m->velocity.x *= damping;
    m->velocity.z *= damping;
    if (w->desc->steer) w->desc->steer(task, gain);
}

// True tells the caller to skip its states this frame; a task without its works counts as held
// too. During a mini event the motion is still stepped here, so GroboBodyFrameStep must not run in
// the same frame or the motion would advance twice. A time stop freezes the motion as well.
bool GroboBodyHeld(Task* task) {
    BossWork* b = BossWorkOf(task);
    if (!task->data1 || !b || !GroboBodyOf(task) || TimeStopMask) return true;
    if (!MiniEventActive) return false;
    MotionCtrlStep(b->motion);
    return true;
}

void GroboBodyFrameStep(Task* task) {
    BossWork* b = BossWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    GroboBody* w = GroboBodyOf(task);
    TaskData1* d = task->data1;
    if (!b || !m || !w || !d) return;
    const GroboBodyDesc* desc = w->desc;
    MotionCtrlStep(b->motion);
    // While the boss's end flag is set the body no longer moves, though its motion goes on and its
    // points are still refreshed.
    if (!desc->endFlag || !*desc->endFlag) MoveWorkApply(task);
    if (desc->zLimit > 0.0f)
        d->pos.z = d->pos.z < -desc->zLimit ? -desc->zLimit : d->pos.z > desc->zLimit ? desc->zLimit : d->pos.z;
    // The floor catches the boss only on its way down, so a climb from below isn't cut short, and
    // the fall state may sink past it. Position and speed are settled before touchDown runs, so a
    // state change there starts from the floor.
    if (d->action != desc->fallState && d->pos.y < desc->floor && m->velocity.y < 0.0f) {
        d->pos.y = desc->floor;
        m->velocity.y = 0.0f;
        if (desc->touchDown) desc->touchDown(task);
    }
    // Comes last so that the points follow the position after movement and clamping.
    GroboBodyNodesRest(task);
}

// Counts 0 to period - 1 while hit. The display blinks for counts 0 to 4, so a period of 10 gives
// five frames on and five off, and a period of 5 or less never goes off.
void GroboBodyBlinkCount(TaskData1* d, u8 period) {
    if (d->status & 0x4) d->byte3 = (u8)(d->byte3 + 1 >= period ? 0 : d->byte3 + 1);
}

void GroboBodyEnterIntro(Task* task, u8 state, s32 motion) {
    TaskData1* d = task->data1;
    BossWork* b = BossWorkOf(task);
    GroboBody* w = GroboBodyOf(task);
    if (!d || !b || !w) return;
    GroboEnter(task, state);
    d->kind = 6;
    b->health = w->desc->health;
    // The body point and pit point get the bare position for now, until the next node and sway
    // refresh replaces them.
    GroboNodePoints[w->desc->kind].body = d->pos;
    w->pitPoint = d->pos;
    // The pointers are only forgotten here, not retired, so any weapons must be gone before this
    // is called.
    for (Task*& m : w->missiles)
        m = nullptr;
    w->cursor = w->cursor3D = w->eGun = nullptr;
    MotionCtrlSet(b->motion, motion);
}

void GroboBodyTakeOffStart(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    GroboFlight* f = GroboFlightOf(task);
    if (!m || !f) return;
    m->goal.y = 40.0f;
    m->goal.z = 0.0f;
    // With all phases at zero the sway starts from no offset, so the body doesn't jump when it
    // lifts off.
    f->sway[0] = f->sway[1] = f->sway[2] = 0;
    f->burnerScale = 0.0f;
    f->spareCount = 0;
    ColliShapeEnable(task, 8);
    GroboRoarCreate(task);
    GroboMotion(task, 0);
}

void GroboBodyThrow(f32 back, f32 up, s32 angle) {
    const KZS_VECTOR v = {back, up, 0.0f};
    const KZS_ANGLE ang[3] = {0, angle, 0};
    PlayerLaunchLocal(0, &v, ang, 60);
}

// Throws the player at most once per call. Nothing happens while the boss is in its hit state or
// when the player's free flag differs from what the caller asks for.
void GroboBodyTouch(Task* task, bool playerFree) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p || (task->data1->status & 0x4) || ((p->status & PLST_FREE) != 0) != playerFree) return;
    // Other tasks may be among the hits, so the query is repeated until it yields player 1's task
    // or runs out.
    for (Task* o = ColliHitByPlayerTask(task); o; o = ColliHitByPlayerTask(task))
        if (o == PlayerTaskTbl[0]) {
            GroboBodyThrow(-1.0f, 1.0f, p->ang[1] + 0x8000);
            return;
        }
}

void GroboBodyRetireWeapons(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    if (!w) return;
    if (w->cursor) TaskRetire(w->cursor);
    w->cursor = nullptr;
    if (w->eGun) TaskRetire(w->eGun);
    w->eGun = nullptr;
    Grobo3DCursorRetire(&w->cursor3D);
}

void GroboBodyReleaseChildren(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    TaskReleaseChildren(task);
    // The children are gone after the release, so each pointer to one has to be cleared, including
    // the shared cursor pointer and the title task kept in user6. A later retire through a stale
    // pointer would act on a released task.
    Grobo3DCursorLive = nullptr;
    if (!w) return;
    w->cursor = w->cursor3D = w->pit = w->eGun = nullptr;
    for (Task*& m : w->missiles)
        m = nullptr;
    if (BossWork* b = BossWorkOf(task)) b->user6 = 0;
}

void GroboBodyUnload(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    if (!w) return;
    for (Task*& m : w->missiles) {
        // Only missiles still waiting in their launcher are retired; one in any other state
        // carries on by itself and is merely dropped from the list.
        if (m && m->data1 && m->data1->action == GROBO_MISSILE_LOADED) TaskRetire(m);
        m = nullptr;
    }
}

void GroboBodyLoad(Task* task, f32 limit) {
    // Row and point of each missile's launcher, slot by slot.
    static const u8 order[12][2] = {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {0, 1}, {0, 3},
                                    {1, 1}, {1, 3}, {0, 0}, {0, 2}, {1, 0}, {1, 2}};
    GroboBody* w = GroboBodyOf(task);
    GroboNodes* n = GroboBodyNodes(task);
    if (!w || !n) return;
    GroboSetLoaded(BossWorkOf(task), 12);
    for (s32 i = 0; i < 12; i++)
        w->missiles[i] = GroboMissileCreate(task, &n->launcher[order[i][0]][order[i][1]], task->data1->ang, limit);
}

// Fires the highest loaded slot and returns true when a group of four is done: from 12 loaded, the
// fourth launch leaves 8 and ends the group. An empty load or missing work also returns true, so a
// caller never waits for missiles that won't come. The count drops even if the slot holds no
// missile.
bool GroboBodyLaunchNext(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    BossWork* b = BossWorkOf(task);
    if (!w || !b) return true;
    const u32 n = GroboLoaded(b);
    if (n > 0 && n <= 12) {
        if (Task* m = w->missiles[n - 1]) {
            const TaskData1* d = task->data1;
            const KZS_VECTOR p = GroboPlayerPos();
            // The random part runs from +2048 to -2048 units as GroboRandom() goes from 0 to 1, a
            // spread of 11.25 degrees to either side.
            const s32 yaw = (s16)(d->ang[1] - AngleToPlayer(task, 0)) + (s32)(2048.0f - 4096.0f * GroboRandom());
            GroboMissileLaunch(m, p.x, p.y, p.z, yaw, 2.6f);
        }
        w->missiles[n - 1] = nullptr;
        GroboSetLoaded(b, n - 1);
    }
    return GroboLoaded(b) % 4 == 0;
}

// Acts only when the timer has run out. In index 2 it launches a missile every 12 frames and
// pauses 35 after a group of four; the next call then either returns to index 1 for another group
// or, with nothing loaded, starts the hatch motion and moves on to index 4. A full load of 12 thus
// takes three rounds.
void GroboBodyVolleyStep(Task* task, s32 hatchMotion, u16 hatchBit, s16 endFrames) {
    TaskData1* d = task->data1;
    if (!GroboTimerReaches(d)) return;
    if (d->index == 2) {
        if (GroboBodyLaunchNext(task)) {
            d->timer = 35;
            d->index = 3;
        } else {
            d->timer = 12;
        }
        return;
    }
    if (GroboLoaded(BossWorkOf(task)) == 0) {
        SeStartAt(11, &d->pos, nullptr, 0, 10);
        GroboMotion(task, hatchMotion);
        d->status &= (u16)~hatchBit;
        d->timer = endFrames;
        d->index = 4;
    } else {
        d->index = 1;
    }
}

void GroboBodyEnergyShotStep(Task* task, GroboBody* w, s16 endFrames) {
    TaskData1* d = task->data1;
    BossWork* b = BossWorkOf(task);
    if (d->index == 2) {
        GroboBodyEnergyFire(task);
        d->index = 3;
        return;
    }
    // The loaded count serves as the number of shots left here. It is unsigned, so the test for
    // zero keeps it from wrapping round to a huge number.
    GroboSetLoaded(b, GroboLoaded(b) ? GroboLoaded(b) - 1u : 0u);
    if (GroboLoaded(b)) {
        GroboEGunReload(w->eGun);
        d->timer = 300;
        d->index = 1;
    } else {
        d->timer = endFrames;
        d->index = 4;
    }
}

// Runs indexes 1 to 3 and then the closing phase, returning true when that phase's timer ends. The
// caller must set index 1 and a timer first: index 0, as GroboEnter leaves it, lands in the
// default branch and would finish at once.
bool GroboBodyEnergyStep(Task* task, GroboBody* w, s16 endFrames, bool level) {
    TaskData1* d = task->data1;
    switch (d->index) {
    case 1:
        GroboBodyEnergyTrack(task, w->guns[1]);
        if (level) {
            d->ang[0] = GroboTurnToward(d->ang[0], 0, 0x80);
            d->ang[2] = GroboTurnToward(d->ang[2], 0, 0x80);
        }
        if (GroboTimerReaches(d)) d->index = 2;
        return false;
    case 2:
    case 3:
        GroboBodyEnergyShotStep(task, w, endFrames);
        return false;
    default:
        GroboGunStep(w->guns[1]);
        Grobo3DCursorHide(w->cursor3D);
        return GroboTimerReaches(d);
    }
}

void GroboBodyPassCursor(Task* task, GroboBody* w, KZS_VECTOR* gun) {
    const GroboCursorDesc desc = {40.0f, 0x20, 0, 0x1400, 0x1800, 0, -0x1400, -0xC00, gun};
    w->cursor = GroboCursorCreate(&desc, task);
    if (!w->cursor) return;
    const GroboMarkerDesc fire = {2, gun, &w->cursor->data1->pos, &MoveWorkOf(task)->velocity};
    // The marker is created under the cursor, not the boss, and is given pointers to the gun
    // point, the cursor's position and the boss's velocity, which it can follow as they change.
    GroboMarkerCreate(&fire, w->cursor);
    w->cursor->data1->action = GROBO_CURSOR_TRACK;
}

// Handles the outgoing half of a pass; plus means the flight goes toward +x. With the player at x
// 50, the cursor switches to homing once the boss is beyond 50, and the leg ends beyond 200. Then
// the cursor goes, the gun rests, one pass is counted off (never below zero) and the turn state
// begins.
bool GroboBodyPassFarLeg(Task* task, GroboBody* w, bool plus, const KZS_VECTOR& p, u8 turnState) {
    const TaskData1* d = task->data1;
    if (w->cursor && (plus ? p.x < d->pos.x : p.x > d->pos.x)) w->cursor->data1->action = GROBO_CURSOR_HOME;
    if (!(plus ? d->pos.x > 200.0f : d->pos.x < -200.0f)) return false;
    if (w->cursor) TaskRetire(w->cursor);
    w->cursor = nullptr;
    GroboGunRest(w->guns[0]);
    GroboSetPasses(BossWorkOf(task), GroboPasses(BossWorkOf(task)) ? GroboPasses(BossWorkOf(task)) - 1u : 0u);
    GroboEnter(task, turnState);
    return true;
}

void GroboBodyPassCamera(const Task* task, const KZS_VECTOR& p) {
    CameraBossPointWorkRec* cam = CameraBossPointLive(0);
    if (!cam) return;
    const TaskData1* d = task->data1;
    const TaskData1* pd = PlayerData1Tbl[0];
    // Horizontal distance only, compared as squares to save the root. The camera turns to the
    // player just while he stands on the ground within 100 of the boss.
    const f32 dx = p.x - d->pos.x, dz = p.z - d->pos.z;
    const bool close = pd && (pd->status & PLST_GROUND) && dx * dx + dz * dz < 100.0f * 100.0f;
    cam->request.toPlayer = close ? 1 : 0;
}

void GroboBodyEnergyStart(Task* task, f32 maxStep, KZS_VECTOR* gunPoint) {
    GroboBody* w = GroboBodyOf(task);
    if (!w) return;
    static const KZS_VECTOR centre = {0.0f, 0.0f, 0.0f};
    const TaskData1* p = PlayerData1Tbl[0];
    w->cursor3D = Grobo3DCursorCreate(task, p ? &p->pos : &centre, maxStep);
    // The shared pointer must be cleared again when the cursor goes with its boss; the child
    // release and GroboBodyDestroy both see to that.
    Grobo3DCursorLive = w->cursor3D;
    w->eGun = GroboEGunCreate(task, gunPoint, task->data1->ang);
}

void GroboBodyEnergyTrack(Task* task, GroboGun* gun) {
    GroboBody* w = GroboBodyOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!w || !m || !w->cursor3D) return;
    // The boss aims at the cursor rather than at the player, so the cursor's own limited speed
    // sets how well he is followed. The goal has to be written before the turn, which works from
    // it.
    m->goal = w->cursor3D->data1->pos;
    MoveWorkTurnToGoal(task, 0x200);
    GroboGunTrack(&w->cursor3D->data1->pos, gun, task, 150.0f);
}

void GroboBodyEnergyFire(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    if (!w || !w->eGun || !w->cursor3D) return;
    w->cursor3D->data1->status |= GROBO_3DCUR_FIRE; // a shot on player 1 while the cursor touches him
    GroboEGunFire(w->eGun, w->cursor3D, &w->cursor3D->data1->pos);
}

void GroboBodyEnergyEnd(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    if (!w) return;
    if (w->eGun) TaskRetire(w->eGun);
    w->eGun = nullptr;
    Grobo3DCursorRetire(&w->cursor3D);
}

// Draws the body and captures its points along the way. Capture, matrix push, light, material
// colour and node flags are changed for this draw only, so an early exit must undo whatever was
// already begun.
void GroboBodyDisplay(Task* task) {
    const TaskData1* d = task->data1;
    BossWork* b = BossWorkOf(task);
    GroboBody* w = GroboBodyOf(task);
    if (!d || !b || !w) return;
    const s32 k = w->desc->kind;
    KZS_OBJECT* model = g_model[k];
    if (!BodyDrawn(k) || !kzMatrixStack.current) return;
    kzSetTextureList(&GroboTex);
    GroboNodes* n = &GroboNodePoints[k];
    s32 rows = 0;
    ForEachPoint(w->desc, n, [&](s32 slot, const KZS_VECTOR& offset, KZS_VECTOR* point) {
        if (rows < kCaptureRows) g_rows[rows++] = {g_nodes[k][slot], offset, point, nullptr};
    });
    BossNodeCaptureBegin(g_rows, rows); // the camera as it stands: before the boss's own turns
    KZS_MATRIX m;
    if (!Pose(task, &m)) {
        BossNodeCaptureEnd();
        return;
    }
    kzInvertMatrix(&m, &g_invModel); // takes the captured world points into the boss's space
    const bool hit = d->status & 0x4;
    const bool blink = hit && d->byte3 <= 4;
    RenderWordsKept kept = {};
    if (!hit) {
        StageLightSet(8);
    } else if (blink) {
        const PlayerWork* pw = PlayerWorkTbl[0];
        // The strength of the blink colour depends on player 1's base character: 0.1 for the first
        // two, 1.0 otherwise or without a player.
        const f32 c = pw && pw->baseChar <= 1 ? 0.1f : 1.0f;
        ConstMaterialColour = {0.0f, c, 0.0f, 0.0f};
        kept = RenderWordsAdd(0x820, 0x800);
        StageLightSet(4);
    }
    KZS_OBJECT* bodyNode = g_nodes[k][GROBO_SLOT_BODY];
    // The model is drawn twice: first with the body node hidden and draw control 0x2400 set, then
    // without that control, with the body shown and its children skipped. The flags sit in the
    // loaded model itself, so leaving one set would also change the shadow pass and later frames.
    if (bodyNode) bodyNode->evalFlags |= KZOBJ_HIDE;
    DrawCtrlSet(0x2400);
    MotionCtrlDrawB(b->motion, model);
    DrawCtrlClear(0x2400);
    // Capture is closed before the second draw, so that pass can't write the points again.
    BossNodeCaptureEnd();
    // The body's and sides' points in the boss's own space, for its collision shapes.
    if (bodyNode) kzCalcPoint(&g_invModel, &n->bodyLocal, &n->body, 0);
    for (s32 i = 0; i < 2; i++)
        if (g_nodes[k][GROBO_SLOT_SIDE_A + i]) kzCalcPoint(&g_invModel, &n->sideLocal[i], &n->side[i], 0);
    if (bodyNode) {
        bodyNode->evalFlags = (bodyNode->evalFlags & ~KZOBJ_HIDE) | KZOBJ_SKIP_CHILDREN;
        MotionCtrlDrawB(b->motion, model);
        bodyNode->evalFlags &= ~KZOBJ_SKIP_CHILDREN;
    }
    if (blink) {
        ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
        RenderWordsRestore(kept);
        StageLightSetForPlayer(0);
    }
    kzPopMatrix();
}

// Draws the same pose from above into the boss's shadow. Once begun, the shadow is always ended
// and lit, even when there is no model to draw.
void GroboBodyShadePass(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    BossWork* b = BossWorkOf(task);
    if (!w || !b || !task->data1) return;
    KZS_VECTOR eye, at, up;
    ShadowViewOf(task, &eye, &at, &up);
    if (!BossShadowBegin(&w->shadow, eye, at, up)) return;
    KZS_OBJECT* model = g_model[w->desc->kind];
    if (BodyDrawn(w->desc->kind) && Pose(task)) {
        MotionCtrlDrawB(b->motion, model);
        kzPopMatrix();
    }
    BossShadowEnd();
    BossShadowLight(&w->shadow, &task->data1->pos, 4, w->desc->shadowRange);
}

// The body block belongs to the boss work, so everything reached through it is released before
// BossWorkFree. The guns aren't tasks and have to be freed by hand. Clearing the model makes
// BodyDrawn false for this kind until the next creation.
void GroboBodyDestroy(Task* task) {
    GroboBody* w = GroboBodyOf(task);
    if (w) {
        BossShadowFree(&w->shadow);
        for (GroboGun*& g : w->guns) {
            GroboGunFree(g);
            g = nullptr;
        }
        g_model[w->desc->kind] = nullptr;
        SeStopOwner(task);
        // Sounds are found by their owner's address; the address one byte further serves as a
        // second owner, and its sounds are stopped too.
        SeStopOwner(reinterpret_cast<char*>(task) + 1);
    }
    // Another boss may own the live cursor, so it is cleared only if this task is its parent.
    if (Grobo3DCursorLive && Grobo3DCursorLive->parent == task) Grobo3DCursorLive = nullptr;
    VoiceStopAll();
    BossWorkFree(task);
}

void GroboBodyIntroStart(Task* task, s32 yawAdd, s32 sweep, const KZS_VECTOR* title) {
    TaskData1* d = task->data1;
    BossWork* b = BossWorkOf(task);
    GroboBody* w = GroboBodyOf(task);
    if (!d || !b || !w) return;
    const CameraBossInitRequest r = {0.6666f, d->ang[1] + yawAdd, &b->point, 100.0f, 60.0f, sweep};
    CameraPushBossInit(0, &r);
    PlayerPadOn[0] = 0;
    PlayerSetPosition(0, 0.0f, 0.0f, 0.0f);
    b->user5 = 0;
    // Gauge and music are given the address of the health value, so GroboBodyEnterIntro must have
    // filled it in before this runs.
    SlotSet(b->user5, BossGaugeCreate(nullptr, &b->health));
    SlotSet(b->user6, GroboTitleCreate(task, title, w->desc->kind));
    d->timer = 450;
    GroboAdxCreate(w->desc->kind, &b->health);
}

void GroboBodyIntroEnd(Task* task) {
    BossWork* b = BossWorkOf(task);
    if (!b) return;
    // The level is released only if the intro camera is still on top; otherwise some other camera
    // would be thrown off the stack.
    if (CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_BOSSINIT) CameraReleaseLevel(0, CameraGetLevel(0));
    // The level the intro camera gave back loses its adjust before the boss point is pushed.
    CameraSetAdjust(0, CameraGetLevel(0), CAMERA_ADJ_NONE);
    CameraBossPointRequest r = {};
    r.point = &b->point;
    r.distance = 30.0f;
    r.height = 15.0f;
    r.adjust = 10;
    r.colli = 1;
    r.targetHeight = 10.0f;
    r.aim = 0.5f;
    CameraPushBossPoint(0, &r);
    PlayerPadOn[0] = 1;
    if (Task* title = SlotAs<Task*>(b->user6)) TaskRetire(title);
    b->user6 = 0;
    BossHintShow(3, 0, task);
}

// Index 0 sets the scene and the following calls count down from 450. The repeated sound is
// requested while the timer runs from 419 to 116, which is from the 31st to the 334th call after
// the start.
void GroboBodyIntroStep(Task* task, const GroboIntroRules& rules) {
    TaskData1* d = task->data1;
    if (d->index == 0) {
        GroboBodyIntroStart(task, rules.yawAdd, rules.sweep, &rules.title);
        d->index = 1;
        return;
    }
    if (GroboTimerReaches(d)) {
        GroboBodyIntroEnd(task);
        GroboEnter(task, rules.next);
        return;
    }
    if (d->timer >= 116 && d->timer <= 419) SeRepeat19(task, 115);
}

// Counts first, then tests: a timer of 12 is reached on the 12th call, and one of 0 at once. It
// stays true on later calls, so the caller must set a new timer or change state.
bool GroboTimerReaches(TaskData1* d) {
    return --d->timer <= 0;
}

// Tests first, then counts: a timer of 12 passes on the 13th call. Unlike GroboTimerReaches it is
// true for a single call, because the timer then goes negative.
bool GroboTimerPasses(TaskData1* d) {
    return d->timer-- == 0;
}

// False only when the angle to the player lies within 0x100 (about 1.4 degrees) of -0x4000.
bool GroboStompMayWalk(Task* task) {
    const s32 off = (s16)AngleToPlayer(task, 0) + 0x4000;
    return off < -0x100 || off > 0x100;
}

void GroboStomp(Task* t, const GroboStompRules& rules) {
    TaskData1* d = t->data1;
    switch (d->index) {
    case 0:
        // Set here but not counted until index 2, so the walk lasts its full 120 frames however
        // long index 1 has to wait.
        d->timer = 120;
        d->index = 1;
        break;
    case 1:
        if (GroboStompMayWalk(t)) {
            GroboMotion(t, 7);
            d->index = 2;
        }
        break;
    case 2:
        rules.footsteps(t);
        MoveWorkTurnToPlayer(t, 0, 0x80);
        if (GroboTimerReaches(d)) d->index = 3;
        break;
    // The turning is over, but the walk motion plays out to its end before motion 6 replaces it,
    // so no step is cut off halfway.
    case 3:
        rules.footsteps(t);
        if (GroboMotionEnded(t)) {
            d->timer = 40;
            GroboMotion(t, 6);
            d->index = 4;
        }
        break;
    default:
        if (GroboTimerReaches(d)) rules.enter(t, rules.takeOff);
        break;
    }
}

// At exactly x 0 the boss counts as being on the negative side, so only a positive speed passes.
// Without move work the answer is true, which keeps a caller from waiting forever.
bool GroboTowardCentre(const Task* task) {
    const MoveWork* m = MoveWorkOf(const_cast<Task*>(task));
    if (!m) return true;
    const f32 x = task->data1->pos.x;
    return x > 0.0f ? m->velocity.x < 0.0f : m->velocity.x > 0.0f;
}

// Eases the boss to height 10 and returns true once it rests there. The height error is held to 3
// either way, so from height 20 the push is 0.06 downward, the same as from 13. Within 0.05 in
// both height and speed it snaps to 10 and drops the remaining push, or it would hover about the
// mark.
bool GroboHeightHold(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    TaskData1* d = task->data1;
    if (!m) return true;
    m->velocity.y *= 0.8f;
    f32 e = d->pos.y - 10.0f;
    e = e < -3.0f ? -3.0f : e > 3.0f ? 3.0f : e;
    m->push.y -= 0.02f * e;
    if (std::fabs(e) < 0.05f && std::fabs(m->velocity.y) < 0.05f) {
        d->pos.y = 10.0f;
        m->velocity.y = m->push.y = 0.0f;
        return true;
    }
    return false;
}

// Tilts to the target and back to level, returning true at the end. Bit 0x400 records that the far
// point was reached, so it must be clear before a nod starts. With a target of 0x700 and steps of
// 0xE0, the far point comes on the 8th call and the end on the 16th.
bool GroboNod(Task* task, s32* xTarget) {
    TaskData1* d = task->data1;
    d->ang[0] = GroboTurnToward(d->ang[0], *xTarget, 0xE0);
    if ((s16)(d->ang[0] - *xTarget) != 0) return false;
    if (!(d->status & 0x400)) {
        *xTarget = 0;
        d->status |= 0x400;
        return false;
    }
    return true;
}

KZS_VECTOR GroboPlayerPos() {
    const TaskData1* p = PlayerData1Tbl[0];
    return p ? p->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

void GroboSound(s32 id, s8 volume) {
    if (SeStart(id, nullptr, 0, volume) >= 0) SeSetVolume(nullptr, id, volume);
}

// Starts at most one sound every 35 frames and varies it: as GroboRandom() goes from 0 to 1, pitch
// runs from -1536 to 3072, volume from 60 to 120 and pan from -32 to 32. A sound that fails to
// start is left without settings.
void GroboDeathSound() {
    if (GameFrameCount % 35 != 0) return;
    if (SeStart(1, nullptr, 0, 60) < 0) return;
    SeSetPitch(nullptr, 1, (s16)(s32)(4608.0f * GroboRandom() - 1536.0f));
    SeSetVolume(nullptr, 1, (s8)(s32)(60.0f * GroboRandom() + 60.0f));
    SeSetPan(nullptr, 1, (s8)(s32)(64.0f * GroboRandom() - 32.0f));
}

void GroboMotion(Task* task, s32 entry) {
    if (BossWork* b = BossWorkOf(task)) MotionCtrlSet(b->motion, entry);
}

s32 GroboMotionNow(Task* task) {
    const BossWork* b = BossWorkOf(task);
    return b ? b->motion->entry : -1;
}

bool GroboMotionHeld(Task* task) {
    const BossWork* b = BossWorkOf(task);
    return b && MotionCtrlIsStopped(b->motion);
}

// Accepts either a motion that has reached its end or one that has stopped, while GroboMotionHeld
// accepts only the latter. Without boss work both are false, so a state waiting on them wouldn't
// move on.
bool GroboMotionEnded(Task* task) {
    const BossWork* b = BossWorkOf(task);
    return b && (MotionCtrlEndReached(b->motion) || MotionCtrlIsStopped(b->motion));
}

// Leaves the status bits alone, so flags such as 0x400 of GroboNod have to be cleared by the state
// that uses them. The zero timer means GroboTimerReaches is true on its first call unless the
// state sets one.
void GroboEnter(Task* task, u8 state) {
    TaskData1* d = task->data1;
    d->action = state;
    d->index = 0;
    d->byte3 = 0;
    d->timer = 0;
}

void GroboAddSway(Task* task, s32 a, s32 b, s32 c) {
    GroboFlight* f = GroboFlightOf(task);
    if (!f) return;
    f->sway[0] += a;
    f->sway[1] += b;
    f->sway[2] += c;
}

// Slows horizontal flight only. Below 0.005 a component is set to zero, since halving alone would
// never stop it: 0.3 comes to rest on the sixth call.
void GroboHalveVelocity(Task* task) {
    MoveWork* m = MoveWorkOf(task);
    if (!m) return;
    m->velocity.x *= 0.5f;
    m->velocity.z *= 0.5f;
    if (std::fabs(m->velocity.x) < 0.005f) m->velocity.x = 0.0f;
    if (std::fabs(m->velocity.z) < 0.005f) m->velocity.z = 0.0f;
}
