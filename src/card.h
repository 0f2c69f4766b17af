// Progress record, save image and the save device.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

// The live progress record (512 bytes).
struct ProgressRecord {
    u8 upgrades[29];  // character upgrade bytes
    u8 pad29;
    u8 storyPos;      // position reached in the current story
    u8 storyPos2;     // second story-position byte
    u8 currentStory;  // current story
    u8 storyMode;     // story-mode byte
    u8 rest[478];
};
static_assert(sizeof(ProgressRecord) == 512);
static_assert(offsetof(ProgressRecord, storyPos) == 30);
static_assert(offsetof(ProgressRecord, currentStory) == 32);

enum : u32 { SAVE_IMAGE_SIZE = 13476, SAVE_IMAGE_EMBLEM_COUNT = 14 };

extern ProgressRecord Progress;
extern u8 SaveImageBuf[SAVE_IMAGE_SIZE];
extern s32 CardBusy; // 1 while a save is in progress

// The emblem count held in the save image.
u8 SaveImageEmblemCount();
// Brings a save that is still in progress to its end (called before the game frees its buffers).
void CardSaveFinish();
