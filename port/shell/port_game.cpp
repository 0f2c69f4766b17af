// The game routines the port calls.
#include "port/shell/port_game.h"

#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/sound.h"
#include "src/vibration.h"

// Binds the shell's calls to the game's own routines; the initialiser is positional, so its order
// must follow PortGameCalls.
const PortGameCalls kPortGameDefault = {
    FrameRun,      GameModeInit,  GameShutdown,       LoadDataLibrary,
    SeTableUpdate, SoundPauseAll, SoundFocusRegained, VibStopAll,
};

PortGameCalls PortGame = kPortGameDefault;
