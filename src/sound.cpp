// Sound-effect table and requests.
//! Minimal stand-in until the sound-effect table and the sound manager are built: start-up and
//! shutdown keep a flag, the mono setting only sets the music level.
#include "src/sound.h"

u8 SoundMono = 0;
s32 SoundStarted = 0;
s32 SoundMusicLevel = 0;

void SeTableUpdate() {}
void SoundPauseAll() {}
void SoundResumeAll() {}
void SoundFocusRegained() {}

void SoundStartup() { SoundStarted = 1; }

void SoundMonoApply() { SoundMusicLevel = SoundMono ? -55 : 0; }

void SoundShutdown() { SoundStarted = 0; }
