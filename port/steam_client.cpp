// The store client (see the header).
#include "port/steam_client.h"

#include <new>

#include "port/achievements.h"
#include "port/controller_manager.h"
#include "port/leaderboards.h"
#include "port/render_glue.h"
#include "platform/system.h"

namespace {
// Drives the store connection as a state machine stepped once per frame by Update. Store callbacks
// record a lost connection or return the client to normal, a periodic scan records a changed pad
// set, and Update turns those pending flags into a notice. A notice silences the game, draws over
// the picture captured on entry and waits for a button. The game is reached through StoreGameSvc,
// whose defaults mostly do nothing, so the client can exist before the game installs its hooks.
constexpr u32 PAD_B = 0x2, PAD_A = 0x4, PAD_UP = 0x10, PAD_DOWN = 0x20;
// Counting from 0, the 62nd update is the first to find 61 here; it scans and starts again from 0.
constexpr s32 kPadScanInterval = 60;  // a scan when the counter was above this before the step
// Steps that find the counter at 0 to 29 only count; the 31st is the first to look at the buttons.
constexpr s32 kNoticeLockFrames = 30; // a notice cannot be answered in its first frames
constexpr u8 kCapturedFrameAlpha = 128;

// Zero keeps both notice steps from running and IsShowingNotice at 0, so the game is not held up
// by a notice nobody can draw.
s32 NoNoticeReady() {
    return 0;
}
void NoCall() {}
u32 NoPadPressed(s32) {
    return 0;
}
// With 1, NoticePadPress asks pad 0 alone.
s32 OnePlayer() {
    return 1;
}
void NoNoticeDraw() {}
void NoChoiceDraw(s32, s32) {}
void NoSeStart(s32) {}
s32 PadSetChanged() {
    ControllerManager* controllers = ControllerManager::Instance();
    return controllers ? controllers->input.RescanXInput() : 0;
}
s32 NoPortScreen() {
    return 0;
}
void NoStreamRestart(s32) {}
void NoEffectExec(s32) {}
void NoEffectValue(f32) {}
void NoEffect() {}
void NoEffectLoad(s32) {}
const SaveImage* NoSaveImage() {
    return nullptr;
}
bool NoBestRead(const SaveImage&, s32, s32*, s32*) {
    return false;
}
} // namespace

// The port's own routines; the game's (sound, pads, vibration, save data, the leaderboard
// screen's sounds) are put in by the game at start-up, the launcher by the shell.
const StoreGameServices StoreGameSvcDefault = {
    NoNoticeReady,
    NoCall,
    NoCall,
    NoCall,
    NoPadPressed,
    OnePlayer,
    BackBufferCapture,
    CapturedFrameDraw,
    NoNoticeDraw,
    NoChoiceDraw,
    NoSeStart,
    NoCall,
    PadSetChanged,
    NoCall,
    NoPortScreen,
    NoStreamRestart,
    NoEffectExec,
    NoEffectValue,
    NoEffect,
    NoEffectLoad,
    NoEffect,
    NoSaveImage,
    NoBestRead,
    NoCall,
};
// A writable copy, so single entries can be replaced, as PortStartup does with launcherRestart.
StoreGameServices StoreGameSvc = StoreGameSvcDefault;

// The old pair is unregistered before the slot is overwritten, since unregistering needs the same
// owner and id. The slot counts as registered even when there is no store.
void StoreCallbackRegister(StoreCallbackSlot* slot, plat::StoreListener* owner, int id) {
    if (!slot) return;
    if (slot->registered) StoreCallbackUnregister(slot);
    slot->owner = owner;
    slot->id = id;
    if (plat::Store* store = plat::StoreGet()) store->CallbackRegister(owner, id);
    slot->registered = 1;
}

void StoreCallbackUnregister(StoreCallbackSlot* slot) {
    if (!slot || !slot->registered) return;
    if (plat::Store* store = plat::StoreGet()) store->CallbackUnregister(slot->owner, slot->id);
    slot->registered = 0;
}

TarvoSteamClient* SteamClient = nullptr;

