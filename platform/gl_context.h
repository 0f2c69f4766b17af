// OpenGL 3.3 core contexts for the OpenGL device: offscreen (EGL without a surface, Mesa's
// software rasteriser on machines without a graphics card) or on a desktop window (SDL). Each
// failure logs one line and gives null; the caller falls back.
#pragma once

namespace plat {

struct GlFunctions;
struct GlContext;

GlContext* GlContextOffscreen();
// A context on a window made with OpenGL support (see WindowNativeHandle).
GlContext* GlContextForWindow(void* nativeWindow);
void GlContextDestroy(GlContext* context);
bool GlContextMakeCurrent(GlContext* context);
const GlFunctions& GlContextFunctions(GlContext* context);
// The window's drawable size in pixels; false offscreen.
bool GlContextDrawableSize(GlContext* context, int* width, int* height);
// Shows the window's default framebuffer (nothing offscreen).
void GlContextSwap(GlContext* context);
bool GlContextHasExtension(GlContext* context, const char* name);

} // namespace plat
