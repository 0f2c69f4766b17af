// The render device: the engine's one door to the 3D device (plat::Gpu). Engine enumerations,
// the display parameters of start-up, the state and binding caches, the registry of resources
// that must be re-made after a device reset, and the device-lost protocol of the main loop.
// Every operation takes the device lock, so the loading worker and the main thread never
// overlap their device calls.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Orvex::RenderCore {

// Advanced whenever a device is made or ends, or drops its vertex declarations: a declaration the
// look-up gave stays the answer for its list while the count stays.
extern uint32_t VertexDeclarationEpoch;

// The device lock: recursive, as a recursive mutex, but taken without a library call when no
// other thread holds it (a frame takes it some ten thousand times, nearly always free). A thread
// that finds it held yields until it is free.
class DeviceLock {
  public:
    void lock() {
        const std::thread::id me = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        while (busy_.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() {
        if (--depth_ > 0) return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        busy_.store(false, std::memory_order_release);
    }

  private:
    std::atomic<bool> busy_{false};
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // times the owner has taken it
};

// Engine formats (index into the device's format table).
enum Format : int32_t {
    FMT_NONE = 0,
    FMT_R8G8B8,
    FMT_A8R8G8B8,
    FMT_X8R8G8B8,
    FMT_R5G6B5,
    FMT_X1R5G5B5,
    FMT_A1R5G5B5,
    FMT_A4R4G4B4,
    FMT_A8,
    FMT_A2B10G10R10,
    FMT_A8B8G8R8,
    FMT_A2R10G10B10,
    FMT_A16B16G16R16,
    FMT_L8,
    FMT_DXT1,
    FMT_DXT2,
    FMT_DXT3,
    FMT_DXT4,
    FMT_DXT5,
    FMT_D16_LOCKABLE,
    FMT_D32,
    FMT_D24S8,
    FMT_D24X8,
    FMT_D16,
    FMT_D32F_LOCKABLE,
    FMT_R16F,
    FMT_G16R16F,
    FMT_A16B16G16R16F,
    FMT_R32F,
    FMT_G32R32F,
    FMT_A32B32G32R32F,
    FMT_COUNT
};

// Bits per pixel of an engine format (0 for none and out-of-range values).
int32_t FormatBits(int32_t format);
bool FormatCompressed(int32_t format);

enum Pool : int32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
enum Multisample : int32_t { MS_NONE = 0, MS_NONMASKABLE = 1, MS_2 = 2, MS_4 = 3 };
enum LockMode : int32_t { LOCK_NONE = 0, LOCK_DISCARD = 1, LOCK_READONLY = 2, LOCK_NOOVERWRITE = 3 };
enum PrimitiveKind : int32_t {
    PRIM_POINTLIST = 0,
    PRIM_LINELIST,
    PRIM_LINESTRIP,
    PRIM_TRIANGLELIST,
    PRIM_TRIANGLESTRIP,
    PRIM_TRIANGLEFAN
};
enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4 };
enum ImageFileFormat : int32_t {
    IFF_BMP = 0,
    IFF_JPG,
    IFF_TGA,
    IFF_PNG,
    IFF_DDS,
    IFF_PPM,
    IFF_DIB,
    IFF_HDR,
    IFF_PFM
};
enum CullMode : int32_t { CULL_NONE = 0, CULL_CW = 1, CULL_CCW = 2 };
enum Comparison : int32_t {
    CMP_NEVER = 0,
    CMP_LESS,
    CMP_EQUAL,
    CMP_LESSEQUAL,
    CMP_GREATER,
    CMP_NOTEQUAL,
    CMP_GREATEREQUAL,
    CMP_ALWAYS
};
enum BlendFactor : int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE,
    BLEND_SRCCOLOR,
    BLEND_INVSRCCOLOR,
    BLEND_SRCALPHA,
    BLEND_INVSRCALPHA,
    BLEND_DESTALPHA,
    BLEND_INVDESTALPHA,
    BLEND_DESTCOLOR,
    BLEND_INVDESTCOLOR
};
enum TextureAddress : int32_t {
    TADDRESS_WRAP = 0,
    TADDRESS_MIRROR,
    TADDRESS_CLAMP,
    TADDRESS_BORDER,
    TADDRESS_MIRRORONCE
};
enum TextureFilter : int32_t { TFILTER_NONE = 0, TFILTER_POINT, TFILTER_LINEAR, TFILTER_ANISOTROPIC };

