// The desktop's input: the headless input fed by the desktop's keyboard and game controllers.
#pragma once
#include "platform/scripted_input.h"

namespace plat {

// A new desktop input (a plain headless one when the build has no desktop).
ScriptedInput* DesktopInputCreate();
// Sets a key of the process's input from the desktop's key events.
void DesktopKeySet(int scan, bool down);

} // namespace plat
