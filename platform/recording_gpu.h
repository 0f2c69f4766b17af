// Headless 3D device: keeps every state, sampler, stream, declaration, shader and constant
// register; textures, surfaces, the back buffer and depth surface are real byte arrays (lock,
// copy, clear, capture, mip levels); every draw is logged; fault switches let tests make device
// creation fail, Present report a lost device and script the cooperative-level answers.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>
#include "platform/gpu.h"

namespace plat {

struct GpuDrawRecord {
    GpuHandle vertexShader = 0, pixelShader = 0;
    GpuHandle declaration = 0;
    GpuPrimitive primitive = GpuPrimitive::PointList;
    uint32_t primitiveCount = 0;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    bool indexed = false;
    bool user = false;             // vertices passed with the call
    std::vector<uint8_t> vertices; // copy of the vertex bytes
    GpuHandle textures[GpuPixelSamplers] = {};
    GpuViewport viewport{};
    GpuRect scissor{};
    bool scissorEnabled = false;
    GpuSurfaceRef target{};
    GpuHandle streamBuffers[GpuStreams] = {}; // buffers bound at the draw
    uint32_t streamFrequency[GpuStreams] = {};
    float pixelConstant0[4] = {}; // pixel constant register 0 at the draw (the shaders' combine code)
    float layerCodes[8] = {};     // x of pixel constant registers 0-7 at the draw (each texture layer's code)
    float textureLayers = 0.0f;   // x of vertex constant register 155 at the draw (texture layers drawn)
    float fog = 0.0f;             // x of pixel constant register 50 at the draw (the fog mode, 0 unfogged)
    uint32_t destBlend = 0;         // the destination blend factor at the draw
    uint32_t depthFunc = 0;         // the depth compare function at the draw
};

struct GpuClearRecord {
    uint32_t flags;
    uint32_t argb;
    float z;
    uint32_t stencil;
};

class RecordingGpu : public Gpu {
  public:
    RecordingGpu();
    ~RecordingGpu() override;

    // Fault switches and scripted answers.
    bool systemAvailable = true; // false: no 3D system (display-mode record without it)
    bool failCreate = false;     // CreateDevice fails
    bool failReset = false;      // Reset fails
    bool failResourceCreation = false;
    std::deque<GpuResult> cooperativeSequence; // answers of TestCooperativeLevel while lost
    std::vector<std::string> adapters{"Recording adapter"};
    std::vector<GpuMultisample> multisampleRefused;
    uint32_t videoMemory = 256u << 20;
    GpuDisplayMode desktop{1920, 1080, GpuFormat::X8R8G8B8, 60};
    GpuCaps caps{4096, 4096, 0xFFFFF, 0xFFFFFF, 16, 256, 0x300, 0x300};
    // Makes the device lost: Present answers DeviceLost until a successful Reset.
    void LoseDevice();
    bool lost = false;

    // What was received.
    int32_t createdAdapter = -1;
    GpuPresentParams created{};
    uint32_t renderStates[(int)GpuRenderState::Count] = {};
    uint32_t renderStateSets[(int)GpuRenderState::Count] = {};
    uint32_t samplerStates[GpuPixelSamplers + GpuVertexSamplers][(int)GpuSamplerState::Count] = {};
    GpuHandle textures[GpuPixelSamplers + GpuVertexSamplers] = {};
    uint32_t textureSets = 0;
    struct Stream {
        GpuHandle buffer;
        uint32_t offset, stride, frequency;
    } streams[GpuStreams] = {};
    GpuHandle indices = 0;
    GpuHandle declaration = 0;
    uint32_t declarationSets = 0;
    GpuHandle vertexShader = 0, pixelShader = 0;
    uint32_t shaderSets = 0;
    float vsConstF[GpuFloatRegisters * 4] = {};
    float psConstF[GpuFloatRegisters * 4] = {};
    int32_t vsConstI[GpuIntRegisters * 4] = {}, psConstI[GpuIntRegisters * 4] = {};
    int32_t vsConstB[GpuBoolRegisters] = {}, psConstB[GpuBoolRegisters] = {};
    uint32_t constantSets = 0;
    GpuViewport viewport{};
    GpuRect scissor{};
    // The draw log and clear list. With keepEveryFrame off they hold the current frame only:
    // the first clear, draw or scene begun after a Present starts them anew (the counters below
    // keep running). The program's device runs so; a device made by a test keeps everything.
    std::vector<GpuDrawRecord> draws;
    std::vector<GpuClearRecord> clears;
    bool keepEveryFrame = true;
    uint32_t beginScenes = 0, endScenes = 0, presents = 0, resets = 0, clearCalls = 0;
    bool inScene = false;

