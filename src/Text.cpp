// Message texts and languages.
//! Minimal stand-in until the message files are built: the text buffers are allocated and freed;
//! nothing is loaded into them.
#include "src/Text.h"

#include "src/memmgr.h"

u8 TextLanguage = 1;
void* TextCommonBuf = nullptr;
void* TextMcwarnBuf = nullptr;

namespace {
const char* const kTextFile = "..\\..\\src\\Text.c";
enum : u32 { kCommonSize = 24576, kMcwarnSize = 4096 };
} // namespace

void TextInit() {
    if (!TextCommonBuf) TextCommonBuf = MemCallocG(1, kCommonSize, kTextFile, 90);
    if (!TextMcwarnBuf) TextMcwarnBuf = MemCallocG(1, kMcwarnSize, kTextFile, 91);
}

void TextFree() {
    if (TextCommonBuf) MemFreeG(TextCommonBuf, kTextFile, 96);
    if (TextMcwarnBuf) MemFreeG(TextMcwarnBuf, kTextFile, 100);
    TextCommonBuf = nullptr;
    TextMcwarnBuf = nullptr;
}
