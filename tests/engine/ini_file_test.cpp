// Ini files and the debug switch file.
#include <gtest/gtest.h>

#include "engine/ini_file.h"
#include "tests/support/temp_folder.h"

namespace {
// Checks the parser through a table: each row's text is written to a file and parsed, then one key
// is looked up for a status and a number. A second test covers files that cannot be opened. Failed
// lookups write the default they were given, so both the status and the value are compared.
struct IniCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    int32_t result;
    int32_t value;
};
} // namespace

TEST(IniFileTest, ParsesSectionsKeysCommentsAndNumbers) {
    // A line with both brackets can open a section even when they stand the wrong way round: ]x[
    // opens x, so k = 6 belongs there, while ][ has nothing between them and is read as a key.
    const IniCase cases[] = {
        {"plain", "[debug]\nin_game_debug = 1\n", "debug", "in_game_debug", INI_OK, 1},
        {"comment cut", "[debug]\nin_game_debug = 1 #on\n", "debug", "in_game_debug", INI_OK, 1},
        {"slash comment cut", "[debug]\nin_game_debug = 12 // on\n", "debug", "in_game_debug", INI_OK, 12},
        {"six digits", "[debug]\nin_game_debug = 100000\n", "debug", "in_game_debug", INI_NOT_A_NUMBER, -7},
        {"no digit", "[debug]\nin_game_debug = on\n", "debug", "in_game_debug", INI_NOT_A_NUMBER, -7},
        {"before any section", "in_game_debug = 1\n[debug]\n", "debug", "in_game_debug", INI_NOT_FOUND, -7},
        {"hash comment", "[debug]\n#x = 1\n", "debug", "#x", INI_NOT_FOUND, -7},
        {"blank before hash", "[debug]\n #x = 3\n", "debug", "#x", INI_OK, 3},
        {"slash comment line", "[debug]\n//x = 3\n", "debug", "//x", INI_NOT_FOUND, -7},
        {"later wins", "[debug]\nk = 1\nk = 2\n", "debug", "k", INI_OK, 2},
        {"crlf", "[ debug ]\r\nin_game_debug=-4\r\n", "debug", "in_game_debug", INI_OK, -4},
        {"no newline at end", "[debug]\nk=5", "debug", "k", INI_OK, 5},
        {"other section", "[a]\nk=1\n[b]\nk=2\n", "a", "k", INI_OK, 1},
        {"empty value", "[debug]\nk =  \n", "debug", "k", INI_NOT_FOUND, -7},
        {"empty key", "[debug]\n = 4\n", "debug", "", INI_EMPTY_NAME, -7},
        {"bracket order", "[debug]\n]x[ = 4\nk = 6\n", "x", "k", INI_OK, 6},
        {"bracket order no key", "[debug]\n]x[ = 4\n", "debug", "]x[", INI_NOT_FOUND, -7},
        {"brackets adjoining", "[debug]\n][ = 4\n", "debug", "][", INI_OK, 4},
    };
    TempFolder root;
    for (const IniCase& c : cases) {
        std::string path = root.Write("c.ini", c.text);
        // A new object for each row keeps one file's sections out of the next.
        IniFile ini;
        ASSERT_EQ(IniParse(path.c_str(), &ini), INI_OK) << c.name;
        // 99 is neither the default -7 nor an expected number, so a lookup that wrote nothing
        // would show.
        int32_t value = 99;
        EXPECT_EQ(IniIntGet(-7, c.key, &ini, c.section, &value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(IniFileTest, MissingFileLeavesTheObjectEmpty) {
    TempFolder root;
    IniFile ini;
    EXPECT_EQ(IniParse((root / "none.ini").c_str(), &ini), INI_OPEN_FAILED);
    EXPECT_EQ(ini.loaded, 0);
    EXPECT_EQ(IniParse("", &ini), INI_OPEN_FAILED);
    int32_t value = 5;
    EXPECT_EQ(IniIntGet(0, "in_game_debug", &ini, "debug", &value), INI_NOT_LOADED);
    // The default 0 replaces the 5 although nothing was loaded.
    EXPECT_EQ(value, 0);
}
