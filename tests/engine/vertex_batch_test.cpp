// Vertex batches: strip joining, primitive mapping, the buffer bound, texture coordinates and
// display lists with their cache, as seen in the recording device's draw log.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/nothrow_failure.h"

using namespace Orvex::RenderCore;

namespace {

struct VertexBatchTest : ::testing::Test {
    plat::RecordingGpu gpu;
    void SetUp() override {
        plat::GpuSet(&gpu);
        DisplayModeCreate();
        DisplayParams p{};
        p.backBufferFormat = FMT_A8R8G8B8;
        p.depthStencilFormat = FMT_D24S8;
        p.width = 640;
        p.height = 480;
        RenderDevice* dev = RenderDeviceCreate(p);
        SetCurrentRenderDevice(dev);
        ShaderManagerCreate(dev);
        VertexDeclPresetsInit();
        VertexBatchBufferAlloc(4096);
        VertexDeclCurrent = VertexDeclPresets[0]; // position only: 12 bytes
        kzDisplayListCacheOn = 1;
    }
    void TearDown() override {
        VertexCacheClear();
        VertexBatchBufferFree();
        ShaderManagerDestroy();
        DisplayModeDestroy();
        plat::GpuSet(nullptr);
    }
    void Write(int n, float base) {
        for (int i = 0; i < n; ++i) {
            float v[3] = {base + i, 0, 0};
            VertexBatchWrite(v, 12);
        }
    }
};

TEST_F(VertexBatchTest, StripJoins) {
    struct Case {
        int16_t first, second;
        uint32_t count;
    } cases[] = {{4, 4, 10}, {5, -4, 11}, {4, -4, 11}, {5, 4, 12}, {2, 3, 6}};
    for (const Case& c : cases) {
        VertexBatchReset();
        VertexBatchStrip(c.first);
        Write(std::abs(c.first), 0);
        VertexBatchStrip(c.second);
        EXPECT_EQ(VertexBatchCur.count, c.count) << c.first << " " << c.second;
        EXPECT_EQ(VertexBatchCur.winding, c.second <= 0 ? 1u : 0u);
    }
    // The repeated vertex is a copy of the last one written.
    VertexBatchReset();
    VertexBatchStrip(4);
    Write(4, 10);
    VertexBatchStrip(4);
    float repeated;
    std::memcpy(&repeated, VertexBatchCur.base + 4 * 12, 4);
    EXPECT_EQ(repeated, 13.0f);
    EXPECT_EQ(VertexBatchCur.joinOffset, 5u * 12);
}

TEST_F(VertexBatchTest, PrimitiveCodesAndEmptyBatch) {
    struct Case {
        uint32_t code, count;
        plat::GpuPrimitive kind;
        uint32_t primitives;
    } cases[] = {
        {0x80, 4, plat::GpuPrimitive::TriangleStrip, 2}, {0x90, 6, plat::GpuPrimitive::TriangleList, 2},
        {0xA8, 4, plat::GpuPrimitive::LineList, 2},      {0xB0, 4, plat::GpuPrimitive::LineStrip, 3},
        {0xA0, 5, plat::GpuPrimitive::TriangleFan, 3},   {0x42, 3, plat::GpuPrimitive::PointList, 3}};
    for (const Case& c : cases) {
        gpu.draws.clear();
        VertexBatchCur.code = c.code;
        VertexBatchCur.count = c.count;
        VertexBatchCur.start = VertexBatchCur.cursor;
        Write((int)c.count, 0);
        VertexBatchDraw();
        ASSERT_EQ(gpu.draws.size(), 1u);
        EXPECT_EQ(gpu.draws[0].primitive, c.kind);
        EXPECT_EQ(gpu.draws[0].primitiveCount, c.primitives);
        EXPECT_EQ(VertexBatchCur.count, 0u);
    }
    gpu.draws.clear();
    VertexBatchDraw();
    EXPECT_TRUE(gpu.draws.empty());
}

TEST_F(VertexBatchTest, ABatchThatWouldOverrunIsDroppedNotWritten) {
    VertexBatchReset();
    VertexBatchStrip(400); // 4800 bytes > 4096
    Write(400, 0);
    EXPECT_LE(VertexBatchCur.cursor, VertexBatchCapacity);
    gpu.draws.clear();
    VertexBatchDraw();
    EXPECT_TRUE(gpu.draws.empty());
    VertexBatchReset();
    VertexBatchStrip(3);
    Write(3, 0);
    VertexBatchDraw();
    EXPECT_EQ(gpu.draws.size(), 1u);
}

TEST_F(VertexBatchTest, AFullBufferIsNamedOnceForAllTheBatchesItDrops) {
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; ++frame) {
        VertexBatchReset();
        for (int batch = 0; batch < 4; ++batch) {
            VertexBatchStrip(400); // 4800 bytes > 4096
            Write(400, 0);
            VertexBatchDraw();
        }
    }
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(said, "vertex batch buffer full"), 1u) << said;
}