// Gives null when the allocation fails, so callers must check.
TarvoSteamClient* TarvoSteamClient::Instance() {
    if (!SteamClient) SteamClient = new (std::nothrow) TarvoSteamClient();
    return SteamClient;
}

void TarvoSteamClient::InstanceReset() {
    delete SteamClient;
    SteamClient = nullptr;
}

// The store is handed this object's address, so the client must stay where it was built until the
// destructor has unregistered it.
TarvoSteamClient::TarvoSteamClient() {
    StoreCallbackRegister(&callbacks[0], this, plat::STORE_SERVERS_CONNECTED);
    StoreCallbackRegister(&callbacks[1], this, plat::STORE_SERVER_CONNECT_FAILURE);
    StoreCallbackRegister(&callbacks[2], this, plat::STORE_SERVERS_DISCONNECTED);
    StoreCallbackRegister(&callbacks[3], this, plat::STORE_OVERLAY_ACTIVATED);
}

TarvoSteamClient::~TarvoSteamClient() {
    for (int i = 3; i >= 0; --i)
        StoreCallbackUnregister(&callbacks[i]);
}

// Uses the same readiness test as Update, so the game step is skipped only when a notice step can
// run.
int TarvoSteamClient::IsShowingNotice() const {
    if (!StoreGameSvc.noticeReady()) return 0;
    return (state == STATE_CONNECTION_LOST || state == STATE_CONTROLLER_QUESTION) ? 1 : 0;
}

int TarvoSteamClient::IsInterrupted() const {
    return state != STATE_NORMAL ? 1 : 0;
}

void TarvoSteamClient::ShowNotice() {
    SetState(STATE_CONNECTION_LOST);
}

// Asking for the current state changes nothing, so a repeated request neither captures the picture
// again nor restarts the button lock. The question opens with the restart choice selected.
void TarvoSteamClient::SetState(int newState) {
    if (state == newState) return;
    state = newState;
    StoreGameSvc.backBufferCapture();
    counter = 0;
    if (newState == STATE_CONTROLLER_QUESTION) selection = 1;
}

