// The garden record, its save file and the world registry.
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "platform/system.h"
#include "port/launch_config.h"
#include "src/Kzutil/kzfile.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/card.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/temp_folder.h"

namespace {
double g_clockMs = 0.0;

class GardenSave : public ::testing::Test {
  protected:
    void SetUp() override {
        SelectedCardSlot = 0;
        std::memset(GardenRecords, 0, sizeof GardenRecords);
        clockWas_ = CardClockMs;
        CardClockMs = [] { return g_clockMs; };
    }
    void TearDown() override {
        TaskReleaseAll();
        KzFileWriteLimit = -1;
        CardClockMs = clockWas_;
        PadPress[0] = 0;
    }
    // Runs the confirmation's tasks a frame at a time (each frame 10 ms, player 1 pressing the
    // decide button when press is set) until it is no longer busy; the frames run, or -1.
    int RunConfirm(const s32& busy, bool press, int frames = 900) {
        for (int i = 0; i < frames; ++i) {
            if (!busy) return i;
            PadPress[0] = press ? 0x4u : 0u;
            TaskRunLevels();
            g_clockMs += 10.0;
        }
        return busy ? -1 : frames;
    }
    void Load() {
        ASSERT_NE(GardenLoadConfirmStart(), nullptr);
        ASSERT_GE(RunConfirm(GardenLoadConfirmBusy, true), 0);
    }
    // The visit's end as the module runs it: the save only after a good load.
    s32 Save() {
        if (!GardenLoadedSuccessfully) return 0;
        if (!GardenSaveConfirmStart()) return 0;
        if (RunConfirm(GardenSaveConfirmBusy, true) < 0) return 0;
        return GardenSaveDone;
    }
    double (*clockWas_)() = nullptr;
    std::string File() const { return FileText(res.Folder() / GardenSaveFixturePath); }
    ResourceFolder res;
};

TEST_F(GardenSave, WrittenFileHasItsLayoutAndReadsBackWithAPassingCheck) {
    GardenRecordNew();
    GardenRecord* r = GardenRecordCurrent();
    GardenChildSlot(&r->slots[5], 1);
    r->slots[5].needs[0] = 7000;
    r->serialCounter = 77;
    GardenCheckMake(r);
    GardenRecord written = *r;
    ASSERT_EQ(GardenSaveWrite(0, r), 1);

    const std::string f = File();
    ASSERT_EQ(f.size(), 65536u);
    EXPECT_EQ(f.substr(0, 64), std::string("ZELVARO 2 BATTLE") + std::string(16, ' ') + "PEMU GARDEN DATA" +
                                   std::string(16, ' '));
    EXPECT_EQ(std::memcmp(f.data() + 12352, &written, sizeof written), 0);
    EXPECT_EQ(f.find_first_not_of('\0', 64172), std::string::npos);
    EXPECT_FALSE(PathExists(res.Folder() / (std::string(GardenSaveFixturePath) + ".tmp")));

    // The check written by the game is the one the fixture computes on its own.
    GardenRecord sealed = written;
    GardenRecordSeal(&sealed);
    for (int b : {0, 2, 5, 7}) EXPECT_EQ(sealed.check[b], written.check[b]) << b;

    GardenRecord back;
    ASSERT_EQ(GardenSaveRead(0, &back), 1);
    EXPECT_EQ(GardenCheckTest(&back), 1);
    EXPECT_EQ(back.slots[5].needs[0], 7000);
    for (u8 b : back.check) EXPECT_EQ(b, 0); // the check block is left zeroed

    for (size_t at : {size_t{0}, size_t{2660 + 5 * 2048 + 128}, size_t{51811}}) {
        GardenRecord bad = written;
        reinterpret_cast<u8*>(&bad)[at] ^= 0x01;
        EXPECT_EQ(GardenCheckTest(&bad), 0) << at;
    }
}

TEST_F(GardenSave, TheJapaneseSettingWritesTheTitleInFullWidthCharacters) {
    const u8 regionWas = RegionCode;
    RegionCode = 0;
    GardenRecordNew();
    GardenCheckMake(GardenRecordCurrent());
    const s32 written = GardenSaveWrite(0, GardenRecordCurrent());
    RegionCode = regionWas;
    ASSERT_EQ(written, 1);
    // "ZELVARO 2 BATTLE" and "PEMU GARDEN DATA", each letter, digit and blank two bytes wide.
    const unsigned char kTitle[64] = {
        0x82, 0x79, 0x82, 0x64, 0x82, 0x6B, 0x82, 0x75, 0x82, 0x60, 0x82, 0x71, 0x82, 0x6E, 0x81, 0x40,
        0x82, 0x51, 0x81, 0x40, 0x82, 0x61, 0x82, 0x60, 0x82, 0x73, 0x82, 0x73, 0x82, 0x6B, 0x82, 0x64,
        0x82, 0x6F, 0x82, 0x64, 0x82, 0x6C, 0x82, 0x74, 0x81, 0x40, 0x82, 0x66, 0x82, 0x60, 0x82, 0x71,
        0x82, 0x63, 0x82, 0x64, 0x82, 0x6D, 0x81, 0x40, 0x82, 0x63, 0x82, 0x60, 0x82, 0x73, 0x82, 0x60};
    const std::string f = File();
    ASSERT_EQ(f.size(), 65536u);
    EXPECT_EQ(f.substr(0, 64), std::string(reinterpret_cast<const char*>(kTitle), 64));
    GardenRecord back;
    ASSERT_EQ(GardenSaveRead(0, &back), 1);
    EXPECT_EQ(GardenCheckTest(&back), 1); // the record is written as before
}

TEST_F(GardenSave, LoadOfAGoodFileKeepsTheGardenAndEmptiesDamagedSlots) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    r.slots[0].lifeRuns = 120;
    GardenChildSlot(&r.slots[3], 2);
    r.slots[3].kind = 26;
    r.slots[4].kind = 25;
    GardenSaveFileWrite(res, r);

