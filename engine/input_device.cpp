// Input devices: key list, dead zones, the keyboard, the mouse and the two game-pad kinds
// (see input_device.h).
#include "engine/input_device.h"

#include <cmath>
#include <cstring>

namespace {

// The keyboard's 144 scan codes in ascending order; the index is the InputKeyCode.
const uint8_t kKeyScanCodes[kInputKeyCount] = {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,
    22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,
    43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  86,
    87,  88,  100, 101, 102, 112, 115, 121, 123, 125, 126, 141, 144, 145, 146, 147, 148, 149, 150, 151, 153,
    156, 157, 160, 161, 162, 164, 174, 176, 178, 179, 181, 183, 184, 197, 199, 200, 201, 203, 205, 207, 208,
    209, 210, 211, 219, 220, 221, 222, 223, 227, 229, 230, 231, 232, 233, 234, 235, 236, 237,
};

constexpr int kScanLeftControl = 29;
constexpr int kScanRightControl = 157;
constexpr int kScanLeftShift = 42;
constexpr int kScanRightShift = 54;

// Window virtual keys to scan codes for the key-event queue (0 = no key).
uint8_t VirtualKeyScan(uint32_t vk) {
    // Letter scan codes follow the rows of the keyboard, not the alphabet, so they need a table
    // indexed by vk - 'A': 'A' gives 0x1E (30), 'B' gives 0x30 (48). All entries are below 0x80,
    // so the cast from char keeps their value.
    static const char kLetters[] =
        "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14"
        "\x16\x2F\x11\x2D\x15\x2C"; // A..Z
    if (vk >= 'A' && vk <= 'Z') return static_cast<uint8_t>(kLetters[vk - 'A']);
    // '1' to '9' run from scan code 2 to 10. '0' sits after '9' on the keyboard's number row, so
    // it takes 11 and needs its own line.
    if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(2 + (vk - '1'));
    if (vk == '0') return 11;
    if (vk >= 0x70 && vk <= 0x79) return static_cast<uint8_t>(59 + (vk - 0x70)); // F1..F10
    // Indexed by the keypad digit. The keypad counts from its bottom row up while scan codes run
    // from the top row down, so 7, 8, 9 give 71, 72, 73 but 1, 2, 3 give 79, 80, 81.
    static const uint8_t kNumpad[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    if (vk >= 0x60 && vk <= 0x69) return kNumpad[vk - 0x60];
    switch (vk) {
    case 0x08:
        return 14; // back space
    case 0x09:
        return 15; // tab
    case 0x0D:
        return 28; // return
    // The side-neutral Shift and Control keys map to the left-hand scan codes; only 0xA1 and 0xA3
    // yield the right-hand ones.
    case 0x10:
        return kScanLeftShift;
    case 0x11:
        return kScanLeftControl;
    case 0x12:
        return 56; // alt
    case 0x13:
        return 197; // pause
    case 0x14:
        return 58; // caps lock
    case 0x1B:
        return 1; // escape
    case 0x20:
        return 57; // space
    case 0x21:
        return 201; // page up
    case 0x22:
        return 209; // page down
    case 0x23:
        return 207; // end
    case 0x24:
        return 199; // home
    case 0x25:
        return 203; // left
    case 0x26:
        return 200; // up
    case 0x27:
        return 205; // right
    case 0x28:
        return 208; // down
    case 0x2C:
        return 183; // print screen
    case 0x2D:
        return 210; // insert
    case 0x2E:
        return 211; // delete
    case 0x5B:
        return 219;
    case 0x5C:
        return 220;
    case 0x5D:
        return 221;
    case 0x6A:
        return 55; // keypad *
    case 0x6B:
        return 78; // keypad +
    case 0x6D:
        return 74; // keypad -
    case 0x6E:
        return 83; // keypad .
    case 0x6F:
        return 181; // keypad /
    case 0x7A:
        return 87; // F11
    case 0x7B:
        return 88; // F12
    case 0x90:
        return 69; // num lock
    case 0x91:
        return 70; // scroll lock
    case 0xA0:
        return kScanLeftShift;
    case 0xA1:
        return kScanRightShift;
    case 0xA2:
        return kScanLeftControl;
    case 0xA3:
        return kScanRightControl;
    case 0xA4:
        return 56;
    case 0xA5:
        return 184;
    case 0xBA:
        return 39; // ;
    case 0xBB:
        return 13; // =
    case 0xBC:
        return 51; // ,
    case 0xBD:
        return 12; // -
    case 0xBE:
        return 52; // .
    case 0xBF:
        return 53; // /
    case 0xC0:
        return 41; // `
    case 0xDB:
        return 26; // [
    case 0xDC:
        return 43; // backslash
    case 0xDD:
        return 27; // ]
    case 0xDE:
        return 40; // '
    default:
        return 0;
    }
}

// Hat value that means no direction. Zero cannot serve for this, because a hat angle of 0 means
// up.
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
// Rest position of a joystick axis whose readings run from 0 to 65535.
constexpr int kAxisCentre = 32768;

} // namespace

int InputKeyScanCode(InputKeyCode code) {
    if (code < 0 || code >= kInputKeyCount) return -1;
    return kKeyScanCodes[code];
}

InputKeyCode InputKeyFromScanCode(int scan) {
    // Scan code 0 is not in the table, so a virtual key that VirtualKeyScan could not map ends up
    // as -1 here.
    for (int i = 0; i < kInputKeyCount; ++i)
        if (kKeyScanCodes[i] == scan) return i;
    return -1;
}

// Values inside the threshold become 0 and the rest is stretched so that output starts at 0 on the
// edge of the zone and still reaches 1 at full travel. With d = 0.24, v = 0.62 gives 0.38 / 0.76 =
// 0.5, and v = -0.62 gives -0.5. d must stay below 1, or the divisor is no longer positive.
float InputDeadZone(float v, float d) {
    if (v > 0.0f) return (v < d) ? 0.0f : (v - d) / (1.0f - d);
    return (v > -d) ? 0.0f : (v + d) / (1.0f - d);
}

// Applies the threshold to the length of the vector, so the direction is kept. With d = 0.24,
// (0.3, 0.4) has length 0.5 and comes out with length 0.26 / 0.76, about 0.34, as roughly (0.205,
// 0.274). The result is not clamped: a full diagonal (1, 1) comes out about 1.55 long.
InputVector InputRadialDeadZone(InputVector v, float d) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length < d) return {0.0f, 0.0f};
    float scale = 1.0f - d;
    // A threshold at or next to 1 would leave almost nothing to divide by, so the stick then reads
    // as centred.
    if (!(scale > 0.00001f)) return {0.0f, 0.0f};
    float ux = v.x / length, uy = v.y / length;
    return {(v.x - d * ux) / scale, (v.y - d * uy) / scale};
}

