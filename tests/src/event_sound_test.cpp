// Event sound sequence: the tick clock, channel events turned into player commands, tempo,
// sustain, loop markers and malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/event_sound.h"
#include "src/sound.h"
#include "src/sound_mgr.h"
#include "tests/support/sound_probe.h"

namespace {

f64 g_now = 0.0;
f64 TestClock() {
    return g_now;
}

class EventSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SeqClockMs = TestClock;
        g_now = 1000.0;
        SoundStartup();
        ASSERT_NE(SeqFileBuffer, nullptr);
    }
    void TearDown() override {
        SoundShutdown();
        SeqSustainMask = 0;
    }
    // Header with the division bytes at 12-13, then the track's events from offset 22.
    void Load(const std::vector<u8>& events, u8 div0 = 0x60, u8 div1 = 0x00) {
        std::vector<u8> file(22, 0);
        std::memcpy(file.data(), "MThd", 4);
        file[12] = div0;
        file[13] = div1;
        std::memcpy(file.data() + 14, "MTrk", 4);
        file.insert(file.end(), events.begin(), events.end());
        ASSERT_LE(file.size(), (size_t)SEQ_FILE_BUFFER_SIZE);
        std::memcpy(SeqFileBuffer, file.data(), file.size());
        SeqFileSize = (s32)file.size();
        SeqStart();
    }
    void Step(f64 ms) {
        g_now += ms;
        SeqStep();
    }
    SoundPlayerCmd& Cmd(int player) { return SoundManagerPtr->command[player]; }
    void ClearCommands() {
        for (SoundPlayerCmd& c : SoundManagerPtr->command)
            c.commands = 0;
    }

    SoundProbe probe_;
};

TEST_F(EventSoundTest, ClockFromDivisionTempoAndElapsedTime) {
    // Division bytes 0x01, 0xE0 are read low byte first: 0xE001. The first event waits.
    Load({0x83, 0xFF, 0x7F, 0x90, 0x3C, 0x40}, 0x01, 0xE0);
    EXPECT_EQ(SeqStateRec.division, 57345);
    EXPECT_EQ(SoundManagerPtr->sequenceActive, 1);
    Step(100.0);
    EXPECT_NEAR(SeqStateRec.nowTick, 93.24f, 0.01f);
    EXPECT_NE(SeqStateRec.cursor, nullptr);
}

