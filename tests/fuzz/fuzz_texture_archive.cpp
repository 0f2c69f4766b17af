// Fuzz target: expanded console texture archives read into a texture list of a few entries,
// each texture converted into a device texture of the recording device, then released.
#include <cstdlib>
#include <cstring>

#include "src/Kzutil/kztexture.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/gpu_fixture.h"

namespace fuzz_texture_archive {

constexpr u32 kCapacity = 4;

GpuFixture* gpu = nullptr;

void SetUp() {
    gpu = new GpuFixture(64, 64);
}

int FuzzOne(const uint8_t* data, size_t size) {
    // The reader turns header words to host order in place: it gets a copy of its own.
    u8* archive = (u8*)std::malloc(size ? size : 1);
    if (size) std::memcpy(archive, data, size);
    KZS_TEXTURE_NAME* entries = (KZS_TEXTURE_NAME*)std::calloc(kCapacity, sizeof(KZS_TEXTURE_NAME));
    KZS_TEXTURE_LIST list = {entries, 0};
    kzLoadTextureArchive(archive, (u32)size, &list, kCapacity);
    if (list.count > kCapacity) std::abort();
    kzReleaseTextureList(&list);
    std::free(entries);
    std::free(archive);
    return 0;
}

FuzzTargetRegistrar registrar({"texture_archive", FuzzOne, SetUp});

} // namespace fuzz_texture_archive
