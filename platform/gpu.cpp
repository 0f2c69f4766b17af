// The process's 3D device accessor: a headless recording device unless a test put one in.
#include "platform/gpu.h"
#include "platform/recording_gpu.h"

namespace plat {

static Gpu* g_gpu = nullptr;

Gpu& GpuInstance() {
    if (!g_gpu) {
        // The program's device keeps only the current frame's draws and clears, so that a long
        // headless run stays in the same memory.
        static RecordingGpu builtIn;
        builtIn.keepEveryFrame = false;
        g_gpu = &builtIn;
    }
    return *g_gpu;
}

void GpuSet(Gpu* gpu) {
    g_gpu = gpu;
}

} // namespace plat
