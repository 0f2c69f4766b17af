// The input manager facade and the device manager (see input_manager.h).
#include "engine/input_manager.h"

InputDeviceManager::InputDeviceManager() {}
InputDeviceManager::~InputDeviceManager() {}
bool InputDeviceManager::Initialize(void*, void*) { return true; }
void InputDeviceManager::Shutdown() {}
void InputDeviceManager::Update() {}
InputDevice* InputDeviceManager::Keyboard(int) { return InputNullKeyboard(); }
InputDevice* InputDeviceManager::Mouse(int) { return InputNullMouse(); }
InputDevice* InputDeviceManager::Pad(int) { return InputNullPad(); }
InputDevice* InputDeviceManager::Device(int) { return InputNullDevice(); }
void InputDeviceManager::KeyMessage(uint32_t, uint32_t, uint32_t) {}
bool InputDeviceManager::IsKeyboardConnected() { return false; }
bool InputDeviceManager::IsMouseConnected() { return false; }
int InputDeviceManager::ConnectedPadCount() { return 0; }
int InputDeviceManager::RescanXInput() { return 0; }

InputManager::InputManager() : devices_(new InputDeviceManager()) {}
InputManager::~InputManager() { delete devices_; }
bool InputManager::Initialize(void* instance, void* window) {
    if (initialized_) Shutdown();
    bool ok = devices_->Initialize(instance, window);
    initialized_ = 1;
    return ok;
}
void InputManager::Shutdown() {
    if (!initialized_) return;
    devices_->Shutdown();
    initialized_ = 0;
}
void InputManager::Update() { devices_->Update(); }
InputDevice* InputManager::Keyboard(int flag) { return devices_->Keyboard(flag); }
InputDevice* InputManager::Mouse(int flag) { return devices_->Mouse(flag); }
InputDevice* InputManager::Pad(int index) { return devices_->Pad(index); }
InputDevice* InputManager::Device(int index) { return devices_->Device(index); }
void InputManager::KeyMessage(uint32_t m, uint32_t w, uint32_t l) { devices_->KeyMessage(m, w, l); }
bool InputManager::IsKeyboardConnected() { return devices_->IsKeyboardConnected(); }
bool InputManager::IsMouseConnected() { return devices_->IsMouseConnected(); }
int InputManager::ConnectedPadCount() { return devices_->ConnectedPadCount(); }
int InputManager::RescanXInput() { return devices_->RescanXInput(); }

bool IsXInputDevice(uint32_t) { return false; }
