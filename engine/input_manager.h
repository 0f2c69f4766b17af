// The engine's input layer: InputManager, the facade the controllers talk to, over an
// InputDeviceManager that opens the platform input, creates the keyboard, the mouse and one
// device per game pad, polls them once per frame and hands them out by index.
//
// Device list order (the device index of the controllers): 0 keyboard, 1 mouse, then the
// joystick-kind controllers in enumeration order, then the slot pads in user-index order
// (only those connected at initialisation).
#pragma once
#include "engine/input_device.h"

#include <vector>

class InputDeviceManager {
  public:
    InputDeviceManager();
    virtual ~InputDeviceManager();
    // False only when the platform input refuses to start (an unreadable input script);
    // a missing input system leaves the manager without devices and answers true.
    virtual bool Initialize(uintptr_t instance, uintptr_t window);
    virtual void Shutdown();
    virtual void Update();
    virtual InputDevice* Keyboard(int flag);
    virtual InputDevice* Mouse(int flag);
    virtual InputDevice* Pad(int index);
    virtual InputDevice* Device(int index);
    virtual void KeyMessage(uint32_t message, uint32_t wparam, uint32_t lparam);
    virtual bool IsKeyboardConnected();
    virtual bool IsMouseConnected();
    virtual int ConnectedPadCount();
    // 1 when the number of connected slot pads differs from the last scan, else 0.
    int RescanXInput();

    int DeviceCount() const { return static_cast<int>(devices_.size()); }
    int PadCount() const { return static_cast<int>(pads_.size()); }

  private:
    struct SlotRecord {
        int user;
        int position;
    };
    plat::Input* input_ = nullptr;
    uintptr_t instance_ = 0;
    uintptr_t window_ = 0;
    InputDevice* keyboard_ = nullptr;
    InputDevice* mouse_ = nullptr;
    std::vector<InputDevice*> pads_;
    std::vector<InputDevice*> devices_; // owns every device
    std::vector<SlotRecord> slots_;
    std::vector<SlotRecord> scan_;
};

class InputManager {
  public:
    InputManager();
    virtual ~InputManager();
    // Shuts down first when already initialised. False when the input refuses to start (an
    // unreadable input script): the program must then stop.
    virtual bool Initialize(uintptr_t instance, uintptr_t window);
    virtual void Shutdown();
    virtual void Update();
    virtual InputDevice* Keyboard(int flag);
    virtual InputDevice* Mouse(int flag);
    virtual InputDevice* Pad(int index);
    virtual InputDevice* Device(int index);
    virtual void KeyMessage(uint32_t message, uint32_t wparam, uint32_t lparam);
    virtual bool IsKeyboardConnected();
    virtual bool IsMouseConnected();
    virtual int ConnectedPadCount();
    virtual int RescanXInput();

    bool Initialized() const { return initialized_ != 0; }
    InputDeviceManager* Devices() { return devices_; }

  private:
    InputDeviceManager* devices_;
    uint8_t initialized_ = 0;
};

// True when the joystick product id (low word vendor, high word product) belongs to a slot pad,
// by the device-id strings of the platform.
bool IsXInputDevice(uint32_t productId);
