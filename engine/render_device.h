// The render device: the engine's one door to the 3D device (plat::Gpu). Engine enumerations,
// the display parameters of start-up, the state and binding caches, the registry of resources
// that must be re-made after a device reset, and the device-lost protocol of the main loop.
// Every operation takes the device lock, so the loading worker and the main thread never
// overlap their device calls.
#pragma once
#include <cstdint>

namespace Orvex::RenderCore {

// Engine formats (index into the device's format table).
enum Format : int32_t {
    FMT_NONE = 0, FMT_R8G8B8, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5,
    FMT_A4R4G4B4, FMT_A8, FMT_A2B10G10R10, FMT_A8B8G8R8, FMT_A2R10G10B10, FMT_A16B16G16R16, FMT_L8,
    FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5, FMT_D16_LOCKABLE, FMT_D32, FMT_D24S8, FMT_D24X8,
    FMT_D16, FMT_D32F_LOCKABLE, FMT_R16F, FMT_G16R16F, FMT_A16B16G16R16F, FMT_R32F, FMT_G32R32F,
    FMT_A32B32G32R32F, FMT_COUNT
};

// Bits per pixel of an engine format (0 for none and out-of-range values).
int32_t FormatBits(int32_t format);
bool FormatCompressed(int32_t format);

enum Pool : int32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
enum Multisample : int32_t { MS_NONE = 0, MS_NONMASKABLE = 1, MS_2 = 2, MS_4 = 3 };
enum LockMode : int32_t { LOCK_NONE = 0, LOCK_DISCARD = 1, LOCK_READONLY = 2, LOCK_NOOVERWRITE = 3 };
enum PrimitiveKind : int32_t { PRIM_POINTLIST = 0, PRIM_LINELIST, PRIM_LINESTRIP, PRIM_TRIANGLELIST, PRIM_TRIANGLESTRIP, PRIM_TRIANGLEFAN };
enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4 };
enum ImageFileFormat : int32_t { IFF_BMP = 0, IFF_JPG, IFF_TGA, IFF_PNG, IFF_DDS, IFF_PPM, IFF_DIB, IFF_HDR, IFF_PFM };
enum CullMode : int32_t { CULL_NONE = 0, CULL_CW = 1, CULL_CCW = 2 };
enum Comparison : int32_t { CMP_NEVER = 0, CMP_LESS, CMP_EQUAL, CMP_LESSEQUAL, CMP_GREATER, CMP_NOTEQUAL, CMP_GREATEREQUAL, CMP_ALWAYS };
enum BlendFactor : int32_t { BLEND_ZERO = 0, BLEND_ONE, BLEND_SRCCOLOR, BLEND_INVSRCCOLOR, BLEND_SRCALPHA, BLEND_INVSRCALPHA, BLEND_DESTALPHA, BLEND_INVDESTALPHA, BLEND_DESTCOLOR, BLEND_INVDESTCOLOR };
enum TextureAddress : int32_t { TADDRESS_WRAP = 0, TADDRESS_MIRROR, TADDRESS_CLAMP, TADDRESS_BORDER, TADDRESS_MIRRORONCE };
enum TextureFilter : int32_t { TFILTER_NONE = 0, TFILTER_POINT, TFILTER_LINEAR, TFILTER_ANISOTROPIC };

// Engine render-state ids.
enum RenderStateId : int32_t {
    RS_FILLMODE = 0, RS_SHADEMODE, RS_CULLMODE, RS_ZENABLE, RS_ZFUNC, RS_ZWRITEENABLE, RS_ALPHATESTENABLE,
    RS_ALPHABLENDENABLE, RS_SRCBLEND, RS_DESTBLEND, RS_ALPHAFUNC, RS_ALPHAREF, RS_STENCILENABLE,
    RS_STENCILFAIL, RS_STENCILZFAIL, RS_STENCILPASS, RS_STENCILFUNC, RS_STENCILREF, RS_STENCILMASK,
    RS_STENCILWRITEMASK, RS_COLORWRITEENABLE, RS_MULTISAMPLEANTIALIAS, RS_POINTSIZE, RS_COUNT
};

// Vertex element usages (engine values).
enum ElementUsage : int32_t {
    USAGE_POSITION = 0, USAGE_BLENDWEIGHT, USAGE_BLENDINDICES, USAGE_NORMAL, USAGE_PSIZE, USAGE_TEXCOORD,
    USAGE_TANGENT, USAGE_BINORMAL, USAGE_TESSFACTOR, USAGE_COLOR, USAGE_FOG, USAGE_DEPTH, USAGE_SAMPLE
};
// Vertex element types 0 to 17, in declaration-type order.
enum ElementType : int32_t {
    ETYPE_FLOAT1 = 0, ETYPE_FLOAT2, ETYPE_FLOAT3, ETYPE_FLOAT4, ETYPE_COLOR, ETYPE_UBYTE4, ETYPE_SHORT2,
    ETYPE_SHORT4, ETYPE_UBYTE4N, ETYPE_SHORT2N, ETYPE_SHORT4N, ETYPE_USHORT2N, ETYPE_USHORT4N,
    ETYPE_UDEC3, ETYPE_DEC3N, ETYPE_FLOAT16_2, ETYPE_FLOAT16_4, ETYPE_UNUSED
};

// Seven sampler values: min, mag and mip filter, address U, V and W, border colour.
struct SamplerStates {
    int32_t minFilter, magFilter, mipFilter, addressU, addressV, addressW, borderColour;
    bool operator==(const SamplerStates&) const = default;
};

// What start-up passes to RenderDeviceCreate.
struct DisplayParams {
    int32_t backBufferFormat; // engine format; start-up passes FMT_A8R8G8B8
    int32_t depthFormat;      // engine format; start-up passes FMT_D24S8
    int32_t width;
    int32_t height;
    void* window;
    uint8_t fullScreen;
    uint8_t vsync;            // start-up passes 1
    int32_t refreshRate;      // full screen only
    int32_t adapter;
    int32_t multisample;      // engine multisample value
    int32_t reserved;         // set to 0, not read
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

} // namespace Orvex::RenderCore

using Orvex::RenderCore::DisplayModeInfo;
using Orvex::RenderCore::DisplayParams;
using Orvex::RenderCore::DisplaySettings;
using Orvex::RenderCore::RenderDevice;

// Makes the display-mode record and keeps it (start-up calls this first); a second call keeps
// the first. DisplayModeDestroy deletes it.
DisplayModeInfo* DisplayModeCreate();
void DisplayModeDestroy();
DisplayModeInfo* DisplayModeCurrent();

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
// the device lost and not yet reset). Polls and resets the device while it is lost.
bool DeviceLostCheck(bool appActive);
