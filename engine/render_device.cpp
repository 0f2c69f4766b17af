// Render device over plat::Gpu: engine enumerations mapped through tables, the state and
// binding caches, the registry of default-pool resources re-made after a reset, and resource
// creation. Every operation holds the device lock.
#include "engine/render_device.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/log.h"
#include "engine/render_resources.h"
#include "engine/trunc_clamp.h"
#include "platform/gpu.h"
#include "platform/system.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <png.h>

using namespace plat;

namespace Orvex::RenderCore {

using Guard = std::lock_guard<DeviceLock>;

// Maps engine drawing calls onto one plat::Gpu device and remembers what was last bound, so that
// repeated settings are not sent again. A call takes the lock, checks that a device exists,
// translates engine numbers through the tables and then talks to the device; releasing an object
// also clears its handle from the caches. ResetBindings brings caches and device back to a known
// empty state before a reset, after which the registry re-makes default-pool textures from their
// records. Image files are decoded here into managed textures. Free functions at the end keep the
// current device.
int32_t FormatBits(int32_t format) {
    if (format < 1 || format >= FMT_COUNT) return 0;
    return GpuFormatBits((GpuFormat)format);
}

bool FormatCompressed(int32_t format) {
    return format >= FMT_DXT1 && format <= FMT_DXT5;
}

// Format table: engine values and device formats share their order.
static GpuFormat ToGpuFormat(int32_t f) {
    return (f >= 0 && f < FMT_COUNT) ? (GpuFormat)f : GpuFormat::Unknown;
}
static int32_t FromGpuFormat(GpuFormat f) {
    return ((int32_t)f >= 0 && (int32_t)f < FMT_COUNT) ? (int32_t)f : 0;
}

static const GpuMultisample kMultisample[] = {GpuMultisample::None, GpuMultisample::NonMaskable,
                                              GpuMultisample::Two, GpuMultisample::Four};
static GpuMultisample ToGpuMultisample(int32_t m) {
    return (m >= 0 && m < 4) ? kMultisample[m] : GpuMultisample::None;
}
static int32_t FromGpuMultisample(GpuMultisample m) {
    for (int32_t i = 0; i < 4; ++i)
        if (kMultisample[i] == m) return i;
    return 0;
}
static const GpuPool kPool[] = {GpuPool::Default, GpuPool::Managed, GpuPool::SystemMem};
static const GpuPrimitive kPrimitive[] = {GpuPrimitive::PointList,     GpuPrimitive::LineList,
                                          GpuPrimitive::LineStrip,     GpuPrimitive::TriangleList,
                                          GpuPrimitive::TriangleStrip, GpuPrimitive::TriangleFan};

// Turns a count of vertices or indices into a count of primitives, which is what the device's draw
// calls take: 36 points of a triangle list are 12 triangles, 5 of a line strip are 4 lines, 6 of a
// triangle strip or fan are 4 triangles. Leftover points of a list are dropped by the division,
// and a count too small for one primitive gives 0.
static uint32_t PrimitiveCount(int32_t kind, int32_t n) {
    switch (kind) {
    case PRIM_POINTLIST:
        return n;
    case PRIM_LINELIST:
        return n / 2;
    case PRIM_LINESTRIP:
        return n > 0 ? n - 1 : 0;
    case PRIM_TRIANGLELIST:
        return n / 3;
    default:
        return n > 1 ? n - 2 : 0;
    }
}

// Render-state table: device state, value conversion, default.
enum Conv { CV_FILL, CV_SHADE, CV_CULL, CV_BOOL, CV_CMP, CV_BLEND, CV_RAW, CV_STENCIL, CV_MASK4, CV_FLOAT };
struct StateInfo {
    GpuRenderState state;
    Conv conv;
    int32_t def;
};
// Indexed by the engine's RS_ number, so a row must stand at the position of its enumerator. The
// last column is an engine value, converted on sending like one a caller passes in: the default 3
// of ZFunc goes out as 4.
static const StateInfo kStates[RS_COUNT] = {
    {GpuRenderState::FillMode, CV_FILL, 2},
    {GpuRenderState::ShadeMode, CV_SHADE, 1},
    {GpuRenderState::CullMode, CV_CULL, 2},
    {GpuRenderState::ZEnable, CV_BOOL, 1},
    {GpuRenderState::ZFunc, CV_CMP, 3},
    {GpuRenderState::ZWriteEnable, CV_BOOL, 1},
    {GpuRenderState::AlphaTestEnable, CV_BOOL, 0},
    {GpuRenderState::AlphaBlendEnable, CV_BOOL, 0},
    {GpuRenderState::SrcBlend, CV_BLEND, 4},
    {GpuRenderState::DestBlend, CV_BLEND, 5},
    {GpuRenderState::AlphaFunc, CV_CMP, 7},
    {GpuRenderState::AlphaRef, CV_RAW, 0},
    {GpuRenderState::StencilEnable, CV_BOOL, 0},
    {GpuRenderState::StencilFail, CV_STENCIL, 0},
    {GpuRenderState::StencilZFail, CV_STENCIL, 0},
    {GpuRenderState::StencilPass, CV_STENCIL, 0},
    {GpuRenderState::StencilFunc, CV_CMP, 7},
    {GpuRenderState::StencilRef, CV_RAW, 0},
    {GpuRenderState::StencilMask, CV_RAW, 255},
    {GpuRenderState::StencilWriteMask, CV_RAW, 255},
    {GpuRenderState::ColorWriteEnable, CV_MASK4, 15},
    {GpuRenderState::MultisampleAntialias, CV_BOOL, 0},
    {GpuRenderState::PointSize, CV_FLOAT, 1},
};
static int32_t ConvCount(Conv c) {
    switch (c) {
    case CV_FILL:
    case CV_CULL:
        return 3;
    case CV_SHADE:
        return 2;
    case CV_CMP:
    case CV_STENCIL:
        return 8;
    case CV_BLEND:
        return 10;
    default:
        return 0;
    }
}
// Engine value -> device value; false when the value is outside its table.
static bool ConvertState(Conv c, int32_t v, uint32_t* out) {
    int32_t n = ConvCount(c);
    if (n) {
        if (v < 0 || v >= n) return false;
        *out = (uint32_t)v + 1; // device enums of these kinds start at 1 in engine order
        return true;
    }
    switch (c) {
    case CV_BOOL:
        *out = v != 0;
        return true;
    case CV_MASK4:
        *out = (uint32_t)v & 15;
        return true;
    // The device takes a float state as the bits of the float in a 32-bit word, so 1 is sent as
    // 0x3F800000. memcpy moves the bits without breaking the aliasing rules.
    case CV_FLOAT: {
        float f = (float)v;
        std::memcpy(out, &f, 4);
        return true;
    }
    default:
        *out = (uint32_t)v;
        return true;
    }
}
// Undoes ConvertState for GetRenderState. A device value outside the table, which a raw setting
// can leave, reads back as engine value 0 instead of a number the engine has no name for.
static int32_t ConvertBack(Conv c, uint32_t v) {
    int32_t n = ConvCount(c);
    if (n) return (v >= 1 && (int32_t)v <= n) ? (int32_t)v - 1 : 0;
    if (c == CV_FLOAT) {
        float f;
        std::memcpy(&f, &v, 4); // a raw setting may have left any bits here
        return TruncClamp(f, INT32_MIN, INT32_MAX);
    }
    return (int32_t)v;
}

// A pixel coordinate or size given as a float, truncated; a value that is no number (0) or lies
// beyond the integers (the nearest end) is named once by the call that was given it.
static int32_t Pixel(float v, const char* call) {
    const int32_t p = TruncClamp(v, INT32_MIN, INT32_MAX);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // reported too. The upper bound is exclusive because 2147483648 is the first float beyond the
    // integers; 2147483647 itself has no float.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        EngineLogRefusal(LOG_WARNING_2, "render", call, "%s: coordinate %g is no pixel; %d taken", call, (double)v, p);
    return p;
}
// The far edge of a rectangle from its near edge and its size, kept within the integers.
static int32_t FarEdge(int32_t edge, int32_t size) {
    // The sum is made in double, which holds the sum of two 32-bit integers exactly, and then
    // clamped: edge 2147483640 with size 100 gives 2147483647, where an integer sum would
    // overflow.
    return TruncClamp((double)edge + (double)size, INT32_MIN, INT32_MAX);
}

static uint32_t SamplerToGpu(int32_t index, int32_t v) {
    // index is the position in SamplerStates: 0 to 2 are filters, which share their numbers with
    // the device, 3 to 5 are addresses, whose device numbers start at 1, and 6 is the border
    // colour, passed through. Filters and addresses out of range fall back to no filter and to
    // wrapping.
    if (index <= 2) return (v >= 0 && v <= 3) ? (uint32_t)v : GpuFilterNone;      // filters
    if (index <= 5) return (v >= 0 && v <= 4) ? (uint32_t)v + 1 : GpuAddressWrap; // addresses
    return (uint32_t)v;                                                           // border colour
}

static GpuSurfaceRef SurfaceOf(const Texture* t, uint32_t level = 0) {
    return (t && t->handle) ? GpuSurfaceRef{t->handle, level, 0} : GpuSurfaceRef{};
}

// ---------------------------------------------------------------------------------------------

DisplayModeInfo::DisplayModeInfo() {
    Gpu& gpu = GpuInstance();
    available_ = gpu.Available();
    if (available_) {
        GpuDisplayMode m = gpu.DesktopMode();
        width_ = m.width;
        height_ = m.height;
        format_ = FromGpuFormat(m.format);
        refresh_ = m.refreshRate;
    }
}
DisplayModeInfo::~DisplayModeInfo() {}
int32_t DisplayModeInfo::Width() const {
    return width_;
}
int32_t DisplayModeInfo::Height() const {
    return height_;
}
int32_t DisplayModeInfo::Format() const {
    return format_;
}
bool DisplayModeInfo::IsWide() const {
    if (height_ <= 0) return false;
    // Compares with 16:9 within a hair: 1920 x 1080 passes, while 1366 x 768 gives about 1.7786
    // and does not. The height was checked above, so the division is defined.
    return std::fabs((float)width_ / (float)height_ - 1.7777778f) <= 0.00001f;
}
float DisplayModeInfo::RefreshRate() const {
    return (float)refresh_;
}

// ---------------------------------------------------------------------------------------------

uint32_t VertexDeclarationEpoch = 0;

RenderDevice::RenderDevice(const DisplayParams& params, bool created) : hasDevice_(created), params_(params) {
    ++VertexDeclarationEpoch;
    declCache_ = new std::vector<std::pair<std::vector<VertexElement>, VertexDeclaration*>>();
    // With a device, the settings are read back from it, since it may have been made with other
    // values than asked for (RenderDeviceCreate can switch to a window itself). Without one, the
    // requested values are kept so that size queries still answer.
    if (created) {
        Gpu& gpu = GpuInstance();
        GpuPresentParams p = gpu.PresentParams();
        settings_.windowed = p.windowed ? 1 : 0;
        settings_.width = p.width;
        settings_.height = p.height;
        settings_.backBufferFormat = FromGpuFormat(p.backBufferFormat);
        settings_.depthFormat = FromGpuFormat(p.depthFormat);
        settings_.multisample = FromGpuMultisample(p.multisample);
        settings_.vsync = p.vsync ? 1 : 0;
        GpuCaps caps = gpu.Caps();
        // Versions compare as major in the high byte and minor in the low one, so 0x101 is 1.1 and
        // 0x300 is 3.0. A device with vertex and pixel shaders 2.0 fails the first two tests and
        // gets level 2.
        int32_t vs = caps.vertexShaderVersion, ps = caps.pixelShaderVersion;
        if (vs < 0x101)
            shaderLevel_ = 0;
        else if (vs < 0x200)
            shaderLevel_ = 1;
        else if (vs < 0x300 && ps < 0x300)
            shaderLevel_ = 2;
        else if (vs < 0x400 && ps < 0x400)
            shaderLevel_ = 3;
        videoMemory_ = (int32_t)(gpu.VideoMemoryBytes() >> 20);
    } else {
        settings_.windowed = params.fullScreen ? 0 : 1;
        settings_.width = params.width;
        settings_.height = params.height;
        settings_.backBufferFormat = params.backBufferFormat;
        settings_.depthFormat = params.depthStencilFormat;
        settings_.multisample = params.multiSample;
        settings_.vsync = params.vsync;
    }
}

RenderDevice::~RenderDevice() {
    Shutdown(); // advances VertexDeclarationEpoch
    delete declCache_;
}

// caching_ is switched on before ResetBindings, which marks each render state unsent; the defaults
// set next therefore reach the device even where the cached value is already the same. The nested
// calls take the lock again, so DeviceLock has to allow one thread to lock it repeatedly.
void RenderDevice::Initialize() {
    Guard g(mutex_);
    initialized_ = true;
    caching_ = true;
    ResetBindings();
    SetDefaultRenderStates();
}

// Can run twice, once from ReleaseCurrentRenderDevice and again from the destructor, which then
// finds empty lists and no device. Declarations are deleted while hasDevice_ is still true,
// because ReleaseVertexDeclaration reaches the device only then. Registered textures are forgotten
// here, not released: their holders keep them.
void RenderDevice::Shutdown() {
    Guard g(mutex_);
    delete caps_;
    caps_ = nullptr;
    if (declCache_) {
        for (auto& e : *declCache_)
            delete e.second;
        declCache_->clear();
    }
    ++VertexDeclarationEpoch;
    registry_.clear();
    lockedSurfaces_.clear();
    if (hasDevice_) GpuInstance().DestroyDevice();
    hasDevice_ = false;
    initialized_ = false;
}

void RenderDevice::GetCaps(DeviceCaps* out) {
    Guard g(mutex_);
    if (!caps_) {
        caps_ = new DeviceCaps{};
        if (hasDevice_) {
            GpuCaps c = GpuInstance().Caps();
            caps_->maxTextureWidth = caps_->maxCubeWidth = caps_->maxVolumeWidth = c.maxTextureWidth;
            caps_->maxTextureHeight = caps_->maxCubeHeight = caps_->maxVolumeHeight = c.maxTextureHeight;
            caps_->maxPrimitiveCount = c.maxPrimitiveCount;
            caps_->maxVertexIndex = c.maxVertexIndex;
            caps_->maxStreams = c.maxStreams;
            caps_->maxVertexShaderConst = caps_->maxVertexShaderConst2 = c.maxVertexShaderConst;
        }
        caps_->c8 = 8;
        caps_->c64 = 64;
        caps_->cMinus1 = -1;
    }
    if (out) *out = *caps_;
}

void RenderDevice::GetPresentParams(DisplaySettings* out) {
    Guard g(mutex_);
    if (out) *out = settings_;
}

void RenderDevice::ResetBindings() {
    Guard g(mutex_);
    // Caches and device are emptied together, so that a 0 in a cache really means nothing is
    // bound. The reset paths call this first, so that no resource is still bound when the lost
    // callback lets go of it.
    boundDecl_ = nullptr;
    std::memset(boundStreams_, 0, sizeof(boundStreams_));
    boundIndices_ = 0;
    std::memset(boundTextures_, 0, sizeof(boundTextures_));
    std::memset(samplerValid_, 0, sizeof(samplerValid_));
    boundVs_ = boundPs_ = 0;
    pair_ = {};
    if (hasDevice_) {
        Gpu& gpu = GpuInstance();
        gpu.SetVertexDeclaration(0);
        for (uint32_t s = 0; s < GpuStreams; ++s)
            gpu.SetStreamSource(s, 0, 0, 0);
        gpu.SetIndices(0);
        for (uint32_t s = 0; s < GpuVertexSamplers; ++s)
            gpu.SetTexture(GpuVertexSampler0 + s, 0);
        for (uint32_t s = 0; s < GpuPixelSamplers; ++s)
            gpu.SetTexture(s, 0);
        gpu.SetVertexShader(0);
        gpu.SetPixelShader(0);
    }
    // Marks the cached values as not known to be on the device. The values stay, but with caching
    // on the next SetRenderState for each id is sent even when it repeats one.
    for (bool& b : stateUnsent_)
        b = true;
}

// Starts from the parameters the device has now and changes the window mode alone, so size and
// formats carry over. The window mode in settings_ follows only when the device accepted the
// reset.
bool RenderDevice::ResetSequence(bool windowed) {
    Gpu& gpu = GpuInstance();
    GpuPresentParams p = gpu.PresentParams();
    p.windowed = windowed;
    if (gpu.Reset(p) != GpuResult::Ok) return false;
    settings_.windowed = windowed ? 1 : 0;
    return true;
}

// The order matters: bindings are cleared, the lost callback gets its chance to release
// default-pool resources, the device is reset, and the reset callback can make them again.
// NotifyDeviceLost and NotifyDeviceReset do those two jobs for registered textures. When the reset
// fails, the reset callback is not run, so whatever was released stays without a handle.
bool RenderDevice::ResetDevice(const DisplaySettings& settings, OnDeviceLostFunc* lost,
                               OnDeviceResetFunc* reset) {
    Guard g(mutex_);
    if (!hasDevice_) return false;
    ResetBindings();
    if (lost) (*lost)();
    if (!ResetSequence(settings.windowed != 0)) return false;
    if (reset) (*reset)();
    settings_ = settings;
    return true;
}

bool RenderDevice::CheckDevice(OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) {
    Guard g(mutex_);
    if (!hasDevice_) return false;
    GpuResult r = GpuInstance().TestCooperativeLevel();
    switch (r) {
    case GpuResult::Ok:
        return true;
    // A lost device is not reset yet; the caller skips drawing and asks again until the answer
    // turns to DeviceNotReset, which is when the reset below is tried.
    case GpuResult::DeviceLost:
    case GpuResult::DriverError:
        return false;
    case GpuResult::DeviceNotReset:
        ResetBindings();
        if (lost) (*lost)();
        if (!ResetSequence(settings_.windowed != 0)) return false;
        if (reset) (*reset)();
        return true;
    default:
        // An unknown failure is not a usable device: report it (at most once a second, as the
        // main loop asks every pass) and keep polling.
        EngineLogRefusal(LOG_ERROR, "render", "device check",
                         "device check failed with an unknown error; not drawing");
        return false;
    }
}

void RenderDevice::NotifyDeviceLost() {
    Guard g(mutex_);
    Gpu& gpu = GpuInstance();
    // A locked texture is unlocked first, while its handle still names the resource. The records
    // stay in the registry after the handles are zeroed; NotifyDeviceReset reads them to make the
    // same resources again. Textures that were not registered, such as those from the managed
    // pool, are left alone.
    for (auto& [holder, rec] : registry_) {
        if (holder->locked) holder->Unlock();
        if (holder->handle) gpu.Release(holder->handle);
        holder->handle = 0;
    }
    currentTargets_[0] = currentTargets_[1] = currentTargets_[2] = currentTargets_[3] = currentTargets_[4] =
        nullptr;
}

// Makes the resource from the sizes and format noted at creation and puts the new handle into the
// same Texture object, so pointers held elsewhere stay good. kind 0 is a texture from
// CreateTexture, 3 a render target and 4 a depth surface; another kind makes nothing and fails.
// What the texture contained is not restored.
bool RenderDevice::RecreateRecord(DeviceResourceRecord& r) {
    Gpu& gpu = GpuInstance();
    Texture* t = r.holder;
    GpuHandle h = 0;
    if (r.kind == 0)
        h = gpu.CreateTexture((GpuTextureKind)r.textureKind, r.width, r.height, r.depth, r.mipCount,
                              ToGpuFormat(r.format), kPool[std::clamp(r.pool, 0, 2)], (uint32_t)r.usage);
    else if (r.kind == 3)
        h = gpu.CreateTexture(r.cube ? GpuTextureKind::Cube : GpuTextureKind::Plain, r.width, r.height, 1, 1,
                              ToGpuFormat(r.format), GpuPool::Default, GpuUsageRenderTarget);
    else if (r.kind == 4)
        h = gpu.CreateDepthSurface(r.width, r.height, ToGpuFormat(r.format));
    t->handle = h;
    return h != 0;
}

void RenderDevice::NotifyDeviceReset() {
    Guard g(mutex_);
    // Reaches the device because ResetBindings marked the states unsent before the reset; with the
    // cache still believed, defaults equal to the cached values would be skipped.
    SetDefaultRenderStates();
    for (auto& [holder, rec] : registry_)
        if (!RecreateRecord(rec))
            EngineLogWrite(LOG_WARNING_2, "render", "a device resource could not be re-made");
}

void RenderDevice::Register(Texture* holder, const DeviceResourceRecord& record) {
    // The first record of a holder stays: a second call does not replace it. ReleaseTexture
    // removes the record, so a holder has to be released before it is created anew with another
    // size.
    if (registry_.find(holder) == registry_.end()) registry_[holder] = record;
}

void RenderDevice::Unregister(Texture* holder) {
    registry_.erase(holder);
}

bool RenderDevice::BeginScene() {
    Guard g(mutex_);
    return hasDevice_ && GpuInstance().BeginScene() == GpuResult::Ok;
}

bool RenderDevice::EndScene() {
    Guard g(mutex_);
    return hasDevice_ && GpuInstance().EndScene() == GpuResult::Ok;
}

// Notes the four colour targets and the depth surface the device has now, then sets the five given
// ones, of which targets[4] is the depth surface. There is one set of saved places, not a stack:
// pushing twice before a pop loses the first set.
bool RenderDevice::PushRenderTarget(Texture* const targets[5]) {
    Guard g(mutex_);
    if (!hasDevice_ || !targets) return false;
    Gpu& gpu = GpuInstance();
    for (uint32_t i = 0; i < 4; ++i) {
        GpuSurfaceRef s = gpu.GetRenderTarget(i);
        savedTargets_[i][0] = s.resource;
        savedTargets_[i][1] = s.level;
        savedTargets_[i][2] = s.face;
    }
    GpuSurfaceRef d = gpu.DepthSurface();
    savedTargets_[4][0] = d.resource;
    savedTargets_[4][1] = d.level;
    savedTargets_[4][2] = d.face;
    pushed_ = true;
    for (uint32_t i = 0; i < 4; ++i) {
        gpu.SetRenderTarget(i, SurfaceOf(targets[i]));
        currentTargets_[i] = targets[i];
    }
    gpu.SetDepthSurface(SurfaceOf(targets[4]));
    currentTargets_[4] = targets[4];
    return true;
}

bool RenderDevice::PopRenderTarget(bool) {
    Guard g(mutex_);
    if (!hasDevice_ || !pushed_) return false;
    Gpu& gpu = GpuInstance();
    // Resolving is nothing on this device: targets are textures already.
    for (uint32_t i = 0; i < 4; ++i)
        gpu.SetRenderTarget(i, GpuSurfaceRef{savedTargets_[i][0], savedTargets_[i][1], savedTargets_[i][2]});
    gpu.SetDepthSurface(GpuSurfaceRef{savedTargets_[4][0], savedTargets_[4][1], savedTargets_[4][2]});
    //! The target given back gets its whole viewport, as setting a render target does on the
    //! device the game was made for: the screen's passes after a square-target pass rely on it.
    //! Pushing keeps the viewport its caller set just before.
    int32_t w = 0, h = 0;
    GpuFormat format;
    if (gpu.SurfaceSize(GpuSurfaceRef{savedTargets_[0][0], savedTargets_[0][1], savedTargets_[0][2]}, &w, &h,
                        &format) &&
        w > 0 && h > 0)
        gpu.SetViewport(GpuViewport{0, 0, w, h, 0.0f, 1.0f});
    // The saved places hold device handles, not Texture objects, so which textures are current
    // again is not known here and the list is emptied.
    for (auto& t : currentTargets_)
        t = nullptr;
    pushed_ = false;
    return true;
}

int32_t RenderDevice::Present() {
    Guard g(mutex_);
    if (!hasDevice_) return -1;
    GpuResult r = GpuInstance().Present();
    if (r == GpuResult::Ok) return 0;
    if (r == GpuResult::DeviceLost) return DEVICE_LOST;
    return -1;
}

bool RenderDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    Guard g(mutex_);
    flags &= CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL;
    if (!flags || !hasDevice_) return false;
    GpuInstance().Clear(flags, argb, z, stencil);
    return true;
}