// ---- common button tests ----------------------------------------------------------------

bool InputDevice::WasPressed(int n) {
    // The tests compare the two buffers of the device kind through its ButtonState, so their
    // answers change when Poll swaps the buffers. The connection check comes first because a
    // buffer may hold old or neutral data while the device is away.
    return IsConnected() && ButtonState(n, true) && !ButtonState(n, false);
}
bool InputDevice::WasReleased(int n) {
    return IsConnected() && !ButtonState(n, true) && ButtonState(n, false);
}
bool InputDevice::IsHeld(int n) {
    return IsConnected() && ButtonState(n, true) && ButtonState(n, false);
}
bool InputDevice::IsDown(int n) {
    return IsConnected() && ButtonState(n, true);
}
bool InputDevice::IsUp(int n) {
    // Not the plain opposite of IsDown: a disconnected device answers false to both. On a
    // connected one, a number that ButtonState does not know counts as up.
    return IsConnected() && !ButtonState(n, true);
}

// ---- keyboard -----------------------------------------------------------------------------

bool InputKeyboard::Initialize() {
    std::memset(state_, 0, sizeof(state_));
    acquired_ = 0;
    if (!input_ || !input_->KeyboardCreate()) return false;
    acquired_ = input_->KeyboardAcquire() == plat::InputStatus::Ok;
    if (acquired_) input_->KeyboardRead(state_[current_]);
    return true;
}

