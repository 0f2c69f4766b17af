// Headless input driven by code or a text timeline (see scripted_input.h).
#include "platform/scripted_input.h"

#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace plat {

namespace {

// Parses a text timeline into a sorted event list and replays it, poll by poll, into keyboard and
// pad state held in memory; mouse, cursor and joystick state come from direct calls. LoadTimeline
// turns names into numeric codes through the two tables below, and BeginPoll hands due events to
// Apply, which uses the same setters that code can call, so both sources share one state and one
// set of range checks. Reads don't advance the timeline, so BeginPoll must run before them in each
// frame. Motor and force requests go the other way, into records stamped with the poll counter.
struct KeyName {
    int scan;
    const char* name;
};

// The keyboard's key list: scan code and the key's name.
const KeyName kKeyNames[] = {
    {1, "ESCAPE"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "MINUS"},
    {13, "EQUALS"},
    {14, "BACK"},
    {15, "TAB"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "LBRACKET"},
    {27, "RBRACKET"},
    {28, "RETURN"},
    {29, "LCONTROL"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, "SEMICOLON"},
    {40, "APOSTROPHE"},
    {41, "GRAVE"},
    {42, "LSHIFT"},
    {43, "BACKSLASH"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, "COMMA"},
    {52, "PERIOD"},
    {53, "SLASH"},
    {54, "RSHIFT"},
    {55, "MULTIPLY"},
    {56, "LMENU"},
    {57, "SPACE"},
    {58, "CAPITAL"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "NUMLOCK"},
    {70, "SCROLL"},
    {71, "NUMPAD7"},
    {72, "NUMPAD8"},
    {73, "NUMPAD9"},
    {74, "SUBTRACT"},
    {75, "NUMPAD4"},
    {76, "NUMPAD5"},
    {77, "NUMPAD6"},
    {78, "ADD"},
    {79, "NUMPAD1"},
    {80, "NUMPAD2"},
    {81, "NUMPAD3"},
    {82, "NUMPAD0"},
    {83, "DECIMAL"},
    {86, "OEM_102"},
    {87, "F11"},
    {88, "F12"},
    {100, "F13"},
    {101, "F14"},
    {102, "F15"},
    {112, "KANA"},
    {115, "ABNT_C1"},
    {121, "CONVERT"},
    {123, "NOCONVERT"},
    {125, "YEN"},
    {126, "ABNT_C2"},
    {141, "NUMPADEQUALS"},
    {144, "CIRCUMFLEX"},
    {145, "AT"},
    {146, "COLON"},
    {147, "UNDERLINE"},
    {148, "KANJI"},
    {149, "STOP"},
    {150, "AX"},
    {151, "UNLABELED"},
    {153, "NEXTTRACK"},
    {156, "NUMPADENTER"},
    {157, "RCONTROL"},
    {160, "MUTE"},
    {161, "CALCULATOR"},
    {162, "PLAYPAUSE"},
    {164, "MEDIASTOP"},
    {174, "VOLUMEDOWN"},
    {176, "VOLUMEUP"},
    {178, "WEBHOME"},
    {179, "NUMPADCOMMA"},
    {181, "DIVIDE"},
    {183, "SYSRQ"},
    {184, "RMENU"},
    {197, "PAUSE"},
    {199, "HOME"},
    {200, "UP"},
    {201, "PRIOR"},
    {203, "LEFT"},
    {205, "RIGHT"},
    {207, "END"},
    {208, "DOWN"},
    {209, "NEXT"},
    {210, "INSERT"},
    {211, "DELETE"},
    {219, "LWIN"},
    {220, "RWIN"},
    {221, "APPS"},
    {222, "POWER"},
    {223, "SLEEP"},
    {227, "WAKE"},
    {229, "WEBSEARCH"},
    {230, "WEBFAVORITES"},
    {231, "WEBREFRESH"},
    {232, "WEBSTOP"},
    {233, "WEBFORWARD"},
    {234, "WEBBACK"},
    {235, "MYCOMPUTER"},
    {236, "MAIL"},
    {237, "MEDIASELECT"},
};
// Stops the build when an entry is added or dropped without updating the count.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 144);

// Packs buttons and axes into one int, told apart by sign. An axis index of 0 cannot simply be
// negated, hence the extra -1: LeftX (0) becomes -1 and RightTrigger (5) becomes -6. Apply
// reverses this with the same formula.
struct PadControlName {
    const char* name;
    int control; // button bit, or -1 - axis index
};

const PadControlName kPadControls[] = {
    {"A", PAD_SLOT_A},
    {"B", PAD_SLOT_B},
    {"X", PAD_SLOT_X},
    {"Y", PAD_SLOT_Y},
    {"LB", PAD_SLOT_LEFT_SHOULDER},
    {"RB", PAD_SLOT_RIGHT_SHOULDER},
    {"BACK", PAD_SLOT_BACK},
    {"START", PAD_SLOT_START},
    {"LS", PAD_SLOT_LEFT_THUMB},
    {"RS", PAD_SLOT_RIGHT_THUMB},
    {"UP", PAD_SLOT_UP},
    {"DOWN", PAD_SLOT_DOWN},
    {"LEFT", PAD_SLOT_LEFT},
    {"RIGHT", PAD_SLOT_RIGHT},
    {"LX", -1 - int(PadSlotAxis::LeftX)},
    {"LY", -1 - int(PadSlotAxis::LeftY)},
    {"RX", -1 - int(PadSlotAxis::RightX)},
    {"RY", -1 - int(PadSlotAxis::RightY)},
    {"LT", -1 - int(PadSlotAxis::LeftTrigger)},
    {"RT", -1 - int(PadSlotAxis::RightTrigger)},
};
// Shares the negative range with the axis codes -1 to -6, so it must stay clear of them, and Apply
// has to test for it before it tests the sign.
constexpr int kControlConnected = -100;

// Pads use their own index 0..3 as the device number, so the keyboard takes a value outside that
// range.
constexpr int kDeviceKeyboard = -1;

// Both bounds must fit in an int, because the result is narrowed after the comparison.
int Clamp(long v, long lo, long hi) {
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}

// Accepts a whole decimal field or nothing, and leaves *out untouched on failure.
bool ParseLong(const std::string& text, long* out) {
    // strtol on an empty string would stop at the terminator and pass the trailing-character test
    // below as a valid 0.
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Rejects "12x", where end stops at the x, and also "abc", where no digits are read and end
    // stays at the start.
    if (*end != '\0') return false;
    // Gives an overflowing number the same limit whether long has 32 or 64 bits. With 64 bits, a
    // value such as 3000000000 does not overflow and passes through unchanged, so callers that
    // store an int still clamp.
    if (errno == ERANGE) v = (v < 0) ? -2147483647L : 2147483647L;
    *out = v;
    return true;
}

} // namespace

