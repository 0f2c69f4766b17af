// The device warning hooks: the file and stream layers show the game's device warning screen
// through this table when a read fails on the medium (a file that exists but cannot be read, a
// stream that reports an error; a missing file shows nothing). The game fills the table at
// start-up; while it is empty, or its enabled() answers 0, no warning shows.
#pragma once
#include <cstdint>

struct DeviceWarnHookTable {
    int32_t (*enabled)();
    void (*show)(int32_t kind); // kind 4: a file read failed; 11: a stream failed
    void (*hide)(int32_t flag);
    void (*readPads)();
    void (*checkReset)();
};
extern DeviceWarnHookTable DeviceWarnHooks;

enum : int32_t { DEVWARN_KIND_FILE_READ = 4, DEVWARN_KIND_STREAM = 11 };

// One frame of the warning through the hooks: show, read the pads, the reset check, hide.
// False when no warning could be shown.
bool DeviceWarnThroughHooks(int32_t kind);