// Binds one stream (cached); a null buffer unbinds it.
bool RenderDevice::BindStream(uint32_t stream, VertexBuffer* vb, int32_t stride) {
    if (stream >= GpuStreams) return false;
    uint32_t h = vb ? vb->handle : 0;
    // A stream that already has the handle is left alone. The cache compares handle numbers, which
    // is why ReleaseVertexBuffer zeroes the entries of a dying buffer: a new one could be given
    // the same number and would otherwise seem to be bound already.
    if (!caching_ || boundStreams_[stream] != h) {
        GpuInstance().SetStreamSource(stream, h, 0, h ? (uint32_t)std::max(0, stride) : 0);
        boundStreams_[stream] = h;
    }
    return true;
}

bool RenderDevice::DrawBuffers(VertexBuffer* vb, VertexDeclaration* decl, int32_t firstVertex,
                               int32_t vertexCount, IndexBuffer* ib, int32_t startIndex, int32_t primitive,
                               int32_t elementCount) {
    Guard g(mutex_);
    if (!hasDevice_ || !vb || !vb->handle || !decl || primitive < 0 || primitive > 5) return false;
    BindStream(0, vb, vb->stride);
    return DrawBound(decl, firstVertex, vertexCount, ib, startIndex, primitive, elementCount);
}

