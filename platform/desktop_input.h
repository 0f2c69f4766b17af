// The desktop's input: the headless input fed by the desktop's keyboard and game controllers.
#pragma once
#include "platform/scripted_input.h"

namespace plat {

// A new desktop input (a plain headless one when the build has no desktop).
ScriptedInput* DesktopInputCreate();
// Sets a key of the process's input from the desktop's key events.
void DesktopKeySet(int scan, bool down);

// Test seam: a virtual game controller on the desktop (SDL's virtual joysticks), so that the
// controller path runs without a device plugged in. Attach gives its number (-1 when the build
// or the desktop has none); buttons (PadSlotButton bits) and axes (as the controller's raw
// axes: -32768..32767, sticks with Y down, triggers from released to full) are read at the next
// poll; Rumble is the last rumble the input asked of it (low << 16 | high); Detach unplugs it.
int DesktopTestPadAttach();
void DesktopTestPadButton(int pad, uint16_t button, bool down);
void DesktopTestPadAxis(int pad, PadSlotAxis axis, int value);
uint32_t DesktopTestPadRumble(int pad);
void DesktopTestPadDetach(int pad);

} // namespace plat
