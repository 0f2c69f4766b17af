// OpenGL contexts through EGL, without a surface.
#include "platform/gl_context.h"

#include <cstring>
#include <string>

#include "platform/gl_functions.h"
#include "platform/video.h"

#if ZEL_HAVE_GL
#include <EGL/egl.h>
#include <EGL/eglext.h>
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

void GlContextDestroy(GlContext* c) {
    if (!c) return;
    if (t_current == c) t_current = nullptr;
    eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c->egl != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->egl);
    //! The display is left initialised: Mesa shares it between the process's contexts and
    //! terminating it under a later context would break that one.
    delete c;
}

bool GlContextMakeCurrent(GlContext* c) {
    if (!c) return false;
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

#else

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

#endif

} // namespace plat
