// Growable memory buffers and whole files kept in them.
#pragma once
#include <cstdint>
#include <string>

// A byte buffer from malloc/realloc with a read cursor. Offsets, not pointers, mark the cursor
// and the end, so growing the storage keeps them.
class MemoryBuffer {
  public:
    MemoryBuffer() = default;
    ~MemoryBuffer();
    MemoryBuffer(const MemoryBuffer&) = delete;
    MemoryBuffer& operator=(const MemoryBuffer&) = delete;

    // Makes room for n more bytes after the data: an empty buffer gets max(n, 512) bytes, a full
    // one grows to (used + n) x 1.5. False when no memory could be had.
    bool Reserve(uint32_t n);
    // Copies n bytes from the cursor; false with the count actually copied when the data ends
    // first. The cursor advances by what was copied.
    bool Read(void* destination, uint32_t n, uint32_t* count);
    // Appends bytes after the data (reserving first); false when no memory could be had.
    bool Append(const void* data, uint32_t n);

    uint8_t* Data() { return begin_; }
    uint32_t Used() const { return used_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t Cursor() const { return cursor_; }
    // The free space after the data, for a reader that fills it and then calls Commit.
    uint8_t* Tail() { return begin_ + used_; }
    void Commit(uint32_t n) { used_ += n; }

  private:
    uint8_t* begin_ = nullptr;
    uint32_t cursor_ = 0;
    uint32_t used_ = 0;
    uint32_t capacity_ = 0;
};

// Progress callback of MemoryFile::Load: (path, 1, bytes loaded, total bytes); false cancels.
using MemoryFileProgress = bool (*)(const char* path, int32_t phase, uint32_t loaded, uint32_t total);

// A whole file in a MemoryBuffer.
class MemoryFile {
  public:
    ~MemoryFile() { Release(); }
    // Reads the whole file (in chunks of chunkSize bytes when it is not 0, asking the progress
    // callback before each); true when all of it is in memory. A cancelled or short load keeps
    // what was read and returns false.
    bool Load(const std::string& path);
    void Release();

    MemoryBuffer* buffer = nullptr;
    int32_t chunkSize = 0;
    MemoryFileProgress progress = nullptr;
    std::string path;
};
