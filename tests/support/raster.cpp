// Flat-colour rasteriser of the draw log and the drawing harness.
#include "tests/support/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "platform/gpu.h"
#include "tests/support/screen_quads.h"

namespace raster {

using plat::GpuPrimitive;

// Runs after the base class has logged a draw; before is the log size from ahead of that call, and
// so the index of the new record.
void RasterGpu::Snapshot(size_t before) {
    // Nothing was logged, so adding an entry would shift extras against draws.
    if (draws.size() == before) return;
    DrawExtra e;
    std::memcpy(e.world, VertexConstant(0), sizeof(e.world));
    std::memcpy(e.projection, VertexConstant(8), sizeof(e.projection));
    e.blend = renderStates[(int)plat::GpuRenderState::AlphaBlendEnable] != 0;
    // Keeps extras[i] paired with draws[i]: missing earlier entries are filled with zeros, and
    // entries left over from a longer log are cut off.
    extras.resize(before);
    extras.push_back(e);
}

void RasterGpu::DrawPrimitive(GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) {
    // The size has to be read before the base call, which is what makes the log grow.
    size_t n = draws.size();
    RecordingGpu::DrawPrimitive(kind, firstVertex, primitiveCount);
    Snapshot(n);
}

void RasterGpu::DrawIndexedPrimitive(GpuPrimitive kind, uint32_t vertexCount, uint32_t startIndex,
                                     uint32_t primitiveCount) {
    size_t n = draws.size();
    RecordingGpu::DrawIndexedPrimitive(kind, vertexCount, startIndex, primitiveCount);
    Snapshot(n);
}

void RasterGpu::DrawPrimitiveUp(GpuPrimitive kind, uint32_t primitiveCount, const void* data,
                                uint32_t stride) {
    size_t n = draws.size();
    RecordingGpu::DrawPrimitiveUp(kind, primitiveCount, data, stride);
    Snapshot(n);
}

std::vector<WindowPoint> ProjectDraw(const RasterGpu& gpu, size_t i) {
    std::vector<WindowPoint> out;
    // A draw without its saved registers cannot be projected, so it yields no points.
    if (i >= gpu.draws.size() || i >= gpu.extras.size()) return out;
    const plat::GpuDrawRecord& d = gpu.draws[i];
    const RasterGpu::DrawExtra& e = gpu.extras[i];
    // The offset stays 0 when the declaration has no matching position element.
    int32_t posOffset = 0;
    for (const plat::GpuVertexElement& el : gpu.DeclarationElements(d.declaration))
        if (el.stream != 255 && el.usage == 0 && el.usageIndex == 0) posOffset = el.offset;
    // Three floats must fit inside one vertex; this also turns away a stride of 0.
    if (d.stride < (uint32_t)posOffset + 12) return out;
    const plat::GpuViewport& vp = d.viewport;
    // Stops at the last whole vertex held: with a stride of 16 and 40 bytes of data, only two are
    // read even if vertexCount is 3.
    for (uint32_t v = 0; v < d.vertexCount && (size_t)(v + 1) * d.stride <= d.vertices.size(); ++v) {
        // Only x, y and z are copied in; the preset w of 1 lets the translation column of the
        // world rows take effect.
        float p[4] = {0, 0, 0, 1};
        std::memcpy(p, d.vertices.data() + (size_t)v * d.stride + posOffset, 12);
        float w[4], c[4];
        for (int r = 0; r < 4; ++r)
            w[r] = e.world[r * 4] * p[0] + e.world[r * 4 + 1] * p[1] + e.world[r * 4 + 2] * p[2] +
                   e.world[r * 4 + 3];
        // The projection registers hold the transpose of the library's column-vector matrix.
        for (int r = 0; r < 4; ++r)
            c[r] = e.projection[r] * w[0] + e.projection[4 + r] * w[1] + e.projection[8 + r] * w[2] +
                   e.projection[12 + r] * w[3];
        // A point that fails the test still takes its place in the result, so the indices keep
        // matching the order of strips, lists and fans.
        WindowPoint wp{0, 0, c[3] > 0.0f};
        if (wp.ok) {
            float nx = c[0] / c[3], ny = c[1] / c[3];
            // Maps -1..1 onto the viewport, with y turned over because window rows run downwards.
            // In a 640 x 480 viewport at the origin, (0.5, 0.5) lands on (480, 120).
            wp.x = (float)vp.x + (1.0f + nx) * (float)vp.width * 0.5f;
            wp.y = (float)vp.y + (1.0f - ny) * (float)vp.height * 0.5f;
        }
        out.push_back(wp);
    }
    return out;
}

// Points behind the eye are left out, so the box covers just the remaining ones. When false is
// returned the four outputs are not written.
bool DrawBounds(const RasterGpu& gpu, size_t i, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    std::vector<WindowPoint> pts = ProjectDraw(gpu, i);
    bool any = false;
    float ax = 0, ay = 0, bx = 0, by = 0;
    for (const WindowPoint& p : pts) {
        if (!p.ok) continue;
        // The first usable point seeds the box; starting from zero would stretch it to the
        // window's corner.
        if (!any) ax = bx = p.x, ay = by = p.y, any = true;
        ax = std::min(ax, p.x), bx = std::max(bx, p.x), ay = std::min(ay, p.y), by = std::max(by, p.y);
    }
    if (!any) return false;
    *x0 = (int32_t)std::lround(ax);
    *y0 = (int32_t)std::lround(ay);
    *x1 = (int32_t)std::lround(bx);
    *y1 = (int32_t)std::lround(by);
    return true;
}

uint32_t PaletteColour(size_t n) {
    static const uint32_t kPalette[] = {0xFF2E86DE, 0xFFE74C3C, 0xFF27AE60, 0xFFF1C40F,
                                        0xFF8E44AD, 0xFFE67E22, 0xFF16A085, 0xFFECF0F1};
    // The colours repeat after eight, so draw 8 looks like draw 0.
    return kPalette[n % (sizeof(kPalette) / sizeof(kPalette[0]))];
}

namespace {

// A view of the locked back buffer, usable only until it is unlocked. The pitch is in bytes and a
// pixel takes four.
struct Target {
    uint8_t* bits;
    int32_t pitch, width, height;
};

void Plot(const Target& t, int32_t x, int32_t y, uint32_t argb, bool blend) {
    // Last bounds check before memory is touched, whatever box the caller worked out.
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
    uint8_t* p = t.bits + (size_t)y * t.pitch + (size_t)x * 4;
    uint32_t old;
    std::memcpy(&old, p, 4);
    uint32_t v = argb;
    // Each colour channel becomes the mean of old and new, rounded down (0 and 255 give 127), and
    // the alpha is set to full.
    if (blend) {
        v = 0xFF000000u;
        for (int s = 0; s < 24; s += 8)
            v |= ((((old >> s) & 0xFF) + ((argb >> s) & 0xFF)) / 2) << s;
    }
    std::memcpy(p, &v, 4);
}

// Twice the signed area of the triangle a, b, (x, y): the sign tells the side of the line a-b on
// which the point lies, and 0 means on it.
float Edge(const WindowPoint& a, const WindowPoint& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void Triangle(const Target& t, const WindowPoint& a, const WindowPoint& b, const WindowPoint& c,
              uint32_t argb, bool blend, const plat::GpuRect* clip) {
    // There is no clipping against the eye plane: one bad corner drops the whole triangle.
    if (!a.ok || !b.ok || !c.ok) return;
    float area = Edge(a, b, c.x, c.y);
    // Triangles without area, such as those joining strips, must go: with three equal corners all
    // edge values are 0 and every pixel of the box would pass the test below.
    if (area == 0.0f) return;
    int32_t x0 = (int32_t)std::floor(std::min({a.x, b.x, c.x})),
            x1 = (int32_t)std::ceil(std::max({a.x, b.x, c.x}));
    int32_t y0 = (int32_t)std::floor(std::min({a.y, b.y, c.y})),
            y1 = (int32_t)std::ceil(std::max({a.y, b.y, c.y}));
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, t.width - 1),
    y1 = std::min(y1, t.height - 1);
    // The scissor's right and bottom are exclusive while this box is inclusive, hence the - 1.
    if (clip) {
        x0 = std::max(x0, (int32_t)clip->left), y0 = std::max(y0, (int32_t)clip->top);
        x1 = std::min(x1, (int32_t)clip->right - 1), y1 = std::min(y1, (int32_t)clip->bottom - 1);
    }
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            // Coverage is tested at the pixel's centre.
            float px = (float)x + 0.5f, py = (float)y + 0.5f;
            float w0 = Edge(b, c, px, py), w1 = Edge(c, a, px, py), w2 = Edge(a, b, px, py);
            // Either winding is accepted, which strips need because their triangles alternate.
            // Nothing is culled, and a centre exactly on an edge counts as inside.
            bool inside = area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
            if (inside) Plot(t, x, y, argb, blend);
        }
}

} // namespace

