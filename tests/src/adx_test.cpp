// Music streams, jingles and voices over the headless stream kit: delayed starts, fades, levels,
// a jingle interrupting the music, heard-music bits and the voice channel rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/stream_player_table.h"
#include "platform/audio.h"
#include "platform/system.h"
#include "src/adx.h"
#include "src/devwarn.h"
#include "src/stage_loop.h"
#include "src/card.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "tests/support/temp_folder.h"

namespace {

// The device warnings shown, counted.
int g_warnings = 0;
s32 g_warnKind = 0;
void CountingShow(s32 kind) {
    g_warnings++;
    g_warnKind = kind;
    DeviceWarnShow(kind);
}

class AdxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir_ = plat::CurrentDirectory();
        plat::CurrentDirectorySet(folder_.Path());
        // Music of 10 s, a jingle of 0.5 s (30 frames).
        PutStream("title.adx", 10 * 48000);
        PutStream("one_up.adx", 24000);
        StreamPlayerTable::InstanceSet(&table_);
        table_.Init(0, 0);
        ASSERT_EQ(table_.ready, 1);
        MusicOn = VoiceOn = 1;
        SoundMono = 0;
        ASSERT_NE(AdxTaskCreate(), nullptr);
        ASSERT_NE(MusicStatePtr, nullptr);
        ASSERT_NE(MusicStatePtr->player, nullptr);
    }
    void TearDown() override {
        TaskReleaseAll();
        EXPECT_EQ(MusicStatePtr, nullptr);
        table_.Shutdown();
        StreamPlayerTable::InstanceSet(nullptr);
        plat::CurrentDirectorySet(oldDir_);
        VoiceLastChannel = 0;
    }
    void PutStream(const std::string& name, uint32_t samples) {
        folder_.Write("resource/gd_PC/ADX/" + name, plat::StreamHeaderImage({48000, 2, samples}));
    }
    // One logic step and one frame of the stream system.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            TaskRunLevels();
            table_.adx->Update();
        }
    }
    StreamPlayer* P0() { return table_.players[0]; }
    bool Plays(const char* name) {
        return P0() && P0()->GetStatus() == STREAM_PLAYING && P0()->fileName.find(name) != std::string::npos;
    }
    // With the music playing, a voice clip that cannot be played stays silent: no device warning,
    // the music plays on and the channel is free again.
    void VoiceStaysSilentMusicPlaysOn() {
        DeviceWarnInstall();
        DeviceWarnHooks.show = CountingShow;
        g_warnings = 0;
        MusicChange("title.adx");
        Steps(8);
        ASSERT_TRUE(Plays("title.adx"));
        const s32 k = VoiceStart(2, 10);
        ASSERT_GE(k, 0);
        Steps(3);
        EXPECT_EQ(g_warnings, 0);
        EXPECT_TRUE(Plays("title.adx"));
        EXPECT_EQ(MusicStatePtr->voice[k].clip, -1);
        EXPECT_TRUE(VoiceChannelAccepts(k, 2));
        DeviceWarnHooks = {};
    }

    TempFolder folder_;
    std::string oldDir_;
    StreamPlayerTable table_;
};

TEST_F(AdxTest, SelectedMusicStartsFiveStepsLater) {
    MusicStart(); // nothing selected: nothing to start
    Steps(10);
    EXPECT_FALSE(Plays("title"));
    std::memset(MusicHeardBits, 0, sizeof MusicHeardBits);
    MusicSelect("title.adx");
    MusicStart();
    EXPECT_NE(MusicHeard("TITLE.ADX"), 0);
    Steps(5);
    EXPECT_EQ(MusicStatePtr->state, MUSIC_START_PENDING);
    Steps(2);
    EXPECT_TRUE(Plays("title"));
    EXPECT_EQ(MusicStatePtr->state, MUSIC_PLAYING);
    EXPECT_EQ(MusicStatus(), 3);

    // The same name again neither restarts nor marks.
    std::memset(MusicHeardBits, 0, sizeof MusicHeardBits);
    MusicChange("title.adx");
    EXPECT_EQ(MusicStatePtr->state, MUSIC_PLAYING);
    EXPECT_EQ(MusicHeard("title.adx"), 0);
}

TEST(MusicHeard, TheBitsAreSavedRestoredAndClearedWithTheProgressRecord) {
    ProgressClear();
    MusicMarkHeard("BOSS_02A.ADX"); // entry 7: bit 7 of the first byte
    MusicMarkHeard("w_jungl.adx");  // entry 155: bit 3 of byte 19
    SaveImageFromState();
    const u8* image = reinterpret_cast<const u8*>(&SaveImageBuf);
    const size_t heardInImage = 12855 + 104; // the progress copy, then the heard bytes
    EXPECT_EQ(image[heardInImage], 0x80);
    EXPECT_EQ(image[heardInImage + 19], 0x08);
    ProgressClear();
    EXPECT_EQ(MusicHeard("boss_02a.adx"), 0);
    SaveImageToState();
    EXPECT_NE(MusicHeard("boss_02a.adx"), 0);
    EXPECT_NE(MusicHeard("W_JUNGL.ADX"), 0);
    EXPECT_EQ(MusicHeard("title.adx"), 0);
    ProgressReset(); // a new game forgets them
    EXPECT_EQ(MusicHeard("boss_02a.adx"), 0);
    EXPECT_EQ(MusicHeard("w_jungl.adx"), 0);
}

