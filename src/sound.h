// Sound-effect table and requests, pause and focus handling of all sound.
#pragma once
#include "src/gametypes.h"

extern u8 SoundMono;        // 1 when the sound output is mono
extern s32 SoundStarted;    // 1 between SoundStartup and SoundShutdown
extern s32 SoundMusicLevel; // music level in tenths of a decibel set by SoundMonoApply

// Per-frame update of the sound-effect slots; also run while no game frame runs.
void SeTableUpdate();
void SoundPauseAll();
void SoundResumeAll();
// The window became active again.
void SoundFocusRegained();
// Creates the sound manager and the sound-effect table (game start-up).
void SoundStartup();
// Applies the mono setting to the stream output and the music level.
void SoundMonoApply();
// Stops every effect and releases the sound manager (game shutdown).
void SoundShutdown();