// Returns without painting when the back buffer has no size or cannot be locked. There is no depth
// test, so later draws cover earlier ones.
void RasterDraws(RasterGpu& gpu, uint32_t clearArgb) {
    plat::GpuSurfaceRef bb = gpu.BackBuffer();
    int32_t w = 0, h = 0;
    plat::GpuFormat format;
    if (!gpu.SurfaceSize(bb, &w, &h, &format)) return;
    plat::GpuLocked locked;
    if (!gpu.LockSurface(bb, nullptr, 0, &locked)) return;
    Target t{locked.bits, locked.pitch, w, h};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(t.bits + (size_t)y * t.pitch + (size_t)x * 4, &clearArgb, 4);
    for (size_t i = 0; i < gpu.draws.size() && i < gpu.extras.size(); ++i) {
        const plat::GpuDrawRecord& d = gpu.draws[i];
        std::vector<WindowPoint> p = ProjectDraw(gpu, i);
        // The colour follows the index in the log, so draws that paint nothing still use up
        // theirs.
        uint32_t colour = PaletteColour(i);
        bool blend = gpu.extras[i].blend;
        const plat::GpuRect* clip = d.scissorEnabled ? &d.scissor : nullptr;
        if (d.primitive == GpuPrimitive::TriangleStrip) {
            // Each point from the third on closes a triangle with the two before it: four points
            // give 0-1-2 and 1-2-3.
            for (size_t k = 2; k < p.size(); ++k)
                Triangle(t, p[k - 2], p[k - 1], p[k], colour, blend, clip);
        } else if (d.primitive == GpuPrimitive::TriangleList) {
            // Steps by whole triples, so one or two points left at the end are ignored.
            for (size_t k = 2; k < p.size(); k += 3)
                Triangle(t, p[k - 2], p[k - 1], p[k], colour, blend, clip);
        } else if (d.primitive == GpuPrimitive::TriangleFan) {
            // Every triangle of a fan shares point 0.
            for (size_t k = 2; k < p.size(); ++k)
                Triangle(t, p[0], p[k - 1], p[k], colour, blend, clip);
        }
    }
    gpu.UnlockSurface(bb);
}

