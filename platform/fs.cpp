// Headless file system over POSIX, with case-insensitive path resolution.
#include "platform/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/record.h"
#include "platform/system.h"

namespace plat::fs {

namespace {
// Gives the program its files on a POSIX system. The calls that take a path pass it through
// MapPath, which makes it absolute, splits it into components here and has ResolveFrom look them
// up on disk whatever their letter case. Nothing is cached, so each call resolves its path anew
// against the disk as it is then. Calls that change the disk also leave a line with Record.
// Failures come back as false, null or -1.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are skipped, so /a//b/ gives a and b. With no slash left, start ends up past
    // the size, which stops the loop.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The entries of folder whose names equal name without regard to case: the exact spelling
// first, then the others in name order.
std::vector<std::string> CaselessMatches(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir))
        if (strcasecmp(entry->d_name, name.c_str()) == 0) found.push_back(entry->d_name);
    closedir(dir);
    // readdir has no fixed order; sorting makes the choice between several spellings repeatable.
    std::sort(found.begin(), found.end(), [&name](const std::string& a, const std::string& b) {
        if ((a == name) != (b == name)) return a == name;
        return a < b;
    });
    return found;
}

// Resolves parts[i..] below the resolved folder base. True when every component was found;
// otherwise out holds the best try (the first spelling at each step, the rest kept as given).
// When one folder is spelled several ways on disk, the spelling under which the rest of the
// path exists wins.
bool ResolveFrom(const std::string& base, const std::vector<std::string>& parts, size_t i, std::string* out) {
    if (i == parts.size()) {
        *out = base;
        return true;
    }
    const std::string& part = parts[i];
    if (part == ".") return ResolveFrom(base, parts, i + 1, out);
    // Cuts the last component off the text of base, so after a symbolic link it goes to the folder
    // holding the link. At the root base stays empty: /../a is /a.
    if (part == "..") {
        size_t slash = base.rfind('/');
        return ResolveFrom(base.substr(0, slash == std::string::npos ? 0 : slash), parts, i + 1, out);
    }
    // The exact spelling first, without listing the folder.
    struct stat info {};
    // An exact match is not final. Say Data and data both exist and only data holds map.bin: for
    // /Data/map.bin the exact try fails and leaves that path in exactTry, then the loop below
    // finds /data/map.bin.
    std::string exactTry;
    if (lstat((base + "/" + part).c_str(), &info) == 0 &&
        ResolveFrom(base + "/" + part, parts, i + 1, &exactTry)) {
        *out = exactTry;
        return true;
    }
    std::vector<std::string> matches = CaselessMatches(base, part);
    std::string firstTry;
    for (const std::string& match : matches) {
        // This spelling was already walked above, so its result is reused. Being sorted first, it
        // stays the best try when the others fail too.
        if (match == part && !exactTry.empty()) {
            if (firstTry.empty()) firstTry = exactTry;
            continue;
        }
        std::string attempt;
        if (ResolveFrom(base + "/" + match, parts, i + 1, &attempt)) {
            *out = attempt;
            return true;
        }
        if (firstTry.empty()) firstTry = attempt;
    }
    if (!firstTry.empty()) {
        *out = firstTry;
        return false;
    }
    // Nothing by that name: the rest of the path is kept as given.
    std::string kept = base;
    for (size_t j = i; j < parts.size(); ++j)
        if (parts[j] != ".") kept += "/" + parts[j];
    *out = kept;
    return false;
}

FileTime TimeOf(const timespec& t) {
    return FileTime{static_cast<int64_t>(t.tv_sec), static_cast<int32_t>(t.tv_nsec)};
}

bool IsWriteMode(const char* mode) {
    return mode && std::strpbrk(mode, "wa+");
}
} // namespace

// With /game as the current directory and data/foo.txt in it, Data\FOO.TXT becomes
// /game/Data/FOO.TXT, then /game/data/foo.txt. ResolveFrom's false is ignored, because a path to a
// new file is a valid answer.
std::string MapPath(const std::string& path) {
    if (path.empty()) return std::string();
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string absolute = text[0] == '/' ? text : CurrentDirectory() + "/" + text;

    std::string resolved;
    ResolveFrom("", SplitComponents(absolute), 0, &resolved);
    return resolved.empty() ? std::string("/") : resolved;
}

std::FILE* Open(const std::string& path, const char* mode) {
    if (path.empty() || !mode || !*mode) return nullptr;
    std::string mapped = MapPath(path);
    if (IsWriteMode(mode)) Record("fs.open_write " + mapped + " " + mode);
    return std::fopen(mapped.c_str(), mode);
}

bool CloseSynced(std::FILE* file) {
    if (!file) return false;
    // The order matters: fsync reaches only what the stream has already handed to the system. ok
    // stands last in each && so that a failed step doesn't skip the ones after it.
    bool ok = std::fflush(file) == 0;
    // A file of a kind that cannot be synced (a pipe, a device) has nothing more to wait for.
    ok = (fsync(fileno(file)) == 0 || errno == EINVAL) && ok;
    ok = std::fclose(file) == 0 && ok;
    Record(std::string("fs.close_synced ") + (ok ? "ok" : "failed"));
    return ok;
}

bool Exists(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    return stat(MapPath(path).c_str(), &info) == 0;
}

// A link to a folder counts as a folder here, whereas List, which uses lstat, reports it as a
// file.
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

// The target is mapped too: renaming to SAVE.DAT when only save.dat exists replaces save.dat and
// keeps that spelling.
bool Rename(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    std::string a = MapPath(from);
    std::string b = MapPath(to);
    bool done = std::rename(a.c_str(), b.c_str()) == 0;
    Record("fs.rename " + a + " " + b + (done ? "" : " failed"));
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
    // The name comes from the mapped path, so ./ is judged by the current directory's real name,
    // not by its dot.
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
        // An entry deleted since readdir named it is skipped; the rest is still listed.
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
        // Checked before appending, so out never grows past limit. With a limit of 4096, a file of
        // 4097 bytes passes the first chunk and fails on the second.
        if (out->size() + n > limit) {
            ok = false;
            break;
        }
        out->append(chunk, n);
    }
    // fread gives 0 both at the end and on an error; ferror tells them apart, and a partly read
    // file is thrown away.
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) out->clear();
    return ok;
}

} // namespace plat::fs
