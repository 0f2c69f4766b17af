// Message tables and message files: loading by language with the fallback names, and the
// bounded in-place conversion of the offsets into string pointers.
#include "src/OBJECT/msg_file.h"

#include <cstdio>

#include "port/launch_config.h"
#include "src/Kzutil/kzmath.h"
#include "src/Text.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// Loads packed message tables and turns their string offsets into pointers inside the loaded
// block. MsgFileLoadLang and MsgFileLoadFolder build the language's file name, and
// LoadWithFallbacks tries it and two plainer names through MsgTableLoad, which calls
// MsgTableConvert. Strings and pointers share one block, so freeing a table also ends every string
// taken from it. Callers need the entry count beside the table, because MsgTableText checks its
// index against it.
MsgTableEntry* HintTable = nullptr;
s32 HintCount = -1;

namespace {
u32 Be32(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

char LanguageLetter() {
    return TextLanguage < TEXT_LANGUAGE_COUNT ? TextLanguageLetters[TextLanguage] : 'e';
}

typedef MsgTableEntry* (*TableLoader)(const char* name, s32* count);

// Drops the count pointer, as MsgTableLoadCounted writes HintCount itself; that is why
// MsgFileLoadLang can pass null.
MsgTableEntry* LoadCountedAdapter(const char* name, s32*) {
    return MsgTableLoadCounted(name);
}

// The three names in turn: first (already built), base + "j", base; the first table found.
MsgTableEntry* LoadWithFallbacks(const char* first, const char* baseName, TableLoader load, s32* count) {
    char name[96];
    if (MsgTableEntry* t = load(first, count)) return t;
    std::snprintf(name, sizeof name, "%sj.prs", baseName);
    if (MsgTableEntry* t = load(name, count)) return t;
    std::snprintf(name, sizeof name, "%s.prs", baseName);
    return load(name, count);
}
} // namespace

s32 MsgTableConvert(void* block, u32 size, const char* fileName) {
    const char* name = fileName ? fileName : "table";
    if (!block || size < 4) {
        GameLogWarn("MsgTableConvert: %s holds no entry list", name);
        return 0;
    }
    u8* bytes = static_cast<u8*>(block);
    u32* words = static_cast<u32*>(block);
    const u32 wordCount = size / 4;
    // The entry list: words up to the end word, or (without one) all but the last word, which
    // becomes a 0 so that nothing read from the block runs past it.
    u32 n = 0;
    while (n < wordCount) {
        // Swapping stops at the end word, so the string bytes after it are left alone.
        if (!ByteSwapSeen(&words[n])) words[n] = Be32(words[n]);
        if (words[n] == MSG_TABLE_END) break;
        ++n;
    }
    u32 listBytes = (n + 1) * 4;
    if (n == wordCount) {
        GameLogWarn("MsgTableConvert: %s has no end of its entry list within %u bytes", name, (unsigned)size);
        // Here listBytes becomes the full size, so the range test below rejects every offset that
        // is not 0 and all entries end up null. A 16-byte block gives 3 null entries.
        n = wordCount - 1;
        words[n] = 0;
        listBytes = size;
    } else if (size > listBytes && bytes[size - 1] != 0) {
        GameLogWarn("MsgTableConvert: %s does not end with a terminated string", name);
        bytes[size - 1] = 0;
    }
    for (u32 i = 0; i < n; ++i) {
        u32 v = words[i];
        // Strings may start only after the end word. Two entries and the end word take 12 bytes,
        // so in a 40-byte block offsets 12 to 39 pass, while 8 or 40 becomes null.
        if (v != 0 && (v < listBytes || v >= size)) {
            GameLogWarn("MsgTableConvert: %s entry %u points outside its strings; no text", name,
                        (unsigned)i);
            v = 0;
        }
        // The pointer replaces its own 4-byte offset, so indexing the block as MsgTableEntry
        // relies on 4-byte pointers.
        SlotSet(words[i], v ? reinterpret_cast<char*>(bytes + v) : static_cast<char*>(nullptr));
    }
    return (s32)n;
}

MsgTableEntry* MsgTableLoad(const char* fileName, s32* count) {
    u32 size = 0;
    void* block = FilePrsLoadNewSized(fileName, &size);
    // A failed load leaves *count as it was. A file that loads but converts to 0 entries still
    // returns its block, which ends the search for fallback names.
    if (!block) return nullptr;
    const s32 n = MsgTableConvert(block, size, fileName);
    if (count) *count = n;
    return static_cast<MsgTableEntry*>(block);
}

MsgTableEntry* MsgTableLoadCounted(const char* fileName) {
    return MsgTableLoad(fileName, &HintCount);
}

MsgTableEntry* MsgFileLoadLang(const char* baseName) {
    if (!baseName) return nullptr;
    char name[96];
    std::snprintf(name, sizeof name, "%s%c.prs", baseName, LanguageLetter());
    return LoadWithFallbacks(name, baseName, LoadCountedAdapter, nullptr);
}

MsgTableEntry* MsgFileLoadFolder(const char* baseName, s32* count) {
    if (!baseName) return nullptr;
    char name[96];
    std::snprintf(name, sizeof name, "%s%s%c.prs", PlayerInputWay[0] != 0 ? "Message/" : "MessageK/",
                  baseName, LanguageLetter());
    return LoadWithFallbacks(name, baseName, MsgTableLoad, count);
}

void HintTableFree() {
    // The loaders set HintCount but not HintTable; whoever takes the returned table must store it
    // there for this to free it.
    if (HintTable) MemFreeG(HintTable, "..\\..\\src\\OBJECT\\o_hintbox.c", 126);
    HintTable = nullptr;
    HintCount = -1;
}

const char* MsgTableText(MsgTableEntry* table, s32 count, s32 i) {
    // A HintCount of -1 fails this test for every index.
    if (!table || i < 0 || i >= count) return nullptr;
    return table[i];
}
