// Library file access: whole-file writes that replace atomically, reads, checks and the data
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/resource_file.h"
#include "platform/record.h"
#include "platform/system.h"
#include "src/Kzutil/kzfile.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test runs with a fresh temporary folder as the current directory, so the "./" paths given
// to the library and the `folder_ / ...` paths in the checks name the same files.
class KzFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = plat::CurrentDirectory();
        plat::CurrentDirectorySet(folder_.Path());
    }
    void TearDown() override {
        // The write limit and the data folder are globals that outlive the fixture. They are put
        // back here so that a test stopped by a failed ASSERT can't pass its settings on to the
        // next one.
        KzFileWriteLimit = -1;
        kzChangeDirectory("..");
        // Leaves the temporary folder before `folder_` is destroyed, which happens after TearDown.
        plat::CurrentDirectorySet(old_);
    }
    TempFolder folder_;
    std::string old_;
};

TEST_F(KzFileTest, WriteThenReadBackMakingFolders) {
    const std::string data = "0123456789";
    plat::RecordClear();
    ASSERT_EQ(kzWriteFile("./resource/gd_PC/SAVEDATA/F", data.data(), 10), 0);
    EXPECT_EQ(FileText(folder_ / "resource/gd_PC/SAVEDATA/F"), data);
    EXPECT_FALSE(PathExists(folder_ / "resource/gd_PC/SAVEDATA/F.tmp"));
    // The new file is on the disk before it is put over the old one.
    std::vector<std::string> steps;
    for (const std::string& line : plat::RecordedWith("fs.")) {
        // Folder creation is left out, so the expected order holds however many folders the path
        // needed.
        if (line.rfind("fs.mkdir", 0) == 0) continue;
        // Keeps only the operation name, the text before the first space.
        steps.push_back(line.substr(0, line.find(' ')));
    }
    const std::vector<std::string> order = {"fs.open_write", "fs.close_synced", "fs.rename"};
    EXPECT_EQ(steps, order);

    char buffer[100] = {};
    s32 got = -1, more = -1;
    EXPECT_EQ(kzReadFileCount("./resource/gd_PC/SAVEDATA/F", buffer, 100, &got, &more), 0);
    EXPECT_EQ(got, 10);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(std::string(buffer, 10), data);
    // A buffer shorter than the file is no error: 4 of the 10 bytes fit, so the call still returns
    // 0 and `more` becomes 1.
    EXPECT_EQ(kzReadFileCount("./resource/gd_PC/SAVEDATA/F", buffer, 4, &got, &more), 0);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(kzReadFile("./resource/gd_PC/SAVEDATA/none", buffer, 100), KZ_FILE_ERR_OPEN);
}

TEST_F(KzFileTest, FailedWritesKeepTheOldFile) {
    folder_.Write("save", "old contents");
    const std::string fresh(64, 'n');

    KzFileWriteLimit = 10; // the disk fills after 10 bytes
    EXPECT_EQ(kzWriteFile("./save", fresh.data(), 64), KZ_FILE_ERR_OPEN);
    EXPECT_EQ(FileText(folder_ / "save"), "old contents");
    EXPECT_FALSE(PathExists(folder_ / "save.tmp"));

    KzFileWriteLimit = -1;
    // Writing a file below save.tmp makes save.tmp itself a folder.
    folder_.Write("save.tmp/blocker", ""); // the temporary file cannot be opened
    EXPECT_EQ(kzWriteFile("./save", fresh.data(), 64), KZ_FILE_ERR_OPEN);
    EXPECT_EQ(FileText(folder_ / "save"), "old contents");
}

TEST_F(KzFileTest, AWriteThatFailsOnCloseKeepsTheOldFile) {
    // Every write to this device is taken into the stream's buffer and fails when it is flushed.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    folder_.Write("save", "old contents");
    // The library opens save.tmp as its temporary file and so writes through the link to the
    // device.
    std::filesystem::create_symlink("/dev/full", folder_ / "save.tmp");
    const std::string fresh(64, 'n');
    EXPECT_EQ(kzWriteFile("./save", fresh.data(), 64), KZ_FILE_ERR_OPEN);
    // If the failed close went unnoticed, the rename would put the link in place of the save. The
    // ASSERT stops the test then, because reading /dev/full yields zeros without end.
    ASSERT_FALSE(std::filesystem::is_symlink(folder_ / "save"));
    EXPECT_EQ(FileText(folder_ / "save"), "old contents");
}

TEST_F(KzFileTest, ChecksAndDeleteStoreTheirStatus) {
    EXPECT_EQ(kzFileCheck("./missing"), KZ_FILE_ERR_OPEN);
    EXPECT_EQ(KzFileStatus, KZ_FILE_ERR_OPEN);
    // Unlike kzFileCheck, this check creates a missing file, empty, along with its folder.
    EXPECT_EQ(kzFileCheck3("./sub/made"), 0);
    EXPECT_EQ(KzFileStatus, 0);
    EXPECT_TRUE(PathExists(folder_ / "sub/made"));
    EXPECT_EQ(FileText(folder_ / "sub/made"), "");
    EXPECT_EQ(kzFileCheck("./sub/made"), 0);
    EXPECT_EQ(kzFileDelete("./sub/made"), 0);
    EXPECT_EQ(kzFileDelete("./sub/made"), KZ_FILE_ERR_OPEN);
    EXPECT_EQ(KzFileStatus, KZ_FILE_ERR_OPEN);
}

TEST_F(KzFileTest, DataFolderChanges) {
    struct Case {
        const char* name;
        // The rows build on each other, each starting from the folder the row before left. Names
        // with a slash change nothing, so "../up" and "a/b" stay in gd_PC/EVENT/, while ".." and
        // null lead back to gd_PC/.
        const char* folder;
    } cases[] = {{"EVENT", "gd_PC/EVENT/"}, {"..", "gd_PC/"},        {"EVENT", "gd_PC/EVENT/"},
                 {"../up", "gd_PC/EVENT/"}, {"a/b", "gd_PC/EVENT/"}, {nullptr, "gd_PC/"}};
    for (const Case& c : cases) {
        kzChangeDirectory(c.name);
        EXPECT_STREQ(KzDataFolder, c.folder) << (c.name ? c.name : "null");
        EXPECT_EQ(DataFolder, c.folder);
    }
}

} // namespace
