// Story and course sequence (see story.h).
#include "src/story.h"

#include <cstdio>

#include "port/metrics_agent.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/minievent.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"

namespace {

// A cutscene step: event n plays first, a to c are up to three more, and -1 fills the places not
// used. The initialisers go by position, so these macros must follow the field order of StoryStep.
#define E(n, a, b, c)                                                                                        \
    {                                                                                                        \
        STORY_CUTSCENE, 0, 0, 0, n, {                                                                        \
            a, b, c                                                                                          \
        }                                                                                                    \
    }
// Takes the stage first although the record holds the character first: S(13, 0) is stage 13 with
// character 0.
#define S(s, c)                                                                                              \
    {                                                                                                        \
        STORY_STAGE, c, s, 0, -1, {                                                                          \
            -1, -1, -1                                                                                       \
        }                                                                                                    \
    }
// Closes a story by going straight to the title, whereas END starts the ending and names
// GM_STORY_NEXT as the state after it.
#define TITLE                                                                                                \
    {                                                                                                        \
        STORY_TITLE, 0, 0, 0, -1, {                                                                          \
            -1, -1, -1                                                                                       \
        }                                                                                                    \
    }
#define END                                                                                                  \
    {                                                                                                        \
        STORY_ENDING, 0, 0, 0, -1, {                                                                         \
            -1, -1, -1                                                                                       \
        }                                                                                                    \
    }

// Progress.storyPos counts these rows from 0, so adding or removing a row changes what each later
// position means. Position 3 here is E(2, 3, -1, -1), which queues event 2 and then event 3.
const StoryStep kStory1[] = {E(0, -1, -1, -1),  S(13, 0),           S(60, 0),          E(2, 3, -1, -1),
                             S(16, 4),          E(4, -1, -1, -1),   S(20, 6),          E(5, -1, -1, -1),
                             S(9, 6),           E(6, -1, -1, -1),   S(10, 0),          S(19, 0),
                             S(3, 0),           E(409, 50, -1, -1), S(5, 4),           E(51, 411, 11, -1),
                             S(17, 6),          E(52, -1, -1, -1),  S(7, 4),           E(14, -1, -1, -1),
                             S(70, 6),          E(15, 16, -1, -1),  S(23, 6),          S(28, 0),
                             E(17, -1, -1, -1), S(25, 4),           S(63, 4),          E(19, -1, -1, -1),
                             S(64, 0),          E(420, 21, -1, -1), S(24, 6),          E(22, 53, -1, -1),
                             S(32, 4),          S(33, 4),           E(24, 54, -1, -1), S(22, 0),
                             E(25, -1, -1, -1), S(29, 6),           E(26, -1, -1, -1), S(30, 0),
                             E(27, -1, -1, -1), S(42, 0),           E(28, -1, -1, -1), END};
// A row holds four events at most, so the longer run from 118 to 154 is split over two cutscene
// rows that follow each other.
const StoryStep kStory2[] = {E(100, -1, -1, -1),
                             S(11, 7),
                             E(101, -1, -1, -1),
                             S(61, 1),
                             E(102, 103, -1, -1),
                             S(18, 5),
                             E(150, -1, -1, -1),
                             S(21, 7),
                             E(105, 106, -1, -1),
                             S(14, 1),
                             E(107, 151, -1, -1),
                             S(26, 5),
                             E(109, 152, -1, -1),
                             S(27, 7),
                             E(111, 112, -1, -1),
                             S(12, 7),
                             E(113, -1, -1, -1),
                             S(20, 7),
                             S(8, 5),
                             S(62, 5),
                             E(116, -1, -1, -1),
                             S(4, 1),
                             S(19, 1),
                             E(118, 409, 119, -1),
                             E(153, 411, 120, 154),
                             S(70, 5),
                             S(6, 1),
                             E(122, 123, -1, -1),
                             S(67, 7),
                             E(524, 124, -1, -1),
                             S(44, 5),
                             S(33, 5),
                             E(126, 127, -1, -1),
                             S(43, 7),
                             E(128, -1, -1, -1),
                             S(29, 7),
                             E(129, -1, -1, -1),
                             S(40, 1),
                             E(130, -1, -1, -1),
                             S(42, 1),
                             E(131, -1, -1, -1),
                             END};
const StoryStep kStory3[] = {E(200, 201, 602, 203), S(36, 6), E(204, 205, -1, -1),  S(65, 1),
                             E(206, 207, -1, 0),    S(66, 0), E(208, 210, 211, -1), TITLE};
// StoryStepRun swaps event 360 for movie 401 unless EventClosingLive is set.
const StoryStep kStory4[] = {E(360, -1, -1, -1), TITLE};
const StoryStep kStory5[] = {E(0, -1, -1, -1), S(13, 0), TITLE};
const StoryStep kStory6[] = {S(13, 0), E(532, -1, -1, -1), TITLE};
const StoryStep kStory7[] = {S(9, 6), TITLE};
const StoryStep kStory8[] = {E(3, -1, -1, -1), S(16, 4), TITLE};
const StoryStep kStory9[] = {S(14, 1), E(429, -1, -1, -1), TITLE};
const StoryStep kStory10[] = {S(21, 7), TITLE};
const StoryStep kStory11[] = {E(103, -1, -1, -1), S(18, 5), TITLE};
// Stages only, with no cutscene rows between them; each pair of stage and character also occurs in
// kStory1.
const StoryStep kStory12[] = {S(60, 0), S(20, 6), S(19, 0), S(63, 4), S(64, 0),
                              S(33, 4), S(29, 6), S(42, 0), TITLE};
// The same kind of list drawn from kStory2.
const StoryStep kStory13[] = {S(61, 1), S(20, 7), S(62, 5), S(19, 1), S(67, 7),
                              S(33, 5), S(29, 7), S(42, 1), TITLE};
// The eight stages of kStory12, the eight of kStory13, then stages 65 and 66 as in kStory3. It is
// a separate copy, so a change to those lists must be made here too.
const StoryStep kStory14[] = {S(60, 0), S(20, 6), S(19, 0), S(63, 4), S(64, 0), S(33, 4), S(29, 6),
                              S(42, 0), S(61, 1), S(20, 7), S(62, 5), S(19, 1), S(67, 7), S(33, 5),
                              S(29, 7), S(42, 1), S(65, 1), S(66, 0), TITLE};
const StoryStep kStory15[] = {E(350, -1, -1, -1), TITLE};

#undef E
#undef S
#undef TITLE
#undef END

// Takes the length from sizeof, so t must be the array itself; a pointer would give a wrong count.
#define STORY_ROW(t)                                                                                         \
    { t, (s32)(sizeof(t) / sizeof(t[0])) }
struct StoryRow {
    const StoryStep* steps;
    s32 length;
};
// Story n is row n - 1, so the order here fixes the story numbers.
const StoryRow kStories[STORY_COUNT] = {
    STORY_ROW(kStory1),  STORY_ROW(kStory2),  STORY_ROW(kStory3),  STORY_ROW(kStory4),  STORY_ROW(kStory5),
    STORY_ROW(kStory6),  STORY_ROW(kStory7),  STORY_ROW(kStory8),  STORY_ROW(kStory9),  STORY_ROW(kStory10),
    STORY_ROW(kStory11), STORY_ROW(kStory12), STORY_ROW(kStory13), STORY_ROW(kStory14), STORY_ROW(kStory15)};
#undef STORY_ROW

// In-stage events: {stage, character id, event}.
struct MiniEventRow {
    s16 stage, character, event;
};
// Each row matches a stage row of kStory1 or kStory2. A stage may occur twice with different
// characters: stage 19 gives event 7 for character 0 and event 117 for character 1. No pair
// repeats, so the order of the rows does not matter.
const MiniEventRow kMiniEvents[15] = {{60, 0, 1},  {19, 0, 7},   {3, 0, 8},    {5, 4, 10},   {7, 4, 13},
                                      {63, 4, 18}, {33, 4, 23},  {21, 7, 104}, {26, 5, 108}, {27, 7, 110},
                                      {8, 5, 114}, {62, 5, 115}, {19, 1, 117}, {6, 1, 121},  {33, 5, 125}};

// Looks up the event for the current stage and the first player's character. It returns null
// outside story mode, with no story chosen, or when no row fits.
const MiniEventRow* MiniEventFind() {
    if (!Progress.storyMode || !Progress.currentStory) return nullptr;
    // The character comes from the live player work, not from Player1Char. Until that work exists
    // the id is -1, which no row has, so a call made too early finds nothing.
    const s32 character = PlayerWorkTbl[0] ? PlayerWorkTbl[0]->charId : -1;
    for (const MiniEventRow& r : kMiniEvents)
        if (r.stage == StageNumber && r.character == character) return &r;
    return nullptr;
}

} // namespace

