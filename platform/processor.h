// What the program runs on.
#pragma once

namespace plat {

// True where the processor is qemu's emulation (a 32-bit build run on a 64-bit machine without
// 32-bit support): its brand text is the emulator's own.
bool ProcessorEmulated();

} // namespace plat
