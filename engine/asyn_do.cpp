// Loading jobs on the worker thread "AsynDo", the two waiting loops of the main thread, the
// loading overlay they draw and the tips pictures.
#include "engine/asyn_do.h"

#include <cstdio>

#include "engine/log.h"
#include "port/texture_file.h"
#include "platform/system.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "engine/vertex_batch.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/shell/winmain.h"

// NowLoadingMode, LoadingActive and LoadingAfterFrames live with the frame glue, which reads
// them at the end of every frame (port/render_glue.h).
uint8_t LoadingRedraw = 1;
uint8_t LoadingIconReady = 1;
int32_t TipsShown = 0;
int32_t LoadingIconCounter = 2;
int32_t TipIndex = 0;
int32_t TipFrame = 0;
int32_t TipTimer = 0;
TextureBinding* TipRobotTexture = nullptr;
TextureBinding* TipTextTexture = nullptr;
uint8_t CaptureWanted = 0;

const int32_t kTipRows[14] = {0, 3, 5, 8, 10, 12, 15, 18, 20, 22, 24, 27, 29, 31};

namespace {
const char* const kLogModule = "AsynDo";
const char* const kThreadName = "AsynDo";

// The end-of-frame present draws the overlay through this hook.
struct OverlayHookInstaller {
    OverlayHookInstaller() { LoadingOverlayDrawHook = &LoadingOverlayDraw; }
} gOverlayHookInstaller;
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
        return thread_ != nullptr;
    }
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

ThreadRunner::ThreadRunner(Orvex::Base::Thread::IThreadProcess* p) : process(p) {
    thread = new EngineThread(this);
}

ThreadRunner::~ThreadRunner() {
    delete thread;
}

