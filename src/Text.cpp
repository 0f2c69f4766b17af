// Message texts and languages.
#include "src/Text.h"

u8 TextLanguage = 1;
