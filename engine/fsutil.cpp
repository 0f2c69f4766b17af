// File-system utilities of the engine.
#include "engine/fsutil.h"

#include "engine/path.h"
#include "platform/system.h"

namespace {
void ScanInto(const std::string& folder, FolderNode* node, int depth) {
    std::vector<plat::fs::Entry> entries;
    // A folder that cannot be listed adds nothing to the node, and the caller is not told.
    if (!plat::fs::List(folder, &entries)) return;
    for (const plat::fs::Entry& entry : entries) {
        if (entry.directory) {
            node->folders.push_back(SubFolder{entry.name, std::make_unique<FolderNode>()});
            // The root is scanned at depth 0, so folders 64 levels below it are still read. Those
            // at level 65 are recorded by name, but their nodes stay empty.
            if (depth < kDirectoryScanMaxDepth)
                ScanInto(PathNormalize(folder + "\\" + entry.name), node->folders.back().node.get(),
                         depth + 1);
            continue;
        }
        FileRecord record{};
        record.name = entry.name;
        FileTimeToDateTime(&entry.created, &record.created);
        FileTimeToDateTime(&entry.accessed, &record.accessed);
        FileTimeToDateTime(&entry.written, &record.written);
        node->files.push_back(record);
    }
}
} // namespace

void FileTimeToDateTime(const plat::fs::FileTime* time, FileDateTime* out) {
    if (!time || !out) return;
    plat::LocalTime t = plat::LocalTimeOf(time->seconds, time->nanoseconds);
    *out = FileDateTime{uint16_t(t.year), uint16_t(t.month),  uint16_t(t.weekday), uint16_t(t.day),
                        uint16_t(t.hour), uint16_t(t.minute), uint16_t(t.second),  uint16_t(t.millisecond)};
}

bool DirectoryCreate(const std::string& path) {
    return !path.empty() && plat::fs::DirectoryCreate(path);
}

int32_t FileAttributesGet(const std::string& path) {
    if (path.empty()) return -1;
    int bits = plat::fs::Attributes(path);
    // A failure has to be caught before the bit tests, since -1 has every bit set and would pass
    // them all.
    if (bits < 0) return -1;
    int32_t out = 0;
    if (bits & plat::fs::ATTR_DIRECTORY) out |= FILE_ATTR_DIRECTORY;
    if (bits & plat::fs::ATTR_HIDDEN) out |= FILE_ATTR_HIDDEN;
    if (bits & plat::fs::ATTR_READ_ONLY) out |= FILE_ATTR_READ_ONLY;
    // The result is never 0: an entry with no bit set gives 8, a read-only folder 2 + 16 = 18.
    return out ? out : int32_t(FILE_ATTR_NORMAL);
}

void DirectoryScan(const std::string& folder, FolderNode* node) {
    if (!node || folder.empty()) return;
    ScanInto(folder, node, 0);
}

bool FolderFileNames(const std::string& folder, std::vector<std::string>* names) {
    std::vector<plat::fs::Entry> entries;
    // Names are appended to what the vector already holds; on failure it is left unchanged.
    if (!names || !plat::fs::List(folder, &entries)) return false;
    for (const plat::fs::Entry& e : entries)
        if (!e.directory) names->push_back(e.name);
    return true;
}

void DirectoriesCreateFor(const std::string& path) {
    std::vector<std::string> parents;
    std::string current = path;
    for (;;) {
        // Cuts one part off per turn at either kind of slash: "a/b/c.txt" collects "a/b" and then
        // "a". A leading slash leaves an empty string, which ends the loop without being
        // collected.
        size_t last = current.find_last_of("/\\");
        if (last == std::string::npos) break;
        current.erase(last);
        if (current.empty()) break;
        parents.push_back(current);
    }
    // Walks the list backwards so that each parent is made before its child. The results are not
    // looked at, so a folder that already exists does not stop the rest.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
        plat::fs::DirectoryCreate(*it);
}
