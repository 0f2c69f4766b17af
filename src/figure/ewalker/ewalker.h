// Walker mech module: the walker's character record.
//
// Minimal stand-in: only the fields the player effects read, after the common head; the walker
// module completes the record with its own fields in their places.
#pragma once
#include "src/player.h"

struct KZS_TEXTURE_LIST;

struct WalkerWork {
    PlayerWork head;
    s16 sightTime; // frames the laser sight stays available; drives the aim-line colour
    s16 pad0;
    KZS_VECTOR salvoPoints[6]; // launch points of the missile salvo (missile n from point n mod 6)
    KZS_VECTOR salvoDir;       // the salvo's launch direction (unit vector)
    KZS_VECTOR nudgeDir;       // a side vector of the body
    KZS_TEXTURE_LIST* walkTex; // the shared walker effect textures
    KZS_TEXTURE_LIST* texList; // the body textures
};

// The walker record of a player; null unless the player exists and is a walker (base 6 or 7).
inline WalkerWork* WalkerWorkOf(s32 player) {
    PlayerWork* pw = player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    return pw && (pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER)
               ? reinterpret_cast<WalkerWork*>(pw)
               : nullptr;
}
