// The laser fence LAZER (see o_cg_lazer.h).
#include "src/stg22_Fennick/o_cg_lazer.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

// The beam and emitter models and the laser's texture list come from the data module (a missing
// one is not drawn).
enum : s32 { L_BEAM, L_EMITTER0, L_EMITTER1, L_TEX, L_COUNT };
// The names stand in the order of the L_ constants, which index this table; a new entry must go in
// at the same place in both.
const char* const kNames[L_COUNT] = {"mesh_stg22_lazer_beam", "mesh_stg22_lazer_emitter0",
                                     "mesh_stg22_lazer_emitter1", "texlist_stg22_lazer"};
DataExportTable<L_COUNT> g_exports = {kNames, "stage 22 laser"};
void DrawLate(s32 n) {
    if (KZS_MESH_MODEL* m = g_exports.As<KZS_MESH_MODEL>(n)) LateDrawModel(m);
}

// Bit 0 of the x angle is a mode flag, not a rotation, so the fence is placed by its y and z
// angles alone.
bool Solid(const TaskData1* d) {
    return (d->ang[0] & 1) != 0;
}

// Spawns one child per player present, at the fence's centre; LaserStep moves it from there. byte3
// holds the player number by which LaserStep finds whom the child follows.
void Hazards(Task* task, const LaserStyle* style) {
    const TaskData1* d = task->data1;
    for (s32 i = 0; i < 2; i++) {
        if (!PlayerData1Tbl[i]) continue;
        Task* c = TaskSpawnChild(TASK_DATA1, stg34::BlockPostExec, task);
        if (!c) continue;
        ColliAttach(c, &style->hazard, 1, 2);
        c->data1->byte3 = (u8)i;
        c->data1->pos = d->pos;
        if (c->data1->colli) c->data1->colli->flags &= (u16)~0x40;
    }
}

} // namespace

s32 LaserBeamCount(f32 param) {
    const s32 n = SetParamInt(param);
    if (n < 1) return 1;
    if (n > LASER_BEAMS_MAX) return LASER_BEAMS_MAX;
    return n;
}

LaserSize LaserSizeOf(const TaskData1* d) {
    return {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), LaserBeamCount(d->scale.z)};
}

// A pulse of centre c and half-length h moves 5 units per count of f; odd and even f run half a
// period apart. For w = 50 the period is 200: f = 0 gives c = 0, h = 38 and ends -38 and 38, while
// f = 1 gives c = -95, h = 40 and both ends clamped to -50, an empty pulse.
void LaserPulse(s32 f, f32 w, bool timeStop, f32* s, f32* e) {
    f32 c, h;
    if (timeStop) {
        // These values do not use f, so the result stays constant. For w = 50 they give 52 and
        // 128, both clamped to 50.
        c = 2.0f * w - 10.0f;
        h = w - 12.0f;
    } else {
        s32 p = SetParamInt(4.0f * w);
        // A w below 0.25 truncates to a period of 0, which cannot serve as a cycle length.
        if (p < 1) p = 1;
        // Worked out in 64 bits: a long fence (its period near 2^31) must not wrap the phase.
        const s64 phase = (f & 1) ? 5 * (s64)f : p / 2 + 5 * (s64)f;
        const s32 m = (s32)CyclePlace(phase, p);
        c = (f32)m - 2.0f * w;
        h = (f & 1) ? w - 10.0f : w - 12.0f;
    }
    auto clamp = [w](f32 v) { return v < -w ? -w : (v > w ? w : v); };
    *e = clamp(c + h);
    *s = clamp(c - h);
}

const LaserStyle LaserStyle22 = {{0, COLLI_FORM_SPHERE, 0x77, 0, 0x400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}}, 0, 0};

void LaserSetup(Task* task, const LaserStyle* style, TaskRoutine exec) {
    if (ComObjCull(task)) return;
    void* work = MEM_CALLOC(1, 64);
    if (!work) return;
    SlotSet(task->work64, work);
    task->disp = stg22::LaserDraw;
    task->exec = exec;
    task->dest = stg22::LaserFree;
    TaskData1* d = task->data1;
    // The raw parameter is tested because LaserBeamCount has already cut its result to the limit.
    if (SetParamInt(d->scale.z) > LASER_BEAMS_MAX)
        GameLogWarn("LAZER: %d beams asked for, %d drawn", SetParamInt(d->scale.z), LASER_BEAMS_MAX);
    if (Solid(d)) {
        const LaserSize z = LaserSizeOf(d);
        ColliShape s = {0, COLLI_FORM_SLOPE, 0x77, style->wallState, 0x8400, {0.0f, 0.0f, 0.0f}, 0, 0, 2.5f, 0, {0, d->ang[1], d->ang[2]}};
        // For w = 50, g = 10 and n = 3 this gives a = 50 and b = 30; b uses the same g + 10
        // spacing as LaserDraw.
        s.a = (z.w + 50.0f) * 0.5f;
        s.b = (z.g + 10.0f) * (f32)z.n * 0.5f;
        ColliAttach(task, &s, 1, 4);
        ColliCalcRadius(task);
        return;
    }
    Hazards(task, style);
}

