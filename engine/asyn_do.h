// Loading jobs: a job routine runs on the worker thread "AsynDo" while the main thread keeps
// the screen alive with a loading picture (the now-loading screen, or the captured last frame
// under the loading overlay) and polls the job's done flag. One job runs at a time; the main
// thread runs nothing but the waiting loop meanwhile. The pictures are drawn by the port's
// loading screen (port/loading_screen.h), which puts itself in as the loops' passes.
#pragma once
#include <atomic>
#include <cstdint>

// A job body: gets its arguments and returns its results through the user-data record.
typedef void (*AsynJobRoutine)(void* userData);

namespace Orvex::Base::Thread {

// Interface of a job body run on an engine thread.
class IThreadProcess {
  public:
    virtual ~IThreadProcess();
    virtual void Run() = 0;
};

} // namespace Orvex::Base::Thread

class QELThreadProcess : public Orvex::Base::Thread::IThreadProcess {
  public:
    QELThreadProcess(AsynJobRoutine routine, void* userData);
    void Run() override;
    bool IsDone() const { return done.load(std::memory_order_acquire) != 0; }

    AsynJobRoutine routine;
    void* userData;            // owned by the caller
    std::atomic<uint8_t> done; // 0 until the routine returned; written with release order
};

class EngineThread;
namespace plat {
enum class ThreadPriority;
}

// The scheduling level of an engine thread's priority level: 0 lowest, 1 below normal,
// 3 above normal, 4 highest, any other normal.
plat::ThreadPriority EngineThreadPriority(int level);

// Holds the thread made for one process.
struct ThreadRunner {
    explicit ThreadRunner(Orvex::Base::Thread::IThreadProcess* process);
    ~ThreadRunner();
    EngineThread* thread = nullptr;
    Orvex::Base::Thread::IThreadProcess* process = nullptr;
};

// One loading job and its thread. The thread is created suspended and started by Start;
// the destructor joins it (the routine has returned once the done flag is seen).
class QEL_AsynDo {
  public:
    QEL_AsynDo(AsynJobRoutine routine, void* userData);
    virtual ~QEL_AsynDo();
    bool Start();
    // Done flag of the process; true when there is none.
    bool IsDone() const;
    bool HasThread() const;

    QELThreadProcess* process = nullptr;
    ThreadRunner* runner = nullptr;
};

// What the waiting loops call while a job runs. This one draws nothing; the port's loading
// screen derives from it and is put in with LoadingPassesSet.
class LoadingPasses {
  public:
    virtual ~LoadingPasses();
    // Called once after the job's thread was started, before the first done test.
    virtual void JobStarted(const QEL_AsynDo& job);
    // One pass of the now-loading screen.
    virtual void NowLoadingPass();
    // Copies the back buffer into the capture texture.
    virtual void CaptureFrame();
    // One pass of the captured frame under the overlay.
    virtual void CurrentFramePass();
    // True in full screen: the loops then sleep 20 ms per pass.
    virtual bool FullScreen();
    virtual void Sleep(int milliseconds);
};
// The passes the loops call: the one put in, or one that draws nothing.
LoadingPasses* LoadingPassesGet();
// Puts passes in (null: back to the ones that draw nothing). The caller keeps ownership.
void LoadingPassesSet(LoadingPasses* passes);

// Runs the routine on the worker thread and returns when it has finished.
void QEL_AsynDoWithNowLoading(AsynJobRoutine routine, void* userData);
void QEL_AsynDoWithCurrentFrame(AsynJobRoutine routine, void* userData);
// Chooses the loop by NowLoadingMode (1: now-loading screen, 0: current frame).
void QEL_AsynDoRun(AsynJobRoutine routine, void* userData);

// Loading state of the main thread. The end of every frame reads and counts it down
// (port/render_glue.h).
extern int32_t NowLoadingMode;     // 1 now-loading screen, 0 current frame
extern int32_t LoadingActive;      // set while a job runs, cleared some frames after it
extern int32_t LoadingAfterFrames; // frames presented since the job ended
extern uint8_t LoadingRedraw;      // drawing guard of the now-loading loop; starts at 1
extern uint8_t CaptureWanted;      // capture the current frame before a current-frame load
