// The engine's input devices: keyboard, mouse, slot pads and joystick-kind pads behind one
// interface that answers by device-independent button and axis numbers, with two state
// buffers each so that "was pressed" and "was released" last exactly one poll.
//
// Pad button numbers: 0 A, 1 B, 2 X, 3 Y, 4 left shoulder, 5 right shoulder, 6 Back, 7 Start,
// 8 left thumb, 9 right thumb (joysticks: buttons 0..31), 32..35 direction up, down, left,
// right, 36..79 "axis n above 0.5". Axis numbers: 0..35 the button as 1 or 0, 36 and 37 the
// left and right trigger (0..1), 38..41 left X, left Y, right X, right Y (-1..1, Y up), 78 and
// 79 the length of the left and right stick after the radial dead zone.
#pragma once
#include "platform/input.h"

#include <cstdint>

// Position of a key in the ascending list of the keyboard's 144 scan codes.
typedef int32_t InputKeyCode;
constexpr int kInputKeyCount = 144;
// Scan code of a key code, -1 when out of range.
int InputKeyScanCode(InputKeyCode code);
// Key code of a scan code, -1 when the scan code is not in the list.
InputKeyCode InputKeyFromScanCode(int scan);

constexpr float kInputAxisDeadTrigger = 0.1f;
constexpr float kInputAxisDeadStick = 0.24f;

struct InputVector {
    float x, y;
};

// Axis dead zone with threshold d.
float InputDeadZone(float v, float d);
// Radial dead zone with threshold d.
InputVector InputRadialDeadZone(InputVector v, float d);

// One key event of the keyboard's queue.
struct InputKeyEvent {
    InputKeyCode key;
    uint32_t flags; // 1 down, 5 repeated down, 2 up; |8 Alt, |0x10 Ctrl, |0x20 Shift
    uint32_t reserved;
};

class InputDevice {
  public:
    virtual ~InputDevice() = default;
    virtual bool IsMouse() { return false; }
    virtual bool IsKeyboard() { return false; }
    virtual bool IsPad() { return false; }
    virtual bool IsConnected() { return false; }
    virtual bool Initialize() { return false; }
    virtual void Release() {}
    virtual void Poll() {}
    // Button tests; a device that is not connected answers false.
    virtual bool WasPressed(int n);  // down now, up before
    virtual bool WasReleased(int n); // up now, down before
    virtual bool IsHeld(int n);      // down now and before
    virtual bool IsUp(int n);        // up now
    virtual bool IsDown(int n); // down now

    // Keyboard: takes the oldest queued key event; false when there is none.
    virtual bool NextKeyEvent(InputKeyEvent* /*out*/) { return false; }
    // Mouse.
    virtual int32_t MoveX() { return 0; }
    virtual int32_t MoveY() { return 0; }
    virtual int32_t MoveWheel() { return 0; }
    virtual InputVector CursorPixels() { return {0.0f, 0.0f}; }
    virtual InputVector CursorRelative() { return {0.0f, 0.0f}; }
    // Pads.
    virtual float GetAxis(int /*n*/) { return 0.0f; }
    virtual InputVector GetStick(int /*n*/) { return {0.0f, 0.0f}; }
    virtual bool StartVibration(int /*left*/, int /*right*/) { return false; }
    virtual bool StopVibration() { return false; }

  protected:
    // The state of button n in the current (now) or previous buffer; kinds override.
    virtual bool ButtonState(int /*n*/, bool /*now*/) { return false; }
};

// The system keyboard: buttons are InputKeyCode numbers.
class InputKeyboard : public InputDevice {
  public:
    explicit InputKeyboard(plat::Input* input) : input_(input) {}
    bool IsKeyboard() override { return true; }
    bool IsConnected() override { return acquired_ != 0; }
    bool Initialize() override;
    void Release() override;
    void Poll() override;
    bool NextKeyEvent(InputKeyEvent* out) override;
    // Queues a key event for the window message (key down 0x100, key up 0x101) of a virtual key.
    void KeyMessage(uint32_t message, uint32_t virtualKey, uint32_t lparam);

  protected:
    bool ButtonState(int n, bool now) override;

  private:
    struct QueuedEvent {
        InputKeyEvent event;
        int life; // polls left
    };
    void Read();
    plat::Input* input_;
    uint8_t state_[2][256] = {};
    int current_ = 0;
    QueuedEvent queue_[32] = {};
    int queueHead_ = 0;
    int queueCount_ = 0;
    uint8_t acquired_ = 0;
};

// The system mouse: buttons 0..3.
class InputMouse : public InputDevice {
  public:
    explicit InputMouse(plat::Input* input) : input_(input) {}
    bool IsMouse() override { return true; }
    bool IsConnected() override { return acquired_ != 0; }
    bool Initialize() override;
    void Release() override;
    void Poll() override;
    int32_t MoveX() override;
    int32_t MoveY() override;
    int32_t MoveWheel() override;
    InputVector CursorPixels() override;
    InputVector CursorRelative() override;

  protected:
    bool ButtonState(int n, bool now) override;

  private:
    plat::Input* input_;
    plat::MouseState state_[2] = {};
    int current_ = 0;
    uint8_t acquired_ = 0;
};

// A game pad of the slot kind (user index 0..3).
class InputSlotPad : public InputDevice {
  public:
    InputSlotPad(plat::Input* input, int user) : input_(input), user_(user) {}
    bool IsPad() override { return true; }
    bool IsConnected() override { return connected_ != 0; }
    bool Initialize() override;
    void Poll() override;
    float GetAxis(int n) override;
    InputVector GetStick(int n) override;
    bool StartVibration(int left, int right) override;
    bool StopVibration() override;
    int User() const { return user_; }
    uint16_t MotorLeft() const { return motorLeft_; }
    uint16_t MotorRight() const { return motorRight_; }

  protected:
    bool ButtonState(int n, bool now) override;

  private:
    float Axis(int n, int buffer);
    InputVector Stick(int n, int buffer);
    plat::Input* input_;
    int user_;
    uint8_t connected_ = 0;
    plat::PadSlotState state_[2] = {};
    int current_ = 0;
    uint16_t motorLeft_ = 0;
    uint16_t motorRight_ = 0;
    uint8_t vibrating_ = 0;
};

// A game controller of the joystick kind, with force feedback on up to two axes.
class InputJoystickPad : public InputDevice {
  public:
    InputJoystickPad(plat::Input* input, int index) : input_(input), index_(index) {}
    bool IsPad() override { return true; }
    bool IsConnected() override { return acquired_ != 0; }
    bool Initialize() override;
    void Release() override;
    void Poll() override;
    float GetAxis(int n) override;
    InputVector GetStick(int n) override;
    bool StartVibration(int left, int right) override;
    bool StopVibration() override;

  protected:
    bool ButtonState(int n, bool now) override;

  private:
    float Axis(int n, int buffer);
    InputVector Stick(int n, int buffer);
    void ZeroCurrent();
    bool Acquire();
    plat::Input* input_;
    int index_;
    plat::JoystickState state_[2] = {};
    int current_ = 0;
    uint8_t acquired_ = 0;
    uint8_t effectX_ = 0; // force effect on the X axis exists
    uint8_t effectY_ = 0;
    int forceAxes_ = 0;
    uint8_t playing_ = 0;
};

// Tries acquiring again while the platform reports lost input, at most this many times.
constexpr int kInputReacquireLimit = 8;

// The four shared null devices: they answer false, 0 or the zero vector to everything.
InputDevice* InputNullKeyboard();
InputDevice* InputNullMouse();
InputDevice* InputNullPad();
InputDevice* InputNullDevice();
