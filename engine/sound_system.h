// Movies over the movie kit: the sound system record with its movie system and current player.
//! Placeholder: only the start-up and shutdown calls; no movie plays yet.
#pragma once
#include "platform/system.h"

class MoviePlayer {
  public:
    virtual ~MoviePlayer() = default;
    virtual void Stop() {}
};

class MovieSystem {
  public:
    virtual ~MovieSystem() = default;
    virtual bool Initialize(plat::InstanceId instance, plat::WindowId window);
    // Stops nothing more; deletes the player.
    virtual void ReleasePlayer(MoviePlayer* player);
    virtual void Shutdown();
};

struct SoundSystem {
    // The record, made on first use with its movie system (null when it cannot be made).
    static SoundSystem* Instance();
    MovieSystem* movie = nullptr;
    MoviePlayer* current = nullptr; // the movie player in use, or null
};

// Deletes the movie system and frees the record (the next Instance makes a new one).
void SoundSystemRelease();