void LaserStep(Task* task, const LaserStyle* style) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // Returning here also keeps the solid form from being enlisted while time is stopped.
    if (TimeStopMask) {
        if (task->child) TaskReleaseChildren(task);
        return;
    }
    const LaserSize z = LaserSizeOf(d);
    const s32 n = z.n;
    const f32 w = z.w, g = z.g;
    if (task->child) {
        // Limits of the hazard's travel from the centre: g = 10 and n = 3 give hy = 22.5, and w =
        // 50 gives hx = 54.
        const f32 hy = n <= 1 ? 2.5f : (g + 5.0f) * (f32)n * 0.5f;
        const f32 hx = (2.0f * w + 8.0f) * 0.5f;
        // Must use the same order of turns as LaserDraw, or the hazards would leave the drawn
        // beams. The inverse brings players into the fence's own space, where the clamping is a
        // plain box test.
        KZS_MATRIX m = ComObjIdentity, mi;
        kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(&m, d->ang[1]);
        kzRotateZ(&m, d->ang[2]);
        kzInvertMatrix(&m, &mi);
        Task* first = task->child;
        Task* c = first;
        do {
            TaskData1* cd = c->data1;
            // The check on byte3 guards the two-player lookup; a child whose player is gone keeps
            // its position.
            const TaskData1* p = cd && cd->byte3 < 2 ? PlayerData1Tbl[cd->byte3] : nullptr;
            if (p) {
                KZS_VECTOR q;
                kzCalcPoint(&mi, &q, &p->pos, 0);
                q.y = q.y < -hy ? -hy : (q.y > hy ? hy : q.y);
                q.x = q.x < -hx ? -hx : (q.x > hx ? hx : q.x);
                // Puts the point on the fence's plane. The position stays local until the second
                // loop turns it back to world space.
                q.z = 0.0f;
                cd->pos = q;
            }
            c = c->next;
        } while (c && c != first);
        c = first;
        do {
            TaskData1* cd = c->data1;
            const TaskData1* p = cd && cd->byte3 < 2 ? PlayerData1Tbl[cd->byte3] : nullptr;
            if (p) {
                const KZS_VECTOR local = cd->pos;
                kzCalcPoint(&m, &cd->pos, &local, 0);
                if (first->data1 && first->data1->colli) {
                    const ColliHit* hit = ColliHitByPlayer(first);
                    if (hit && hit->other) SeKeep(15, first, 1, style->buzzVolume, 120);
                }
            }
            c = c->next;
        } while (c && c != first);
    } else if (!Solid(d)) {
        // Restores the hazards on the first step after a time stop, and retries when no player was
        // present at set-up.
        Hazards(task, style);
    }
    if (Solid(d)) ColliEnlist(task);
}

namespace stg22 {
void LaserCreate(Task* task) {
    LaserSetup(task, &LaserStyle22, LaserExec);
}

void LaserExec(Task* task) {
    LaserStep(task, &LaserStyle22);
}

void LaserDraw(Task* task) {
    const TaskData1* d = task->data1;
    const LaserSize z = LaserSizeOf(d);
    const s32 n = z.n;
    const f32 w = z.w, g = z.g;
    if (!g_exports.SetListFor(L_TEX, {L_BEAM, L_EMITTER0, L_EMITTER1}) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    // Starts at the lowest beam so the stack is centred: n = 3 and g = 10 give heights -20, 0 and
    // 20.
    kzTranslate(kzMatrixStack.current, 0.0f, -(f32)(n - 1) * (g + 10.0f) * 0.5f, 0.0f);
    const u8 fog = KzFogEnable; // given back as found after the beam
    StageDrawFog(0);
    for (s32 k = 0; k < n; k++) {
        f32 s, e;
        // Each beam runs 20 counts ahead of the one below; the even offset keeps all beams on the
        // same odd or even branch of LaserPulse.
        LaserPulse(GameFrameCount + 20 * k, w, TimeStopMask != 0, &s, &e);
        if (kzPushMatrix()) {
            // The inner push keeps the beam's shift and stretch off the emitters.
            if (kzPushMatrix()) {
                kzTranslate(kzMatrixStack.current, (e + s) * 0.5f, 0.0f, 0.0f);
                kzScale((e - s) * 0.1f, 1.0f, 1.0f);
                DrawLate(L_BEAM);
                kzPopMatrix();
            }
            kzTranslate(kzMatrixStack.current, w, 0.0f, 0.0f);
            DrawLate(L_EMITTER0);
            // The matrix already stands at +w, so -2w reaches the other end.
            kzTranslate(kzMatrixStack.current, -2.0f * w, 0.0f, 0.0f);
            DrawLate(L_EMITTER1);
            kzPopMatrix();
        }
        kzTranslate(kzMatrixStack.current, 0.0f, g + 10.0f, 0.0f);
    }
    StageDrawFog(fog);
    kzPopMatrix();
}

void LaserFree(Task* task) {
    // An empty slot is accepted, and clearing it afterwards prevents a second free.
    if (void* w = SlotAs<void*>(task->work64)) MemFreeG(w, __FILE__, __LINE__);
    task->work64 = nullptr;
}
} // namespace stg22