int KeyScanFromName(const char* name) {
    if (!name) return -1;
    for (const KeyName& k : kKeyNames)
        if (strcasecmp(k.name, name) == 0) return k.scan;
    return -1;
}

// The result points into the static table, so the caller must not free it. Gaps in the codes, such
// as 84, give null.
const char* KeyNameOfScan(int scan) {
    for (const KeyName& k : kKeyNames)
        if (k.scan == scan) return k.name;
    return nullptr;
}

// These members have no initialisers in the class, so they are cleared here. memset is only valid
// while their types remain plain data.
ScriptedInput::ScriptedInput() {
    std::memset(keys_, 0, sizeof(keys_));
    std::memset(&mouse_, 0, sizeof(mouse_));
    std::memset(&cursor_, 0, sizeof(cursor_));
    std::memset(pads_, 0, sizeof(pads_));
    std::memset(padConnected_, 0, sizeof(padConnected_));
    std::memset(motors_, 0, sizeof(motors_));
}

ScriptedInput::~ScriptedInput() = default;

// Parses into locals and commits only after the last line, so a malformed line leaves the previous
// timeline and the pad connections as they were. The poll counter is not reset: after ten polls, a
// newly loaded timeline has its events for frames 0 to 10 all applied by the next BeginPoll.
bool ScriptedInput::LoadTimeline(const char* text, size_t length, std::string* error) {
    std::vector<Event> events;
    bool padNamed[4] = {};
    size_t pos = 0;
    int lineNumber = 0;
    auto fail = [&](const char* why, const std::string& what) {
        if (error)
            *error =
                "line " + std::to_string(lineNumber) + ": " + why + (what.empty() ? "" : " \"" + what + "\"");
        return false;
    };
    while (pos < length) {
        // Blank and comment lines count too, so the number matches the line in the text.
        ++lineNumber;
        size_t end = pos;
        while (end < length && text[end] != '\n')
            ++end;
        std::string line(text + pos, end - pos);
        // Steps over the newline. On a last line without one, this lands past length and ends the
        // loop.
        pos = end + 1;
        size_t hash = line.find('#');
        // Cutting the comment before the split keeps its words out of the field count.
        if (hash != std::string::npos) line.resize(hash);
        std::vector<std::string> fields;
        size_t i = 0;
        while (i < line.size()) {
            // Treating '\r' as a separator lets files with CRLF line ends parse like any other.
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
                ++i;
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                ++i;
            if (i > start) fields.push_back(line.substr(start, i - start));
        }
        if (fields.empty()) continue;
        if (fields.size() != 4) return fail("expected <frame> <device> <control> <value>", line);
        long frame = 0;
        if (!ParseLong(fields[0], &frame) || frame < 0) return fail("bad frame number", fields[0]);
        Event ev{static_cast<uint32_t>(frame), 0, 0, 0};
        const std::string& device = fields[1];
        const std::string& control = fields[2];
        const std::string& value = fields[3];
        // Leaves *out alone and returns false for any other word, so each caller can report the
        // bad value.
        auto downUp = [&](int* out) {
            if (strcasecmp(value.c_str(), "down") == 0)
                *out = 1;
            else if (strcasecmp(value.c_str(), "up") == 0)
                *out = 0;
            else
                return false;
            return true;
        };
        if (strcasecmp(device.c_str(), "key") == 0) {
            ev.device = kDeviceKeyboard;
            ev.control = KeyScanFromName(control.c_str());
            if (ev.control < 0) return fail("unknown key", control);
            if (!downUp(&ev.value)) return fail("expected down or up", value);
        } else if (device.size() == 4 && strncasecmp(device.c_str(), "pad", 3) == 0 && device[3] >= '0' &&
                   device[3] <= '3') {
            ev.device = device[3] - '0';
            // Recorded for CONNECTED lines too. With "0 pad1 CONNECTED 0" the pad is connected on
            // loading and disconnected by the first BeginPoll.
            padNamed[ev.device] = true;
            if (strcasecmp(control.c_str(), "CONNECTED") == 0) {
                long v = 0;
                if (!ParseLong(value, &v)) return fail("expected 1 or 0", value);
                ev.control = kControlConnected;
                // Any non-zero number counts as connected.
                ev.value = v != 0;
            } else {
                const PadControlName* found = nullptr;
                for (const PadControlName& c : kPadControls)
                    if (strcasecmp(c.name, control.c_str()) == 0) found = &c;
                if (!found) return fail("unknown pad control", control);
                ev.control = found->control;
                // The sign of the table code decides which kind of value the line must carry: a
                // word for a button, a number for an axis.
                if (ev.control >= 0) {
                    if (!downUp(&ev.value)) return fail("expected down or up", value);
                } else {
                    long v = 0;
                    if (!ParseLong(value, &v)) return fail("expected a number", value);
                    // Only brings the number into int range; SetPadAxis applies the limits of the
                    // particular axis later.
                    ev.value = Clamp(v, -2147483647L, 2147483647L);
                }
            }
        } else {
            return fail("unknown device", device);
        }
        events.push_back(ev);
    }
    // The sort must be stable so that events of one frame keep their order in the text. "5 key A
    // down" followed by "5 key A up" leaves A up when poll 5 is read.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    events_ = std::move(events);
    nextEvent_ = 0;
    for (int p = 0; p < 4; ++p)
        if (padNamed[p]) padConnected_[p] = true;
    return true;
}

