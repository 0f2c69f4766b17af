// Controllers, pad merge and vibration requests (see controller_manager.h).
#include "port/controller_manager.h"

#include "port/launch_config.h"
#include "port/timer.h"

#include <cstring>

// Turns input devices into the four port pad records and sends vibration requests back to the same
// devices. The manager owns eight controllers, which read their device by index from the manager's
// input. PadMerge updates the manager first, then fills the records from the game pad assigned to
// a port pad or, for pads 0 and 1, from the keyboard. Vibration requests pass through the pad swap
// and the selected controller, then use the same assignment as the merge, so both sides agree on
// which device belongs to a pad.
PortPadRecord PortPadState[4];
// Zero means no swap; otherwise the value less one is the pad exchanged with pad 1, so 3 exchanges
// pads 1 and 2.
uint32_t PadSwapTarget;

// Set by the start-up when the whole command line is "-r" (port/shell/winmain.h). Referenced weakly so
// that programs without the start-up (tests of the controllers) read it as clear.
extern s32 RestartFlag __attribute__((weak));

namespace {

// Action number to the game-pad device's button or axis number.
const int kPadActionMap[17] = {7, 32, 33, 34, 35, 0, 1, 2, 3, 4, 5, 36, 37, 38, 39, 40, 41};

// These numbers index kPadActionMap, so action 5 asks a game pad for its button 0.
constexpr int kActionStart = 0;
constexpr int kActionA = 5;
constexpr int kActionB = 6;
constexpr int kActionLeftTrigger = 11;
constexpr int kActionRightTrigger = 12;
constexpr int kActionLeftX = 13;
constexpr int kActionLeftY = 14;
constexpr int kActionRightX = 15;
constexpr int kActionRightY = 16;
constexpr int kKeyboardActions = 32; // keyboard actions from 32 on never answer

constexpr InputKeyCode kKeyEscape = 0;
constexpr InputKeyCode kKeySpace = 56;

struct ActionBit {
    int action;
    uint32_t bit;
};

// Per keyboard player, the actions that make the port pad bits, in scan order.
const ActionBit kPadKeyboardActionTable[2][11] = {
    {{3, 0x0001},
     {4, 0x0002},
     {2, 0x0004},
     {1, 0x0008},
     {5, 0x0100},
     {6, 0x0200},
     {7, 0x0400},
     {8, 0x0800},
     {11, 0x0040},
     {12, 0x0020},
     {0, 0x1000}},
    {{22, 0x0001},
     {23, 0x0002},
     {21, 0x0004},
     {20, 0x0008},
     {24, 0x0100},
     {25, 0x0200},
     {26, 0x0400},
     {27, 0x0800},
     {30, 0x0040},
     {31, 0x0020},
     {19, 0x1000}},
};
// Positions within a row of kPadKeyboardActionTable, not action numbers. The keyboard merge finds
// its direction and trigger bits through them, so the rows must keep their order.
constexpr int kEntryLeft = 0, kEntryRight = 1, kEntryDown = 2, kEntryUp = 3;
constexpr int kEntryLeftTrigger = 8, kEntryRightTrigger = 9;

// Without a timer the time stands at 0, so a running vibration does not reach its end.
double ClockDefault() {
    Timer* timer = Timer::Instance();
    return timer ? timer->ElapsedMs() : 0.0;
}

// Set while g_manager points to an object made by Instance(), which this code must then delete; a
// manager handed in from outside stays with its owner.
ControllerManager* g_manager;
bool g_managerBuiltIn;

// Truncation toward zero of an axis value scaled to an integer range; NaN gives 0.
int32_t Scale(float value, float factor) {
    // NaN fails both comparisons and leaves here, before the cast to an integer, which is
    // undefined for NaN.
    if (!(value < 0.0f) && !(value > 0.0f)) return 0;
    // 0.5 at factor 127 is 63.5 and gives 63; -0.5 gives -63.
    return static_cast<int32_t>(value * factor);
}

// Falls back to the null device when there is no input manager, so callers can ask for the device
// kind without testing the manager.
InputDevice* DeviceOf(InputManager* input, int index) {
    return input ? input->Device(index) : InputNullDevice();
}

// Input-way flag of a port pad: pads 0 and 1 follow the players' settings, 2 and 3 always take a pad.
bool PadTakesController(int pad) {
    // The test for pad >= 0 comes before the array access, so a negative pad reads nothing and
    // gives false.
    return pad >= 2 || (pad >= 0 && PlayerInputWay[pad] != 0);
}

} // namespace

// Replaceable time source in milliseconds; starting and ending a vibration must read the same
// clock.
double (*ControllerManager::Clock)() = ClockDefault;