void InputKeyboard::Release() {
    if (input_) input_->KeyboardRelease();
    acquired_ = 0;
}

void InputKeyboard::Poll() {
    // Key events age by one poll; the expired ones at the head leave the ring.
    for (int i = 0; i < queueCount_; ++i)
        queue_[(queueHead_ + i) % 32].life--;
    // Each event enters with the same life, so the oldest entry is always the first to expire and
    // checking the head is enough. An event queued with life 4 survives three polls and leaves on
    // the fourth.
    while (queueCount_ > 0 && queue_[queueHead_].life <= 0) {
        queueHead_ = (queueHead_ + 1) % 32;
        --queueCount_;
    }
    // The buffer just used becomes the previous one, and Read overwrites the older one. Polling
    // twice in a frame would therefore lose a press or release seen by the first poll.
    current_ ^= 1;
    Read();
}

void InputKeyboard::Read() {
    plat::InputStatus status = input_ ? input_->KeyboardRead(state_[current_]) : plat::InputStatus::Failed;
    if (status == plat::InputStatus::Ok) {
        acquired_ = 1;
        return;
    }
    // After a failed read the keys count as up, so none stays stuck down while the keyboard is
    // lost. Acquiring again brings no key data by itself; the next poll reads it.
    std::memset(state_[current_], 0, sizeof(state_[current_]));
    if (!input_) return;
    plat::InputStatus again = input_->KeyboardAcquire();
    // The first attempt was made above, so tries starts at 1 and the total is at most
    // kInputReacquireLimit calls. Any status other than InputLost ends the loop at once.
    for (int tries = 1; again == plat::InputStatus::InputLost && tries < kInputReacquireLimit; ++tries)
        again = input_->KeyboardAcquire();
    acquired_ = again == plat::InputStatus::Ok;
}

bool InputKeyboard::ButtonState(int n, bool now) {
    // n is a position in the key list while the buffers are indexed by scan code, hence the
    // conversion. Bit 0x80 of a buffer byte marks the key as down.
    int scan = InputKeyScanCode(n);
    if (scan < 0) return false;
    return (state_[now ? current_ : current_ ^ 1][scan] & 0x80) != 0;
}

// Turns a window message into a ring entry. Other messages, and virtual keys without a scan code
// in the key list, are dropped without a trace.
void InputKeyboard::KeyMessage(uint32_t message, uint32_t virtualKey, uint32_t lparam) {
    if ((message != 0x100 && message != 0x101) || virtualKey > 255) return;
    InputKeyCode key = InputKeyFromScanCode(VirtualKeyScan(virtualKey));
    if (key < 0) return;
    // Bit 29 of lparam tells whether Alt was held; bit 30, used below, tells whether the key was
    // already down before the message, which marks an automatic repeat. A repeated key with Ctrl
    // held gives 5 | 0x10 = 0x15.
    bool alt = (lparam >> 29) & 1;
    uint32_t flags;
    if (message == 0x100)
        flags = ((lparam >> 30) & 1) ? 5 : 1;
    else
        flags = 2;
    if (alt) flags |= 8;
    // Ctrl and Shift come from the last polled state, not from the message, so a modifier pressed
    // since the last poll is not in the flags yet.
    const uint8_t* now = state_[current_];
    if ((now[kScanLeftControl] | now[kScanRightControl]) & 0x80) flags |= 0x10;
    if ((now[kScanLeftShift] | now[kScanRightShift]) & 0x80) flags |= 0x20;
    if (queueCount_ == 32) { // a full ring drops its oldest entry
        queueHead_ = (queueHead_ + 1) % 32;
        --queueCount_;
    }
    // The slot behind the newest entry. With the head at 30 and 5 entries queued, the new one goes
    // to (30 + 5) % 32 = 3. The check above guarantees that this slot is free.
    queue_[(queueHead_ + queueCount_) % 32] = {{key, flags, 0}, 4};
    ++queueCount_;
}

