// Message tables and message files: PRS-packed files of big-endian string offsets ended by
// 0xFFFFFFFF and followed by the strings. A loaded table is used in place: each entry becomes a
// string pointer (null for offset 0), the end word stays 0xFFFFFFFF, and the entry count is
// returned beside it. The block is one MemManager block that its owner frees whole.
//
// File names are the base name, the language letter of "jefsgi" and ".prs", with the Japanese
// name and the bare name as fallbacks.
#pragma once
#include "src/gametypes.h"

typedef char* MsgTableEntry; // a string, or null
enum : u32 { MSG_TABLE_END = 0xFFFFFFFFu };

extern MsgTableEntry* HintTable; // the stage's hint table, or null
extern s32 HintCount;            // its entry count, -1 when there is none

// Loads and converts a table; *count (when not null) receives the entry count. Null when the
// file is missing or not a PRS stream.
MsgTableEntry* MsgTableLoad(const char* fileName, s32* count);
// The same, with the count stored in HintCount.
MsgTableEntry* MsgTableLoadCounted(const char* fileName);
// base + letter, base + "j", then base alone, through MsgTableLoadCounted.
MsgTableEntry* MsgFileLoadLang(const char* baseName);
// folder + base + letter (the folder "Message/" when player 1's InputWay is not 0, else
// "MessageK/"), then base + "j" and base alone without the folder, through MsgTableLoad.
MsgTableEntry* MsgFileLoadFolder(const char* baseName, s32* count);
// Converts an expanded table of `size` bytes in place; the entry count. Offsets at or past
// the size are null strings; a walk without an end word stops at the size; the last byte is
// forced to 0 so that no string runs past the block (both logged).
s32 MsgTableConvert(void* block, u32 size, const char* fileName);
// The stage free's part: frees HintTable, HintCount -1.
void HintTableFree();
// Entry i of a table of count entries, or null (no table, out of range or no string).
const char* MsgTableText(MsgTableEntry* table, s32 count, s32 i);
