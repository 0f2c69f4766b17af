// Module table lookups, module file names and the module loader with synthetic module files.
#include "src/module_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"

namespace {

// The position of each name is the index ModuleLookup must return. EveryEntryStartsAndEnds also
// picks out entries by these numbers (10, 11, 12, 19), so inserting or moving a name means
// adjusting its ranges too.
const char* const kNames[MODULE_TABLE_COUNT] = {
    "ADVERTISE",  "boss_brommik", "boss_varkel", "boss_skavver", "boss_bigbogy", "boss_golem", "boss_golemE",
    "boss_last1", "boss_last2",   "cart",        "pemu_karate",  "pemu_race",    "PEMUMAIN",   "EVENT",
    "ENDING",     "EMBLEMGET",    "MCWARN",      "OTHERPRINT",   "TITLE",        "stg00",      "stg03",
    "stg04",      "stg05",        "stg06",       "stg07",        "stg08",        "stg09",      "stg10",
    "stg11",      "stg12",        "stg13",       "stg14",        "stg15",        "stg16",      "stg17",
    "stg18",      "stg19",        "stg20",       "stg21",        "stg22",        "stg23",      "stg24",
    "stg25",      "stg26",        "stg27",       "stg28",        "stg29",        "stg30",      "stg31",
    "stg32",      "stg33",        "stg34",       "stg35",        "stg36",        "stg37",      "stg38",
    "stg39",      "stg40",        "stg41",       "stg42",        "stg43",        "stg44",      "stg45",
    "stg46",      "stg47",        "stg48",       "stg49",        "stg50",        "stg51",      "stg52",
    "stg53",      "stg54",        "stg55",       "stg56",        "stg57",        "stg58",      "stg59",
};

// Synthetic module files served to the loader.
std::map<std::string, std::vector<u8>> g_files;
// Names passed to FakeRead, in call order and including reads that failed. An empty list therefore
// proves that no read was tried.
std::vector<std::string> g_reads;

// Builds a module file of the given size, filled with 0xA5, with its data size stored high byte
// first at offset 32: 4000 is 0x0FA0 and becomes 00 00 0F A0. A file under 36 bytes cannot hold
// the field, so dataSize is then ignored.
std::vector<u8> ModuleFile(u32 size, u32 dataSize) {
    std::vector<u8> f(size, 0xA5);
    if (size >= 36) {
        f[32] = u8(dataSize >> 24);
        f[33] = u8(dataSize >> 16);
        f[34] = u8(dataSize >> 8);
        f[35] = u8(dataSize);
    }
    return f;
}

// The name is logged before the lookup so that failures are recorded as well. A missing file and
// one larger than the capacity both give -1 and leave dst untouched.
s32 FakeRead(const char* name, void* dst, u32 capacity) {
    g_reads.push_back(name);
    auto it = g_files.find(name);
    if (it == g_files.end() || it->second.size() > capacity) return -1;
    std::memcpy(dst, it->second.data(), it->second.size());
    return static_cast<s32>(it->second.size());
}
// Size queries are not logged in g_reads; an unknown name gives -1.
s32 FakeSize(const char* name) {
    auto it = g_files.find(name);
    return it == g_files.end() ? -1 : static_cast<s32>(it->second.size());
}
// "Expansion" of the test: the stored bytes are the image itself.
s32 FakeExpand(const void* src, u32 len, void* dst, u32 capacity) {
    if (len > capacity) return -1;
    // memmove keeps the copy correct even when the source and destination ranges overlap.
    std::memmove(dst, src, len);
    return static_cast<s32>(len);
}

// Swaps the loader's file routines for the fakes above, so a test decides which files exist by
// filling g_files. The module state lives in globals, which is why each test starts from cleared
// maps and no current mode.
class ModuleTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_files.clear();
        g_reads.clear();
        ModuleFiles = {FakeRead, FakeSize, FakeExpand};
        CurrentMode = nullptr;
        DemoKind = 0;
    }
    void TearDown() override {
        // The module is ended while its tasks and the fake file routines are still in place; the
        // tasks go next, then the default routines come back. Tests that already called ModuleEnd
        // reach it a second time here, so it has to accept having nothing to end.
        ModuleEnd();
        TaskReleaseAll();
        ModuleFiles = ModuleFilesDefault;
        probe.flushAll();
    }
    MemoryProbe probe;
};

