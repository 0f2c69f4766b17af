// Stage name card and mission text: which stages have a card, the card's hold and end code, the
// mission file's entries checked against the expanded size, the bounded mission-3 formatter, the
// mission window, and a texture the card's archives share.
#include <gtest/gtest.h>

#include "engine/render_resources.h"
#include "port/render_glue.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/mission.h"
#include "src/score.h"
#include "port/launch_config.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagename.h"
#include "src/task.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/raster.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"
#include "tests/support/fog_given_back.h"

namespace {

std::string Bytes(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}

// Expanded mission data: a table of big-endian offsets (one per entry), then the texts.
std::vector<u8> MissionData(const std::vector<std::pair<int, std::string>>& texts, int entries) {
    std::vector<u8> v(4u * (u32)entries, 0);
    for (const auto& [entry, text] : texts) {
        const u32 at = (u32)v.size();
        v[4 * entry] = (u8)(at >> 24);
        v[4 * entry + 1] = (u8)(at >> 16);
        v[4 * entry + 2] = (u8)(at >> 8);
        v[4 * entry + 3] = (u8)at;
        v.insert(v.end(), text.begin(), text.end());
        v.push_back(0);
    }
    return v;
}

TEST(StageNameTables, TitleDigitsAndMissionCodes) {
    char d[3];
    EXPECT_EQ(StageTitleDigits(15, 0, d), 0);
    EXPECT_EQ(StageTitleDigits(61, 0, d), 0);
    ASSERT_EQ(StageTitleDigits(3, 0, d), 1);
    EXPECT_STREQ(d, "03");
    ASSERT_EQ(StageTitleDigits(36, 0, d), 1);
    EXPECT_STREQ(d, "36");
    EXPECT_EQ(StageTitleDigits(35, 0, d), 0);
    ASSERT_EQ(StageTitleDigits(70, 5, d), 1);
    EXPECT_STREQ(d, "71");
    ASSERT_EQ(StageTitleDigits(70, 2, d), 1);
    EXPECT_STREQ(d, "70");
    EXPECT_STREQ(MissionCode(0, 2, 36), "SO");
    EXPECT_STREQ(MissionCode(0, 6, 13), "TA");
    EXPECT_STREQ(MissionCode(0, 7, 13), "EG");
    EXPECT_STREQ(MissionCode(1, 5, 13), "KN");
    EXPECT_STREQ(MissionCode(1, 9, 13), "SO");
}

TEST(MissionText, EntriesAreCheckedAgainstTheExpandedSize) {
    EXPECT_EQ(MissionEntryNumber(13, 3, 0), 68);
    EXPECT_EQ(MissionEntryNumber(52, 1, 0), 1);
    EXPECT_EQ(MissionEntryNumber(70, 0, 5), 100);
    EXPECT_EQ(MissionEntryNumber(70, 0, 0), -1);
    std::vector<u8> data = MissionData({{1, "go"}}, 3);
    EXPECT_STREQ(MissionEntryText(data.data(), (u32)data.size(), 1), "go");
    EXPECT_EQ(MissionEntryText(data.data(), (u32)data.size(), 0), nullptr);     // offset 0
    EXPECT_EQ(MissionEntryText(data.data(), (u32)data.size(), 50), nullptr);    // past the table
    EXPECT_EQ(MissionEntryText(data.data(), (u32)data.size() - 1, 1), nullptr); // text not ended
    data[2 * 4 + 3] = 0xF0;                                                     // offset past the data
    EXPECT_EQ(MissionEntryText(data.data(), (u32)data.size(), 2), nullptr);
}

TEST(MissionText, FormatterFillsTwoIntegerSlotsOnly) {
    char out[32];
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"within %d:%02d!", "within 7:00!"},
        {"%d %d %d", "7 0 %d"},
        {"100%% %s %x", "100% %s %x"},
        {"%", "%"},
        {"a very long text that does not fit at all", "a very long text that does not "},
    };
    for (const Case& c : cases) {
        MissionFormat(out, sizeof out, c.text, 7, 0);
        EXPECT_STREQ(out, c.expect) << c.text;
    }
}

