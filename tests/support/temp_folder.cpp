// Temporary folders for tests.
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zeltest-XXXXXX").string();
    // mkdtemp writes the generated name over the X's in place, so it needs the string's writable
    // buffer. On failure it returns null and path_ stays empty.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // An empty path means no folder was made, so there is nothing to remove.
    if (!path_.empty()) {
        // Read-only entries made by tests would stop the removal.
        for (auto& entry : fs::recursive_directory_iterator(path_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
}

std::string TempFolder::Write(const std::string& relative, const std::string& contents) const {
    fs::path full = fs::path(path_) / relative;
    // Lets a relative name such as "a/b.txt" work without creating "a" first.
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << contents;
    return full.string();
}

std::string FileText(const std::string& path) {
    // A file that can't be opened yields an empty string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PathExists(const std::string& path) {
    // With the error code, a failed query returns false instead of throwing.
    std::error_code ignored;
    return fs::exists(path, ignored);
}
