// Garden visits through the program's own path: the garden save with one child, the garden
// entered directly or from the title's garden entry, the lobby, the way into the neutral garden
// where the creature lives, and the garden saved when it is left.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <optional>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/Pemu/al_camera.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_entrance_obj.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/Camera/camera.h"
#include "src/Pemu/stg_karate/karate.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Pemu/stg_stadium/cave_menu.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_camera.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Pemu/stg_race/race_hud.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/Pemu/stg_odekake/odekake_machine.h"
#include "src/Pemu/stg_stadium/ring_counter.h"
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/module_table.h"
#include "src/land.h"
#include "src/move.h"
#include "src/Kzutil/kzmath.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/stage_loop.h"
#include "src/datalib.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/garden_save_writer.h"
#include "src/player_action.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/texture_archive.h"
#include "tests/support/log_count.h"
#include "tests/support/message_writer.h"
#include "tests/support/task_find.h"
#include "tests/support/temp_folder.h"

namespace {
// The card clock of these visits: each reading is 17 ms after the one before.
double StepClockMs() {
    static double now = 0.0;
    return now += 17.0;
}

class GardenVisit : public GameScenario {
  protected:
    void SetUp() override {
        clockWas_ = CardClockMs;
        CardClockMs = StepClockMs;
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        CardClockMs = clockWas_;
    }
    double (*clockWas_)() = nullptr;
    // Starts the garden, which opens in the lobby, asks for the neutral garden through the stage
    // loop's area hook and plays until its creature lives; the "PEMU" task, or null.
    Task* Visit() {
        stage.stage = 90;
        Start();
        DirectStart = {90, 0, 0};
        const int lobby = Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; });
        EXPECT_GE(lobby, 0) << "state " << StageLoopState << " mode " << GameModeState;
        if (lobby < 0 || !GardenHooks[8]) return nullptr;
        GardenHooks[8](1);
        const int frames = Until(600, [] {
            return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") == 1;
        });
        EXPECT_GE(frames, 0) << "state " << StageLoopState << " mode " << GameModeState;
        GameRandomSeed(1234);
        return frames >= 0 ? TaskFindByName("PEMU") : nullptr;
    }
    // Leaves as the lobby exit's "yes" does: the visit's end, with its save after a good load.
    // The record as it was saved (the creatures live on through the closing fade).
    GardenRecord Leave() {
        GardenLeaveRequest();
        EXPECT_GE(Until(10, [] { return GardenModuleTask && GardenModuleTask->data1->action >= 12; }), 0);
        const GardenRecord saved = *GardenRecordCurrent();
        EXPECT_GE(Until(300, [] { return GameModeState == GM_TO_TITLE; }), 0);
        return saved;
    }
    std::string SaveFile() const { return FileText(res.Folder() / GardenSaveFixturePath); }
    // Player 1 holds an item out where it is (the carried state) and lets go once the creature
    // has it; the frames until the creature runs the routine, or -1.
    int HoldOut(Task* pemu, Task* item, PemuBhvRoutine routine, int frames) {
        const KZS_VECTOR at = item->data1->pos;
        item->data1->status |= AL_ITEM_BY_PLAYER;
        item->data1->action = AL_ITEM_CARRIED;
        item->data1->index = 0;
        return Until(frames, [&] {
            if (item->data1->status & AL_ITEM_BY_PLAYER) {
                item->data1->pos = at;
                if (AlItemIsHeld(item)) item->data1->status &= ~AL_ITEM_BY_PLAYER;
            }
            return PemuBehaviorRunning(pemu) == routine;
        });
    }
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

    // The first area's start unmounted the card slot the load mounted.
    EXPECT_EQ(GardenCardSlot[0].mounted, 0);
    // The pause menu's garden save mounts the slot and writes the file during play.
    ASSERT_NE(GardenHooks[7], nullptr);
    EXPECT_EQ(GardenHooks[7](0), 1);
    EXPECT_EQ(GardenCardSlot[0].mounted, 1);
    EXPECT_EQ(GardenCardSlot[0].sectorSize, 8192);
    EXPECT_EQ(static_cast<u8>(SaveFile()[12352 + 2660 + 134]), 1); // ageTicks of slot 0

    const GardenRecord live = Leave();
    EXPECT_EQ(GardenHooks[7], nullptr);
    EXPECT_EQ(GardenCardSlot[0].mounted, 0); // the visit's end unmounts it
    EXPECT_EQ(live.slots[0].ageTicks, 1); // the next age tick is 121 timer runs away
    const std::string file = SaveFile();
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(std::memcmp(file.data() + 12352 + 2660, &live.slots[0], sizeof live.slots[0]), 0);
    GardenRecord back;
    std::memcpy(&back, file.data() + 12352, sizeof back);
    EXPECT_EQ(GardenCheckTest(&back), 1);

    // A second visit reads the slot back unchanged.
    std::memset(GardenRecords, 0, sizeof GardenRecords);
    Task* load = GardenLoadConfirmStart();
    ASSERT_NE(load, nullptr);
    for (int i = 0; i < 10 && GardenLoadConfirmBusy; ++i) load->exec(load);
    EXPECT_EQ(GardenLoadConfirmBusy, 0);
    EXPECT_EQ(GardenLoadedSuccessfully, 1);
    EXPECT_EQ(std::memcmp(&GardenRecordCurrent()->slots[0], &live.slots[0], sizeof live.slots[0]), 0);
}

// A garden water surface scrolls a copy of its coordinates each step and is gone in the step in
// which another area is asked for.
TEST_F(GardenVisit, AWaterSurfaceScrollsAndGoesWhenTheAreaChanges) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenSaveFileWrite(res, r);
    ASSERT_NE(Visit(), nullptr);
    // The neutral garden's own surfaces (pond and two falls) come from the data module, each drawn
    // with the garden's stage texture list.
    ASSERT_EQ(TaskCountByName("WaterManagerExecutor"), 3);
    Task* own = TaskFindByName("WaterManagerExecutor");
    const auto* pond = reinterpret_cast<const WaterSurfaceRecord*>(own->work64);
    EXPECT_EQ(pond->object, GetDataExport("meshobject_gneut_nc_water_nc_water"));
    EXPECT_EQ(pond->textureList, GetDataExport("texlist_al_stg_neut_tex"));
    EXPECT_NE(pond->object, nullptr);
    EXPECT_NE(pond->textureList, nullptr);
    s16 uv[4] = {10, 20, 30, 250};
    KZS_MESH_ATTR attrs[2] = {{5, 4, 2, 0, uv, sizeof uv}, {255, 0, 0, 0, nullptr, 0}};
    KZS_MESH_PARAM params[2] = {{8, {}, 0xA0000u | 0x1234u}, {3, {}, 0xA0000u}};
    KZS_MESH mesh = {params, 2, nullptr, 0};
    KZS_MESH_MODEL model = {attrs, nullptr, &mesh, nullptr, 1, 0, {0, 0, 0}, 0.0f};
    KZS_OBJECT object = {};
    object.model = &model;
    WaterSurfaceRecord list[2] = {{&object, nullptr, 0, 1, 0.0f, 0.0f, 0.0f, 1, 1.5f, -3.3f}, {}};
    WaterManagersCreate(list);
    Task* water = nullptr;
    for (Task* t : TaskRingLive(TaskLevelHeads[1], "WaterManagerExecutor"))
        if (reinterpret_cast<WaterSurfaceRecord*>(t->work64) == list) water = t;
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(params[0].value, 0x51234u); // texture entries: 0x50000 on, 0xa0000 off
    EXPECT_EQ(params[1].value, 0xA0000u);
    Frame();
    ASSERT_EQ(TaskCountByName("WaterManagerExecutor"), 4);
    const auto* copy = reinterpret_cast<AlUvScroll*>(water->work16)->copy;
    const auto* pairs = static_cast<const s16*>(static_cast<KZS_MESH_MODEL*>(copy->model)->vertexAttribs[0].data);
    EXPECT_NE(pairs, uv);
    const s16 once[4] = {11, 272, 31, 502}; // u + 1.5, v + 252.7 (-3.3 raised by 256)
    EXPECT_EQ(std::vector<s16>(pairs, pairs + 4), std::vector<s16>(once, once + 4));
    EXPECT_EQ(uv[1], 20);
    GardenHooks[8](7);
    ASSERT_EQ(GardenAreaRequested, 7);
    Frame();
    EXPECT_EQ(TaskCountByName("WaterManagerExecutor"), 0);
    EXPECT_EQ(list[0].object, &object);
}

// Entering the neutral garden: the animals and the drive collected in the stages come in one every
// 17 frames, the record's trees, fruit and headwear are made, and the leave stores them back.
TEST_F(GardenVisit, CollectedAnimalsComeInAndTheGardensObjectsAreStored) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    const u8 young[8] = {2, 2, 50, 60, 0, 0, 0, 0};
    std::memcpy(r.trees[0][4], young, 8);
    r.fruit[0] = {3, 1, 2, 0, {10.0f, 5.0f, 10.0f}};  // two bites left
    r.fruit[1] = {3, 1, 9, 0, {12.0f, 5.0f, 10.0f}};  // bites outside the table: cleared
    r.headwear[0] = {4, 1, 0, 0, {-10.0f, 5.0f, 0.0f}};
    r.headwear[1] = {4, 2, 0, 0, {-10.0f, 5.0f, 0.0f}}; // in the hero garden: kept for it
    GardenSaveFileWrite(res, r);
    for (AnimalStrip& strip : AnimalStrips) {
        std::memset(&strip, 0, sizeof strip);
        strip.entries[10].value = 2;
        strip.entries[11].value = 8;
        strip.entries[12].value = 21;
        strip.count = 3;
    }

    ASSERT_NE(Visit(), nullptr);
    EXPECT_EQ(ALW_Count[ALW_CAT_TREE], 7);
    EXPECT_EQ(ALW_Count[ALW_CAT_FRUIT], 1);
    EXPECT_EQ(ALW_Count[ALW_CAT_HEADWEAR], 1);
    GardenRecord* g = GardenRecordCurrent();
    EXPECT_EQ(g->fruit[1].kind, -1);
    EXPECT_EQ(g->headwear[1].area, 2);
    ASSERT_GE(Until(60, [] { return ALW_Count[ALW_CAT_ANIMAL] == 3; }), 0);
    EXPECT_EQ(g->animals[0].kind, 21);
    EXPECT_EQ(g->animals[1].kind, 8);
    EXPECT_EQ(g->animals[2].kind, 2);
    EXPECT_EQ(TaskCountByName("AL_MinimalExecutor"), 2);
    EXPECT_EQ(TaskCountByName("ALO_VendraDriveExecutor"), 1);
    // The empty list turns the manager to the carried items, of which there are none: it ends.
    EXPECT_GE(Until(40, [] { return TaskCountByName("AL_MinimalCreateManagerExecutor") == 0; }), 0);
    // The young tree grows by 0.00005 a frame and writes its record every frame.
    Frame();
    EXPECT_EQ(g->trees[0][4][1], 2);
    EXPECT_EQ(g->trees[0][4][2], 50);

    // A fruit held out to the child (as player 1 carries it) is taken on the touch and eaten.
    Task* pemu = TaskFindByName("PEMU");
    ASSERT_NE(pemu, nullptr);
    PemuSlot* child = PemuSlotOf(pemu);
    child->needs[2] = 9000;
    const s32 yaw = pemu->data1->ang[1];
    const KZS_VECTOR ahead = {pemu->data1->pos.x + std::sin(yaw * 3.14159265f / 32768.0f) * 2.0f, pemu->data1->pos.y + 2.0f,
                              pemu->data1->pos.z + std::cos(yaw * 3.14159265f / 32768.0f) * 2.0f};
    Task* fruit = FruitCreate(0, &ahead, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    fruit->data1->status |= AL_ITEM_BY_PLAYER;
    fruit->data1->action = AL_ITEM_CARRIED;
    fruit->data1->index = 0;
    const int taken = Until(120, [&] {
        if (fruit->data1->status & AL_ITEM_BY_PLAYER) {
            fruit->data1->pos = ahead; // held out where it is
            if (AlItemIsHeld(fruit)) fruit->data1->status &= ~AL_ITEM_BY_PLAYER; // and let go
        }
        return PemuBehaviorRunning(pemu) == PemuBhvFruitEat;
    });
    EXPECT_GE(taken, 0);
    if (taken >= 0) {
        // The chewing lowers the need on a need tick, which the life timer brings every 11th of
        // its runs (about 1000 frames apart): one is made due while the child chews, so that where
        // the draws put the chewing does not decide the outcome.
        EXPECT_GE(Until(1200,
                        [&] {
                            if (PemuBehaviorRunning(pemu) == PemuBhvFruitEat && PemuWorkOf(pemu)->bhvState == 6)
                                child->needTicks = 0;
                            return child->needs[2] < 9000;
                        }),
                  0);
    }

    const GardenRecord saved = Leave();
    for (s32 i = 0; i < 3; ++i)
        EXPECT_EQ(saved.animals[i].area, 1) << i;
    EXPECT_EQ(saved.fruit[0].param, 2);
    EXPECT_EQ(saved.fruit[0].age, 1);
    EXPECT_EQ(saved.headwear[0].kind, 4);
}

// The child eats a fruit dropped before it bite by bite; a seed reaches a child that knows how to
// plant (bit 10): it is planted in the empty plot beside it, whose record holds the sprout across
// an area change and return.
TEST_F(GardenVisit, AChildEatsAFruitInBitesAndPlantsASeedThatStaysASprout) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    r.slots[0].needs[2] = 9000;
    r.slots[0].statPoints[2] = 50; // seen as 150 in the garden: enough to take seeds
    r.slots[0].knownBits = 1u << 10;
    GardenSaveFileWrite(res, r);
    Task* pemu = Visit();
    ASSERT_NE(pemu, nullptr);
    PemuSlot* child = PemuSlotOf(pemu);
    const u8* plot = GardenRecordCurrent()->trees[0][0];
    ASSERT_EQ(plot[1], 0); // empty
    pemu->data1->pos = {GardenTreePositions[0][0][0] + 6.0f, GardenTreePositions[0][0][1], GardenTreePositions[0][0][2]};

    // Fruit kind 0 of four bites: every bite gives a quarter of its row (stat 4 +40 -> +10).
    const s32 yaw = pemu->data1->ang[1];
    const KZS_VECTOR ahead = {pemu->data1->pos.x + std::sin(yaw * 3.14159265f / 32768.0f) * 2.0f, pemu->data1->pos.y + 2.0f,
                              pemu->data1->pos.z + std::cos(yaw * 3.14159265f / 32768.0f) * 2.0f};
    Task* fruit = FruitCreate(0, &ahead, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    ASSERT_EQ(fruit->data1->ang[2], 4);
    ASSERT_GE(HoldOut(pemu, fruit, PemuBhvFruitEat, 120), 0);
    const u16 hunger = child->needs[2];
    std::vector<int> bites = {4};
    std::vector<int> stat4 = {child->statProgress[4]};
    ASSERT_GE(Until(1000,
                    [&] {
                        if (TaskCountByName("ALO_FruitExecutor") == 0 || fruit->data1->ang[2] <= 2) return true;
                        if (fruit->data1->ang[2] != bites.back()) {
                            bites.push_back(fruit->data1->ang[2]);
                            stat4.push_back(child->statProgress[4]);
                        }
                        return false;
                    }),
              0);
    ASSERT_GE(bites.size(), 2u);
    EXPECT_EQ(bites[1], 3);
    EXPECT_EQ(stat4[1] - stat4[0], 10);
    EXPECT_LT(child->needs[2], hunger);
    EXPECT_LT(child->needs[2], 9000);
    ASSERT_GE(Until(1200, [] { return TaskCountByName("ALO_FruitExecutor") == 0; }), 0);
    ASSERT_GE(Until(600, [&] { return PemuBehaviorRunning(pemu) != PemuBhvFruitEat; }), 0);

    // Seed kind 3 held out: taken, carried to the plot, planted: a tree of kind 4 as a sprout.
    pemu->data1->pos = {GardenTreePositions[0][0][0] + 6.0f, GardenTreePositions[0][0][1], GardenTreePositions[0][0][2]};
    Task* seed = SeedCreate(3, &ahead, nullptr, nullptr);
    ASSERT_NE(seed, nullptr);
    ASSERT_GE(HoldOut(pemu, seed, PemuBhvSeedHappy, 200), 0);
    ASSERT_GE(Until(3000, [&] { return plot[1] != 0; }), 0)
        << "at " << pemu->data1->pos.x << ", " << pemu->data1->pos.z;
    EXPECT_EQ(plot[0], 4);
    EXPECT_EQ(plot[1], 1);
    EXPECT_EQ(TaskCountByName("ALO_SeedExecutor"), 0);

    // To the lobby and back: the plot is made from its record again, still a sprout.
    GardenHooks[8](7);
    ASSERT_GE(Until(600, [] { return GardenArea == 7 && StageLoopState == 16; }), 0);
    GardenHooks[8](1);
    ASSERT_GE(Until(600, [] { return GardenArea == 1 && StageLoopState == 16; }), 0);
    Frame();
    EXPECT_EQ(ALW_Count[ALW_CAT_TREE], 7);
    EXPECT_EQ(plot[0], 4);
    EXPECT_EQ(plot[1], 1);
}

