// Loading jobs: the worker thread, the two waiting loops, the overlay's counters and tips, and
// the resource-file job.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <sched.h>
#include <string>

#include "port/loading_screen.h"
#include "engine/resource_file.h"
#include "platform/record.h"
#include "platform/system.h"
#include "tests/support/package_writer.h"
#include "tests/support/nothrow_failure.h"

namespace {

// Runs jobs on a worker thread while the calling thread loops over loading screen passes, with a
// fake screen registered as the global instance to count what the loop does. A job notes its
// thread name, may wait for a number of passes, then stores 42 as proof that it ran. The loading
// flags are globals that outlive a test, so values left by one reach the next. The later tests
// call the overlay layout directly, once per simulated pass, and load resource files through the
// same job path.
class FakeScreen : public LoadingScreen {
  public:
    // The newest screen takes over as the instance. Destroying any of them leaves no instance at
    // all, not the earlier one.
    FakeScreen() { LoadingScreen::SetInstance(this); }
    ~FakeScreen() override { LoadingScreen::SetInstance(nullptr); }
    void JobStarted(const QEL_AsynDo& job) override {
        // Holding the calling thread here until the worker has finished makes the loop's first
        // test find a finished job, whatever the thread timing.
        if (waitForJob)
            while (!job.IsDone())
                plat::SleepMs(1);
    }
    void NowLoadingPass() override { passes.fetch_add(1); }
    void CurrentFramePass() override { framePasses.fetch_add(1); }
    void CaptureFrame() override { ++captures; }
    bool FullScreen() override { return fullScreen; }
    void Sleep(int ms) override {
        // The requested time is counted but the real sleep is cut to 1 ms, so a test does not wait
        // out the true delay.
        if (ms == 20) ++sleeps20;
        plat::SleepMs(ms > 1 ? 1 : ms);
    }
    bool waitForJob = false;
    bool fullScreen = false;
    // Atomic because the worker polls these counts while the waiting loop raises them.
    std::atomic<int> passes{0}, framePasses{0};
    int captures = 0, sleeps20 = 0;
};

struct JobData {
    FakeScreen* screen = nullptr;
    // Compared with the total of both pass counters since the screen was built, so passes from an
    // earlier run count too.
    int passesToWait = 0;
    int value = 0;
    std::string thread;
};

void Job(void* p) {
    JobData* d = static_cast<JobData*>(p);
    d->thread = plat::ThreadCurrentName();
    // The job cannot end until the loop has drawn enough, which forces a load of several frames
    // without relying on time. A loop that never draws would hang here. With no screen the job
    // ends at once.
    while (d->screen && d->screen->passes.load() + d->screen->framePasses.load() < d->passesToWait)
        plat::SleepMs(1);
    // Written last by the worker and read by the test only after the run call has returned, so it
    // needs no lock.
    d->value = 42;
}

} // namespace

TEST(LoadingJob, FinishedBeforeTheFirstTestDrawsNothing) {
    FakeScreen screen;
    screen.waitForJob = true;
    // Both flags start away from their expected values, so the checks below prove that the run set
    // them.
    LoadingActive = 0;
    LoadingAfterFrames = 3;
    JobData data;
    QEL_AsynDoWithNowLoading(&Job, &data);
    EXPECT_EQ(data.value, 42);
    EXPECT_EQ(data.thread, "AsynDo");
    EXPECT_EQ(screen.passes.load(), 0);
    // The run leaves the active flag raised; it does not clear it when the job ends.
    EXPECT_EQ(LoadingActive, 1);
    EXPECT_EQ(LoadingAfterFrames, 0);
}

TEST(LoadingJob, TheWorkerThreadPrefersTheThirdProcessorWhenItMayRunThere) {
    FakeScreen screen;
    // Drops requests recorded earlier, so the exact comparison below sees this job's alone.
    plat::RecordClear();
    JobData data;
    QEL_AsynDoWithNowLoading(&Job, &data);
    EXPECT_EQ(data.value, 42);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The expected result depends on the machine: processor index 2 may be asked for only if this
    // process is allowed to run on it.
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const std::vector<std::string> asked = plat::RecordedWith("thread.ideal");
    if (CPU_ISSET(2, &allowed))
        EXPECT_EQ(asked, (std::vector<std::string>{"thread.ideal AsynDo 2"}));
    else
        EXPECT_TRUE(asked.empty()); // a processor the process may not use is not asked for
    // Priority levels: 0 lowest, 1 below normal, 3 above normal, 4 highest, the rest normal.
    const struct {
        int level;
        plat::ThreadPriority priority;
    } levels[] = {{0, plat::ThreadPriority::Lowest},  {1, plat::ThreadPriority::BelowNormal},
                  {2, plat::ThreadPriority::Normal},  {3, plat::ThreadPriority::AboveNormal},
                  {4, plat::ThreadPriority::Highest}, {5, plat::ThreadPriority::Normal},
                  {-1, plat::ThreadPriority::Normal}};
    for (const auto& c : levels)
        EXPECT_EQ(EngineThreadPriority(c.level), c.priority) << c.level;
}

