// The module loader with a small shared object built for this test.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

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