// A new garden's egg carried and shaken by player 1 hatches calmly; a grown resident child
// standing still evolves in its cocoon into the hero kind.
TEST_F(GardenVisit, AShakenEggHatchesAndAGrownChildEvolves) {
    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }), 0);
    EXPECT_EQ(GardenWarnLast[0], 54); // no file: a new garden with its four eggs
    GardenRecord* r = GardenRecordCurrent();
    ASSERT_EQ(r->slots[0].kind, 1);
    ASSERT_EQ(r->slots[0].homeArea, 1);
    EXPECT_EQ(r->slots[0].genes[PEMU_GENE_PERSONALITY + 2], 0);
    PemuSlot* child = &r->slots[4];
    GardenChildSlot(child, 1);
    child->growth = 1.0f;
    child->alignment = 0.5f;
    GardenHooks[8](1);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") == 1; }), 0);
    GameRandomSeed(1234);
    Task* egg = nullptr;
    for (s32 n = 0; Task* t = ALW_GetNth(ALW_CAT_EGG, n); ++n)
        if (PemuSlotOf(t) == &r->slots[0]) egg = t;
    ASSERT_NE(egg, nullptr);
    EXPECT_STREQ(egg->name, "ZIV");
    Task* grown = TaskFindByName("PEMU");
    ASSERT_EQ(PemuSlotOf(grown), child);
    ASSERT_GE(Until(300, [egg] { return egg->data1->action == 0; }), 0); // it has rolled to rest

    // Player 1 picks the egg up (as the player core's lift does) and walks and stops four times;
    // the hands keep it above the player.
    TaskData1* p1 = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    pw->held = egg;
    p1->status |= PLST_HOLDING;
    egg->data1->status |= 0x8000;
    auto carry = [&] {
        egg->data1->pos = {p1->pos.x, p1->pos.y + 4.0f, p1->pos.z};
        Frame();
    };
    StickCameraRelative = 1;
    PemuZivRecord* z = PemuZivOf(egg);
    for (int walk = 0; walk < 4; ++walk) {
        pads.Key(walk % 2 ? "DOWN" : "UP", true);
        for (int i = 0; i < 40; ++i) carry();
        pads.Key(walk % 2 ? "DOWN" : "UP", false);
        for (int i = 0; i < 60; ++i) carry();
    }
    EXPECT_EQ(z->shakesLeft, 0);
    EXPECT_EQ(egg->data1->action, 2);
    PlayerDropHeld(0, p1);
    EXPECT_EQ(egg->data1->status & 0x8000, 0);
    // Put down, it lands and rests, and 60..179 calm frames later starts to hatch.
    ASSERT_GE(Until(400, [egg] { return egg->data1->action == 0; }), 0);
    const int calm = Until(400, [egg] { return egg->data1->action == 3; });
    EXPECT_GE(calm, 60);
    EXPECT_LE(calm, 180);
    EXPECT_EQ(r->slots[0].genes[PEMU_GENE_PERSONALITY + 2], 1);
    EXPECT_EQ(r->slots[0].genes[PEMU_GENE_PERSONALITY + 3], 1);
    // Its two or three shakes, then the child of that slot.
    ASSERT_GE(Until(700, [] { return TaskCountByName("PEMU") == 2; }), 0);
    Frame();
    EXPECT_EQ(r->slots[0].kind, 2);
    Task* hatched = nullptr;
    for (s32 n = 0; Task* t = ALW_GetNth(ALW_CAT_PEMU, n); ++n)
        if (PemuSlotOf(t) == &r->slots[0]) hatched = t;
    ASSERT_NE(hatched, nullptr);
    EXPECT_STREQ(hatched->name, "PEMU");

    // Meanwhile the grown child entered its cocoon; within 4000 frames of the visit it is kind 6.
    ASSERT_GE(Until(4000, [child] { return child->kind == 6; }), 0);
    EXPECT_EQ(child->growth, 0.0f);
    EXPECT_EQ(r->openAreas & 0x10u, 0x10u);
    StickCameraRelative = 0;
}

// A creature player 1 carries out of the garden comes along: in the lobby it is made again 3 in
// front of player 1, turned back the way it was (it faced away from the player), in player 1's
// hands; carried back into the garden it is there once, not a second time as a resident.
TEST_F(GardenVisit, ACarriedCreatureComesAlongInThePlayersHands) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenSaveFileWrite(res, r);
    Task* pemu = Visit();
    ASSERT_NE(pemu, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_TRUE(p && pw);
    const PemuSlot* slot = PemuSlotOf(pemu);
    auto carry = [&](Task* t) {
        // It stands 3 on the player's +x side, looking further along +x (away from the player).
        t->data1->pos = {p->pos.x + 3.0f, p->pos.y, p->pos.z};
        t->data1->ang[1] = 0x4000;
        pw->held = t;
        p->status |= PLST_HOLDING;
        t->data1->status |= 0x8000;
    };
    carry(pemu);
    GardenAreaChangeRequest(7);
    EXPECT_EQ(GardenCarriedSlot, slot);
    EXPECT_EQ(GardenCarriedFaced, 0);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 7 && TaskCountByName("PEMU") == 1; }), 0);
    Task* held = TaskFindByName("PEMU");
    p = PlayerData1Tbl[0];
    pw = PlayerWorkTbl[0];
    ASSERT_TRUE(held && p && pw);
    EXPECT_EQ(PemuSlotOf(held), slot);
    EXPECT_EQ(pw->held, held);
    EXPECT_NE(p->status & PLST_HOLDING, 0);
    EXPECT_EQ(GardenCarriedSlot, nullptr);
    EXPECT_EQ(static_cast<u16>(held->data1->ang[1] - p->ang[1]), 0x8000);
    EXPECT_NE(PemuWorkOf(held)->flags & PEMU_FLAG_SCRIPT, 0u); // lobby: scripted, no life timer
    EXPECT_EQ(PemuWorkOf(held)->flags & PEMU_FLAG_LIFE, 0u);

    carry(held);
    held->data1->ang[1] = static_cast<s32>(-0x4000); // now it faces the player
    GardenHooks[8](1);
    EXPECT_EQ(GardenCarriedFaced, 1);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") >= 1; }), 0);
    Frame();
    EXPECT_EQ(TaskCountByName("PEMU"), 1);
    pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    ASSERT_NE(pw->held, nullptr);
    EXPECT_EQ(PemuSlotOf(pw->held), slot);
}

// A creature carried onto the stadium's warp is noted but not made in the stadium; a visit left
// from there forgets it: the next visit's lobby hands player 1 nothing.
TEST_F(GardenVisit, ACarriedCreatureLeftInTheStadiumStaysOutOfTheNextVisit) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenSaveFileWrite(res, r);
    Task* pemu = Visit();
    ASSERT_NE(pemu, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_TRUE(p && pw);
    pemu->data1->pos = {p->pos.x + 3.0f, p->pos.y, p->pos.z};
    pw->held = pemu;
    p->status |= PLST_HOLDING;
    pemu->data1->status |= 0x8000;
    GardenAreaChangeRequest(GARDEN_AREA_STADIUM); // as the garden's ENTRANCE warp asks
    EXPECT_EQ(GardenCarriedSlot, PemuSlotOf(pemu));
    ASSERT_GE(Until(300, [] { return StageLoopState == 16 && GardenArea == GARDEN_AREA_STADIUM; }), 0);
    Leave();

    GardenPlayStart(0);
    GameModeState = NextGameModeState;
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == GARDEN_AREA_LOBBY; }), 0);
    Frame();
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->held, nullptr);
    EXPECT_EQ(TaskCountByName("PEMU"), 0);
}

// A fruit player 1 carries out of the garden comes along too: in the lobby and then in the hero
// garden it is made again 3 in front of player 1 and put in its hands (one fruit, not also one
// lying at its record's place); in the hero garden its record moves there. A carried note that is
// no item record is logged and makes nothing.
TEST_F(GardenVisit, ACarriedFruitComesAlongAndMovesToTheGardenItIsCarriedInto) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    // Three fixed trees whose fruit slots start at (signed byte 4..6) x 0.02: 3, 1 and 0 slots
    // growing (growth 0 or more), counted into the registry's growing-fruit counter every frame.
    const u8 fixedTrees[3][8] = {{8, 5, 0, 0, 10, 20, 30}, {8, 5, 0, 0, 0xFE, 0, 0xFF}, {8, 5, 0, 0, 0xFD, 0xFD, 0xFD}};
    for (s32 i = 0; i < 3; ++i)
        std::memcpy(r.trees[0][i], fixedTrees[i], 8);
    GardenSaveFileWrite(res, r);
    ASSERT_NE(Visit(), nullptr);
    for (int i = 0; i < 2; ++i) {
        Frame();
        EXPECT_EQ(ALW_GrowingFruitLastFrame(), 4);
    }
    GardenItemRecord* rec = GardenItemRecordFree(ALW_CAT_FRUIT);
    ASSERT_NE(rec, nullptr);
    *rec = {2, 1, 3, 0, {10.0f, 0.0f, 10.0f}}; // kind 2, neutral garden, 3 bites left
    const KZS_VECTOR at = {10.0f, 0.0f, 10.0f};
    Task* fruit = FruitCreate(2, &at, 0, nullptr, rec);
    ASSERT_NE(fruit, nullptr);
    auto carry = [](Task* t) {
        TaskData1* p = PlayerData1Tbl[0];
        t->data1->pos = {p->pos.x, p->pos.y + 5.0f, p->pos.z};
        PlayerWorkTbl[0]->held = t;
        p->status |= PLST_HOLDING;
        t->data1->status |= 0x8000;
    };
    struct Leg {
        s32 area;
        s16 recordArea;
    };
    for (const Leg& leg : {Leg{7, 1}, Leg{2, 2}}) {
        carry(fruit);
        GardenAreaChangeRequest(leg.area);
        EXPECT_EQ(GardenCarriedCategory, ALW_CAT_FRUIT);
        EXPECT_EQ(GardenCarriedData, rec);
        ASSERT_GE(Until(600, [&] { return StageLoopState == 16 && GardenArea == leg.area && ALW_Count[ALW_CAT_FRUIT] > 0; }), 0)
            << leg.area;
        fruit = PlayerWorkTbl[0]->held;
        ASSERT_NE(fruit, nullptr) << leg.area;
        ASSERT_NE(ALW_EntryOf(fruit), nullptr);
        EXPECT_EQ(ALW_EntryOf(fruit)->category, ALW_CAT_FRUIT);
        EXPECT_EQ(ALW_EntryOf(fruit)->data, rec);
        EXPECT_EQ(ALW_Count[ALW_CAT_FRUIT], 1) << leg.area;
        EXPECT_EQ(AlFruitBites(fruit), 3);
        EXPECT_NE(PlayerData1Tbl[0]->status & PLST_HOLDING, 0);
        EXPECT_EQ(rec->area, leg.recordArea) << leg.area;
        EXPECT_EQ(rec->kind, 2);
    }

    GardenCarriedCategory = ALW_CAT_FRUIT;
    GardenCarriedData = &GardenRecordCurrent()->slots[3]; // not a fruit record
    plat::DebugCaptureStart();
    EXPECT_EQ(GardenCarriedItemRestore(), nullptr);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "has no record of its kind"), 1u);
    EXPECT_EQ(ALW_Count[ALW_CAT_FRUIT], 1);
    GardenCarriedCategory = -1;
    GardenCarriedData = nullptr;
}

// A carried creature and a carried item are made again 3 ahead of player 1 along its facing,
// whatever its heading: a player of heading h faces (cos h, sin h), as its lift finds objects.
TEST_F(GardenVisit, CarriedThingsAreMadeAgainThreeAheadOfPlayerOne) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenChildSlot(&r.slots[1], 2); // a hero-garden resident: not made in the neutral garden
    GardenSaveFileWrite(res, r);
    ASSERT_NE(Visit(), nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(p, nullptr);
    for (const s32 heading : {0, 0x4000, 0xA000}) {
        p->ang[1] = heading;
        const f32 a = static_cast<f32>(heading) * 6.2831853f / 65536.0f;
        const f32 ahead[2] = {p->pos.x + 3.0f * cosf(a), p->pos.z + 3.0f * sinf(a)};
        GardenCarriedSlot = &GardenRecordCurrent()->slots[1];
        GardenCarriedFaced = 1;
        Task* creature = GardenCarriedPemuRestore();
        ASSERT_NE(creature, nullptr) << heading;
        EXPECT_NEAR(creature->data1->pos.x, ahead[0], 0.01f) << heading;
        EXPECT_NEAR(creature->data1->pos.z, ahead[1], 0.01f) << heading;
        TaskRelease(creature);

        GardenItemRecord* rec = GardenItemRecordFree(ALW_CAT_FRUIT);
        ASSERT_NE(rec, nullptr);
        *rec = {2, 1, 3, 0, {10.0f, 0.0f, 10.0f}};
        GardenCarriedCategory = ALW_CAT_FRUIT;
        GardenCarriedData = rec;
        Task* fruit = GardenCarriedItemRestore();
        ASSERT_NE(fruit, nullptr) << heading;
        EXPECT_NEAR(fruit->data1->pos.x, ahead[0], 0.01f) << heading;
        EXPECT_NEAR(fruit->data1->pos.z, ahead[1], 0.01f) << heading;
        TaskRelease(fruit);
        GardenItemRecordClear(rec);
    }
    GardenCarriedCategory = -1;
    GardenCarriedData = nullptr;
}

// Player 1 calls (action 42) with two grown creatures 60 away: the one liking the character at
// 80 comes to the player's side, the one at 50 hears it and stays. The television switched on
// draws the first to sit before it until it switches itself off. Lifted, the first is happy in
// the player's hands and its stats pop up; put down, the pop-up goes.
TEST_F(GardenVisit, ACallBringsTheCreatureThatLikesThePlayerAndALiftShowsItsStats) {
    GardenRecord r = GardenRecordFixture();
    for (int i = 0; i < 2; ++i) {
        GardenChildSlot(&r.slots[i], 1);
        r.slots[i].kind = 5;
        r.slots[i].growth = 1.0f;
        r.slots[i].needs[4] = 8000;
        r.slots[i].charMemory[0][0] = i == 0 ? 80 : 50;
        r.slots[i].charMemory[0][2] = 50; // met lately: no greeting
        r.slots[i].charMemory[0][4] = 5;
    }
    r.toyFlags |= 0x01; // the television
    GardenSaveFileWrite(res, r);
    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenHooks[8](1);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") == 2; }), 0);
    GameRandomSeed(1234);
    PemuSlot* slots = GardenRecordCurrent()->slots;
    Task* first = nullptr;
    Task* second = nullptr;
    for (s32 n = 0; Task* t = ALW_GetNth(ALW_CAT_PEMU, n); ++n) (PemuSlotOf(t) == &slots[0] ? first : second) = t;
    ASSERT_TRUE(first && second);
    TaskData1* p = PlayerData1Tbl[0];
    ASSERT_NE(p, nullptr);
    // Both stand on the floor 60 from the player, on either side.
    first->data1->pos = {p->pos.x + 60.0f, p->pos.y, p->pos.z};
    second->data1->pos = {p->pos.x - 60.0f, p->pos.y, p->pos.z};
    for (int i = 0; i < 30; ++i) Frame();
    const u8 action = p->action;
    p->action = 42; // the call, for one frame
    Frame();
    p->action = action;
    EXPECT_EQ(PemuWorkOf(first)->queue.routines[0], PemuBhvCallAnswer);
    EXPECT_NE(PemuWorkOf(second)->queue.routines[0], PemuBhvCallAnswer);
    const auto near = [&](Task* t) {
        const f32 dx = t->data1->pos.x - p->pos.x, dz = t->data1->pos.z - p->pos.z;
        return dx * dx + dz * dz < 8.0f * 8.0f;
    };
    // The answer takes up to 180 frames before the run; the run goes about 0.125 a frame.
    bool secondCame = false;
    const int came = Until(700, [&] {
        const PemuBhvRoutine r = PemuWorkOf(second)->queue.routines[0];
        secondCame = secondCame || r == PemuBhvCallAnswer || r == PemuBhvRunToPlayer;
        return near(first);
    });
    EXPECT_GE(came, 0);
    EXPECT_FALSE(secondCame); // it heard the call and went on with what it did

    // The television, switched on by a touch: a creature near it sits before it; switched off at
    // the end of its minute, the watcher stands up in that frame and leaves within 211 frames.
    Task* tv = AlTvTask;
    ASSERT_NE(tv, nullptr);
    EXPECT_FLOAT_EQ(tv->data1->pos.x, 30.0f);
    first->data1->pos = {tv->data1->pos.x, p->pos.y, tv->data1->pos.z - 15.0f};
    slots[0].needs[4] = 8000;
    AlFieldCreate(AL_FIELD_SHOW_OFF, &tv->data1->pos, 3.0f, 2);
    ASSERT_GE(Until(60, [tv] { return tv->data1->action >= 5; }), 0);
    PemuWork* w = PemuWorkOf(first);
    PemuBehaviorSet(first, PemuBhvIdle, -1);
    w->bhvState = 1; // it thinks in the next frame
    const auto watching = [w] { return w->queue.routines[w->queue.index & 15] == PemuBhvWatchTv; };
    ASSERT_GE(Until(600, [&] { return watching() && w->bhvState == 1; }), 0);
    Task* field = nullptr;
    for (Task* t : TaskRingLive(TaskLevelHeads[2], "AL_FieldExecutor"))
        if (t->data1->colli && t->data1->colli->shapes[0].tag == AL_FIELD_TELEVISION) field = t;
    ASSERT_NE(field, nullptr);
    tv->data1->timer = 3600;
    field->data1->timer = 0;
    const auto fieldLive = [] {
        for (Task* t : TaskRingLive(TaskLevelHeads[2], "AL_FieldExecutor"))
            if (t->data1->colli && t->data1->colli->shapes[0].tag == AL_FIELD_TELEVISION) return true;
        return false;
    };
    int frame = 0, tvOff = -1, fieldGone = -1, stood = -1;
    const int gone = Until(260, [&] {
        if (tvOff < 0 && (tv->data1->action == 3 || tv->data1->action == 4)) tvOff = frame;
        if (fieldGone < 0 && !fieldLive()) fieldGone = frame;
        if (stood < 0 && w->bhvState == 2) stood = frame;
        ++frame;
        return !watching();
    });
    EXPECT_EQ(tvOff, 1);
    ASSERT_GE(fieldGone, 0);
    EXPECT_LE(stood - fieldGone, 2); // the pass after the field went
    EXPECT_GE(gone - stood, 120);
    EXPECT_LE(gone - stood, 211);
    EXPECT_EQ(tv->data1->action, 0); // off again

    // Lifted by player 1 (a creature in player 1's hands starts the transporter machine's
    // sequence, so this comes last).
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    pw->held = first;
    p->status |= PLST_HOLDING;
    first->data1->status |= 0x8000;
    Frame();
    EXPECT_EQ(w->queue.routines[w->queue.index & 15], PemuBhvHeldHappy);
    ASSERT_NE(PemuParamPopupCurrent, nullptr);
    EXPECT_EQ(TaskCountByName("ParamFukidasiExecutor"), 1);
    EXPECT_EQ(slots[0].emotions[6], 200);
    for (int i = 0; i < 20; ++i) Frame();
    // Put down: the pop-up fades and is freed.
    PlayerDropHeld(0, p);
    Frame();
    EXPECT_EQ(PemuParamPopupCurrent, nullptr);
    EXPECT_NE(w->queue.routines[w->queue.index & 15], PemuBhvHeldHappy);
    EXPECT_GE(Until(40, [] { return TaskCountByName("ParamFukidasiExecutor") == 0; }), 0);

}