    Load();
    EXPECT_EQ(GardenLoadedSuccessfully, 1);
    const GardenRecord* g = GardenRecordCurrent();
    EXPECT_EQ(g->id[1], 0x1234u);
    EXPECT_EQ(g->slots[0].kind, 2);
    EXPECT_EQ(g->slots[0].lifeRuns, 120u);
    EXPECT_EQ(g->slots[3].kind, 0);
    EXPECT_EQ(g->slots[3].homeArea, 0);
    EXPECT_EQ(g->slots[4].kind, 25);
}

// A creature on a seat the kindergarten's class does not have (beyond its count, or taken by an
// earlier creature) would never be found by the class again: the load sends it home.
TEST_F(GardenSave, LoadSendsHomeCreaturesOnSeatsTheClassDoesNotHave) {
    GardenRecord r = GardenRecordFixture();
    auto* c = reinterpret_cast<ClassroomRecord*>(r.shopBlock);
    c->count = 2;
    c->lessons[0] = c->lessons[1] = 1;
    const u8 seats[] = {0, 1, 2, 0, 255};
    for (s32 i = 0; i < 5; ++i) {
        GardenChildSlot(&r.slots[i], 1);
        r.slots[i].kinderChoice = seats[i];
    }
    GardenSaveFileWrite(res, r);
    Load();
    ASSERT_EQ(GardenLoadedSuccessfully, 1);
    const GardenRecord* g = GardenRecordCurrent();
    const u8 want[] = {0, 1, 255, 255, 255};
    for (s32 i = 0; i < 5; ++i)
        EXPECT_EQ(g->slots[i].kinderChoice, want[i]) << i;
}

// Every bad file: messages 59 and 61, a new garden of four eggs, no save at the end.
TEST_F(GardenSave, ShortOrDamagedFilesGiveANewGardenThatIsNotSaved) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    GardenRecordSeal(&r);
    const std::string good = GardenSaveImageBytes(r);
    std::string flipped = good;
    flipped[12352 + 2660 + 128] ^= 0x04;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short by one byte", good.substr(0, 64171)},
        {"only the header", good.substr(0, 100)},
        {"empty", std::string()},
        {"one byte changed", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        res.Put("SAVEDATA/TARVO2B__ALF", c.bytes);
        plat::DebugCaptureStart();
        Load();
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(GardenLoadedSuccessfully, 0);
        EXPECT_EQ(GardenWarnLast[1], 59);
        EXPECT_EQ(GardenWarnLast[0], 61);
        EXPECT_EQ(Occurrences(log, "garden message 59"), 1u);
        const GardenRecord* g = GardenRecordCurrent();
        EXPECT_NE(g->id[1], 0x1234u);
        int eggs = 0;
        for (const PemuSlot& s : g->slots) eggs += s.kind == 1;
        EXPECT_EQ(eggs, 4);
        EXPECT_EQ(Save(), 0);
        EXPECT_EQ(File(), c.bytes);
    }
}

