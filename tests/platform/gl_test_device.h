// Shared pieces of the OpenGL device tests: one offscreen device per test suite (the tests skip
// with a message where none can be had), pixels and textures read and filled through the
// device's locks, and colours compared within a small tolerance.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gl_gpu.h"

namespace gltest {

// Colours compared channel by channel (alpha included) within a tolerance for filtering and
// rounding.
inline ::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 3) {
    for (int s = 0; s < 32; s += 8) {
        int a = (int)((got >> s) & 0xFF), b = (int)((want >> s) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            char text[48];
            std::snprintf(text, sizeof(text), "got 0x%08X, want 0x%08X", got, want);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// The 32-bit pixel (x, y) of a surface (the back buffer when none is named).
inline uint32_t Pixel(plat::Gpu& gpu, int32_t x, int32_t y, plat::GpuSurfaceRef s = {}) {
    if (!s.resource) s = gpu.BackBuffer();
    plat::GpuLocked l;
    if (!gpu.LockSurface(s, nullptr, plat::GpuLockReadOnly, &l)) return 0xDEADBEEF;
    uint32_t v;
    std::memcpy(&v, l.bits + (size_t)y * l.pitch + (size_t)x * 4, 4);
    gpu.UnlockSurface(s);
    return v;
}

// A managed A8R8G8B8 texture of w x h texels (rows top first).
inline plat::GpuHandle Texture32(plat::Gpu& gpu, int32_t w, int32_t h, const std::vector<uint32_t>& texels) {
    plat::GpuHandle t = gpu.CreateTexture(plat::GpuTextureKind::Plain, w, h, 1, 1, plat::GpuFormat::A8R8G8B8,
                                          plat::GpuPool::Managed, 0);
    plat::GpuLocked l;
    EXPECT_TRUE(gpu.LockSurface({t, 0, 0}, nullptr, 0, &l));
    for (int32_t y = 0; y < h && l.bits; ++y)
        std::memcpy(l.bits + (size_t)y * l.pitch, &texels[(size_t)y * w], (size_t)w * 4);
    gpu.UnlockSurface({t, 0, 0});
    return t;
}

// Creates the device with a back buffer of w x h and makes it ready for flat test scenes: the
// declaration of the given elements (returned), no culling, no depth test, every colour channel
// written, the back buffer as the target, the whole of it as the viewport and an identity world.
inline plat::GpuHandle StartDevice(plat::Gpu& gpu, int32_t w, int32_t h,
                                   const plat::GpuVertexElement* elements, uint32_t count) {
    plat::GpuPresentParams p;
    p.width = w;
    p.height = h;
    EXPECT_TRUE(gpu.CreateDevice(0, p));
    plat::GpuHandle declaration = gpu.CreateVertexDeclaration(elements, count);
    gpu.SetVertexDeclaration(declaration);
    gpu.SetRenderState(plat::GpuRenderState::CullMode, plat::GpuCullNone);
    gpu.SetRenderState(plat::GpuRenderState::ZEnable, 0);
    gpu.SetRenderState(plat::GpuRenderState::ColorWriteEnable, 15);
    gpu.SetRenderTarget(0, gpu.BackBuffer());
    gpu.SetViewport(plat::GpuViewport{0, 0, w, h, 0.0f, 1.0f});
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gpu.SetShaderConstantF(false, 0, world, 4);
    return declaration;
}

// The projection registers (8-11) that map window pixels of a w x h viewport to clip space:
// x' = 2x/w - 1, y' = 1 - 2y/h, z' = depth * z.
inline void PixelProjection(plat::Gpu& gpu, int32_t w, int32_t h, float depth) {
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, depth, 0, -1, 1, 0, 1};
    gpu.SetShaderConstantF(false, 8, projection, 4);
}

// One offscreen device shared by the tests of a suite.
class DeviceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { device_ = plat::GlGpu::OpenOffscreen(); }
    static void TearDownTestSuite() {
        delete device_;
        device_ = nullptr;
    }
    void SetUp() override {
        if (!device_) GTEST_SKIP() << "no OpenGL device offscreen (no EGL with Mesa, or a sanitizer build)";
    }
    inline static plat::GlGpu* device_ = nullptr;
};

} // namespace gltest
