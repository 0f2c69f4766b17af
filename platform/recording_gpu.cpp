// Headless 3D device. Surfaces hold real bytes in their format: 32-bit colours are stored as
// little-endian 0xAARRGGBB words, D24S8 depth as (depth24 << 8) | stencil.
#include "platform/recording_gpu.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace plat {

// Simulates a 3D device in memory: resources live in a map by handle, state setters store values
// in members, and draws are logged with the state they ran under instead of being rasterised.
// Clears reach surface bytes lazily: Clear queues them on a level, and Find and FindLevel write
// them out before bytes are touched, while Peek and PeekLevel leave them queued. Present marks a
// frame's end, and the next BeginScene, Clear or draw empties the logs unless frames are kept.
// CreateDevice comes first, as it makes the surfaces the targets start on.
int GpuFormatBits(GpuFormat f) {
    switch (f) {
    case GpuFormat::Unknown:
        return 0;
    case GpuFormat::R8G8B8:
        return 24;
    case GpuFormat::R5G6B5:
    case GpuFormat::X1R5G5B5:
    case GpuFormat::A1R5G5B5:
    case GpuFormat::A4R4G4B4:
    case GpuFormat::D16Lockable:
    case GpuFormat::D16:
    case GpuFormat::R16F:
    case GpuFormat::Index16:
        return 16;
    case GpuFormat::A8:
    case GpuFormat::L8:
    case GpuFormat::Dxt2:
    case GpuFormat::Dxt3:
    case GpuFormat::Dxt4:
    case GpuFormat::Dxt5:
        return 8;
    case GpuFormat::A16B16G16R16:
    case GpuFormat::A16B16G16R16F:
    case GpuFormat::G32R32F:
        return 64;
    // A 4x4 block takes 8 bytes here: 64 bits over 16 pixels give 4. The other block formats spend
    // 16 bytes per block, hence 8.
    case GpuFormat::Dxt1:
        return 4;
    case GpuFormat::A32B32G32R32F:
        return 128;
    default:
        // A value outside the enumeration gets 0 bits, which the create methods for textures and
        // depth surfaces take as a reason to refuse.
        return (int)f < (int)GpuFormat::Count ? 32 : 0;
    }
}

// Relies on the block formats standing next to each other in the enumeration; a format inserted
// between them would be laid out in blocks too.
bool GpuFormatCompressed(GpuFormat f) {
    return f >= GpuFormat::Dxt1 && f <= GpuFormat::Dxt5;
}

// The 4-byte colour formats that can be copied into one another, averaged by FilterMips and read
// by ReadPixel. They differ in the order of red and blue and in whether the top byte is alpha.
static bool Is32Colour(GpuFormat f) {
    return f == GpuFormat::A8R8G8B8 || f == GpuFormat::X8R8G8B8 || f == GpuFormat::A8B8G8R8;
}

uint32_t GpuVertexCount(GpuPrimitive kind, uint32_t primitives) {
    switch (kind) {
    case GpuPrimitive::PointList:
        return primitives;
    case GpuPrimitive::LineList:
        return primitives * 2;
    case GpuPrimitive::LineStrip:
        return primitives + 1;
    case GpuPrimitive::TriangleList:
        return primitives * 3;
    // The remaining kinds count two leading vertices and one more per primitive: 4 primitives give
    // 6. Zero primitives still give 2.
    default:
        return primitives + 2;
    }
}

RecordingGpu::RecordingGpu() {}
RecordingGpu::~RecordingGpu() {}

// Sets the flag and nothing more: Present and TestCooperativeLevel start to answer differently,
// while draws, clears and resource creation go on working. A successful Reset takes the flag back.
void RecordingGpu::LoseDevice() {
    lost = true;
}

// The text belongs to the adapters list, so the pointer is good only until that entry changes. An
// index outside the list gives an empty string, not null.
const char* RecordingGpu::AdapterDescription(int32_t adapter) {
    if (adapter < 0 || adapter >= (int32_t)adapters.size()) return "";
    return adapters[adapter].c_str();
}

// The format plays no part: for a known adapter, a type is accepted unless it is listed in
// multisampleRefused.
bool RecordingGpu::CheckMultisample(int32_t adapter, GpuFormat, GpuMultisample type) {
    if (adapter < 0 || adapter >= (int32_t)adapters.size()) return false;
    return std::find(multisampleRefused.begin(), multisampleRefused.end(), type) == multisampleRefused.end();
}

// Takes a fresh number instead of reusing a released one, so a stale handle finds nothing rather
// than somebody else's newer resource.
GpuHandle RecordingGpu::Add(Resource&& r) {
    GpuHandle h = next_++;
    resources_.emplace(h, std::move(r));
    return h;
}

// Clears are written when the bytes are next looked at: a frame's clears that nothing reads in
// between (the clear after a present, then the next frame's clear) cost one fill, or none.
static void SettleLevel(RecordingGpu::Level& l);

static void Settle(RecordingGpu::Resource& r) {
    // This flag sums up the levels' own flags, so a lookup with nothing queued costs one test. It
    // may still be set after a level was settled directly; the walk below then finds nothing to
    // do.
    if (!r.pending) return;
    r.pending = false;
    for (auto& chain : r.faces)
        for (auto& l : chain)
            SettleLevel(l);
}

// The kinds are those the create methods store: 0 vertex declaration, 1 buffer, 2 shader, 3
// texture, 4 separate surface; a negative kind accepts whatever the handle names. Queued clears
// stay queued, so use the result for sizes and formats, not for bytes.
RecordingGpu::Resource* RecordingGpu::Peek(GpuHandle h, int kind) {
    auto it = resources_.find(h);
    if (it == resources_.end() || (kind >= 0 && it->second.kind != kind)) return nullptr;
    return &it->second;
}

// The lookup for code that reads or writes bytes: the clears queued on the resource are written
// first.
RecordingGpu::Resource* RecordingGpu::Find(GpuHandle h, int kind) {
    Resource* r = Peek(h, kind);
    if (r) Settle(*r);
    return r;
}