TEST_F(VertexBatchTest, TexCoordWriteScales) {
    int16_t pairs[2] = {256, -256};
    VertexAttrSources[3] = {(const uint8_t*)pairs, 4, 1};
    VertexBatchReset();
    TexCoordWrite(0, 1.0f);
    float out[2];
    std::memcpy(out, VertexBatchCur.base, 8);
    EXPECT_FLOAT_EQ(out[0], 256.0f / 255.0f);
    EXPECT_FLOAT_EQ(out[1], -256.0f / 255.0f);
    TexCoordWrite(5, 1.0f); // out of the array: zeros
    std::memcpy(out, VertexBatchCur.base + 8, 8);
    EXPECT_EQ(out[0], 0.0f);
    // A stride below the pair's 4 bytes is refused: the last element would be read past the end.
    const uint32_t strides[] = {0, 2, 3};
    for (uint32_t stride : strides) {
        auto* narrow = new uint8_t[2 * stride + 1]; // exactly the array, so a wider read is caught
        std::memset(narrow, 0x7F, 2 * stride + 1);
        VertexAttrSources[3] = {narrow, stride, 2};
        uint32_t before = VertexBatchCur.cursor;
        TexCoordWrite(1, 1.0f);
        EXPECT_EQ(VertexBatchCur.cursor, before + 8) << stride;
        std::memcpy(out, VertexBatchCur.base + before, 8);
        EXPECT_EQ(out[0], 0.0f) << stride;
        EXPECT_EQ(out[1], 0.0f) << stride;
        delete[] narrow;
    }
    VertexAttrSources[3] = {};
}

struct ListFixture {
    float positions[8][3];
    std::vector<uint8_t> list;
};

// Position-only vertices indexed by 8-bit indices: a strip of 4 and a strip of 3.
ListFixture TwoStrips() {
    ListFixture f;
    for (int i = 0; i < 8; ++i)
        f.positions[i][0] = (float)i, f.positions[i][1] = f.positions[i][2] = 0;
    f.list = {0x98, 0, 4, 0, 1, 2, 3, 0x00, 0x98, 0, 3, 4, 5, 6};
    return f;
}

TEST_F(VertexBatchTest, DisplayListCacheMergesStrips) {
    ListFixture f = TwoStrips();
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 2;
    VertexAttrSources[0] = {(const uint8_t*)f.positions, 12, 8};
    gpu.draws.clear();
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
    ASSERT_EQ(gpu.draws.size(), 1u);
    EXPECT_EQ(gpu.draws[0].vertexCount, 9u);
    EXPECT_TRUE(gpu.draws[0].user);
    EXPECT_EQ(DisplayListCacheCount(), 1);
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size()); // second use: from a vertex buffer
    ASSERT_EQ(gpu.draws.size(), 2u);
    EXPECT_FALSE(gpu.draws[1].user);
    EXPECT_EQ(gpu.draws[1].primitiveCount, 7u);
    VertexCacheClear();
    EXPECT_EQ(DisplayListCacheCount(), 0);

    kzDisplayListCacheOn = 0;
    gpu.draws.clear();
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
    EXPECT_EQ(gpu.draws.size(), 2u);
    EXPECT_EQ(DisplayListCacheCount(), 0);
    VertexAttrSources[0] = {};
}

