// Hero-type spin balls, the dash afterimage and the fire sparks of the power upgrade: shrinking
// ball models round the player, a stretched copy of the stretch model with animated dash
// textures, and small flame sprites. Visual only.
#include <cmath>

#include "src/Kzutil/kzsprite.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/player.h"

namespace {
// The fire spark's view of the effect record: a velocity in place of the model and texture.
struct FireSparkRecord {
    u8 mode;
    s8 pl;
    s16 count;
    KZS_VECTOR pos;
    KZS_VECTOR vel;
    f32 size;
    u32 spare;
};
static_assert(sizeof(FireSparkRecord) == sizeof(EffectWork36));
static_assert(offsetof(FireSparkRecord, size) == offsetof(EffectWork36, size));

FireSparkRecord* Spark(Task* task) {
    return reinterpret_cast<FireSparkRecord*>(task->work16);
}
} // namespace

void FireSparkSpawn(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    if (!pw) return;
    Task* task = EffectSparkTaskCreate();
    if (!task) return;
    FireSparkRecord* r = Spark(task);
    r->pl = (s8)player;
    r->count = (s16)(EffRandom() * 4.0f);
    r->mode = 0;
    r->pos.x = pw->nodePos[6].x + (1.5f - 3.0f * EffRandom());
    r->pos.y = pw->nodePos[6].y + (1.5f - 3.0f * EffRandom());
    r->pos.z = pw->nodePos[6].z + (1.5f - 3.0f * EffRandom());
    r->size = 0.12f + 0.08f * EffRandom();
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (PlayerWork64Tbl[player]) kzNormalizeVector(&v, &PlayerMove(PlayerWork64Tbl[player])->velocity);
    r->vel.x = v.x * -0.3f + (0.1f - 0.05f * EffRandom());
    r->vel.y = v.y * -0.3f + (0.1f - 0.05f * EffRandom());
    r->vel.z = v.z * -0.3f + (0.1f - 0.05f * EffRandom());
    task->dest = NullRoutine;
    task->disp2 = FireSparkDisplay;
}

void FireSparkExec(Task* task) {
    FireSparkRecord* r = Spark(task);
    if (++r->count >= 14) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
        return;
    }
    r->size *= 1.015f;
    r->pos.x += r->vel.x;
    r->pos.y += r->vel.y;
    r->pos.z += r->vel.z;
    r->vel.x *= 0.95f;
    r->vel.y *= 0.95f;
    r->vel.z *= 0.95f;
}

void FireSparkDisplay(Task* task) {
    FireSparkRecord* r = Spark(task);
    const PlayerWork* pw = EffPlayerWork(r->pl);
    if (!pw) return;
    KZS_SPRITE_FRAME frame = {32, 32, 16, 16, 0, 0, 255, 255, (s16)(EFFTEX_FIRE01 + 1 + r->count / 2), 0};
    KZS_SPRITE sprite = {r->pos, r->size, r->size, 0, EffTexListFor(pw), &frame};
    EffBlendNormal();
    kzDrawSprite3D(0, &sprite, 0x30);
}