// Buffers, shaders and declarations have no levels and give null, as do a face or level out of
// range and the empty reference of an unbound target. The owner is written only on success.
RecordingGpu::Level* RecordingGpu::PeekLevel(GpuSurfaceRef s, Resource** owner) {
    auto it = resources_.find(s.resource);
    if (it == resources_.end() || (it->second.kind != 3 && it->second.kind != 4)) return nullptr;
    Resource& r = it->second;
    if (s.face >= r.faces.size() || s.level >= r.faces[s.face].size()) return nullptr;
    if (owner) *owner = &r;
    return &r.faces[s.face][s.level];
}

RecordingGpu::Level* RecordingGpu::FindLevel(GpuSurfaceRef s, Resource** owner) {
    Resource* r = nullptr;
    Level* l = PeekLevel(s, &r);
    if (!l) return nullptr;
    // Settles the whole resource, not just this level, because the pending flag tested first
    // belongs to the resource.
    Settle(*r);
    if (owner) *owner = r;
    return l;
}

static RecordingGpu::Level MakeLevel(int32_t w, int32_t h, int32_t d, GpuFormat f) {
    RecordingGpu::Level l;
    l.width = w;
    l.height = h;
    l.depth = d;
    if (GpuFormatCompressed(f)) {
        // Pitch counts bytes per row of blocks and rows counts block rows, rounded up. A 5x5 Dxt1
        // level is 2 blocks wide and 2 high: pitch 16, 2 rows, 32 bytes.
        l.pitch = std::max(1, (w + 3) / 4) * (f == GpuFormat::Dxt1 ? 8 : 16);
        l.rows = std::max(1, (h + 3) / 4);
    } else {
        // Rows are packed without padding; the single-run fill in FillRect and the queueing of
        // clears both depend on it.
        l.pitch = w * GpuFormatBits(f) / 8;
        l.rows = h;
    }
    l.bytes.assign((size_t)l.pitch * l.rows * d, 0);
    return l;
}

// Makes the back buffer and, if asked for, the depth surface, then points the targets, viewport
// and scissor at them. Shared by CreateDevice and Reset.
void RecordingGpu::MakeImplicit(const GpuPresentParams& p) {
    // Erased directly, since Release refuses implicit resources. The new surfaces get new handles,
    // so references saved before a Reset no longer resolve.
    if (backBuffer_) resources_.erase(backBuffer_);
    if (autoDepth_) resources_.erase(autoDepth_);
    Resource bb;
    bb.kind = 4;
    bb.implicit = true;
    bb.format = p.backBufferFormat;
    bb.pool = GpuPool::Default;
    bb.usage = GpuUsageRenderTarget;
    bb.faces.push_back({MakeLevel(p.width, p.height, 1, p.backBufferFormat)});
    backBuffer_ = Add(std::move(bb));
    // Zeroed before the optional creation: without a depth surface the depth target then holds
    // handle 0 rather than the erased one's.
    autoDepth_ = 0;
    if (p.autoDepthStencil) {
        Resource ds;
        ds.kind = 4;
        ds.implicit = true;
        ds.format = p.depthFormat;
        ds.pool = GpuPool::Default;
        ds.usage = GpuUsageDepthStencil;
        ds.faces.push_back({MakeLevel(p.width, p.height, 1, p.depthFormat)});
        autoDepth_ = Add(std::move(ds));
    }
    for (auto& t : targets_)
        t = {};
    targets_[0] = GpuSurfaceRef{backBuffer_, 0, 0};
    // With no depth surface this reference resolves to no level, and Clear passes over its depth
    // and stencil part.
    depthTarget_ = GpuSurfaceRef{autoDepth_, 0, 0};
    viewport = GpuViewport{0, 0, p.width, p.height, 0.0f, 1.0f};
    scissor = GpuRect{0, 0, p.width, p.height};
}

bool RecordingGpu::CreateDevice(int32_t adapter, const GpuPresentParams& params) {
    // A second device is refused until DestroyDevice. The two fail switches and the adapter range
    // are checked before any state changes, so a refused call leaves everything as it was.
    if (!systemAvailable || failCreate || device_ || adapter < 0 || adapter >= (int32_t)adapters.size())
        return false;
    if (params.width < 1 || params.height < 1) return false;
    device_ = true;
    createdAdapter = adapter;
    created = params;
    MakeImplicit(params);
    return true;
}

void RecordingGpu::DestroyDevice() {
    device_ = false;
    // Takes the implicit surfaces along with whatever callers did not release, so the live counts
    // drop to zero. The draw and clear logs are left for inspection.
    resources_.clear();
    // Swapping with an empty vector gives the memory back, where clear() would keep the outer
    // vector's capacity.
    std::vector<std::vector<uint8_t>>().swap(spareVertices_);
    backBuffer_ = autoDepth_ = 0;
    for (auto& t : targets_)
        t = {};
    depthTarget_ = {};
}

GpuResult RecordingGpu::TestCooperativeLevel() {
    if (!device_) return GpuResult::Failed;
    if (!lost) return GpuResult::Ok;
    // Scripted answers are used up one per call, and afterwards the device reports that it is
    // ready for a reset. With two DeviceLost entries the third call gives DeviceNotReset. A
    // scripted answer does not change the lost flag itself.
    if (cooperativeSequence.empty()) return GpuResult::DeviceNotReset;
    GpuResult r = cooperativeSequence.front();
    cooperativeSequence.pop_front();
    return r;
}

GpuResult RecordingGpu::Reset(const GpuPresentParams& params) {
    if (!device_ || failReset) return GpuResult::Failed;
    // As a real device: every default-pool resource must have been released first.
    if (LiveDefaultPool() > 0) return GpuResult::Failed;
    // From here on the reset succeeds; the refusals above leave the lost flag, the surfaces and
    // the bindings untouched.
    ++resets;
    lost = false;
    created = params;
    MakeImplicit(params);
    // Streams, textures, shaders, declaration and indices have to be bound again after a reset.
    // Render states, sampler states and shader constants keep their values.
    for (auto& s : streams)
        s = {};
    for (auto& t : textures)
        t = 0;
    indices = declaration = vertexShader = pixelShader = 0;
    return GpuResult::Ok;
}

