// Stage light files: records and derived entries, the companion file, and files of the wrong size.
#include "src/OBJECT/stage_light_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "src/stagelight.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

// The direction is d, d + 1, d + 2, so each component differs and a test can tell which one landed
// where.
StageLightRecord Rec(f32 d, f32 intensity, f32 ambient, f32 r, f32 g, f32 b) {
    return {{d, d + 1.0f, d + 2.0f}, intensity, ambient, {r, g, b}};
}

class StageLightFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The light tables are globals that outlive a test. The 0x55 fill makes a record the load
        // never wrote show up as a huge float instead of passing for zero.
        std::memset(StageLightRecords, 0x55, sizeof(StageLightRecords));
        std::memset(StageLightEntries, 0, sizeof(StageLightEntries));
        stage.stage = 5;
        stage.moduleFile = stage.dataModule = stage.setFiles = stage.camsetFile = false;
        stage.lights = {Rec(0.5f, 2.0f, 0.25f, 1.0f, 0.5f, 0.25f), Rec(-3.0f, 0.5f, 0.75f, 0.2f, 0.4f, 0.8f)};
    }
    ResourceFolder res;
    StageFixture stage;
};

TEST_F(StageLightFile, RecordsAndDerivedEntries) {
    StageFixtureWrite(res, stage);
    // The name must carry the stage number given to the fixture, 5 here, or the load misses the
    // file just written.
    StageLightLoad("stg05_light.bin");
    EXPECT_FLOAT_EQ(StageLightRecords[0].direction[1], 1.5f);
    EXPECT_FLOAT_EQ(StageLightRecords[1].intensity, 0.5f);
    EXPECT_FLOAT_EQ(StageLightRecords[11].colour[2], 0.0f); // written as zero
    const StageLightEntry& e = StageLightEntries[1];
    EXPECT_FLOAT_EQ(e.direction[0], -3.0f);
    EXPECT_FLOAT_EQ(e.direction[2], -1.0f);
    EXPECT_FLOAT_EQ(e.diffuse[0], 0.1f); // colour x intensity
    EXPECT_FLOAT_EQ(e.diffuse[2], 0.4f);
    for (f32 a : e.ambient)
        EXPECT_FLOAT_EQ(a, 0.75f); // grey ambient of the record's level
    // Record 0's green 0.5 times intensity 2.0.
    EXPECT_FLOAT_EQ(StageLightEntries[0].diffuse[1], 1.0f);
}

TEST_F(StageLightFile, CompanionEntriesWin) {
    // Values that record 1 could not give: derived, its direction would start at -3 and its green
    // diffuse would be 0.4 x 0.5 = 0.2.
    StageLightEntry gc{};
    gc.direction[0] = 7.0f;
    gc.diffuse[1] = 0.125f;
    gc.flags = 1;
    gc.word44 = 0x01020304u;
    stage.stage = 66;
    stage.lightEntries = {StageLightEntry{}, gc};
    StageFixtureWrite(res, stage);
    StageLightLoad("stg66_light.bin");
    EXPECT_FLOAT_EQ(StageLightEntries[1].direction[0], 7.0f);
    EXPECT_FLOAT_EQ(StageLightEntries[1].diffuse[1], 0.125f);
    EXPECT_EQ(StageLightEntries[1].flags, 1u);
    EXPECT_EQ(StageLightEntries[1].word44, 0x01020304u);
    // Derived from record 0 this would be 0.25, so even an all-zero companion entry replaces the
    // derived one.
    EXPECT_FLOAT_EQ(StageLightEntries[0].ambient[0], 0.0f); // the companion's zero entry
}

// A short file fills only the whole words it holds; a long one only the table. Neither is read
// past.
TEST_F(StageLightFile, WrongSizes) {
    struct Case {
        s32 bytes;
        // A record is eight 4-byte words. 30 bytes hold seven whole words, so the first blue, at
        // bytes 28 to 31, stays unread; 100 bytes reach past record 1.
        f32 firstBlue, secondX, sixthIntensity;
    };
    for (const Case c :
         {Case{30, 0.0f, 0.0f, 9.0f}, Case{100, 0.25f, -3.0f, 9.0f}, Case{500, 0.25f, -3.0f, 0.0f}}) {
        SCOPED_TRACE(c.bytes);
        // Clears SetUp's fill and the previous case's values, so a zero below means the word was
        // not loaded.
        std::memset(StageLightRecords, 0, sizeof(StageLightRecords));
        // This marker sits at byte 5 x 32 + 12 = 172: beyond 100 bytes it survives, within 500 the
        // file's zero overwrites it.
        StageLightRecords[5].intensity = 9.0f;
        stage.lightFileBytes = c.bytes;
        StageFixtureWrite(res, stage);
        StageLightLoad("stg05_light.bin");
        EXPECT_FLOAT_EQ(StageLightRecords[0].ambient, 0.25f);
        EXPECT_EQ(StageLightRecords[0].colour[2], c.firstBlue);
        EXPECT_EQ(StageLightRecords[1].direction[0], c.secondX);
        EXPECT_EQ(StageLightRecords[5].intensity, c.sixthIntensity);
    }
}

TEST_F(StageLightFile, MissingFileClearsRecordZeroOnly) {
    StageLightRecords[3].ambient = 0.5f;
    // Nothing was written to the folder, so the load finds no file.
    StageLightLoad("stg05_light.bin");
    EXPECT_FLOAT_EQ(StageLightRecords[0].intensity, 0.0f);
    EXPECT_FLOAT_EQ(StageLightRecords[3].ambient, 0.5f);
    // Entries are still derived without a file, here from the ambient level left in record 3.
    EXPECT_FLOAT_EQ(StageLightEntries[3].ambient[1], 0.5f);
}

} // namespace
