// The spine of the program: the entry routine WinMain with its single-instance lock, the main
// window and its event routine, the start-up that brings up every port service and the game,
// the main loop that runs one game frame whenever no window event waits, and the shutdown.
#pragma once
#include "platform/system.h"
#include "platform/window.h"
#include "base/types.h"
#include "port/launch_config.h"

// The lock that keeps a second copy of the program from running.
extern const char kInstanceLockName[];
// Class name and title of the main window; title of its message boxes.
extern const char kMainWindowTitle[];
// Icon resource of the window class.
constexpr int kMainWindowIcon = 101;

extern plat::WindowId WindowHandle;     // the main window; 0 until created
extern plat::InstanceId InstanceHandle; // the program, stored when the window class is registered
extern u8 ScreenSaverWasOn;             // 1 when the screen saver was on at start (switched on again at exit)
extern s32 RestartFlag;                 // 1 when the whole command line is exactly "-r"
extern s32 AppActive;                   // 1 while the program is the active one
extern u8 MetricsActive;                // 1 after the metrics agent was started
// FullScreenFlag, WindowWidth, WindowHeight and RegionCode, which PortStartup takes from the
// settings, are kept with the launcher settings (port/launch_config.h).

// The languages chosen by a Language setting (0 or any unknown value: English).
struct LanguageChoice {
    u8 text;   // TextLanguage: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian
    u8 voice;  // VoiceLanguage: 0 Japanese voices, 1 English voices
    u8 region; // RegionCode
};
LanguageChoice LanguageMap(s32 language);

// Where and how large the main window is for a client size.
struct WindowGeometry {
    s32 x, y, width, height;
};
WindowGeometry MainWindowGeometry(s32 width, s32 height, bool windowed);

// The program: returns 0 always (a second copy ends at once).
int WinMain(plat::InstanceId instance, plat::InstanceId previous, const char* commandLine, int showCode);
// Registers the class and makes, shows and focuses the main window; 0 on failure (after a
// message box).
plat::WindowId MainWindowCreate(plat::InstanceId instance, s32 width, s32 height, bool windowed);
// The main window's event routine.
intptr_t MainWindowProc(plat::WindowId window, const plat::Event& event);
// The quit question in the settings' language; the pressed button (6 yes, 7 no).
int QuitConfirm(plat::WindowId window);
// The quit question's text for a Language setting (UTF-8).
const char* QuitQuestionText(s32 language);

// Brings up every port service and the game; true when done.
bool PortStartup(plat::WindowId window);
void PortShutdown();

// What one pass of the main loop did.
enum class LoopPass {
    Message,   // handled one window event
    SoundOnly, // inactive or device lost: sound kept alive, no frame
    Frame,     // ran one game frame
    Quit,      // the loop ends (Quit event, or the game asked to end)
};
LoopPass PortLoopPass();
// Runs passes until one says Quit.
void PortLoopRun();

// Restarts the program through the launcher: "Launcher.exe" from the program's own folder with
// "-r", then quits.
void LauncherRestart();
