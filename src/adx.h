// Music streams, jingles and voices.
#pragma once
#include "src/gametypes.h"

extern u8 VoiceLanguage; // 0 Japanese voices, 1 English voices
