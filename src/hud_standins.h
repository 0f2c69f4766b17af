// What the stage flow calls of the front end that is not built yet: the port's own pages and
// the options screen as the pause menu uses it. Minimal stand-ins: weak definitions that the
// front end's own take over.
#pragma once
#include "src/gametypes.h"

struct MsgCanvas;

// The port's own pages opened from the pause menu: open, one step (1 when the page has ended),
// close. The stand-ins end at once.
enum : s32 { PORT_PAGE_STAFF_ROLL = 0, PORT_PAGE_CONTROL_MAP = 1, PORT_PAGE_HOW_TO_PLAY = 2 };
void PortPageOpen(s32 page);
s32 PortPageStep(s32 page);
void PortPageClose(s32 page);

// The front end's options screen. Stand-ins: the screen is left at once (MenuId 18) without a
// pending save; input, drawing and the screen effect do nothing.
extern s32& MenuId;                   // current menu id; 18 once the options screen has been left
extern u8 OptionsSavePending;         // the options screen has a save to finish
extern f32 ScreenEffectFade;          // fade level of the screen effect, 0 to 1
extern MsgCanvas* OptionsCanvases[8]; // the seven option canvases and the message canvas
void OptionsScreenReset();
void OptionsMenuStep(); // input handling
void optionsExec();     // one step of the screen
void OptionsMenuDraw();
void OptionsLabelsDraw();
void ScreenEffectLoad(s32 picture);
void ScreenEffectRelease();
void screenEffectExec();
void ButtonHintsDraw(u32 colour, s32 a, s32 b, s32 c);
// Frees the option canvases (each stays null afterwards).
void OptionsCanvasesFree();
