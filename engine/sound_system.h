// The sound system record through which the game reaches movies: the movie system and the
// movie player in use.
#pragma once
#include "engine/movie_player.h"
#include "platform/system.h"

struct SoundSystem {
    // The record, made on first use with its movie system (null only when no memory is left).
    static SoundSystem* Instance();
    // Puts another record in place (tests; not owned); null goes back to the own one.
    static void InstanceSet(SoundSystem* record);
    MovieSystem* movie = nullptr;   // owned
    MoviePlayer* current = nullptr; // the movie player in use, set and cleared by the game
};

// Deletes the movie system and frees the record (the next Instance makes a new one).
void SoundSystemRelease();
