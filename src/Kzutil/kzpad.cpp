// The library's pad records (see kzpad.h).
#include "src/Kzutil/kzpad.h"

#include "port/controller_manager.h"

// Turns the port's merged pad state into the four library records that kzGetPad hands out.
// kzReadPads is the once-per-frame step: it saves the old port state, runs the merge, then
// rebuilds each connected record from the two. Press and release come from comparing that pair, so
// a second call in one frame compares against the first one's state and loses them.
KZS_PAD kzPad[4] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &kzPadStatus[0]},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &kzPadStatus[1]},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &kzPadStatus[2]},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &kzPadStatus[3]},
};
u32 kzPadStatus[4];
KZS_PAD* kzPadTable[4] = {&kzPad[0], &kzPad[1], &kzPad[2], &kzPad[3]};
u32 KzPortPadPrevious[4][8];
s32 (*kzPadMerge)() = PadMerge;

static_assert(sizeof(PortPadState) == sizeof(KzPortPadPrevious));

namespace {
struct RemapPair {
    u32 port;
    u32 library;
};
const RemapPair KzButtonRemap[12] = {
    {0x1, 0x40},   {0x2, 0x80},  {0x4, 0x20},  {0x8, 0x10},    {0x40, 0x20000}, {0x20, 0x10000},
    {0x10, 0x100}, {0x100, 0x4}, {0x200, 0x2}, {0x400, 0x400}, {0x800, 0x200},  {0x1000, 0x8},
};

s16 StickScale(s32 value) {
    // The division truncates toward zero and nothing is clamped: 72 gives 128, 36 gives 64, -1
    // gives -1.
    return static_cast<s16>(value * 128 / 72);
}
} // namespace

// Port bits missing from the table, such as 0x80, are dropped. 0x1100 gives 0x4 | 0x8 = 0xC.
u32 kzRemapButtons(u32 portBits) {
    portBits &= 0xFFFF;
    u32 bits = 0;
    for (const RemapPair& pair : KzButtonRemap)
        if (portBits & pair.port) bits |= pair.library;
    return bits;
}

void kzReadPads() {
    // Must run before the merge refreshes PortPadState; copied afterwards, no button would differ.
    std::memcpy(KzPortPadPrevious, PortPadState, sizeof(KzPortPadPrevious));
    if (kzPadMerge) kzPadMerge();
    for (int i = 0; i < 4; ++i) {
        const PortPadRecord& port = PortPadState[i];
        KZS_PAD& pad = kzPad[i];
        if (!pad.status) pad.status = &kzPadStatus[i];
        if (port.status != 0) {
            pad.support = 0;
            *pad.status = 0;
            // The button masks and sticks keep their last values here, so readers check support or
            // the status word first.
            continue;
        }
        u32 now = port.buttons & 0xFFFF;
        u32 before = KzPortPadPrevious[i][1] & 0xFFFF;
        u32 changed = now ^ before;
        pad.support = KZ_PAD_SUPPORT;
        pad.on = kzRemapButtons(now);
        pad.off = ~pad.on;
        pad.press = kzRemapButtons(now & changed);
        pad.release = kzRemapButtons(before & changed);
        pad.trigger1 = static_cast<s16>(port.leftTrigger);
        pad.trigger2 = static_cast<s16>(port.rightTrigger);
        pad.x1 = StickScale(port.leftX);
        pad.y1 = StickScale(-port.leftY);
        pad.x2 = static_cast<s16>(port.rightX);
        pad.y2 = static_cast<s16>(port.rightY);
        *pad.status = KZ_PAD_STATUS_CONNECTED;
    }
}

KZS_PAD* kzGetPad(s32 a, s32 peripheral) {
    switch (peripheral) {
    case 0:
        return &kzPad[0];
    case 6:
        return &kzPad[1];
    case 12:
        return &kzPad[2];
    case 18:
        return &kzPad[3];
    default:
        break;
    }
    // For the other numbers a picks the record: 7 with a = 2 gives pad 2.
    if (peripheral < 0 || peripheral > 18 || a < 0 || a > 3) return nullptr;
    return &kzPad[a];
}
