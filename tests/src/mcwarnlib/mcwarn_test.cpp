// The memory-card warning mode through the game-mode machine, and its warning texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/mcwarnlib/mcwarnlib.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/log_count.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// A warning text file: 27 big-endian offsets, then "word n: %s" for each n (word `other` reads
// `otherText` when given).
std::vector<uint8_t> WarnFile(bool terminated = true, int other = -1, const char* otherText = nullptr) {
    // The texts follow the table directly, so word 0 gets offset 27 * 4 = 108; "word 0 %s" and its
    // zero take ten bytes, which puts word 1 at 118.
    std::vector<uint8_t> f(27 * 4);
    for (int n = 0; n < 27; n++) {
        const uint32_t off = static_cast<uint32_t>(f.size());
        // The highest byte goes first: b = 0 shifts by 24 and b = 3 by 0, so 118 is stored as 00
        // 00 00 76.
        for (int b = 0; b < 4; b++)
            f[4 * n + b] = static_cast<uint8_t>(off >> (24 - 8 * b));
        const std::string text = n == other ? otherText : "word " + std::to_string(n) + " %s";
        f.insert(f.end(), text.begin(), text.end());
        // Without termination only word 26 loses its zero, so the file ends inside its last text
        // and the other words stay whole.
        if (terminated || n < 26) f.push_back(0);
    }
    return f;
}

TEST(CardWarnTexts, TableChecksEveryOffsetAndTerminator) {
    const char* texts[CARD_WARN_TEXTS];
    std::vector<uint8_t> good = WarnFile();
    ASSERT_TRUE(CardWarnTextsParse(good.data(), static_cast<u32>(good.size()), texts));
    EXPECT_STREQ(texts[3], "word 3 %s");
    // An open last text does not reject the file: parsing succeeds and word 26 alone is replaced
    // by the load error.
    std::vector<uint8_t> open = WarnFile(false);
    ASSERT_TRUE(CardWarnTextsParse(open.data(), static_cast<u32>(open.size()), texts));
    EXPECT_STREQ(texts[26], "TEXT LOAD ERROR");
    EXPECT_FALSE(CardWarnTextsParse(good.data(), 100, texts)); // shorter than the table
    // The top byte turns word 5's small offset into one above 0x7F000000. A single bad offset is
    // enough to refuse the whole table.
    good[4 * 5 + 0] = 0x7F;                                    // an offset outside the file
    EXPECT_FALSE(CardWarnTextsParse(good.data(), static_cast<u32>(good.size()), texts));
}

TEST(CardWarnTexts, FormatPutsTheArgumentAtTheFirstConversionOnly) {
    // "%%" shrinks to one percent sign and does not use up the argument, so "100%% %d" still takes
    // the 3. After the first %s or %d the rest is copied as it stands, and so are an unknown
    // conversion and a lone percent sign at the end.
    const struct {
        const char* text;
        const char* arg;
        const char* shown;
    } cases[] = {
        {"slot %s is empty", "A", "slot A is empty"},
        {"%d blocks are needed", "3", "3 blocks are needed"},
        {"100%% %d", "3", "100% 3"},
        {"%s and %s", "B", "B and %s"},
        {"%x stays", "A", "%x stays"},
        {"ends with %", "A", "ends with %"},
        {"no conversion", "A", "no conversion"},
    };
    char out[CARD_WARN_TEXT_MAX];
    for (const auto& c : cases)
        EXPECT_STREQ(CardWarnFormat(out, c.text, c.arg), c.shown) << c.text;
    // A text longer than the buffer is cut, still terminated.
    const std::string big(CARD_WARN_TEXT_MAX + 40, 'x');
    // The conversion lies beyond the cut, so the argument never shows; one byte of the buffer is
    // kept for the terminator.
    EXPECT_EQ(std::strlen(CardWarnFormat(out, (big + "%s").c_str(), "A")), CARD_WARN_TEXT_MAX - 1u);
}

TEST(CardWarnVoices, ClipByLayoutAndNoControllerIsLayoutZero) {
    for (u32& s : kzPadStatus)
        s = 0;
    EXPECT_EQ(CardWarnLayoutCode(), 0);
    // A first argument of 1 gives the clip 12 above that of 0, for layout 0 (1061 and 1073) as for
    // the codes below (1052 and 1064).
    EXPECT_EQ(CardWarnVoiceClip(0, 0), 1061);
    EXPECT_EQ(CardWarnVoiceClip(1, 0), 1073);
    EXPECT_EQ(CardWarnVoiceClip(0, 9), 1052);
    EXPECT_EQ(CardWarnVoiceClip(1, 42), 1064);
}

