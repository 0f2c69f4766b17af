// Placed mesh draws, random-direction dust, the impact shake and dynamic land slots (see
// boss_draw.h).
#include "src/BossCommon/boss_draw.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/OBJECT/ef_spark.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/move.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_draw.h"
#include "src/task.h"
#include "src/vibration.h"

f32 BossRandom() {
    return (f32)GameRandom() / 32768.0f;
}

// The cast to 16 bits picks the shorter way round. From 65280 to 256 the plain difference is
// -65024, which wraps to +512, so the angle steps up to 65536; the next difference wraps to 256
// and the angle snaps to 256. The stored value itself is not wrapped between steps. An exact half
// turn wraps to -32768 and goes downwards.
void AngleStepToward(s32* angle, s32 target) {
    const s16 d = (s16)(target - *angle);
    if (d >= -256 && d <= 256)
        *angle = target;
    else
        *angle += d <= 0 ? -256 : 256;
}

void ImpactShake(const KZS_VECTOR* q, f32 k) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!q || !p) return;
    const f32 d = kzDistance(&p->pos, q);
    //! Within 1 of the point the full strength, not an endless one.
    CameraScreens[0].shakeState = 1;
    CameraScreens[0].shakeCount = 3;
    CameraScreens[0].shakeAmp = d > 1.0f ? k / d : k;
    // Full strength 18 up to distance 10, then falling with distance and truncated: 20 gives 9, 50
    // gives 3 and 200 gives 0.
    const s32 strength = d > 10.0f ? (s32)(18.0f / (d / 10.0f)) : 18;
    VibStart(0, 20, 1, strength);
}

namespace {
// The random turn is applied to a pushed copy of the current matrix, read back as angles and
// popped, so the caller's matrix is unchanged. If the push fails the angles stay 0 and the
// particle lands straight along Z from p.
void Spawn(const KZS_VECTOR* p, const KZS_VECTOR* v, f32 length, f32 scale, bool alt) {
    if (!p) return;
    s32 ax = 0, ay = 0, az = 0;
    if (kzPushMatrix()) {
        // Yaw is 120 plus up to 120 degrees: a random value of 0.5 gives 180, directly behind the
        // facing.
        kzRotateY(kzMatrixStack.current, kzAngleFromRadians((BossRandom() * 120.0f + 120.0f) * 0.0174532925f));
        kzRotateX(kzMatrixStack.current, kzAngleFromRadians(BossRandom() * 60.0f * 0.0174532925f));
        MatrixEulerA(kzMatrixStack.current, &ax, &ay, &az);
        kzPopMatrix();
    }
    // Starting from the unit matrix at p brings in only the angles of the current matrix, not its
    // position.
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, p->x, p->y, p->z);
    kzRotateZYX(&m, az, ay, ax);
    const KZS_VECTOR local = {0.0f, 0.0f, length};
    KZS_VECTOR at;
    kzCalcPoint(&m, &at, &local, 0);
    // The two spawners take their vectors in opposite order.
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    if (alt)
        DustSpawnA(v ? v : &zero, &at, scale);
    else
        DustSpawn(&at, v ? v : &zero, scale);
}
} // namespace

void ExplosionSphereDraw(f32 k) {
    KZS_CHUNK_MODEL* m = ExplosionSphereModel();
    // The scale is applied even when there is no model, and it stays on the current matrix, so the
    // caller pushes and pops around this call.
    kzScale(k, k, k);
    if (!m) return;
    const f32 r = m->radius;
    m->radius = r * k;
    kzDrawModel(m);
    m->radius = r;
}

namespace {
s32 NodeDraw(void* model) {
    return kzDrawModelNode(static_cast<KZS_CHUNK_MODEL*>(model));
}
} // namespace

void DrawShapeMotionScaled(KZS_OBJECT* object, const KZS_VECTOR* s, const KZS_MOTION* shape,
                           const KZS_MOTION* motion, f32 f) {
    if (!object || !s) return;
    auto* model = static_cast<KZS_CHUNK_MODEL*>(object->model);
    // The largest component keeps the culling sphere big enough under an uneven scale: (1, 3, 2)
    // multiplies the radius by 3. A root object without a model skips the radius step, but its
    // tree is still drawn.
    const f32 k = s->x > s->y ? (s->x > s->z ? s->x : s->z) : (s->y > s->z ? s->y : s->z);
    const f32 r = model ? model->radius : 0.0f;
    if (model) model->radius = r * k;
    kzScaleV(s);
    kzDrawShapeMotion(motion, shape, object, f, NodeDraw, 0);
    if (model) model->radius = r;
}

