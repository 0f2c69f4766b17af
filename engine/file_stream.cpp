// The engine's file over the platform file system.
#include "engine/file_stream.h"

#include "engine/path.h"
#include "platform/fs.h"

namespace {
const char* ModeText(int32_t mode) {
    switch (mode) {
    case FILE_OPEN_READ_WRITE_NEW:
        return "wb+";
    case FILE_OPEN_READ:
        return "rb";
    case FILE_OPEN_WRITE:
        return "wb";
    case FILE_OPEN_APPEND_READ:
        return "ab+";
    case FILE_OPEN_READ_UPDATE:
        return "rb+";
    default:
        return "";
    }
}
} // namespace

FileStream::~FileStream() {
    Close();
}

bool FileStream::Open(const std::string& path, int32_t mode) {
    path_ = path;
    // The old stream must close before writing_ is set below, because Close picks its way of
    // closing by the mode that stream was opened with. Its result is dropped here.
    Close();
    file_ = plat::fs::Open(path, ModeText(mode));
    writing_ = mode != FILE_OPEN_READ;
    return file_ != nullptr;
}

long FileStream::Size() {
    if (!file_) return -1;
    // The size is the position at the end of the file. The seeks also clear the end-of-file mark,
    // so Eof answers false after this until another read runs past the end.
    long position = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    return size;
}

bool FileStream::Eof() {
    // The mark is set by a read that tries to pass the end, not by reaching it: after reading
    // exactly 4 bytes of a 4-byte file this is still false.
    return !file_ || std::feof(file_);
}

bool FileStream::Rewind() {
    return file_ && std::fseek(file_, 0, SEEK_SET) == 0;
}

bool FileStream::Write(const void* data, uint32_t count, uint32_t* written) {
    if (!file_) return false;
    // A short write also returns true, so callers must compare written with count. Null data or a
    // zero count writes nothing and succeeds.
    size_t n = (data && count) ? std::fwrite(data, 1, count, file_) : 0;
    if (written) *written = static_cast<uint32_t>(n);
    return true;
}

bool FileStream::Read(void* buffer, uint32_t count, uint32_t* read) {
    if (!file_) return false;
    // Likewise, fewer bytes than asked for, as at the end of the file, show only in the read
    // count.
    size_t n = (buffer && count) ? std::fread(buffer, 1, count, file_) : 0;
    if (read) *read = static_cast<uint32_t>(n);
    return true;
}

bool FileStream::Close() {
    if (!file_) return false;
    // fclose writes what the stream still buffers: its failure means the file is short.
    bool flushed = writing_ ? plat::fs::CloseSynced(file_) : std::fclose(file_) == 0;
    // The handle is dropped even when closing failed, so the destructor does not close it twice.
    file_ = nullptr;
    return flushed;
}

bool FileStream::Delete() {
    // Uses the stored path as it stands, without the PathNormalize of FileDelete, and leaves an
    // open stream open.
    return plat::fs::Remove(path_);
}

bool FileStream::Exists(const std::string& path) {
    if (plat::fs::IsDirectory(path)) return false; // a folder does not open as a file
    FileStream probe;
    return probe.Open(path, FILE_OPEN_READ);
}

bool FileDelete(const std::string& path) {
    return plat::fs::Remove(PathNormalize(path));
}

bool FileRename(const std::string& from, const std::string& to) {
    return plat::fs::Rename(PathNormalize(from), PathNormalize(to));
}

bool FileExists(const std::string& path) {
    return FileStream::Exists(PathNormalize(path));
}
