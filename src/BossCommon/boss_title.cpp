// The boss title card (see boss_title.h).
#include "src/BossCommon/boss_title.h"

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

Task* BossTitleCurrent = nullptr;
KZS_TEXTURE_LIST* BossTitleTexList = nullptr;

namespace {
constexpr const char* kFile = "BossCommon/boss_title";

// Stops the card and its children from advancing; drawing has its own test in MayDraw, so a card
// stays visible during a time stop.
bool Held() {
    return TimeStopMask || GameHoldFlag || MiniEventActive;
}
// A missing card or record counts as frozen, which lets the children use one test before they read
// the card's data.
bool Frozen(const Task* card) {
    return !card || !card->data1 || (card->data1->status & BOSS_TITLE_FROZEN);
}
bool Closing(const Task* card) {
    return card && card->data1 && (card->data1->status & BOSS_TITLE_CLOSING);
}
// The sound number is kept as raw bits in a float slot, so it must be read through SlotAs and not
// as a float value.
s32 SoundOf(const TaskData1* d) {
    return SlotAs<s32>(d->pos.x);
}

// One blended strip: top-left, bottom-left, top-right, bottom-right.
void Quad(s32 texture, f32 x, f32 y, f32 w, f32 h, f32 u, f32 v, u32 colour) {
    if (kzFindTextureByIndex(texture) < 0) return;
    const KzScreenTexVertex q[4] = {{x, y, 0.9f, 0.0f, 0.0f, colour},
                                    {x, y + h, 0.9f, 0.0f, v, colour},
                                    {x + w, y, 0.9f, u, 0.0f, colour},
                                    {x + w, y + h, 0.9f, u, v, colour}};
    kzDrawTexturePolygon(4, texture, q, 1);
}

bool MayDraw(const Task* child) {
    return !MiniEventActive && HudPopupsOn && !Frozen(child->parent);
}
// The first child in the card's list opens the 2D state and the last one closes it, so the
// siblings share one begin and end. MayDraw depends only on globals and the card, which keeps the
// pair matched.
void DrawBegin(const Task* child) {
    if (child->parent && child->parent->child == child) Boss2DBegin();
}
void DrawEnd(const Task* child) {
    // The list head's prev is taken as the last child.
    if (child->parent && child->parent->child && child->parent->child->prev == child) Boss2DEnd();
}

// ---- A letter ----
void LetterExec(Task* task) {
    Task* card = task->parent;
    // Until the card closes, a letter keeps the place, size and opaque colour LetterCreate gave
    // it.
    if (Held() || Frozen(card) || !Closing(card)) return;
    const BossTitleDesc* desc = BossTitleDescOf(card);
    TaskData1* d = task->data1;
    if (!desc || !d) return;
    const f32 s = desc->scale;
    d->scale.x = s;
    // Alpha goes from 0..1 to a byte in the top of the colour: 0.5 gives 127, or 0x7F.
    const u32 a = (u32)(s32)(card->data1->scale.y * 255.0f) & 0xFF;
    d->ang[1] = (KZS_ANGLE)((a << 24) | (desc->colour & 0xFFFFFF));
    // The place is worked out again from the centre because the card's scale grows each frame.
    // With five 32-wide letters, no spacing and x 320, scale 1.75 puts the left edge at 320 - 140
    // = 180; one frame later, at 1.89, it is 168.8.
    f32 x = desc->x - 0.5f * BossTitleTextWidth(desc->textCount, desc->text, desc->spacing, s);
    // The timer slot holds the letter's number in the line, not a time: the loop adds up the
    // letters before it.
    for (s32 i = 0; i < d->timer && i < desc->textCount; i++)
        x += ((f32)desc->text[i].width + (f32)desc->spacing) * s;
    d->pos.x = x;
    d->pos.y = desc->y - (f32)desc->text[0].height * s;
}

void LetterDisplay(Task* task) {
    if (!MayDraw(task)) return;
    const TaskData1* d = task->data1;
    // Points into the card's own copy of the text, so the letter must not be drawn once that copy
    // is freed.
    const BossTitleLetter* l = SlotAs<const BossTitleLetter*>(d->ang[0]);
    DrawBegin(task);
    if (l)
        Quad((s32)l->texture, d->pos.x, d->pos.y, (f32)l->width * d->scale.x, (f32)l->height * d->scale.x, d->scale.y,
             d->scale.z, (u32)d->ang[1]);
    // Reached even without a letter, so that the 2D state opened by the first child is still
    // closed.
    DrawEnd(task);
}

Task* LetterCreate(Task* card, const BossTitleDesc* desc, const BossTitleLetter* l, s32 number) {
    Task* t = TaskSpawnChild(TASK_DATA1, LetterExec, card);
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    const TaskData1* c = card->data1;
    d->timer = (s16)number;
    SlotSet(d->ang[0], l);
    d->ang[1] = (KZS_ANGLE)(0xFF000000u | (desc->colour & 0xFFFFFF));
    // The card keeps its writing position in pos.y and pos.z; they become the letter's x and y
    // here.
    d->pos = {c->pos.y, c->pos.z, 0.0f};
    d->scale.x = desc->scale;
    // The part of the texture the letter covers: a width of 24 in a 32-wide texture gives 0.75. A
    // zero texture size gives 0 instead of a division by zero.
    d->scale.y = l->texWidth ? (f32)l->width / (f32)l->texWidth : 0.0f;
    d->scale.z = l->texHeight ? (f32)l->height / (f32)l->texHeight : 0.0f;
    t->disp2 = LetterDisplay;
    t->dest = NullRoutine;
    return t;
}

// ---- The second line ----
void SubExec(Task* task) {
    Task* card = task->parent;
    if (Held() || Frozen(card)) return;
    TaskData1* d = task->data1;
    // Waits 60 frames, then gains 0.003 a frame, so full alpha takes about 334 more. A card held
    // for 360 frames leaves with this line at roughly 0.9. Held or frozen frames do not count.
    if (d->timer < 60) {
        d->timer++;
    } else if (d->scale.y < 1.0f) {
        d->scale.y += 0.003f;
        if (d->scale.y > 1.0f) d->scale.y = 1.0f;
    }
    // While closing, the card's alpha replaces the line's own, whatever the fade-in had reached,
    // and the line is centred again at the grown scale.
    if (Closing(card)) {
        const BossTitleDesc* desc = BossTitleDescOf(card);
        if (!desc) return;
        d->pos.x = desc->x - 0.5f * BossTitleTextWidth(desc->subCount, desc->subText, 0, desc->scale);
        d->pos.y = desc->y;
        d->scale.x = desc->scale;
        d->scale.y = card->data1->scale.y;
    }
}

void SubDisplay(Task* task) {
    if (!MayDraw(task)) return;
    const TaskData1* d = task->data1;
    const BossTitleLetter* g = SlotAs<const BossTitleLetter*>(d->ang[0]);
    DrawBegin(task);
    const u32 a = (u32)(s32)(d->scale.y * 255.0f) & 0xFF;
    const u32 colour = (a << 24) | ((u32)d->ang[1] & 0xFFFFFF);
    // Glyphs are drawn as 16-pixel squares times the scale, whatever width the letter records;
    // that width only enters the centring. A glyph with texture 0 is not drawn but still takes its
    // place.
    const f32 side = 16.0f * d->scale.x;
    for (s32 i = 0; g && i < d->index; i++)
        if (g[i].texture) Quad((s32)g[i].texture, d->pos.x + side * (f32)i, d->pos.y, side, side, 1.0f, 1.0f, colour);
    DrawEnd(task);
}
} // namespace

