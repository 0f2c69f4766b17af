// File-system utilities of the engine: time stamps, attributes, folder creation and a scan of a
// whole folder tree.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs.h"

// A moment of local time, to the millisecond.
struct FileDateTime {
    uint16_t year;
    uint16_t month;   // 1-12
    uint16_t weekday; // 0 Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t millisecond;
};
static_assert(sizeof(FileDateTime) == 16, "eight 16-bit fields");

// Attribute bits of the engine; -1 means the question failed.
enum FileAttributeBits : int32_t {
    FILE_ATTR_ARCHIVE = 1,
    FILE_ATTR_DIRECTORY = 2,
    FILE_ATTR_HIDDEN = 4,
    FILE_ATTR_NORMAL = 8, // none of the other bits
    FILE_ATTR_READ_ONLY = 16,
};

struct FileRecord {
    FileDateTime created;
    FileDateTime accessed;
    FileDateTime written;
    std::string name;
};

struct FolderNode;
struct SubFolder {
    std::string name;
    std::unique_ptr<FolderNode> node;
};

// A folder's files (in the order the scan lists them: by name) and its subfolders.
struct FolderNode {
    std::vector<FileRecord> files;
    std::vector<SubFolder> folders;
};

// Deepest folder nesting DirectoryScan follows.
constexpr int kDirectoryScanMaxDepth = 64;

// Converts a file time to local time; nothing when either pointer is null.
void FileTimeToDateTime(const plat::fs::FileTime* time, FileDateTime* out);
// Creates one folder; false for an empty path or when it was not created.
bool DirectoryCreate(const std::string& path);
// The attribute bits of a file or folder, or -1 for an empty path or when it cannot be told.
int32_t FileAttributesGet(const std::string& path);
// Fills node with the folder's files and, recursively, its subfolders (symbolic links are not
// followed; nesting stops at kDirectoryScanMaxDepth).
void DirectoryScan(const std::string& folder, FolderNode* node);
// The names of the files (not folders) directly in a folder; false when it cannot be read.
bool FolderFileNames(const std::string& folder, std::vector<std::string>* names);
// Creates every missing folder on the way to the file path (not the file); nothing for an
// empty path.
void DirectoriesCreateFor(const std::string& path);
