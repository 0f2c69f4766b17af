// Immediate primitives seen in the recording device's draw log, and palette chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "platform/recording_gpu.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "tests/support/gpu_fixture.h"

namespace {

// Reads a float at a byte offset in recorded vertex data. The copy avoids reading through a
// misaligned or wrongly typed pointer. There is no bounds check, so a test first asserts the size
// of the data or keeps within the vertices it submitted.
float F(const std::vector<uint8_t>& v, size_t byte) {
    float f;
    std::memcpy(&f, v.data() + byte, 4);
    return f;
}
// The same read for a packed colour word, compared as an integer so that all four channels are
// checked at once.
uint32_t U(const std::vector<uint8_t>& v, size_t byte) {
    uint32_t u;
    std::memcpy(&u, v.data() + byte, 4);
    return u;
}

// Each test gets its own recording device, and its draw log is emptied before the body runs, so
// the counts asserted below start from zero. Last() needs at least one recorded draw, which is why
// tests assert the log's size first, and it is called again after a further draw to see the newer
// record.
class Prim : public ::testing::Test {
  protected:
    GpuFixture fx;
    void SetUp() override { fx.gpu.draws.clear(); }
    const plat::GpuDrawRecord& Last() { return fx.gpu.draws.back(); }
};

// A screen vertex (x, y, z) is written as (-x/z, -y/z, -1/z): (10, 20, 2) becomes (-5, -10, -0.5).
// The source keeps the colour last, while the recorded vertex has position at byte 0, colour at 12
// and texture coordinates at 16, 24 bytes in all.
TEST_F(Prim, ScreenPolygonsWriteDividedPositions) {
    const KzScreenTexVertex tv[4] = {{10, 20, 2, 0.25f, 0.5f, 0x80FF0000u},
                                     {10, 40, 2, 0, 1, 0x80FF0000u},
                                     {30, 20, 4, 1, 0, 0x80FF0000u},
                                     {30, 40, 4, 1, 1, 0x80FF0000u}};
    kzDrawTexturePolygon(4, 1234, tv, 1);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    const auto& d = Last();
    EXPECT_EQ(d.primitive, plat::GpuPrimitive::TriangleStrip);
    EXPECT_EQ(d.primitiveCount, 2u);
    ASSERT_EQ(d.stride, 24u);
    ASSERT_EQ(d.vertices.size(), 96u);
    EXPECT_FLOAT_EQ(F(d.vertices, 0), -5.0f);
    EXPECT_FLOAT_EQ(F(d.vertices, 4), -10.0f);
    EXPECT_FLOAT_EQ(F(d.vertices, 8), -0.5f);
    EXPECT_EQ(U(d.vertices, 12), 0x80FF0000u);
    EXPECT_FLOAT_EQ(F(d.vertices, 16), 0.25f);
    EXPECT_FLOAT_EQ(F(d.vertices, 20), 0.5f);
    // Byte 48 starts the third vertex (2 * 24). Its z is 4, so -1/4 shows that each vertex is
    // divided by its own depth and not by the first one's.
    EXPECT_FLOAT_EQ(F(d.vertices, 48 + 8), -0.25f);

    const KzScreenColVertex cv[3] = {{0, 0, 1, 0xFF00FF00u}, {0, 8, 1, 0xFF00FF00u}, {8, 0, 1, 0xFF00FF00u}};
    kzDrawPolygon2D(0, 3, cv);
    ASSERT_EQ(fx.gpu.draws.size(), 2u);
    EXPECT_EQ(Last().stride, 16u);
    EXPECT_EQ(Last().primitiveCount, 1u);
    // Second vertex of the 16-byte layout, y at offset 4: 8 over a depth of 1, negated.
    EXPECT_FLOAT_EQ(F(Last().vertices, 16 + 4), -8.0f);
    EXPECT_EQ(U(Last().vertices, 12), 0xFF00FF00u);

    kzDrawPolygon2D(0, -3, cv); // refused
    kzDrawPolygon2D(0, 3, nullptr);
    // Neither the negative count nor the null vertex pointer may add a draw.
    EXPECT_EQ(fx.gpu.draws.size(), 2u);
}

TEST_F(Prim, WorldStripsLinesAndPoints) {
    kzBeginTexturedPolygon3D(0);
    const KzWorldTexVertex tv[3] = {
        {1, 2, 3, 0xFF102030u, 0.5f, 0.25f}, {4, 5, 6, 0xFF102030u, 1, 1}, {7, 8, 9, 0, 0, 0}};
    kzDrawTexturedStrip3D(tv, 3);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    EXPECT_EQ(Last().stride, 24u);
    // World vertices already have the device's layout and are not divided, so all 72 bytes must
    // arrive unchanged.
    EXPECT_EQ(std::memcmp(Last().vertices.data(), tv, sizeof tv), 0);

    kzBeginLine3D(0x80112233u, 1);
    // The line colour is given as ARGB but kept as RGBA, the alpha byte moved from the top to the
    // bottom; the recorded vertices below carry the ARGB word again.
    EXPECT_EQ(kzPrimitiveColour, 0x11223380u);
    const KZS_VECTOR pts[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    kzDrawLines3D(4, pts);
    ASSERT_EQ(fx.gpu.draws.size(), 2u);
    EXPECT_EQ(Last().primitive, plat::GpuPrimitive::LineList);
    // A line list takes its points in pairs: four points make two separate segments, not a
    // connected path of three.
    EXPECT_EQ(Last().primitiveCount, 2u);
    EXPECT_EQ(Last().stride, 16u);
    EXPECT_FLOAT_EQ(F(Last().vertices, 16), 1.0f);
    EXPECT_EQ(U(Last().vertices, 16 + 12), 0x80112233u);

    struct Case {
        float size;
        // The result does not grow with the argument: 22 gives 2 where 2 gives 7. By the formula,
        // the byte is 24 to 26 for a result of 7, 7 to 9 for 2, and 4 to 6 for 1.
        int32_t devicePointSize; // trunc(byte * 0.3)
    } cases[] = {{2.0f, 7}, {22.0f, 2}, {0.5f, 1}};
    for (const Case& c : cases) {
        kzBeginPoint3D(0xFFFFFFFFu);
        kzDrawPoints3D(2, pts, c.size);
        EXPECT_EQ(Last().primitive, plat::GpuPrimitive::PointList);
        EXPECT_EQ(Last().primitiveCount, 2u);
        // Starts at a value no case expects, so a query that writes nothing fails the comparison.
        int32_t v = -1;
        fx.device->GetRenderState(Orvex::RenderCore::RS_POINTSIZE, &v);
        EXPECT_EQ(v, c.devicePointSize) << c.size;
    }
}

// A port model or a screen quad makes a preset declaration current without touching the
// description: the primitives' own layout is put in force again, though it is unchanged.
TEST_F(Prim, AStripAfterAPresetDeclarationIsReadInItsOwnLayout) {
    const KzScreenColVertex cv[3] = {{0, 0, 1, 0xFF00FF00u}, {0, 8, 1, 0xFF00FF00u}, {8, 0, 1, 0xFF00FF00u}};
    const KzWorldColVertex wv[3] = {{0, 0, 0, 0xFF00FF00u}, {0, 8, 0, 0xFF00FF00u}, {8, 0, 0, 0xFF00FF00u}};
    kzDrawPolygon2D(0, 3, cv);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    // The first draw establishes the reference layout. Usages are compared rather than declaration
    // handles, since the layout is what matters.
    const std::vector<int32_t> own = fx.DeclarationUsages(Last().declaration);
    ASSERT_EQ(own, (std::vector<int32_t>{Orvex::RenderCore::USAGE_POSITION, Orvex::RenderCore::USAGE_COLOR}));
    for (int k = 0; k < 2; ++k) {
        // Replaces only the current declaration, behind the primitives' back. A draw that merely
        // noticed its own description was unchanged would keep this preset and have its 16-byte
        // vertices read wrongly.
        VertexDeclCurrent = VertexDeclPresets[10]; // position, normal, colour, texture coordinates
        if (k == 0)
            kzDrawPolygon2D(0, 3, cv);
        else
            kzDrawColorStrip3D(wv, 3);
        ASSERT_EQ(fx.gpu.draws.size(), 2u + k);
        EXPECT_EQ(fx.DeclarationUsages(Last().declaration), own) << k;
        EXPECT_EQ(Last().stride, 16u);
    }
}

TEST_F(Prim, BoxAfterBegin2D) {
    // The first component ends up in the alpha byte and the second in red, giving 0xFFFF0000 in
    // the vertices.
    ConstMaterialColour = {1.0f, 1.0f, 0.0f, 0.0f};
    kzBegin2D(1);
    const KzRect r = {10, 20, 30, 40};
    kzDrawBox2D(&r, 1.0f);
    ASSERT_EQ(fx.gpu.draws.size(), 1u);
    const auto& d = Last();
    EXPECT_EQ(d.primitive, plat::GpuPrimitive::TriangleStrip);
    ASSERT_EQ(d.vertices.size(), 64u);
    // The fourth vertex (3 * 16 bytes) is the corner (30, 40), so the rectangle's last two numbers
    // are its far corner and not a width and height, which would give (40, 60).
    EXPECT_FLOAT_EQ(F(d.vertices, 48), -30.0f);
    EXPECT_FLOAT_EQ(F(d.vertices, 52), -40.0f);
    EXPECT_EQ(U(d.vertices, 12), 0xFFFF0000u);
}

TEST_F(Prim, PaletteChunks) {
    // The size 16 is little-endian and counts what follows the first eight bytes: eight more
    // header bytes and eight of entries, 24 in total. The header fields after it are big-endian,
    // 0x12 0x34 reading as 0x1234.
    uint8_t chunk[24] = {'G', 'V', 'P', 'L', 16, 0, 0, 0, 0x00, 0x0E, 0x12, 0x34,
                         0,   2,   0,   8,   1,  2, 3, 4, 5,    6,    7,    8};
    uint8_t buffer[8] = {};
    kzPalette pal = {buffer, 0, {0, 0, 0}};
    EXPECT_EQ(kzLoadPalette(&pal, chunk, sizeof chunk, 4), -1); // entries do not fit the buffer
    chunk[0] = 'X';
    EXPECT_EQ(kzLoadPalette(&pal, chunk, sizeof chunk, sizeof buffer), -1);
    // Both refusals must come before any entry is copied.
    EXPECT_EQ(buffer[0], 0);
    chunk[0] = 'G';
    // Filled with values a reset would not leave, so that the -1 and 0 checked after the load
    // prove that a successful load clears this state.
    KzPaletteState = {{3, 3}, {1, 1, 1}};
    ASSERT_EQ(kzLoadPalette(&pal, chunk, sizeof chunk, sizeof buffer), 1);
    EXPECT_EQ(pal.kind, 0x0E);
    EXPECT_EQ(pal.values[0], 0x1234);
    EXPECT_EQ(pal.values[1], 2);
    EXPECT_EQ(pal.values[2], 8);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_EQ(KzPaletteState.index[0], -1);
    EXPECT_EQ(KzPaletteState.words[2], 0u);
    // 8 + 40 = 48 bytes would be needed where the chunk has 24.
    chunk[4] = 40; // size past the chunk
    EXPECT_EQ(kzLoadPalette(&pal, chunk, sizeof chunk, sizeof buffer), -1);
}

TEST_F(Prim, TheLoadedPaletteFillsThePaletteTexture) {
    // Four 16-bit entries after the header.
    uint8_t chunk[24] = {'G', 'V', 'P', 'L', 16, 0, 0, 0, 0x00, 0x0E, 0, 0, 0, 0, 0, 0};
    const uint16_t entries[4] = {0xF800, 0x07E0, 0x001F, 0x1234};
    std::memcpy(chunk + 16, entries, sizeof entries);
    uint16_t buffer[4] = {};
    kzPalette pal = {buffer, 0, {0, 0, 0}};
    ASSERT_EQ(kzLoadPalette(&pal, chunk, sizeof chunk, sizeof buffer), 1);
    PaletteTextureUpload(2);
    TextureBinding binding{};
    // Must name the slot just uploaded. The texture itself is bound at 0, and the palette is then
    // found on the device at 1.
    binding.palette = 2;
    TextureBind(&binding, 0);
    const uint32_t paletteTexture = fx.gpu.textures[1];
    ASSERT_NE(paletteTexture, 0u);
    const uint32_t expected[6] = {0xF800, 0x07E0, 0x001F, 0x1234, 0, 0}; // zeros past the entries
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(fx.TexelAt(paletteTexture, 0, i, 0, 2), expected[i]) << i;

    // A refused chunk leaves no palette: the next upload writes zeros.
    chunk[0] = 'X';
    EXPECT_EQ(kzLoadPalette(&pal, chunk, sizeof chunk, sizeof buffer), -1);
    // The upload is what carries the refusal to the texture; until then the texture would still
    // hold the earlier entries.
    PaletteTextureUpload(2);
    EXPECT_EQ(fx.TexelAt(paletteTexture, 0, 0, 0, 2), 0u);
    binding.palette = -1;
    TextureBind(&binding, 0);
}

TEST_F(Prim, FixedTreeDrawRestoresState) {
    // Unusual values, so that state restored after the draw can be told from state merely reset to
    // a default.
    DrawCtrlFlags = 0x220;
    StripFlagAndMask = 0x1;
    StripFlagOrMask = 0x4;
    const KZS_VECTOR at = {1, 2, 3};
    const KZS_ANGLE ang[3] = {0x4000, 0, 0};
    KZS_MATRIX* before = kzMatrixStack.current;
    DrawModelTransformed(&at, ang, nullptr, 3);
    DrawModelTransformed(&at, nullptr, nullptr, 7); // no such tree
    EXPECT_EQ(kzMatrixStack.current, before);
    // The draw may change the environment-map-done bit, so it is left out of the comparison.
    EXPECT_EQ(DrawCtrlFlags & ~DRAWCTRL_ENVMAP_DONE, 0x220u);
    EXPECT_EQ(StripFlagAndMask, 0x1u);
    EXPECT_EQ(StripFlagOrMask, 0x4u);
    EXPECT_EQ(ConstMaterialColour.r, 0.0f);
}

TEST_F(Prim, TheFixedTreesAndTheBuiltInObjectAreRealShapes) {
    kzInitMatrixStack();
    const KZS_VECTOR at = {10, 2, -50};
    // Uniform, so that a bounding sphere stays a sphere and its radius simply scales by 2.5.
    const f32 scale[3] = {2.5f, 2.5f, 2.5f};
    for (s32 m = 0; m < KZ_FIXED_MODEL_COUNT; ++m) {
        const size_t before = fx.gpu.draws.size();
        DrawModelTransformed(&at, nullptr, scale, m);
        EXPECT_GT(fx.gpu.draws.size(), before) << m;
        ASSERT_NE(kzFixedTree(m), nullptr);
        const KZS_CHUNK_MODEL* model = static_cast<const KZS_CHUNK_MODEL*>(kzFixedTree(m)->model);
        ASSERT_NE(model, nullptr);
        // Every vertex lies within the bounding sphere, scaled, around the position.
        const u32* list = static_cast<const u32*>(model->vertexChunks);
        // The upper half of the list's second word is the vertex count.
        const u32 count = list[1] >> 16;
        ASSERT_GT(count, 2u) << m;
        for (u32 v = 0; v < count; ++v) {
            // The work buffer holds the transformed vertices of the latest draw, so it has to be
            // examined before the next model is drawn.
            const KzWorkVertex& w = KzVertexWork[v];
            const f32 dx = w.pos[0] - at.x, dy = w.pos[1] - at.y, dz = w.pos[2] - at.z;
            EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), model->radius * 2.5f + 1e-3f) << m;
            // The ball's vertices all lie on its surface.
            if (m == 4) {
                EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.5f, 1e-3f);
            }
        }
    }
    EXPECT_EQ(kzFixedTree(7), nullptr);
    EXPECT_EQ(kzFixedTree(-1), nullptr);
    // The built-in object is the box: corners at +-1 around the current matrix's origin.
    const size_t before = fx.gpu.draws.size();
    // Takes no position of its own, so this also relies on the draws above having left the matrix
    // stack as it was initialised; a leftover translation would move the corners off +-1.
    kzDrawBuiltinObject();
    EXPECT_GT(fx.gpu.draws.size(), before);
    for (u32 v = 0; v < 24; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(std::fabs(KzVertexWork[v].pos[k]), 1.0f) << v;
}

TEST_F(Prim, TheTextureQuadDrawsUnlitAndGivesTheCallerItsShaderModeBack) {
    const KzScreenTexVertex tv[4] = {{10, 20, 2, 0, 0, 0xFFFFFFFFu},
                                     {10, 40, 2, 0, 1, 0xFFFFFFFFu},
                                     {30, 20, 2, 1, 0, 0xFFFFFFFFu},
                                     {30, 40, 2, 1, 1, 0xFFFFFFFFu}};
    // Two different modes, so that a quad which always left one fixed mode behind would fail for
    // the other.
    for (int32_t mode : {1, 4}) {
        ShaderModeSet(mode);
        const size_t before = fx.gpu.draws.size();
        kzDrawTextureQuad(tv, 1);
        ASSERT_EQ(fx.gpu.draws.size(), before + 1);
        EXPECT_EQ(ShaderDrawMode, mode);
    }
}

} // namespace
