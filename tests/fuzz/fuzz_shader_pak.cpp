// Fuzz target: the shader package. The input is written as the package the shader manager
// loads its thirteen programs from; every program is then bound once.
#include <string>

#include "engine/shader_manager.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/gpu_fixture.h"

namespace fuzz_shader_pak {

GpuFixture* gpu = nullptr;
std::string path;

void SetUp() {
    gpu = new GpuFixture(64, 64);
    path = FuzzScratchFolder() + "/shaders.pak";
}

int FuzzOne(const uint8_t* data, size_t size) {
    FuzzScratchWrite("shaders.pak", data, size);
    ShaderPackagePath = path.c_str();
    ShaderManagerPtr->LoadPrograms();
    for (int n = 0; n < ShaderProgramCount; ++n)
        ShaderManagerPtr->UseProgram(n);
    return 0;
}

FuzzTargetRegistrar registrar({"shader_pak", FuzzOne, SetUp});

} // namespace fuzz_shader_pak
