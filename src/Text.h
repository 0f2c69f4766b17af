// Message texts and languages.
#pragma once
#include "src/gametypes.h"

// Language of texts: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian
// (message files use the letters "jefsgi" in that order).
extern u8 TextLanguage;