BossTitleDesc* BossTitleDescOf(const Task* card) {
    // The destructor identifies a card, so work16 is read as a description only for tasks
    // BossTitleCreate has set up.
    return card && card->dest == BossTitleDestroy ? reinterpret_cast<BossTitleDesc*>(card->work16) : nullptr;
}

// The spacing after the last letter is counted as well, which matches how the letters advance.
f32 BossTitleTextWidth(s32 count, const BossTitleLetter* letters, s32 spacing, f32 scale) {
    if (count < 1 || !letters) return 0.0f;
    f32 w = 0.0f;
    for (s32 i = 0; i < count; i++)
        w += (f32)letters[i].width * scale + (f32)spacing * scale;
    return w;
}

// Codes refer to the last resolved texture and a space does not reset it: 50, 1, 2, 0, 1 becomes
// 50, 51, 51, 0, 52. The destination needs room for count letters.
void BossTitleLettersCopy(BossTitleLetter* dst, const BossTitleLetter* src, s32 count, u16 delayOverride) {
    if (!dst || !src) return;
    u32 previous = 0;
    for (s32 i = 0; i < count; i++) {
        dst[i] = src[i];
        if (src[i].texture == 1)
            dst[i].texture = previous + 1;
        else if (src[i].texture == 2)
            dst[i].texture = previous;
        if (dst[i].texture) previous = dst[i].texture;
        if (delayOverride > 0) dst[i].delay = delayOverride;
    }
}

