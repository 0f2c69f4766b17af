// The library fog on or off for the draws that follow (the switch word, then the fog update; the
// renderer's own switch is left as it is): the stage backgrounds draw their skies and far
// pieces without fog and switch it back on after them.
#pragma once
#include "src/Kzutil/kzlight.h"

inline void StageDrawFog(u8 on) {
    KzFogEnable = on;
    kzUpdateFog();
}
