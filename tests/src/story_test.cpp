// Story and course sequence: the steps a story position leads to, bad stories and positions,
// the metrics event and the in-stage events of story mode.
#include "src/story.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "port/metrics_agent.h"
#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/minievent.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/figure/figure.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/task_find.h"

namespace {

class Story : public ::testing::Test {
  protected:
    void SetUp() override {
        GameModeState = GM_STORY_NEXT;
        NextGameModeState = 0;
        Progress.currentStory = 0;
        Progress.storyPos = Progress.storyPos2 = 0;
        Progress.storyMode = 1;
        // The three flags start at 1, the opposite of what a story stage needs, so a test that
        // finds them 0 knows the step cleared them.
        TwoPlayerMode = 1;
        SplitScreen = 1;
        DemoKind = 1;
    }
    // These globals outlive the fixture, so what SetUp switched on goes off again here; otherwise
    // the next suite in the process would start in two-player, split-screen demo play.
    void TearDown() override {
        TaskReleaseAll();
        probe.flushAll();
        Progress.currentStory = 0;
        TwoPlayerMode = 0;
        SplitScreen = 0;
        DemoKind = 0;
        MetricsOn = 0;
    }
    // Runs one story step directly, with no frame loop. The state goes back to GM_STORY_NEXT
    // because an earlier call in the same test leaves it at whatever that step chose. storyPos2 is
    // left alone, so tests can see StoryNext copy the position into it.
    void At(u8 story, u8 pos) {
        Progress.currentStory = story;
        Progress.storyPos = pos;
        GameModeState = GM_STORY_NEXT;
        StoryNext();
    }
    MemoryProbe probe;
};

TEST_F(Story, StagesStartFreshSessionsExceptInTheFinalChain) {
    struct Case {
        u8 story, pos;
        s32 state;
        s16 stage;
        u8 character;
    } cases[] = {
        {7, 0, GM_SESSION_NEW, 9, 6},    {3, 1, GM_SESSION_NEW, 36, 6},  {1, 12, GM_SESSION_NEW, 3, 0},
        {14, 17, GM_SESSION_NEW, 66, 0}, {2, 22, GM_SESSION_NEW, 19, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "story " << (int)c.story << " pos " << (int)c.pos);
        // The previous case cleared these flags, so they are raised again for each one.
        TwoPlayerMode = SplitScreen = DemoKind = 1;
        At(c.story, c.pos);
        EXPECT_EQ(GameModeState, c.state);
        EXPECT_EQ(StageNumber, c.stage);
        EXPECT_EQ(Player1Char, c.character);
        EXPECT_EQ(TwoPlayerMode, 0);
        EXPECT_EQ(SplitScreen, 0);
        EXPECT_EQ(DemoKind, 0);
        EXPECT_EQ(Progress.storyPos2, c.pos);
    }
    // Stages 34, 35, 37 and 38 go on in the running session.
    for (u8 stage : {34, 35, 37, 38}) {
        // A hand-made step goes straight to StoryStepRun, so the stage number alone decides the
        // outcome and no story table is involved.
        const StoryStep step = {STORY_STAGE, 6, stage, 0, -1, {-1, -1, -1}};
        StoryStepRun(&step);
        EXPECT_EQ(GameModeState, GM_SESSION_NEXT);
    }
}

TEST_F(Story, CutScenesTitleAndEnding) {
    At(3, 4); // E206(207, -1, 0)
    EXPECT_EQ(GameModeState, GM_EVENT_START);
    EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
    // Slot 0 takes the step's own event and slots 1 to 3 its three further values, giving 206,
    // 207, -1, 0.
    EXPECT_EQ(EventQueue[0], 206);
    EXPECT_EQ(EventQueue[1], 207);
    EXPECT_EQ(EventQueue[2], -1);
    EXPECT_EQ(EventQueue[3], 0);
    // The closing event of story 4 is its movie unless the real-time one is wanted.
    for (u8 live : {0, 1}) {
        // With the flag 0, event 360 is replaced by 401 and MovieAllPads becomes 1; with 1, event
        // 360 stays and MovieAllPads keeps the 0 set below.
        EventClosingLive = live;
        MovieAllPads = 0;
        At(4, 0); // E360
        EXPECT_EQ(EventQueue[0], live ? 360 : 401);
        EXPECT_EQ(MovieAllPads, live ? 0 : 1);
    }
    EventClosingLive = 0;
    MovieAllPads = 0;
    // Story 7 has its stage at position 0, so position 1 already leads back to the title.
    At(7, 1);
    EXPECT_EQ(GameModeState, GM_TO_TITLE);
    s32 length = 0;
    StoryTable(1, &length);
    // The cut scene above left GM_STORY_NEXT here; without clearing it the last check would pass
    // even if the ending step set nothing.
    NextGameModeState = 0;
    // The ending is the last step of story 1, at length - 1, so the test holds if steps are added
    // before it.
    At(1, (u8)(length - 1));
    EXPECT_EQ(GameModeState, GM_ENDING_START);
    EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
}

// A story or position that no step has (a corrupt save) goes to the title instead of asking
// again every frame.
TEST_F(Story, StoriesAndPositionsWithoutAStepGoToTheTitle) {
    s32 length = 0;
    StoryTable(12, &length);
    EXPECT_EQ(length, 9);
    // Story 12 has 9 steps, at positions 0 to 8, so 9 is the first one past the end and 200 lies
    // far beyond it.
    const struct { u8 story, pos; } cases[] = {{0, 0}, {16, 0}, {255, 3}, {12, 9}, {12, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "story " << (int)c.story << " pos " << (int)c.pos);
        At(c.story, c.pos);
        EXPECT_EQ(GameModeState, GM_TO_TITLE);
        // The position is copied even when no step is found for it.
        EXPECT_EQ(Progress.storyPos2, c.pos);
    }
    EXPECT_EQ(StoryTable(0, &length), nullptr);
    // length still held 9 from story 12, so the 0 shows that it is written for a story without a
    // table too.
    EXPECT_EQ(length, 0);
}

TEST_F(Story, StartedStageIsLoggedWhileMetricsAreOn) {
    plat::RecordClear();
    ASSERT_TRUE(MetricsAgent::GetInstance()->Initialize("1.0", 10, "0123456789abcdef0123456789abcdef"));
    MetricsOn = 0;
    // The same step first runs with metrics off, so the single event counted below can only come
    // from the second run.
    At(7, 0);
    EXPECT_EQ(plat::RecordedWith("metrics.event").size(), 0u);
    MetricsOn = 1;
    At(7, 0);
    const auto events = plat::RecordedWith("metrics.event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "metrics.event Started stage|Stage No|9");
    // The agent is a single shared instance that TearDown does not touch, so it is dropped here.
    MetricsAgent::CleanInstance();
}

TEST_F(Story, InStageEventsPlayOnceByCharacter) {
    ASSERT_NE(CharacterCreate(0, 0), nullptr);
    Progress.currentStory = 1;
    StageNumber = 19;
    struct Case {
        s8 id;
        s32 event;
    } cases[] = {{0, 7}, {1, 117}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << (int)c.id);
        PlayerWorkTbl[0]->charId = c.id;
        // A case that finds its event switches story mode off, so it is switched on again before
        // the next; the -1 below likewise keeps an earlier number from passing for a new one.
        Progress.storyMode = 1;
        MiniEventNumber = -1;
        EXPECT_EQ(StoryStageListed(), c.event >= 0 ? 1 : 0);
        // No mini-event files here: the matching one is looked for, and the stage goes on
        // without it.
        EXPECT_EQ(StoryMiniEventStart(), 0);
        EXPECT_EQ(MiniEventNumber, c.event);
        if (c.event < 0) continue;
        EXPECT_EQ(TaskFindByName("miniEventExec"), nullptr);
        EXPECT_EQ(MiniEventActive, 0);
        // Switching story mode off is what makes the event play once: the next StoryStageListed
        // finds nothing, even though the event's file was missing.
        EXPECT_EQ(Progress.storyMode, 0);
        EXPECT_EQ(StoryStageListed(), 0); // once
    }
    // Outside story mode, or without a story, nothing is listed.
    PlayerWorkTbl[0]->charId = 0;
    // Character 0 on stage 19 would match again with story mode on, so the 0 below comes from the
    // missing story alone.
    Progress.storyMode = 1;
    Progress.currentStory = 0;
    EXPECT_EQ(StoryStageListed(), 0);
}

TEST_F(Story, AStageMusicKeptForAnEventThatCannotPlayIsSelected) {
    ASSERT_NE(CharacterCreate(0, 0), nullptr);
    ASSERT_NE(AdxTaskCreate(), nullptr);
    Progress.currentStory = 1;
    StageNumber = 19;
    PlayerWorkTbl[0]->charId = 0;
    MusicSelect("title.adx"); // what played before the stage
    MusicStatePtr->state = MUSIC_PLAYING;
    // Story 1, stage 19 and character 0 have event 7 waiting, so the new music is held back and
    // the old name stays selected.
    MusicSelectOrDefer("s_rail.adx");
    EXPECT_STREQ(MusicStatePtr->fileName, "title.adx");
    // The failed start must hand over the held music itself, or the stage would go on with the
    // title's music.
    EXPECT_EQ(StoryMiniEventStart(), 0); // no mini-event files here
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "s_rail.adx");
    EXPECT_EQ(MusicStatePtr->state, MUSIC_START_PENDING);
}

} // namespace
