// The store client: the connection to the game store, its notices and its per-frame steps.
//! Placeholder: no store is reachable. The client starts offline and never shows a notice;
//! the store interface's start, callback pump and shutdown are recorded calls. The notices,
//! the controller question and the connection callbacks come with the store client.
#pragma once

class TarvoSteamClient {
  public:
    // The client, made on first use.
    static TarvoSteamClient* Instance();
    // The per-frame step (once per frame, after the game-mode step).
    void Update();
    // 1 while a notice is on screen (the game-mode step is then skipped).
    int IsShowingNotice() const;
    // 1 when the client is not online (offline or a notice).
    int IsInterrupted() const;
    // Enter the connection-lost notice now.
    void ShowNotice();
    void SetState(int newState);

    int offline = 0; // 1 when the store is not reachable
    int state = 0;   // 0 online, 1 offline, 2 connection lost notice, 3 controller question
};

// The client, or null before it was made (start-up and shutdown read it directly).
extern TarvoSteamClient* SteamClient;

// The store interface: start (false: no store), the callback pump run once per frame, shutdown.
bool SteamApiInit();
void SteamApiRunCallbacks();
void SteamApiShutdown();
