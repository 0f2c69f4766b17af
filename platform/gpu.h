// The 3D device the render device draws through: our own small interface with our own enums.
// Resources are named by handles (0 = none). The headless implementation (RecordingGpu) keeps
// every state and register, holds textures and surfaces as real byte arrays and logs draws.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

using GpuHandle = uint32_t;

// Results of the calls that can fail the way a real device does.
enum class GpuResult : int32_t {
    Ok = 0,
    DeviceLost = 1,     // the device is lost and cannot be reset yet
    DeviceNotReset = 2, // the device can be reset now
    DriverError = 3,    // an internal driver failure; try again later
    Failed = 4,         // any other failure
};

enum class GpuFormat : int32_t {
    Unknown = 0,
    R8G8B8,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    A8,
    A2B10G10R10,
    A8B8G8R8,
    A2R10G10B10,
    A16B16G16R16,
    L8,
    Dxt1,
    Dxt2,
    Dxt3,
    Dxt4,
    Dxt5,
    D16Lockable,
    D32,
    D24S8,
    D24X8,
    D16,
    D32FLockable,
    R16F,
    G16R16F,
    A16B16G16R16F,
    R32F,
    G32R32F,
    A32B32G32R32F,
    Index16,
    Index32,
    Count
};

// Bits per texel of a format (0 for Unknown).
int GpuFormatBits(GpuFormat format);
bool GpuFormatCompressed(GpuFormat format);

enum class GpuPool : int32_t { Default = 0, Managed = 1, SystemMem = 2 };
enum GpuUsage : uint32_t {
    GpuUsageRenderTarget = 1,
    GpuUsageDepthStencil = 2,
    GpuUsageDynamic = 4,
    GpuUsageWriteOnly = 8
};
enum GpuLock : uint32_t {
    GpuLockDiscard = 1,
    GpuLockReadOnly = 2,
    GpuLockNoOverwrite = 4,
    GpuLockNoSysLock = 8
};
enum GpuClear : uint32_t { GpuClearTarget = 1, GpuClearDepth = 2, GpuClearStencil = 4 };

enum class GpuTextureKind : int32_t { Plain = 1, Cube = 2, Volume = 3 };

// Device render states. Values are our own; booleans are 0 or 1, comparisons and blend factors
// use the enums below, point size is a float's bit pattern.
enum class GpuRenderState : int32_t {
    FillMode,
    ShadeMode,
    CullMode,
    ZEnable,
    ZFunc,
    ZWriteEnable,
    AlphaTestEnable,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    AlphaFunc,
    AlphaRef,
    StencilEnable,
    StencilFail,
    StencilZFail,
    StencilPass,
    StencilFunc,
    StencilRef,
    StencilMask,
    StencilWriteMask,
    ColorWriteEnable,
    MultisampleAntialias,
    PointSize,
    ScissorTestEnable,
    Count
};
enum GpuFill : uint32_t { GpuFillPoint = 1, GpuFillWireframe = 2, GpuFillSolid = 3 };
enum GpuShade : uint32_t { GpuShadeFlat = 1, GpuShadeGouraud = 2 };
enum GpuCull : uint32_t { GpuCullNone = 1, GpuCullCw = 2, GpuCullCcw = 3 };
enum GpuCmp : uint32_t {
    GpuCmpNever = 1,
    GpuCmpLess,
    GpuCmpEqual,
    GpuCmpLessEqual,
    GpuCmpGreater,
    GpuCmpNotEqual,
    GpuCmpGreaterEqual,
    GpuCmpAlways
};
enum GpuBlend : uint32_t {
    GpuBlendZero = 1,
    GpuBlendOne,
    GpuBlendSrcColor,
    GpuBlendInvSrcColor,
    GpuBlendSrcAlpha,
    GpuBlendInvSrcAlpha,
    GpuBlendDestAlpha,
    GpuBlendInvDestAlpha,
    GpuBlendDestColor,
    GpuBlendInvDestColor
};
enum GpuStencilOp : uint32_t {
    GpuStencilKeep = 1,
    GpuStencilZero,
    GpuStencilReplace,
    GpuStencilIncrSat,
    GpuStencilDecrSat,
    GpuStencilInvert,
    GpuStencilIncr,
    GpuStencilDecr
};

enum class GpuSamplerState : int32_t {
    MinFilter,
    MagFilter,
    MipFilter,
    AddressU,
    AddressV,
    AddressW,
    BorderColor,
    Count
};
enum GpuAddress : uint32_t {
    GpuAddressWrap = 1,
    GpuAddressMirror,
    GpuAddressClamp,
    GpuAddressBorder,
    GpuAddressMirrorOnce
};
enum GpuFilter : uint32_t { GpuFilterNone = 0, GpuFilterPoint, GpuFilterLinear, GpuFilterAnisotropic };

