// Desktop input: the headless input (keys, timeline, records) with the desktop's keyboard and
// SDL game controllers feeding it. Controllers take the first free pad slot when they appear;
// one unplugged mid-run leaves its slot disconnected (one log line).
#include "platform/desktop_input.h"

#include <map>
#include <string>

#include "platform/video.h"

#if ZEL_HAVE_SDL2
#include <SDL.h>
#endif

namespace plat {

#if ZEL_HAVE_SDL2

namespace {

// The desktop's controller buttons and axes for the pads' buttons and axes.
const struct {
    SDL_GameControllerButton button;
    uint16_t bit;
} kButtons[] = {{SDL_CONTROLLER_BUTTON_A, PAD_SLOT_A},
                {SDL_CONTROLLER_BUTTON_B, PAD_SLOT_B},
                {SDL_CONTROLLER_BUTTON_X, PAD_SLOT_X},
                {SDL_CONTROLLER_BUTTON_Y, PAD_SLOT_Y},
                {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_SLOT_LEFT_SHOULDER},
                {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_SLOT_RIGHT_SHOULDER},
                {SDL_CONTROLLER_BUTTON_BACK, PAD_SLOT_BACK},
                {SDL_CONTROLLER_BUTTON_START, PAD_SLOT_START},
                {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_SLOT_LEFT_THUMB},
                {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_SLOT_RIGHT_THUMB},
                {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_SLOT_UP},
                {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_SLOT_DOWN},
                {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_SLOT_LEFT},
                {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_SLOT_RIGHT}};
// Indexed by the numeric value of PadSlotAxis in DesktopTestPadAxis, so the order here has to
// follow that enum. Read names its axes itself and does not use this table.
const SDL_GameControllerAxis kAxes[] = {SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
                                        SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
                                        SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};

// Lays real controllers over the scripted input. Each poll runs the base first, then drops
// unplugged controllers, takes in new ones and copies the state of those held into their slots. A
// slot without a controller is not written by Read, so it keeps what the base gave it.
class DesktopInput : public ScriptedInput {
  public:
    // A failed start is not fatal: started_ stays false, BeginPoll then ends after the base's part
    // and the destructor leaves the subsystem alone.
    DesktopInput() {
        started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!started_) VideoLog(std::string("no game controllers (") + SDL_GetError() + ")");
    }
    ~DesktopInput() override {
        // Controllers are closed while their subsystem is still up.
        for (SDL_GameController*& p : pads_)
            if (p) SDL_GameControllerClose(p), p = nullptr;
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void BeginPoll() override {
        ScriptedInput::BeginPoll();
        if (!started_) return;
        // Refreshes SDL's view of the controllers first; the attached checks and the readings
        // below depend on it.
        SDL_GameControllerUpdate();
        for (int user = 0; user < 4; ++user)
            if (pads_[user] && !SDL_GameControllerGetAttached(pads_[user])) {
                SDL_GameControllerClose(pads_[user]);
                pads_[user] = nullptr;
                SetPadConnected(user, false);
                VideoLog("game controller of pad " + std::to_string(user) + " was unplugged");
            }
        // After the unplugged ones are dropped, so a slot freed in this poll can be taken again at
        // once, and before the reading, so a new controller counts from its first poll.
        Attach();
        for (int user = 0; user < 4; ++user)
            if (pads_[user]) Read(user, pads_[user]);
    }

    // The result is the base's alone; whether the controller accepted the rumble does not change
    // it. `left` drives the low-frequency motor and `right` the high-frequency one. The duration
    // is in milliseconds, 0xFFFF being about 65.5 seconds.
    bool PadSlotSetMotors(int user, uint16_t left, uint16_t right) override {
        bool ok = ScriptedInput::PadSlotSetMotors(user, left, right);
        // The pads' motors run until they are set again (the game stops them itself), so the
        // rumble is asked for as long as the desktop allows, not for a second only.
        if (user >= 0 && user < 4 && pads_[user]) SDL_GameControllerRumble(pads_[user], left, right, 0xFFFF);
        return ok;
    }

  private:
    // Runs on every poll. With all four slots taken a further controller stays unopened and is
    // looked at again next time, so it gets in once a slot is free.
    void Attach() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            // The index i shifts as devices come and go, while the instance id stays with a device
            // until it is unplugged. Comparing ids keeps one controller from filling two slots.
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool open = false;
            for (SDL_GameController* p : pads_)
                open = open || (p && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id);
            if (open) continue;
            for (int user = 0; user < 4; ++user)
                if (!pads_[user]) {
                    // If opening fails the slot stays empty and disconnected, and the next poll
                    // tries again.
                    pads_[user] = SDL_GameControllerOpen(i);
                    if (pads_[user]) SetPadConnected(user, true);
                    break;
                }
        }
    }

