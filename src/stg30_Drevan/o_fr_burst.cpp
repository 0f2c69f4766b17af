// Burning debris of stage 30 (see o_fr_burst.h). The four chunk models are the data module's; their
// radii bound the view test and the glow (the kind's half size when a model is absent).
#include "src/stg30_Drevan/o_fr_burst.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set_retire.h"
#include "src/stage_fog.h"
#include "src/task.h"

namespace stg30 {
// Runs falling debris as a task. Set-up allocates the work block, attaches a collider and installs
// the exec, display, light and destroy routines, so it must succeed before any of them can act.
// The exec waits for player 1 to come near, lets a delay pass, then applies gravity and drag,
// moves the chunk, corrects it against walls and a ground plane, and counts down its life. The
// displays share the blink and view tests with it, and the count of undrawn frames kept by the
// model display lets the exec drop pieces nobody sees. BurstCount rises in set-up and falls in
// destroy.
s32 BurstCount = 0;

namespace {
// The half size gives the collider size and near distance; keep is the part of the velocity left
// after each frame. With kind 0's 0.993 and a pull of 0.12, the fall settles near 0.12 x 0.993 /
// 0.007, about 17 units a frame.
struct KindRow {
    KZS_VECTOR half;
    f32 keep;
};
const KindRow kKinds[4] = {{{80.0f, 80.0f, 35.0f}, 0.993f},
                           {{25.0f, 5.0f, 25.0f}, 0.996f},
                           {{11.0f, 3.0f, 20.0f}, 0.997f},
                           {{10.0f, 20.0f, 5.0f}, 0.998f}};
const ColliShape kBigShape = {0,      COLLI_FORM_SLOPE, 0x77,  0xE2, 0x8400,        {0.0f, 0.0f, 0.0f},
                              500.0f, 1000.0f,          30.0f, 0,    {0, 0x3000, 0}};
const ColliShape kPieceShape = {0, COLLI_FORM_SPHERE, 0, 0, 0x8000, {0.0f, 0.0f, 0.0f}, 50.0f, 0.0f, 0.0f,
                                0, {0, 0, 0}};
DataExportCache g_models[4], g_lists[4];
const char* const kModelNames[4] = {"object_stg30_burst0", "object_stg30_burst1", "object_stg30_burst2",
                                    "object_stg30_burst3"};
const char* const kListNames[4] = {"texlist_stg30_burst0", "texlist_stg30_burst1", "texlist_stg30_burst2",
                                   "texlist_stg30_burst3"};

// Gives null when the export is absent, so callers must test it. Only the root node's model is
// used.
KZS_CHUNK_MODEL* Model(s32 kind) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_models[kind], kModelNames[kind], "stage 30 debris"));
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}

// The mask keeps the result within 0 to 3, the bounds of the kind tables; a parameter of 6 gives
// kind 2.
s32 KindOf(const TaskData1* d) {
    return SetParamInt(d->scale.x) & 3;
}

// At least 0 and below 1 (at most 32767/32768), so (s32)(30.0f * Rand()) gives 0 to 29.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

using kzvec::Len;

f32 HalfLen(const BurstWork* w) {
    return Len(w->half);
}

f32 ModelRadius(const TaskData1* d, const BurstWork* w) {
    const KZS_CHUNK_MODEL* m = Model(KindOf(d));
    return m ? m->radius : HalfLen(w);
}

// The ground plane taken from player 1: under him at his ground height, tilted as his floor.
void GroundFromPlayer(BurstWork* w) {
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    // Without player 1 the previous plane stays in force.
    if (!p || !pw) return;
    w->groundPoint = {p->pos.x, pw->probe.floorHeight, p->pos.z};
    KZS_MATRIX m = ComObjIdentity;
    kzRotateZ(&m, pw->probe.floorAngleZ);
    kzRotateX(&m, pw->probe.floorAngleX);
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    KZS_VECTOR n{};
    // The last argument is 1 here for directions and 0 for points, so a translation affects only
    // points.
    kzCalcPoint(&m, &n, &up, 1);
    BurstGroundAngles(n, &w->groundAng[0], &w->groundAng[1]);
    w->groundAng[2] = 0;
}

// Builds the plane's local frame, with the origin on the ground and y along its normal. Ground
// uses its inverse to treat any slope as level floor.
void GroundFrame(const BurstWork* w, KZS_MATRIX* m) {
    *m = ComObjIdentity;
    kzTranslate(m, w->groundPoint.x, w->groundPoint.y, w->groundPoint.z);
    kzRotateY(m, w->groundAng[1]);
    kzRotateX(m, w->groundAng[0]);
}

