// Fuzz target: texture pictures (DDS or PNG) as loose files and package members hand them to the
// device: the bytes are made into a texture of the recording device, which is then deleted.
#include "port/console_texture.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/gpu_fixture.h"

namespace fuzz_texture_file {

GpuFixture* gpu = nullptr;

void SetUp() {
    gpu = new GpuFixture(64, 64);
}

int FuzzOne(const uint8_t* data, size_t size) {
    Orvex::RenderCore::Texture* texture = TextureMaker::Instance()->FromMemory(data, (uint32_t)size, 0);
    if (texture) TextureMaker::Instance()->Delete(texture);
    return 0;
}

FuzzTargetRegistrar registrar({"texture_file", FuzzOne, SetUp});

} // namespace fuzz_texture_file
