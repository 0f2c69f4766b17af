// Story and course sequence: which module or stage follows in a story.
#pragma once
#include "src/gametypes.h"

// Chooses the next game-mode state of the current story.
void StoryNext();