    // Writes every button and axis, released ones too, so on a slot with a controller these values
    // replace what the base set there.
    void Read(int user, SDL_GameController* p) {
        for (const auto& b : kButtons)
            SetPadButton(user, b.bit, SDL_GameControllerGetButton(p, b.button) != 0);
        auto axis = [&](SDL_GameControllerAxis a) { return (int)SDL_GameControllerGetAxis(p, a); };
        // The desktop's sticks count down as positive; the pads' count up.
        SetPadAxis(user, PadSlotAxis::LeftX, axis(SDL_CONTROLLER_AXIS_LEFTX));
        // The extra -1 keeps the flipped value within 16 bits: -32768 becomes 32767 and 32767
        // becomes -32768, where plain negation would give 32768. A centred stick reads -1.
        SetPadAxis(user, PadSlotAxis::LeftY, -axis(SDL_CONTROLLER_AXIS_LEFTY) - 1);
        SetPadAxis(user, PadSlotAxis::RightX, axis(SDL_CONTROLLER_AXIS_RIGHTX));
        SetPadAxis(user, PadSlotAxis::RightY, -axis(SDL_CONTROLLER_AXIS_RIGHTY) - 1);
        // Brings SDL's 0 to 32767 down to 0 to 255: 32767 >> 7 is 255, 16384 >> 7 is 128.
        SetPadAxis(user, PadSlotAxis::LeftTrigger, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
        SetPadAxis(user, PadSlotAxis::RightTrigger, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
    }

    bool started_ = false;
    SDL_GameController* pads_[4] = {};
};

} // namespace

// Never null for want of controllers; the object then works as plain scripted input.
ScriptedInput* DesktopInputCreate() {
    return new DesktopInput();
}

namespace {

// A virtual controller of the test seam: its opened joystick and the last rumble asked of it.
struct TestPad {
    SDL_Joystick* joystick = nullptr;
    uint32_t rumble = 0;
};
// Owns the pads from attach to detach; the key is also the id handed to the tests.
std::map<int, TestPad*> g_testPads; // by joystick instance

// SDL calls this with the pad given as userdata. Low goes into the upper half: low 0x1234 and high
// 0x5678 give 0x12345678. Returning 0 reports success to SDL.
int SDLCALL TestPadRumble(void* user, Uint16 low, Uint16 high) {
    static_cast<TestPad*>(user)->rumble = (uint32_t)low << 16 | high;
    return 0;
}

TestPad* TestPadFind(int pad) {
    auto it = g_testPads.find(pad);
    return it == g_testPads.end() ? nullptr : it->second;
}

} // namespace

// Each successful attach holds one reference on the joystick subsystem, which DesktopTestPadDetach
// gives back; the failure path below returns it itself. A DesktopInput finds the pad in its next
// BeginPoll, like a real controller.
int DesktopTestPadAttach() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
    auto* pad = new TestPad();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test controller";
    desc.userdata = pad;
    desc.Rumble = TestPadRumble;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    // The virtual button and axis setters need an opened joystick, so the seam keeps its own
    // handle, apart from the one DesktopInput opens.
    pad->joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    if (!pad->joystick) {
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        delete pad;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return -1;
    }
    int id = SDL_JoystickInstanceID(pad->joystick);
    g_testPads[id] = pad;
    return id;
}

// `button` is a mask: several bits set several buttons in one call. An unknown id does nothing.
void DesktopTestPadButton(int id, uint16_t button, bool down) {
    TestPad* pad = TestPadFind(id);
    for (const auto& b : kButtons)
        if (pad && (b.bit & button)) SDL_JoystickSetVirtualButton(pad->joystick, b.button, down ? 1 : 0);
}

// The value is in SDL's direction, not the pads': 32767 on LeftY pushes the stick down and Read
// reports -32768.
void DesktopTestPadAxis(int id, PadSlotAxis axis, int value) {
    TestPad* pad = TestPadFind(id);
    if (pad && (int)axis >= 0 && (int)axis < (int)(sizeof(kAxes) / sizeof(kAxes[0])))
        SDL_JoystickSetVirtualAxis(pad->joystick, kAxes[(int)axis], (Sint16)value);
}

// 0 stands both for an unknown id and for a pad whose motors were not asked to run.
uint32_t DesktopTestPadRumble(int id) {
    TestPad* pad = TestPadFind(id);
    return pad ? pad->rumble : 0;
}

void DesktopTestPadDetach(int id) {
    TestPad* pad = TestPadFind(id);
    if (!pad) return;
    g_testPads.erase(id);
    // Detaching takes a device index, which may have moved since the attach, so it is looked up
    // again by instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    // SDL holds the pad as userdata of the joystick, so the joystick is closed before the pad is
    // deleted.
    SDL_JoystickClose(pad->joystick);
    delete pad;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

#else

// Without SDL the scripted input serves alone.
ScriptedInput* DesktopInputCreate() {
    return new ScriptedInput();
}

// The same -1 as a failed attach, so a test needs one check for both; the other calls of the seam
// do nothing here.
int DesktopTestPadAttach() {
    return -1;
}
void DesktopTestPadButton(int, uint16_t, bool) {}
void DesktopTestPadAxis(int, PadSlotAxis, int) {}
uint32_t DesktopTestPadRumble(int) {
    return 0;
}
void DesktopTestPadDetach(int) {}

#endif

} // namespace plat