// Serves a compressed warning file for language 1. A test sets off a warning by its request number
// and then steps the machine one frame at a time.
class CardWarnMode : public MenuModeTest {
  protected:
    void SetUp() override {
        MenuModeTest::SetUp();
        const std::vector<uint8_t> file = PrsEncode(WarnFile());
        res.Put("mcwarn_e.prs", std::string(file.begin(), file.end()));
        TextLanguage = 1;
    }
    // The request has to be in place before the machine runs its start state, and one frame must
    // bring it to the run state. A failed assertion here returns from this helper only, not from
    // the calling test.
    void Start(u8 request) {
        SysMessageNumber = request;
        GameModeState = GM_MCWARN_START;
        MachineFrame();
        ASSERT_EQ(GameModeState, GM_MCWARN_RUN);
    }
    bool Running() const { return GameModeState == GM_MCWARN_RUN; }
    // Gives -1 while there is no screen or its data is not there yet, so callers can poll it on
    // any frame.
    s32 ScreenTimer() const {
        return CardWarnScreen && CardWarnScreen->data1 ? CardWarnScreen->data1->timer : -1;
    }
};

TEST_F(CardWarnMode, ASingleScreenIgnoresPressesFor180FramesAndEndsItself) {
    Start(2); // no card
    MachineFrame();
    ASSERT_NE(CardWarnScreen, nullptr);
    // A request's text is not the word of the same number: request 2 reads word 3.
    EXPECT_STREQ(CardWarnText(2), "word 3 %s");
    // Fade-in (60 frames), then a press within the first 180 frames of the hold is ignored.
    for (int i = 0; i < 60 + 100; i++)
        MachineFrame();
    // Press and release each get a frame of their own, so that the machine sees both changes.
    pads.Key("X", true);
    MachineFrame();
    pads.Key("X", false);
    MachineFrame();
    EXPECT_NE(CardWarnScreen, nullptr);
    EXPECT_EQ(CardWarnScreen->data1->action, 1);
    // Steps until the timer reads at least 186, just past the 180 frames in which presses are
    // ignored.
    while (ScreenTimer() <= 185)
        MachineFrame();
    pads.Key("X", true);
    MachineFrame();
    pads.Key("X", false);
    // RunUntil gives a negative result when the condition is not met within its limit, hence the
    // check against 0.
    ASSERT_GE(RunUntil(
                  400, [this] { return !Running(); }, [this] { MachineFrame(); }),
              0);
    EXPECT_EQ(SysMessageNumber, 0);

    // Untouched, the screen ends itself after 1200 frames of holding.
    Start(28);
    int frames = 0;
    // The cap of 2000 frames ends the loop even if the screen never closes; the upper bound below
    // then fails.
    while (Running() && frames < 2000) {
        MachineFrame();
        frames++;
    }
    // Fade-in and hold make 1260 frames; the 150 on top leave room for the start and the fade-out.
    EXPECT_GT(frames, 60 + 1200);
    EXPECT_LT(frames, 60 + 1200 + 150);
}

TEST_F(CardWarnMode, ASingleMessageSpeaksTwoSecondsIntoItsWaitAndTheMultiWarningIsSilent) {
    VoiceOn = 1;
    // Frames from the warning task's wait (action 1) to a voice of class 2 being asked for; -1
    // when none is asked for.
    auto spokenAfterWait = [this](u8 request, const char* taskName) {
        Start(request);
        // The other negative results keep failures apart: -2 means no music state, -3 a voice
        // asked for before the wait began.
        if (!MusicStatePtr) return -2;
        // Clears what an earlier voice left behind, since an old class 2 channel would count as
        // this warning speaking.
        for (VoiceChannel& ch : MusicStatePtr->voice)
            ch.cls = 0;
        VoiceLastChannel = -1;
        int waitFrom = -1;
        for (int f = 1; f <= 400 && Running(); f++) {
            MachineFrame();
            const Task* t = TaskFindByName(taskName);
            if (waitFrom < 0 && t && t->data1 && t->data1->action == 1) waitFrom = f;
            if (VoiceLastChannel >= 0 && MusicStatePtr->voice[VoiceLastChannel].cls == 2)
                return waitFrom < 0 ? -3 : f - waitFrom;
        }
        return -1;
    };
    // 120 frames are two seconds at 60 frames a second.
    EXPECT_EQ(spokenAfterWait(2, "MCWarnNoCardExecutor"), 120); // no card: its clip
    // The first warning must run out before the next request is started.
    while (Running())
        MachineFrame();
    EXPECT_EQ(spokenAfterWait(5, "MCWarnMultiExecutor"), -1);
}