// The four walls of the last probe push the chunk back and bounce it.
void Walls(TaskData1* d, BurstWork* w) {
    const auto usable = [](const LandRayResult& r) { return r.hit && !(r.flags & 0x1000); };
    // A wall counts only when its normal lies within about 26 degrees of the axis. Taking the
    // absolute value sends the chunk away from the wall whatever its sign was: -10 and 10 both
    // become 7.
    if (usable(w->sides.xBelow) && d->pos.x < w->sides.xBelow.height && w->sides.xBelow.normal.x > 0.9f) {
        d->pos.x = w->sides.xBelow.height;
        w->velocity.x = 0.7f * std::fabs(w->velocity.x);
    }
    if (usable(w->sides.xAbove) && d->pos.x > w->sides.xAbove.height && w->sides.xAbove.normal.x < -0.9f) {
        d->pos.x = w->sides.xAbove.height;
        w->velocity.x = -0.7f * std::fabs(w->velocity.x);
    }
    if (usable(w->sides.zBelow) && d->pos.z < w->sides.zBelow.height && w->sides.zBelow.normal.z > 0.9f) {
        d->pos.z = w->sides.zBelow.height;
        w->velocity.z = 0.7f * std::fabs(w->velocity.z);
    }
    if (usable(w->sides.zAbove) && d->pos.z > w->sides.zAbove.height && w->sides.zAbove.normal.z < -0.9f) {
        d->pos.z = w->sides.zAbove.height;
        w->velocity.z = -0.7f * std::fabs(w->velocity.z);
    }
}

// Rolling on the ground plane: below the contact height the chunk is lifted onto the plane, its
// fall stopped (now and then it hops), and it turns as a wheel of circumference 157 along its
// motion; sparks fly from the contact point for 5 frames.
void Ground(TaskData1* d, BurstWork* w, s32 kind, KZS_VECTOR* contact) {
    KZS_MATRIX g, inv;
    GroundFrame(w, &g);
    kzInvertMatrix(&g, &inv);
    KZS_VECTOR lp{}, lv{}, lh{};
    kzCalcPoint(&inv, &lp, &d->pos, 0);
    kzCalcPoint(&inv, &lv, &w->velocity, 1);
    const KZS_VECTOR flatHalf = {w->half.x, 0.0f, w->half.z};
    kzCalcPoint(&inv, &lh, &flatHalf, 1);
    // The flat half size measured along the normal shows how far the footprint reaches toward a
    // tilted plane. On level ground that part is 0 and the contact height is 10.
    const f32 h = std::fabs(lh.y) + 10.0f;
    if (!(lp.y < h)) return;
    const s32 heading = kzAngleFromRadians(std::atan2(lv.x, lv.z));
    // Distance per frame over circumference gives turns, then degrees, then angle units. A speed
    // of 1.57 is a hundredth of a turn, 3.6 degrees or about 655 units.
    const f32 roll = std::sqrt(lv.x * lv.x + lv.z * lv.z) / 157.0f * 360.0f * 182.04445f;
    KZS_MATRIX turn = ComObjIdentity;
    // Turning to the heading, rolling about x and turning back makes the roll axis horizontal and
    // square to the motion, without adding a yaw.
    kzRotateY(&turn, heading);
    kzRotateX(&turn, (KZS_ANGLE)(s32)roll);
    kzRotateY(&turn, -heading);
    MatrixEulerA(&turn, &w->spin[2], &w->spin[1], &w->spin[0]); // z, y, x: the order the spin turns in
    lp.y = h;
    // Replacing the speed along the normal, instead of adding to it, keeps gravity from building
    // up while the chunk rests. The hop has a chance of 1 in 100 per contact frame.
    lv.y = Rand() < 0.01f ? 3.0f : 0.0f;
    w->sparks = 5;
    kzCalcPoint(&g, &d->pos, &lp, 0);
    kzCalcPoint(&g, &w->velocity, &lv, 1);
    // lp.y was just set to h, so the contact lies on the plane itself. For kind 0 it is scattered
    // up to 50 to either side.
    KZS_VECTOR lc = {lp.x + (kind == 0 ? (Rand() - 0.5f) * 100.0f : 0.0f), lp.y - h, lp.z};
    kzCalcPoint(&g, contact, &lc, 0);
}

