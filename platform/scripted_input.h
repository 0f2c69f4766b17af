// Headless input: keyboard, slot pads and joysticks whose state is set by code or by a text
// timeline, and a record of every motor and force request. One poll of all devices is one
// frame; the timeline's events of frame N apply at the start of poll N (counted from 0).
//
// Timeline format: one event per line, "<frame> <device> <control> <value>"; '#' starts a
// comment; blank lines are ignored.
//   device "key":            control = a key name (RETURN, UP, X, SPACE, NUMPAD8 ...),
//                            value "down" or "up"
//   device "pad0".."pad3":   control = A B X Y LB RB BACK START LS RS UP DOWN LEFT RIGHT with
//                            "down"/"up"; LX LY RX RY with a number -32768..32767 (Y positive
//                            is up); LT RT with a number 0..255; CONNECTED with 1 or 0.
// Names are case-insensitive. Numbers out of range are clamped. A pad named anywhere in the
// file is connected from frame 0.
#pragma once
#include "platform/input.h"

#include <string>
#include <vector>

namespace plat {

// Scan code of a key name of the keyboard's key list ("RETURN", "NUMPADENTER", "A", "1" ...),
// -1 when unknown. Case-insensitive.
int KeyScanFromName(const char* name);
// Name of a scan code, or null when the code names no key of the list.
const char* KeyNameOfScan(int scan);

enum class PadSlotAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

class ScriptedInput : public Input {
  public:
    ScriptedInput();
    ~ScriptedInput() override;

    // Timeline. Returns false on the first malformed line, with "line N: reason" in *error.
    bool LoadTimeline(const char* text, size_t length, std::string* error);
    bool LoadTimelineFile(const char* path, std::string* error);
    // Marks the input as refusing to open (a timeline that could not be read).
    void SetBadScript(bool bad) { badScript_ = bad; }
    // Makes Open report that no device can be created.
    void SetUnavailable(bool unavailable) { unavailable_ = unavailable; }

    // Direct control.
    void SetKey(int scan, bool down);
    void SetPadConnected(int user, bool connected);
    void SetPadButton(int user, uint16_t bits, bool down);
    void SetPadAxis(int user, PadSlotAxis axis, int value); // clamped to the axis range
    int AddJoystick(uint32_t productId, int forceAxes);     // index of the new joystick
    JoystickState& Joystick(int index);
    void SetJoystickLost(int index, bool lost); // reads fail with InputLost while set
    void AddDeviceId(const char* id);
    void SetCursor(const CursorGeometry& geometry) { cursor_ = geometry; }
    void SetMouse(const MouseState& state) { mouse_ = state; }

    // Records.
    struct MotorRequest {
        uint32_t frame;
        int user;
        uint16_t left;
        uint16_t right;
    };
    struct ForceRequest {
        uint32_t frame;
        int joystick;
        ForceAxis axis;
        int32_t magnitude; // -1 for a stop
    };
    const std::vector<MotorRequest>& MotorRequests() const { return motorRequests_; }
    const std::vector<ForceRequest>& ForceRequests() const { return forceRequests_; }
    uint16_t MotorLeft(int user) const;
    uint16_t MotorRight(int user) const;
    uint32_t PollCount() const { return pollCount_; }
    bool IsOpen() const { return open_; }

    // Input
    InputOpenResult Open(uintptr_t window) override;
    void Close() override;
    void BeginPoll() override;
    bool KeyboardCreate() override;
    InputStatus KeyboardAcquire() override;
    InputStatus KeyboardRead(uint8_t state[kKeyStateSize]) override;
    void KeyboardRelease() override;
    bool MouseCreate() override;
    InputStatus MouseAcquire() override;
    InputStatus MouseRead(MouseState* state) override;
    void MouseRelease() override;
    bool Cursor(CursorGeometry* out) override;
    bool PadSlotConnected(int user) override;
    bool PadSlotRead(int user, PadSlotState* state) override;
    bool PadSlotSetMotors(int user, uint16_t left, uint16_t right) override;
    int JoystickCount() override;
    uint32_t JoystickProductId(int index) override;
    bool JoystickCreate(int index) override;
    InputStatus JoystickAcquire(int index) override;
    InputStatus JoystickRead(int index, JoystickState* state) override;
    void JoystickRelease(int index) override;
    int JoystickForceAxes(int index) override;
    bool JoystickForce(int index, ForceAxis axis, int32_t magnitude) override;
    void JoystickForceStop(int index, ForceAxis axis) override;
    bool DeviceIdAt(int index, char* out, size_t capacity) override;

  private:
    struct Event {
        uint32_t frame;
        int device;  // -1 keyboard, 0..3 pads
        int control; // scan code, button bit, or axis (see the .cpp)
        int value;
    };
    struct Stick {
        uint32_t productId;
        int forceAxes;
        bool lost;
        JoystickState state;
    };
    void Apply(const Event& event);

    uint8_t keys_[kKeyStateSize];
    MouseState mouse_;
    CursorGeometry cursor_;
    PadSlotState pads_[4];
    bool padConnected_[4];
    uint16_t motors_[4][2];
    std::vector<Stick> sticks_;
    std::vector<std::string> deviceIds_;
    std::vector<Event> events_; // sorted by frame
    size_t nextEvent_ = 0;
    uint32_t pollCount_ = 0;
    bool open_ = false;
    bool badScript_ = false;
    bool unavailable_ = false;
    std::vector<MotorRequest> motorRequests_;
    std::vector<ForceRequest> forceRequests_;
};

} // namespace plat
