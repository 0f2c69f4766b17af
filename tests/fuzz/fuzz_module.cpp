// Fuzz target: module files (".REL"). The first byte chooses the start (even: image in the
// module area, odd: image and data area in blocks of their own); the rest is the module file,
// handed to the loader through its file access. The module started is then ended.
#include <algorithm>
#include <cstring>

#include "src/module_table.h"
#include "src/task.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_module {

const uint8_t* fileBytes = nullptr;
size_t fileSize = 0;

s32 Read(const char*, void* dst, u32 capacity) {
    const size_t n = std::min<size_t>(fileSize, capacity);
    if (n) std::memcpy(dst, fileBytes, n);
    return (s32)n;
}
s32 Size(const char*) {
    return (s32)fileSize;
}

int FuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fileBytes = data + 1;
    fileSize = size - 1;
    ModuleFiles = {Read, Size, ModuleFilesDefault.expand};
    if (ModuleLoadRel("ADVERTISE", data[0] & 1) == 1) ModuleEnd();
    TaskReleaseAll();
    ModuleFiles = ModuleFilesDefault;
    return 0;
}

FuzzTargetRegistrar registrar({"module", FuzzOne, nullptr});

} // namespace fuzz_module
