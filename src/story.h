// Story and course sequence: a story (1-15) is a table of steps (play a stage with a character,
// show a cut-scene, go back to the title, show the ending); the progress record holds the
// current story and its position. StoryNext, run by the game-mode machine's state 12, carries
// out the current step. A second table starts a short in-stage event the first time a listed
// stage is entered in story mode.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct StoryStep {
    u8 kind;      // 0 cut-scene, 1 stage, 2 back to the title, 3 the ending
    u8 character; // kind 1: Player1Char
    u8 stage;     // kind 1: the stage number
    u8 pad;
    s16 event;    // kind 0: cut-scene number
    s16 param[3]; // kind 0: three further numbers, -1 none
};
static_assert(sizeof(StoryStep) == 12 && offsetof(StoryStep, event) == 4);

enum : u8 { STORY_CUTSCENE = 0, STORY_STAGE = 1, STORY_TITLE = 2, STORY_ENDING = 3 };
enum : s32 { STORY_COUNT = 15 };

// The step table of story n (1-15) and its length; null and 0 for other numbers.
const StoryStep* StoryTable(s32 story, s32* length);

// Carries out the current step; a story or position without a step logs and goes to the title.
void StoryNext();
void StoryStepRun(const StoryStep* step);
// 1 when story mode may start an in-stage event for (StageNumber, player 1's character id).
s32 StoryStageListed();
// Loads and starts that event (task "miniEventExec") and clears the story-mode byte; 1 when it
// started.
s32 StoryMiniEventStart();
