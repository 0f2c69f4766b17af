// The file system as the game and the port see it. Every path they pass is mapped before use:
// backslashes become slashes, runs of slashes collapse, "./" and every other relative path start
// at the current directory (plat::CurrentDirectory), and each component is resolved without
// regard to letter case, one folder at a time (the data spells one folder in several cases).
// A component that matches nothing is kept as given, so new files and folders can be made.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat::fs {

// The absolute path on this system for a game or port path (see above). Empty for an empty path.
std::string MapPath(const std::string& path);

// fopen of the mapped path with a C mode string; null on failure. Opens for writing are recorded
// ("fs.open_write <mapped path> <mode>").
std::FILE* Open(const std::string& path, const char* mode);

// Closes a file written for keeps: what the stream buffers is written out and the system is asked
// to put the data on the disk before the close, so that a rename that follows never puts a file
// over the old one whose bytes a power cut could still lose. False when any step failed (the file
// is closed all the same). Recorded ("fs.close_synced <ok|failed>").
bool CloseSynced(std::FILE* file);

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// Deletes a file (not a folder). Recorded.
bool Remove(const std::string& path);
// Renames a file, replacing the target in one step when it exists. Recorded.
bool Rename(const std::string& from, const std::string& to);
// Creates one folder; false when it exists already or its parent is missing. Recorded.
bool DirectoryCreate(const std::string& path);

enum AttributeBits : unsigned {
    ATTR_DIRECTORY = 1,
    ATTR_READ_ONLY = 2, // the owner may not write it
    ATTR_HIDDEN = 4,    // the name starts with '.'
};
// The attribute bits of a file or folder, or -1 when it cannot be told.
int Attributes(const std::string& path);

// A moment as seconds and nanoseconds since 1970-01-01 UTC.
struct FileTime {
    int64_t seconds;
    int32_t nanoseconds;
};

struct Entry {
    std::string name;
    bool directory;   // a folder (symbolic links count as files and are never followed)
    FileTime created; // the last status change: this system keeps no creation time
    FileTime accessed;
    FileTime written;
};
// The entries of a folder without "." and "..", sorted by name; false when it cannot be listed.
bool List(const std::string& folder, std::vector<Entry>* out);

// Reads a whole file of at most limit bytes; false when it is missing, unreadable or larger.
bool ReadAll(const std::string& path, std::string* out, size_t limit);

} // namespace plat::fs
