// Dust ("PowderExecute"), waves ("WaveExecute"), gunfire flashes ("GunfireExecute") and speed
// lines ("LineExecute"): one level-3 task per particle, visual only. Dust and lines are points
// and lines of the 3D line batches, waves a coloured strip with a splash model in their first
// frame, flashes a small static model.
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/fall_step.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task_disp.h"

namespace {
const char* const kPowderFile = "..\\..\\src\\figure\\commoneffect\\eff_powder.c";

// The three gunfire flash models and the three wave splash models, from the data module.
enum : s32 { GUNFIRE_A = 0, WAVE_A = 3, MODEL_COUNT = 6 };
// The order must match the enum above: WAVE_A + 1, for example, is index 4, object_wave_b.
const char* const kModelNames[MODEL_COUNT] = {"object_gunfire_a", "object_gunfire_b", "object_gunfire_c",
                                              "object_wave_a",    "object_wave_b",    "object_wave_c"};
DataExportTable<MODEL_COUNT> g_models = {kModelNames, "player effect"};

// One look of a dust particle: its colour and how many steps PowderExec moves it. PowderSpawn goes
// through four rows in turn, so six particles take rows 0, 1, 2, 3, 0, 1. Rows 0 and 2 are equal,
// which makes that look twice as common.
struct DustRow {
    u32 colour;
    s16 life;
};
const DustRow kDustSnow[4] = {{0xFFE0E0E0, 44}, {0xFFD8D8F0, 60}, {0xFFE0E0E0, 44}, {0xFFE0D8E8, 90}};
const DustRow kDustLeaf[4] = {{0xFF046010, 14}, {0xFF008010, 30}, {0xFF046010, 14}, {0xFF003000, 60}};
const DustRow kDustEarth[4] = {{0xFFFF9060, 14}, {0xFFFF9070, 30}, {0xFFFF9060, 14}, {0xFFFFA090, 60}};

// A level-3 particle task with a zeroed record; on a failed record the task frees itself at its
// first exec and null is returned.
void* ParticleNew(TaskRoutine exec, const char* name, u32 size, s32 line, Task** out) {
    *out = nullptr;
    Task* task = TaskNewLinked(3, exec, name);
    if (!task) return nullptr;
    task->dest = NullRoutine;
    void* rec = MemCallocG(1, size, kPowderFile, line);
    if (!rec) {
        // The task already exists and cannot simply be forgotten, so TaskRelease takes over its
        // next exec. Callers set their display only after a record came back, so none of theirs
        // runs without one.
        task->exec = TaskRelease;
        return nullptr;
    }
    task->work16 = static_cast<TaskWork16*>(rec);
    *out = task;
    return rec;
}

bool PlayerGone(s32 pl) {
    return !EffPlayerData1(pl);
}

// The weights are not normalised; callers pass 0.7 and 0.3, which add up to 1, so the result lies
// between p and q.
KZS_VECTOR Mix(const KZS_VECTOR& p, f32 a, const KZS_VECTOR& q, f32 b) {
    return {p.x * a + q.x * b, p.y * a + q.y * b, p.z * a + q.z * b};
}

// Does what the three flash spawners share. The caller must still fill in scale, angles, index and
// timer, which GunfireExec and GunfireDisplay read from data1; flashes have no work16 record.
Task* GunfireNew(const KZS_VECTOR* pos) {
    Task* task = TaskNewLinked(3, GunfireExec, "GunfireExecute");
    if (!task) return nullptr;
    task->disp = GunfireDisplay;
    task->dest = NullRoutine;
    task->data1 = TaskData1New();
    if (!task->data1) {
        TaskRelease(task);
        return nullptr;
    }
    task->data1->pos = *pos;
    return task;
}

// Yaw comes from x and z, pitch from the height against the full length: (0, 1, 1) gives yaw 0 and
// an eighth of a turn of pitch. A zero vector has no length to divide by and gets pitch 0.
void GunfireAim(TaskData1* d, const KZS_VECTOR* dir) {
    const f32 len = std::sqrt(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);
    d->ang[1] = kzAngleFromRadians(std::atan2(dir->x, dir->z));
    d->ang[0] = len > 0.0f ? kzAngleFromRadians(std::asin(dir->y / len)) : 0;
}
} // namespace