// A big chunk throws a smaller one at player 1.
void Fragment(const Task* task) {
    const TaskData1* d = task->data1;
    const BurstWork* w = BurstWorkOf(task);
    // ObjectBurst is only the starting exec: the direct call to BurstSetup below replaces it with
    // BurstExec.
    Task* t = TaskNewLinked(2, ObjectBurst, "ObjectBurst");
    if (!t) return;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return;
    }
    TaskData1* f = t->data1;
    f->pos = {d->pos.x, d->pos.y + 5.0f, d->pos.z};
    for (s32 i = 0; i < 3; i++)
        f->ang[i] = d->ang[i];
    f->scale = d->scale; // the start delay too
    // The draw of 0 to 99 modulo 3 gives kinds 1 to 3, never 0. Fragments therefore cannot throw
    // fragments of their own.
    f->scale.x = (f32)(1 + (s32)(100.0f * Rand()) % 3);
    // A nonzero timer gives each fragment a limited life; zero would mean no limit.
    f->timer = (s16)(300 + GameRandom() % 150);
    if (!BurstSetup(t)) return;
    KZS_VECTOR v = w->velocity;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        KZS_VECTOR to = {p->pos.x - d->pos.x, p->pos.y - d->pos.y, p->pos.z - d->pos.z};
        const f32 l = Len(to);
        // Adds 3 to 9 units of speed toward player 1 on top of the parent's velocity. At a
        // distance of 300 and a draw of 0.5, s is 6 / 300 = 0.02. The zero test avoids a division
        // by zero when both are at the same point.
        const f32 s = l > 0.0f ? (3.0f + 6.0f * Rand()) / l : 0.0f;
        v = {v.x + to.x * s, v.y + to.y * s, v.z + to.z * s};
    }
    v.x += (Rand() - 0.5f) * 2.0f;
    v.y += (Rand() - 0.5f) * 2.0f;
    v.z += (Rand() - 0.5f) * 2.0f;
    // Only possible after set-up, which creates the work block. The active state skips the wait
    // for player 1, but the copied start delay still runs.
    BurstWorkOf(t)->velocity = v;
    f->action = BURST_ACTIVE;
}

bool Drawn(Task* task) {
    TaskData1* d = task->data1;
    BurstWork* w = BurstWorkOf(task);
    if (!d || !w || BurstHidden(task)) return false;
    if (KindOf(d) == 0) return true;
    // The margin of 30 keeps a piece from vanishing at the edge of the view; 800 is the depth
    // limit.
    return ViewDepthInRange(&d->pos, ModelRadius(d, w) + 30.0f, 800.0f) != 0;
}

// Shifting by minus the model's centre comes last, so the chunk turns about its own centre and
// that centre sits at d->pos.
void Place(const TaskData1* d, const BurstWork* w) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &w->orient);
    if (const KZS_CHUNK_MODEL* m = Model(KindOf(d)))
        kzTranslate(kzMatrixStack.current, -m->center[0], -m->center[1], -m->center[2]);
}
} // namespace

BurstWork* BurstWorkOf(const Task* task) {
    return task ? reinterpret_cast<BurstWork*>(task->work64) : nullptr;
}

// Yaw is the compass direction in which the normal leans and pitch its angle from straight up. The
// normal (1, 0, 0) gives 90 degrees for both: pitch tips up onto z, then yaw carries it to x.
// Below a lean of 0.01 the direction means little, so yaw is 0.
void BurstGroundAngles(const KZS_VECTOR& n, s32* pitch, s32* yaw) {
    const f32 hl = std::sqrt(n.x * n.x + n.z * n.z);
    if (yaw) *yaw = hl < 0.01f ? 0 : (u16)kzAngleFromRadians(std::atan2(n.x, n.z));
    if (pitch) *pitch = (u16)kzAngleFromRadians(std::atan2(hl, n.y));
}

// A successful set-up replaces task->exec, so this no longer runs for the task; after a failed
// allocation the exec is unchanged.
void ObjectBurst(Task* task) {
    if (!task || !task->data1) return;
    BurstSetup(task);
}

s32 BurstSetup(Task* task) {
    if (!task || !task->data1) return 0;
    // The zeroed block matters: the delay, spin, near timer, spark count and probe hits all start
    // from 0 without being set.
    auto* w = static_cast<BurstWork*>(MEM_CALLOC(1, sizeof(BurstWork)));
    if (!w) return 0;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->disp = BurstDisplay;
    task->dispExtra = BurstLightDisplay;
    task->exec = BurstExec;
    task->dest = BurstDestroy;
    RenderTexCreate(0, nullptr, &w->glow, 32);
    BurstCount++;
    TaskData1* d = task->data1;
    const s32 k = KindOf(d);
    // A failed attach is tolerated, which is why the exec tests d->colli. The size becomes the
    // half diagonal, about 118.4 for kind 0, and the radius is computed after that change.
    if (ColliAttach(task, k == 0 ? &kBigShape : &kPieceShape, 1, 4)) {
        if (d->colli && d->colli->shapes) d->colli->shapes[0].a = Len(kKinds[k].half);
        ColliCalcRadius(task);
    }
    // The placed angles only seed this matrix. From here on the orientation lives in it and d->ang
    // is not updated.
    w->orient = ComObjIdentity;
    kzRotateZ(&w->orient, d->ang[2]);
    kzRotateY(&w->orient, d->ang[1]);
    kzRotateX(&w->orient, d->ang[0]);
    // Must precede the probe, so that a plane exists even if the probe finds no floor.
    GroundFromPlayer(w);
    w->half = kKinds[k].half;
    BurstGroundProbe(task);
    w->speedFactor = kKinds[k].keep;
    return 1;
}