void DrawModelScaledTinted(const KZS_VECTOR* s, u32 tint, KZS_CHUNK_MODEL* model) {
    if (s) ModelDrawScaledTinted(model, s->x, s->y, s->z, tint);
}

void ParticleSpawnRandomDir(const KZS_VECTOR* p, const KZS_VECTOR* v, f32 length, f32 scale) {
    Spawn(p, v, length, scale, false);
}
void ParticleSpawnRandomDirAlt(const KZS_VECTOR* p, const KZS_VECTOR* v, f32 length, f32 scale) {
    Spawn(p, v, length, scale, true);
}

// The current matrix must already place the model, because only the scale is added to it here.
// Position and angles serve the lights, which get a world matrix of their own. The model's radius
// is changed in place, so it has to be put back before returning.
void DrawMeshModelPlaced(const KZS_VECTOR* s, const KZS_VECTOR* position, const KZS_ANGLE* angles,
                         KZS_MESH_MODEL* model, f32 lightRadius) {
    if (!s || !position || !angles || !model) return;
    f32 k = s->x > s->y ? s->x : s->y;
    if (s->z > k) k = s->z;
    const f32 kept = model->radius;
    model->radius = kept * k;
    kzScaleV(s);
    PointLightPick(position, lightRadius * k);
    KZS_MATRIX world = kzUnitMatrix;
    kzTranslate(&world, position->x, position->y, position->z);
    kzRotateZYX(&world, angles[2], angles[1], angles[0]);
    KZS_MATRIX scale = {};
    scale.m[0] = s->x;
    scale.m[5] = s->y;
    scale.m[10] = s->z;
    kzMultiplyMatrix(&world, &world, &scale);
    PointLightSwitchOnMatrix(&world);
    kzDrawMeshModel(model);
    PointLightSwitchOff();
    model->radius = kept;
}

// Keeps its node in work16, the slot where BossWorkCreate stores its record, so one task can use
// only one of the two. The old slot value is overwritten without being freed; call DynLandRelease
// before taking again.
KZS_OBJECT* DynLandTake(Task* task, const KZS_OBJECT* tmpl, u32 clearBits, const KZS_VECTOR* scale,
                        const KZS_ANGLE* angles, u32 flags) {
    if (!task || !task->data1 || !tmpl || !tmpl->model) return nullptr;
    KZS_OBJECT* node = LandSlotNew();
    if (!node) {
        static bool warned;
        if (!warned) GameLogWarn("dynamic land: no land slot left; the object stands without land collision");
        warned = true;
        return nullptr;
    }
    LandNodeCopy(node, tmpl);
    // The template had a model, but the copy can still end up without one; the slot is then given
    // back before anything is registered.
    if (!node->model) { // a model outside the data: the object stands without land collision
        LandSlotFree(node);
        return nullptr;
    }
    node->evalFlags &= ~clearBits;
    // The copied links are cut so that the node stands alone, without the template's children and
    // siblings.
    node->child = node->sibling = nullptr;
    const TaskData1* d = task->data1;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    for (s32 i = 0; i < 3; i++) node->ang[i] = angles ? angles[i] : 0;
    node->scale[0] = scale ? scale->x : 1.0f;
    node->scale[1] = scale ? scale->y : 1.0f;
    node->scale[2] = scale ? scale->z : 1.0f;
    SlotSet(task->work16, node);
    DynColliAdd(flags, node, task);
    return node;
}

KZS_OBJECT* DynLandSlot(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->work16) : nullptr;
}

// The registration goes first, while the node it refers to is still held. Clearing the slot makes
// a repeated call find no node.
void DynLandRelease(Task* task) {
    if (!task) return;
    if (KZS_OBJECT* node = DynLandSlot(task)) {
        DynColliRemove(task, node);
        LandSlotFree(node);
    }
    SlotSet(task->work16, static_cast<KZS_OBJECT*>(nullptr));
}
