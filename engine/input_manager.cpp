// The input manager facade and the device manager (see input_manager.h).
#include "engine/input_manager.h"

#include "engine/log.h"

#include <cstring>

// ---- device manager -----------------------------------------------------------------------

InputDeviceManager::InputDeviceManager() {}

// Shutdown empties the lists and clears input_, so running it here after an explicit Shutdown does
// nothing more.
InputDeviceManager::~InputDeviceManager() {
    Shutdown();
}

// Opens the platform input and builds the device list in a fixed order: keyboard at 0, mouse at 1,
// joysticks, then slot pads. It appends to the lists, so an earlier set must be shut down first;
// InputManager::Initialize does that.
bool InputDeviceManager::Initialize(uintptr_t instance, uintptr_t window) {
    instance_ = instance;
    window_ = window;
    plat::Input* input = &plat::InputGet();
    plat::InputOpenResult opened = input->Open(window);
    if (opened == plat::InputOpenResult::BadScript) {
        EngineLogWrite(LOG_ERROR, "Input", "the input script could not be read; the program cannot start");
        return false;
    }
    // Set only after the script check, so a refused start leaves nothing for Shutdown to close.
    // Without an input system it is still set, and the empty lists make the getters return the
    // null devices.
    input_ = input;
    if (opened != plat::InputOpenResult::Ok) {
        EngineLogWrite(LOG_WARNING_1, "Input", "no input system: every device answers as absent");
        return true;
    }

    keyboard_ = new InputKeyboard(input);
    devices_.push_back(keyboard_);
    // The result is ignored: a keyboard that could not be created stays in the list and reports
    // itself as not connected.
    keyboard_->Initialize();

    mouse_ = new InputMouse(input);
    devices_.push_back(mouse_);
    mouse_->Initialize();

    int sticks = input->JoystickCount();
    for (int i = 0; i < sticks; ++i) {
        if (!input->JoystickCreate(i)) continue;
        // Such a pad shows up both as a joystick and in a slot; keeping both would list one
        // controller twice.
        if (IsXInputDevice(input->JoystickProductId(i))) {
            input->JoystickRelease(i); // served as a slot pad below
            continue;
        }
        InputDevice* pad = new InputJoystickPad(input, i);
        pad->Initialize();
        // Pad numbers are positions in pads_, not platform indices. If joystick 1 of 0 to 2 is
        // skipped, joystick 2 becomes pad 1 and the first connected slot pad becomes pad 2.
        pads_.push_back(pad);
        devices_.push_back(pad);
    }

    for (int user = 0; user < 4; ++user) {
        if (!input->PadSlotConnected(user)) continue;
        InputDevice* pad = new InputSlotPad(input, user);
        pad->Initialize();
        // Recorded before the push, so size() is the index the new pad is about to get.
        slots_.push_back({user, static_cast<int>(pads_.size())});
        pads_.push_back(pad);
        devices_.push_back(pad);
    }
    return true;
}

// devices_ owns the objects; pads_, keyboard_ and mouse_ only point into the same set, so deleting
// goes through devices_ alone. Release calls into the platform, so Close has to come last. Device
// pointers handed out earlier are invalid afterwards.
void InputDeviceManager::Shutdown() {
    for (InputDevice* device : devices_) {
        device->Release();
        delete device;
    }
    devices_.clear();
    pads_.clear();
    slots_.clear();
    scan_.clear();
    keyboard_ = mouse_ = nullptr;
    if (input_) input_->Close();
    input_ = nullptr;
}

void InputDeviceManager::Update() {
    if (!input_) return;
    // Runs once per update, ahead of the device polls.
    input_->BeginPoll();
    for (InputDevice* device : devices_)
        device->Poll();
}

InputDevice* InputDeviceManager::Keyboard(int flag) {
    // Any flag other than 0 selects the null device, so callers never get a null pointer.
    return (keyboard_ && flag == 0) ? keyboard_ : InputNullKeyboard();
}

InputDevice* InputDeviceManager::Mouse(int flag) {
    return (mouse_ && flag == 0) ? mouse_ : InputNullMouse();
}

InputDevice* InputDeviceManager::Pad(int index) {
    if (index < 0 || index >= static_cast<int>(pads_.size())) return InputNullPad();
    return pads_[index];
}

InputDevice* InputDeviceManager::Device(int index) {
    if (index < 0 || index >= static_cast<int>(devices_.size())) return InputNullDevice();
    return devices_[index];
}