    // Called with every draw of every recording device as it is logged (null: none); a test's
    // watch over the draws it makes.
    static inline void (*drawObserver)(RecordingGpu& gpu, const GpuDrawRecord& draw) = nullptr;

    // Inspection helpers.
    const float* VertexConstant(uint32_t reg) const { return &vsConstF[reg * 4]; }
    const float* PixelConstant(uint32_t reg) const { return &psConstF[reg * 4]; }
    // Texel of a 32-bit surface as 0xAARRGGBB (0 when out of range or not 32-bit).
    virtual uint32_t ReadPixel(GpuSurfaceRef surface, int32_t x, int32_t y);
    // Live resources by kind: 0 declaration, 1 buffer, 2 shader, 3 texture, 4 surface.
    int32_t LiveCount(int kind) const;
    int32_t LiveDefaultPool() const;
    std::vector<GpuVertexElement> DeclarationElements(GpuHandle declaration) const;
    std::vector<uint8_t> ShaderCode(GpuHandle shader) const;

    // Gpu.
    bool Available() override { return systemAvailable; }
    GpuDisplayMode DesktopMode() override { return desktop; }
    int32_t AdapterCount() override { return (int32_t)adapters.size(); }
    const char* AdapterDescription(int32_t adapter) override;
    bool CheckMultisample(int32_t adapter, GpuFormat format, GpuMultisample type) override;
    uint32_t VideoMemoryBytes() override { return videoMemory; }
    bool CreateDevice(int32_t adapter, const GpuPresentParams& params) override;
    void DestroyDevice() override;
    bool HasDevice() override { return device_; }
    GpuCaps Caps() override { return caps; }
    GpuResult TestCooperativeLevel() override;
    GpuResult Reset(const GpuPresentParams& params) override;
    GpuPresentParams PresentParams() override { return created; }
    GpuResult BeginScene() override;
    GpuResult EndScene() override;
    GpuResult Present() override;
    void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    void SetRenderState(GpuRenderState state, uint32_t value) override;
    uint32_t GetRenderState(GpuRenderState state) override;
    void SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) override;
    void SetTexture(uint32_t sampler, GpuHandle texture) override;
    void SetViewport(const GpuViewport& v) override { viewport = v; }
    GpuViewport GetViewport() override { return viewport; }
    void SetScissorRect(const GpuRect& rect) override { scissor = rect; }
    GpuRect GetScissorRect() override { return scissor; }
    GpuHandle CreateVertexDeclaration(const GpuVertexElement* elements, uint32_t count) override;
    void ReleaseVertexDeclaration(GpuHandle declaration) override { Release(declaration); }
    void SetVertexDeclaration(GpuHandle d) override;
    GpuHandle CreateBuffer(uint32_t bytes, uint32_t usage, GpuPool pool, GpuFormat indexFormat) override;
    bool LockBuffer(GpuHandle buffer, uint32_t offset, uint32_t bytes, uint32_t flags, void** out) override;
    void UnlockBuffer(GpuHandle buffer) override;
    void SetStreamSource(uint32_t stream, GpuHandle buffer, uint32_t offset, uint32_t stride) override;
    void SetStreamFrequency(uint32_t stream, uint32_t value) override;
    void SetIndices(GpuHandle buffer) override { indices = buffer; }
    void DrawPrimitive(GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) override;
    void DrawIndexedPrimitive(GpuPrimitive kind, uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount) override;
    void DrawPrimitiveUp(GpuPrimitive kind, uint32_t primitiveCount, const void* data,
                         uint32_t stride) override;
    GpuHandle CreateVertexShader(const void* code, uint32_t bytes) override;
    GpuHandle CreatePixelShader(const void* code, uint32_t bytes) override;
    void SetVertexShader(GpuHandle shader) override;
    void SetPixelShader(GpuHandle shader) override;
    void SetShaderConstantF(bool pixel, uint32_t reg, const float* values, uint32_t count4) override;
    void SetShaderConstantI(bool pixel, uint32_t reg, const int32_t* values, uint32_t count4) override;
    void SetShaderConstantB(bool pixel, uint32_t reg, const int32_t* values, uint32_t count) override;
    GpuHandle CreateTexture(GpuTextureKind kind, int32_t width, int32_t height, int32_t depth, int32_t levels,
                            GpuFormat format, GpuPool pool, uint32_t usage) override;
    GpuHandle CreateDepthSurface(int32_t width, int32_t height, GpuFormat format) override;
    bool TextureInfo(GpuHandle texture, GpuTextureKind* kind, int32_t* width, int32_t* height, int32_t* depth,
                     int32_t* levels, GpuFormat* format) override;
    bool LockSurface(GpuSurfaceRef surface, const GpuRect* rect, uint32_t flags, GpuLocked* out) override;
    void UnlockSurface(GpuSurfaceRef surface) override;
    bool SurfaceSize(GpuSurfaceRef surface, int32_t* width, int32_t* height, GpuFormat* format) override;
    bool CopySurface(GpuSurfaceRef dst, GpuSurfaceRef src) override;
    bool FilterMips(GpuHandle texture) override;
    GpuSurfaceRef BackBuffer() override { return GpuSurfaceRef{backBuffer_, 0, 0}; }
    GpuSurfaceRef DepthSurface() override { return depthTarget_; }
    void SetRenderTarget(uint32_t index, GpuSurfaceRef surface) override;
    GpuSurfaceRef GetRenderTarget(uint32_t index) override;
    void SetDepthSurface(GpuSurfaceRef surface) override { depthTarget_ = surface; }
    bool SaveSurfacePng(GpuSurfaceRef surface, const char* path) override;
    void Release(GpuHandle resource) override;

