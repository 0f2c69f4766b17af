// The fish schools (see o_ts_fish.h).
#include "src/stg18_Teskara/o_ts_fish.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// Simulates a school in the box's own frame and draws the part of it that the camera's distance
// allows. FishCreate starts the task only once the fish array is in work64, while the count,
// active number and largest extent stay in work16. FishExec picks the nearer camera, sets the
// active number and then moves, steers and turns that many fish from the front of the array;
// FishDisplay draws the same ones. Fish past the active number stand still until the camera
// returns.
constexpr const char* kFile = "o_ts_fish";
// The three fish and their texture lists from the data module.
DataExportCache g_models[3], g_tex[3];
const char* const kModels[3] = {"object_stg18_fish0", "object_stg18_fish1", "object_stg18_fish2"};
const char* const kTex[3] = {"texlist_stg18_fish0", "texlist_stg18_fish1", "texlist_stg18_fish2"};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

struct School {
    s32 n;
    s32 active;
    f32 m;
};

School* SchoolOf(Task* task) {
    return task->work16 ? reinterpret_cast<School*>(task->work16->word) : nullptr;
}

// The range is handed over squared and lies just past m + 400, where FishActiveCount has already
// fallen to 0, so no fish vanishes abruptly. For m = 50 it is 450 x 450 + 10.
bool Cull(Task* task, f32 m) {
    return SetObjectCullFar(task, (m + 400.0f) * (m + 400.0f) + 10.0f) != 0;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// 10430.38 is 65536 / (2 pi), so a quarter turn gives 16384; the s16 cast wraps a half turn to
// -32768.
s16 Atan(f32 y, f32 x) {
    return (s16)kzFloatToInt(std::atan2(y, x) * 10430.38f);
}

KZS_VECTOR World(const TaskData1* d, const KZS_VECTOR& p) {
    const f32 s = kzSin(d->ang[1]), c = kzCos(d->ang[1]);
    return {d->pos.x + p.x * c + p.z * s, d->pos.y + p.y, d->pos.z - p.x * s + p.z * c};
}

} // namespace