// The hero garden's rocking horse (the record's horse flag): a creature sent to ride it walks up,
// jumps on, and its touch rocks the horse; the horse rocks while its rider sits in it, both for
// 1800 frames, and the rider jumps off and lets go of it, kept from toys for 1800..3600 frames.
TEST_F(GardenVisit, ACreatureRidesTheHeroGardensHorseUntilItJumpsOff) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 2);
    r.slots[0].kind = 5;
    r.slots[0].growth = 1.0f;
    r.toyFlags |= 0x40;
    r.openAreas |= 0x10; // the hero garden is open
    GardenSaveFileWrite(res, r);
    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenHooks[8](2);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 2 && TaskCountByName("PEMU") == 1; }), 0);
    GameRandomSeed(1234);
    Task* horse = TaskFindByName("ALO_Horse");
    ASSERT_NE(horse, nullptr);
    EXPECT_FLOAT_EQ(horse->data1->pos.x, -82.0f);
    EXPECT_FLOAT_EQ(horse->data1->pos.z, 35.0f);
    // The hero garden's six water surfaces run; its sky dome and cloud layers turn by 1, 4 and 2 a frame.
    EXPECT_EQ(TaskCountByName("WaterManagerExecutor"), 6);
    KZS_OBJECT* sky[3] = {static_cast<KZS_OBJECT*>(GetDataExport("object_ghero_nk_skydome_skydome")),
                          static_cast<KZS_OBJECT*>(GetDataExport("object_ghero_nk_kumofront_kumofront")),
                          static_cast<KZS_OBJECT*>(GetDataExport("object_ghero_nk_kumoback_kumoback"))};
    for (KZS_OBJECT* o : sky) ASSERT_NE(o, nullptr);
    const s32 before[3] = {sky[0]->ang[1], sky[1]->ang[1], sky[2]->ang[1]};
    Frame();
    Frame();
    EXPECT_EQ(sky[0]->ang[1] - before[0], 2);
    EXPECT_EQ(sky[1]->ang[1] - before[1], 8);
    EXPECT_EQ(sky[2]->ang[1] - before[2], 4);
    Task* pemu = TaskFindByName("PEMU");
    PemuWork* w = PemuWorkOf(pemu);
    // 12 units before the horse, facing it; it sees the horse and sets off.
    w->common.pos = {-82.0f, horse->data1->pos.y, 47.0f};
    w->common.ang[1] = 0x8000;
    Frame();
    PemuPerceptionUpdate(pemu);
    ASSERT_EQ(PemuSeenToy(pemu), horse);
    PemuBehaviorSet(pemu, PemuBhvGoRide, -1);
    const auto riding = [w] { return w->queue.routines[w->queue.index & 15] == PemuBhvRide && w->bhvState == 3; };
    ASSERT_GE(Until(900, [&] { return riding() && horse->data1->action == 1; }), 0);
    EXPECT_EQ(ALW_EntryOf(horse)->partner, ALW_EntryOf(pemu));
    EXPECT_GT(horse->data1->timer, 1790);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(horse->data1->action, 1);
    const f32 dx = w->common.pos.x - horse->data1->pos.x, dz = w->common.pos.z - horse->data1->pos.z;
    EXPECT_LT(dx * dx + dz * dz, 0.01f); // seated in it
    // Rider and horse count their 1800 frames from the rider's touch: both end together (the
    // rest of the ride is skipped alike for both).
    const int lag = horse->data1->timer - w->bhvCountA;
    EXPECT_GE(lag, 0);
    EXPECT_LE(lag, 2);
    w->bhvCountA -= 1700;
    horse->data1->timer = static_cast<s16>(horse->data1->timer - 1700);
    ASSERT_GE(Until(200, [w] { return w->queue.routines[w->queue.index & 15] == PemuBhvJumpOff; }), 0);
    EXPECT_GE(w->cooldowns[8], 1800 - 1);
    EXPECT_LE(w->cooldowns[8], 3600);
    EXPECT_GE(Until(lag + 2, [horse] { return horse->data1->action == 0; }), 0);
    EXPECT_EQ(ALW_EntryOf(horse)->partner, nullptr); // free for the next rider
}

// Player 1 lifts a fruit lying before it with the action button (the carried bit set, the fruit
// in its carried state), carries it in its hands while it walks, puts it down at its side when
// standing and throws it far when running.
TEST_F(GardenVisit, PlayerLiftsCarriesPutsDownAndThrowsGardenThings) {
    res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
    // A body whose two hands (nodes 15 and 16) are 5 above its feet.
    res.Put("TARVOMDL.PRS", PlayerModelTreeBytes({{0, 0.0f, 0.0f, 0.0f}, {15, 0.0f, 5.0f, 1.0f}, {16, 0.0f, 5.0f, -1.0f}}));
    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenHooks[8](1); // a new garden: its eggs lie in the neutral garden
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && ALW_GetNth(ALW_CAT_EGG, 0); }), 0);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_TRUE(p && pw);
    // A point n before player 1 (its yaw turns the x axis toward z).
    auto before = [p](f32 n = 3.0f) {
        const f32 a = static_cast<f32>(p->ang[1]) * 6.2831853f / 65536.0f;
        return KZS_VECTOR{p->pos.x + n * cosf(a), p->pos.y, p->pos.z + n * sinf(a)};
    };
    const KZS_VECTOR at = before();
    Task* fruit = FruitCreate(0, &at, 0, nullptr, nullptr);
    ASSERT_NE(fruit, nullptr);
    auto tap = [&] {
        pads.Key("Z", true);
        Frame();
        pads.Key("Z", false);
    };
    auto flat = [p](const TaskData1* d) { return std::hypot(d->pos.x - p->pos.x, d->pos.z - p->pos.z); };
    struct Case {
        Task* thing;
        u8 restState;    // resting state
        u8 carriedState; // carried state
        bool thrown;     // let go while running: thrown ahead; standing: put down
        bool walkTo;     // lying 40 ahead: player 1 walks up to it first
    } cases[] = {{fruit, 1, 3, false, false},
                 {fruit, 1, 3, true, false},
                 {ALW_GetNth(ALW_CAT_EGG, 0), 0, 2, false, true}};
    for (const Case& c : cases) {
        TaskData1* d = c.thing->data1;
        if (c.walkTo) { // facing the way the stick walks
            pads.Key("UP", true);
            for (int i = 0; i < 30; ++i) Frame();
            pads.Key("UP", false);
            ASSERT_GE(Until(60, [&] { return p->action == PLACT_STAND; }), 0) << c.thing->name;
        }
        d->pos = before(c.walkTo ? 40.0f : 3.0f);
        for (int i = 0; i < 3; ++i) Frame(); // the body pushes it off a little
        ASSERT_GE(Until(120, [&] { return d->action == c.restState; }), 0) << c.thing->name; // lying still
        if (c.walkTo) { // walks until the thing before it is its contact
            const KZS_VECTOR start = p->pos;
            pads.Key("UP", true);
            ASSERT_GE(Until(120, [&] { return pw->contact == c.thing; }), 0) << c.thing->name;
            pads.Key("UP", false);
            EXPECT_GT(std::hypot(p->pos.x - start.x, p->pos.z - start.z), 15.0f) << c.thing->name;
        }
        ASSERT_GE(Until(60, [&] { return p->action == PLACT_STAND; }), 0) << c.thing->name; // standing
        tap();
        ASSERT_GE(Until(40, [&] { return pw->held == c.thing; }), 0) << c.thing->name;
        Frame();
        EXPECT_NE(p->status & PLST_HOLDING, 0) << c.thing->name;
        EXPECT_NE(d->status & 0x8000, 0) << c.thing->name;
        EXPECT_EQ(d->action, c.carriedState) << c.thing->name;
        // Held up between the hands (1.2 below them) while player 1 stands and walks.
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_NEAR(d->pos.y - p->pos.y, 3.8f, 0.01f) << c.thing->name;
        EXPECT_LT(flat(d), 0.01f) << c.thing->name;
        const KZS_VECTOR from = p->pos;
        pads.Key("UP", true);
        for (int i = 0; i < 30; ++i) Frame();
        if (!c.thrown) {
            pads.Key("UP", false);
            for (int i = 0; i < 30; ++i) Frame();
        }
        EXPECT_GT(std::hypot(p->pos.x - from.x, p->pos.z - from.z), 3.0f) << c.thing->name;
        EXPECT_LT(flat(d), 0.01f) << c.thing->name;
        EXPECT_EQ(d->action, c.carriedState) << c.thing->name;
        const KZS_VECTOR let = p->pos; // where it leaves the hands, and the way player 1 went
        const f32 wx = let.x - from.x, wz = let.z - from.z, wl = std::hypot(wx, wz);
        tap();
        ASSERT_GE(Until(60, [&] { return pw->held == nullptr; }), 0) << c.thing->name;
        pads.Key("UP", false);
        EXPECT_EQ(d->status & 0x8000, 0) << c.thing->name;
        EXPECT_EQ(p->status & PLST_HOLDING, 0) << c.thing->name;
        ASSERT_GE(Until(120, [&] { return d->action == c.restState; }), 0) << c.thing->name;
        if (c.thrown) { // lands well ahead along the run
            EXPECT_GT(((d->pos.x - let.x) * wx + (d->pos.z - let.z) * wz) / wl, 10.0f) << c.thing->name;
        } else { // set down at the side: its body's radius 2 and the player's 4 apart
            EXPECT_NEAR(flat(d), 6.0f, 0.1f) << c.thing->name;
        }
    }
}

// Player 1 lifts the resident creature standing before it with the action button: held, its
// carried bit set and a held reaction running; it stays between the hands while the player walks
// and, put down, it is set at the player's side and its carried bit clears.
TEST_F(GardenVisit, PlayerLiftsCarriesAndPutsDownTheResidentCreature) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenSaveFileWrite(res, r);
    res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
    res.Put("TARVOMDL.PRS", PlayerModelTreeBytes({{0, 0.0f, 0.0f, 0.0f}, {15, 0.0f, 5.0f, 1.0f}, {16, 0.0f, 5.0f, -1.0f}}));
    Task* pemu = Visit();
    ASSERT_NE(pemu, nullptr);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_TRUE(p && pw);
    TaskData1* d = pemu->data1;
    const f32 a = static_cast<f32>(p->ang[1]) * 6.2831853f / 65536.0f;
    d->pos = {p->pos.x + 3.0f * cosf(a), p->pos.y, p->pos.z + 3.0f * sinf(a)};
    for (int i = 0; i < 3; ++i) Frame();
    pads.Key("Z", true);
    Frame();
    pads.Key("Z", false);
    ASSERT_GE(Until(40, [&] { return pw->held == pemu; }), 0);
    Frame();
    EXPECT_NE(p->status & PLST_HOLDING, 0);
    EXPECT_NE(d->status & 0x8000, 0);
    const PemuWork* w = PemuWorkOf(pemu);
    const PemuBhvRoutine held = w->queue.routines[w->queue.index & 15];
    EXPECT_TRUE(held == PemuBhvHeldHappy || held == PemuBhvHeldCalm || held == PemuBhvHeldDislike ||
                held == PemuBhvHeldSleepy);
    const KZS_VECTOR from = p->pos;
    pads.Key("DOWN", true); // away from the transporter, which would take the creature in
    for (int i = 0; i < 30; ++i) Frame();
    pads.Key("DOWN", false);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_GT(std::hypot(p->pos.x - from.x, p->pos.z - from.z), 3.0f);
    EXPECT_LT(std::hypot(d->pos.x - p->pos.x, d->pos.z - p->pos.z), 0.01f);
    EXPECT_NEAR(d->pos.y - p->pos.y, 3.8f, 0.01f);
    pads.Key("Z", true);
    Frame();
    pads.Key("Z", false);
    ASSERT_GE(Until(60, [&] { return pw->held == nullptr; }), 0);
    EXPECT_EQ(d->status & 0x8000, 0);
    EXPECT_EQ(p->status & PLST_HOLDING, 0);
    // Set at the side, its body (radius 1.5) and the player's (4) apart, it lands.
    EXPECT_NEAR(std::hypot(d->pos.x - p->pos.x, d->pos.z - p->pos.z), 5.5f, 0.1f);
    EXPECT_GE(Until(60, [&] { return (d->status & 1) != 0; }), 0);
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
    // The load's warning window shows messages 59 and 61 and waits for the player's button.
    ASSERT_GE(Until(600, [] {
        const AlWarnSlot& w = AlWarnSlots[0];
        return GardenLoadConfirmBusy && w.open && w.window && w.window->itemCount == 1 &&
               w.window->items[0].type == AL_ITEM_WAIT_B;
    }), 0);
    EXPECT_EQ(GardenWarnLast[1], 59);
    EXPECT_EQ(GardenWarnLast[0], 61);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(GardenLoadConfirmBusy, 1);
    EXPECT_NE(GardenArea, 7);
    pads.Key("X", true);
    Frame();
    pads.Key("X", false);
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && ALW_Control && GardenArea == 7; }), 0);
    EXPECT_FALSE(AlWarnSlots[0].open);
    EXPECT_EQ(GardenLoadedSuccessfully, 0);
    EXPECT_EQ(GardenWarnLast[1], 59);
    EXPECT_EQ(GardenWarnLast[0], 61);
    EXPECT_EQ(TaskCountByName("PEMU"), 0); // the new garden's eggs are not creatures
    Leave();
    EXPECT_EQ(SaveFile(), image);
}
} // namespace

namespace {
// Digits of the stage HUD's score line (eight, 16 apart, the last at x 128, at y 35) among the
// screen quads of a draw log.
size_t HudScoreDigits(const std::vector<plat::GpuDrawRecord>& draws) {
    size_t n = 0;
    for (const ScreenQuad& q : ScreenQuads(draws))
        for (int i = 0; i < 8; i++)
            n += q.x0 == 128.0f - 16.0f * (f32)i && q.y0 == 35.0f;
    return n;
}

class GardenEntry : public GameScenario {
  protected:
    void SetUp() override {
        clockWas_ = CardClockMs;
        CardClockMs = StepClockMs;
    }
    void TearDown() override {
        GameScenario::TearDown();
        GardenEntryMode = 0;
        GardenDirectArea = 0;
        StickCameraRelative = 0;
        CardClockMs = clockWas_;
    }
    double (*clockWas_)() = nullptr;
    void Tap(const char* key) {
        pads.Key(key, true);
        Frame();
        pads.Key(key, false);
        Frame();
    }
    // The garden save (with one child in the neutral garden when asked), the stage, and the
    // garden entered as the menus enter it (GardenPlayStart, then the hand-over when they end).
    void Enter(u8 kind, bool child, u32 openAreas = 0) {
        GardenRecord r = GardenRecordFixture();
        if (child) GardenChildSlot(&r.slots[0], 1);
        r.openAreas = openAreas;
        if (adjust) adjust(r);
        GardenSaveFileWrite(res, r);
        stage.stage = 90;
        Start();
        GardenPlayStart(kind);
        GameModeState = NextGameModeState;
    }
    // From the lobby into the race entrance, its camera flight skipped: the menu opens.
    void OpenRaceEntrance() {
        ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
        GardenAreaChangeRequest(GARDEN_AREA_ENTRANCE);
        ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 5; }), 0);
        for (int i = 0; i < 70 && EntranceFlightState.frames <= 61; ++i)
            Frame();
        Tap("X");
        ASSERT_NE(EntranceMenu, nullptr);
    }
    // The module task's modes in the order they were first seen.
    void NoteMode() {
        Task* t = GardenModuleTask ? GardenModuleTask : TaskFindByName("pfo->exec.subprgmanager");
        if (!t || !t->data1) return;
        const int m = t->data1->action;
        if (modes.empty() || modes.back() != m) modes.push_back(m);
    }
    // The garden entered at the race entrance with a child in slot 0 (the save changed first when
    // asked, and copied out when asked); false (with the failure said) when the entrance did not
    // open.
    bool RaceEntranceOpen(const std::function<void(GardenRecord&)>& change = nullptr, GardenRecord* saved = nullptr) {
        GardenRecord r = GardenRecordFixture();
        GardenChildSlot(&r.slots[0], 1);
        if (change) change(r);
        if (saved) *saved = r;
        GardenSaveFileWrite(res, r);
        stage.stage = 90;
        GardenEntryMode = 1;
        Start();
        GardenPlayStart(1);
        GameModeState = NextGameModeState;
        if (Until(120, [] { return StageLoopState == 16 && GardenArea == 8; }) >= 0) return true;
        ADD_FAILURE() << "no race entrance: state " << StageLoopState << " area " << GardenArea;
        return false;
    }
    // Then the race of that type, course and level chosen for the child as the entrance's menus
    // choose, up to the entrants on the elevator.
    bool RaceChosen(u8 type, s8 course, s8 level) {
        if (!RaceEntranceOpen()) return false;
        RaceType = type;
        RaceCourseIndex = course;
        RaceLevel = level;
        PemuSelectResult[0] = &GardenRecordCurrent()->slots[0];
        RaceEntrantsSetup();
        return true;
    }
    std::vector<int> modes;
    std::function<void(GardenRecord&)> adjust; // applied to the saved record by Enter
};