int32_t ControllerKeyOfAction(int action) {
    // The first entry with the action wins. Callers test the result with key >= 0, since 0 is a
    // real key code (Escape).
    for (const KeyTableEntry& e : ActiveKeyTable)
        if (e.action == action) return e.key;
    return -1;
}

// ---- QELController ------------------------------------------------------------------------

QELController::QELController(InputManager* input, int deviceIndex)
    : input_(input), deviceIndex_(deviceIndex) {}

// Ends a vibration whose time is up: one started at 5000 for 1000 ms stops at the first update at
// or after 6000. A duration of -1 means that nothing is running.
void QELController::Update() {
    if (duration_ > 0.0 && ControllerManager::Clock() >= start_ + duration_) {
        InputDevice* device = DeviceOf(input_, deviceIndex_);
        if (device->IsPad()) device->StopVibration();
        //! an untimed vibration keeps its strength in force after running out: the same
        //! request again does nothing until StopVibration
        if (timed_) {
            // Clearing the strength lets a later Vibrate of the same strength through, which would
            // otherwise be refused as already in force.
            strength_ = 0;
            duration_ = -1.0;
        }
    }
}

bool QELController::IsButtonPressed(int action) {
    InputDevice* device = DeviceOf(input_, deviceIndex_);
    if (device->IsPad()) return action >= 0 && action < 17 && device->WasPressed(kPadActionMap[action]);
    if (device->IsKeyboard()) {
        if (action < 0 || action >= kKeyboardActions) return false;
        // Space and Escape work as A and B whatever the key table says, but just for presses;
        // IsButtonDown goes by the table alone.
        if (action == kActionA && device->WasPressed(kKeySpace)) return true;
        if (action == kActionB && device->WasPressed(kKeyEscape)) return true;
        InputKeyCode key = ControllerKeyOfAction(action);
        return key >= 0 && device->WasPressed(key);
    }
    return false;
}

bool QELController::IsButtonDown(int action) {
    InputDevice* device = DeviceOf(input_, deviceIndex_);
    if (device->IsPad()) {
        if (action < 0 || action >= 17) return false;
        // The triggers are axes on the device, so they count as held past half travel.
        if (action == kActionLeftTrigger || action == kActionRightTrigger)
            return device->GetAxis(kPadActionMap[action]) > 0.5f;
        return device->IsDown(kPadActionMap[action]);
    }
    if (device->IsKeyboard()) {
        // The limit is higher than the 17 game-pad actions because the second keyboard player's
        // actions run from 19 to 31.
        if (action < 0 || action >= kKeyboardActions) return false;
        InputKeyCode key = ControllerKeyOfAction(action);
        return key >= 0 && device->IsDown(key);
    }
    return false;
}

// A keyboard gives 0 here, which is why the merge derives its stick values from the button bits.
float QELController::GetAxis(int action) {
    InputDevice* device = DeviceOf(input_, deviceIndex_);
    if (!device->IsPad() || action < 0 || action >= 17) return 0.0f;
    return device->GetAxis(kPadActionMap[action]);
}

// Untimed request. It is refused when the left strength equals the one in force; the right
// strength is not compared, so a change of right alone does not reach the device.
bool QELController::Vibrate(int left, int right) {
    InputDevice* device = DeviceOf(input_, deviceIndex_);
    if (!device->IsPad() || left == strength_) return false;
    timed_ = 0;
    duration_ = 1000.0;
    strength_ = left;
    start_ = ControllerManager::Clock();
    return device->StartVibration(left, right);
}

// Unlike Vibrate, this restarts the time and the motors even at an unchanged strength.
bool QELController::VibrateFor(int left, int right, double milliseconds) {
    InputDevice* device = DeviceOf(input_, deviceIndex_);
    if (!device->IsPad()) return false;
    duration_ = milliseconds;
    timed_ = 1;
    strength_ = left;
    start_ = ControllerManager::Clock();
    return device->StartVibration(left, right);
}

// Refuses while timed_ is set, so a timed vibration runs until Update ends it. The flag stays set
// after that, until the next Vibrate clears it.
bool QELController::StopVibration() {
    InputDevice* device = DeviceOf(input_, deviceIndex_);
    if (!device->IsPad() || timed_) return false;
    strength_ = 0;
    duration_ = -1.0;
    return device->StopVibration();
}

bool QELController::IsConnected() {
    return DeviceOf(input_, deviceIndex_)->IsConnected();
}

// ---- QELControllerAll ---------------------------------------------------------------------

QELControllerAll* QELControllerAll::Instance() {
    static QELControllerAll* all = new QELControllerAll();
    return all;
}

bool QELControllerAll::IsButtonPressed(int action) {
    ControllerManager* manager = ControllerManager::Instance();
    for (int i = 0; i < 8; ++i) {
        QELController* c = manager->Controller(i);
        if (c && c->IsButtonPressed(action)) return true;
    }
    return false;
}