TEST_F(ModuleTableTest, EveryNameIsFoundInTableOrderAndUnknownNamesAreNot) {
    for (u32 i = 0; i < MODULE_TABLE_COUNT; ++i) {
        EXPECT_STREQ(ModuleTable[i].name, kNames[i]);
        EXPECT_EQ(ModuleLookup(kNames[i]), static_cast<s32>(i)) << kNames[i];
    }
    EXPECT_EQ(ModuleLookup("stg01"), -1);
    EXPECT_EQ(ModuleLookup("advertise"), -1); // case-sensitive
    EXPECT_EQ(ModuleLookup(nullptr), -1);
}

TEST_F(ModuleTableTest, EveryEntryStartsAndEnds) {
    for (u32 i = 0; i < MODULE_TABLE_COUNT; ++i) {
        // PEMUMAIN is the one name without the D before the extension; strcmp gives 0 for it and
        // nonzero for the rest.
        std::string file = std::string(kNames[i]) + (std::strcmp(kNames[i], "PEMUMAIN") ? "D.REL" : ".REL");
        g_files[file] = ModuleFile(64, 16);
        // Kept for comparison: an ordinary module must install a record different from this one,
        // while entries 10 and 11 must leave it alone.
        ModeRecord* before = CurrentMode;
        ASSERT_EQ(ModuleLoadRel(kNames[i], 0), 1) << kNames[i];
        bool noRecord = i == 10 || i == 11; // the garden activities keep the current mode
        if (noRecord) {
            EXPECT_EQ(CurrentMode, before) << kNames[i];
        } else {
            ASSERT_NE(CurrentMode, nullptr) << kNames[i];
            EXPECT_NE(CurrentMode, before) << kNames[i];
            EXPECT_NE(CurrentMode->init, nullptr);
            EXPECT_NE(CurrentMode->free, nullptr);
            EXPECT_NE(CurrentMode->exec, nullptr);
            // Kind 0 marks play. By index that is 1 to 12 (the boss entries, cart and PEMUMAIN,
            // with 10 and 11 already handled above) and every stage from 19 on; entries 0 and 13
            // to 18 must have another kind.
            bool play = (i >= 1 && i <= 12) || i >= 19;
            EXPECT_EQ(CurrentMode->kind == 0, play) << kNames[i];
            CurrentMode->init();
        }
        ModuleEnd();
        EXPECT_EQ(ModuleFoundEntry, nullptr);
        // Clears the tasks this entry's init may have left, so the next entry does not start among
        // them.
        TaskReleaseAll();
    }
}

// The arenas that play their siblings' objects: the stage's init installs a table in which every
// id up to the highest the objects use plays the cue of its number.
TEST_F(ModuleTableTest, StagesWithCueNumberedSoundsInstallTheirTables) {
    // The sound system must be up first, because the stage inits checked here put their tables
    // into SeTable.
    SoundStartup();
    ASSERT_NE(SeTable, nullptr);
    const struct {
        const char* name;
        u8 count;
    } kCases[] = {{"stg39", 17}, {"stg46", 9}, {"stg49", 7}, {"stg56", 22}, {"stg59", 10},
                   {"stg03", 9},  {"stg17", 17}, {"stg18", 11}, {"stg50", 13},
                   {"stg45", 9},  {"stg53", 19},
                   {"stg05", 5},  {"stg16", 11}, {"stg41", 11}, {"boss_bigbogy", 20},
                   {"boss_brommik", 17}, {"boss_varkel", 17}, {"boss_skavver", 17},
                   {"boss_golem", 12}, {"boss_golemE", 14}, {"stg10", 13},
                   {"stg57", 13}, {"stg04", 6}, {"stg09", 14}, {"stg11", 15}, {"stg12", 8}};
    for (const auto& c : kCases) {
        g_files[std::string(c.name) + "D.REL"] = ModuleFile(64, 16);
        ASSERT_EQ(ModuleLoadRel(c.name, 0), 1) << c.name;
        // Emptied before each init, so a table left by the previous case cannot pass for this
        // module's own.
        SeTable->tables[5] = nullptr;
        CurrentMode->init();
        const SeParamTable* t = SeTable->tables[5];
        ASSERT_NE(t, nullptr) << c.name;
        ASSERT_EQ(t->count, c.count) << c.name;
        for (u8 i = 0; i < c.count; i++) {
            // Entry i must name bank 5 and cue i. For stg49, with count 7, these are cues 0 to 6.
            EXPECT_EQ(t->entries[i].bank, 5) << c.name << " " << int(i);
            EXPECT_EQ(t->entries[i].cue, (s8)i) << c.name << " " << int(i);
        }
        ModuleEnd();
        // Stage 49 ended before its water manager's first frames: no stale pointer is left.
        EXPECT_EQ(SuimenManagerTask, nullptr) << c.name;
        TaskReleaseAll();
    }
    SoundShutdown();
}

