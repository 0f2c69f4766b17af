// The headless 3D device: what a clear writes into each surface format (whole surface and a
// scissored part, depth and stencil kept apart), clears written only when the bytes are looked at
// yet always as cleared, and the draw log and clear list that hold one frame on the
// program's device while its counters keep running.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"
#include "platform/window.h"
#include "port/shell/winmain.h"
#include "tests/support/temp_folder.h"

namespace {

using plat::GpuFormat;

constexpr int kW = 8, kH = 6;

struct Device {
    plat::RecordingGpu gpu;
    Device() {
        plat::GpuPresentParams p;
        p.width = kW;
        p.height = kH;
        EXPECT_TRUE(gpu.CreateDevice(0, p));
    }
    // A colour target or a depth surface of the format, set on the device.
    plat::GpuSurfaceRef Surface(GpuFormat f, bool depth) {
        plat::GpuSurfaceRef s{};
        if (depth) {
            s.resource = gpu.CreateDepthSurface(kW, kH, f);
            gpu.SetDepthSurface(s);
        } else {
            s.resource = gpu.CreateTexture(plat::GpuTextureKind::Plain, kW, kH, 1, 1, f,
                                           plat::GpuPool::Default, plat::GpuUsageRenderTarget);
            gpu.SetRenderTarget(0, s);
        }
        return s;
    }
    uint32_t Word(plat::GpuSurfaceRef s, int x, int y, int bytes) {
        plat::GpuLocked l;
        EXPECT_TRUE(gpu.LockSurface(s, nullptr, 0, &l));
        uint32_t v = 0;
        std::memcpy(&v, l.bits + y * l.pitch + x * bytes, bytes);
        gpu.UnlockSurface(s);
        return v;
    }
};

} // namespace

