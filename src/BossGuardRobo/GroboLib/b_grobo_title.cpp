// The name title of a mech-boss intro: a holder task with three children, the letters of the
// boss's designation typed one by one with a click, a bar of eight title tiles fading in, and
// the title picture uncovered by a sweep. All three are 2D sprites on the 640 x 480 screen.
#include <cstring>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Builds a title as a small task tree and animates it by counters that the exec routines advance
// and the display routines read. The holder does nothing but carry the boss kind, which the bar
// and the picture look up through their parent to choose a texture list. The typing child walks a
// sequence of byte pairs and counts the glyphs shown, and its display redraws that many from the
// start each frame. Bar and picture keep their progress in the scale field. Creation either makes
// the whole tree or releases it.
const u8 GroboGlyphWidth[20] = {19, 22, 22, 16, 17, 13, 17, 15, 5, 13, 15, 17, 14, 14, 15, 15, 7, 13, 25, 7};

namespace {
// (glyph, delay) pairs: the letters of each boss's designation and name, ended by glyph 20.
const u8 kBrommik[] = {0, 60, 1, 6, 2, 6, 3, 6, 19, 6, 4, 6, 5, 6, 6, 6, 6, 6, 7, 6, 8, 6, 9, 6, 20, 20};
const u8 kVarkel[] = {0, 60, 1, 6, 2, 6, 3, 6, 19, 6, 10, 6, 11, 6, 12, 6, 13, 6, 14, 6, 8, 6, 15, 6, 20, 20};
const u8 kSkavver[] = {0, 60,  1, 6, 2, 6, 3, 6, 19, 6,  16, 6,  17, 6,
                       11, 6, 18, 6, 18, 6, 14, 6, 13, 6, 12, 6, 9, 6, 20, 20};
// The readers step two bytes at a time, so each table must hold whole pairs: 12 glyphs and the end
// make 26 bytes, 14 and the end make 30.
static_assert(sizeof(kBrommik) == 26 && sizeof(kVarkel) == 26 && sizeof(kSkavver) == 30);

using grobo::PtrIn;
using grobo::PtrSet;

// Stops the counters of all three children. The displays test only MiniEventActive, so a time stop
// or game hold freezes the title on screen while a mini event hides it.
bool Held() {
    return TimeStopMask || GameHoldFlag || MiniEventActive;
}

// The glyph of a pair; a code above the end glyph counts as the end (logged once per title:
// byte3 of the typing task remembers it).
u8 Glyph(const u8* pair, TaskData1* typing) {
    if (pair[0] > GROBO_GLYPH_END) {
        if (typing && !typing->byte3) {
            GameLogWarn("grobo title: glyph %d is not a letter; the title ends there", (int)pair[0]);
            typing->byte3 = 1;
        }
        // Counting a bad code as the end also keeps it from indexing past the 20 entries of
        // GroboGlyphWidth.
        return GROBO_GLYPH_END;
    }
    return pair[0];
}

KZS_TEXTURE_LIST* TitleList(const Task* task) {
    const Task* holder = task->parent;
    const s32 kind = holder && holder->data1 ? holder->data1->byte3 : 0;
    return &GroboTitleTex[kind < GROBO_KIND_COUNT ? kind : 0];
}

void TypeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || MiniEventActive || !GroboTitleMojiTex.entries) return;
    const u8* pair = PtrIn<const u8>(d->ang[0]);
    f32 x = d->pos.x;
    GroboEffectBegin(0xFFFFFFFFu);
    for (s32 i = 0; pair && i < d->action; i++, pair += 2) {
        // No typing record is passed, so drawing never logs; the warning is left to the exec
        // routine.
        const u8 g = Glyph(pair, nullptr);
        if (g >= GROBO_GLYPH_END) break;
        if (g != GROBO_GLYPH_SPACE) {
            const KZS_SPRITE_FRAME f = {(s16)GroboGlyphWidth[g], 32, 0, 0, 0, 0, 255, 255, (s16)g, 0};
            KZS_SPRITE s = {{x, d->pos.y, d->pos.z + 0.01f * (f32)d->action}, 1.0f, 1.0f, 0, &GroboTitleMojiTex, &f};
            kzDrawSprite2D(0, &s, s.pos.z, 34);
        }
        // The space also advances, by 7 + 2 = 9, without a sprite. Glyph 0 is 19 wide, so the
        // second letter starts 21 to the right of the first.
        x += (f32)GroboGlyphWidth[g] + 2.0f;
    }
    GroboEffectEnd();
}

void BarDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_TEXTURE_LIST* list = TitleList(task);
    if (!d || MiniEventActive || !list->entries) return;
    // Relies on the exec routine stopping at 1.0, which gives 255; a larger value would spill out
    // of the alpha byte.
    const u32 a = (u32)(d->scale.x * 255.0f);
    GroboEffectBegin((a << 24) | 0xFFFFFFu);
    // Tiles are textures 1 to 8 of the kind's list; texture 0 is the picture that PictureDisplay
    // draws.
    for (s32 n = 1; n <= 8; n++) {
        const KZS_SPRITE_FRAME f = {32, 18, 0, 0, 0, 0, 255, 255, (s16)n, 0};
        KZS_SPRITE s = {{d->pos.x + 32.0f * (f32)(n - 1), d->pos.y, d->pos.z}, 1.0f, 1.0f, 0, list, &f};
        kzDrawSprite2D(0, &s, d->pos.z, 34);
    }
    GroboEffectEnd();
}

// The picture in three slices: the part the sweep has passed whole, a soft edge of up to ten
// pixels fading out, nothing beyond.
void PictureDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_TEXTURE_LIST* list = TitleList(task);
    if (!d || MiniEventActive || !list->entries) return;
    const f32 edge = d->scale.x;
    for (s32 slice = 0; slice < 3; slice++) {
        const f32 x0 = slice == 0 ? 0.0f : slice == 1 ? edge : edge + 10.0f;
        f32 alpha = slice == 0 ? 1.0f : slice == 1 ? 0.5f : 0.0f;
        if (alpha > 1.0f) alpha = 1.0f;
        const f32 x1 = slice == 0 ? edge : slice == 1 ? edge + 10.0f : 256.0f;
        // Slices are clipped to the 256-wide picture, and the same bounds give both texture and
        // screen place, so the picture stands still while the edge moves. With the edge at 100, 0
        // to 100 is solid and 100 to 110 half transparent; at -10 or less nothing is drawn.
        const f32 l = x0 < 0.0f ? 0.0f : x0, r = x1 > 256.0f ? 256.0f : x1;
        if (r <= l || alpha <= 0.0f) continue;
        const KZS_SPRITE_FRAME f = {(s16)(r - l), 78, 0, 0, (s16)l, 0, (s16)r, 78, 0, 0};
        KZS_SPRITE s = {{d->pos.x + l, d->pos.y, d->pos.z}, 1.0f, 1.0f, 0, list, &f};
        GroboEffectBegin(((u32)(alpha * 255.0f) << 24) | 0xFFFFFFu);
        kzDrawSprite2D(0, &s, d->pos.z, 34);
        GroboEffectEnd();
    }
}

void PictureDestroy(Task* task) {
    // The sweep sound is started with this task as its owner, so it is stopped by owner when the
    // task ends.
    SeStopOwner(task);
}

Task* Child(Task* parent, TaskRoutine exec, TaskRoutine disp, const KZS_VECTOR& at) {
    Task* t = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = at;
    t->disp = disp;
    return t;
}
} // namespace

const u8* GroboTitleSequences[GROBO_KIND_COUNT] = {kBrommik, kVarkel, kSkavver};

Task* GroboTitleCreate(Task* boss, const KZS_VECTOR* point, s32 kind) {
    // The range must be tested before the table is indexed.
    if (kind < 0 || kind >= GROBO_KIND_COUNT) return nullptr;
    return GroboTitleCreateWith(boss, point, kind, GroboTitleSequences[kind]);
}

