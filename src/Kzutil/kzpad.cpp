// The library's pad records (see kzpad.h).
#include "src/Kzutil/kzpad.h"

#include "port/controller_manager.h"

KZS_PAD kzPad[4];
u32 kzPadStatus[4];
KZS_PAD* kzPadTable[4] = {&kzPad[0], &kzPad[1], &kzPad[2], &kzPad[3]};
u32 KzPortPadPrevious[4][8];

void kzReadPads() { PadMerge(); }

u32 kzRemapButtons(u32) { return 0; }

KZS_PAD* kzGetPad(s32 a, s32 peripheral) {
    if (peripheral < 0 || peripheral > 18 || a < 0 || a > 3) return nullptr;
    return &kzPad[a];
}
