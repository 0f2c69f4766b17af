// Render device over plat::Gpu.
#include "engine/render_device.h"

namespace Orvex::RenderCore {
DisplayModeInfo::DisplayModeInfo() {}
DisplayModeInfo::~DisplayModeInfo() {}
int32_t DisplayModeInfo::Width() const { return width_; }
int32_t DisplayModeInfo::Height() const { return height_; }
int32_t DisplayModeInfo::Format() const { return format_; }
bool DisplayModeInfo::IsWide() const { return false; }
float DisplayModeInfo::RefreshRate() const { return (float)refresh_; }
} // namespace Orvex::RenderCore

bool DeviceLostFlag = false;
static DisplayModeInfo* g_displayMode = nullptr;
DisplayModeInfo* DisplayModeCreate() {
    if (!g_displayMode) g_displayMode = new DisplayModeInfo();
    return g_displayMode;
}
void DisplayModeDestroy() {
    delete g_displayMode;
    g_displayMode = nullptr;
}
DisplayModeInfo* DisplayModeCurrent() { return g_displayMode; }
RenderDevice* RenderDeviceCreate(const DisplayParams&) { return nullptr; }
bool SetCurrentRenderDevice(RenderDevice*) { return false; }
RenderDevice* CurrentRenderDevice() { return nullptr; }
void ReleaseCurrentRenderDevice() {}
bool DeviceLostCheck(bool appActive) { return !appActive || DeviceLostFlag; }
