// Obstacle karts of the story course.
#include "src/Cart/ModeMain/cartJama.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Runs the obstacle karts from spawn to removal. KartJamaSpawnAll has the course path resampled
// into two shared buffers and creates tasks that each start at a different point of one of them.
// Every step jamaExecuter moves its kart along the points and turns it with KartJamaOrient, until
// a player kart touches it and it tumbles, fades and is released. The tasks keep pointers into the
// buffers, so the course path must be built before spawning. Setting KartJamaKill makes each
// obstacle release itself on its next step.
s32 KartJamaKill = 0;
const s32 KartJamaPathSizes[KART_JAMA_TABLES] = {12234, 10199, 13209, 12900, 9201, 8757, 10764, 10700};

namespace {
const ColliShape kJamaShape = {0, 0, 0, 0, 0x400, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

// The two trajectories of the race (even and odd obstacles): recorded drives along lanes 1 and 2
// of the course path, one lap spread over the table's points.
KZS_VECTOR g_table[2][KART_JAMA_POINTS_MAX];
s32 g_tableOf[2] = {-1, -1}; // which of the eight tables each buffer holds

// All three inputs must already be 0 or 1, which KartJamaPath sees to. Kind 1 in mission 4 with
// odd parity gives 4 + 2 + 1 = 7, the last entry.
s32 TableIndex(s32 kind, s32 mission4, s32 odd) {
    return (mission4 ? 4 : 0) + kind * 2 + odd;
}

// A path point with no valid course part gets the plain height 6, the same offset that is added to
// a part's base height.
f32 PathY(s32 p) {
    const s32 part = KartPathPart[p];
    return part >= 0 && part < KartCourseLength ? KartParts[part].pos.y + 6.0f : 6.0f;
}

// Works in two passes: the first measures the closed lane, the second places size points at equal
// distances along it. An obstacle that advances one index a step therefore keeps a constant speed
// however unevenly the path points lie. A lane 24468 long with 12234 points gives a spacing of 2.
void TableRecord(KZS_VECTOR* out, s32 size, s32 lane) {
    const s32 c = KartPathCount;
    f32 total = 0.0f;
    for (s32 p = 0; p < c; ++p) {
        const f32* a = KartPath[p].lane[lane];
        const f32* b = KartPath[(p + 1) % c].lane[lane];
        total += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
    }
    const f32 step = total / (f32)size;
    s32 p = 0;
    f32 segStart = 0.0f;
    for (s32 i = 0; i < size; ++i) {
        const f32 at = step * (f32)i;
        const f32* a = KartPath[p].lane[lane];
        const f32* b = KartPath[(p + 1) % c].lane[lane];
        f32 len = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
        // The distance wanted only grows, so p never has to go back, and one step may pass several
        // short segments. The p < c - 1 limit keeps rounding at the end of the lap from running
        // past the last segment.
        while (segStart + len < at && p < c - 1) {
            segStart += len;
            ++p;
            a = KartPath[p].lane[lane];
            b = KartPath[(p + 1) % c].lane[lane];
            len = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
        }
        // Two path points at the same place would divide by zero, so they use the segment's start.
        // With segStart 100, len 50 and a distance of 120, t is 0.4. Only x and z are blended; the
        // height is that of point p.
        const f32 t = len > 0.0f ? (at - segStart) / len : 0.0f;
        out[i] = {a[0] + (b[0] - a[0]) * t, PathY(p), a[1] + (b[1] - a[1]) * t};
    }
}
} // namespace

const KZS_VECTOR* KartJamaPath(s32 kind, s32 mission4, s32 odd, s32* size) {
    if (size) *size = 0;
    if ((kind != 0 && kind != 1) || KartPathCount <= 0) return nullptr;
    odd = odd ? 1 : 0;
    const s32 t = TableIndex(kind, mission4 ? 1 : 0, odd);
    // A table is recorded again only when its buffer holds another one. Each parity has a single
    // buffer, so asking for another kind or mission overwrites the points that earlier callers
    // still point to.
    if (g_tableOf[odd] != t) {
        TableRecord(g_table[odd], KartJamaPathSizes[t], odd ? 2 : 1);
        g_tableOf[odd] = t;
    }
    if (size) *size = KartJamaPathSizes[t];
    return g_table[odd];
}

void KartJamaSpawnAll() {
    // Must be cleared before the tasks exist, or the new obstacles would release themselves on
    // their first step.
    KartJamaKill = 0;
    g_tableOf[0] = g_tableOf[1] = -1; // the course may have changed
    const s32 mission4 = Mission == 4;
    const s32 n = mission4 ? 60 : 30;
    for (s32 i = 0; i < n; ++i) {
        KartJamaArgs a{};
        a.path = KartJamaPath(KartCourseKind, mission4, i & 1, &a.size);
        if (!a.path) {
            GameLogWarn("cart: no course path for the obstacle karts");
            return;
        }
        // Spreads the starts over the first part of the lap. A table of 12234 points gives a
        // spacing of 203, so obstacle 2 starts at 10 + 2 * 203 = 416.
        a.start = 10 + i * (mission4 ? a.size / 150 : a.size / 60);
        a.variant = i % 6;
        KartJamaCreate(a);
    }
}

// The step routine's address identifies an obstacle, so a task of another type gives null before
// its words are read as a record pointer.
KartJamaWork* KartJamaWorkOf(const Task* task) {
    if (!task || task->exec != jamaExecuter || !task->work16) return nullptr;
    return SlotAs<KartJamaWork*>(task->work16->word[0]);
}

Task* KartJamaCreate(const KartJamaArgs& args) {
    // These limits let jamaExecuter read index + 1 and wrap back to point 10 without leaving the
    // table.
    if (!args.path || args.size < 24 || args.start < 0 || args.start >= args.size - 10) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, jamaExecuter, "jamaExecuter");
    if (!t) return nullptr;
    auto* w = static_cast<KartJamaWork*>(MEM_CALLOC(1, sizeof(KartJamaWork)));
    if (!t->data1 || !t->work16 || !w) {
        if (w) MEM_FREE(w);
        TaskRelease(t);
        return nullptr;
    }
    SlotSet(t->work16->word[0], w);
    t->disp = KartJamaDraw;
    t->dest = KartJamaDestroy;
    w->index = w->start = args.start;
    w->variant = args.variant;
    w->path = args.path;
    w->size = args.size;
    w->fade = 1.0f;
    t->data1->pos = args.path[args.start];
    KartJamaOrient(t, nullptr);
    ColliAttach(t, &kJamaShape, 1, 3);
    return t;
}

