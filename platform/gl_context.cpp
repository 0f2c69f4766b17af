// OpenGL contexts: a desktop window's through SDL, or EGL without a surface.
#include "platform/gl_context.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gl_functions.h"
#include "platform/processor.h"
#include "platform/video.h"

#if ZEL_HAVE_GL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif
#if ZEL_HAVE_GL && ZEL_HAVE_SDL2
#include <SDL.h>
#endif

namespace plat {

#if ZEL_HAVE_GL

bool GlFunctions::Load(void* (*loader)(const char* name), const char** missing) {
#define ZEL_GL_LOAD(type, name)                                                                              \
    name = reinterpret_cast<type>(loader("gl" #name));                                                       \
    if (!name) {                                                                                             \
        if (missing) *missing = "gl" #name;                                                                  \
        return false;                                                                                        \
    }
    ZEL_GL_FUNCTIONS(ZEL_GL_LOAD)
#undef ZEL_GL_LOAD
    return true;
}

struct GlContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    GlFunctions gl;
    // Asks whether the context was lost to a driver or device reset; null when the driver
    // cannot tell (the context is then never reported lost).
    PFNGLGETGRAPHICSRESETSTATUSPROC resetStatus = nullptr;
    bool robust = false; // made to report resets (lose the context on reset)
    // A desktop window's context: the window (by its desktop id, so a window already gone is
    // noticed) and SDL's context; 0 and null for an EGL one.
    uint32_t windowId = 0;
    void* sdl = nullptr;
};

// The context current on this thread (the device draws from the main thread only).
static thread_local GlContext* t_current = nullptr;

// The entry point treated as missing (test switch).
static std::string g_refused;

void GlContextRefuseFunction(const char* name) {
    g_refused = name ? name : "";
}

static void* EglLoader(const char* name) {
    if (!g_refused.empty() && g_refused == name) return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

static bool FinishContext(GlContext* c, void* (*loader)(const char*)) {
    const char* missing = "";
    if (!c->gl.Load(loader, &missing)) {
        VideoLog(std::string("OpenGL entry point ") + missing + " is missing; no OpenGL device");
        return false;
    }
    for (const char* name :
         {"glGetGraphicsResetStatus", "glGetGraphicsResetStatusARB", "glGetGraphicsResetStatusKHR"}) {
        c->resetStatus = reinterpret_cast<PFNGLGETGRAPHICSRESETSTATUSPROC>(loader(name));
        if (c->resetStatus) break;
    }
    if (!c->robust || !c->resetStatus)
        VideoLog("the OpenGL context cannot report a reset; a lost context goes unseen");
    return true;
}

// The choice is not logged: it is no fault, and the video lines stay one per back end that could
// not start.
void GlSoftwareRasteriserChoose() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (std::getenv("GALLIUM_DRIVER") || !ProcessorEmulated()) return;
    setenv("GALLIUM_DRIVER", "softpipe", 0);
}

GlContext* GlContextOffscreen() {
    GlSoftwareRasteriserChoose();
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display =
        getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        VideoLog("no EGL display without a window; no OpenGL device");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        VideoLog("EGL has no desktop OpenGL; no OpenGL device");
        eglTerminate(display);
        return nullptr;
    }
    // A context that loses itself on a device reset (and says so) where EGL can make one;
    // otherwise a plain one.
    const EGLint robustAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                       3,
                                       EGL_CONTEXT_MINOR_VERSION,
                                       3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_CONTEXT_OPENGL_ROBUST_ACCESS,
                                       EGL_TRUE,
                                       EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY,
                                       EGL_LOSE_CONTEXT_ON_RESET,
                                       EGL_NONE};
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    bool robust = major > 1 || (major == 1 && minor >= 5);
    EGLContext context = robust
                             ? eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, robustAttributes)
                             : EGL_NO_CONTEXT;
    if (context == EGL_NO_CONTEXT) {
        robust = false;
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    }
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        VideoLog("EGL refused an OpenGL 3.3 core context without a surface; no OpenGL device");
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    auto* c = new GlContext();
    c->display = display;
    c->egl = context;
    c->robust = robust;
    t_current = c;
    if (!FinishContext(c, EglLoader)) {
        GlContextDestroy(c);
        return nullptr;
    }
    return c;
}

#if ZEL_HAVE_SDL2

static void* SdlLoader(const char* name) {
    if (!g_refused.empty() && g_refused == name) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

static SDL_Window* WindowOf(GlContext* c) {
    return c && c->windowId ? SDL_GetWindowFromID(c->windowId) : nullptr;
}

// Current on this thread with its window; false once the window is gone (nothing is drawn to
// it any more).
static bool WindowContextMakeCurrent(GlContext* c) {
    SDL_Window* w = WindowOf(c);
    if (!w) return false;
    if (SDL_GL_GetCurrentContext() == c->sdl && SDL_GL_GetCurrentWindow() == w) return true;
    return SDL_GL_MakeCurrent(w, static_cast<SDL_GLContext>(c->sdl)) == 0;
}

static void WindowContextDelete(GlContext* c) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(c->sdl));
    c->sdl = nullptr;
}

