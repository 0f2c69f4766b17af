// The stream-player table.
#include "engine/stream_player_table.h"

#include <new>

#include "engine/log.h"

namespace {
StreamPlayerTable* g_own = nullptr;  // made by Instance
StreamPlayerTable* g_fake = nullptr; // put in by a test
} // namespace

StreamPlayerTable* StreamPlayerTable::Instance() {
    if (g_fake) return g_fake;
    if (!g_own) g_own = new (std::nothrow) StreamPlayerTable();
    return g_own;
}

void StreamPlayerTable::InstanceSet(StreamPlayerTable* table) {
    g_fake = table;
}

void StreamPlayerTable::ExitRelease() {
    StreamPlayerTable* table = g_fake ? g_fake : g_own;
    if (!table) return;
    table->ReleaseAll();
    EngineLogWrite(LOG_TRACE, "Port", "the stream-player table released its players and sound system");
}

StreamPlayerTable::StreamPlayerTable() {
    for (StreamPlayer*& p : players)
        p = nullptr;
    adx = AdxSystemCreate();
}

StreamPlayerTable::~StreamPlayerTable() {
    delete adx;
}

void StreamPlayerTable::Init(plat::InstanceId instance, plat::WindowId window) {
    if (ready) return;
    for (StreamPlayer*& p : players)
        p = nullptr;
    // Ready means a sound system to update: without one (no memory for it) the table stays
    // unready, and every stream step passes it by.
    if (!adx) {
        EngineLogWrite(LOG_WARNING_1, "Port", "the stream-player table has no sound system; no streams play");
        return;
    }
    adx->Initialize(instance, window);
    ready = 1;
}

void StreamPlayerTable::SystemSlotsClear() {
    //! The other banks are not the table's to release, but a slot left pointing at a player the
    //! sound system deletes with itself would dangle: such slots are cleared.
    for (StreamPlayer*& p : players)
        if (p && adx->Owns(p)) p = nullptr;
}

void StreamPlayerTable::Shutdown() {
    if (!ready) return;
    for (int i = 0; i < kStreamBankSlots; ++i)
        players[i] = nullptr;
    if (adx) {
        SystemSlotsClear();
        adx->Shutdown();
    }
    ready = 0;
}

void StreamPlayerTable::ReleaseAll() {
    for (int i = kStreamBankSlots; i < 2 * kStreamBankSlots; ++i) {
        StreamPlayer* p = players[i];
        if (!p) continue;
        //! A player is an object of the sound system, never a raw block: it is deleted through
        //! the system (once, and only while the system still owns it) instead of being queued
        //! on the deferred free list.
        if (adx && adx->Owns(p)) adx->RemoveNow(p);
        players[i] = nullptr;
    }
    if (adx) SystemSlotsClear();
    delete adx;
    adx = nullptr;
    ready = 0;
}
