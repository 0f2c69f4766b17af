// The launcher settings files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "port/launch_config.h"
#include "tests/support/log_count.h"
#include "tests/support/temp_folder.h"

namespace {
// Checks how the launcher settings are loaded from Config/UserConfig.cfg and Config/Keyboard.cfg.
// Tests write these files into a temporary folder that SetUp makes the current directory, load
// them into the fixture's config, then compare its fields, the global PlayerInputWay and the
// captured debug log with expected values. Keyboard.cfg counts only when UserConfig.cfg exists, so
// the keyboard tests write at least an empty Config element first. Tests that load more than once
// reuse the same config, so a later load must overwrite what an earlier one left.
class LaunchConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::CurrentDirectorySet(root.Path());
        plat::DebugCaptureStart();
        // These are globals that outlive a test, so they go back to 1 here; otherwise a test that
        // loads InputWay 0 would pass that value on to the next one.
        PlayerInputWay[0] = PlayerInputWay[1] = 1;
    }
    void TearDown() override {
        plat::DebugCaptureTake();
        plat::CurrentDirectorySet("");
    }
    LaunchConfig* Load() { return UserConfigLoad(&config); }
    s32 KeyOf(s32 action) const { return config.Keys[action].key; }
    // Keyboard.cfg with the given player elements.
    void WriteKeyboard(const std::string& players) {
        root.Write("Config/Keyboard.cfg", "<Players>" + players + "</Players>");
    }
    // The order of the Key elements chooses the action, and each index is a position in
    // LauncherKeyTable, not a key value. Player(0, 1, {30}) gives one Key element with index 30,
    // which binds player 1's action 1 to LauncherKeyTable[30].
    static std::string Player(int inputWay, int vibrate, const std::vector<int>& indexes) {
        std::string text = "<Player InputWay=\"" + std::to_string(inputWay) + "\" Vibrate=\"" +
                           std::to_string(vibrate) + "\">";
        for (int index : indexes)
            text += "<Key index=\"" + std::to_string(index) + "\"/>";
        return text + "</Player>";
    }
    TempFolder root;
    LaunchConfig config;
};
} // namespace

TEST_F(LaunchConfigTest, NoFilesGiveTheDefaultsAndMakeTheConfigFolder) {
    // Spoils the field first, so that the 853 expected below can only come from the load and not
    // from the config's initial value.
    config.Width = 1;
    Load();
    EXPECT_TRUE(PathExists(root / "Config"));
    EXPECT_EQ(config.UserDir, root.Path() + "\\Config\\");
    EXPECT_EQ(config.FullScreen, 0);
    EXPECT_EQ(config.Width, 853);
    EXPECT_EQ(config.Height, 480);
    EXPECT_EQ(config.RefreshRate, 60);
    EXPECT_EQ(config.Language, 1);
    EXPECT_EQ(config.Analytics, 1);
    EXPECT_EQ(config.MetricsKey, kDefaultMetricsKey);
    EXPECT_EQ(std::memcmp(config.Keys, DefaultKeyTable, sizeof config.Keys), 0);
    EXPECT_EQ(KeyOf(0), 27);   // Return
    EXPECT_EQ(KeyOf(19), 105); // keypad Enter
    EXPECT_EQ(LanguageGet(), 1);
    std::string log = plat::DebugCaptureTake();
    EXPECT_NE(log.find("The user dir is :" + root.Path() + "\n"), std::string::npos);
    // One line says what is missing and what is used instead; Keyboard.cfg is not read then.
    const std::string missing = "/Config/UserConfig.cfg is not there; the default settings and keys are used\n";
    EXPECT_EQ(Occurrences(log, missing), 1u) << log;
    // Keyboard.cfg is absent as well, yet it gets no message of its own.
    EXPECT_EQ(log.find("Keyboard.cfg"), std::string::npos);
}

