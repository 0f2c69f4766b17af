// The boss title card: the opponent's name written letter by letter in the middle of the screen
// (a click per letter), with an optional second line fading in under it. BossTitleCreate makes
// the card from a caller's BossTitleDesc (copied); each shown letter and the second line are
// children of the card. The card removes itself after `hold` frames (flag bit 0) or stays until
// the caller closes it (status bit 0x400, alpha 1, a fade step), whereupon it grows by 1.08 a
// frame and fades out. One card at a time (BossTitleCurrent).
//
// The card's data1: index = letters shown, byte3 = frames to the next letter, status 0x200 frozen
// and 0x400 closing, timer = hold countdown, ang[0] = the next letter, pos.x = the letter sound,
// pos.y/pos.z = where the next letter goes, scale.y = alpha, scale.z = fade step; the description
// copy is its 16-byte slot.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

struct BossTitleLetter {
    u32 texture; // global texture index; 0 a space; in a description 1 = previous + 1, 2 = previous
    s16 width, height;
    u16 delay; // frames after the previous letter (low byte)
    s16 texWidth, texHeight;
    u16 pad;
};
static_assert(sizeof(BossTitleLetter) == 16);

enum : u8 {
    BOSS_TITLE_HOLD = 0x1,       // `hold` is used
    BOSS_TITLE_SCALE = 0x2,      // `scale` is used (else 1.0)
    BOSS_TITLE_OWN_DELAYS = 0x4, // keep the letters' own delays
};
enum : u16 {
    BOSS_TITLE_FROZEN = 0x200,
    BOSS_TITLE_CLOSING = 0x400,
};

struct BossTitleDesc {
    BossTitleLetter* text; // main line (required)
    s16 textCount;
    s16 spacing; // extra pixels after each letter, before scaling
    u16 delay;   // replaces every main-line delay unless BOSS_TITLE_OWN_DELAYS (0: none)
    BossTitleLetter* subText; // second line, null for none
    s16 subCount;
    u8 flags;
    s16 hold;
    KZS_TEXTURE_LIST* texList;
    f32 x, y; // centre of both lines; the main line stands on y, the second hangs from it
    f32 scale;
    u32 colour; // 0x..RRGGBB
};
static_assert(sizeof(BossTitleDesc) == 44);
static_assert(offsetof(BossTitleDesc, subText) == 12 && offsetof(BossTitleDesc, hold) == 20);
static_assert(offsetof(BossTitleDesc, texList) == 24 && offsetof(BossTitleDesc, colour) == 40);

extern Task* BossTitleCurrent;
extern KZS_TEXTURE_LIST* BossTitleTexList;

// The card (child of parent, or the level-3 task "BossTitleExec"); null when a card exists, the
// description has no main line or texture list, or memory runs out.
Task* BossTitleCreate(Task* parent, const BossTitleDesc* desc);
void BossTitleExec(Task* task);
void BossTitleDestroy(Task* task);
// Copies count letters resolving the texture codes 1 and 2; an override above 0 replaces delays.
void BossTitleLettersCopy(BossTitleLetter* dst, const BossTitleLetter* src, s32 count, u16 delayOverride);
// The global index of entry i of a list (0x7FFF, a number no texture has, when it is not loaded).
u32 BossTitleTexIndex(const KZS_TEXTURE_LIST* list, u32 i);
// The card of a name written by a texture list: entries 0-7 are the main line's eight 32x32
// letters (each `delay` frames after the previous), entries from 8 on up to sixteen 16x16 letters
// of the second line. Fills desc's text (8 letters), subText (16), subCount and texList.
Task* BossTitleFromList(Task* parent, BossTitleDesc* desc, KZS_TEXTURE_LIST* list, u16 delay);
f32 BossTitleTextWidth(s32 count, const BossTitleLetter* letters, s32 spacing, f32 scale);
// 1 while the card exists and is closing.
s32 BossTitleClosing();
// Starts the caller's close: bit 0x400, alpha 1, the given fade step per frame.
void BossTitleClose(f32 fadeStep);
// The card's own description copy (null for a task that is no card).
BossTitleDesc* BossTitleDescOf(const Task* card);
void Boss2DBegin();
void Boss2DEnd();