TEST_F(GardenSave, AMissingFileIsCreatedWithANewGardenAndSavedLater) {
    Load();
    EXPECT_EQ(GardenLoadedSuccessfully, 1);
    EXPECT_EQ(GardenWarnLast[0], 54);
    EXPECT_EQ(File().size(), 65536u);
    GardenRecordCurrent()->slots[10].kind = 2;
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(static_cast<u8>(File()[12352 + 2660 + 10 * 2048 + 128]), 2);
}

// A damaged file's messages wait in the warning window for a button; the visit goes on only then.
TEST_F(GardenSave, ADamagedLoadWaitsForAButtonInItsWarningWindow) {
    GardenRecord r = GardenRecordFixture();
    std::string image = GardenSaveImageBytes(r);
    image[12352 + 40] ^= 0x01;
    res.Put("SAVEDATA/TARVO2B__ALF", image);
    ASSERT_NE(GardenLoadConfirmStart(), nullptr);
    EXPECT_EQ(GardenLoadConfirmStart(), nullptr); // one at a time
    EXPECT_EQ(RunConfirm(GardenLoadConfirmBusy, false, 300), -1);
    EXPECT_EQ(GardenWarnLast[1], 59);
    EXPECT_EQ(GardenWarnLast[0], 61);
    ASSERT_TRUE(AlWarnSlots[0].open);
    ASSERT_NE(AlWarnSlots[0].window, nullptr);
    EXPECT_EQ(AlWarnSlots[0].window->visible, 1);
    ASSERT_EQ(AlWarnSlots[0].window->itemCount, 1);
    EXPECT_EQ(AlWarnSlots[0].window->items[0].type, AL_ITEM_WAIT_B);
    EXPECT_EQ(AlWarnSlots[0].window->items[0].word1, 0x406u);
    EXPECT_EQ(AlWarnSlots[0].width, 480.0f);
    EXPECT_EQ(AlWarnSlots[0].window->width, 448.0f);
    EXPECT_EQ(AlWarnSlots[0].window->height, 160.0f);
    EXPECT_GE(RunConfirm(GardenLoadConfirmBusy, true, 5), 0);
    EXPECT_FALSE(AlWarnSlots[0].open);
    EXPECT_EQ(AlWarnUsers, 0);
    EXPECT_EQ(GardenLoadedSuccessfully, 0);
    EXPECT_NE(GardenRecordCurrent()->id[1], r.id[1]);
}

// The save's window closes once its message has shown and no sooner than 1000 ms after the write.
TEST_F(GardenSave, TheSaveWindowStaysAtLeastASecondAfterTheWrite) {
    Load();
    ASSERT_EQ(GardenLoadedSuccessfully, 1);
    ASSERT_NE(GardenSaveConfirmStart(), nullptr);
    EXPECT_EQ(GardenSaveConfirmStart(), nullptr);
    TaskRunLevels();
    const double written = g_clockMs;
    EXPECT_EQ(GardenSaveDone, 1);
    EXPECT_EQ(GardenProgressSaved, 1);
    EXPECT_EQ(GardenWarnLast[0], 54);
    EXPECT_TRUE(AlWarnSlots[0].open);
    const int frames = RunConfirm(GardenSaveConfirmBusy, false);
    ASSERT_GE(frames, 0);
    EXPECT_GE(g_clockMs - written, 1000.0);
    EXPECT_LE(g_clockMs - written, 1030.0);
    EXPECT_FALSE(AlWarnSlots[0].open);
    EXPECT_EQ(AlWarnUsers, 0);
}

