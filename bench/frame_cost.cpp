// Cost of a headless frame: the program's real frame loop over the boot states, against the
// time of one clear of the back buffer and depth buffer of the same size in the same run (both
// in processor time). Twice: in a bare folder, where the logo and menu modules are missing and
// the boot states load them again every few frames (each load's waiting loop redraws the loading
// screen as fast as the headless Present allows until its job is done), and with the menu's files
// written by the shared writer, where the logos and the title run.
// Usage: bench_frame_cost [frames]   (default 600)
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench/headless_run.h"
#include "port/loading_screen.h"
#include "tests/support/menu_fixture.h"
#include "tests/support/resource_folder.h"

namespace {
const char kUsage[] = "usage: bench_frame_cost [frames]\n"
                      "  runs the program's frame loop headless for 60..100000 frames (default 600)\n"
                      "  and prints the time per frame, the time of one back and depth buffer fill\n"
                      "  and their ratio as 'name: value unit' lines\n";
constexpr int kLead = 30; // frames of a first run whose start-up and shutdown are taken away
} // namespace

int main(int argc, char** argv) {
    const int frames = bench::OptionalCountArgument(argc, argv, 60, 100000, 600, kUsage);

    // Two runs differing only in their frame count: the difference is the frames alone.
    auto perFrame = [frames](const std::function<void(int)>& run) {
        double t0 = bench::CpuMs();
        run(kLead);
        const double lead = bench::CpuMs() - t0;
        t0 = bench::CpuMs();
        run(kLead + frames);
        const double whole = bench::CpuMs() - t0;
        return std::max(0.0, whole - lead) / frames;
    };
    const double bare = perFrame([](int n) { bench::RunProgram(n); });
    double withFiles = 0.0;
    {
        ResourceFolder res;
        MenuFixtureWrite(res);
        LoadingScreen::SetInstance(nullptr); // the program's own loading screen, as in the bare run
        withFiles = perFrame([&res](int n) { bench::RunProgramHere(res.Folder().Path(), n); });
    }

    // One fill of a back buffer and depth buffer of the program's size, on a device of its own.
    int width = 0, height = 0;
    const double fill = bench::FillMs(&width, &height);
    if (fill < 0) {
        std::fprintf(stderr, "bench_frame_cost: no device of %dx%d\n", width, height);
        return 1;
    }

    std::printf("frame_cost.frames: %d frames\n", frames);
    std::printf("frame_cost.size: %dx%d pixels\n", width, height);
    std::printf("frame_cost.fill: %.3f ms\n", fill);
    std::printf("frame_cost.frame: %.3f ms\n", bare);
    std::printf("frame_cost.ratio: %.2f fills\n", fill > 0 ? bare / fill : 0.0);
    std::printf("frame_cost.frame_menu_files: %.3f ms\n", withFiles);
    std::printf("frame_cost.ratio_menu_files: %.2f fills\n", fill > 0 ? withFiles / fill : 0.0);
    return 0;
}
