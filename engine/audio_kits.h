// The audio kits the game's sound code drives through the engine: the stream kit (music and
// voices), the cue-sheet kit (sound effects) and the sound output, with their handles and states.
// The engine hands them out as the platform offers them; this is the game's only door to them.
#pragma once
#include "platform/audio.h"