// Empties the log at the first activity after a present rather than in Present itself, so a test
// can look at the finished frame in between.
void RecordingGpu::StartFrameLog() {
    if (!presented_) return;
    // Taken back even when every frame is kept, so the flag always means a present since the last
    // activity.
    presented_ = false;
    if (keepEveryFrame) return;
    // The vertex copies' storage goes to a spare list that Log draws from, sparing an allocation
    // per draw in later frames.
    for (GpuDrawRecord& d : draws)
        if (d.vertices.capacity() != 0) spareVertices_.push_back(std::move(d.vertices));
    draws.clear();
    clears.clear();
}

GpuResult RecordingGpu::BeginScene() {
    // Scenes do not nest. The flag pairs BeginScene with EndScene and nothing else: a draw outside
    // a scene is still logged.
    if (!device_ || inScene) return GpuResult::Failed;
    StartFrameLog();
    inScene = true;
    ++beginScenes;
    return GpuResult::Ok;
}

GpuResult RecordingGpu::EndScene() {
    if (!device_ || !inScene) return GpuResult::Failed;
    inScene = false;
    ++endScenes;
    return GpuResult::Ok;
}

GpuResult RecordingGpu::Present() {
    if (!device_) return GpuResult::Failed;
    // A present on a lost device is not counted and does not mark the frame as finished, so the
    // logs keep growing past it.
    if (lost) return GpuResult::DeviceLost;
    ++presents;
    presented_ = true;
    return GpuResult::Ok;
}

// Fills rows [y0, y1) of columns [x0, x1) of a level with one value of T (a whole level at once
// when the rows are contiguous).
template <typename T>
static void FillRect(RecordingGpu::Level& l, int32_t x0, int32_t y0, int32_t x1, int32_t y1, T value) {
    const size_t per = sizeof(T);
    // With full width and no gap between rows the area is one run of texels: 640x480 at 4 bytes
    // has pitch 2560 and takes one fill of 307200 words. Callers clip the rectangle first; nothing
    // is checked here.
    if (x0 == 0 && x1 == l.width && (size_t)l.pitch == (size_t)l.width * per) {
        T* p = reinterpret_cast<T*>(l.bytes.data() + (size_t)y0 * l.pitch);
        std::fill_n(p, (size_t)(y1 - y0) * l.width, value);
        return;
    }
    for (int32_t y = y0; y < y1; ++y)
        std::fill_n(reinterpret_cast<T*>(l.bytes.data() + (size_t)y * l.pitch) + x0, x1 - x0, value);
}

// Merges one value into each word of rows [y0, y1) of columns [x0, x1): the bits of keep stay,
// put's are or-ed in.
static void MergeRect(RecordingGpu::Level& l, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t keep,
                      uint32_t put) {
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(l.bytes.data() + (size_t)y * l.pitch);
        for (int32_t x = x0; x < x1; ++x)
            p[x] = (p[x] & keep) | put;
    }
}

static void SettleLevel(RecordingGpu::Level& l) {
    if (!l.pending) return;
    l.pending = false;
    // Replayed oldest first, so where rectangles overlap the later clear wins, just as if each had
    // been written at once.
    for (const RecordingGpu::Level::PendingClear& c : l.pendingClears) {
        // A mask of zero replaces whole words and can take the faster fill. Only 4-byte clears
        // carry a mask: MergeClearRect is the one that passes one on, with a size of 4.
        if (l.pendingBytes == 4 && c.keep != 0)
            MergeRect(l, c.x0, c.y0, c.x1, c.y1, c.keep, c.value);
        else if (l.pendingBytes == 4)
            FillRect<uint32_t>(l, c.x0, c.y0, c.x1, c.y1, c.value);
        else
            FillRect<uint16_t>(l, c.x0, c.y0, c.x1, c.y1, (uint16_t)c.value);
    }
    l.pendingClears.clear();
}

// Clears a level keeps pending at most; one more writes them first.
constexpr size_t kPendingClearsMax = 16;

// Keeps a clear of a rectangle of a level with texels of `bytes` bytes pending: of a single-slice
// level not locked whose rows lie one after the other (false, and nothing kept, otherwise). A clear
// of the whole level that keeps nothing replaces those pending; one of the last one's rectangle
// joins it.
static bool ClearPending(RecordingGpu::Resource& owner, RecordingGpu::Level& l, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, uint32_t keep, uint32_t value, uint8_t bytes) {
    // Whoever holds a lock reads through a raw pointer and would not see a queued value, so a
    // locked level is written at once. Comparing rows with height turns away block-compressed
    // levels.
    if (l.depth != 1 || l.locked || (size_t)l.pitch != (size_t)l.width * bytes || l.rows != l.height) return false;
    const bool whole = x0 == 0 && y0 == 0 && x1 == l.width && y1 == l.height && keep == 0;
    // One texel size is stored per level, so every clear in the queue must share it. A whole-level
    // clear empties the queue first and may bring its own size.
    if (l.pending && !whole && l.pendingBytes != bytes) return false;
    if (whole) l.pendingClears.clear();
    RecordingGpu::Level::PendingClear* last = l.pendingClears.empty() ? nullptr : &l.pendingClears.back();
    // The new clear is applied to the old one's value. Depth 1.0 (keep 0xFF, value 0xFFFFFF00)
    // followed by stencil 5 (keep 0xFFFFFF00, value 5) becomes value 0xFFFFFF05 with keep 0: a
    // plain fill that no longer reads the old words.
    if (last && last->x0 == x0 && last->y0 == y0 && last->x1 == x1 && last->y1 == y1) {
        // A clear of the same rectangle as the last: one clear doing both.
        last->value = (last->value & keep) | value;
        // A bit of the old contents survives only if both clears keep it.
        last->keep &= keep;
    } else if (l.pendingClears.size() < kPendingClearsMax) {
        l.pendingClears.push_back({x0, y0, x1, y1, keep, value});
    } else {
        // The full queue is left as it is; the caller settles it and then writes its own clear,
        // which preserves the order.
        return false;
    }
    l.pending = true;
    l.pendingBytes = bytes;
    // Without the owner's flag Settle would return early, and readers would see the bytes from
    // before the clear.
    owner.pending = true;
    return true;
}

