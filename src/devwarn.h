// Device warning screen: when a streamed read fails or a load has to wait for the medium, the
// game stops everything audible and shows a centred warning text over the screen, still reading
// the controllers and making the soft-reset check. The file and stream layers call it through
// the hooks that the game start-up installs; a cut-scene is paused and resumed around it through
// its garden hooks 10, 11 and 13.
#pragma once
#include "src/OBJECT/ef_message.h"

// The hooks the file and stream layers call (DeviceWarnHooks) are the engine's table.
#include "engine/device_warn_hooks.h"
extern s32 DeviceWarnInstalled;

// Warning codes (the device status of the warning); 0 while no warning shows.
enum : u8 { DEVWARN_CODE_NONE = 0, DEVWARN_CODE_227 = 227, DEVWARN_CODE_233 = 233, DEVWARN_CODE_236 = 236 };
// System message numbers of the warnings and the first warning text.
enum : s32 { DEVWARN_MESSAGE_FIRST = 20, DEVWARN_MESSAGE_LAST = 23, DEVWARN_TEXT_FIRST = 18 };
// Garden hooks of the cut-scene player.
enum : s32 { DEVWARN_HOOK_PAUSE = 10, DEVWARN_HOOK_STATUS = 11, DEVWARN_HOOK_STEP = 13 };
enum : s32 { DEVWARN_CUTSCENE_STATE = 8, DEVWARN_CUTSCENE_DEVICE_PROBLEM = 4 };

extern u8 DeviceWarnCode;          // DEVWARN_CODE_*
extern u8 DeviceWarnSavedMessage;  // message number from before the warning
extern MsgCanvas DeviceWarnCanvas; // the warning text, built and freed for each drawing

// Installs the hooks (game start-up) and the voice-archive wait frame.
void DeviceWarnInstall();
// Selects the warning of a kind (8; 7 and 9; 11; 4) and returns the message number - 20; other
// kinds change nothing.
s32 DeviceWarnSelect(s32 kind);
// Builds the warning canvas for the current message number (no text: an empty canvas).
void DeviceWarnTextSet();
// Draws the warning over the full screen and frees the canvas.
void DeviceWarnDraw();
// One frame of the warning while a stream or the cut-scene reports a device problem.
void DeviceWarnFrame();
// True when the music stream or one of the first two voice channels reports an error.
s32 DeviceStreamError();

s32 DeviceWarnEnabled();
void DeviceWarnShow(s32 kind);
void DeviceWarnHide(s32 flag);
void DeviceWarnPads();
void DeviceWarnReset();
// Clears the drive-warning state after a soft reset during a cut-scene.
void DriveWarnReset();
