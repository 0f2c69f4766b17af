// The save-file flow over the running menu mode: the title's Start without a chosen file opens
// the file select (menu 9), the options' save entry opens it from the options (menu 24). Save
// files are written by the save layer itself into a private resource folder; damaged and
// truncated ones are made by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzpad.h"
#include "src/Text.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/menu/menu.h"
#include "src/module_table.h"
#include "src/task.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

std::string SlotPath(int n) {
    char path[64];
    std::snprintf(path, sizeof(path), "./resource/gd_PC/SAVEDATA/TARVO2B__S%02d", n);
    return path;
}

bool SlotExists(int n) {
    return kzFileCheck(SlotPath(n).c_str()) == KZ_FILE_OK;
}

// A good save in slot n: the last result, play frames and emblems (garden emblems, at most 9) as given.
void GoodSave(int n, u8 stage = 13, u8 character = 0, u32 frames = 0, u8 emblems = 0) {
    ProgressReset();
    SaveImageBuf.lastStage = stage;
    SaveImageBuf.lastChar = character;
    SaveImageBuf.playFramesTotal = frames;
    for (u8 i = 0; i < emblems && i < 9; i++)
        (i < 5 ? SaveImageBuf.gardenEmblemsA[i] : SaveImageBuf.gardenEmblemsB[i - 5]) = 1;
    ASSERT_TRUE(MenuFixtureSaveWrite(n));
}

// Flips one byte of the save image inside slot n's file: the checksum no longer matches.
void Damage(int n) {
    std::vector<u8> file(CARD_FILE_SIZE);
    ASSERT_EQ(kzReadFile(SlotPath(n).c_str(), file.data(), static_cast<s32>(file.size())), 0);
    file[CARD_IMAGE_OFFSET + 100] ^= 0x5A;
    ASSERT_EQ(kzWriteFile(SlotPath(n).c_str(), file.data(), static_cast<s32>(file.size())), 0);
}

class SaveFlow : public MenuModeTest {
  protected:
    void SetUp() override {
        MenuModeTest::SetUp();
        FileFlowEntered = 1;
    }
    static bool At(s32 id, s32 step) { return MenuId == id && MenuStep == step; }
    // Title, Start with no file chosen: the list of menu 9.
    void ToFileList() {
        ProgressReset();
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        SaveSlot = -1;
        AdvertiseProlog();
        CurrentMode->init();
        started = true;
        ASSERT_GE(Until(100, [] { return At(MENU_TITLE, 2); }), 0);
        Press("RETURN");
        ASSERT_GE(Until(20, [] { return At(MENU_FILE, 3); }), 0);
    }
};