bool InputKeyboard::NextKeyEvent(InputKeyEvent* out) {
    if (queueCount_ == 0) return false;
    // A null out still removes the event, which lets a caller discard it.
    if (out) *out = queue_[queueHead_].event;
    queueHead_ = (queueHead_ + 1) % 32;
    --queueCount_;
    return true;
}

// ---- mouse --------------------------------------------------------------------------------

bool InputMouse::Initialize() {
    std::memset(state_, 0, sizeof(state_));
    acquired_ = 0;
    // As with the keyboard, only a failed creation makes this return false; a mouse that could not
    // be acquired is retried by Poll.
    if (!input_ || !input_->MouseCreate()) return false;
    acquired_ = input_->MouseAcquire() == plat::InputStatus::Ok;
    if (acquired_) input_->MouseRead(&state_[current_]);
    return true;
}

void InputMouse::Release() {
    if (input_) input_->MouseRelease();
    acquired_ = 0;
}

void InputMouse::Poll() {
    current_ ^= 1;
    plat::InputStatus status = input_ ? input_->MouseRead(&state_[current_]) : plat::InputStatus::Failed;
    if (status == plat::InputStatus::Ok) {
        acquired_ = 1;
        return;
    }
    // Clearing the whole state also zeroes the movement, so the last motion is not reported again
    // while the mouse is lost.
    std::memset(&state_[current_], 0, sizeof(state_[current_]));
    if (!input_) return;
    plat::InputStatus again = input_->MouseAcquire();
    for (int tries = 1; again == plat::InputStatus::InputLost && tries < kInputReacquireLimit; ++tries)
        again = input_->MouseAcquire();
    acquired_ = again == plat::InputStatus::Ok;
}

bool InputMouse::ButtonState(int n, bool now) {
    if (n < 0 || n > 3) return false;
    return (state_[now ? current_ : current_ ^ 1].buttons[n] & 0x80) != 0;
}

int32_t InputMouse::MoveX() {
    // The movement belongs to the last poll and is not consumed by reading; two calls between
    // polls return the same value.
    return IsConnected() ? state_[current_].dx : 0;
}
int32_t InputMouse::MoveY() {
    return IsConnected() ? state_[current_].dy : 0;
}
int32_t InputMouse::MoveWheel() {
    return IsConnected() ? state_[current_].wheel : 0;
}

// Takes the frame and caption off the window's corner to get the origin of its inner area. With
// left 100, frame width 8 and cursorX 508, x is 508 - 108 = 400. A cursor left of or above that
// area gives negative values.
InputVector InputMouse::CursorPixels() {
    plat::CursorGeometry g{};
    if (!IsConnected() || !input_ || !input_->Cursor(&g)) return {0.0f, 0.0f};
    int32_t left = g.left + g.frameWidth;
    int32_t top = g.top + g.captionHeight + g.frameHeight;
    return {static_cast<float>(g.cursorX - left), static_cast<float>(g.cursorY - top)};
}

InputVector InputMouse::CursorRelative() {
    plat::CursorGeometry g{};
    if (!IsConnected() || !input_ || !input_->Cursor(&g)) return {0.0f, 0.0f};
    // The frame is taken off both sides, the caption only off the top. With left 100, right 916
    // and frame width 8 the width is 908 - 108 = 800, so a pixel x of 400 becomes 0.5. Values
    // outside 0..1 mean the cursor is outside the inner area.
    float width = static_cast<float>((g.right - g.frameWidth) - (g.left + g.frameWidth));
    float height = static_cast<float>((g.bottom - g.frameHeight) - (g.top + g.captionHeight + g.frameHeight));
    InputVector p = CursorPixels();
    // A window with no inner area left would cause a division by zero or flip the sign.
    if (width <= 0.0f || height <= 0.0f) return {0.0f, 0.0f};
    return {p.x / width, p.y / height};
}

