// Drawing end to end: the graphics library through the port's render glue, shader manager and
// vertex batches into the headless recording device. Console textures become device textures,
// archives load into texture lists and bind with the sampler states the library asks for, a
// chunk model is drawn as joined strips, and a mesh model with a point light reaches the shaders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/loading_screen.h"
#include "port/console_texture.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "port/texture_file.h"
#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/model_fix.h"
#include "src/texture.h"
#include "tests/support/chunk_model_file.h"
#include "tests/support/console_image.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/package_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_writer.h"

using namespace Orvex::RenderCore;
using plat::GpuAddress;
using plat::GpuFormat;
using plat::GpuSamplerState;
using RS = plat::GpuRenderState;

namespace {

std::vector<uint8_t> Le16s(const std::vector<uint16_t>& v) {
    std::vector<uint8_t> out;
    for (uint16_t x : v) {
        out.push_back(uint8_t(x));
        out.push_back(uint8_t(x >> 8));
    }
    return out;
}

// A 4 x 4 twiddled 5-6-5 picture whose texel at twiddled index t is base + t.
std::vector<uint8_t> Twiddled565(uint16_t base) {
    std::vector<uint16_t> t;
    for (uint16_t i = 0; i < 16; ++i)
        t.push_back(uint16_t(base + i));
    return PvrtChunk(1, 1, 4, 4, Le16s(t));
}

uint32_t HandleOf(const KZS_TEXTURE_SLOT* slot) {
    return slot && slot->surface && slot->surface->deviceTexture ? slot->surface->deviceTexture->handle : 0;
}

uint32_t Sampler(const GpuFixture& f, uint32_t sampler, GpuSamplerState s) {
    return f.gpu.samplerStates[sampler][(int)s];
}

uint32_t State(const GpuFixture& f, RS s) {
    return f.gpu.renderStates[(int)s];
}

// ---------------------------------------------------------------------------------------------
// Console textures

struct Texel {
    int32_t level, x, y;
    uint32_t value;
};

TEST(DrawPathTextures, ConsolePicturesBecomeDeviceTextures) {
    // Code book of 256 entries (2 x 2 blocks: top left, bottom left, top right, bottom right),
    // entries 5 and 9 set, then one index byte per block in twiddled block order.
    std::vector<uint16_t> book(1024, 0);
    const uint16_t e5[4] = {0x1111, 0x2222, 0x3333, 0x4444}, e9[4] = {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD};
    for (int k = 0; k < 4; ++k)
        book[5 * 4 + k] = e5[k], book[9 * 4 + k] = e9[k];
    std::vector<uint8_t> vq = Le16s(book);
    vq.insert(vq.end(), {5, 9, 9, 5});
    // Compressed 8 x 8: one tile of four blocks (top left, top right, bottom left, bottom right)
    // with big-endian colours and index bytes whose 2-bit fields run the other way.
    std::vector<uint8_t> dxt;
    for (uint8_t b = 0; b < 4; ++b)
        dxt.insert(dxt.end(), {uint8_t(b + 1), 0x80, 0x00, 0xF8, 0x1B, 0xE4, 0x00, 0xFF});
    // Mipmapped twiddled 4 x 4: two bytes in, then the levels from the smallest up.
    std::vector<uint16_t> mip = {0};
    mip.push_back(0x0200);
    for (uint16_t t = 0; t < 4; ++t)
        mip.push_back(uint16_t(0x0110 + t));
    for (uint16_t t = 0; t < 16; ++t)
        mip.push_back(uint16_t(0x7000 + t));
    std::vector<uint8_t> mipBytes = Le16s(mip);
    mipBytes.erase(mipBytes.begin()); // two bytes of lead-in, not a whole texel
    mipBytes.insert(mipBytes.begin(), 0);
    std::vector<uint8_t> pal8;
    for (uint8_t t = 0; t < 16; ++t)
        pal8.push_back(uint8_t(0x40 + t));
    const std::vector<uint8_t> pal4 = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F};

