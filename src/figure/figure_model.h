// The models of the shared player-model table as the character modules look them up.
#pragma once
#include "src/player_file.h"

struct KZS_OBJECT;

// Model n of the table; null outside the table or for an empty slot.
inline KZS_OBJECT* FigureModel(s32 n) {
    return n >= 0 && n < PLAYER_MODEL_MAX ? PlayerModelTbl[n].model : nullptr;
}

// Whether the node is model n of the table (never for an empty slot).
inline bool FigureIsModel(const KZS_OBJECT* node, s32 n) {
    const KZS_OBJECT* m = FigureModel(n);
    return m && m == node;
}
