// The main menu's extras over the running menu mode: the emblem results (pages, the closed last
// story page, a play started from a row and the way back to the grid, the actions of special
// rows) and the sound test (heard music only, refused empty categories, a song that ends).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/shader_manager.h"
#include "engine/stream_player_table.h"
#include "platform/audio.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/Kzutil/kzlight.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/stage_fixture.h"

namespace {

class ExtrasMenu : public MenuModeTest {
  protected:
    void TearDown() override {
        MenuModeTest::TearDown();
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        MusicTestOn = 0;
        if (tableSet) {
            table.Shutdown();
            StreamPlayerTable::InstanceSet(nullptr);
        }
    }
    // Music streams that play: a stream table of the test's own, run every frame.
    void StreamsOn() {
        StreamPlayerTable::InstanceSet(&table);
        table.Init(0, 0);
        tableSet = true;
        streamsRun = true;
    }
    StreamPlayerTable table;
    bool tableSet = false;
    static void Heard(const char* name) {
        for (s32 i = 0; i < MUSIC_NAME_COUNT; i++)
            if (MusicNameEqual(MusicNames[i], name)) MusicHeardBits[i / 8] |= static_cast<u8>(1u << (i % 8));
    }
};

TEST_F(ExtrasMenu, EmblemGridListsClearedStagesSkipsTheClosedPageAndComesBackAfterPlay) {
    SaveImageBuf.stages[13].grades[0] = 3; // mission 1 of stage 13 is next
    const u8 allCleared[5] = {1, 2, 3, 4, 5};
    std::memcpy(SaveImageBuf.stages[10].grades, allCleared, 5);
    ToMainMenu();
    ToExtrasEntry(2);
    EXPECT_EQ(EmblemResultRec.panels[2].on, 0);
    EXPECT_EQ(EmblemResultRec.panels[4].on, 1);
    // Stage rows only once their first mission is cleared; the special rows always.
    ASSERT_EQ(EmblemPages[0].count, 6);
    EXPECT_EQ(EmblemPages[0].rows[0].id, 13);
    EXPECT_EQ(EmblemPages[0].rows[1].id, 10);
    EXPECT_EQ(EmblemPages[0].rows[2].kind, 1);
    EXPECT_EQ(EmblemPages[1].count, 4);
    Frame();
    EXPECT_EQ(EmblemResultRec.help, 640); // the hero's stage row

    // The last-story page is passed over both ways while the two stories are not cleared.
    const struct {
        const char* key;
        s8 page;
    } moves[] = {{"RIGHT", 1}, {"RIGHT", 3}, {"LEFT", 1}, {"LEFT", 0}, {"LEFT", 3}, {"RIGHT", 0}};
    for (const auto& m : moves) {
        Press(m.key);
        EXPECT_EQ(EmblemResultRec.page, m.page) << m.key;
    }
    SaveImageBuf[13459] = SaveImageBuf[13460] = 1;
    Press("RIGHT", 2);
    EXPECT_EQ(EmblemResultRec.page, 2);
    Press("LEFT", 2);

    Press("DOWN"); // stage 10: every mission cleared
    Press("X");
    EXPECT_EQ(MenuSeLast, 0x800A);
    EXPECT_EQ(MenuStep, 2);

    Press("UP");
    Press("X");
    ASSERT_GE(Until(100, [this] { return last == 1; }), 0);
    EXPECT_EQ(StageNumber, 13);
    EXPECT_EQ(Mission, 1);
    EXPECT_EQ(Player1Char, 0);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
    EXPECT_EQ(MenuReturnReason, 6);

    // Back from the play: the grid again, on the same row.
    MenuModeFree();
    TaskReleaseAll();
    Start();
    EXPECT_EQ(MenuId, MENU_EMBLEMS);
    ASSERT_GE(Until(100, [] { return MenuStep == 2; }), 0);
    EXPECT_EQ(EmblemResultRec.page, 0);
    EXPECT_EQ(EmblemResultRec.cursor, 0);
    Press("Z");
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 10; }), 0);
}

