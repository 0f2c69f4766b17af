// Sound-effect table and requests, pause and focus handling of all sound.
#pragma once
#include "src/gametypes.h"

// Per-frame update of the sound-effect slots; also run while no game frame runs.
void SeTableUpdate();
void SoundPauseAll();
void SoundResumeAll();
// The window became active again.
void SoundFocusRegained();
