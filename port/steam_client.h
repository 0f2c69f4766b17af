// The store client: the connection to the game store, its four callbacks, the callback pump run
// once per frame, the watch over the connected game pads, and the two full-screen notices over
// a frozen picture of the game (connection lost; the controller-change question that can
// restart the program through its launcher). While a notice is up the game's frame step is
// skipped (IsShowingNotice). The store is reached through platform/store.h.
//
// The game services the client and the leaderboard screen call (sound, pads, drawing of the
// notices, the launcher) go through StoreGameSvc, so tests and the game can put their own in.
#pragma once
#include "platform/store.h"
#include "base/types.h"

struct SaveImage;

// The game services the store client and the leaderboard screen use.
struct StoreGameServices {
    s32 (*noticeReady)(); // StoreNoticeReady: the notice pictures are loaded
    void (*soundPauseAll)();
    void (*vibStopAll)();
    void (*padReadAll)();
    u32 (*padPressed)(s32 pad);  // newly pressed library bits of pad 0 or 1
    s32 (*onePlayerMode)();      // 1 when no two-player flag is set
    void (*backBufferCapture)(); // copies the back buffer into the capture texture
    void (*capturedFrameDraw)(u8 alpha);
    void (*noticeDraw)();                          // StoreNoticeDraw: the connection-lost notice
    void (*choiceDraw)(s32 picture, s32 selected); // StoreChoiceDraw
    void (*seStart)(s32 id);                       // a sound effect once, not positional
    void (*soundFocusRegained)();
    s32 (*padsChanged)();      // the set of connected game pads changed
    void (*launcherRestart)(); // starts "Launcher.exe" with "-r" and quits
    // The leaderboard screen.
    s32 (*portScreenFlag)();
    void (*streamPlayerRestart)(s32 n);
    void (*screenEffectExec)(s32 arg);
    void (*screenEffectValueSet)(f32 value);
    void (*screenEffectRelease)();
    void (*screenEffectLoad)(s32 picture);
    void (*screenPicturesLoad)();    // the screen's pictures, on the first screen reset
    const SaveImage* (*saveImage)(); // the save image the best values are read from
    // Reads board index's best score and time from the save image; false when it has none.
    bool (*bestRead)(const SaveImage& image, s32 index, s32* score, s32* time);
    void (*screenPicturesFree)(); // the screen's pictures, when the manager is released
};
extern StoreGameServices StoreGameSvc;
extern const StoreGameServices StoreGameSvcDefault;

// Picture number of the controller question passed to the choice drawing.
constexpr s32 kControllerQuestionPicture = 0;

// A registration of one store callback: registered flag, owner, handler id.
struct StoreCallbackSlot {
    u8 registered = 0;
    plat::StoreListener* owner = nullptr;
    int id = 0;
};
// Registers the owner for the callback id (unregistering first when registered) / unregisters.
void StoreCallbackRegister(StoreCallbackSlot* slot, plat::StoreListener* owner, int id);
void StoreCallbackUnregister(StoreCallbackSlot* slot);

class TarvoSteamClient : public plat::StoreListener {
  public:
    enum State : s32 {
        STATE_NORMAL = 0,
        STATE_OFFLINE = 1,
        STATE_CONNECTION_LOST = 2,
        STATE_CONTROLLER_QUESTION = 3
    };

    // The client, made on first use.
    static TarvoSteamClient* Instance();
    // Puts a client in place (tests); null makes the next Instance() build a fresh one. The
    // previous one is deleted.
    static void InstanceReset();

    TarvoSteamClient();
    ~TarvoSteamClient() override;

    // The per-frame step: pumps the store's callbacks, then watches the pads or runs a notice.
    void Update();
    // 1 while a notice is on screen (the game-mode step is then skipped).
    int IsShowingNotice() const;
    // 1 when the client is not online (offline or a notice).
    int IsInterrupted() const;
    // Enter the connection-lost notice now.
    void ShowNotice();
    void SetState(int newState);

    void OnStoreCallback(const plat::StoreCallback& callback) override;

    StoreCallbackSlot callbacks[4]; // connected, connect failure, disconnected, overlay
    s32 state = 0;
    s32 counter = 0;                 // frames in the state (pad watch: frames since the last scan)
    s32 selection = 0;               // 1 first choice of the question, 0 second
    s32 offline = 0;                 // 1 while the user is not logged on
    s32 connectionLostPending = 0;   // until the notice was acknowledged
    s32 controllerChangePending = 0; // until the question was answered

  private:
    void NoticeStep();
    void QuestionStep();
    u32 NoticePadPress() const;
};

// The client, or null before it was made (start-up and shutdown read it directly).
extern TarvoSteamClient* SteamClient;

// The store interface: start (false: no store; the client is then offline), the callback pump,
// shutdown (the client object stays).
bool SteamApiInit();
void SteamApiRunCallbacks();
void SteamApiShutdown();