// Sets the declaration and indices (cached) and draws from the streams bound.
bool RenderDevice::DrawBound(VertexDeclaration* decl, int32_t firstVertex, int32_t vertexCount,
                             IndexBuffer* ib, int32_t startIndex, int32_t primitive, int32_t elementCount) {
    // Without indices or with an element count of 0 the draw is unindexed, and an elementCount
    // above 0 then counts vertices. With elementCount 0 and vertexCount 6, a triangle list draws 6
    // / 3 = 2 triangles starting at firstVertex.
    const bool indexed = ib && ib->handle && elementCount > 0;
    if (vertexCount < 0 || (indexed && startIndex < 0)) {
        // Below 0 they would reach the device as counts in the billions.
        EngineLogRefusal(LOG_WARNING_2, "render", "draw count",
                         "draw: vertex count %d or start index %d below 0; nothing drawn", vertexCount, startIndex);
        return false;
    }
    Gpu& gpu = GpuInstance();
    if (!caching_ || boundDecl_ != decl) {
        gpu.SetVertexDeclaration(decl->handle);
        boundDecl_ = decl;
    }
    if (indexed) {
        if (!caching_ || boundIndices_ != ib->handle) {
            gpu.SetIndices(ib->handle);
            boundIndices_ = ib->handle;
        }
        gpu.DrawIndexedPrimitive(kPrimitive[primitive], (uint32_t)vertexCount, (uint32_t)startIndex,
                                 PrimitiveCount(primitive, elementCount));
    } else {
        gpu.DrawPrimitive(kPrimitive[primitive], (uint32_t)std::max(0, firstVertex),
                          PrimitiveCount(primitive, elementCount > 0 ? elementCount : vertexCount));
    }
    return true;
}

bool RenderDevice::DrawMesh(const MeshRecord* mesh) {
    if (!mesh) return false;
    return DrawBuffers(mesh->vertices, mesh->declaration, mesh->firstVertex, mesh->vertexCount, mesh->indices,
                       mesh->startIndex, mesh->primitive, mesh->elementCount);
}

bool RenderDevice::DrawStreams(VertexDeclaration* decl, int32_t streamCount, VertexBuffer* const* buffers,
                               const int32_t* strides, int32_t firstVertex, int32_t vertexCount,
                               IndexBuffer* ib, int32_t startIndex, int32_t primitive, int32_t elementCount) {
    Guard g(mutex_);
    if (!hasDevice_ || !decl || !buffers || streamCount <= 0 || streamCount > (int32_t)GpuStreams ||
        primitive < 0 || primitive > 5)
        return false;
    // A missing strides array means each buffer's own stride; a null buffer unbinds its stream and
    // gets stride 0. Streams from streamCount upwards keep what an earlier draw bound.
    for (int32_t i = 0; i < streamCount; ++i)
        BindStream((uint32_t)i, buffers[i], strides ? strides[i] : (buffers[i] ? buffers[i]->stride : 0));
    return DrawBound(decl, firstVertex, vertexCount, ib, startIndex, primitive, elementCount);
}

bool RenderDevice::DrawInstanced(VertexBuffer* vb, VertexDeclaration* decl, int32_t vertexCount,
                                 IndexBuffer* ib, int32_t startIndex, int32_t primitive, int32_t elementCount,
                                 VertexBuffer* instances, int32_t instanceCount) {
    Guard g(mutex_);
    //! Instancing steps indexed geometry only: without indices or instances nothing is drawn.
    if (!hasDevice_ || !vb || !vb->handle || !decl || !ib || !ib->handle || elementCount <= 0 || !instances ||
        !instances->handle || instanceCount <= 0 || primitive < 0 || primitive > 5)
        return false;
    Gpu& gpu = GpuInstance();
    BindStream(0, vb, vb->stride);
    BindStream(1, instances, instances->stride);
    // Stream 0 is repeated for each instance: its frequency word carries the instance count beside
    // the indexed-data flag. Stream 1 moves on by one element per instance. Both are put back to 1
    // afterwards, also when DrawBound refuses, because a frequency stays set on the device and
    // would distort the next ordinary draw.
    gpu.SetStreamFrequency(0, GpuStreamIndexedData | (uint32_t)instanceCount);
    gpu.SetStreamFrequency(1, GpuStreamInstanceData | 1u);
    bool ok = DrawBound(decl, 0, vertexCount, ib, startIndex, primitive, elementCount);
    gpu.SetStreamFrequency(0, 1);
    gpu.SetStreamFrequency(1, 1);
    return ok;
}

bool RenderDevice::DrawMeshInstanced(const MeshRecord* mesh, VertexBuffer* instances, int32_t instanceCount) {
    if (!mesh) return false;
    return DrawInstanced(mesh->vertices, mesh->declaration, mesh->vertexCount, mesh->indices,
                         mesh->startIndex, mesh->primitive, mesh->elementCount, instances,
                         instanceCount ? instanceCount : mesh->instanceCount);
}

bool RenderDevice::DrawUserPrimitives(VertexDeclaration* decl, int32_t primitive, int32_t primitiveCount,
                                      const void* data, int32_t stride) {
    Guard g(mutex_);
    if (!hasDevice_ || !decl || !data || primitive < 0 || primitive > 5 || primitiveCount <= 0 || stride <= 0)
        return false;
    Gpu& gpu = GpuInstance();
    if (!caching_ || boundDecl_ != decl) {
        gpu.SetVertexDeclaration(decl->handle);
        boundDecl_ = decl;
    }
    // The count is already in primitives here, unlike in the other draws, so PrimitiveCount is not
    // applied: 2 with a triangle list reads 6 vertices from data, each stride bytes long.
    gpu.DrawPrimitiveUp(kPrimitive[primitive], (uint32_t)primitiveCount, data, (uint32_t)stride);
    // Drawing from caller memory takes the place of stream 0, so whatever was bound there no
    // longer counts. Both the device and the cache are emptied, which makes the next DrawBuffers
    // bind its buffer again even if it is the one used before.
    gpu.SetStreamSource(0, 0, 0, 0);
    boundStreams_[0] = 0;
    return true;
}

// Asks the device when there is one, so a value put there by SetRenderStateRaw is seen too.
// Without a device the answer is the value last passed to SetRenderState.
bool RenderDevice::GetRenderState(int32_t id, int32_t* value) {
    Guard g(mutex_);
    if (id < 0 || id >= RS_COUNT || !value) return false;
    *value = hasDevice_ ? ConvertBack(kStates[id].conv, GpuInstance().GetRenderState(kStates[id].state))
                        : stateValues_[id];
    return true;
}

// Converts and sends without looking at the cache. A value with no device equivalent is logged and
// gives 0; without a device a convertible value still counts as a success.
int32_t RenderDevice::SendRenderState(int32_t id, int32_t value) {
    uint32_t v;
    if (!ConvertState(kStates[id].conv, value, &v)) {
        EngineLogRefusal(LOG_WARNING_2, "render", "render state", "render state %d: value %d out of range", id,
                         value);
        return 0;
    }
    if (hasDevice_) GpuInstance().SetRenderState(kStates[id].state, v);
    return 1;
}

bool RenderDevice::SetRenderState(int32_t id, int32_t value) {
    Guard g(mutex_);
    if (id < 0 || id >= RS_COUNT) return false;
    if (caching_) {
        // Skipped when the value repeats the last one and nothing has disturbed the device state
        // since. The flag is needed because the cached value survives ResetBindings and a raw
        // setting, after which the device may hold something else.
        if (!stateUnsent_[id] && stateValues_[id] == value) return true;
        stateUnsent_[id] = false;
    }
    stateValues_[id] = value;
    return SendRenderState(id, value) != 0;
}

bool RenderDevice::GetRenderStateRaw(int32_t id, uint32_t* value) {
    Guard g(mutex_);
    if (!hasDevice_ || id < 0 || id >= (int32_t)GpuRenderState::Count || !value) return false;
    *value = GpuInstance().GetRenderState((GpuRenderState)id);
    return true;
}

