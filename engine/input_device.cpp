// Input devices (see input_device.h).
#include "engine/input_device.h"

bool InputDevice::WasPressed(int n) { return IsConnected() && ButtonState(n, true) && !ButtonState(n, false); }
bool InputDevice::WasReleased(int n) { return IsConnected() && !ButtonState(n, true) && ButtonState(n, false); }
bool InputDevice::IsHeld(int n) { return IsConnected() && ButtonState(n, true) && ButtonState(n, false); }
bool InputDevice::IsDown(int n) { return IsConnected() && ButtonState(n, true); }

int InputKeyScanCode(InputKeyCode) { return -1; }
InputKeyCode InputKeyFromScanCode(int) { return -1; }
float InputDeadZone(float v, float) { return v; }
InputVector InputRadialDeadZone(InputVector v, float) { return v; }

namespace {
class NullDevice : public InputDevice {};
NullDevice g_nullKeyboard, g_nullMouse, g_nullPad, g_nullDevice;
} // namespace
InputDevice* InputNullKeyboard() { return &g_nullKeyboard; }
InputDevice* InputNullMouse() { return &g_nullMouse; }
InputDevice* InputNullPad() { return &g_nullPad; }
InputDevice* InputNullDevice() { return &g_nullDevice; }
