// Sound-effect table and requests.
//! Placeholder bodies until the sound-effect table is built.
#include "src/sound.h"

void SeTableUpdate() {}
void SoundPauseAll() {}
void SoundResumeAll() {}
void SoundFocusRegained() {}