class NameCard : public ::testing::Test {
  protected:
    ResourceFolder folder;
    FakeTextureSlots slots;
    void SetUp() override {
        TaskReleaseAll();
        StageEndCode = 0;
        TwoPlayerMode = 0;
        Player1Char = 0;
        Mission = 0;
        TextLanguage = 1;
        PlayerInputWay[0] = 1;
        for (const char* name :
             {"stg_title13", "stg_title35", "stg_title36", "MISSIONTEX_SO", "MISSIONTEX_SO2"})
            folder.Put(std::string(name) + ".PRS", Bytes(PrsEncode(TextureArchiveImage(5))));
    }
    void TearDown() override { TaskReleaseAll(); }
    void MissionFile(const std::vector<std::pair<int, std::string>>& texts) {
        folder.Put("Message/MISSIONE.PRS", Bytes(PrsEncode(MissionData(texts, 320))));
    }
};

TEST_F(NameCard, KeyboardPlayersReadTheKeyboardMissionTexts) {
    StageNumber = 13;
    PlayerInputWay[0] = 0; // the keyboard
    folder.Put("MessageK/MISSIONE.PRS", Bytes(PrsEncode(MissionData({{65, "Press the space bar"}}, 320))));
    MissionFile({{65, "Press the A button"}});
    ASSERT_EQ(StageNameShow(), 1);
    ASSERT_NE(MissionCanvas, nullptr);
    EXPECT_EQ(MissionCanvasWidth, 19 * 24);
    char name[64];
    MissionFileName(name, sizeof(name));
    EXPECT_STREQ(name, "MessageK/MISSIONE.PRS");
    PlayerInputWay[0] = 1;
    MissionFileName(name, sizeof(name));
    EXPECT_STREQ(name, "Message/MISSIONE.PRS");
}

TEST_F(NameCard, NoCardOnStage15) {
    StageNumber = 15;
    PortGraphicsFree();
    ASSERT_EQ(CaptureTexture(), nullptr);
    EXPECT_EQ(StageNameShow(), 0);
    EXPECT_EQ(TaskFindByName("StageNameDisplayExecutor"), nullptr);
    EXPECT_NE(CaptureTexture(), nullptr); // the port's frame capture made for the stage
}

TEST_F(NameCard, HoldsThenSetsCode6OnThe92ndFrameAndOpensTheMissionWindow) {
    StageNumber = 13;
    MissionFile({{65, "Collect 100 rings"}});
    ASSERT_EQ(StageNameShow(), 1);
    ASSERT_NE(MissionCanvas, nullptr);
    EXPECT_EQ(MissionCanvasWidth, 17 * 24);
    Task* card = TaskFindByName("StageNameDisplayExecutor");
    ASSERT_NE(card, nullptr);
    const int slide = RunUntil(
        100, [&] { return card->data1->action == 2; }, [] { TaskRunLevels(); });
    ASSERT_GT(slide, 0);
    EXPECT_EQ(PlayEnded, 1);
    bool window = false;
    const int hold = RunUntil(
        200, [] { return StageEndCode == 6; },
        [&] {
            TaskRunLevels();
            window = window || TaskFindByName("MissionWindow") != nullptr;
        });
    EXPECT_EQ(hold, 92);
    EXPECT_TRUE(window);
    // The card slides off and retires while play runs; its end lets play go on.
    EXPECT_GT(RunUntil(
                  400, [] { return TaskFindByName("StageNameDisplayExecutor") == nullptr; },
                  [] { TaskRunLevels(); }),
              0);
    TaskRunLevels(); // freed
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(MissionCanvas, nullptr);
    EXPECT_EQ(MissionTexList, nullptr);
    EXPECT_EQ(StageTitleTex, nullptr);
}

// The card's pieces and title, the mission window and the mission text draw with the fog off
// and give it back as they found it: on a stage drawn without fog what follows stays unfogged.
TEST_F(NameCard, TheCardAndTheMissionWindowGiveTheFogBackAsTheyFoundIt) {
    StageNumber = 13;
    MissionFile({{65, "Collect 100 rings"}});
    ASSERT_EQ(StageNameShow(), 1);
    Task* card = TaskFindByName("StageNameDisplayExecutor");
    ASSERT_NE(card, nullptr);
    Task* text = nullptr;
    ASSERT_GT(RunUntil(
                  200,
                  [&] {
                      return (text = TaskFindByName("MissionMessageDisplayerExecutor")) &&
                             text->data1->action >= 2;
                  },
                  [] { TaskRunLevels(); }),
              0);
    Task* window = TaskFindByName("MissionWindow");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(card->child, nullptr);
    const FogDrawCase cases[] = {{"piece", card->child->disp5, card->child},
                                 {"title", card->disp5, card},
                                 {"mission window", window->disp4, window},
                                 {"mission text", text->disp4, text}};
    ExpectFogGivenBack(cases);
}

