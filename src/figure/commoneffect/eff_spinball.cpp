// Hero-type spin balls, the dash afterimage and the fire sparks of the power upgrade: shrinking
// ball models round the player, a stretched copy of the stretch model with animated dash
// textures, and small flame sprites. Visual only.
#include <cmath>

#include "src/Kzutil/kzmath.h"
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

// ---- Spin balls ----
namespace {
// Ball model and one of the two ball textures of the player's character.
void BallLook(EffectWork36* w, const PlayerWork* pw, f32 size) {
    w->size = size;
    w->model = EffBallModelFor(pw, 0);
    EffTexOneSet(&w->texOne, EffTexListFor(pw), EffRandom() > 0.5f ? EFFTEX_BALL_A : EFFTEX_BALL_B);
}

KZS_VECTOR TurnedOffset(KZS_VECTOR v, const KZS_ANGLE* order, s32 n, const KZS_ANGLE* angles) {
    for (s32 i = 0; i < n; i++) {
        const f32 c = kzCos(angles[i]), s = kzSin(angles[i]);
        switch (order[i]) {
        case 0: // about X
            v = {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
            break;
        case 1: // about Y
            v = {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
            break;
        default: // about Z
            v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
            break;
        }
    }
    return v;
}

void Shrink(Task* task, f32 step) {
    EffectWork36* w = EffWork(task);
    w->size -= step;
    if (w->size <= 0.0f) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
    }
}

// Draws the ball model of the record with its one-entry list at the current matrix, scaled.
void BallDraw(EffectWork36* w) {
    kzSetTextureList(&w->texOne);
    kzScale(w->size, w->size, w->size);
    EffDrawModel(w->model);
}

void BallADisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    const TaskData1* d = EffPlayerData1(w->pl);
    KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    PlayerEffectPoint(w->pl, &at);
    if (!d || !kzPushMatrix()) return;
    EffFogOff();
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x + w->pos.x, at.y + w->pos.y, at.z + w->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, -d->ang[1]);
    kzTranslate(m, 0.0f, -1.0f, 0.0f);
    kzRotateZ(m, -0x2000);
    kzRotateY(m, 0x8000);
    kzScale(0.7f, 1.1f, 0.8f);
    BallDraw(w);
    kzPopMatrix();
    EffFogRestore();
}

void BallBDisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    KZS_ANGLE ang[3] = {0, 0, 0};
    if (!PlayerHistoryGet(w->pl, nullptr, ang, 1)) return;
    KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    PlayerEffectPoint(w->pl, &at);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x + w->pos.x, at.y + w->pos.y, at.z + w->pos.z);
    kzRotateZ(m, ang[2]);
    kzRotateX(m, ang[0]);
    kzRotateY(m, 0x8000 - ang[1]);
    BallDraw(w);
    kzPopMatrix();
}

void BallCDisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, w->pos.x, w->pos.y, w->pos.z);
    BallDraw(w);
    kzPopMatrix();
}

void BallDDisplay(Task* task) {
    EffFogOff();
    BallCDisplay(task);
    EffFogRestore();
}
} // namespace

void SpinBallShrink01(Task* task) {
    Shrink(task, 0.1f);
}
void SpinBallShrink02(Task* task) {
    Shrink(task, 0.2f);
}
void SpinBallShrink03(Task* task) {
    Shrink(task, 0.3f);
}
void SpinBallThreeFrames(Task* task) {
    EffectWork36* w = EffWork(task);
    if (++w->count >= 2) w->size -= 0.3f;
    if (w->count >= 4) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
    }
}

void SpinBallA(Task* task) {
    EffectWork36* w = EffWork(task);
    const PlayerWork* pw = EffPlayerWork(w->pl);
    if (EffPlayerData1(w->pl)) {
        const f32 r = EffRandom();
        const KZS_ANGLE order[3] = {2, 0, 1};
        KZS_ANGLE a[3];
        for (KZS_ANGLE& x : a)
            x = (KZS_ANGLE)(EffRandom() * 65536.0f);
        w->pos = TurnedOffset({0.0f, r + 0.2f, 0.0f}, order, 3, a);
    }
    BallLook(w, pw, 1.4f);
    task->disp2 = BallADisplay;
}

void SpinBallB(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    const TaskData1* d = EffPlayerData1(player);
    if (!pw || !d) return;
    Task* task = EffectTaskCreate(SpinBallShrink02);
    if (!task) return;
    EffectWork36* w = EffWork(task);
    w->pl = (s8)player;
    const f32 r = EffRandom();
    const KZS_ANGLE order[3] = {2, 0, 1};
    KZS_ANGLE a[3];
    a[0] = (KZS_ANGLE)(EffRandom() * 65536.0f);
    a[1] = (KZS_ANGLE)(EffRandom() * 65536.0f);
    a[2] = d->ang[1];
    w->pos = TurnedOffset({0.0f, 0.0f, 1.0f + 2.0f * r}, order, 3, a);
    BallLook(w, pw, 1.2f);
    task->disp2 = BallBDisplay;
}

void SpinBallC(Task* task) {
    EffectWork36* w = EffWork(task);
    PlayerBodyCentre(w->pl, &w->pos);
    BallLook(w, EffPlayerWork(w->pl), 1.2f);
    task->disp2 = BallCDisplay;
}

void SpinBallD(Task* task, s32 player) {
    EffectWork36* w = EffWork(task);
    w->pl = (s8)player;
    PlayerBodyCentre(player, &w->pos);
    BallLook(w, EffPlayerWork(player), 3.0f);
    task->disp2 = BallDDisplay;
}