// Read in binary mode so the parser gets the bytes unchanged. An open failure is reported without
// a line number, unlike the parser's errors.
bool ScriptedInput::LoadTimelineFile(const char* path, std::string* error) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        if (error) *error = std::string("cannot open ") + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return LoadTimeline(text.data(), text.size(), error);
}

// A pressed key is stored as 0x80, not 1, so readers must test that bit or for non-zero. Scan
// codes outside the array are ignored.
void ScriptedInput::SetKey(int scan, bool down) {
    if (scan >= 0 && scan < kKeyStateSize) keys_[scan] = down ? 0x80 : 0;
}

// Only flips the flag. Buttons, axes and motor values survive a disconnect and are visible again
// on reconnecting.
void ScriptedInput::SetPadConnected(int user, bool connected) {
    if (user >= 0 && user < 4) padConnected_[user] = connected;
}

// bits may hold several buttons at once; the others keep their state. This works on a disconnected
// pad too.
void ScriptedInput::SetPadButton(int user, uint16_t bits, bool down) {
    if (user < 0 || user >= 4) return;
    if (down)
        pads_[user].buttons |= bits;
    else
        pads_[user].buttons &= static_cast<uint16_t>(~bits);
    // Advances even if the buttons did not change, so a new packet number does not prove a new
    // state.
    ++pads_[user].packet;
}