TEST_F(VertexBatchTest, DisplayListCacheWithoutMemoryDrawsUncached) {
    ListFixture f = TwoStrips();
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 2;
    VertexAttrSources[0] = {(const uint8_t*)f.positions, 12, 8};
    // Record and copy of each strip, then the merged record and its copy; the line that says so
    // comes once, not at every draw of the list.
    plat::DebugCaptureStart();
    for (int failAt = 0; failAt < 6; ++failAt) {
        gpu.draws.clear();
        NothrowFailAt(failAt, true);
        DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
        NothrowFailNone();
        EXPECT_EQ(DisplayListCacheCount(), 0) << failAt;
        ASSERT_EQ(gpu.draws.size(), 2u) << failAt; // both strips, each on its own
        EXPECT_EQ(gpu.draws[0].vertexCount + gpu.draws[1].vertexCount, 7u) << failAt;
        EXPECT_EQ(gpu.draws[0].primitiveCount + gpu.draws[1].primitiveCount, 3u) << failAt;
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "no memory to cache it"), 1u) << log;
    // With memory again the list is merged and kept.
    gpu.draws.clear();
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
    ASSERT_EQ(gpu.draws.size(), 1u);
    EXPECT_EQ(gpu.draws[0].vertexCount, 9u);
    EXPECT_EQ(DisplayListCacheCount(), 1);
    VertexAttrSources[0] = {};
}

// A list read in a frame whose batch buffer runs out before the list's end is drawn as far as it
// was read and not kept (kept, the model would lack the rest for good): the next frame with room
// reads and keeps it whole. The full buffer is no fault of the list, which is not called bad.
TEST_F(VertexBatchTest, DisplayListCutShortByAFullBufferIsNotKept) {
    ListFixture f = TwoStrips();
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 2;
    VertexAttrSources[0] = {(const uint8_t*)f.positions, 12, 8};
    const struct {
        uint32_t room; // bytes left in the buffer when the list is drawn
        size_t draws;  // the first strip fits whole, or nothing does
    } cases[] = {{4 * 12, 1}, {0, 0}};
    plat::DebugCaptureStart();
    for (const auto& c : cases) {
        VertexBatchReset();
        const std::vector<uint8_t> earlier(VertexBatchCapacity - c.room); // the frame's earlier batches
        ASSERT_TRUE(VertexBatchWrite(earlier.data(), (uint32_t)earlier.size()));
        gpu.draws.clear();
        DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
        EXPECT_EQ(DisplayListCacheCount(), 0) << c.room;
        ASSERT_EQ(gpu.draws.size(), c.draws) << c.room;
        if (c.draws) {
            EXPECT_EQ(gpu.draws[0].vertexCount, 4u);
        }
    }
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "bad block"), 0u);
    VertexBatchReset();
    gpu.draws.clear();
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
    ASSERT_EQ(gpu.draws.size(), 1u);
    EXPECT_EQ(gpu.draws[0].vertexCount, 9u);
    EXPECT_EQ(DisplayListCacheCount(), 1);
    VertexAttrSources[0] = {};
}

TEST_F(VertexBatchTest, DisplayListReadsAreBounded) {
    ListFixture f = TwoStrips();
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 2;
    VertexAttrSources[0] = {(const uint8_t*)f.positions, 12, 8};
    kzDisplayListCacheOn = 0;
    struct Case {
        std::vector<uint8_t> list;
        size_t draws;
    } cases[] = {
        {{0x98, 0, 4, 0, 1, 2}, 0},             // truncated block
        {{0x98, 0, 3, 0, 1, 200}, 0},           // index past the array
        {{0x98, 0xFF, 0xFF, 0}, 0},             // count far past the list
        {{0x98, 0, 3, 0, 1, 2, 0x55, 1}, 1},    // unknown code: the rest is skipped
        {{0x98, 0, 0, 0x98, 0, 3, 0, 1, 2}, 1}, // empty block draws nothing
    };
    for (const Case& c : cases) {
        gpu.draws.clear();
        DisplayListDraw(c.list.data(), (uint32_t)c.list.size());
        EXPECT_EQ(gpu.draws.size(), c.draws);
    }
    // Uncached, a bad list is read again every frame: it is named once, not once a frame.
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; ++frame)
        DisplayListDraw(cases[0].list.data(), (uint32_t)cases[0].list.size());
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    VertexAttrSources[0] = {};
}