// Each particle gets baseVel plus its own random kick, upward only in y. With draws between 0 and
// 1, stage 52 adds up to 0.2 sideways and 0.3 up, other stages up to 0.5 each. A failed record
// ends the burst, but particles already made carry on.
void PowderSpawn(const KZS_VECTOR* baseVel, s32 count, const KZS_VECTOR* pos, s32 player) {
    const DustRow* rows = StageNumber == 52                        ? kDustSnow
                          : (StageNumber == 3 || StageNumber == 4) ? kDustLeaf
                                                                   : kDustEarth;
    for (s32 i = 0; i < count; i++) {
        Task* task;
        PowderRecord* r = static_cast<PowderRecord*>(
            ParticleNew(PowderExec, "PowderExecute", sizeof(PowderRecord), 150, &task));
        if (!r) return;
        task->disp = PowderDisplay;
        r->pl = (s8)player;
        r->pos.x = pos->x + (0.5f - EffRandom()) * 0.5f;
        r->pos.y = pos->y + (0.5f - EffRandom()) * 0.5f;
        r->pos.z = pos->z + (0.5f - EffRandom()) * 0.5f;
        r->vel = *baseVel;
        if (StageNumber == 52) {
            r->vel.x += (0.5f - EffRandom()) * 0.4f;
            r->vel.z += (0.5f - EffRandom()) * 0.4f;
            r->vel.y += EffRandom() * 0.3f;
        } else {
            r->vel.x += 0.5f - EffRandom();
            r->vel.z += 0.5f - EffRandom();
            r->vel.y += EffRandom() * 0.5f;
        }
        r->colour = rows[i % 4].colour;
        r->life = rows[i % 4].life;
    }
}

void PowderExec(Task* task) {
    PowderRecord* r = EffRecordOf<PowderRecord>(task);
    // Life is tested before it is lowered, so a life of 14 gives 14 falling steps and the 15th
    // call ends the dust. The display is dropped at once because the task itself stays until
    // TaskRelease runs.
    if (PlayerGone(r->pl) || r->life-- <= 0) {
        task->exec = TaskRelease;
        task->disp = nullptr;
        return;
    }
    FallStep(&r->pos, &r->vel, 0.04f);
}

void PowderDisplay(Task* task) {
    PowderRecord* r = EffRecordOf<PowderRecord>(task);
    DrawLine3D(&r->pos, &r->colour, 3);
}

// Makes one strip each for nodes 2 and 3. Only the first edge, a and b, is fixed here; WaveDisplay
// takes the second, c and d, when it draws. Mode starts as the node selector and becomes 2 once
// that edge is final.
void WaveSpawn(s32 player) {
    PlayerWork* pw = EffPlayerWork(player);
    if (!pw) return;
    KZS_VECTOR effect = pw->nodePos[6];
    PlayerEffectPoint(player, &effect);
    for (u8 mode = 0; mode < 2; mode++) {
        Task* task;
        WaveRecord* r = static_cast<WaveRecord*>(ParticleNew(WaveExec, "WaveExecute", 64, 310 + mode, &task));
        if (!r) return;
        task->disp = WaveDisplay;
        r->mode = mode;
        r->pl = (s8)player;
        r->colour = 0xFF908080;
        r->a = pw->nodePos[2 + mode];
        r->b = Mix(r->a, 0.7f, effect, 0.3f);
        r->width = EffRandom() * 0.5f + 0.7f;
    }
}