TEST_F(CardWarnMode, MultiScreenRebuildsItsTextWhenTheRequestChanges) {
    Start(5);
    ASSERT_GE(RunUntil(
                  100, [] { return CardWarnScreen && CardWarnScreen->data1->action == 2; },
                  [this] { MachineFrame(); }),
              0);
    EXPECT_EQ(CardWarnScreen->data1->index, 5);
    // The request changes while the mode is running; the screen has to follow it within five
    // frames without a new start.
    SysMessageNumber = 6;
    ASSERT_GE(RunUntil(
                  5, [] { return CardWarnScreen && CardWarnScreen->data1->index == 6; },
                  [this] { MachineFrame(); }),
              0);
    SysMessageNumber = 0; // the request is gone: the screen fades out and the mode ends
    ASSERT_GE(RunUntil(
                  300, [this] { return !Running(); }, [this] { MachineFrame(); }),
              0);
}

// The no-capacity warning of request 3 shows the number of blocks where its text has "%d".
TEST_F(CardWarnMode, NoCapacityTextTakesTheNumberAtItsConversion) {
    // Request 3 takes its text from word 1. This file replaces the one from SetUp and must be
    // stored before Start.
    const std::vector<uint8_t> file = PrsEncode(WarnFile(true, 1, "%d blocks free needed"));
    res.Put("mcwarn_e.prs", std::string(file.begin(), file.end()));
    Start(3);
    MachineFrame();
    ASSERT_NE(CardWarnScreen, nullptr);
    const MsgCanvas* shown = SlotAs<MsgCanvas*>(CardWarnScreen->spare);
    ASSERT_NE(shown, nullptr);
    // The same text built directly gives the glyph count and width to expect; a "%d" left in place
    // would be one character longer than "3".
    MsgCanvas* expected = CardWarnCanvasCentred("3 blocks free needed", 240);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(shown->glyphCount, expected->glyphCount);
    EXPECT_EQ(shown->width, expected->width);
    // This canvas was made by the test and is freed here, while the shown one stays with its
    // screen.
    MsgCanvasFree(expected);
}

TEST_F(CardWarnMode, RequestsWithoutASequenceEndAtOnce) {
    Start(4);
    MachineFrame();
    EXPECT_FALSE(Running());
}

TEST_F(CardWarnMode, ATextFileOfANewLanguageThatCannotBeLoadedIsTriedOnceAndTheShownTextsStay) {
    // 40 bytes cannot hold the 108-byte table, so the file unpacks but does not parse.
    const std::vector<uint8_t> broken = PrsEncode(std::vector<uint8_t>(40, 0)); // shorter than the table
    res.Put("mcwarn_f.prs", std::string(broken.begin(), broken.end()));
    Start(5);
    ASSERT_GE(RunUntil(
                  100, [] { return CardWarnScreen && CardWarnScreen->data1->action == 2; },
                  [this] { MachineFrame(); }),
              0);
    const struct {
        u8 language;
        const char* file;
    } cases[] = {{2, "mcwarn_f.prs"}, {3, "mcwarn_s.prs"}}; // broken, missing
    for (const auto& c : cases) {
        // Each change of language tries the file once, the second as the first.
        for (int round = 0; round < 2; round++) {
            // A frame in language 1 makes the next switch a real change again, so the second round
            // tests a fresh attempt.
            TextLanguage = 1;
            MachineFrame();
            plat::DebugCaptureStart();
            TextLanguage = c.language;
            for (int i = 0; i < 30; i++)
                MachineFrame();
            // A retry on every frame would name the file in the log up to 30 times; one attempt
            // names it at most once.
            EXPECT_LE(Occurrences(plat::DebugCaptureTake(), c.file), 1u) << c.file;
            EXPECT_STREQ(CardWarnText(5), "word 3 %s") << c.file;
        }
    }
}

TEST_F(CardWarnMode, MissingTextFileShowsTheLoadError) {
    TextLanguage = 3; // no Spanish file
    Start(14);
    // With no text file from the start there are no earlier texts to keep, so the lookup by word
    // and the one by request both give the error text.
    EXPECT_STREQ(CardWarnWord(12), "TEXT LOAD ERROR");
    EXPECT_STREQ(CardWarnText(40), "TEXT LOAD ERROR");
}

} // namespace
