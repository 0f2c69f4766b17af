// Scripted pads for tests (see scripted_pads.h).
#include "tests/support/scripted_pads.h"

#include "port/controller_manager.h"
#include "port/launch_config.h"
#include "src/Kzutil/kzpad.h"
#include "src/pad.h"

#include <cstring>

namespace {
// The live object; ScriptedClock is a plain function and can reach clockMs only through this
// pointer.
ScriptedPads* g_current;
double (*g_savedClock)();
double ScriptedClock() {
    return g_current ? g_current->clockMs : 0.0;
}

// Puts the pad globals into a fixed start state, so no held button or repeat count carries over
// from an earlier test.
void ResetPadGlobals() {
    std::memset(PortPadState, 0, sizeof(PortPadState));
    std::memset(KzPortPadPrevious, 0, sizeof(KzPortPadPrevious));
    for (int i = 0; i < 4; ++i) {
        std::memset(&kzPad[i], 0, sizeof(kzPad[i]));
        // Must follow the memset, which has just cleared this pointer.
        kzPad[i].status = &kzPadStatus[i];
        kzPadStatus[i] = 0;
        // The four ports share one blank pad; clearing its contents after the loop leaves these
        // pointers valid.
        PortPad[i] = &EmptyPad;
        PlayerPort[i] = -1;
        PadHeld[i] = PadPress[i] = 0;
        PadRepeatCount[i] = 0;
    }
    std::memset(&EmptyPad, 0, sizeof(EmptyPad));
    std::memset(PlayerPad, 0, sizeof(PlayerPad));
    std::memset(PlayerStick, 0, sizeof(PlayerStick));
    std::memset(StickPushed, 0, sizeof(StickPushed));
    for (int p = 0; p < 2; ++p) {
        PadJumpHeld[p] = PadJumpPressed[p] = PadJumpReleased[p] = 0;
        PadActionHeld[p] = PadActionPressed[p] = PadActionReleased[p] = 0;
        // Both players' controllers off, as the program starts: its own play start switches them.
        PlayerPadOn[p] = 0;
        PlayerInputWay[p] = 1;
    }
    PadInputOn = 0; // as the program starts: its start-up warnings and the stage's fade-in switch it
    StickCameraRelative = 0;
    PadSwapTarget = 0;
}
} // namespace

// Destroys any earlier manager before the new input goes in. This class asks for an instance again
// only in Start, so pads connected in between are there when it initialises.
ScriptedPads::ScriptedPads() {
    g_current = this;
    g_savedClock = ControllerManager::Clock;
    ControllerManager::Clock = ScriptedClock;
    ControllerManager::Destroy();
    plat::InputSet(&input);
    ResetPadGlobals();
}

// Destroys the manager while the scripted input and clock are still in place, then unhooks both.
ScriptedPads::~ScriptedPads() {
    ControllerManager::Destroy();
    plat::InputSet(nullptr);
    ControllerManager::Clock = g_savedClock;
    g_current = nullptr;
}

bool ScriptedPads::Load(const std::string& timeline, std::string* error) {
    return input.LoadTimeline(timeline.data(), timeline.size(), error);
}

bool ScriptedPads::Start() {
    return ControllerManager::Instance()->input.Initialize(0, 0);
}

void ScriptedPads::Key(const char* name, bool down) {
    input.SetKey(plat::KeyScanFromName(name), down);
}

void ScriptedPads::Step() {
    kzReadPads();
    PadReadAll();
}

void ScriptedPads::Steps(int n) {
    // Zero or a negative n reads nothing.
    for (int i = 0; i < n; ++i)
        Step();
}
