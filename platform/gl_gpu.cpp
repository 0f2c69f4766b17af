// The OpenGL device. Resources live twice: their bytes in the recording device's records (the
// truth for the CPU side) and their OpenGL objects here, made and filled on first use. A flag
// per resource says which side is newer: "dirty" after a CPU write (uploaded before the next
// use), "drawn" after the device drew into it (read back before the next CPU read).
//
// Rows: the device draws every target top row first in memory (clip y is negated in the
// programs), so render targets, the back buffer and loaded textures share one row order and a
// read-back needs no flip; only the present to the window turns the picture over.
#include "platform/gl_gpu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/desktop.h"
#include "platform/gl_context.h"
#include "platform/gl_functions.h"
#include "platform/gl_programs.h"
#include "platform/video.h"
#include "platform/window.h"

namespace plat {

#if ZEL_HAVE_GL

namespace {

constexpr GLenum kCompressedRgbDxt1 = 0x83F1; // RGBA, one-bit alpha
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;

// Upload description of a format: internal format, pixel format and type, channel swizzle.
struct Upload {
    GLint internal;
    GLenum format, type;
    GLint swizzle[4];
    bool ok;
};

Upload UploadOf(GpuFormat f) {
    const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    Upload u{GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
    switch (f) {
    case GpuFormat::A8R8G8B8:
        break;
    case GpuFormat::X8R8G8B8:
        u.swizzle[3] = GL_ONE;
        break;
    case GpuFormat::A8B8G8R8:
        u.format = GL_RGBA;
        break;
    case GpuFormat::R8G8B8:
        u = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {rgba[0], rgba[1], rgba[2], GL_ONE}, true};
        break;
    case GpuFormat::R5G6B5:
        u = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {rgba[0], rgba[1], rgba[2], GL_ONE}, true};
        break;
    case GpuFormat::X1R5G5B5:
        u = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {rgba[0], rgba[1], rgba[2], GL_ONE}, true};
        break;
    case GpuFormat::A1R5G5B5:
        u = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    case GpuFormat::A4R4G4B4:
        u = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    case GpuFormat::A8:
        u = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, true};
        break;
    case GpuFormat::L8:
        u = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, true};
        break;
    case GpuFormat::A2B10G10R10:
        u = {
            GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    case GpuFormat::A2R10G10B10:
        u = {
            GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    case GpuFormat::A16B16G16R16:
        u = {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    case GpuFormat::R16F:
        u = {GL_R16F, GL_RED, GL_HALF_FLOAT, {rgba[0], GL_ONE, GL_ONE, GL_ONE}, true};
        break;
    case GpuFormat::G16R16F:
        u = {GL_RG16F, GL_RG, GL_HALF_FLOAT, {rgba[0], rgba[1], GL_ONE, GL_ONE}, true};
        break;
    case GpuFormat::A16B16G16R16F:
        u = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    case GpuFormat::R32F:
        u = {GL_R32F, GL_RED, GL_FLOAT, {rgba[0], GL_ONE, GL_ONE, GL_ONE}, true};
        break;
    case GpuFormat::G32R32F:
        u = {GL_RG32F, GL_RG, GL_FLOAT, {rgba[0], rgba[1], GL_ONE, GL_ONE}, true};
        break;
    case GpuFormat::A32B32G32R32F:
        u = {GL_RGBA32F, GL_RGBA, GL_FLOAT, {rgba[0], rgba[1], rgba[2], rgba[3]}, true};
        break;
    default:
        u.ok = false; // compressed (handled apart), depth and index formats
        break;
    }
    return u;
}

bool IsDepthFormat(GpuFormat f) {
    return f >= GpuFormat::D16Lockable && f <= GpuFormat::D32FLockable;
}

// ---- Compressed blocks decoded on upload when the driver lacks them ---------------------------

uint32_t Rgb565ToArgb(uint16_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
        out |= ((((a >> s) & 0xFF) * wa + ((b >> s) & 0xFF) * wb) / div) << s;
    return out | 0xFF000000u;
}

// One 4 x 4 colour block into texels (0xAARRGGBB); one-bit alpha when fourColour is false.
void DecodeColourBlock(const uint8_t* b, bool dxt1, uint32_t out[16]) {
    uint16_t c0 = (uint16_t)(b[0] | b[1] << 8), c1 = (uint16_t)(b[2] | b[3] << 8);
    uint32_t p[4];
    p[0] = Rgb565ToArgb(c0);
    p[1] = Rgb565ToArgb(c1);
    if (!dxt1 || c0 > c1) {
        p[2] = Mix(p[0], p[1], 2, 1, 3);
        p[3] = Mix(p[0], p[1], 1, 2, 3);
    } else {
        p[2] = Mix(p[0], p[1], 1, 1, 2);
        p[3] = 0;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = p[(b[4 + i / 4] >> ((i % 4) * 2)) & 3];
}

} // namespace

// Decodes a DXT1/DXT3/DXT5 level of w x h texels (blocks in `bytes` of `size` bytes) into
// 0xAARRGGBB words; false when the data is shorter than the level needs.
bool GlDecodeDxt(GpuFormat f, const uint8_t* bytes, size_t size, int32_t w, int32_t h,
                 std::vector<uint32_t>* out) {
    const bool dxt1 = f == GpuFormat::Dxt1;
    const bool dxt5 = f == GpuFormat::Dxt4 || f == GpuFormat::Dxt5;
    const size_t blockBytes = dxt1 ? 8 : 16;
    const int32_t bw = std::max(1, (w + 3) / 4), bh = std::max(1, (h + 3) / 4);
    if (w < 1 || h < 1 || size < (size_t)bw * bh * blockBytes) return false;
    out->assign((size_t)w * h, 0);
    for (int32_t by = 0; by < bh; ++by)
        for (int32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* b = bytes + ((size_t)by * bw + bx) * blockBytes;
            uint32_t texels[16];
            DecodeColourBlock(dxt1 ? b : b + 8, dxt1, texels);
            if (!dxt1) {
                uint8_t alpha[16];
                if (dxt5) {
                    uint32_t a[8];
                    a[0] = b[0];
                    a[1] = b[1];
                    if (a[0] > a[1]) {
                        for (int i = 1; i < 7; ++i)
                            a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
                    } else {
                        for (int i = 1; i < 5; ++i)
                            a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
                        a[6] = 0;
                        a[7] = 255;
                    }
                    uint64_t bits = 0;
                    for (int i = 0; i < 6; ++i)
                        bits |= (uint64_t)b[2 + i] << (8 * i);
                    for (int i = 0; i < 16; ++i)
                        alpha[i] = (uint8_t)a[(bits >> (3 * i)) & 7];
                } else {
                    for (int i = 0; i < 16; ++i)
                        alpha[i] = (uint8_t)(((b[i / 2] >> ((i % 2) * 4)) & 15) * 17);
                }
                for (int i = 0; i < 16; ++i)
                    texels[i] = (texels[i] & 0xFFFFFFu) | (uint32_t)alpha[i] << 24;
            }
            for (int i = 0; i < 16; ++i) {
                int32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < w && y < h) (*out)[(size_t)y * w + x] = texels[i];
            }
        }
    return true;
}

