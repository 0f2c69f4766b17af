// Headless drawing rig over the real port: device, shader manager, graphics set-up and the
// library state the draw paths read.
#include "tests/support/gpu_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/package.h"
#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"

using namespace Orvex::RenderCore;

namespace {

// Members of the made package. Each one's code carries its own name, so a test can tell from a
// bound handle which shader the port chose.
const char* const kShaderMembers[] = {
    "obj/TarvoUIVS.wvu",         "obj/TarvoVS.wvu",           "obj/TarvoVS_NoLighting.wvu",
    "obj/TarvoVS_ShadowGen.wvu", "obj/TarvoVS_NormalUV.wvu",  "obj/TarvoUIPS.wpu",
    "obj/TarvoPS.wpu",           "obj/TarvoPS_s.wpu",         "obj/TarvoPS_f.wpu",
    "obj/TarvoPS_s_f.wpu",       "obj/TarvoPS_p.wpu",         "obj/TarvoPS_s_p.wpu",
    "obj/TarvoPS_f_p.wpu",       "obj/TarvoPS_s_f_p.wpu",     "obj/TarvoPS_Simple.wpu",
    "obj/TarvoPS_Smoke.wpu",     "obj/TarvoPS_ShadowGen.wpu", "obj/TarvoPS_ca.wpu"};
// Shader code of the fixture: a 12-byte head, then the member's name.
constexpr size_t kShaderHead = 12;

// Test programs run side by side and all read this one file: each writes its own copy and renames
// it into place, so a reader never sees a half-written package.
std::string WriteShaderPak() {
    const char* dir = std::getenv("ZEL_BINARY_DIR");
    std::string path = std::string(dir ? dir : "/tmp") + "/gpu_fixture_shaders.pak";
    // The process number keeps programs that run at the same time from writing to the same part
    // file.
    std::string part = path + "." + std::to_string(::getpid()) + ".part";
    Package* p = PackageCreate();
    for (const char* m : kShaderMembers) {
        const size_t nameLength = std::strlen(m);
        // The head is the four letters and eight zero bytes; the name follows without a
        // terminator, its end given by the size. "obj/TarvoPS.wpu" has 15 characters and so makes
        // 27 bytes.
        std::vector<uint8_t> bytes(kShaderHead + nameLength, 0);
        std::memcpy(bytes.data(), "ZSHD", 4);
        std::memcpy(bytes.data() + kShaderHead, m, nameLength);
        p->AddBytes(m, m, bytes.data(), (uint32_t)bytes.size());
    }
    bool saved = p->Save(part.c_str());
    delete p;
    // With an error code the file calls report failure instead of throwing. A part file that could
    // not be saved or renamed is removed, and the path is returned in either case.
    std::error_code ec;
    if (saved)
        std::filesystem::rename(part, path, ec);
    if (!saved || ec)
        std::filesystem::remove(part, ec);
    return path;
}

} // namespace

GpuFixture::GpuFixture(int32_t width, int32_t height, plat::Gpu* other)
    : slots(KZ_TEXTURE_TABLE_SIZE), surfaces(KZ_TEXTURE_TABLE_SIZE) {
    shaderPak_ = WriteShaderPak();
    // The global keeps a pointer into shaderPak_, so that string must not change while the fixture
    // lives.
    ShaderPackagePath = shaderPak_.c_str();
    ShaderFeatureBits = 0;
    ShaderModeLock = 0;
    // Without another device the drawing goes to the fixture's own recorder, the one the
    // inspection helpers read.
    plat::GpuSet(other ? other : &gpu);
    DisplayModeCreate();
    DisplayParams p{};
    p.backBufferFormat = FMT_A8R8G8B8;
    p.depthStencilFormat = FMT_D24S8;
    p.width = width;
    p.height = height;
    device = RenderDeviceCreate(p);
    SetCurrentRenderDevice(device);
    ShaderManagerCreate(device);
    PortGraphicsInit();

    kzInitMatrixStack();
    kzInitLibrary();
    kzResetDrawState();
    kzChunkWorkInit();
    // The library gets raw pointers into these two vectors, so they must not be resized until the
    // destructor has detached them.
    kzInitTextureSlots(slots.data());
    kzInitTextureSurfaces(surfaces.data());
    KzLoadedTextureCount = 0;
    MeshSetMask = 3;
    KzMeshHooks = {};
    PointLightReset();
}