bool QELControllerAll::IsButtonDown(int action) {
    ControllerManager* manager = ControllerManager::Instance();
    for (int i = 0; i < 8; ++i) {
        QELController* c = manager->Controller(i);
        if (c && c->IsButtonDown(action)) return true;
    }
    return false;
}

// ---- ControllerManager --------------------------------------------------------------------

ControllerManager* ControllerManager::Instance() {
    if (!g_manager) {
        g_manager = new ControllerManager();
        g_managerBuiltIn = true;
    }
    return g_manager;
}

// Deletes the previous manager if Instance() built it. After a null, the next Instance() builds a
// new one.
void ControllerManager::SetInstance(ControllerManager* manager) {
    if (g_managerBuiltIn && g_manager != manager) delete g_manager;
    g_manager = manager;
    g_managerBuiltIn = false;
}

void ControllerManager::Destroy() {
    if (g_managerBuiltIn) delete g_manager;
    g_manager = nullptr;
    g_managerBuiltIn = false;
}

ControllerManager::ControllerManager() {
    // Controller i stands for device i and keeps a pointer to the input member, so it must not
    // outlive the manager.
    for (int i = 0; i < 8; ++i)
        controllers_[i] = new QELController(&input, i);
    // Building a manager puts the key table back to its defaults, so changed key bindings must be
    // applied afterwards.
    std::memcpy(ActiveKeyTable, DefaultKeyTable, sizeof(ActiveKeyTable));
}

ControllerManager::~ControllerManager() {
    input.Shutdown();
    for (QELController*& c : controllers_) {
        delete c;
        c = nullptr;
    }
}

void ControllerManager::Update() {
    // The devices are read first, so that the controllers act on this update's state.
    input.Update();
    for (QELController* c : controllers_)
        if (c) c->Update();
    if (!Controller(selectedController)) QELControllerAll::Instance();
}

// Counts game pads alone: with a keyboard at device 0 and pads at 1 and 2, n = 1 gives controller
// 2. It does not ask IsConnected; PadAssignedController does.
QELController* ControllerManager::ConnectedController(int n) {
    if (n < 0) return nullptr;
    for (QELController* c : controllers_) {
        if (!c || !input.Device(c->DeviceIndex())->IsPad()) continue;
        if (n-- == 0) return c;
    }
    return nullptr;
}

QELController* ControllerManager::KeyboardController() {
    for (QELController* c : controllers_)
        if (c && input.Device(c->DeviceIndex())->IsKeyboard()) return c;
    return nullptr;
}

int ControllerManager::StartPressedController() {
    for (int i = 0; i < 8; ++i)
        if (controllers_[i] && controllers_[i]->IsButtonPressed(kActionStart)) return i;
    return -1;
}

// ---- pad merge ----------------------------------------------------------------------------

namespace {
// The game-pad controller the merge gives pad `pad`, or null: pads take the connected game pads
// in turn, each only when its input way lets it, so pad 1 plays on the first game pad while
// pad 0 is on the keyboard.
QELController* PadAssignedController(ControllerManager* manager, int pad) {
    // With two game pads and input ways 0 and 1, pad 0 takes none, pad 1 the first, pad 2 the
    // second and pad 3 none.
    int used = 0; // game-pad controllers taken so far
    for (int i = 0; i < 4; ++i) {
        QELController* c = manager->ConnectedController(used);
        const bool takes = c && c->IsConnected() && PadTakesController(i);
        // The answer for the wanted pad comes before the count moves on, so used holds just the
        // game pads taken by lower pads.
        if (i == pad) return takes ? c : nullptr;
        if (takes) ++used;
    }
    return nullptr;
}
} // namespace

