// Music streams, jingles and voices.
//! Minimal stand-in until the music task and the voices are built: no music task exists.
#include "src/adx.h"

u8 VoiceLanguage = 1;
s32 VoiceArchiveLoaded = 0;

void AdxTaskRelease() {}