TEST_F(SaveFlow, ListsSlotsZeroToTenWithDamagedOnesBySlotOnly) {
    GoodSave(0, 70, 5, 1000u * 216000u + 3600u * 7u + 60u * 9u, 3);
    GoodSave(2, 13, 1, 216000u * 12u + 3600u * 34u + 60u * 56u, 7);
    GoodSave(3);
    Damage(3);
    res.Put("SAVEDATA/TARVO2B__S05", std::string(100, 'x')); // truncated
    GoodSave(11);                                            // outside the listed slots
    ToFileList();
    const FileSelectRecord& r = FileSelectRec;
    ASSERT_EQ(r.count, 4);
    struct Row {
        u8 slot, damaged, stage, character, emblems;
        s32 hours, minutes, seconds;
    } rows[] = {{0, 0, 70, 5, 3, 1000, 7, 9},
                {2, 0, 13, 1, 7, 12, 34, 56},
                {3, 1, 0, 0, 0, 0, 0, 0},
                {5, 1, 0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 4; i++) {
        const FileEntry& e = r.entries[i];
        EXPECT_EQ(e.slot, rows[i].slot) << i;
        EXPECT_EQ(e.damaged, rows[i].damaged) << i;
        EXPECT_EQ(e.lastStage, rows[i].stage) << i;
        EXPECT_EQ(e.character, rows[i].character) << i;
        EXPECT_EQ(e.emblems, rows[i].emblems) << i;
        EXPECT_EQ(e.hours, rows[i].hours) << i;
        EXPECT_EQ(e.minutes, rows[i].minutes) << i;
        EXPECT_EQ(e.seconds, rows[i].seconds) << i;
        EXPECT_EQ(e.checksum != 0, !rows[i].damaged) << i;
    }
    EXPECT_EQ(r.canCreate, 1);
    EXPECT_EQ(r.allUsed, 0);
    EXPECT_EQ(r.listShown, 1);
    EXPECT_EQ(r.listFocus, 1);
    // The scan only read: the damaged file is as it was and the live state is untouched.
    SaveImage read;
    EXPECT_EQ(CardSaveRead(0, SlotPath(3).c_str(), &read), 0);
    EXPECT_NE(read.checksum, SaveImageChecksum(read));
    EXPECT_EQ(SaveSlot, -1);

    // No wrap: up at the top, down past the last entry onto the new-file row and no further.
    Press("UP");
    EXPECT_EQ(r.cursor, 0);
    EXPECT_EQ(r.prompt, 25);
    Press("DOWN", 3);
    EXPECT_EQ(r.cursor, 3);
    EXPECT_EQ(r.onNewRow, 0);
    Press("DOWN", 2);
    EXPECT_EQ(r.onNewRow, 1);
    EXPECT_EQ(r.cursor, 3);
    Press("UP");
    EXPECT_EQ(r.onNewRow, 0);
    EXPECT_EQ(r.cursor, 3);
    // Back from the title's file select does nothing.
    Press("Z");
    EXPECT_TRUE(At(MENU_FILE, 3));
    EXPECT_EQ(r.listFocus, 1);

    // A damaged entry offers only formatting: Yes deletes it and the flow lists again.
    Press("UP");
    ASSERT_EQ(r.cursor, 2);
    Press("X");
    EXPECT_TRUE(At(MENU_FILE, 6));
    EXPECT_EQ(r.twoChoices, 1);
    EXPECT_EQ(r.choice, 1);
    EXPECT_EQ(r.prompt, 707);
    Press("LEFT");
    Press("X");
    EXPECT_TRUE(At(MENU_FILE, 15));
    ASSERT_GE(Until(100, [] { return MenuStep != 15; }), 0);
    EXPECT_FALSE(SlotExists(3));
    ASSERT_GE(Until(10, [] { return At(MENU_FILE, 3); }), 0);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.entries[2].slot, 5);
    EXPECT_EQ(SaveSlot, -2);
}

TEST_F(SaveFlow, NewFileWaitsASecondAndTakesTheFirstFreeSlot) {
    GoodSave(0);
    GoodSave(1);
    GoodSave(3);
    ToFileList();
    Press("DOWN", 3);
    ASSERT_EQ(FileSelectRec.onNewRow, 1);
    pads.Key("X", true);
    Frame();
    pads.Key("X", false);
    ASSERT_TRUE(At(MENU_FILE, 12));
    const f64 chosen = FileOpStart;
    // The indicator shows every frame of the wait; nothing is written before a second has passed.
    int frames = 0;
    while (MenuStep == 12 && frames < 200) {
        EXPECT_FALSE(SlotExists(2));
        Frame();
        frames++;
    }
    EXPECT_GE(Timer::Instance()->ElapsedMs() - 16.0 - chosen, 1000.0);
    EXPECT_TRUE(SlotExists(2));
    EXPECT_EQ(SaveSlot, 0);
    EXPECT_EQ(std::string(SaveFileName), SlotPath(2));
    // Back to the title's step 4, which opens the main menu.
    ASSERT_GE(Until(10, [] { return MenuId == MENU_MAIN; }), 0);
    EXPECT_EQ(FileSelectRec.h.show, 0);
}

