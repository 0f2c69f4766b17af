// Music streams, jingles and voices.
#include "src/adx.h"

u8 VoiceLanguage = 1;