Task* BossTitleCreate(Task* parent, const BossTitleDesc* desc) {
    //! A card without a main line would read its first letter: no card instead.
    if (BossTitleCurrent || !desc || !desc->texList || !desc->text || desc->textCount < 1) return nullptr;
    Task* card = parent ? TaskSpawnChild(TASK_DATA1, BossTitleExec, parent)
                        : TaskSpawn(TASK_DATA1, 3, BossTitleExec, "BossTitleExec");
    if (!card) return nullptr;
    auto* copy = static_cast<BossTitleDesc*>(MemCallocG(1, sizeof(BossTitleDesc), kFile, __LINE__));
    if (!copy) {
        // The card has no description or destructor of its own yet, so it is only told to release
        // itself.
        card->exec = TaskRelease;
        return nullptr;
    }
    *copy = *desc;
    // These still point at the caller's arrays after the copy. They are cleared before the
    // destructor is set, so a card given up below cannot free memory it does not own.
    copy->text = nullptr;
    copy->subText = nullptr;
    card->work16 = reinterpret_cast<TaskWork16*>(copy);
    card->dest = BossTitleDestroy;
    TaskData1* d = card->data1;
    d->action = 0;
    d->status = 0;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    SlotSet(d->pos.x, (s32)(StageNumber < 60 ? 0x801e : 2));
    // Zero means no countdown: such a card stays until BossTitleClose.
    d->timer = (desc->flags & BOSS_TITLE_HOLD) ? desc->hold : 0;
    if (!(desc->flags & BOSS_TITLE_SCALE)) copy->scale = 1.0f;
    d->scale = {0.0f, 0.0f, 0.0f};
    if (desc->subText && desc->subCount > 0) {
        copy->subText =
            static_cast<BossTitleLetter*>(MemCallocG((u32)desc->subCount, sizeof(BossTitleLetter), kFile, __LINE__));
        if (!copy->subText) {
            TaskRelease(card);
            return nullptr;
        }
        BossTitleLettersCopy(copy->subText, desc->subText, desc->subCount, 0);
        Task* sub = TaskSpawnChild(TASK_DATA1, SubExec, card);
        if (sub) {
            TaskData1* sd = sub->data1;
            SlotSet(sd->ang[0], static_cast<const BossTitleLetter*>(copy->subText));
            // The count is narrowed to a byte, so a second line can have at most 255 glyphs.
            sd->index = (u8)desc->subCount;
            sd->ang[1] = (KZS_ANGLE)(desc->colour & 0xFFFFFF);
            sd->ang[2] = 0;
            sd->timer = 0;
            // Uses the copy's scale, which is 1.0 when the caller's scale is not enabled.
            sd->pos = {desc->x - 0.5f * BossTitleTextWidth(desc->subCount, copy->subText, 0, copy->scale), desc->y, 0.0f};
            sd->scale = {copy->scale, 0.0f, 0.0f};
            sub->disp2 = SubDisplay;
            sub->dest = NullRoutine;
        }
    }
    copy->text = static_cast<BossTitleLetter*>(MemCallocG((u32)desc->textCount, sizeof(BossTitleLetter), kFile, __LINE__));
    if (!copy->text) {
        TaskRelease(card);
        return nullptr;
    }
    // An override of 0 leaves each letter's own delay in place, so a description delay of 0 acts
    // like BOSS_TITLE_OWN_DELAYS.
    BossTitleLettersCopy(copy->text, desc->text, desc->textCount,
                         (desc->flags & BOSS_TITLE_OWN_DELAYS) ? 0 : desc->delay);
    // The pen starts at the left end of the centred line, one letter height above y. Five 32x32
    // letters at scale 1.75 around (320, 275) start at (180, 219).
    d->pos.y = desc->x - 0.5f * BossTitleTextWidth(desc->textCount, copy->text, desc->spacing, copy->scale);
    d->pos.z = desc->y - (f32)copy->text[0].height * copy->scale;
    SlotSet(d->ang[0], static_cast<const BossTitleLetter*>(copy->text));
    // The first letter waits 20 frames longer than its delay: 20 becomes 40. The sum is kept in a
    // byte, so a delay up to 235 fits.
    d->byte3 = (u8)((copy->text[0].delay & 0xFF) + 20);
    d->index = 0;
    BossTitleTexList = desc->texList;
    // Published only once everything is allocated, so a failed creation does not block the next
    // card.
    BossTitleCurrent = card;
    return card;
}

