// Fuzz target: texture lists from a package "prs\<list>.pak": the input is the package, whose
// index member names the pictures that are loaded into the list's slots; the list is then
// released.
#include <cstdlib>
#include <string>

#include "port/texture_file.h"
#include "src/Kzutil/kztexture.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"

namespace fuzz_texture_list {

constexpr uint32_t kCapacity = 4;

GpuFixture* gpu = nullptr;
ResourceFolder* folder = nullptr;

void SetUp() {
    gpu = new GpuFixture(64, 64);
    folder = FuzzResourceFolder();
}

int FuzzOne(const uint8_t* data, size_t size) {
    folder->Put("prs/fz.pak", std::string((const char*)data, size));
    KZS_TEXTURE_NAME* entries = (KZS_TEXTURE_NAME*)std::calloc(kCapacity, sizeof(KZS_TEXTURE_NAME));
    KZS_TEXTURE_LIST list = {entries, 0};
    TexListLoadNamed("fz", &list, kCapacity);
    if (list.count > kCapacity) std::abort();
    kzReleaseTextureList(&list);
    std::free(entries);
    return 0;
}

FuzzTargetRegistrar registrar({"texture_list", FuzzOne, SetUp});

} // namespace fuzz_texture_list