void InputDeviceManager::KeyMessage(uint32_t message, uint32_t wparam, uint32_t lparam) {
    // The cast holds because keyboard_ is only ever assigned an InputKeyboard.
    if (keyboard_) static_cast<InputKeyboard*>(keyboard_)->KeyMessage(message, wparam, lparam);
}

bool InputDeviceManager::IsKeyboardConnected() {
    return keyboard_ && keyboard_->IsConnected();
}
bool InputDeviceManager::IsMouseConnected() {
    return mouse_ && mouse_->IsConnected();
}

int InputDeviceManager::ConnectedPadCount() {
    // Counts by the state of the last poll; it does not ask the platform again.
    int count = 0;
    for (InputDevice* pad : pads_)
        if (pad->IsConnected()) ++count;
    return count;
}

// Refreshes the slot list only: no pad is created or deleted, and pads_ keeps its numbering. The
// answer is 1 when the number of occupied slots differs from the last list, so the sizes are
// compared before the swap.
int InputDeviceManager::RescanXInput() {
    if (!input_) return 0;
    scan_.clear();
    for (int user = 0; user < 4; ++user)
        if (input_->PadSlotConnected(user)) scan_.push_back({user, static_cast<int>(scan_.size())});
    int changed = scan_.size() != slots_.size() ? 1 : 0;
    slots_.swap(scan_);
    scan_.clear();
    return changed;
}

// ---- facade -------------------------------------------------------------------------------

InputManager::InputManager() : devices_(new InputDeviceManager()) {}

InputManager::~InputManager() {
    // No Shutdown is needed first, since the manager's destructor does it.
    delete devices_;
}

bool InputManager::Initialize(uintptr_t instance, uintptr_t window) {
    // A second call restarts the input system from an empty device list.
    if (initialized_) Shutdown();
    if (!devices_->Initialize(instance, window)) return false;
    initialized_ = 1;
    return true;
}

void InputManager::Shutdown() {
    if (!initialized_) return;
    devices_->Shutdown();
    initialized_ = 0;
}

void InputManager::Update() {
    // The calls below may come before Initialize: the manager exists from construction on and then
    // does nothing or answers with null devices.
    devices_->Update();
}
InputDevice* InputManager::Keyboard(int flag) {
    return devices_->Keyboard(flag);
}
InputDevice* InputManager::Mouse(int flag) {
    return devices_->Mouse(flag);
}
InputDevice* InputManager::Pad(int index) {
    return devices_->Pad(index);
}
InputDevice* InputManager::Device(int index) {
    return devices_->Device(index);
}
void InputManager::KeyMessage(uint32_t m, uint32_t w, uint32_t l) {
    devices_->KeyMessage(m, w, l);
}
bool InputManager::IsKeyboardConnected() {
    return devices_->IsKeyboardConnected();
}
bool InputManager::IsMouseConnected() {
    return devices_->IsMouseConnected();
}
int InputManager::ConnectedPadCount() {
    return devices_->ConnectedPadCount();
}
int InputManager::RescanXInput() {
    return devices_->RescanXInput();
}

// ---- device identification ----------------------------------------------------------------

namespace {
// The hexadecimal number after a marker such as "VID_" (four digits at most), 0 when absent.
uint32_t HexAfter(const char* text, const char* marker) {
    const char* p = std::strstr(text, marker);
    if (!p) return 0;
    p += std::strlen(marker);
    uint32_t value = 0;
    // Stops at the first character that is no hex digit, which includes the terminator, so a short
    // number ends cleanly: "VID_1F&" gives 0x1F = 31.
    for (int i = 0; i < 4; ++i) {
        char c = p[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}
} // namespace

// Searches the platform's device ids for an "IG_" marker, which XInput devices carry, and compares
// vendor and product with productId.
bool IsXInputDevice(uint32_t productId) {
    plat::Input& input = plat::InputGet();
    char id[512];
    for (int i = 0; input.DeviceIdAt(i, id, sizeof(id)); ++i) {
        // Guarantees a terminator for strstr even when an id fills the buffer.
        id[sizeof(id) - 1] = '\0';
        if (!std::strstr(id, "IG_")) continue;
        uint32_t vid = HexAfter(id, "VID_");
        uint32_t pid = HexAfter(id, "PID_");
        // The product number is the high half, the vendor number the low half: VID_1234 with
        // PID_00AB gives 0x00AB1234.
        if (((pid << 16) | vid) == productId) return true;
    }
    return false;
}
