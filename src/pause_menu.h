// Pause menu pictures, texts, dialogs, drawing and the in-game options screen.
//
// Every text is a message canvas drawn as a screen quad twice: a black copy, then the text 2
// pixels up and to the left in the entry's colour. The stage frame loop owns the menu's states
// and cursor (stage_loop.h); this file builds and frees the canvases, draws the menu, the
// yes/no confirmations and the store notices, and runs the options screen.
#pragma once
#include "src/gametypes.h"

struct MsgCanvas;
struct TextureBinding;

enum : s32 { PAUSE_LABEL_COUNT = 10, PAUSE_DIALOG_COUNT = 11, PAUSE_TEXT_LANGUAGES = 6 };
// Dialog text numbers.
enum : s32 {
    PAUSE_DLG_QUIT = 0,
    PAUSE_DLG_RESTART = 1,
    PAUSE_DLG_YES = 2,
    PAUSE_DLG_NO = 3,
    PAUSE_DLG_EXIT = 4,
    PAUSE_DLG_OK = 5,
    PAUSE_DLG_NO_SAVE = 6,
    PAUSE_DLG_CONTROLS = 7,
    PAUSE_DLG_INTERNET = 8,
    PAUSE_DLG_REBOOT_NOW = 9,
    PAUSE_DLG_REBOOT_LATER = 10,
};

// Text tables by text language (0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian).
extern const char* const PauseMenuLabels[PAUSE_TEXT_LANGUAGES][PAUSE_LABEL_COUNT];
extern const char* const PauseDialogTexts[PAUSE_TEXT_LANGUAGES][PAUSE_DIALOG_COUNT];
// The table row of a text language; any value outside 0-5 is English.
s32 PauseTextLanguage(s32 language);

// Session pictures: the three menu frames (6, 5 and 4 entries) and the message-box frame.
extern TextureBinding* PauseMenuPictures[4];
// The dialogs' own canvases (null when not built) and their message-box picture.
extern MsgCanvas* PauseExitCanvas;        // "This action will end the game..."
extern MsgCanvas* PauseYesCanvas;         // "Yes"
extern MsgCanvas* PauseNoCanvas;          // "No"
extern MsgCanvas* PauseOkCanvas;          // "OK"
extern MsgCanvas* PauseNoSaveCanvas;      // no previous game data
extern MsgCanvas* PauseControlsCanvas;    // the control-scheme notice
extern MsgCanvas* PauseInternetCanvas;    // the internet notice
extern MsgCanvas* PauseRebootNowCanvas;   // "Reboot now"
extern MsgCanvas* PauseRebootLaterCanvas; // "Reboot later"
extern TextureBinding* PauseMsgBoxPicture;
// The store notices' ready mark: 1 while the notice canvases are built.
extern s32 StoreNoticeReady;

// Session set-up and release: the four pictures, the fourteen PauseTexts and the notices.
void PauseMenuSetup();
void PauseMenuRelease();

// Builds every missing dialog canvas (and the message-box picture when not loaded); the notices
// among them are then ready.
void PauseDialogsCreate();
// The same for the six notice canvases from "OK" on; then the notices are ready.
void PauseNoticesCreate();
// Frees the exit-confirmation, "Yes" and "No" canvases.
void PauseConfirmsFree();
// Frees the six notice canvases and the message-box picture; the notices are no longer ready.
void PauseNoticesFree();

// Drawing on the 640 x 480 screen.
// The frame picture for k entries (4, 5 or 6; others draw nothing).
void PauseMenuFrameDraw(s32 k);
// Entry e of the menu at row n (the highlighted one is PauseMenuItem).
void PauseMenuEntryDraw(MsgCanvas* canvas, s32 e, s32 n);
// A yes/no confirmation: the frame, the text and the front end's "Yes"/"No" (choice 1 yes, 0 no).
void PauseDialogDraw(MsgCanvas* text, s32 choice);
// The internet notice with "OK" (nothing while its canvas is missing).
void NoticeOkDraw();
// A notice with the two reboot choices (choice 1 the first).
void NoticeChoiceDraw(MsgCanvas* notice, s32 choice);
// The whole pause menu as the stage loop's state says; its confirmations take the session's own
// "Yes" and "No" texts.
void PauseMenuDraw();
// The current stage's title, centred.
void StageTitleDraw();
void StageTitleDrawNoFog();
// The two-player start picture (Game2PPicture) in the middle of the screen, fog off.
void StartPictureDraw();
// Draws the message box; nothing while MsgBoxCanvas is null.
void MsgBoxDraw();

// The options screen reached from the help page.
void PauseOptionsOpen();
void PauseOptionsDraw();
void PauseOptionsStep();
void PauseOptionsClose(s32 flags);
extern s32 PauseOptionsIsOpen; // 1 between open and close
// Milliseconds of the options screen's clock (the port's timer); tests may put another in.
extern f64 (*PauseOptionsClock)();
