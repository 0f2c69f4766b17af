// Hero-type module: the hero-type character record.
//
// Minimal stand-in: only the fields the player effects read, after the common head; the
// hero-type module completes the record with its own fields in their places.
#pragma once
#include "src/player.h"

struct KZS_TEXTURE_LIST;

struct TarvoWork {
    PlayerWork head;
    u8 trailHistory; // bit n: a dash afterimage was spawned n frames ago
    u8 pad0[3];
    KZS_TEXTURE_LIST* texList; // the body textures
};
static_assert(offsetof(TarvoWork, trailHistory) == sizeof(PlayerWork));

// The hero-type record of a player; null unless the player exists and is of base 0 or 1.
inline TarvoWork* TarvoWorkOf(s32 player) {
    PlayerWork* pw = player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    return pw && (pw->baseChar == PLBASE_HERO || pw->baseChar == PLBASE_RIVAL)
               ? reinterpret_cast<TarvoWork*>(pw)
               : nullptr;
}
