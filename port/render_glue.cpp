// Frame and render-state glue.
#include "port/render_glue.h"

int32_t RenderToTextureFlag = 0;
int32_t BlankFrameRequest = 0;
int32_t NowLoadingMode = 0;
int32_t LoadingActive = 0;
int32_t LoadingAfterFrames = 0;
void (*LoadingOverlayDrawHook)() = nullptr;
uint8_t TextureOverrideFlags = 0;
int32_t TextureOverrideValues[4] = {};
const uint16_t* PortPaletteEntries = nullptr;
int32_t PortPaletteCount = 0;
float RenderWindowWidth = 640.0f;
float RenderWindowHeight = 480.0f;

void PortGraphicsInit() {}
void PortGraphicsFree() {}
void SceneBegin() {}
void ScenePresent() {}
void ViewportSet(float, float, float, float, float, float) {}
void BlendFuncSet(int32_t, int32_t, int32_t) {}
void CullModeSet(int32_t) {}
