// The menu mode's files for scenario tests: the module files of "ADVERTISE" and "OTHERPRINT",
// the texture archives of the title, the menus and the stage map (console archives, PRS), and a
// progress save file written as the program writes it. MenuFixtureReset puts the menu and save
// globals a test may have changed back to their start values. MenuModeTest runs the modes over
// these files.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "src/gametypes.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/texture_archive.h"

void MenuFixtureWrite(const ResourceFolder& res);
// Writes SaveImageBuf (with the live progress) as the save file of slot n; true when written.
// The save globals are left as at program start (no file chosen).
bool MenuFixtureSaveWrite(int n);
void MenuFixtureReset();

// ---- A test fixture over the running modes ----------------------------------------------------

// The menu fixture's files in a resource folder, a 640 x 480 window, a fake millisecond clock,
// the game started and scripted pads. Frame() runs one frame of the current mode as the
// game-mode machine runs it (controllers first); MachineFrame() one step of the machine itself.
class MenuModeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The menu mode's prolog and init, as the machine starts it.
    void Start();
    // One frame of the current mode; its result is kept in last.
    s32 Frame();
    // One step of the game-mode machine.
    void MachineFrame();
    // Frames (of the mode, or of the machine) until done() holds; the frames run, or -1.
    int Until(int frames, const std::function<bool()>& done);
    int MachineUntil(int frames, const std::function<bool()>& done);
    // Presses a key for one frame and lets it go for one, times over.
    void Press(const char* key, int times = 1);
    // The menu mode from the title to the main menu's top panel (a save file is chosen, so Start
    // goes straight there).
    void ToMainMenu();
    // From the top panel to entry n of the help-and-options panel (the bonus video is hidden).
    void ToHelpEntry(int downs);
    // From the top panel through the extras sub-menu into entry 2 (emblem results) or 3 (sound
    // test), until that menu takes input.
    void ToExtrasEntry(int entry);

    ResourceFolder res;
    FakeTextureSlots slots;
    ScriptedPads pads;
    bool started = false;     // the menu mode was started by Start()
    bool noSecondPad = false; // player 2's pad reads as missing
    bool streamsRun = false;  // Frame() also runs the sound system's step (streams play and end)
    s32 last = 0;             // the last mode frame's result
};