// Clearing the word after the free makes KartJamaWorkOf return null from then on instead of a
// dangling pointer.
void KartJamaDestroy(Task* task) {
    if (KartJamaWork* w = KartJamaWorkOf(task)) MEM_FREE(w);
    if (task->work16) SlotSet(task->work16->word[0], (KartJamaWork*)nullptr);
}

void KartJamaOrient(Task* task, KZS_VECTOR* out) {
    const KartJamaWork* w = KartJamaWorkOf(task);
    if (!w || !task->data1) return;
    // The last point has no successor, so it and any index out of range use the first segment.
    const s32 i = w->index >= 0 && w->index < w->size - 1 ? w->index : 0;
    const KZS_VECTOR& a = w->path[i];
    const KZS_VECTOR& b = w->path[i + 1];
    const KZS_VECTOR d = {b.x - a.x, b.y - a.y, b.z - a.z};
    TaskData1* t = task->data1;
    // The quarter turn makes yaw 0 face +z: a segment along +x gives 0x4000. A climbing segment
    // gives a negative pitch.
    t->ang[1] = 0x4000 + KartAngleOf(-d.z, d.x);
    t->ang[0] = KartAngleOf(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
    t->ang[2] = 0;
    if (out) *out = d;
}

s32 KartIsRacer(const Task* task) {
    // Null is refused first because it would match an empty entry of KartTasks.
    if (!task) return 0;
    for (Task* t : KartTasks)
        if (t == task) return 1;
    return 0;
}

s32 KartFarFromScreen(const KZS_VECTOR& p) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR& c = CameraScreens[s].view.pos;
    const f32 dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    // Compares squares to spare the root: 4000000 is a distance of 2000.
    return dx * dx + dy * dy + dz * dz >= 4000000.0f ? 1 : 0;
}

s32 KartFarFromAllScreens(const KZS_VECTOR& p) {
    const s32 screens = TwoPlayerMode ? 2 : 1;
    for (s32 s = 0; s < screens; ++s) {
        const KZS_VECTOR& c = CameraScreens[s].view.pos;
        const f32 dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        if (dx * dx + dy * dy + dz * dz < 4000000.0f) return 0;
    }
    return 1;
}

