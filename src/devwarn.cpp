// Device warning screen. Minimal stand-in until the warning screen is built: the hooks exist and
// show nothing.
#include "src/devwarn.h"

DeviceWarnHookTable DeviceWarnHooks;
s32 DeviceWarnInstalled = 0;

namespace {
s32 WarnEnabled() { return 1; }
void WarnShow(s32) {}
void WarnHide(s32) {}
void WarnReadPads() {}
void WarnCheckReset() {}
} // namespace

void DeviceWarnInstall() {
    DeviceWarnHooks = {WarnEnabled, WarnShow, WarnHide, WarnReadPads, WarnCheckReset};
    DeviceWarnInstalled = 1;
}
