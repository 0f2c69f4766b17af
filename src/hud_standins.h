// What the stage flow calls of the front end that is not built yet: the options screen as the
// pause menu uses it. Minimal stand-ins: weak definitions that the front end's own take over.
#pragma once
#include "src/gametypes.h"

struct MsgCanvas;

// The front end's options screen. Stand-ins: no pending save; the reset, input, step and drawing
// do nothing, so the menu id stays as the menu left it.
extern u8 OptionsSavePending;         // the options screen has a save to finish
extern MsgCanvas* OptionsCanvases[8]; // the seven option canvases and the message canvas
void OptionsScreenReset();
void OptionsMenuStep(); // input handling
void optionsExec();     // one step of the screen
void OptionsMenuDraw();
void OptionsLabelsDraw();
// Frees the option canvases (each stays null afterwards).
void OptionsCanvasesFree();
