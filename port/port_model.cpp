// PC-side models: the model file loader, the disc and the draw routine.
#include "port/port_model.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/resource_file.h"
#include "engine/shader_manager.h"
#include "port/texture_file.h"
#include "engine/vertex_batch.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"

using namespace Orvex::RenderCore;

namespace {

constexpr const char* kModelFile = "qel\\model\\cube2";
constexpr const char* kNoTexture = "NoTexture";
constexpr uint32_t kMeshSkipBytes = 68; // fixed block after each mesh's leading block
constexpr uint32_t kDiscColour = 0x9191915du;
constexpr int32_t kDeclPositionNormalColourUv = 10; // the position + normal + colour 0 + uv 0 preset
constexpr int32_t kDrawModeNormalUv = 5;
constexpr int32_t kBlendIdentityId = 60; // matrix id that stands for the identity
constexpr int32_t kBlendSlot14Id = 42;   // matrix id of table slot 14

// Little-endian reader over a file image; every read is checked against the end.
struct ModelReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t pos = 0;

    uint32_t Left() const { return size - pos; }
    bool U32(uint32_t* out) {
        if (Left() < 4) return false;
        const uint8_t* p = data + pos;
        *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        pos += 4;
        return true;
    }
    bool Skip(uint32_t n) {
        if (Left() < n) return false;
        pos += n;
        return true;
    }
    // A u32 length followed by that many bytes, skipped.
    bool SkipBlock() {
        uint32_t n;
        return U32(&n) && Skip(n);
    }
};

TextureBinding* MeshBinding(const std::string& name) {
    TextureBinding* binding = nullptr;
    if (name != kNoTexture) {
        std::string path = "\\qel\\model\\" + name;
        binding = TextureFileLoad(path.c_str());
        if (!binding)
            EngineLogWrite(LOG_WARNING_2, "model", "mesh texture %s could not be loaded", path.c_str());
    }
    if (!binding) {
        binding = new TextureBinding();
        TextureBindingInit(binding, nullptr, 0, 0, 0);
    }
    return binding;
}

bool ReadMesh(ModelReader& r, PortModel* model) {
    uint32_t lead, nameLength;
    if (!r.U32(&lead) || !r.Skip(lead) || !r.Skip(kMeshSkipBytes) || !r.U32(&nameLength) ||
        nameLength > r.Left())
        return false;
    const char* namePtr = reinterpret_cast<const char*>(r.data + r.pos);
    std::string name(namePtr, strnlen(namePtr, nameLength));
    r.pos += nameLength;

    uint32_t vertexCount;
    if (!r.U32(&vertexCount) || vertexCount > r.Left() / sizeof(PortVertex)) return false;
    const uint8_t* vertexData = r.data + r.pos;
    r.pos += vertexCount * uint32_t(sizeof(PortVertex));
    uint32_t indexCount;
    if (!r.U32(&indexCount) || indexCount > r.Left() / 4) return false;

    uint32_t appended = 0;
    for (uint32_t k = 0; k < indexCount; ++k) {
        uint32_t index = 0;
        r.U32(&index);
        if (index >= vertexCount) continue;
        PortVertex v;
        std::memcpy(&v, vertexData + size_t(index) * sizeof(PortVertex), sizeof(v));
        model->vertices.push_back(v);
        ++appended;
    }
    if (appended != indexCount)
        EngineLogWrite(LOG_WARNING_2, "model", "mesh %s: %u of %u indices lie outside its %u vertices",
                       name.c_str(), indexCount - appended, indexCount, vertexCount);
    TextureBinding* binding = MeshBinding(name);
    // The vertex count word holds the vertices actually kept, so meshes after one with skipped
    // indices still start at their own vertices.
    binding->reserved = int32_t(appended);
    model->meshes.push_back(binding);
    return true;
}

RenderDevice* Device() {
    return ShaderRenderDevice;
}

struct DrawVertex {
    float x, y, z, nx, ny, nz;
    uint32_t argb;
    float s, t;
};
static_assert(sizeof(DrawVertex) == 36);

} // namespace

PortModel* PortModelParse(const uint8_t* data, uint32_t size) {
    if (!data) return nullptr;
    ModelReader r{data, size};
    PortModel* model = new PortModel();
    uint32_t objects = 0;
    bool ok = r.SkipBlock() && r.SkipBlock() && r.U32(&objects);
    for (uint32_t o = 0; ok && o < objects; ++o) {
        uint32_t meshes = 0;
        ok = r.SkipBlock() && r.U32(&meshes);
        for (uint32_t m = 0; ok && m < meshes; ++m)
            ok = ReadMesh(r, model);
        if (ok) model->meshCount = int32_t(meshes);
    }
    if (!ok || model->meshCount < 0) {
        EngineLogWrite(LOG_WARNING_2, "model", "model file is malformed at byte %u of %u; refused", r.pos,
                       size);
        PortModelFree(model);
        delete model;
        return nullptr;
    }
    return model;
}