// Fills a rectangle of a level with one value: kept pending where it can be (ClearPending), or
// written at once after what is pending.
template <typename T>
static void ClearRect(RecordingGpu::Resource& owner, RecordingGpu::Level& l, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, T value) {
    if (ClearPending(owner, l, x0, y0, x1, y1, 0, value, (uint8_t)sizeof(T))) return;
    // Older clears must go first: left in the queue, they would later be written over this newer
    // value.
    SettleLevel(l);
    FillRect<T>(l, x0, y0, x1, y1, value);
}

// Merges a value into the words of a rectangle (the bits of keep stay), the same way.
static void MergeClearRect(RecordingGpu::Resource& owner, RecordingGpu::Level& l, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1, uint32_t keep, uint32_t put) {
    // The size of 4 is fixed because the merge works on 32-bit words; the only formats sent here
    // are the two 24-bit depth ones.
    if (ClearPending(owner, l, x0, y0, x1, y1, keep, put, 4)) return;
    SettleLevel(l);
    MergeRect(l, x0, y0, x1, y1, keep, put);
}

void RecordingGpu::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if (!device_) return;
    StartFrameLog();
    // Logged as asked, before any clipping, so a clear that touches no pixel still appears in the
    // log and the count.
    clears.push_back({flags, argb, z, stencil});
    ++clearCalls;
    // The area is the viewport, cut down to the scissor rectangle while the scissor test is on. If
    // the two do not meet, the result is empty and the fill below drops it.
    GpuRect r{viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height};
    if (renderStates[(int)GpuRenderState::ScissorTestEnable]) {
        r.left = std::max(r.left, scissor.left);
        r.top = std::max(r.top, scissor.top);
        r.right = std::min(r.right, scissor.right);
        r.bottom = std::min(r.bottom, scissor.bottom);
    }
    // Every value is converted once; the rows are then filled with it.
    const float unitZ = std::clamp(z, 0.0f, 1.0f);
    auto fill = [&](Resource* owner, Level* l, GpuFormat f, bool colour) {
        // Clipped once more for each surface, as a bound target can be smaller than the viewport.
        int32_t x0 = std::max(0, r.left), y0 = std::max(0, r.top);
        int32_t x1 = std::min(l->width, r.right), y1 = std::min(l->height, r.bottom);
        if (x0 >= x1 || y0 >= y1 || GpuFormatCompressed(f)) return;
        const int bpp = GpuFormatBits(f) / 8;
        if (colour) {
            if (bpp == 4) {
                uint32_t v = argb;
                // Swaps red and blue and leaves alpha and green: 0x11223344 becomes 0x11443322.
                if (f == GpuFormat::A8B8G8R8)
                    v = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
                ClearRect<uint32_t>(*owner, *l, x0, y0, x1, y1, v);
            } else if (bpp == 2 && f == GpuFormat::R5G6B5) {
                // Keeps the top 5, 6 and 5 bits of the channels: 0xFFFF8000 has red 31, green 32
                // and blue 0, which packs to 0xFC00.
                uint16_t v = (uint16_t)((((argb >> 16) & 0xFF) >> 3) << 11 |
                                        (((argb >> 8) & 0xFF) >> 2) << 5 | ((argb & 0xFF) >> 3));
                ClearRect<uint16_t>(*owner, *l, x0, y0, x1, y1, v);
            }
            // Other colour formats keep their bytes; for them the clear exists in the log alone.
            return;
        }
        if (f == GpuFormat::D24S8 || f == GpuFormat::D24X8) {
            // Depth fills the upper 24 bits and is truncated: z 0.5 gives 8388607, or 0x7FFFFF,
            // and with stencil 1 the word is 0x7FFFFF01.
            const uint32_t d = (uint32_t)(unitZ * 16777215.0f) << 8, s = stencil & 0xFF;
            const bool depth = flags & GpuClearDepth, sten = flags & GpuClearStencil;
            if (depth && sten) {
                ClearRect<uint32_t>(*owner, *l, x0, y0, x1, y1, d | s);
                return;
            }
            // One part kept: the other is merged into each word.
            const uint32_t keep = depth ? 0xFFu : 0xFFFFFF00u, put = depth ? d : s;
            // At least one of the two flags is set whenever the depth target is filled, so not
            // clearing depth means clearing stencil.
            MergeClearRect(*owner, *l, x0, y0, x1, y1, keep, put);
        } else if (flags & GpuClearDepth) {
            if (bpp == 2) {
                // Truncated as well: z 0.5 is stored as 32767.
                ClearRect<uint16_t>(*owner, *l, x0, y0, x1, y1, (uint16_t)(unitZ * 65535.0f));
            } else if (f == GpuFormat::D32FLockable) {
                uint32_t bits;
                // The float format takes the bits of z as given, without the clamp the integer
                // formats get: 1.0 is stored as 0x3F800000.
                std::memcpy(&bits, &z, 4);
                ClearRect<uint32_t>(*owner, *l, x0, y0, x1, y1, bits);
            } else if (bpp == 4) {
                // Computed in double because a float cannot hold 4294967295; it would round up to
                // 4294967296, and z 1.0 would no longer fit the 32-bit result.
                ClearRect<uint32_t>(*owner, *l, x0, y0, x1, y1,
                                    (uint32_t)(std::clamp((double)z, 0.0, 1.0) * 4294967295.0));
            }
        }
    };
    if (flags & GpuClearTarget) {
        for (auto& t : targets_) {
            Resource* owner = nullptr;
            // Peeked, not found: FindLevel would write out the queued clears here and undo the
            // saving of keeping them.
            Level* l = PeekLevel(t, &owner);
            if (l) fill(owner, l, owner->format, true);
        }
    }
    if (flags & (GpuClearDepth | GpuClearStencil)) {
        Resource* owner = nullptr;
        Level* l = PeekLevel(depthTarget_, &owner);
        if (l) fill(owner, l, owner->format, false);
    }
}