// The floor below player 1 serves as the ground until the chunk's own probe finds one; while the
// probe finds none, a player 1 on solid floor (bit 0 of his floor flags) keeps giving it.
void BurstGroundProbe(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BurstWork* w = BurstWorkOf(task);
    // Once a floor is found the probe is not repeated, so the plane and the wall limits stay as
    // that probe left them.
    if (!d || !w || w->sides.yBelow.hit) return;
    const TaskData1* p = PlayerData1Tbl[0];
    if (KindOf(d) == 0) {
        if (!p) return;
        // Kind 0 probes from 10 above player 1, the smaller kinds from 30 above their own next
        // position.
        w->sides.pos = {p->pos.x, p->pos.y + 10.0f, p->pos.z};
    } else {
        w->sides.pos = {d->pos.x + w->velocity.x, d->pos.y + 30.0f, d->pos.z + w->velocity.z};
    }
    LandGetNearestSides(&w->sides);
    if (!w->sides.yBelow.hit) {
        if (const PlayerWork* pw = PlayerWorkTbl[0]; pw && (pw->probe.floorFlags & 1)) GroundFromPlayer(w);
        return;
    }
    w->groundPoint = {d->pos.x, w->sides.yBelow.height, d->pos.z};
    BurstGroundAngles(w->sides.yBelow.normal, &w->groundAng[0], &w->groundAng[1]);
    w->groundAng[2] = 0;
}

bool BurstHidden(const Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return true;
    // Read as unsigned, so a timer above 32767 still counts as time left. Zero means no limit and
    // never blinks. Bit 1 of the frame count hides the chunk for two frames out of every four.
    const s32 left = (u16)d->timer;
    return left >= 1 && left <= BURST_BLINK_FRAMES && (GameFrameCount & 2) != 0;
}

void BurstExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BurstWork* w = BurstWorkOf(task);
    // A time stop freezes the whole object, its timer and delay included.
    if (!d || !w || TimeStopMask) return;
    // The end of the course clears all debris, a placed burst for good: released as one out of
    // range, its entry would place it again at once while player 1 stays there.
    if (PlayerData1Tbl[0] && PlayerData1Tbl[0]->pos.z < 7500.0f) {
        SetObjectRetireOrRelease(task);
        return;
    }
    if (d->action == BURST_WAITING) {
        if (!PlayerInSphere(&d->pos, SetParamFloat(d->scale.y) + 10.0f)) return;
        d->action = BURST_ACTIVE;
    }
    if (d->action != BURST_ACTIVE) return;
    // Probing goes on during the delay, so a ground may already be known when the chunk first
    // moves. A delay of 30 returns on 30 frames and moves on the next.
    BurstGroundProbe(task);
    if (w->delay < SetParamInt(d->scale.z)) {
        w->delay++;
        return;
    }
    const s32 k = KindOf(d);
    // For kind 0 the reach is about 268 and the slowdown is renewed to 50 to 79 frames while
    // player 1 stays inside; smaller kinds get 0 to 9.
    if (PlayerInSphere(&d->pos, HalfLen(w) + 150.0f))
        w->nearTimer = k == 0 ? 50 + (s32)(30.0f * Rand()) : (s32)(10.0f * Rand());
    w->velocity.y -= 0.12f;
    w->velocity.x *= w->speedFactor;
    w->velocity.y *= w->speedFactor;
    w->velocity.z *= w->speedFactor;
    const s32 left = (u16)d->timer;
    if (left >= 1 && left <= BURST_BLINK_FRAMES) {
        w->velocity.x *= 0.98f;
        w->velocity.y *= 0.98f;
        w->velocity.z *= 0.98f;
    }
    if (k == 0 && d->colli) {
        ColliHitCursorReset();
        // The hit counts only while the chunk is not moving toward +z. The rebound makes z
        // positive, so the same contact does not flash again on the next frame.
        if (ColliHitByPlayerTask(task) && w->velocity.z <= 0.0f) {
            if (const TaskData1* p = PlayerData1Tbl[0])
                FlashStart(p->pos.x, p->pos.y, p->pos.z, 8.0f, 0, -8.0f);
            w->velocity.z = 0.2f * std::fabs(w->velocity.z);
            w->nearTimer = 120;
        }
    }
    if (w->nearTimer > 0) {
        // Only z is braked, so the chunk still falls and drifts sideways normally. Fifty such
        // frames leave about half a percent of the z speed.
        w->velocity.z *= 0.9f;
        w->nearTimer--;
    }
    kzRotateZ(&w->orient, w->spin[0]);
    kzRotateY(&w->orient, w->spin[1]);
    kzRotateX(&w->orient, w->spin[2]);
    for (s32& s : w->spin)
        s = (s16)(s32)((f32)s * 0.99f);
    d->pos.x += w->velocity.x;
    d->pos.y += w->velocity.y;
    d->pos.z += w->velocity.z;
    // Both corrections follow the move, so the position that is drawn and tested for hits has
    // already been pushed out of walls and ground.
    Walls(d, w);
    // Stands in as the spark origin on frames when Ground finds the chunk above the plane and
    // leaves the point alone.
    KZS_VECTOR contact = d->pos;
    Ground(d, w, k, &contact);
    if (w->sparks > 0) {
        if (Rand() < 0.5f && PlayerInSphere(&d->pos, 200.0f)) SparkSpawn(&contact, &w->velocity, 3.0f + 3.0f * Rand());
        w->sparks--;
    }
    // Debris without a time limit ends here and never reaches the undrawn test below.
    if (left == 0) {
        ColliEnlist(task);
        if (k == 0 && Rand() < 0.03f) Fragment(task);
        return;
    }
    d->timer = (s16)(left - 1);
    if (left - 1 == 0 || w->undrawn >= BURST_UNDRAWN_MAX) {
        // The release happens when the task next runs; on this last frame the collider is not
        // entered.
        task->exec = TaskRelease;
        return;
    }
    ColliEnlist(task);
}

// Small pieces are drawn only near the view (kind 0 always); debris is drawn without fog.
void BurstDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BurstWork* w = BurstWorkOf(task);
    if (!d || !w) return;
    if (!Drawn(task)) {
        // Blink frames are not counted, so only a piece outside the view range adds up toward its
        // release.
        if (!BurstHidden(task) && KindOf(d) != 0) w->undrawn++;
        return;
    }
    w->undrawn = 0;
    KZS_CHUNK_MODEL* model = Model(KindOf(d));
    // The push comes last in the chain, so a failed test leaves nothing to pop.
    if (!model || !DataTextureListSetOnce(&g_lists[KindOf(d)], kListNames[KindOf(d)], "stage 30 debris") ||
        !kzPushMatrix())
        return;
    Place(d, w);
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    StageDrawFog(0);
    kzDrawModel(model);
    StageDrawFog(fog);
    kzPopMatrix();
}

void BurstLightDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BurstWork* w = BurstWorkOf(task);
    if (!d || !w || !w->glow.texture || !Drawn(task)) return;
    const f32 r = ModelRadius(d, w);
    // The scale grows with the radius but never drops below 1: a radius of 118 gives about 5.9,
    // one of 15 gives 1.
    RenderTexBegin(&w->glow, r / 20.0f > 1.0f ? r / 20.0f : 1.0f, 0.65f, 0.0f, &d->pos);
    if (kzPushMatrix()) {
        Place(d, w);
        // Draws the chunk as an opaque black shape into the glow texture, using the same placement
        // as the visible model.
        ModelDrawSolid(0xFF000000u, Model(KindOf(d)));
        kzPopMatrix();
    }
    RenderTexEnd();
    // Added after the render texture is closed, since the light refers to that texture and its
    // matrix.
    PointLightAdd(&d->pos, 2, r + 10.0f, &w->glow.slot, (u32)(uintptr_t)&w->glow, &w->glow.texMatrix);
}

void BurstDestroy(Task* task) {
    BurstWork* w = BurstWorkOf(task);
    // A task whose set-up never succeeded has no work, so the count stays balanced.
    if (!w) return;
    // The glow is part of the work block and must be released before the block is freed. Clearing
    // the pointer afterwards makes a second call do nothing.
    RenderTexRelease(&w->glow);
    MEM_FREE(w);
    task->work64 = nullptr;
    BurstCount--;
}
} // namespace stg30