// Engine render-state ids.
enum RenderStateId : int32_t {
    RS_FILLMODE = 0,
    RS_SHADEMODE,
    RS_CULLMODE,
    RS_ZENABLE,
    RS_ZFUNC,
    RS_ZWRITEENABLE,
    RS_ALPHATESTENABLE,
    RS_ALPHABLENDENABLE,
    RS_SRCBLEND,
    RS_DESTBLEND,
    RS_ALPHAFUNC,
    RS_ALPHAREF,
    RS_STENCILENABLE,
    RS_STENCILFAIL,
    RS_STENCILZFAIL,
    RS_STENCILPASS,
    RS_STENCILFUNC,
    RS_STENCILREF,
    RS_STENCILMASK,
    RS_STENCILWRITEMASK,
    RS_COLORWRITEENABLE,
    RS_MULTISAMPLEANTIALIAS,
    RS_POINTSIZE,
    RS_COUNT
};

// Vertex element usages (engine values).
enum ElementUsage : int32_t {
    USAGE_POSITION = 0,
    USAGE_BLENDWEIGHT,
    USAGE_BLENDINDICES,
    USAGE_NORMAL,
    USAGE_PSIZE,
    USAGE_TEXCOORD,
    USAGE_TANGENT,
    USAGE_BINORMAL,
    USAGE_TESSFACTOR,
    USAGE_COLOR,
    USAGE_FOG,
    USAGE_DEPTH,
    USAGE_SAMPLE
};
// Vertex element types 0 to 17, in declaration-type order.
enum ElementType : int32_t {
    ETYPE_FLOAT1 = 0,
    ETYPE_FLOAT2,
    ETYPE_FLOAT3,
    ETYPE_FLOAT4,
    ETYPE_COLOR,
    ETYPE_UBYTE4,
    ETYPE_SHORT2,
    ETYPE_SHORT4,
    ETYPE_UBYTE4N,
    ETYPE_SHORT2N,
    ETYPE_SHORT4N,
    ETYPE_USHORT2N,
    ETYPE_USHORT4N,
    ETYPE_UDEC3,
    ETYPE_DEC3N,
    ETYPE_FLOAT16_2,
    ETYPE_FLOAT16_4,
    ETYPE_UNUSED
};

// Seven sampler values: min, mag and mip filter, address U, V and W, border colour.
struct SamplerStates {
    int32_t minFilter, magFilter, mipFilter, addressU, addressV, addressW, borderColour;
    bool operator==(const SamplerStates&) const = default;
};

// What start-up passes to RenderDeviceCreate.
struct DisplayParams {
    int32_t backBufferFormat;   // engine format; start-up passes FMT_A8R8G8B8
    int32_t depthStencilFormat; // engine format; start-up passes FMT_D24S8
    int32_t width;
    int32_t height;
    uintptr_t window;
    int32_t fullScreen;
    int32_t vsync;       // start-up passes 1
    int32_t refreshRate; // full screen only
    int32_t adapter;
    int32_t multiSample; // engine multisample value
    int32_t reserved[4]; // set to 0, not read
};

// What GetPresentParams returns and ResetDevice takes.
struct DisplaySettings {
    int32_t windowed;
    int32_t width;
    int32_t height;
    int32_t backBufferFormat;
    int32_t depthFormat;
    int32_t multisample;
    uint8_t vsync;
};

class RenderDevice;
class Texture;