// A write that fails shows message 58 and waits for a button: on the load the garden is played
// without a save; on the save the progress save is not tried.
TEST_F(GardenSave, AFailedWriteShowsMessage58AndWaitsForAButton) {
    KzFileWriteLimit = 0;
    ASSERT_NE(GardenLoadConfirmStart(), nullptr);
    EXPECT_EQ(RunConfirm(GardenLoadConfirmBusy, false, 200), -1);
    EXPECT_EQ(GardenWarnLast[0], 58);
    EXPECT_GE(RunConfirm(GardenLoadConfirmBusy, true), 0);
    EXPECT_EQ(GardenLoadedSuccessfully, 0);

    GardenLoadedSuccessfully = 1;
    ASSERT_NE(GardenSaveConfirmStart(), nullptr);
    EXPECT_EQ(RunConfirm(GardenSaveConfirmBusy, false, 200), -1);
    EXPECT_EQ(GardenWarnLast[0], 58);
    EXPECT_EQ(GardenSaveDone, 0);
    EXPECT_EQ(GardenProgressSaved, 0);
    EXPECT_GE(RunConfirm(GardenSaveConfirmBusy, true), 0);
    KzFileWriteLimit = -1;
    EXPECT_EQ(File(), ""); // made empty when it was created, never filled
}

