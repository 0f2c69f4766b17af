// Library file access over the engine's file stream. Each call opens and closes its own stream;
// nothing stays open between calls.
#include "src/Kzutil/kzfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file_stream.h"
#include "engine/fsutil.h"
#include "engine/path.h"
#include "engine/resource_file.h"
#include "src/gamelog.h"

// Whole-file write and read, existence checks, deletion and the choice of data folder, with
// results given as status codes. Opens go through kzFileOpen, which normalises the name first. A
// write builds a temporary neighbour and renames it over the target once every byte is written and
// the stream has closed. KzFileStatus is set by the check and delete calls alone, so reads and
// writes report only through their return value.
s32 KzFileStatus = KZ_FILE_OK;
char KzDataFolder[64] = "gd_PC/";
s32 KzFileWriteLimit = -1;

namespace {

const char kDefaultFolder[] = "gd_PC/";

// Replaces the file `to` with `from` in one step.
bool FileReplace(const std::string& from, const std::string& to) {
    return FileRename(from, to);
}

// Folder part of a normalised path ("a\b\c" gives "a\b\"), for making missing folders.
void FoldersMake(const std::string& path) {
    DirectoriesCreateFor(PathSeparatorsNormalize(path, '/'));
}

} // namespace

s32 kzFileOpen(FileStream* stream, const char* name, s32 mode) {
    if (!stream || !name) return 0;
    return stream->Open(PathNormalize(name), mode) ? 1 : 0;
}

s32 kzWriteFile(const char* name, const void* data, s32 size) {
    // Null data passes only with size 0.
    if (!name || !name[0] || size < 0 || (size > 0 && !data)) {
        GameLogWarn("kzWriteFile: bad arguments");
        return KZ_FILE_ERR_OPEN;
    }
    const std::string target = name;
    const std::string temp = target + ".tmp";
    FoldersMake(target);

    FileStream stream;
    if (!kzFileOpen(&stream, temp.c_str(), KZ_OPEN_NEW)) {
        GameLogWarn("kzWriteFile: cannot open %s", temp.c_str());
        return KZ_FILE_ERR_OPEN;
    }
    u32 wanted = static_cast<u32>(size);
    u32 allowed = wanted;
    // The limit shortens the request but not wanted: with a limit of 10 and a size of 100, at most
    // 10 bytes are written, the count differs from 100, and the failure path below runs.
    if (KzFileWriteLimit >= 0 && static_cast<u32>(KzFileWriteLimit) < allowed) allowed = KzFileWriteLimit;
    u32 written = 0;
    bool ok = stream.Write(data, allowed, &written) && written == wanted;
    // Closed even after a failed write, because the temporary file is deleted or renamed next. The
    // result counts separately: buffered data may fail only when it is flushed here.
    const bool closed = stream.Close();
    if (!ok || !closed) {
        if (!ok)
            GameLogWarn("kzWriteFile: %s: %u of %u bytes written; the old file is kept", name, written, wanted);
        else
            GameLogWarn("kzWriteFile: %s: the data could not be flushed; the old file is kept", name);
        FileDelete(temp);
        return KZ_FILE_ERR_OPEN;
    }
    if (!FileReplace(temp, target)) {
        GameLogWarn("kzWriteFile: cannot put %s in place; the old file is kept", name);
        FileDelete(temp);
        return KZ_FILE_ERR_OPEN;
    }
    return KZ_FILE_OK;
}

// Both outputs are cleared before any check, so they hold 0 on every failure return.
s32 kzReadFileCount(const char* name, void* buffer, s32 size, s32* bytesRead, s32* more) {
    if (bytesRead) *bytesRead = 0;
    if (more) *more = 0;
    if (!name || size < 0 || (size > 0 && !buffer)) return KZ_FILE_ERR_OPEN;
    FileStream stream;
    if (!kzFileOpen(&stream, name, KZ_OPEN_READ)) return KZ_FILE_ERR_OPEN;
    u32 got = 0;
    stream.Read(buffer, static_cast<u32>(size), &got);
    if (bytesRead) *bytesRead = static_cast<s32>(got);
    // Compares the whole file with the request: for a 100-byte file, size 64 gives 1 and size 100
    // gives 0.
    if (more) *more = stream.Size() > static_cast<long>(size) ? 1 : 0;
    stream.Close();
    return KZ_FILE_OK;
}

s32 kzReadFile(const char* name, void* buffer, s32 size) {
    return kzReadFileCount(name, buffer, size, nullptr, nullptr);
}

s32 kzFileCheck(const char* name) {
    FileStream stream;
    KzFileStatus = kzFileOpen(&stream, name, KZ_OPEN_READ) ? KZ_FILE_OK : KZ_FILE_ERR_OPEN;
    return KzFileStatus;
}

s32 kzFileCheck3(const char* name) {
    FileStream stream;
    if (name && name[0]) FoldersMake(name);
    KzFileStatus = kzFileOpen(&stream, name, KZ_OPEN_APPEND) ? KZ_FILE_OK : KZ_FILE_ERR_OPEN;
    return KzFileStatus;
}

s32 kzFileDelete(const char* name) {
    KzFileStatus = (name && FileDelete(name)) ? KZ_FILE_OK : KZ_FILE_ERR_OPEN;
    return KzFileStatus;
}

void kzChangeDirectory(const char* name) {
    std::string folder = kDefaultFolder;
    // An exact ".." must be caught here as the reset, since the test below refuses any name
    // containing it.
    if (name && name[0] && std::strcmp(name, "..") != 0) {
        // The length test leaves room for the prefix, the added slash and the terminator: 6 + 56 +
        // 1 + 1 = 64, so 56 characters is the longest name accepted. A refusal returns before
        // either folder variable changes.
        if (std::strstr(name, "..") || std::strpbrk(name, "/\\:") ||
            std::strlen(name) + sizeof(kDefaultFolder) + 1 > sizeof(KzDataFolder)) {
            GameLogWarn("kzChangeDirectory: refused folder name \"%s\"", name);
            return;
        }
        folder += name;
        folder += '/';
    }
    std::snprintf(KzDataFolder, sizeof(KzDataFolder), "%s", folder.c_str());
    // Set together with KzDataFolder so that both name the same folder.
    DataFolder = folder;
}

void DebugPrintf(const char*, ...) {}