// The desktop's display mode, made at start-up before the device.
class DisplayModeInfo {
  public:
    DisplayModeInfo();
    virtual ~DisplayModeInfo();
    virtual int32_t Width() const;
    virtual int32_t Height() const;
    virtual int32_t Format() const; // engine format
    virtual bool IsWide() const;
    virtual float RefreshRate() const;
    bool HasSystem() const { return available_; }

  private:
    bool available_ = false;
    int32_t width_ = 0, height_ = 0, format_ = 0, refresh_ = 0;
};

class VertexShader;
class PixelShader;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
struct VertexElement;

struct ShaderPair {
    VertexShader* vertex;
    PixelShader* pixel;
};

// What a mesh draw needs: its buffers, declaration, counts and primitive kind.
struct MeshRecord {
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr; // null: drawn without indices
    VertexDeclaration* declaration = nullptr;
    int32_t firstVertex = 0, vertexCount = 0, startIndex = 0;
    int32_t primitive = 3; // engine primitive kind
    int32_t elementCount = 0;
    int32_t instanceCount = 1;
};

// A render target or depth surface kept by a Save call until its Restore.
struct SavedSurface {
    uint32_t resource = 0, level = 0, face = 0;
    bool kept = false;
};

struct DeviceCaps {
    int32_t maxTextureWidth, maxTextureHeight;
    int32_t c8, c64, cMinus1;
    int32_t maxCubeWidth, maxCubeHeight, maxVolumeWidth, maxVolumeHeight;
    int32_t maxPrimitiveCount, maxVertexIndex, maxStreams, maxVertexShaderConst, maxVertexShaderConst2;
    int32_t rest[4];
};

// One default-pool resource to re-make after a reset.
struct DeviceResourceRecord {
    Texture* holder;
    int32_t kind;        // 0 texture, 3 render-target texture, 4 depth surface
    int32_t textureKind; // 1, 2, 3; -1 for kinds 3 and 4
    int32_t width, height, format, depth, mipCount, pool, usage;
    uint8_t cube;
};

class RenderDevice {
  public:
    struct OnDeviceLostFunc {
        virtual ~OnDeviceLostFunc() = default;
        virtual bool operator()() = 0;
    };
    struct OnDeviceResetFunc {
        virtual ~OnDeviceResetFunc() = default;
        virtual bool operator()() = 0;
    };

    RenderDevice(const DisplayParams& params, bool created);
    virtual ~RenderDevice();

    // True when the 3D device exists (creation may have failed).
    bool HasDevice() const { return hasDevice_; }
    // The lock every operation takes; callers that need several calls together may hold it.
    DeviceLock& Mutex() { return mutex_; }

