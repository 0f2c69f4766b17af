// A private working folder for tests that read game files: the current directory moves into a
// temporary folder for the life of the object, files are written below "resource/gd_PC/", and
// the loading jobs' screen draws nothing.
#pragma once
#include <string>

#include "port/loading_screen.h"
#include "tests/support/temp_folder.h"

// The loading loops draw nothing and wait a millisecond a pass.
class QuietLoadingScreen : public LoadingScreen {
  public:
    void NowLoadingPass() override;
    void CaptureFrame() override {}
    void CurrentFramePass() override;
    bool FullScreen() override { return false; }
    void Sleep(int ms) override;
};

class ResourceFolder {
  public:
    ResourceFolder();
    ~ResourceFolder();
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    // Writes a file below resource/gd_PC/.
    void Put(const std::string& name, const std::string& bytes) const;
    const TempFolder& Folder() const { return folder_; }

  private:
    QuietLoadingScreen screen_;
    TempFolder folder_;
    std::string oldDir_;
};