// ---- slot pads ----------------------------------------------------------------------------

namespace {
// Indexed directly by pad button number, so the order of the entries must match the button numbers
// 0 to 9.
const uint16_t kSlotButtonBits[10] = {
    plat::PAD_SLOT_A,
    plat::PAD_SLOT_B,
    plat::PAD_SLOT_X,
    plat::PAD_SLOT_Y,
    plat::PAD_SLOT_LEFT_SHOULDER,
    plat::PAD_SLOT_RIGHT_SHOULDER,
    plat::PAD_SLOT_BACK,
    plat::PAD_SLOT_START,
    plat::PAD_SLOT_LEFT_THUMB,
    plat::PAD_SLOT_RIGHT_THUMB,
};
// Indexed by button number minus 32: up, down, left, right.
const uint16_t kSlotDirectionBits[4] = {plat::PAD_SLOT_UP, plat::PAD_SLOT_DOWN, plat::PAD_SLOT_LEFT,
                                        plat::PAD_SLOT_RIGHT};
} // namespace

bool InputSlotPad::Initialize() {
    std::memset(state_, 0, sizeof(state_));
    connected_ = input_ && input_->PadSlotConnected(user_);
    // Both buffers receive the first read, so a button already held at start-up does not count as
    // newly pressed.
    if (connected_ && input_->PadSlotRead(user_, &state_[current_])) state_[current_ ^ 1] = state_[current_];
    return true;
}

void InputSlotPad::Poll() {
    current_ ^= 1;
    connected_ = input_ && input_->PadSlotConnected(user_);
    // Out of its slot the pad answers nothing and its buffers keep the last reads, so that a
    // button held while it was out is no new press once it is back.
    if (!connected_) return;
    // A failed read repeats the previous state, so it produces neither presses nor releases.
    if (!input_->PadSlotRead(user_, &state_[current_])) state_[current_] = state_[current_ ^ 1];
}

bool InputSlotPad::ButtonState(int n, bool now) {
    const plat::PadSlotState& s = state_[now ? current_ : current_ ^ 1];
    if (n >= 0 && n <= 9) return (s.buttons & kSlotButtonBits[n]) != 0;
    if (n >= 32 && n <= 35) return (s.buttons & kSlotDirectionBits[n - 32]) != 0;
    // The test runs on the value after the dead zone: a stick axis has to pass 0.24 + 0.5 * 0.76 =
    // 0.62 of its travel, a trigger 0.55, which is a raw 141 of 255. Only the positive side
    // counts, so a stick pushed left or down is no button press on 38 to 41.
    if (n >= 36 && n <= 79) return Axis(n, now ? current_ : current_ ^ 1) > 0.5f;
    return false;
}

// The buffer is a parameter so that ButtonState can also judge the previous poll. Numbers other
// than 78 and 79 give the zero vector.
InputVector InputSlotPad::Stick(int n, int buffer) {
    const plat::PadSlotState& s = state_[buffer];
    InputVector v{0.0f, 0.0f};
    if (n == 78)
        v = {s.leftX / 32768.0f, s.leftY / 32768.0f};
    else if (n == 79)
        v = {s.rightX / 32768.0f, s.rightY / 32768.0f};
    else
        return v;
    // The raw vector goes through the radial zone, not the per-axis one, so a diagonal push does
    // not lose its smaller component.
    return InputRadialDeadZone(v, kInputAxisDeadStick);
}

