// OpenGL contexts through EGL (offscreen, surfaceless) and SDL (a window).
#include "platform/gl_context.h"

#include <cstring>
#include <string>

#include "platform/gl_functions.h"
#include "platform/video.h"

#if ZEL_HAVE_GL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif
#if ZEL_HAVE_SDL2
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
    bool offscreen = true;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;
    void* window = nullptr; // SDL_Window
    void* sdlGl = nullptr;  // SDL_GLContext
    GlFunctions gl;
};

// The context current on this thread (the device draws from the main thread only).
static thread_local GlContext* t_current = nullptr;

static void* EglLoader(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

static bool FinishContext(GlContext* c, void* (*loader)(const char*)) {
    const char* missing = "";
    if (!c->gl.Load(loader, &missing)) {
        VideoLog(std::string("OpenGL entry point ") + missing + " is missing; no OpenGL device");
        return false;
    }
    return true;
}

GlContext* GlContextOffscreen() {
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
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        VideoLog("EGL refused an OpenGL 3.3 core context without a surface; no OpenGL device");
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    auto* c = new GlContext();
    c->display = display;
    c->egl = context;
    t_current = c;
    if (!FinishContext(c, EglLoader)) {
        GlContextDestroy(c);
        return nullptr;
    }
    return c;
}

#if ZEL_HAVE_SDL2
static void* SdlLoader(const char* name) {
    return SDL_GL_GetProcAddress(name);
}
#endif

GlContext* GlContextForWindow(void* nativeWindow) {
#if ZEL_HAVE_SDL2
    if (!nativeWindow) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(nativeWindow));
    if (!context) {
        VideoLog(std::string("the window has no OpenGL 3.3 core context: ") + SDL_GetError());
        return nullptr;
    }
    auto* c = new GlContext();
    c->offscreen = false;
    c->window = nativeWindow;
    c->sdlGl = context;
    t_current = c;
    if (!FinishContext(c, SdlLoader)) {
        GlContextDestroy(c);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);
    return c;
#else
    (void)nativeWindow;
    return nullptr;
#endif
}

void GlContextDestroy(GlContext* c) {
    if (!c) return;
    if (t_current == c) t_current = nullptr;
    if (c->offscreen) {
        eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (c->egl != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->egl);
        //! The display is left initialised: Mesa shares it between contexts of the process and
        //! terminating it under a later context would break that one.
    } else {
#if ZEL_HAVE_SDL2
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(c->window), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(c->sdlGl));
#endif
    }
    delete c;
}

bool GlContextMakeCurrent(GlContext* c) {
    if (!c) return false;
    if (c == t_current) return true;
    bool ok = false;
    if (c->offscreen) {
        ok = eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->egl) == EGL_TRUE;
    } else {
#if ZEL_HAVE_SDL2
        ok = SDL_GL_MakeCurrent(static_cast<SDL_Window*>(c->window), static_cast<SDL_GLContext>(c->sdlGl)) ==
             0;
#endif
    }
    t_current = ok ? c : nullptr;
    return ok;
}

const GlFunctions& GlContextFunctions(GlContext* c) {
    return c->gl;
}

bool GlContextDrawableSize(GlContext* c, int* width, int* height) {
    if (!c || c->offscreen) return false;
#if ZEL_HAVE_SDL2
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(c->window), width, height);
    return true;
#else
    (void)width;
    (void)height;
    return false;
#endif
}

void GlContextSwap(GlContext* c) {
    if (!c || c->offscreen) return;
#if ZEL_HAVE_SDL2
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(c->window));
#endif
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

#else

GlContext* GlContextOffscreen() {
    VideoLog("this build has no OpenGL; no OpenGL device");
    return nullptr;
}
GlContext* GlContextForWindow(void*) {
    return nullptr;
}
void GlContextDestroy(GlContext*) {}
bool GlContextMakeCurrent(GlContext*) {
    return false;
}
bool GlContextDrawableSize(GlContext*, int*, int*) {
    return false;
}
void GlContextSwap(GlContext*) {}
bool GlContextHasExtension(GlContext*, const char*) {
    return false;
}

#endif

} // namespace plat
