// The graphics library's four pad records in the console layout. Once per frame kzReadPads
// takes the port's merged pad state (game pads and keyboard), translates its button bits into
// the library's bits, derives the held, not-held, newly pressed and released masks from the
// previous frame and scales the sticks.
//
// Library bits: 0x2 B, 0x4 A, 0x8 Start, 0x10 up, 0x20 down, 0x40 left, 0x80 right,
// 0x200 Y, 0x400 X, 0x10000 right trigger, 0x20000 left trigger.
#pragma once
#include "src/gametypes.h"

#include <cstddef>

struct KZS_PAD {
    u32 word0;    // not written by the refresh
    u32 support;  // 0x1F07FE while a pad is connected, 0 when not
    u32 on;       // held buttons
    u32 off;      // ~on
    u32 press;    // held now, not in the previous frame
    u32 release;  // held in the previous frame, not now
    s16 trigger2; // the port's second (right) trigger, 0..255
    s16 trigger1; // the port's first (left) trigger, 0..255
    s16 x1;       // main stick x, port value * 128 / 72
    s16 y1;       // main stick y, -(port value) * 128 / 72 (up is negative)
    s16 x2;       // second stick as the port gives it
    s16 y2;
    u32 spare1;
    u32 spare2;
    u32 prevOn;  // previous held bits of a per-player record
    u32* status; // 0x101 while connected, 0 when not
};
static_assert(sizeof(KZS_PAD) == 52);
static_assert(offsetof(KZS_PAD, on) == 8);
static_assert(offsetof(KZS_PAD, trigger2) == 24);
static_assert(offsetof(KZS_PAD, x1) == 28);
static_assert(offsetof(KZS_PAD, prevOn) == 44);
static_assert(offsetof(KZS_PAD, status) == 48);

constexpr u32 KZ_PAD_SUPPORT = 0x1F07FE;
constexpr u32 KZ_PAD_STATUS_CONNECTED = 0x101;

extern KZS_PAD kzPad[4];            // pads 0-3
extern u32 kzPadStatus[4];          // the status words the records point to
extern KZS_PAD* kzPadTable[4];      // the library's pad-record pointer table
extern u32 KzPortPadPrevious[4][8]; // the port's four pad records of the previous frame

// Per-frame refresh of the four records (runs the port's pad merge first).
void kzReadPads();
// The merge kzReadPads runs (PadMerge); tests may put their own in.
extern s32 (*kzPadMerge)();
// Library bits of port button bits (low 16 bits).
u32 kzRemapButtons(u32 portBits);
// Record of pad 0-3 for peripheral numbers 0, 6, 12, 18; of pad a for other numbers up to 18;
// null for numbers above 18.
KZS_PAD* kzGetPad(s32 a, s32 peripheral);