void WaveExec(Task* task) {
    WaveRecord* r = EffRecordOf<WaveRecord>(task);
    if (!EffPlayerWork(r->pl) || ++r->count >= 8) {
        task->exec = TaskRelease;
        task->disp = nullptr;
        return;
    }
    // Takes 0x1F off the top byte, the alpha. Seven steps run before count reaches 8, so alpha
    // falls from 0xFF to 0x26. With a longer life, the ninth step would wrap round to nearly
    // opaque.
    r->colour -= 0x1F000000u;
    // Both edges shrink towards a and c: a length of 1 becomes 0.7, then 0.49. This waits for mode
    // 2, when c and d have been stored.
    if (r->mode == 2) {
        r->b = Mix(r->a, 0.3f, r->b, 0.7f);
        r->d = Mix(r->c, 0.3f, r->d, 0.7f);
    }
}

void WaveDisplay(Task* task) {
    WaveRecord* r = EffRecordOf<WaveRecord>(task);
    PlayerWork* pw = EffPlayerWork(r->pl);
    if (!pw) return;
    if (r->mode < 2) {
        KZS_VECTOR effect = pw->nodePos[6];
        PlayerEffectPoint(r->pl, &effect);
        r->c = pw->nodePos[2 + r->mode];
        r->d = Mix(r->c, 0.7f, effect, 0.3f);
        // On a split screen the edge stays open until the pass whose screen number reaches pl:
        // player 1 keeps its mode on screen 0 and fixes it on screen 1. After the change, 2 + mode
        // no longer gives the right node, so c and d must be stored first.
        if (!(SplitScreen == 1 && SplitDrawSingle == 0 && CameraCurScreen < r->pl)) r->mode = 2;
    }
    const KzWorldColVertex v[4] = {{r->a.x, r->a.y, r->a.z, r->colour},
                                   {r->b.x, r->b.y, r->b.z, r->colour},
                                   {r->c.x, r->c.y, r->c.z, r->colour},
                                   {r->d.x, r->d.y, r->d.z, r->colour}};
    EffBlendAdd();
    kzBeginPolygon3D(1);
    kzDrawColorStrip3D(v, 4);
    EffBlendNormal();
    if (r->count != 1 || StageNumber == 3 || StageNumber == 4) return;
    const TaskData1* d = EffPlayerData1(r->pl);
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, r->c.x, r->c.y, r->c.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, pw->spd.x >= 0.0f ? 0x8000 - d->ang[1] : -d->ang[1]);
    // Width and height add up to 2, so a narrow splash is tall: 0.7 goes with 1.3.
    kzScale(r->width, 2.0f - r->width, r->width);
    // Model A on frames 0 and 2 of every four, B on frame 1, C on frame 3.
    const s32 phase = GameFrameCount & 3;
    EffDrawModel(g_models.Object(WAVE_A + (phase == 1 ? 1 : phase == 3 ? 2 : 0)));
    kzPopMatrix();
}

void GunfireSpawn(const KZS_VECTOR* dir, const KZS_VECTOR* pos) {
    Task* task = GunfireNew(pos);
    if (!task) return;
    TaskData1* d = task->data1;
    d->scale.x = EffRandom() * 0.5f + 0.7f;
    d->scale.y = EffRandom() * 0.5f + 0.7f;
    d->scale.z = EffRandom() * 0.5f + 0.7f;
    GunfireAim(d, dir);
    const s32 r = (s32)(EffRandom() * 4.0f);
    // Gives kinds 0 to 3, leaving 4 to the burst: frame count 258 and r 3 make (2 + 3) % 4 = 1.
    d->index = (u8)(((GameFrameCount & 0xFF) + r) % 4);
    // From 0, GunfireExec passes twice and ends the flash on its third call; the spawners that
    // start at 2 have it ended on the first.
    d->timer = 0;
}

void GunfireSpawnSmall(const KZS_VECTOR* dir, const KZS_VECTOR* pos) {
    Task* task = GunfireNew(pos);
    if (!task) return;
    TaskData1* d = task->data1;
    d->scale.x = EffRandom() * 0.4f + 0.5f;
    d->scale.y = EffRandom() * 0.4f + 0.5f;
    d->scale.z = EffRandom() * 0.4f + 0.5f;
    GunfireAim(d, dir);
    const s32 r = (s32)(EffRandom() * 4.0f);
    d->index = (u8)(((GameFrameCount & 0xFF) + r) % 4);
    d->timer = 2;
}

