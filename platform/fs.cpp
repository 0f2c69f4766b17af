// Headless file system over POSIX, with case-insensitive path resolution.
#include "platform/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/record.h"
#include "platform/system.h"

namespace plat::fs {

namespace {
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The entry of folder whose name equals name without regard to case; the first in name order
// when several do. Empty when none does.
std::string FindCaseless(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return std::string();
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
    }
    closedir(dir);
    return best;
}

FileTime TimeOf(const timespec& t) { return FileTime{static_cast<int64_t>(t.tv_sec), static_cast<int32_t>(t.tv_nsec)}; }

bool IsWriteMode(const char* mode) { return mode && std::strpbrk(mode, "wa+"); }
} // namespace

std::string MapPath(const std::string& path) {
    if (path.empty()) return std::string();
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string absolute = text[0] == '/' ? text : CurrentDirectory() + "/" + text;

    std::string resolved;
    std::vector<std::string> parts = SplitComponents(absolute);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            size_t slash = resolved.rfind('/');
            resolved.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        std::string exact = resolved + "/" + part;
        struct stat info {};
        if (lstat(exact.c_str(), &info) == 0) {
            resolved = exact;
            continue;
        }
        std::string match = FindCaseless(resolved, part);
        if (match.empty()) {
            // Nothing by that name: the rest of the path is kept as given.
            for (size_t j = i; j < parts.size(); ++j) resolved += "/" + parts[j];
            break;
        }
        resolved += "/" + match;
    }
    return resolved.empty() ? std::string("/") : resolved;
}

std::FILE* Open(const std::string& path, const char* mode) {
    if (path.empty() || !mode || !*mode) return nullptr;
    std::string mapped = MapPath(path);
    if (IsWriteMode(mode)) Record("fs.open_write " + mapped + " " + mode);
    return std::fopen(mapped.c_str(), mode);
}

bool Exists(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    return stat(MapPath(path).c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    return stat(MapPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Remove(const std::string& path) {
    if (path.empty()) return false;
    std::string mapped = MapPath(path);
    bool done = unlink(mapped.c_str()) == 0;
    Record("fs.remove " + mapped + (done ? "" : " failed"));
    return done;
}

bool DirectoryCreate(const std::string& path) {
    if (path.empty()) return false;
    std::string mapped = MapPath(path);
    bool done = mkdir(mapped.c_str(), 0777) == 0;
    Record("fs.mkdir " + mapped + (done ? "" : " failed"));
    return done;
}

int Attributes(const std::string& path) {
    if (path.empty()) return -1;
    std::string mapped = MapPath(path);
    struct stat info {};
    if (stat(mapped.c_str(), &info) != 0) return -1;
    int bits = 0;
    if (S_ISDIR(info.st_mode)) bits |= ATTR_DIRECTORY;
    if (!(info.st_mode & S_IWUSR)) bits |= ATTR_READ_ONLY;
    size_t slash = mapped.rfind('/');
    std::string name = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
    if (!name.empty() && name[0] == '.') bits |= ATTR_HIDDEN;
    return bits;
}

bool List(const std::string& folder, std::vector<Entry>* out) {
    out->clear();
    if (folder.empty()) return false;
    std::string mapped = MapPath(folder);
    DIR* dir = opendir(mapped.c_str());
    if (!dir) return false;
    while (dirent* item = readdir(dir)) {
        if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, "..")) continue;
        std::string full = mapped + "/" + item->d_name;
        struct stat info {};
        if (lstat(full.c_str(), &info) != 0) continue;
        out->push_back(Entry{item->d_name, S_ISDIR(info.st_mode), TimeOf(info.st_ctim), TimeOf(info.st_atim),
                             TimeOf(info.st_mtim)});
    }
    closedir(dir);
    std::sort(out->begin(), out->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

bool ReadAll(const std::string& path, std::string* out, size_t limit) {
    out->clear();
    std::FILE* file = Open(path, "rb");
    if (!file) return false;
    bool ok = true;
    char chunk[4096];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0) break;
        if (out->size() + n > limit) {
            ok = false;
            break;
        }
        out->append(chunk, n);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) out->clear();
    return ok;
}

} // namespace plat::fs
