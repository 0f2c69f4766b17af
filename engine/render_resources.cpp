// Engine resource objects. They never reach the device themselves: every creation, lock and
// release goes through the current render device, which fills and clears their handles.
#include "engine/render_resources.h"
#include <algorithm>
#include <mutex>
#include <set>
#include "engine/render_device.h"

namespace Orvex::RenderCore {

// The per-kind lists of live objects (textures may be made on the loading worker).
static std::mutex g_listMutex;
// The lists are function-local statics, built on first use, so a resource constructed during
// static start-up finds them ready. The caller must hold g_listMutex and pass a kind from 0 to
// RES_LISTS - 1, since neither is checked here.
static std::set<RenderResource*>& List(int32_t kind) {
    static std::set<RenderResource*> lists[RES_LISTS];
    return lists[kind];
}

int32_t ResourceListCount(int32_t kind) {
    if (kind < 0 || kind >= RES_LISTS) return 0;
    std::lock_guard<std::mutex> g(g_listMutex);
    return (int32_t)List(kind).size();
}

RenderResource::RenderResource(int32_t k) : kind(k) {
    // RES_BASE equals RES_LISTS, so a resource made with the default kind fails this test and goes
    // in no list.
    if (kind >= 0 && kind < RES_LISTS) {
        std::lock_guard<std::mutex> g(g_listMutex);
        List(kind).insert(this);
    }
}

// Erases from the list that kind names now, so kind must not change after construction, or a
// pointer to a dead object would stay behind in the old list.
RenderResource::~RenderResource() {
    if (kind >= 0 && kind < RES_LISTS) {
        std::lock_guard<std::mutex> g(g_listMutex);
        List(kind).erase(this);
    }
}

// Sums bits over the mip chain in 64 bits and divides by 8 once at the end, so levels smaller than
// a byte still add up. For a 4 x 4 two-dimensional texture at 32 bits with 3 mips: 512 + 128 + 32
// = 672 bits, or 84 bytes; a cube of that size gives 504.
int32_t TextureDataSize(int32_t textureKind, int32_t w, int32_t h, int32_t d, int32_t format, int32_t mips) {
    int64_t b = FormatBits(format), sum = 0;
    for (int32_t i = 0; i < mips; ++i) {
        sum += b * w * h * d;
        w = w < 2 ? 1 : w / 2;
        h = h < 2 ? 1 : h / 2;
        d = d < 2 ? 1 : d / 2;
    }
    if (textureKind == 2) sum *= 6;
    return (int32_t)(sum / 8);
}

// ---------------------------------------------------------------------------------------------

Texture::Texture() : RenderResource(RES_TEXTURE) {}

Texture::~Texture() {
    if (locked) Unlock();
    Release();
}

bool Texture::Create(int32_t k, int32_t w, int32_t h, int32_t d, int32_t f, int32_t mips, int32_t p,
                     int32_t u) {
    RenderDevice* dev = CurrentRenderDevice();
    // A texture that already has a handle is refused; Release must come first.
    if (IsValid() || !dev || k >= 4 || k < 1 || w < 1 || p >= 3 || p < 0) return false;
    // Height is checked for kinds 1 and 3 and depth for kind 3; a cube is tested on width alone.
    if ((k == 1 || k == 3) && h < 1) return false;
    if (k == 3 && d < 1) return false;
    // The device gets pointers to copies and may change them. The members are written after it
    // succeeds, so a refused request leaves the old description in place, and a granted one
    // records what the device returned.
    int32_t ww = w, hh = h, dd = d, ff = f, mm = mips, uu = u, size = 0;
    if (!dev->CreateTexture(this, k, &ww, &hh, &dd, &ff, &mm, p, &uu, &size)) return false;
    textureKind = k;
    width = ww;
    height = hh;
    depth = k == 3 ? dd : 1;
    format = ff;
    mipCount = mm;
    pool = p;
    usage = uu;
    dataSize = TextureDataSize(k, width, height, depth, format, mipCount);
    return true;
}

bool Texture::CreateRenderTarget(int32_t w, int32_t h, int32_t f, int32_t mips, bool cube) {
    RenderDevice* dev = CurrentRenderDevice();
    if (IsValid() || !dev || w < 1 || h < 1) return false;
    (void)mips;
    if (!dev->CreateRenderTargetTexture(this, w, h, f, cube)) return false;
    textureKind = cube ? 2 : 1;
    depth = 1;
    width = w;
    height = h;
    format = f;
    mipCount = 1;
    pool = POOL_DEFAULT;
    dataSize = TextureDataSize(textureKind, w, h, 1, f, 1);
    return true;
}

bool Texture::CreateDepthSurface(int32_t w, int32_t h, int32_t f) {
    RenderDevice* dev = CurrentRenderDevice();
    if (IsValid() || !dev || w < 1 || h < 1) return false;
    if (!dev->CreateDepthSurface(this, w, h, f)) return false;
    textureKind = 1;
    depth = 1;
    width = w;
    height = h;
    format = f;
    mipCount = 1;
    isDepthSurface = true;
    dataSize = TextureDataSize(1, w, h, 1, f, 1);
    return true;
}

bool Texture::Lock(int32_t level, uint8_t** bits, int32_t* pitch, const float* rect, int32_t mode) {
    RenderDevice* dev = CurrentRenderDevice();
    if (!IsValid() || !dev) return false;
    // One flag stands for the whole texture, whichever level was locked. Release and the
    // destructor read it to know that an unlock is due.
    locked = dev->LockTexture(this, level, bits, pitch, rect, mode) ? 1 : 0;
    return locked != 0;
}

void Texture::Unlock() {
    RenderDevice* dev = CurrentRenderDevice();
    if (!IsValid()) return;
    if (dev) dev->UnlockTexture(this);
    locked = 0;
}

void Texture::Release() {
    RenderDevice* dev = CurrentRenderDevice();
    if (!IsValid()) {
        // A default-pool texture that a reset could not make again has no handle but still its
        // record for re-creation: the record goes with the texture, so that no later loss or
        // reset reaches a texture that is gone.
        if (dev) dev->ReleaseTexture(this);
        return;
    }
    if (locked) Unlock(); // a locked texture is unlocked, then released
    if (dev) dev->ReleaseTexture(this);
    // Cleared after the device call, which still sees the full description and handle. With the
    // handle at 0, Create can be used on the same object again.
    dataSize = usage = width = height = depth = mipCount = 0;
    handle = 0;
}

bool Texture::CopyFrom(Texture* source) {
    if (source == this) return false;
    RenderDevice* dev = CurrentRenderDevice();
    return dev && dev->CopyTextureData(this, source);
}

bool Texture::CaptureBackBuffer() {
    RenderDevice* dev = CurrentRenderDevice();
    return dev && dev->CaptureBackBuffer(this);
}

// Gives 0 without a device, in which case TexelAddress returns the start of bits.
int32_t Texture::TexelOffset(int32_t x, int32_t y, int32_t pitch) {
    RenderDevice* dev = CurrentRenderDevice();
    return dev ? dev->TexelOffset(this, x, y, pitch) : 0;
}

uint8_t* Texture::TexelAddress(uint8_t* bits, int32_t x, int32_t y, int32_t pitch) {
    return bits + TexelOffset(x, y, pitch);
}

// ---------------------------------------------------------------------------------------------

VertexBuffer::VertexBuffer() : RenderResource(RES_VERTEXBUFFER) {}

VertexBuffer::~VertexBuffer() {
    if (IsValid())
        if (RenderDevice* dev = CurrentRenderDevice()) dev->ReleaseVertexBuffer(this);
    handle = 0;
    formatCode = 3;
    stride = count = 0;
}

bool VertexBuffer::Create(int32_t s, int32_t n, const void* data, int32_t code) {
    RenderDevice* dev = CurrentRenderDevice();
    if (IsValid() || !dev || s < 1 || n < 1 || formatCode < 0 || formatCode > 5) return false;
    if (dev->CreateVertexBuffer(this, data, s, n, true)) {
        formatCode = code;
        stride = s;
        count = n;
        state = 2;
    }
    // Success is judged by the handle the device filled in, not by its return value.
    return IsValid();
}

IndexBuffer::IndexBuffer() : RenderResource(RES_INDEXBUFFER) {}

IndexBuffer::~IndexBuffer() {
    if (IsValid())
        if (RenderDevice* dev = CurrentRenderDevice()) dev->ReleaseIndexBuffer(this);
}

bool IndexBuffer::Create(int32_t size, int32_t n, const void* data) {
    RenderDevice* dev = CurrentRenderDevice();
    if (IsValid() || !dev || n < 1) return false;
    if (dev->CreateIndexBuffer(this, data, size, n, true)) count = n;
    return IsValid();
}

// ---------------------------------------------------------------------------------------------

int32_t VertexElementSize(int32_t type) {
    static const int32_t kSize[18] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 12, 12, 4, 8, 0};
    return (type >= 0 && type < 18) ? kSize[type] : 0;
}