TEST(RecordingGpuClear, EachFormatGetsItsValueInsideTheScissorOnly) {
    struct Step {
        uint32_t flags, argb;
        float z;
        uint32_t stencil;
    };
    struct Case {
        GpuFormat format;
        bool depth;
        int bytes;
        Step first, second;       // the first over the whole surface, the second in the scissor
        uint32_t inside, outside; // words after both
    } cases[] = {
        {GpuFormat::A8R8G8B8,
         false,
         4,
         {1, 0xFF000000u, 1, 0},
         {1, 0xFF112233u, 1, 0},
         0xFF112233u,
         0xFF000000u},
        {GpuFormat::X8R8G8B8, false, 4, {1, 0u, 1, 0}, {1, 0x80A0B0C0u, 1, 0}, 0x80A0B0C0u, 0u},
        {GpuFormat::A8B8G8R8,
         false,
         4,
         {1, 0xFF000000u, 1, 0},
         {1, 0xFF112233u, 1, 0},
         0xFF332211u,
         0xFF000000u},
        {GpuFormat::R5G6B5, false, 2, {1, 0u, 1, 0}, {1, 0xFFFF8040u, 1, 0}, 0xFC08u, 0u},
        // Depth 24 bits over stencil 8: each part alone keeps the other.
        {GpuFormat::D24S8, true, 4, {6, 0, 0.0f, 0x7F}, {2, 0, 1.0f, 0}, 0xFFFFFF7Fu, 0x0000007Fu},
        {GpuFormat::D24S8, true, 4, {6, 0, 0.5f, 0x11}, {4, 0, 0.0f, 0x1A5}, 0x7FFFFFA5u, 0x7FFFFF11u},
        {GpuFormat::D24X8, true, 4, {2, 0, 1.0f, 0}, {2, 0, 2.0f, 0}, 0xFFFFFF00u, 0xFFFFFF00u},
        {GpuFormat::D16, true, 2, {2, 0, 1.0f, 0}, {2, 0, 0.5f, 0}, 32767u, 65535u},
        {GpuFormat::D16, true, 2, {2, 0, 1.0f, 0}, {4, 0, 0.0f, 9}, 65535u, 65535u}, // no stencil to clear
        {GpuFormat::D32FLockable, true, 4, {2, 0, 1.0f, 0}, {2, 0, 0.25f, 0}, 0x3E800000u, 0x3F800000u},
        {GpuFormat::D32, true, 4, {2, 0, 0.0f, 0}, {2, 0, -1.0f, 0}, 0u, 0u},
        {GpuFormat::D32, true, 4, {2, 0, 0.0f, 0}, {2, 0, 1.0f, 0}, 0xFFFFFFFFu, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        Device d;
        plat::GpuSurfaceRef s = d.Surface(c.format, c.depth);
        d.gpu.Clear(c.first.flags, c.first.argb, c.first.z, c.first.stencil);
        d.gpu.SetScissorRect({2, 1, 5, 4});
        d.gpu.SetRenderState(plat::GpuRenderState::ScissorTestEnable, 1);
        d.gpu.Clear(c.second.flags, c.second.argb, c.second.z, c.second.stencil);
        for (auto [x, y] : {std::pair{2, 1}, {4, 3}, {3, 2}})
            EXPECT_EQ(d.Word(s, x, y, c.bytes), c.inside) << x << "," << y;
        for (auto [x, y] : {std::pair{1, 1}, {5, 1}, {2, 0}, {2, 4}, {0, 0}, {kW - 1, kH - 1}})
            EXPECT_EQ(d.Word(s, x, y, c.bytes), c.outside) << x << "," << y;
    }
}

TEST(RecordingGpuClear, WholeClearsReadAsClearedHoweverTheBytesAreReached) {
    // Whole-surface clears in a row, then the bytes reached by a lock, a pixel read, a copy, or a
    // lock held across the clear.
    enum class Reach { Lock, ReadPixel, Copy, LockedAcross };
    struct Case {
        const char* what;
        GpuFormat format;
        bool depth;
        std::vector<std::array<uint32_t, 3>> clears; // flags, argb, stencil (z 1.0 for depth)
        Reach reach;
        uint32_t word;
    } cases[] = {
        {"the last colour wins", GpuFormat::A8R8G8B8, false, {{1, 0xFF000001u, 0}, {1, 0xFF000002u, 0}}, Reach::Lock,
         0xFF000002u},
        {"pixel read", GpuFormat::X8R8G8B8, false, {{1, 0xFF123456u, 0}}, Reach::ReadPixel, 0xFF123456u},
        {"copied", GpuFormat::A8R8G8B8, false, {{1, 0xFF654321u, 0}}, Reach::Copy, 0xFF654321u},
        {"depth alone keeps the pending stencil", GpuFormat::D24S8, true, {{6, 0, 0x5A}, {2, 0, 0}}, Reach::Lock,
         0xFFFFFF5Au},
        {"stencil alone keeps the pending depth", GpuFormat::D24S8, true, {{6, 0, 0x5A}, {4, 0, 0x07}}, Reach::Lock,
         0xFFFFFF07u},
        {"depth alone, then stencil alone, over a whole clear", GpuFormat::D24S8, true,
         {{6, 0, 0x5A}, {2, 0, 0}, {4, 0, 0x07}, {2, 0, 0}}, Reach::Lock, 0xFFFFFF07u},
        {"depth alone keeps the stencil of the bytes", GpuFormat::D24S8, true, {{2, 0, 0}}, Reach::Copy, 0xFFFFFF00u},
        {"16-bit colour", GpuFormat::R5G6B5, false, {{1, 0xFFFFFFFFu, 0}}, Reach::Lock, 0xFFFFu},
        {"cleared while locked", GpuFormat::A8R8G8B8, false, {{1, 0xFF0000FFu, 0}}, Reach::LockedAcross, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device d;
        plat::GpuSurfaceRef s = d.Surface(c.format, c.depth);
        const int bytes = c.format == GpuFormat::R5G6B5 ? 2 : 4;
        plat::GpuLocked held{};
        if (c.reach == Reach::LockedAcross) {
            ASSERT_TRUE(d.gpu.LockSurface(s, nullptr, 0, &held));
        }
        const uint32_t before = d.gpu.clearCalls;
        for (const auto& step : c.clears)
            d.gpu.Clear(step[0], step[1], 1.0f, step[2]);
        EXPECT_EQ(d.gpu.clearCalls - before, c.clears.size());
        uint32_t v = 0;
        switch (c.reach) {
        case Reach::Lock:
            v = d.Word(s, kW - 1, kH - 1, bytes);
            break;
        case Reach::ReadPixel:
            v = d.gpu.ReadPixel(s, kW - 1, kH - 1);
            break;
        case Reach::Copy: {
            plat::GpuSurfaceRef t{};
            t.resource = d.gpu.CreateTexture(plat::GpuTextureKind::Plain, kW, kH, 1, 1, c.format,
                                             plat::GpuPool::Default, plat::GpuUsageRenderTarget);
            ASSERT_TRUE(d.gpu.CopySurface(t, s));
            v = d.Word(t, kW - 1, kH - 1, bytes);
            break;
        }
        case Reach::LockedAcross:
            std::memcpy(&v, held.bits + (kH - 1) * held.pitch + (kW - 1) * bytes, bytes);
            d.gpu.UnlockSurface(s);
            EXPECT_EQ(d.Word(s, 0, 0, bytes), c.word);
            break;
        }
        EXPECT_EQ(v, c.word);
    }
}

TEST(RecordingGpuClear, PartClearsInARowReadAsWrittenOneAfterAnother) {
    // Depth and stencil apart over parts of a depth surface, more parts than are kept unwritten,
    // one part cleared again and again: every word as if each clear had been written at once.
    Device d;
    plat::GpuSurfaceRef s = d.Surface(GpuFormat::D24S8, true);
    uint32_t expect[kH][kW];
    auto clear = [&](int x0, int y0, int x1, int y1, uint32_t flags, float z, uint32_t stencil) {
        d.gpu.SetScissorRect({x0, y0, x1, y1});
        d.gpu.SetRenderState(plat::GpuRenderState::ScissorTestEnable, 1);
        d.gpu.Clear(flags, 0, z, stencil);
        const uint32_t depth = (uint32_t)(z * 16777215.0f) << 8;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (flags & plat::GpuClearDepth) expect[y][x] = (expect[y][x] & 0xFFu) | depth;
                if (flags & plat::GpuClearStencil) expect[y][x] = (expect[y][x] & 0xFFFFFF00u) | (stencil & 0xFF);
            }
    };
    clear(0, 0, kW, kH, 6, 0.0f, 0x11);
    for (int i = 0; i < 20; ++i)
        clear(i % kW, i % kH, i % kW + 1, kH, i % 2 ? 2 : 4, 0.5f, 0x20 + i);
    for (int i = 0; i < 3; ++i) {
        clear(1, 1, 4, 3, 2, 1.0f, 0);
        clear(1, 1, 4, 3, 4, 0.0f, 0x40 + i);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(d.Word(s, x, y, 4), expect[y][x]) << x << "," << y;
}

TEST(RecordingGpuFrameLog, OneFrameKeptWithTheSwitchOffEverythingWithItOn) {
    const float quad[12] = {};
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        Device d;
        d.gpu.keepEveryFrame = keep;
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(d.gpu.BeginScene(), plat::GpuResult::Ok);
            d.gpu.Clear(plat::GpuClearTarget, 0xFF000000u | frame, 1, 0);
            for (int i = 0; i <= frame; ++i)
                d.gpu.DrawPrimitiveUp(plat::GpuPrimitive::TriangleList, 1, quad, 12);
            EXPECT_EQ(d.gpu.EndScene(), plat::GpuResult::Ok);
            EXPECT_EQ(d.gpu.Present(), plat::GpuResult::Ok);
            // The frame just shown can still be looked at after its Present.
            EXPECT_EQ(d.gpu.draws.size(), keep ? size_t((frame + 1) * (frame + 2) / 2) : size_t(frame + 1));
            EXPECT_EQ(d.gpu.clears.size(), keep ? size_t(frame + 1) : 1u);
            EXPECT_EQ(d.gpu.clears.back().argb, 0xFF000000u | frame);
        }
        EXPECT_EQ(d.gpu.presents, 3u);
        EXPECT_EQ(d.gpu.beginScenes, 3u);
        // A clear begun outside a scene after a Present starts the next frame as well.
        d.gpu.Clear(plat::GpuClearTarget, 0, 1, 0);
        EXPECT_EQ(d.gpu.clears.size(), keep ? 4u : 1u);
        EXPECT_EQ(d.gpu.draws.size(), keep ? 6u : 0u);
    }
}

TEST(RecordingGpuFrameLog, TheProgramsDeviceHoldsOneFrameOverARun) {
    TempFolder root;
    plat::HeadlessReset();
    plat::CurrentDirectorySet(root.Path());
    plat::InstanceLockFolderSet(root.Path());
    plat::GpuSet(nullptr);
    auto& gpu = dynamic_cast<plat::RecordingGpu&>(plat::GpuInstance());
    EXPECT_FALSE(gpu.keepEveryFrame);
    const uint32_t presents = gpu.presents;
    constexpr int kFrames = 12;
    plat::WindowCloseAfterFrames(kFrames);
    EXPECT_EQ(WinMain(plat::ProgramInstance(), 0, "", 1), 0);
    // Every frame was shown and cleared, and only the last one's clears are kept.
    EXPECT_GE(gpu.presents - presents, uint32_t(kFrames));
    EXPECT_GE(gpu.clears.size(), 1u);
    EXPECT_LT(gpu.clears.size(), size_t(kFrames / 2));
    plat::InstanceLockFolderSet("");
    plat::CurrentDirectorySet("");
    plat::HeadlessReset();
}
