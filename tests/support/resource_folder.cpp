/*
 * Gives a test its own working folder: the constructor installs the quiet screen and moves into
 * the temporary directory, and the destructor returns to the earlier directory and removes the
 * screen.
 */
#include "tests/support/resource_folder.h"

#include <chrono>
#include <thread>

#include "platform/system.h"

void QuietLoadingScreen::NowLoadingPass() {
    Sleep(1);
}
void QuietLoadingScreen::CurrentFramePass() {
    Sleep(1);
}
void QuietLoadingScreen::Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ResourceFolder::ResourceFolder() {
    LoadingScreen::SetInstance(&screen_);
    oldDir_ = plat::CurrentDirectory();
    plat::CurrentDirectorySet(folder_.Path());
}

ResourceFolder::~ResourceFolder() {
    // Members are destroyed after this body, so the directory is left before folder_ goes.
    plat::CurrentDirectorySet(oldDir_);
    LoadingScreen::SetInstance(nullptr);
}

void ResourceFolder::Put(const std::string& name, const std::string& bytes) const {
    folder_.Write("resource/gd_PC/" + name, bytes);
}