// Packs the six fields into 32 bits: usage index in bits 0-4, usage from 5, method from 10, type
// from 15, offset from 20, stream from 30. Keys are distinct while the small fields stay below 32,
// offset below 1024 and stream below 4. Offset 12, type 2, usage 3 and zeros elsewhere give 395267
// * 32 = 12648544.
uint32_t VertexElementKey(const VertexElement& e) {
    uint32_t k = (uint32_t)e.stream * (1u << 25) + (uint32_t)e.offset * (1u << 15) +
                 (uint32_t)e.type * (1u << 10) + (uint32_t)e.method * (1u << 5) + (uint32_t)e.usage;
    return k * (1u << 5) + (uint32_t)e.usageIndex;
}

// Order counts: the same elements in another sequence compare as different.
bool VertexElementListsEqual(const VertexElement* a, int32_t na, const VertexElement* b, int32_t nb) {
    if (na != nb) return false;
    for (int32_t i = 0; i < na; ++i)
        if (VertexElementKey(a[i]) != VertexElementKey(b[i])) return false;
    return true;
}

VertexDeclaration::~VertexDeclaration() {
    if (handle)
        if (RenderDevice* dev = CurrentRenderDevice()) dev->ReleaseVertexDeclaration(this);
}

bool VertexDeclaration::Build(const VertexElement* list) {
    RenderDevice* dev = CurrentRenderDevice();
    // The old handle goes first, so a Build that fails leaves an empty declaration, not the
    // previous one.
    if (handle && dev) dev->ReleaseVertexDeclaration(this);
    handle = 0;
    elements.clear();
    std::fill(std::begin(strides), std::end(strides), 0);
    streamCount = 0;
    if (!list) return false;
    int32_t n = 0;
    // Stops at the end marker or after VertexElementMax entries, which bounds the read when a list
    // has no marker. Each stride is the sum of element sizes, so gaps between offsets are not
    // counted: types 2, 2 and 1 on stream 0 give 12 + 12 + 8 = 32.
    for (; n < VertexElementMax && list[n].stream != 255; ++n) {
        elements.push_back(list[n]);
        if (list[n].stream >= 0 && list[n].stream < 4)
            strides[list[n].stream] += VertexElementSize(list[n].type);
    }
    // The copy stops before the marker, so it is added back for the device.
    elements.push_back(VertexElementEnd);
    for (int32_t s = 0; s < 3; ++s)
        if (strides[s]) ++streamCount;
    if (!dev || !dev->CreateVertexDeclaration(this, elements.data())) {
        elements.clear();
        std::fill(std::begin(strides), std::end(strides), 0);
        streamCount = 0;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

VertexShader::VertexShader() : RenderResource(RES_VERTEXSHADER) {}

VertexShader::~VertexShader() {
    if (IsValid())
        if (RenderDevice* dev = CurrentRenderDevice()) dev->ReleaseVertexShader(this);
    handle = 0;
}

PixelShader::PixelShader() : VertexShader(RES_PIXELSHADER) {}
PixelShader::~PixelShader() {
    if (IsValid())
        if (RenderDevice* dev = CurrentRenderDevice()) dev->ReleasePixelShader(this);
    // The VertexShader destructor runs next and would release a nonzero handle as a vertex shader;
    // zero makes it skip that.
    handle = 0;
}

ShaderProgram::ShaderProgram() : RenderResource(RES_PROGRAM) {}

// Textures are deleted unconditionally, so a pointer may appear once across both sides. Shaders
// are deleted only if their owned flag is set, as the Attach methods do.
ShaderProgram::~ShaderProgram() {
    for (Texture* t : vertexSide.textures)
        delete t;
    for (Texture* t : pixelSide.textures)
        delete t;
    if (vertexOwned) delete vertexShader;
    if (pixelOwned) delete pixelShader;
}

int32_t ShaderProgram::DataSize() const {
    int32_t sum = 0;
    for (Texture* t : vertexSide.textures)
        sum += t ? t->DataSize() : 0;
    for (Texture* t : pixelSide.textures)
        sum += t ? t->DataSize() : 0;
    if (vertexShader) sum += vertexShader->DataSize();
    if (pixelShader) sum += pixelShader->DataSize();
    return sum;
}

// Replaces the handle test: a program is valid when both shaders and all listed textures are. An
// empty texture list passes, a null entry fails.
bool ShaderProgram::IsValid() const {
    for (Texture* t : vertexSide.textures)
        if (!t || !t->IsValid()) return false;
    for (Texture* t : pixelSide.textures)
        if (!t || !t->IsValid()) return false;
    return vertexShader && vertexShader->IsValid() && pixelShader && pixelShader->IsValid();
}

static void EmptySide(ShaderProgram::Side& side) {
    for (auto& l : side.constantRecords)
        l.clear();
}

void ShaderProgram::AttachVertexShader(VertexShader* shader) {
    // Attaching the current shader again must change nothing, or it would be deleted below and
    // then kept as a dangling pointer.
    if (shader == vertexShader) return;
    // Constant records belong to the outgoing shader and are dropped; the side's textures stay.
    EmptySide(vertexSide);
    if (vertexOwned) delete vertexShader;
    vertexShader = shader;
    // The program now owns the shader, so the caller must not delete it or attach it to a second
    // program. Passing null just drops the old one.
    vertexOwned = 1;
}

void ShaderProgram::AttachPixelShader(PixelShader* shader) {
    if (shader == pixelShader) return;
    EmptySide(pixelSide);
    if (pixelOwned) delete pixelShader;
    pixelShader = shader;
    pixelOwned = 1;
}

void ShaderProgram::AttachShaders(VertexShader* vs, PixelShader* ps) {
    AttachVertexShader(vs);
    AttachPixelShader(ps);
}

void ShaderProgram::Bind() {
    if (RenderDevice* dev = CurrentRenderDevice()) dev->SetShaders(vertexShader, pixelShader);
}

} // namespace Orvex::RenderCore