void jamaExecuter(Task* task) {
    KartJamaWork* w = KartJamaWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    if (KartJamaKill) {
        TaskRelease(task);
        return;
    }
    switch (d->action) {
    case 0: {
        w->fade = 1.0f;
        // Mission 4 traffic runs at half speed. From index 20 an odd frame shows the midpoint of
        // points 20 and 21 and advances the index; the even frame after it shows point 21 itself.
        if (Mission == 4 && (RealFrameCount & 1)) {
            const KZS_VECTOR& a = w->path[w->index];
            const KZS_VECTOR& b = w->path[w->index + 1];
            d->pos = {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f};
            w->index++;
        } else {
            d->pos = w->path[w->index];
            if (Mission != 4) w->index++;
        }
        KZS_VECTOR dir{};
        KartJamaOrient(task, &dir);
        // Done after KartJamaOrient, which still needs the point after the index. The ten points
        // at either end of the table are left out of the loop.
        if (w->index >= w->size - 10) w->index = 10;
        const ColliInfo* c = d->colli;
        if (c && (c->flags & COLLI_HIT)) {
            // The action test ends the loop at the first player kart, so one obstacle knocks back
            // one kart. CPU karts have pad -1 and are passed over.
            for (s32 i = 0; i < c->hitCount && i < COLLI_HIT_MAX && d->action == 0; ++i) {
                Task* other = c->hits[i].other;
                const KartWork* k = KartIsRacer(other) ? KartWorkOf(other) : nullptr;
                if (!k || k->pad < 0) continue;
                d->action = 1;
                d->timer = 100;
                for (s32& s : w->spin)
                    s = (s32)(((f32)GameRandom() * 10.0f / 32768.0f - 5.0f) * 182.04445f);
                // The obstacle keeps its last path move and gains random scatter with an upward
                // push. A random value of 16384 adds nothing in x and z and 4.5 in y.
                w->vel = {dir.x + (f32)GameRandom() * 4.0f / 32768.0f - 2.0f,
                          dir.y + (f32)GameRandom() * 5.0f / 32768.0f + 2.0f,
                          dir.z + (f32)GameRandom() * 4.0f / 32768.0f - 2.0f};
                KartHitByObstacle(other, d->pos);
            }
        }
        // Only the driving state enlists, so a tumbling obstacle no longer takes part in
        // collisions.
        ColliEnlist(task);
        break;
    }
    case 1:
        d->pos.x += w->vel.x;
        d->pos.y += w->vel.y;
        d->pos.z += w->vel.z;
        for (s32 i = 0; i < 3; ++i)
            d->ang[i] += w->spin[i];
        w->vel.y -= 0.1f;
        // The old value is tested, so a timer of 100 lasts 101 steps. Fade reaches 0 on the
        // hundredth, and the branch keeps it from going negative on the last; the step after that
        // releases the task.
        if (d->timer-- == 0) {
            d->action = 2;
        } else {
            w->fade = (f32)d->timer / 100.0f;
        }
        break;
    default:
        TaskRelease(task);
        break;
    }
}

namespace {
DataExportCache g_jamaModels[6] = {};
const char* const kJamaModelNames[6] = {"object_cart_jama0", "object_cart_jama1", "object_cart_jama2",
                                        "object_cart_jama3", "object_cart_jama4", "object_cart_jama5"};
} // namespace

void KartJamaDraw(Task* task) {
    const KartJamaWork* w = KartJamaWorkOf(task);
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!w || !d || w->variant < 0 || w->variant > 5) return;
    if (KartFarFromScreen(d->pos)) return;
    // Without the race's object archive (said where it failed to load) nothing is drawn: another
    // display's list would texture the models.
    KZS_TEXTURE_LIST* list = KartObjectTexList();
    if (!list) return;
    auto* model =
        static_cast<KZS_OBJECT*>(DataExportOnce(&g_jamaModels[w->variant], kJamaModelNames[w->variant], "obstacle kart"));
    if (!model) return;
    // A tumbling obstacle fades out: every strip blends, and the material alpha is lowered by
    // 1 - fade through the additive material colour.
    const bool fading = w->fade < 1.0f;
    // These globals are shared with other drawing, so they are saved here and put back below even
    // when the matrix push fails.
    const u8 blend = KzForceBlend;
    const u32 ctrl = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    if (fading) {
        KzForceBlend = 1;
        ConstMaterialColour = {w->fade - 1.0f, 0.0f, 0.0f, 0.0f};
        DrawCtrlFlags = (ctrl & ~(u32)DRAWCTRL_CONST_MATERIAL) | DRAWCTRL_ADD_MATERIAL;
    }
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, (KZS_ANGLE)d->ang[1]);
        kzRotateX(m, (KZS_ANGLE)d->ang[0]);
        kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
        kzSetTextureList(list);
        kzSetDrawMatrices();
        kzDrawObjectCallback(model, kzChunkNodeDraw);
        kzPopMatrix();
    }
    if (fading) {
        KzForceBlend = blend;
        DrawCtrlFlags = ctrl;
        ConstMaterialColour = colour;
    }
}