// The title's garden entry: the lobby, a walk into the neutral gate, the child as a resident at
// one of the spawn points, and the leave through the pause menu with its save.
TEST_F(GardenEntry, TheTitlesEntryWalksIntoTheNeutralGardenAndSavesWhenLeft) {
    adjust = [](GardenRecord& r) {
        const u8 fixed[8] = {8, 5, 0, 100, 40, 40, 40, 0}; // a fixed tree with three fruit growing
        std::memcpy(r.trees[0][0], fixed, 8);
    };
    Enter(0, true);

    ASSERT_GE(Until(120, [this] {
                  NoteMode();
                  return StageLoopState == 16 && GardenArea == 7;
              }),
              0)
        << "state " << StageLoopState << " area " << GardenArea;
    NoteMode();
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 7, 8})); // mode 0 ran in the frame the task was made
    ASSERT_EQ(GardenRunCount, 2); // the module task, then the lobby's message task
    EXPECT_EQ(GardenRunList[0], GardenModuleTask);
    EXPECT_EQ(GardenRunList[1], AlWarnTask);
    EXPECT_EQ(GardenAreaPrevious, -1);
    ASSERT_NE(GardenModuleRunning, nullptr);
    EXPECT_STREQ(GardenModuleRunning->name, "PemuStgLobby000"); // no garden opened yet
    EXPECT_EQ(AreaTitleActive, 1);
    EXPECT_EQ(TaskCountByName("ALO_LobbyExitExecutor"), 1);
    EXPECT_EQ(TaskCountByName("ALO_LobbyGateNeutExecutor"), 1);
    EXPECT_EQ(TaskCountByName("ALO_LobbyGateKinderExecutor"), 0);
    EXPECT_EQ(GardenHooks[6](0), 7);

    // Player 1 starts on the exit facing the neutral gate and walks into it, the stick taken
    // relative to the garden camera behind it.
    StickCameraRelative = 1;
    pads.Key("UP", true);
    const int walked = Until(300, [] { return GardenArea == 1; });
    pads.Key("UP", false);
    ASSERT_GE(walked, 0) << "player at " << PlayerData1Tbl[0]->pos.x << ", " << PlayerData1Tbl[0]->pos.z;
    EXPECT_EQ(GardenAreaPrevious, 7);
    ASSERT_GE(Until(200, [] { return TaskCountByName("PEMU") == 1; }), 0);
    Task* pemu = TaskFindByName("PEMU");
    const KZS_VECTOR at = pemu->data1->pos;
    bool atSpawn = false;
    for (const auto& p : GardenSpawnPoints[0])
        atSpawn = atSpawn || (std::fabs(p[0] - at.x) < 0.01f && std::fabs(p[2] - at.z) < 0.01f);
    EXPECT_TRUE(atSpawn) << at.x << ", " << at.z;
    EXPECT_EQ(GardenRecordCurrent()->openAreas & 0x06u, 0x06u); // the kindergarten opens
    ASSERT_GE(Until(200, [] { return StageLoopState == 16; }), 0);
    // The garden has no stage HUD: its frame draws no score digit, and the switches stay off.
    {
        raster::DrawHarness harness;
        Frame();
        EXPECT_EQ(HudScoreDigits(harness.gpu.draws), 0u);
        EXPECT_EQ(HudShown + HudLivesShown + HudRingsShown + HudPopupsOn, 0);
        EXPECT_EQ(CountdownEnabled, 0);
    }
    // The garden's fixed tree stands at its plot and draws the data module's models.
    {
        std::vector<Task*> trees;
        for (s32 level = 0; level < TASK_LEVEL_COUNT; ++level)
            for (Task* t : TaskRingLive(TaskLevelHeads[level], "ALO_GrowTreeExecutor"))
                if (AlTreeWorkOf(t) && AlTreeWorkOf(t)->kind == 8) trees.push_back(t);
        ASSERT_FALSE(trees.empty());
        raster::DrawHarness harness;
        for (Task* t : trees) {
            ASSERT_EQ(t->disp, GrowTreeDisplay);
            const size_t before = harness.gpu.draws.size();
            t->disp(t);
            EXPECT_GT(harness.gpu.draws.size(), before);
        }
    }
    // In the gardens player 1 stays below 110 and is lifted back from below -10.
    PlayerData1Tbl[0]->pos.y = 150.0f;
    Frame();
    EXPECT_LE(PlayerData1Tbl[0]->pos.y, 110.0f);
    PlayerData1Tbl[0]->pos.y = -40.0f;
    Frame();
    EXPECT_GT(PlayerData1Tbl[0]->pos.y, -10.0f);
    EXPECT_LT(PlayerData1Tbl[0]->pos.y, 1.0f);

    // The pause menu's leave: modes 11 -> 12 -> 13, the save, and the play's end.
    modes.clear();
    Tap("RETURN");
    ASSERT_EQ(StageLoopState, 17);
    QuitDialogOpen = 1;
    DialogYes = 1;
    Tap("RETURN");
    GardenRecord saved{};
    // The save's window stays a second (17 ms a clock reading) after the write.
    ASSERT_GE(Until(120, [this, &saved] {
                  NoteMode();
                  if (GardenModuleTask && GardenModuleTask->data1->action == 12) saved = *GardenRecordCurrent();
                  return StageEndCode == 1 || GameModeState == GM_TO_TITLE;
              }),
              0);
    EXPECT_EQ(modes, (std::vector<int>{11, 12, 13}));
    ASSERT_GE(Until(300, [] { return GameModeState == GM_TO_TITLE; }), 0);
    const std::string file = FileText(res.Folder() / GardenSaveFixturePath);
    ASSERT_EQ(file.size(), 65536u);
    GardenRecord back;
    std::memcpy(&back, file.data() + 12352, sizeof back);
    EXPECT_EQ(back.slots[0].kind, 2);
    EXPECT_EQ(back.slots[0].homeArea, 1);
    EXPECT_EQ(back.openAreas & 0x06u, 0x06u);
    EXPECT_EQ(std::memcmp(&back.slots[0], &saved.slots[0], sizeof back.slots[0]), 0);
    EXPECT_EQ(GardenCheckTest(&back), 1);
    EXPECT_EQ(GardenArea, -1);
    // The HUD is back once the garden has ended: every switch on, and the score line draws.
    EXPECT_EQ(HudShown + HudLivesShown + HudRingsShown + HudPopupsOn, 4);
    EXPECT_EQ(CountdownEnabled, 1);
    raster::DrawHarness harness;
    StageNumber = 13;
    const SessionArchiveLoaded hud("CONSOLE"); // as the next session loads it (this one's is released)
    HudDisplay();
    EXPECT_EQ(HudScoreDigits(harness.gpu.draws), 8u);
}
} // namespace

namespace {
// The lobby exit asks its question when player 1 steps on it; after "no" it asks again only once
// the player has stepped off; "yes" ends the visit with its save.
TEST_F(GardenEntry, TheLobbyExitAsksOnceUntilSteppedOffAndLeavesOnYes) {
    Enter(0, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7 && LobbyExit; }), 0);
    TaskData1* exit = LobbyExit->data1;
    TaskData1* p = PlayerData1Tbl[0];
    // Arrived standing on it: not asked.
    ASSERT_GE(Until(20, [exit] { return exit->action == 1; }), 0);
    EXPECT_NE(exit->status & LOBBY_EXIT_STANDING, 0);
    for (int i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(exit->action, 1);
    EXPECT_EQ(AlWarnSlots[0].open, 0);
    auto stepOff = [&] {
        p->pos = {50.0f, 0.0f, 50.0f};
        Frame();
        Frame();
    };
    auto stepOn = [&] {
        p->pos = {0.0f, 0.0f, 0.0f};
        return Until(5, [exit] { return exit->action != 1; });
    };
    stepOff();
    EXPECT_EQ(exit->status & LOBBY_EXIT_STANDING, 0);
    ASSERT_GE(stepOn(), 0);
    EXPECT_EQ(exit->action, 4);
    EXPECT_EQ(AlWarnSlots[0].open, 1);
    EXPECT_EQ(GardenWarnLast[0], 49);
    EXPECT_EQ(PadInputOn, 0);
    ASSERT_GE(Until(60, [exit] { return exit->action == 5; }), 0);
    EXPECT_EQ(ChoiceBoxes[0].open, 1);
    // "No": input back, not asked again while standing on it.
    ChoiceBoxes[0].answer = 1;
    ChoiceBoxes[0].open = 0;
    Frame();
    EXPECT_EQ(exit->action, 1);
    EXPECT_EQ(PadInputOn, 1);
    EXPECT_EQ(AlWarnSlots[0].open, 0);
    EXPECT_LT(stepOn(), 0);
    stepOff();
    ASSERT_GE(stepOn(), 0);
    ASSERT_GE(Until(60, [exit] { return exit->action == 5; }), 0);
    // "Yes": the visit ends with its save.
    ChoiceBoxes[0].answer = 0;
    ChoiceBoxes[0].open = 0;
    ASSERT_GE(Until(300, [] { return GameModeState == GM_TO_TITLE; }), 0);
    const std::string file = FileText(res.Folder() / GardenSaveFixturePath);
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(static_cast<u8>(file[12352 + 2660 + 128]), 2); // the child's kind
}

// The battle menu's entries start the race entrance (1) and the karate hall (2); in a story
// campaign asking a garden for the lobby leaves the garden; the ENTRANCE warp leads to the stadium.
TEST_F(GardenEntry, EntryKindsWarpsAndTheStoryLeave) {
    stage.objectList = &GardenNeutObjects;
    stage.setObjects = {{0, {0, 0, 0}, {-100.0f, 0.0f, 100.0f}, {5.0f, 5.0f, 5.0f}, "ENTRANCE"}};
    Enter(2, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea != -1; }), 0);
    EXPECT_EQ(GardenArea, 11);
    EXPECT_STREQ(GardenModuleRunning->name, "PemuStgKarate");
    EXPECT_NE(GardenRecordCurrent()->slots[0].kind, 0); // a new garden gets its eggs

    // To the neutral garden, then onto the ENTRANCE warp: the stadium (area 9).
    GardenAreaChangeRequest(1);
    EXPECT_EQ(StageEndCode, 4);
    EXPECT_EQ(GardenAreaPrevious, 11);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 1; }), 0);
    EXPECT_EQ(TaskCountByName("AL_NeutGardenMaster"), 1);
    PlayerData1Tbl[0]->pos = {-100.0f, 0.0f, 100.0f};
    ASSERT_GE(Until(60, [] { return GardenAreaRequested == 9; }), 0);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 9; }), 0);
    EXPECT_EQ(GardenPlayerParked, 1);

    // Back in a garden during a story campaign, the lobby request leaves (white fade, mode 10).
    GardenAreaChangeRequest(2);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 2; }), 0);
    Progress.currentStory = 1;
    GardenAreaChangeRequest(7);
    EXPECT_EQ(GardenAreaRequested, -1);
    EXPECT_EQ(GardenAreaPrevious, 2);
    bool faded = false;
    const int frames = Until(300, [&faded] {
        faded = faded || (GardenModuleTask && GardenModuleTask->data1->action == 10);
        return StageEndCode == 1 || GameModeState == GM_TO_TITLE;
    });
    Progress.currentStory = 0;
    ASSERT_GE(frames, 0);
    EXPECT_TRUE(faded);
}

// A warp box turned about y by its SET rotation is turned once: a LOBBY box 50 by 10, turned a
// quarter, lies along z; 45 to its side along x the player is outside it, 45 along z inside.
TEST_F(GardenEntry, ATurnedWarpBoxIsTurnedOnceByItsRotation) {
    stage.objectList = &GardenNeutObjects;
    stage.setObjects = {{0, {0, 0x4000, 0}, {-100.0f, 0.0f, 100.0f}, {40.0f, 20.0f, 0.0f}, "LOBBY"}};
    Enter(0, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(1);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 1; }), 0);
    const auto standAt = [](KZS_VECTOR at) {
        PlayerData1Tbl[0]->pos = at;
        ColliSetHistoryPos(&at, PlayerTaskTbl[0]); // put there, not swept through the box
    };
    ASSERT_NE(PlayerData1Tbl[0], nullptr);
    standAt({-55.0f, 0.0f, 100.0f});
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(GardenAreaRequested, 1);
    standAt({-100.0f, 0.0f, 145.0f});
    EXPECT_GE(Until(10, [] { return GardenAreaRequested == 7; }), 0);
}
} // namespace

namespace {
// The stadium's menu: the cursor stops at its ends, cancel goes to back and then leaves to the
// neutral garden; karate asks for area 10 and the race for the race entrance (area 5), asking a
// playing music stream to stop.
TEST_F(GardenEntry, StadiumMenuLeadsBackToKarateAndToTheRace) {
    Enter(2, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 11; }), 0);
    const auto stadium = [this] {
        GardenAreaChangeRequest(GARDEN_AREA_STADIUM);
        return Until(120, [] { return StageLoopState == 16 && GardenArea == 9 && CaveMenu; }) >= 0;
    };
    ASSERT_TRUE(stadium());
    EXPECT_EQ(TaskCountByName("AL_CaveMenuMaster"), 1);
    EXPECT_EQ(TaskCountByName("CaveArrowExecutor"), 2);
    EXPECT_EQ(TaskCountByName("CaveBlinketExec"), 1);
    for (int i = 0; i < 40; ++i)
        Frame();
    Task* banner = TaskFindByName("WelcomeExecutor");
    ASSERT_NE(banner, nullptr);
    const CaveWidgetWork* bw = reinterpret_cast<const CaveWidgetWork*>(banner->work56);
    EXPECT_FLOAT_EQ(bw->width, 432.0f);
    EXPECT_EQ(reinterpret_cast<const CaveWidgetWork*>(TaskFindByName("CaveArrowExecutor")->work56)->segments, 13);

    const struct {
        const char* key;
        s32 cursor;
    } moves[] = {{"UP", 0}, {"DOWN", 1}, {"DOWN", 2}, {"DOWN", 2}, {"UP", 1}, {"UP", 0}, {"Z", 2}};
    for (const auto& m : moves) {
        Tap(m.key);
        ASSERT_NE(CaveMenu, nullptr);
        EXPECT_EQ(CaveMenu->cursor, m.cursor) << m.key;
        EXPECT_EQ(GardenAreaRequested, 9);
    }
    Tap("Z");
    EXPECT_EQ(GardenAreaPrevious, 9);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 1; }), 0);
    EXPECT_EQ(CaveMenu, nullptr);

    ASSERT_TRUE(stadium());
    Tap("DOWN");
    ASSERT_NE(MusicStatePtr, nullptr);
    MusicStatePtr->state = MUSIC_PLAYING; // the stadium's music plays (no stream device here)
    MusicStatePtr->pendingState = 0;
    Tap("RETURN");
    EXPECT_EQ(MusicStatePtr->pendingState, static_cast<u32>(MUSIC_FADING_OUT)); // asked to stop
    EXPECT_EQ(GardenAreaRequested, 10);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 10; }), 0);

    ASSERT_TRUE(stadium());
    ASSERT_NE(MusicStatePtr, nullptr);
    MusicStatePtr->state = MUSIC_PLAYING; // the stadium's music plays (no stream device here)
    MusicStatePtr->pendingState = 0;
    Tap("RETURN");
    EXPECT_EQ(MusicStatePtr->pendingState, static_cast<u32>(MUSIC_FADING_OUT)); // asked to stop
    EXPECT_EQ(GardenAreaRequested, 5);
    EXPECT_EQ(GardenAreaPrevious, 9);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 5; }), 0);
    EXPECT_STREQ(GardenModuleRunning->name, "PemuStgEntrance");
}
} // namespace

namespace {
// The transporter: goodbye without a creature warns (messages 7 and 8); cancel selects leave,
// then leaves; with a creature in the machine the release needs two yes answers (each box starts
// on no) and then empties the slot's used part and returns to the garden.
TEST_F(GardenEntry, TransporterReleasesACreatureAfterTwoYes) {
    Enter(2, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 11; }), 0);
    const auto transporter = [this] {
        GardenAreaChangeRequest(GARDEN_AREA_NEUT);
        if (Until(120, [] { return StageLoopState == 16 && GardenArea == 1; }) < 0) return false;
        GardenAreaChangeRequest(GARDEN_AREA_ODEKAKE);
        return Until(400, [] { return StageLoopState == 16 && GardenArea == 12 && OdekakeStepGet() == 3; }) >= 0;
    };
    // The menu takes input only once its widgets stand open: the title bar at rest with its
    // caption, both bars at full width over the background.
    const auto widgetsOpen = [] {
        Task* title = TaskFindByName("LargeTitleBarExecutor");
        if (!title || TaskCountByName("MainMenuBarExecutor") != 2 || TaskCountByName("BGExecutor") != 1) return false;
        const auto* t = reinterpret_cast<const OdekakeWidgetWork*>(title->work56);
        if (t->x != 88.0f || t->glow != 1.0f) return false;
        for (Task* bar : TaskRingLive(TaskLevelHeads[3], "MainMenuBarExecutor")) {
            const auto* b = reinterpret_cast<const OdekakeWidgetWork*>(bar->work56);
            if (b->width != 184.0f || b->alpha != 1.0f) return false;
        }
        return true;
    };
    const auto pressUntil = [this](const char* key, s32 step) {
        for (int i = 0; i < 40 && Odekake && Odekake->step != step; ++i)
            Tap(key);
        return Odekake && Odekake->step == step;
    };
    ASSERT_TRUE(transporter());
    EXPECT_TRUE(widgetsOpen());
    EXPECT_EQ(OdekakeBarAvailable[0], 0);
    for (const auto& m : {std::pair<const char*, s32>{"UP", 1}, {"UP", 0}, {"DOWN", 1}, {"DOWN", 0}}) {
        Tap(m.first);
        EXPECT_EQ(Odekake->cursor, m.second) << m.first;
    }
    Tap("X");
    EXPECT_EQ(Odekake->step, 5);
    EXPECT_EQ(GardenWarnLast[0], 8);
    EXPECT_EQ(GardenWarnLast[1], 7);
    ASSERT_TRUE(pressUntil("X", 3));
    Tap("Z");
    EXPECT_EQ(Odekake->cursor, 1);
    EXPECT_EQ(GardenAreaRequested, 12);
    Tap("Z");
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 1; }), 0);

    PemuSlot* slot = &GardenRecordCurrent()->slots[0];
    ASSERT_NE(slot->kind, 0);
    ASSERT_NE(LinkManager, nullptr);
    LinkManager->transferSlot = slot;
    ASSERT_TRUE(transporter());
    EXPECT_EQ(OdekakeBarAvailable[0], 1);
    Tap("X");
    // The main menu's widgets close before the goodbye screen builds its own; its input waits
    // for the parameter and goodbye windows to open.
    ASSERT_GE(Until(300, [] { return Odekake && Odekake->mode == 1 && Odekake->step == 2; }), 0);
    EXPECT_EQ(TaskCountByName("MainMenuBarExecutor"), 0);
    for (const char* name : {"PemuParamWindowExecutor", "SayounaraWindowExecutor"}) {
        Task* window = TaskFindByName(name);
        ASSERT_NE(window, nullptr) << name;
        const auto* w = reinterpret_cast<const OdekakeWidgetWork*>(window->work56);
        EXPECT_EQ(w->rows, 9) << name;
        EXPECT_EQ(w->width, 204.0f) << name;
        EXPECT_EQ(w->alpha, 1.0f) << name;
    }
    EXPECT_EQ(TaskCountByName("PEMU"), 1); // the parameter window's copy of the creature
    for (const auto& m : {std::pair<const char*, s32>{"UP", 0}, {"DOWN", 1}, {"DOWN", 1}, {"UP", 0}}) {
        Tap(m.first);
        EXPECT_EQ(Odekake->cursor, m.second) << m.first;
    }
    // The first box answered as it opens (no): back to the goodbye choice, nothing changed.
    Tap("X");
    ASSERT_TRUE(pressUntil("X", 5));
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    Tap("X");
    EXPECT_EQ(Odekake->step, 2);
    EXPECT_NE(slot->kind, 0);
    // Yes twice.
    Tap("X");
    ASSERT_TRUE(pressUntil("X", 5));
    Tap("UP");
    Tap("X");
    ASSERT_TRUE(pressUntil("X", 8));
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    Tap("DOWN"); // stays on no
    EXPECT_EQ(ChoiceBoxes[0].answer, 1);
    Tap("UP");
    EXPECT_EQ(ChoiceBoxes[0].answer, 0);
    Tap("X");
    // The farewell's lines each wait for a button; only the last wait is the closing one.
    ASSERT_GE(Until(20, [] { return Odekake && Odekake->step == 10; }), 0);
    {
        const AlMsgWindow* win = AlWarnSlots[0].window;
        ASSERT_NE(win, nullptr);
        ASSERT_GT(win->itemCount, 0);
        s32 closing = 0, waits = 0;
        for (s32 i = 0; i < win->itemCount; ++i) {
            closing += win->items[i].type == AL_ITEM_WAIT_B;
            waits += win->items[i].type == AL_ITEM_WAIT_A;
        }
        EXPECT_EQ(win->items[win->itemCount - 1].type, AL_ITEM_WAIT_B);
        EXPECT_EQ(closing, 1);
        EXPECT_GE(waits, 3);
    }
    for (int i = 0; i < 40 && GardenAreaRequested == 12; ++i)
        Tap("X");
    EXPECT_EQ(GardenAreaRequested, 1);
    std::vector<u8> used(reinterpret_cast<u8*>(slot), reinterpret_cast<u8*>(slot) + PEMU_SLOT_USED_BYTES);
    EXPECT_EQ(used, std::vector<u8>(PEMU_SLOT_USED_BYTES, 0));
    EXPECT_EQ(LinkTransferSlot(), nullptr);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 1; }), 0);
}
} // namespace

