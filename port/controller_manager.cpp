// Controllers, pad merge and vibration requests (see controller_manager.h).
#include "port/controller_manager.h"

#include "engine/input_manager.h"

PortPadRecord PortPadState[4];
uint32_t PadSwapTarget;

static double ClockZero() { return 0.0; }
double (*ControllerManager::Clock)() = ClockZero;

QELController::QELController(InputManager* input, int deviceIndex) : input_(input), deviceIndex_(deviceIndex) {}
void QELController::Update() {}
bool QELController::IsButtonPressed(int) { return false; }
bool QELController::IsButtonDown(int) { return false; }
float QELController::GetAxis(int) { return 0.0f; }
bool QELController::Vibrate(int, int) { return false; }
bool QELController::StopVibration() { return false; }
bool QELController::VibrateFor(int, int, double) { return false; }
bool QELController::IsConnected() { return false; }

static ControllerManager* g_manager;

ControllerManager* ControllerManager::Instance() {
    if (!g_manager) g_manager = new ControllerManager();
    return g_manager;
}
void ControllerManager::SetInstance(ControllerManager* manager) {
    delete g_manager;
    g_manager = manager;
}
void ControllerManager::Destroy() {
    delete g_manager;
    g_manager = nullptr;
}
ControllerManager::ControllerManager() : input_(new InputManager()) {}
ControllerManager::~ControllerManager() { delete input_; }
void ControllerManager::Update() {}
QELController* ControllerManager::ConnectedController(int) { return nullptr; }
QELController* ControllerManager::KeyboardController() { return nullptr; }
int ControllerManager::StartPressedController() { return -1; }

QELControllerAll* QELControllerAll::Instance() {
    static QELControllerAll* all = new QELControllerAll();
    return all;
}
bool QELControllerAll::IsButtonPressed(int) { return false; }
bool QELControllerAll::IsButtonDown(int) { return false; }

int32_t PadMerge() { return 0; }
int32_t PadVibrate(int32_t, int32_t, int32_t, int32_t) { return 0; }
QELController* PadVibrateController(int32_t) { return nullptr; }
void PadInputWayAuto() {}