struct GlGpu::Impl {
    GlContext* context = nullptr;
    const GlFunctions* gl = nullptr;
    bool s3tc = false;
    std::string sources[GlProgramCount][2];
    // The programs linked in the context, kept from one device to the next (a device made
    // again in the same context links only the programs whose sources changed), with the
    // sources each was linked from. Every draw sets all of a program's uniforms but the fixed
    // texture units, so a kept program draws as a new one would.
    GLuint programs[GlProgramCount] = {};
    std::string linked[GlProgramCount][2];
    GLint locVc[GlProgramCount] = {}, locPc[GlProgramCount] = {}, locAttributes[GlProgramCount] = {},
          locPointSize[GlProgramCount] = {}, locTextures[GlProgramCount] = {},
          locAlphaTest[GlProgramCount] = {};
    int32_t selected = -1;
    GLuint vao = 0, streamBuffer = 0;
    static constexpr int kUnits = 8; // pixel samplers the programs read
    GLuint samplers[kUnits] = {};
    // Shows the back buffer on a window: a program drawing one quad over the whole window with
    // the texture of stage 0, and a sampler of its own for that stage.
    GLuint presentProgram = 0, presentSampler = 0;

    // OpenGL objects of a device resource and which side holds its newest content.
    struct Object {
        GLuint texture = 0, buffer = 0, renderbuffer = 0;
        GLenum target = GL_TEXTURE_2D;
        bool dirty = true;
        std::vector<uint8_t> drawn; // per face x level: drawn by the device since the last read
    };
    std::map<GpuHandle, Object> objects;
    // Framebuffers by their attachments: depth surface, then resource, level and face of each
    // colour target (0 to 3).
    using FramebufferKey = std::array<uint32_t, 1 + 3 * GpuRenderTargets>;
    std::map<FramebufferKey, GLuint> framebuffers;
    bool window = false; // frames are shown on the main window
    int windowWidth = 0, windowHeight = 0;
    uint32_t attributes = 0; // attribute locations the current draw gives
    GlGpu* self = nullptr;
    // The thread that made the device: the only one that touches OpenGL. Calls from others
    // (loading jobs making and filling textures) keep to the bytes; their releases are
    // collected on the owner's next call.
    std::thread::id owner;
    bool collectPending = false;
    // The driver reported the context lost: nothing drawn reaches a picture until the render
    // device resets the device, which makes a new context.
    bool contextLost = false;
    bool Current() {
        if (std::this_thread::get_id() != owner || !GlContextMakeCurrent(context)) return false;
        if (collectPending) {
            collectPending = false;
            Collect();
        }
        return true;
    }

    void Collect();
    void Build();
    bool CheckReset();
    bool ReplaceContext();
    Object* SyncTexture(GpuHandle h);
    Object* SyncBuffer(GpuHandle h);
    bool BindTarget(GpuSurfaceRef colour, GpuSurfaceRef depth, const GpuSurfaceRef* more = nullptr);
    bool BindTargets();
    void MarkTargetsDrawn();
    void MarkDrawn(GpuSurfaceRef s);
    void ReadBack(GpuSurfaceRef s);
    void ShowOnWindow(GpuSurfaceRef backBuffer);
    void ReadBackAll(GpuHandle h);
    void ApplyStates();
    bool BindVertices(const uint8_t* userData, uint32_t userStride, uint32_t firstVertex, uint32_t span,
                      uint32_t instances);
    int32_t Prepare();
    void Draw(GpuPrimitive kind, uint32_t primitives, const uint8_t* userData, uint32_t userStride,
              uint32_t firstVertex, bool indexed, uint32_t startIndex);
};

// False (one log line) where the build cannot draw with OpenGL at all.
static bool OpenGlAllowed() {
#if defined(__SANITIZE_ADDRESS__)
    //! Mesa's software rasteriser maps memory that the address sanitizer of a 32-bit build does
    //! not cover (it stops the program), so sanitizer builds draw headless.
    VideoLog("a sanitizer build draws without OpenGL; no OpenGL device");
    return false;
#else
    return true;
#endif
}

GlGpu* GlGpu::OpenOffscreen() {
    if (!OpenGlAllowed()) return nullptr;
    GlContext* c = GlContextOffscreen();
    if (!c) return nullptr;
    return new GlGpu(c);
}

GlGpu* GlGpu::OpenForWindow() {
    if (!OpenGlAllowed()) return nullptr;
    void* native = WindowNativeHandle(WindowMain());
    GlContext* c = native ? GlContextForWindow(native) : nullptr;
    if (!native)
        VideoLog("no desktop window to draw to yet; frames are drawn with EGL and copied to the window");
    if (!c) c = GlContextOffscreen();
    if (!c) return nullptr;
    GlGpu* g = new GlGpu(c);
    g->gl_->window = true;
    return g;
}

GlGpu::GlGpu(GlContext* context) : gl_(new Impl()) {
    gl_->self = this;
    for (int n = 0; n < GlProgramCount; ++n) {
        gl_->sources[n][0] = GlProgramSource(n, false);
        gl_->sources[n][1] = GlProgramSource(n, true);
    }
    adapters = {"OpenGL device"};
    caps = GpuCaps{4096, 4096, 0xFFFFF, 0xFFFFFF, 16, 256, 0x300, 0x300};
    // A new device's states, as a hardware device starts: solid, depth-tested, counter-clockwise
    // faces culled, opaque, every colour channel written.
    const float one = 1.0f;
    uint32_t pointSize;
    std::memcpy(&pointSize, &one, 4);
    const std::pair<GpuRenderState, uint32_t> defaults[] = {
        {GpuRenderState::FillMode, GpuFillSolid},      {GpuRenderState::ShadeMode, GpuShadeGouraud},
        {GpuRenderState::CullMode, GpuCullCcw},        {GpuRenderState::ZEnable, 1},
        {GpuRenderState::ZFunc, GpuCmpLessEqual},      {GpuRenderState::ZWriteEnable, 1},
        {GpuRenderState::SrcBlend, GpuBlendOne},       {GpuRenderState::DestBlend, GpuBlendZero},
        {GpuRenderState::AlphaFunc, GpuCmpAlways},     {GpuRenderState::StencilFunc, GpuCmpAlways},
        {GpuRenderState::StencilFail, GpuStencilKeep}, {GpuRenderState::StencilZFail, GpuStencilKeep},
        {GpuRenderState::StencilPass, GpuStencilKeep}, {GpuRenderState::StencilMask, 0xFF},
        {GpuRenderState::StencilWriteMask, 0xFF},      {GpuRenderState::ColorWriteEnable, 15},
        {GpuRenderState::PointSize, pointSize}};
    for (auto& [state, value] : defaults)
        renderStates[(int)state] = value;
    if (context) Attach(context);
}

bool GlGpu::Attach(GlContext* context) {
    gl_->context = context;
    gl_->gl = &GlContextFunctions(context);
    gl_->s3tc = GlContextHasExtension(context, "GL_EXT_texture_compression_s3tc");
    if (!gl_->s3tc) VideoLog("no compressed-texture extension; compressed textures are decoded on upload");
    return true;
}

GlGpu::~GlGpu() {
    DestroyDevice();
    if (gl_->context && gl_->Current())
        for (GLuint p : gl_->programs)
            if (p) gl_->gl->DeleteProgram(p);
    if (gl_->context) GlContextDestroy(gl_->context);
    delete gl_;
}

bool GlGpu::Offscreen() const {
    return !gl_->window;
}

bool GlGpu::WindowContext() const {
    return GlContextWindow(gl_->context) != nullptr;
}

void GlGpu::ProgramSourceSet(int program, const std::string& vertex, const std::string& fragment) {
    if (program < 0 || program >= GlProgramCount) return;
    gl_->sources[program][0] = vertex;
    gl_->sources[program][1] = fragment;
}

void GlGpu::SelectProgram(int32_t program) {
    gl_->selected = program;
}