PortModel* PortModelLoad() {
    int32_t size = 0;
    if (ResourceFileSizeGet(kModelFile, &size) != 0 || size <= 0) return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!buffer) {
        EngineLogWrite(LOG_WARNING_2, "model", "no memory for %s (%d bytes)", kModelFile, size);
        return nullptr;
    }
    int32_t read = 0;
    PortModel* model = nullptr;
    if (ResourceFileLoad(kModelFile, buffer, &read, uint32_t(size)) == 0 && read >= 0 && read <= size)
        model = PortModelParse(buffer, uint32_t(read));
    std::free(buffer);
    return model;
}

PortModel* PortDiscModelCreate() {
    PortModel* model = new PortModel();
    model->meshCount = 1;
    auto add = [model](float x, float z) {
        PortVertex v{};
        v.x = x;
        v.z = z;
        v.colour = kDiscColour;
        model->vertices.push_back(v);
    };
    add(0.0f, 0.0f);
    for (int i = 0; i <= 8; ++i) {
        float x = float(i) * 0.25f - 1.0f;
        add(x, std::sqrt(std::fmax(0.0f, 1.0f - x * x)));
    }
    for (int i = 0; i <= 8; ++i) {
        float x = 1.0f - float(i) * 0.25f;
        add(x, -std::sqrt(std::fmax(0.0f, 1.0f - x * x)));
    }
    return model;
}

void PortModelFree(PortModel* model) {
    if (!model) return;
    for (TextureBinding* binding : model->meshes) {
        if (!binding) continue;
        TextureDelete(binding->texture);
        delete binding;
    }
    model->meshes.clear();
    model->vertices.clear();
}

void PortModelDraw(const PortModel* model, float x, float y, float z, KZS_ANGLE ax, KZS_ANGLE ay,
                   KZS_ANGLE az, float sx, float sy, float sz, int32_t primitive) {
    if (!model) return;
    ShaderModelMatrixSet(0, kzMatrixStack.current);
    ShaderModeSet(1);
    ShaderModeSet(kDrawModeNormalUv);

    RenderDevice* dev = Device();
    int32_t alphaTest = 0;
    if (dev) {
        dev->SetRenderState(RS_ZENABLE, 1);
        dev->SetRenderState(RS_ZFUNC, CMP_LESS);
        dev->SetRenderState(RS_ZWRITEENABLE, 1);
        dev->GetRenderState(RS_ALPHATESTENABLE, &alphaTest);
        dev->SetRenderState(RS_ALPHATESTENABLE, 0);
        dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
    }

    const size_t total = model->vertices.size();
    const size_t meshListSize = model->meshes.size();
    size_t next = 0; // first vertex of the mesh being drawn
    for (int32_t i = 0; i < model->meshCount; ++i) {
        TextureBinding* mesh = size_t(i) < meshListSize ? model->meshes[size_t(i)] : nullptr;
        // The vertices of this mesh: all of them for a single mesh, else the next mesh's share.
        size_t first = 0, count = total;
        if (model->meshCount != 1) {
            size_t want = mesh && mesh->reserved > 0 ? size_t(mesh->reserved) : 0;
            first = next < total ? next : total;
            count = want < total - first ? want : total - first;
            next = first + count;
        }

        // A full stack leaves no level to place the mesh at: placing it on the caller's matrix
        // would move the caller's later draws, so this mesh and the ones after it are not drawn.
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, x, y, z);
        kzRotateZYX(kzMatrixStack.current, az, ay, ax);
        kzScale(sx, sy, sz);
        ShaderModelMatrixSet(0, kzMatrixStack.current);

        VertexDeclCurrent = VertexDeclPresets[kDeclPositionNormalColourUv];
        // A fan or strip covers the vertices written for this mesh, so a model of several
        // meshes never draws bytes it did not write.
        VertexBatch& b = VertexBatchCur;
        b.start = b.cursor;
        b.code = primitive == 0 ? 0xA0u : primitive == 1 ? 0x90u : 0x98u;
        b.count = uint32_t(count);
        b.joinOffset = 0;
        b.winding = 0;

        if (mesh && mesh->texture) {
            // The reset clears every word of the binding; the mesh's vertex count lives in one
            // of them and is put back, so a second draw covers the same vertices.
            const int32_t meshVertices = mesh->reserved;
            TextureBindingInit(mesh, mesh->texture, 0, 0, 1);
            mesh->reserved = meshVertices;
            TextureBindingFilterSet(mesh, 1, 1);
            TextureBind(mesh, 0);
            ShaderPixelConstIntSet(0, 0);
            if (i == 2)
                ShaderBlendMatrixSelect(4, 0, kBlendIdentityId);
            else
                ShaderBlendMatrixSelect(1, 0, kBlendSlot14Id);
        }
        const float mask[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        ShaderTexStageSet(0, 1.0f, 1.0f, 0.0f, mask, 1.0f, 1.0f);

        for (size_t k = first; k < first + count; ++k) {
            const PortVertex& v = model->vertices[k];
            DrawVertex d{v.x, v.y, v.z, v.nx, v.ny, v.nz, (v.colour >> 8) | (v.colour << 24), v.s, v.t};
            VertexBatchWrite(&d, sizeof(d));
        }
        VertexBatchDraw();
        kzPopMatrix();
    }

    if (dev) dev->SetRenderState(RS_ALPHATESTENABLE, alphaTest);
    kzReapplyDrawMode(); // the depth states above bypassed the library's draw-mode cache
}
