// Treasure-hunter module: the treasure-hunter character record.
//
// Minimal stand-in: only the fields the player effects read, after the common head; the
// treasure-hunter module completes the record with its own fields in their places.
#pragma once
#include "src/player.h"

struct KZS_TEXTURE_LIST;

struct GrothaWork {
    PlayerWork head;
    u8 modeFlag; // read by the player core's ground turn
    u8 pad0[3];
    KZS_TEXTURE_LIST* texList;    // the body textures
    KZS_TEXTURE_LIST* effTexList; // the effect textures
};
static_assert(offsetof(GrothaWork, modeFlag) == sizeof(PlayerWork));

// The treasure-hunter record of a player; null unless the player exists and is of base 4 or 5.
inline GrothaWork* GrothaWorkOf(s32 player) {
    PlayerWork* pw = player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    return pw && (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE)
               ? reinterpret_cast<GrothaWork*>(pw)
               : nullptr;
}