namespace {
// The entrance (the battle menu's race entry): the elevator rises and shakes, the gate opens 600
// frames later and the race starts 240 frames after the gate stands open.
TEST_F(GardenEntry, TheEntranceGateStartsTheRaceAfterTheElevator) {
    Enter(1, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea != -1; }), 0);
    EXPECT_EQ(GardenArea, 8);
    EXPECT_EQ(TaskCountByName("ALO_EntranceLampExecutor"), 4);
    ASSERT_NE(EntranceElevator, nullptr);
    ASSERT_NE(EntranceGate, nullptr);
    auto* lift = reinterpret_cast<EntranceElevatorWork*>(EntranceElevator->work56);
    auto* gate = reinterpret_cast<EntranceGateWork*>(EntranceGate->work56);
    const s32 lamp = EntranceLampTexId;
    GardenRecordOther()->openAreas = 0x10; // nothing was read: the other record is cleared
    Frame();
    Frame();
    EXPECT_EQ(EntranceLampTexId, lamp + 1); // every second frame
    EXPECT_EQ(GardenRecordOther()->openAreas, 0u);
    EXPECT_EQ(OtherGardenAccepted, 0);
    EXPECT_EQ(GardenPlayerParked, 1);
    // Player 1 walks in from z 110 along -z, 0.52 a frame, and stops past -30.
    ASSERT_GE(Until(400, [] { return PlayerData1Tbl[0]->pos.z <= -30.0f; }), 0);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 0.0f, 0.01f);
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_GT(PlayerData1Tbl[0]->pos.z, -31.0f);
    EntranceElevatorStart();
    EXPECT_EQ(lift->state, 1);
    EXPECT_NEAR(Until(200, [lift] { return lift->state == 2; }), 100, 1); // -6 + 0.06 a frame, in floats
    EXPECT_EQ(Until(20, [lift] { return lift->state == 3; }), 8);
    EXPECT_EQ(Until(700, [gate] { return gate->state == 1; }), 600);
    // The doors parted 0.12 a frame during the 100 frames of the rise and no further.
    EXPECT_NEAR(lift->liftFrame, 12.0f, 0.2f);
    EXPECT_EQ(Until(100, [gate] { return gate->state == 2; }), 70);
    ASSERT_NE(MusicStatePtr, nullptr);
    MusicStatePtr->state = MUSIC_PLAYING; // the entrance's music plays (no stream device here)
    MusicStatePtr->pendingState = 0;
    EXPECT_EQ(Until(300, [] { return GardenAreaRequested == 4; }), 240);
    EXPECT_EQ(GardenAreaPrevious, 8);
    EXPECT_EQ(MusicStatePtr->pendingState, static_cast<u32>(MUSIC_FADING_OUT)); // asked to stop
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 4; }), 0);
    EXPECT_EQ(TaskCountByName("AL_RaceMaster"), 1);
}
} // namespace

namespace {
// The race runs the creature chosen in the entrance's menu, here a hero-garden creature in slot
// 4 while a neutral resident lives in slot 0, against the opponents placed on the elevator.
TEST_F(GardenEntry, TheRaceRunsTheCreatureChosenInTheMenu) {
    adjust = [](GardenRecord& r) { GardenChildSlot(&r.slots[4], 2); };
    Enter(1, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8; }), 0);
    RaceType = 0;
    RaceCourseIndex = 0;
    RaceLevel = 0;
    PemuSlot* const chosen = &GardenRecordCurrent()->slots[4];
    PemuSelectResult[0] = chosen;
    EntrantsPlace();
    PemuSlot* placed[8];
    std::memcpy(placed, PemuSelectResult, sizeof placed);
    RaceStartNow();
    ASSERT_GE(Until(120, [] { return RaceMasterState() == 0; }), 0);
    ASSERT_NE(RaceEntrants[0].task, nullptr);
    EXPECT_EQ(PemuSlotOf(RaceEntrants[0].task), chosen);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(PemuSelectResult[k], placed[k]) << k;
        EXPECT_EQ(RaceEntrants[k].task ? PemuSlotOf(RaceEntrants[k].task) : nullptr, placed[k]) << k;
    }
    // The race runs on: lane 0 has not finished at the first running frame.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(RaceEntrants[0].finished, 0);
    EXPECT_EQ(GardenArea, 4);
}
} // namespace

namespace {
// With the kindergarten open the lobby shows its gate; the kindergarten fades between rooms on
// request and its leave flag returns to the lobby, in front of the kindergarten gate.
TEST_F(GardenEntry, TheKindergartenFadesBetweenRoomsAndLeavesToTheLobby) {
    Enter(0, true, 0x04);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    EXPECT_STREQ(GardenModuleRunning->name, "PemuStgLobby00K");
    ASSERT_EQ(TaskCountByName("ALO_LobbyGateKinderExecutor"), 1);
    PlayerData1Tbl[0]->pos = {-104.0f, 0.03f, -104.0f};
    ASSERT_GE(Until(150, [] { return StageLoopState == 16 && GardenArea == 6; }), 0);
    ASSERT_NE(KinderMaster, nullptr);
    ASSERT_GE(Until(10, [] { return KinderMaster->data1->action == 4; }), 0);
    EXPECT_EQ(KinderRoom, 0);
    EXPECT_EQ(KinderRoomRequest(2, 7), 1);
    EXPECT_EQ(KinderRoomRequest(3, 1), 1); // ignored while the first is pending
    EXPECT_EQ(Until(40, [] { return KinderRoom == 2; }), 29); // 9 a frame up to 255
    EXPECT_EQ(KinderRoomValue, 7);
    EXPECT_EQ(KinderFadeLevel, 255);
    EXPECT_EQ(Until(40, [] { return KinderFadeLevel == 0; }), 29);
    KinderRoomFlags |= KINDER_LEAVE;
    ASSERT_GE(Until(150, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    EXPECT_EQ(GardenAreaPrevious, 6);
    EXPECT_EQ(KinderMaster, nullptr);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, -80.0f, 1.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, -80.0f, 1.0f);
}
} // namespace

namespace {
s32 RaceFixedRandom() {
    return 63;
}

// A beginner race on course 0 entered from the race entrance: the introduction timed by the
// beat of 62 frames, the start one beat after the start manager, eight lanes running, the goal,
// the results ranked by goal order, the level and the course record stored and the way back to
// the entrance.
TEST_F(GardenEntry, ABeginnerRaceRunsFromTheIntroductionToTheResults) {
    GardenRecord r;
    ASSERT_TRUE(RaceEntranceOpen(
        [](GardenRecord& g) {
            g.slots[0].statPoints[2] = 4000;
            std::memset(g.raceBlock + 19, 0xFF, 13); // no level won yet
        },
        &r));
    RaceType = 0;
    RaceCourseIndex = 0;
    RaceLevel = 0;
    GameRandomHook = RaceFixedRandom; // the player's lane draws the largest share
    PemuSelectResult[0] = &GardenRecordCurrent()->slots[0]; // as the entrance's menus choose
    RaceEntrantsSetup();
    RaceStartNow();
    ASSERT_GE(Until(120, [] { return RaceMasterState() == 0; }), 0);
    EXPECT_EQ(GardenArea, 4);
    EXPECT_EQ(TaskCountByName("AL_RaceMaster"), 1);
    EXPECT_EQ(TaskCountByName("PEMU"), 8);
    // Eight lanes from the start line of course map 0 (285, -20, -209), facing -z: lane offsets
    // -13 .. 13.1 across and 5 along, turned by the heading. Beginner row 0's opponents: one of
    // profile 31 (skills 80, 50, 50, 50 and intelligence 1000, a third stored; stamina and luck
    // take the intelligence) and six of the field's profile.
    const f32 laneX[8] = {298.0f, 294.5f, 290.5f, 286.8f, 283.2f, 279.5f, 275.5f, 271.9f};
    int leaders = 0;
    for (int i = 0; i < 8; i++) {
        ASSERT_NE(RaceEntrants[i].task, nullptr) << i;
        const PemuWork* w = PemuWorkOf(RaceEntrants[i].task);
        EXPECT_NEAR(w->common.pos.x, laneX[i], 0.01f) << i;
        EXPECT_NEAR(w->common.pos.z, -214.0f, 0.01f) << i;
        EXPECT_EQ(w->moveMode, 2);
        EXPECT_EQ(RaceEntrants[i].task->exec, RaceCreatureExec);
        const PemuSlot* s = PemuSlotOf(RaceEntrants[i].task);
        if (i > 0) {
            EXPECT_EQ(s, &RaceOpponentSlots[i - 1]);
        }
        const u16 lead[7] = {26, 16, 16, 16, 333, 333, 333};
        if (i > 0 && std::memcmp(s->statPoints, lead, sizeof lead) == 0) leaders++;
    }
    EXPECT_EQ(leaders, 1);
    EXPECT_EQ(RaceResults.entrantCount, 8);
    ASSERT_NE(RaceEntrants[0].task, nullptr);
    EXPECT_EQ(PemuSlotOf(RaceEntrants[0].task), &GardenRecordCurrent()->slots[0]);
    // The camera's introduction: a frame, 5.5 beats over the start line (t passes 1 on the
    // 342nd step of 1 / 341), a beat, 7.027027 beats along it (436 frames), 25 frames; then the
    // HUD and state 2.
    const int intro = Until(1000, [] { return RaceMasterState() == 2; });
    EXPECT_NEAR(intro, 1 + 342 + 62 + 436 + 25, 3);
    EXPECT_EQ(TaskCountByName("ALR_ZQV_TimeManagerExecutor"), 1);
    EXPECT_EQ(TaskCountByName("ALR_ZQV_RankManagerExecutor"), 1);
    EXPECT_EQ(TaskCountByName("ALR_ZQV_StaminaManagerExecutor"), 1);
    EXPECT_EQ(RaceCameraRecords[0].stage, 5);
    // The course map comes with the HUD: the picture of course map 0 and the whole map, not
    // drawn before state 2; every entrant's mark at (x + 260) x 0.112 + 5, (z + 660) x 0.112 + 8.
    EXPECT_EQ(TaskCountByName("ALR_ZQV_MapManagerExecutor"), 1);
    ASSERT_EQ(RaceMapTexList.count, 2u);
    EXPECT_STREQ(RaceMapTexList.entries[0].name, "map_swim_s");
    EXPECT_STREQ(RaceMapTexList.entries[1].name, "map_all");
    EXPECT_LE(RaceMapDraws, 1);
    const s32 mapDraws = RaceMapDraws;
    Frame();
    EXPECT_EQ(RaceMapDraws, mapDraws + 1);
    for (int i = 0; i < 8; i++) {
        const KZS_VECTOR& p = PemuWorkOf(RaceEntrants[i].task)->common.pos;
        EXPECT_NEAR(RaceMapPositions[i][0], (p.x + 260.0f) * 0.112f + 5.0f, 1e-3f) << i;
        EXPECT_NEAR(RaceMapPositions[i][1], (p.z + 660.0f) * 0.112f + 8.0f, 1e-3f) << i;
    }
    EXPECT_EQ(RaceCameraRecords[0].routine, RaceCameraFollow);
    EXPECT_EQ(RaceCameraRecords[7].routine, RaceCameraFollow);
    // Phase 0 on the first frame after the set-up, then 16 x 62 - 62 / 4 = 977 frames to the
    // start manager and one beat more to the start.
    const int start = Until(1100, [] { return RaceMasterState() == 3; });
    EXPECT_NEAR(intro + 1 + start, 1 + 977 + 62, 1);
    EXPECT_EQ(TaskCountByName("ALR_ZQV_StartManagerExecutor"), 1);
    // A cheer 100 frames into the race: 2000 off the target stamina, which the stamina then
    // drains toward (2000 / 1000 + 18 a frame), the boost on and the camera asked for slot 0; a
    // second press in the 20 frames' cool-down does nothing.
    Task* mine = RaceEntrants[0].task;
    RaceCreatureWork* rw = RaceCreatureWorkOf(mine);
    for (int i = 0; i < 100 || PemuWorkOf(mine)->frameCount % 12 != 5; i++)
        Frame();
    const s32 before = rw->stamina;
    pads.Key("X", true);
    Frame();
    pads.Key("X", false);
    EXPECT_EQ(rw->staminaTarget, before - 2000);
    EXPECT_EQ(rw->stamina, before - 20);
    EXPECT_NE(PemuWorkOf(mine)->flags & 0x100u, 0u);
    EXPECT_EQ(RaceCameraRequest, 0);
    Frame();
    pads.Key("X", true);
    Frame();
    pads.Key("X", false);
    EXPECT_EQ(rw->staminaTarget, before - 2000);
    ASSERT_GE(Until(200, [rw] { return rw->stamina == rw->staminaTarget; }), 0);
    Frame();
    EXPECT_EQ(PemuWorkOf(mine)->flags & 0x100u, 0u);
    const int race = Until(3000, [] { return RaceMasterState() == 4; });
    ASSERT_GE(race, 0);
    GameRandomHook = nullptr;
    // The player's creature (run 4000, three times that in the race) leads the beginner field
    // (run skills below 30) from the start to the goal line, 5 to 150 units down the strip.
    EXPECT_GT(race, 250);
    EXPECT_LT(race, 600);
    EXPECT_EQ(TaskCountByName("ALR_ZQV_GoalManagerExecutor"), 1);
    const s32 mapDrawsAtGoal = RaceMapDraws;
    // The follow cameras: the player's creature is past the second cell's trigger (progress 15)
    // and sees the goal from its fixed point; a creature short of it is chased from 8 up and 25
    // behind its look-at point, 3 above it.
    EXPECT_EQ(RaceCameraRecords[0].cell, 1);
    EXPECT_FLOAT_EQ(RaceCameraRecords[0].view.pos.x, 320.0f);
    EXPECT_FLOAT_EQ(RaceCameraRecords[0].view.target.z, -370.0f);
    for (int i = 1; i < 8; i++) {
        const PemuWork* w = PemuWorkOf(RaceEntrants[i].task);
        if (w->stripProgress >= 15.0f) continue;
        EXPECT_EQ(RaceCameraRecords[i].cell, 0) << i;
        EXPECT_NEAR(RaceCameraRecords[i].view.pos.y, w->common.pos.y + 11.0f, 0.5f) << i;
        EXPECT_NEAR(RaceCameraRecords[i].view.pos.z, RaceCameraRecords[i].view.target.z + 25.0f, 0.01f) << i;
    }
    for (int i = 1; i < 8; i++) {
        ASSERT_NE(RaceEntrants[i].task, nullptr) << i;
        EXPECT_EQ(RaceEntrants[i].finished, 0) << i;
        EXPECT_LT(PemuWorkOf(RaceEntrants[i].task)->stripProgress, PemuWorkOf(RaceEntrants[0].task)->stripProgress)
            << i;
        EXPECT_GE(RaceEntrants[i].rank, 2) << i;
    }
    EXPECT_EQ(PemuWorkOf(RaceEntrants[0].task)->queue.routines[PemuWorkOf(RaceEntrants[0].task)->queue.index],
              RaceGoalWalk);
    const RaceCreatureWork* player = RaceCreatureWorkOf(RaceEntrants[0].task);
    // Stamina starts at 10000 + 5 x stamina x 3 and falls 20 every 12 running frames, and the
    // cheer spent 2000; the stamina display keeps the target on it.
    const s32 full = 10000 + 15 * r.slots[0].statPoints[4];
    EXPECT_LT(player->stamina, full - 2000);
    EXPECT_GT(player->stamina, full - 2000 - 20 * ((race + 320) / 12 + 1));
    EXPECT_EQ(player->staminaTarget, player->stamina);
    EXPECT_EQ(RaceEntrants[0].finished, 1);
    EXPECT_EQ(RaceEntrants[0].rank, 1);
    EXPECT_EQ(RaceResults.places[0], RaceEntrants[0].task);
    EXPECT_EQ(RaceClockRunning, 0);
    const s32 t = RaceTimeValue(RaceWinnerTime);
    EXPECT_GT(t, 0);
    EXPECT_EQ(RaceTimeValue(RacePlayerTime), t);
    const RaceTime frozen = RaceClock;
    Frame();
    EXPECT_EQ(RaceTimeValue(RaceClock), RaceTimeValue(frozen));
    EXPECT_EQ(RaceMapDraws, mapDrawsAtGoal); // no map after the goal
    // Placed, the creatures stand: no path, free movement, their motion stepping.
    ASSERT_GE(Until(1400, [] { return RaceMasterState() >= 8; }), 0);
    for (Task* placed : RaceResults.places) {
        if (!placed) continue;
        EXPECT_EQ(PemuWorkOf(placed)->flags & (0x40u | 0x80u | PEMU_FLAG_MOTION), 0x80u | PEMU_FLAG_MOTION);
    }
    ASSERT_GE(Until(1400, [] { return RaceMasterState() >= 9; }), 0);
    // The results: the winner stands on the first place facing +x, the congratulation sign
    // shows, the results camera pulls back looking at (-175, -12.5, -570).
    EXPECT_NEAR(mine->data1->pos.x, -181.2f, 0.01f);
    EXPECT_NEAR(mine->data1->pos.z, -570.0f, 0.01f);
    EXPECT_EQ(mine->data1->ang[1], 0x4000);
    EXPECT_EQ(TaskCountByName("ALR_ZQV_CongraManagerExecutor"), 1);
    EXPECT_EQ(TaskCountByName("ToyPresenterExecutor"), 0); // no prize on level 0
    EXPECT_EQ(RaceCameraRecords[0].routine, RaceCameraResults);
    EXPECT_FLOAT_EQ(RaceCameraRecords[0].view.target.x, -175.0f);
    const u8* block = GardenRecordCurrent()->raceBlock;
    EXPECT_EQ(static_cast<s8>(block[19]), 0);           // level 0 won on course 0
    EXPECT_EQ(static_cast<s8>(block[20]), -1);          // course 1 untouched
    EXPECT_EQ(reinterpret_cast<const u8*>(&GardenRecordCurrent()->slots[0])[215], 0); // no medal on level 0
    EXPECT_EQ(block[32], 1);                            // course 0 record valid
    EXPECT_EQ(block[33] * 3600 + block[34] * 60 + block[35], t);
    EXPECT_EQ(block[36], 2);                            // the winner's kind
    EXPECT_EQ(std::memcmp(block + 32 + 4 + 28, r.slots[0].name, 8), 0);
    // The results last 1000 frames and cannot be skipped before their last 300.
    pads.Key("X", true); // any button, held
    for (int i = 0; i < 5; i++)
        Frame();
    pads.Key("X", false);
    EXPECT_EQ(RaceMasterState(), 9);
    ASSERT_GE(Until(1100, [] { return GardenAreaRequested == 5; }), 0);
    EXPECT_EQ(GardenAreaPrevious, 4);
}
} // namespace

namespace {
// The creature selection menu on the stage frame: its windows open, the creature under the
// cursor is shown in the select window and the parameter window, a confirm chooses it, and the
// windows close before the state word reports the choice.
TEST_F(GardenEntry, TheSelectionMenuChoosesTheCreatureUnderTheCursor) {
    Enter(1, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8; }), 0);
    const s32 before = TaskCountByName("PEMU");
    PemuSelectMenuOpen(PEMU_SELECT_ONE_RACE);
    EXPECT_EQ(PemuSelectState, 0);
    EXPECT_EQ(TaskCountByName("PemuSelectMenuManager"), 1);
    EXPECT_EQ(TaskCountByName("PemuSelectWindowExec"), 1);
    EXPECT_EQ(TaskCountByName("PemuParamWindowExec"), 1);
    ASSERT_GE(Until(60, [] { return PemuSelect && PemuSelect->ready; }), 0);
    EXPECT_EQ(PemuSelectState, PEMU_SELECT_OPEN);
    EXPECT_EQ(TaskCountByName("PEMU"), before + 2); // the cell and the parameter window