// Slots 1 to 10 all taken, one of them damaged: the list offers a new file, but none can be made.
// The live progress stays as it was while the flow pauses, and no file is in use.
TEST_F(SaveFlow, NoFreeSlotForANewFileLeavesTheLiveProgress) {
    for (int n = 1; n <= 10; n++)
        GoodSave(n);
    Damage(5);
    ToFileList();
    ASSERT_EQ(FileSelectRec.count, 10);
    ASSERT_EQ(FileSelectRec.canCreate, 1);
    Progress.storyPos = 9;
    SaveImageBuf.stages[9].grades[2] = 3;
    Press("DOWN", 11);
    ASSERT_EQ(FileSelectRec.onNewRow, 1);
    Press("X");
    ASSERT_TRUE(At(MENU_FILE, 12));
    ASSERT_GE(Until(200, [] { return MenuStep == 14; }), 0);
    EXPECT_EQ(Progress.storyPos, 9);
    EXPECT_EQ(SaveImageBuf.stages[9].grades[2], 3);
    EXPECT_EQ(SaveSlot, -2);
    ASSERT_GE(Until(70, [] { return At(MENU_FILE, 3); }), 0);
    EXPECT_EQ(Progress.storyPos, 9);
    for (int n = 1; n <= 10; n++)
        EXPECT_TRUE(SlotExists(n)) << n;
}

// A new file whose write fails is not made either: the game in play and its own file stay.
TEST_F(SaveFlow, ANewFileThatCannotBeWrittenLeavesTheGameInPlayAndItsFile) {
    GoodSave(0);
    GoodSave(1);
    ToFileList();
    SaveSlot = 0; // the game of slot 1 is in play
    SavePathSlot(1);
    SaveFileName = SavePathS;
    Progress.storyPos = 9;
    SaveImageBuf.stages[9].grades[2] = 3;
    Press("DOWN", 3);
    ASSERT_EQ(FileSelectRec.onNewRow, 1);
    KzFileWriteLimit = 0;
    Press("X");
    ASSERT_TRUE(At(MENU_FILE, 12));
    const int paused = Until(200, [] { return MenuStep == 14; });
    KzFileWriteLimit = -1;
    ASSERT_GE(paused, 0);
    EXPECT_EQ(Progress.storyPos, 9);
    EXPECT_EQ(SaveImageBuf.stages[9].grades[2], 3);
    EXPECT_EQ(SaveSlot, 0);
    EXPECT_EQ(std::string(SaveFileName), SlotPath(1));
    ASSERT_GE(Until(70, [] { return At(MENU_FILE, 3); }), 0);
    EXPECT_EQ(Progress.storyPos, 9);
    EXPECT_EQ(FileSelectRec.count, 2); // no save was made in slot 2
}

TEST_F(SaveFlow, ElevenFilesAllowNoNewFileAndTenGoodOnesShowTheFullPrompt) {
    struct Case {
        int first, last; // good files in these slots
        u8 allUsed;
        s32 prompt; // after confirming the new-file row
    } cases[] = {{0, 10, 0, 25}, {1, 10, 1, 705}};
    for (const Case& c : cases) {
        for (int n = 0; n <= 10; n++)
            kzFileDelete(SlotPath(n).c_str());
        for (int n = c.first; n <= c.last; n++)
            GoodSave(n);
        ToFileList();
        const FileSelectRecord& r = FileSelectRec;
        EXPECT_EQ(r.count, c.last - c.first + 1);
        EXPECT_EQ(r.canCreate, 0);
        EXPECT_EQ(r.allUsed, c.allUsed);
        Press("DOWN", 11);
        ASSERT_EQ(r.onNewRow, 1);
        Press("X");
        EXPECT_TRUE(At(MENU_FILE, 3));
        EXPECT_EQ(r.prompt, c.prompt);
        MenuModeFree();
        TaskReleaseAll();
        started = false;
    }
}