void RecordingGpu::SetRenderState(GpuRenderState state, uint32_t value) {
    int i = (int)state;
    if (i < 0 || i >= (int)GpuRenderState::Count) return;
    renderStates[i] = value;
    // Counts every accepted call, including one that sets the value already there, so redundant
    // state changes can be measured.
    ++renderStateSets[i];
}

uint32_t RecordingGpu::GetRenderState(GpuRenderState state) {
    int i = (int)state;
    return (i < 0 || i >= (int)GpuRenderState::Count) ? 0 : renderStates[i];
}

// Maps both sampler ranges onto one array: pixel samplers keep their numbers and vertex samplers
// follow, the first landing at GpuPixelSamplers. Numbers in neither range give -1, and the setters
// then do nothing.
static int SamplerSlot(uint32_t sampler) {
    if (sampler < GpuPixelSamplers) return (int)sampler;
    if (sampler >= GpuVertexSampler0 && sampler < GpuVertexSampler0 + GpuVertexSamplers)
        return (int)(GpuPixelSamplers + sampler - GpuVertexSampler0);
    return -1;
}

void RecordingGpu::SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) {
    int s = SamplerSlot(sampler), i = (int)state;
    if (s < 0 || i < 0 || i >= (int)GpuSamplerState::Count) return;
    samplerStates[s][i] = value;
}

void RecordingGpu::SetTexture(uint32_t sampler, GpuHandle texture) {
    int s = SamplerSlot(sampler);
    if (s < 0) return;
    // The handle is not looked up, so a draw records exactly what was bound, zero or a released
    // texture included.
    textures[s] = texture;
    ++textureSets;
}

GpuHandle RecordingGpu::CreateVertexDeclaration(const GpuVertexElement* elements, uint32_t count) {
    if (!device_ || !elements || failResourceCreation) return 0;
    Resource r;
    r.kind = 0;
    // A copy, so the caller's array need not outlive the call. Here and in the other create
    // methods 0 means failure.
    r.elements.assign(elements, elements + count);
    return Add(std::move(r));
}

void RecordingGpu::SetVertexDeclaration(GpuHandle d) {
    declaration = d;
    ++declarationSets;
}

GpuHandle RecordingGpu::CreateBuffer(uint32_t bytes, uint32_t usage, GpuPool pool, GpuFormat indexFormat) {
    if (!device_ || bytes == 0 || failResourceCreation) return 0;
    Resource r;
    r.kind = 1;
    r.usage = usage;
    r.pool = pool;
    r.format = indexFormat;
    // A new buffer reads as zeros until it is written through a lock.
    r.data.assign(bytes, 0);
    return Add(std::move(r));
}

bool RecordingGpu::LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t bytes, uint32_t, void** out) {
    Resource* r = Find(buffer, 1);
    // The offset is checked before it is subtracted, so neither step can wrap: in a 100-byte
    // buffer, offset 90 with 20 bytes fails because 20 exceeds the 10 left. A buffer holds one
    // lock at a time.
    if (!r || r->locked || offset > r->data.size() || bytes > r->data.size() - offset || !out) return false;
    r->locked = true;
    *out = r->data.data() + offset;
    return true;
}

void RecordingGpu::UnlockBuffer(GpuHandle buffer) {
    if (Resource* r = Find(buffer, 1)) r->locked = false;
}

// The stream's frequency is left alone; it has its own setter and survives a change of buffer.
void RecordingGpu::SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offset, uint32_t stride) {
    if (stream >= GpuStreams) return;
    streams[stream].buffer = buffer;
    streams[stream].offset = offset;
    streams[stream].stride = stride;
}

void RecordingGpu::SetStreamFrequency(uint32_t stream, uint32_t value) {
    if (stream < GpuStreams) streams[stream].frequency = value;
}

// The three draw calls end here. Null data means no vertices were captured; the count is still
// worked out from the primitives, and stride times count bytes must be readable otherwise.
void RecordingGpu::Log(bool user, GpuPrimitive kind, uint32_t primitives, const uint8_t* data,
                       uint32_t stride, bool indexed) {
    StartFrameLog();
    // Written in place at the log's end.
    GpuDrawRecord& d = draws.emplace_back();
    d.vertexShader = vertexShader;
    d.pixelShader = pixelShader;
    d.declaration = declaration;
    d.primitive = kind;
    d.primitiveCount = primitives;
    d.vertexCount = GpuVertexCount(kind, primitives);
    d.stride = stride;
    d.indexed = indexed;
    d.user = user;
    if (data) {
        // A vector from an earlier frame brings its capacity along, and assign then allocates only
        // if this draw needs more.
        if (!spareVertices_.empty()) {
            d.vertices = std::move(spareVertices_.back());
            spareVertices_.pop_back();
        }
        d.vertices.assign(data, data + (size_t)d.vertexCount * stride);
    }
    std::memcpy(d.textures, textures, sizeof(d.textures));
    d.viewport = viewport;
    d.scissor = scissor;
    d.scissorEnabled = renderStates[(int)GpuRenderState::ScissorTestEnable] != 0;
    // Only the first target is recorded, even when several are bound.
    d.target = targets_[0];
    std::memcpy(d.pixelConstant0, psConstF, sizeof(d.pixelConstant0));
    // Registers hold four floats, so the step of 4 takes the first component of pixel registers 0
    // to 7.
    for (uint32_t i = 0; i < 8; ++i)
        d.layerCodes[i] = psConstF[i * 4];
    // First component of vertex register 155; the next line does the same with pixel register 50.
    // The values are copied because later uploads overwrite the registers.
    d.textureLayers = vsConstF[155 * 4];
    d.fog = psConstF[50 * 4];
    d.destBlend = renderStates[(int)GpuRenderState::DestBlend];
    d.depthFunc = renderStates[(int)GpuRenderState::ZFunc];
    for (uint32_t i = 0; i < GpuStreams; ++i) {
        d.streamBuffers[i] = streams[i].buffer;
        d.streamFrequency[i] = streams[i].frequency;
    }
    // Called last, so the observer gets a complete record and can inspect the device before the
    // draw call returns.
    if (drawObserver) drawObserver(*this, d);
}

