// Music streams, jingles and voices.
#pragma once
#include "src/gametypes.h"

extern u8 VoiceLanguage;       // 0 Japanese voices, 1 English voices
extern s32 VoiceArchiveLoaded; // 1 once the event-voice archive is loaded

// Releases the music task when it exists.
void AdxTaskRelease();