// A display list's texture coordinates take the scale of their fraction-bit count, any count the
// mesh data give: 2^(8 - bits), so that 40 bits and more scale a coordinate down to nothing.
TEST_F(VertexBatchTest, DisplayListTexCoordsScaleByAnyFractionCount) {
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const float normals[1][3] = {{0, 1, 0}};
    const int16_t uv[2] = {256, -256};
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = VertexAttrInput[1] = VertexAttrInput[4] = 2;
    VertexAttrSources[0] = {(const uint8_t*)positions, 12, 3};
    VertexAttrSources[1] = {(const uint8_t*)normals, 12, 1};
    VertexAttrSources[3] = {(const uint8_t*)uv, 4, 1};
    VertexDeclCurrent = VertexDeclPresets[7]; // position, normal, texture coordinate: 32 bytes
    kzDisplayListCacheOn = 0;
    const std::vector<uint8_t> list = {0x90, 0, 3, 0, 0, 0, 1, 0, 0, 2, 0, 0};
    const struct {
        uint8_t bits;
        float u;
    } cases[] = {{8, 256.0f / 255.0f}, {12, 16.0f / 255.0f}, {6, 1024.0f / 255.0f}, {40, 0.0f}, {255, 0.0f}};
    for (const auto& c : cases) {
        VertexAttrFormats[4] = {0, 13, 1, 3, c.bits};
        VertexBatchReset();
        gpu.draws.clear();
        DisplayListDraw(list.data(), (uint32_t)list.size());
        ASSERT_EQ(gpu.draws.size(), 1u) << (int)c.bits;
        float out[2];
        std::memcpy(out, VertexBatchCur.base + 24, 8); // the first vertex's coordinates
        EXPECT_FLOAT_EQ(out[0], c.u) << (int)c.bits;
        EXPECT_FLOAT_EQ(out[1], -c.u) << (int)c.bits;
    }
    VertexAttrFormats[4] = {};
    for (VertexAttrSource& s : VertexAttrSources) s = {};
}

TEST_F(VertexBatchTest, ModelCacheIsOff) {
    int key = 0;
    EXPECT_EQ(VertexCacheDraw(&key), 0);
    VertexBatchReset();
    VertexBatchStrip(3);
    Write(3, 0);
    gpu.draws.clear();
    VertexCacheStore(&key);
    EXPECT_EQ(gpu.draws.size(), 1u);
    EXPECT_FALSE(VertexCacheHasKey(&key));
    VertexCacheKeyAdd(&key);
    EXPECT_TRUE(VertexCacheHasKey(&key));
}

TEST_F(VertexBatchTest, DeclarationFromTheDescription) {
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 1, VertexAttrFormats[0] = {0, 9, 1, 4, 0};
    VertexAttrInput[2] = 1, VertexAttrFormats[2] = {0, 11, 1, 5, 0};
    VertexAttrInput[5] = 1, VertexAttrFormats[5] = {0, 14, 1, 3, 8};
    VertexDeclDirty = 1;
    VertexDeclUpdate(0);
    ASSERT_NE(VertexDeclCurrent, nullptr);
    EXPECT_EQ(VertexDeclCurrent->Stride(), 24);
    EXPECT_EQ(VertexDeclCurrent->elements[2].usageIndex, 1);
    EXPECT_EQ(VertexDeclDirty, 0);
}

// Without a vertex declaration (as with no device) a list draws nothing, keeps no cache entry and
// is not reported as a bad block; a list whose index runs past its positions still is.
TEST_F(VertexBatchTest, DisplayListWithoutVertexFormatIsSkippedQuietly) {
    ListFixture f = TwoStrips();
    std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
    VertexAttrInput[0] = 2;
    VertexAttrSources[0] = {(const uint8_t*)f.positions, 12, 8};
    gpu.draws.clear();
    VertexDeclCurrent = nullptr;
    plat::DebugCaptureStart();
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
    std::string said = plat::DebugCaptureTake();
    EXPECT_TRUE(gpu.draws.empty());
    EXPECT_EQ(DisplayListCacheCount(), 0);
    EXPECT_EQ(said.find("bad block"), std::string::npos) << said;

    VertexDeclCurrent = VertexDeclPresets[0];
    VertexAttrSources[0] = {(const uint8_t*)f.positions, 12, 6}; // the list reads index 6
    kzDisplayListCacheOn = 0;
    plat::DebugCaptureStart();
    DisplayListDraw(f.list.data(), (uint32_t)f.list.size());
    said = plat::DebugCaptureTake();
    EXPECT_NE(said.find("bad block"), std::string::npos) << said;
    VertexAttrSources[0] = {};
}

