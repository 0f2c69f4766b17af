// Message texts: which file each language and input way loads, loading once, missing and
// corrupt files, and range-checked text lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "port/launch_config.h"
#include "src/Text.h"
#include "tests/support/log_count.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace {

// The text language letter (lower or upper case); the English letter for a language out of range.
char TextLanguageLetter(s32 language, s32 upper) {
    char c = (language >= 0 && language < (s32)TEXT_LANGUAGE_COUNT) ? TextLanguageLetters[language] : 'e';
    return upper ? (char)(c - 'a' + 'A') : c;
}

// A message table: big-endian offsets, the end mark, then the texts (an empty string gives a
// zero offset).
std::string Table(const std::vector<std::string>& texts) {
    std::string out((texts.size() + 1) * 4, '\0');
    auto put = [&](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            out[at + b] = (char)(v >> (24 - 8 * b));
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        put(i * 4, (uint32_t)out.size());
        out += texts[i];
        out += '\0';
    }
    put(texts.size() * 4, 0xFFFFFFFFu);
    return out;
}

std::string Prs(const std::string& s) {
    std::vector<uint8_t> v = PrsEncode((const uint8_t*)s.data(), s.size());
    return std::string(v.begin(), v.end());
}

class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        savedLanguage_ = TextLanguage;
        savedWay_ = PlayerInputWay[0];
        TextInit();
    }
    void TearDown() override {
        TextFree();
        TextLanguage = savedLanguage_;
        PlayerInputWay[0] = savedWay_;
    }
    void Put(const std::string& name, const std::string& bytes) { res_.Put(name, bytes); }

    ResourceFolder res_;
    u8 savedLanguage_ = 1;
    s32 savedWay_ = 1;
};

TEST_F(Text, EachLanguageAndInputWayLoadsItsFiles) {
    const std::string letters = "jefsgi";
    ASSERT_STREQ(TextLanguageLetters, "jefsgi");
    for (int lang = 0; lang < 6; ++lang) {
        const std::string l(1, letters[lang]);
        Put("Message/text_" + l + ".prs", Prs(Table({"pad " + l})));
        Put("MessageK/text_" + l + ".prs", Prs(Table({"key " + l})));
        Put("mcwarn_" + l + ".prs", Prs(Table({"", "warn " + l})));
    }
    for (int lang = 0; lang < 6; ++lang) {
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(testing::Message() << "language " << lang << " way " << way);
            TextInit();
            TextLanguage = (u8)lang;
            PlayerInputWay[0] = way;
            TextFilesLoad();
            const std::string l(1, letters[lang]);
            EXPECT_EQ(TextCommon, TextCommonBuf);
            EXPECT_EQ(TextMcwarn, TextMcwarnBuf);
            EXPECT_STREQ(TextCommonGet(0), ((way ? "pad " : "key ") + l).c_str());
            EXPECT_STREQ(TextMcwarnGet(0), "");
            EXPECT_STREQ(TextMcwarnGet(1), ("warn " + l).c_str());
        }
    }
    EXPECT_EQ(TextLanguageLetter(4, 1), 'G');
    EXPECT_EQ(TextLanguageLetter(9, 0), 'e');
}

TEST_F(Text, LoadsEachTableOnceUntilFreed) {
    Put("MessageK/text_g.prs", Prs(Table({"erste"})));
    Put("mcwarn_g.prs", Prs(Table({"warnung"})));
    TextLanguage = 4;
    PlayerInputWay[0] = 0;
    TextFilesLoad();
    EXPECT_STREQ(TextCommonGet(0), "erste");
    // A second load reads no file: the changed files do not show.
    Put("MessageK/text_g.prs", Prs(Table({"zweite"})));
    Put("mcwarn_g.prs", Prs(Table({"anders"})));
    TextFilesLoad();
    EXPECT_STREQ(TextCommonGet(0), "erste");
    EXPECT_STREQ(TextMcwarnGet(0), "warnung");
    TextFree();
    EXPECT_EQ(TextCommon, nullptr);
    EXPECT_EQ(TextMcwarn, nullptr);
    EXPECT_EQ(TextCommonGet(0), nullptr);
    TextFilesLoad(); // without buffers: nothing happens
    EXPECT_EQ(TextCommon, nullptr);
}

