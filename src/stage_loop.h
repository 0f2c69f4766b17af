// Stage frame loop: one frame of a play session, a machine of 51 states kept in StageLoopState
// (load, name card, fade-in, play, pause menu and its pages, reactions to the way play ended,
// restarts, the next stage, save messages, soft reset).
#pragma once
#include "src/gametypes.h"

extern s16 StageLoopState;    // state of the loop, 0-50
extern s16 StageEndCode;      // 0 while playing; set by the game to end play
extern s16 StageNumber;       // the stage being played
extern s16 PrevStageNumber;   // the stage before the kart menu started a race
extern s16 NextStageNumber;   // the stage state 19 moves to
extern s16 StageRetryCount;   // restarts since the stage was loaded
extern u8 GardenVisitPending; // after this stage the session goes on in the garden
extern u8 SysMessageNumber;   // system message to show (device warnings 20 to 23; 4 and up a save message)
extern u8 BattleKind;         // kind of a two-player match; kind 1 shows the name card
extern u8 TwoPlayerTimeLimitOn; // the two-player time-limit option of the battle menu
extern s32 LoopHoldWord;        // 0 while a two-player result screen holds the loop, else 1
extern u8 CardErrorFlag;      // the save device reported an error
extern u8 MiniEventActive;    // 1 while an in-stage mini event plays
extern u8 TwoPlayerMode;      // non-zero in two-player play
extern u8 Player1Char;        // character of player 1
extern u8 Mission;            // mission of the stage being played
extern u8 PausedBy;           // 0; 1/2 the pause menu of controller 1/2; 3 a save message
extern s8 PauseMenuItem;      // highlighted pause-menu item
extern u8 PauseMenuCount;     // items of the main page: 6, or 5 on stage 90 and without lives
extern u8 ResetWaitFrames;    // frames state 33 waits after a soft reset
extern s32 PauseMenuLevel;    // 1 main page, 2 the help page
extern s32 QuitDialogOpen, RestartDialogOpen;
extern s32 DialogYes;         // the dialog's choice: 1 yes, 0 no
extern u8 SavedBackColour[4]; // the back colour while the pause menu is open
// Set while one of the port's own screens runs over the game: the loop sets it around the
// leaderboard, control-map and how-to-play pages it opens from the pause menu; the sound's
// focus handling and the store's hooks read it.
extern s32 PortScreenFlag;
extern s32 SavedInGameFlag;   // InGameFlag while the pause menu is open
extern s8 PauseMenuHidden;    // -1 while player 1 holds 0x200 and 0x400: the menu is not drawn
extern s16 DirHoldDelay;      // direction lock of the pause menu
extern s16 MsgBoxCountdown;   // frames a save message stays up
extern s32 CapturePending;    // the next frame of state 29 captures the back buffer first
// Routines that the garden modules and the cut-scene player install (14 entries, null = none);
// hooks without an argument are called with 0.
typedef s32 (*GardenHook)(s32 argument);
enum : s32 { GARDEN_HOOK_COUNT = 14 };
extern GardenHook GardenHooks[GARDEN_HOOK_COUNT];

// One frame of a play session: 0 the session goes on, 1 a stage was left and StageNumber holds
// the next one, -1 back to the menus, -2 a soft reset ended the session.
s32 StageFrameLoop();

// Save messages during play.
void SaveBusyMessage();
void SaveConfirmMessage();
void SaveErrorMessage();
void SaveMessageClose();
// The card-message text number id with "%s" replaced by the letter of slot (A for 0, B for 1,
// nothing for other slots), into out (capacity bytes, always terminated). Never a format.
void CardMessageText(s32 id, s32 slot, char* out, u32 capacity);