// Out-of-range values saturate: 40000 on a stick axis gives 32767, and on a trigger 300 gives 255
// and -5 gives 0.
void ScriptedInput::SetPadAxis(int user, PadSlotAxis axis, int value) {
    if (user < 0 || user >= 4) return;
    PadSlotState& p = pads_[user];
    switch (axis) {
    case PadSlotAxis::LeftX:
        p.leftX = static_cast<int16_t>(Clamp(value, -32768, 32767));
        break;
    case PadSlotAxis::LeftY:
        p.leftY = static_cast<int16_t>(Clamp(value, -32768, 32767));
        break;
    case PadSlotAxis::RightX:
        p.rightX = static_cast<int16_t>(Clamp(value, -32768, 32767));
        break;
    case PadSlotAxis::RightY:
        p.rightY = static_cast<int16_t>(Clamp(value, -32768, 32767));
        break;
    case PadSlotAxis::LeftTrigger:
        p.leftTrigger = static_cast<uint8_t>(Clamp(value, 0, 255));
        break;
    case PadSlotAxis::RightTrigger:
        p.rightTrigger = static_cast<uint8_t>(Clamp(value, 0, 255));
        break;
    }
    ++p.packet;
}

// Sticks are only ever appended, so a returned index stays valid for the life of the object.
int ScriptedInput::AddJoystick(uint32_t productId, int forceAxes) {
    Stick s{};
    s.productId = productId;
    s.forceAxes = forceAxes < 0 ? 0 : (forceAxes > 2 ? 2 : forceAxes);
    s.state.x = s.state.y = 32768;
    for (uint32_t& p : s.state.pov)
        p = 0xFFFFFFFFu;
    sticks_.push_back(s);
    return static_cast<int>(sticks_.size()) - 1;
}

// The reference points into a vector, so a later AddJoystick may invalidate it; fetch it again
// after adding. A bad index yields one shared scratch state, and writes to it reach no stick.
JoystickState& ScriptedInput::Joystick(int index) {
    static JoystickState scratch;
    if (index < 0 || index >= static_cast<int>(sticks_.size())) return scratch;
    return sticks_[index].state;
}

void ScriptedInput::SetJoystickLost(int index, bool lost) {
    if (index >= 0 && index < static_cast<int>(sticks_.size())) sticks_[index].lost = lost;
}

// A null id is stored as an empty string, so it still takes up an index.
void ScriptedInput::AddDeviceId(const char* id) {
    deviceIds_.emplace_back(id ? id : "");
}

// Gives the last accepted value, which remains after the pad disconnects.
uint16_t ScriptedInput::MotorLeft(int user) const {
    return (user >= 0 && user < 4) ? motors_[user][0] : 0;
}
uint16_t ScriptedInput::MotorRight(int user) const {
    return (user >= 0 && user < 4) ? motors_[user][1] : 0;
}

// The order of the tests matters. The keyboard goes first because its control is a scan code, not
// a button bit, and the connection code comes before the sign test because it would otherwise
// decode as axis 99.
void ScriptedInput::Apply(const Event& ev) {
    if (ev.device == kDeviceKeyboard) {
        SetKey(ev.control, ev.value != 0);
    } else if (ev.control == kControlConnected) {
        SetPadConnected(ev.device, ev.value != 0);
    } else if (ev.control >= 0) {
        SetPadButton(ev.device, static_cast<uint16_t>(ev.control), ev.value != 0);
    } else {
        SetPadAxis(ev.device, static_cast<PadSlotAxis>(-1 - ev.control), ev.value);
    }
}

// A bad script takes precedence over unavailability when both are set. Neither Open nor Close
// rewinds the timeline or the poll counter.
InputOpenResult ScriptedInput::Open(uintptr_t) {
    if (badScript_) return InputOpenResult::BadScript;
    if (unavailable_) return InputOpenResult::Unavailable;
    open_ = true;
    return InputOpenResult::Ok;
}

void ScriptedInput::Close() {
    open_ = false;
}

// Applies every event that is due, including overdue ones, whether or not the input is open. The
// counter rises after the events are applied, so a frame 0 event lands in the first call, while
// PollCount then reads 1 for the rest of that poll.
void ScriptedInput::BeginPoll() {
    while (nextEvent_ < events_.size() && events_[nextEvent_].frame <= pollCount_)
        Apply(events_[nextEvent_++]);
    ++pollCount_;
}