TEST_F(GardenSave, ANewGardenHasFourEggsAndDistinctIds) {
    GardenRecordNew();
    const GardenRecord a = *GardenRecordCurrent();
    struct {
        int slot;
        u8 area;
    } eggs[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (auto e : eggs) {
        EXPECT_EQ(a.slots[e.slot].kind, 1);
        EXPECT_EQ(a.slots[e.slot].homeArea, e.area);
    }
    for (int g = 116; g <= 121; ++g) EXPECT_EQ(a.slots[0].genes[g], 0);
    EXPECT_EQ(a.slots[2].genes[114], 5);
    EXPECT_EQ(static_cast<s8>(a.slots[3].genes[115]), -5);
    EXPECT_EQ(a.slots[4].kind, 0);
    EXPECT_EQ(a.fruit[0].kind, -1);
    EXPECT_EQ(a.raceBlock[6], 0xFF);
    EXPECT_EQ(a.trees[0][0][0], 8);
    EXPECT_EQ(a.trees[0][3][0], 0);
    // A second visit's new garden gets another id even though the module began again.
    PemuMainProlog();
    GardenRecordNew();
    EXPECT_NE(GardenRecordCurrent()->id[1], a.id[1]);
    PemuMainEpilog();

    SelectedCardSlot = 1;
    EXPECT_EQ(GardenRecordCurrent(), &GardenRecords[1]);
    EXPECT_EQ(GardenRecordOther(), &GardenRecords[0]);
}

TEST_F(GardenSave, SlotNewTakesTheFirstEmptySlotZeroed) {
    GardenRecord* r = GardenRecordCurrent();
    for (PemuSlot& s : r->slots) s.kind = 5;
    EXPECT_EQ(GardenSlotNew(), nullptr);
    r->slots[7].kind = 0;
    r->slots[7].name[0] = 9;
    r->slots[9].kind = 0;
    EXPECT_EQ(GardenSlotNew(), &r->slots[7]);
    EXPECT_EQ(r->slots[7].name[0], 0);
}

TEST_F(GardenSave, ItemRegionsPlacesAndSelectionLists) {
    GardenRecordNew();
    GardenRecord* r = GardenRecordCurrent();
    EXPECT_EQ(GardenItemCapacity(3), 40);
    EXPECT_EQ(GardenItemCapacity(4), 0);
    EXPECT_EQ(GardenItemRecordFree(4), nullptr);
    GardenItemRecord* f = GardenItemRecordFree(9);
    ASSERT_EQ(f, &r->headwear[0]);
    f->kind = 2;
    EXPECT_EQ(GardenItemRecordFree(9), &r->headwear[1]);
    EXPECT_EQ(GardenItemCount(9), 1);
    GardenItemRegionClear(9);
    EXPECT_EQ(GardenItemCount(9), 0);
    // Four eggs, both special gardens closed.
    EXPECT_EQ(GardenPlaceCount(), 4 + 14);
    r->openAreas = 0x10 | 0x40;
    EXPECT_EQ(GardenPlaceCount(), 4);

    // Selection: every kind 0..26 in garden 1 of record 0; seat taken and area 4 never listed.
    for (int k = 0; k < 24; ++k) {
        r->slots[k] = PemuSlot{};
        r->slots[k].kind = static_cast<u8>(k + 2);
        r->slots[k].homeArea = static_cast<u8>(1 + k % 3);
        r->slots[k].kinderChoice = 255;
    }
    r->slots[0].kinderChoice = 0;
    r->slots[1].homeArea = 4;
    struct {
        int type;
        std::vector<int> never;
    } cases[] = {{1, {7, 10, 13, 16, 19, 22, 25}}, {2, {6, 9, 12, 15, 18, 21, 24}}, {0, {}}};
    for (const auto& c : cases) {
        PemuSelectListBuild(c.type);
        int listed = 0;
        for (int l = 0; l < 3; ++l)
            for (PemuSlot* s : PemuSelectLists[l]) {
                if (!s) continue;
                ++listed;
                EXPECT_EQ(s->homeArea, l + 1);
                EXPECT_EQ(std::count(c.never.begin(), c.never.end(), s->kind), 0) << c.type << " " << int(s->kind);
                EXPECT_NE(s, &r->slots[0]);
                EXPECT_NE(s, &r->slots[1]);
            }
        EXPECT_EQ(listed, 22 - static_cast<int>(c.never.size())) << c.type;
        EXPECT_EQ(PemuSelectLists[3][0], nullptr);
    }
}

// A creature carried from the hero garden into a neutral garden of eight residents sends one of
// them (the n-th, n from the random draw x 8) away: to the dark garden at even odds while both
// others have room, to the one with room, or back to the carried creature's garden.
TEST_F(GardenSave, ACarriedInNinthCreatureMovesOneResidentAway) {
    const struct {
        int hero, dark;       // residents already there (the carried creature counts for the hero garden)
        std::vector<s32> rnd; // the draws: the coin (only while both have room), then n
        int moved;            // resident index moved
        int dest;
    } cases[] = {
        {3, 3, {0, 8192}, 2, 3},      // coin below one half: the dark garden
        {3, 3, {20000, 0}, 0, 2},     // coin above: the hero garden
        {8, 3, {28672}, 7, 3},        // the hero garden is full: no coin
        {3, 8, {4096}, 1, 2},         // the dark garden is full: the hero garden
        {7, 8, {12288}, 3, 2},        // both full (the hero garden with the carried one): its own garden
    };
    for (const auto& c : cases) {
        std::memset(GardenRecords, 0, sizeof GardenRecords);
        GardenRecord* r = GardenRecordCurrent();
        int k = 0;
        auto fill = [&](int n, u8 area) {
            for (int i = 0; i < n; ++i, ++k) {
                r->slots[k].kind = 5;
                r->slots[k].homeArea = area;
                r->slots[k].kinderChoice = 0; // in class: not made, still a resident
            }
        };
        fill(8, 1);
        fill(c.hero, 2);
        fill(c.dark, 3);
        PemuSlot& carried = r->slots[23];
        carried.kind = 5;
        carried.homeArea = 2;
        carried.kinderChoice = 0;
        GardenCarriedSlot = &carried;
        GardenArea = 1;
        {
            std::vector<s32> draws = c.rnd;
            draws.resize(40, 0);
            ScriptedRandom rnd(draws);
            GardenResidentsSpawn();
        }
        GardenCarriedSlot = nullptr;
        GardenArea = -1;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(r->slots[i].homeArea, i == c.moved ? c.dest : 1) << c.hero << " " << c.dark << " " << i;
    }
}

class GardenRegistry : public ::testing::Test {
  protected:
    void SetUp() override { ALW_Init(); }
    void TearDown() override {
        for (Task* t : tasks) {
            ALW_Remove(t);
            TaskRelease(t);
        }
        ALW_Init();
    }
    Task* NewTask() {
        Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "obj");
        tasks.push_back(t);
        return t;
    }
    std::vector<Task*> tasks;
};

