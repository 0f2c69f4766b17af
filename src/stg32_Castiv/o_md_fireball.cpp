// Stage 32's fireballs (see o_md_fireball.h).
#include "src/stg32_Castiv/o_md_fireball.h"

#include <cmath>
#include <cstring>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/datalib.h"
#include "src/stage_object_start.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/task.h"
#include "src/vibration.h"

namespace stg32 {
namespace {
// The fireball, its two debris models and their texture list are the data module's; the sphere
// takes 0.7 of the fireball's bounding radius.
DataExportCache g_model, g_list, g_debrisSmall, g_debrisLarge;

// A null result passes through to the callers: SphereRadius then gives 0 and FireBallDisplay draws
// nothing.
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 32 fireball"));
}
KZS_MESH_MODEL* Ball() {
    return Mesh(&g_model, "mesh_stg32_fireball");
}
constexpr const char* kListName = "texlist_stg32_fireball";
KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_list, kListName, "stage 32 fireball"));
}
// The ball's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_list, kListName, "stage 32 fireball");
}
// FireBallStart sizes the collision sphere with this and Pieces spreads the debris by it. Without
// the model it is 0, so the pieces start at the centre.
f32 SphereRadius() {
    const KZS_MESH_MODEL* ball = Ball();
    return 0.7f * (ball ? ball->radius : 0.0f);
}

// The low 15 bits over 32768 give 0 up to 32767/32768, so the result never reaches 1.
f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

using kzvec::Len;

// The key is the address of FireBallExec, the same for all fireballs, so sound 0 is owned by the
// routine and not by a single task. The bytes are copied because a function pointer has no
// portable static cast to void*; the assert holds the sizes equal.
void SoundKeyOwner(void** key) {
    const TaskRoutine r = FireBallExec;
    static_assert(sizeof(r) == sizeof(*key));
    std::memcpy(key, &r, sizeof r);
}

// The pieces are chunk models (the flags ask for no mesh pieces).
void* PieceModel(DataExportCache* cache, const char* name) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 32 fireball"));
    return tree ? tree->model : nullptr;
}

// One random f per piece sets both distance and speed: f = 0 starts at half the radius with speed
// 1, f = 0.5 at 0.75 of it with speed 2. Both vectors lie on Y and turn by the same matrix, so a
// piece flies straight away from the centre.
void Pieces(const TaskData1* d, f32 radius) {
    void* small = PieceModel(&g_debrisSmall, "object_stg32_fireball_debris_s");
    void* large = PieceModel(&g_debrisLarge, "object_stg32_fireball_debris_l");
    for (s32 i = 0; i < FIREBALL_PIECES; i++) {
        const f32 f = Rand();
        KZS_MATRIX m = ComObjIdentity;
        // 182.04445 is 65536 / 360, turning degrees into angle units. The float goes through s32
        // first because it can approach 131072, two full turns.
        kzRotateZ(&m, (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f));
        kzRotateX(&m, (KZS_ANGLE)(s32)(Rand() * 720.0f * 182.04445f));
        const KZS_VECTOR off0 = {0.0f, (f + 1.0f) * 0.5f * radius, 0.0f};
        const KZS_VECTOR vel0 = {0.0f, 1.0f + 2.0f * f, 0.0f};
        KZS_VECTOR off{}, vel{};
        kzCalcPoint(&m, &off, &off0, 1);
        kzCalcPoint(&m, &vel, &vel0, 1);
        const KZS_VECTOR at = {d->pos.x + off.x, d->pos.y + off.y + 0.5f, d->pos.z + off.z};
        const KZS_ANGLE ang[3] = {0, 0, 0};
        // The first five pieces are small, the other ten large.
        CrashPieceAdd(&at, ang, i < 5 ? small : large, List(), -100000.0f, nullptr, &vel, 0x2000);
    }
    SeStartAt(3, &d->pos, nullptr, 0, 0);
}

bool Solo() {
    return PlayerData1Tbl[0] && !PlayerData1Tbl[1];
}
} // namespace

// Null for a null task, and also until FireBallStart has stored the work block, so FireBallExec
// must test it.
FireBallWork* FireBallWorkOf(const Task* task) {
    return task ? reinterpret_cast<FireBallWork*>(task->work64) : nullptr;
}

