// The desktop's sound output (SDL audio): the sound-effect kit's mixed blocks played by the
// desktop's audio device at the kit's rate and channel count.
#pragma once
#include "platform/audio.h"

namespace plat {

// A device output on the desktop's audio device; null (one log line) when there is none, the
// caller then keeps to the headless output.
SoundOutput* DesktopSoundOutputCreate();

} // namespace plat