    struct Case {
        const char* name;
        std::vector<uint8_t> picture;
        GpuFormat format;
        int32_t bytes;  // per texel value read back
        int32_t levels; // 0: not checked
        std::vector<Texel> texels;
    } cases[] = {
        {"twiddled 565",
         Twiddled565(0xF000),
         GpuFormat::R5G6B5,
         2,
         1,
         {{0, 0, 0, 0xF000}, {0, 1, 0, 0xF002}, {0, 0, 1, 0xF001}, {0, 2, 0, 0xF008}, {0, 3, 3, 0xF00F}}},
        {"8-bit palette indices",
         PvrtChunk(1, 7, 4, 4, pal8),
         GpuFormat::A8,
         1,
         1,
         {{0, 1, 0, 0x42}, {0, 0, 1, 0x41}, {0, 3, 3, 0x4F}}},
        {"4-bit palette indices",
         PvrtChunk(1, 5, 4, 4, pal4),
         GpuFormat::A8,
         1,
         1,
         {{0, 0, 0, 1},
          {0, 1, 0, 3},
          {0, 0, 1, 2},
          {0, 1, 1, 4},
          {0, 2, 0, 9},
          {0, 3, 1, 0xC},
          {0, 0, 2, 5},
          {0, 1, 3, 8},
          {0, 2, 2, 0xD},
          {0, 3, 3, 0}}},
        {"code book",
         PvrtChunk(1, 3, 4, 4, vq),
         GpuFormat::R5G6B5,
         2,
         1,
         {{0, 0, 0, 0x1111},
          {0, 0, 1, 0x2222},
          {0, 1, 0, 0x3333},
          {0, 1, 1, 0x4444},
          {0, 2, 0, 0xAAAA},
          {0, 2, 1, 0xBBBB},
          {0, 3, 0, 0xCCCC},
          {0, 0, 2, 0xAAAA},
          {0, 3, 3, 0x4444}}},
        {"compressed blocks",
         GvrtChunk(14, 8, 8, dxt),
         GpuFormat::Dxt1,
         4,
         4,
         {{0, 0, 0, 0x00F80180},
          {0, 1, 0, 0xFF001BE4},
          {0, 2, 0, 0x00F80280},
          {0, 0, 1, 0x00F80380},
          {0, 2, 1, 0x00F80480},
          {0, 3, 1, 0xFF001BE4}}},
        {"mip levels",
         PvrtChunk(1, 2, 4, 4, mipBytes),
         GpuFormat::R5G6B5,
         2,
         3,
         {{2, 0, 0, 0x0200},
          {1, 1, 0, 0x0112},
          {1, 0, 1, 0x0111},
          {1, 1, 1, 0x0113},
          {0, 1, 0, 0x7002},
          {0, 3, 3, 0x700F}}},
    };
    GpuFixture f;
    int32_t index = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++index;
        // The "GBIX" index wins over the one passed.
        std::vector<uint8_t> chunks = Concat(GbixChunk((uint32_t)index), c.picture);
        KZS_TEXTURE_SLOT* slot = kzTexSlotFromChunk(77, chunks.data(), (uint32_t)chunks.size());
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->surface->id, index);
        EXPECT_EQ(&f.slots[kzFindTextureByIndex(index)], slot);
        uint32_t h = HandleOf(slot);
        ASSERT_NE(h, 0u);
        plat::GpuTextureKind kind;
        int32_t w, ht, d, levels;
        GpuFormat format;
        ASSERT_TRUE(f.gpu.TextureInfo(h, &kind, &w, &ht, &d, &levels, &format));
        EXPECT_EQ(format, c.format);
        if (c.levels) {
            EXPECT_EQ(levels, c.levels);
        }
        for (const Texel& t : c.texels)
            EXPECT_EQ(f.TexelAt(h, t.level, t.x, t.y, c.bytes), t.value)
                << t.level << " " << t.x << "," << t.y;
    }
    EXPECT_EQ(kzFindTextureByIndex(77), -1);
    // Without "GBIX" the passed index names the slot; loading it again reuses that slot.
    std::vector<uint8_t> plain = Twiddled565(0x0100);
    KZS_TEXTURE_SLOT* a = kzTexSlotFromChunk(55, plain.data(), (uint32_t)plain.size());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->surface->id, 55);
    int32_t live = f.gpu.LiveCount(3);
    plain = Twiddled565(0x0300);
    EXPECT_EQ(kzTexSlotFromChunk(55, plain.data(), (uint32_t)plain.size()), a);
    EXPECT_EQ(f.gpu.LiveCount(3), live); // the old device texture went with the new one's making
    EXPECT_EQ(f.TexelAt(HandleOf(a), 0, 0, 0, 2), 0x0300u);
    // A cut picture chunk gives no slot.
    EXPECT_EQ(kzTexSlotFromChunk(56, plain.data(), 20), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Texture archives

class QuietLoading : public LoadingScreen {
  public:
    QuietLoading() { LoadingScreen::SetInstance(this); }
    ~QuietLoading() override { LoadingScreen::SetInstance(nullptr); }
    void NowLoadingPass() override {}
    void CurrentFramePass() override {}
    void CaptureFrame() override {}
};

// A console archive: header (flags 8: global indices) and one 4 x 4 picture per index.
std::vector<uint8_t> ArchiveImage(const std::vector<uint16_t>& indices) {
    std::vector<uint8_t> v = {'P', 'V', 'M', 'H'};
    uint32_t n = (uint32_t)indices.size(), len = 4 + 6 * n;
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(len >> (8 * i)));
    v.insert(v.end(), {0, 8, uint8_t(n >> 8), uint8_t(n)});
    for (uint32_t i = 0; i < n; ++i)
        v.insert(v.end(), {uint8_t(i >> 8), uint8_t(i), 0, 0, uint8_t(indices[i] >> 8), uint8_t(indices[i])});
    for (uint32_t i = 0; i < n; ++i)
        v = Concat(v, Twiddled565(uint16_t(0x1000 * (i + 1))));
    return v;
}