// For p = (600, 0, 800) the distance from the vertical is 1000, so the sky point is (780, 1000,
// 1040). The way down is about 1044 long, k is about 0.981, and the target comes out near (603.5,
// 19.2, 804.6). Either output pointer may be null.
void FireBallAim(const KZS_VECTOR& p, f32 rx, f32 rz, KZS_VECTOR* sky, KZS_VECTOR* target) {
    KZS_VECTOR s{};
    const f32 d = std::sqrt(p.x * p.x + p.z * p.z);
    // Close to the vertical the side of p has no usable direction and the division could be by
    // zero, so the random pair places the point within 1300 of the origin on each axis.
    if (d > 1.0f) {
        s.x = p.x * (f32)FIREBALL_SKY_RADIUS / d;
        s.z = p.z * (f32)FIREBALL_SKY_RADIUS / d;
    } else {
        s.x = (rx - 0.5f) * 2600.0f;
        s.z = (rz - 0.5f) * 2600.0f;
    }
    s.y = p.y + (f32)FIREBALL_SKY_HEIGHT;
    const KZS_VECTOR ps = {p.x - s.x, p.y - s.y, p.z - s.z};
    const f32 l = Len(ps); // at least 1000: the sky point is 1000 above
    const f32 k = (l - 20.0f) / l;
    if (sky) *sky = s;
    if (target) *target = {s.x + ps.x * k, s.y + ps.y * k, s.z + ps.z * k};
}

Task* FireBallLaunch(const KZS_VECTOR& p, bool instant) {
    KZS_VECTOR s{}, t{};
    // The random sky point (x, then z) is drawn only for an impact point on the origin's vertical.
    f32 rx = 0.0f, rz = 0.0f;
    // This is the exact negation of the test in FireBallAim and must change with it; otherwise the
    // zeros would be used as the random pair and the sky point would always be the corner (-1300,
    // -1300).
    if (!(std::sqrt(p.x * p.x + p.z * p.z) > 1.0f)) {
        rx = Rand();
        rz = Rand();
    }
    FireBallAim(p, rx, rz, &s, &t);
    Task* task = TaskSpawn(TASK_DATA1, 2, FireBallStart, "ObjectFireBall");
    if (!task) return nullptr;
    task->data1->pos = s;
    // The scale field holds the target and index the instant flag; FireBallExec reads both back.
    task->data1->scale = t;
    task->data1->index = instant ? 1 : 0;
    return task;
}

void FireBallNearPlayer() {
    // The chance is tested last, so no random number is drawn when a second player is in or the
    // limit is reached.
    if (!Solo() || FireBallCount >= FIREBALL_MAX || !(Rand() < 0.1f)) return;
    const KZS_VECTOR& pp = PlayerData1Tbl[0]->pos;
    LandAxesQuery q;
    std::memset(&q, 0, sizeof q);
    // The probe lies within 250 of the player in x and z, and from 40 below to 60 above him in y.
    q.pos = {pp.x + (Rand() - 0.5f) * 500.0f, pp.y + (Rand() - 0.5f) * 100.0f + 10.0f,
             pp.z + (Rand() - 0.5f) * 500.0f};
    LandGetNearestSides(&q);
    // The pairs must stay in x, y, z order, since the index below 2, below 4 or above also tells
    // which coordinate the hit replaces.
    const LandRayResult* sides[6] = {&q.xBelow, &q.xAbove, &q.yBelow, &q.yAbove, &q.zBelow, &q.zAbove};
    // The product is cut to 0..54 and then reduced to 0..5. Of those 55 values side 0 gets ten and
    // the others nine each.
    const s32 m = (s32)(55.0f * Rand()) % 6;
    const LandRayResult* r = sides[m];
    if (!r->hit || r->normal.y < 0.0f) return;
    // The other two coordinates stay the probe's. With m = 3, the side above in y, only p.y
    // becomes the hit's height.
    KZS_VECTOR p = q.pos;
    (m < 2 ? p.x : m < 4 ? p.y : p.z) = r->height;
    // A surface with flag 0x20 gets the staged landing, one without it the instant one.
    FireBallLaunch(p, !(r->flags & 0x20));
}

