// The library fog on or off for the draws that follow (the switch word, then the fog update; the
// renderer's own switch is left as it is): the stage backgrounds draw their skies and far
// pieces without fog and switch it back on after them.
#pragma once
#include "src/Kzutil/kzlight.h"

inline void StageDrawFog(u8 on) {
    KzFogEnable = on;
    kzUpdateFog();
}

// The library fog paused for the draws of its life (an electric field, a glowing handle): off
// when it is on and no background holds it locked, and afterwards back on. Fog that was off, or
// locked, is left exactly as it was.
struct StageFogPause {
    const bool paused = KzFogEnable != 0 && !KzFogLock;
    StageFogPause() {
        if (paused) StageDrawFog(0);
    }
    ~StageFogPause() {
        if (paused) StageDrawFog(1);
    }
    StageFogPause(const StageFogPause&) = delete;
    StageFogPause& operator=(const StageFogPause&) = delete;
};
