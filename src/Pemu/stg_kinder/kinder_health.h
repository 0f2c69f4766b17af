// The kindergarten's health centre: a check-up that finds and heals one ailment of the brought
// creature, its three-page profile, or a look at the item the player holds.
#pragma once
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/gametypes.h"

struct Task;
struct AlMsgWindow;
struct PemuSlot;

struct KinderHealthRecord {
    u32 state;
    Task* room;
    Task* pemu;
    s32 mood;
    s32 diagnosis;
    u8 profileShown;
    u8 page; // 0..2
    u16 pageTurn;
    Task* profileCopy;
    Task* checkupCopy;
    u8 itemShown;
    f32 itemHeight, itemSpeed, itemFrame;
    AlMsgWindow* window;
    KinderMenu menu;
    u8* messages;
    Task* diagnosisWindow;
    Task* doctor;
    s32 shownPage; // the page whose texts are laid out, -1 none
    struct AlGlyphList* pageLines[12];
};
extern KinderHealthRecord* KinderHealth; // while the room runs

// One frame of the held item's bounce.
void KinderItemBounce(f32* height, f32* speed);
// 1 when the held item on the examination table plays its motion: an animal (category 2 with an
// index below 21).
s32 KinderItemAnimated(s32 category, const struct GardenItemRecord* item);
// The profile's page after a turn (-1 back, +1 on), wrapping over 0..2.
s32 KinderProfileTurn(s32 page, s32 step);
// The diagnosis line of profile page 1 (looked up, never healed): 120 + 2 code, or 134.
s32 KinderProfileDiagnosisMsg(const PemuSlot* slot);
// The character text of page 1 for a code (-1 none).
s32 KinderMoodMsg(s32 code);
// The age and page 2 texts: the message of slot byte 266 (-1 the fixed text) and its number.
s32 KinderProfileRankMsg(s32 t, s32* number);
void KinderCopyRelease(Task** copy);
// A u16 of the slot at a byte offset (0 outside the slot).
u16 KinderSlotWord(const PemuSlot* slot, s32 offset);
// The icon of medal bit 0-9 on profile page 2 (-1 for other bits).
s32 KinderMedalIcon(s32 bit);
// The numbers a profile text carries, in the order of its placeholders: 65 the age (slot u16 at
// 134 / 60), 66 the slot u16 at 142, 67 the u16s at 272, 274 and 276, 68 and 69 the number of
// slot byte 266; the count (0 for other texts).
s32 KinderProfileNumbers(s32 message, const PemuSlot* slot, s32* out);
// A profile text with its numbers put into its placeholders in order, cut to size.
void KinderProfileTextFill(s32 message, const PemuSlot* slot, const char* text, char* out, s32 size);
// The file entries a profile page shows (headings first) for a creature of a display row, at
// most max; the count.
s32 KinderProfileMessages(s32 page, const PemuSlot* slot, s32 mood, s32 row, s32* out, s32 max);