void FireBallOnLandModel(LandTable* land) {
    if (!Solo() || !land || !land->entries || !(Rand() < 0.003f)) return;
    // A negative drawCount counts as no leading effect entries.
    const s32 fx = land->drawCount > 0 ? land->drawCount : 0;
    // The entries and the model's points inside their image, not their stored counts.
    const s32 rest = LandEntryCount(land) - fx;
    if (rest <= 0) return; // effect entries only: nothing to aim at
    // The clock is counted as unsigned: a clock past the top of the integers takes an entry of the
    // table, never one before it.
    const LandEntry& e = land->entries[fx + (s32)((u32)GameFrameCount % (u32)rest)];
    // The order matters: the object must pass the readable test before its model pointer is read.
    if (!(e.flags & 1u) || !e.object || !LandEntryObjectReadable(e) || !e.object->model) return;
    const auto* model = static_cast<const LandColliModel*>(e.object->model);
    if (model->pointCount <= 0 || !model->points) return;
    const s32 n = (s32)ConvertCountWithin(model->points, (u32)model->pointCount, sizeof(KZS_VECTOR),
                                          "stage 32 fireball: land model points", model);
    if (n <= 0) return;
    // With n = 10 the product runs up to 30 and the remainder gives 0..9. The remainder keeps k
    // inside the points even if rounding lifts the product to 3n.
    const s32 k = (s32)(3.0f * (f32)n * Rand()) % n;
    // The vertex is in the object's own space, so the object's position and angles carry it into
    // the world before it can serve as an impact point.
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, e.object->pos[0], e.object->pos[1], e.object->pos[2]);
    kzRotateZ(&m, e.object->ang[2]);
    kzRotateY(&m, e.object->ang[1]);
    kzRotateX(&m, e.object->ang[0]);
    KZS_VECTOR p{};
    kzCalcPoint(&m, &p, &model->points[k], 0);
    FireBallLaunch(p, !(e.flags & 0x20));
}

void FireBallStart(Task* task) {
    if (!task || !task->data1) return;
    // The zeroed block matters: a ball that lands before its first flight step has a zero step and
    // zero bounce.
    auto* w = static_cast<FireBallWork*>(MEM_CALLOC(1, sizeof(FireBallWork)));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    // Counted only once the work block is stored, because FireBallDestroy counts down only when it
    // finds that block.
    FireBallCount++;
    StageObjectStart(task, FireBallExec, FireBallDisplay, FireBallDestroy);
    const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, SphereRadius(), 0, 0, 0, {0, 0, 0}};
    if (ColliAttach(task, &sphere, 1, 4)) ColliCalcRadius(task);
}

void FireBallExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    FireBallWork* w = FireBallWorkOf(task);
    if (!d || !w) return;
    if (PlayerInSphere(&d->pos, 300.0f)) {
        void* key = nullptr;
        SoundKeyOwner(&key);
        SeKeepOwned(0, key, &d->pos, 1, 0, 120);
    }
    // What is left of the way to the target; the sparks below also take it as their direction.
    const KZS_VECTOR dv = {d->scale.x - d->pos.x, d->scale.y - d->pos.y, d->scale.z - d->pos.z};
    const f32 dl = Len(dv);
    const bool instant = d->index == 1;
    // The timer is 0 in flight and counts landed frames afterwards.
    const s32 landed = (u16)d->timer;
    f32 sparkChance;
    // Flight ends within 5 units of the target or on a collision. The landed branch makes the
    // timer nonzero, so the ball never returns to flight.
    if (dl >= (f32)FIREBALL_SPEED && landed == 0 && !ColliWasHit(task)) {
        const f32 k = (f32)FIREBALL_SPEED / dl;
        // Scales the way to exactly 5 units: with (0, -50, 0) left, k is 0.1 and the step (0, -5,
        // 0). The step is kept because the landed branch takes its direction from it.
        w->step = {dv.x * k, dv.y * k, dv.z * k};
        d->pos.x += w->step.x;
        d->pos.y += w->step.y;
        d->pos.z += w->step.z;
        w->spinX = 1.2f;
        w->spinY = 1.5f;
        SeKeepOwned(1, task, &d->pos, 1, 0, 15);
        sparkChance = 0.5f;
    } else {
        const f32 sl = Len(w->step);
        const KZS_VECTOR dir =
            sl > 0.0f ? KZS_VECTOR{w->step.x / sl, w->step.y / sl, w->step.z / sl} : KZS_VECTOR{};
        // The position is rebuilt from the target every landed frame, set back along the flight by
        // the bounce; a zero step leaves it on the target.
        d->pos = {d->scale.x - dir.x * w->bounce, d->scale.y - dir.y * w->bounce,
                  d->scale.z - dir.z * w->bounce};
        w->bounce += w->bounceSpeed;
        // Back at the target, the speed turns outward at half its size: -2 becomes 1 before the
        // decay below.
        if (w->bounce < 0.0f) {
            w->bounce = 0.0f;
            w->bounceSpeed = 0.5f * std::fabs(w->bounceSpeed);
        }
        // From the starting speed 3 the bounce becomes 3 and the speed 2.4, next the bounce 5.4
        // and the speed 1.824.
        w->bounceSpeed = (w->bounceSpeed - 0.5f) * 0.96f;
        if (landed == 0 || instant) {
            for (s32 i = 0; i < 2; i++) {
                const TaskData1* pd = PlayerData1Tbl[i];
                if (!pd) continue;
                const f32 dx = pd->pos.x - d->pos.x, dy = pd->pos.y - d->pos.y, dz = pd->pos.z - d->pos.z;
                if (dx * dx + dy * dy + dz * dz < 150.0f * 150.0f) VibStart(i, 15, 0, 5);
            }
            SeStartAt(2, &d->pos, nullptr, 0, 0);
            ShakeRadStart(&d->pos, 100.0f, 3.0f);
            // Set after the decay above, so the bounce starts at the full 3 on the next frame.
            w->bounceSpeed = 3.0f;
        }
        if ((landed == FIREBALL_EXPLODE_FRAME || instant) && PlayerInSphere(&d->pos, 460.0f))
            CreateExplosion(&d->pos, 3);
        if (landed == FIREBALL_BREAK_FRAME || instant) Pieces(d, SphereRadius());
        w->spinX *= 0.99f;
        w->spinY *= 0.99f;
        // Staged, the timer goes up by one to 60. Instant, it jumps to 60, so the test below fails
        // and the task retires in this same call.
        d->timer = (s16)(instant ? FIREBALL_LANDED_END : landed + 1);
        sparkChance = 0.1f;
    }
    if ((u16)d->timer < FIREBALL_LANDED_END) {
        ColliEnlist(task);
        d->ang[0] = (KZS_ANGLE)(d->ang[0] + (s32)(w->spinX * 182.04445f));
        d->ang[1] = (KZS_ANGLE)(d->ang[1] + (s32)(w->spinY * 182.04445f));
        if (Rand() < sparkChance)
            if (Particle* p = SparkSpawnC(&d->pos, &dv, 20.0f + 30.0f * Rand(), 0.0f))
                p->colour = 0xFF3020FFu;
        return;
    }
    SetObjectRetireOrRelease(task);
}

void FireBallDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* ball = Ball();
    // The push comes last, so none of these exits leaves a matrix on the stack.
    if (!ball || !ListSet() || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    // Landed, toward red where the model has colours to tint; in flight, or without such colours,
    // plainly.
    const s32 landed = (u16)d->timer;
    // The share of red grows evenly: landed frame 30 gives the colour halfway.
    const u32 tint = ArgbLerp(0xFFFFFFFFu, 0xFFFF1010u, (f32)landed / (f32)FIREBALL_LANDED_END);
    if (!landed || !MeshModelDrawTinted(tint, ball)) kzDrawMeshModel(ball);
    kzPopMatrix();
}

// Clearing the pointer keeps a second call from freeing the block or lowering the count again.
void FireBallDestroy(Task* task) {
    if (task->work64) {
        MEM_FREE(task->work64);
        task->work64 = nullptr;
        FireBallCount--;
    }
}
} // namespace stg32
