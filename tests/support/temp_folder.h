// A private folder under the system's temporary folder, removed with everything in it when the
// object goes; and small file helpers for fixtures written by tests.
#pragma once
#include <string>

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + relative.
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes a file below the folder (making its folders); returns its full path.
    std::string Write(const std::string& relative, const std::string& contents) const;

  private:
    std::string path_;
};

// The whole contents of a file ("" when missing).
std::string FileText(const std::string& path);
bool PathExists(const std::string& path);
