// Game start-up, the frame step and the game-mode machine: the game's side of the program's life.
// The port calls GameModeInit once at start-up, FrameRun for every frame and GameShutdown once
// at the end. GameModeStep decides which module runs: title and menus, start-up logos,
// cut-scenes, ending, emblem screen, memory-card warnings, or a play session.
#pragma once
#include "src/gametypes.h"

// Game-mode machine states.
enum GameModeStates : s32 {
    GM_START = 0,
    GM_RESTART = 1,
    GM_TO_TITLE = 2,
    GM_IDLE3 = 3,
    GM_SESSION_NEW = 4,
    GM_SESSION_RUN = 5,
    GM_SESSION_NEXT = 6,
    GM_EVENT_START = 7,
    GM_EVENT_RUN = 8,
    GM_DEMO_NEW = 9,
    GM_DEMO_RUN = 10,
    GM_IDLE11 = 11,
    GM_STORY_NEXT = 12,
    GM_TITLE_ENTRY = 13,
    GM_MENU_RUN = 14,
    GM_ENDING_START = 15,
    GM_ENDING_RUN = 16,
    GM_EMBLEM_START = 17,
    GM_EMBLEM_RUN = 18,
    GM_MCWARN_START = 19,
    GM_MCWARN_RUN = 20,
    GM_LOGO_START = 21,
    GM_LOGO_RUN = 22,
    GM_MCWARN2_START = 23,
    GM_MCWARN2_RUN = 24,
    GM_AFTER_MCWARN2 = 25,
};

extern s32 GameModeState;        // state of the machine, 0-25
extern s32 NextGameModeState;    // entered when the menus, the cut-scene player or the ending end normally
extern s32 AfterLogoState;       // entered when the logos or the emblem screen end
extern s32 LogoPassCount;        // counted passes through the title entry; every third shows the logos
extern u8 LogoPassAllowed;       // while set (and no menu screen is pending) the title entry counts passes
extern u8 ReturnToMenu;          // 1 when the title is entered after a session or an abort; 2 kept
extern s32 MenuReturnScreen;     // menu screen the title is to reopen, 0 none
extern s32 ResetHappened;        // set by the soft reset; the title entry consumes it
extern u8 StoryChain;            // the session continues straight into the next stage of a sequence
extern u8 RoundWins[2];          // rounds won by player 1 and 2 in the current match
extern u8 RoundWinnerChar;       // character of the last round winner, 0xFF none
extern s16 EmblemCountSeen;      // the emblem count the player was last shown
// Play-state flags of the game core, set by the cut-scene player, the mini events, the kart
// result choice and the ending. Only GamePauseByte is read (by the cut-scene clock); the others
// are kept as their setters leave them.
extern u8 GamePauseByte;    // while set the event time stands still; the event save wait clears it
extern u8 PlayShowFlag;     // set by the event mode's free
extern s32 PlayControlWord; // 0 while a two-player kart result choice is open, else 1
extern u8 PlaySubMode;       // a play sub-mode byte; the file flow's reset clears it
extern u8 CountdownEnabled; // the countdown HUD may draw; set by the event mode's free
extern s32 ExitLock;             // 1 once the end of the program has been reported
extern s32 SaveImageInitPending; // the first title entry zeroes the save image
extern s32 TipsFirstPending;     // the first title entry switches the loading tips on
extern s32& LoadingTipsShow;     // the now-loading overlay's tips flag (TipsShown)
extern s32 LoadingTipsPage;      // page counter of the tips
extern void* MenuButtonPack;     // the menu button image package, loaded once
extern u32 RealFrameCount;       // frames counted in logic steps
extern s32 FrameCount;           // frames presented
extern s32 FrameTimeCounters[2]; // the two per-frame timing counters

extern s32 InGameDebug; // debug switch from the port's StageSelectConfig.ini (0 when absent)
// A stage to start at once instead of the title (the port's direct start); stage 0 without
// testStage: none. The first title entry starts it as the stage map would, and clears it.
struct DirectStartRecord {
    s32 stage;     // 3-67, 70, 71 or 90; 0 with testStage set: the test stage
    s32 character; // 0-7
    s32 mission;   // 0-4
    s32 testStage = 0; // 1: stage 0 (the test stage) is asked for
    s32 character2 = -1; // 0-7: player 2's character, a two-player battle on a battle stage; -1 one player
};
extern DirectStartRecord DirectStart;

// Runs one displayed frame. 1 when the program is to end, else 0.
s32 FrameRun();
// The game's start-up, called once by the port start-up after the port services exist.
void GameModeInit();
void GameStartup();
// One step of the game-mode machine; 1 asks for the end of the program.
s32 GameModeStep();
// Resets screen, projection, camera, texture tables and draw defaults; reseeds the random
// generator. Runs at start-up and after every module and play session.
void DisplayDefaultsReset();
// Switches to the emblem screen when the emblem count changed since it was last shown.
void EmblemScreenCheck();
// Frees the game's global buffers and objects at exit (first step of the port shutdown).
void GameShutdown();
// Loads the menu button pictures again when they were loaded in another text language than the
// one now set (a save of another language read by the file select); nothing when none are loaded.
void MenuButtonPackFollowLanguage();
// The start of every non-play mode's init (logos, ending, emblem screen): one logic step a frame,
// the task levels emptied and the music task made.
void NonPlayModeSetup();

// The services a frame calls, in frame order (test seam: tests put recorders in).
struct FrameServices {
    void (*storeSteps)();   // achievements and leaderboards
    void (*readPads)();     // the library's four pad records from the port's pads
    void (*streamUpdate)(); // the sound system's per-frame step
    void (*seUpdate)();     // the sound-effect table
    void (*viewportFull)(); // full-screen viewport
    void (*sceneBegin)();
    void (*sceneClear)(u32 argb); // colour and depth, depth 1.0, stencil 0
    s32 (*noticeShowing)();       // the store client shows a notice: no game step
    void (*storeCallbacks)();
    void (*sceneEnd)();
    void (*present)();
    void (*deferredFreeTick)();
    void (*colourScaleNext)(); // the colour scale of the next frame
};
extern FrameServices FrameSvc;
extern const FrameServices FrameSvcDefault;

// Called at the end of every module or session exit (test seam; null by default).
extern void (*ModeExitHook)();

// The play-session routines the machine runs (test seam: tests put scripted sessions in).
struct SessionServices {
    s32 (*start)();
    s32 (*frameLoop)(); // 0 go on, 1 finished, -1 back to the title after a result, -2 abort
    s32 (*end)();
};
extern SessionServices SessionSvc;
extern const SessionServices SessionSvcDefault;

// Data files that could not be read since start-up (the file loader's error hook counts them).
extern s32 FileErrorCount;
