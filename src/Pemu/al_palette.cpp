// The creatures' palettes: 39 base palettes loaded when the garden starts, mixed per creature by
// the same axes, growth and alignment that shape its body, and uploaded as three 16-colour banks
// that the creature's body textures are pointed at before it is drawn.
#include <cstring>

#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// The colour path runs from file to table to creature block to texture bank. PemuPalettesLoad
// fills this shared table, and PemuPaletteCompute mixes its entries into the block that
// PemuPaletteBlockAlloc gave the creature, then uploads the result. PemuPaletteBind afterwards
// points the body textures at those banks, so both calls need the same paletteSlot. Each colour is
// stored as blue, green, red, alpha, and the mixing reads the first three.
u8 PemuPaletteTable[PEMU_PALETTES][PEMU_PALETTE_COLOURS][4];

const char* const PemuPaletteFiles[PEMU_PALETTES] = {
    "AL_NC00.GVP", "AL_NC01.GVP", "AL_HCZ.GVP", "AL_HCN.GVP", "AL_HCS.GVP", "AL_HCF.GVP", "AL_HCR.GVP",
    "AL_HCP.GVP",  "AL_DC.GVP",   "AL_HNZ.GVP", "AL_HNN.GVP", "AL_HNS.GVP", "AL_HNF.GVP", "AL_HNR.GVP",
    "AL_HNP.GVP",  "AL_HSZ.GVP",  "AL_HSN.GVP", "AL_HSS.GVP", "AL_HSF.GVP", "AL_HSR.GVP", "AL_HSP.GVP",
    "AL_HFZ.GVP",  "AL_HFN.GVP",  "AL_HFS.GVP", "AL_HFF.GVP", "AL_HFR.GVP", "AL_HFP.GVP", "AL_HRZ.GVP",
    "AL_HRN.GVP",  "AL_HRS.GVP",  "AL_HRF.GVP", "AL_HRR.GVP", "AL_HRP.GVP", "AL_HPZ.GVP", "AL_HPN.GVP",
    "AL_HPS.GVP",  "AL_HPF.GVP",  "AL_HPR.GVP", "AL_HPP.GVP",
};

namespace {
constexpr u32 kBufferBytes = 10244;

// Widens 5 bits to 8 by repeating the top bits at the bottom, so both ends of the range are kept:
// 31 gives 248 + 7 = 255, 16 gives 128 + 4 = 132.
u32 Expand5(u32 v) {
    return v * 8 + v / 4;
}

// Converts one parsed palette into its slot; false when the format is not one of 0, 1, 2, 6.
bool Convert(u8 out[PEMU_PALETTE_COLOURS][4], u32 format, const u8* data, u32 bytes) {
    if (format == 6) {
        // Only whole 4-byte entries inside the data are read. Entries past the twelfth, or past
        // the end of a short file, keep the zeros the loader put there. Each entry is stored with
        // its bytes reversed to match the table's order.
        for (u32 i = 0; i < 12 && (i + 1) * 4 <= bytes; ++i)
            for (u32 k = 0; k < 4; ++k)
                out[i][k] = data[i * 4 + 3 - k];
        return true;
    }
    if (format > 2) return false;
    for (u32 i = 0; i < PEMU_PALETTE_COLOURS && (i + 1) * 2 <= bytes; ++i) {
        const u8* p = data + i * 2;
        u16 e;
        std::memcpy(&e, p, 2);
        // Entries for which ByteSwapSeen answers false are still in the opposite byte order and
        // are swapped here, before any bit field is taken out.
        if (!ByteSwapSeen(p)) e = kzSwap16(e);
        u32 b, g, r, a;
        if (format == 0) {
            b = Expand5(e & 31);
            g = Expand5((e >> 5) & 31);
            r = Expand5((e >> 10) & 31);
            a = (e & 0x8000) ? 0 : 255;
        } else if (format == 1) {
            b = Expand5(e & 31);
            // Green has 6 bits in this format, so it needs its own widening: 63 gives 252 + 3 =
            // 255.
            const u32 g6 = (e >> 5) & 63;
            g = g6 * 4 + g6 / 16;
            r = Expand5((e >> 11) & 31);
            a = 255;
        } else {
            b = (e & 15) * 17;
            g = ((e >> 4) & 15) * 17;
            r = ((e >> 8) & 15) * 17;
            a = ((e >> 12) & 15) * 17;
        }
        out[i][0] = static_cast<u8>(b);
        out[i][1] = static_cast<u8>(g);
        out[i][2] = static_cast<u8>(r);
        out[i][3] = static_cast<u8>(a);
    }
    return true;
}

// The inputs must already lie in 0..255, because a larger value would spill into the neighbouring
// bit field. Fractions are dropped: 128 in all three channels gives 15, 31, 15, packed as 0x7BEF.
u16 Pack565(f32 r, f32 g, f32 b) {
    const u32 r5 = static_cast<u32>(r * 31.0f / 255.0f), g6 = static_cast<u32>(g * 63.0f / 255.0f),
              b5 = static_cast<u32>(b * 31.0f / 255.0f);
    return static_cast<u16>(r5 << 11 | g6 << 5 | b5);
}

const u8* Colour(s32 slot, s32 i) {
    return PemuPaletteTable[slot][i];
}
} // namespace