// A record's name need not follow its module's name: boss_varkel carries BOSS0 and stg59 carries
// STG25.
TEST_F(ModuleTableTest, RecordNamesAndKindsOfSelectedEntries) {
    struct Case {
        const char* module;
        const char* record;
        s32 kind;
    } cases[] = {
        {"ADVERTISE", "ADVERTIZ", 3},  {"EVENT", "EVENT   ", 2},       {"EMBLEMGET", "EMBLEM_G", 5},
        {"OTHERPRINT", "OTHERPRI", 4}, {"MCWARN", "MCWARN  ", 1},      {"TITLE", "TITLE   ", 1},
        {"cart", "CART    ", 0},       {"boss_varkel", "BOSS0   ", 0}, {"stg59", "STG25   ", 0},
        {"stg06", "STG06   ", 0},      {"PEMUMAIN", "ALMAIN  ", 0},
    };
    for (const Case& c : cases) {
        g_files[std::string(c.module) + (std::strcmp(c.module, "PEMUMAIN") ? "D.REL" : ".REL")] =
            ModuleFile(40, 0);
        ASSERT_EQ(ModuleLoadRel(c.module, 0), 1);
        // The record name is compared as exactly eight characters, padding spaces included, so the
        // check does not rely on a terminator.
        EXPECT_EQ(std::string(CurrentMode->name, 8), c.record);
        EXPECT_EQ(CurrentMode->kind, c.kind);
        ModuleEnd();
    }
}

// The arenas' records, written from their names as strings: all eight letters, play kind.
TEST_F(ModuleTableTest, ArenaRecordsCarryTheirEightLetterNames) {
    const struct {
        const char* module;
        const char* record;
    } cases[] = {
        {"boss_brommik", "BROMMIK "}, {"boss_skavver", "SKAVVER "}, {"boss_bigbogy", "BIGBOGY "},
        {"boss_golem", "GOLEM   "},   {"boss_golemE", "GOLEME  "},  {"boss_last1", "LASTBS1 "},
        {"boss_last2", "LASTBS2 "},
    };
    for (const auto& c : cases) {
        g_files[std::string(c.module) + "D.REL"] = ModuleFile(40, 0);
        ASSERT_EQ(ModuleLoadRel(c.module, 0), 1) << c.module;
        EXPECT_EQ(std::string(CurrentMode->name, 8), c.record);
        EXPECT_EQ(CurrentMode->kind, 0) << c.module;
        EXPECT_NE(CurrentMode->exec, nullptr) << c.module;
        ModuleEnd();
    }
}

TEST_F(ModuleTableTest, FileNames) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {{"stg05", "stg05D.REL"},
                 {"EVENT", "EVENTD.REL"},
                 {"PEMUMAIN", "PEMUMAIN.REL"},
                 {"boss_golemE", "boss_golemED.REL"}};
    char buf[32];
    for (const Case& c : cases) {
        ASSERT_EQ(ModuleFileNameBuild(c.name, buf, sizeof(buf)), 1);
        EXPECT_STREQ(buf, c.file);
    }
    EXPECT_EQ(ModuleFileNameBuild("stg05", buf, 10), 0); // "stg05D.REL" needs 11 bytes
    // A name that does not fit leaves an empty string in the buffer, not a truncated file name.
    EXPECT_STREQ(buf, "");
}

