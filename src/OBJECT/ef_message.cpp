// Message fonts. Minimal stand-in until the message window is built: a loaded flag only.
#include "src/OBJECT/ef_message.h"

s32 MsgFontsLoaded = 0;

void MsgFontsLoad() { MsgFontsLoaded = 1; }
void MsgFontsFree() { MsgFontsLoaded = 0; }
