// The module loader with a small shared object built for this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/dll_module.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"

#ifndef ZEL_TEST_DATA_MODULE
#error "the test data module's path is given by the build"
#endif

TEST(DllModuleTest, ExportsAreFoundByNameFromTheResolvedPath) {
    TempFolder root;
    std::filesystem::create_directories(root / "resource/GD_PC/dll/WIN32");
    std::filesystem::copy_file(ZEL_TEST_DATA_MODULE, root / "resource/GD_PC/dll/WIN32/data_dll.DLL");
    plat::CurrentDirectorySet(root.Path());

    DataDllLoad(&DataDll, ".\\resource\\gd_PC\\DLL\\Win32\\Data_DLL.dll");
    ASSERT_NE(DataDll, nullptr);
    ASSERT_NE(DataDll->handle, nullptr);
    auto* table = static_cast<const int*>(DllSymbol("objLandTableTest"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ(table[2], 0x12345678);
    auto* name = static_cast<const char*>(DllSymbol("texListNameTest"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "OBJ_TEST");
    EXPECT_EQ(DllSymbol("objLandTableMissing"), nullptr);
    EXPECT_EQ(DllSymbol(""), nullptr);
    DllModuleRelease(DataDll);
    EXPECT_EQ(DataDll, nullptr);
    EXPECT_EQ(DllSymbol("objLandTableTest"), nullptr);
    plat::CurrentDirectorySet("");
}

TEST(DllModuleTest, MissingModuleOrEmptyPathGivesNull) {
    TempFolder root;
    plat::CurrentDirectorySet(root.Path());
    DllModule* module = nullptr;
    DataDllLoad(&module, "./resource/gd_PC/DLL/Win32/Data_DLL.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->handle, nullptr);
    EXPECT_FALSE(DllModuleLoad("", module));
    // A bare name is a file of the current folder, never a library searched on the system path.
    EXPECT_FALSE(DllModuleLoad("libc.so.6", module));
    root.Write("broken.so", "not a shared object");
    EXPECT_FALSE(DllModuleLoad("broken.so", module));
    DllModuleRelease(module);
    plat::CurrentDirectorySet("");
}

// A module file cut short or with its tables pointing past its end is refused before the system
// loader maps it (which would die of a bus error), with one line saying why.
TEST(DllModuleTest, DamagedModuleFileIsRefusedWithOneLine) {
    std::ifstream in(ZEL_TEST_DATA_MODULE, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 4096u);
    auto patched = [&](size_t at, uint32_t value) {
        std::string b = whole;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    // 32-bit ELF header: segment table offset at 28, section table offset at 32.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut to 4096 bytes", whole.substr(0, 4096)},
        {"cut to its header", whole.substr(0, 52)},
        {"cut inside its header", whole.substr(0, 20)},
        {"cut by one byte", whole.substr(0, whole.size() - 1)},
        {"segment table past the end", patched(28, (uint32_t)whole.size())},
        {"section table past the end", patched(32, (uint32_t)whole.size() - 8)},
    };
    for (const Case& c : cases) {
        TempFolder root;
        root.Write("cut.so", c.bytes);
        plat::CurrentDirectorySet(root.Path());
        DllModule* module = nullptr;
        plat::DebugCaptureStart();
        DataDllLoad(&module, "cut.so");
        const std::string said = plat::DebugCaptureTake();
        ASSERT_NE(module, nullptr) << c.what;
        EXPECT_EQ(module->handle, nullptr) << c.what;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_NE(said.find("cut.so"), std::string::npos) << c.what << ": " << said;
        DllModuleRelease(module);
        plat::CurrentDirectorySet("");
    }
}

// A module with an export of process-wide (GNU unique) binding is refused before the system
// loader maps it: that export would be shared with any other module defining the name (its
// records would read the other module's values) and the module could never be unloaded. One line
// names the module and the symbol.
TEST(DllModuleTest, ModuleWithProcessWideSymbolIsRefusedWithOneLine) {
    TempFolder root;
    std::filesystem::copy_file(ZEL_TEST_UNIQUE_MODULE, root / "unique.so");
    plat::CurrentDirectorySet(root.Path());
    DllModule* module = nullptr;
    plat::DebugCaptureStart();
    DataDllLoad(&module, "unique.so");
    const std::string said = plat::DebugCaptureTake();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->handle, nullptr);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("unique.so"), std::string::npos) << said;
    EXPECT_NE(said.find("uniqueKeysTest"), std::string::npos) << said;
    DllModuleRelease(module);
    // An ordinary module still loads after the refusal.
    std::filesystem::copy_file(ZEL_TEST_DATA_MODULE, root / "plain.so");
    DataDllLoad(&module, "plain.so");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module->handle, nullptr);
    DllModuleRelease(module);
    plat::CurrentDirectorySet("");
}
