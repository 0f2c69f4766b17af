// Texture holders of the enemies: each enemy type or weapon loads its texture list once per
// stage and keeps it alive with a level-0 "ManTex" task whose destructor releases the list and
// empties the holder pointer.
#pragma once
#include "src/Kzutil/kztexture.h"

struct Task;

// Loads the archive into the list and creates its holder in *holder, unless *holder exists.
// A missing archive is logged once per holder; the holder is made all the same so that the
// enemy plays on without it (not drawn: EnemyTexReady) and the load is not retried.
void EnemyTexLoad(Task** holder, const char* archive, KZS_TEXTURE_LIST* list);
// The same for a list whose entries are loaded each by its own name from the texture packages
// (a missing package is logged by the loader and leaves its entry empty; a list left with no
// texture is not drawn).
void EnemyPakTexLoad(Task** holder, KZS_TEXTURE_LIST* list);
// True when some entry of the list holds a texture: its archive (or a package of its entries) was
// loaded and not released since. A display whose own list is not ready draws nothing; its exec,
// collision and sounds run on.
bool EnemyTexReady(const KZS_TEXTURE_LIST* list);
// Destructor of a holder: releases its list and clears its holder pointer.
void EnemyTexHolderFree(Task* task);