    // The parameter window at (464, 250) shows the child under the cursor: its two kind icons
    // (child, no side), and per stat row its icon, the level label and the level's two digits.
    PemuSlot* shown = &GardenRecordCurrent()->slots[0];
    ASSERT_EQ(shown->kind, 2);
    const u8 levels[5] = {7, 12, 0, 99, 30};
    std::memcpy(shown->statLevel, levels, 5);
    ASSERT_GE(Until(40, [] { return TaskFindByName("PemuParamWindowExec") != nullptr; }), 0);
    Task* window = TaskFindByName("PemuParamWindowExec");
    std::vector<ScreenQuad> quads;
    {
        raster::DrawHarness harness;
        window->disp(window);
        quads = ScreenQuads(harness.gpu.draws);
    }
    auto at = [&](f32 x0, f32 y0, f32 w, f32 h) -> const ScreenQuad* {
        auto near = [](f32 a, f32 b) { return std::fabs(a - b) < 0.01f; };
        for (const ScreenQuad& q : quads)
            if (near(q.x0, x0) && near(q.y0, y0) && near(q.x1, x0 + w) && near(q.y1, y0 + h)) return &q;
        return nullptr;
    };
    // Texture columns in 256ths of the width: kind icons from 176 by 8, stat icons from 176 by 12,
    // digits from 0 by 7.
    auto column = [](const ScreenQuad* q) { return static_cast<int>(std::lround(q->u0 * 256.0f)); };
    const ScreenQuad* age = at(368.0f, 161.0f, 16.0f, 16.0f);
    const ScreenQuad* side = at(368.0f, 178.0f, 16.0f, 16.0f);
    ASSERT_TRUE(age && side);
    EXPECT_EQ(column(age), 176 + 8 * 1);
    EXPECT_EQ(column(side), 176 + 8 * 3);
    for (int i = 0; i < 5; ++i) {
        const f32 row = 200.0f + 33.0f * static_cast<f32>(i);
        const ScreenQuad* icon = at(368.0f, row, 24.0f, 24.0f);
        ASSERT_NE(icon, nullptr) << i;
        EXPECT_EQ(column(icon), 176 + 12 * i);
        EXPECT_NE(at(368.0f, row + 16.0f, 20.0f, 12.0f), nullptr) << i; // the level label
        const ScreenQuad* tens = at(392.0f, row + 16.0f, 14.0f, 20.0f);
        const ScreenQuad* ones = at(404.0f, row + 16.0f, 14.0f, 20.0f);
        ASSERT_TRUE(tens && ones) << i;
        EXPECT_EQ(column(tens), 7 * (levels[i] / 10)) << i;
        EXPECT_EQ(column(ones), 7 * (levels[i] % 10)) << i;
    }
    Tap("X");
    EXPECT_EQ(PemuSelectState, PEMU_SELECT_CLOSING);
    EXPECT_EQ(PemuSelectResult[0], &GardenRecordCurrent()->slots[0]);
    const int closed = Until(200, [] { return PemuSelectState == PEMU_SELECT_CHOSEN; });
    EXPECT_GE(closed, 80);
    EXPECT_EQ(PemuSelect, nullptr);
    EXPECT_EQ(TaskCountByName("PEMU"), before);
    EXPECT_EQ(TaskCountByName("PemuSelectWindowExec"), 0);
}
} // namespace

namespace {
// The race progress of a new garden: the beginner and multi-player races open, nothing entered
// or won.
void RaceProgressFresh(GardenRecord& r) {
    std::memset(r.raceBlock, 0, 6);
    r.raceBlock[0] = 1;
    r.raceBlock[5] = 1;
    std::memset(r.raceBlock + 6, 0xFF, 26);
}

s32 EntranceState() {
    return EntranceMenu && EntranceMenu->manager ? EntranceMenu->manager->data1->action : -1;
}

// From the stadium into the race entrance: the camera's flight (skipped by the decide button
// after 61 frames), the race-type list (the beginner race and the exit bar), the creature select
// (backed out of once), the beginner course list (backed out of once), the elevator ride skipped
// from its 32nd frame, and the race area asked for with the chosen type, course, level and
// creature.
TEST_F(GardenEntry, TheRaceEntranceLeadsFromTheTypeToTheCreatureAndTheCourse) {
    adjust = [](GardenRecord& r) {
        RaceProgressFresh(r);
        r.raceBlock[32 + 56 * 3] = 1; // course 3 has a record
    };
    Enter(0, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_STADIUM);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 9 && CaveMenu; }), 0);
    Tap("RETURN");
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 5; }), 0);
    PemuSlot* const child = &GardenRecordCurrent()->slots[0];
    // The flight: up from (0, 8, 124), then in; no menu until it has settled or is skipped.
    EXPECT_GE(Until(40, [] { return EntranceFlightState.y > 10.0f; }), 0);
    EXPECT_FLOAT_EQ(CameraWork.pos.z, 124.0f);
    EXPECT_EQ(EntranceMenu, nullptr);
    for (int i = 0; i < 30 && EntranceFlightState.frames <= 61; ++i)
        Frame();
    Tap("X");
    ASSERT_NE(EntranceMenu, nullptr);
    EXPECT_FLOAT_EQ(CameraWork.pos.y, 11.5f);
    EXPECT_FLOAT_EQ(CameraWork.pos.z, -33.0f);
    EXPECT_EQ(EntranceMenu->exitRow, 1); // only the beginner race is open
    EXPECT_EQ(TaskCountByName("AL_EntranceMenuManagerExecutor"), 1);
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);

    // Back jumps to the exit bar; down wraps to the beginner race.
    Tap("Z");
    EXPECT_EQ(EntranceMenu->row, 1);
    Tap("DOWN");
    EXPECT_EQ(EntranceMenu->row, 0);
    Tap("X");
    EXPECT_EQ(EntranceMenu->choice, ENT_CHOICE_DECIDED);
    ASSERT_GE(Until(200, [] { return PemuSelect && PemuSelect->ready; }), 0);
    EXPECT_EQ(RaceType, 0);
    EXPECT_EQ(EntranceMenu->stage, 1);
    // Cancel in the creature select: back to the race-type list.
    Tap("Z");
    ASSERT_GE(Until(300, [] { return EntranceState() == 3; }), 0);
    EXPECT_EQ(EntranceMenu->stage, 0);
    Tap("X");
    ASSERT_GE(Until(200, [] { return PemuSelect && PemuSelect->ready; }), 0);
    Tap("X");
    EXPECT_EQ(PemuSelectResult[0], child);
    ASSERT_GE(Until(300, [] { return EntranceState() == 18; }), 0);
    EXPECT_EQ(EntranceMenu->stage, 2);
    EXPECT_EQ(EntranceMenu->itemCount, 4);
    EXPECT_EQ(EntranceMenu->levelCount, 3);
    // The ticker keeps the list's prompt (33) before the first course's description (35) once
    // the plates stand; a plate the cursor comes onto shows its own description alone.
    const auto ticker = [] {
        const TickerBarWork* w = TickerBarWorkGet();
        return w ? std::vector<int>{w->count, w->entries[0].first, w->entries[1].first} : std::vector<int>{};
    };
    EXPECT_EQ(ticker(), (std::vector<int>{2, 33, 35}));
    // No level won: right stays on level 0.
    Tap("RIGHT");
    EXPECT_EQ(RaceLevel, 0);
    // The information window shows the chosen creature, and the record holder of a course that
    // has a record.
    ASSERT_GE(Until(60, [] { return EntranceMenu->preview != nullptr; }), 0);
    EXPECT_EQ(EntranceMenu->record, nullptr);
    EXPECT_EQ(ticker()[1], 33);
    Tap("UP");
    EXPECT_EQ(RaceCourseIndex, 3); // the rows wrap
    EXPECT_NE(EntranceMenu->record, nullptr);
    EXPECT_EQ(ticker()[0], 1);
    EXPECT_EQ(ticker()[1], 35 + 3);
    Tap("DOWN");
    EXPECT_EQ(RaceCourseIndex, 0);
    EXPECT_EQ(EntranceMenu->record, nullptr);
    // Back from the course select: the creature select again.
    Tap("Z");
    ASSERT_GE(Until(300, [] { return PemuSelect && PemuSelect->ready; }), 0);
    Tap("X");
    ASSERT_GE(Until(300, [] { return EntranceState() == 18; }), 0);
    Tap("X");
    ASSERT_GE(Until(200, [] { return EntranceState() == 22; }), 0);
    EXPECT_EQ(RaceStarting, 1);
    EXPECT_EQ(GardenRecordCurrent()->raceBlock[0], 3);  // seen
    EXPECT_EQ(GardenRecordCurrent()->raceBlock[6], 0);  // level 0 of course 0 entered
    EXPECT_EQ(static_cast<s8>(GardenRecordCurrent()->raceBlock[19]), -1);
    // The player's creature and the opponents the race set up stand on the elevator.
    ASSERT_NE(EntrantTasks[0], nullptr);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(EntrantTasks[k] != nullptr, PemuSelectResult[k] != nullptr) << k;
    ASSERT_NE(EntranceElevator, nullptr);
    EXPECT_EQ(reinterpret_cast<EntranceElevatorWork*>(EntranceElevator->work56)->state, 1);
    // The ride can be skipped from its 32nd frame on.
    for (int i = 0; i < 28; ++i)
        Frame();
    Tap("X");
    EXPECT_EQ(GardenAreaRequested, 5);
    for (int i = 0; i < 4; ++i)
        Frame();
    Tap("X");
    EXPECT_EQ(GardenAreaRequested, 4);
    EXPECT_EQ(RaceType, 0);
    EXPECT_EQ(RaceCourseIndex, 0);
    EXPECT_EQ(RaceLevel, 0);
    EXPECT_EQ(PemuSelectResult[0], child);
}
} // namespace

namespace {
// The challenge race's level grid: each level's button shows the rival picture of the entrant
// set its course record races (levels 4 and 5, and 6 and 7, race each other's sets). Eight
// levels won: the pictures of levels 0-7 are shown, level 8 is the next one, never entered.
// A one-player visit after a multi-player race in the same session: the race-type list reads
// player 1's controller alone, though the race type still names the multi-player race until a
// type is chosen in this menu.
TEST_F(GardenEntry, TheRaceTypeListOfAOnePlayerVisitIgnoresTheSecondController) {
    adjust = [](GardenRecord& r) { RaceProgressFresh(r); };
    RaceType = 5; // left by the earlier race
    Enter(0, true);
    ASSERT_NO_FATAL_FAILURE(OpenRaceEntrance());
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    const struct {
        s32 pad;
        u32 moves, buttons;
        s32 row, choice;
    } cases[] = {{1, 0x20, 0, 0, ENT_CHOICE_NONE}, {1, 0, 0x4, 0, ENT_CHOICE_NONE}, {0, 0x20, 0, 1, ENT_CHOICE_NONE}};
    for (const auto& c : cases) {
        EntranceMenu->row = 0;
        EntranceMenu->choice = ENT_CHOICE_NONE;
        EntranceMenu->manager->data1->action = 3;
        std::memset(PadPress, 0, sizeof PadPress);
        for (KZS_PAD& pad : PlayerPad) pad.press = 0;
        PadPress[c.pad] = c.moves;
        PlayerPad[c.pad].press = c.buttons;
        EntranceMenuExec(EntranceMenu->manager);
        EXPECT_EQ(EntranceMenu->row, c.row) << c.pad << " " << c.moves;
        EXPECT_EQ(EntranceMenu->choice, c.choice) << c.pad << " " << c.buttons;
    }
    std::memset(PadPress, 0, sizeof PadPress);
    for (KZS_PAD& pad : PlayerPad) pad.press = 0;
    RaceType = 0;
}

TEST_F(GardenEntry, TheChallengeGridShowsEachLevelsOwnEntrantSetsPicture) {
    adjust = [](GardenRecord& r) {
        RaceProgressFresh(r);
        r.raceBlock[2] = 2;       // the challenge race is open and has been seen
        r.raceBlock[19 + 10] = 7; // levels 0-7 won
        r.raceBlock[6 + 10] = 7;  // level 7 the highest entered
    };
    Enter(0, true);
    ASSERT_NO_FATAL_FAILURE(OpenRaceEntrance());
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    Tap("DOWN");
    ASSERT_EQ(EntranceMenu->row, 1); // the beginner race, then the challenge
    Tap("X");
    ASSERT_GE(Until(200, [] { return PemuSelect && PemuSelect->ready; }), 0);
    EXPECT_EQ(RaceType, 2);
    Tap("X");
    ASSERT_GE(Until(300, [] { return EntranceState() == 19; }), 0);
    ASSERT_EQ(RaceCourseIndex, 10);
    for (int i = 0; i < 100; ++i) // the buttons come in and slide into place
        Frame();
    std::vector<ScreenQuad> pictures;
    {
        raster::DrawHarness harness;
        Frame();
        // The 68 x 52 pictures; the black silhouettes of the levels not yet open are left out.
        for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws))
            if (std::fabs((q.x1 - q.x0) - 68.0f) < 0.5f && std::fabs((q.y1 - q.y0) - 52.0f) < 0.5f &&
                (q.colour & 0xFFFFFFu) != 0)
                pictures.push_back(q);
    }
    ASSERT_EQ(pictures.size(), 8u);
    std::sort(pictures.begin(), pictures.end(),
              [](const ScreenQuad& a, const ScreenQuad& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    // Levels 0-3 show pictures 0-3 (the sheet's first row); the second row of levels shows
    // pictures 5, 4, 7, 6 (the sheet's second row, columns 1, 0, 3, 2).
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(pictures[level].v0, pictures[0].v0) << level;
    const int column[4] = {1, 0, 3, 2};
    for (int level = 4; level < 8; ++level) {
        EXPECT_NE(pictures[level].v0, pictures[0].v0) << level;
        EXPECT_EQ(pictures[level].v0, pictures[4].v0) << level;
        EXPECT_EQ(pictures[level].u0, pictures[column[level - 4]].u0) << level;
    }
}
} // namespace

namespace {
// The challenge grid's information panel shows the description of the level under the cursor
// in the garden's glyphs: the panel holds the garden font open while it lives (nothing else in
// the entrance does), so its glyphs are drawn, and the font is given back when it goes.
TEST_F(GardenEntry, TheChallengePanelDrawsTheLevelsDescription) {
    adjust = [](GardenRecord& r) {
        RaceProgressFresh(r);
        r.raceBlock[2] = 2; // the challenge race is open and has been seen
    };
    // Every entrance message is "Hi": level 0's description (message 75) too.
    const std::vector<std::optional<std::string>> his(90, std::string("Hi"));
    for (const char* folder : {"Message/", "MessageK/"})
        res.Put(std::string(folder) + "msgPemuEntrance_e.prs", MessageTablePrs(his));
    Enter(0, true);
    ASSERT_NO_FATAL_FAILURE(OpenRaceEntrance());
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    const s32 fontUsers = AlMsgFontUsers;
    Tap("DOWN");
    Tap("X");
    ASSERT_GE(Until(200, [] { return PemuSelect && PemuSelect->ready; }), 0);
    ASSERT_EQ(RaceType, 2);
    Tap("X");
    ASSERT_GE(Until(300, [] { return EntranceState() == 19; }), 0);
    EXPECT_EQ(AlMsgFontUsers, fontUsers + 1);
    for (int i = 0; i < 100; ++i) // the panel comes in and slides into place
        Frame();
    int glyphs = 0;
    {
        raster::DrawHarness harness;
        Frame();
        // The panel stands at (200, 380); its text starts 170 left of it and 30 above.
        for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws))
            if (std::fabs(q.y0 - 350.0f) < 0.5f && std::fabs((q.y1 - q.y0) - 24.0f) < 0.5f && q.x0 >= 29.5f &&
                q.x0 < 80.0f)
                ++glyphs;
    }
    EXPECT_EQ(glyphs, 2);
    Tap("Z"); // back: the grid and its panel leave
    ASSERT_GE(Until(300, [] { return PemuSelect && PemuSelect->ready; }), 0);
    ASSERT_GE(Until(100, [fontUsers] { return TaskCountByName("AL_EntranceMenuManagerExecutor") == 1 &&
                                     AlMsgFontUsers == fontUsers; }),
              0);
}
} // namespace

