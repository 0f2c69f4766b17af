// The flower ring: a spawner child of a creature plants ten flowers in a ring around it, one every
// ten steps, while a behaviour keeps the ring alive; without the keep flag the flowers fade out and
// the spawner frees itself once they are gone.
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/datalib.h"
#include "src/Pemu/pemu.h"
#include "src/land.h"
#include "src/stagelight.h"
#include "src/task.h"

namespace {
constexpr s32 kFlowers = 10;
constexpr f32 kRadius = 5.0f;
constexpr KZS_ANGLE kStep = 6553; // a tenth of a turn, truncated

// The two flower models A and B: the data module's (a missing one is logged once and not drawn).
const char* const kFlowerNames[2] = {"object_al_flower_a", "object_al_flower_b"};
DataExportTable<2> g_flowers = {kFlowerNames, "creature flower ring"};

KZS_OBJECT* FlowerObject(s32 kind) {
    return g_flowers.Object(kind ? 1 : 0);
}

// The spawner keeps its keep flag in userWord; its record: action done, timer the step counter,
// ang[1] the angle of the next flower, pos the centre, index the flowers planted.
s32 SpawnerKeep(const Task* spawner) {
    return spawner ? static_cast<s32>(spawner->userWord) : 0;
}

void FlowerDisplay(Task* task) {
    TaskData1* d = task->data1;
    KZS_OBJECT* flower = FlowerObject(d->index);
    if (!flower || !AlTexListSet("AL_OBJECT")) return;
    StageLightSet(StageLightObjIndex);
    if (!kzPushMatrix()) {
        StageLightSetForPlayer(0);
        return;
    }
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    const f32 s = 0.5f * d->scale.x;
    kzScale(s, s, s);
    kzSetDrawMatrices();
    kzDrawObjectCallback(flower, kzChunkNodeDraw);
    kzPopMatrix();
    StageLightSetForPlayer(0);
}

// A flower: index its kind, ang[1] its yaw, scale.x its fade (0..1).
void FlowerExec(Task* task) {
    TaskData1* d = task->data1;
    if (SpawnerKeep(task->parent)) {
        d->scale.x = d->scale.x + 0.1f > 1.0f ? 1.0f : d->scale.x + 0.1f;
        return;
    }
    d->scale.x -= 0.03f;
    if (d->scale.x < 0.0f) TaskRetire(task);
}

void FlowerPlant(Task* spawner, const KZS_VECTOR& point) {
    Task* t = TaskSpawnChild(TASK_DATA1, FlowerExec, spawner);
    if (!t) return;
    t->data1->index = static_cast<u8>(PemuRand() < 0.5f ? 0 : 1);
    t->data1->ang[1] = static_cast<KZS_ANGLE>(PemuRand() * 65536.0f);
    t->data1->pos = point;
    t->data1->scale.x = 0.0f;
    t->disp = FlowerDisplay;
}

void SpawnerExec(Task* task) {
    TaskData1* d = task->data1;
    task->userWord = 0;
    if (!d->action) {
        const u16 previous = static_cast<u16>(d->timer);
        d->timer = static_cast<s16>(previous + 1);
        if (previous > 8) {
            const KZS_ANGLE a = d->ang[1];
            d->ang[1] -= kStep;
            const f32 r = kRadius * (0.9f + 0.1f * PemuRand());
            KZS_VECTOR p = {d->pos.x + kzSin(a) * r, d->pos.y + 2.0f, d->pos.z + kzCos(a) * r};
            const f32 ground = LandGetGroundHeight(p.x, p.y, p.z, nullptr);
            if (ground > LAND_NO_FLOOR) p.y = ground; // no floor under it: the ring's own height
            FlowerPlant(task, p);
            if (++d->index >= kFlowers) d->action = 1;
            d->timer = 0;
        }
    }
    PemuWork* w = task->parent ? PemuWorkOf(task->parent) : nullptr;
    if (w && w->flowerKeep) {
        w->flowerKeep = 0;
        task->userWord = 1;
    } else {
        task->exec = TaskReleaseChildren;
    }
}
} // namespace

Task* PemuFlowerRingCreate(Task* task) {
    if (!task || !task->data1) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, SpawnerExec, task);
    if (!t) return nullptr;
    t->dest = nullptr;
    t->data1->pos = task->data1->pos;
    t->data1->ang[1] = task->data1->ang[1];
    PemuWorkOf(task)->flowerKeep = 1;
    return t;
}