TEST_F(ExtrasMenu, RowsOfferTheirPlayOrAreRefused) {
    struct Case {
        const char* what;
        void (*save)();
        s8 page, cursor;
        s32 action;
        s32 stage, mission, character; // of a play, else ignored
    } cases[] = {
        {"dark side kart row reads record 61",
         [] {
             SaveImageBuf.stages[61].grades[0] = 2;
             SaveImageBuf.stages[60].grades[0] = 0;
         },
         1, 2, EMBLEM_PLAY, 70, 1, 5},
        {"hero group: the first played stage short of the best grade, mission by mission",
         [] {
             SaveImageBuf.stages[10].attempts[0] = 1;
             SaveImageBuf.stages[10].grades[0] = 5;
             SaveImageBuf.stages[10].grades[1] = 3;
         },
         0, 1, EMBLEM_PLAY, 10, 1, 0},
        {"hero group with nothing played", [] {}, 0, 0, EMBLEM_REFUSED, 0, 0, 0},
        {"hero group: the last story's stage is not one of the group's",
         [] {
             SaveImageBuf.stages[34].attempts[0] = 1;
             SaveImageBuf.stages[34].grades[0] = 3;
         },
         0, 0, EMBLEM_REFUSED, 0, 0, 0},
        {"kart races after a kart play",
         [] {
             SaveImageBuf.stages[60].attempts[0] = 1;
             SaveImageBuf.karts[1].emblem = 1;
         },
         3, 2, EMBLEM_KART, 0, 0, 0},
        {"kart races with both marks earned",
         [] {
             SaveImageBuf.stages[60].attempts[0] = 1;
             SaveImageBuf.karts[0].emblem = SaveImageBuf.karts[1].emblem = 1;
         },
         3, 2, EMBLEM_REFUSED, 0, 0, 0},
        {"boss attack with a story cleared",
         [] {
             SaveImageBuf.completion[6] = 1;
             SaveImageBuf.completion[9] = 1;
         },
         3, 3, EMBLEM_BOSSES, 0, 0, 0},
        {"boss attack with all three marks",
         [] {
             SaveImageBuf.completion[6] = SaveImageBuf.completion[9] = SaveImageBuf.completion[10] =
                 SaveImageBuf.completion[11] = 1;
         },
         3, 3, EMBLEM_REFUSED, 0, 0, 0},
        {"last story once cleared", [] { SaveImageBuf.completion[8] = 1; }, 2, 1, EMBLEM_REFUSED, 0, 0, 0},
        {"last story extra: stage 34 played as 36", [] { SaveImageBuf.stages[34].grades[0] = 5; }, 2, 1,
         EMBLEM_PLAY, 36, 1, 6},
        {"creature race without a garden save", [] { SaveImageBuf.gardenBytes[1] = 1; }, 3, 0, EMBLEM_REFUSED,
         0, 0, 0},
    };
    for (const Case& c : cases) {
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        c.save();
        EmblemResultBuild();
        EmblemResultRec.page = c.page;
        EmblemResultRec.cursor = c.cursor;
        StageNumber = 0;
        EXPECT_EQ(EmblemResultSelect(), c.action) << c.what;
        if (c.action == EMBLEM_PLAY) {
            EXPECT_EQ(StageNumber, c.stage) << c.what;
            EXPECT_EQ(Mission, c.mission) << c.what;
            EXPECT_EQ(Player1Char, c.character) << c.what;
        }
    }
    // The creature race row with a garden save file: only a whole file whose record passes the
    // garden's check makes the save usable.
    const std::string good = GardenSaveFileWrite(res, GardenRecordFixture());
    std::string damaged = good;
    damaged[12352 + 100] ^= 0x40;
    const struct {
        const char* what;
        std::string file;
        s32 action;
    } gardens[] = {{"a good garden save", good, EMBLEM_RACE},
                   {"a garden save with a changed byte", damaged, EMBLEM_REFUSED},
                   {"a garden save cut short", good.substr(0, 40000), EMBLEM_REFUSED}};
    for (const auto& g : gardens) {
        res.Put("SAVEDATA/TARVO2B__ALF", g.file);
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        SaveImageBuf.gardenBytes[1] = 1;
        EmblemResultBuild();
        EmblemResultRec.page = 3;
        EmblemResultRec.cursor = 0;
        CardBusy = CARD_IDLE;
        EXPECT_EQ(EmblemResultSelect(), g.action) << g.what;
        EXPECT_EQ(CardBusy, CARD_IDLE) << g.what;
    }

    // Help texts of locked rows are none.
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
    EmblemResultBuild();
    EmblemResultRec.page = 3;
    EmblemResultRec.cursor = 3;
    EmblemResultHelp();
    EXPECT_EQ(EmblemResultRec.help, -1);
    EXPECT_EQ(EmblemPages[3].rows[3].locked, 1);
}

// Back from a play whose stage lit from a light file, the sound test's disc is lit by the disc's
// own white light, not by the entry the stage's file left in the table.
TEST_F(ExtrasMenu, TheSoundTestDiscIsLitByItsOwnLightAfterAStagesLightFile) {
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes()); // the disc's model
    ASSERT_EQ(LoadDataLibrary(), 1);
    StageLightEntries[0] = {{0.0f, -1.0f, 0.0f}, {0.2f, 0.4f, 0.6f}, {0.1f, 0.1f, 0.1f}, 1, 0, 0}; // in use
    ToMainMenu();
    ToExtrasEntry(3);
    ASSERT_EQ(SoundTestDiscDrawn, 1);
    const LightRecord* light = kzLightRecord(0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->f[6], 1.0f);
    EXPECT_EQ(light->f[7], 1.0f);
    EXPECT_EQ(light->f[8], 1.0f);
    StageLightEntries[0] = {};
}