namespace {
// The port's direct start into a garden area: the garden opens in the karate hall instead of the
// lobby, with the hall's master and main flow, and takes the area once.
TEST_F(GardenEntry, ADirectStartOpensTheGardenInTheAreaAsked) {
    GardenDirectArea = GARDEN_AREA_KARATE;
    Enter(0, true);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea != -1; }), 0);
    EXPECT_EQ(GardenArea, GARDEN_AREA_KARATE);
    EXPECT_EQ(GardenAreaPrevious, -1);
    EXPECT_STREQ(GardenModuleRunning->name, "PemuStgKarate");
    EXPECT_EQ(GardenDirectArea, 0);
    ASSERT_GE(Until(60, [] { return KarateMainTask != nullptr; }), 0);
}
} // namespace

namespace {
// Karate through the program's path: the lobby, the stadium's karate arrow into area 10, one
// player, the grown creature (power, health and speed high, class 0), class 0, decide pressed
// every 10 frames; the first bout ends by knock-down or time and is written into the creature.
TEST_F(GardenEntry, KarateBoutFromTheStadiumIsRecordedInTheCreature) {
    adjust = [](GardenRecord& r) {
        PemuSlot& s = r.slots[0];
        s.kind = 5;
        s.growth = 1.0f;
        const u16 skills[7] = {400, 300, 1000, 3000, 3000, 600, 500};
        for (int i = 0; i < 7; ++i)
            s.statPoints[i] = skills[i];
        std::memcpy(s.name, "KOTA", 5);
    };
    Enter(0, true);
    for (const char* file : {"MsgPemuKarateName_j.bin", "MsgPemuKarateName_e.bin"})
        res.Put(file, MessageTableBytes({"ABEL", "BORU", "CHIKO", "DAMU"}));
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_STADIUM);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 9 && CaveMenu; }), 0);
    Tap("DOWN");
    Tap("RETURN");
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 10 && KarateWorkPtr; }), 0);
    KarateShown = {};
    GameRandomSeed(94);
    const PemuSlot* slot = &GardenRecordCurrent()->slots[0];
    const auto bouts = [slot] { return KarateSlotRead(slot).bouts; };
    int frames = 0;
    bool fought = false;
    while (frames < 8000 && bouts() == 0) {
        const bool fighting = KarateMainTask && KarateMainTask->data1->action >= KARATE_FLOW_SETUP;
        fought = fought || fighting;
        if (!fighting && frames % 10 == 0) {
            Tap("X");
            frames += 2;
        } else {
            Frame();
            ++frames;
        }
    }
    ASSERT_TRUE(fought);
    ASSERT_LT(frames, 8000) << "flow state " << (KarateMainTask ? int(KarateMainTask->data1->action) : -1);
    const KarateSlotFields f = KarateSlotRead(slot);
    EXPECT_EQ(f.bouts, 1);
    EXPECT_EQ(f.wins + f.losses + f.draws, 1);
    EXPECT_TRUE(KarateShown.endCaption == 29 || KarateShown.endCaption == 31);
    EXPECT_EQ(KarateShown.banners[0] + KarateShown.banners[1] + KarateShown.banners[2], f.draws ? 1 : 2);
    int signals = 0;
    for (int m = 3; m <= 6; ++m)
        signals += KarateShown.judgeSignal[m];
    EXPECT_GE(signals + (f.draws ? 1 : 0), 1);
    EXPECT_EQ(KarateShown.drumRolls, 4);
    EXPECT_EQ(KarateShown.namePlates, 2);
    if (KarateShown.endCaption == 29) { // a knock-down or ring-out: the loser is down
        const s32 loser = f.wins ? 1 : 0;
        ASSERT_NE(KarateWorkPtr->fighter[loser], nullptr);
        EXPECT_TRUE(KarateWorkPtr->fighter[loser]->data1->status & KARATE_ST_DOWN);
    }
    if (f.wins) {
        EXPECT_EQ(f.classWins, 1);
        EXPECT_EQ(f.progress, 1);
        EXPECT_EQ(KarateWorkPtr->opponent, 1);
    }
}
} // namespace

namespace {
// The two-player-only entry (area 11): no mode menu, straight into the two-player creature choice
// (with its plate); cancelling that choice ends the play.
TEST_F(GardenEntry, KarateTwoPlayerEntryOpensThePairChoiceAndCancelEndsThePlay) {
    Enter(2, true);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 11 && KarateMainTask; }), 0);
    bool modeMenu = false;
    ASSERT_GE(Until(200, [&modeMenu] {
                  modeMenu = modeMenu || (KarateMainTask && KarateMainTask->data1->action == KARATE_FLOW_MODE);
                  return PemuSelect && PemuSelect->ready;
              }),
              0);
    EXPECT_FALSE(modeMenu);
    EXPECT_TRUE(KarateMainTask->data1->status & KARATE_TWO_ONLY);
    EXPECT_EQ(KarateMainTask->data1->action, KARATE_FLOW_PICK2);
    EXPECT_EQ(PemuSelect->type, PEMU_SELECT_PAIR);
    EXPECT_EQ(KarateWorkPtr->twoPlayer, 1);
    Tap("Z"); // to the button's place
    Tap("Z"); // cancel
    ASSERT_GE(Until(300, [] { return StageEndCode == 1 || GameModeState == GM_TO_TITLE; }), 0);
}
} // namespace

namespace {
// The two entries for two players only (karate, entry 2; the multi-player race, entry 1) end the
// visit through the leave modes: what the visit changed in the garden is in the file afterwards.
class TwoPlayerEntryEnd : public GardenEntry {
  protected:
    void LeftWithTheGardenSaved(u8 kind) {
        Enter(kind, true);
        if (kind == 2) {
            ASSERT_GE(Until(400, [] { return PemuSelect && PemuSelect->ready; }), 0);
        } else {
            ASSERT_GE(Until(400, [] { return EntranceMenu && EntranceState() == 3; }), 0);
        }
        GardenRecordCurrent()->slots[0].statPoints[7] = 1234; // as a bout would change it
        modes.clear();
        Tap("Z");
        Tap("Z"); // cancel, or the exit bar
        ASSERT_GE(Until(400, [this] {
                      NoteMode();
                      return GameModeState == GM_TO_TITLE;
                  }),
                  0);
        EXPECT_NE(std::find(modes.begin(), modes.end(), 12), modes.end());
        const std::string file = FileText(res.Folder() / GardenSaveFixturePath);
        ASSERT_EQ(file.size(), 65536u);
        GardenRecord back;
        std::memcpy(&back, file.data() + 12352, sizeof back);
        EXPECT_EQ(back.slots[0].statPoints[7], 1234);
    }
};

TEST_F(TwoPlayerEntryEnd, KarateTwoPlayerEntrySavesTheGarden) {
    LeftWithTheGardenSaved(2);
}

TEST_F(TwoPlayerEntryEnd, MultiPlayerRaceEntrySavesTheGarden) {
    LeftWithTheGardenSaved(1);
}
} // namespace

namespace {
s32 MachineState() {
    return OdekakeMachine ? OdekakeMachine->data1->action : -1;
}

// The neutral garden's transporter machine: with nothing to deliver it waits at once; the button
// pressed with empty hands fades to white and opens the transporter; a creature carried to it is
// taken in (the lid opens, 90 frames, the lid closes, 30 frames, the fade) and, when it was not
// released, handed out again on the way back, once.
TEST_F(GardenEntry, TheTransporterMachineTakesACreatureInAndHandsItBack) {
    // Player 1's motions, the put-in throw among them (10 frames each).
    res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
    Enter(0, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_NEUT);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && OdekakeMachine; }), 0);
    EXPECT_EQ(TaskCountByName("ALO_OdekakeMachine"), 1);
    EXPECT_GE(Until(3, [] { return MachineState() == ODEKAKE_WAIT; }), 0);
    EXPECT_EQ(OdekakePlayerInMachine, 0);
    ASSERT_NE(OdekakeMachineData, nullptr);
    EXPECT_FLOAT_EQ(OdekakeMachineData->depth, 0.0f); // risen from -0.49 by 0.08 a frame
    // Empty hands on the button: the menu wait, 30 frames, the fade, the transporter area.
    TaskData1* p = PlayerData1Tbl[0];
    const KZS_VECTOR button = {72.0f + 6.364f, 10.0f, 28.0f + 6.364f}; // 9 in front of the machine
    p->pos = button;
    ASSERT_GE(Until(5, [] { return MachineState() == ODEKAKE_MENU_WAIT; }), 0);
    EXPECT_EQ(OdekakeFreeCamera, 0);
    EXPECT_EQ(OdekakeCarriedCategory, -1);
    EXPECT_EQ(Until(40, [] { return MachineState() == ODEKAKE_FADE; }), 30);
    ASSERT_GE(Until(120, [] { return GardenAreaRequested == GARDEN_AREA_ODEKAKE; }), 0);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 12 && OdekakeStepGet() == 3; }), 0);
    EXPECT_EQ(OdekakeBarAvailable[0], 0);
    Tap("Z");
    Tap("Z");
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && MachineState() == ODEKAKE_WAIT; }), 0);
    EXPECT_EQ(OdekakePlacePlayer, 0);
    // Put on the pad (then it may settle a little on the ground).
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 72.0f, 2.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 28.0f, 2.0f);

    // A creature in the hands.
    Task* creature = TaskFindByName("PEMU");
    ASSERT_NE(creature, nullptr);
    PemuSlot* slot = PemuSlotOf(creature);
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    PlayerWorkTbl[0]->held = creature;
    PlayerData1Tbl[0]->status |= PLST_HOLDING;
    ASSERT_GE(Until(3, [] { return MachineState() == ODEKAKE_LID_OPENING; }), 0);
    ASSERT_NE(LinkManager, nullptr);
    EXPECT_EQ(LinkTransferSlot(), slot);
    EXPECT_EQ(Until(60, [] { return MachineState() == ODEKAKE_PUT_IN; }), 42); // 0.024 a frame
    // The put-in: player 1's held throw (action 44, motion 73) sends the creature out of its hands
    // into the machine, where it stays until the area changes.
    EXPECT_EQ(PlayerData1Tbl[0]->action, 44);
    EXPECT_EQ(PlayerWorkTbl[0]->motion.request, 73);
    const int thrown = Until(60, [] { return PlayerWorkTbl[0]->held == nullptr; });
    ASSERT_GE(thrown, 0);
    EXPECT_EQ(PlayerData1Tbl[0]->status & PLST_HOLDING, 0); // the hands are empty again
    EXPECT_EQ(TaskCountByName("PEMU"), 1);
    EXPECT_EQ(Until(100, [] { return MachineState() == ODEKAKE_LID_CLOSING; }), 90 - thrown);
    ASSERT_GE(Until(60, [] { return MachineState() == ODEKAKE_MENU_WAIT; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && GardenArea == 12 && OdekakeStepGet() == 3; }), 0);
    EXPECT_EQ(OdekakeBarAvailable[0], 1);
    // Left without a goodbye: the machine opens and hands the creature out, and it is not also
    // placed as a resident.
    Tap("Z");
    Tap("Z");
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && MachineState() >= 0; }), 0);
    EXPECT_EQ(MachineState(), ODEKAKE_DELIVER);
    EXPECT_EQ(TaskCountByName("PEMU"), 0);
    ASSERT_GE(Until(120, [] { return TaskCountByName("PEMU") == 1; }), 0);
    EXPECT_EQ(PemuSlotOf(TaskFindByName("PEMU")), slot);
    EXPECT_EQ(LinkTransferSlot(), nullptr);
    // It walks out: set down by its launch, it walks to a point 12 on along its heading.
    Task* out = TaskFindByName("PEMU");
    MoveWork* walk = MoveWorkOf(out);
    ASSERT_NE(walk, nullptr);
    const KZS_VECTOR launchedGoal = walk->goal;
    ASSERT_GE(Until(150, [walk, launchedGoal] {
                  return walk->goal.x != launchedGoal.x || walk->goal.z != launchedGoal.z;
              }),
              0);
    const KZS_VECTOR landed = out->data1->pos;
    const s32 heading = out->data1->ang[1];
    EXPECT_NEAR(walk->goal.x, landed.x + 12.0f * kzSin(heading), 0.3f);
    EXPECT_NEAR(walk->goal.z, landed.z + 12.0f * kzCos(heading), 0.3f);
    EXPECT_GE(Until(600,
                    [out, walk] {
                        const f32 dx = out->data1->pos.x - walk->goal.x, dz = out->data1->pos.z - walk->goal.z;
                        return dx * dx + dz * dz < 16.0f;
                    }),
              0);
    ASSERT_GE(Until(300, [] { return MachineState() == ODEKAKE_WAIT; }), 0);
    EXPECT_EQ(TaskCountByName("PEMU"), 1);
    EXPECT_EQ(OdekakeFreeCamera, 1);
}
} // namespace

namespace {
// All beginner courses won at level 2 open the jewel and challenge races (the dark and hero races
// stay closed while those gardens are); with five challenge levels won the grid's cursor reaches
// row 0 and the first two columns of row 1, down from row 1 returns to row 0; back leads to the
// creature select; a negative ticker message empties the band.
TEST_F(GardenEntry, TheChallengeGridOpensTheLevelsWonAndTheNext) {
    adjust = [](GardenRecord& r) {
        RaceProgressFresh(r);
        std::memset(r.raceBlock + 19, 2, 4);
        r.raceBlock[19 + 10] = 4;
    };
    Enter(0, true);
    ASSERT_NO_FATAL_FAILURE(OpenRaceEntrance());
    const u8* b = GardenRecordCurrent()->raceBlock;
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(EntranceMenu->exitRow, 3);
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    Tap("DOWN");
    Tap("DOWN");
    Tap("X");
    ASSERT_GE(Until(200, [] { return PemuSelect && PemuSelect->ready; }), 0);
    EXPECT_EQ(RaceType, 2);
    Tap("X");
    ASSERT_GE(Until(300, [] { return EntranceState() == 19; }), 0);
    EXPECT_EQ(EntranceMenu->rowLimit, 2);
    EXPECT_EQ(RaceCourseIndex, 10);
    const struct {
        const char* key;
        s32 row, column;
    } moves[] = {{"RIGHT", 0, 1}, {"RIGHT", 0, 2}, {"RIGHT", 0, 3}, {"RIGHT", 0, 3}, {"DOWN", 0, 3},
                 {"LEFT", 0, 2},  {"LEFT", 0, 1},  {"DOWN", 1, 1},  {"RIGHT", 1, 1}, {"UP", 0, 1},
                 {"DOWN", 1, 1},  {"LEFT", 1, 0},  {"DOWN", 0, 0}};
    for (const auto& m : moves) {
        Tap(m.key);
        EXPECT_EQ(EntranceMenu->row, m.row) << m.key;
        EXPECT_EQ(EntranceMenu->column, m.column) << m.key;
        EXPECT_EQ(RaceLevel, m.row * 4 + m.column) << m.key;
    }
    TickerBarSet(-1);
    ASSERT_NE(TickerBarWorkGet(), nullptr);
    EXPECT_GE(Until(20, [] { return TickerBarWorkGet()->state == 2; }), 0);
    EXPECT_EQ(TickerBarWorkGet()->cursor, -1);
    Tap("Z");
    ASSERT_GE(Until(300, [] { return PemuSelect && PemuSelect->ready; }), 0);
    EXPECT_EQ(EntranceMenu->stage, 1);
    EXPECT_EQ(b[2], 3); // chosen once: seen
}

// The multi-player race's right column lists only the jewel courses entered before, so its rows
// skip the others: the course taken is the one on the plate under the cursor. Before, row n of
// the right column took course n + 4, a course its plate does not show (here 4, 5 and 6 for the
// plates of 5, 7 and 9).
TEST_F(GardenEntry, TheMultiPlayerRightColumnTakesTheCourseOnItsPlate) {
    adjust = [](GardenRecord& r) {
        RaceProgressFresh(r);
        r.raceBlock[1] = 3; // the jewel race chosen once
        r.raceBlock[6 + 5] = 0; // jewel courses 5, 7 and 9 entered; 4, 6 and 8 not
        r.raceBlock[6 + 7] = 1;
        r.raceBlock[6 + 9] = 0;
    };
    Enter(0, true);
    ASSERT_NO_FATAL_FAILURE(OpenRaceEntrance());
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    // Set by hand as the course select's set-up leaves the multi-player race (its creature select
    // of the ports is not this test's).
    RaceType = 5;
    EntranceMenu->stage = 2;
    EntranceMenu->column = EntranceMenu->row = 0;
    RaceCourseColumnsOpen(EntranceMenu->manager);
    EXPECT_EQ(EntranceMenu->leftCount, 4);
    ASSERT_EQ(EntranceMenu->rightCount, 3);
    EntranceMenu->manager->data1->action = 17;
    const struct {
        const char* key;
        s32 column, row, course;
    } moves[] = {{"DOWN", 0, 1, 1},  {"RIGHT", 1, 1, 7}, {"UP", 1, 0, 5},  {"DOWN", 1, 1, 7},
                 {"DOWN", 1, 2, 9},  {"DOWN", 1, 2, 9},  {"LEFT", 0, 2, 2}, {"DOWN", 0, 3, 3}};
    for (const auto& m : moves) {
        Tap(m.key);
        EXPECT_EQ(EntranceMenu->column, m.column) << m.key;
        EXPECT_EQ(EntranceMenu->row, m.row) << m.key;
        EXPECT_EQ(RaceCourseIndex, m.course) << m.key << " " << m.row;
        EXPECT_EQ(RaceLevel, 0);
    }
    RaceType = 0;
}
} // namespace

namespace {
// The entrance elevator's platform is dynamic land that rises with it from 6 below to the hall
// floor; once it stands, an entrant that slipped below it is put back on it, on the ground.
TEST_F(GardenEntry, TheElevatorPlatformIsAFloorThatCarriesTheEntrants) {
    Enter(1, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8 && EntranceElevator; }), 0);
    KZS_OBJECT* floor = EntranceLiftFloor();
    ASSERT_NE(floor, nullptr);
    bool listed = false;
    for (s32 i = 0; i < DynColliCount; ++i)
        listed |= DynColliList[i].object == floor && DynColliList[i].owner == EntranceElevator;
    EXPECT_TRUE(listed);
    auto* lift = reinterpret_cast<EntranceElevatorWork*>(EntranceElevator->work56);
    const f32 base = EntranceElevator->data1->pos.y;
    EXPECT_FLOAT_EQ(floor->pos[1], base + ENTRANCE_LIFT_START);
    EntranceElevatorStart();
    Until(50, [] { return false; });
    EXPECT_FLOAT_EQ(floor->pos[1], base + lift->offset);
    EXPECT_GT(floor->pos[1], base + ENTRANCE_LIFT_START);
    ASSERT_GE(Until(200, [lift] { return lift->state == 3; }), 0);
    EXPECT_FLOAT_EQ(floor->pos[1], base);
    if (!EntrantTasks[0]) {
        const f32 at[3] = {0.0f, 0.0f, -75.5f};
        EntrantTasks[0] = CreatePemu(nullptr, 0, nullptr, at, 0);
    }
    Task* entrant = EntrantTasks[0];
    ASSERT_NE(entrant, nullptr);
    entrant->data1->pos.y = -3.0f;
    entrant->data1->status &= static_cast<u16>(~0x1u);
    Frame();
    EXPECT_GE(entrant->data1->pos.y, -0.1f);
    Task* elevator = EntranceElevator;
    std::memset(EntrantTasks, 0, sizeof EntrantTasks); // the area change frees them
    GardenAreaChangeRequest(7);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    for (s32 i = 0; i < DynColliCount; ++i)
        EXPECT_FALSE(DynColliList[i].owner == elevator && DynColliList[i].object == floor);
}
} // namespace