    virtual void Initialize();
    virtual void Shutdown();
    virtual const char* GetApiName() const { return "directx_9"; }
    virtual void GetCaps(DeviceCaps* out);
    virtual int32_t GetVideoMemory() const { return videoMemory_; }
    virtual int32_t GetShaderLevel() const { return shaderLevel_; }
    virtual void GetPresentParams(DisplaySettings* out);
    virtual bool ResetDevice(const DisplaySettings& settings, OnDeviceLostFunc* lost,
                             OnDeviceResetFunc* reset);
    virtual bool BeginScene();
    virtual bool EndScene();
    virtual bool PushRenderTarget(Texture* const targets[5]);
    virtual bool PopRenderTarget(bool resolve);
    // The device's answer: 0 success, DEVICE_LOST when the device is lost, other values failures.
    virtual int32_t Present();
    virtual bool Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    virtual bool DrawBuffers(VertexBuffer* vb, VertexDeclaration* decl, int32_t firstVertex,
                             int32_t vertexCount, IndexBuffer* ib, int32_t startIndex, int32_t primitive,
                             int32_t elementCount);
    virtual bool DrawMesh(const MeshRecord* mesh);
    // Several vertex streams (buffers[i] with strides[i]; a null buffer unbinds its stream).
    virtual bool DrawStreams(VertexDeclaration* decl, int32_t streamCount, VertexBuffer* const* buffers,
                             const int32_t* strides, int32_t firstVertex, int32_t vertexCount,
                             IndexBuffer* ib, int32_t startIndex, int32_t primitive, int32_t elementCount);
    // The indexed geometry drawn instanceCount times, stream 1 stepping once per instance.
    virtual bool DrawInstanced(VertexBuffer* vb, VertexDeclaration* decl, int32_t vertexCount,
                               IndexBuffer* ib, int32_t startIndex, int32_t primitive, int32_t elementCount,
                               VertexBuffer* instances, int32_t instanceCount);
    // As DrawInstanced; an instance count of 0 takes the mesh's.
    virtual bool DrawMeshInstanced(const MeshRecord* mesh, VertexBuffer* instances, int32_t instanceCount);
    virtual bool DrawUserPrimitives(VertexDeclaration* decl, int32_t primitive, int32_t primitiveCount,
                                    const void* data, int32_t stride);
    virtual bool GetRenderState(int32_t id, int32_t* value);
    virtual bool SetRenderState(int32_t id, int32_t value);
    // A device render state by the device's own number, unconverted and past the cache.
    virtual bool GetRenderStateRaw(int32_t id, uint32_t* value);
    virtual bool SetRenderStateRaw(int32_t id, uint32_t value);
    virtual bool GetViewport(float* x, float* y, float* w, float* h);
    virtual bool SetViewport(float x, float y, float w, float h);
    virtual bool GetScissorRect(float* x, float* y, float* w, float* h);
    virtual bool SetScissorRect(float x, float y, float w, float h);
    virtual bool SaveDepthSurface(SavedSurface* holder);
    virtual bool SetDepthSurface(Texture* texture);
    virtual bool ResolveDepthSurface(Texture* texture); // nothing to do: targets are textures already
    virtual bool RestoreDepthSurface(SavedSurface* holder);
    virtual bool SaveRenderTarget(int32_t index, SavedSurface* holder);
    virtual bool SetRenderTarget(int32_t index, Texture* texture);
    virtual bool SetRenderTargetLevel(int32_t index, Texture* texture, int32_t level);
    virtual bool ResolveRenderTarget(Texture* texture, int32_t index); // nothing to do, as above
    virtual bool RestoreRenderTarget(int32_t index, SavedSurface* holder);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexElement* elements, int32_t count);
    virtual void PushShaderPair(const ShaderPair& pair);
    virtual void PopShaderPair();
    virtual bool IsShaderPairLocked() const { return shaderLock_ > 0; }
    virtual VertexShader* GetVertexShader() const { return pair_.vertex; }
    virtual void SetVertexShader(VertexShader* shader);
    virtual void ClearVertexShader();
    virtual PixelShader* GetPixelShader() const { return pair_.pixel; }
    virtual void SetPixelShader(PixelShader* shader);
    virtual void ClearPixelShader();
    virtual void GetShaderPair(ShaderPair* out) const { *out = pair_; }
    virtual void SetShaderPair(const ShaderPair& pair) { SetShaders(pair.vertex, pair.pixel); }
    virtual void SetShaders(VertexShader* vs, PixelShader* ps);
    virtual void ClearShaders();
    virtual bool SetTextureByName(VertexShader* shader, const char* name, Texture* texture,
                                  const SamplerStates* states, int32_t* cache);
    virtual bool SetConstantVectorByName(VertexShader* shader, const char* name, const float value[4],
                                         int32_t* cache);
    virtual bool SetConstantMatrixByName(VertexShader* shader, const char* name, const float value[16],
                                         int32_t* cache);
    virtual bool SetConstantFloatByName(VertexShader* shader, const char* name, float value, int32_t* cache);
    virtual bool SetConstantIntByName(VertexShader* shader, const char* name, int32_t value, int32_t* cache);
    virtual bool SetConstantBoolByName(VertexShader* shader, const char* name, bool value, int32_t* cache);
    virtual bool SetTexture(bool pixel, int32_t sampler, Texture* texture, const SamplerStates* states);
    virtual bool SetConstantMatrix(bool pixel, int32_t reg, const float m[16]);
    virtual bool SetConstantVector(bool pixel, int32_t reg, const float v[4]);
    virtual bool SetConstantFloats(bool pixel, int32_t reg, const float* values, int32_t count);
    // Several uploads under one taking of the lock, in order: run i sends runs[i].count registers
    // from runs[i].reg on, as SetConstantVector (one) or SetConstantMatrix (four) would.
    struct ConstantRun {
        bool pixel;
        int32_t reg;
        int32_t count; // registers, 1 to 4
        const float* values;
    };
    bool SetConstantRuns(const ConstantRun* runs, int32_t count);
    virtual bool SetConstantInts(bool pixel, int32_t reg, const int32_t* values, int32_t count);
    virtual bool SetConstantBools(bool pixel, int32_t reg, const bool* values, int32_t count);
    virtual bool CheckDevice(OnDeviceLostFunc* lost, OnDeviceResetFunc* reset);
    virtual void NotifyDeviceLost();
    virtual void NotifyDeviceReset();
    virtual bool SaveBackBufferToFile(const char* path, int32_t imageFormat);
    virtual bool GenerateMipmaps(Texture* texture);
    virtual bool CreateVertexDeclaration(VertexDeclaration* decl, const VertexElement* elements);
    virtual void ReleaseVertexDeclaration(VertexDeclaration* decl);
    virtual bool CreateVertexBuffer(VertexBuffer* holder, const void* data, int32_t stride, int32_t count,
                                    bool isStatic);
    virtual void ReleaseVertexBuffer(VertexBuffer* holder);
    virtual bool LockVertexBuffer(VertexBuffer* holder, int32_t offset, int32_t size, int32_t mode,
                                  void** out);
    virtual void UnlockVertexBuffer(VertexBuffer* holder);
    virtual bool CreateIndexBuffer(IndexBuffer* holder, const void* data, int32_t indexSize, int32_t count,
                                   bool isStatic);
    virtual void ReleaseIndexBuffer(IndexBuffer* holder);
    virtual bool LockIndexBuffer(IndexBuffer* holder, int32_t offset, int32_t size, int32_t mode, void** out);
    virtual void UnlockIndexBuffer(IndexBuffer* holder);
    virtual bool CreateTexture(Texture* holder, int32_t kind, int32_t* width, int32_t* height, int32_t* depth,
                               int32_t* format, int32_t* mips, int32_t pool, int32_t* usage,
                               int32_t* dataSize);
    virtual bool CreateTextureFromMemory(Texture* holder, int32_t kind, const void* data, int32_t size,
                                         int32_t* width, int32_t* height, int32_t* depth, int32_t* format,
                                         int32_t* mips, int32_t usage);
    virtual void ReleaseTexture(Texture* holder);
    virtual bool LockTexture(Texture* texture, int32_t level, uint8_t** bits, int32_t* pitch,
                             const float* rect, int32_t mode);
    virtual void UnlockTexture(Texture* texture);
    virtual int32_t TexelOffset(Texture* texture, int32_t x, int32_t y, int32_t pitch);
    virtual bool CreateVertexShader(VertexShader* holder, const void* code, int32_t size);
    virtual void ReleaseVertexShader(VertexShader* holder);
    virtual bool CreatePixelShader(PixelShader* holder, const void* code, int32_t size);
    virtual void ReleasePixelShader(PixelShader* holder);
    virtual bool CaptureBackBuffer(Texture* texture);
    virtual bool CaptureDepthBuffer(Texture* texture);
    virtual bool CopyTexture(Texture* dst, Texture* src);
    virtual bool CopyTextureData(Texture* dst, Texture* src);
    virtual bool CreateDepthSurface(Texture* holder, int32_t width, int32_t height, int32_t format);
    virtual bool CreateRenderTargetTexture(Texture* holder, int32_t width, int32_t height, int32_t format,
                                           bool cube);
    virtual bool SaveTextureToFile(const char* path, Texture* texture, int32_t imageFormat);
    virtual void SetDefaultRenderStates();
    void ResetBindings();

    // Registry of default-pool resources (for tests and the reset).
    int32_t RegistryCount() const { return (int32_t)registry_.size(); }
    static constexpr int32_t DEVICE_LOST = (int32_t)0x88760868u;

  private:
    int32_t SendRenderState(int32_t id, int32_t value);
    bool BindStream(uint32_t stream, VertexBuffer* vb, int32_t stride);
    bool DrawBound(VertexDeclaration* decl, int32_t firstVertex, int32_t vertexCount, IndexBuffer* ib,
                   int32_t startIndex, int32_t primitive, int32_t elementCount);
    bool ResetSequence(bool windowed);
    void Register(Texture* holder, const DeviceResourceRecord& record);
    void Unregister(Texture* holder);
    bool RecreateRecord(DeviceResourceRecord& r);

    DeviceLock mutex_;
    bool hasDevice_ = false;
    bool initialized_ = false;
    int32_t shaderLock_ = 0;
    int32_t videoMemory_ = 0;
    int32_t shaderLevel_ = 0;
    DisplaySettings settings_{};
    DisplayParams params_{};
    ShaderPair pair_{};
    std::vector<std::pair<std::vector<VertexElement>, VertexDeclaration*>>* declCache_ = nullptr;
    // Binding cache.
    VertexDeclaration* boundDecl_ = nullptr;
    uint32_t boundStreams_[4] = {};
    uint32_t boundIndices_ = 0;
    uint32_t boundTextures_[20] = {};
    SamplerStates boundSamplers_[20] = {};
    bool samplerValid_[20] = {};
    uint32_t boundVs_ = 0, boundPs_ = 0;
    int32_t stateValues_[RS_COUNT] = {};
    bool stateUnsent_[RS_COUNT] = {};
    bool caching_ = false;
    // Render targets: the ones saved by PushRenderTarget and the current ones.
    uint32_t savedTargets_[5][3] = {};
    bool pushed_ = false;
    Texture* currentTargets_[5] = {};
    std::map<Texture*, DeviceResourceRecord> registry_;
    std::map<Texture*, std::pair<uint32_t, uint32_t>> lockedSurfaces_; // texture -> {level, face}
    DeviceCaps* caps_ = nullptr;
};
} // namespace Orvex::RenderCore