// Stories count from 1, and story 0 means none. A number out of range gives null and a length of
// 0; length itself may be null when the caller needs only the steps.
const StoryStep* StoryTable(s32 story, s32* length) {
    const bool ok = story >= 1 && story <= STORY_COUNT;
    if (length) *length = ok ? kStories[story - 1].length : 0;
    return ok ? kStories[story - 1].steps : nullptr;
}

// Runs the step at the current position and does not advance it; storyPos must have been moved on
// elsewhere before the next step can come up.
void StoryNext() {
    const s32 story = Progress.currentStory;
    const s32 pos = Progress.storyPos;
    s32 length = 0;
    const StoryStep* table = StoryTable(story, &length);
    // Copied before the check below, so storyPos2 follows storyPos even when the step does not
    // exist.
    Progress.storyPos2 = Progress.storyPos;
    //! a story or position that a save could not have made would keep state 12 for ever
    if (!table || pos >= length) {
        GameLogWarn("story: story %d has no step %d; back to the title", story, pos);
        GameModeState = GM_TO_TITLE;
        return;
    }
    StoryStepRun(&table[pos]);
}

// Only sets globals and the next game mode; the event or stage itself starts later from that mode.
// A null step or an unknown kind leaves the mode as it was.
void StoryStepRun(const StoryStep* step) {
    if (!step) return;
    switch (step->kind) {
    case STORY_CUTSCENE:
        // All four slots are written each time, -1 included, so no event of an earlier step stays
        // in the queue.
        EventQueue[0] = step->event;
        for (s32 i = 0; i < 3; i++)
            EventQueue[i + 1] = step->param[i];
        // The closing event plays as its movie unless the real-time one is wanted; any pad
        // may then skip it.
        if ((EventQueue[0] == 360 || EventQueue[0] == 361) && !EventClosingLive) {
            // Only the first slot is swapped: E(360, -1, -1, -1) becomes 401, -1, -1, -1. An event
            // 360 among the parameters would stay as it is.
            EventQueue[0] = 401;
            MovieAllPads = 1;
        }
        GameModeState = GM_EVENT_START;
        // Makes the game come back to StoryNext once the events are over.
        NextGameModeState = GM_STORY_NEXT;
        break;
    case STORY_STAGE: {
        const u8 s = step->stage;
        // Four stages carry on with GM_SESSION_NEXT and all others open a new session. Stage 36 is
        // not among the four, so S(36, 6) takes GM_SESSION_NEW.
        GameModeState = (s == 34 || s == 35 || s == 37 || s == 38) ? GM_SESSION_NEXT : GM_SESSION_NEW;
        // Clears what a two-player game or a demo may have left set, since a story stage is played
        // by one player.
        SplitScreen = 0;
        TwoPlayerMode = 0;
        DemoKind = 0;
        Player1Char = step->character;
        StageNumberSet(s);
        if (MetricsOn) {
            // The stage is a u8, so the text is three digits at most and fits easily.
            char text[20];
            std::snprintf(text, sizeof(text), "%d", (int)s);
            // Logged when the step is run, so running the same stage step again logs it again.
            if (MetricsAgent* agent = MetricsAgent::GetInstance())
                agent->LogEvent("Started stage", "Stage No", text);
        }
        break;
    }
    case STORY_TITLE:
        GameModeState = GM_TO_TITLE;
        break;
    case STORY_ENDING:
        GameModeState = GM_ENDING_START;
        NextGameModeState = GM_STORY_NEXT;
        break;
    default:
        break;
    }
}

// Asks without starting anything. It shares its lookup with StoryMiniEventStart, so it turns to 0
// once that has cleared storyMode.
s32 StoryStageListed() {
    return MiniEventFind() ? 1 : 0;
}

// Returns 1 only when an event really started; 0 covers both no matching row and an event that
// failed.
s32 StoryMiniEventStart() {
    const MiniEventRow* r = MiniEventFind();
    if (!r) return 0;
    // MiniEventStart runs only if the load succeeded, and it reports success as 0.
    const bool started = MiniEventLoad(r->event) && MiniEventStart() == 0;
    // Cleared whether or not the event started, so MiniEventFind gives null from here on and the
    // event is not tried again until story mode is set anew. The row r stays valid, as it points
    // into the constant table.
    Progress.storyMode = 0;
    // The stage's init only kept its music for the event to select; an event that cannot
    // play would leave the stage, and every restart of it, on the music played before.
    if (!started && DeferredMusicName[0]) {
        // An empty name means no music was held back, and then nothing is started here.
        MusicSelect(DeferredMusicName);
        MusicStart();
    }
    return started ? 1 : 0;
}