enum class GpuPrimitive : int32_t {
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan
};

// Vertices that primitiveCount primitives of a kind take (strips and fans: count + 2).
uint32_t GpuVertexCount(GpuPrimitive kind, uint32_t primitiveCount);

enum class GpuMultisample : int32_t { None = 0, NonMaskable = 1, Two = 2, Four = 4 };

// Number of texture samplers: 16 pixel samplers, then 4 vertex samplers from GpuVertexSampler0.
constexpr uint32_t GpuPixelSamplers = 16;
constexpr uint32_t GpuVertexSampler0 = 257;
constexpr uint32_t GpuVertexSamplers = 4;
constexpr uint32_t GpuStreams = 4;
constexpr uint32_t GpuStreamIndexedData = 1u << 30;
constexpr uint32_t GpuStreamInstanceData = 2u << 30;
constexpr uint32_t GpuRenderTargets = 4;
constexpr uint32_t GpuFloatRegisters = 256;
constexpr uint32_t GpuIntRegisters = 16;
constexpr uint32_t GpuBoolRegisters = 16;

// One vertex element: stream (255 ends a list), byte offset, type code, method, usage, usage index.
struct GpuVertexElement {
    int32_t stream, offset, type, method, usage, usageIndex;
};

struct GpuPresentParams {
    int32_t width = 0;
    int32_t height = 0;
    GpuFormat backBufferFormat = GpuFormat::A8R8G8B8;
    GpuFormat depthFormat = GpuFormat::D24S8;
    bool windowed = true;
    bool autoDepthStencil = true;
    GpuMultisample multisample = GpuMultisample::None;
    int32_t refreshRate = 0;
    bool vsync = true;
    void* window = nullptr;
    bool reference = false; // the reference (software) device instead of the hardware one
};

struct GpuDisplayMode {
    int32_t width, height;
    GpuFormat format;
    int32_t refreshRate;
};

struct GpuCaps {
    int32_t maxTextureWidth, maxTextureHeight;
    int32_t maxPrimitiveCount, maxVertexIndex, maxStreams, maxVertexShaderConst;
    int32_t vertexShaderVersion; // major * 256 + minor
    int32_t pixelShaderVersion;
};

struct GpuRect {
    int32_t left, top, right, bottom;
};

struct GpuViewport {
    int32_t x, y, width, height;
    float minZ, maxZ;
};

// A locked level: its bytes and the distance between rows (block rows for compressed formats).
struct GpuLocked {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
};

// A surface: a level (and cube face) of a texture, or a stand-alone surface (back buffer,
// depth surface) named by its own handle with level 0.
struct GpuSurfaceRef {
    GpuHandle resource = 0;
    uint32_t level = 0;
    uint32_t face = 0;
    bool operator==(const GpuSurfaceRef&) const = default;
};

class Gpu {
  public:
    virtual ~Gpu() = default;

    // Adapters and the desktop.
    virtual bool Available() = 0; // false: no 3D system at all
    virtual GpuDisplayMode DesktopMode() = 0;
    virtual int32_t AdapterCount() = 0;
    virtual const char* AdapterDescription(int32_t adapter) = 0;
    virtual bool CheckMultisample(int32_t adapter, GpuFormat format, GpuMultisample type) = 0;
    virtual uint32_t VideoMemoryBytes() = 0; // 0 when it cannot be measured

    // Device life.
    virtual bool CreateDevice(int32_t adapter, const GpuPresentParams& params) = 0;
    virtual void DestroyDevice() = 0;
    virtual bool HasDevice() = 0;
    virtual GpuCaps Caps() = 0;
    virtual GpuResult TestCooperativeLevel() = 0;
    virtual GpuResult Reset(const GpuPresentParams& params) = 0;
    virtual GpuPresentParams PresentParams() = 0;
    virtual GpuResult BeginScene() = 0;
    virtual GpuResult EndScene() = 0;
    virtual GpuResult Present() = 0;
    virtual void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;

    // States.
    virtual void SetRenderState(GpuRenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(GpuRenderState state) = 0;
    virtual void SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) = 0;
    virtual void SetTexture(uint32_t sampler, GpuHandle texture) = 0;
    virtual void SetViewport(const GpuViewport& viewport) = 0;
    virtual GpuViewport GetViewport() = 0;
    virtual void SetScissorRect(const GpuRect& rect) = 0;
    virtual GpuRect GetScissorRect() = 0;

