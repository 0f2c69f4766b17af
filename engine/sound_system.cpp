// Movies over the movie kit.
//! Placeholder: see the header.
#include "engine/sound_system.h"

#include <new>

namespace {
SoundSystem* g_sound = nullptr;
}

bool MovieSystem::Initialize(plat::InstanceId, plat::WindowId) { return true; }
void MovieSystem::ReleasePlayer(MoviePlayer* player) { delete player; }
void MovieSystem::Shutdown() {}

SoundSystem* SoundSystem::Instance() {
    if (!g_sound) {
        g_sound = new (std::nothrow) SoundSystem();
        if (g_sound) g_sound->movie = new (std::nothrow) MovieSystem();
    }
    return g_sound;
}

void SoundSystemRelease() {
    if (!g_sound) return;
    delete g_sound->movie;
    delete g_sound;
    g_sound = nullptr;
}