void GunfireSpawnBurst(const KZS_VECTOR* pos) {
    Task* task = GunfireNew(pos);
    if (!task) return;
    TaskData1* d = task->data1;
    d->scale.x = EffRandom() * 0.4f + 0.5f;
    d->scale.y = EffRandom() * 0.4f + 0.5f;
    // One draw sets both depth and yaw, so they go together: 0.5 gives a z scale of 0.7 and half a
    // turn.
    const f32 last = EffRandom();
    d->scale.z = last * 0.4f + 0.5f;
    d->ang[1] = (KZS_ANGLE)(last * 65536.0f);
    d->ang[0] = (KZS_ANGLE)(EffRandom() * 32768.0f);
    d->index = 4;
    d->timer = 2;
}

void GunfireExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->timer++ > 1) {
        task->exec = TaskRelease;
        task->disp = nullptr;
    }
}

void GunfireDisplay(Task* task) {
    const TaskData1* d = task->data1;
    EffFogOff();
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
        kzScale(d->scale.x, d->scale.y, d->scale.z);
        // Model A for kinds 0 and 2, B for kinds 1 and 3, C for the burst (kind 4).
        EffDrawModel(g_models.Object(GUNFIRE_A + (d->index == 4 ? 2 : (d->index & 1) ? 1 : 0)));
        kzPopMatrix();
    }
    EffFogRestore();
}

// Scatters lines round the point one velocity step ahead of pos. Speed 4 at dash speed 1 gives a
// ratio of 4 and len 2.
void LineEffectSpawn(s32 player, s32 count, const KZS_VECTOR* pos, const KZS_VECTOR* vel) {
    const PlayerWork* pw = EffPlayerWork(player);
    if (!pw || count < 1) return;
    const f32 speed = std::sqrt(vel->x * vel->x + vel->y * vel->y + vel->z * vel->z);
    // A character without a dash speed gets lines of no length rather than a division by zero.
    const f32 ratio = pw->phys.dashSpeed > 0.0f ? speed / pw->phys.dashSpeed : 0.0f;
    const f32 len = std::sqrt(ratio > 0.0f ? ratio : 0.0f);
    for (s32 i = 0; i < count; i++) {
        Task* task;
        LineRecord* r =
            static_cast<LineRecord*>(ParticleNew(LineExec, "LineExecute", sizeof(LineRecord), 520, &task));
        if (!r) return;
        task->disp2 = LineDisplay;
        r->pl = (s8)player;
        KZS_VECTOR j;
        j.x = (0.5f - EffRandom()) * 6.0f;
        j.y = (0.5f - EffRandom()) * 6.0f;
        j.z = (0.5f - EffRandom()) * 6.0f;
        r->head = {pos->x + vel->x + j.x, pos->y + vel->y + j.y, pos->z + vel->z + j.z};
        KZS_VECTOR u;
        kzNormalizeVector(&u, &j);
        const f32 h = EffRandom() * 4.0f + 2.0f;
        // The tail lies 2 to 6 velocity steps behind the head, shifted by len along the direction
        // of the scatter. With vel (1, 0, 0), h 3 and len 0 it is 3 behind in x.
        r->tail = {r->head.x + u.x * len - vel->x * h, r->head.y + u.y * len - vel->y * h,
                   r->head.z + u.z * len - vel->z * h};
        r->colour = 0x30B0B0B0;
        r->life = 2;
    }
}

void LineExec(Task* task) {
    LineRecord* r = EffRecordOf<LineRecord>(task);
    if (PlayerGone(r->pl) || r->life-- <= 0) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
    }
}

void LineDisplay(Task* task) {
    LineRecord* r = EffRecordOf<LineRecord>(task);
    const KZS_VECTOR points[2] = {r->head, r->tail};
    DrawLine3D(points, &r->colour, 2);
}
