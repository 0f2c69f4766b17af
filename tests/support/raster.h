// Flat-colour rasteriser of the recording device's draw log, for pictures a person can look
// at: every logged triangle is filled with one colour per draw (blended draws at half
// strength) in draw order into the back buffer, which can then be saved as a PNG. Also a small
// harness that makes the render device, shader manager and vertex batch over such a device.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/recording_gpu.h"

namespace raster {

// A recording device that also keeps, for each logged draw, the world and projection constant
// registers and whether blending was on.
class RasterGpu : public plat::RecordingGpu {
  public:
    struct DrawExtra {
        float world[16];      // vertex registers 0-3
        float projection[16]; // vertex registers 8-11
        bool blend;
    };
    std::vector<DrawExtra> extras;

    void DrawPrimitive(plat::GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) override;
    void DrawIndexedPrimitive(plat::GpuPrimitive kind, uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount) override;
    void DrawPrimitiveUp(plat::GpuPrimitive kind, uint32_t primitiveCount, const void* data,
                         uint32_t stride) override;

  private:
    void Snapshot(size_t before);
};

struct WindowPoint {
    float x, y;
    bool ok; // false when the point is behind the eye
};
// Window positions of the vertices of draw i: position through the world registers, then the
// projection (the library's column-vector form), the perspective divide and the draw's viewport.
std::vector<WindowPoint> ProjectDraw(const RasterGpu& gpu, size_t i);
// Bounding box (inclusive pixels) of draw i's vertices in the window; false when it has none.
bool DrawBounds(const RasterGpu& gpu, size_t i, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// Palette colour (0xAARRGGBB) of the n-th draw.
uint32_t PaletteColour(size_t n);
// Fills the back buffer with clearArgb and rasterises every draw of triangle lists and strips.
void RasterDraws(RasterGpu& gpu, uint32_t clearArgb);

// Fills the back buffer with clearArgb and paints every 2D screen quad of the log (the
// pre-transformed strips ScreenQuads reads) as a flat rectangle in the palette colour of its
// ordinal, the 640 x 480 virtual screen scaled to the buffer.
void RasterScreenQuads(RasterGpu& gpu, uint32_t clearArgb);

// Render device, shader manager and a vertex batch buffer over a RasterGpu of width x height
// (or over `target`, another device to draw into, such as the OpenGL device; `gpu` then stays
// unused). The vertex declarations it makes are the device's: the ones in place before are put
// back when the harness ends, so that later draws do not reach the ended device's declarations.
class DrawHarness {
  public:
    DrawHarness(int32_t width = 640, int32_t height = 480, plat::Gpu* target = nullptr);
    ~DrawHarness();
    RasterGpu gpu;

  private:
    void* savedPresets_[11];
    void* savedCurrent_;
};

} // namespace raster