// Here id is a device state number, not an RS_ one, and the value is sent as it is. The loop below
// searches the table by device state because the two numberings differ.
bool RenderDevice::SetRenderStateRaw(int32_t id, uint32_t value) {
    Guard g(mutex_);
    if (!hasDevice_ || id < 0 || id >= (int32_t)GpuRenderState::Count) return false;
    GpuInstance().SetRenderState((GpuRenderState)id, value);
    //! The engine state on the same device state is sent again on its next setting.
    for (int32_t i = 0; i < RS_COUNT; ++i)
        if ((int32_t)kStates[i].state == id) stateUnsent_[i] = true;
    return true;
}

bool RenderDevice::GetViewport(float* x, float* y, float* w, float* h) {
    Guard g(mutex_);
    GpuViewport v =
        hasDevice_ ? GpuInstance().GetViewport() : GpuViewport{0, 0, settings_.width, settings_.height, 0, 1};
    if (x) *x = (float)v.x;
    if (y) *y = (float)v.y;
    if (w) *w = (float)v.width;
    if (h) *h = (float)v.height;
    return true;
}

bool RenderDevice::SetViewport(float x, float y, float w, float h) {
    Guard g(mutex_);
    if (!hasDevice_) return false;
    GpuInstance().SetViewport(GpuViewport{Pixel(x, "SetViewport"), Pixel(y, "SetViewport"), Pixel(w, "SetViewport"),
                                          Pixel(h, "SetViewport"), 0.0f, 1.0f});
    return true;
}

bool RenderDevice::GetScissorRect(float* x, float* y, float* w, float* h) {
    Guard g(mutex_);
    GpuRect r =
        hasDevice_ ? GpuInstance().GetScissorRect() : GpuRect{0, 0, settings_.width, settings_.height};
    if (x) *x = (float)r.left;
    if (y) *y = (float)r.top;
    if (w) *w = (float)(r.right - r.left);
    if (h) *h = (float)(r.bottom - r.top);
    return true;
}

bool RenderDevice::SetScissorRect(float x, float y, float w, float h) {
    Guard g(mutex_);
    if (!hasDevice_) return false;
    GpuRect r;
    r.left = Pixel(x, "SetScissorRect");
    r.top = Pixel(y, "SetScissorRect");
    // The device wants edges where the caller gives a corner and a size: x 10 and width 100 become
    // left 10 and right 110.
    r.right = FarEdge(r.left, Pixel(w, "SetScissorRect"));
    r.bottom = FarEdge(r.top, Pixel(h, "SetScissorRect"));
    Gpu& gpu = GpuInstance();
    // An empty or inverted rectangle switches the scissor test off, so a width or height of 0
    // means no clipping, not that everything is clipped away.
    gpu.SetRenderState(GpuRenderState::ScissorTestEnable, (r.left < r.right && r.top < r.bottom) ? 1 : 0);
    gpu.SetScissorRect(r);
    return true;
}

bool RenderDevice::SetDepthSurface(Texture* texture) {
    Guard g(mutex_);
    if (!hasDevice_ || !texture || !texture->IsValid()) return false;
    GpuInstance().SetDepthSurface(SurfaceOf(texture));
    currentTargets_[4] = texture;
    return true;
}

bool RenderDevice::SetRenderTarget(int32_t index, Texture* texture) {
    return SetRenderTargetLevel(index, texture, 0);
}

bool RenderDevice::SetRenderTargetLevel(int32_t index, Texture* texture, int32_t level) {
    Guard g(mutex_);
    if (!hasDevice_ || index < 0 || index > 3 || level < 0) return false;
    // A level beyond the texture's chain counts as no texture. That is not an error here: the slot
    // is emptied and the call succeeds, which is also how a caller unbinds a target with null.
    bool valid = texture && texture->IsValid() && level < texture->mipCount;
    GpuInstance().SetRenderTarget((uint32_t)index,
                                  valid ? SurfaceOf(texture, (uint32_t)level) : GpuSurfaceRef{});
    currentTargets_[index] = valid ? texture : nullptr;
    return true;
}

bool RenderDevice::SaveRenderTarget(int32_t index, SavedSurface* holder) {
    Guard g(mutex_);
    if (!hasDevice_ || index < 0 || index > 3 || !holder) return false;
    // The kept flag stored with the surface separates a slot that was saved while empty, which is
    // worth restoring, from a holder that was never filled, which RestoreRenderTarget refuses.
    GpuSurfaceRef s = GpuInstance().GetRenderTarget((uint32_t)index);
    *holder = SavedSurface{s.resource, s.level, s.face, true};
    return true;
}

bool RenderDevice::RestoreRenderTarget(int32_t index, SavedSurface* holder) {
    Guard g(mutex_);
    if (!hasDevice_ || index < 0 || index > 3 || !holder || !holder->kept) return false;
    GpuInstance().SetRenderTarget((uint32_t)index,
                                  GpuSurfaceRef{holder->resource, holder->level, holder->face});
    currentTargets_[index] = nullptr;
    *holder = SavedSurface{};
    return true;
}

bool RenderDevice::ResolveRenderTarget(Texture*, int32_t) {
    return true;
}

bool RenderDevice::SaveDepthSurface(SavedSurface* holder) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder) return false;
    GpuSurfaceRef s = GpuInstance().DepthSurface();
    *holder = SavedSurface{s.resource, s.level, s.face, true};
    return true;
}

bool RenderDevice::RestoreDepthSurface(SavedSurface* holder) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !holder->kept) return false;
    GpuInstance().SetDepthSurface(GpuSurfaceRef{holder->resource, holder->level, holder->face});
    currentTargets_[4] = nullptr;
    *holder = SavedSurface{};
    return true;
}

bool RenderDevice::ResolveDepthSurface(Texture*) {
    return true;
}

// Returns a shared declaration: descriptions that compare equal get the same pointer, which lets
// DrawBound skip rebinding by comparing pointers. The cache owns it and Shutdown deletes it, so
// callers must not. The description is stored as given, while Build gets a copy closed by an end
// element when it had none.
VertexDeclaration* RenderDevice::GetVertexDeclaration(const VertexElement* elements, int32_t count) {
    Guard g(mutex_);
    if (!elements || count < 0) return nullptr;
    count = std::min(count, VertexElementMax);
    // The vertex batch keeps the declarations of its last two descriptions itself; a look-up
    // here walks the cache.
    for (const auto& [key, decl] : *declCache_)
        if (VertexElementListsEqual(key.data(), (int32_t)key.size(), elements, count)) return decl;
    std::vector<VertexElement> list(elements, elements + count);
    auto* decl = new VertexDeclaration();
    std::vector<VertexElement> terminated = list;
    if (terminated.empty() || terminated.back().stream != 255) terminated.push_back(VertexElementEnd);
    decl->Build(terminated.data());
    declCache_->emplace_back(std::move(list), decl);
    return decl;
}

void RenderDevice::PushShaderPair(const ShaderPair& pair) {
    Guard g(mutex_);
    // Runs before the lock count rises, because SetVertexShader and SetPixelShader do nothing
    // while it is above 0.
    SetShaderPair(pair);
    ++shaderLock_;
}

void RenderDevice::PopShaderPair() {
    Guard g(mutex_);
    // The count drops first so that ClearShaders can work. Inside an outer push it is still above
    // 0 and ClearShaders leaves the shaders alone; the outermost pop unbinds both.
    if (shaderLock_ > 0) --shaderLock_;
    ClearShaders();
}

void RenderDevice::SetVertexShader(VertexShader* shader) {
    Guard g(mutex_);
    // A null shader is ignored rather than unbound; ClearVertexShader does the unbinding. While a
    // pushed pair is locked other shaders are ignored as well, and the caller cannot tell from the
    // void result.
    if (shaderLock_ > 0 || !shader) return;
    pair_.vertex = shader;
    if (hasDevice_ && (!caching_ || boundVs_ != shader->handle)) {
        GpuInstance().SetVertexShader(shader->handle);
        boundVs_ = shader->handle;
    }
}

void RenderDevice::ClearVertexShader() {
    Guard g(mutex_);
    if (shaderLock_ > 0) return;
    pair_.vertex = nullptr;
    if (hasDevice_) GpuInstance().SetVertexShader(0);
    boundVs_ = 0;
}

void RenderDevice::SetPixelShader(PixelShader* shader) {
    Guard g(mutex_);
    if (shaderLock_ > 0 || !shader) return;
    pair_.pixel = shader;
    if (hasDevice_ && (!caching_ || boundPs_ != shader->handle)) {
        GpuInstance().SetPixelShader(shader->handle);
        boundPs_ = shader->handle;
    }
}

void RenderDevice::ClearPixelShader() {
    Guard g(mutex_);
    if (shaderLock_ > 0) return;
    pair_.pixel = nullptr;
    if (hasDevice_) GpuInstance().SetPixelShader(0);
    boundPs_ = 0;
}

void RenderDevice::SetShaders(VertexShader* vs, PixelShader* ps) {
    Guard g(mutex_);
    SetVertexShader(vs);
    SetPixelShader(ps);
}

void RenderDevice::ClearShaders() {
    Guard g(mutex_);
    ClearVertexShader();
    ClearPixelShader();
}

// A register kept in the caller's word serves only with a shader to set it on.
static int32_t LookUp(VertexShader* shader, const char* name, int32_t wantSet, int32_t* cache) {
    if (!shader) return -1;
    // The caller's word holds the register plus one, so a zero means not looked up yet and
    // register 0 can still be kept: register 5 is stored as 6 and returned as 5. A hit is checked
    // against neither the name nor the shader, so one word must serve one constant of one shader.
    if (cache && *cache > 0) return *cache - 1;
    if (!name) return -1;
    auto it = shader->constants.find(name);
    // The set numbers used by the callers below are 0 for float, 1 for int, 2 for bool and 3 for
    // samplers. A name found in another set counts as missing, so a float is not written to an
    // integer register that happens to share the number.
    if (it == shader->constants.end() || (wantSet >= 0 && it->second.set != wantSet)) return -1;
    if (cache) *cache = it->second.reg + 1;
    return it->second.reg;
}

bool RenderDevice::SetTextureByName(VertexShader* shader, const char* name, Texture* texture,
                                    const SamplerStates* states, int32_t* cache) {
    Guard g(mutex_);
    int32_t reg = LookUp(shader, name, 3, cache);
    if (reg < 0) return false;
    bool pixel = shader && shader->kind == RES_PIXELSHADER;
    return SetTexture(pixel, reg, texture, states);
}

bool RenderDevice::SetConstantVectorByName(VertexShader* shader, const char* name, const float value[4],
                                           int32_t* cache) {
    Guard g(mutex_);
    int32_t reg = LookUp(shader, name, 0, cache);
    return reg >= 0 && SetConstantVector(shader->kind == RES_PIXELSHADER, reg, value);
}

bool RenderDevice::SetConstantMatrixByName(VertexShader* shader, const char* name, const float value[16],
                                           int32_t* cache) {
    Guard g(mutex_);
    int32_t reg = LookUp(shader, name, 0, cache);
    return reg >= 0 && SetConstantMatrix(shader->kind == RES_PIXELSHADER, reg, value);
}

