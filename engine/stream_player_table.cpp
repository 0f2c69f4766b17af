// The stream-sound system and the stream-player table.
//! Placeholder: see the header.
#include "engine/stream_player_table.h"

#include <new>

namespace {
StreamPlayerTable* g_table = nullptr;
}

bool AdxSystem::Initialize(plat::InstanceId, plat::WindowId) { return true; }
void AdxSystem::Update() { ++updates; }
void AdxSystem::Shutdown() {}

StreamPlayerTable* StreamPlayerTable::Instance() {
    if (!g_table) {
        g_table = new (std::nothrow) StreamPlayerTable();
        if (g_table) g_table->adx = new (std::nothrow) AdxSystem();
    }
    return g_table;
}

void StreamPlayerTable::Init(plat::InstanceId instance, plat::WindowId window) {
    if (ready || !adx) return;
    adx->Initialize(instance, window);
    ready = true;
}

void StreamPlayerTable::Shutdown() {
    if (!ready) return;
    adx->Shutdown();
    ready = false;
}

void StreamPlayerTable::ReleaseAll() {
    delete adx;
    adx = nullptr;
    ready = false;
}
