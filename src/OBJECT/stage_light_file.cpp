// Stage light files (see stage_light_file.h).
#include "src/OBJECT/stage_light_file.h"

#include <cstdio>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/stagelight.h"

namespace {
static_assert(sizeof(StageLightRecords) == STAGE_LIGHT_FILE_BYTES);
static_assert(sizeof(StageLightEntries) == STAGE_LIGHT_GC_FILE_BYTES);

// Reads a light file into table (capacity bytes): at most the table is copied, and only the
// whole words read are copied and converted. Returns the bytes copied, 0 when the file is missing.
u32 LightFileRead(const char* name, void* table, u32 capacity) {
    s32 size = 0;
    // The file passes through the shared work buffer, which the next load reuses, so its bytes are
    // copied out below.
    if (FileLoadWhole(name, &size, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0 || size <= 0) return 0;
    u32 bytes = (u32)size;
    // A size that differs is cut to fit: 390 bytes for a 384-byte table become 384, and 383 become
    // 380.
    if (bytes != capacity) {
        GameLogWarn("StageLightLoad: %s holds %d bytes, expected %u", name, (int)size, capacity);
        if (bytes > capacity) bytes = capacity;
        bytes &= ~3u; // whole words only
    }
    std::memcpy(table, FileWorkBuffer, bytes);
    u8* words = static_cast<u8*>(table);
    for (u32 at = 0; at + 4 <= bytes; at += 4) {
        if (ByteSwapSeen(words + at)) continue;
        u32 v;
        // Going through memcpy lets a word be read and written without treating the byte table as
        // an array of u32.
        std::memcpy(&v, words + at, 4);
        v = kzSwap32(v);
        std::memcpy(words + at, &v, 4);
    }
    return bytes;
}
} // namespace

void StageLightLoad(const char* name) {
    if (!name) return;
    char second[64];
    std::snprintf(second, sizeof(second), "%s", name);
    // The companion's name is built from the part before the first dot: "stg05_light.bin" becomes
    // "stg05_light_gc.bin".
    if (char* dot = std::strchr(second, '.')) *dot = '\0';
    const size_t len = std::strlen(second);
    // The suffix takes 8 bytes with its terminator, so at most 56 characters may stand before it.
    if (len + sizeof("_gc.bin") > sizeof(second)) {
        GameLogWarn("StageLightLoad: light file name %s is too long", name);
        return;
    }
    std::memcpy(second + len, "_gc.bin", sizeof("_gc.bin"));

    std::memset(&StageLightRecords[0], 0, sizeof(StageLightRecords[0]));
    LightFileRead(name, StageLightRecords, sizeof(StageLightRecords));

    std::memset(&StageLightEntries[0], 0, sizeof(StageLightEntries[0]));
    // The entries are first derived from the records, with colour multiplied by intensity and one
    // ambient value for the three channels, so a stage without a companion still has lights.
    for (s32 i = 0; i < STAGE_LIGHT_COUNT; i++) {
        const StageLightRecord& r = StageLightRecords[i];
        StageLightEntry& e = StageLightEntries[i];
        for (s32 k = 0; k < 3; k++) {
            e.direction[k] = r.direction[k];
            e.diffuse[k] = r.colour[k] * r.intensity;
            e.ambient[k] = r.ambient;
        }
    }
    // This read has to come last: it overwrites the derived entries, and a short companion
    // replaces just the leading ones.
    LightFileRead(second, StageLightEntries, sizeof(StageLightEntries));
}