bool RenderDevice::SetConstantFloatByName(VertexShader* shader, const char* name, float value,
                                          int32_t* cache) {
    Guard g(mutex_);
    int32_t reg = LookUp(shader, name, 0, cache);
    return reg >= 0 && SetConstantFloats(shader->kind == RES_PIXELSHADER, reg, &value, 1);
}

bool RenderDevice::SetConstantIntByName(VertexShader* shader, const char* name, int32_t value,
                                        int32_t* cache) {
    Guard g(mutex_);
    int32_t reg = LookUp(shader, name, 1, cache);
    return reg >= 0 && SetConstantInts(shader->kind == RES_PIXELSHADER, reg, &value, 1);
}

bool RenderDevice::SetConstantBoolByName(VertexShader* shader, const char* name, bool value, int32_t* cache) {
    Guard g(mutex_);
    int32_t reg = LookUp(shader, name, 2, cache);
    return reg >= 0 && SetConstantBools(shader->kind == RES_PIXELSHADER, reg, &value, 1);
}

bool RenderDevice::SetTexture(bool pixel, int32_t sampler, Texture* texture, const SamplerStates* states) {
    Guard g(mutex_);
    int32_t count = pixel ? (int32_t)GpuPixelSamplers : (int32_t)GpuVertexSamplers;
    if (sampler < 0 || sampler >= count) return false;
    // Two numberings: slot indexes the caches, pixel samplers first and vertex samplers after
    // them, while device is the number the Gpu knows. With 16 pixel samplers, vertex sampler 2 is
    // slot 18 and device number GpuVertexSampler0 + 2.
    int32_t slot = pixel ? sampler : (int32_t)GpuPixelSamplers + sampler;
    uint32_t device = pixel ? (uint32_t)sampler : GpuVertexSampler0 + (uint32_t)sampler;
    if (!hasDevice_) return false;
    Gpu& gpu = GpuInstance();
    if (!texture || !texture->handle) {
        if (!caching_ || boundTextures_[slot] != 0) gpu.SetTexture(device, 0);
        boundTextures_[slot] = 0;
        // Forgets the sampler states with the texture, so the next states given for this slot are
        // sent in full.
        samplerValid_[slot] = false;
        return true;
    }
    if (!caching_ || boundTextures_[slot] != texture->handle) {
        gpu.SetTexture(device, texture->handle);
        boundTextures_[slot] = texture->handle;
    }
    if (states) {
        // The seven fields from minFilter on are read as an array whose index is also the
        // GpuSamplerState number. SamplerStates must therefore keep them as adjacent int32_t in
        // that order; a field inserted among them would send values to the wrong states. With
        // caching on, unchanged values are not sent.
        const int32_t* nv = &states->minFilter;
        const int32_t* ov = &boundSamplers_[slot].minFilter;
        for (int32_t i = 0; i < 7; ++i)
            if (!caching_ || !samplerValid_[slot] || nv[i] != ov[i])
                gpu.SetSamplerState(device, (GpuSamplerState)i, SamplerToGpu(i, nv[i]));
        boundSamplers_[slot] = *states;
        samplerValid_[slot] = true;
    }
    return true;
}

bool RenderDevice::SetConstantMatrix(bool pixel, int32_t reg, const float m[16]) {
    Guard g(mutex_);
    if (!hasDevice_ || !m || reg < 0) return false;
    GpuInstance().SetShaderConstantF(pixel, (uint32_t)reg, m, 4);
    return true;
}

bool RenderDevice::SetConstantVector(bool pixel, int32_t reg, const float v[4]) {
    Guard g(mutex_);
    if (!hasDevice_ || !v || reg < 0) return false;
    GpuInstance().SetShaderConstantF(pixel, (uint32_t)reg, v, 1);
    return true;
}

bool RenderDevice::SetConstantRuns(const ConstantRun* runs, int32_t count) {
    Guard g(mutex_);
    if (!hasDevice_ || !runs) return false;
    bool all = true;
    for (int32_t i = 0; i < count; ++i) {
        const ConstantRun& r = runs[i];
        if (!r.values || r.reg < 0 || r.count < 1 || r.count > 4) {
            all = false;
            continue;
        }
        GpuInstance().SetShaderConstantF(r.pixel, (uint32_t)r.reg, r.values, (uint32_t)r.count);
    }
    return all;
}

bool RenderDevice::SetConstantFloats(bool pixel, int32_t reg, const float* values, int32_t count) {
    Guard g(mutex_);
    if (!hasDevice_ || !values || reg < 0 || count <= 0) return false;
    // Registers hold four floats, so the count is rounded up: 5 values take (5 + 3) / 4 = 2
    // registers, filled with the five values and three zeros. The size test below comes before the
    // copy because padded has a fixed length.
    uint32_t regs = (uint32_t)(count + 3) / 4;
    float padded[GpuFloatRegisters * 4];
    if ((uint32_t)count > sizeof(padded) / sizeof(float)) return false;
    // Only the registers sent are filled: the values, then zeros to the last register's end.
    std::memcpy(padded, values, (size_t)count * sizeof(float));
    std::memset(padded + count, 0, ((size_t)regs * 4 - (size_t)count) * sizeof(float));
    GpuInstance().SetShaderConstantF(pixel, (uint32_t)reg, padded, regs);
    return true;
}

bool RenderDevice::SetConstantInts(bool pixel, int32_t reg, const int32_t* values, int32_t count) {
    Guard g(mutex_);
    if (!hasDevice_ || !values || reg < 0 || count <= 0 || count > (int32_t)GpuIntRegisters * 4) return false;
    int32_t padded[GpuIntRegisters * 4] = {};
    std::memcpy(padded, values, (size_t)count * sizeof(int32_t));
    GpuInstance().SetShaderConstantI(pixel, (uint32_t)reg, padded, (uint32_t)(count + 3) / 4);
    return true;
}

bool RenderDevice::SetConstantBools(bool pixel, int32_t reg, const bool* values, int32_t count) {
    Guard g(mutex_);
    if (!hasDevice_ || !values || reg < 0 || count <= 0) return false;
    //! Only the first value is sent, widened over the registers the count covers.
    int32_t v[GpuBoolRegisters] = {};
    uint32_t regs = std::min<uint32_t>((uint32_t)(count + 3) / 4, GpuBoolRegisters);
    for (uint32_t i = 0; i < regs; ++i)
        v[i] = values[0] ? 1 : 0;
    GpuInstance().SetShaderConstantB(pixel, (uint32_t)reg, v, regs);
    return true;
}

bool RenderDevice::SaveBackBufferToFile(const char* path, int32_t imageFormat) {
    Guard g(mutex_);
    if (!hasDevice_ || !path) return false;
    if (imageFormat != IFF_PNG) {
        EngineLogWrite(LOG_WARNING_2, "render", "only PNG images can be saved");
        return false;
    }
    return GpuInstance().SaveSurfacePng(GpuInstance().BackBuffer(), path);
}

bool RenderDevice::GenerateMipmaps(Texture* texture) {
    Guard g(mutex_);
    return hasDevice_ && texture && texture->handle && GpuInstance().FilterMips(texture->handle);
}

bool RenderDevice::CreateVertexDeclaration(VertexDeclaration* decl, const VertexElement* elements) {
    Guard g(mutex_);
    if (!hasDevice_ || !decl || !elements) return false;
    // One place more than the maximum, so the end marker fits behind a full list. The loop stops
    // at the caller's own end element (stream 255) or at the maximum, whichever comes first.
    GpuVertexElement list[VertexElementMax + 1];
    int32_t n = 0;
    while (n < VertexElementMax && elements[n].stream != 255) {
        const VertexElement& e = elements[n];
        list[n] = GpuVertexElement{e.stream, e.offset, e.type, e.method, e.usage, e.usageIndex};
        ++n;
    }
    list[n] = GpuVertexElement{255, 0, 17, 0, 0, 0};
    decl->handle = GpuInstance().CreateVertexDeclaration(list, (uint32_t)n + 1);
    return decl->handle != 0;
}

void RenderDevice::ReleaseVertexDeclaration(VertexDeclaration* decl) {
    Guard g(mutex_);
    if (!decl || !decl->handle) return;
    // The allocator may give a later declaration the same address; with the old pointer left in
    // the cache, DrawBound would take the new one for bound and not set it.
    if (boundDecl_ == decl) boundDecl_ = nullptr;
    if (hasDevice_) GpuInstance().ReleaseVertexDeclaration(decl->handle);
    decl->handle = 0;
}

bool RenderDevice::CreateVertexBuffer(VertexBuffer* holder, const void* data, int32_t stride, int32_t count,
                                      bool isStatic) {
    Guard g(mutex_);
    // The product is checked in 64 bits before it is computed in 32: a stride of 65536 with 65536
    // vertices would come out as 0 when cut to 32 bits.
    if (!hasDevice_ || !holder || stride <= 0 || count <= 0 || (int64_t)stride * count > 0x7FFFFFFF)
        return false;
    uint32_t bytes = (uint32_t)(stride * count);
    Gpu& gpu = GpuInstance();
    // A static buffer goes to the managed pool and is filled through a plain lock; a dynamic one
    // goes to the default pool and is filled with discard. isStatic is kept in the holder because
    // later locks choose their flags by it.
    GpuHandle h = isStatic ? gpu.CreateBuffer(bytes, GpuUsageWriteOnly, GpuPool::Managed, GpuFormat::Unknown)
                           : gpu.CreateBuffer(bytes, GpuUsageDynamic | GpuUsageWriteOnly, GpuPool::Default,
                                              GpuFormat::Unknown);
    if (!h) return false;
    if (data) {
        void* p = nullptr;
        if (gpu.LockBuffer(h, 0, bytes, isStatic ? 0u : GpuLockDiscard | GpuLockNoSysLock, &p)) {
            std::memcpy(p, data, bytes);
            gpu.UnlockBuffer(h);
        }
    }
    holder->handle = h;
    holder->isStatic = isStatic;
    return true;
}

void RenderDevice::ReleaseVertexBuffer(VertexBuffer* holder) {
    Guard g(mutex_);
    if (!holder || !holder->handle) return;
    for (auto& s : boundStreams_)
        if (s == holder->handle) s = 0;
    if (hasDevice_) GpuInstance().Release(holder->handle);
    holder->handle = 0;
}

// mode picks an entry of the table: 0 plain, 1 discard, 2 read only, 3 no overwrite; other numbers
// lock plainly. Dynamic buffers get GpuLockNoSysLock as well, as they do when they are first
// filled.
static uint32_t LockFlags(int32_t mode, bool dynamic) {
    static const uint32_t kLock[] = {0, GpuLockDiscard, GpuLockReadOnly, GpuLockNoOverwrite};
    uint32_t f = (mode >= 0 && mode < 4) ? kLock[mode] : 0;
    return dynamic ? f | GpuLockNoSysLock : f;
}

bool RenderDevice::LockVertexBuffer(VertexBuffer* holder, int32_t offset, int32_t size, int32_t mode,
                                    void** out) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !holder->handle || offset < 0 || size < 0) return false;
    return GpuInstance().LockBuffer(holder->handle, (uint32_t)offset, (uint32_t)size,
                                    LockFlags(mode, !holder->isStatic), out);
}

void RenderDevice::UnlockVertexBuffer(VertexBuffer* holder) {
    Guard g(mutex_);
    if (hasDevice_ && holder && holder->handle) GpuInstance().UnlockBuffer(holder->handle);
}