int32_t PadMerge() {
    ControllerManager* manager = ControllerManager::Instance();
    manager->Update();
    for (int i = 0; i < 4; ++i) {
        PortPadRecord& rec = PortPadState[i];
        if (QELController* c = PadAssignedController(manager, i)) {
            uint32_t buttons = 0;
            // Row 0 serves game pads on all four ports, since its actions lie below 17 and so fit
            // kPadActionMap.
            for (const ActionBit& entry : kPadKeyboardActionTable[0])
                if (c->IsButtonDown(entry.action)) buttons |= entry.bit;
            float x15 = c->GetAxis(kActionRightX);
            // Sideways movement of the right stick also sets the trigger bits, 0x0040 for left and
            // 0x0020 for right, with no dead zone here.
            if (x15 < 0.0f) buttons |= 0x0040;
            if (x15 > 0.0f) buttons |= 0x0020;
            rec.buttons = buttons;
            rec.leftX = Scale(c->GetAxis(kActionLeftX), 127.0f);
            rec.leftY = Scale(c->GetAxis(kActionLeftY), 127.0f);
            rec.rightX = Scale(x15, 127.0f);
            rec.rightY = Scale(c->GetAxis(kActionRightY), 127.0f);
            // The right stick pushed sideways works as the matching trigger, at twice its value.
            int32_t l = Scale(c->GetAxis(kActionLeftTrigger), 255.0f);
            int32_t r = Scale(c->GetAxis(kActionRightTrigger), 255.0f);
            // The larger value wins. A stick at -0.6 gives rightX -76, so the left trigger reads
            // at least 152; a full push gives 254.
            if (-2 * rec.rightX > l) l = -2 * rec.rightX;
            if (2 * rec.rightX > r) r = 2 * rec.rightX;
            rec.leftTrigger = l;
            rec.rightTrigger = r;
            continue;
        }
        // Pads 2 and 3 have no keyboard row, so without a game pad their records keep their last
        // values.
        if (i >= 2) continue;
        QELController* kb = manager->KeyboardController();
        if (!kb) continue;
        // Both players share one keyboard controller and differ just in the row of actions.
        const ActionBit* table = kPadKeyboardActionTable[i];
        uint32_t buttons = 0;
        for (int e = 0; e < 11; ++e)
            if (kb->IsButtonDown(table[e].action)) buttons |= table[e].bit;
        rec.buttons = buttons;
        // Keys give full deflection, and right wins over left when both are held, as up does over
        // down below.
        rec.leftX = (buttons & table[kEntryRight].bit) ? 127 : ((buttons & table[kEntryLeft].bit) ? -128 : 0);
        rec.leftY = (buttons & table[kEntryUp].bit) ? 127 : ((buttons & table[kEntryDown].bit) ? -128 : 0);
        rec.leftTrigger = (buttons & table[kEntryLeftTrigger].bit) ? 255 : 0;
        rec.rightTrigger = (buttons & table[kEntryRightTrigger].bit) ? 255 : 0;
    }
    return 0;
}

// ---- vibration ----------------------------------------------------------------------------

namespace {
// The pad a vibration of port pad `pad` goes to: the pad swap and the player-1 override applied.
int32_t VibrationPad(int32_t pad) {
    // With a value of 3, other is 2: pad 1 becomes 2, pad 2 becomes 1 and the rest stay.
    uint32_t d = PadSwapTarget;
    if (d != 0) {
        int32_t other = static_cast<int32_t>(d) - 1;
        if (pad == 1)
            pad = other;
        else if (pad == other)
            pad = 1;
    }
    ControllerManager* manager = ControllerManager::Instance();
    int32_t e = manager->selectedController;
    // Works on the result of the swap. With controller 2 selected, pads 0 and 2 change places; -1
    // and 0 leave the pad alone.
    if (e != -1 && e != 0) {
        if (pad == 0)
            pad = e;
        else if (pad == e)
            pad = 0;
    }
    return pad;
}
} // namespace

QELController* PadVibrateController(int32_t pad) {
    pad = VibrationPad(pad);
    if (pad < 0) return nullptr;
    //! The vibration goes to the controller the merge reads the pad from.
    return PadAssignedController(ControllerManager::Instance(), pad);
}

// Looks up the setting of the pad left after the swap, not of the one passed in. Pads without a
// setting of their own are allowed.
bool PadVibrationAllowed(int32_t pad) {
    pad = VibrationPad(pad);
    return pad < 0 || pad >= kConfigPlayers || LaunchConfig::Instance()->Vibrate[pad] != 0;
}

int32_t PadVibrate(int32_t pad, int32_t op, int32_t left, int32_t right) {
    // Both calls take the pad as passed, because each applies the swap itself; mapping it here
    // first would apply it twice.
    QELController* c = PadVibrateController(pad);
    if (!c || !PadVibrationAllowed(pad)) return 0;
    // Op 1 starts, 0 and 2 stop, others do nothing. The result is 1 just when the controller
    // accepted the request.
    if (op == 1) return c->Vibrate(left, right) ? 1 : 0;
    if (op == 0 || op == 2) return c->StopVibration() ? 1 : 0;
    return 0;
}

void PadInputWayAuto() {
    // The address is tested before the value, since a weak symbol that no object defines has a
    // null address and must not be read.
    if (&RestartFlag == nullptr || RestartFlag == 0) return;
    int n = ControllerManager::Instance()->input.ConnectedPadCount();
    if (n == 0) {
        PlayerInputWay[0] = 0;
        PlayerInputWay[1] = 0;
    } else if (n == 1) {
        // A single game pad goes to one player: ways 1,1 and 0,0 both become 1,0, while 0,1 stays,
        // so player 1 may keep it.
        if (PlayerInputWay[0])
            PlayerInputWay[1] = 0;
        else if (!PlayerInputWay[1])
            PlayerInputWay[0] = 1;
    } else {
        PlayerInputWay[0] = 1;
        PlayerInputWay[1] = 1;
    }
}
