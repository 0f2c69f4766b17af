// Fuzz target: the land's visibility maps (BMP pictures, loose or PRS-compressed). The first byte
// chooses the form (even: loose, odd: compressed here as the game's files are); the map is
// loaded and looked up over and around its cells, then freed.
#include <string>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/land.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace fuzz_land_attr_map {

ResourceFolder* folder = nullptr;
u32 colours[512]; // a value for every colour a palette can hold: {colour, value} pairs

void SetUp() {
    folder = FuzzResourceFolder();
    for (u32 i = 0; i < 256; ++i) {
        colours[2 * i] = i * 0x010101u;
        colours[2 * i + 1] = 1u << (i % 8);
    }
}

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    folder->Put("fz.prs", "");
    folder->Put("fz.bmp", "");
    if (data[0] & 1) {
        const std::vector<uint8_t> packed = PrsEncode(data + 1, size - 1);
        folder->Put("fz.prs", std::string(packed.begin(), packed.end()));
    } else {
        folder->Put("fz.bmp", std::string((const char*)data + 1, size - 1));
    }
    const KZS_VECTOR origin = {-8.0f, 0.0f, 8.0f}, cell = {4.0f, 0.0f, -4.0f};
    if (LandAttrMapLoad("fz.bmp", colours, 256, &origin, &cell) != 1) return 0;
    s32 sum = 0;
    for (f32 x = -12.0f; x < 300.0f; x += 7.5f)
        for (f32 z = -300.0f; z < 12.0f; z += 7.5f)
            sum += LandAttrMapLookup(0, x, z);
    LandAttrMapFree();
    return sum & 1;
}

FuzzTargetRegistrar registrar({"land_attr_map", FuzzOne, SetUp});

} // namespace fuzz_land_attr_map
