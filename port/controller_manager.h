// Controllers and the four port pads. ControllerManager owns the engine InputManager and eight
// QELController objects (controller k wraps device k of the input manager: 0 the keyboard,
// 1 the mouse, then the game pads). Every frame PadMerge turns the controllers and the
// keyboard into the four port pad records that the graphics library reads, and PadVibrate
// carries the game's vibration requests to the pads.
//
// Actions: 0 Start, 1-4 up, down, left, right, 5-8 the face buttons A, B, X, Y, 9 and 10 the
// shoulders, 11 and 12 the triggers, 13-16 left X, left Y, right X, right Y. The keyboard has
// 36 actions (0-18 player 1, 19-35 player 2) whose keys come from ActiveKeyTable.
#pragma once
#include "engine/input_manager.h"

#include <cstdint>

// One port pad record. Buttons are port bits: 0x1 left, 0x2 right, 0x4 down, 0x8 up,
// 0x20 right trigger, 0x40 left trigger, 0x100 A, 0x200 B, 0x400 X, 0x800 Y, 0x1000 Start.
struct PortPadRecord {
    int32_t status; // 0 = present; never changed by the merge
    uint32_t buttons;
    int32_t leftX, leftY, rightX, rightY; // -127..127 from a pad, -128 or 127 from keys
    int32_t leftTrigger, rightTrigger;    // 0..255
};
static_assert(sizeof(PortPadRecord) == 32);

extern PortPadRecord PortPadState[4];

// Pad-swap value of the menus (0 none): pad 1 and pad (value - 1) exchange roles in vibration.
extern uint32_t PadSwapTarget;

class QELController {
  public:
    QELController(InputManager* input, int deviceIndex);
    virtual ~QELController() = default;
    virtual void Update();                    // vibration timing
    virtual bool IsButtonPressed(int action); // only in the frame the action went down
    virtual bool IsButtonDown(int action);
    virtual float GetAxis(int action);
    virtual bool Vibrate(int left, int right); // untimed, 1000 ms
    virtual bool StopVibration();              // does not stop a timed vibration
    virtual bool VibrateFor(int left, int right, double milliseconds);
    virtual bool IsConnected();

    int DeviceIndex() const { return deviceIndex_; }
    int32_t Strength() const { return strength_; }
    double Duration() const { return duration_; }
    bool IsTimed() const { return timed_ != 0; }

  protected:
    InputManager* input_; // not owned
    int deviceIndex_;
    uint8_t timed_ = 0;
    double duration_ = 0.0; // milliseconds, -1 = none
    double start_ = 0.0;    // milliseconds of the clock
    int32_t strength_ = 0;  // left value in force
};

class ControllerManager {
  public:
    static ControllerManager* Instance();
    // Puts a manager in place (tests); the previous one is deleted when it was the built-in one.
    // Null makes the next Instance() build a fresh one.
    static void SetInstance(ControllerManager* manager);
    // Deletes the manager at shutdown (after the input manager has been shut down).
    static void Destroy();

    ControllerManager();
    virtual ~ControllerManager();

    InputManager* Input() { return &input; }
    void Update();
    QELController* ConnectedController(int n); // n-th controller whose device is a game pad
    QELController* KeyboardController();
    int StartPressedController(); // first controller with action 0 newly pressed, else -1
    QELController* Controller(int index) { return (index >= 0 && index < 8) ? controllers_[index] : nullptr; }

    int32_t selectedController = -1; // the player-1 override: -1 (or 0) none
    int32_t startController = -1;    // set by the menus from StartPressedController
    InputManager input;              // the engine devices (initialised and shut down by the start-up)

    // Clock of the timed vibration in milliseconds; tests may replace it.
    static double (*Clock)();

  private:
    QELController* controllers_[8] = {};
};

// The any-controller view: pressed and down when any of the eight controllers says so.
class QELControllerAll : public QELController {
  public:
    static QELControllerAll* Instance();
    QELControllerAll() : QELController(nullptr, -1) {}
    void Update() override {}
    bool IsButtonPressed(int action) override;
    bool IsButtonDown(int action) override;
    float GetAxis(int) override { return 0.0f; }
    bool Vibrate(int, int) override { return false; }
    bool StopVibration() override { return false; }
    bool VibrateFor(int, int, double) override { return false; }
    bool IsConnected() override { return false; }
};

// Refreshes the four port pad records; returns 0.
int32_t PadMerge();
// Vibration of port pad 0..3: op 1 start (left, right 0..32767), 0 and 2 stop. Returns the
// controller's answer, or 0 when the request goes nowhere.
int32_t PadVibrate(int32_t pad, int32_t op, int32_t left, int32_t right);
// The controller PadVibrate would address for a pad, or null (pad swap and override applied,
// input way tested).
QELController* PadVibrateController(int32_t pad);
// False when the launcher settings turn vibration off for the player whose controller that is.
bool PadVibrationAllowed(int32_t pad);
// The key of a keyboard action in ActiveKeyTable, -1 when it has none.
int32_t ControllerKeyOfAction(int action);
// At a restart (RestartFlag set), chooses which of players 1 and 2 use a game pad by the pads connected.
void PadInputWayAuto();
