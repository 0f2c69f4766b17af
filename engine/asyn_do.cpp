// Loading jobs on the worker thread "AsynDo" and the two waiting loops of the main thread.
#include "engine/asyn_do.h"

#include <cstdio>
#include <new>

#include "engine/log.h"
#include "platform/system.h"

int32_t NowLoadingMode = 1;
int32_t LoadingActive = 0;
int32_t LoadingAfterFrames = 0;
uint8_t LoadingRedraw = 1;
uint8_t CaptureWanted = 0;

namespace {
const char* const kLogModule = "AsynDo";
const char* const kThreadName = "AsynDo";

LoadingPasses* gPasses = nullptr;
} // namespace

namespace Orvex::Base::Thread {
IThreadProcess::~IThreadProcess() = default;
}

// ---------------------------------------------------------------------------------------------
// Jobs and their thread

QELThreadProcess::QELThreadProcess(AsynJobRoutine r, void* data) : routine(r), userData(data), done(0) {}

void QELThreadProcess::Run() {
    if (routine) routine(userData);
    done.store(1, std::memory_order_release);
}

// The operating-system thread of one job. It is made "suspended": the platform thread starts
// when Start is called, and the destructor waits for it to end.
class EngineThread {
  public:
    explicit EngineThread(ThreadRunner* runner) : runner_(runner) {
        std::snprintf(name_, sizeof(name_), "%s", kThreadName);
    }
    ~EngineThread() { Wait(); }
    bool Start() {
        if (started_) return thread_ != nullptr;
        started_ = 1;
        thread_ = plat::ThreadStart(name_, &EngineThread::Entry, runner_);
        if (!thread_) EngineLogWrite(LOG_ERROR, kLogModule, "the worker thread could not be started");
        SetIdealProcessor(2); // the loading thread prefers the third processor
        return thread_ != nullptr;
    }
    void SetPriority(int level) {
        if (thread_) plat::ThreadPrioritySet(thread_, EngineThreadPriority(level));
    }
    // Only a processor the process may use is asked for.
    void SetIdealProcessor(int processor) {
        if (thread_) plat::ThreadIdealProcessorSet(thread_, processor);
    }
    plat::Thread* Handle() const { return thread_; }
    void Wait() {
        if (thread_) plat::ThreadJoin(thread_);
        thread_ = nullptr;
    }
    bool Running() const { return thread_ != nullptr; }

  private:
    static void Entry(void* argument) {
        ThreadRunner* runner = static_cast<ThreadRunner*>(argument);
        if (runner && runner->process) runner->process->Run();
    }
    ThreadRunner* runner_;
    plat::Thread* thread_ = nullptr;
    uint8_t started_ = 0;
    char name_[16]; // at most 15 characters and the terminator
};

plat::ThreadPriority EngineThreadPriority(int level) {
    switch (level) {
    case 0:
        return plat::ThreadPriority::Lowest;
    case 1:
        return plat::ThreadPriority::BelowNormal;
    case 3:
        return plat::ThreadPriority::AboveNormal;
    case 4:
        return plat::ThreadPriority::Highest;
    default:
        return plat::ThreadPriority::Normal;
    }
}

ThreadRunner::ThreadRunner(Orvex::Base::Thread::IThreadProcess* p) : process(p) {
    thread = new (std::nothrow) EngineThread(this);
}

ThreadRunner::~ThreadRunner() {
    delete thread;
}

QEL_AsynDo::QEL_AsynDo(AsynJobRoutine routine, void* userData) {
    // A failed allocation leaves the job without a process or thread: it then counts as done
    // and the routine never runs, rather than ending the program.
    process = new (std::nothrow) QELThreadProcess(routine, userData);
    if (process) runner = new (std::nothrow) ThreadRunner(process);
    if (!process || !runner || !runner->thread)
        EngineLogWrite(LOG_ERROR, kLogModule, "no memory for a loading job; it is not run");
}

QEL_AsynDo::~QEL_AsynDo() {
    // The thread is joined before the process it runs goes away.
    delete runner;
    delete process;
}

bool QEL_AsynDo::Start() {
    return runner && runner->thread && runner->thread->Start();
}

bool QEL_AsynDo::HasThread() const {
    return runner && runner->thread && runner->thread->Running();
}

bool QEL_AsynDo::IsDone() const {
    // Without a process or a running thread the routine never runs: the job counts as done.
    if (!process || !HasThread()) return true;
    return process->IsDone();
}

// ---------------------------------------------------------------------------------------------
// What the loops call

LoadingPasses::~LoadingPasses() = default;
void LoadingPasses::JobStarted(const QEL_AsynDo&) {}
void LoadingPasses::NowLoadingPass() {}
void LoadingPasses::CaptureFrame() {}
void LoadingPasses::CurrentFramePass() {}
bool LoadingPasses::FullScreen() {
    return false;
}
void LoadingPasses::Sleep(int milliseconds) {
    plat::SleepMs(milliseconds);
}

LoadingPasses* LoadingPassesGet() {
    static LoadingPasses nothingDrawn;
    return gPasses ? gPasses : &nothingDrawn;
}

void LoadingPassesSet(LoadingPasses* passes) {
    gPasses = passes;
}

// ---------------------------------------------------------------------------------------------
// Waiting loops

void QEL_AsynDoWithNowLoading(AsynJobRoutine routine, void* userData) {
    LoadingPasses* screen = LoadingPassesGet();
    LoadingActive = 1;
    LoadingAfterFrames = 0;
    QEL_AsynDo job(routine, userData);
    job.Start();
    screen->JobStarted(job);
    const bool draw = LoadingRedraw != 0;
    while (!job.IsDone()) {
        if (!draw) {
            screen->Sleep(1);
            continue;
        }
        LoadingRedraw = 0;
        screen->NowLoadingPass();
        if (screen->FullScreen() && job.HasThread()) screen->Sleep(20);
        LoadingRedraw = 1;
    }
}

void QEL_AsynDoWithCurrentFrame(AsynJobRoutine routine, void* userData) {
    LoadingPasses* screen = LoadingPassesGet();
    LoadingActive = 1;
    LoadingAfterFrames = 0;
    QEL_AsynDo job(routine, userData);
    job.Start();
    if (CaptureWanted) {
        screen->CaptureFrame();
        CaptureWanted = 0;
    }
    screen->JobStarted(job);
    while (!job.IsDone()) {
        //! The guard is taken for the pass and given back, so a later now-loading loop draws.
        LoadingRedraw = 0;
        screen->CurrentFramePass();
        if (screen->FullScreen() && job.HasThread()) screen->Sleep(20);
        LoadingRedraw = 1;
    }
}

void QEL_AsynDoRun(AsynJobRoutine routine, void* userData) {
    if (NowLoadingMode == 1)
        QEL_AsynDoWithNowLoading(routine, userData);
    else
        QEL_AsynDoWithCurrentFrame(routine, userData);
}
