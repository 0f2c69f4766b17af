// External data module: loading a small shared object from the resource folder and looking its
// data objects up by name; a missing module or name gives null.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/dll_module.h"
#include "platform/system.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/pemu_main.h"
#include "src/datalib.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"

namespace {

struct TexName {
    const char* name;
    u32 attributes;
    u32 texture;
};
struct TexList {
    TexName* textures;
    u32 count;
};
struct LandTable {
    s16 count;
    s16 flags;
    f32 farClip;
    void* columns;
    void* animations;
    const char* textureName;
    TexList* textureList;
};

class DataModule : public ::testing::Test {
  protected:
    void TearDown() override { DataLibraryUnload(); }
    void InstallModule() {
        std::ifstream in(DATALIB_FIXTURE_PATH, std::ios::binary);
        ASSERT_TRUE(in.good()) << DATALIB_FIXTURE_PATH;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res_.Put("DLL/Win32/Data_DLL.dll", bytes);
    }

    ResourceFolder res_;
};

TEST_F(DataModule, NothingBeforeLoad) {
    EXPECT_EQ(GetDataExport("objLandTable0005"), nullptr);
    EXPECT_EQ(GetDataExport(nullptr), nullptr);
}

TEST_F(DataModule, MissingModule) {
    EXPECT_EQ(LoadDataLibrary(), 0);
    ASSERT_NE(DataDll, nullptr); // a holder without a module
    EXPECT_EQ(DataDll->handle, nullptr);
    EXPECT_EQ(GetDataExport("objLandTable0005"), nullptr);
}

TEST_F(DataModule, ExportsByName) {
    InstallModule();
    for (s32 mode : {1, 0}) { // both loading loops
        NowLoadingMode = mode;
        ASSERT_EQ(LoadDataLibrary(), 1);
        const LandTable* land = (const LandTable*)GetDataExport("objLandTable0005");
        const TexList* tex = (const TexList*)GetDataExport("texlist_landtx05");
        ASSERT_NE(land, nullptr);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(land->count, 12);
        EXPECT_EQ(land->farClip, -5000.0f);
        EXPECT_STREQ(land->textureName, "landtx05");
        EXPECT_EQ(land->textureList, tex);
        ASSERT_EQ(tex->count, 3u);
        EXPECT_STREQ(tex->textures[2].name, "landtx05_c");
        EXPECT_EQ(GetDataExport("objLandTable0006"), nullptr);
        EXPECT_EQ(GetDataExport(""), nullptr);
    }
    NowLoadingMode = 1;
    DataLibraryUnload();
    EXPECT_EQ(DataDll, nullptr);
    EXPECT_EQ(GetDataExport("texlist_landtx05"), nullptr);
}

// A list of the module left current is let go with the module.
TEST_F(DataModule, UnloadingLeavesNoTextureStateWithAModuleList) {
    InstallModule();
    ASSERT_EQ(LoadDataLibrary(), 1);
    KZS_TEXTURE_LIST* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_landtx05"));
    ASSERT_NE(list, nullptr);
    KZS_TEXTURE_LIST own = {};
    kzTexStates[0].texList = list;
    kzTexStates[1].texList = &own;
    DataLibraryUnload();
    EXPECT_EQ(kzTexStates[0].texList, nullptr);
    EXPECT_EQ(kzTexStates[1].texList, &own);
    kzTexStates[1].texList = nullptr;
}

// A table export is read at an index below the count its display gives and within the module's
// data; past either the entry is none, with a line.
TEST_F(DataModule, TableEntriesWithinTheirCountAndTheModule) {
    InstallModule();
    ASSERT_EQ(LoadDataLibrary(), 1);
    static const char* const kNames[2] = {"fixture_name_table", "fixture_no_table"};
    DataExportTable<2> tables = {kNames, "table test"};
    const TexList* tex = (const TexList*)GetDataExport("texlist_landtx05");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tables.Entry<TexName>(0, 2, 3), &tex->textures[2]);
    EXPECT_EQ(tables.Entry<TexName>(1, 0, 3), nullptr); // no such table
    plat::DebugCaptureStart();
    EXPECT_EQ(tables.Entry<TexName>(0, 3, 3), nullptr);
    // A count the module's data cannot hold: an index far past the table is not read.
    EXPECT_EQ(tables.Entry<TexName>(0, 1u << 24, 1u << 25), nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "table test: entry 3 of \"fixture_name_table\" asked for; the table holds 3"),
              1u)
        << log;
    EXPECT_EQ(Occurrences(log, "run past their image"), 1u) << log;
}

// The garden's motion sub-module runs the begin routine of the module loaded now: one looked up
// with no module (or with a module since gone) is not kept.
TEST_F(DataModule, GardenMotionRoutinesComeFromTheModuleLoadedNow) {
    const ModuleEntry& motion = GardenModuleTable[GARDEN_MODULE_MOTION];
    GardenMotionModuleLoad(); // no module: no routine
    EXPECT_EQ(motion.begin, nullptr);
    InstallModule();
    ASSERT_EQ(LoadDataLibrary(), 1);
    const int* calls = static_cast<const int*>(GetDataExport("fixture_prolog_calls"));
    ASSERT_NE(calls, nullptr);
    GardenMotionModuleLoad();
    EXPECT_EQ(*calls, 1);
    GardenMotionModuleLoad(); // a second visit with the same module
    EXPECT_EQ(*calls, 2);
    DataLibraryUnload();
    GardenMotionModuleLoad(); // the module is gone, and its routine with it
    EXPECT_EQ(motion.begin, nullptr);
}

TEST(DataModulePath, NormalizeCopy) {
    char buf[32];
    EXPECT_STREQ(PathNormalizeCopy("MLT//se/\\bank.mlt", buf, sizeof buf), "MLT\\se\\bank.mlt");
    char small[8];
    EXPECT_STREQ(PathNormalizeCopy("a/very/long/path", small, sizeof small), "");
}

} // namespace
