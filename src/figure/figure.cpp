// Playable characters: the creation by character number (see figure.h).
#include "src/figure/figure.h"

#include "src/BossLast2/last2.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gamelog.h"
#include "src/player.h"

Task* CharacterCreate(s32 player, s32 character) {
    if (player < 0 || player >= PLAYER_MAX) return nullptr;
    // The walkers have their own module.
    if (character == PLBASE_VILLAIN_WALKER || character == PLBASE_FOX_WALKER) {
        if (character == PLBASE_VILLAIN_WALKER)
            CreateDruWalker(player);
        else
            CreateCorvinWalker(player);
        return PlayerTaskTbl[player];
    }
    // The villain and the fox on foot have their own modules.
    if (character == PLBASE_VILLAIN || character == PLBASE_FOX) {
        if (character == PLBASE_VILLAIN)
            CreateDrumlow(player);
        else
            CreateCorvin(player);
        return PlayerTaskTbl[player];
    }
    // The hero and the rival have their own module.
    if (character == PLBASE_HERO || character == PLBASE_RIVAL) {
        if (character == PLBASE_HERO)
            CreateTarvo(player);
        else
            CreateDravik(player);
        return PlayerTaskTbl[player];
    }
    // The super forms of the space fight.
    if (character == SUPER_TARVO_ID || character == SUPER_DRAVIK_ID) {
        if (character == SUPER_TARVO_ID)
            SuperTarvoCreate(player);
        else
            SuperRivalCreate(player);
        return PlayerTaskTbl[player];
    }
    // So have the treasure hunter and the heroine.
    if (character == PLBASE_HUNTER || character == PLBASE_HEROINE) {
        if (character == PLBASE_HUNTER)
            CreateGrotha(player);
        else
            CreateVireen(player);
        return PlayerTaskTbl[player];
    }
    GameLogWarn("no character module for character %d (player %d)", static_cast<int>(character),
                static_cast<int>(player));
    return nullptr;
}
