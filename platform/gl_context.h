// OpenGL 3.3 core contexts for the OpenGL device: the desktop window's own (SDL's), or EGL
// without a surface (Mesa's software rasteriser on machines without a graphics card). The device
// draws into framebuffers of its own either way; a window context shows the finished frame by
// drawing it to the window's framebuffer and swapping, an EGL context for a window has the frame
// copied to the window as a picture. A failure logs one line and gives null.
#pragma once
#include <cstdint>

namespace plat {

struct GlFunctions;
struct GlContext;

// Under processor emulation (a 32-bit build run by qemu on a 64-bit machine) Mesa's JIT
// rasteriser generates vector code the emulator runs wrongly (wrong colours, crashes in its
// gathers), so its plain software rasteriser is chosen there, once, before any OpenGL library
// starts; a GALLIUM_DRIVER the user set is kept. Elsewhere nothing changes.
void GlSoftwareRasteriserChoose();
GlContext* GlContextOffscreen();
// A context of a desktop window (made with OpenGL in mind); null with one log line when the
// desktop gives none, or when ZELVARO2_WINDOW_GL=egl refuses it (the frames are then drawn with
// EGL and copied to the window).
GlContext* GlContextForWindow(void* nativeWindow);
// The window a context draws to; null for an EGL context.
void* GlContextWindow(GlContext* context);
// The window's framebuffer size in pixels; false for an EGL context or a window gone.
bool GlContextDrawableSize(GlContext* context, int* width, int* height);
// Shows the window's framebuffer (the context is current); nothing for an EGL context.
void GlContextSwap(GlContext* context);
void GlContextDestroy(GlContext* context);
bool GlContextMakeCurrent(GlContext* context);
const GlFunctions& GlContextFunctions(GlContext* context);
bool GlContextHasExtension(GlContext* context, const char* name);
// The context's reset status (0: not reset; otherwise the driver's guilty, innocent or unknown
// reset code). Always 0 for a context that cannot report resets.
uint32_t GlContextResetStatus(GlContext* context);

// Test switch: the OpenGL entry point of this name (null for none) is treated as missing by the
// contexts made from now on, as a driver without it would leave it.
void GlContextRefuseFunction(const char* name);

} // namespace plat
