// The laser barriers (see o_sh_lazer.h).
#include "src/stg08_rendel/o_sh_lazer.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/task.h"
#include "src/stage_draw.h"

// Sweeps a beam back and forth, draws it with its two emitters, and reacts to the players around
// it. LaserGeometry computes the emitter ends, the beam centre and the sweep from the placement
// and the global frame count; the exec calls it first and then handles touches, hum and the
// collision child from those results. The display routines read the same sweep from the task's
// user word, so picture and collision agree. This counter only hands out the alternating blink
// parity.
s32 LaserCount = 0;

namespace {
// The emitter and beam models and the laser's texture list (stage data).
enum : s32 { N_EMITTER, N_BEAM, N_LIST, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg08_lazer_emitter", "mesh_stg08_lazer_beam", "texlist_stg08_lazer"};
DataExportTable<N_COUNT> g_data = {kNames, "laser barrier"};
// Two emitter spheres and the beam, whose half length follows the emitters.
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_SPHERE, 0x00, 0x00, 0x800200, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x00, 0x00, 0x800200, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CAPSULE, 0x00, 0x00, 0x800600, {0.0f, 0.0f, 0.0f}, 1.5f, 0.0f, 0.0f, 0, {0x4000, 0, 0}}};
constexpr SeId kHumSound = 0, kSparkSound = 1;
constexpr f32 kHumReach = 200.0f, kChildReach = 50.0f;

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// Straight distance between two points, used for the beam's length and for placing the hum.
f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

void SetSweep(Task* task, f32 v) {
    std::memcpy(&task->userWord, &v, sizeof v);
}

// The laser's frame with the sweep, on the current matrix.
void PlaceBeamFrame(const TaskData1* d, f32 sweep) {
    // Yaw, then roll, then pitch, and the sweep last, so that it runs along the laser's fully
    // turned z. LaserGeometry applies the same order; a change in one must be made in the other.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, sweep);
}
} // namespace

LaserWork* LaserWorkOf(const Task* task) {
    return task && task->dest == LaserDestruct ? reinterpret_cast<LaserWork*>(task->work64) : nullptr;
}

f32 LaserSweepOffset(const Task* task) {
    f32 v;
    std::memcpy(&v, &task->userWord, sizeof v);
    return v;
}

void LaserGeometry(Task* task) {
    TaskData1* d = task->data1;
    LaserWork* w = LaserWorkOf(task);
    if (!d || !w) return;
    // Degrees to 16-bit angle units, 65536 / 360 per degree. A p3 of 2 gives 364 units, so one
    // sweep cycle takes about 180 frames.
    const s32 rate = SetParamInt(d->scale.z * 182.04445f);
    // Multiplied unsigned so that overflow wraps; the low 16 bits used below stay correct because
    // 65536 divides 2^32.
    const s32 a = (s32)((u32)rate * (u32)GameFrameCount);
    const f32 sweep = std::sin((f32)(a & 0xFFFF) * (6.28318531f / 65536.0f)) * SetParamFloat(d->scale.y);
    SetSweep(task, sweep);
    // With p1 = 4 the span is 5, the ends lie at x = 50 and -50, and the emitters are 100 apart.
    const f32 span = SetParamFloat(d->scale.x) + 1.0f;
    w->localA = {10.0f * span, 0.0f, 0.0f};
    w->localB = {-10.0f * span, 0.0f, 0.0f};
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, d->ang[2]);
    // The ends are taken before the pitch is added, which changes nothing for them: they lie on
    // the x axis it turns about. They do not include the sweep; only the centre below does.
    kzCalcPoint(&m, &w->worldA, &w->localA, 0);
    kzCalcPoint(&m, &w->worldB, &w->localB, 0);
    kzRotateX(&m, d->ang[0]);
    w->matrix = m;
    const KZS_VECTOR c = {0.0f, 0.0f, sweep};
    kzCalcPoint(&m, &w->centre, &c, 0);
}

void LaserCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || StageObjectCulled(task)) return;
    auto* w = static_cast<LaserWork*>(MEM_ALLOC(sizeof(LaserWork)));
    if (!w) return;
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    // The first laser gets 1, the second 0, and so on, which LaserBeamDisplay adds to the frame
    // count.
    d->action = (LaserCount & 1) == 0 ? 1 : 0;
    LaserCount++;
    StageObjectStart(task, LaserExec, LaserDisplay, LaserDestruct);
    task->disp3 = LaserBeamDisplay;
    // Fills the block before the first exec so that a display call finds valid positions. It has
    // to follow the start call, since LaserWorkOf checks the destructor.
    LaserGeometry(task);
}

void LaserExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !LaserWorkOf(task) || StageObjectCulled(task)) return;
    LaserWork* w = LaserWorkOf(task);
    d->timer = (s16)(d->timer + 1);
    LaserGeometry(task);

    // Touch of the beam: the countdown holds while touched, sparks fly after.
    const Task* child = task->child;
    const ColliInfo* ci = child && child->data1 ? child->data1->colli : nullptr;
    // Shape 2 is the beam; touching an emitter sphere does not count. Only the first hit in the
    // list is looked at.
    if (ci && (ci->flags & COLLI_HIT) && ci->hitCount > 0 && ci->hits[0].ownShape == 2) {
        // Flash, sound and a new spark place come only when the countdown has fully run out, so a
        // held or quickly repeated touch doesn't restart them.
        if (d->byte3 == 0) {
            const Task* other = ci->hits[0].other;
            if (other && other->data1) w->spark = other->data1->pos;
            FlashStart(w->spark.x, w->spark.y, w->spark.z, 8.0f, 2, 12.0f);
            SeStart(kSparkSound, nullptr, 0, 0);
        }
        d->byte3 = LASER_SPARK_FRAMES;
    } else {
        // After release the countdown falls from 38, throwing dust on the 33 frames from 38 down
        // to 6, then runs out silently.
        if (d->byte3 > LASER_SPARK_MIN) {
            const f32 r1 = Random01(), r2 = Random01(), r3 = Random01(), r4 = Random01();
            const KZS_VECTOR v = {(r1 - 0.5f) * 0.1f, (r2 - 0.5f) * 0.1f + 0.3f, (r3 - 0.5f) * 0.1f};
            DustSpawnE(&v, &w->spark, 10.0f, 1.2f + 0.5f * r4);
        }
        if (d->byte3 != 0) d->byte3--;
    }

    const TaskData1* p1 = PlayerData1Tbl[0];
    if (!p1) return;
    KZS_LINE line = {w->centre, {w->worldA.x - w->worldB.x, w->worldA.y - w->worldB.y, w->worldA.z - w->worldB.z}};
    KZS_VECTOR foot;
    f32 dist = kzLineDistance(&line, &foot, &p1->pos);
    // The nearer player decides both the hum and the collision child; the second one is optional.
    if (const TaskData1* p2 = PlayerData1Tbl[1]) {
        KZS_VECTOR foot2;
        const f32 d2 = kzLineDistance(&line, &foot2, &p2->pos);
        if (d2 < dist) dist = d2, foot = foot2;
    }
    if (dist < kHumReach) {
        const f32 ab = Dist(w->worldA, w->worldB);
        const f32 fa = Dist(w->worldA, foot), fb = Dist(w->worldB, foot);
        const KZS_VECTOR at = fa + fb <= ab ? foot : (fa <= fb ? w->worldA : w->worldB);
        SeKeepOwned(kHumSound, d, &at, 1, 0, 10);
    }
    if (dist < kChildReach) {
        // An existing child is reused, so it is created only on entering the reach and then
        // refitted each frame as the beam moves.
        Task* c = task->child ? task->child : ComObjColliChildCreate(task, kShapes, 3, 1);
        if (!c || !c->data1) return;
        c->data1->pos = w->centre;
        // The pitch is left out because it would only turn the beam about its own length; its
        // effect on the sweep is already in the centre.
        c->data1->ang[0] = 0;
        c->data1->ang[1] = d->ang[1];
        c->data1->ang[2] = d->ang[2];
        if (ColliInfo* cc = c->data1->colli; cc && cc->shapes && cc->shapeCount >= 3) {
            cc->shapes[0].centre = w->localA;
            cc->shapes[1].centre = w->localB;
            cc->shapes[2].b = Dist(w->worldA, w->worldB) * 0.5f;
        }
        // The shapes were just resized, so the overall radius has to be worked out again from
        // them.
        ColliCalcRadius(c);
    } else if (task->child) {
        TaskRelease(task->child);
    }
}

void LaserDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const LaserWork* w = LaserWorkOf(task);
    if (!d || !w || !g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    PlaceBeamFrame(d, LaserSweepOffset(task));
    const KZS_VECTOR* world[2] = {&w->worldA, &w->worldB};
    const KZS_VECTOR* local[2] = {&w->localA, &w->localB};
    for (s32 i = 0; i < 2; i++) {
        // Each end is tested on its own against 500 squared, so one emitter of a long barrier may
        // be drawn without the other.
        if (!CameraNearSq(world[i], 250000.0f) || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, local[i]->x, local[i]->y, local[i]->z);
        // One turn takes 65536 / 128 = 512 frames.
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(-(d->timer * 128)));
        LateDrawModel(g_data.Mesh(N_EMITTER));
        kzPopMatrix();
    }
    kzPopMatrix();
}

void LaserBeamDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !LaserWorkOf(task)) return;
    // Draws on every second frame: parity 1 on even frames, parity 0 on odd ones.
    if (((d->action + GameFrameCount) & 1) == 0) return;
    if (!g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    PlaceBeamFrame(d, LaserSweepOffset(task));
    // The length along x and the spin about x commute: the length is given with the draw.
    const f32 length = SetParamFloat(d->scale.x) + 1.0f;
    // One turn in about 73 frames. The timer's 16-bit wrap doesn't show, as 65536 x 896 is a whole
    // number of turns.
    kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(d->timer * 896));
    // Fog is switched off for the beam alone; the saved value must be put back and applied before
    // returning.
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    if (KZS_MESH_MODEL* beam = g_data.Mesh(N_BEAM)) DrawMeshModelScaled(beam, length, 1.0f, 1.0f);
    KzFogEnable = fog;
    kzUpdateFog();
    kzPopMatrix();
}

void LaserDestruct(Task* task) {
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
}