u8 PemuColourByte(f32 value) {
    // Written as a negated test so that NaN also ends up as 0 and never reaches the cast.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<u8>(value);
}

// First table slot of a kind's palettes, or -1 for a kind that has none. Kind 2 owns slots 0 to 8;
// the others own six each, ordered as base, neutral, axisB negative and positive, then axisA
// negative and positive.
s32 PemuPaletteGroup(s32 kind) {
    switch (kind) {
    case 2: return 0;
    case 6: return 9;
    case 9: return 15;
    case 12: return 21;
    case 15: return 27;
    case 18: return 33;
    default: return -1;
    }
}

void PemuPalettesLoad() {
    u8* buffer = static_cast<u8*>(MEM_CALLOC(1, kBufferBytes));
    if (!buffer) return;
    for (s32 slot = 0; slot < PEMU_PALETTES; ++slot) {
        const char* name = PemuPaletteFiles[slot];
        // Cleared before the read, so every failure path below leaves zeros and not colours from
        // an earlier load.
        std::memset(PemuPaletteTable[slot], 0, sizeof PemuPaletteTable[slot]);
        s32 size = 0;
        if (FileLoadWhole(name, &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0) {
            GameLogWarn("palette \"%s\" could not be read; it is cleared", name);
            continue;
        }
        const u8* c = FileWorkBuffer;
        u32 chunk = 0;
        if (size >= 16) chunk = static_cast<u32>(c[4]) | c[5] << 8 | c[6] << 16 | static_cast<u32>(c[7]) << 24;
        // The order of these tests matters. Size is checked before the header bytes are compared,
        // and chunk < 8 before the unsigned chunk - 8, which would otherwise wrap to a huge
        // length. The chunk length counts 8 header bytes plus the colours: a 112-byte file with
        // chunk 104 holds 96 bytes of colour from offset 16.
        if (size < 16 || std::memcmp(c, "GVPL", 4) != 0 || chunk < 8 || chunk - 8 > static_cast<u32>(size) - 16 ||
            chunk - 8 > kBufferBytes) {
            GameLogWarn("palette \"%s\" is short or damaged; it is cleared", name);
            continue;
        }
        std::memcpy(buffer, c + 16, chunk - 8);
        const u32 format = static_cast<u32>(c[8]) << 8 | c[9];
        if (!Convert(PemuPaletteTable[slot], format, buffer, chunk - 8))
            GameLogWarn("palette \"%s\": colour format %u is not read", name, format);
    }
    MEM_FREE(buffer);
}

// Can be called again for the same creature: an existing block is kept. PemuPaletteCompute does
// nothing without the block, so this has to succeed first.
s32 PemuPaletteBlockAlloc(Task* task) {
    PemuBody* b = PemuBodyOf(task);
    if (!b->palette) b->palette = static_cast<u16*>(MEM_CALLOC(1, 100));
    return b->palette ? 1 : 0;
}

void PemuPaletteCompute(const void* slotRecord, Task* task, s32 paletteSlot) {
    const auto* s = static_cast<const PemuSlot*>(slotRecord);
    u16* out = PemuBodyOf(task)->palette;
    const s32 group = PemuPaletteGroup(s->kind);
    if (!out || group < 0) return;
    const f32 a = s->axisA, bx = s->axisB;
    f32 ca = a < 0.0f ? -a : a, cb = bx < 0.0f ? -bx : bx;
    if (ca == 0.0f) ca = 0.000001f;
    if (cb == 0.0f) cb = 0.000001f;
    if (ca > 1.0f) ca = 1.0f;
    if (cb > 1.0f) cb = 1.0f;
    const f32 g = s->growth < 1.0f ? s->growth : 1.0f;
    // The shares add up to 1 and favour the stronger axis. For axisA 0.5 and axisB -0.25 they are
    // 2/3 and 1/3, so a mix takes 1/3 of the A palette, 1/12 of the B palette and 7/12 of the
    // neutral one.
    const f32 aS = ca / (ca + cb), bS = cb / (ca + cb);
    for (s32 i = 0; i < PEMU_PALETTE_COLOURS; ++i) {
        f32 v[3];
        for (s32 k = 0; k < 3; ++k) {
            if (s->kind == 2) {
                const f32 A = Colour(a >= 0.0f ? 7 : 6, i)[k], B = Colour(bx >= 0.0f ? 5 : 4, i)[k];
                const f32 N = Colour(3, i)[k];
                const f32 young = g * Colour(1, i)[k] + (1.0f - g) * Colour(0, i)[k];
                const f32 al = s->alignment;
                if (al >= 0.0f) {
                    const f32 h = al < 1.0f ? al : 1.0f;
                    const f32 hero = g * (bS * (cb * B + (1.0f - cb) * N) + aS * (ca * A + (1.0f - ca) * N)) +
                                     (1.0f - g) * Colour(2, i)[k];
                    v[k] = h * hero + (1.0f - h) * young;
                } else {
                    // Negative alignment fades straight toward slot 8, whatever the axes are: at
                    // -0.25 the colour is three quarters young and one quarter slot 8.
                    const f32 d = -al < 1.0f ? -al : 1.0f;
                    v[k] = (1.0f - d) * young + d * Colour(8, i)[k];
                }
            } else {
                const f32 Z = Colour(group, i)[k], N = Colour(group + 1, i)[k];
                const f32 A = Colour(group + (a >= 0.0f ? 5 : 4), i)[k];
                const f32 B = Colour(group + (bx >= 0.0f ? 3 : 2), i)[k];
                const f32 mix = bS * (cb * B + (1.0f - cb) * N) + aS * (ca * A + (1.0f - ca) * N);
                v[k] = g * mix + (1.0f - g) * Z;
            }
            v[k] = static_cast<f32>(PemuColourByte(v[k]));
        }
        // The channels were mixed in table order, blue first, so they are handed over in reverse.
        out[i] = Pack565(v[2], v[1], v[0]);
    }
    // Banks are numbered in threes: paletteSlot 2 fills banks 6, 7 and 8.
    for (s32 i = 0; i < 3; ++i)
        PaletteBankUpload(out + 16 * i, 16, 3 * paletteSlot + i);
}

// Creatures of one kind share the same three texture entries, so the last bind wins and each
// creature must be bound again before its own draw. The texture list used is the current one;
// without it, or for a kind without palettes, nothing changes.
void PemuPaletteBind(Task* task, s32 paletteSlot) {
    static const s32 kTextures[6][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12, 13, 14}, {15, 16, 17}};
    const s32 kind = PemuSlotOf(task)->kind;
    const s32 row = kind == 2 ? 0 : kind == 6 ? 1 : kind == 9 ? 2 : kind == 12 ? 3 : kind == 15 ? 4 : kind == 18 ? 5 : -1;
    if (row < 0) return;
    KZS_TEXTURE_LIST* list = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    if (!list || !list->entries) return;
    for (s32 i = 0; i < 3; ++i) {
        const s32 e = kTextures[row][i];
        if (KZS_TEXTURE_SLOT* slot = kzTextureListSlot(list, e, "garden palette"))
            slot->paletteBank = 3 * paletteSlot + i;
    }
}
