// Engine objects that stand for device resources: textures, vertex and index buffers, vertex
// declarations, shaders and shader programs. Each keeps its engine-side description and a
// device handle that the render device fills and releases; the device can release and re-make
// the handles of default-pool resources around a reset while the objects stay the same.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvex::RenderCore {

class RenderDevice;

enum ResourceKind : int32_t {
    RES_TEXTURE = 0,
    RES_VERTEXBUFFER = 1,
    RES_INDEXBUFFER = 2,
    RES_PROGRAM = 5,
    RES_VERTEXSHADER = 6,
    RES_PIXELSHADER = 7,
    RES_BASE = 11,
    RES_LISTS = 11,
};

// Number of live objects of a kind (the per-kind lists the device keeps).
int32_t ResourceListCount(int32_t kind);

class RenderResource {
  public:
    explicit RenderResource(int32_t kind = RES_BASE);
    virtual ~RenderResource();
    RenderResource(const RenderResource&) = delete;
    RenderResource& operator=(const RenderResource&) = delete;
    virtual int32_t DataSize() const { return 0; }
    virtual bool IsValid() const { return handle != 0; }

    int32_t kind;
    int32_t state = 1;
    uint32_t handle = 0;  // device handle, 0 = not created
    uint32_t handle2 = 0; // a second device word
    std::string name, name2;
};

// Texture data size: bits per pixel x w x h x d over the mip chain (halving, never below 1),
// times 6 for a cube, divided by 8.
int32_t TextureDataSize(int32_t textureKind, int32_t width, int32_t height, int32_t depth, int32_t format,
                        int32_t mips);

class Texture : public RenderResource {
  public:
    Texture();
    ~Texture() override;
    int32_t DataSize() const override { return dataSize; }

    bool Create(int32_t kind, int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mips,
                int32_t pool, int32_t usage);
    bool CreateRenderTarget(int32_t width, int32_t height, int32_t format, int32_t mips, bool cube);
    bool CreateDepthSurface(int32_t width, int32_t height, int32_t format);
    bool Lock(int32_t level, uint8_t** bits, int32_t* pitch, const float* rect, int32_t mode);
    void Unlock();
    void Release();
    bool CopyFrom(Texture* source);
    bool CaptureBackBuffer();
    int32_t TexelOffset(int32_t x, int32_t y, int32_t pitch);
    uint8_t* TexelAddress(uint8_t* bits, int32_t x, int32_t y, int32_t pitch);
    bool IsCube() const { return textureKind == 2; }
    bool IsVolume() const { return textureKind == 3; }

    // Setters keep a value only within bounds.
    void SetTextureKind(int32_t v) {
        if (v >= 0 && v < 4) textureKind = v;
    }
    void SetWidth(int32_t v) {
        if (v > 0) width = v;
    }
    void SetHeight(int32_t v) {
        if (v > 0) height = v;
    }
    void SetMipCount(int32_t v) {
        if (v >= 1 && v <= 31) mipCount = v;
    }
    void SetDepth(int32_t v) { depth = (textureKind == 3 && v > 0) ? v : (textureKind == 3 ? depth : 1); }

    int32_t textureKind = 1; // 1 two-dimensional, 2 cube, 3 volume
    int32_t dataSize = 0;
    int32_t usage = 0;
    int32_t width = 0, height = 0, depth = 1;
    int32_t mipCount = 1;
    int32_t format = 0;
    int32_t pool = 0;
    uint8_t locked = 0;
    bool isDepthSurface = false;
};

class VertexBuffer : public RenderResource {
  public:
    VertexBuffer();
    ~VertexBuffer() override;
    int32_t DataSize() const override { return count * stride; }
    bool Create(int32_t stride, int32_t count, const void* data, int32_t formatCode);

    int32_t formatCode = 3;
    int32_t stride = 0;
    int32_t count = 0;
    uint8_t flag = 0;
    bool isStatic = false;
};

class IndexBuffer : public RenderResource {
  public:
    IndexBuffer();
    ~IndexBuffer() override;
    int32_t DataSize() const override { return count * indexSize; }
    bool Create(int32_t indexSize, int32_t count, const void* data);

    int32_t indexSize = 2;
    int32_t count = 0;
    bool isStatic = false;
};

// One vertex element: stream (255 ends a list), offset, type, method, usage, usage index.
struct VertexElement {
    int32_t stream, offset, type, method, usage, usageIndex;
};
constexpr VertexElement VertexElementEnd = {255, 0, 17, 0, 0, 0};
constexpr int32_t VertexElementMax = 64;

int32_t VertexElementSize(int32_t type);
uint32_t VertexElementKey(const VertexElement& e);
bool VertexElementListsEqual(const VertexElement* a, int32_t na, const VertexElement* b, int32_t nb);

class VertexDeclaration {
  public:
    VertexDeclaration() = default;
    ~VertexDeclaration();
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
    bool Build(const VertexElement* elements);
    int32_t Stride() const { return strides[0]; }

    uint32_t handle = 0;
    std::vector<VertexElement> elements; // ends with the end marker
    int32_t strides[4] = {};
    int32_t streamCount = 0;
};

// A shader's constant names: name -> {register set (0 float, 1 int, 2 bool, 3 sampler), register}.
struct ShaderConstant {
    int32_t set;
    int32_t reg;
};
using ShaderConstantTable = std::map<std::string, ShaderConstant>;

class VertexShader : public RenderResource {
  public:
    VertexShader();
    explicit VertexShader(int32_t kind) : RenderResource(kind) {}
    ~VertexShader() override;
    int32_t DataSize() const override { return byteCount; }
    int32_t byteCount = 0;
    ShaderConstantTable constants;
};

class PixelShader : public VertexShader {
  public:
    PixelShader();
    ~PixelShader() override;
};

class ShaderProgram : public RenderResource {
  public:
    ShaderProgram();
    ~ShaderProgram() override;
    int32_t DataSize() const override;
    bool IsValid() const override;
    void AttachVertexShader(VertexShader* shader);
    void AttachPixelShader(PixelShader* shader);
    void AttachShaders(VertexShader* vs, PixelShader* ps);
    void Bind();

    struct Side {
        std::vector<int32_t> constantRecords[6];
        std::vector<Texture*> textures; // owned
    };
    Side vertexSide, pixelSide;
    VertexShader* vertexShader = nullptr;
    uint8_t vertexOwned = 0;
    PixelShader* pixelShader = nullptr;
    uint8_t pixelOwned = 0;
    std::vector<int32_t> records;
};

} // namespace Orvex::RenderCore
