// Stage 18's butterflies and lens flare (see o_ts_butterfly.h).
#include "src/stg18_Teskara/o_ts_butterfly.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// Keeps a swarm as a doubly linked list whose head sits in the task's work16 slot. ButterfliesMake
// fills the list with random phases and rates, ButterflyMove turns these and the global frame
// count into a place and a facing, and the display draws from what the last move left. The lens
// flare at the end is separate: it wraps the common flare and tests the land area before drawing.
constexpr const char* kFile = "o_ts_butterfly";
// Per kind its three wing frames and its texture list, from the data module.
const char* const kLookNames[12] = {
    "object_stg18_butterfly0_0", "object_stg18_butterfly0_1", "object_stg18_butterfly0_2", "texlist_stg18_butterfly0",
    "object_stg18_butterfly1_0", "object_stg18_butterfly1_1", "object_stg18_butterfly1_2", "texlist_stg18_butterfly1",
    "object_stg18_butterfly2_0", "object_stg18_butterfly2_1", "object_stg18_butterfly2_2", "texlist_stg18_butterfly2"};
DataExportTable<12> g_looks = {kLookNames, "BUTTERFLY"};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

s32 OddNegated(s32 v) {
    return (v & 1) ? -v : v;
}
} // namespace

// The place is worked out afresh from phase + GameFrameCount and not added up, so a swarm follows
// its centre without drift. Angles run 65536 to the turn: an amplitude of 0x2000 swings the arm up
// to 45 degrees either way, while its length breathes between 0.334 and 1.0 of scale x.
void ButterflyMove(Butterfly* b) {
    const Task* owner = b->owner;
    if (!owner || !owner->data1) return;
    const TaskData1* d = owner->data1;
    const s32 t = b->phase + GameFrameCount;
    const f32 amp = (f32)d->ang[0];
    const KZS_ANGLE pitch = (KZS_ANGLE)((s32)(kzSin((KZS_ANGLE)((b->f2 * t) & 0xFFFF)) * amp) & 0xFFFF);
    const KZS_ANGLE heading = (KZS_ANGLE)((s32)(amp * kzSin((KZS_ANGLE)((b->f3 * t) & 0xFFFF))) & 0xFFFF);
    const f32 r = SetParamFloat(d->scale.x) * (0.333f * kzSin((KZS_ANGLE)((b->f1 * t) & 0xFFFF)) + 0.667f);
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, heading);
    kzRotateX(&m, pitch);
    const KZS_VECTOR up = {0.0f, r, 0.0f};
    KZS_VECTOR off;
    kzCalcVector(&up, &off, &m);
    const KZS_VECTOR next = {d->pos.x + off.x, d->pos.y + off.y, d->pos.z + off.z};
    s32 px = 0, hy = 0;
    // The facing is the direction from the old place to the new one, so it has to be taken before
    // pos is overwritten.
    DirToAngles(&px, next.x - b->pos.x, next.y - b->pos.y, next.z - b->pos.z, &hy);
    b->pitch = px;
    b->heading = hy;
    b->pos = next;
}

Butterfly* stg18::ButterfliesOf(const Task* task) {
    return task ? SlotAs<Butterfly*>(task->work16) : nullptr;
}

void stg18::ButterflyCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = ButterflyExec;
    task->disp3 = ButterflyDisplay;
    task->dest = ButterflyFree;
    ButterfliesMake(task, 1.0f, 0.25f, kFile, 336);
}

s32 ButterfliesMake(Task* task, f32 sizeBase, f32 sizeSpan, const char* file, s32 line) {
    TaskData1* d = task->data1;
    // The head is cleared before the data check, so the other callbacks find an empty list even
    // when nothing is made.
    SlotSet(task->work16, static_cast<Butterfly*>(nullptr));
    if (!d) return 0;
    s32 n = d->ang[2];
    if (n > BUTTERFLIES_MAX) {
        GameLogWarn("butterflies: %d asked for; %d made", n, BUTTERFLIES_MAX);
        n = BUTTERFLIES_MAX;
    }
    s32 made = 0;
    for (; made < n; made++) {
        auto* b = static_cast<Butterfly*>(MemCallocG(1, sizeof(Butterfly), file, line));
        if (!b) break;
        b->kind = (s32)(3.0f * Rand());
        b->phase = (s32)(65536.0f * Rand());
        b->pos = d->pos;
        b->scale = sizeBase + sizeSpan * Rand();
        b->f1 = 32 + (s32)(16.0f * Rand());
        // Odd rates are negated so that part of the swarm swings the other way: a draw of 51
        // becomes -51, one of 50 stays.
        b->f2 = OddNegated(48 + (s32)(48.0f * Rand()));
        b->f3 = OddNegated(48 + (s32)(48.0f * Rand()));
        b->owner = task;
        b->next = stg18::ButterfliesOf(task);
        if (b->next) b->next->prev = b;
        SlotSet(task->work16, b);
    }
    return made;
}

s32 ButterflyWingCell(s32 frame, s32 phase) {
    // The second + 3 and % 3 keep a negative sum in range: frame 7 with phase 4 gives 7 % 3 = 1,
    // and a sum of -1 gives 2.
    return ((frame / 2 + phase) % 3 + 3) % 3;
}

void stg18::ButterflyExec(Task* task) {
    if (ComObjCull(task)) return;
    for (Butterfly* b = ButterfliesOf(task); b; b = b->next) ButterflyMove(b);
}

void stg18::ButterflyDisplay(Task* task) {
    for (Butterfly* b = ButterfliesOf(task); b; b = b->next) {
        if (!kzPushMatrix()) return;
        kzTranslate(kzMatrixStack.current, b->pos.x, b->pos.y, b->pos.z);
        kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(b->heading & 0xFFFF));
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(b->pitch & 0xFFFF));
        const s32 kind = ((b->kind % 3) + 3) % 3;
        const s32 w = ButterflyWingCell(GameFrameCount, b->phase);
        KzForceBlend = 1;
        // A look takes four table entries: kind 2 in wing cell 1 draws entry 9 under the list of
        // entry 11.
        if (g_looks.SetList(4 * kind + 3)) DrawModelUniform(g_looks.RootModel(4 * kind + w), b->scale);
        KzForceBlend = 0;
        kzPopMatrix();
    }
}

void ButterfliesFree(Task* task, const char* file, s32 line) {
    while (Butterfly* b = stg18::ButterfliesOf(task)) {
        // The head moves on before the free, because next is read from the node about to go.
        SlotSet(task->work16, b->next);
        if (b->next) b->next->prev = nullptr;
        MemFreeG(b, file, line);
    }
}

void stg18::ButterflyFree(Task* task) {
    ButterfliesFree(task, kFile, 388);
}

void stg18::LensFlareCreate(Task* task) {
    ::LensFlareCreate(task);
    // Set after the common create, so that nothing it assigns replaces these two callbacks.
    task->disp5 = nullptr;
    task->disp2 = LensFlareDisplay;
}

void stg18::LensFlareDisplay(Task* task) {
    if ((u32)LandAreaMask[0] & 0x700000u) return;
    // A marked source (rotation x bit 0) shines only when no registered one is nearer, even when
    // the registry was full at its creation.
    if (!(task->data1->ang[0] & 1) || LensFlareNearest(task)) LensFlareDraw(&task->data1->pos);
}
