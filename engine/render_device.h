// The render device: display modes, device creation, the current device and the lost check.
//! Placeholder: only what the program's start-up, main loop and shutdown call. No device is
//! made yet: RenderDeviceCreate returns a device that holds nothing, and the lost check answers
//! from the program's active state alone.
#pragma once
#include <cstdint>

#include "platform/system.h"

// What the display offers; made once at start-up.
struct DisplayModeInfo {
    int32_t adapterCount = 0;
};
extern DisplayModeInfo* DisplayModes;
void DisplayModeCreate();
void DisplayModeRelease();

namespace Orvex::RenderCore {

// The settings a device is created with.
struct DisplayParams {
    int32_t backBufferFormat;   // 2: A8R8G8B8
    int32_t depthStencilFormat; // 21: D24S8
    int32_t width;
    int32_t height;
    plat::WindowId window;
    int32_t fullScreen;  // 1 full screen, 0 windowed
    int32_t vsync;       // 1: presentation waits for the display refresh
    int32_t refreshRate; // full-screen refresh rate
    int32_t adapter;
    int32_t multiSample; // 0: none
    int32_t reserved[4];
};

class RenderDevice {
  public:
    virtual ~RenderDevice() = default;
    virtual bool Initialize() { return true; }
    virtual bool Shutdown() { return true; }
    bool HasDevice() const { return false; }
    DisplayParams params{};
};

} // namespace Orvex::RenderCore

// Makes a device with the settings (also when creation fails: it then holds no device).
Orvex::RenderCore::RenderDevice* RenderDeviceCreate(const Orvex::RenderCore::DisplayParams& params);
// Makes the device current and initialises it when none is current; false otherwise.
bool SetCurrentRenderDevice(Orvex::RenderCore::RenderDevice* device);
Orvex::RenderCore::RenderDevice* CurrentRenderDevice();
// Shuts the current device down and clears it (the caller deletes it).
void ReleaseCurrentRenderDevice();
// Asked before each frame: true while no frame may run (the program is inactive, or the device
// is lost and not yet reset).
bool DeviceLostCheck();
