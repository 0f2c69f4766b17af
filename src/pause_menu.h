// Pause menu pictures, texts, dialogs, drawing and the in-game options pages.
// Minimal stand-in until the pause menu's drawing and options are built: set-up and release
// keep nothing, drawing draws nothing, the options pages close at once.
#pragma once
#include "src/gametypes.h"

void PauseMenuSetup();
void PauseMenuRelease();
void PauseMenuDraw();
// Draws the message box; nothing while MsgBoxCanvas is null.
void MsgBoxDraw();
void PauseOptionsOpen();
void PauseOptionsDraw();
void PauseOptionsStep();
void PauseOptionsClose(s32 flags);
