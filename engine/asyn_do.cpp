// Loading jobs on the worker thread and the waiting loops of the main thread.
#include "engine/asyn_do.h"

int32_t NowLoadingMode = 1;
int32_t LoadingActive = 0;
int32_t LoadingAfterFrames = 0;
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

namespace Orvex::Base::Thread {
IThreadProcess::~IThreadProcess() = default;
}

QELThreadProcess::QELThreadProcess(AsynJobRoutine r, void* data) : routine(r), userData(data), done(0) {}

void QELThreadProcess::Run() {
    if (routine) routine(userData);
    done.store(1, std::memory_order_release);
}

ThreadRunner::ThreadRunner(Orvex::Base::Thread::IThreadProcess* p) : process(p) {}
ThreadRunner::~ThreadRunner() = default;

QEL_AsynDo::QEL_AsynDo(AsynJobRoutine routine, void* userData) {
    process = new QELThreadProcess(routine, userData);
}
QEL_AsynDo::~QEL_AsynDo() { delete process; }
bool QEL_AsynDo::Start() {
    if (process) process->Run();
    return true;
}
bool QEL_AsynDo::IsDone() const { return process ? process->IsDone() : true; }
bool QEL_AsynDo::HasThread() const { return false; }

LoadingScreen::~LoadingScreen() = default;
void LoadingScreen::NowLoadingPass() {}
void LoadingScreen::CaptureFrame() {}
void LoadingScreen::CurrentFramePass() {}
bool LoadingScreen::FullScreen() { return false; }
void LoadingScreen::Sleep(int) {}
namespace {
LoadingScreen* gScreen = nullptr;
}
LoadingScreen* LoadingScreen::Instance() {
    static LoadingScreen defaultScreen;
    return gScreen ? gScreen : &defaultScreen;
}
void LoadingScreen::SetInstance(LoadingScreen* screen) { gScreen = screen; }

void QEL_AsynDoWithNowLoading(AsynJobRoutine routine, void* userData) {
    QEL_AsynDo job(routine, userData);
    job.Start();
}
void QEL_AsynDoWithCurrentFrame(AsynJobRoutine routine, void* userData) {
    QEL_AsynDo job(routine, userData);
    job.Start();
}
void QEL_AsynDoRun(AsynJobRoutine routine, void* userData) {
    if (NowLoadingMode == 1) QEL_AsynDoWithNowLoading(routine, userData);
    else QEL_AsynDoWithCurrentFrame(routine, userData);
}
void LoadingOverlayDraw() {}
void TipsLoad(int) {}
