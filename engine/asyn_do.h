// Loading jobs: a job routine runs on the worker thread "AsynDo" while the main thread keeps
// the screen alive with a loading picture (the now-loading screen, or the captured last frame
// under the loading overlay) and polls the job's done flag. One job runs at a time; the main
// thread runs nothing but the waiting loop meanwhile.
#pragma once
#include <atomic>
#include <cstdint>

#include "port/render_glue.h"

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

// What the waiting loops draw. The default draws through the render glue; tests put a fake in.
class LoadingScreen {
  public:
    virtual ~LoadingScreen();
    // Called once after the job's thread was started, before the first done test.
    virtual void JobStarted(const QEL_AsynDo& job);
    // One pass of the now-loading screen: viewport and scissor over the whole window, clear,
    // overlay, present, restore.
    virtual void NowLoadingPass();
    // Copies the back buffer into the capture texture.
    virtual void CaptureFrame();
    // One pass of the captured frame under the overlay.
    virtual void CurrentFramePass();
    // True in full screen: the loops then sleep 20 ms per pass.
    virtual bool FullScreen();
    virtual void Sleep(int milliseconds);
    // True while player 1 plays with a pad (tips pictures with pad buttons).
    virtual bool PlayerUsesPad();
    // The now-loading pictures: 0 the caption in the text language, 1 the icon.
    virtual TextureBinding* NowLoadingPicture(int index);

    static LoadingScreen* Instance();
    // Puts a replacement in (null: back to the default). The caller keeps ownership.
    static void SetInstance(LoadingScreen* screen);
};

// Runs the routine on the worker thread and returns when it has finished.
void QEL_AsynDoWithNowLoading(AsynJobRoutine routine, void* userData);
void QEL_AsynDoWithCurrentFrame(AsynJobRoutine routine, void* userData);
// Chooses the loop by NowLoadingMode (1: now-loading screen, 0: current frame).
void QEL_AsynDoRun(AsynJobRoutine routine, void* userData);

// One rectangle of the overlay in the 640 x 480 virtual screen.
enum OverlayPicture { OVERLAY_TIP_ROBOT = 0, OVERLAY_TIP_TEXT = 1, OVERLAY_ICON = 2, OVERLAY_CAPTION = 3 };
struct OverlayRect {
    int picture; // OverlayPicture
    float x, y, w, h;
    float u0, v0, u1, v1;
};
// Advances the overlay's counters by one pass and lays it out for a window of the given size;
// returns the number of rectangles (at most 4; at most capacity are written).
int LoadingOverlayLayout(float windowWidth, float windowHeight, OverlayRect* out, int capacity);

// Draws the loading overlay once (icon, caption and, while TipsShown, the tips panel).
void LoadingOverlayDraw();
// Loads the tips pictures of tip set n (once per run).
void TipsLoad(int n);

// Tip rows of the tips text picture: tip i spans lines kTipRows[i] to kTipRows[i + 1].
extern const int32_t kTipRows[14];

// Loading-screen state (main thread only). NowLoadingMode (1 now-loading screen, 0 current
// frame), LoadingActive and LoadingAfterFrames are declared with the frame glue.
extern uint8_t LoadingRedraw;      // drawing guard of the now-loading loop; starts at 1
extern uint8_t LoadingIconReady;   // icon and caption are drawn only while 1; starts at 1
extern int32_t TipsShown;          // tips panel drawn while non-zero
extern int32_t LoadingIconCounter; // icon animation counter; starts at 2
extern int32_t TipIndex;           // tip shown, 0-12
extern int32_t TipFrame;           // robot picture frame, 0-23
extern int32_t TipTimer;           // passes since the tip changed, 0-179
extern TextureBinding* TipRobotTexture;
extern TextureBinding* TipTextTexture;
extern uint8_t CaptureWanted; // capture the current frame before a current-frame load
