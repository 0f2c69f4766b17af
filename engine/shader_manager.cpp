// Shader manager.
#include "engine/shader_manager.h"
#include "engine/render_device.h"

ShaderManager* ShaderManagerGlobal = nullptr;
Orvex::RenderCore::RenderDevice* ShaderRenderDevice = nullptr;
uint32_t ShaderFeatureBits = 0;
int32_t ShaderDrawMode = 0;
uint8_t ShaderModeLock = 0;
int32_t FogLock = 0;
ShaderLightTableEntry ShaderLightTable[5];
ShaderLibraryFog ShaderLibFog;

ShaderManager::ShaderManager(Orvex::RenderCore::RenderDevice* device) : state(nullptr) { ShaderRenderDevice = device; }
ShaderManager::~ShaderManager() {}
ShaderManager* ShaderManagerCreate(Orvex::RenderCore::RenderDevice* device) {
    if (!ShaderManagerGlobal) ShaderManagerGlobal = new ShaderManager(device);
    return ShaderManagerGlobal;
}
void ShaderManagerDestroy() {
    delete ShaderManagerGlobal;
    ShaderManagerGlobal = nullptr;
}
void ShaderModeSet(int32_t mode) { ShaderDrawMode = mode; }
void ColourScaleSet(float) {}
void ShaderFogSet(int32_t, float, float, uint32_t) {}
void ShaderViewportReset() {}
bool DeviceLostCheck(bool appActive) { return !appActive || DeviceLostFlag; }