float InputSlotPad::Axis(int n, int buffer) {
    const plat::PadSlotState& s = state_[buffer];
    // Numbers 10 to 31 exist only on joysticks and read as 0 here.
    if (n >= 0 && n <= 35) {
        if (n <= 9) return (s.buttons & kSlotButtonBits[n]) ? 1.0f : 0.0f;
        if (n >= 32) return (s.buttons & kSlotDirectionBits[n - 32]) ? 1.0f : 0.0f;
        return 0.0f;
    }
    switch (n) {
    case 36:
        return InputDeadZone(s.leftTrigger / 255.0f, kInputAxisDeadTrigger);
    case 37:
        return InputDeadZone(s.rightTrigger / 255.0f, kInputAxisDeadTrigger);
    case 38:
        // The single axes use the per-axis dead zone, so they can differ from the components
        // GetStick returns for the same position.
        return InputDeadZone(s.leftX / 32768.0f, kInputAxisDeadStick);
    case 39:
        return InputDeadZone(s.leftY / 32768.0f, kInputAxisDeadStick);
    case 40:
        return InputDeadZone(s.rightX / 32768.0f, kInputAxisDeadStick);
    case 41:
        return InputDeadZone(s.rightY / 32768.0f, kInputAxisDeadStick);
    case 78:
    case 79: {
        InputVector v = Stick(n, buffer);
        return std::sqrt(v.x * v.x + v.y * v.y);
    }
    default:
        return 0.0f;
    }
}

float InputSlotPad::GetAxis(int n) {
    // The check matters because the buffers keep their last reads while the pad is out of its
    // slot.
    return IsConnected() ? Axis(n, current_) : 0.0f;
}
InputVector InputSlotPad::GetStick(int n) {
    return IsConnected() ? Stick(n, current_) : InputVector{0.0f, 0.0f};
}

// Maps 0..32767 onto the 16-bit motor range by doubling: 16384 gives 32768, and 32768 or more
// gives 65535. An argument of -1 leaves that motor at its stored speed; other negative values stop
// it.
bool InputSlotPad::StartVibration(int left, int right) {
    auto speed = [](int value) -> uint16_t {
        if (value < 0) return 0;
        // Testing for 32768 first keeps the doubling from overflowing on large values.
        return (value >= 32768) ? 65535 : static_cast<uint16_t>(2 * value < 65535 ? 2 * value : 65535);
    };
    if (left != -1) motorLeft_ = speed(left);
    if (right != -1) motorRight_ = speed(right);
    // Set before the platform call and whatever its result, so a later StopVibration still sends
    // the zero speeds.
    vibrating_ = 1;
    return input_ && input_->PadSlotSetMotors(user_, motorLeft_, motorRight_);
}

bool InputSlotPad::StopVibration() {
    if (!vibrating_) return false;
    // The stored speeds are cleared as well, so a later StartVibration with -1 for one motor
    // starts it from 0, not from its old speed.
    motorLeft_ = motorRight_ = 0;
    vibrating_ = 0;
    return input_ && input_->PadSlotSetMotors(user_, 0, 0);
}

// ---- joystick-kind pads -------------------------------------------------------------------

void InputJoystickPad::ZeroCurrent() {
    plat::JoystickState& s = state_[current_];
    std::memset(&s, 0, sizeof(s));
    s.x = s.y = kAxisCentre;
    for (uint32_t& p : s.pov)
        p = kHatCentred;
}

// Needs a non-null input_; the callers check it first.
bool InputJoystickPad::Acquire() {
    plat::InputStatus status = input_->JoystickAcquire(index_);
    for (int tries = 1; status == plat::InputStatus::InputLost && tries < kInputReacquireLimit; ++tries)
        status = input_->JoystickAcquire(index_);
    acquired_ = status == plat::InputStatus::Ok;
    return acquired_ != 0;
}