    struct Level {
        int32_t width = 0, height = 0, depth = 1;
        int32_t pitch = 0, rows = 0;
        std::vector<uint8_t> bytes;
        bool locked = false;
        // Clears not written yet, applied in order once anything looks at the bytes (see Settle):
        // each sets the texels of its rectangle to (texel & keep) | value. A fill keeps nothing;
        // a depth or stencil clear alone keeps the other part. A clear of the whole level starts
        // the list anew.
        struct PendingClear {
            int32_t x0, y0, x1, y1;
            uint32_t keep, value;
        };
        bool pending = false;
        uint8_t pendingBytes = 0; // bytes of a texel of the pending clears
        std::vector<PendingClear> pendingClears;
    };
    struct Resource {
        int kind = 0; // 0 declaration, 1 buffer, 2 shader, 3 texture, 4 surface
        bool pixelShader = false;
        GpuTextureKind textureKind = GpuTextureKind::Plain;
        GpuFormat format = GpuFormat::Unknown;
        GpuPool pool = GpuPool::Managed;
        uint32_t usage = 0;
        std::vector<std::vector<Level>> faces; // textures and surfaces: faces x levels
        std::vector<uint8_t> data;             // buffers and shader code
        bool locked = false;
        bool implicit = false; // the back buffer and automatic depth surface
        std::vector<GpuVertexElement> elements;
        bool pending = false; // a level holds a clear not written yet
    };

  protected:
    // Shared with devices built over this one (the OpenGL device keeps its states and bytes here).
    // Both write any clear still pending on the resource first, so that its bytes are as cleared.
    GpuHandle Add(Resource&& r);
    Resource* Find(GpuHandle h, int kind);
    Level* FindLevel(GpuSurfaceRef s, Resource** owner = nullptr);
    // The same look-up leaving a pending clear pending: for what reads no bytes (sizes, formats).
    Resource* Peek(GpuHandle h, int kind);
    Level* PeekLevel(GpuSurfaceRef s, Resource** owner = nullptr);
    void MakeImplicit(const GpuPresentParams& params);
    void StartFrameLog();
    void Log(bool user, GpuPrimitive kind, uint32_t primitives, const uint8_t* data, uint32_t stride,
             bool indexed);

    bool device_ = false;
    bool presented_ = false; // a Present came since the log was last started
    // Vertex copies of a frame's draw log that was started anew, kept for the next frame's draws:
    // their storage is taken again instead of allocated for every draw.
    std::vector<std::vector<uint8_t>> spareVertices_;
    GpuHandle next_ = 1;
    std::map<GpuHandle, Resource> resources_;
    GpuHandle backBuffer_ = 0, autoDepth_ = 0;
    GpuSurfaceRef targets_[GpuRenderTargets] = {};
    GpuSurfaceRef depthTarget_{};
};

} // namespace plat