TEST_F(SaveFlow, LoadFromTheOptionsReturnsThereAndBackLeaves) {
    GoodSave(1);
    GoodSave(4, 22, 6);
    ProgressReset();
    SaveImageBuf.stages[9].grades[2] = 3;
    ASSERT_TRUE(MenuFixtureSaveWrite(6));
    ToFileList();
    // Load slot 1 first: then the main menu and the options' save entry.
    Press("X");
    ASSERT_TRUE(At(MENU_FILE, 5));
    EXPECT_EQ(FileSelectRec.choice, 1);
    Press("LEFT");
    Press("X");
    ASSERT_GE(Until(100, [] { return At(MENU_MAIN, 2); }), 0);
    EXPECT_EQ(std::string(SaveFileName), SlotPath(1));
    Press("DOWN", 4);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 16; }), 0);
    Press("DOWN", 3);
    Press("X");
    ASSERT_GE(Until(200, [] { return At(MENU_OPTIONS, 3); }), 0);
    Press("LEFT"); // the save entry
    Press("X");
    ASSERT_GE(Until(20, [] { return At(MENU_FILE_FROM_OPTIONS, 3); }), 0);

    // Load slot 6: its progress becomes the live one, and the flow hands back to the options.
    Press("DOWN", 2);
    ASSERT_EQ(FileSelectRec.entries[FileSelectRec.cursor].slot, 6);
    Press("X");
    Press("LEFT");
    Press("X");
    ASSERT_TRUE(At(MENU_FILE_FROM_OPTIONS, 13));
    ASSERT_GE(Until(100, [] { return MenuId == MENU_OPTIONS; }), 0);
    EXPECT_EQ(MenuStep, 1);
    EXPECT_EQ(SaveImageBuf.stages[9].grades[2], 3);
    EXPECT_EQ(std::string(SaveFileName), SlotPath(6));
    EXPECT_EQ(OptionsRec.h.show, 1);

    // From the options, back in the list returns to the options without touching the progress.
    ASSERT_GE(Until(200, [] { return At(MENU_OPTIONS, 3); }), 0);
    Press("LEFT");
    Press("X");
    ASSERT_GE(Until(20, [] { return At(MENU_FILE_FROM_OPTIONS, 3); }), 0);
    Press("Z");
    ASSERT_GE(Until(5, [] { return MenuId == MENU_OPTIONS; }), 0);
    EXPECT_EQ(MenuStep, 1);
    EXPECT_EQ(SaveImageBuf.stages[9].grades[2], 3);
    EXPECT_EQ(std::string(SaveFileName), SlotPath(6));
}

// From the options, with slot 1's game loaded: a load or a deletion of slot 2 that fails (the file
// damaged or removed during the wait), a new file with slots 1 to 10 all taken, or the deletion of
// slot 2, leaves slot 1's game in play and slot 1 the file in use, so that the game goes on saving
// there and never into another slot's name.
TEST_F(SaveFlow, AFailedOperationFromTheOptionsKeepsTheFileInUse) {
    struct Case {
        const char* name;
        int lastFile; // good files in slots 1 to lastFile, slot 5 damaged when it is 10
        const char* keys[5]; // from the list on slot 1 to the operation's wait
        s32 waitStep;
        void (*spoil)(); // what happens during the wait
    } cases[] = {
        {"load", 2, {"DOWN", "X", "LEFT", "X", nullptr}, 13, [] { Damage(2); }},
        {"delete", 2, {"DOWN", "X", "RIGHT", "X", "LEFT"}, 15, [] { kzFileDelete(SlotPath(2).c_str()); }},
        {"new file", 10, {nullptr}, 12, [] {}},
        {"deletion of another file", 2, {"DOWN", "X", "RIGHT", "X", "LEFT"}, 15, nullptr},
    };
    for (const Case& c : cases) {
        for (int n = 0; n <= 10; n++)
            kzFileDelete(SlotPath(n).c_str());
        for (int n = 1; n <= c.lastFile; n++)
            GoodSave(n, 14);
        ToFileList();
        Press("X");
        Press("LEFT");
        Press("X");
        ASSERT_GE(Until(100, [] { return At(MENU_MAIN, 2); }), 0) << c.name;
        Press("DOWN", 4);
        Press("X");
        ASSERT_GE(Until(60, [] { return MenuStep == 16; }), 0) << c.name;
        Press("DOWN", 3);
        Press("X");
        ASSERT_GE(Until(200, [] { return At(MENU_OPTIONS, 3); }), 0) << c.name;
        if (c.lastFile == 10) Damage(5);
        Press("LEFT");
        Press("X");
        ASSERT_GE(Until(20, [] { return At(MENU_FILE_FROM_OPTIONS, 3); }), 0) << c.name;
        if (c.lastFile == 10) {
            ASSERT_EQ(FileSelectRec.canCreate, 1);
            Press("DOWN", 10);
            ASSERT_EQ(FileSelectRec.onNewRow, 1);
        }
        for (const char* key : c.keys)
            if (key) Press(key);
        Press("X");
        ASSERT_TRUE(At(MENU_FILE_FROM_OPTIONS, c.waitStep)) << c.name;
        Progress.storyPos = 9;
        if (c.spoil) c.spoil();
        // A failure pauses the flow; a deletion that works lists the files again.
        ASSERT_GE(Until(100, [&] { return c.spoil ? MenuStep == 14 : MenuStep == 9; }), 0) << c.name;
        if (!c.spoil) {
            EXPECT_FALSE(SlotExists(2));
        }
        EXPECT_EQ(SaveSlot, 0) << c.name;
        EXPECT_EQ(std::string(SaveFileName), SlotPath(1)) << c.name;
        EXPECT_EQ(Progress.storyPos, 9) << c.name;
        MenuModeFree();
        TaskReleaseAll();
        started = false;
    }
}