void RecordingGpu::DrawPrimitive(GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) {
    if (!device_) return;
    const Stream& s = streams[0];
    Resource* b = Find(s.buffer, 1);
    const uint8_t* data = nullptr;
    // The end of the last vertex in bytes. With offset 40, stride 20, first vertex 2 and one
    // triangle it is (2 + 3) * 20 + 40 = 140, and the copy starts at byte 80. If the buffer is
    // shorter, the draw is logged without vertices.
    size_t need = ((size_t)firstVertex + GpuVertexCount(kind, primitiveCount)) * s.stride + s.offset;
    if (b && need <= b->data.size()) data = b->data.data() + s.offset + (size_t)firstVertex * s.stride;
    Log(false, kind, primitiveCount, data, s.stride, false);
}

void RecordingGpu::DrawIndexedPrimitive(GpuPrimitive kind, uint32_t, uint32_t, uint32_t primitiveCount) {
    if (!device_) return;
    // Vertices are not captured for indexed draws, and the logged vertex count is the number of
    // indices the primitives use.
    Log(false, kind, primitiveCount, nullptr, streams[0].stride, true);
}

void RecordingGpu::DrawPrimitiveUp(GpuPrimitive kind, uint32_t primitiveCount, const void* data,
                                   uint32_t stride) {
    if (!device_) return;
    // The caller's memory is copied during the call and can be reused as soon as it returns.
    Log(true, kind, primitiveCount, (const uint8_t*)data, stride, false);
}

GpuHandle RecordingGpu::CreateVertexShader(const void* code, uint32_t bytes) {
    if (!device_ || !code || bytes == 0 || failResourceCreation) return 0;
    Resource r;
    r.kind = 2;
    // The code is kept byte for byte and not examined, so ShaderCode hands back what was passed
    // in.
    r.data.assign((const uint8_t*)code, (const uint8_t*)code + bytes);
    return Add(std::move(r));
}

GpuHandle RecordingGpu::CreatePixelShader(const void* code, uint32_t bytes) {
    GpuHandle h = CreateVertexShader(code, bytes);
    // Checks and storage are those of a vertex shader, with the same kind number; this flag is all
    // that tells the two apart.
    if (h) resources_[h].pixelShader = true;
    return h;
}

void RecordingGpu::SetVertexShader(GpuHandle shader) {
    vertexShader = shader;
    ++shaderSets;
}

void RecordingGpu::SetPixelShader(GpuHandle shader) {
    pixelShader = shader;
    ++shaderSets;
}

void RecordingGpu::SetShaderConstantF(bool pixel, uint32_t reg, const float* values, uint32_t count4) {
    // Subtracting from the register count avoids the overflow that reg + count4 could have. An
    // upload that does not fit is dropped whole, and the set counter does not move.
    if (!values || reg >= GpuFloatRegisters || count4 > GpuFloatRegisters - reg) return;
    // Copies of a known size are made in place: most uploads are one register (a vector) or four
    // (a matrix).
    float* to = pixel ? &psConstF[reg * 4] : &vsConstF[reg * 4];
    if (count4 == 1)
        std::memcpy(to, values, 16);
    else if (count4 == 4)
        std::memcpy(to, values, 64);
    else
        std::memcpy(to, values, (size_t)count4 * 16);
    ++constantSets;
}

void RecordingGpu::SetShaderConstantI(bool pixel, uint32_t reg, const int32_t* values, uint32_t count4) {
    if (!values || reg >= GpuIntRegisters || count4 > GpuIntRegisters - reg) return;
    std::memcpy(pixel ? &psConstI[reg * 4] : &vsConstI[reg * 4], values, (size_t)count4 * 16);
    ++constantSets;
}

void RecordingGpu::SetShaderConstantB(bool pixel, uint32_t reg, const int32_t* values, uint32_t count) {
    if (!values || reg >= GpuBoolRegisters || count > GpuBoolRegisters - reg) return;
    // Boolean registers hold one 32-bit value each, unlike the four of the float and integer ones,
    // hence 4 bytes per count and no step of 4.
    std::memcpy(pixel ? &psConstB[reg] : &vsConstB[reg], values, (size_t)count * 4);
    ++constantSets;
}

GpuHandle RecordingGpu::CreateTexture(GpuTextureKind kind, int32_t width, int32_t height, int32_t depth,
                                      int32_t levels, GpuFormat format, GpuPool pool, uint32_t usage) {
    if (!device_ || failResourceCreation || width < 1 || height < 1 || depth < 1) return 0;
    if (GpuFormatBits(format) == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight)
        return 0;
    // Cube faces are square, so the height given is ignored; likewise depth counts for volumes
    // alone.
    if (kind == GpuTextureKind::Cube) height = width;
    if (kind != GpuTextureKind::Volume) depth = 1;
    int32_t full = 1;
    // Counts the halvings until the largest side is 1: 256x64 takes 8 steps and so has 9 levels. A
    // request of zero or less, or of more than that, gets the full chain.
    for (int32_t w = width, h = height, d = depth; w > 1 || h > 1 || d > 1; w /= 2, h /= 2, d /= 2)
        ++full;
    if (levels <= 0 || levels > full) levels = full;
    Resource r;
    r.kind = 3;
    r.textureKind = kind;
    r.format = format;
    r.pool = pool;
    r.usage = usage;
    int faces = kind == GpuTextureKind::Cube ? 6 : 1;
    for (int f = 0; f < faces; ++f) {
        std::vector<Level> chain;
        int32_t w = width, h = height, d = depth;
        for (int32_t i = 0; i < levels; ++i) {
            chain.push_back(MakeLevel(w, h, d, format));
            // Short sides stop at 1 while longer ones go on: 8x2 is followed by 4x1, 2x1 and 1x1.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            d = std::max(1, d / 2);
        }
        r.faces.push_back(std::move(chain));
    }
    return Add(std::move(r));
}

