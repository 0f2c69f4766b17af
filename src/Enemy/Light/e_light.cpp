// Enemy glows: creation, fading, the queue and its batch draw, and the single sprite a glow
// draws when the queue cannot take it.
#include "src/Enemy/Light/e_light.h"

#include "src/Camera/camera.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/deform.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/task.h"

namespace {
// Fades each glow in its own task and draws the glows together in one batch. EnemyLightDisp packs
// alpha and kind into a word and queues it with the point; EnemyLightBatchDraw draws the queue and
// empties it. If the queue is full or has no batch task, the glow draws itself as a sprite of the
// same width. Scale holds a glow's state: x is alpha, y the fade per frame and z the sprite size.
KZS_TEXTURE_NAME g_texNames[1] = {{"st_c20", 0, nullptr}};

// Keep half at 8 times size, or the two ways of drawing differ in width: kind 0 gives a 16 x 0.3 =
// 4.8 wide sprite and a 2 x 2.4 = 4.8 wide square.
struct GlowKind {
    f32 fade, size, half;
};
const GlowKind kKinds[5] = {{0.1f, 0.3f, 2.4f},
                            {0.05f, 0.26f, 2.08f},
                            {0.3f, 0.26f, 2.08f},
                            {0.05f, 0.12f, 0.96f},
                            {0.05f, 0.4f, 3.2f}};

const GlowKind& KindOf(u32 kind) {
    // Unknown kinds fall back to kind 0; a negative number becomes a huge unsigned one and lands
    // there too.
    return kKinds[kind < 5 ? kind : 0];
}

void BlendBits(u32 bits) {
    // Replaces the top six bits and keeps the other 26, so callers may pass only values within
    // those six.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | bits;
}

// Clearing the pointer lets the next EnemyLightQueueAdd make a new batch task, and the zero count
// drops entries that would have gone with the old one.
void BatchGone(Task* task) {
    if (EnemyLightBatchTask == task) EnemyLightBatchTask = nullptr;
    EnemyLightCount = 0;
}
} // namespace

EnemyLightEntry EnemyLightQueue[ENEMY_LIGHT_QUEUE_MAX];
s32 EnemyLightCount = 0;
Task* EnemyLightBatchTask = nullptr;
KZS_TEXTURE_LIST EnemyLightTexList = {g_texNames, 1};
Task* EnemyLightTexHolder = nullptr;

void LightTexturesLoad() {
    EnemyPakTexLoad(&EnemyLightTexHolder, &EnemyLightTexList);
}

Task* EnemyLightCreate(Task* parent, const KZS_VECTOR* point, s32 kind) {
    if (!point) return nullptr;
    LightTexturesLoad();
    Task* task = EnemyShotTask(parent, EnemyLightExec, "EnemyLightExecutor");
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->index = (u8)kind;
    d->pos = *point;
    const GlowKind& k = KindOf((u32)kind);
    d->scale = {1.0f, k.fade, k.size};
    task->dest = NullRoutine;
    task->disp = EnemyLightDisp;
    return task;
}

