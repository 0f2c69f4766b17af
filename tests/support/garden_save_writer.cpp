// Garden save files for tests.
#include "tests/support/garden_save_writer.h"

#include <cstring>

#include "src/Pemu/al_look.h"
#include "tests/support/resource_folder.h"

const char GardenSaveFixturePath[] = "resource/gd_PC/SAVEDATA/TARVO2B__ALF";

namespace {
// The reflected 32-bit cyclic check, bit by bit.
u32 Check(const u8* p, size_t n) {
    // The register starts with all bits set and is inverted at the end, as in the common CRC-32.
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The lowest bit leaves first; when it was set, the polynomial is mixed into the shifted
        // rest.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
    }
    return ~c;
}
} // namespace

GardenRecord GardenRecordFixture() {
    GardenRecord r;
    // The wipe has to come before the item loops, which would otherwise lose their -1 marks.
    std::memset(&r, 0, sizeof r);
    r.id[1] = 0x1234;
    for (GardenItemRecord& i : r.fruit) i.kind = i.area = -1;
    for (GardenItemRecord& i : r.seeds) i.kind = i.area = -1;
    for (GardenItemRecord& i : r.headwear) i.kind = i.area = -1;
    for (GardenItemRecord& i : r.animals) i.kind = i.area = -1;
    return r;
}

void GardenChildSlot(PemuSlot* slot, u8 area) {
    std::memset(slot, 0, sizeof *slot);
    slot->kind = 2;
    slot->homeArea = area;
    slot->kinderChoice = 255;
    slot->lifePoints = slot->lifeLow = 3000;
    std::memset(slot->bodyParts, 255, sizeof slot->bodyParts); // no animal parts, as a new creature
    slot->genes[0] = 1;
}

void GardenRecordSeal(GardenRecord* record) {
    // The sum runs over the whole record, check block included, so the block must be zero while it
    // is taken. This also lets a sealed record be sealed again with the same result.
    std::memset(record->check, 0, sizeof record->check);
    const u32 v = Check(reinterpret_cast<const u8*>(record), sizeof *record);
    // The sum is scattered lowest byte first: 0x11223344 puts 0x44 at 0, 0x33 at 2, 0x22 at 5 and
    // 0x11 at 7. The filler takes the four places between.
    const int pos[4] = {0, 2, 5, 7};
    for (int b : {1, 3, 4, 6}) record->check[b] = 0x5A;
    for (int i = 0; i < 4; ++i) record->check[pos[i]] = static_cast<u8>(v >> (8 * i));
}

std::string GardenSaveImageBytes(const GardenRecord& record) {
    std::string image(65536, '\0');
    // Copies the record as it stands, without sealing it, so a caller that wants a valid check
    // block must seal first.
    std::memcpy(&image[12352], &record, sizeof record);
    return image;
}

// The record comes by value, so sealing changes this copy and the caller's own keeps its check
// block.
std::string GardenSaveFileWrite(ResourceFolder& res, GardenRecord record) {
    GardenRecordSeal(&record);
    std::string image = GardenSaveImageBytes(record);
    res.Put("SAVEDATA/TARVO2B__ALF", image);
    return image;
}

std::string GardenPaletteBytes(u16 format, const std::vector<u16>& entries) {
    std::string out = "GVPL";
    // The size leaves out the tag and the size field itself: 48 entries give 8 + 96 = 104, in a
    // file of 112 bytes. It is stored lowest byte first, unlike the fields after it.
    const u32 size = static_cast<u32>(8 + entries.size() * 2);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    const u16 head[4] = {format, 0, 0, static_cast<u16>(entries.size())};
    for (u16 h : head) {
        out.push_back(static_cast<char>(h >> 8));
        out.push_back(static_cast<char>(h & 0xFF));
    }
    for (u16 e : entries) {
        out.push_back(static_cast<char>(e >> 8));
        out.push_back(static_cast<char>(e & 0xFF));
    }
    return out;
}

u16 GardenPaletteEntry(s32 slot, s32 colour) {
    // The remainders keep each part within its 5, 6 or 5 bits. Slot 3, colour 10 gives red 3,
    // green 10 and blue 13, packed as 0x194D.
    const u32 r = static_cast<u32>(slot % 32), g = static_cast<u32>(colour % 64), b = static_cast<u32>((slot + colour) % 32);
    return static_cast<u16>(r << 11 | g << 5 | b);
}

void GardenPalettesWrite(const std::function<void(const std::string&, const std::string&)>& put) {
    for (s32 s = 0; s < 39; ++s) {
        std::vector<u16> e(48);
        for (s32 c = 0; c < 48; ++c)
            e[c] = GardenPaletteEntry(s, c);
        put(PemuPaletteFiles[s], GardenPaletteBytes(1, e));
    }
}

void GardenPalettesWrite(const ResourceFolder& res) {
    GardenPalettesWrite([&](const std::string& name, const std::string& bytes) { res.Put(name, bytes); });
}