TEST_F(GardenRegistry, CapacityReuseAndNthSkipFreeEntries) {
    Task* t[33];
    for (int i = 0; i < 32; ++i) {
        t[i] = NewTask();
        ASSERT_EQ(ALW_Register(ALW_CAT_PEMU, t[i], 0, nullptr), 1) << i;
        EXPECT_EQ(t[i]->data1->byte3, i);
    }
    t[32] = NewTask();
    EXPECT_EQ(ALW_Register(ALW_CAT_PEMU, t[32], 0, nullptr), 0);
    EXPECT_EQ(ALW_Count[0], 32);
    EXPECT_EQ(ALW_Remove(t[1]), 1);
    EXPECT_EQ(t[1]->work56, nullptr);
    EXPECT_EQ(ALW_GetNth(0, 1), t[2]);
    EXPECT_EQ(ALW_GetNth(0, 31), nullptr);
    ASSERT_EQ(ALW_Register(ALW_CAT_PEMU, t[32], 0, nullptr), 1);
    EXPECT_EQ(ALW_EntryOf(t[32]), &ALW_Table[0][1]);
    EXPECT_EQ(ALW_GetNth(0, 32), nullptr);
    // Categories without capacity take nobody.
    EXPECT_EQ(ALW_Register(10, NewTask(), 0, nullptr), 0);
}

TEST_F(GardenRegistry, LinksCommandsAndUnregisteredTasks) {
    Task* a = NewTask();
    Task* b = NewTask();
    Task* c = NewTask();
    Task* loose = NewTask();
    ALW_Register(ALW_CAT_PEMU, a, 0, nullptr);
    ALW_Register(ALW_CAT_FRUIT, b, 0, nullptr);
    ALW_Register(ALW_CAT_TOY, c, 0, nullptr);
    ALW_LinkIdCounter = 255;
    ASSERT_EQ(ALW_Pair(a, b), 1);
    EXPECT_EQ(ALW_EntryOf(a)->linkId, 255);
    EXPECT_EQ(ALW_LinkIdCounter, 0);
    EXPECT_EQ(ALW_GetPartnerOfCat(a, ALW_CAT_FRUIT), ALW_EntryOf(b));
    EXPECT_EQ(ALW_GetPartnerOfCat(a, ALW_CAT_TOY), nullptr);
    EXPECT_EQ(ALW_SendCommand(a, 2), 1);
    EXPECT_EQ(ALW_TakeCommand(b), 2);
    EXPECT_EQ(ALW_TakeCommand(b), 0);
    EXPECT_EQ(ALW_LinkedElsewhere(a, c), 1);
    ALW_Unpair(b); // mutual: both sides cleared
    EXPECT_EQ(ALW_EntryOf(a)->partner, nullptr);
    EXPECT_EQ(ALW_EntryOf(a)->linkId, -1);

    ASSERT_EQ(ALW_LinkOneWay(c, a), 1);
    EXPECT_EQ(ALW_EntryOf(c)->linkId, 0);
    EXPECT_EQ(ALW_GetPartner(c), nullptr);
    ALW_EntryOf(a)->linkId = 7;
    ALW_Unpair(c); // one way: the other keeps its partner word, loses its link id
    EXPECT_EQ(ALW_EntryOf(c)->partner, nullptr);
    EXPECT_EQ(ALW_EntryOf(a)->linkId, -1);

    c->data1->pos = {3.0f, 0.0f, 4.0f};
    ALW_SetTarget(a, c);
    EXPECT_FLOAT_EQ(ALW_TargetDistance(a, nullptr), 5.0f);

    EXPECT_EQ(ALW_Pair(loose, a), 0);
    EXPECT_EQ(ALW_SendCommand(loose, 1), 0);
    EXPECT_EQ(ALW_TakeCommand(loose), 0);
    EXPECT_EQ(ALW_GetPartner(loose), nullptr);
    EXPECT_EQ(ALW_HeldPosValid(loose), 0);
    EXPECT_FLOAT_EQ(ALW_TargetDistance(loose, nullptr), -1.0f);
    EXPECT_EQ(ALW_Remove(loose), 1);
}

TEST_F(GardenRegistry, ATaskWithItsOwnRecordIsNotRegisteredAndReleaseFreesNoEntry) {
    Task* own = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, nullptr, "own");
    tasks.push_back(own);
    EXPECT_EQ(ALW_Register(ALW_CAT_TOY, own, 0, nullptr), 0);
    EXPECT_EQ(ALW_Count[ALW_CAT_TOY], 0);
}
} // namespace