// The old declarations are saved first because VertexDeclPresetsInit replaces the presets. The
// device is installed before the render device, shader manager and batch buffer are made over it.
DrawHarness::DrawHarness(int32_t width, int32_t height, plat::Gpu* target) {
    for (int i = 0; i < 11; ++i)
        savedPresets_[i] = VertexDeclPresets[i];
    savedCurrent_ = VertexDeclCurrent;
    plat::GpuSet(target ? target : &gpu);
    DisplayModeCreate();
    DisplayParams p{};
    p.backBufferFormat = Orvex::RenderCore::FMT_A8R8G8B8;
    p.depthStencilFormat = Orvex::RenderCore::FMT_D24S8;
    p.width = width;
    p.height = height;
    p.vsync = 1;
    RenderDevice* device = RenderDeviceCreate(p);
    SetCurrentRenderDevice(device);
    ShaderManagerCreate(device);
    VertexBatchBufferAlloc(1u << 16);
    VertexDeclPresetsInit();
}

// Tears down in the reverse order of the setup and puts the saved declarations back last.
DrawHarness::~DrawHarness() {
    VertexBatchBufferFree();
    ShaderManagerDestroy();
    DisplayModeDestroy();
    // Leaves no device installed, so the global does not point at the gpu member once that is
    // destroyed.
    plat::GpuSet(nullptr);
    for (int i = 0; i < 11; ++i)
        VertexDeclPresets[i] = static_cast<Orvex::RenderCore::VertexDeclaration*>(savedPresets_[i]);
    VertexDeclCurrent = static_cast<Orvex::RenderCore::VertexDeclaration*>(savedCurrent_);
}

} // namespace raster

// Needs only the log and not extras, and ignores blending and scissor: a later quad simply
// overwrites an earlier one.
void raster::RasterScreenQuads(RasterGpu& gpu, uint32_t clearArgb) {
    plat::GpuSurfaceRef bb = gpu.BackBuffer();
    int32_t w = 0, h = 0;
    plat::GpuFormat format;
    if (!gpu.SurfaceSize(bb, &w, &h, &format)) return;
    plat::GpuLocked locked;
    if (!gpu.LockSurface(bb, nullptr, 0, &locked)) return;
    uint8_t* bits = locked.bits;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(bits + (size_t)y * locked.pitch + (size_t)x * 4, &clearArgb, 4);
    // Colours count quads here, not draws, so they can differ from those RasterDraws gives the
    // same log.
    const std::vector<ScreenQuad> quads = ScreenQuads(gpu.draws);
    const float sx = w / 640.0f, sy = h / 480.0f;
    for (size_t n = 0; n < quads.size(); ++n) {
        const ScreenQuad& q = quads[n];
        const uint32_t colour = PaletteColour(n);
        // Min and max allow for mirrored quads, and rounding outwards keeps thin ones visible: at
        // scale 1, 10.5 to 20.2 becomes 10 to 21 and paints columns 10 to 20.
        int32_t x0 = (int32_t)std::floor(std::min(q.x0, q.x1) * sx),
                x1 = (int32_t)std::ceil(std::max(q.x0, q.x1) * sx);
        int32_t y0 = (int32_t)std::floor(std::min(q.y0, q.y1) * sy),
                y1 = (int32_t)std::ceil(std::max(q.y0, q.y1) * sy);
        // The upper bounds are exclusive here, so they are clamped to w and h themselves, unlike
        // the inclusive ones in Triangle.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                std::memcpy(bits + (size_t)y * locked.pitch + (size_t)x * 4, &colour, 4);
    }
    gpu.UnlockSurface(bb);
}