// The texts are loaded at the file select's end, after its save read; a save of another language
// read by a later visit (from the options) changes the language under tables already loaded.
// A load then takes the new language's files, and reads no file while the language stays (a
// change of the input way alone keeps the prompts loaded).
TEST_F(Text, TablesFollowALanguageChangedSinceTheirLoad) {
    for (const char* l : {"e", "f"}) {
        Put(std::string("Message/text_") + l + ".prs", Prs(Table({std::string("pad ") + l})));
        Put(std::string("MessageK/text_") + l + ".prs", Prs(Table({std::string("key ") + l})));
        Put(std::string("mcwarn_") + l + ".prs", Prs(Table({std::string("warn ") + l})));
    }
    const struct {
        u8 language;
        s32 way;
        bool filesChanged; // the files rewritten before this load
        const char *common, *warning;
    } steps[] = {
        {1, 1, false, "pad e", "warn e"}, // the first load
        {2, 1, false, "pad f", "warn f"}, // a French save read
        {2, 1, true, "pad f", "warn f"},  // the same language: no file read
        {2, 0, false, "pad f", "warn f"}, // the keyboard now, the same language: nothing read
        {1, 0, false, "key e", "warn e"}, // back to an English save: the keyboard's prompts
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "language " << (int)s.language << " way " << s.way);
        if (s.filesChanged)
            for (const char* name : {"Message/text_f.prs", "mcwarn_f.prs"})
                Put(name, Prs(Table({"changed"})));
        TextLanguage = s.language;
        PlayerInputWay[0] = s.way;
        TextFilesLoad();
        EXPECT_STREQ(TextCommonGet(0), s.common);
        EXPECT_STREQ(TextMcwarnGet(0), s.warning);
    }
}

TEST_F(Text, BadFilesLeaveEmptyTablesWithALogLine) {
    const std::string good = Prs(Table({"a long enough text to be cut in the middle of its stream"}));
    struct Case {
        const char* what;
        bool present;
        std::string common; // file contents
    } cases[] = {
        {"missing", false, ""},
        {"truncated", true, good.substr(0, good.size() - 6)},
        {"too large", true, Prs(std::string(TEXT_COMMON_SIZE + 16, 'x'))},
        {"empty", true, ""},
    };
    TextLanguage = 1;
    PlayerInputWay[0] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextInit();
        std::remove((res_.Folder() / "resource/gd_PC/Message/text_e.prs").c_str());
        if (c.present) Put("Message/text_e.prs", c.common);
        testing::internal::CaptureStderr();
        TextFilesLoad();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Message/text_e.prs"), std::string::npos) << log;
        ASSERT_EQ(TextCommon, TextCommonBuf);
        const u8* buf = static_cast<const u8*>(TextCommonBuf);
        EXPECT_TRUE(std::all_of(buf, buf + TEXT_COMMON_SIZE, [](u8 b) { return b == 0; }));
        // An all-zero table: every id inside it reads as an empty text.
        EXPECT_STREQ(TextCommonGet(0), "");
        EXPECT_STREQ(TextCommonGet(TEXT_COMMON_SIZE / 4 - 1), "");
        EXPECT_EQ(TextCommonGet(TEXT_COMMON_SIZE / 4), nullptr);
    }
}

TEST(TextTable, IdsAndOffsetsAreRangeChecked) {
    std::string t = Table({"zero", "", "%s%n two"});
    t.resize(64, '\0');
    // Entry 3 (past the end mark) would point inside; entry 4 is never reached.
    const u32 size = (u32)t.size();
    EXPECT_STREQ(TextTableGet(t.data(), size, 0), "zero");
    EXPECT_STREQ(TextTableGet(t.data(), size, 1), "");
    EXPECT_STREQ(TextTableGet(t.data(), size, 2), "%s%n two"); // returned as data, never formatted
    for (s32 id : {-1, 3, 4, 1000, 0x7FFFFFFF})
        EXPECT_EQ(TextTableGet(t.data(), size, id), nullptr) << id;
    EXPECT_EQ(TextTableGet(nullptr, size, 0), nullptr);

    struct Bad {
        const char* what;
        uint32_t offset;
    } bads[] = {{"offset past the table", 200}, {"offset at the end", 64}, {"text without its end", 60}};
    for (const Bad& b : bads) {
        std::string u = t;
        for (int i = 0; i < 4; ++i)
            u[i] = (char)(b.offset >> (24 - 8 * i));
        std::memset(&u[60], 'x', 4); // the last bytes hold no NUL
        EXPECT_EQ(TextTableGet(u.data(), size, 0), nullptr) << b.what;
    }

    // A reader asking for a bad text every frame is told once.
    std::string bad = t;
    bad[11] = (char)200; // entry 2
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(TextTableGet(bad.data(), size, 2), nullptr);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "text 2 lies outside its table"), 1u);
}

} // namespace