TEST_F(AdxTest, TheMenuVoiceLineOfTheChosenCharacterStartsItsClip) {
    // Line 0 holds a clip for each of the eleven characters of the options menu.
    const s32 clips[11] = {883, 913, 912, 909, 911, 914, 907, 906, 917, 910, 916};
    for (u8 character = 0; character < 11; ++character) {
        MenuOptionByte = character;
        const s32 k = VoiceByCharacter(0);
        ASSERT_GE(k, 0) << int(character);
        EXPECT_EQ(MusicStatePtr->voice[k].clip, clips[character]) << int(character);
        EXPECT_EQ(MusicStatePtr->voice[k].cls, 2);
        MusicStatePtr->voice[0].state = MusicStatePtr->voice[1].state = 0; // both channels free again
    }
    MenuOptionByte = 0;
}

TEST_F(AdxTest, LevelsAndFades) {
    struct Case {
        s32 level;
        s32 expect;
    } cases[] = {{50, 0}, {-2000, -960}, {-55, -55}, {0, 0}};
    for (const Case& c : cases) {
        MusicSetVolume(c.level);
        EXPECT_EQ(table_.musicLevel, c.expect) << c.level;
    }
    MusicSelect("title.adx");
    MusicStart();
    Steps(7);
    ASSERT_TRUE(Plays("title"));
    MusicFadeOut();
    Steps(119);
    EXPECT_EQ(table_.musicLevel, -952);
    Steps(1);
    EXPECT_EQ(table_.musicLevel, -960);
    EXPECT_TRUE(Plays("title"));
    Steps(1);
    EXPECT_EQ(P0()->GetStatus(), STREAM_STOPPED);

    // Fading in while paused waits for the resume, then rises 8 a step.
    MusicStart();
    Steps(7);
    MusicPause();
    EXPECT_EQ(MusicStatePtr->state, MUSIC_PAUSED);
    MusicFadeIn(-100);
    Steps(5);
    EXPECT_EQ(table_.musicLevel, -960);
    MusicResume();
    Steps(1);
    EXPECT_EQ(table_.musicLevel, -952);
    Steps(200);
    EXPECT_EQ(table_.musicLevel, -100);
    EXPECT_EQ(MusicStatePtr->state, MUSIC_PLAYING);
}

TEST_F(AdxTest, JingleInterruptsAndTheMusicComesBack) {
    MusicSelect("title.adx");
    MusicStart();
    Steps(7);
    ASSERT_TRUE(Plays("title"));
    JingleStart("one_up.adx");
    EXPECT_EQ(P0()->GetStatus(), STREAM_STOPPED);
    Steps(7);
    EXPECT_TRUE(Plays("one_up"));
    int steps = 0;
    while (!Plays("title") && steps < 100) {
        Steps(1);
        ++steps;
    }
    EXPECT_TRUE(Plays("title"));
    EXPECT_GT(steps, 25); // the jingle played out first
    EXPECT_EQ(MusicStatePtr->playingOneShot, nullptr);
}

// Each voice channel's handle is made over its play buffer and given its header buffer.
TEST_F(AdxTest, VoiceHandlesHaveTheirPlayAndHeaderBuffers) {
    for (const VoiceChannel& ch : MusicStatePtr->voice) {
        ASSERT_NE(ch.handle, 0u);
        plat::StreamInfo info{};
        ASSERT_TRUE(plat::StreamKitInstance().Info(ch.handle, &info));
        EXPECT_EQ(info.workSize, (size_t)VOICE_PLAY_BUFFER_SIZE);
        EXPECT_EQ(info.headerSize, (size_t)VOICE_HEADER_BUFFER_SIZE);
        EXPECT_EQ(info.outputChannels, 1);
    }
}

