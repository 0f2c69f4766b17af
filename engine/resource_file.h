// Files of the game's resource folder: the resource reader (root "./resource/"), and the
// resource-file services that read a file of the data folder ("./resource/" + data folder +
// name) as a job on the worker thread.
#pragma once
#include <cstdint>
#include <string>

// The data folder below "./resource/" ("gd_PC/" unless the game changes it).
extern std::string DataFolder;

// "./resource/" + DataFolder (or "gd_PC/" when it is empty) + name.
std::string ResourcePath(const std::string& name);

class ResourceReader {
  public:
    ResourceReader();
    // Hands the buffer to the deferred free list (released ten frames later).
    ~ResourceReader();
    ResourceReader(const ResourceReader&) = delete;
    ResourceReader& operator=(const ResourceReader&) = delete;

    // Reads the whole file root + name into the caller's buffer of capacity bytes; false when
    // the file cannot be opened or does not fit (nothing is written past capacity).
    bool ReadInto(void* destination, uint32_t capacity, const std::string& name);
    // Reads the whole file into a new buffer the reader owns.
    bool Read(const std::string& name);

    const uint8_t* Data() const { return data_; }
    int32_t Size() const { return size_; }
    // True when the last ReadInto opened the file but read fewer bytes than it holds.
    bool ReadFault() const { return readFault_; }

    std::string root = "./resource/";

  private:
    uint8_t* data_ = nullptr; // owned; null until a Read
    int32_t size_ = 0;        // size of the last file read
    bool readFault_ = false;
};

// Reads the whole resource file name into buffer (capacity bytes) on the worker thread, behind
// the loading screen that NowLoadingMode chooses. Stores the byte count in *outSize when given.
// 0 on success (an empty file included), -1 when the file cannot be read or is larger than
// capacity (a log line says which).
int32_t ResourceFileLoad(const char* name, void* buffer, int32_t* outSize, uint32_t capacity);

// Stores the size of the resource file name rounded up to a multiple of 4; 0, or -1 with the
// log line "Warning! Can not Read file: <name>" when it cannot be opened (*outSize untouched).
int32_t ResourceFileSizeGet(const char* name, int32_t* outSize);
