// Cost of a stage frame: the real program started directly on the played busy stage (stage 12
// with its own module and about 300 objects of the kinds a stage places, see
// tests/support/busy_stage.h) with its player running forward, headless, and again with twice the
// objects in the same stretch. Over the play frames of each run: the whole frame (the frame loop's
// pass: logic step, display passes, present) beside one fill of a back buffer and depth buffer of
// the program's size; the logic step (from the game step's start to the first display pass) and
// its share of a 16.7 ms frame; the drawing (the rest of the frame: display passes and present);
// and both per live task. All in processor time.
// Usage: bench_stage_frame [frames]   (default 300)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/headless_run.h"
#include "platform/scripted_input.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/busy_stage.h"
#include "tests/support/package_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/shader_package.h"
#include "tests/support/stage_fixture.h"

namespace {

const char kUsage[] = "usage: bench_stage_frame [frames]\n"
                      "  plays the busy stage headless for 60..3000 play frames (default 300), with its\n"
                      "  usual objects and with twice as many, and prints for each the time of a whole\n"
                      "  frame against one back and depth buffer fill, the logic step's share of a\n"
                      "  16.7 ms frame, and the logic's and the drawing's time per live task\n";

constexpr int kLoadFrames = 600;  // frames the start may take before play runs
constexpr int kSettleFrames = 10; // play frames before the measurement: the stage's tasks are made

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
    int settle = 0;          // play frames before the measurement
    Task* probe = nullptr;
};
Measure g_m;
plat::ScriptedInput* g_input = nullptr;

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

// The end of every frame: play pushes the stick forward, and once the stage has settled the
// measurement starts (a probe task marks the display's start); the wanted frames end the run.
void FrameEnd() {
    FrameSvcDefault.deferredFreeTick();
    if (StageLoopState != 16) return;
    const double now = bench::CpuMs();
    if (g_m.playStart < 0) {
        if (++g_m.settle == 1) g_input->SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
        if (g_m.settle < kSettleFrames) return;
        g_m.probe = TaskSpawn(0, 1, ProbeExec, "BenchProbe");
        if (g_m.probe) g_m.probe->dispExtra = ProbeDisplay;
        g_m.playStart = now;
        return;
    }
    if (g_m.frames >= g_m.wanted) return;
    g_m.frames++;
    g_m.playEnd = now;
    for (s32 level = 0; level < TASK_LEVEL_COUNT; level++)
        Count(TaskLevelHeads[level], 0);
    // The window counts presents, and a loading wait during play presents too: the frames
    // themselves end the run.
    if (g_m.frames == g_m.wanted) plat::WindowCloseAfterFrames(1);
}

// One run of the program on the busy stage with `count` objects; false when play did not last.
bool PlayStage(int count, int frames) {
    g_m = Measure{};
    g_m.wanted = frames;
    ResourceFolder res;
    StageFixture stage;
    BusyStagePlay(stage, count);
    StageFixtureWrite(res, stage);
    // The shader package, as the program finds it in play: the objects draw through the shaders.
    if (!FixtureFileWrite(res.Folder().Path() + "/resource/shader/win32/obj.pak", ShaderPackageImage())) {
        std::fprintf(stderr, "bench_stage_frame: the shader package cannot be written\n");
        return false;
    }
    setenv("ZELVARO2_STAGE", "12:0:0", 1);

    plat::ScriptedInput input;
    input.SetPadConnected(0, true);
    g_input = &input;
    plat::InputSet(&input);
    FrameSvc.sceneClear = TimedSceneClear;
    FrameSvc.deferredFreeTick = FrameEnd;
    plat::HeadlessReset();
    plat::InstanceLockFolderSet(res.Folder().Path());
    plat::WindowCloseAfterFrames(kLoadFrames + kSettleFrames + 2 * frames);
    const int status = WinMain(plat::ProgramInstance(), 0, "", 1);
    FrameSvc = FrameSvcDefault;
    plat::InputSet(nullptr);
    g_input = nullptr;
    plat::InstanceLockFolderSet("");
    unsetenv("ZELVARO2_STAGE");
    if (status != 0 || g_m.frames < frames) {
        std::fprintf(stderr,
                     "bench_stage_frame: %d objects: the stage played %d of %d frames (program status %d)\n",
                     count, g_m.frames, frames, status);
        return false;
    }
    return true;
}

struct Figures {
    double tasks, frame, logic, draw;
};

Figures Report(const Measure& m, const char* name, int count, double fill) {
    Figures f;
    f.tasks = m.tasks / m.frames;
    f.frame = (m.playEnd - m.playStart) / m.frames;
    f.logic = m.logic / m.frames;
    f.draw = f.frame - f.logic;
    const std::string p = std::string("stage_frame.") + name + ".";
    std::printf("%sobjects: %d objects\n", p.c_str(), count);
    std::printf("%sframes: %d frames\n", p.c_str(), m.frames);
    std::printf("%stasks: %.0f tasks\n", p.c_str(), f.tasks);
    std::printf("%scolliding: %.0f tasks\n", p.c_str(), m.colliding / m.frames);
    std::printf("%sframe: %.3f ms\n", p.c_str(), f.frame);
    std::printf("%sratio: %.2f fills\n", p.c_str(), fill > 0 ? f.frame / fill : 0.0);
    std::printf("%slogic: %.3f ms\n", p.c_str(), f.logic);
    std::printf("%slogic_share: %.1f %%\n", p.c_str(), f.logic / (1000.0 / 60.0) * 100.0);
    std::printf("%sdraw: %.3f ms\n", p.c_str(), f.draw);
    std::printf("%slogic_per_task: %.2f us\n", p.c_str(), f.tasks > 0 ? f.logic * 1000.0 / f.tasks : 0.0);
    std::printf("%sdraw_per_task: %.2f us\n", p.c_str(), f.tasks > 0 ? f.draw * 1000.0 / f.tasks : 0.0);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = bench::OptionalCountArgument(argc, argv, 60, 3000, 300, kUsage);

    if (!PlayStage(kBusyPlayCount, frames)) return 1;
    const Measure usual = g_m;
    if (!PlayStage(2 * kBusyPlayCount, frames)) return 1;
    const Measure twice = g_m;
    plat::HeadlessReset();

    int width = 0, height = 0;
    const double fill = bench::FillMs(&width, &height);
    if (fill < 0) {
        std::fprintf(stderr, "bench_stage_frame: no device of %dx%d\n", width, height);
        return 1;
    }
    std::printf("stage_frame.size: %dx%d pixels\n", width, height);
    std::printf("stage_frame.fill: %.3f ms\n", fill);
    const Figures a = Report(usual, "x1", kBusyPlayCount, fill);
    const Figures b = Report(twice, "x2", 2 * kBusyPlayCount, fill);
    // How the frame grows with the objects: the added time per added live task.
    const double added = b.tasks - a.tasks;
    std::printf("stage_frame.growth.tasks: %.0f tasks\n", added);
    std::printf("stage_frame.growth.logic_per_task: %.2f us\n",
                added > 0 ? (b.logic - a.logic) * 1000.0 / added : 0.0);
    std::printf("stage_frame.growth.draw_per_task: %.2f us\n",
                added > 0 ? (b.draw - a.draw) * 1000.0 / added : 0.0);
    return 0;
}
