// "LandModChg": land pieces drawn as flip-books of models. In its land table the low 16 bits of
// an entry's mask word hold a group (high byte) and a frame (low byte); every entry of frame 0
// of a group is drawn each game frame with the group's model number (frame count mod frames).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct LandTable;
struct LandEntry;
struct KZS_TEXTURE_LIST;
struct KZS_CHUNK_MODEL;

namespace stg32 {
struct LandModChgGroup {
    s32 frameCount;
    KZS_CHUNK_MODEL** frames;
    s32 entryCount;
    LandEntry* entries; // copies of the group's frame-0 entries
};
struct LandModChgWork {
    LandModChgGroup* groups;
    KZS_TEXTURE_LIST* texList;
};
} // namespace stg32

// The task (level 1) for the table; null when the table is null or no task can be had. The
// number of groups is kept in the 16-bit word after the status.
Task* LandModChgCreate(const LandTable* table);
// The lowest and highest group byte over the table's entries (-1 and -1 for an empty table).
void LandModChgGroupRange(const LandTable* table, s32* lowest, s32* highest);
void LandModChgDisplay(Task* task);
void LandModChgDestroy(Task* task);
stg32::LandModChgWork* LandModChgWorkOf(const Task* task);
// The model a group shows at a game frame (counted as unsigned), or null for a group without frames.
KZS_CHUNK_MODEL* LandModChgFrame(const stg32::LandModChgGroup* group, s32 frame);