TEST_F(ExtrasMenu, SoundTestListsHeardMusicOnlyAndASongThatEndsReturnsToItsList) {
    Heard("BOSS_07.ADX");
    Heard("boss_03.adx");
    Heard("item_get.adx");
    // One second of music.
    res.Put("ADX/BOSS_07.ADX", plat::StreamHeaderImage({48000, 2, 48000}));
    StreamsOn();
    ToMainMenu();
    ToExtrasEntry(3);
    EXPECT_EQ(SoundTestRec.categories[0].count, 2);
    EXPECT_EQ(SoundTestWork.disc[1], 0.0f); // the disc has slid in and is drawn
    EXPECT_EQ(SoundTestDiscDrawn, 1);
    EXPECT_STREQ(SoundTestTrackFile(1, 0), "BOSS_07.ADX");
    EXPECT_STREQ(SoundTestTrackFile(1, 1), "boss_03.adx");
    for (s32 c = 1; c < 5; c++) // the menus' own music of category 6 has been heard on the way
        EXPECT_EQ(SoundTestRec.categories[c].count, 0) << c; // item_get.adx has no track

    Press("DOWN", 4);
    Press("X");
    EXPECT_EQ(MenuSeLast, 0x800A);
    EXPECT_EQ(MenuStep, 3);
    Press("UP", 4);
    Press("X");
    ASSERT_GE(Until(100, [] { return MenuStep == 6; }), 0);
    EXPECT_EQ(SoundTestCategory, 1);
    EXPECT_EQ(SoundTestRec.categories[0].on, 1);
    Press("X");
    EXPECT_EQ(MenuStep, 7);
    EXPECT_EQ(SoundTestPlaying, 1);
    EXPECT_EQ(MusicTestOn, 1);
    // The song ends by itself after its second: back to the list.
    const int frames = Until(200, [] { return MenuStep == 6; });
    EXPECT_GE(frames, 55);
    EXPECT_EQ(SoundTestPlaying, 0);
    EXPECT_EQ(MusicTestOn, 0);

    Press("Z"); // the list closes, the categories come back
    ASSERT_GE(Until(100, [] { return MenuStep == 3; }), 0);
    Press("Z");
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 10; }), 0);
    ASSERT_GE(Until(40, [] { return SoundTestWork.disc[1] >= 29.0f; }), 0); // slid out: not drawn
    Frame();
    EXPECT_EQ(SoundTestDiscDrawn, 0);
}

// Draws into the recording device, with the synthetic data module (its disc has 26 vertices).
class SoundTestDisc : public ExtrasMenu {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        ExtrasMenu::SetUp();
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override {
        DataLibraryUnload();
        ExtrasMenu::TearDown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
};

// Into the sound test through the main menu: the disc is drawn once a frame as it turns; without
// the data module it is said missing once, nothing is drawn and it turns the same.
TEST_F(SoundTestDisc, DrawnWhilePresentAndTurningTheSameWithout) {
    ToMainMenu();
    ToExtrasEntry(3);
    size_t before = gpu->gpu.draws.size();
    Frame();
    EXPECT_EQ(gpu->VertexCountsSince(before, 26, 26)[26], 1);

    DataLibraryUnload();
    plat::DebugCaptureStart();
    before = gpu->gpu.draws.size();
    const s32 turn = SoundTestWork.discAngle[2];
    Frame();
    Frame();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_TRUE(gpu->VertexCountsSince(before, 26, 26).empty());
    EXPECT_EQ(Occurrences(log, "object_soundTest_disc"), 1u);
    EXPECT_EQ(SoundTestDiscDrawn, 1);
    EXPECT_EQ(SoundTestWork.discAngle[2], turn + 2 * 546);
}

// The disc spins for as long as the screen stays open: its angles stay within one turn, whichever
// branch turns them (stopped or playing), however long it has spun.
TEST(SoundTestDiscSpin, AnglesStayWithinOneTurn) {
    const SoundTestRecord keptRec = SoundTestRec;
    const SoundTestWorkRecord keptWork = SoundTestWork;
    SoundTestRec.h.show = 1;
    SoundTestRec.discOn = 1;
    for (s32 playing : {0, 1}) {
        SoundTestRec.playing = playing;
        SoundTestWork.discAngle[0] = 0;
        SoundTestWork.discAngle[1] = 0x7FFFFF00;
        SoundTestWork.discAngle[2] = 0x7FFFFF00;
        for (s32 frame = 0; frame < 3; frame++) {
            SoundTestExec(nullptr);
            for (s32 k = 0; k < 3; k++)
                EXPECT_TRUE(SoundTestWork.discAngle[k] >= 0 && SoundTestWork.discAngle[k] <= 0x10455)
                    << playing << " " << k << " " << SoundTestWork.discAngle[k];
        }
        // The turn itself is kept: three steps past 0xFF00 of a turn.
        EXPECT_EQ(SoundTestWork.discAngle[2], (0xFF00 + 3 * (playing ? 0x71C : 546)) & 0xFFFF);
    }
    SoundTestRec = keptRec;
    SoundTestWork = keptWork;
}

} // namespace