bool ScriptedInput::KeyboardCreate() {
    return open_;
}
InputStatus ScriptedInput::KeyboardAcquire() {
    return open_ ? InputStatus::Ok : InputStatus::Failed;
}
InputStatus ScriptedInput::KeyboardRead(uint8_t state[kKeyStateSize]) {
    if (!open_) return InputStatus::Failed;
    std::memcpy(state, keys_, kKeyStateSize);
    return InputStatus::Ok;
}
void ScriptedInput::KeyboardRelease() {}

bool ScriptedInput::MouseCreate() {
    return open_;
}
InputStatus ScriptedInput::MouseAcquire() {
    return open_ ? InputStatus::Ok : InputStatus::Failed;
}
// Movement and wheel are relative, so they are handed out once and then cleared: after SetMouse
// with dx 5, the first read gives 5 and the next 0. The remaining fields persist.
InputStatus ScriptedInput::MouseRead(MouseState* state) {
    if (!open_) return InputStatus::Failed;
    *state = mouse_;
    mouse_.dx = mouse_.dy = mouse_.wheel = 0;
    return InputStatus::Ok;
}
void ScriptedInput::MouseRelease() {}
bool ScriptedInput::Cursor(CursorGeometry* out) {
    *out = cursor_;
    return true;
}

bool ScriptedInput::PadSlotConnected(int user) {
    return user >= 0 && user < 4 && padConnected_[user];
}

bool ScriptedInput::PadSlotRead(int user, PadSlotState* state) {
    if (!PadSlotConnected(user)) return false;
    *state = pads_[user];
    return true;
}

// Calls for a disconnected pad are refused and leave no record. Accepted calls are recorded even
// when the values repeat. The stamp is the number of polls begun, so a request made after the
// first BeginPoll carries frame 1.
bool ScriptedInput::PadSlotSetMotors(int user, uint16_t left, uint16_t right) {
    if (!PadSlotConnected(user)) return false;
    motors_[user][0] = left;
    motors_[user][1] = right;
    motorRequests_.push_back({pollCount_, user, left, right});
    return true;
}

int ScriptedInput::JoystickCount() {
    return static_cast<int>(sticks_.size());
}
uint32_t ScriptedInput::JoystickProductId(int index) {
    return (index >= 0 && index < JoystickCount()) ? sticks_[index].productId : 0;
}
bool ScriptedInput::JoystickCreate(int index) {
    return open_ && index >= 0 && index < JoystickCount();
}
// Unlike JoystickCreate, this and the read do not look at open_; only the index and the lost flag
// decide.
InputStatus ScriptedInput::JoystickAcquire(int index) {
    if (index < 0 || index >= JoystickCount()) return InputStatus::Failed;
    return sticks_[index].lost ? InputStatus::InputLost : InputStatus::Ok;
}
InputStatus ScriptedInput::JoystickRead(int index, JoystickState* state) {
    if (index < 0 || index >= JoystickCount()) return InputStatus::Failed;
    if (sticks_[index].lost) return InputStatus::InputLost;
    *state = sticks_[index].state;
    return InputStatus::Ok;
}
void ScriptedInput::JoystickRelease(int) {}
int ScriptedInput::JoystickForceAxes(int index) {
    return (index >= 0 && index < JoystickCount()) ? sticks_[index].forceAxes : 0;
}
// The axis value must be below the stick's force axis count: a stick with one accepts only axis 0,
// and a stick with none refuses every force.
bool ScriptedInput::JoystickForce(int index, ForceAxis axis, int32_t magnitude) {
    if (index < 0 || index >= JoystickCount() || static_cast<int>(axis) >= sticks_[index].forceAxes)
        return false;
    forceRequests_.push_back({pollCount_, index, axis, magnitude});
    return true;
}
// Checks only the stick index, so a stop is recorded even for an axis that JoystickForce would
// refuse.
void ScriptedInput::JoystickForceStop(int index, ForceAxis axis) {
    if (index < 0 || index >= JoystickCount()) return;
    forceRequests_.push_back({pollCount_, index, axis, -1});
}

// A zero capacity is refused because there would be no room for the terminator. Longer ids are cut
// and still return true: "ABCDEF" with capacity 4 gives "ABC".
bool ScriptedInput::DeviceIdAt(int index, char* out, size_t capacity) {
    if (index < 0 || index >= static_cast<int>(deviceIds_.size()) || capacity == 0) return false;
    std::snprintf(out, capacity, "%s", deviceIds_[index].c_str());
    return true;
}

} // namespace plat