TEST_F(SaveFlow, ChangedFilesRestartTheFlowAndAFileDamagedBeforeLoadingIsNotLoaded) {
    GoodSave(1, 13);
    GoodSave(2, 14);
    ToFileList();
    ASSERT_EQ(FileSelectRec.count, 2);
    GoodSave(7); // written behind the screen's back
    bool restarted = false;
    ASSERT_GE(Until(30,
                    [&] {
                        restarted |= MenuStep == 16 || MenuStep == 0;
                        return restarted && At(MENU_FILE, 3);
                    }),
              0);
    EXPECT_EQ(FileSelectRec.count, 3);

    // Slot 2 is damaged while its load waits: the live state stays, the flow pauses and lists again.
    ProgressReset();
    Progress.storyPos = 9;
    Press("DOWN");
    Press("X");
    Press("LEFT");
    Press("X");
    ASSERT_TRUE(At(MENU_FILE, 13));
    Damage(2);
    ASSERT_GE(Until(100, [] { return MenuStep == 14; }), 0);
    EXPECT_EQ(Progress.storyPos, 9);
    EXPECT_EQ(SaveSlot, -2);
    PlaySubMode = 5;
    ASSERT_GE(Until(70, [] { return At(MENU_FILE, 3); }), 0);
    EXPECT_EQ(PlaySubMode, 0); // the flow's reset after the pause
    EXPECT_EQ(FileSelectRec.entries[1].damaged, 1);
    EXPECT_TRUE(SlotExists(2));
}