TEST_F(NameCard, NoMissionWindowForOffset0OrABossStage) {
    StageNumber = 13;
    MissionFile({{66, "other mission"}}); // entry 65 has offset 0
    ASSERT_EQ(StageNameShow(), 1);
    EXPECT_EQ(MissionCanvas, nullptr);
    RunUntil(
        200, [] { return StageEndCode == 6; }, [] { TaskRunLevels(); });
    EXPECT_EQ(TaskFindByName("MissionWindow"), nullptr);

    TaskReleaseAll();
    StageNumber = 61;
    MissionFile({{5 * 61, "boss"}});
    MissionMessageLoad();
    EXPECT_EQ(MissionCanvas, nullptr);
}

TEST_F(NameCard, MissionThreeTextTakesTheTimersLimit) {
    // Stage 35 has no row of its own: the timer uses stage 36's 7:00 and so does the text.
    struct Case {
        s16 stage;
        const char* text;
        u16 width;
    } cases[] = {
        {35, "in %d:%02d", 24 * 7},  // "in 7:00"
        {13, "in %d:%02d!", 24 * 8}, // "in 3:00!"
        {15, "%d%d%d%d", 24 * 7},    // 10:00 without a row: "100%d%d"
    };
    Mission = 3;
    for (const Case& c : cases) {
        MissionCanvasFree();
        StageNumber = c.stage;
        MissionFile({{5 * c.stage + 3, c.text}});
        MissionMessageLoad();
        ASSERT_NE(MissionCanvas, nullptr) << c.stage;
        EXPECT_EQ(MissionCanvasWidth, c.width) << c.stage;
    }
    MissionCanvasFree();
}

TEST_F(NameCard, MissingOrCorruptMissionFileLogsOnceAndShowsNothing) {
    StageNumber = 13;
    plat::DebugCaptureStart();
    MissionMessageLoad();
    MissionMessageLoad();
    std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(MissionCanvas, nullptr);
    EXPECT_NE(log.find("MISSIONE.PRS"), std::string::npos);
    EXPECT_EQ(log.find("MISSIONE.PRS"), log.rfind("MISSIONE.PRS"));

    // A stream cut short, and an expansion larger than the buffer.
    std::vector<u8> good = PrsEncode(MissionData({{65, "text"}}, 200));
    folder.Put("Message/MISSIONE.PRS",
               Bytes(std::vector<u8>(good.begin(), good.begin() + (long)good.size() / 2)));
    MissionMessageLoad();
    EXPECT_EQ(MissionCanvas, nullptr);
    std::vector<u8> big = MissionData({{65, std::string(70000, 'x')}}, 200);
    folder.Put("Message/MISSIONE.PRS", Bytes(PrsEncode(big)));
    MissionMessageLoad();
    EXPECT_EQ(MissionCanvas, nullptr);
}

// The card's turning square is drawn turned by its angle about (394, 256): at 45 degrees and full
// size its corners stand on the vertical through the centre, 128 x 1.4142 above and below.
TEST_F(NameCard, TurningSquareIsDrawnTurned) {
    raster::DrawHarness harness;
    kzInitMatrixStack();
    kzInitLibrary();
    ViewportReset();
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
    StageNumber = 13;
    MissionFile({{65, "Collect 100 rings"}});
    ASSERT_EQ(StageNameShow(), 1);
    Task* card = TaskFindByName("StageNameDisplayExecutor");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->child, nullptr);
    Task* square = nullptr;
    Task* t = card->child;
    do {
        if (t->data1 && t->data1->byte3 == 3) square = t; // the turning square
        t = t->next;
    } while (t && t != card->child);
    ASSERT_NE(square, nullptr);
    square->data1->ang[2] = 0x2000;
    square->data1->scale.x = 1.0f;
    harness.gpu.draws.clear();
    square->disp5(square);
    const std::vector<ScreenQuad> q = ScreenQuads(harness.gpu.draws);
    ASSERT_EQ(q.size(), 1u);
    const f32 d = 128.0f * 1.41421356f;
    EXPECT_NEAR(q[0].x0, 394.0f, 1e-2f);
    EXPECT_NEAR(q[0].y0, 256.0f - d, 1e-2f);
    EXPECT_NEAR(q[0].x1, 394.0f, 1e-2f);
    EXPECT_NEAR(q[0].y1, 256.0f + d, 1e-2f);
}