bool InputJoystickPad::Initialize() {
    if (!input_) return false;
    forceAxes_ = input_->JoystickForceAxes(index_);
    if (forceAxes_ < 0) forceAxes_ = 0;
    // The first force axis drives the X effect, the second the Y effect; StartVibration maps left
    // to X and right to Y.
    effectX_ = forceAxes_ >= 1;
    effectY_ = forceAxes_ >= 2;
    // The result is left in acquired_ only: a pad that cannot be acquired yet still initializes,
    // and Poll tries again.
    Acquire();
    current_ = 0;
    ZeroCurrent();
    state_[1] = state_[0];
    // Whatever a failed read left in the buffer is replaced by the neutral state before it is
    // copied to the other buffer. Equal buffers mean no press or release is reported before the
    // first poll.
    if (input_->JoystickRead(index_, &state_[current_]) != plat::InputStatus::Ok) ZeroCurrent();
    state_[current_ ^ 1] = state_[current_];
    return true;
}

void InputJoystickPad::Release() {
    if (input_) input_->JoystickRelease(index_);
    acquired_ = 0;
}

void InputJoystickPad::Poll() {
    current_ ^= 1;
    if (input_ && input_->JoystickRead(index_, &state_[current_]) == plat::InputStatus::Ok) {
        acquired_ = 1;
        return;
    }
    // A lost pad reads as centred with its buttons up, so no stick stays deflected. If it is
    // acquired again here, real data arrives with the next poll.
    ZeroCurrent();
    if (input_) Acquire();
}

bool InputJoystickPad::ButtonState(int n, bool now) {
    int buffer = now ? current_ : current_ ^ 1;
    const plat::JoystickState& s = state_[buffer];
    if (n >= 0 && n <= 31) return (s.buttons[n] & 0x80) != 0;
    if (n >= 32 && n <= 35) {
        uint32_t hat = s.pov[0];
        // Must come before the range tests: the centred value is above 31500 and would otherwise
        // read as up. Only the low 16 bits are compared, so 0xFFFF counts as centred too.
        if ((hat & 0xFFFF) == 0xFFFF) return false; // centred
        // Hat angles are hundredths of a degree, clockwise from up. Each direction covers 45
        // degrees to either side with both limits included, so a diagonal presses two buttons:
        // 4500 is both up and right. Up wraps around 0 and therefore needs "or" instead of "and".
        switch (n) {
        case 32:
            return hat >= 31500 || hat <= 4500;
        case 33:
            return hat >= 13500 && hat <= 22500;
        case 34:
            return hat >= 22500 && hat <= 31500;
        default:
            return hat >= 4500 && hat <= 13500;
        }
    }
    if (n >= 36 && n <= 79) return Axis(n, buffer) > 0.5f;
    return false;
}

InputVector InputJoystickPad::Stick(int n, int buffer) {
    const plat::JoystickState& s = state_[buffer];
    InputVector v{0.0f, 0.0f};
    if (n == 78) {
        // Readings are centred on 32768 and grow downwards in y, so y is subtracted the other way
        // round to make up positive. x = 65535 gives 32767 / 32767 = 1.
        v = {(s.x - 32768) / 32767.0f, (32768 - s.y) / 32767.0f};
    } else if (n == 79) {
        // A reading of 0 is taken as an axis the device lacks; without this test it would come out
        // as full deflection to about -1.
        v.x = s.rx ? (s.rx - 32768) / 32767.0f : 0.0f;
        v.y = s.ry ? (32768 - s.ry) / 32767.0f : 0.0f;
    } else {
        return v;
    }
    return InputRadialDeadZone(v, kInputAxisDeadStick);
}

