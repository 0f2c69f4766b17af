// The sound system record.
#include "engine/sound_system.h"

#include <new>

namespace {
SoundSystem* g_sound = nullptr;
SoundSystem* g_fake = nullptr;
} // namespace

SoundSystem* SoundSystem::Instance() {
    // A record placed by InstanceSet hides the own one and gets no movie system made here.
    if (g_fake) return g_fake;
    if (!g_sound) {
        g_sound = new (std::nothrow) SoundSystem();
        if (g_sound) g_sound->movie = MovieSystemCreate();
    }
    return g_sound;
}

void SoundSystem::InstanceSet(SoundSystem* record) {
    g_fake = record;
}

void SoundSystemRelease() {
    if (!g_sound) return;
    // Only the own record is freed; one placed by InstanceSet is left alone.
    delete g_sound->movie;
    delete g_sound;
    g_sound = nullptr;
}
