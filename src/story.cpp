// Story and course sequence. Minimal stand-in until the story tables are built: a story step
// always goes back to the title.
#include "src/story.h"

#include "src/main_gc.h"

void StoryNext() {
    GameModeState = 2;
}
