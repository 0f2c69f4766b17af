// Message texts and languages: the common texts and the memory-card and device warning texts,
// two message tables that stay in memory for the whole run. Both are PRS message files in the
// text language; the language letter also names every other message file of the game.
//
// A message table is kept as the file has it: big-endian u32 offsets from the table's start,
// ended by 0xFFFFFFFF, followed by NUL-terminated texts. A zero offset is an empty text. The
// offsets are converted as they are read (TextTableGet).
#pragma once
#include "src/gametypes.h"

enum : u32 {
    TEXT_LANGUAGE_COUNT = 6,
    TEXT_COMMON_SIZE = 0x6000, // bytes of the common-text buffer
    TEXT_MCWARN_SIZE = 0x1000, // bytes of the warning-text buffer
};

// Language of texts: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian.
extern u8 TextLanguage;
// The language letters of message-file names, in language order.
extern const char TextLanguageLetters[TEXT_LANGUAGE_COUNT + 1]; // "jefsgi"

extern void* TextCommonBuf; // zeroed block for the common texts
extern void* TextMcwarnBuf; // zeroed block for the warning texts
extern void* TextCommon;    // the common-text table once TextFilesLoad has run, else null
extern void* TextMcwarn;    // the warning-text table once loaded, else null

// File names per language, relative to the data folder.
extern const char* const TextCommonPadFiles[TEXT_LANGUAGE_COUNT]; // controller prompts
extern const char* const TextCommonKeyFiles[TEXT_LANGUAGE_COUNT]; // keyboard prompts
extern const char* const TextMcwarnFiles[TEXT_LANGUAGE_COUNT];

// Allocates and zeroes both text buffers and clears both table pointers (game start-up).
void TextInit();
// Loads each table not loaded yet, or loaded in another text language than the one now set (a
// save of another language read since): while the language stays, no file is read again. A file
// that cannot be read or expanded leaves its table all zero (every text empty); the table counts
// as loaded all the same.
void TextFilesLoad();
// Frees both text buffers when allocated; both tables become null.
void TextFree();

// The language as an index of the file tables: TextLanguage, or English (with a log line) when
// it is out of range.
s32 TextLanguageIndex();

// Text id of a table of tableSize bytes: the text, "" for a zero offset, or null ("none") when
// the table is null, the id is not in the table, or the offset or the text runs outside it.
const char* TextTableGet(const void* table, u32 tableSize, s32 id);
// TextTableGet on the common and warning tables.
const char* TextCommonGet(s32 id);
const char* TextMcwarnGet(s32 id);