s16 stg18::FishLookAngle(const TaskData1* box, s32 screen, const KZS_VECTOR& p) {
    const CameraView* v = (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
    if (!box || !v) return 0;
    const KZS_VECTOR w = World(box, p);
    return (s16)(Atan(v->pos.x - w.x, v->pos.z - w.z) - (s16)box->ang[1]);
}

Fish* stg18::FishOf(const Task* task) {
    return task ? SlotAs<Fish*>(task->work64) : nullptr;
}

// The fall-off joins the full count without a step: with n = 40 and m = 50, distance 155 gives 40,
// 302.5 gives 40 x 147.5 / 295 = 20, and 450 gives 0.
s32 stg18::FishActiveCount(s32 n, f32 m, f32 d) {
    if (d <= m + 105.0f) return n;
    const s32 a = SetParamInt((f32)n * (m + 400.0f - d) / 295.0f);
    return a < 0 ? 0 : (a > n ? n : a);
}

void stg18::FishCreate(Task* task) {
    TaskData1* d = task->data1;
    const s32 n = d->ang[2] & 0xFF;
    if (n == 0) return;
    School* s = SchoolOf(task);
    if (!s) return;
    // A side that is not a number (NaN, infinite) is a box closed on that axis, so that every fish
    // keeps a place it can be drawn and turned at.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    const f32 ex = d->scale.x, ey = d->scale.y, ez = d->scale.z;
    f32 m = ex > ey ? ex : ey;
    if (ez > m) m = ez;
    s->n = n;
    s->m = m;
    s->active = 0;
    if (Cull(task, m)) return;
    auto* fish = static_cast<Fish*>(MemCallocG((u32)n, sizeof(Fish), kFile, 234));
    if (!fish) return;
    for (s32 i = 0; i < n; i++) {
        Fish& f = fish[i];
        f.pos = {ex * (2.0f * Rand() - 1.0f), ey * (2.0f * Rand() - 1.0f), ez * (2.0f * Rand() - 1.0f)};
        const s32 r1 = GameRandom(), r2 = GameRandom();
        // A first draw of 2 is drawn again, which makes the third kind rare: about 1 fish in 9,
        // against 4 in 9 for each of the others.
        f.flags = (u16)((r1 % 3 == 2 ? r2 % 3 : r1 % 3) + 1);
        // Calloc left the velocities at zero, so this wait staggers the moments at which resting
        // fish first set off.
        f.timer = (s16)(s32)(200.0f * Rand());
    }
    SlotSet(task->work64, fish);
    StageObjectStart(task, FishExec, FishDisplay, FishFree);
    d->timer = 0;
}

void stg18::FishExec(Task* task) {
    TaskData1* d = task->data1;
    School* s = SchoolOf(task);
    Fish* fish = FishOf(task);
    if (!s || !fish || Cull(task, s->m)) return;
    s32 screen = 0;
    f32 dist = 1e9f;
    if (CameraViewPtr[0]) dist = Dist(d->pos, CameraViewPtr[0]->pos);
    if (TwoPlayerMode && CameraViewPtr[1]) {
        const f32 d1 = Dist(d->pos, CameraViewPtr[1]->pos);
        if (d1 < dist) dist = d1, screen = 1;
    }
    s->active = FishActiveCount(s->n, s->m, dist);
    const KZS_VECTOR* cam = CameraViewPtr[screen] ? &CameraViewPtr[screen]->pos : nullptr;
    const TaskData1* pl = PlayerData1Tbl[screen];
    const f32 ext[3] = {d->scale.x, d->scale.y, d->scale.z};
    const u16 frame = (u16)d->timer;
    for (s32 i = 0; i < s->active; i++) {
        Fish& f = fish[i];
        // The counter is offset by the fish's index, so the tests on h % 8 and h % 4 spread the
        // costly decisions over the school instead of running them for all fish in one frame.
        u32 h = (u32)(s->active - i + frame - 1) & 0xFF;
        if (f.timer >= 2)
            f.timer--;
        else if (f.timer == 1)
            f.timer = 0;
        f32* p = &f.pos.x;
        f32* v = &f.vel.x;
        for (s32 k = 0; k < 3; k++) {
            // Each axis is tested by itself: a step that would reach the wall is not taken and
            // only turns that speed round, so a fish stays inside. On a closed axis (extent 0) it
            // never moves.
            if (std::fabs(p[k] + v[k]) < ext[k])
                p[k] += v[k];
            else
                v[k] = -v[k];
        }
        f.vel.x *= 0.98f;
        f.vel.z *= 0.98f;
        f.vel.y = (f.vel.y + 0.00001f) * 0.85f;
        const KZS_VECTOR world = World(d, f.pos);
        // A far fish decides by the frame counter divided by 8, so its turns come once per 64
        // frames as a short run: a count of 65 gives h = 8 and passes, while 64 skips the rest of
        // the loop.
        if (f.flags & 4) {
            if (cam && Dist(world, *cam) < 100.0f)
                f.flags &= ~4;
            else if (h % 8 != 0)
                h = ((u32)(frame + s->active - i - 1) >> 3) & 0xFF;
            else
                continue;
        }
        if (h % 8 == 0 && f.timer == 0) {
            KZS_VECTOR away = f.pos;
            if (pl) away = {f.pos.x - (pl->pos.x - d->pos.x), f.pos.y - (pl->pos.y - d->pos.y), f.pos.z - (pl->pos.z - d->pos.z)};
            const f32 len = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
            const f32 speed2 = f.vel.x * f.vel.x + f.vel.y * f.vel.y + f.vel.z * f.vel.z;
            // The test for a length above 0 guards the divisions below when fish and player share
            // a point.
            if (pl && len < 30.0f && len > 0.0f) {
                f.vel = {away.x / len * 0.7f, away.y / len * 0.7f, away.z / len * 0.7f};
                f.timer = (s16)(s32)(100.0f * Rand());
            } else if (speed2 <= 0.0001f) {
                f.vel.x += (2.0f * Rand() - 1.0f) * 0.7f;
                f.vel.y += (2.0f * Rand() - 1.0f) * 0.7f;
                f.vel.z += (2.0f * Rand() - 1.0f) * 0.7f;
                f.timer = (s16)(s32)(200.0f * Rand());
            } else if (cam && Dist(world, *cam) > 100.0f) {
                f.flags |= 4;
            }
            if (Rand() * 15.0f < 1.0f) {
                f.vel.x += (2.0f * Rand() - 1.0f) * 0.02f;
                f.vel.y += (Rand() - 0.5f) * 0.02f;
                f.vel.z += (2.0f * Rand() - 1.0f) * 0.02f;
            }
        }
        if (std::fabs(f.vel.z) > 0.0f && h % 4 == 0) {
            f.targetPitch = (s16)-Atan(f.vel.y, std::fabs(f.vel.z));
            f.targetHeading = Atan(f.vel.x, f.vel.z);
        }
        // The s16 cast of the difference turns the short way round: from 0x7F00 to -0x7F00 it is
        // 512, not -65024, and 12% of it moves the fish 61 units. Differences below 9 truncate to
        // no movement.
        f.pitch = (s16)(f.pitch + (s32)((f32)(s16)(f.targetPitch - f.pitch) * 0.12f));
        f.heading = (s16)(f.heading + (s32)((f32)(s16)(f.targetHeading - f.heading) * 0.12f));
        if (h % 4 == 0)
            f.look = (s16)(f.look + (s32)((f32)(s16)(FishLookAngle(d, screen, f.pos) - f.look) * 0.8f));
    }
    d->timer = (s16)(d->timer + 1);
}

void stg18::FishDisplay(Task* task) {
    const TaskData1* d = task->data1;
    School* s = SchoolOf(task);
    Fish* fish = FishOf(task);
    if (!s || !fish || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    for (s32 i = 0; i < s->active; i++) {
        const Fish& f = fish[i];
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, f.pos.x, f.pos.y, f.pos.z);
        const s16 t = (s16)(f.look - f.heading);
        // Turns the drawn fish a fifth of the way towards showing its side to the camera. With the
        // camera dead ahead (t = 0) tt wraps to 0x4000 and adds 3276; at t = 0x2000 it is -0x2000
        // and takes off 1638.
        s16 tt = (s16)(t - 0x4000);
        if (t <= 0) tt = (s16)(tt - 0x8000);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)((f.heading + (s32)(0.2f * (f32)tt)) & 0xFFFF));
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(f.pitch & 0xFFFF));
        const s32 k = ((f.flags & 3) + 2) % 3;
        if (DataTextureListSetOnce(&g_tex[k], kTex[k], "fish"))
            DrawModelUniform(static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_models[k], kModels[k], "fish")), 7.5f);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void stg18::FishFree(Task* task) {
    if (Fish* f = FishOf(task)) {
        MemFreeG(f, kFile, 248);
        SlotSet(task->work64, static_cast<Fish*>(nullptr));
    }
}
