// Mission text and mission window: the task of the current mission read from the per-language
// mission message file, rendered once into a text canvas and shown in a framed window under the
// stage title while the name card holds.
#pragma once
#include "src/gametypes.h"

struct Task;
struct MsgCanvas;

enum : u32 { MISSION_FILE_BUFFER = 65536, MISSION_TEXT_MAX = 512 };

extern MsgCanvas* MissionCanvas; // the rendered text, or null
extern u16 MissionCanvasWidth;   // measured text size (16 before measuring)
extern u16 MissionCanvasHeight;

// "Message/" or "MessageK/" + "MISSION" or "EX_MISSION" + language letter + ".PRS" into out.
void MissionFileName(char* out, u32 capacity);
// The entry of the current stage and mission, -1 when there is none.
s32 MissionEntryNumber(s32 stage, s32 mission, s32 player1Char);
// The zero-ended text of an entry in expanded data of `size` bytes, checked against the size;
// null for a missing entry, an offset of 0, an offset outside the data or an unended text.
const char* MissionEntryText(const u8* data, u32 size, s32 entry);
// Copies a text into out (capacity bytes, always ended), filling at most two integer slots
// (%d with an optional width and zero flag) with a and b; "%%" gives "%"; any other '%'
// sequence is copied as it stands. Returns the length written.
u32 MissionFormat(char* out, u32 capacity, const char* text, s32 a, s32 b);

void MissionMessageLoad();
void MissionCanvasFree();
void MissionMessageShow();
void MissionTextExec(Task* task);
void MissionTextDisplay(Task* task);
void MissionTextEnd(Task* task);
void MissionWindowDisplay(Task* task);
