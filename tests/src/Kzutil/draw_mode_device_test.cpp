// The library's draw-mode cache against the recording device: the program's start-up sends the
// mode it records, and the port's own drawers that set depth states leave the device as the cache
// says, so the next draw in a cached mode is right without sending anything.
#include <gtest/gtest.h>

#include "engine/render_device.h"
#include "engine/vertex_batch.h"
#include "port/leaderboards.h"
#include "port/port_model.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzrender.h"
#include "src/main_gc.h"
#include "src/menu/port_screens.h"
#include "tests/support/gpu_fixture.h"

namespace {
using RS = plat::GpuRenderState;

struct DepthStates {
    uint32_t enable, func, write;
};
DepthStates Depth(const GpuFixture& f) {
    return {f.gpu.renderStates[(int)RS::ZEnable], f.gpu.renderStates[(int)RS::ZFunc],
            f.gpu.renderStates[(int)RS::ZWriteEnable]};
}
constexpr DepthStates kOpaque = {1, plat::GpuCmpLess, 1};
constexpr DepthStates kTranslucent = {1, plat::GpuCmpLessEqual, 0};

void ExpectDepth(const GpuFixture& f, const DepthStates& want, const char* after) {
    const DepthStates got = Depth(f);
    EXPECT_EQ(got.enable, want.enable) << after;
    EXPECT_EQ(got.func, want.func) << after;
    EXPECT_EQ(got.write, want.write) << after;
}
} // namespace

TEST(KzDrawModeDevice, StartUpSendsTheModeItsCacheRecords) {
    GpuFixture f;
    using namespace Orvex::RenderCore;
    // The device holds states of its own, and the library's hooks are not installed yet, as when
    // the shell has made the device and calls the game's start-up.
    f.device->SetRenderState(RS_ZENABLE, 0);
    f.device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    f.device->SetRenderState(RS_ZWRITEENABLE, 0);
    kzRenderStateSetHook = nullptr;
    kzRenderStateGetHook = nullptr;
    GameStartup();
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_OPAQUE);
    ExpectDepth(f, kOpaque, "start-up");
    GameShutdown();
}

TEST(KzDrawModeDevice, PortDrawersLeaveTheDepthStatesAsTheCacheHoldsThem) {
    GpuFixture f;
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    // A port model drawn among translucent draws.
    kzSetDrawModeTranslucent();
    PortModel empty;
    PortModelDraw(&empty, 0.0f, 0.0f, 0.0f, 0, 0, 0, 1.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_TRANSLUCENT);
    ExpectDepth(f, kTranslucent, "port model");
    // The leaderboard screen drawn with no depth test, with opaque draws after it.
    kzSetDrawModeOpaque();
    TextureBinding pictures[4] = {};
    LeaderboardTextures = {1, &pictures[0], &pictures[1], &pictures[2], &pictures[3]};
    ASSERT_NE(QELLB::Instance(), nullptr);
    LeaderboardScreenDraw();
    VertexBatchReset();
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_OPAQUE);
    ExpectDepth(f, kOpaque, "leaderboard screen");
    LeaderboardTextures = {};
    VertexBatchBufferFree();
}
