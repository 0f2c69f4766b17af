// OpenGL 3.3 core contexts for the OpenGL device: EGL without a surface (Mesa's software
// rasteriser on machines without a graphics card). The device draws into framebuffers of its
// own, so one kind of context serves offscreen runs and desktop windows alike (a window is
// shown by copying the finished frame to it). A failure logs one line and gives null.
#pragma once
#include <cstdint>

namespace plat {

struct GlFunctions;
struct GlContext;

GlContext* GlContextOffscreen();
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