TEST_F(ModuleTableTest, StageNumbersToModuleNames) {
    struct Case {
        u16 stage;
        const char* name;
    } cases[] = {{0, "stg00"},        {5, "stg05"},         {59, "stg59"},        {60, "boss_brommik"},
                 {61, "boss_varkel"}, {62, "boss_skavver"}, {63, "boss_bigbogy"}, {64, "boss_golem"},
                 {65, "boss_last1"},  {66, "boss_last2"},   {67, "boss_golemE"},  {70, "cart"},
                 {71, "cart"},        {90, "PEMUMAIN"},     {68, nullptr},        {69, nullptr},
                 {72, nullptr},       {89, nullptr},        {91, nullptr},        {0xFFFF, nullptr}};
    // Eight bytes hold "stg05" and its terminator, but "boss_brommik" would need 13. The longer
    // names still come back whole, so callers must use the returned pointer and not assume that
    // the text is in buf.
    char buf[8];
    for (const Case& c : cases) {
        const char* got = StageModuleName(c.stage, buf, sizeof(buf));
        if (c.name) {
            ASSERT_NE(got, nullptr) << c.stage;
            EXPECT_STREQ(got, c.name);
        } else {
            EXPECT_EQ(got, nullptr) << c.stage;
        }
    }
}

TEST_F(ModuleTableTest, FlagZeroUsesTheModuleAreaAndZeroesTheDataArea) {
    g_files["stg05D.REL"] = ModuleFile(70, 100);
    // Dirties the expected data area beforehand, so the zeros found below must have been written
    // by the load.
    std::memset(ModuleArea + 96, 0x77, 100);
    ASSERT_EQ(ModuleLoadRel("stg05", 0), 1);
    EXPECT_EQ(ModuleImage, ModuleArea);
    EXPECT_EQ(ModuleData, ModuleArea + 96); // 70 rounded up to 32
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ModuleData[i], 0);
    ModuleEnd();
    // A data size of 0 is valid: the module loads and starts like the others.
    g_files["stg06D.REL"] = ModuleFile(40, 0);
    ASSERT_EQ(ModuleLoadRel("stg06", 0), 1);
    EXPECT_EQ(ModuleImage, ModuleArea); // the same image address again
}

TEST_F(ModuleTableTest, FlagOneBlocksAreFreedAtTheEnd) {
    g_files["EVENTD.REL"] = ModuleFile(50, 4000);
    int live = MemLiveBlockCount();
    ASSERT_EQ(ModuleLoadRel("EVENT", 1), 1);
    // With flag 1 the image and the data each get a heap block, hence two more live blocks;
    // ModuleEnd must give both back.
    EXPECT_EQ(MemLiveBlockCount(), live + 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ModuleImage) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ModuleData) % 32, 0u);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(ModuleData[i], 0);
    // Byte 40 lies past the size field, so it still holds the 0xA5 fill and shows that the file's
    // contents reached the image.
    EXPECT_EQ(ModuleImage[40], 0xA5);
    ModuleEnd();
    EXPECT_EQ(MemLiveBlockCount(), live);
    EXPECT_EQ(ModuleImage, nullptr);
    EXPECT_EQ(ModuleData, nullptr);
}

