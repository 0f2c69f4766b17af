// Input hardware as the engine's input devices see it: the system keyboard and mouse, up to
// four game pads of the slot kind (user index 0..3, motor speeds), other game controllers of
// the joystick kind (product ids, force-feedback magnitudes) and the plug-and-play device-id
// strings that tell the two pad kinds apart. One process-wide instance; the headless build
// uses ScriptedInput (platform/scripted_input.h), which tests can replace with their own.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// Keyboard state: one byte per scan code, bit 7 set while the key is down.
constexpr int kKeyStateSize = 256;

// Mouse state of one poll: movement since the last poll and four buttons (bit 7 = down).
struct MouseState {
    int32_t dx;
    int32_t dy;
    int32_t wheel;
    uint8_t buttons[4];
};
static_assert(sizeof(MouseState) == 16);

// Buttons of a slot pad, our own bit order.
enum PadSlotButton : uint16_t {
    PAD_SLOT_A = 0x0001,
    PAD_SLOT_B = 0x0002,
    PAD_SLOT_X = 0x0004,
    PAD_SLOT_Y = 0x0008,
    PAD_SLOT_LEFT_SHOULDER = 0x0010,
    PAD_SLOT_RIGHT_SHOULDER = 0x0020,
    PAD_SLOT_BACK = 0x0040,
    PAD_SLOT_START = 0x0080,
    PAD_SLOT_LEFT_THUMB = 0x0100,
    PAD_SLOT_RIGHT_THUMB = 0x0200,
    PAD_SLOT_UP = 0x0400,
    PAD_SLOT_DOWN = 0x0800,
    PAD_SLOT_LEFT = 0x1000,
    PAD_SLOT_RIGHT = 0x2000,
};

// One read of a slot pad. Sticks are -32768..32767 (Y positive is up), triggers 0..255.
struct PadSlotState {
    uint32_t packet;  // changes whenever the state changes
    uint16_t buttons; // PadSlotButton bits
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t leftX;
    int16_t leftY;
    int16_t rightX;
    int16_t rightY;
};
static_assert(sizeof(PadSlotState) == 16);

// One read of a joystick-kind controller. Axes are 0..65535 with the centre at 32768.
struct JoystickState {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t rx;
    int32_t ry;
    int32_t rz;
    int32_t slider[2];
    uint32_t pov[4];     // hat in hundredths of degrees, 0xFFFFFFFF when centred
    uint8_t buttons[32]; // bit 7 = down
};
static_assert(sizeof(JoystickState) == 80);

// Result of acquiring or reading a keyboard, mouse or joystick.
enum class InputStatus {
    Ok,
    Failed,
    InputLost, // another program took the device; acquiring again may succeed
};

// Result of opening the input system.
enum class InputOpenResult {
    Ok,
    Unavailable, // no keyboard, mouse or joystick can be created at all
    BadScript,   // the headless timeline could not be read: the program must not start
};

// Force-feedback axis of a joystick.
enum class ForceAxis { X = 0, Y = 1 };

// What the mouse cursor operations need of the main window (all in screen pixels).
struct CursorGeometry {
    int32_t cursorX, cursorY;         // cursor position on the screen
    int32_t left, top, right, bottom; // window rectangle including its frame
    int32_t frameWidth, frameHeight, captionHeight;
};

class Input {
  public:
    virtual ~Input() = default;

    // Opens the input system for a window; Close releases everything.
    virtual InputOpenResult Open(uintptr_t window) = 0;
    virtual void Close() = 0;
    // Called once at the start of each poll of all devices (one poll per game frame).
    virtual void BeginPoll() = 0;

    // System keyboard.
    virtual bool KeyboardCreate() = 0;
    virtual InputStatus KeyboardAcquire() = 0;
    virtual InputStatus KeyboardRead(uint8_t state[kKeyStateSize]) = 0;
    virtual void KeyboardRelease() = 0;

    // System mouse.
    virtual bool MouseCreate() = 0;
    virtual InputStatus MouseAcquire() = 0;
    virtual InputStatus MouseRead(MouseState* state) = 0;
    virtual void MouseRelease() = 0;
    virtual bool Cursor(CursorGeometry* out) = 0;

    // Slot pads, user index 0..3.
    virtual bool PadSlotConnected(int user) = 0; // the capabilities query
    virtual bool PadSlotRead(int user, PadSlotState* state) = 0;
    virtual bool PadSlotSetMotors(int user, uint16_t left, uint16_t right) = 0;

    // Joystick-kind controllers attached now, in enumeration order.
    virtual int JoystickCount() = 0;
    // Product id: low word the vendor id, high word the product id.
    virtual uint32_t JoystickProductId(int index) = 0;
    virtual bool JoystickCreate(int index) = 0;
    virtual InputStatus JoystickAcquire(int index) = 0;
    virtual InputStatus JoystickRead(int index, JoystickState* state) = 0; // polls first
    virtual void JoystickRelease(int index) = 0;
    // Force-feedback actuator axes of the joystick (0 when it has none).
    virtual int JoystickForceAxes(int index) = 0;
    // Starts (or updates) the constant force on one axis, magnitude 0..10000.
    virtual bool JoystickForce(int index, ForceAxis axis, int32_t magnitude) = 0;
    virtual void JoystickForceStop(int index, ForceAxis axis) = 0;

    // Plug-and-play device-id strings of all devices; false when they cannot be listed.
    // Index runs from 0 until the call returns false; the text is cut to the capacity.
    virtual bool DeviceIdAt(int index, char* out, size_t capacity) = 0;
};

// The process-wide input. Created on first use: a ScriptedInput, fed from the timeline named
// by the environment variable ZELVARO2_INPUT when it is set.
Input& InputGet();
// Puts another input in place (tests); null returns to the default one. Not owned.
void InputSet(Input* input);

} // namespace plat
