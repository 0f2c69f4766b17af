// Message texts and languages (see Text.h).
#include "src/Text.h"

#include <cstring>

#include "port/launch_config.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

u8 TextLanguage = 1;
const char TextLanguageLetters[TEXT_LANGUAGE_COUNT + 1] = "jefsgi";

void* TextCommonBuf = nullptr;
void* TextMcwarnBuf = nullptr;
void* TextCommon = nullptr;
void* TextMcwarn = nullptr;

const char* const TextCommonPadFiles[TEXT_LANGUAGE_COUNT] = {
    "Message/text_j.prs", "Message/text_e.prs", "Message/text_f.prs",
    "Message/text_s.prs", "Message/text_g.prs", "Message/text_i.prs",
};
const char* const TextCommonKeyFiles[TEXT_LANGUAGE_COUNT] = {
    "MessageK/text_j.prs", "MessageK/text_e.prs", "MessageK/text_f.prs",
    "MessageK/text_s.prs", "MessageK/text_g.prs", "MessageK/text_i.prs",
};
const char* const TextMcwarnFiles[TEXT_LANGUAGE_COUNT] = {
    "mcwarn_j.prs", "mcwarn_e.prs", "mcwarn_f.prs", "mcwarn_s.prs", "mcwarn_g.prs", "mcwarn_i.prs",
};

namespace {
const char* const kTextFile = "..\\..\\src\\Text.c";
constexpr u32 kTableEnd = 0xFFFFFFFFu;

u32 ReadBigEndian32(const u8* p) {
    return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | (u32)p[3];
}

// Texts already said to lie outside their table: a reader that asks every frame (the pause
// title, a message box) is told once. The last kBadTextsKept are kept.
constexpr u32 kBadTextsKept = 16;
struct BadText {
    const void* table;
    s32 id;
};
BadText g_badTexts[kBadTextsKept];
u32 g_badTextNext = 0;

bool BadTextFirstTime(const void* table, s32 id) {
    for (const BadText& b : g_badTexts)
        if (b.table == table && b.id == id) return false;
    g_badTexts[g_badTextNext] = {table, id};
    g_badTextNext = (g_badTextNext + 1) % kBadTextsKept;
    return true;
}

// The language each table was last loaded in, -1 before its first load: a save of another
// language read by the file select changes the language after the first load, and the table is
// then loaded again from the new language's file (while the language stays, no file is read).
s32 g_commonLanguage = -1;
s32 g_mcwarnLanguage = -1;

// Expands one message file into its buffer. A failed load leaves the buffer all zero, so that a
// half-expanded stream never shows.
void TableLoad(const char* name, void* buffer, u32 capacity) {
    if (FilePrsLoadTo(name, buffer, capacity) != 0) {
        std::memset(buffer, 0, capacity);
        GameLogWarn("text: message file %s not loaded; its texts are empty", name);
    }
}
} // namespace

s32 TextLanguageIndex() {
    if (TextLanguage < TEXT_LANGUAGE_COUNT) return TextLanguage;
    GameLogWarn("text: language %u out of range, English used", TextLanguage);
    return 1;
}

void TextInit() {
    if (!TextCommonBuf) TextCommonBuf = MemAllocG(TEXT_COMMON_SIZE, kTextFile, 23);
    if (TextCommonBuf) std::memset(TextCommonBuf, 0, TEXT_COMMON_SIZE);
    if (!TextMcwarnBuf) TextMcwarnBuf = MemAllocG(TEXT_MCWARN_SIZE, kTextFile, 25);
    if (TextMcwarnBuf) std::memset(TextMcwarnBuf, 0, TEXT_MCWARN_SIZE);
    if (!TextCommonBuf || !TextMcwarnBuf) GameLogWarn("text: no memory for the text buffers");
    TextCommon = nullptr;
    TextMcwarn = nullptr;
    g_commonLanguage = g_mcwarnLanguage = -1;
}

void TextFilesLoad() {
    const s32 lang = TextLanguageIndex();
    if (TextCommonBuf && (!TextCommon || g_commonLanguage != lang)) {
        const char* name = PlayerInputWay[0] != 0 ? TextCommonPadFiles[lang] : TextCommonKeyFiles[lang];
        TableLoad(name, TextCommonBuf, TEXT_COMMON_SIZE);
        TextCommon = TextCommonBuf;
        g_commonLanguage = lang;
    }
    if (TextMcwarnBuf && (!TextMcwarn || g_mcwarnLanguage != lang)) {
        TableLoad(TextMcwarnFiles[lang], TextMcwarnBuf, TEXT_MCWARN_SIZE);
        TextMcwarn = TextMcwarnBuf;
        g_mcwarnLanguage = lang;
    }
}

void TextFree() {
    if (TextCommonBuf) MemFreeG(TextCommonBuf, kTextFile, 96);
    if (TextMcwarnBuf) MemFreeG(TextMcwarnBuf, kTextFile, 100);
    TextCommonBuf = nullptr;
    TextMcwarnBuf = nullptr;
    TextCommon = nullptr;
    TextMcwarn = nullptr;
    g_commonLanguage = g_mcwarnLanguage = -1;
}

const char* TextTableGet(const void* table, u32 tableSize, s32 id) {
    if (!table || id < 0) return nullptr;
    const u8* base = static_cast<const u8*>(table);
    const u32 words = tableSize / 4;
    // The id must come before the end mark; a table without one ends with its buffer.
    for (u32 i = 0; i <= (u32)id; ++i) {
        if (i >= words || ReadBigEndian32(base + i * 4) == kTableEnd) return nullptr;
    }
    const u32 offset = ReadBigEndian32(base + (u32)id * 4);
    if (offset == 0) return "";
    if (offset >= tableSize || !std::memchr(base + offset, 0, tableSize - offset)) {
        if (BadTextFirstTime(table, id)) GameLogWarn("text: text %d lies outside its table", (int)id);
        return nullptr;
    }
    return reinterpret_cast<const char*>(base + offset);
}

const char* TextCommonGet(s32 id) {
    return TextTableGet(TextCommon, TEXT_COMMON_SIZE, id);
}
const char* TextMcwarnGet(s32 id) {
    return TextTableGet(TextMcwarn, TEXT_MCWARN_SIZE, id);
}
