// Shared pieces of the benchmarks: the program's own start-up, frame loop and shutdown run
// in-process on the headless platform in a private working folder, a processor clock, and the
// argument check every benchmark makes.
#pragma once
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu.h"
#include "platform/recording_gpu.h"
#include "platform/system.h"
#include "platform/window.h"
#include "port/shell/winmain.h"
#include "tests/support/temp_folder.h"

namespace bench {

// Processor time of the whole process in ms: unlike the wall clock it leaves out the time other
// programs on a busy machine take, so the figures of one run compare fairly.
inline double CpuMs() {
    return 1000.0 * (double)std::clock() / CLOCKS_PER_SEC;
}

// Runs the whole program (start-up, `frames` frames, shutdown) in the current directory, its
// instance lock in `lockFolder`.
inline int RunProgramHere(const std::string& lockFolder, int frames) {
    plat::HeadlessReset();
    plat::InstanceLockFolderSet(lockFolder);
    plat::WindowCloseAfterFrames(frames);
    const int status = WinMain(plat::ProgramInstance(), 0, "", 1);
    plat::InstanceLockFolderSet("");
    plat::HeadlessReset();
    return status;
}

// Runs the whole program (start-up, `frames` frames, shutdown) in a fresh private folder.
inline int RunProgram(int frames) {
    TempFolder root;
    plat::CurrentDirectorySet(root.Path());
    const int status = RunProgramHere(root.Path(), frames);
    plat::CurrentDirectorySet("");
    return status;
}

// Processor time of one fill of a back buffer and depth buffer of the size the program's last
// device had (640x480 when it had none), on a device of its own; the size is put in *width and
// *height. Negative when no device can be made.
inline double FillMs(int* width, int* height) {
    auto& programs = static_cast<plat::RecordingGpu&>(plat::GpuInstance());
    plat::RecordingGpu gpu;
    gpu.keepEveryFrame = false;
    plat::GpuPresentParams params = programs.created;
    if (params.width < 1 || params.height < 1) params.width = 640, params.height = 480;
    *width = params.width, *height = params.height;
    if (!gpu.CreateDevice(0, params)) return -1.0;
    constexpr int kFills = 200;
    const double t0 = CpuMs();
    uint32_t sink = 0;
    for (int i = 0; i < kFills; ++i) {
        gpu.Clear(plat::GpuClearTarget | plat::GpuClearDepth | plat::GpuClearStencil, 0xFF000000u | i, 1.0f, 0);
        // The device writes a clear when its bytes are looked at: a texel of each makes it fill.
        sink += gpu.ReadPixel(gpu.BackBuffer(), 0, 0) + gpu.ReadPixel(gpu.DepthSurface(), 0, 0);
        gpu.Present();
    }
    if (sink == 1) std::fprintf(stderr, " "); // keeps the reads
    return (CpuMs() - t0) / kFills;
}

// A count argument: digits only, within [low, high]; anything else prints the usage and ends the
// program with status 2.
inline int CountArgument(const char* text, int low, int high, const char* usage) {
    char* end = nullptr;
    const long v = text && *text ? std::strtol(text, &end, 10) : -1;
    if (!text || !*text || *end || v < low || v > high) {
        std::fprintf(stderr, "%s", usage);
        std::exit(2);
    }
    return (int)v;
}

// The one optional count argument of a benchmark's command line: the fallback without one, the
// count with one (as CountArgument takes it); more arguments print the usage and end the program
// with status 2.
inline int OptionalCountArgument(int argc, char** argv, int low, int high, int fallback, const char* usage) {
    if (argc > 2) {
        std::fprintf(stderr, "%s", usage);
        std::exit(2);
    }
    return argc == 2 ? CountArgument(argv[1], low, high, usage) : fallback;
}

} // namespace bench