// The list rescans every tenth frame: a damaged file is said once, and again only once it has
// been written afresh and damaged anew.
TEST_F(SaveFlow, ADamagedFileIsReportedOnceWhileTheListRescans) {
    GoodSave(3);
    Damage(3);
    res.Put("SAVEDATA/TARVO2B__S05", std::string(100, 'x'));
    const auto count = [](const std::string& log, const char* what) {
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            n++;
        return n;
    };
    testing::internal::CaptureStderr();
    ToFileList();
    Until(60, [] { return false; });
    GoodSave(3);
    Damage(3);
    Until(60, [] { return false; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(At(MENU_FILE, 3));
    EXPECT_EQ(count(log, "S03: checksum does not match"), 2) << log;
    EXPECT_EQ(count(log, "S05: truncated"), 1) << log;
}

// A save file that is there but cannot be read at this moment (here: no memory for the read) is
// not a free slot: a new file goes to the next slot that has no file, and the list does not offer
// the unreadable one for formatting.
namespace {
int g_failCardBlocks = 0;
void* CardBlockFailingAlloc(u32 size, const char* file, s32 line) {
    if (size == CARD_BLOCK_SIZE + sizeof(MemBlockHeader) && g_failCardBlocks > 0) {
        g_failCardBlocks--;
        return nullptr;
    }
    return MemTableAlloc(size, file, line);
}
const MemManager kCardBlockFailing = {CardBlockFailingAlloc, MemFreeDeferred, MemTableCalloc, MemTableRealloc};
} // namespace

TEST_F(SaveFlow, AnUnreadableFileIsNeitherOverwrittenByANewFileNorListed) {
    GoodSave(1, 42);
    std::vector<u8> before(CARD_FILE_SIZE);
    ASSERT_EQ(kzReadFile(SlotPath(1).c_str(), before.data(), static_cast<s32>(before.size())), 0);
    SaveSlot = 0;
    const MemManager* kept = MemManagerPtr;
    MemManagerPtr = &kCardBlockFailing;
    g_failCardBlocks = 1; // the read of slot 1 finds no memory; the write that follows does
    const s32 made = FileCreateNew();
    MemManagerPtr = kept;
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(SlotExists(2));
    std::vector<u8> after(CARD_FILE_SIZE);
    ASSERT_EQ(kzReadFile(SlotPath(1).c_str(), after.data(), static_cast<s32>(after.size())), 0);
    EXPECT_EQ(after, before);

    FileScanRecord scan{};
    MemManagerPtr = &kCardBlockFailing;
    g_failCardBlocks = 1; // slot 1's read fails again during the scan
    FileListScan(&scan, 0);
    MemManagerPtr = kept;
    ASSERT_EQ(scan.entries, 1);
    EXPECT_EQ(scan.list[0].slot, 2);
    EXPECT_EQ(scan.list[0].damaged, 0);
}

// The screen over the data module's frames and device models: the header bar's five pieces,
// a file's row (label, character, stage picture) and the new-file row; the English models of the
// two present devices shown, the Japanese ones hidden, and the selected one turning 546 a frame.
TEST_F(SaveFlow, ScreenDrawsItsRowsAndTurnsTheShownDeviceModel) {
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    TextLanguage = 1;
    GoodSave(1, 13);
    ToFileList();
    ASSERT_EQ(FileSelectRec.count, 1);
    ASSERT_GE(Until(60, [] { return !FileSelectRec.h.busy; }), 0);
    Task* screen = TaskFindByName("fileSelectExec");
    ASSERT_NE(screen, nullptr);
    const void* list = GetDataExport("texlist_fileSelect");
    MenuSpriteCount = 0;
    screen->disp(screen);
    std::map<f32, int> rows; // the screen's own sprites by y
    for (s32 i = 0; const KZS_SPRITE* sp = MenuSpriteQueued(i); i++)
        if (sp->texlist == list) rows[sp->pos.y]++;
    MenuSpriteCount = 0;
    EXPECT_EQ(rows, (std::map<f32, int>{{96.0f, 5}, {142.0f, 3}, {242.0f, 1}}));

    KZS_OBJECT** roots = static_cast<KZS_OBJECT**>(GetDataExport("cardObj"));
    ASSERT_NE(roots, nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ((roots[i]->evalFlags & 0x100u) != 0, i % 2 == 0) << i; // both devices are present
    const s32 angle = roots[1]->ang[1];
    screen->exec(screen);
    EXPECT_EQ(roots[1]->ang[1], (angle + 546) & 0xFFFF);
    DataLibraryUnload();
    TextLanguage = 0;
}

TEST(FileSelectScreen, NewFileRowAndStagePictures) {
    struct Row {
        s32 count, top, shown;
    } rows[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 0}, {3, 1, 1}, {10, 7, 0}, {10, 8, 1}, {11, 9, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(FileSelectNewRowShown(r.count, r.top), r.shown) << r.count << " " << r.top;
    struct Stage {
        s32 stage, character, frame;
    } stages[] = {{0, 0, -1}, {3, 0, 45},  {13, 0, 41}, {45, 0, -1}, {46, 0, 0},
                  {59, 0, 0}, {60, 0, -1}, {70, 5, 66}, {70, 0, 49}, {-1, 0, -1}};
    for (const Stage& s : stages)
        EXPECT_EQ(FileSelectStageFrame(s.stage, s.character), s.frame) << s.stage;
}

} // namespace