// The card's title and its second mission archive hold one texture (one global index), each in a
// list of its own. The second archive is released as the mission text comes, while the card goes
// on drawing the title: the title's quad still binds the texture, on the device, until the card
// ends and releases the title too.
class NameCardSharedTexture : public ::testing::Test {
  protected:
    ResourceFolder folder;
    std::vector<KZS_TEXTURE_SLOT> slots = std::vector<KZS_TEXTURE_SLOT>(KZ_TEXTURE_TABLE_SIZE);
    std::vector<KZS_TEXTURE_SURFACE> surfaces = std::vector<KZS_TEXTURE_SURFACE>(KZ_TEXTURE_TABLE_SIZE);
    void SetUp() override {
        TaskReleaseAll();
        StageEndCode = 0;
        TwoPlayerMode = 0;
        Player1Char = 0;
        Mission = 0;
        TextLanguage = 1;
        PlayerInputWay[0] = 1;
        // Archives of one 8 x 8 texture each: the title and the second mission archive share
        // global index 700.
        const struct {
            const char* name;
            uint32_t index;
        } archives[] = {{"stg_title13", 700}, {"MISSIONTEX_SO", 701}, {"MISSIONTEX_SO2", 700}};
        for (const auto& a : archives)
            folder.Put(std::string(a.name) + ".PRS",
                       Bytes(PrsEncode(TextureArchiveChunks(1, a.index, [](int) {
                           return GvrtChunk(5, 8, 8, std::vector<uint8_t>(8 * 8 * 2, 0x80));
                       }))));
    }
    void TearDown() override {
        TaskReleaseAll();
        kzReleaseAllTextures();
        kzInitTextureSlots(nullptr);
        kzInitTextureSurfaces(nullptr);
    }
};

TEST_F(NameCardSharedTexture, TheTitleKeepsTheTextureTheSecondMissionArchiveShared) {
    raster::DrawHarness harness;
    kzInitMatrixStack();
    kzInitLibrary();
    ViewportReset();
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
    kzInitTextureSlots(slots.data());
    kzInitTextureSurfaces(surfaces.data());
    KzLoadedTextureCount = 0;
    StageNumber = 13;
    ASSERT_EQ(StageNameShow(), 1);
    Task* card = TaskFindByName("StageNameDisplayExecutor");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(StageTitleTex, nullptr);
    ASSERT_NE(MissionTexList2, nullptr);
    KZS_TEXTURE_SLOT* slot = StageTitleTex->entries[0].slot;
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(MissionTexList2->entries[0].slot, slot); // one texture of one global index
    ASSERT_NE(slot->surface, nullptr);
    const PortTextureObj* title = slot->surface->deviceTexture;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(KzLoadedTextureCount, 2);

    ASSERT_GT(RunUntil(
                  200, [] { return StageEndCode == 6; }, [] { TaskRunLevels(); }),
              0);
    EXPECT_EQ(MissionTexList2, nullptr); // released with the mission text
    ASSERT_NE(slot->surface, nullptr) << "the title's texture went with the mission archive";
    EXPECT_EQ(slot->surface->id, 700);
    EXPECT_EQ(slot->surface->deviceTexture, title);
    EXPECT_EQ(KzLoadedTextureCount, 2);

    // The card draws its title on.
    ASSERT_NE(card->disp5, nullptr);
    HudPopupsOn = 1;
    harness.gpu.draws.clear();
    card->disp5(card);
    ASSERT_FALSE(harness.gpu.draws.empty());
    EXPECT_EQ(harness.gpu.draws[0].textures[0], title->handle);

    // The card's end releases the rest: nothing of the three archives stays.
    ASSERT_GT(RunUntil(
                  400, [] { return TaskFindByName("StageNameDisplayExecutor") == nullptr; },
                  [] { TaskRunLevels(); }),
              0);
    TaskRunLevels();
    EXPECT_EQ(StageTitleTex, nullptr);
    EXPECT_EQ(slot->surface, nullptr);
    EXPECT_EQ(KzLoadedTextureCount, 0);
}

} // namespace
