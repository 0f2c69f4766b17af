// Play sessions: what lives for a whole session of one or more stages (task lists, split-screen
// layout, camera, pause-menu pictures and texts, message box, music task, bonus pop-ups, the
// save indicator), prepared at the start and given back at the end.
#pragma once
#include "src/gametypes.h"

struct MsgCanvas;
struct Task;

extern s32 InGameFlag;          // 1 during a session
extern s32 PauseFirstOpen;      // 1 until the pause menu is opened in this session
extern u8 SplitScreen;          // 1 while two-player play draws two viewports
extern s16 RoundStages[3];      // stage of rounds 1-3 of a two-player match; -1 none
extern MsgCanvas* MsgBoxCanvas; // the system message box, centred on the screen; null when none
extern MsgCanvas* PauseTexts[14];
extern Task* BonusPopupTask; // the "Extra_Exec" task
extern s32 SecondPadActive;  // the second controller takes part in one-player play
extern s32 SavedScore;       // score restored at a restart
extern s32 RingTotalBase;    // RingTotal at the last check point

enum : u32 {
    MSG_BOX_TEXT_COLOUR = 0xFFE0E0E0u,
    MSG_BOX_SHADOW_COLOUR = 0xFF503010u,
    MSG_BOX_PANEL_COLOUR = 0xC0B46C28u,
};

// Prepares a session; returns 1.
s32 StageSessionStart();
// Ends a session and releases every task; returns 1.
s32 StageSessionEnd();
// True from a session's start until its end.
bool StageSessionOpen();
// Rebuilds the message box for a text (the old one is freed), centred at (320, 240).
void MsgBoxBuild(const char* text);
void MsgBoxFree();