TEST(LoadingJob, JobOfSeveralFramesRedrawsUntilDone) {
    FakeScreen screen;
    screen.fullScreen = true;
    LoadingRedraw = 1;
    JobData data;
    data.screen = &screen;
    data.passesToWait = 3;
    QEL_AsynDoWithNowLoading(&Job, &data);
    EXPECT_EQ(data.value, 42);
    // At least 3, not exactly 3: the loop may draw again before it notices that the job has ended.
    EXPECT_GE(screen.passes.load(), 3);
    // Each pass is paired with one 20 ms sleep.
    EXPECT_EQ(screen.sleeps20, screen.passes.load());
    EXPECT_EQ(LoadingRedraw, 1);

    // With the guard down when the loop starts, nothing is drawn until the job is done.
    FakeScreen quiet;
    LoadingRedraw = 0;
    JobData slow;
    slow.screen = &screen; // waits on passes the quiet loop never makes: screen already has 3
    slow.passesToWait = 3;
    QEL_AsynDoWithNowLoading(&Job, &slow);
    EXPECT_EQ(quiet.passes.load(), 0);
    // Put back because the flag is global and later loads would otherwise draw nothing.
    LoadingRedraw = 1;
}

TEST(LoadingJob, CurrentFrameLoopCapturesOnceAndChoosesByMode) {
    FakeScreen screen;
    // A one-time request: the first run takes the picture and clears the flag, so the second run
    // leaves the capture count at 1.
    CaptureWanted = 1;
    JobData data;
    data.screen = &screen;
    data.passesToWait = 2;
    // Mode 0 draws passes over the current frame and mode 1 draws the loading picture.
    NowLoadingMode = 0;
    QEL_AsynDoRun(&Job, &data);
    EXPECT_EQ(screen.captures, 1);
    EXPECT_EQ(CaptureWanted, 0);
    EXPECT_GE(screen.framePasses.load(), 2);
    EXPECT_EQ(screen.passes.load(), 0);
    NowLoadingMode = 1;
    JobData second;
    second.screen = &screen;
    // The first run's passes are still counted, so the target is one above them. After 2 frame
    // passes the job waits for a total of 3.
    second.passesToWait = screen.framePasses.load() + 1;
    QEL_AsynDoRun(&Job, &second);
    EXPECT_GE(screen.passes.load(), 1);
    EXPECT_EQ(screen.captures, 1);
}

TEST(LoadingJob, JobWithoutProcessIsDone) {
    QEL_AsynDo job(nullptr, nullptr);
    // Done means that no thread is running, not that the work was carried out.
    EXPECT_TRUE(job.IsDone()); // not started: no running thread
    delete job.runner;
    // Cleared after the delete so that the job is left without a dangling pointer; Start then has
    // no runner and refuses.
    job.runner = nullptr;
    EXPECT_FALSE(job.Start());
    EXPECT_TRUE(job.IsDone());
}

TEST(LoadingJob, FailedAllocationFinishesTheLoadAsDone) {
    FakeScreen screen;
    std::string root = FixtureFolder("resource_alloc");
    // Resource names are looked up under resource/gd_PC below the current directory.
    plat::CurrentDirectorySet(root);
    FixtureFileWrite(root + "/resource/gd_PC/five.bin", std::string("12345"));
    // The job's process, its runner, the engine thread and the platform thread, in that order.
    for (int failAt = 0; failAt < 4; ++failAt) {
        for (int mode : {1, 0}) {
            NowLoadingMode = mode;
            char buffer[8] = {};
            // -7 and the zeroed buffer are markers: if either changed, the failed load wrote to
            // the caller's memory.
            int32_t read = -7;
            // Armed just before the load and disarmed right after it, so the count starts with the
            // load's own allocations.
            NothrowFailAt(failAt, false);
            EXPECT_EQ(ResourceFileLoad("five.bin", buffer, &read, sizeof(buffer)), -1) << failAt;
            NothrowFailNone();
            EXPECT_EQ(read, -7) << failAt;
            EXPECT_EQ(buffer[0], 0) << failAt; // the routine never ran
        }
    }
    NowLoadingMode = 1;
    // A job that could not start counts as done, so neither waiting loop draws a pass.
    EXPECT_EQ(screen.passes.load() + screen.framePasses.load(), 0);
    // The next load has memory again and reads the file.
    char buffer[8] = {};
    int32_t read = -1;
    EXPECT_EQ(ResourceFileLoad("five.bin", buffer, &read, sizeof(buffer)), 0);
    EXPECT_EQ(read, 5);
    plat::CurrentDirectorySet("");
}

