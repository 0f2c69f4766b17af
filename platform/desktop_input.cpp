// Desktop input: the headless input (keys, timeline, records) with the desktop's keyboard and
// SDL game controllers feeding it. Controllers take the first free pad slot when they appear;
// one unplugged mid-run leaves its slot disconnected (one log line).
#include "platform/desktop_input.h"

#include <string>

#include "platform/video.h"

#if ZEL_HAVE_SDL2
#include <SDL.h>
#endif

namespace plat {

#if ZEL_HAVE_SDL2

namespace {

class DesktopInput : public ScriptedInput {
  public:
    DesktopInput() {
        started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!started_) VideoLog(std::string("no game controllers (") + SDL_GetError() + ")");
    }
    ~DesktopInput() override {
        for (SDL_GameController*& p : pads_)
            if (p) SDL_GameControllerClose(p), p = nullptr;
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void BeginPoll() override {
        ScriptedInput::BeginPoll();
        if (!started_) return;
        SDL_GameControllerUpdate();
        for (int user = 0; user < 4; ++user)
            if (pads_[user] && !SDL_GameControllerGetAttached(pads_[user])) {
                SDL_GameControllerClose(pads_[user]);
                pads_[user] = nullptr;
                SetPadConnected(user, false);
                VideoLog("game controller of pad " + std::to_string(user) + " was unplugged");
            }
        Attach();
        for (int user = 0; user < 4; ++user)
            if (pads_[user]) Read(user, pads_[user]);
    }

    bool PadSlotSetMotors(int user, uint16_t left, uint16_t right) override {
        bool ok = ScriptedInput::PadSlotSetMotors(user, left, right);
        if (user >= 0 && user < 4 && pads_[user]) SDL_GameControllerRumble(pads_[user], left, right, 1000);
        return ok;
    }

  private:
    void Attach() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool open = false;
            for (SDL_GameController* p : pads_)
                open = open || (p && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) == id);
            if (open) continue;
            for (int user = 0; user < 4; ++user)
                if (!pads_[user]) {
                    pads_[user] = SDL_GameControllerOpen(i);
                    if (pads_[user]) SetPadConnected(user, true);
                    break;
                }
        }
    }

    void Read(int user, SDL_GameController* p) {
        static const struct {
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
        for (const auto& b : kButtons)
            SetPadButton(user, b.bit, SDL_GameControllerGetButton(p, b.button) != 0);
        auto axis = [&](SDL_GameControllerAxis a) { return (int)SDL_GameControllerGetAxis(p, a); };
        // The desktop's sticks count down as positive; the pads' count up.
        SetPadAxis(user, PadSlotAxis::LeftX, axis(SDL_CONTROLLER_AXIS_LEFTX));
        SetPadAxis(user, PadSlotAxis::LeftY, -axis(SDL_CONTROLLER_AXIS_LEFTY) - 1);
        SetPadAxis(user, PadSlotAxis::RightX, axis(SDL_CONTROLLER_AXIS_RIGHTX));
        SetPadAxis(user, PadSlotAxis::RightY, -axis(SDL_CONTROLLER_AXIS_RIGHTY) - 1);
        SetPadAxis(user, PadSlotAxis::LeftTrigger, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
        SetPadAxis(user, PadSlotAxis::RightTrigger, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
    }

    bool started_ = false;
    SDL_GameController* pads_[4] = {};
};

} // namespace

ScriptedInput* DesktopInputCreate() {
    return new DesktopInput();
}

#else

ScriptedInput* DesktopInputCreate() {
    return new ScriptedInput();
}

#endif

} // namespace plat