float InputJoystickPad::Axis(int n, int buffer) {
    const plat::JoystickState& s = state_[buffer];
    // ButtonState wants a now flag, so the buffer index is turned back into one. The two methods
    // call each other, but for separate ranges: Axis hands over 0 to 35, ButtonState 36 to 79, so
    // the calls end.
    if (n >= 0 && n <= 35) return ButtonState(n, buffer == current_) ? 1.0f : 0.0f;
    switch (n) {
    case 36:
        // Both triggers share the z axis: the left one is the half above the centre, the right one
        // the half below, so at most one of them is nonzero. z = 65535 gives a left trigger of 1;
        // z = 49152 gives about 0.5, which is 0.44 after the dead zone.
        return InputDeadZone(s.z >= 32769 ? (s.z - 32768) / 32767.0f : 0.0f, kInputAxisDeadTrigger);
    case 37:
        // z = 0 is excluded as a missing axis, so a pad without z, or one in the neutral state,
        // does not show a fully pulled right trigger.
        return InputDeadZone((s.z > 0 && s.z < 32768) ? (32767 - s.z) / 32767.0f : 0.0f,
                             kInputAxisDeadTrigger);
    case 38:
        return InputDeadZone((s.x - 32768) / 32767.0f, kInputAxisDeadStick);
    case 39:
        return InputDeadZone((32768 - s.y) / 32767.0f, kInputAxisDeadStick);
    case 40:
        return s.rx ? InputDeadZone((s.rx - 32768) / 32767.0f, kInputAxisDeadStick) : 0.0f;
    case 41:
        return s.ry ? InputDeadZone((32768 - s.ry) / 32767.0f, kInputAxisDeadStick) : 0.0f;
    case 78:
    case 79: {
        InputVector v = Stick(n, buffer);
        return std::sqrt(v.x * v.x + v.y * v.y);
    }
    default:
        return 0.0f;
    }
}

float InputJoystickPad::GetAxis(int n) {
    return IsConnected() ? Axis(n, current_) : 0.0f;
}
InputVector InputJoystickPad::GetStick(int n) {
    return IsConnected() ? Stick(n, current_) : InputVector{0.0f, 0.0f};
}

bool InputJoystickPad::StartVibration(int left, int right) {
    if (!input_ || forceAxes_ < 1 || !(effectX_ || effectY_)) return false;
    // The effects are started only on an acquired device, so a lost one gets another round of
    // attempts here without waiting for Poll.
    if (!acquired_ && !Acquire()) return false;
    auto magnitude = [](int value) -> int32_t {
        // Scales 0..32767 to 0..10000: 32767 gives 10000 and 16384 gives 5000. Negative values
        // become 0, except -1, which skips that axis below.
        double m = static_cast<double>(value) / 32767.0 * 10000.0;
        int32_t t = static_cast<int32_t>(m < 0.0 ? 0.0 : (m > 65535.0 ? 65535.0 : m));
        return t;
    };
    if (left != -1 && effectX_ && !input_->JoystickForce(index_, plat::ForceAxis::X, magnitude(left)))
        return false;
    if (right != -1 && effectY_ && !input_->JoystickForce(index_, plat::ForceAxis::Y, magnitude(right)))
        return false;
    playing_ = 1;
    return true;
}

bool InputJoystickPad::StopVibration() {
    // Without a successful start there is nothing to stop, and the answer is false.
    if (!playing_ || !input_) return false;
    if (effectX_) input_->JoystickForceStop(index_, plat::ForceAxis::X);
    if (effectY_) input_->JoystickForceStop(index_, plat::ForceAxis::Y);
    playing_ = 0;
    return true;
}

// ---- null devices -------------------------------------------------------------------------

namespace {
// Inherits the do-nothing answers of InputDevice unchanged. The objects are static and hold no
// state, so sharing them is harmless, but they must never be deleted or put into the manager's
// device list.
class NullDevice : public InputDevice {};
NullDevice g_nullKeyboard, g_nullMouse, g_nullPad, g_nullDevice;
} // namespace
InputDevice* InputNullKeyboard() {
    return &g_nullKeyboard;
}
InputDevice* InputNullMouse() {
    return &g_nullMouse;
}
InputDevice* InputNullPad() {
    return &g_nullPad;
}
InputDevice* InputNullDevice() {
    return &g_nullDevice;
}
