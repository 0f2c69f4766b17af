// Progress record, save image and the save device. Minimal stand-in until saving is built: the
// records only; no save is ever in progress.
#include "src/card.h"

ProgressRecord Progress;
u8 SaveImageBuf[SAVE_IMAGE_SIZE];
s32 CardBusy = 0;

u8 SaveImageEmblemCount() { return SaveImageBuf[SAVE_IMAGE_EMBLEM_COUNT]; }

void CardSaveFinish() { CardBusy = 0; }
