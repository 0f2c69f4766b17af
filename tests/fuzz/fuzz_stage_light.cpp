// Fuzz target: stage light files. The input is split into a stage's light file and its
// companion (a little-endian length of the first, then both), which are loaded into the stage
// light tables as at stage init; the tables are then read.
#include <string>

#include "src/OBJECT/stage_light_file.h"
#include "src/stagelight.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/harness.h"
#include "tests/support/resource_folder.h"

namespace fuzz_stage_light {

ResourceFolder* folder = nullptr;

void SetUp() {
    folder = FuzzResourceFolder();
}

int FuzzOne(const uint8_t* data, size_t size) {
    size_t at = 0;
    size_t first = FuzzTakeWord(data, size, &at);
    if (at > size) return 0;
    if (first > size - at) first = size - at;
    folder->Put("stg05_light.bin", std::string((const char*)data + at, first));
    folder->Put("stg05_light_gc.bin", std::string((const char*)data + at + first, size - at - first));
    StageLightLoad("stg05_light.bin");
    f32 sum = 0.0f;
    for (const StageLightEntry& e : StageLightEntries)
        sum += e.direction[0] + e.diffuse[1] + e.ambient[2];
    return sum > 0.0f ? 1 : 0;
}

FuzzTargetRegistrar registrar({"stage_light", FuzzOne, SetUp});

} // namespace fuzz_stage_light