TEST_F(AdxTest, VoicesAlternateAndYieldByClass) {
    VoiceLastChannel = 0;
    EXPECT_EQ(VoiceStart(2, 10), 1);
    EXPECT_EQ(VoiceStart(2, 11), 0);
    EXPECT_EQ(VoiceStart(2, 12), 1); // replaces the clip that had not started yet
    EXPECT_EQ(MusicStatePtr->voice[1].clip, 12);

    struct Case {
        s8 current;
        s8 request;
        bool accepts;
    } cases[] = {
        {0, 0, false}, {1, 0, true},  {1, 1, false}, {2, 2, true},
        {2, 3, false}, {3, 2, false}, {3, 3, true},  {5, 7, true},
    };
    VoiceChannel& ch = MusicStatePtr->voice[0];
    for (const Case& c : cases) {
        ch.lastStatus = 3; // playing
        ch.cls = c.current;
        EXPECT_EQ(VoiceChannelAccepts(0, c.request), c.accepts) << (int)c.current << " " << (int)c.request;
        ch.lastStatus = 5; // finished: anything goes
        EXPECT_TRUE(VoiceChannelAccepts(0, c.request));
    }
    EXPECT_FALSE(VoiceChannelAccepts(3, 0));

    VoiceOn = 0;
    const s32 last = VoiceLastChannel;
    EXPECT_EQ(VoiceStart(0, 1), -1);
    EXPECT_EQ(VoiceLastChannel, last);
}

TEST_F(AdxTest, WithoutStreamSystemRequestsOnlyKeepTheRecord) {
    TaskReleaseAll();
    table_.Shutdown();
    ASSERT_NE(AdxTaskCreate(), nullptr);
    EXPECT_EQ(MusicStatePtr->player, nullptr);
    MusicSelect("title.adx");
    MusicStart();
    Steps(10);
    EXPECT_EQ(MusicStatePtr->state, MUSIC_START_PENDING);
    EXPECT_STREQ(MusicStatePtr->fileName, "title.adx");
    EXPECT_EQ(MusicStatus(), -1);
    table_.Init(0, 0);
}

TEST_F(AdxTest, NamesCompareWithoutCase) {
    EXPECT_TRUE(MusicNameEqual("T9_TARVO.ADX", "t9_tarvo.adx"));
    EXPECT_FALSE(MusicNameEqual("title.adx", "title.ad"));
    EXPECT_EQ(MusicHeard("not_listed.adx"), 0);
    EXPECT_EQ(MusicHeard(nullptr), 0);
    MusicMarkHeard("W_JUNGL.ADX");
    EXPECT_NE(MusicHeardBits[155 / 8] & (1 << (155 % 8)), 0);
    // A name that leaves the music folder plays nothing.
    MusicSelect("../title.adx");
    MusicStart();
    Steps(7);
    EXPECT_FALSE(Plays("title"));
}

// A refused name after a played one plays nothing: neither the music nor a jingle restarts the
// track the stream had open before.
TEST_F(AdxTest, ARefusedNameDoesNotReplayTheTrackBeforeIt) {
    for (const bool jingle : {false, true}) {
        MusicChange("title.adx");
        Steps(7);
        ASSERT_TRUE(Plays("title")) << jingle;
        if (jingle)
            JingleStart("../one_up.adx");
        else
            MusicChange("C:title.adx");
        Steps(7);
        EXPECT_NE(P0()->GetStatus(), STREAM_PLAYING) << jingle;
        MusicSelect(nullptr);
    }
}

TEST_F(AdxTest, AStreamReadErrorShowsTheDeviceWarningOnce) {
    folder_.Write("resource/gd_PC/ADX/broken.adx", std::string("not a stream"));
    DeviceWarnInstall(); // the game's hooks, as the start-up installs them
    DeviceWarnHooks.show = CountingShow;
    g_warnings = 0;
    SysMessageNumber = 3;
    MusicChange("title.adx");
    Steps(8);
    ASSERT_TRUE(Plays("title.adx"));
    EXPECT_EQ(g_warnings, 0); // a good stream shows nothing

    MusicPlayNow("broken.adx");
    Steps(8);
    EXPECT_EQ(g_warnings, 1); // the music and voices stopped: the error is over
    EXPECT_EQ(g_warnKind, 11);
    EXPECT_FALSE(Plays("broken.adx"));
    EXPECT_EQ(SysMessageNumber, 3); // the message number from before the warning
    EXPECT_EQ(DeviceWarnCode, 0);
    DeviceWarnHooks = {};
    SysMessageNumber = 0;
}

TEST_F(AdxTest, AVoiceWithoutItsArchiveStaysSilentAndTheMusicPlaysOn) {
    ASSERT_EQ(VoiceArchiveLoaded, 0); // the folder holds no voice archive
    VoiceStaysSilentMusicPlaysOn();
}

// An archive of fewer clips than asked for (the demo data's holds none) leaves that clip silent
// too, and the music plays on.
TEST_F(AdxTest, AVoiceClipPastItsArchiveStaysSilentAndTheMusicPlaysOn) {
    folder_.Write("resource/gd_PC/event_adx.afs", std::string("ZAFS\0\0\0\0", 8));
    VoiceLanguage = 0;
    TaskReleaseAll(); // the sound task again, to load the archive now there
    ASSERT_NE(AdxTaskCreate(), nullptr);
    Steps(1);
    ASSERT_EQ(VoiceArchiveLoaded, 1);
    VoiceStaysSilentMusicPlaysOn();
    VoiceArchiveLoaded = 0;
    VoiceArchiveLanguage = -1;
}

} // namespace
