// A garden visit through the program's own path: the garden save with one child, stage 90 started
// directly, the creature living in the neutral garden, and the garden saved when it is left.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/task_find.h"
#include "tests/support/temp_folder.h"

namespace {
class GardenVisit : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    // Starts the garden and plays until its creature lives; the "PEMU" task, or null.
    Task* Visit() {
        stage.stage = 90;
        Start();
        GameRandomSeed(1234);
        DirectStart = {90, 0, 0};
        const int frames = Until(600, [] {
            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && TaskCountByName("PEMU") == 1;
        });
        EXPECT_GE(frames, 0) << "state " << StageLoopState << " mode " << GameModeState;
        return frames >= 0 ? TaskFindByName("PEMU") : nullptr;
    }
    void Leave() {
        StageEndCode = 1;
        ASSERT_GE(Until(300, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    std::string SaveFile() const { return FileText(res.Folder() / GardenSaveFixturePath); }
};

TEST_F(GardenVisit, AChildAgesThinksWandersAndIsSavedByteForByte) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    r.slots[0].lifeRuns = 120;
    r.slots[0].needTicks = 10;
    r.slots[0].needs[0] = 7000;
    GardenSaveFileWrite(res, r);

    Task* pemu = Visit();
    ASSERT_NE(pemu, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "ALMAIN  ", 8), 0);
    EXPECT_EQ(GardenArea, 1);
    EXPECT_EQ(GardenLoadedSuccessfully, 1);
    ASSERT_NE(ALW_Control, nullptr);
    EXPECT_EQ(ALW_GetNth(ALW_CAT_PEMU, 0), pemu);
    PemuSlot* slot = &GardenRecordCurrent()->slots[0];
    EXPECT_EQ(PemuSlotOf(pemu), slot);

    for (int i = 0; i < 97; ++i) Frame();
    EXPECT_EQ(slot->ageTicks, 1);
    EXPECT_FLOAT_EQ(slot->growth, 1.0f / 60.0f);
    EXPECT_EQ(slot->needs[0], 7090);

    PemuWork* w = PemuWorkOf(pemu);
    const KZS_VECTOR start = w->common.pos;
    // Idle, think, wander: with run stat 0 the wander sits down and crawls to its goal.
    bool crawled = false;
    for (int i = 0; i < 600; ++i) {
        Frame();
        crawled = crawled || (w->queue.routines[0] == PemuBhvSitDown && w->queue.routines[w->queue.index] == PemuBhvCrawl);
    }
    EXPECT_TRUE(crawled);
    const f32 dx = w->common.pos.x - start.x, dz = w->common.pos.z - start.z;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 1.0f);

    // The pause menu's garden save writes the file during play.
    ASSERT_NE(GardenHooks[7], nullptr);
    EXPECT_EQ(GardenHooks[7](0), 1);
    EXPECT_EQ(static_cast<u8>(SaveFile()[12352 + 2660 + 134]), 1); // ageTicks of slot 0

    Leave();
    EXPECT_EQ(GardenHooks[7], nullptr);
    const GardenRecord live = *GardenRecordCurrent();
    EXPECT_EQ(live.slots[0].ageTicks, 1); // the next age tick is 121 timer runs away
    const std::string file = SaveFile();
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(std::memcmp(file.data() + 12352 + 2660, &live.slots[0], sizeof live.slots[0]), 0);
    GardenRecord back;
    std::memcpy(&back, file.data() + 12352, sizeof back);
    EXPECT_EQ(GardenCheckTest(&back), 1);

    // A second visit reads the slot back unchanged.
    std::memset(GardenRecords, 0, sizeof GardenRecords);
    GardenLoadConfirm();
    EXPECT_EQ(GardenLoadedSuccessfully, 1);
    EXPECT_EQ(std::memcmp(&GardenRecordCurrent()->slots[0], &live.slots[0], sizeof live.slots[0]), 0);
}

TEST_F(GardenVisit, ADamagedSaveIsPlayedAsANewGardenAndNotSaved) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    std::string image = GardenSaveFileWrite(res, r);
    image[12352 + 2660 + 192] ^= 0x10;
    res.Put("SAVEDATA/TARVO2B__ALF", image);

    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && ALW_Control; }), 0);
    EXPECT_EQ(GardenLoadedSuccessfully, 0);
    EXPECT_EQ(GardenWarnLast[1], 59);
    EXPECT_EQ(GardenWarnLast[0], 61);
    EXPECT_EQ(TaskCountByName("PEMU"), 0); // the new garden's eggs are not creatures
    Leave();
    EXPECT_EQ(SaveFile(), image);
}
} // namespace
