// Files of the game's resource folder: the resource reader and the resource-file services.
#include "engine/resource_file.h"

#include <cstdlib>
#include <cstring>

#include "engine/asyn_do.h"
#include "engine/deferred_free.h"
#include "engine/device_warn_hooks.h"
#include "engine/file_stream.h"
#include "engine/log.h"
#include "engine/path.h"

// Reads whole files from below "./resource/", into a caller's buffer or into a heap buffer the
// reader owns. ResourceFileLoad packs its arguments into a job on its own stack, QEL_AsynDoRun
// runs the job, and a temporary ResourceReader inside it does the reading. The byte count and a
// fault flag come back in the job, and a read error is reported after the run. DataFolder is read
// when a path is built, so a change to it affects later calls only.
std::string DataFolder = "gd_PC/";

std::string ResourcePath(const std::string& name) {
    return "./resource/" + (DataFolder.empty() ? std::string("gd_PC/") : DataFolder) + name;
}

namespace {
const char* const kLogModule = "File";
// Largest file the reader takes into a buffer of its own.
const long kReadLimit = 0x7FFFFFF0L;
} // namespace

ResourceReader::ResourceReader() = default;

ResourceReader::~ResourceReader() {
    DeferredFree(data_);
}

bool ResourceReader::ReadInto(void* destination, uint32_t capacity, const std::string& name) {
    // Cleared first, so a file that will not open or does not fit is not taken for the read error
    // of an earlier call.
    readFault_ = false;
    FileStream file;
    if (!file.Open(PathNormalize(root + name), FILE_OPEN_READ)) return false;
    long size = file.Size();
    if (size < 0) return false;
    if (static_cast<unsigned long>(size) > capacity) {
        EngineLogWrite(LOG_WARNING_1, kLogModule, "resource file %.200s: %ld bytes do not fit in %u",
                       name.c_str(), size, capacity);
        return false;
    }
    // An empty file needs no destination, so null is refused only when there are bytes to write.
    if (size > 0 && !destination) return false;
    uint32_t read = 0;
    if (size > 0) file.Read(destination, static_cast<uint32_t>(size), &read);
    if (read != static_cast<uint32_t>(size)) {
        readFault_ = true;
        return false;
    }
    // The bytes are with the caller now, so Data() becomes null while Size() gives the count just
    // read.
    DeferredFree(data_);
    data_ = nullptr;
    size_ = static_cast<int32_t>(read);
    return true;
}

bool ResourceReader::Read(const std::string& name) {
    FileStream file;
    if (!file.Open(PathNormalize(root + name), FILE_OPEN_READ)) return false;
    long size = file.Size();
    if (size < 0 || size > kReadLimit) return false;
    // One byte is taken for an empty file, so Data() is not null after a successful Read of size
    // 0.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? size_t(size) : 1));
    if (!buffer) {
        EngineLogWrite(LOG_ERROR, kLogModule, "no memory for resource file %.200s (%ld bytes)", name.c_str(),
                       size);
        return false;
    }
    uint32_t read = 0;
    if (size > 0) file.Read(buffer, static_cast<uint32_t>(size), &read);
    if (read != static_cast<uint32_t>(size)) {
        std::free(buffer);
        return false;
    }
    // The old buffer goes only once the new one is complete; a failed Read leaves the earlier data
    // and size in place.
    DeferredFree(data_);
    data_ = buffer;
    size_ = static_cast<int32_t>(read);
    return true;
}

namespace {
// The job of ResourceFileLoad: arguments in, byte count out (-1 when nothing was read).
struct ResourceLoadJob {
    std::string path;
    void* buffer;
    uint32_t capacity;
    int32_t size;
    bool fault; // the file opened and fits but could not be read whole (a medium error)
};

void ResourceLoadRun(void* data) {
    ResourceLoadJob* job = static_cast<ResourceLoadJob*>(data);
    ResourceReader reader;
    job->size = reader.ReadInto(job->buffer, job->capacity, job->path) ? reader.Size() : -1;
    job->fault = job->size < 0 && reader.ReadFault();
}
} // namespace

int32_t ResourceFileLoad(const char* name, void* buffer, int32_t* outSize, uint32_t capacity) {
    if (!name) return -1;
    // The path holds no "./resource/", because the reader's root adds it.
    ResourceLoadJob job{(DataFolder.empty() ? std::string("gd_PC/") : DataFolder) + name, buffer, capacity,
                        -1, false};
    QEL_AsynDoRun(&ResourceLoadRun, &job);
    if (job.fault) {
        // Shown here, on the main thread, once the job has ended.
        EngineLogWrite(LOG_WARNING_1, kLogModule, "resource file %.200s: read error", name);
        DeviceWarnThroughHooks(DEVWARN_KIND_FILE_READ);
    }
    if (job.size < 0) return -1;
    if (outSize) *outSize = job.size;
    return 0;
}

int32_t ResourceFileSizeGet(const char* name, int32_t* outSize) {
    if (!name) return -1;
    FileStream file;
    if (!file.Open(PathNormalize(ResourcePath(name)), FILE_OPEN_READ)) {
        EngineLogWrite(LOG_WARNING_1, kLogModule, "Warning! Can not Read file: %.200s", name);
        return -1;
    }
    long size = file.Size();
    file.Close();
    if (size < 0 || size > 0x7FFFFFFCL) return -1;
    // Sizes 5 to 8 give 8, and 0 stays 0. The limit above keeps size + 3 at or below 0x7FFFFFFF.
    if (outSize) *outSize = static_cast<int32_t>((size + 3) & ~3L);
    return 0;
}
