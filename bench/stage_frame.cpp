// Cost of a stage frame: the real program started directly on the busy synthetic stage (300
// placed rings, item boxes and springs and 20 enemies, see tests/support/busy_stage.h) with its
// player running forward, headless. Over the play frames: the whole frame (the frame loop's pass:
// logic step, display passes, present), beside one fill of a back buffer and depth buffer of the
// program's size, and the logic step alone (from the game step's start to the first display
// pass) as a share of a 16.7 ms frame. All in processor time.
// Usage: bench_stage_frame [frames]   (default 300)
#include <cstdio>
#include <cstdlib>

#include "bench/headless_run.h"
#include "platform/scripted_input.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/busy_stage.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

const char kUsage[] = "usage: bench_stage_frame [frames]\n"
                      "  plays the busy synthetic stage headless for 60..3000 play frames (default 300)\n"
                      "  and prints the time of a whole frame, of one back and depth buffer fill, their\n"
                      "  ratio, and the logic step's time and share of a 16.7 ms frame\n";

constexpr int kLoadFrames = 600; // frames the start may take before play runs

struct Measure {
    int frames = 0;          // play frames measured
    int wanted = 0;          // play frames asked for
    double playStart = -1.0; // processor time at the end of the frame before the first measured
    double playEnd = 0.0;
    double stepStart = 0.0; // processor time at the start of this frame's game step
    double logic = 0.0;     // summed logic time
    double tasks = 0.0;     // summed live tasks and collision records at the frames' ends
    double colliding = 0.0;
    bool logicTaken = false; // this frame's display start was seen
    Task* probe = nullptr;
};
Measure g_m;
plat::ScriptedInput* g_input;

void ProbeExec(Task*) {}

// The first display pass of the frame: the logic step ends here.
void ProbeDisplay(Task*) {
    if (g_m.playStart < 0 || g_m.logicTaken) return;
    g_m.logic += bench::CpuMs() - g_m.stepStart;
    g_m.logicTaken = true;
}

void TimedSceneClear(u32 argb) {
    FrameSvcDefault.sceneClear(argb);
    g_m.stepStart = bench::CpuMs();
    g_m.logicTaken = false;
}

void Count(Task* first, int depth) {
    if (!first || depth > 8) return;
    Task* t = first;
    do {
        g_m.tasks += 1.0;
        if (t->data1 && t->data1->colli) g_m.colliding += 1.0;
        Count(t->child, depth + 1);
        t = t->next;
    } while (t && t != first);
}

// The end of every frame: play starts the measurement (the stick goes forward and a probe task
// marks the display's start), and the wanted frames end the run.
void FrameEnd() {
    FrameSvcDefault.deferredFreeTick();
    if (StageLoopState != 16) return;
    const double now = bench::CpuMs();
    if (g_m.playStart < 0) {
        g_input->SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
        g_m.probe = TaskSpawn(0, 1, ProbeExec, "BenchProbe");
        if (g_m.probe) g_m.probe->dispExtra = ProbeDisplay;
        g_m.playStart = now;
        plat::WindowCloseAfterFrames(g_m.wanted + 1);
        return;
    }
    g_m.frames++;
    g_m.playEnd = now;
    for (s32 level = 0; level < TASK_LEVEL_COUNT; level++)
        Count(TaskLevelHeads[level], 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const int frames = argc == 2 ? bench::CountArgument(argv[1], 60, 3000, kUsage) : 300;

    ResourceFolder res;
    StageFixture stage;
    stage.setObjects = BusyStageObjects();
    StageFixtureWrite(res, stage);
    setenv("ZELVARO2_STAGE", "12:0:0", 1);

    plat::ScriptedInput input;
    input.SetPadConnected(0, true);
    g_input = &input;
    plat::InputSet(&input);
    g_m.wanted = frames;
    FrameSvc.sceneClear = TimedSceneClear;
    FrameSvc.deferredFreeTick = FrameEnd;
    plat::HeadlessReset();
    plat::InstanceLockFolderSet(res.Folder().Path());
    plat::WindowCloseAfterFrames(kLoadFrames + frames);
    const int status = WinMain(plat::ProgramInstance(), 0, "", 1);
    FrameSvc = FrameSvcDefault;
    plat::InputSet(nullptr);
    plat::InstanceLockFolderSet("");
    plat::HeadlessReset();
    unsetenv("ZELVARO2_STAGE");
    if (status != 0 || g_m.frames < frames) {
        std::fprintf(stderr, "bench_stage_frame: the stage played %d of %d frames (program status %d)\n",
                     g_m.frames, frames, status);
        return 1;
    }

    int width = 0, height = 0;
    const double fill = bench::FillMs(&width, &height);
    if (fill < 0) {
        std::fprintf(stderr, "bench_stage_frame: no device of %dx%d\n", width, height);
        return 1;
    }
    const double perFrame = (g_m.playEnd - g_m.playStart) / g_m.frames;
    const double logic = g_m.logic / g_m.frames;
    std::printf("stage_frame.frames: %d frames\n", g_m.frames);
    std::printf("stage_frame.tasks: %.0f tasks\n", g_m.tasks / g_m.frames);
    std::printf("stage_frame.colliding: %.0f tasks\n", g_m.colliding / g_m.frames);
    std::printf("stage_frame.size: %dx%d pixels\n", width, height);
    std::printf("stage_frame.frame: %.3f ms\n", perFrame);
    std::printf("stage_frame.fill: %.3f ms\n", fill);
    std::printf("stage_frame.ratio: %.2f fills\n", fill > 0 ? perFrame / fill : 0.0);
    std::printf("stage_frame.logic: %.3f ms\n", logic);
    std::printf("stage_frame.logic_share: %.1f %%\n", logic / (1000.0 / 60.0) * 100.0);
    return 0;
}