TEST_F(EventSoundTest, ChannelEventsBecomeCommands) {
    Load({
        0x00, 0xC3, 0x07,                         // program change: cue 7 on player 46
        0x00, 0xB3, 0x20, 0x05,                   // sheet select 5
        0x00, 0xB3, 0x07, 0x40,                   // volume 64 / 128
        0x00, 0xE3, 0x7F, 0x7F,                   // pitch bend: 198.4 cents
        0x00, 0x93, 0x3C, 0x50,                   // note on, velocity 80
        0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, // tempo 1,000,000 us a beat: 60
        0x00, 0xB3, 0x40, 0x7F,                   // sustain on
        0x00, 0x93, 0x3C, 0x00,                   // note on with velocity 0: held by the sustain
        0x00, 0xB3, 0x40, 0x00,                   // sustain off
        0x00, 0x83, 0x3C, 0x00,                   // note off: stop
        0x00, 0xE4, 0x00, 0x40,                   // pitch bend centre on player 47
        0x00, 0xFF, 0x2F, 0x00,
    });
    Step(1.0);
    const SoundPlayerCmd& c = Cmd(46);
    EXPECT_EQ(c.cue, 7);
    EXPECT_EQ(c.sheet, 5);
    EXPECT_FLOAT_EQ(c.volume, 0.5f);
    EXPECT_NEAR(c.pitch, 198.4f, 0.05f);
    EXPECT_EQ(c.velocity, 0x50);
    EXPECT_EQ(c.commands, SOUND_CMD_CUE | SOUND_CMD_SHEET | SOUND_CMD_VOLUME | SOUND_CMD_PITCH |
                              SOUND_CMD_START | SOUND_CMD_STOP);
    EXPECT_EQ(Cmd(47).pitch, 0.0f);
    EXPECT_EQ(SeqActive, 0); // ended by the end of track
    EXPECT_EQ(SeqStateRec.cursor, nullptr);

    // Sustain held: a velocity-0 note on stops nothing.
    ClearCommands();
    Load({0x00, 0xB3, 0x40, 0x7F, 0x00, 0x93, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    Step(1.0);
    EXPECT_EQ(Cmd(46).commands & SOUND_CMD_STOP, 0);
}

TEST_F(EventSoundTest, PanIsTheArcSineOfTheValueWithinADataByte) {
    // A value past the seven bits of a data byte (a damaged file) is the far right, not the arc
    // sine of a ratio above 1.
    const struct {
        u8 value;
        f32 degrees;
    } cases[] = {{0x00, 0.0f}, {0x40, 30.0f}, {0x7F, 82.8334f}, {0x80, 82.8334f}, {0xC1, 82.8334f}, {0xFF, 82.8334f}};
    for (const auto& c : cases) {
        ClearCommands();
        Load({0x00, 0xB2, 0x0A, c.value, 0x00, 0xFF, 0x2F, 0x00});
        Step(1.0);
        EXPECT_EQ(Cmd(45).commands, SOUND_CMD_PAN) << (int)c.value;
        EXPECT_NEAR(Cmd(45).panAngle, c.degrees, 0.001f) << (int)c.value;
    }
}

TEST_F(EventSoundTest, VolumeIsTheValueWithinADataByteOver128) {
    // A value past the seven bits of a data byte (a damaged file) is the full volume, 127 / 128.
    const struct {
        u8 value;
        f32 volume;
    } cases[] = {{0x00, 0.0f}, {0x40, 0.5f}, {0x7F, 0.9921875f}, {0x80, 0.9921875f}, {0xFF, 0.9921875f}};
    for (const auto& c : cases) {
        ClearCommands();
        Load({0x00, 0xB6, 0x07, c.value, 0x00, 0xFF, 0x2F, 0x00});
        Step(1.0);
        EXPECT_EQ(Cmd(49).commands, SOUND_CMD_VOLUME) << (int)c.value;
        EXPECT_FLOAT_EQ(Cmd(49).volume, c.volume) << (int)c.value;
    }
}

TEST_F(EventSoundTest, PitchBendStaysWithinItsRange) {
    // (low, high) bytes: the bend's two ends and its centre, and bytes past the seven bits of a
    // data byte (a damaged file) held at the ends.
    const struct {
        u8 low, high;
        f32 cents;
    } cases[] = {{0x00, 0x40, 0.0f},       {0x7F, 0x7F, 198.4f},     {0x00, 0x00, -200.0f},
                 {0xFF, 0xFF, 199.988f},   {0x00, 0xC0, 199.988f},   {0xFF, 0x3F, -0.0122f}};
    for (const auto& c : cases) {
        ClearCommands();
        Load({0x00, 0xE5, c.low, c.high, 0x00, 0xFF, 0x2F, 0x00});
        Step(1.0);
        EXPECT_EQ(Cmd(48).commands, SOUND_CMD_PITCH) << (int)c.low << " " << (int)c.high;
        EXPECT_NEAR(Cmd(48).pitch, c.cents, 0.05f) << (int)c.low << " " << (int)c.high;
    }
}

TEST_F(EventSoundTest, ThePausedSoundHoldsTheClock) {
    // A note 0x60 ticks in (about 240 ms at division 0x6000, tempo 120); a pause (the window away,
    // a device warning) takes five seconds before it. Paused, nothing starts and no tick is counted;
    // resumed, the note comes at its own time after the time played before the pause.
    Load({0x60, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, 0x00, 0x60);
    Step(50.0);
    const f32 before = SeqStateRec.nowTick;
    ASSERT_GT(before, 0.0f);
    SoundPauseAll();
    for (int i = 0; i < 5; ++i)
        Step(1000.0);
    EXPECT_EQ(Cmd(43).commands & SOUND_CMD_START, 0);
    EXPECT_FLOAT_EQ(SeqStateRec.nowTick, before);
    SoundResumeAll();
    Step(10.0);
    EXPECT_EQ(Cmd(43).commands & SOUND_CMD_START, 0);
    EXPECT_LT(SeqStateRec.nowTick, 96.0f);
    Step(200.0);
    EXPECT_NE(Cmd(43).commands & SOUND_CMD_START, 0);
}

TEST_F(EventSoundTest, TempoEventSetsBeatsPerMinute) {
    Load({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x60, 0x90, 0x3C, 0x40});
    Step(1.0);
    EXPECT_FLOAT_EQ(SeqStateRec.tempo, 60.0f);
    Load({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x90});
    Step(1.0);
    EXPECT_FLOAT_EQ(SeqStateRec.tempo, 120.0f);
}

TEST_F(EventSoundTest, LoopMarkersRepeatTheBracketedPart) {
    Load(
        {
            0x00,
            0xB0,
            0x1F,
            0x03, // loop start, three passes
            0x10,
            0x90,
            0x3C,
            0x40, // note on after 16 ticks
            0x10,
            0xB0,
            0x1F,
            0x03, // loop end
            0x00,
            0xFF,
            0x2F,
            0x00,
        },
        0x00, 0x60); // division 0x6000: about 4 ticks in 10 ms
    int starts = 0;
    for (int i = 0; i < 200 && SeqActive; ++i) {
        Step(10.0);
        if (Cmd(43).commands & SOUND_CMD_START) ++starts;
        ClearCommands();
    }
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(SeqActive, 0);
}

TEST_F(EventSoundTest, MalformedFilesEndTheSequence) {
    struct Case {
        std::vector<u8> events;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00}}, // delta longer than four bytes
        {{0x00, 0x90, 0x3C}},             // cut off inside an event
        {{0x00}},                         // ends after a delta
        {{}},                             // no events at all
    };
    for (const Case& c : cases) {
        Load(c.events);
        for (int i = 0; i < 5; ++i)
            Step(50.0);
        EXPECT_EQ(SeqActive, 0);
    }
    // Nothing loaded: the sequence does not start.
    SeqFileSize = 0;
    SeqStart();
    EXPECT_EQ(SeqActive, 0);
}

TEST_F(EventSoundTest, StopAllEndsTheSequence) {
    Load({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00});
    Step(1.0);
    EXPECT_EQ(SoundManagerPtr->sequenceActive, 1);
    SeStopAll();
    EXPECT_EQ(SeqActive, 0);
    EXPECT_EQ(SoundManagerPtr->sequenceActive, 0);
    EXPECT_EQ(Cmd(43).commands, 0);
}

} // namespace
