// Garden save files for tests.
#include "tests/support/garden_save_writer.h"

#include <cstring>

#include "tests/support/resource_folder.h"

const char GardenSaveFixturePath[] = "resource/gd_PC/SAVEDATA/TARVO2B__ALF";

namespace {
// The reflected 32-bit cyclic check, bit by bit.
u32 Check(const u8* p, size_t n) {
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
    }
    return ~c;
}
} // namespace

GardenRecord GardenRecordFixture() {
    GardenRecord r;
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
    slot->genes[0] = 1;
}

void GardenRecordSeal(GardenRecord* record) {
    std::memset(record->check, 0, sizeof record->check);
    const u32 v = Check(reinterpret_cast<const u8*>(record), sizeof *record);
    const int pos[4] = {0, 2, 5, 7};
    for (int b : {1, 3, 4, 6}) record->check[b] = 0x5A;
    for (int i = 0; i < 4; ++i) record->check[pos[i]] = static_cast<u8>(v >> (8 * i));
}

std::string GardenSaveImageBytes(const GardenRecord& record) {
    std::string image(65536, '\0');
    std::memcpy(&image[12352], &record, sizeof record);
    return image;
}

std::string GardenSaveFileWrite(ResourceFolder& res, GardenRecord record) {
    GardenRecordSeal(&record);
    std::string image = GardenSaveImageBytes(record);
    res.Put("SAVEDATA/TARVO2B__ALF", image);
    return image;
}