// A 3.3 core context on the window, made to report resets where the driver can.
static SDL_GLContext WindowContextCreate(SDL_Window* w, bool robust) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, robust ? SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION,
                        robust ? SDL_GL_CONTEXT_RESET_LOSE_CONTEXT : SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    return SDL_GL_CreateContext(w);
}

GlContext* GlContextForWindow(void* native) {
    const char* choice = std::getenv("ZELVARO2_WINDOW_GL");
    if (choice && std::strcmp(choice, "egl") == 0) {
        VideoLog("ZELVARO2_WINDOW_GL=egl refuses the window's OpenGL context; frames are drawn with EGL and "
                 "copied to the window");
        return nullptr;
    }
    if (choice && *choice)
        VideoLog(std::string("ZELVARO2_WINDOW_GL must be egl (or unset); ignoring \"") + choice + "\"");
    SDL_Window* w = static_cast<SDL_Window*>(native);
    bool robust = true;
    SDL_GLContext sdl = w ? WindowContextCreate(w, true) : nullptr;
    if (w && !sdl) {
        robust = false;
        sdl = WindowContextCreate(w, false);
    }
    if (!sdl) {
        VideoLog(std::string("the window has no OpenGL 3.3 core context (") +
                 (w ? SDL_GetError() : "no window") +
                 "); frames are drawn with EGL and copied to the window");
        return nullptr;
    }
    auto* c = new GlContext();
    c->windowId = SDL_GetWindowID(w);
    c->sdl = sdl;
    c->robust = robust;
    t_current = c;
    //! Frames are paced by the program's own timer, not by the display's refresh.
    SDL_GL_SetSwapInterval(0);
    if (!FinishContext(c, SdlLoader)) {
        GlContextDestroy(c);
        return nullptr;
    }
    VideoLog("the window draws through its own OpenGL 3.3 core context");
    return c;
}

void* GlContextWindow(GlContext* c) {
    return WindowOf(c);
}

bool GlContextDrawableSize(GlContext* c, int* width, int* height) {
    SDL_Window* w = WindowOf(c);
    if (!w) return false;
    SDL_GL_GetDrawableSize(w, width, height);
    return true;
}

void GlContextSwap(GlContext* c) {
    if (SDL_Window* w = WindowOf(c)) SDL_GL_SwapWindow(w);
}

#else

static bool WindowContextMakeCurrent(GlContext*) {
    return false;
}
static void WindowContextDelete(GlContext*) {}

#endif

void GlContextDestroy(GlContext* c) {
    if (!c) return;
    // Only this thread's current context is let go: another one current here (a context made
    // to replace this one) stays current.
    if (t_current == c) {
        t_current = nullptr;
        if (!c->sdl) eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (c->sdl) WindowContextDelete(c);
    if (c->egl != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->egl);
    //! The display is left initialised: Mesa shares it between the process's contexts and
    //! terminating it under a later context would break that one.
    delete c;
}

bool GlContextMakeCurrent(GlContext* c) {
    if (!c) return false;
    if (c->sdl) {
        bool ok = WindowContextMakeCurrent(c);
        t_current = ok ? c : nullptr;
        return ok;
    }
    if (c == t_current) return true;
    bool ok = eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->egl) == EGL_TRUE;
    t_current = ok ? c : nullptr;
    return ok;
}

const GlFunctions& GlContextFunctions(GlContext* c) {
    return c->gl;
}

bool GlContextHasExtension(GlContext* c, const char* name) {
    if (!c || !name) return false;
    GLint count = 0;
    c->gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(c->gl.GetStringi(GL_EXTENSIONS, (GLuint)i));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

uint32_t GlContextResetStatus(GlContext* c) {
    if (!c || !c->robust || !c->resetStatus) return 0;
    return (uint32_t)c->resetStatus();
}

#else

void GlSoftwareRasteriserChoose() {}
GlContext* GlContextOffscreen() {
    VideoLog("this build has no OpenGL; no OpenGL device");
    return nullptr;
}
void GlContextDestroy(GlContext*) {}
bool GlContextMakeCurrent(GlContext*) {
    return false;
}
bool GlContextHasExtension(GlContext*, const char*) {
    return false;
}
uint32_t GlContextResetStatus(GlContext*) {
    return 0;
}
void GlContextRefuseFunction(const char*) {}

#endif

#if !(ZEL_HAVE_GL && ZEL_HAVE_SDL2)

// Without SDL's OpenGL in the build no context belongs to a window.
GlContext* GlContextForWindow(void*) {
    VideoLog("this build has no OpenGL windows; frames are drawn with EGL");
    return nullptr;
}
void* GlContextWindow(GlContext*) {
    return nullptr;
}
bool GlContextDrawableSize(GlContext*, int*, int*) {
    return false;
}
void GlContextSwap(GlContext*) {}

#endif

} // namespace plat
