// Stage light files: the twelve 32-byte light records of a stage ("stg05_light.bin") and the
// optional twelve 48-byte entries of its companion ("stg05_light_gc.bin"), loaded into the
// stage light tables at stage init.
#pragma once
#include "src/gametypes.h"

enum : u32 {
    STAGE_LIGHT_FILE_BYTES = 384,    // 12 records of 32 bytes
    STAGE_LIGHT_GC_FILE_BYTES = 576, // 12 entries of 48 bytes
};

// Loads the named light file (a name with an extension) and its "_gc.bin" companion into
// StageLightRecords and StageLightEntries.
void StageLightLoad(const char* name);