// The 35-byte file is one byte short of a full size field. With the 64-byte image, 0xFFFFFFF0 more
// bytes wrap to 48 in 32-bit arithmetic, so a limit check on that plain sum would let the file
// through.
TEST_F(ModuleTableTest, BadFilesAreRefusedAndNothingStarts) {
    struct Case {
        const char* what;
        std::vector<u8> file;
        bool present;
        s32 flag;
    } cases[] = {
        {"missing", {}, false, 0},
        {"missing, flag 1", {}, false, 1},
        {"shorter than the header", ModuleFile(20, 0), true, 0},
        {"shorter than the header, flag 1", ModuleFile(35, 0), true, 1},
        {"absurd data size", ModuleFile(64, 0xFFFFFFF0u), true, 0},
        {"absurd data size, flag 1", ModuleFile(64, 0x7FFFFFFFu), true, 1},
    };
    // An all-zero record with null routines. It must still be current after a refused load, and
    // calling any of its routines would crash the test.
    ModeRecord marker = {};
    for (const Case& c : cases) {
        g_files.clear();
        if (c.present) g_files["MCWARND.REL"] = c.file;
        CurrentMode = &marker;
        int live = MemLiveBlockCount();
        EXPECT_EQ(ModuleLoadRel("MCWARN", c.flag), 0) << c.what;
        EXPECT_EQ(CurrentMode, &marker) << c.what;
        EXPECT_EQ(ModuleRunning, 0) << c.what;
        // An unchanged count shows that a refused load keeps no block, including the flag 1 cases.
        EXPECT_EQ(MemLiveBlockCount(), live) << c.what;
        ModuleEnd(); // nothing to end: the marker's empty routines are not called
    }
}

TEST_F(ModuleTableTest, UnknownNameStartsNothing) {
    EXPECT_EQ(ModuleLoadRel("stg01", 0), 0);
    // The name is rejected before any file is read.
    EXPECT_TRUE(g_reads.empty());
}

TEST_F(ModuleTableTest, GardenModuleFromItsCompressedFileFreesNothing) {
    // A flag 1 module is loaded and ended first, so its two heap blocks are already gone when the
    // garden module starts. Ending the garden module, which sits in ModuleArea, must not free them
    // again.
    g_files["EVENTD.REL"] = ModuleFile(50, 64);
    ASSERT_EQ(ModuleLoadRel("EVENT", 1), 1);
    ModuleEnd();
    g_files["PEMUMAIN.prs"] = ModuleFile(100, 0);
    g_files["PEMUMAIN.prs"][32] = 0x40; // read as it stands: 0x40 in a little-endian word
    g_files["PEMUMAIN.prs"][33] = g_files["PEMUMAIN.prs"][34] = g_files["PEMUMAIN.prs"][35] = 0;
    StageNumber = 90;
    int live = MemLiveBlockCount();
    ASSERT_EQ(StageModuleStart(), 1);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "ALMAIN  ");
    EXPECT_EQ(ModuleImage, ModuleArea);
    // The 100-byte image rounds up to 128, where the data starts; its 64 bytes end at 192.
    EXPECT_EQ(ModuleData, ModuleArea + 128);
    EXPECT_EQ(ModuleDataEnd, ModuleArea + 192);
    ModuleEnd();
    EXPECT_EQ(MemLiveBlockCount(), live);
}

TEST_F(ModuleTableTest, StageNumbersStartTheirModules) {
    g_files["cartD.REL"] = ModuleFile(40, 0);
    for (s16 stage : {70, 71}) {
        StageNumber = stage;
        ASSERT_EQ(StageModuleStart(), 1);
        EXPECT_EQ(std::string(CurrentMode->name, 8), "CART    ");
        ModuleEnd();
    }
    // The cart loads above were logged, so the list is emptied before checking that numbers
    // without a module cause no read.
    g_reads.clear();
    for (s16 stage : {68, 69, 80, 95}) {
        StageNumber = stage;
        EXPECT_EQ(StageModuleStart(), 0) << stage;
    }
    EXPECT_TRUE(g_reads.empty());
}

// Stage 5 still starts normally, but a DemoKind of 3 is turned into 1 on the way.
TEST_F(ModuleTableTest, DemoKindThreeBecomesPlaybackWithoutData) {
    g_files["stg05D.REL"] = ModuleFile(40, 0);
    StageNumber = 5;
    DemoKind = 3;
    ASSERT_EQ(StageModuleStart(), 1);
    EXPECT_EQ(DemoKind, 1);
    // DemoKind is a global that TearDown does not reset, so the test puts it back itself.
    DemoKind = 0;
}

} // namespace