void BossTitleExec(Task* task) {
    TaskData1* d = task->data1;
    BossTitleDesc* desc = BossTitleDescOf(task);
    if (!desc || !desc->text) {
        task->exec = TaskRelease;
        return;
    }
    if (Held() || (d->status & BOSS_TITLE_FROZEN)) return;
    // With delays of 20 the letters appear on running frames 40, 60, 80 and so on. The index test
    // keeps the letter pointer inside the text.
    if (d->index < desc->textCount && d->byte3 > 0) {
        if (--d->byte3 == 0) {
            const BossTitleLetter* l = SlotAs<const BossTitleLetter*>(d->ang[0]);
            // A space makes no child and no sound, but the pen below still moves past it.
            if (l->texture) {
                LetterCreate(task, desc, l, d->index);
                SeStart((SeId)SoundOf(d), nullptr, 0, 0);
            }
            d->pos.y += ((f32)l->width + (f32)desc->spacing) * desc->scale;
            d->index++;
            if (d->index < desc->textCount) {
                SlotSet(d->ang[0], l + 1);
                // Only the low byte counts, and a value of 0 ends the writing here, since the
                // countdown runs only above 0.
                d->byte3 = (u8)(l[1].delay & 0xFF);
            }
        }
    }
    // The countdown starts at creation and not after the last letter, so the hold must cover the
    // writing time too.
    if (d->timer > 0 && --d->timer == 0) {
        task->exec = TaskRelease;
        return;
    }
    if (d->status & BOSS_TITLE_CLOSING) {
        // The scale is changed in the shared description, where the letters and the second line
        // read it to grow with the card.
        desc->scale *= 1.08f;
        d->scale.y -= d->scale.z;
        // Alpha starts at 1, so a fade step of 0.05 takes about 20 frames. The step must be above
        // 0 for the fade to end.
        if (d->scale.y <= 0.0f) task->exec = TaskRelease;
    }
}

void BossTitleDestroy(Task* task) {
    if (BossTitleDesc* desc = reinterpret_cast<BossTitleDesc*>(task->work16)) {
        if (desc->text) MemFreeG(desc->text, kFile, __LINE__);
        if (desc->subText) MemFreeG(desc->subText, kFile, __LINE__);
        desc->text = desc->subText = nullptr;
    }
    // Tested because a card given up during creation also comes here without ever having been the
    // current one.
    if (BossTitleCurrent == task) BossTitleCurrent = nullptr;
    BossTitleTexList = nullptr;
}

s32 BossTitleClosing() {
    return Closing(BossTitleCurrent) ? 1 : 0;
}

void BossTitleClose(f32 fadeStep) {
    if (!BossTitleCurrent || !BossTitleCurrent->data1) return;
    BossTitleCurrent->data1->status |= BOSS_TITLE_CLOSING;
    // The card's alpha is unused before closing and starts at full here; calling this again during
    // a fade restarts it from 1.
    BossTitleCurrent->data1->scale.y = 1.0f;
    BossTitleCurrent->data1->scale.z = fadeStep;
}

namespace {
u8 g_boss2DFog = 1; // the fog the 2D draws found at their begin, given back at their end
} // namespace

// The fog flag is saved in a single variable, so pairs must not nest: a second begin would save
// the 0 written by the first.
void Boss2DBegin() {
    g_boss2DFog = KzFogEnable;
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    // Replaces the top six bits of the attribute and keeps the lower 26.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    if (BossTitleTexList) kzSetTextureList(BossTitleTexList);
}

void Boss2DEnd() {
    KzFogEnable = g_boss2DFog;
    kzUpdateFog();
}

u32 BossTitleTexIndex(const KZS_TEXTURE_LIST* list, u32 i) {
    // The range test keeps the index from turning negative in the cast.
    const KZS_TEXTURE_SLOT* slot = i < 0x80000000u ? kzTextureListSlot(list, (s32)i, "boss title") : nullptr;
    return slot && slot->surface ? (u32)slot->surface->id : 0x7FFFu;
}

// The caller must supply the text arrays, textCount, position, colour and flags. The delay put
// into the letters survives BossTitleCreate only with BOSS_TITLE_OWN_DELAYS or a description delay
// of 0.
Task* BossTitleFromList(Task* parent, BossTitleDesc* desc, KZS_TEXTURE_LIST* list, u16 delay) {
    for (u32 i = 0; i < 8; i++)
        desc->text[i] = {BossTitleTexIndex(list, i), 32, 32, delay, 32, 32, 0};
    s16 glyphs = 0;
    // A list of 20 entries gives 12 glyphs; one of 8 or fewer gives a count of 0, and so no second
    // line.
    for (u32 i = 8; i < list->count && glyphs < 16; i++)
        desc->subText[glyphs++] = {BossTitleTexIndex(list, i), 16, 16, 0, 16, 16, 0};
    desc->subCount = glyphs;
    desc->texList = list;
    return BossTitleCreate(parent, desc);
}