void TarvoSteamClient::OnStoreCallback(const plat::StoreCallback& callback) {
    plat::Store* store = plat::StoreGet();
    switch (callback.id) {
    case plat::STORE_SERVERS_CONNECTED:
        // The event alone is not enough: without a logged-on user the offline and pending flags
        // stay as they were.
        if (store && store->UserAvailable() && store->LoggedOn()) {
            offline = 0;
            connectionLostPending = 0;
            // This also closes a notice that is up. An unanswered pad change stays pending, so
            // Update raises the question again.
            state = STATE_NORMAL;
            LeaderboardFindStep(QELLB::Instance());
        } else {
            plat::DebugOutput("Got SteamServersConnected_t, but not logged on?\n");
        }
        break;
    case plat::STORE_SERVERS_DISCONNECTED:
        offline = 1;
        connectionLostPending = 1;
        plat::DebugOutput("Got SteamServersDisconnected_t\n");
        break;
    case plat::STORE_SERVER_CONNECT_FAILURE:
        offline = 1;
        connectionLostPending = 1;
        break;
    case plat::STORE_OVERLAY_ACTIVATED:
        plat::DebugOutput(callback.active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
        break;
    default:
        break;
    }
}

u32 TarvoSteamClient::NoticePadPress() const {
    u32 press = StoreGameSvc.padPressed(0);
    if (!StoreGameSvc.onePlayerMode()) press |= StoreGameSvc.padPressed(1);
    return press;
}

// The pads are read during the lock as well; padPressed reports new presses only.
void TarvoSteamClient::NoticeStep() {
    StoreGameSvc.soundPauseAll();
    StoreGameSvc.vibStopAll();
    StoreGameSvc.padReadAll();
    StoreGameSvc.capturedFrameDraw(kCapturedFrameAlpha);
    StoreGameSvc.noticeDraw();
    if (counter < kNoticeLockFrames) {
        ++counter;
        return;
    }
    if (NoticePadPress() & PAD_A) {
        //! The notice kept the game silent; its dismissal gives the sound back as the controller
        //! question's does (the focus rule leaves a paused stage silent), or the game would play
        //! on without sound.
        StoreGameSvc.soundFocusRegained();
        connectionLostPending = 0;
        // The counter stays at 30 here, so the next pad scan comes on the 32nd update from now.
        state = STATE_OFFLINE;
    }
}

void TarvoSteamClient::QuestionStep() {
    StoreGameSvc.soundPauseAll();
    StoreGameSvc.vibStopAll();
    StoreGameSvc.padReadAll();
    StoreGameSvc.capturedFrameDraw(kCapturedFrameAlpha);
    StoreGameSvc.choiceDraw(kControllerQuestionPicture, selection);
    if (counter < kNoticeLockFrames) {
        ++counter;
        return;
    }
    const u32 press = NoticePadPress();
    // A direction wins over a button pressed in the same frame: 0x14 (up and A) only moves the
    // selection.
    if (press & PAD_UP) {
        StoreGameSvc.seStart(0x8000);
        selection = 1;
    } else if (press & PAD_DOWN) {
        StoreGameSvc.seStart(0x8000);
        selection = 0;
    } else if ((press & PAD_A) && selection == 1) {
        StoreGameSvc.seStart(0x8001);
        // The state is left alone; the question stays up until the posted quit event ends the main
        // loop.
        StoreGameSvc.launcherRestart();
    } else if ((press & PAD_A) || (press & PAD_B)) {
        StoreGameSvc.soundFocusRegained();
        StoreGameSvc.seStart(0x8009);
        // Left set, this flag would make the next Update open the question again.
        controllerChangePending = 0;
        // The connection may have changed while the question was up, so the flag decides, not the
        // state before it.
        state = offline ? STATE_OFFLINE : STATE_NORMAL;
    }
}

void TarvoSteamClient::Update() {
    SteamApiRunCallbacks();
    switch (state) {
    case STATE_NORMAL:
    case STATE_OFFLINE: {
        const s32 before = counter;
        ++counter;
        if (before > kPadScanInterval) {
            counter = 0;
            if (StoreGameSvc.padsChanged()) controllerChangePending = 1;
        }
        // The question goes first. A connection lost at the same time has set offline, so the
        // answer leads to STATE_OFFLINE, where the connection-lost notice is not raised.
        if (controllerChangePending) {
            SetState(STATE_CONTROLLER_QUESTION);
        } else if (state == STATE_NORMAL && connectionLostPending) {
            SetState(STATE_CONNECTION_LOST);
        }
        break;
    }
    case STATE_CONNECTION_LOST:
        // Until the pictures are ready the counter stands still, so the button lock begins with
        // the first drawn frame.
        if (StoreGameSvc.noticeReady()) NoticeStep();
        break;
    case STATE_CONTROLLER_QUESTION:
        if (StoreGameSvc.noticeReady()) QuestionStep();
        break;
    default:
        break;
    }
}

// The client is made first, so its callbacks are registered before the store starts. The result
// tells whether the store started, not whether the user is logged on.
bool SteamApiInit() {
    TarvoSteamClient* client = TarvoSteamClient::Instance();
    plat::Store* store = plat::StoreGet();
    const bool started = store && store->Init();
    const bool loggedOn = started && store->UserAvailable() && store->LoggedOn();
    if (client) {
        // A start begins with no notice owed: what an earlier start in this process left pending
        // (a lost connection, a changed pad set) is not this one's.
        client->connectionLostPending = 0;
        client->controllerChangePending = 0;
        client->counter = 0;
        client->offline = loggedOn ? 0 : 1;
        // Written directly because SetState would capture the back buffer, and PortStartup runs
        // this before it creates the render device.
        client->state = loggedOn ? TarvoSteamClient::STATE_NORMAL : TarvoSteamClient::STATE_OFFLINE;
    }
    AchievementsStoreStarted();
    return started;
}

void SteamApiRunCallbacks() {
    if (plat::Store* store = plat::StoreGet()) store->RunCallbacks();
}

void SteamApiShutdown() {
    if (plat::Store* store = plat::StoreGet()) store->Shutdown();
}
