// Port models: a model file written here is loaded from the model folder and drawn through the
// port's batch and shader manager into the recording device; malformed files are refused; the
// disc made in code is a fan of 19 vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/port_model.h"
#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/texture_writer.h"

using RS = plat::GpuRenderState;

namespace {

struct FileBuilder {
    std::vector<uint8_t> bytes;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Block(uint32_t n) {
        U32(n);
        bytes.insert(bytes.end(), n, 0xEE);
    }
    void Mesh(const std::string& texture, uint32_t vertexCount, const std::vector<uint32_t>& indices) {
        Block(5);
        bytes.insert(bytes.end(), 68, 0xDD);
        U32((uint32_t)texture.size());
        bytes.insert(bytes.end(), texture.begin(), texture.end());
        U32(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            // Position (v, 2v, 3v), normal (0, 1, 0), colour 0x11223344 + v, uv (v / 4, 1).
            for (float f : {float(v), 2.0f * v, 3.0f * v, 0.0f, 1.0f, 0.0f})
                F32(f);
            U32(0x11223344u + v);
            F32(v * 0.25f);
            F32(1.0f);
        }
        U32((uint32_t)indices.size());
        for (uint32_t i : indices)
            U32(i);
    }
};

// One object of two meshes: a textured quad as six indices, and an untextured triangle whose
// fourth index lies outside its vertices.
std::vector<uint8_t> TwoMeshFile() {
    FileBuilder b;
    b.Block(3);
    b.Block(0);
    b.U32(1);
    b.Block(2);
    b.U32(2);
    b.Mesh("tex.dds", 4, {0, 1, 2, 0, 2, 3});
    b.Mesh("NoTexture", 3, {2, 1, 9, 0});
    return b.bytes;
}

std::string Str(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

uint32_t U32At(const std::vector<uint8_t>& v, size_t at) {
    uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

float F32At(const std::vector<uint8_t>& v, size_t at) {
    float x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

TEST(PortModel, LoadsFromTheModelFolderAndDrawsMeshByMesh) {
    ResourceFolder folder;
    GpuFixture f;
    folder.Put("qel/model/cube2", Str(TwoMeshFile()));
    folder.Put("qel/model/tex.dds", Str(DdsA8R8G8B8(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF})));

    PortModel* model = PortModelLoad();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->meshCount, 2);
    ASSERT_EQ(model->meshes.size(), 2u);
    ASSERT_EQ(model->vertices.size(), 9u);
    ASSERT_NE(model->meshes[0]->texture, nullptr);
    EXPECT_EQ(model->meshes[1]->texture, nullptr);
    EXPECT_EQ(model->meshes[0]->reserved, 6);
    EXPECT_EQ(model->meshes[1]->reserved, 3); // the index outside the mesh is dropped
    EXPECT_EQ(model->vertices[4].x, 2.0f);    // indices 0 2 3: the fifth vertex is vertex 2
    EXPECT_EQ(model->vertices[7].x, 1.0f);
    EXPECT_EQ(model->vertices[8].colour, 0x11223344u);

    ShaderRenderDevice->SetRenderState(Orvex::RenderCore::RS_ALPHATESTENABLE, 1);
    ShaderRenderDevice->SetRenderState(Orvex::RenderCore::RS_ALPHABLENDENABLE, 1);
    size_t before = f.gpu.draws.size();
    PortModelDraw(model, 1.0f, 2.0f, 3.0f, 0x4000, 0, 0, 1.0f, 1.0f, 1.0f, 1);
    ASSERT_EQ(f.gpu.draws.size(), before + 2);
    const plat::GpuDrawRecord& d0 = f.gpu.draws[before];
    const plat::GpuDrawRecord& d1 = f.gpu.draws[before + 1];
    EXPECT_EQ(f.ProgramOf(before), "obj/TarvoVS_NormalUV.wvu + obj/TarvoPS_ca.wpu");
    EXPECT_EQ(d0.primitive, plat::GpuPrimitive::TriangleList);
    EXPECT_EQ(d0.primitiveCount, 2u);
    EXPECT_EQ(d1.primitiveCount, 1u);
    EXPECT_EQ(d0.stride, 36u);
    ASSERT_EQ(d1.vertices.size(), 3u * 36u);
    EXPECT_EQ(f.DeclarationUsages(d0.declaration), (std::vector<int32_t>{0, 3, 9, 5}));
    // The second draw holds the second mesh's vertices, colours rotated to ARGB.
    EXPECT_EQ(F32At(d1.vertices, 0), 2.0f);
    EXPECT_EQ(U32At(d1.vertices, 24), 0x46112233u); // vertex 2 is 0x11223346
    EXPECT_EQ(F32At(d0.vertices, 36 + 28), 0.25f);
    EXPECT_NE(d0.textures[0], 0u);
    EXPECT_EQ(d1.textures[0], d0.textures[0]); // the untextured mesh keeps what stage 0 held
    EXPECT_EQ(f.gpu.renderStates[(int)RS::ZEnable], 1u);
    EXPECT_EQ(f.gpu.renderStates[(int)RS::ZFunc], (uint32_t)plat::GpuCmpLess);
    EXPECT_EQ(f.gpu.renderStates[(int)RS::ZWriteEnable], 1u);
    EXPECT_EQ(f.gpu.renderStates[(int)RS::AlphaBlendEnable], 0u);
    EXPECT_EQ(f.gpu.renderStates[(int)RS::AlphaTestEnable], 1u); // restored

    // Drawn again, the textured mesh covers the same vertices as the first time.
    PortModelDraw(model, 1.0f, 2.0f, 3.0f, 0x4000, 0, 0, 1.0f, 1.0f, 1.0f, 1);
    ASSERT_EQ(f.gpu.draws.size(), before + 4);
    EXPECT_EQ(model->meshes[0]->reserved, 6);
    EXPECT_EQ(f.gpu.draws[before + 2].primitiveCount, 2u);
    EXPECT_EQ(f.gpu.draws[before + 2].vertices, f.gpu.draws[before].vertices);
    EXPECT_EQ(f.gpu.draws[before + 3].vertices, f.gpu.draws[before + 1].vertices);

    PortModelFree(model);
    EXPECT_TRUE(model->meshes.empty());
    EXPECT_TRUE(model->vertices.empty());
    delete model;
}

TEST(PortModel, MalformedOrMissingFilesAreRefused) {
    std::vector<uint8_t> good = TwoMeshFile();
    PortModel* whole = PortModelParse(good.data(), (uint32_t)good.size());
    ASSERT_NE(whole, nullptr);
    PortModelFree(whole);
    delete whole;
    // Every cut short of the whole file is refused (the textures are not there; no device).
    for (size_t n = 0; n < good.size(); n += 7)
        EXPECT_EQ(PortModelParse(good.data(), (uint32_t)n), nullptr) << n;

    // Counts far beyond the file: a skipped block, the object count, a name, vertices, indices.
    const size_t meshStart = 4 + 3 + 4 + 0 + 4 + 4 + 2 + 4;
    const size_t nameAt = meshStart + 4 + 5 + 68;
    const size_t vertexCountAt = nameAt + 4 + 7;
    const size_t indexCountAt = vertexCountAt + 4 + 4 * 36;
    struct Case {
        size_t at;
        uint32_t value;
    } cases[] = {{0, 0xFFFFFFF0u},
                 {11, 0x7FFFFFFFu},
                 {nameAt, 0xFFFFFFFFu},
                 {vertexCountAt, 0x08000000u},
                 {indexCountAt, 0x40000000u},
                 {meshStart - 4, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        EXPECT_EQ(PortModelParse(bad.data(), (uint32_t)bad.size()), nullptr) << c.at;
    }

    ResourceFolder folder;
    EXPECT_EQ(PortModelLoad(), nullptr); // missing
    ASSERT_GT(good.size(), 3u);
    good.erase(good.end() - 3, good.end());
    folder.Put("qel/model/cube2", Str(good));
    EXPECT_EQ(PortModelLoad(), nullptr); // truncated
}

TEST(PortModel, DiscIsAFanOfNineteenVertices) {
    GpuFixture f;
    PortModel* disc = PortDiscModelCreate();
    ASSERT_EQ(disc->vertices.size(), 19u);
    EXPECT_EQ(disc->meshCount, 1);
    const PortVertex& first = disc->vertices[1];
    const PortVertex& tenth = disc->vertices[10];
    EXPECT_EQ(first.x, -1.0f);
    EXPECT_EQ(first.z, 0.0f);
    EXPECT_EQ(tenth.x, 1.0f);
    EXPECT_EQ(tenth.z, 0.0f);
    EXPECT_NEAR(disc->vertices[5].z, 1.0f, 1e-6f);   // x = 0 on the +z side
    EXPECT_NEAR(disc->vertices[14].z, -1.0f, 1e-6f); // and on the -z side
    EXPECT_EQ(disc->vertices[0].colour, 0x9191915du);

    size_t before = f.gpu.draws.size();
    PortModelDraw(disc, 0, 0, 0, 0, 0, 0, 2.0f, 2.0f, 2.0f, 0);
    ASSERT_EQ(f.gpu.draws.size(), before + 1);
    EXPECT_EQ(f.gpu.draws[before].primitive, plat::GpuPrimitive::TriangleFan);
    EXPECT_EQ(f.gpu.draws[before].primitiveCount, 17u);
    EXPECT_EQ(U32At(f.gpu.draws[before].vertices, 24), 0x5d919191u);
    PortModelFree(disc);
    delete disc;
}

// At a full matrix stack (deep under other displays' levels) the model takes no level: the
// caller's levels and matrices stay as they were and nothing is drawn on the caller's matrix;
// the alpha-test state is still put back.
TEST(PortModel, AFullMatrixStackLeavesTheCallersMatrix) {
    GpuFixture f;
    PortModel* disc = PortDiscModelCreate();
    ASSERT_EQ(kzInitMatrixStack(), 1);
    s32 level = 0;
    do {
        kzTranslate(kzMatrixStack.current, 1.0f + level, 2.0f * level, -3.0f);
        ++level;
    } while (kzPushMatrix());
    ASSERT_EQ(level, KZ_MATRIX_STACK_SLOTS);
    KZS_MATRIX* const top = kzMatrixStack.current;
    std::vector<KZS_MATRIX> kept(kzMatrixStack.base, kzMatrixStack.base + KZ_MATRIX_STACK_SLOTS);

    ShaderRenderDevice->SetRenderState(Orvex::RenderCore::RS_ALPHATESTENABLE, 1);
    const size_t before = f.gpu.draws.size();
    PortModelDraw(disc, 10.0f, 20.0f, 30.0f, 0x1000, 0x2000, 0x3000, 2.0f, 3.0f, 4.0f, 0);
    EXPECT_EQ(f.gpu.draws.size(), before);
    EXPECT_EQ(kzMatrixStack.current, top);
    EXPECT_EQ(std::memcmp(kept.data(), kzMatrixStack.base, kept.size() * sizeof(KZS_MATRIX)), 0);
    EXPECT_EQ(f.gpu.renderStates[(int)RS::AlphaTestEnable], 1u);

    ASSERT_EQ(kzInitMatrixStack(), 1);
    PortModelDraw(disc, 10.0f, 20.0f, 30.0f, 0x1000, 0x2000, 0x3000, 2.0f, 3.0f, 4.0f, 0);
    EXPECT_EQ(f.gpu.draws.size(), before + 1); // with a level to take, the same call draws
    PortModelFree(disc);
    delete disc;
}

} // namespace