GpuHandle RecordingGpu::CreateDepthSurface(int32_t width, int32_t height, GpuFormat format) {
    if (!device_ || failResourceCreation || width < 1 || height < 1 || GpuFormatBits(format) == 0) return 0;
    Resource r;
    r.kind = 4;
    r.format = format;
    // Being in the default pool, the surface has to be released before Reset will succeed.
    r.pool = GpuPool::Default;
    r.usage = GpuUsageDepthStencil;
    r.faces.push_back({MakeLevel(width, height, 1, format)});
    return Add(std::move(r));
}

bool RecordingGpu::TextureInfo(GpuHandle texture, GpuTextureKind* kind, int32_t* width, int32_t* height,
                               int32_t* depth, int32_t* levels, GpuFormat* format) {
    // Sizes and formats do not depend on queued clears, so a peek is enough.
    Resource* r = Peek(texture, 3);
    if (!r) return false;
    const Level& l = r->faces[0][0];
    if (kind) *kind = r->textureKind;
    if (width) *width = l.width;
    if (height) *height = l.height;
    if (depth) *depth = l.depth;
    // The number of levels actually made, which can differ from the number asked for.
    if (levels) *levels = (int32_t)r->faces[0].size();
    if (format) *format = r->format;
    return true;
}

bool RecordingGpu::LockSurface(GpuSurfaceRef surface, const GpuRect* rect, uint32_t, GpuLocked* out) {
    Resource* owner = nullptr;
    // Settling first lets the caller read cleared bytes, and keeps an older clear from being
    // written over what the caller puts there.
    Level* l = FindLevel(surface, &owner);
    if (!l || l->locked || !out) return false;
    size_t offset = 0;
    if (rect) {
        // An empty or inverted rectangle, or one reaching outside the level, is refused rather
        // than clipped.
        if (rect->left < 0 || rect->top < 0 || rect->right > l->width || rect->bottom > l->height ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return false;
        if (GpuFormatCompressed(owner->format))
            offset = (size_t)(rect->top / 4) * l->pitch +
                     (size_t)(rect->left / 4) * (owner->format == GpuFormat::Dxt1 ? 8 : 16);
        else
            offset = (size_t)rect->top * l->pitch + (size_t)rect->left * (GpuFormatBits(owner->format) / 8);
    }
    l->locked = true;
    out->bits = l->bytes.data() + offset;
    out->pitch = l->pitch;
    return true;
}

void RecordingGpu::UnlockSurface(GpuSurfaceRef surface) {
    // Unlocking a level that is not locked, or a reference that resolves to nothing, has no
    // effect.
    if (Level* l = FindLevel(surface)) l->locked = false;
}

bool RecordingGpu::SurfaceSize(GpuSurfaceRef surface, int32_t* width, int32_t* height, GpuFormat* format) {
    Resource* owner = nullptr;
    Level* l = PeekLevel(surface, &owner);
    if (!l) return false;
    if (width) *width = l->width;
    if (height) *height = l->height;
    if (format) *format = owner->format;
    return true;
}

bool RecordingGpu::CopySurface(GpuSurfaceRef dst, GpuSurfaceRef src) {
    Resource *so = nullptr, *dso = nullptr;
    Level* s = FindLevel(src, &so);
    // The destination is settled too, although it is about to be overwritten: a clear still queued
    // there would later wipe out the copy.
    Level* d = FindLevel(dst, &dso);
    // There is no scaling, and copying a level onto itself is refused, as memcpy needs separate
    // memory.
    if (!s || !d || s == d || s->width != d->width || s->height != d->height || s->locked || d->locked)
        return false;
    bool same = so->format == dso->format;
    bool convert = Is32Colour(so->format) && Is32Colour(dso->format);
    if (!same && !convert) return false;
    size_t row = std::min(s->pitch, d->pitch);
    for (int32_t y = 0; y < s->rows * s->depth; ++y)
        std::memcpy(d->bytes.data() + (size_t)y * d->pitch, s->bytes.data() + (size_t)y * s->pitch, row);
    // The rows were copied as they are; this pass corrects them in place. It also runs between two
    // X8R8G8B8 surfaces, to set the unused byte.
    if (!same || dso->format == GpuFormat::X8R8G8B8) {
        for (int32_t y = 0; y < d->rows; ++y)
            for (int32_t x = 0; x < d->width; ++x) {
                uint8_t* p = d->bytes.data() + (size_t)y * d->pitch + (size_t)x * 4;
                // Swapped only when exactly one side stores blue above red: the A8B8G8R8 word
                // 0x80112233 becomes 0x80332211.
                if ((so->format == GpuFormat::A8B8G8R8) != (dso->format == GpuFormat::A8B8G8R8))
                    std::swap(p[0], p[2]);
                // The top byte of X8R8G8B8 has no meaning, so the copy is made opaque in either
                // direction.
                if (dso->format == GpuFormat::X8R8G8B8 || so->format == GpuFormat::X8R8G8B8) p[3] = 0xFF;
            }
    }
    return true;
}

bool RecordingGpu::FilterMips(GpuHandle texture) {
    Resource* r = Find(texture, 3);
    if (!r || !Is32Colour(r->format) || r->textureKind == GpuTextureKind::Volume) return false;
    for (auto& chain : r->faces) {
        // Each level is averaged from the one above it, so the order matters: level 2 needs level
        // 1 finished. Level 0 is the source and stays unchanged.
        for (size_t i = 1; i < chain.size(); ++i) {
            Level& a = chain[i - 1];
            Level& b = chain[i];
            for (int32_t y = 0; y < b.height; ++y)
                for (int32_t x = 0; x < b.width; ++x)
                    for (int c = 0; c < 4; ++c) {
                        uint32_t sum = 0, n = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx) {
                                // Clamped for sides that are already 1: the same texel is then
                                // read twice, and the divisor stays 4.
                                int32_t sx = std::min(a.width - 1, x * 2 + dx),
                                        sy = std::min(a.height - 1, y * 2 + dy);
                                sum += a.bytes[(size_t)sy * a.pitch + (size_t)sx * 4 + c];
                                ++n;
                            }
                        // The average is truncated: 255, 255, 255 and 254 give 254. Working on
                        // bytes makes the channel order irrelevant.
                        b.bytes[(size_t)y * b.pitch + (size_t)x * 4 + c] = (uint8_t)(sum / n);
                    }
        }
    }
    return true;
}

