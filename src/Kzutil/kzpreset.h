// The renderer's preset table of render-state values.
#pragma once
#include "src/Kzutil/kztypes.h"

// The depth function (render state 4, in the engine's compare order) that the renderer's preset
// table pairs with a key. This renderer keeps no preset table, so every key is absent; an absent
// key gives less-or-equal, the device's own depth function, and not 0, which the device reads as
// "never": the draw and every opaque draw after it (the draw mode's cache does not send the
// function again) would fail the depth test.
s32 kzRenderPresetDepthFunc(s32 key);