// A vertex layout the reader cannot fill whole (a texture coordinate as the second attribute, a
// two-float position, a one-component coordinate, a colour as the third) would leave each vertex
// short of or past the declaration's stride: the list is refused, neither drawn nor kept, and the
// cached copy never reads past what was written (the buffer here ends right after the written
// vertices).
TEST_F(VertexBatchTest, DisplayListWithALayoutItCannotFillIsRefused) {
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const float normals[1][3] = {{0, 1, 0}};
    const uint32_t colours[1] = {0x11223344u};
    const int16_t uv[2] = {256, -256};
    VertexAttrSources[0] = {(const uint8_t*)positions, 12, 3};
    VertexAttrSources[1] = {(const uint8_t*)normals, 12, 1};
    VertexAttrSources[2] = {(const uint8_t*)colours, 4, 1};
    VertexAttrSources[3] = {(const uint8_t*)uv, 4, 1};
    const VertexAttrFormat pos3 = {0, 9, 1, 4, 0}, pos2 = {0, 9, 0, 4, 0}, nrm = {0, 10, 0, 4, 0},
                           col = {0, 11, 1, 5, 0}, uv2 = {0, 13, 1, 3, 8}, uv1 = {0, 13, 0, 3, 8};
    struct Case {
        const char* what;
        VertexAttrFormat p, second, third;
        int secondAt, thirdAt; // attribute slots (-1: none)
        bool drawn;
    } cases[] = {
        {"position, normal, coordinate", pos3, nrm, uv2, 1, 4, true},
        {"position and coordinate", pos3, uv2, {}, 4, -1, false},
        {"two-float position", pos2, nrm, uv2, 1, 4, false},
        {"one-component coordinate", pos3, nrm, uv1, 1, 4, false},
        {"colour as the third", pos3, nrm, col, 1, 2, false},
    };
    const std::vector<uint8_t> list = {0x90, 0, 3, 0, 0, 0, 1, 0, 0, 2, 0, 0};
    for (int cached = 0; cached < 2; ++cached) {
        for (const Case& c : cases) {
            std::memset(VertexAttrInput, 0, sizeof(VertexAttrInput));
            std::memset(VertexAttrFormats, 0, sizeof(VertexAttrFormats));
            VertexAttrInput[0] = 2, VertexAttrFormats[0] = c.p;
            VertexAttrInput[c.secondAt] = 2, VertexAttrFormats[c.secondAt] = c.second;
            if (c.thirdAt >= 0) VertexAttrInput[c.thirdAt] = 2, VertexAttrFormats[c.thirdAt] = c.third;
            VertexDeclDirty = 1;
            VertexDeclUpdate(0);
            ASSERT_NE(VertexDeclCurrent, nullptr) << c.what;
            const uint32_t written = 3 * (12 + (c.secondAt == 1 ? 12 : 0) + (c.thirdAt >= 0 ? 8 : 0));
            VertexBatchBufferAlloc(written);
            kzDisplayListCacheOn = (uint8_t)cached;
            VertexCacheClear();
            gpu.draws.clear();
            EngineLogRefusalReset();
            plat::DebugCaptureStart();
            DisplayListDraw(list.data(), (uint32_t)list.size());
            const std::string said = plat::DebugCaptureTake();
            EXPECT_EQ(gpu.draws.size(), c.drawn ? 1u : 0u) << c.what << " cached " << cached;
            EXPECT_EQ(DisplayListCacheCount(), c.drawn && cached ? 1 : 0) << c.what << " cached " << cached;
            EXPECT_EQ(said.find("layout") != std::string::npos, !c.drawn) << c.what << ": " << said;
        }
    }
    VertexBatchBufferAlloc(4096);
    std::memset(VertexAttrFormats, 0, sizeof(VertexAttrFormats));
    for (VertexAttrSource& s : VertexAttrSources) s = {};
}

} // namespace