void EnemyLightExec(Task* task) {
    // Only a glow without a parent is tested for distance.
    if (!task->parent && SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    // During a time stop the fade holds, but the display still queues the glow at its present
    // alpha.
    if (!d || TimeStopMask) return;
    if (d->scale.x <= 0.0f) {
        TaskRetire(task);
        return;
    }
    // Stops at exactly 0, and the following call retires the task. Kind 2 runs 1, 0.7, 0.4, 0.1, 0
    // and is retired on the fifth call.
    d->scale.x = d->scale.x - d->scale.y > 0.0f ? d->scale.x - d->scale.y : 0.0f;
    d->timer++;
}

s32 EnemyLightQueueAdd(const KZS_VECTOR* point, u32 word) {
    if (!point) return 0;
    // The batch task is made on first use. If that fails, the 0 returned sends EnemyLightDisp to
    // its own sprite.
    if (!EnemyLightBatchTask) {
        Task* t = TaskNewLinked(5, NullRoutine, "EnemyLightPtclDrawExec");
        if (!t) return 0;
        t->disp = EnemyLightBatchDraw;
        t->dest = BatchGone;
        EnemyLightBatchTask = t;
        EnemyLightCount = 0;
    }
    if (EnemyLightCount >= ENEMY_LIGHT_QUEUE_MAX) return 0;
    EnemyLightQueue[EnemyLightCount++] = {word, *point};
    return 1;
}

void EnemyLightDisp(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !EnemyTexReady(&EnemyLightTexList)) return;
    const f32 alpha = d->scale.x < 0.0f ? 0.0f : d->scale.x > 1.0f ? 1.0f : d->scale.x;
    // Alpha must be clamped first, as anything above 255 would not fit the top byte. Alpha 0.5
    // with kind 2 gives 0x7F000002.
    const u32 word = ((u32)(alpha * 255.0f) << 24) | d->index;
    if (EnemyLightQueueAdd(&d->pos, word)) return;
    // The queue could not take it: drawn alone as a sprite.
    kzSetTextureList(&EnemyLightTexList);
    BlendBits(0x84000000u);
    // The sprite gets its alpha through the constant material, whereas the batch puts it in the
    // vertex colours. The material is zeroed again after the draw.
    ConstMaterialSet(alpha, 1.0f, 1.0f, 1.0f);
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    // The whole glow texture on a 16-unit square: scaled by the sprite size it is as wide as
    // the glow's batch square.
    static const KZS_SPRITE_FRAME kFrame = {16, 16, 8, 8, 0, 0, 255, 255, 0, 0};
    KZS_SPRITE sprite = {d->pos, d->scale.z, d->scale.z, 0, &EnemyLightTexList, &kFrame};
    kzDrawSprite3D(0, &sprite, 0x32);
    ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    KzFogEnable = fog;
    BlendBits(0x94000000u);
    kzUpdateFog();
}

void EnemyLightBatchDraw(Task*) {
    if (!EnemyTexReady(&EnemyLightTexList)) {
        EnemyLightCount = 0; // the frame's glows are let go undrawn
        return;
    }
    kzSetTextureList(&EnemyLightTexList);
    BlendBits(0x84000000u);
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    for (s32 i = 0; i < EnemyLightCount; i++) {
        const EnemyLightEntry& e = EnemyLightQueue[i];
        // With no matrix to be had, the remaining glows are dropped, since the count is still
        // reset below.
        if (!kzPushMatrix()) break;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, e.pos.x, e.pos.y, e.pos.z);
        // The corners lie at 1 and -1, so half is the distance from centre to edge: kind 4 comes
        // out 6.4 wide.
        const f32 h = KindOf(e.word & 0xff).half;
        kzScale(h, h, h);
        // Facing the camera of the screen being drawn (the second one's in its pass).
        if (const CameraView* v = CameraViewDrawn()) {
            kzRotateZ(m, v->ang[2]);
            kzRotateY(m, v->ang[1]);
            kzRotateX(m, v->ang[0]);
        }
        // White with the queued alpha, so the texture keeps its own colours.
        const u32 colour = (e.word & 0xff000000u) | 0x00ffffffu;
        const KzWorldTexVertex v[4] = {{-1.0f, 1.0f, 0.0f, colour, 0.0f, 0.0f},
                                       {1.0f, 1.0f, 0.0f, colour, 1.0f, 0.0f},
                                       {-1.0f, -1.0f, 0.0f, colour, 0.0f, 1.0f},
                                       {1.0f, -1.0f, 0.0f, colour, 1.0f, 1.0f}};
        kzBeginTexturedPolygon3D(1);
        kzDrawTexturedStrip3D(v, 4);
        kzPopMatrix();
    }
    // Without this reset the same glows would be drawn again next time and the queue would fill
    // up.
    EnemyLightCount = 0;
    BlendBits(0x94000000u);
    KzFogEnable = fog;
    kzUpdateFog();
}
