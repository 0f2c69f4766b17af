// The store client.
//! Placeholder: see the header.
#include "port/steam_client.h"

#include <new>

#include "platform/record.h"

TarvoSteamClient* SteamClient = nullptr;

TarvoSteamClient* TarvoSteamClient::Instance() {
    if (!SteamClient) SteamClient = new (std::nothrow) TarvoSteamClient();
    return SteamClient;
}

void TarvoSteamClient::Update() {}
int TarvoSteamClient::IsShowingNotice() const { return 0; }
int TarvoSteamClient::IsInterrupted() const { return state != 0 ? 1 : 0; }
void TarvoSteamClient::ShowNotice() {}
void TarvoSteamClient::SetState(int newState) { state = newState; }

bool SteamApiInit() {
    plat::Record("store.init");
    if (TarvoSteamClient* client = TarvoSteamClient::Instance()) {
        client->offline = 1;
        client->state = 1;
    }
    return false;
}

void SteamApiRunCallbacks() {}

void SteamApiShutdown() { plat::Record("store.shutdown"); }