// The sequence is kept by pointer, so it must outlive the typing child and finish with a full end
// pair, whose second byte is read as a delay too.
Task* GroboTitleCreateWith(Task* boss, const KZS_VECTOR* point, s32 kind, const u8* sequence) {
    if (!boss || !point || !sequence || kind < 0 || kind >= GROBO_KIND_COUNT) return nullptr;
    Task* holder = Child(boss, NullRoutine, nullptr, *point);
    if (!holder) return nullptr;
    holder->dest = NullRoutine;
    holder->data1->byte3 = (u8)kind;
    const KZS_VECTOR p = *point;
    Task* type = Child(holder, GroboTitleTypeExec, TypeDisplay, {p.x, p.y + 16.0f, p.z});
    Task* bar = type ? Child(holder, GroboTitleBarExec, BarDisplay, {p.x - 8.0f, p.y + 32.0f, p.z}) : nullptr;
    Task* pic = bar ? Child(holder, GroboTitlePictureExec, PictureDisplay, {p.x, p.y + 55.0f, p.z}) : nullptr;
    // Each child is made only if the one before it was, so a null picture stands for a failure at
    // any step, and releasing the holder undoes the tree.
    if (!pic) {
        TaskRelease(holder);
        return nullptr;
    }
    TaskData1* d = type->data1;
    // The first word keeps the start for the display and the second moves along with the typing.
    // PtrSet copies a whole pointer into an s32, so pointers must be 32 bits wide.
    PtrSet(d->ang[0], sequence);
    PtrSet(d->ang[1], sequence);
    PtrSet(d->ang[2], &GroboTitleMojiTex);
    d->timer = sequence[1];
    bar->data1->scale = {0.0f, 0.008f, 0.0f};
    // The edge starts left of the picture and moves 1 a frame, so the first sliver shows after 69
    // frames, at -9.
    pic->data1->scale = {-78.0f, 0.0f, 0.0f};
    pic->dest = PictureDestroy;
    return holder;
}

void GroboTitleTypeExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Held()) return;
    const u8* pair = PtrIn<const u8>(d->ang[1]);
    if (!pair) return;
    const u8 g = Glyph(pair, d);
    if (g == GROBO_GLYPH_END && d->timer == 0) return;
    // A delay of 60 types the glyph on the 60th running frame; delays 0 and 1 both type on the
    // next one. At the end pair the timer only runs out and nothing more is typed.
    if (--d->timer > 0 || g == GROBO_GLYPH_END) {
        if (d->timer < 0) d->timer = 0;
        return;
    }
    if (g != GROBO_GLYPH_SPACE) {
        SeStart(2, nullptr, 0, 0);
        SeSetVolume(nullptr, 2, -10);
        SeSetPan(nullptr, 2, 30);
    }
    d->action++;
    pair += 2;
    PtrSet(d->ang[1], pair);
    // The delay belongs to the glyph about to be typed, so it is read after stepping to the next
    // pair.
    d->timer = pair[1];
}

void GroboTitleBarExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Held()) return;
    // Adding 0.008 a frame takes about 125 frames to full, and the cap keeps the alpha in range.
    if (d->scale.x < 1.0f) d->scale.x = d->scale.x + d->scale.y > 1.0f ? 1.0f : d->scale.x + d->scale.y;
}

void GroboTitlePictureExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || Held()) return;
    d->scale.x += 1.0f;
    d->scale.y += 1.0f;
    // From -78 the edge reaches 256 after 334 running frames; the task then retires and returns
    // before the sound is kept going again.
    if (d->scale.x >= 256.0f) {
        TaskRetire(task);
        return;
    }
    SeKeep(3, task, 1, 0, 2);
    SeSetVolume(task, 3, -60);
    SeSetPan(task, 3, 60);
}
