// The OpenGL 3.3 device: the same interface as the recording device, drawing for real. It is
// built over the recording device, which keeps every state, register and resource's bytes; this
// device mirrors them into OpenGL objects when a draw, clear or present needs them, and reads
// drawn surfaces back when they are locked, copied or saved. Draws use the device's own
// programs (one per program of the shader manager's table, chosen by SelectProgram); shader
// code handed to the device is kept but never interpreted. A draw fills every render target
// bound (the same colour in each), and an indexed draw whose stream 0 frequency asks for
// instances draws them, stepping instance-data streams once per instance. Everything is drawn
// into a back buffer of its own. For a window the context is the window's own where the desktop
// gives one: Present draws the back buffer onto the window's framebuffer, scaled to its size,
// and swaps; otherwise the context is EGL's and Present copies the finished frame to the window
// as a picture (offscreen the frame stays in the back buffer).
#pragma once
#include <cstdint>
#include <string>

#include "platform/recording_gpu.h"

namespace plat {

struct GlContext;

class GlGpu : public RecordingGpu {
  public:
    // An offscreen device (EGL); null (with one log line) when no OpenGL 3.3 core context can
    // be had.
    static GlGpu* OpenOffscreen();
    // A device that shows its frames on the program's main window: in the window's own context,
    // or (one log line) in an EGL one with frames copied; null as OpenOffscreen.
    static GlGpu* OpenForWindow();
    ~GlGpu() override;

    // Test switches: decode compressed textures on upload even when the driver takes them;
    // replace a program's text before the device is created (a fault: text that does not compile).
    bool decodeCompressed = false;
    void ProgramSourceSet(int program, const std::string& vertex, const std::string& fragment);
    // Draws skipped because their program did not build or they had nothing to draw into.
    uint32_t skippedDraws = 0;
    // Programs that failed to build (bit n for program n); each logged its info log once.
    uint32_t failedPrograms = 0;
    bool Offscreen() const;
    // The device draws in the window's own context (not an EGL one copied to the window).
    bool WindowContext() const;
    // Test switch: asked instead of the driver whether the context was reset (0: not reset),
    // standing in for a real device reset, which cannot be caused on purpose.
    uint32_t (*resetStatusQuery)() = nullptr;
    // Contexts replaced after the driver reported the old one lost.
    uint32_t contextResets = 0;
    // Off, draws and clears are recorded as ever (every state, resource and byte the recording
    // device keeps) but not rasterised, and a present shows nothing: a picture run turns it on
    // only for the frame it saves. The draws and clears passed over are counted.
    bool rasterise = true;
    uint32_t unrasterised = 0;

    bool CreateDevice(int32_t adapter, const GpuPresentParams& params) override;
    void DestroyDevice() override;
    GpuResult Reset(const GpuPresentParams& params) override;
    GpuResult Present() override;
    GpuResult TestCooperativeLevel() override;
    void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    void UnlockBuffer(GpuHandle buffer) override;
    void DrawPrimitive(GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) override;
    void DrawIndexedPrimitive(GpuPrimitive kind, uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount) override;
    void DrawPrimitiveUp(GpuPrimitive kind, uint32_t primitiveCount, const void* data,
                         uint32_t stride) override;
    bool LockSurface(GpuSurfaceRef surface, const GpuRect* rect, uint32_t flags, GpuLocked* out) override;
    void UnlockSurface(GpuSurfaceRef surface) override;
    bool CopySurface(GpuSurfaceRef dst, GpuSurfaceRef src) override;
    bool FilterMips(GpuHandle texture) override;
    bool SaveSurfacePng(GpuSurfaceRef surface, const char* path) override;
    uint32_t ReadPixel(GpuSurfaceRef surface, int32_t x, int32_t y) override;
    void Release(GpuHandle resource) override;
    void SelectProgram(int32_t program) override;

  private:
    explicit GlGpu(GlContext* context);
    bool Attach(GlContext* context);
    struct Impl;
    Impl* gl_;
    friend struct Impl;
};

} // namespace plat
