// The stream-sound system (music, voices, jingles over the audio kit) and the stream-player
// table that holds it and the slots of the game's stream players.
//! Placeholder: the system's start-up, per-frame step and shutdown, and the table's ready flag;
//! the players, their slots and the audio kit come with the stream players.
#pragma once
#include "platform/system.h"

class AdxSystem {
  public:
    virtual ~AdxSystem() = default;
    virtual bool Initialize(plat::InstanceId instance, plat::WindowId window);
    // Per-frame step of every stream player.
    virtual void Update();
    // Releases every player.
    virtual void Shutdown();
    int updates = 0; // Update calls so far
};

class StreamPlayerTable {
  public:
    // The table, made on first use with its sound system (null when it cannot be made).
    static StreamPlayerTable* Instance();
    // Initialises the sound system once; a second call does nothing.
    void Init(plat::InstanceId instance, plat::WindowId window);
    // Shuts the sound system down when it was initialised.
    void Shutdown();
    // At process end: deletes the sound system.
    void ReleaseAll();

    bool ready = false;
    AdxSystem* adx = nullptr;
};