QEL_AsynDo::QEL_AsynDo(AsynJobRoutine routine, void* userData) {
    process = new QELThreadProcess(routine, userData);
    runner = new ThreadRunner(process);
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
// What the loops draw

namespace {
LoadingScreen* gScreen = nullptr;

float WindowScaleX() {
    return WindowWidth > 0 ? WindowWidth / 640.0f : 1.0f;
}
float WindowScaleY() {
    return WindowHeight > 0 ? WindowHeight / 480.0f : 1.0f;
}

void ClearAll(Orvex::RenderCore::RenderDevice* device) {
    device->Clear(Orvex::RenderCore::CLEAR_TARGET | Orvex::RenderCore::CLEAR_DEPTH |
                      Orvex::RenderCore::CLEAR_STENCIL,
                  0xFF000000u, 1.0f, 0);
}

// End of a loading pass: end the scene, present, reset the batch, clear, begin the next scene.
void PassPresent(Orvex::RenderCore::RenderDevice* device) {
    device->EndScene();
    device->Present();
    VertexBatchReset();
    ClearAll(device);
    device->BeginScene();
}
} // namespace

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::JobStarted(const QEL_AsynDo&) {}

void LoadingScreen::NowLoadingPass() {
    Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice();
    if (!device) return;
    ViewportRecord viewport{};
    ViewportGet(&viewport);
    ViewportSet(0, 0, 1280, 720, 0, 1);
    float scissor[4] = {0, 0, 0, 0};
    ScissorGetClamped(scissor);
    device->SetScissorRect(0, 0, 1280 * WindowScaleX(), 720 * WindowScaleY());
    ClearAll(device);
    LoadingOverlayDraw();
    PassPresent(device);
    ViewportSet(viewport.x, viewport.y, viewport.w, viewport.h, viewport.minZ, viewport.maxZ);
    device->SetScissorRect(scissor[0] * WindowScaleX(), scissor[1] * WindowScaleY(),
                           scissor[2] * WindowScaleX(), scissor[3] * WindowScaleY());
}

void LoadingScreen::CaptureFrame() {
    BackBufferCapture();
}

void LoadingScreen::CurrentFramePass() {
    Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice();
    if (!device) return;
    const int32_t states[3] = {Orvex::RenderCore::RS_ALPHATESTENABLE, Orvex::RenderCore::RS_ALPHABLENDENABLE,
                               Orvex::RenderCore::RS_ZENABLE};
    int32_t saved[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        device->GetRenderState(states[i], &saved[i]);
        device->SetRenderState(states[i], 0);
    }
    ClearAll(device);
    float r = WindowScaleX() / WindowScaleY();
    TextureBinding capture{};
    capture.texture = CaptureTexture();
    capture.palette = -1;
    if (capture.texture)
        TextureRectDraw(&capture, (r - 1) * -320.0f, 0, 640 * r, 480, 0.9f, 0, 0, 1, 1, 0xFFFFFFFFu);
    LoadingOverlayDraw();
    for (int i = 0; i < 3; ++i)
        device->SetRenderState(states[i], saved[i]);
    PassPresent(device);
}

bool LoadingScreen::FullScreen() {
    return FullScreenFlag != 0;
}

void LoadingScreen::Sleep(int milliseconds) {
    plat::SleepMs(milliseconds);
}

bool LoadingScreen::PlayerUsesPad() {
    return PlayerInputWay[0] != 0;
}

TextureBinding* LoadingScreen::NowLoadingPicture(int index) {
    if (index < 0 || index > 1 || !NowLoadingBindings[index].texture) return nullptr;
    return &NowLoadingBindings[index];
}

LoadingScreen* LoadingScreen::Instance() {
    static LoadingScreen defaultScreen;
    return gScreen ? gScreen : &defaultScreen;
}

void LoadingScreen::SetInstance(LoadingScreen* screen) {
    gScreen = screen;
}

// ---------------------------------------------------------------------------------------------
// Waiting loops

void QEL_AsynDoWithNowLoading(AsynJobRoutine routine, void* userData) {
    LoadingScreen* screen = LoadingScreen::Instance();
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
    LoadingScreen* screen = LoadingScreen::Instance();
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

// ---------------------------------------------------------------------------------------------
// The overlay

int LoadingOverlayLayout(float windowWidth, float windowHeight, OverlayRect* out, int capacity) {
    int count = 0;
    auto add = [&](int picture, float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
        if (count < capacity) out[count] = OverlayRect{picture, x, y, w, h, u0, v0, u1, v1};
        ++count;
    };
    float sx = windowWidth > 0 ? windowWidth / 640.0f : 1.0f;
    float sy = windowHeight > 0 ? windowHeight / 480.0f : 1.0f;

    LoadingIconCounter += 1;
    int a;
    if (LoadingIconCounter < 30) {
        a = LoadingIconCounter / 2;
    } else {
        LoadingIconCounter = 2;
        a = 1;
    }

    if (TipsShown) {
        if (TipTimer == 0) TipIndex = (TipIndex + 1) % 13;
        TipFrame = (TipFrame + 1) % 24;
        float s = (sx / sy) <= 1.0f ? 0.9f : 1.0f;
        const float k = 2.0f / 3.0f;
        float X = (960.0f - 947.0f * s) / 2.0f;
        int c = TipFrame % 9, r = TipFrame / 9;
        add(OVERLAY_TIP_ROBOT, (X - 5) * k, 240 - (67.6f * s / 2) * k, 52 * s * k, 67.6f * s * k, c / 9.0f,
            76.0f * r / 256.0f, (c + 1) / 9.0f, 76.0f * (r + 1) / 256.0f);
        int tip = TipIndex >= 0 && TipIndex < 13 ? TipIndex : 0;
        float A = float(kTipRows[tip]), B = float(kTipRows[tip + 1]);
        add(OVERLAY_TIP_TEXT, (X + 50) * k, 240 - (52 * s / 2) * k, 890 * s * k, 30 * (B - A) * s * k,
            30 / 1024.0f, 30 * A / 1024.0f, 920 / 1024.0f, 30 * B / 1024.0f);
        TipTimer = (TipTimer + 1) % 180;
    }

    if (LoadingIconReady) {
        int frame = a - 1;
        float u = (frame % 4) * 0.25f, v = (frame / 4) * 0.25f;
        add(OVERLAY_ICON, 340, 400, 54.4f, 54.4f, u, v, u + 0.25f, v + 0.25f);
        add(OVERLAY_CAPTION, 403, 412, 256, 64, 0, 0, 1, 1);
    }
    return count;
}

void LoadingOverlayDraw() {
    OverlayRect rects[4];
    int n = LoadingOverlayLayout(WindowWidth, WindowHeight, rects, 4);
    LoadingScreen* screen = LoadingScreen::Instance();
    if (Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice()) {
        const float one[4] = {1, 1, 1, 1};
        device->SetConstantVector(true, 70, one);
    }
    for (int i = 0; i < n && i < 4; ++i) {
        TextureBinding* picture = nullptr;
        switch (rects[i].picture) {
        case OVERLAY_TIP_ROBOT:
            picture = TipRobotTexture;
            break;
        case OVERLAY_TIP_TEXT:
            picture = TipTextTexture;
            break;
        default:
            picture = screen->NowLoadingPicture(rects[i].picture == OVERLAY_ICON ? 1 : 0);
            break;
        }
        if (!picture) continue;
        const OverlayRect& r = rects[i];
        TextureRectDraw(picture, r.x, r.y, r.w, r.h, 0, r.u0, r.v0, r.u1, r.v1, 0xFFFFFFFFu);
    }
}

// ---------------------------------------------------------------------------------------------
// Tips

void TipsLoad(int n) {
    TipsShown = 0;
    LoadingIconReady = 0;
    const bool pad = LoadingScreen::Instance()->PlayerUsesPad();
    char path[64];
    std::snprintf(path, sizeof(path), pad ? "\\QEL\\tips%d.pak" : "\\QEL\\tipsK%d.pak", n);
    PakOpen(path);
    if (!TipRobotTexture) {
        std::snprintf(path, sizeof(path), pad ? "\\tips%d\\blinke.dds" : "\\tipsK%d\\blinke.dds", n);
        TipRobotTexture = PakTextureLoad(path);
    }
    if (!TipTextTexture) {
        std::snprintf(path, sizeof(path), pad ? "\\tips%d\\tips.dds" : "\\tipsK%d\\tips.dds", n);
        TipTextTexture = PakTextureLoad(path);
    }
    PakCurrentRelease();
    LoadingActive = 0;
    LoadingAfterFrames = 0;
    LoadingIconReady = 1;
}
