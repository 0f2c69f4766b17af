// The menu theme colour, stepped toward the chosen theme once a frame, and the setters that
// prepare the live progress for starting a story.
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"

f32 MenuThemeColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
s32 StoryPrevPosition = 0;

namespace {
// Red, green and blue by theme 0-7; themes 8-10 have no entry of their own and take theme 0's.
constexpr f32 kThemeColours[8][3] = {
    {1.0f, 1.0f, 1.0f},
    {1.0f, 0.625f, 0.625f},
    {0.234375f, 0.8203125f, 0.99609375f},
    {0.5f, 0.5f, 0.5f},
    {0.99609375f, 0.5625f, 0.0f},
    {0.99609375f, 0.3125f, 0.0f},
    {0.390625f, 0.703125f, 0.125f},
    {0.99609375f, 0.625f, 0.95703125f},
};
} // namespace

s32 MenuThemeGet() {
    return MenuOptionByte > 10 ? 0 : MenuOptionByte;
}

void MenuThemeStep() {
    const s32 theme = MenuThemeGet();
    const f32* rgb = kThemeColours[theme < 8 ? theme : 0];
    MenuThemeColour[0] = 1.0f;
    for (s32 i = 0; i < 3; i++)
        FloatStepToward(&MenuThemeColour[i + 1], rgb[i], 1.0f / 30.0f);
}

// The story `story` from its beginning, in story mode.
static void StoryFromStart(s32 story) {
    Progress.currentStory = static_cast<u8>(story);
    Progress.storyPos = 0;
    Progress.storyPos2 = 0;
    Progress.storyMode = 1;
}

void OnePlayerSessionNext() {
    TwoPlayerMode = 0;
    SplitScreen = 0;
    DemoKind = 0;
    NextGameModeState = GM_SESSION_NEW;
}

s32 StoryNextWhen(bool ready) {
    if (!ready) return 0;
    NextGameModeState = GM_STORY_NEXT;
    return 1;
}

void StoryStartIntro() {
    StoryFromStart(4);
    Mission = 0;
    NextGameModeState = GM_STORY_NEXT;
}

void StorySequenceClear() {
    StoryFromStart(0);
}

void StoryStart(s32 story) {
    StoryFromStart(story);
    if (story != 0) Mission = 0;
    NextGameModeState = GM_STORY_NEXT;
    if (story == 5 && Emblems[0]) Progress.storyPos = 1;
}

void StoryStartAt(s32 position, s32 story) {
    StoryPrevPosition = Progress.storyPos;
    Progress.currentStory = static_cast<u8>(story);
    Progress.storyMode = 1;
    if (story != 0) Mission = 0;
    Progress.storyPos = static_cast<u8>(position);
    Progress.storyPos2 = static_cast<u8>(position > 0 ? position - 1 : 0);
}
