// Message texts and languages.
#pragma once
#include "src/gametypes.h"

// Language of texts: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian
// (message files use the letters "jefsgi" in that order).
extern u8 TextLanguage;
extern void* TextCommonBuf; // buffer of the common texts
extern void* TextMcwarnBuf; // buffer of the warning texts

// Allocates and zeroes both text buffers (game start-up).
void TextInit();
// Frees both text buffers when allocated.
void TextFree();
