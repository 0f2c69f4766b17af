// Start-up cost: processor time from process start to the first frame of the title state, and
// the peak resident memory of the process and the peak of the program's own heap over a headless
// run of the program's frame loop.
// Usage: bench_startup [frames]   (default 600)
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/headless_run.h"
#include "port/shell/port_game.h"
#include "src/main_gc.h"

namespace {
const char kUsage[] = "usage: bench_startup [frames]\n"
                      "  times the start-up to the first title frame, then runs the program headless\n"
                      "  for 60..100000 frames (default 600) and prints its peak resident memory\n";
constexpr int kTitleLimit = 5000; // frames after which the title counts as not reached

double g_titleMs = -1;
s32 (*g_frameRun)() = nullptr;

// The game's frame, ending the run at the first frame that the title state runs.
s32 FrameUntilTitle() {
    if (GameModeState == GM_TITLE_ENTRY || GameModeState == GM_MENU_RUN) {
        g_titleMs = bench::CpuMs();
        return 1;
    }
    return g_frameRun();
}

// The program's own heap (in use and mapped blocks), sampled every 50 frames of the second run.
// Under user-mode emulation the resident figure also holds the emulator's memory, which grows
// with every thread the program starts (one per loading job); this one does not.
size_t g_heapPeak = 0;
int g_frames = 0;
s32 FrameSampled() {
    if (g_frames++ % 50 == 0) {
        const struct mallinfo2 m = mallinfo2();
        g_heapPeak = std::max(g_heapPeak, m.uordblks + m.hblkhd);
    }
    return g_frameRun();
}

// The peak resident memory of this process in KB (-1 where the system does not say).
long PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    const int frames = bench::OptionalCountArgument(argc, argv, 60, 100000, 600, kUsage);

    g_frameRun = PortGame.frameRun;
    PortGame.frameRun = FrameUntilTitle;
    bench::RunProgram(kTitleLimit);
    PortGame.frameRun = FrameSampled;
    bench::RunProgram(frames);
    PortGame.frameRun = g_frameRun;
    if (g_titleMs >= 0)
        std::printf("startup.title: %.1f ms\n", g_titleMs);
    else
        std::printf("startup.title: not reached in %d frames\n", kTitleLimit);
    std::printf("startup.frames: %d frames\n", frames);
    std::printf("startup.peak: %ld KB\n", PeakKb());
    std::printf("startup.heap_peak: %zu KB\n", g_heapPeak / 1024);
    return 0;
}
