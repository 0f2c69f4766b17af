// The game routines the port calls, behind one table so that tests of the port can put
// recording stand-ins in. It holds the game's own routines unless a test changes it.
#pragma once
#include "base/types.h"

struct PortGameCalls {
    s32 (*frameRun)();            // one game frame; non-zero ends the program
    void (*modeInit)();           // the game's start-up
    void (*shutdown)();           // the game's shutdown
    s32 (*loadDataLibrary)();     // loads the external data module
    void (*seTableUpdate)();      // per-frame sound-effect update
    void (*soundPauseAll)();      // the program lost the focus
    void (*soundFocusRegained)(); // the program got the focus back
    void (*vibStopAll)();         // stop every controller's vibration
};

extern PortGameCalls PortGame;
// The game's own routines.
extern const PortGameCalls kPortGameDefault;
