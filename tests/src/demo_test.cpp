// Demo files: loading ".bin" or ".prs" records into the demo buffer with their conversion,
// oversize files, and writing a recording.
#include "src/demo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Text.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/texture_archive.h"

namespace {

void Be32(std::string& out, u32 v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((char)(v >> s));
}
void Be16(std::string& out, u16 v) {
    out.push_back((char)(v >> 8));
    out.push_back((char)v);
}

// A big-endian record whose words all derive from seed (the stick magnitudes' bits as given).
std::string Record(u32 seed, u32 magnitude0 = 0x3F000000u, u32 magnitude1 = 0x3F800000u) {
    std::string r;
    Be32(r, seed + 1); // held 0
    Be32(r, seed + 2); // held 1
    Be32(r, seed + 3); // pressed 0
    Be32(r, seed + 4); // pressed 1
    Be16(r, (u16)(seed + 5));
    Be16(r, (u16)(seed + 6));
    Be16(r, (u16)(seed + 7));
    Be16(r, (u16)(seed + 8));
    r += "\x01\x02\x03\x04";
    Be32(r, seed + 9);
    Be32(r, magnitude0); // 0.5f by default
    Be32(r, seed + 10);
    Be32(r, magnitude1); // 1.0f by default
    return r;
}

void ExpectRecord(const PadDemoFrame& f, u32 seed) {
    EXPECT_EQ(f.held[0], seed + 1);
    EXPECT_EQ(f.held[1], seed + 2);
    EXPECT_EQ(f.pressed[0], seed + 3);
    EXPECT_EQ(f.pressed[1], seed + 4);
    EXPECT_EQ(f.stickX[0], (s16)(seed + 5));
    EXPECT_EQ(f.stickX[1], (s16)(seed + 6));
    EXPECT_EQ(f.stickY[0], (s16)(seed + 7));
    EXPECT_EQ(f.stickY[1], (s16)(seed + 8));
    EXPECT_EQ(f.stickPushed[0], 1);
    EXPECT_EQ(f.stickPushed[1], 2);
    EXPECT_EQ(f.unused[0], 3);
    EXPECT_EQ(f.stick[0].angle, seed + 9);
    EXPECT_FLOAT_EQ(f.stick[0].magnitude, 0.5f);
    EXPECT_EQ(f.stick[1].angle, seed + 10);
    EXPECT_FLOAT_EQ(f.stick[1].magnitude, 1.0f);
}

class Demo : public ::testing::Test {
  protected:
    void SetUp() override {
        StageNumber = 9;
        TwoPlayerMode = 0;
        std::memset(PadDemoBuffer(), 0, PAD_DEMO_BUFFER_BYTES);
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        GameFrameCount = 0;
    }
    std::string Prs(const std::string& raw) {
        const std::vector<uint8_t> packed =
            PrsEncode(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
        return std::string(packed.begin(), packed.end());
    }
    ResourceFolder res;
};

TEST_F(Demo, BinBeforePrsAndTwoPlayerFiles) {
    res.Put("demo09.bin", Record(100) + Record(200));
    res.Put("demo09.prs", Prs(Record(300)));
    res.Put("demo09_2p.prs", Prs(Record(400)));
    DemoLoad();
    ExpectRecord(PadDemoBuffer()[0], 100);
    ExpectRecord(PadDemoBuffer()[1], 200);

    // Two-player play reads "_2p"; without its ".bin" the ".prs" is expanded.
    TwoPlayerMode = 1;
    DemoLoad();
    ExpectRecord(PadDemoBuffer()[0], 400);
    // Every record is converted, so those beyond the file turn over once more.
    EXPECT_EQ(PadDemoBuffer()[1].held[0], __builtin_bswap32(201u));
}

TEST_F(Demo, WithoutFilesTheBufferIsConvertedAsItWas) {
    PadDemoBuffer()[PAD_DEMO_RECORDS - 1].held[1] = 0x11223344u;
    PadDemoBuffer()[7].stickX[0] = 0x0102;
    PadDemoBuffer()[7].stickPushed[0] = 0x55;
    DemoLoad();
    EXPECT_EQ(PadDemoBuffer()[PAD_DEMO_RECORDS - 1].held[1], 0x44332211u);
    EXPECT_EQ(PadDemoBuffer()[7].stickX[0], 0x0201);
    EXPECT_EQ(PadDemoBuffer()[7].stickPushed[0], 0x55);
}

TEST_F(Demo, WordsConvertedInTheOpenPassStay) {
    PadDemoFrame f = {};
    f.held[0] = 0x01000000u;
    f.pressed[0] = 0x02000000u;
    ByteSwapBegin();
    ByteSwapSeen(&f.held[0]);
    DemoRecordSwap(&f);
    ByteSwapEnd();
    EXPECT_EQ(f.held[0], 0x01000000u);
    EXPECT_EQ(f.pressed[0], 2u);
}

TEST_F(Demo, AFileLargerThanTheBufferIsRefused) {
    res.Put("demo09.bin", std::string(PAD_DEMO_BUFFER_BYTES + 1, '\x7F'));
    PadDemoBuffer()[0].held[0] = 0x01000000u;
    testing::internal::CaptureStderr();
    DemoLoad();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("demo09.bin"), std::string::npos) << log;
    EXPECT_EQ(PadDemoBuffer()[0].held[0], 1u); // the buffer as it was, converted
    EXPECT_EQ(PadDemoBuffer()[1].held[0], 0u);
}

// A damaged file's stick magnitudes (not a number, negative, above full) are held within 0..1
// (one log line), so that playback never hands the players a speed that is not one.
TEST_F(Demo, StickMagnitudesOfADamagedFilePlayWithinZeroToOne) {
    res.Put("demo09.bin", Record(100, 0x7FC00000u, 0x40A00000u) + Record(200, 0xBF800000u, 0x3E800000u));
    testing::internal::CaptureStderr();
    DemoLoad();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stick magnitude"), std::string::npos) << log;
    const struct {
        s32 frame;
        f32 magnitude[2];
    } cases[] = {{0, {0.0f, 1.0f}}, {1, {0.0f, 0.25f}}};
    DemoKind = 1;
    PlayerPadOn[0] = PlayerPadOn[1] = 1;
    for (const auto& c : cases) {
        GameFrameCount = c.frame;
        PadDemoSync();
        for (s32 p = 0; p < 2; p++)
            EXPECT_EQ(PlayerStick[p].magnitude, c.magnitude[p]) << "frame " << c.frame << " player " << p;
    }
    DemoKind = 0;
    PlayerPadOn[0] = PlayerPadOn[1] = 0;
}

TEST_F(Demo, ARecordingWritesTheFramesPlayedAndNoMoreThanTheBuffer) {
    const std::string folder = res.Folder().Path() + "/gd_PC";
    std::filesystem::create_directories(folder);
    for (u32 n = 0; n < 3; n++)
        PadDemoBuffer()[n].held[0] = 0xA0 + n;
    struct Case {
        s32 frames;
        size_t records;
    } cases[] = {{2, 3}, {0, 1}, {PAD_DEMO_RECORDS + 100, PAD_DEMO_RECORDS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        GameFrameCount = c.frames;
        DemoWriteStage(9);
        std::ifstream in(folder + "/demo09_2p.bin", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), c.records * sizeof(PadDemoFrame));
        // The file holds its records big-endian, as a demo file does: its first held word is the
        // first record's, most significant byte first.
        EXPECT_EQ(static_cast<u8>(bytes[3]), 0xA0u);
        EXPECT_EQ(static_cast<u8>(bytes[0]), 0u);
    }
    // A recording put where the loader looks plays back as it was recorded.
    PadDemoBuffer()[1].stickX[1] = -300;
    PadDemoBuffer()[1].stick[0].magnitude = 0.75f;
    PadDemoBuffer()[1].stickPushed[1] = 1;
    const PadDemoFrame recorded = PadDemoBuffer()[1];
    GameFrameCount = 2;
    DemoWriteStage(9);
    {
        std::ifstream in(folder + "/demo09_2p.bin", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.Put("demo09_2p.bin", bytes);
    }
    PadDemoBuffer()[1] = {};
    TwoPlayerMode = 1;
    DemoLoad();
    TwoPlayerMode = 0;
    EXPECT_EQ(PadDemoBuffer()[1].held[0], recorded.held[0]);
    EXPECT_EQ(PadDemoBuffer()[1].stickX[1], -300);
    EXPECT_FLOAT_EQ(PadDemoBuffer()[1].stick[0].magnitude, 0.75f);
    EXPECT_EQ(PadDemoBuffer()[1].stickPushed[1], 1);
    // A file that does not open is reported on the debug output.
    testing::internal::CaptureStderr();
    DemoWrite("no_such_folder/demo.bin");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Open file no_such_folder/demo.bin error."), std::string::npos) << log;
    // A recording the disk has no room for is said to be short.
    if (std::filesystem::exists("/dev/full")) {
        GameFrameCount = 3;
        testing::internal::CaptureStderr();
        DemoWrite("/dev/full");
        const std::string full = testing::internal::GetCapturedStderr();
        EXPECT_NE(full.find("Write file /dev/full error."), std::string::npos) << full;
    }
}

// The press-start picture of demo play: one white quad of its whole texture, 256 x 32 low in the
// middle of the screen, on the frames whose bit 0x40 is set; nothing once released, and nothing
// (one log line) without its archive.
TEST_F(Demo, PressStartPictureBlinksEverySixtyFourFramesUntilReleased) {
    FakeTextureSlots slots;
    raster::DrawHarness harness;
    kzInitMatrixStack();
    const u8 language = TextLanguage;
    TextLanguage = 1;
    auto quads = [&](u32 frame) {
        harness.gpu.draws.clear();
        RealFrameCount = frame;
        DemoPressStartDraw();
        return ScreenQuads(harness.gpu.draws);
    };
    DemoPressStartLoad(); // no archive yet
    EXPECT_TRUE(quads(0x40).empty());
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveImage(1));
    res.Put("PRESSSTART.PRS", std::string(archive.begin(), archive.end()));
    DemoPressStartLoad();
    const std::vector<ScreenQuad> shown = quads(0x40);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].x0, 192.0f);
    EXPECT_FLOAT_EQ(shown[0].y0, 344.0f);
    EXPECT_FLOAT_EQ(shown[0].x1, 448.0f);
    EXPECT_FLOAT_EQ(shown[0].y1, 376.0f);
    EXPECT_EQ(shown[0].colour, 0xFFFFFFFFu);
    EXPECT_TRUE(quads(0x3F).empty());
    EXPECT_TRUE(quads(0x80).empty());
    EXPECT_EQ(quads(0xC1).size(), 1u);
    DemoPressStartRelease();
    EXPECT_TRUE(quads(0x40).empty());
    TextLanguage = language;
    RealFrameCount = 0;
}

} // namespace

