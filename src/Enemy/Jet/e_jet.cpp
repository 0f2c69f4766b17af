// Enemy jet flames: creation, drift and fade, and the render-state bracket around a run.
#include "src/Enemy/Jet/e_jet.h"

#include "src/Enemy/enemy_tex.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_spark.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/set.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_texNames[1] = {{"jet1", 0, nullptr}};
u8 g_runFog = 1; // the fog as the first jet of a run found it

// The velocity rides in the three angle words.
KZS_VECTOR VelocityOf(const TaskData1* d) {
    return {SlotAs<f32>(d->ang[0]), SlotAs<f32>(d->ang[1]), SlotAs<f32>(d->ang[2])};
}

void BlendBits(u32 bits) {
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | bits;
}
} // namespace

KZS_TEXTURE_LIST JetTexList = {g_texNames, 1};
Task* JetTexHolder = nullptr;

void JetTexturesLoad() {
    EnemyPakTexLoad(&JetTexHolder, &JetTexList);
}

Task* EnemyJetCreate(Task* parent, const KZS_VECTOR* point, s32 kind, const KZS_VECTOR* velocity) {
    if (!point) return nullptr;
    JetTexturesLoad();
    Task* task = EnemyShotTask(parent, EnemyJetExec, "EnemyJetExecutor");
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->index = (u8)kind;
    d->pos = *point;
    const KZS_VECTOR v = velocity ? *velocity : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    SlotSet(d->ang[0], v.x);
    SlotSet(d->ang[1], v.y);
    SlotSet(d->ang[2], v.z);
    const f32 r = EffectRandom();
    if (kind == 1)
        d->scale = {1.0f, 0.16f, 0.18f + 0.04f * r};
    else if (kind == 2)
        d->scale = {1.0f, 0.08f, 0.14f + 0.02f * r};
    else
        d->scale = {1.0f, 0.1f, 0.27f + 0.05f * r};
    task->dest = NullRoutine;
    task->disp = EnemyJetDisp;
    return task;
}

void EnemyJetExec(Task* task) {
    if (!task->parent && SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->scale.x <= 0.05f) {
        TaskRelease(task);
        return;
    }
    if (TimeStopMask) return;
    d->scale.x = d->scale.x - d->scale.y > 0.0f ? d->scale.x - d->scale.y : 0.0f;
    const KZS_VECTOR v = VelocityOf(d);
    d->pos.x += v.x;
    d->pos.y += v.y;
    d->pos.z += v.z;
    d->timer++;
}

void EnemyJetDisp(Task* task) {
    Task* parent = task->parent;
    const bool first = !parent || parent->child == task || task->prev->exec != EnemyJetExec;
    const bool last = !parent || task->next == parent->child || task->next->exec != EnemyJetExec;
    if (first) {
        BlendBits(0x84000000u);
        kzSetTextureList(&JetTexList);
        g_runFog = KzFogEnable; // the run is drawn without fog, which comes back as it was
        KzFogEnable = 0;
        kzUpdateFog();
    }
    //! The jet particles keep position, alpha and size but draw no geometry of their own.
    if (last) {
        BlendBits(0x94000000u);
        KzFogEnable = g_runFog;
        kzUpdateFog();
    }
}
