// Memory-card warnings: the warning mode (module "MCWARN") and its screens. The save layer and
// the stage loop leave a warning request; the mode shows one full-screen warning, optionally
// speaks a voice line, or asks one yes/no question, and ends with a result.
#pragma once
#include "src/gametypes.h"

struct Task;
struct MsgCanvas;

// The request left by the save layer and the stage loop (2..28; the stage loop's system message).
extern u8& CardWarnRequest;
extern s32 CardWarnStep;
extern s32 CardWarnResult; // 0 running; 1 done, -1 done with the other answer, -2 reset
extern Task* CardWarnScreen;
extern s32 CardWarnSlot; // 0 slot A, 1 slot B, -1 unset
extern s32 CardWarnPort; // 0..3: the port letter of the multi screen
extern u8 CardWarnFrame;
extern s32 CardWarnPendingSlot; // the card layer's slot of the last problem
extern Task* CardWarnTextHolder;

// ---- Screens -------------------------------------------------------------------------------------
enum : s32 { CARD_WARN_TEXTS = 27, CARD_WARN_TEXT_MAX = 512 };

void CardWarnTextLoad();
// The warning text of a request kind, or "TEXT LOAD ERROR".
const char* CardWarnText(s32 kind);
// Text word n of the loaded file (0..26), or "TEXT LOAD ERROR".
const char* CardWarnWord(s32 n);
Task* CardWarnNoCardCreate();
Task* CardWarnNoCapacityCreate();
Task* CardWarnNoFileNumCreate();
Task* CardWarnWrongSectorCreate();
Task* CardWarnMultiScreenCreate();
// A warning text with its one argument, into out (CARD_WARN_TEXT_MAX bytes): the text's first
// "%s" or "%d" becomes arg, "%%" a percent sign, and anything else stays as it stands. Returns out.
const char* CardWarnFormat(char* out, const char* text, const char* arg);
// A canvas of the text centred on (320, centreY) in the text language; null when none can be made.
MsgCanvas* CardWarnCanvasCentred(const char* text, s32 centreY);
// The texts of the expanded warning file: 27 big-endian offsets from the file's start, each to a
// NUL-terminated text inside it. False (and nothing stored) when the table does not fit.
bool CardWarnTextsParse(const u8* file, u32 size, const char* out[CARD_WARN_TEXTS]);

// ---- Mode ----------------------------------------------------------------------------------------
// The voice clip of a controller layout code for the no-card (0) or no-capacity (1) screen.
s32 CardWarnVoiceClip(s32 screen, s32 layout);
s32 CardWarnLayoutCode();
