// Scripted pads for tests: puts a fresh ScriptedInput and a fresh controller manager in place,
// and runs the calls one frame makes to read the controllers (kzReadPads, then PadReadAll).
//
//   ScriptedPads pads;
//   pads.input.SetPadConnected(0, true);   // before Start: pads are found at initialisation
//   pads.Start();
//   pads.Key("RETURN", true);
//   pads.Step();                          // PadPress[0] has the Start bit (0x8)
//
// Both players' controller switches (PlayerPadOn) start off, as in the program: its play start
// switches them; a test that drives the per-player records directly switches them itself.
#pragma once
#include "platform/scripted_input.h"

#include <string>

class ScriptedPads {
  public:
    ScriptedPads();
    ~ScriptedPads();
    // Loads a timeline into the input (before Start); false with the reason in *error.
    bool Load(const std::string& timeline, std::string* error = nullptr);
    // Builds and initialises the controller manager over the scripted input.
    bool Start();
    // Presses or releases a key of the key list by name.
    void Key(const char* name, bool down);
    // One frame's controller read: kzReadPads, then PadReadAll.
    void Step();
    // Steps n frames.
    void Steps(int n);

    plat::ScriptedInput input;
    double clockMs = 0.0; // the controllers' vibration clock
};