std::vector<uint8_t> InfRecord(const char* name, uint32_t globalIndex) {
    TexInfRecord r;
    std::memset(&r, 0, sizeof(r));
    std::memcpy(r.name, name, std::strlen(name));
    r.globalIndex = globalIndex;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof(r));
}

struct ArchiveWorld {
    ArchiveWorld() {
        root = FixtureFolder("draw_path_archive");
        plat::CurrentDirectorySet(root);
    }
    ~ArchiveWorld() { plat::CurrentDirectorySet(""); }
    std::string Data(const std::string& rel) const { return root + "/resource/gd_PC/" + rel; }
    std::string root;
    QuietLoading screen;
};

TEST(DrawPathTextures, ArchiveEntriesBindWithTheirSamplerStates) {
    GpuFixture f;
    ArchiveWorld w;
    ASSERT_TRUE(FixtureFileWrite(w.Data("STAGETEX.PRS"), PrsEncode(ArchiveImage({600, 601}))));
    // Package first: "prs\PAKTEX.pak" is taken and the console archive of that name is not read.
    std::vector<uint32_t> ddsTexels = {0xFF112233, 0xFF445566, 0x80778899, 0x00AABBCC};
    ASSERT_TRUE(FixtureFileWrite(w.Data("prs/PAKTEX.pak"),
                                 PakFixtureImage({{"PAKTEX\\PAKTEX.inf", InfRecord("wall", 700), ""},
                                                  {"PAKTEX\\wall.dds", DdsA8R8G8B8(2, 2, ddsTexels), ""}})));
    ASSERT_TRUE(FixtureFileWrite(w.Data("PAKTEX.PRS"), PrsEncode(ArchiveImage({900}))));

    KZS_TEXTURE_NAME entries[3] = {};
    KZS_TEXTURE_LIST list = {entries, 3};
    ASSERT_EQ(TexArchiveLoad("STAGETEX", &list), 1);
    ASSERT_NE(entries[0].slot, nullptr);
    ASSERT_NE(entries[1].slot, nullptr);
    EXPECT_EQ(entries[2].slot, nullptr); // the list is longer than the archive
    EXPECT_EQ(entries[1].slot->surface->id, 601);
    EXPECT_EQ(f.TexelAt(HandleOf(entries[1].slot), 0, 1, 0, 2), 0x2002u);

    KZS_TEXTURE_NAME pakEntries[1] = {};
    KZS_TEXTURE_LIST pakList = {pakEntries, 1};
    ASSERT_EQ(TexArchiveLoad("PAKTEX", &pakList), 1);
    ASSERT_NE(pakEntries[0].slot, nullptr);
    EXPECT_EQ(pakEntries[0].slot->surface->id, 700);
    EXPECT_EQ(kzFindTextureByIndex(900), -1);
    EXPECT_EQ(f.Texel32(HandleOf(pakEntries[0].slot), 0, 0, 1), 0x80778899u);

    // Binding through the texture state: the library's address bits become the sampler's.
    struct Bind {
        KZS_TEXTURE_LIST* list;
        int32_t entry;
        uint32_t attribute;
        uint32_t u, v;
    } binds[] = {
        {&list, 1, KZATTR_U_CLAMP | KZATTR_V_MIRROR, plat::GpuAddressClamp, plat::GpuAddressMirror},
        {&list, 0, KZATTR_U_MIRROR, plat::GpuAddressMirror, plat::GpuAddressWrap},
        {&pakList, 0, 0, plat::GpuAddressWrap, plat::GpuAddressWrap},
        {&list, 1, KZATTR_U_CLAMP | KZATTR_U_MIRROR | KZATTR_V_CLAMP, plat::GpuAddressClamp,
         plat::GpuAddressClamp},
    };
    for (const Bind& b : binds) {
        kzSetTextureList(b.list);
        ASSERT_EQ(kzSetTexture(b.entry), 1);
        kzCurrentTexState->attribute = KZATTR_START | b.attribute;
        kzBindTextureState();
        EXPECT_EQ(f.gpu.textures[0], HandleOf(b.list->entries[b.entry].slot));
        EXPECT_EQ(Sampler(f, 0, GpuSamplerState::AddressU), b.u);
        EXPECT_EQ(Sampler(f, 0, GpuSamplerState::AddressV), b.v);
        EXPECT_EQ(Sampler(f, 0, GpuSamplerState::MinFilter), (uint32_t)plat::GpuFilterLinear);
        EXPECT_EQ(Sampler(f, 0, GpuSamplerState::MagFilter), (uint32_t)plat::GpuFilterLinear);
    }
    // An entry that is not loaded, or out of range, binds nothing.
    for (int32_t entry : {2, 7}) {
        kzSetTextureList(&list);
        EXPECT_EQ(kzSetTexture(entry), 0);
        kzBindTextureState();
        EXPECT_EQ(f.gpu.textures[0], 0u) << entry;
    }
    // A missing archive leaves the list without slots.
    EXPECT_EQ(TexArchiveLoad("NOSUCH", &list), -1);
    EXPECT_EQ(entries[0].slot, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Chunk models

float VertexFloat(const plat::GpuDrawRecord& d, uint32_t vertex, uint32_t component) {
    float v;
    std::memcpy(&v, d.vertices.data() + vertex * d.stride + component * 4, 4);
    return v;
}

TEST(DrawPathModels, ChunkModelDrawsJoinedStripsTextured) {
    GpuFixture f;
    // A 4 x 4 picture of four colours: red, green, blue and white quarters.
    std::vector<uint16_t> quarters(16);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            quarters[TwiddleIndex(x, y, 4)] = y < 2 ? (x < 2 ? 0xF800 : 0x07E0) : (x < 2 ? 0x001F : 0xFFFF);
    std::vector<uint8_t> tex = Concat(GbixChunk(300), PvrtChunk(1, 1, 4, 4, Le16s(quarters)));
    KZS_TEXTURE_NAME entries[1] = {{nullptr, 0, kzTexSlotFromChunk(-1, tex.data(), (uint32_t)tex.size())}};
    KZS_TEXTURE_LIST list = {entries, 1};
    kzSetTextureList(&list);
    ChunkModelFile opaque(0), blended(0x08);

    SceneBegin();
    SceneClear(0x203040);
    f.gpu.draws.clear();
    kzDrawObject(opaque.root);
    ASSERT_EQ(f.gpu.draws.size(), 1u);
    const plat::GpuDrawRecord& d = f.gpu.draws[0];
    EXPECT_EQ(d.primitive, plat::GpuPrimitive::TriangleStrip);
    // 4 + 2 repeats of the last vertex (reversed after an even count) + the join slot + 3.
    EXPECT_EQ(d.vertexCount, 10u);
    EXPECT_EQ(d.primitiveCount, 8u);
    EXPECT_EQ(d.stride, 32u);
    EXPECT_EQ(f.DeclarationUsages(d.declaration),
              (std::vector<int32_t>{USAGE_POSITION, USAGE_NORMAL, USAGE_TEXCOORD}));
    EXPECT_EQ(f.ProgramOf(0), "obj/TarvoVS.wvu + obj/TarvoPS.wpu");
    EXPECT_EQ(d.textures[0], HandleOf(entries[0].slot));
    EXPECT_EQ(Sampler(f, 0, GpuSamplerState::AddressU), (uint32_t)plat::GpuAddressClamp);
    EXPECT_EQ(Sampler(f, 0, GpuSamplerState::AddressV), (uint32_t)plat::GpuAddressWrap);
    // The repeats copy the quad's last vertex; the join slot holds the triangle's first.
    for (uint32_t v : {4u, 5u})
        EXPECT_FLOAT_EQ(VertexFloat(d, v, 0), 0.2f);
    EXPECT_FLOAT_EQ(VertexFloat(d, 6, 0), 0.3f);
    EXPECT_FLOAT_EQ(VertexFloat(d, 6, 1), 0.3f);
    EXPECT_FLOAT_EQ(VertexFloat(d, 7, 0), 0.3f);
    EXPECT_FLOAT_EQ(VertexFloat(d, 3, 6), 1.0f); // u of 255 units
    EXPECT_FLOAT_EQ(VertexFloat(d, 9, 6), 128.0f / 255.0f);
    EXPECT_EQ(State(f, RS::ZWriteEnable), 1u);
    EXPECT_EQ(State(f, RS::AlphaBlendEnable), 0u);

    // The draw-mode cache: an opaque model after an opaque model sends no depth states (a
    // change made behind its back stays), a blended one switches to the translucent mode.
    f.device->SetRenderState(RS_ZWRITEENABLE, 0);
    kzDrawObject(opaque.root);
    EXPECT_EQ(State(f, RS::ZWriteEnable), 0u);
    kzDrawObject(blended.root);
    EXPECT_EQ(State(f, RS::AlphaBlendEnable), 1u);
    EXPECT_EQ(State(f, RS::ZFunc), (uint32_t)plat::GpuCmpLessEqual);
    kzDrawObject(opaque.root);
    EXPECT_EQ(State(f, RS::ZWriteEnable), 1u);
    EXPECT_EQ(State(f, RS::ZFunc), (uint32_t)plat::GpuCmpLess);
    ASSERT_EQ(f.gpu.draws.size(), 4u);

    // One frame of the textured model for a person to look at.
    f.gpu.draws.resize(1);
    f.gpu.extras.resize(1);
    raster::RasterDraws(f.gpu, 0xFF203040u);
    f.RasterTextured(0, 24);
    SceneEnd();
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/draw_path_chunk_model.png";
    EXPECT_TRUE(BackBufferSavePng(path.c_str()));
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(raster::DrawBounds(f.gpu, 0, &x0, &y0, &x1, &y1));
    EXPECT_EQ(f.gpu.ReadPixel(f.gpu.BackBuffer(), 2, 2), 0xFF203040u);
    EXPECT_NE(f.gpu.ReadPixel(f.gpu.BackBuffer(), (x0 + x1) / 2 - 100, (y0 + y1) / 2 + 40), 0xFF203040u);
}

// ---------------------------------------------------------------------------------------------
// Mesh models and point lights

// A mesh model with an opaque strip and a translucent triangle list over four positions and
// normals (16-bit indices); `stages` texture stages and stage selector `selector`.
struct MeshModel {
    float positions[4][3] = {
        {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    float normals[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    KZS_MESH_ATTR attrs[3] = {{1, 12, 4, 0, positions, sizeof(positions)},
                              {2, 12, 4, 0, normals, sizeof(normals)},
                              {255, 0, 0, 0, nullptr, 0}};
    KZS_MESH_PARAM opaqueParams[4];
    KZS_MESH_PARAM translucentParams[5];
    uint8_t strip[19] = {0x98, 0, 4, 0, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 2, 0, 3, 0, 3};
    uint8_t triangles[15] = {0x90, 0, 3, 0, 1, 0, 1, 0, 3, 0, 3, 0, 2, 0, 2};
    KZS_MESH opaque{opaqueParams, 4, strip, sizeof(strip)};
    KZS_MESH translucent{translucentParams, 5, triangles, sizeof(triangles)};
    KZS_MESH_MODEL model{attrs, nullptr, &opaque, &translucent, 1, 1, {0, 0, 0}, 0};

    MeshModel(uint32_t stages, uint32_t selector) {
        const uint32_t position = (1u << 16) | (1u << 12) | (4u << 8), normal = (2u << 16) | (4u << 8);
        const uint32_t indices = (3u << 2) | (3u << 4);
        const uint32_t lighting = 1u | (stages << 4) | (selector << 16);
        KZS_MESH_PARAM o[4] = {{0, {}, position}, {0, {}, normal}, {1, {}, indices}, {2, {}, lighting}};
        std::memcpy(opaqueParams, o, sizeof(o));
        KZS_MESH_PARAM t[5] = {{0, {}, position},
                               {0, {}, normal},
                               {1, {}, indices},
                               {2, {}, lighting},
                               {4, {}, (4u << 11) | (5u << 8) | (1u << 14)}};
        std::memcpy(translucentParams, t, sizeof(t));
    }
};

bool RegistersHold(const float* regs, const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (regs[i] != m[i]) return false;
    return true;
}

TEST(DrawPathModels, MeshSetsWithAPointLightReachTheShaders) {
    GpuFixture f;
    MeshModel mesh(3, 4);

    // Unlit: the opaque strip and the translucent list through the display-list drawer.
    f.gpu.draws.clear();
    kzDrawMeshModel(&mesh.model);
    ASSERT_EQ(f.gpu.draws.size(), 2u);
    EXPECT_EQ(f.gpu.draws[0].primitive, plat::GpuPrimitive::TriangleStrip);
    EXPECT_EQ(f.gpu.draws[0].vertexCount, 4u);
    EXPECT_EQ(f.gpu.draws[1].primitive, plat::GpuPrimitive::TriangleList);
    EXPECT_EQ(f.gpu.draws[1].vertexCount, 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(f.DeclarationUsages(f.gpu.draws[i].declaration),
                  (std::vector<int32_t>{USAGE_POSITION, USAGE_NORMAL}));
        EXPECT_EQ(f.ProgramOf(i), "obj/TarvoVS.wvu + obj/TarvoPS.wpu");
    }
    EXPECT_FLOAT_EQ(VertexFloat(f.gpu.draws[1], 1, 0), 0.5f); // index 3 of the list
    EXPECT_FLOAT_EQ(VertexFloat(f.gpu.draws[1], 1, 5), 1.0f); // its normal's z
    EXPECT_FALSE(f.gpu.extras[0].blend);
    EXPECT_TRUE(f.gpu.extras[1].blend);
    EXPECT_EQ(State(f, RS::ZWriteEnable), 0u);
    EXPECT_EQ(f.gpu.VertexConstant(155)[0], 3.0f);

    // One point light over the model: its texture on stage 5, the "_s" pixel shader, the stage
    // count raised by one light, its matrix as blend set 3 (after the three stages) and, for
    // the selector's first light register 4, pixel register 4 on and vertex block 176.
    Texture* lightTexture = TextureCreate(4, 4, 1, 1);
    TextureBinding binding;
    TextureBindingInit(&binding, lightTexture, 0, 0, 0);
    KZS_MATRIX lightMatrix = {{0.5f, 0, 0, 3, 0, 0.5f, 0, 4, 0, 0, 0.5f, 5}};
    KZS_VECTOR at = {0, 0, 10}, centre = {0, 0, 0};
    PointLightAdd(&at, 1, 20.0f, &binding, 0, &lightMatrix);
    PointLightPick(&centre, 1.0f);
    ASSERT_EQ(PointLightChosenCount, 1);
    EXPECT_EQ(ShaderFeatureBits & 1u, 1u);
    EXPECT_EQ(f.gpu.textures[5], lightTexture->handle);
    PointLightSwitchOnMatrix(nullptr);
    f.gpu.draws.clear();
    kzDrawMeshModel(&mesh.model);
    ASSERT_EQ(f.gpu.draws.size(), 2u);
    EXPECT_EQ(f.ProgramOf(0), "obj/TarvoVS.wvu + obj/TarvoPS_s.wpu");
    EXPECT_EQ(f.gpu.VertexConstant(155)[0], 4.0f);
    float m4[16], t[16];
    kzMatrixTo4x4(m4, &lightMatrix);
    ShaderManager::TransposeMatrix(m4, t);
    EXPECT_TRUE(RegistersHold(f.gpu.VertexConstant(160 + 4 * 3), t));
    EXPECT_TRUE(RegistersHold(f.gpu.PixelConstant(160 + 4 * 3), t));
    EXPECT_TRUE(RegistersHold(f.gpu.VertexConstant(160 + 4 * 4), t));
    EXPECT_EQ(ShaderStageMatrixGet(4), 3); // the manager knows block 176 holds blend set 3
    EXPECT_EQ(f.gpu.PixelConstant(4)[0], 1.0f);
    EXPECT_EQ(t[3], 3.0f); // the light's translation sits in the first register's last lane
    PointLightSwitchOff();
    EXPECT_EQ(ShaderFeatureBits & 1u, 0u);
    EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_HOOKS, 0u);

    // Lights off again: the same model sends the plain stage count.
    kzDrawMeshModel(&mesh.model);
    EXPECT_EQ(f.gpu.VertexConstant(155)[0], 3.0f);
    EXPECT_EQ(f.ProgramOf(f.gpu.draws.size() - 1), "obj/TarvoVS.wvu + obj/TarvoPS.wpu");
    TextureDelete(lightTexture);
}

} // namespace
