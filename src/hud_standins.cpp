// What the stage flow calls of the front end: the minimal stand-ins (see hud_standins.h). Weak,
// so that the front end's own definitions take over.
#include "src/hud_standins.h"

__attribute__((weak)) void PortPageOpen(s32) {}
__attribute__((weak)) s32 PortPageStep(s32) {
    return 1;
}
__attribute__((weak)) void PortPageClose(s32) {}