bool RenderDevice::LockIndexBuffer(IndexBuffer* holder, int32_t offset, int32_t size, int32_t mode,
                                   void** out) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !holder->handle || offset < 0 || size < 0) return false;
    return GpuInstance().LockBuffer(holder->handle, (uint32_t)offset, (uint32_t)size,
                                    LockFlags(mode, !holder->isStatic), out);
}

void RenderDevice::UnlockIndexBuffer(IndexBuffer* holder) {
    Guard g(mutex_);
    if (hasDevice_ && holder && holder->handle) GpuInstance().UnlockBuffer(holder->handle);
}

bool RenderDevice::CreateIndexBuffer(IndexBuffer* holder, const void* data, int32_t indexSize, int32_t count,
                                     bool isStatic) {
    Guard g(mutex_);
    // The limit keeps size * count within 32 bits: 0x10000000 indices of 4 bytes are 0x40000000
    // bytes.
    if (!hasDevice_ || !holder || count <= 0 || count > 0x10000000) return false;
    // A size of 2 gives 16-bit indices; other numbers, 0 included, mean 32-bit ones, and the
    // holder gets the size really used.
    int32_t size = indexSize == 2 ? 2 : 4;
    uint32_t bytes = (uint32_t)(size * count);
    Gpu& gpu = GpuInstance();
    GpuFormat f = size == 2 ? GpuFormat::Index16 : GpuFormat::Index32;
    GpuHandle h = isStatic
                      ? gpu.CreateBuffer(bytes, GpuUsageWriteOnly, GpuPool::Managed, f)
                      : gpu.CreateBuffer(bytes, GpuUsageDynamic | GpuUsageWriteOnly, GpuPool::Default, f);
    if (!h) return false;
    if (data) {
        void* p = nullptr;
        if (gpu.LockBuffer(h, 0, bytes, isStatic ? 0u : GpuLockDiscard | GpuLockNoSysLock, &p)) {
            std::memcpy(p, data, bytes);
            gpu.UnlockBuffer(h);
        }
    }
    holder->handle = h;
    holder->indexSize = size;
    holder->isStatic = isStatic;
    return true;
}

void RenderDevice::ReleaseIndexBuffer(IndexBuffer* holder) {
    Guard g(mutex_);
    if (!holder || !holder->handle) return;
    if (boundIndices_ == holder->handle) boundIndices_ = 0;
    if (hasDevice_) GpuInstance().Release(holder->handle);
    holder->handle = 0;
}

// Sizes, format and level count go both ways: they say what is wanted and come back as the device
// reports them for the finished texture. kind 1 is a plain texture, 2 a cube, whose height is
// taken from the width, and 3 a volume, the one kind that uses depth.
bool RenderDevice::CreateTexture(Texture* holder, int32_t kind, int32_t* width, int32_t* height,
                                 int32_t* depth, int32_t* format, int32_t* mips, int32_t pool, int32_t* usage,
                                 int32_t* dataSize) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !width || !height || !format || !mips || pool < 0 || pool > 2 || kind < 1 ||
        kind > 3)
        return false;
    int32_t d = depth ? *depth : 1;
    Gpu& gpu = GpuInstance();
    GpuHandle h =
        gpu.CreateTexture((GpuTextureKind)kind, *width, kind == 2 ? *width : *height, kind == 3 ? d : 1,
                          *mips, ToGpuFormat(*format), kPool[pool], usage ? (uint32_t)*usage : 0);
    if (!h) return false;
    GpuTextureKind k;
    int32_t w, hh, dd, levels;
    GpuFormat f;
    gpu.TextureInfo(h, &k, &w, &hh, &dd, &levels, &f);
    *width = w;
    *height = hh;
    if (depth && kind == 3) *depth = dd;
    *mips = levels;
    *format = FromGpuFormat(f);
    if (usage) *usage |= 6;
    holder->handle = h;
    if (dataSize) *dataSize = TextureDataSize(kind, w, hh, kind == 3 ? dd : 1, *format, levels);
    // NotifyDeviceLost releases what is registered, so default-pool textures are noted with their
    // actual sizes for RecreateRecord. Textures of the other two pools get no record.
    if (pool == POOL_DEFAULT)
        Register(holder, DeviceResourceRecord{holder, 0, kind, w, hh, *format, kind == 3 ? dd : 1, levels,
                                              pool, usage ? *usage : 0, 0});
    return true;
}

// Largest side of an image file the device takes as a texture (its own limit, as its caps say).
constexpr int32_t kImageSideMax = 4096;

// How the texels of an uncompressed DDS image are turned into the texture's: kept as they are,
// or widened or reordered into A8R8G8B8 / X8R8G8B8 words.
enum class DdsTexels { Copy, Rgb24, Bgr24, Abgr32 };

// Reads a DDS image as image tools write it into a new texture: 2D, DXT1 to DXT5 blocks, 32-bit
// ARGB or XRGB in either channel order, 24-bit RGB in either order, or 16-bit 565; any size up to
// kImageSideMax a side (blocks cover sizes that are not multiples of 4) with its mip levels down
// to 1 x 1. Anything else, or a file shorter than its levels, is refused with one line.
static GpuHandle TextureFromDds(const uint8_t* p, int32_t size, int32_t mipsWanted) {
    auto rd = [&](int32_t off) {
        uint32_t v;
        std::memcpy(&v, p + off, 4);
        return v;
    };
    auto refuse = [](const char* why) {
        EngineLogRefusal(LOG_WARNING_2, "render", why, "DDS image refused: %s", why);
        return (GpuHandle)0;
    };
    // 128 bytes are the four magic letters and the 124-byte header, whose first word gives its own
    // size. Past this test the header reads below stay inside the data.
    if (size < 128 || std::memcmp(p, "DDS ", 4) != 0 || rd(4) != 124)
        return refuse("its header is malformed");
    const int32_t h = (int32_t)rd(12), w = (int32_t)rd(16);
    const uint32_t flags = rd(8), caps = rd(108);
    if (w < 1 || h < 1 || w > kImageSideMax || h > kImageSideMax)
        return refuse("its size is outside 1-4096 texels a side");
    if ((rd(112) & 0x20FE00u) != 0 || ((flags & 0x800000u) != 0 && rd(24) > 1))
        return refuse("it is a cube map or volume; only plain pictures are read");
    // A full chain ends at 1 x 1; a count beyond it (or none given) is cut to what exists.
    int32_t chain = 1;
    // Counts the levels from the longer side: 256 x 64 gives 9, from 256 down to 1. The shorter
    // side stays at 1 once it gets there.
    while ((std::max(w, h) >> chain) > 0)
        ++chain;
    int32_t levels = ((flags & 0x20000u) || (caps & 0x400000u)) ? (int32_t)std::max(1u, rd(28)) : 1;
    levels = std::min(levels, chain);
    const uint32_t pfFlags = rd(80), fourcc = rd(84), bits = rd(88), rmask = rd(92), gmask = rd(96),
                   bmask = rd(100), amask = rd(104);
    GpuFormat f = GpuFormat::Unknown;
    DdsTexels texels = DdsTexels::Copy;
    uint32_t fileBits = bits; // bits per texel in the file (uncompressed)
    if (pfFlags & 4) {
        switch (fourcc) {
        case 0x31545844u:
            f = GpuFormat::Dxt1;
            break;
        case 0x32545844u:
            f = GpuFormat::Dxt2;
            break;
        case 0x33545844u:
            f = GpuFormat::Dxt3;
            break;
        case 0x34545844u:
            f = GpuFormat::Dxt4;
            break;
        case 0x35545844u:
            f = GpuFormat::Dxt5;
            break;
        default:
            return refuse("its block format is not DXT1 to DXT5");
        }
    } else if (pfFlags & 0x40) {
        const bool alpha = (pfFlags & 1) != 0 && amask != 0;
        if (bits == 32 && rmask == 0x00FF0000u && gmask == 0xFF00u && bmask == 0xFFu &&
            (!alpha || amask == 0xFF000000u)) {
            f = alpha ? GpuFormat::A8R8G8B8 : GpuFormat::X8R8G8B8;
        } else if (bits == 32 && rmask == 0xFFu && gmask == 0xFF00u && bmask == 0x00FF0000u &&
                   (!alpha || amask == 0xFF000000u)) {
            f = alpha ? GpuFormat::A8R8G8B8 : GpuFormat::X8R8G8B8;
            texels = DdsTexels::Abgr32;
        } else if (bits == 24 && gmask == 0xFF00u &&
                   ((rmask == 0xFF0000u && bmask == 0xFFu) || (rmask == 0xFFu && bmask == 0xFF0000u))) {
            f = GpuFormat::X8R8G8B8;
            // The name follows the masks, not the file's bytes: with red in the high byte of the
            // 24-bit value, the bytes run blue, green, red.
            texels = rmask == 0xFF0000u ? DdsTexels::Rgb24 : DdsTexels::Bgr24;
        } else if (bits == 16 && rmask == 0xF800u && gmask == 0x07E0u && bmask == 0x001Fu && !alpha) {
            f = GpuFormat::R5G6B5;
        } else {
            return refuse("its texel layout is not 32-bit (A)RGB, 24-bit RGB or 16-bit 565");
        }
    } else {
        return refuse("its pixel format is neither RGB nor DXT blocks");
    }
    // The whole chain must lie in the file before anything is made.
    const bool compressed = GpuFormatCompressed(f);
    // Gives the size of level i as it lies in the file. DXT blocks cover 4 x 4 texels and take 8
    // bytes in DXT1 and 16 in the others, with sizes rounded up: a 10 x 10 DXT1 level has 3 blocks
    // a row, so pitch 24, 3 rows and 72 bytes.
    auto levelBytes = [&](int32_t i, size_t* pitch, size_t* rows) {
        const int32_t lw = std::max(1, w >> i), lh = std::max(1, h >> i);
        *pitch =
            compressed ? (size_t)((lw + 3) / 4) * (f == GpuFormat::Dxt1 ? 8 : 16) : (size_t)lw * fileBits / 8;
        *rows = compressed ? (size_t)((lh + 3) / 4) : (size_t)lh;
        return *pitch * *rows;
    };
    // Starts behind the header and counts the file's levels before mipsWanted shortens the list: a
    // 4 x 4 DXT1 image with 3 levels needs 128 + 3 * 8 = 152 bytes. The copy loop further down
    // relies on this check and does not test its offsets again.
    size_t need = 128;
    for (int32_t i = 0; i < levels; ++i) {
        size_t pitch, rows;
        need += levelBytes(i, &pitch, &rows);
    }
    if (need > (size_t)size) return refuse("the file is shorter than its levels");
    if (mipsWanted > 0) levels = std::min(levels, mipsWanted);
    Gpu& gpu = GpuInstance();
    GpuHandle t = gpu.CreateTexture(GpuTextureKind::Plain, w, h, 1, levels, f, GpuPool::Managed, 0);
    if (!t) return refuse("the device made no texture of its size and format");
    int32_t got = 0;
    gpu.TextureInfo(t, nullptr, nullptr, nullptr, nullptr, &got, nullptr);
    size_t off = 128;
    for (int32_t i = 0; i < got && i < levels; ++i) {
        size_t pitch, rows;
        const size_t bytes = levelBytes(i, &pitch, &rows);
        const int32_t lw = std::max(1, w >> i);
        GpuLocked lk;
        if (gpu.LockSurface(GpuSurfaceRef{t, (uint32_t)i, 0}, nullptr, 0, &lk)) {
            // Row by row, because the locked surface may have a longer pitch than the file. For
            // DXT formats a row is a row of blocks.
            for (size_t r = 0; r < rows; ++r) {
                const uint8_t* src = p + off + r * pitch;
                uint8_t* dst = lk.bits + r * lk.pitch;
                if (texels == DdsTexels::Copy) {
                    std::memcpy(dst, src, pitch);
                    continue;
                }
                for (int32_t x = 0; x < lw; ++x) {
                    uint32_t v;
                    if (texels == DdsTexels::Abgr32) {
                        std::memcpy(&v, src + 4 * x, 4);
                        // Swaps red and blue and leaves alpha and green in place: 0xFF112233
                        // becomes 0xFF332211.
                        v = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu);
                    } else {
                        const uint8_t* c = src + 3 * x; // the file's bytes: blue, green, red (Rgb24)
                        v = texels == DdsTexels::Rgb24
                                ? 0xFF000000u | (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0]
                                : 0xFF000000u | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
                    }
                    std::memcpy(dst + 4 * x, &v, 4);
                }
            }
            gpu.UnlockSurface(GpuSurfaceRef{t, (uint32_t)i, 0});
        }
        // Moves on even when the level could not be locked, so the next level is still read from
        // its own place.
        off += bytes;
    }
    return t;
}