TEST_F(LaunchConfigTest, ASecondLoadWithoutTheFilesGivesTheDefaultInputWays) {
    root.Write("Config/UserConfig.cfg", "<Config Width=\"640\"/>");
    WriteKeyboard(Player(0, 1, {}) + Player(0, 1, {}));
    Load();
    ASSERT_EQ(PlayerInputWay[0], 0);
    ASSERT_EQ(PlayerInputWay[1], 0);
    // The order matters: the first pass lacks only Keyboard.cfg, the second lacks both files.
    // Removing UserConfig.cfg first would leave the case of a lone missing Keyboard.cfg untested.
    for (const char* left : {"Config/Keyboard.cfg", "Config/UserConfig.cfg"}) {
        SCOPED_TRACE(left);
        std::remove((root / left).c_str());
        // Back to 0 before each load; without this the second pass would succeed on the 1s left by
        // the first.
        PlayerInputWay[0] = PlayerInputWay[1] = 0;
        Load();
        EXPECT_EQ(PlayerInputWay[0], 1);
        EXPECT_EQ(PlayerInputWay[1], 1);
    }
}

TEST_F(LaunchConfigTest, EveryFieldOfBothFiles) {
    root.Write("Config/UserConfig.cfg", "<?xml version=\"1.0\"?><Config FullScreen=\"1\" Display=\"2\" "
                                        "Res=\"3\" Width=\"1280\" Height=\"720\" "
                                        "RefreshRate=\"75\" Language=\"5\" Analytics=\"0\" "
                                        "MetricsKey=\"0123456789abcdef0123456789abcdef\"/>");
    WriteKeyboard(
        Player(0, 0, {30, 31, 32, 33, 34, 35, 26, 27, 28, 29, 0, 1, 2, 3, 4, 67}) +
        Player(1, 0, {97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}));
    Load();
    EXPECT_EQ(config.FullScreen, 1);
    EXPECT_EQ(config.Display, 2);
    EXPECT_EQ(config.Res, 3);
    EXPECT_EQ(config.Width, 1280);
    EXPECT_EQ(config.Height, 720);
    EXPECT_EQ(config.RefreshRate, 75);
    EXPECT_EQ(config.Language, 5);
    EXPECT_EQ(config.Analytics, 0);
    // The file has no MultiSample attribute, so the field is expected to be 0.
    EXPECT_EQ(config.MultiSample, 0);
    EXPECT_EQ(config.MetricsKey, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(config.InputWay[0], 0);
    EXPECT_EQ(config.Vibrate[0], 0);
    EXPECT_EQ(config.InputWay[1], 1);
    EXPECT_EQ(PlayerInputWay[0], 0);
    EXPECT_EQ(PlayerInputWay[1], 1);
    // Player 1: elements 1-8 give actions 1, 2, 3, 4, 8, 5, 7, 6; 10 gives 11, 13 gives 12, 16 gives 0.
    const s32 p1[][2] = {{1, 30}, {2, 31}, {3, 32},  {4, 33}, {8, 34}, {5, 35},
                         {7, 26}, {6, 27}, {11, 29}, {12, 2}, {0, 67}};
    // Each pair is an action and the table position given for it: the fifth element holds 34 and
    // feeds action 8, hence {8, 34}.
    for (auto& e : p1)
        EXPECT_EQ(KeyOf(e[0]), LauncherKeyTable[e[1]]) << "action " << e[0];
    EXPECT_EQ(KeyOf(0), 27); // position 67 (RETURN) in the 16th element
    // Player 2 uses the keypad positions.
    EXPECT_EQ(KeyOf(20), LauncherKeyTable[97]);
    // Player 2's actions are player 1's plus 19. The fifth element gives 8 + 19 = 27, the tenth 11
    // + 19 = 30, the thirteenth 12 + 19 = 31 and the sixteenth 0 + 19 = 19.
    EXPECT_EQ(KeyOf(27), LauncherKeyTable[101]);
    EXPECT_EQ(KeyOf(30), LauncherKeyTable[106]);
    EXPECT_EQ(KeyOf(31), LauncherKeyTable[109]);
    EXPECT_EQ(KeyOf(19), LauncherKeyTable[112]);
    EXPECT_EQ(LanguageGet(), 5);
}

TEST_F(LaunchConfigTest, LauncherKeyTranslation) {
    const s32 cases[][2] = {{0, 29},   {25, 43},  {26, 10}, {35, 9},  {50, 56},   {67, 27},   {65, 125},
                            {83, 120}, {84, 144}, {85, 58}, {96, 85}, {107, 105}, {112, 115}, {113, 54}};
    for (auto& c : cases) {
        // A fresh config for each case, so a key assigned by the previous case cannot satisfy this
        // one.
        LaunchConfig one;
        EXPECT_EQ(KeyTableAssign(&one, 5, c[0]), 1);
        EXPECT_EQ(one.Keys[5].key, c[1]) << "position " << c[0];
    }
    LaunchConfig one;
    // Position 113 is the last valid one, so 114 and -1 test both edges; the call after them
    // passes a valid position with action 36, which is refused too.
    EXPECT_EQ(KeyTableAssign(&one, 5, 114), 0);
    EXPECT_EQ(KeyTableAssign(&one, 5, -1), 0);
    EXPECT_EQ(KeyTableAssign(&one, 36, 0), 0);
    // Refused calls leave the entry alone: 44 is the default key of action 5, which a new config
    // holds before any load.
    EXPECT_EQ(one.Keys[5].key, 44);
}

TEST_F(LaunchConfigTest, UnusedOutOfRangeExtraAndMissingKeyElementsChangeNothing) {
    root.Write("Config/UserConfig.cfg", "<Config/>");
    // Elements 9, 11, 12, 14 and 15 are read and not used; index 200 and a missing index are
    // ignored; a 17th element and a third player are ignored.
    std::vector<int> keys = {0, 1, 2, 3, 200, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::string first = Player(1, 1, keys);
    // Strips the index from the sixth element, the one for action 5. The 16 is the length of the
    // searched text, and the quotes around 5 keep it from matching index 15.
    first.replace(first.find("<Key index=\"5\"/>"), 16, "<Key/>");
    WriteKeyboard(first + "<P2 InputWay=\"0\"/><P3 InputWay=\"0\"><Key index=\"0\"/></P3>");
    Load();
    EXPECT_EQ(KeyOf(1), LauncherKeyTable[0]);
    EXPECT_EQ(KeyOf(8), 29); // index 200: default kept
    EXPECT_EQ(KeyOf(5), 44); // no index: default kept
    EXPECT_EQ(KeyOf(11), LauncherKeyTable[9]);
    EXPECT_EQ(KeyOf(12), LauncherKeyTable[12]);
    EXPECT_EQ(KeyOf(0), LauncherKeyTable[15]);
    // No key element feeds actions 9 and 13, so they stay at -1 whatever the file says.
    EXPECT_EQ(KeyOf(9), -1);
    EXPECT_EQ(KeyOf(13), -1);
    EXPECT_EQ(config.InputWay[1], 0); // the second player element, whatever its name
    // Player 2's actions start at 19. The second player element has no keys and the third is
    // ignored, so all of these must still be defaults.
    for (int a = 19; a < kKeyTableSize; ++a)
        EXPECT_EQ(KeyOf(a), DefaultKeyTable[a].key) << a;
}

// Key indices outside the launcher's table keep the default key, each named in one line (key
// elements counted from 1).
TEST_F(LaunchConfigTest, KeyIndicesOutsideTheTableAreNamed) {
    root.Write("Config/UserConfig.cfg", "<Config/>");
    WriteKeyboard(Player(1, 1, {0, 9999, -5, 3}));
    plat::DebugCaptureStart();
    Load();
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(KeyOf(1), LauncherKeyTable[0]);
    for (const char* line : {"player 1 key element 2 has index 9999, outside 0-113; the default key is kept",
                             "player 1 key element 3 has index -5, outside 0-113; the default key is kept"}) {
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << said;
        // Searching again from one past the first hit proves the line appears once. If the first
        // search failed, at + 1 wraps to 0 and the whole text is searched again, which does no
        // harm.
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
    }
    EXPECT_EQ(said.find("element 4 has"), std::string::npos) << said;
    EXPECT_EQ(said.find("element 1 has"), std::string::npos) << said;
}

// Elements nested far deeper than any settings file (the parser would run out of stack) are
// refused before parsing: the defaults apply and one line says why. Quoted "/>", comments,
// character data and a declaration's quoted '>' do not hide the depth.
TEST_F(LaunchConfigTest, DeeplyNestedSettingsAreRefused) {
    auto nested = [](const std::string& open, int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open;
        return text;
    };
    // Each case sets Width to 1024, so 853 afterwards shows the file was refused. Forty levels
    // inside Config make 41, over the limit of 32. Only the third case closes its elements; the
    // others would fail as malformed XML anyway, which is why the logged reason is checked as well
    // as the width. In the fourth, counting the quoted closing tag would cancel every opening one
    // and hide the depth.
    const std::string cases[] = {
        "<Config Width=\"1024\">" + nested("<a>", 60000),
        "<Config Width=\"1024\">" + nested("<a x=\"/>\">", 20000),
        "<Config Width=\"1024\"><!-- <b/> -->" + nested("<a>", 40) + nested("</a>", 40) + "</Config>",
        "<Config Width=\"1024\">" + nested("<a><![CDATA[></a>]]>", 40),
        "<Config Width=\"1024\">" + nested("<a><?xml version=\"></a>\"?>", 40),
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        root.Write("Config/UserConfig.cfg", cases[c]);
        plat::DebugCaptureStart();
        Load();
        const std::string said = plat::DebugCaptureTake();
        EXPECT_EQ(config.Width, 853) << c;
        const std::string line = "UserConfig.cfg: elements nested deeper than 32 levels";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << c << ": " << said.substr(0, 400);
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << c;
    }
    // Shallow nesting with a comment still loads.
    root.Write("Config/UserConfig.cfg", "<Config Width=\"1024\"><!-- <b> --><a><c/></a></Config>");
    Load();
    EXPECT_EQ(config.Width, 1024);
    // And with character data and a declaration whose quoted values hold '>'.
    root.Write("Config/UserConfig.cfg",
               "<?xml version=\"1.0\" encoding=\"a>b\"?><Config Width=\"1000\"><a><![CDATA[</a>>]]></a></Config>");
    Load();
    // 1000 rather than 1024, so the width left by the previous load cannot pass for this one.
    EXPECT_EQ(config.Width, 1000);
}

TEST_F(LaunchConfigTest, OnePlayerElementChangesOnlyPlayerOne) {
    root.Write("Config/UserConfig.cfg", "<Config/>");
    WriteKeyboard(Player(0, 0, {0}));
    Load();
    EXPECT_EQ(KeyOf(1), LauncherKeyTable[0]);
    // InputWay and Vibrate were 0 for player 1, so 1 here shows that player 2 kept the defaults
    // and did not inherit them.
    EXPECT_EQ(config.InputWay[1], 1);
    EXPECT_EQ(config.Vibrate[1], 1);
    for (int a = 19; a < kKeyTableSize; ++a)
        EXPECT_EQ(KeyOf(a), DefaultKeyTable[a].key);
}

TEST_F(LaunchConfigTest, MalformedFilesAndAbsurdSizesFallBackToDefaults) {
    root.Write("Config/UserConfig.cfg",
               "<Config Width=\"0\" Height=\"99999999999\" Language=\"3\" MetricsKey=\"KEY\"/>");
    WriteKeyboard("<Player><Key index=\"1\"/>"); // never closed
    Load();
    EXPECT_EQ(config.Width, 853);
    EXPECT_EQ(config.Height, 480);
    // Bad values are replaced one by one: Width 0 and the oversized Height fall back, while
    // Language 3 from the same element is kept.
    EXPECT_EQ(config.Language, 3);
    EXPECT_EQ(config.MetricsKey, kDefaultMetricsKey);
    // The Key element comes before the point where the XML breaks, yet it is not applied: a
    // malformed Keyboard.cfg changes no key at all.
    EXPECT_EQ(std::memcmp(config.Keys, DefaultKeyTable, sizeof config.Keys), 0);
    std::string log = plat::DebugCaptureTake();
    EXPECT_NE(log.find("Keyboard.cfg: malformed XML at line 1"), std::string::npos) << log;
    EXPECT_NE(log.find("; the default keys are used\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("KEY\""), std::string::npos);

    plat::DebugCaptureStart();
    root.Write("Config/UserConfig.cfg", "<Config Language=\"5\"");
    Load();
    // Three different values tell the outcomes apart: 3 would be left from the first load, 5 would
    // be taken from the broken file, and 1 is the default.
    EXPECT_EQ(config.Language, 1);
    EXPECT_EQ(LanguageGet(), 1);
    log = plat::DebugCaptureTake();
    // Said once, by the settings' load: the language's own read of the file adds nothing.
    EXPECT_EQ(Occurrences(log, "UserConfig.cfg: malformed XML"), 1u) << log;
    EXPECT_NE(log.find("; the default settings and keys are used\n"), std::string::npos) << log;
}
