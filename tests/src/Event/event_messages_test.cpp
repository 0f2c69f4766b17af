// The cut-scene message lists as read from their file: a text that runs to the end of the file
// without a terminator, and a list whose entries lie inside a word, are not shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/Event/loader.h"
#include "src/Text.h"
#include "tests/support/console_image.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace {

// The list of event 2: two entries (at entriesAt, maybe off a word) whose texts are "Fine" and
// `last`, the last text closing the file (with its terminator when asked).
std::vector<uint8_t> MessageFile(bool terminated, uint32_t entriesShift) {
    ConsoleImage img(0x817AFE60u);
    const uint32_t record = img.Reserve(24); // event 2, then the end record
    img.Set32(record + 12, 0xFFFFFFFFu);
    img.Reserve(entriesShift);
    const uint32_t entries = img.Reserve(16);
    const uint32_t fine = img.Size();
    for (char c : std::string("Fine"))
        img.Put8((uint8_t)c);
    img.Put8(0);
    const uint32_t last = img.Size();
    for (char c : std::string("Cut short"))
        img.Put8((uint8_t)c);
    if (terminated) img.Put8(0);
    img.Set32(record, 2);
    img.SetPtr(record + 4, entries);
    img.Set32(record + 8, 2);
    img.SetPtr(entries + 4, fine);
    img.SetPtr(entries + 12, last);
    return img.Bytes();
}

TEST(EventMessageFile, TextsWithoutAnEndAndMisalignedListsAreNotShown) {
    ResourceFolder res;
    const u8 languageWas = TextLanguage;
    TextLanguage = 0;
    struct Case {
        const char* what;
        bool terminated;
        uint32_t shift;
        s32 count;         // entries kept
        bool lastShown;    // the last text kept
    } cases[] = {
        {"every text ends inside the file", true, 0, 2, true},
        {"the last text runs to the file's end", false, 0, 2, false},
        {"the entries lie inside a word", true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> packed = PrsEncode(MessageFile(c.terminated, c.shift));
        res.Put("evmesH0.prs", std::string(packed.begin(), packed.end()));
        ASSERT_TRUE(EventMessagesRead(2));
        const EventMessageList* list = EventMessageListFind(2);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, c.count);
        if (c.count == 0) continue;
        ASSERT_NE(list->entries[0].text, nullptr);
        EXPECT_STREQ(list->entries[0].text, "Fine");
        if (c.lastShown) {
            ASSERT_NE(list->entries[1].text, nullptr);
            EXPECT_STREQ(list->entries[1].text, "Cut short");
        } else {
            EXPECT_EQ(list->entries[1].text, nullptr);
        }
    }
    TextLanguage = languageWas;
}

} // namespace