using Orvex::RenderCore::DisplayModeInfo;
using Orvex::RenderCore::DisplayParams;
using Orvex::RenderCore::DisplaySettings;
using Orvex::RenderCore::RenderDevice;

// Makes the display-mode record and keeps it (start-up calls this first); a second call keeps
// the first. DisplayModeDestroy deletes it.
DisplayModeInfo* DisplayModeCreate();
void DisplayModeDestroy();
void DisplayModeRelease(); // same as DisplayModeDestroy
DisplayModeInfo* DisplayModeCurrent();
extern DisplayModeInfo* DisplayModes; // the record made by DisplayModeCreate, or null

// Makes a device from the display-mode record. The device is returned also when the 3D device
// could not be created (it then draws nothing; RenderDevice::HasDevice() tells).
RenderDevice* RenderDeviceCreate(const DisplayParams& params);
// Makes the device current and initialises it, unless one is current already (false).
bool SetCurrentRenderDevice(RenderDevice* device);
RenderDevice* CurrentRenderDevice();
// Shuts the current device down and clears it (the object itself is deleted by its owner).
void ReleaseCurrentRenderDevice();

// Set by ScenePresent when Present reports a lost device.
extern bool DeviceLostFlag;

// Asked by the main loop before each frame: true while no frame may run (window inactive, or
// the device lost and not yet reset). Polls and resets the device while it is lost. The
// argument-less form reads the shell's AppActive flag.
bool DeviceLostCheck(bool appActive);
bool DeviceLostCheck();
