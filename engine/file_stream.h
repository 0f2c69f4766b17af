// The engine's file: a standard C stream opened through the platform file system (so every
// path is mapped and resolved there), with the operations the port uses. Every operation on a
// closed stream fails harmlessly: -1 for Size, true for Eof, false otherwise.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Open modes of FileStream::Open.
enum FileOpenMode : int32_t {
    FILE_OPEN_READ_WRITE_NEW = 0, // "wb+"
    FILE_OPEN_READ = 1,           // "rb"
    FILE_OPEN_WRITE = 2,          // "wb"
    FILE_OPEN_APPEND_READ = 3,    // "ab+"
    FILE_OPEN_READ_UPDATE = 4,    // "rb+"
};

class FileStream {
  public:
    FileStream() = default;
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Stores the path, closes an open stream and opens the path; any other mode than the five
    // above fails. True when open.
    bool Open(const std::string& path, int32_t mode);
    // Byte size of the file (the position is kept); -1 when closed.
    long Size();
    bool Eof();
    bool Rewind();
    bool Write(const void* data, uint32_t count, uint32_t* written = nullptr);
    bool Read(void* buffer, uint32_t count, uint32_t* read = nullptr);
    // False when already closed, or when what the stream still held could not be written. A
    // stream opened for writing is put on the disk before it closes (plat::fs::CloseSynced).
    bool Close();
    // Deletes the file of the stored path; true on success.
    bool Delete();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // True when the path opens for reading (a folder does not).
    static bool Exists(const std::string& path);

  private:
    std::FILE* file_ = nullptr;
    bool writing_ = false;
    std::string path_;
};

// Deletes PathNormalize(path); true when it was deleted.
bool FileDelete(const std::string& path);
// Renames PathNormalize(from) to PathNormalize(to), replacing the target in one step.
bool FileRename(const std::string& from, const std::string& to);
// FileStream::Exists of PathNormalize(path).
bool FileExists(const std::string& path);
