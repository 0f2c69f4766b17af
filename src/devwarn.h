// Device warning screen: shown when a streamed read fails or a load waits for the medium.
#pragma once
#include "src/gametypes.h"

// The hooks the loaders call.
struct DeviceWarnHookTable {
    s32 (*enabled)();
    void (*show)(s32 kind);
    void (*hide)(s32 flag);
    void (*readPads)();
    void (*checkReset)();
};
extern DeviceWarnHookTable DeviceWarnHooks;
extern s32 DeviceWarnInstalled;

// Installs the hooks and clears the warning state (game start-up).
void DeviceWarnInstall();
