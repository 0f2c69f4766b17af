// Minimal stand-in definitions for globals of parts not built yet that the sound code reads. They
// are weak: the owning part's own definitions replace them at link time.
#include "src/sound_standins.h"

__attribute__((weak)) s32 PortScreenFlag = 0;
