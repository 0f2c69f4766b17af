// Growable memory buffers and whole files kept in them.
#include "engine/memory_file.h"

#include <cstdlib>
#include <cstring>

#include "engine/file_stream.h"

MemoryBuffer::~MemoryBuffer() {
    std::free(begin_);
}

// Keeps used_ within capacity_. Growth may move the block, so pointers taken from Data or Tail
// must be fetched again afterwards.
bool MemoryBuffer::Reserve(uint32_t n) {
    if (uint64_t(used_) + n <= capacity_) return true;
    if (!begin_) {
        uint32_t size = n > 512 ? n : 512;
        begin_ = static_cast<uint8_t*>(std::malloc(size));
        if (!begin_) return false;
        capacity_ = size;
        return true;
    }
    // With 512 bytes used and 100 more wanted this gives 612 * 3 / 2 = 918. The sum is 64-bit so
    // that it cannot wrap before the limit check.
    uint64_t grown = (uint64_t(used_) + n) * 3 / 2;
    if (grown > 0x7FFFFFFFu) return false;
    uint32_t size = static_cast<uint32_t>(grown);
    uint8_t* moved = static_cast<uint8_t*>(std::realloc(begin_, size));
    // A failed realloc leaves the old block valid; if the second attempt fails too, the data and
    // capacity are unchanged.
    if (!moved) {
        moved = static_cast<uint8_t*>(std::malloc(size));
        if (!moved) return false;
        std::memcpy(moved, begin_, used_);
        std::free(begin_);
    }
    begin_ = moved;
    capacity_ = size;
    return true;
}

// With 10 bytes left, a request for 16 copies 10, stores 10 in count and returns false.
bool MemoryBuffer::Read(void* destination, uint32_t n, uint32_t* count) {
    uint32_t left = used_ - cursor_;
    uint32_t copied = n < left ? n : left;
    if (copied) std::memcpy(destination, begin_ + cursor_, copied);
    cursor_ += copied;
    if (count) *count = copied;
    return copied == n;
}

bool MemoryBuffer::Append(const void* data, uint32_t n) {
    if (!Reserve(n)) return false;
    if (n) std::memcpy(begin_ + used_, data, n);
    used_ += n;
    return true;
}

bool MemoryFile::Load(const std::string& filePath) {
    if (filePath.empty()) return false;
    Release();
    path = filePath;
    FileStream file;
    if (!file.Open(path, FILE_OPEN_READ)) return false;
    long size = file.Size();
    if (size < 0 || size > 0x7FFFFFFFL) return false;
    uint32_t total = static_cast<uint32_t>(size);
    buffer = new MemoryBuffer();
    // Reserving the whole size up front gives Tail room for every chunk without growing. An empty
    // file reserves nothing, skips the loop and counts as loaded.
    if (!buffer->Reserve(total)) return false;
    uint32_t loaded = 0;
    while (loaded < total) {
        if (progress && !progress(path.c_str(), 1, loaded, total)) break;
        uint32_t want = total - loaded;
        // A 1000-byte file with chunkSize 400 is asked for as 400, 400 and 200 bytes when the
        // reads are full.
        if (chunkSize > 0 && uint32_t(chunkSize) < want) want = uint32_t(chunkSize);
        uint32_t got = 0;
        file.Read(buffer->Tail(), want, &got);
        if (got == 0) break;
        buffer->Commit(got);
        loaded += got;
    }
    return loaded >= total;
}

void MemoryFile::Release() {
    delete buffer;
    buffer = nullptr;
    path.clear();
}