GpuFixture::~GpuFixture() {
    setupCheck.Report("the fixture's draws");
    // Textures are released while the slot and surface tables are still attached; the next two
    // calls take the tables away.
    kzReleaseAllTextures();
    kzInitTextureSlots(nullptr);
    kzInitTextureSurfaces(nullptr);
    PortGraphicsFree();
    // The library's hooks point into the port; nothing may reach a device that is gone.
    KzPort = {};
    kzRenderStateSetHook = nullptr;
    kzRenderStateGetHook = nullptr;
    KzShaderConstantsHook = nullptr;
    KzMeshHooks = {};
    DrawCtrlFlags = 0;
    ShaderManagerDestroy();
    DisplayModeDestroy();
    plat::GpuSet(nullptr);
    // A literal replaces the pointer into shaderPak_, which is destroyed once this body ends.
    ShaderPackagePath = "./resource//shader/win32/obj.pak";
    ShaderFeatureBits = 0;
}

std::string GpuFixture::ShaderName(uint32_t handle) const {
    std::vector<uint8_t> code = gpu.ShaderCode(handle);
    // Code no longer than the head holds no name. This also covers a handle for which the device
    // returns no code.
    if (code.size() <= kShaderHead) return "";
    return std::string(code.begin() + kShaderHead, code.end());
}

std::string GpuFixture::ProgramOf(size_t draw) const {
    if (draw >= gpu.draws.size()) return "";
    return ShaderName(gpu.draws[draw].vertexShader) + " + " + ShaderName(gpu.draws[draw].pixelShader);
}

std::vector<int32_t> GpuFixture::DeclarationUsages(uint32_t declaration) const {
    std::vector<int32_t> out;
    for (const plat::GpuVertexElement& e : gpu.DeclarationElements(declaration))
        if (e.stream != 255) out.push_back(e.usage);
    return out;
}

std::vector<uint8_t> GpuFixture::LevelBytes(uint32_t texture, int32_t level, int32_t* pitch) {
    plat::GpuSurfaceRef ref{texture, (uint32_t)level, 0};
    int32_t w = 0, h = 0;
    plat::GpuFormat f;
    plat::GpuLocked locked;
    // When the size query or the lock fails, the result is empty and *pitch is left as it was.
    if (!gpu.SurfaceSize(ref, &w, &h, &f) || !gpu.LockSurface(ref, nullptr, 0, &locked)) return {};
    // Dxt1 stores rows of 4 x 4 blocks, so the height is divided by four and rounded up: 10 texel
    // rows make 3 block rows. The copy takes full pitches, with whatever padding the rows have.
    int32_t rows = f == plat::GpuFormat::Dxt1 ? (h + 3) / 4 : h;
    std::vector<uint8_t> out(locked.bits, locked.bits + (size_t)locked.pitch * rows);
    if (pitch) *pitch = locked.pitch;
    gpu.UnlockSurface(ref);
    return out;
}

uint32_t GpuFixture::Texel32(uint32_t texture, int32_t level, int32_t x, int32_t y) {
    return gpu.ReadPixel(plat::GpuSurfaceRef{texture, (uint32_t)level, 0}, x, y);
}

uint32_t GpuFixture::TexelAt(uint32_t texture, int32_t level, int32_t x, int32_t y, int32_t bytes) {
    int32_t pitch = 0;
    std::vector<uint8_t> b = LevelBytes(texture, level, &pitch);
    size_t at = (size_t)y * pitch + (size_t)x * bytes;
    // A texel that would end past the copied level gives the marker 0xDEADDEAD instead of a read
    // out of bounds. Levels that could not be locked end here too, as their copy is empty.
    if (bytes < 1 || bytes > 4 || at + bytes > b.size()) return 0xDEADDEADu;
    // Starts at zero, so a texel of fewer than four bytes leaves the unused bytes clear.
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, (size_t)bytes);
    return v;
}