namespace {
// Ring money sent through the link arrives in batches: each is added 30 frames after the counter
// shows and shown 180 frames before the next amount is read.
TEST_F(GardenEntry, TheTransporterMachineHandsOutRingMoneyInBatches) {
    Enter(0, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_NEUT);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && MachineState() == ODEKAKE_WAIT; }), 0);
    ASSERT_NE(LinkManager, nullptr);
    RingStoreSet(1000);
    LinkManager->ports[0].valueB = 100;
    LinkManager->ports[0].pending[2] = 1;
    LinkManager->ports[2].valueB = 50;
    LinkManager->ports[2].pending[2] = 1;
    OdekakeMachine->data1->action = ODEKAKE_START;
    Frame();
    EXPECT_EQ(MachineState(), ODEKAKE_DELIVER);
    EXPECT_EQ(OdekakePlayerInMachine, 1);
    ASSERT_GE(Until(200, [] { return MachineState() == ODEKAKE_RINGS_ADD; }), 0);
    EXPECT_EQ(RingStore, 1000u);
    EXPECT_EQ(Until(40, [] { return RingStore == 1100u; }), 30);
    EXPECT_EQ(Until(200, [] { return MachineState() == ODEKAKE_RINGS_ADD; }), 181);
    EXPECT_EQ(Until(40, [] { return RingStore == 1150u; }), 30);
    ASSERT_GE(Until(400, [] { return MachineState() == ODEKAKE_WAIT; }), 0);
    EXPECT_EQ(RingStore, 1150u);
    EXPECT_EQ(OdekakePlayerInMachine, 0);
}

// The button pressed with a pumpkin in the hands notes it for the transporter's menu and goes on
// to the fade as with empty hands.
TEST_F(GardenEntry, TheTransporterMachineNotesAnItemCarriedToItsButton) {
    Enter(0, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_NEUT);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && MachineState() == ODEKAKE_WAIT; }), 0);
    const KZS_VECTOR button = {72.0f + 6.364f, 10.0f, 28.0f + 6.364f}; // 9 in front of the machine
    GardenItemRecord* record = GardenItemRecordFree(ALW_CAT_HEADWEAR);
    ASSERT_NE(record, nullptr);
    Task* pumpkin = ALO_ObakeHeadCreate(1, &button, 0, nullptr, record);
    ASSERT_NE(pumpkin, nullptr);
    pumpkin->data1->status |= AL_ITEM_BY_PLAYER;
    PlayerWorkTbl[0]->held = pumpkin;
    PlayerData1Tbl[0]->status |= PLST_HOLDING;
    PlayerData1Tbl[0]->pos = button;
    ASSERT_GE(Until(5, [] { return MachineState() == ODEKAKE_MENU_WAIT; }), 0);
    EXPECT_EQ(OdekakeCarriedCategory, ALW_CAT_HEADWEAR);
    EXPECT_EQ(OdekakeCarriedRecord, record);
    EXPECT_EQ(Until(40, [] { return MachineState() == ODEKAKE_FADE; }), 30);
}

// Without player 1's put-in motion the creature never leaves the hands: when the lid closes it is
// taken into the machine all the same, with one line saying so.
TEST_F(GardenEntry, TheTransporterMachineTakesACreatureThePutInNeverThrew) {
    Enter(0, true);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_NEUT);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && MachineState() == ODEKAKE_WAIT; }), 0);
    Task* creature = TaskFindByName("PEMU");
    ASSERT_NE(creature, nullptr);
    PlayerWorkTbl[0]->held = creature;
    PlayerData1Tbl[0]->status |= PLST_HOLDING;
    PlayerData1Tbl[0]->pos = {72.0f, 10.0f, 28.0f}; // on the machine's floor
    ASSERT_GE(Until(60, [] { return MachineState() == ODEKAKE_PUT_IN; }), 0);
    plat::DebugCaptureStart();
    ASSERT_GE(Until(100, [] { return MachineState() == ODEKAKE_LID_CLOSING; }), 0);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "transporter: the creature never left the hands"), 1u) << log;
    EXPECT_EQ(PlayerWorkTbl[0]->held, nullptr);
    EXPECT_EQ(PlayerData1Tbl[0]->status & PLST_HOLDING, 0);
    EXPECT_EQ(TaskCountByName("PEMU"), 0);
}

// An egg and a fruit sent through the link come out of the machine as a lying egg and a fruit
// object with its garden record (item code 2 is fruit kind 15).
TEST_F(GardenEntry, TheTransporterMachineHandsOutAnEggAndAFruit) {
    Enter(0, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenAreaChangeRequest(GARDEN_AREA_NEUT);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == 1 && MachineState() == ODEKAKE_WAIT; }), 0);
    ASSERT_NE(LinkManager, nullptr);
    const s32 eggs = TaskCountByName("ZIV");
    const s32 fruit = TaskCountByName("ALO_FruitExecutor");
    LinkManager->ports[0].valueA = 5;
    LinkManager->ports[0].pending[1] = 1;
    LinkManager->ports[1].items[0] = 2;
    LinkManager->ports[1].pending[3] = 1;
    OdekakeMachine->data1->action = ODEKAKE_START;
    ASSERT_GE(Until(400, [] { return MachineState() == ODEKAKE_FRUIT + 1; }), 0);
    EXPECT_EQ(TaskCountByName("ZIV"), eggs + 1);
    EXPECT_EQ(TaskCountByName("ALO_FruitExecutor"), fruit + 1);
    s32 records = 0;
    for (const GardenItemRecord& r : GardenRecordCurrent()->fruit)
        records += r.kind == 15 ? 1 : 0;
    EXPECT_EQ(records, 1);
    ASSERT_GE(Until(400, [] { return MachineState() == ODEKAKE_WAIT; }), 0);
}

// Entered through the battle menu's race (entry 1) the flight is skipped, the list holds the
// multi-player race and the exit bar, and leaving ends the visit.
TEST_F(GardenEntry, TheMultiPlayerEntryListsOneRaceAndLeavingEndsTheVisit) {
    adjust = [](GardenRecord& r) { RaceProgressFresh(r); };
    // Every entrance message is "Hi": the ticker's text of an entry is "Hi" once per joined message.
    res.Put("efmsgfont_ascii24E.bin", FontFileBytes(96, FontBarTexel));
    const std::vector<std::optional<std::string>> his(60, std::string("Hi"));
    for (const char* folder : {"Message/", "MessageK/"})
        res.Put(std::string(folder) + "msgPemuEntrance_e.prs", MessageTablePrs(his));
    Enter(1, false);
    ASSERT_EQ(TextLanguage, 1);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8 && EntranceMenu; }), 0);
    EXPECT_EQ(EntranceMenu->exitRow, 1);
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    ASSERT_GE(Until(200, [] {
                  const TickerBarWork* w = TickerBarWorkGet();
                  return w && w->state == 4 && w->pauseScroll == 0 && TickerBarText(nullptr);
              }),
              0);
    {
        TickerBarWork* w = TickerBarWorkGet();
        u16 width = 0;
        const MsgCanvas* text = TickerBarText(&width);
        const s32 joined = w->entries[w->cursor].joined;
        const s32 hi = MsgGlyphWidth('H', 1) + MsgGlyphWidth('i', 1);
        EXPECT_EQ(width, joined * hi);
        EXPECT_EQ(text->width, joined * hi + 1);
        // The text scrolls 2.5 a frame and is done once its right end is left of -30: the next
        // one is laid out at the right edge and waits 10 frames.
        w->textX = -30.0f - width + 4.0f;
        Frame();
        EXPECT_EQ(w->state, 4);
        EXPECT_FLOAT_EQ(w->textX, -30.0f - width + 1.5f);
        Frame();
        Frame();
        EXPECT_FLOAT_EQ(w->textX, 640.0f);
        EXPECT_EQ(w->pauseScroll, 10);
    }
    Tap("Z");
    EXPECT_EQ(EntranceMenu->row, 1);
    EXPECT_EQ(StageEndCode, 0);
    Tap("Z"); // the stage ends (its end code is taken in the same frame)
    EXPECT_EQ(GardenAreaRequested, 8); // not the neutral garden
    ASSERT_GE(Until(300, [] { return GameModeState == GM_TO_TITLE; }), 0);
}
} // namespace

namespace {
// In the multi-player entry the race-type list takes the decide of player 2's own pad: the garden
// is one-player play, whose per-player record of player 2 stays idle, so the press is read from
// player 2's pad record. Before, player 2's decide did nothing there.
TEST_F(GardenEntry, PlayerTwosDecideChoosesTheMultiPlayerRace) {
    adjust = [](GardenRecord& r) { RaceProgressFresh(r); };
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    PlayerPadOn[1] = 0; // as the program starts: no two-player play has switched it on
    Enter(1, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8 && EntranceMenu; }), 0);
    ASSERT_EQ(PlayerPadOn[1], 0);
    ASSERT_GE(Until(400, [] { return EntranceState() == 3; }), 0);
    EXPECT_EQ(EntranceMenu->row, 0);
    EXPECT_NE(EntranceMenu->choice, ENT_CHOICE_DECIDED);
    pads.input.SetPadButton(1, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(1, plat::PAD_SLOT_A, false);
    Frame();
    EXPECT_EQ(EntranceMenu->choice, ENT_CHOICE_DECIDED);
}

// The race entrance reads the other card slot's garden; on this platform both slots hold the one
// garden file, so the same garden is refused and the other record zeroed, the slot unmounted. A
// file of another garden (another id, a sound check) read the same way is accepted.
TEST_F(GardenEntry, TheEntranceReadsTheOtherCardSlotsGarden) {
    Enter(1, false);
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8; }), 0);
    Frame();
    EXPECT_EQ(GardenCardSlot[1].result, 1);
    EXPECT_EQ(GardenCardSlot[1].mounted, 0);
    EXPECT_EQ(OtherGardenAccepted, 0);
    const GardenRecord zero = {};
    EXPECT_EQ(std::memcmp(GardenRecordOther(), &zero, sizeof zero), 0);

    GardenRecord other = GardenRecordFixture();
    other.id[1] ^= 0x5A5Au;
    GardenSaveFileWrite(res, other);
    EXPECT_EQ(GardenCardLoad(1), 1);
    EXPECT_EQ(GardenCardSlot[1].mounted, 1);
    Frame(); // the entrance's exec runs the check
    EXPECT_EQ(OtherGardenAccepted, 1);
    EXPECT_EQ(GardenRecordOther()->id[1], other.id[1]);
    EXPECT_EQ(GardenCardSlot[1].mounted, 0);
    EXPECT_EQ(GardenCardLoad(2), 0); // no such slot
}
} // namespace

namespace {
// A hero race whose land, SET files, course path and camera file are all missing: each is said
// once, the eight creatures still stand at the start of course map 6 and the introduction runs.
TEST_F(GardenEntry, AHeroRaceWithoutItsCourseDataStillStarts) {
    ASSERT_TRUE(RaceChosen(4, 12, 0));
    plat::DebugCaptureStart();
    RaceStartNow();
    ASSERT_GE(Until(120, [] { return RaceMasterState() == 0; }), 0);
    for (int i = 0; i < 30; i++)
        Frame();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "no land \"objLandTableRaceHero\""), 1u);
    EXPECT_NE(LandManagerTask, nullptr); // the race's own land manager, without ground
    EXPECT_EQ(LandCurrent, nullptr);
    EXPECT_EQ(Occurrences(log, "no course path \"RacePathJwlRun\""), 0u); // the data module has it
    EXPECT_EQ(Occurrences(log, "\"PemuSetRaceJwlRun.bin\" and \"PemuSetRaceLandHero.bin\" are not both there"), 1u);
    EXPECT_EQ(Occurrences(log, "no camera file \"PemuRaceCamJwlRun.bin\""), 1u);
    EXPECT_EQ(TaskCountByName("PEMU"), 8); // the player's creature and the hero row 0 field
    EXPECT_EQ(RaceMasterState(), 0);
    EXPECT_EQ(RaceCourseMap, 6);
    // Course map 6's wide lanes from (465, -35, -690) facing +z: offsets -25.7 .. 26.1 across.
    EXPECT_NEAR(RaceEntrants[0].task->data1->pos.x, 465.0f - 25.7f, 0.01f);
    EXPECT_NEAR(RaceEntrants[7].task->data1->pos.x, 465.0f + 26.1f, 0.01f);
    RaceType = 0;
    RaceCourseIndex = 0;
}
} // namespace

namespace {
// The garden's sounds through its own set-up: the visit installs player 1's character tables and
// the garden's effect, cheer and voice tables over what the mode before left, the area its own
// bank's table; the elevator's start and an area change are heard, and the hall casts shadows.
TEST_F(GardenEntry, TheGardensSoundsPlayFromItsOwnTablesAndTheEntranceCastsShadows) {
    GardenSaveFileWrite(res, GardenRecordFixture());
    stage.stage = 90;
    GardenEntryMode = 1;
    Start();
    ASSERT_NE(SeTable, nullptr);
    static const SeParam kStale[64] = {};
    static const SeParamTable stale = {64, kStale}; // bank 0 cue 0 for every id
    SeTable->tables[1] = SeTable->tables[5] = SeTable->tables[6] = &stale;
    GardenPlayStart(1);
    GameModeState = NextGameModeState;
    ASSERT_GE(Until(120, [] { return StageLoopState == 16 && GardenArea == 8; }), 0);
    EXPECT_EQ(GardenSoundActive, 1);
    const struct {
        SeId id;
        int bank, cue;
    } cases[] = {
        {0x0002, 5, 2},   {0x0004, 5, 4},   {0x000F, 5, 15}, // the area's bank: elevator, bell ...
        {0x1032, 1, 50},  {0x103F, 1, 63},                   // the garden's effects
        {0x4011, 4, 17},                                     // a cheer
        {0x6001, 6, 1},   {0x607F, 6, 127}, {0x6091, 7, 17}, // the creatures' voices
        {0x2000, 2, 0},   {0x3010, 3, -1},                   // player 1's character (silent voice 16)
        {0x8013, 0, 19},                                     // the common menu sounds
    };
    for (const auto& c : cases) {
        const SeParam* p = SeParamLookup(c.id);
        ASSERT_NE(p, nullptr) << std::hex << c.id;
        EXPECT_EQ(p->bank, c.bank) << std::hex << c.id;
        EXPECT_EQ(p->cue, c.cue) << std::hex << c.id;
    }
    for (const SeId beyond : {0x0010, 0x1040, 0x4020, 0x60A0})
        EXPECT_EQ(SeParamLookup(beyond), nullptr) << std::hex << beyond;
    auto playing = [](SeId id) {
        int n = 0;
        for (const SeSlot& s : SeTable->slots)
            n += s.id == id;
        return n;
    };
    EntranceElevatorStart();
    EXPECT_EQ(playing(2), 1);
    EXPECT_NE(ShadowTexTask, nullptr);
    EXPECT_EQ(TaskCountByName("AL_ExecShadowTex"), 1);
    GardenAreaChangeRequest(GARDEN_AREA_LOBBY);
    EXPECT_EQ(playing(SE_GARDEN_AREA_CHANGE), 1);
    ASSERT_GE(Until(150, [] { return StageLoopState == 16 && GardenArea == 7; }), 0);
    const SeParam* lobby = SeParamLookup(0x0002);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->bank, 5);
    EXPECT_EQ(SeParamLookup(0x1032)->bank, 1);
}

// The kindergarten's creatures cast their shadows: one started there brings the garden's first
// creature in player 1's hands.
TEST_F(GardenEntry, TheKindergartensCreatureCastsAShadow) {
    GardenDirectArea = GARDEN_AREA_KINDER;
    Enter(0, true);
    ASSERT_GE(Until(200, [] { return StageLoopState == 16 && GardenArea == GARDEN_AREA_KINDER; }), 0);
    ASSERT_NE(ShadowTexTask, nullptr);
    EXPECT_EQ(TaskCountByName("AL_ExecShadowTex"), 1);
    EXPECT_GE(Until(30, [] { return ShadowTexCount() >= 1; }), 0);
}
} // namespace

namespace {
// The race's set-up and its end: the land's working set reaches 10000 at the set-up and 1000000
// from the first race frame on, the stage lights are the usual pair again, the music is to fade
// in; the master's end ends the land's sub-module and releases the land manager.
TEST_F(GardenEntry, TheRaceSetsItsLandReachLightsAndMusicAndItsEndReleasesTheLand) {
    ASSERT_TRUE(RaceChosen(0, 0, 0));
    StageLightRecords[0] = StageLightRecords[1] = {}; // what the areas before left
    ASSERT_NE(MusicStatePtr, nullptr);
    MusicStatePtr->pendingState = 0; // the entrance's music request, taken (no stream device here)
    RaceStartNow();
    ASSERT_GE(Until(120, [] { return RaceMasterTask != nullptr; }), 0);
    EXPECT_FLOAT_EQ(LandWorkRadius, 10000.0f);
    EXPECT_FLOAT_EQ(StageLightRecords[0].intensity, 1.0f);
    EXPECT_FLOAT_EQ(StageLightRecords[0].ambient, 0.45f);
    EXPECT_FLOAT_EQ(StageLightRecords[1].intensity, 0.5f);
    EXPECT_FLOAT_EQ(StageLightRecords[1].ambient, 0.43f);
    EXPECT_EQ(MusicStatePtr->pendingState, static_cast<u32>(MUSIC_FADING_IN));
    Frame();
    EXPECT_FLOAT_EQ(LandWorkRadius, 1000000.0f);
    ASSERT_NE(LandManagerTask, nullptr);
    plat::DebugCaptureStart();
    TaskRelease(RaceMasterTask);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "garden sub-module PemuStgRaceNeut"), 1u);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(RaceMasterTask, nullptr);
}
} // namespace