TEST(LoadingOverlay, IconCounterRunsTo29ThenRestarts) {
    OverlayRect rects[4];
    // The counter goes up before it is used, so starting at 2 makes the first call show 3.
    LoadingIconCounter = 2;
    LoadingIconReady = 1;
    TipsShown = 0;
    for (int expected = 3; expected <= 29; ++expected) {
        ASSERT_EQ(LoadingOverlayLayout(640, 480, rects, 4), 2);
        EXPECT_EQ(LoadingIconCounter, expected);
        // Each picture lasts two passes: 4 and 5 both give frame 1, and 28 and 29 give frame 13.
        // Frames lie in a grid of four columns, so frame 13 is at u 0.25, v 0.75.
        int frame = expected / 2 - 1;
        EXPECT_FLOAT_EQ(rects[0].u0, (frame % 4) * 0.25f);
        EXPECT_FLOAT_EQ(rects[0].v0, (frame / 4) * 0.25f);
    }
    LoadingOverlayLayout(640, 480, rects, 4);
    // The restart goes to 2, not 0, since 2 / 2 - 1 is frame 0. A full cycle is therefore 28
    // passes.
    EXPECT_EQ(LoadingIconCounter, 2);
    EXPECT_FLOAT_EQ(rects[0].u0, 0.0f); // frame 0
    EXPECT_FLOAT_EQ(rects[0].v0, 0.0f);
    EXPECT_EQ(rects[1].picture, OVERLAY_CAPTION);
    LoadingIconReady = 0;
    // With neither icon nor tips there is nothing to draw.
    EXPECT_EQ(LoadingOverlayLayout(640, 480, rects, 4), 0);
    LoadingIconReady = 1;
}

TEST(LoadingOverlay, TipsChangeEvery180PassesAndScaleByAspect) {
    OverlayRect rects[4];
    LoadingIconReady = 0;
    TipsShown = 1;
    TipIndex = 12;
    // A timer of 0 makes the tip change on the very next pass.
    TipTimer = 0;
    TipFrame = 23;
    ASSERT_EQ(LoadingOverlayLayout(640, 480, rects, 4), 2);
    EXPECT_EQ(TipIndex, 0); // changed on the first pass, wrapping after 12
    EXPECT_EQ(TipFrame, 0);
    EXPECT_FLOAT_EQ(rects[0].w, 52 * 0.9f * 2 / 3); // a 4:3 window: scale 0.9
    EXPECT_FLOAT_EQ(rects[1].v1, 30.0f * 3 / 1024);
    // Together with the call above this makes 180 passes, all on tip 0. The call after the loop is
    // number 181 and moves on to tip 1.
    for (int i = 1; i < 180; ++i)
        LoadingOverlayLayout(1280, 720, rects, 4);
    EXPECT_EQ(TipIndex, 0);
    EXPECT_FLOAT_EQ(rects[0].w, 52 * 1.0f * 2 / 3); // wider: scale 1.0
    LoadingOverlayLayout(1280, 720, rects, 4);
    EXPECT_EQ(TipIndex, 1);
    // Tips are strips stacked in one texture, so tip 1 starts where tip 0 ended, at 90 / 1024.
    EXPECT_FLOAT_EQ(rects[1].v0, 30.0f * 3 / 1024);
    TipsShown = 0;
    LoadingIconReady = 1;
}

TEST(ResourceFile, SizeAndLoadThroughTheJob) {
    FakeScreen screen;
    std::string root = FixtureFolder("resource_file");
    plat::CurrentDirectorySet(root);
    FixtureFileWrite(root + "/resource/gd_PC/five.bin", std::string("12345"));
    FixtureFileWrite(root + "/resource/gd_PC/eight.bin", std::string("12345678"));
    FixtureFileWrite(root + "/resource/gd_PC/empty.bin", std::string());
    struct Case {
        const char* name;
        // The reported size is rounded up, so 5 bytes give 8, while 8 and 0 stay. The load below
        // reports the exact 5 bytes read.
        int32_t size;
    } cases[] = {{"five.bin", 8}, {"eight.bin", 8}, {"empty.bin", 0}};
    for (const Case& c : cases) {
        int32_t size = -5;
        EXPECT_EQ(ResourceFileSizeGet(c.name, &size), 0) << c.name;
        EXPECT_EQ(size, c.size);
    }
    // On failure the output keeps its old value, so callers must look at the return value first.
    int32_t untouched = 77;
    EXPECT_EQ(ResourceFileSizeGet("missing.bin", &untouched), -1);
    EXPECT_EQ(untouched, 77);

    char buffer[8] = {};
    int32_t read = -1;
    // A file larger than the buffer is refused whole, not cut to the first 4 bytes.
    EXPECT_EQ(ResourceFileLoad("five.bin", buffer, &read, 4), -1); // does not fit
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(ResourceFileLoad("five.bin", buffer, &read, sizeof(buffer)), 0);
    EXPECT_EQ(read, 5);
    EXPECT_EQ(std::string(buffer, 5), "12345");
    // An empty file is a successful load of 0 bytes, unlike a missing one, which returns -1.
    EXPECT_EQ(ResourceFileLoad("empty.bin", buffer, &read, sizeof(buffer)), 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(ResourceFileLoad("missing.bin", buffer, &read, sizeof(buffer)), -1);
    plat::CurrentDirectorySet("");
}
