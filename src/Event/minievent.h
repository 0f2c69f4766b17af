// In-stage mini events: a short scene played inside a running story stage without leaving its
// module. The camera follows the event's camera motion, the taking-part characters act their
// event motions at a common origin, and subtitles, sounds, voices, music, jingles, vibration and
// screen fades fire at their frames. While it plays MiniEventActive is 1 (the clock stops and
// objects wait). One task, "miniEventExec", drives it; the end of the camera motion ends it.
//
// Files of the "EVENT" folder (n: the mini-event number, L: the text language digit):
//   "me%04d.prs"      the mini-event file: character mask, camera motion, nine actor records
//   "evmes?%1d.prs"   the event message list of n's range (as for cut-scenes)
//   "me%04d_%1d.scr"  the script: subtitle timings, 64 cues, the origin and the camera flags
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MOTION;
struct PlayerEventParts;

enum : s32 {
    MINI_EVENT_CHARACTERS = 9,
    MINI_EVENT_SUBTITLES = 32,
    MINI_EVENT_CUES = 64,
    MINI_EVENT_SCRIPT_SIZE = 0x3000,
    MINI_EVENT_FILE_SIZE = 0xD0000, // from its load address up to the message list's
};
constexpr u32 MINI_EVENT_LOAD_ADDRESS = 0x816DFE60u;

// The converted mini-event file's header.
struct MiniEventHeader {
    u32 mask;                // bit c: player character c takes part
    KZS_MOTION* camera;      // its frame count is the event's length
    PlayerEventParts* actor[MINI_EVENT_CHARACTERS];
};
static_assert(sizeof(MiniEventHeader) == 44);

struct MiniEventCue {
    s32 frame;
    s8 fade;  // 1 black then fade in, 2 fade out; 0 or less none
    s8 se;    // sound effect, < 0 none
    s8 se2;   // second sound effect, < 0 none
    u8 unused7;
    s16 voice;       // < 0 none
    char music[16];  // "" or blank-first: none; "-" brings back the stage's own music
    char jingle[18]; // "" or blank-first: none
    s32 vibration;   // decimal code, 0 or less none
    u32 unused[7];
};
static_assert(sizeof(MiniEventCue) == 76 && offsetof(MiniEventCue, vibration) == 44);

struct MiniEventScript {
    s32 timing[MINI_EVENT_SUBTITLES][2]; // start frame, display time
    MiniEventCue cues[MINI_EVENT_CUES];
    u8 gap[0x1400 - 0x100 - MINI_EVENT_CUES * sizeof(MiniEventCue)];
    f32 origin[3];
    s32 rotation[3];
    u32 cameraYaw; // the camera motion's turn about the origin (an angle in a word)
};
static_assert(offsetof(MiniEventScript, cues) == 0x100 && offsetof(MiniEventScript, origin) == 0x1400);
static_assert(offsetof(MiniEventScript, cameraYaw) == 0x1418);

extern Task* MiniEventTask;    // the "miniEventExec" task while one plays
extern s32 MiniEventNumber;    // number of the loaded mini event, -1 none
extern f32 MiniEventLength;    // frames of its camera motion
extern f32 PoseFrame;          // the current frame (the event actors are posed at it)
extern f32 MiniEventFramePrev; // frame before the last step
extern s32 MiniEventFade;      // fade state 0-4

// Reads and converts the mini event's files; 1 when all three were read, else 0 (logged: the
// stage then plays without it).
s32 MiniEventLoad(s32 n);
// The converted header of the loaded mini event, null while none is loaded.
const MiniEventHeader* MiniEventLoaded();
// Starts the loaded mini event: 0, or -1 when nothing is loaded or the task cannot be made.
s32 MiniEventStart();
// The state cleared at game start.
void MiniEventReset();
// "miniEventExec": one step; the destructor hands the characters back.
void miniEventExec(Task* task);
void MiniEventDestroy(Task* task);
// The camera motion's end routine: ends the mini event and puts the players back.
void MiniEventEnd();
// A vibration code P,S,D,I (VibStart) or, with a leading ramp digit, P,S,D,L (VibStartRamp).
void MiniEventVibrate(s32 code);