// Largest chunk other than image data that the PNG decoder may hold (a palette or transparency
// is at most 768 bytes).
constexpr size_t kPngChunkBytesMax = 1 << 20;

// One PNG picture being decoded: the file's bytes and how far they are read, and what comes out.
struct PngJob {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    uint32_t width, height;
    uint8_t* texels;    // width x height A8R8G8B8 words (malloc), when decoded
    bool beyondSide;    // refused for a side beyond kImageSideMax
    char why[128];      // the decoder's reason for a refusal
};

// The decoder's input: every read is held to the bytes that are left, whatever length a chunk
// claims (no pointer is moved before the count is checked).
static void PngReadBytes(png_structp png, png_bytep out, size_t n) {
    PngJob* job = (PngJob*)png_get_io_ptr(png);
    // at stays at or below size, so the subtraction cannot wrap, and png_error does not return:
    // the copy below runs only with enough bytes.
    if (n > job->size - job->at) png_error(png, "the file ends inside a chunk");
    std::memcpy(out, job->bytes + job->at, n);
    job->at += n;
}

// A decoding error keeps its reason and leaves the decode through its jump buffer.
static void PngFail(png_structp png, png_const_charp message) {
    PngJob* job = (PngJob*)png_get_error_ptr(png);
    // The text is copied into the job because the decoder and what it holds are destroyed before
    // the reason is logged. snprintf cuts it to 127 characters and ends it with a NUL.
    std::snprintf(job->why, sizeof job->why, "%s", message ? message : "unreadable");
    png_longjmp(png, 1);
}

// Warnings are not shown; the one about a side beyond the limit marks the refusal that follows.
static void PngWarn(png_structp png, png_const_charp message) {
    PngJob* job = (PngJob*)png_get_error_ptr(png);
    // Matches the library's own wording, so a libpng release that words this warning differently
    // would lose the size message and log the plain reason instead.
    if (message && std::strstr(message, "exceeds user limit")) job->beyondSide = true;
}

// Decodes a PNG picture into A8R8G8B8 words: every colour type and bit depth, interlaced or not;
// grey is spread over red, green and blue, a palette and a transparent colour become alpha, a
// picture without alpha is opaque, and 16-bit channels keep their high byte. The decoder's
// errors come back here through its jump buffer: nothing with a destructor lives in this
// function, and what it makes is kept in *job.
static bool PngDecode(PngJob* job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, PngFail, PngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(job->why, sizeof job->why, "no memory for the decoder");
        return false;
    }
    // Returns 0 now and a second time with 1 when PngFail jumps back. png and info are set before
    // this point and not changed after it, so their values are defined in the branch; the texel
    // pointer sits in *job for the same reason. free accepts it when it is still null.
    if (setjmp(png_jmpbuf(png))) {
        job->width = png_get_image_width(png, info);
        job->height = png_get_image_height(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(job->texels);
        job->texels = nullptr;
        return false;
    }
    png_set_read_fn(png, job, PngReadBytes);
    png_set_user_limits(png, kImageSideMax, kImageSideMax);
    png_set_chunk_malloc_max(png, kPngChunkBytesMax);
    // Only the header, palette, transparency, image data and end are read; every other chunk is
    // passed over unread and unkept, whatever length it claims.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    job->width = png_get_image_width(png, info);
    job->height = png_get_image_height(png, info);
    // The requests are noted here and take effect with png_read_update_info, so they stand between
    // reading the header and that call. Together they bring each colour type to four bytes a
    // texel; a picture that has alpha keeps it, and the filler is added to the others.
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png); // B, G, R, A bytes: the little-endian A8R8G8B8 word
    // 7 for an interlaced picture and 1 otherwise. Each pass goes over the same rows again and
    // fills in more texels, which is why the rows of the whole picture are kept between passes.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = (size_t)job->width * 4;
    // Checked before the allocation: rows longer than four bytes a texel would be written past
    // their place. A picture 100 wide must give 400.
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "its rows do not come out as 32-bit texels");
    // At most 4096 * 4 * 4096 bytes, 64 MiB, thanks to the side limit. From here the caller frees
    // the block after a success, and the error branch above frees it after a failure.
    job->texels = (uint8_t*)std::malloc(rowBytes * job->height);
    if (!job->texels) png_error(png, "no memory for its texels");
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < job->height; ++y)
            png_read_row(png, job->texels + rowBytes * y, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Reads a PNG picture into a new A8R8G8B8 texture of one level; anything else, or a picture the
// decoder refuses, is refused with one line.
static GpuHandle TextureFromPng(const uint8_t* p, int32_t size) {
    if (size < 8 || png_sig_cmp(p, 0, 8) != 0) {
        EngineLogRefusal(LOG_WARNING_2, "render", "image",
                         "image refused: neither a DDS nor a readable PNG image");
        return 0;
    }
    // The read position starts at 0, not behind the signature just compared, because libpng reads
    // the signature itself.
    PngJob job = {p, (size_t)size, 0, 0, 0, nullptr, false, ""};
    if (!PngDecode(&job)) {
        if (job.beyondSide) {
            EngineLogRefusal(LOG_WARNING_2, "render", "image size",
                             "image refused: %u x %u is beyond 4096 texels a side", job.width, job.height);
        } else {
            EngineLogRefusal(LOG_WARNING_2, "render", job.why, "PNG image refused: %s", job.why);
        }
        return 0;
    }
    Gpu& gpu = GpuInstance();
    const int32_t w = (int32_t)job.width, h = (int32_t)job.height;
    GpuHandle t = gpu.CreateTexture(GpuTextureKind::Plain, w, h, 1, 1, GpuFormat::A8R8G8B8, GpuPool::Managed, 0);
    GpuLocked lk;
    if (t && gpu.LockSurface(GpuSurfaceRef{t, 0, 0}, nullptr, 0, &lk)) {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(lk.bits + (size_t)y * lk.pitch, job.texels + (size_t)y * w * 4, (size_t)w * 4);
        gpu.UnlockSurface(GpuSurfaceRef{t, 0, 0});
    }
    std::free(job.texels);
    return t;
}

// mips is read as the number of levels wanted (0 or below takes what a DDS file has) and comes
// back as the number made; a PNG picture gives one level. The textures come from the managed pool
// and are therefore not registered for a device reset. On failure the holder and the output values
// stay untouched.
bool RenderDevice::CreateTextureFromMemory(Texture* holder, int32_t kind, const void* data, int32_t size,
                                           int32_t* width, int32_t* height, int32_t* depth, int32_t* format,
                                           int32_t* mips, int32_t) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !data || size <= 0) return false;
    if (kind != 1) return false; // cube and volume images are not read on this device
    const uint8_t* p = (const uint8_t*)data;
    int32_t wanted = mips ? *mips : 0;
    GpuHandle t = (size >= 4 && std::memcmp(p, "DDS ", 4) == 0) ? TextureFromDds(p, size, wanted)
                                                                : TextureFromPng(p, size);
    if (!t) return false;
    GpuTextureKind k;
    int32_t w, h, d, levels;
    GpuFormat f;
    GpuInstance().TextureInfo(t, &k, &w, &h, &d, &levels, &f);
    holder->handle = t;
    if (width) *width = w;
    if (height) *height = h;
    if (depth) *depth = d;
    if (mips) *mips = levels;
    if (format) *format = FromGpuFormat(f);
    return true;
}

void RenderDevice::ReleaseTexture(Texture* holder) {
    Guard g(mutex_);
    if (!holder) return;
    if (holder->handle) {
        // Slots 0 to 15 are pixel samplers and 16 to 19 vertex samplers, as SetTexture numbers
        // them. The texture is taken off the device before it is released, and the sampler states
        // of the slot are forgotten with it.
        for (uint32_t i = 0; i < 20; ++i)
            if (boundTextures_[i] == holder->handle) {
                boundTextures_[i] = 0;
                samplerValid_[i] = false;
                if (hasDevice_) GpuInstance().SetTexture(i < 16 ? i : GpuVertexSampler0 + (i - 16), 0);
            }
        // A texture released while locked is unlocked first.
        auto locked = lockedSurfaces_.find(holder);
        if (hasDevice_ && locked != lockedSurfaces_.end())
            GpuInstance().UnlockSurface(
                GpuSurfaceRef{holder->handle, locked->second.first, locked->second.second});
        if (hasDevice_) GpuInstance().Release(holder->handle);
    }
    // The holder may be deleted after this call, so no list may keep its pointer; the lock and
    // registry entries below go for the same reason, also when there was no handle.
    for (auto& t : currentTargets_)
        if (t == holder) t = nullptr;
    holder->handle = 0;
    holder->locked = 0;
    lockedSurfaces_.erase(holder);
    Unregister(holder);
}

bool RenderDevice::LockTexture(Texture* texture, int32_t level, uint8_t** bits, int32_t* pitch,
                               const float* rect, int32_t mode) {
    Guard g(mutex_);
    if (!hasDevice_ || !texture || !texture->handle || !bits || level < 0) return false;
    // One lock per texture: a second one, even of another level, is refused, because UnlockTexture
    // finds the level by the texture alone.
    if (lockedSurfaces_.count(texture)) return false;
    GpuRect r;
    // rect gives the four edges (left, top, right, bottom), not a corner and a size as
    // SetScissorRect takes; null locks the whole level.
    if (rect)
        r = GpuRect{Pixel(rect[0], "LockTexture"), Pixel(rect[1], "LockTexture"), Pixel(rect[2], "LockTexture"),
                    Pixel(rect[3], "LockTexture")};
    GpuLocked lk;
    GpuSurfaceRef s{texture->handle, (uint32_t)level, 0};
    if (!GpuInstance().LockSurface(s, rect ? &r : nullptr, LockFlags(mode, false), &lk)) return false;
    // Noted only after the lock succeeded, so UnlockTexture and ReleaseTexture do not unlock a
    // surface that is not locked.
    lockedSurfaces_[texture] = {(uint32_t)level, 0};
    *bits = lk.bits;
    if (pitch) *pitch = lk.pitch;
    return true;
}