namespace {

GLuint CompileStage(const GlFunctions& gl, GLenum kind, const std::string& text, std::string* log) {
    GLuint s = gl.CreateShader(kind);
    const char* p = text.c_str();
    gl.ShaderSource(s, 1, &p, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buffer[1024] = {};
        gl.GetShaderInfoLog(s, sizeof(buffer) - 1, nullptr, buffer);
        *log = buffer;
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

// A linked program of the two stages' texts; 0 (with the reason in log) when either stage or
// the link fails.
GLuint LinkProgram(const GlFunctions& gl, const std::string& vertex, const std::string& fragment,
                   std::string* log) {
    GLuint vs = CompileStage(gl, GL_VERTEX_SHADER, vertex, log);
    GLuint fs = vs ? CompileStage(gl, GL_FRAGMENT_SHADER, fragment, log) : 0;
    GLuint prog = 0;
    if (vs && fs) {
        prog = gl.CreateProgram();
        gl.AttachShader(prog, vs);
        gl.AttachShader(prog, fs);
        gl.LinkProgram(prog);
        GLint ok = 0;
        gl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buffer[1024] = {};
            gl.GetProgramInfoLog(prog, sizeof(buffer) - 1, nullptr, buffer);
            *log = buffer;
            gl.DeleteProgram(prog);
            prog = 0;
        }
    }
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    return prog;
}

} // namespace

// Makes the device's own OpenGL objects in the current context: the vertex array, the stream
// buffer, the samplers and the programs.
void GlGpu::Impl::Build() {
    const GlFunctions& g = *gl;
    g.GenVertexArrays(1, &vao);
    g.BindVertexArray(vao);
    g.GenBuffers(1, &streamBuffer);
    g.GenSamplers(kUnits, samplers);
    g.Enable(GL_PROGRAM_POINT_SIZE);
    g.FrontFace(GL_CCW);
    g.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    self->failedPrograms = 0;
    for (int n = 0; n < GlProgramCount; ++n) {
        if (programs[n] && linked[n][0] == sources[n][0] && linked[n][1] == sources[n][1]) {
            g.UseProgram(programs[n]);
            continue;
        }
        if (programs[n]) g.DeleteProgram(programs[n]);
        programs[n] = 0;
        std::string log;
        GLuint prog = LinkProgram(g, sources[n][0], sources[n][1], &log);
        if (!prog) {
            self->failedPrograms |= 1u << n;
            VideoLog("program " + std::to_string(n) + " did not build; its draws are skipped: " + log);
            continue;
        }
        programs[n] = prog;
        linked[n][0] = sources[n][0];
        linked[n][1] = sources[n][1];
        locVc[n] = g.GetUniformLocation(prog, "vc");
        locPc[n] = g.GetUniformLocation(prog, "pc");
        locAttributes[n] = g.GetUniformLocation(prog, "uAttributes");
        locPointSize[n] = g.GetUniformLocation(prog, "uPointSize");
        locTextures[n] = g.GetUniformLocation(prog, "uTextures");
        locAlphaTest[n] = g.GetUniformLocation(prog, "uAlphaTest");
        g.UseProgram(prog);
        for (int unit = 0; unit < kUnits; ++unit)
            g.Uniform1i(g.GetUniformLocation(prog, ("uTexture" + std::to_string(unit)).c_str()), unit);
    }
    if (GlContextWindow(context)) {
        std::string log;
        presentProgram = LinkProgram(g, GlPresentSource(false), GlPresentSource(true), &log);
        if (!presentProgram) VideoLog("the window's frame program did not build; frames are not shown: " + log);
        g.GenSamplers(1, &presentSampler);
        g.SamplerParameteri(presentSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g.SamplerParameteri(presentSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        g.SamplerParameteri(presentSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g.SamplerParameteri(presentSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

// Asks the driver (or the test's stand-in) whether the context was lost; a lost context makes
// the device lost, so the render device goes through its lost and reset path. The context is
// current.
bool GlGpu::Impl::CheckReset() {
    if (contextLost) return true;
    uint32_t status = self->resetStatusQuery ? self->resetStatusQuery() : GlContextResetStatus(context);
    if (status == 0) return false;
    const char* who = status == GL_GUILTY_CONTEXT_RESET     ? "by this program"
                      : status == GL_INNOCENT_CONTEXT_RESET ? "by another program"
                                                            : "for an unknown reason";
    VideoLog(std::string("the OpenGL context was lost ") + who + "; the device is reset with a new context");
    contextLost = true;
    self->LoseDevice();
    return true;
}

// After a context loss: a new context with the device's own objects made again. The old
// context's objects are gone with it (resources are uploaded again from their bytes when next
// drawn). False (the device stays lost) when no new context can be had.
bool GlGpu::Impl::ReplaceContext() {
    void* native = GlContextWindow(context);
    GlContext* fresh = native ? GlContextForWindow(native) : nullptr;
    if (!fresh) fresh = GlContextOffscreen(); // a window without a new context of its own: EGL and copy
    if (!fresh) {
        VideoLog("no new OpenGL context after a loss; the device stays lost");
        return false;
    }
    objects.clear();
    framebuffers.clear();
    for (GLuint& p : programs)
        p = 0;
    vao = streamBuffer = 0;
    for (GLuint& sm : samplers)
        sm = 0;
    presentProgram = presentSampler = 0;
    GlContextDestroy(context);
    self->Attach(fresh);
    GlContextMakeCurrent(fresh);
    Build();
    contextLost = false;
    ++self->contextResets;
    return true;
}

bool GlGpu::CreateDevice(int32_t adapter, const GpuPresentParams& params) {
    if (!gl_->context) return false;
    gl_->owner = std::this_thread::get_id();
    GpuPresentParams p = params;
    if (p.width <= 0 || p.height <= 0) p.width = 640, p.height = 480;
    if (!GlContextMakeCurrent(gl_->context) || !RecordingGpu::CreateDevice(adapter, p)) return false;
    gl_->Build();
    DesktopWindowSize(WindowNativeHandle(WindowMain()), &gl_->windowWidth, &gl_->windowHeight);
    return true;
}

void GlGpu::DestroyDevice() {
    if (HasDevice() && gl_->context && gl_->Current()) {
        const GlFunctions& gl = *gl_->gl;
        for (auto& [h, o] : gl_->objects) {
            if (o.texture) gl.DeleteTextures(1, &o.texture);
            if (o.buffer) gl.DeleteBuffers(1, &o.buffer);
            if (o.renderbuffer) gl.DeleteRenderbuffers(1, &o.renderbuffer);
        }
        for (auto& [k, f] : gl_->framebuffers)
            gl.DeleteFramebuffers(1, &f);
        if (gl_->vao) gl.DeleteVertexArrays(1, &gl_->vao);
        if (gl_->streamBuffer) gl.DeleteBuffers(1, &gl_->streamBuffer);
        gl.DeleteSamplers(Impl::kUnits, gl_->samplers);
        if (gl_->presentProgram) gl.DeleteProgram(gl_->presentProgram);
        if (gl_->presentSampler) gl.DeleteSamplers(1, &gl_->presentSampler);
        gl_->vao = gl_->streamBuffer = 0;
        gl_->presentProgram = gl_->presentSampler = 0;
    }
    gl_->objects.clear();
    gl_->framebuffers.clear();
    RecordingGpu::DestroyDevice();
}

// ---- Keeping the two sides of a resource in step ---------------------------------------------

namespace {

size_t DrawnIndex(const RecordingGpu::Resource& r, GpuSurfaceRef s) {
    return (size_t)s.face * r.faces[0].size() + s.level;
}

} // namespace

// Forgets the OpenGL objects of resources that no longer exist (after a reset or a release).
void GlGpu::Impl::Collect() {
    const GlFunctions& g = *gl;
    auto live = [&](GpuHandle h) { return h == 0 || self->resources_.count(h) != 0; };
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        bool gone = !live(it->first[0]);
        for (uint32_t t = 0; t < GpuRenderTargets; ++t)
            gone = gone || !live(it->first[1 + 3 * t]);
        if (gone) {
            g.DeleteFramebuffers(1, &it->second);
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = objects.begin(); it != objects.end();) {
        if (live(it->first)) {
            ++it;
            continue;
        }
        if (it->second.texture) g.DeleteTextures(1, &it->second.texture);
        if (it->second.buffer) g.DeleteBuffers(1, &it->second.buffer);
        if (it->second.renderbuffer) g.DeleteRenderbuffers(1, &it->second.renderbuffer);
        it = objects.erase(it);
    }
}

// The OpenGL object of a texture or surface, made and filled from its bytes when they are newer.
GlGpu::Impl::Object* GlGpu::Impl::SyncTexture(GpuHandle h) {
    RecordingGpu::Resource* r = self->Find(h, -1);
    if (!r || (r->kind != 3 && r->kind != 4) || r->faces.empty() || r->faces[0].empty()) return nullptr;
    const GlFunctions& g = *gl;
    Object& o = objects[h];
    const size_t count = r->faces.size() * r->faces[0].size();
    if (o.drawn.size() != count) o.drawn.assign(count, 0);
    if (IsDepthFormat(r->format)) {
        if (!o.renderbuffer) {
            const RecordingGpu::Level& l = r->faces[0][0];
            g.GenRenderbuffers(1, &o.renderbuffer);
            g.BindRenderbuffer(GL_RENDERBUFFER, o.renderbuffer);
            g.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, l.width, l.height);
        }
        o.dirty = false;
        return &o;
    }
    if (!o.dirty && o.texture) return &o;
    o.target = r->textureKind == GpuTextureKind::Cube     ? GL_TEXTURE_CUBE_MAP
               : r->textureKind == GpuTextureKind::Volume ? GL_TEXTURE_3D
                                                          : GL_TEXTURE_2D;
    if (!o.texture) g.GenTextures(1, &o.texture);
    o.dirty = false;
    if (o.target == GL_TEXTURE_3D) return &o; //! volume textures are kept but not drawn with
    g.ActiveTexture(GL_TEXTURE0 + 7);
    g.BindTexture(o.target, o.texture);
    const int levels = (int)r->faces[0].size();
    g.TexParameteri(o.target, GL_TEXTURE_BASE_LEVEL, 0);
    g.TexParameteri(o.target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    const bool compressed = GpuFormatCompressed(r->format);
    Upload u = UploadOf(compressed ? GpuFormat::A8R8G8B8 : r->format);
    g.TexParameteriv(o.target, GL_TEXTURE_SWIZZLE_RGBA, u.swizzle);
    for (size_t f = 0; f < r->faces.size(); ++f)
        for (int i = 0; i < levels; ++i) {
            const RecordingGpu::Level& l = r->faces[f][i];
            GLenum target =
                o.target == GL_TEXTURE_CUBE_MAP ? (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : o.target;
            if (compressed && s3tc && !self->decodeCompressed) {
                GLenum cf = r->format == GpuFormat::Dxt1 ? kCompressedRgbDxt1
                            : (r->format == GpuFormat::Dxt2 || r->format == GpuFormat::Dxt3)
                                ? kCompressedDxt3
                                : kCompressedDxt5;
                g.CompressedTexImage2D(target, i, cf, l.width, l.height, 0, (GLsizei)l.bytes.size(),
                                       l.bytes.data());
            } else if (compressed) {
                std::vector<uint32_t> texels;
                if (!GlDecodeDxt(r->format, l.bytes.data(), l.bytes.size(), l.width, l.height, &texels))
                    texels.assign((size_t)l.width * l.height, 0);
                g.TexImage2D(target, i, GL_RGBA8, l.width, l.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             texels.data());
            } else if (u.ok) {
                g.TexImage2D(target, i, u.internal, l.width, l.height, 0, u.format, u.type, l.bytes.data());
            }
        }
    return &o;
}

GlGpu::Impl::Object* GlGpu::Impl::SyncBuffer(GpuHandle h) {
    RecordingGpu::Resource* r = self->Find(h, 1);
    if (!r) return nullptr;
    Object& o = objects[h];
    if (!o.buffer) gl->GenBuffers(1, &o.buffer);
    if (o.dirty) {
        gl->BindBuffer(GL_ARRAY_BUFFER, o.buffer);
        gl->BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)r->data.size(), r->data.data(), GL_DYNAMIC_DRAW);
        o.dirty = false;
    }
    return &o;
}

// Binds the framebuffer of a colour surface and a depth surface (either may be none), with
// further colour targets 1 to 3 when `more` gives them (none where a handle is 0).
bool GlGpu::Impl::BindTarget(GpuSurfaceRef colour, GpuSurfaceRef depth, const GpuSurfaceRef* more) {
    const GlFunctions& g = *gl;
    GpuSurfaceRef colours[GpuRenderTargets] = {colour};
    for (uint32_t t = 1; more && t < GpuRenderTargets; ++t)
        colours[t] = more[t - 1];
    for (GpuSurfaceRef& c : colours)
        if (c.resource && !self->FindLevel(c)) c = {};
    if (depth.resource && !self->FindLevel(depth)) depth = {};
    if (!colours[0].resource && !depth.resource) return false;
    FramebufferKey key{};
    key[0] = depth.resource;
    Object* attached[GpuRenderTargets] = {};
    for (uint32_t t = 0; t < GpuRenderTargets; ++t) {
        key[1 + 3 * t] = colours[t].resource;
        key[2 + 3 * t] = colours[t].level;
        key[3 + 3 * t] = colours[t].face;
        if (!colours[t].resource) continue;
        attached[t] = SyncTexture(colours[t].resource);
        // A further target that cannot be drawn into is left out; the first one refuses the draw.
        if (!attached[t] || !attached[t]->texture) {
            if (t == 0) return false;
            key[1 + 3 * t] = 0;
            colours[t] = {};
            attached[t] = nullptr;
        }
    }
    Object* d = depth.resource ? SyncTexture(depth.resource) : nullptr;
    if (depth.resource && (!d || !d->renderbuffer)) return false;
    auto it = framebuffers.find(key);
    if (it == framebuffers.end()) {
        GLuint fb = 0;
        g.GenFramebuffers(1, &fb);
        g.BindFramebuffer(GL_FRAMEBUFFER, fb);
        GLenum buffers[GpuRenderTargets] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
        GLsizei count = 1;
        for (uint32_t t = 0; t < GpuRenderTargets; ++t) {
            Object* c = attached[t];
            if (!c) continue;
            GLenum target = c->target == GL_TEXTURE_CUBE_MAP
                                ? (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X + colours[t].face)
                                : c->target;
            g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + t, target, c->texture,
                                   (GLint)colours[t].level);
            buffers[t] = GL_COLOR_ATTACHMENT0 + t;
            count = (GLsizei)t + 1;
        }
        if (d)
            g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      d->renderbuffer);
        g.DrawBuffers(count, buffers);
        g.ReadBuffer(buffers[0]);
        if (g.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            VideoLog("a render target cannot be drawn into by OpenGL; its draws are skipped");
            g.BindFramebuffer(GL_FRAMEBUFFER, 0);
            g.DeleteFramebuffers(1, &fb);
            return false;
        }
        it = framebuffers.emplace(key, fb).first;
    }
    g.BindFramebuffer(GL_FRAMEBUFFER, it->second);
    return true;
}

// The device's current targets: render targets 0 to 3 and the depth surface.
bool GlGpu::Impl::BindTargets() {
    return BindTarget(self->targets_[0], self->depthTarget_, &self->targets_[1]);
}

void GlGpu::Impl::MarkTargetsDrawn() {
    for (const GpuSurfaceRef& t : self->targets_)
        if (t.resource) MarkDrawn(t);
}

void GlGpu::Impl::MarkDrawn(GpuSurfaceRef s) {
    RecordingGpu::Resource* r = self->Find(s.resource, -1);
    auto it = objects.find(s.resource);
    if (!r || it == objects.end() || r->faces.empty()) return;
    size_t i = DrawnIndex(*r, s);
    if (i < it->second.drawn.size()) it->second.drawn[i] = 1;
}

// Copies a drawn colour surface back into its bytes.
void GlGpu::Impl::ReadBack(GpuSurfaceRef s) {
    RecordingGpu::Resource* r = self->Find(s.resource, -1);
    auto it = objects.find(s.resource);
    if (!r || it == objects.end() || r->faces.empty()) return;
    size_t i = DrawnIndex(*r, s);
    if (i >= it->second.drawn.size() || !it->second.drawn[i]) return;
    it->second.drawn[i] = 0;
    RecordingGpu::Level* l = self->FindLevel(s);
    GLenum format = GL_BGRA, type = GL_UNSIGNED_BYTE;
    if (r->format == GpuFormat::A8B8G8R8)
        format = GL_RGBA;
    else if (r->format == GpuFormat::R5G6B5)
        format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
    else if (r->format != GpuFormat::A8R8G8B8 && r->format != GpuFormat::X8R8G8B8)
        return;
    if (!l || !BindTarget(s, {})) return;
    gl->ReadPixels(0, 0, l->width, l->height, format, type, l->bytes.data());
    if (r->format == GpuFormat::X8R8G8B8)
        for (size_t p = 3; p < l->bytes.size(); p += 4)
            l->bytes[p] = 0xFF;
}

// Draws the back buffer onto the window's framebuffer, scaled to it and turned over (the window
// keeps its bottom row first), and shows it. The back buffer itself is left as drawn, so a
// capture or screenshot still reads the device's own frame.
//! The picture is scaled onto the window's framebuffer by one draw of the device's own that reads
//! the back buffer's texels directly (no filtering sampler). A scaling framebuffer blit (or a
//! filtered sampling of the back buffer) made Mesa's software rasteriser fault in its generated
//! code on an emulated 32-bit machine, every time; a window-sized copy between the draw and the
//! window would cost a second pass over every pixel of every frame.
void GlGpu::Impl::ShowOnWindow(GpuSurfaceRef backBuffer) {
    RecordingGpu::Level* l = self->FindLevel(backBuffer);
    int w = 0, h = 0;
    // Binding the back buffer as a target brings its texture up to date.
    if (!l || !GlContextDrawableSize(context, &w, &h) || w <= 0 || h <= 0 || !BindTarget(backBuffer, {}))
        return;
    auto it = objects.find(backBuffer.resource);
    if (it == objects.end() || !it->second.texture || !presentProgram) return;
    const GlFunctions& g = *gl;
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The draws set every state used here again.
    g.Viewport(0, 0, w, h);
    g.Disable(GL_SCISSOR_TEST);
    g.Disable(GL_DEPTH_TEST);
    g.Disable(GL_STENCIL_TEST);
    g.Disable(GL_BLEND);
    g.Disable(GL_CULL_FACE);
    g.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.UseProgram(presentProgram);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, it->second.texture);
    g.BindSampler(0, presentSampler);
    for (int a = 0; a < GlAttrCount; ++a)
        g.DisableVertexAttribArray(a);
    g.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g.BindSampler(0, samplers[0]);
    GlContextSwap(context);
}

void GlGpu::Impl::ReadBackAll(GpuHandle h) {
    RecordingGpu::Resource* r = self->Find(h, -1);
    if (!r) return;
    for (uint32_t f = 0; f < r->faces.size(); ++f)
        for (uint32_t i = 0; i < r->faces[f].size(); ++i)
            ReadBack(GpuSurfaceRef{h, i, f});
}

namespace {

GLenum CompareOf(uint32_t v) {
    static const GLenum k[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return (v >= 1 && v <= 8) ? k[v - 1] : GL_ALWAYS;
}

GLenum BlendOf(uint32_t v) {
    static const GLenum k[] = {GL_ZERO,      GL_ONE,
                               GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                               GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    return (v >= 1 && v <= 10) ? k[v - 1] : GL_ONE;
}

GLenum StencilOpOf(uint32_t v) {
    static const GLenum k[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                               GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return (v >= 1 && v <= 8) ? k[v - 1] : GL_KEEP;
}

GLint AddressOf(uint32_t v) {
    switch (v) {
    case GpuAddressMirror:
        return GL_MIRRORED_REPEAT;
    case GpuAddressClamp:
    case GpuAddressMirrorOnce:
        return GL_CLAMP_TO_EDGE;
    case GpuAddressBorder:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

GLint MinFilterOf(uint32_t min, uint32_t mip) {
    bool linear = min >= GpuFilterLinear;
    if (mip == GpuFilterPoint) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip >= GpuFilterLinear) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

} // namespace

// Every render state, the viewport and the scissor, as the recording side holds them now.
void GlGpu::Impl::ApplyStates() {
    const GlFunctions& g = *gl;
    const uint32_t* rs = self->renderStates;
    auto state = [&](GpuRenderState s) { return rs[(int)s]; };
    const GpuViewport& v = self->viewport;
    g.Viewport(v.x, v.y, v.width, v.height);
    g.DepthRange(v.minZ, v.maxZ);
    if (state(GpuRenderState::ScissorTestEnable)) {
        const GpuRect& s = self->scissor;
        g.Enable(GL_SCISSOR_TEST);
        g.Scissor(s.left, s.top, std::max(0, s.right - s.left), std::max(0, s.bottom - s.top));
    } else {
        g.Disable(GL_SCISSOR_TEST);
    }
    uint32_t fill = state(GpuRenderState::FillMode);
    g.PolygonMode(GL_FRONT_AND_BACK, fill == GpuFillPoint       ? GL_POINT
                                     : fill == GpuFillWireframe ? GL_LINE
                                                                : GL_FILL);
    // A triangle the data winds clockwise on the screen is counter-clockwise in OpenGL's terms,
    // the screen rows being drawn top first.
    uint32_t cull = state(GpuRenderState::CullMode);
    if (cull == GpuCullCw || cull == GpuCullCcw) {
        g.Enable(GL_CULL_FACE);
        g.CullFace(cull == GpuCullCw ? GL_FRONT : GL_BACK);
    } else {
        g.Disable(GL_CULL_FACE);
    }
    if (state(GpuRenderState::ZEnable)) {
        g.Enable(GL_DEPTH_TEST);
        g.DepthFunc(CompareOf(state(GpuRenderState::ZFunc)));
    } else {
        g.Disable(GL_DEPTH_TEST);
    }
    g.DepthMask(state(GpuRenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    if (state(GpuRenderState::AlphaBlendEnable)) {
        g.Enable(GL_BLEND);
        g.BlendFunc(BlendOf(state(GpuRenderState::SrcBlend)), BlendOf(state(GpuRenderState::DestBlend)));
    } else {
        g.Disable(GL_BLEND);
    }
    if (state(GpuRenderState::StencilEnable)) {
        g.Enable(GL_STENCIL_TEST);
        g.StencilFunc(CompareOf(state(GpuRenderState::StencilFunc)), (GLint)state(GpuRenderState::StencilRef),
                      state(GpuRenderState::StencilMask));
        g.StencilOp(StencilOpOf(state(GpuRenderState::StencilFail)),
                    StencilOpOf(state(GpuRenderState::StencilZFail)),
                    StencilOpOf(state(GpuRenderState::StencilPass)));
        g.StencilMask(state(GpuRenderState::StencilWriteMask));
    } else {
        g.Disable(GL_STENCIL_TEST);
    }
    uint32_t mask = state(GpuRenderState::ColorWriteEnable);
    g.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

namespace {

struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalised;
    int bytes;
};

bool AttribFormatOf(int32_t type, AttribFormat* out) {
    static const AttribFormat k[] = {{1, GL_FLOAT, GL_FALSE, 4},
                                     {2, GL_FLOAT, GL_FALSE, 8},
                                     {3, GL_FLOAT, GL_FALSE, 12},
                                     {4, GL_FLOAT, GL_FALSE, 16},
                                     {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4},
                                     {4, GL_UNSIGNED_BYTE, GL_FALSE, 4},
                                     {2, GL_SHORT, GL_FALSE, 4},
                                     {4, GL_SHORT, GL_FALSE, 8},
                                     {4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
                                     {2, GL_SHORT, GL_TRUE, 4},
                                     {4, GL_SHORT, GL_TRUE, 8},
                                     {2, GL_UNSIGNED_SHORT, GL_TRUE, 4},
                                     {4, GL_UNSIGNED_SHORT, GL_TRUE, 8},
                                     {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 4},
                                     {4, GL_INT_2_10_10_10_REV, GL_TRUE, 4},
                                     {2, GL_HALF_FLOAT, GL_FALSE, 4},
                                     {4, GL_HALF_FLOAT, GL_FALSE, 8}};
    if (type < 0 || type >= (int32_t)(sizeof(k) / sizeof(k[0]))) return false;
    *out = k[type];
    return true;
}

int LocationOf(const GpuVertexElement& e) {
    switch (e.usage) {
    case 0:
        return e.usageIndex == 0 ? GlAttrPosition : -1;
    case 1:
        return GlAttrBlendWeight;
    case 2:
        return GlAttrBlendIndices;
    case 3:
        return e.usageIndex == 0 ? GlAttrNormal : -1;
    case 5:
        return e.usageIndex < 4 ? GlAttrTexcoord0 + e.usageIndex : -1;
    case 9:
        return e.usageIndex == 0 ? GlAttrColour0 : e.usageIndex == 1 ? GlAttrColour1 : -1;
    default:
        return -1;
    }
}

GLenum PrimitiveOf(GpuPrimitive kind) {
    switch (kind) {
    case GpuPrimitive::PointList:
        return GL_POINTS;
    case GpuPrimitive::LineList:
        return GL_LINES;
    case GpuPrimitive::LineStrip:
        return GL_LINE_STRIP;
    case GpuPrimitive::TriangleList:
        return GL_TRIANGLES;
    case GpuPrimitive::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

} // namespace

// Points the attributes at the user data (stream 0, already in the stream buffer) or at the
// bound streams' buffers and keeps the set of locations given; false when the declaration
// places no position. With instances, a stream whose frequency marks instance data steps once
// per instance (and must hold that many elements) instead of once per vertex.
bool GlGpu::Impl::BindVertices(const uint8_t* userData, uint32_t userStride, uint32_t firstVertex,
                               uint32_t span, uint32_t instances) {
    const GlFunctions& g = *gl;
    std::vector<GpuVertexElement> elements = self->DeclarationElements(self->declaration);
    uint32_t present = 0;
    for (int a = 0; a < GlAttrCount; ++a) {
        g.DisableVertexAttribArray(a);
        g.VertexAttribDivisor(a, 0);
    }
    g.VertexAttrib4f(GlAttrColour0, 1, 1, 1, 1);
    g.VertexAttrib4f(GlAttrColour1, 0, 0, 0, 0);
    for (const GpuVertexElement& e : elements) {
        if (e.stream == 255) break;
        int loc = LocationOf(e);
        AttribFormat f;
        if (loc < 0 || e.stream < 0 || e.stream >= (int32_t)GpuStreams || e.offset < 0 ||
            !AttribFormatOf(e.type, &f))
            continue;
        uint32_t stride;
        size_t base;
        if (userData) {
            if (e.stream != 0) continue;
            stride = userStride;
            base = 0;
            g.BindBuffer(GL_ARRAY_BUFFER, streamBuffer);
        } else {
            const RecordingGpu::Stream& s = self->streams[e.stream];
            RecordingGpu::Resource* b = self->Find(s.buffer, 1);
            Object* o = b ? SyncBuffer(s.buffer) : nullptr;
            if (!o) continue;
            const bool perInstance = instances && (s.frequency & GpuStreamInstanceData) != 0;
            stride = s.stride;
            base = (size_t)s.offset + (perInstance ? 0 : (size_t)firstVertex * s.stride);
            // Every vertex (or instance) the draw can reach lies inside the buffer, or the draw
            // is refused.
            const uint32_t reach = perInstance ? instances : span;
            if (base + (size_t)(reach - 1) * stride + (size_t)e.offset + (size_t)f.bytes > b->data.size())
                return false;
            g.BindBuffer(GL_ARRAY_BUFFER, o->buffer);
            if (perInstance) g.VertexAttribDivisor(loc, 1);
        }
        if ((uint32_t)e.offset + (uint32_t)f.bytes > stride && stride != 0) continue;
        g.EnableVertexAttribArray(loc);
        g.VertexAttribPointer(loc, f.size, f.type, f.normalised, (GLsizei)stride,
                              reinterpret_cast<const void*>(base + (size_t)e.offset));
        present |= 1u << loc;
    }
    if (!(present & (1u << GlAttrPosition))) return false;
    attributes = present;
    return true;
}

// Makes everything ready for a draw: target, states, program, registers and textures. The
// program's number, or -1 when the draw is to be skipped.
int32_t GlGpu::Impl::Prepare() {
    const GlFunctions& g = *gl;
    int32_t n = selected >= 0 && selected < GlProgramCount ? selected : 9;
    if (!programs[n] || !BindTargets()) return -1;
    ApplyStates();
    g.UseProgram(programs[n]);
    // The programs' register arrays are read straight from the device's registers.
    static_assert(GlVertexRegisters <= (int)GpuFloatRegisters && GlPixelRegisters <= (int)GpuFloatRegisters);
    g.Uniform4fv(locVc[n], GlVertexRegisters, self->vsConstF);
    g.Uniform4fv(locPc[n], GlPixelRegisters, self->psConstF);
    float pointSize;
    uint32_t bits = self->renderStates[(int)GpuRenderState::PointSize];
    std::memcpy(&pointSize, &bits, 4);
    g.Uniform1f(locPointSize[n], pointSize > 0.0f ? pointSize : 1.0f);
    GLint alpha[4] = {0, 0, 0, 0};
    if (self->renderStates[(int)GpuRenderState::AlphaTestEnable]) {
        alpha[0] = (GLint)self->renderStates[(int)GpuRenderState::AlphaFunc];
        alpha[1] = (GLint)(self->renderStates[(int)GpuRenderState::AlphaRef] & 0xFF);
        if (alpha[0] < 1 || alpha[0] > 8) alpha[0] = 8;
    }
    g.Uniform4iv(locAlphaTest[n], 1, alpha);
    int textures = 0;
    for (uint32_t unit = 0; unit < (uint32_t)kUnits; ++unit) {
        GpuHandle h = self->textures[unit];
        RecordingGpu::Resource* r = self->Find(h, 3);
        Object* o = r ? SyncTexture(h) : nullptr;
        g.ActiveTexture(GL_TEXTURE0 + unit);
        if (!o || !o->texture || o->target != GL_TEXTURE_2D) {
            g.BindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        // A target drawn into and sampled in one pass reads what was drawn before.
        g.BindTexture(GL_TEXTURE_2D, o->texture);
        textures |= 1 << unit;
        if (unit == 0 && r->format == GpuFormat::A8) textures |= 1 << 8;
        const uint32_t* st = self->samplerStates[unit];
        GLuint sm = samplers[unit];
        g.BindSampler(unit, sm);
        uint32_t mag = st[(int)GpuSamplerState::MagFilter], min = st[(int)GpuSamplerState::MinFilter];
        uint32_t mip = r->faces[0].size() > 1 ? st[(int)GpuSamplerState::MipFilter] : GpuFilterNone;
        g.SamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag >= GpuFilterLinear ? GL_LINEAR : GL_NEAREST);
        g.SamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, MinFilterOf(min, mip));
        g.SamplerParameteri(sm, GL_TEXTURE_WRAP_S, AddressOf(st[(int)GpuSamplerState::AddressU]));
        g.SamplerParameteri(sm, GL_TEXTURE_WRAP_T, AddressOf(st[(int)GpuSamplerState::AddressV]));
        uint32_t border = st[(int)GpuSamplerState::BorderColor];
        float colour[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                           (border & 0xFF) / 255.0f, ((border >> 24) & 0xFF) / 255.0f};
        g.SamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, colour);
    }
    g.Uniform1i(locTextures[n], textures);
    return n;
}

void GlGpu::Impl::Draw(GpuPrimitive kind, uint32_t primitives, const uint8_t* userData, uint32_t userStride,
                       uint32_t firstVertex, bool indexed, uint32_t startIndex) {
    const GlFunctions& g = *gl;
    const uint32_t vertices = primitives ? GpuVertexCount(kind, primitives) : 0;
    if (!vertices || !Current()) return;
    int32_t n = Prepare();
    if (n < 0) {
        ++self->skippedDraws;
        return;
    }
    if (userData) {
        g.BindBuffer(GL_ARRAY_BUFFER, streamBuffer);
        g.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)((size_t)vertices * userStride), userData, GL_STREAM_DRAW);
    }
    // Vertices a draw reaches: its own count, or for indexed draws up to the largest index.
    uint32_t span = vertices;
    RecordingGpu::Resource* ib = indexed ? self->Find(self->indices, 1) : nullptr;
    const size_t size = ib && ib->format == GpuFormat::Index32 ? 4 : 2;
    if (indexed) {
        if (!ib || ((size_t)startIndex + vertices) * size > ib->data.size()) {
            ++self->skippedDraws;
            return;
        }
        uint32_t top = 0;
        for (uint32_t i = 0; i < vertices; ++i) {
            uint32_t v = 0;
            std::memcpy(&v, ib->data.data() + ((size_t)startIndex + i) * size, size);
            top = std::max(top, v);
        }
        span = top + 1;
    }
    // Instancing (as on a hardware device, indexed draws from buffers only): stream 0's
    // frequency gives the instance count; 0 instances draw nothing.
    uint32_t instances = 0;
    const uint32_t frequency = self->streams[0].frequency;
    if (indexed && (frequency & GpuStreamIndexedData)) {
        instances = frequency & ~(GpuStreamIndexedData | GpuStreamInstanceData);
        // More primitives in all than the device takes in one draw are refused too.
        if (!instances || (uint64_t)instances * primitives > (uint64_t)self->caps.maxPrimitiveCount) {
            ++self->skippedDraws;
            return;
        }
    }
    if (!BindVertices(userData, userStride, indexed ? 0 : firstVertex, span, instances)) {
        ++self->skippedDraws;
        return;
    }
    g.Uniform1i(locAttributes[n], (GLint)attributes);
    if (indexed) {
        Object* o = SyncBuffer(self->indices);
        if (!o) {
            ++self->skippedDraws;
            return;
        }
        g.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, o->buffer);
        const GLenum type = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        const void* first = reinterpret_cast<const void*>((size_t)startIndex * size);
        if (instances)
            g.DrawElementsInstancedBaseVertex(PrimitiveOf(kind), (GLsizei)vertices, type, first,
                                              (GLsizei)instances, 0);
        else
            g.DrawElementsBaseVertex(PrimitiveOf(kind), (GLsizei)vertices, type, first, 0);
    } else {
        g.DrawArrays(PrimitiveOf(kind), 0, (GLsizei)vertices);
    }
    MarkTargetsDrawn();
}

void GlGpu::DrawPrimitive(GpuPrimitive kind, uint32_t firstVertex, uint32_t primitiveCount) {
    RecordingGpu::DrawPrimitive(kind, firstVertex, primitiveCount);
    if (!HasDevice()) return;
    if (!rasterise) {
        ++unrasterised;
        return;
    }
    const Stream& s = streams[0];
    Resource* b = Find(s.buffer, 1);
    size_t need = ((size_t)firstVertex + GpuVertexCount(kind, primitiveCount)) * s.stride + s.offset;
    if (!b || need > b->data.size()) {
        ++skippedDraws;
        return;
    }
    gl_->Draw(kind, primitiveCount, nullptr, 0, firstVertex, false, 0);
}

void GlGpu::DrawIndexedPrimitive(GpuPrimitive kind, uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) {
    RecordingGpu::DrawIndexedPrimitive(kind, vertexCount, startIndex, primitiveCount);
    if (HasDevice() && !rasterise) ++unrasterised;
    else if (HasDevice()) gl_->Draw(kind, primitiveCount, nullptr, 0, 0, true, startIndex);
}

void GlGpu::DrawPrimitiveUp(GpuPrimitive kind, uint32_t primitiveCount, const void* data, uint32_t stride) {
    RecordingGpu::DrawPrimitiveUp(kind, primitiveCount, data, stride);
    if (HasDevice() && !rasterise) ++unrasterised;
    else if (HasDevice() && data && stride)
        gl_->Draw(kind, primitiveCount, (const uint8_t*)data, stride, 0, false, 0);
}

void GlGpu::UnlockBuffer(GpuHandle buffer) {
    RecordingGpu::UnlockBuffer(buffer);
    auto it = gl_->objects.find(buffer);
    if (it != gl_->objects.end()) it->second.dirty = true;
}

void GlGpu::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    RecordingGpu::Clear(flags, argb, z, stencil);
    if (HasDevice() && !rasterise) {
        ++unrasterised;
        return;
    }
    if (!HasDevice() || !gl_->Current()) return;
    const GlFunctions& g = *gl_->gl;
    GpuSurfaceRef colour = (flags & GpuClearTarget) ? targets_[0] : GpuSurfaceRef{};
    GpuSurfaceRef depth = (flags & (GpuClearDepth | GpuClearStencil)) ? depthTarget_ : GpuSurfaceRef{};
    // The colour targets are bound with the depth surface so that one framebuffer serves them
    // all; a colour clear fills every render target, as on a hardware device.
    if (!gl_->BindTargets() && !gl_->BindTarget(colour, depth)) return;
    // A clear covers the viewport (and the scissor rectangle when scissoring is on).
    GpuRect r{viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height};
    if (renderStates[(int)GpuRenderState::ScissorTestEnable]) {
        r.left = std::max(r.left, scissor.left);
        r.top = std::max(r.top, scissor.top);
        r.right = std::min(r.right, scissor.right);
        r.bottom = std::min(r.bottom, scissor.bottom);
    }
    g.Enable(GL_SCISSOR_TEST);
    g.Scissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    GLbitfield bits = 0;
    if (colour.resource) {
        g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        g.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     ((argb >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth.resource && (flags & GpuClearDepth)) {
        g.DepthMask(GL_TRUE);
        g.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (depth.resource && (flags & GpuClearStencil)) {
        g.StencilMask(0xFF);
        g.ClearStencil((GLint)(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    g.Clear(bits);
    if (colour.resource) gl_->MarkTargetsDrawn();
}

GpuResult GlGpu::Present() {
    if (!HasDevice()) return GpuResult::Failed;
    if (lost) return GpuResult::DeviceLost;
    if (rasterise && gl_->Current()) {
        if (gl_->CheckReset()) return GpuResult::DeviceLost;
        void* native = gl_->window ? WindowNativeHandle(WindowMain()) : nullptr;
        int w = 0, h = 0;
        if (native && DesktopWindowSize(native, &w, &h)) {
            // A window whose size changed goes through the lost and reset path: the device
            // answers as lost until the render device resets it.
            if ((w != gl_->windowWidth || h != gl_->windowHeight) && gl_->windowWidth > 0) {
                gl_->windowWidth = w;
                gl_->windowHeight = h;
                VideoLog("the window changed size; the device is reset");
                LoseDevice();
                return GpuResult::DeviceLost;
            }
            GpuSurfaceRef bb = BackBuffer();
            if (GlContextWindow(gl_->context)) {
                gl_->ShowOnWindow(bb);
            } else {
                gl_->ReadBack(bb);
                gl_->MarkDrawn(bb); //! the read copy stays; the back buffer counts as drawn again
                Level* l = FindLevel(bb);
                if (l) DesktopWindowPresent(native, l->bytes.data(), l->width, l->height, l->pitch);
            }
        } else {
            gl_->gl->Flush();
        }
    }
    return RecordingGpu::Present();
}

GpuResult GlGpu::TestCooperativeLevel() {
    if (HasDevice() && gl_->Current()) gl_->CheckReset();
    return RecordingGpu::TestCooperativeLevel();
}

GpuResult GlGpu::Reset(const GpuPresentParams& params) {
    if (HasDevice() && gl_->contextLost && std::this_thread::get_id() == gl_->owner && !gl_->ReplaceContext())
        return GpuResult::DeviceLost;
    GpuResult r = RecordingGpu::Reset(params);
    if (r == GpuResult::Ok && gl_->Current()) {
        gl_->Collect();
        DesktopWindowSize(WindowNativeHandle(WindowMain()), &gl_->windowWidth, &gl_->windowHeight);
    }
    return r;
}

bool GlGpu::LockSurface(GpuSurfaceRef surface, const GpuRect* rect, uint32_t flags, GpuLocked* out) {
    if (HasDevice() && gl_->Current()) gl_->ReadBack(surface);
    return RecordingGpu::LockSurface(surface, rect, flags, out);
}

void GlGpu::UnlockSurface(GpuSurfaceRef surface) {
    RecordingGpu::UnlockSurface(surface);
    auto it = gl_->objects.find(surface.resource);
    if (it != gl_->objects.end()) it->second.dirty = true;
}

bool GlGpu::CopySurface(GpuSurfaceRef dst, GpuSurfaceRef src) {
    if (HasDevice() && gl_->Current()) {
        gl_->ReadBack(src);
        gl_->ReadBack(dst);
    }
    if (!RecordingGpu::CopySurface(dst, src)) return false;
    auto it = gl_->objects.find(dst.resource);
    if (it != gl_->objects.end()) it->second.dirty = true;
    return true;
}

bool GlGpu::FilterMips(GpuHandle texture) {
    if (HasDevice() && gl_->Current()) gl_->ReadBackAll(texture);
    if (!RecordingGpu::FilterMips(texture)) return false;
    auto it = gl_->objects.find(texture);
    if (it != gl_->objects.end()) it->second.dirty = true;
    return true;
}

bool GlGpu::SaveSurfacePng(GpuSurfaceRef surface, const char* path) {
    if (HasDevice() && gl_->Current()) gl_->ReadBack(surface);
    return RecordingGpu::SaveSurfacePng(surface, path);
}

uint32_t GlGpu::ReadPixel(GpuSurfaceRef surface, int32_t x, int32_t y) {
    if (HasDevice() && gl_->Current()) gl_->ReadBack(surface);
    return RecordingGpu::ReadPixel(surface, x, y);
}

void GlGpu::Release(GpuHandle resource) {
    RecordingGpu::Release(resource);
    if (!HasDevice()) return;
    gl_->collectPending = true;
    gl_->Current();
}

#else

// Without OpenGL in the build no device is ever opened; the class links for its callers.
struct GlGpu::Impl {};
GlGpu* GlGpu::OpenOffscreen() {
    VideoLog("this build has no OpenGL; no OpenGL device");
    return nullptr;
}
GlGpu* GlGpu::OpenForWindow() {
    return OpenOffscreen();
}
GlGpu::GlGpu(GlContext*) : gl_(new Impl()) {}
GlGpu::~GlGpu() {
    delete gl_;
}
bool GlGpu::Attach(GlContext*) {
    return false;
}
void GlGpu::ProgramSourceSet(int, const std::string&, const std::string&) {}
bool GlGpu::Offscreen() const {
    return true;
}
bool GlGpu::WindowContext() const {
    return false;
}
bool GlGpu::CreateDevice(int32_t, const GpuPresentParams&) {
    return false;
}
void GlGpu::DestroyDevice() {
    RecordingGpu::DestroyDevice();
}
GpuResult GlGpu::Reset(const GpuPresentParams& p) {
    return RecordingGpu::Reset(p);
}
GpuResult GlGpu::TestCooperativeLevel() {
    return RecordingGpu::TestCooperativeLevel();
}
GpuResult GlGpu::Present() {
    return RecordingGpu::Present();
}
void GlGpu::Clear(uint32_t f, uint32_t c, float z, uint32_t s) {
    RecordingGpu::Clear(f, c, z, s);
}
void GlGpu::UnlockBuffer(GpuHandle b) {
    RecordingGpu::UnlockBuffer(b);
}
void GlGpu::DrawPrimitive(GpuPrimitive k, uint32_t f, uint32_t n) {
    RecordingGpu::DrawPrimitive(k, f, n);
}
void GlGpu::DrawIndexedPrimitive(GpuPrimitive k, uint32_t v, uint32_t s, uint32_t n) {
    RecordingGpu::DrawIndexedPrimitive(k, v, s, n);
}
void GlGpu::DrawPrimitiveUp(GpuPrimitive k, uint32_t n, const void* d, uint32_t s) {
    RecordingGpu::DrawPrimitiveUp(k, n, d, s);
}
bool GlGpu::LockSurface(GpuSurfaceRef s, const GpuRect* r, uint32_t f, GpuLocked* o) {
    return RecordingGpu::LockSurface(s, r, f, o);
}
void GlGpu::UnlockSurface(GpuSurfaceRef s) {
    RecordingGpu::UnlockSurface(s);
}
bool GlGpu::CopySurface(GpuSurfaceRef d, GpuSurfaceRef s) {
    return RecordingGpu::CopySurface(d, s);
}
bool GlGpu::FilterMips(GpuHandle t) {
    return RecordingGpu::FilterMips(t);
}
bool GlGpu::SaveSurfacePng(GpuSurfaceRef s, const char* p) {
    return RecordingGpu::SaveSurfacePng(s, p);
}
uint32_t GlGpu::ReadPixel(GpuSurfaceRef s, int32_t x, int32_t y) {
    return RecordingGpu::ReadPixel(s, x, y);
}
void GlGpu::Release(GpuHandle r) {
    RecordingGpu::Release(r);
}
void GlGpu::SelectProgram(int32_t) {}

#endif

} // namespace plat