    // Geometry.
    virtual GpuHandle CreateVertexDeclaration(const GpuVertexElement* elements, uint32_t count) = 0;
    virtual void ReleaseVertexDeclaration(GpuHandle declaration) = 0;
    virtual void SetVertexDeclaration(GpuHandle declaration) = 0;
    virtual GpuHandle CreateBuffer(uint32_t bytes, uint32_t usage, GpuPool pool, GpuFormat indexFormat) = 0;
    virtual bool LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                            void** out) = 0;
    virtual void UnlockBuffer(GpuHandle buffer) = 0;
    virtual void SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offset, uint32_t stride) = 0;
    // Stream frequency: 1 plain; GpuStreamIndexedData | n draws the indexed geometry n times,
    // GpuStreamInstanceData | 1 steps that stream once per instance.
    virtual void SetStreamFrequency(uint32_t stream, uint32_t value) = 0;
    virtual void SetIndices(GpuHandle buffer) = 0;
    virtual void DrawPrimitive(GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) = 0;
    virtual void DrawIndexedPrimitive(GpuPrimitive kind, uint32_t vertexCount, uint32_t startIndex,
                                      uint32_t primitiveCount) = 0;
    virtual void DrawPrimitiveUp(GpuPrimitive kind, uint32_t primitiveCount, const void* data,
                                 uint32_t stride) = 0;

    // Shaders and constant registers.
    virtual GpuHandle CreateVertexShader(const void* code, uint32_t bytes) = 0;
    virtual GpuHandle CreatePixelShader(const void* code, uint32_t bytes) = 0;
    virtual void SetVertexShader(GpuHandle shader) = 0;
    virtual void SetPixelShader(GpuHandle shader) = 0;
    virtual void SetShaderConstantF(bool pixel, uint32_t reg, const float* values, uint32_t count4) = 0;
    virtual void SetShaderConstantI(bool pixel, uint32_t reg, const int32_t* values, uint32_t count4) = 0;
    virtual void SetShaderConstantB(bool pixel, uint32_t reg, const int32_t* values, uint32_t count) = 0;

    // Textures and surfaces.
    virtual GpuHandle CreateTexture(GpuTextureKind kind, int32_t width, int32_t height, int32_t depth,
                                    int32_t levels, GpuFormat format, GpuPool pool, uint32_t usage) = 0;
    virtual GpuHandle CreateDepthSurface(int32_t width, int32_t height, GpuFormat format) = 0;
    virtual bool TextureInfo(GpuHandle texture, GpuTextureKind* kind, int32_t* width, int32_t* height,
                             int32_t* depth, int32_t* levels, GpuFormat* format) = 0;
    virtual bool LockSurface(GpuSurfaceRef surface, const GpuRect* rect, uint32_t flags, GpuLocked* out) = 0;
    virtual void UnlockSurface(GpuSurfaceRef surface) = 0;
    virtual bool SurfaceSize(GpuSurfaceRef surface, int32_t* width, int32_t* height, GpuFormat* format) = 0;
    virtual bool CopySurface(GpuSurfaceRef dst, GpuSurfaceRef src) = 0; // same size; converts 32-bit formats
    virtual bool FilterMips(GpuHandle texture) = 0;                     // level 0 box-filtered down
    virtual GpuSurfaceRef BackBuffer() = 0;
    virtual GpuSurfaceRef DepthSurface() = 0; // the one set now
    virtual void SetRenderTarget(uint32_t index, GpuSurfaceRef surface) = 0;
    virtual GpuSurfaceRef GetRenderTarget(uint32_t index) = 0;
    virtual void SetDepthSurface(GpuSurfaceRef surface) = 0;
    virtual bool SaveSurfacePng(GpuSurfaceRef surface, const char* path) = 0;

    // Any resource made above (declarations, buffers, shaders, textures, surfaces).
    virtual void Release(GpuHandle resource) = 0;

    // The shader manager's program number (0 to 12) for the draws that follow. A device that
    // carries programs of its own draws with the one of that number; others ignore it.
    virtual void SelectProgram(int32_t program) { (void)program; }
};

// The process's device: a RecordingGpu made on first use unless a test put another one in.
// Inline: every device call of a frame asks for it.
extern Gpu* GpuCurrent; // the device once made or put in (null: none yet)
Gpu& GpuInstanceMake();
inline Gpu& GpuInstance() {
    return GpuCurrent ? *GpuCurrent : GpuInstanceMake();
}
// Puts a device in (not owned; null goes back to the built-in one).
void GpuSet(Gpu* gpu);

// Called after every successful present of a frame of the game (not the loading screen's own
// presents, whose number depends on how long loading takes): counts the frames and, when
// ZELVARO2_SCREENSHOT=<frame>:<file.png> names this one, saves the back buffer there (one log
// line when the setting is malformed or the file cannot be written). The built-in offscreen device
// of such a picture run rasterises only that frame: the others run and record their draws alike.
void GpuPresented(Gpu& gpu);
// Forgets the screenshot setting and the frame count (read again on the next present).
void GpuScreenshotReset();

} // namespace plat