void RenderDevice::UnlockTexture(Texture* texture) {
    Guard g(mutex_);
    auto it = lockedSurfaces_.find(texture);
    if (it == lockedSurfaces_.end()) return;
    if (hasDevice_ && texture->handle)
        GpuInstance().UnlockSurface(GpuSurfaceRef{texture->handle, it->second.first, it->second.second});
    lockedSurfaces_.erase(it);
}

int32_t RenderDevice::TexelOffset(Texture* texture, int32_t x, int32_t y, int32_t pitch) {
    if (!texture) return 0;
    int32_t bits = FormatBits(texture->format);
    if (FormatCompressed(texture->format)) return y * pitch + x * bits / 8;
    return y * pitch + x * (bits / 8);
}

// Shader code in our stand-in format: "ZSHD", u32 kind (0 vertex, 1 pixel), u32 constant
// count, then per constant {char name[32], u32 register set, u32 register}, then the code.
static void ReadConstants(const uint8_t* p, int32_t size, ShaderConstantTable* out) {
    if (size < 12 || std::memcmp(p, "ZSHD", 4) != 0) return;
    uint32_t count;
    std::memcpy(&count, p + 8, 4);
    // Divides the bytes behind the 12-byte header by the 40 bytes of a record, since multiplying
    // an arbitrary count by 40 could wrap. Code of 92 bytes has room for 2 records. A longer table
    // is refused whole, and the shader is kept without named constants.
    if (count > (uint32_t)(size - 12) / 40) {
        EngineLogWrite(LOG_WARNING_2, "render", "shader constant table is truncated");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 12 + i * 40;
        // One byte longer than the field, so a name that fills its 32 bytes still ends in NUL.
        char name[33] = {};
        std::memcpy(name, e, 32);
        ShaderConstant c;
        std::memcpy(&c.set, e + 32, 4);
        std::memcpy(&c.reg, e + 36, 4);
        (*out)[name] = c;
    }
}

bool RenderDevice::CreateVertexShader(VertexShader* holder, const void* code, int32_t size) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !code || size <= 0) return false;
    holder->handle = GpuInstance().CreateVertexShader(code, (uint32_t)size);
    if (!holder->handle) return false;
    // Cleared first, so a holder used again does not keep the names of its earlier code. Code
    // without the expected header leaves the table empty; names are then not found, while the
    // setters that take a register number still work.
    holder->constants.clear();
    ReadConstants((const uint8_t*)code, size, &holder->constants);
    holder->handle2 = 1;
    return true;
}

void RenderDevice::ReleaseVertexShader(VertexShader* holder) {
    Guard g(mutex_);
    if (!holder || !holder->handle) return;
    // Each place that remembers the shader is cleared before the handle is released; a new shader
    // given the same handle number would otherwise be taken for bound.
    if (pair_.vertex == holder) pair_.vertex = nullptr;
    if (boundVs_ == holder->handle) {
        boundVs_ = 0;
        if (hasDevice_) GpuInstance().SetVertexShader(0);
    }
    if (hasDevice_) GpuInstance().Release(holder->handle);
    holder->handle = holder->handle2 = 0;
    holder->constants.clear();
}

bool RenderDevice::CreatePixelShader(PixelShader* holder, const void* code, int32_t size) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder || !code || size <= 0) return false;
    holder->handle = GpuInstance().CreatePixelShader(code, (uint32_t)size);
    if (!holder->handle) return false;
    holder->constants.clear();
    ReadConstants((const uint8_t*)code, size, &holder->constants);
    holder->handle2 = 1;
    return true;
}

void RenderDevice::ReleasePixelShader(PixelShader* holder) {
    Guard g(mutex_);
    if (!holder || !holder->handle) return;
    if (pair_.pixel == holder) pair_.pixel = nullptr;
    if (boundPs_ == holder->handle) {
        boundPs_ = 0;
        if (hasDevice_) GpuInstance().SetPixelShader(0);
    }
    if (hasDevice_) GpuInstance().Release(holder->handle);
    holder->handle = holder->handle2 = 0;
    holder->constants.clear();
}

bool RenderDevice::CaptureBackBuffer(Texture* texture) {
    Guard g(mutex_);
    if (!hasDevice_ || !texture || !texture->handle || FormatCompressed(texture->format)) return false;
    Gpu& gpu = GpuInstance();
    int32_t w, h;
    if (!gpu.SurfaceSize(gpu.BackBuffer(), &w, &h, nullptr) || w != texture->width || h != texture->height)
        return false;
    return gpu.CopySurface(SurfaceOf(texture), gpu.BackBuffer());
}

bool RenderDevice::CaptureDepthBuffer(Texture* texture) {
    Guard g(mutex_);
    if (!hasDevice_ || !texture || !texture->handle) return false;
    Gpu& gpu = GpuInstance();
    int32_t w, h;
    if (!gpu.SurfaceSize(gpu.DepthSurface(), &w, &h, nullptr) || w != texture->width || h != texture->height)
        return false;
    return gpu.CopySurface(SurfaceOf(texture), gpu.DepthSurface());
}

bool RenderDevice::CopyTexture(Texture* dst, Texture* src) {
    Guard g(mutex_);
    if (!hasDevice_ || !dst || !src || !dst->handle || !src->handle) return false;
    return GpuInstance().CopySurface(SurfaceOf(dst), SurfaceOf(src));
}

bool RenderDevice::CopyTextureData(Texture* dst, Texture* src) {
    Guard g(mutex_);
    if (!hasDevice_ || !dst || !src || !dst->handle || !src->handle) return false;
    // Sizes, format and level count must match, since levels are copied one to one. When a copy
    // fails midway, the earlier levels have been changed already.
    if (dst->width != src->width || dst->height != src->height || dst->format != src->format ||
        dst->mipCount != src->mipCount || FormatCompressed(dst->format))
        return false;
    Gpu& gpu = GpuInstance();
    for (int32_t level = 0; level < dst->mipCount; ++level)
        if (!gpu.CopySurface(SurfaceOf(dst, (uint32_t)level), SurfaceOf(src, (uint32_t)level))) return false;
    return true;
}

bool RenderDevice::CreateDepthSurface(Texture* holder, int32_t width, int32_t height, int32_t format) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder) return false;
    holder->handle = GpuInstance().CreateDepthSurface(width, height, ToGpuFormat(format));
    if (!holder->handle) return false;
    Register(holder, DeviceResourceRecord{holder, 4, -1, width, height, format, format, 1, 0, 0, 0});
    return true;
}

bool RenderDevice::CreateRenderTargetTexture(Texture* holder, int32_t width, int32_t height, int32_t format,
                                             bool cube) {
    Guard g(mutex_);
    if (!hasDevice_ || !holder) return false;
    holder->handle =
        GpuInstance().CreateTexture(cube ? GpuTextureKind::Cube : GpuTextureKind::Plain, width, height, 1, 1,
                                    ToGpuFormat(format), GpuPool::Default, GpuUsageRenderTarget);
    if (!holder->handle) return false;
    Register(holder, DeviceResourceRecord{holder, 3, -1, width, height, format, 1, 1, 0, GpuUsageRenderTarget,
                                          (uint8_t)cube});
    return true;
}

bool RenderDevice::SaveTextureToFile(const char* path, Texture* texture, int32_t imageFormat) {
    Guard g(mutex_);
    if (!hasDevice_ || !path || !texture || !texture->handle || imageFormat != IFF_PNG) return false;
    return GpuInstance().SaveSurfacePng(SurfaceOf(texture), path);
}

// Goes through SetRenderState, so a default that the cache holds as set is not sent; Initialize
// and the reset paths run ResetBindings first to have them sent in full.
void RenderDevice::SetDefaultRenderStates() {
    Guard g(mutex_);
    for (int32_t id = 0; id < RS_COUNT; ++id)
        SetRenderState(id, kStates[id].def);
}

} // namespace Orvex::RenderCore

// ---------------------------------------------------------------------------------------------

using namespace Orvex::RenderCore;

bool DeviceLostFlag = false;
DisplayModeInfo* DisplayModes = nullptr;

static RenderDevice* g_currentDevice = nullptr;

DisplayModeInfo* DisplayModeCreate() {
    if (!DisplayModes) DisplayModes = new DisplayModeInfo();
    return DisplayModes;
}

void DisplayModeDestroy() {
    delete DisplayModes;
    DisplayModes = nullptr;
}

void DisplayModeRelease() {
    DisplayModeDestroy();
}

DisplayModeInfo* DisplayModeCurrent() {
    return DisplayModes;
}

RenderDevice* RenderDeviceCreate(const DisplayParams& params) {
    Gpu& gpu = GpuInstance();
    bool created = false;
    if (DisplayModes && DisplayModes->HasSystem()) {
        GpuPresentParams p;
        p.windowed = !params.fullScreen;
        p.width = params.width;
        p.height = params.height;
        p.backBufferFormat = ToGpuFormat(params.backBufferFormat);
        p.depthFormat = ToGpuFormat(params.depthStencilFormat);
        p.autoDepthStencil = true;
        p.multisample = ToGpuMultisample(params.multiSample);
        p.refreshRate = params.fullScreen ? params.refreshRate : 0;
        p.vsync = params.vsync != 0;
        p.window = (void*)params.window;
        // Colour and depth buffer must both support the sample count; when either does not, no
        // device is made instead of falling back to another count.
        bool ok = gpu.CheckMultisample(params.adapter, p.backBufferFormat, p.multisample) &&
                  gpu.CheckMultisample(params.adapter, p.depthFormat, p.multisample);
        int32_t adapter = params.adapter;
        // An adapter whose description contains this text replaces the requested one and forces a
        // window and the reference setting. With several such adapters the last one counts.
        for (int32_t i = 0; ok && i < gpu.AdapterCount(); ++i)
            if (std::strstr(gpu.AdapterDescription(i), "PerfHUD")) {
                adapter = i;
                p.reference = true;
                p.windowed = true;
            }
        created = ok && gpu.CreateDevice(adapter, p);
    }
    if (!created)
        EngineLogWrite(LOG_ERROR, "render", "the 3D device could not be created; nothing will be drawn");
    // A device object is returned in either case; without a real device its draw calls return
    // false, so callers need no null test.
    return new RenderDevice(params, created);
}

bool SetCurrentRenderDevice(RenderDevice* device) {
    // One device is current at a time: a second is refused until ReleaseCurrentRenderDevice has
    // run. Initialize is called here and not by the constructor, so a device that was only created
    // has not had its default states set.
    if (g_currentDevice || !device) return false;
    g_currentDevice = device;
    device->Initialize();
    return true;
}

RenderDevice* CurrentRenderDevice() {
    return g_currentDevice;
}

void ReleaseCurrentRenderDevice() {
    if (!g_currentDevice) return;
    // Shut down but not deleted: the object still belongs to whoever created it, and deleting it
    // later runs Shutdown once more, which then finds no device to destroy.
    g_currentDevice->Shutdown();
    g_currentDevice = nullptr;
}
