// The device warning hooks (see device_warn_hooks.h).
#include "engine/device_warn_hooks.h"

DeviceWarnHookTable DeviceWarnHooks = {nullptr, nullptr, nullptr, nullptr, nullptr};

bool DeviceWarnThroughHooks(int32_t kind) {
    const DeviceWarnHookTable& h = DeviceWarnHooks;
    // The enabled, show and hide hooks are required, and enabled is tested for null before it is
    // called; readPads and checkReset may stay null.
    if (!h.enabled || !h.show || !h.hide || !h.enabled()) return false;
    h.show(kind);
    if (h.readPads) h.readPads();
    if (h.checkReset) h.checkReset();
    h.hide(0);
    return true;
}