void GpuFixture::RasterTextured(size_t i, uint32_t uvOffset) {
    if (i >= gpu.draws.size() || i >= gpu.extras.size()) return;
    const plat::GpuDrawRecord& d = gpu.draws[i];
    // Only strips are handled, and a vertex must have room for both floats: an offset of 16 needs
    // a stride of at least 24.
    if (d.primitive != plat::GpuPrimitive::TriangleStrip || d.stride < uvOffset + 8) return;
    uint32_t tex = d.textures[0];
    plat::GpuTextureKind kind;
    int32_t tw = 0, th = 0, depth, levels;
    plat::GpuFormat format;
    if (!tex || !gpu.TextureInfo(tex, &kind, &tw, &th, &depth, &levels, &format)) return;
    // Zero stands for a format that is not handled, and the draw is then skipped.
    int32_t bytes = format == plat::GpuFormat::R5G6B5 ? 2 : format == plat::GpuFormat::A8R8G8B8 ? 4 : 0;
    if (!bytes) return;
    std::vector<raster::WindowPoint> p = raster::ProjectDraw(gpu, i);
    // The whole texture is turned into 32-bit texels beforehand, because every TexelAt call copies
    // the full level and would be far too slow per pixel.
    std::vector<uint32_t> texels((size_t)tw * th);
    for (int32_t y = 0; y < th; ++y)
        for (int32_t x = 0; x < tw; ++x) {
            uint32_t v = TexelAt(tex, 0, x, y, bytes);
            // Scales each part to 0..255 and sets alpha to opaque. Pure red 0xF800 has 31 in its
            // top five bits, 31 * 255 / 31 = 255, and becomes 0xFFFF0000; a green of 32 becomes
            // 129.
            if (bytes == 2)
                v = 0xFF000000u | ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 |
                    (v & 31) * 255 / 31;
            texels[(size_t)y * tw + x] = v;
        }
    plat::GpuSurfaceRef bb = gpu.BackBuffer();
    int32_t w = 0, h = 0;
    plat::GpuFormat bf;
    plat::GpuLocked locked;
    if (!gpu.SurfaceSize(bb, &w, &h, &bf) || !gpu.LockSurface(bb, nullptr, 0, &locked)) return;
    // Reads u (c = 0) or v (c = 1) of vertex k. The bytes are copied out because nothing ensures
    // that they are aligned for a float.
    auto uv = [&](size_t k, int c) {
        float f;
        std::memcpy(&f, d.vertices.data() + k * d.stride + uvOffset + 4 * c, 4);
        return f;
    };
    // Each vertex from the third on closes a triangle with the two before it, so a strip of 4
    // vertices gives 2 triangles.
    for (size_t k = 2; k < p.size() && k < d.vertexCount; ++k) {
        const raster::WindowPoint &a = p[k - 2], &b = p[k - 1], &c = p[k];
        // Twice the signed area. Its sign flips with the winding, which alternates along a strip;
        // dividing the weights by it makes them positive inside either way, so no triangle is
        // culled.
        float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (!a.ok || !b.ok || !c.ok || area == 0.0f) continue; // degenerate joins draw nothing
        int32_t x0 = (int32_t)std::min({a.x, b.x, c.x}), x1 = (int32_t)std::max({a.x, b.x, c.x});
        int32_t y0 = (int32_t)std::min({a.y, b.y, c.y}), y1 = (int32_t)std::max({a.y, b.y, c.y});
        // The bounding box is cut to the back buffer, which keeps the writes below within the
        // locked rows.
        for (int32_t y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
            for (int32_t x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) {
                // Coverage is tested at the pixel's centre. The weights add up to 1, and a
                // negative one means that the centre lies outside.
                float px = x + 0.5f, py = y + 0.5f;
                float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                float wc = 1.0f - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                // The blend is linear in window space, without perspective correction.
                float u = wa * uv(k - 2, 0) + wb * uv(k - 1, 0) + wc * uv(k, 0);
                float v = wa * uv(k - 2, 1) + wb * uv(k - 1, 1) + wc * uv(k, 1);
                // With a width of 8, u = 0.5 picks column 4; u = 1.0 would give 8 and is held at
                // 7.
                int32_t tx = std::clamp((int32_t)(u * tw), 0, tw - 1),
                        ty = std::clamp((int32_t)(v * th), 0, th - 1);
                // The texel replaces the pixel outright, with no depth test or blending, so later
                // triangles cover earlier ones.
                std::memcpy(locked.bits + (size_t)y * locked.pitch + (size_t)x * 4,
                            &texels[(size_t)ty * tw + tx], 4);
            }
    }
    gpu.UnlockSurface(bb);
}

std::map<uint32_t, int> GpuFixture::VertexCountsSince(size_t first, uint32_t lo, uint32_t hi) const {
    std::map<uint32_t, int> out;
    // Both bounds are inclusive, and counts that no draw had are missing from the map rather than
    // zero. A first past the last draw gives an empty map.
    for (size_t i = first; i < gpu.draws.size(); i++)
        if (gpu.draws[i].vertexCount >= lo && gpu.draws[i].vertexCount <= hi) out[gpu.draws[i].vertexCount]++;
    return out;
}