void RecordingGpu::SetRenderTarget(uint32_t index, GpuSurfaceRef surface) {
    if (index >= GpuRenderTargets) return;
    // Stored without a lookup, and the viewport stays as it was; an empty reference unbinds the
    // slot.
    targets_[index] = surface;
}

GpuSurfaceRef RecordingGpu::GetRenderTarget(uint32_t index) {
    return index < GpuRenderTargets ? targets_[index] : GpuSurfaceRef{};
}

uint32_t RecordingGpu::ReadPixel(GpuSurfaceRef surface, int32_t x, int32_t y) {
    Resource* owner = nullptr;
    Level* l = FindLevel(surface, &owner);
    // A failed read gives 0, the same as a transparent black pixel. On success the stored word
    // comes back unconverted, so red and blue sit where the format puts them.
    if (!l || !Is32Colour(owner->format) || x < 0 || y < 0 || x >= l->width || y >= l->height) return 0;
    uint32_t v;
    std::memcpy(&v, l->bytes.data() + (size_t)y * l->pitch + (size_t)x * 4, 4);
    return v;
}

bool RecordingGpu::SaveSurfacePng(GpuSurfaceRef surface, const char* path) {
    Resource* owner = nullptr;
    Level* l = FindLevel(surface, &owner);
    if (!l || !path || l->width < 1 || l->height < 1) return false;
    std::vector<uint8_t> rgba((size_t)l->width * l->height * 4);
    for (int32_t y = 0; y < l->height; ++y)
        for (int32_t x = 0; x < l->width; ++x) {
            uint8_t* o = &rgba[((size_t)y * l->width + x) * 4];
            const uint8_t* p = l->bytes.data() + (size_t)y * l->pitch;
            if (Is32Colour(owner->format)) {
                uint32_t v;
                std::memcpy(&v, p + (size_t)x * 4, 4);
                bool abgr = owner->format == GpuFormat::A8B8G8R8;
                // Red is the low byte in A8B8G8R8 and bits 16 to 23 in the other two formats; blue
                // is the reverse.
                o[0] = (uint8_t)(abgr ? v : v >> 16);
                o[1] = (uint8_t)(v >> 8);
                o[2] = (uint8_t)(abgr ? v >> 16 : v);
                // Without this the meaningless top byte of X8R8G8B8 would show up as transparency
                // in the image.
                o[3] = owner->format == GpuFormat::X8R8G8B8 ? 0xFF : (uint8_t)(v >> 24);
            } else if (owner->format == GpuFormat::R5G6B5) {
                uint16_t v;
                std::memcpy(&v, p + (size_t)x * 2, 2);
                // Spreads 0 to 31 over the full byte range: 31 gives 255 and 16 gives 131.
                o[0] = (uint8_t)(((v >> 11) & 31) * 255 / 31);
                o[1] = (uint8_t)(((v >> 5) & 63) * 255 / 63);
                o[2] = (uint8_t)((v & 31) * 255 / 31);
                o[3] = 0xFF;
            } else {
                // Reached at the first pixel, so an unsupported format leaves no file behind.
                return false;
            }
        }
    return stbi_write_png(path, l->width, l->height, 4, rgba.data(), l->width * 4) != 0;
}

void RecordingGpu::Release(GpuHandle resource) {
    auto it = resources_.find(resource);
    // The back buffer and the automatic depth surface belong to the device; MakeImplicit and
    // DestroyDevice remove them. Handles still bound elsewhere are not reset.
    if (it == resources_.end() || it->second.implicit) return;
    resources_.erase(it);
}

int32_t RecordingGpu::LiveCount(int kind) const {
    int32_t n = 0;
    // The device's own surfaces are left out, so a caller that released everything it made sees 0.
    for (auto& [h, r] : resources_)
        if (r.kind == kind && !r.implicit) ++n;
    return n;
}

int32_t RecordingGpu::LiveDefaultPool() const {
    int32_t n = 0;
    // The kinds that block a Reset: buffers, textures and surfaces. Shaders and declarations live
    // through it.
    for (auto& [h, r] : resources_)
        if ((r.kind == 3 || r.kind == 4 || r.kind == 1) && !r.implicit && r.pool == GpuPool::Default) ++n;
    return n;
}

std::vector<GpuVertexElement> RecordingGpu::DeclarationElements(GpuHandle d) const {
    auto it = resources_.find(d);
    // A handle of another kind gives an empty list, the same as a declaration without elements.
    if (it == resources_.end() || it->second.kind != 0) return {};
    return it->second.elements;
}

std::vector<uint8_t> RecordingGpu::ShaderCode(GpuHandle shader) const {
    auto it = resources_.find(shader);
    // Accepts vertex and pixel shaders alike, as both share this kind, and returns a copy that
    // outlives the shader.
    if (it == resources_.end() || it->second.kind != 2) return {};
    return it->second.data;
}

} // namespace plat
