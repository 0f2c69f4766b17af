// Drawing through the real port into the headless recording device: the render device, the
// shader manager (with a small shader package whose members carry their own names) and the
// port's graphics set-up, which installs the graphics library's draw, state and constant hooks;
// the library's matrix stack, draw state, vertex work buffer and texture tables are made ready.
// The device is a raster::RasterGpu, so a frame can be rasterised and saved as a PNG.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "src/Kzutil/kztexture.h"
#include "tests/support/draw_setup_check.h"
#include "tests/support/raster.h"

namespace Orvex::RenderCore {
class RenderDevice;
}

class GpuFixture {
  public:
    // device: another device to draw into instead of `gpu` (the OpenGL device); the inspection
    // helpers below read `gpu` and serve the recording device only.
    explicit GpuFixture(int32_t width = 640, int32_t height = 480, plat::Gpu* device = nullptr);
    ~GpuFixture();
    GpuFixture(const GpuFixture&) = delete;
    GpuFixture& operator=(const GpuFixture&) = delete;

    // Name of the shader member the device was given for a bound shader handle ("" for none).
    std::string ShaderName(uint32_t handle) const;
    // "<vertex shader> + <pixel shader>" of draw i.
    std::string ProgramOf(size_t draw) const;
    // Usage codes of a declaration's elements, in order.
    std::vector<int32_t> DeclarationUsages(uint32_t declaration) const;
    // The 32-bit texel (x, y) of level `level` of a device texture, read back through the device.
    uint32_t Texel32(uint32_t texture, int32_t level, int32_t x, int32_t y);
    // The raw bytes of one level of a device texture (rows at *pitch bytes when asked).
    std::vector<uint8_t> LevelBytes(uint32_t texture, int32_t level, int32_t* pitch = nullptr);
    // Texel (x, y) of one level as an unsigned value of `bytes` bytes (1, 2 or 4).
    uint32_t TexelAt(uint32_t texture, int32_t level, int32_t x, int32_t y, int32_t bytes);

    // Fills the triangles of strip draw i into the back buffer with texels of the texture bound
    // to its stage 0 (5-6-5 or 8-8-8-8 texels, nearest, coordinates clamped), taking u and v
    // from the two floats at uvOffset bytes into each vertex; the rest of the frame is kept.
    void RasterTextured(size_t draw, uint32_t uvOffset);

    // How many draws since draw `first` had each vertex count within lo..hi (the strips of the
    // synthetic data module's models name the models by their counts).
    std::map<uint32_t, int> VertexCountsSince(size_t first, uint32_t lo, uint32_t hi) const;

    raster::RasterGpu gpu;
    Orvex::RenderCore::RenderDevice* device = nullptr;
    std::vector<KZS_TEXTURE_SLOT> slots;
    std::vector<KZS_TEXTURE_SURFACE> surfaces;
    // Watches every draw while the fixture lives; what it saw fails the test at the fixture's end.
    DrawSetupCheck setupCheck;

  private:
    std::string shaderPak_;
};
