// The cut-scene effect timeline: when records fire, the colour approach, light keys, glare
// curves and entries, after-images, model-effect pieces, the opening text and the movie name
// rule, on the effect tables set directly; and, through the event mode, an event whose effect
// file carries screen records and light keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/event_timeline.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {

class Timeline : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&EventEffectTables, 0, sizeof(EventEffectTables));
        EventTimelineClear();
        EventMessages = nullptr;
        EventData = nullptr;
        EventCurrent = 2;
        EventFramePrev = 0.0f;
        EventFrame = 0.5f;
    }
    void TearDown() override {
        TaskReleaseAll();
        std::memset(&EventEffectTables, 0, sizeof(EventEffectTables));
        EventCurrent = -1;
    }
    // One step with the scene time moved to `to`.
    void StepTo(f32 to) {
        EventFramePrev = EventFrame;
        EventFrame = to;
        EventTimelineStep();
    }
    static EventScreenRecord Screen(s32 frame, s8 type, u32 colour) {
        EventScreenRecord r{};
        r.frame = frame;
        r.type = type;
        r.colour = colour;
        return r;
    }
};

TEST_F(Timeline, RecordsFireOncePerPassedFrameAndNeverBackwards) {
    EventScreenRecord* s = EventEffectTables.screens;
    s[0] = Screen(0, 5, 0xFF000001u);  // frame 0 never fires
    s[1] = Screen(3, 5, 0xFF000003u);
    s[2] = Screen(4, 5, 0xFF000004u);
    s[3] = Screen(10, 5, 0xFF00000Au);
    StepTo(3.0f); // 0.5 < 3 <= 3
    EXPECT_EQ(EventBackColour, 0xFF000003u);
    StepTo(3.5f);
    EXPECT_EQ(EventBackColour, 0xFF000003u);
    // A skipped range fires every record in it once, in table order.
    EventBackColour = 0;
    StepTo(12.0f);
    EXPECT_EQ(EventBackColour, 0xFF00000Au);
    EventBackColour = EventBackTarget = 0;
    StepTo(2.0f); // backwards: nothing
    EXPECT_EQ(EventBackColour, 0u);
}

TEST_F(Timeline, OverlayColourMovesThreeAByteAStep) {
    EventEffectTables.screens[0] = Screen(1, 1, 0xFF000000u); // target only
    StepTo(1.0f);
    int steps = 1;
    while (EventOverlayColour != 0xFF000000u && steps < 200) {
        StepTo(EventFrame + 1.0f);
        steps++;
    }
    EXPECT_EQ(steps, 85); // 255 / 3
    // Type 2 sets the colour at once; each byte moves by itself and never past its target.
    EventEffectTables.screens[1] = Screen(200, 2, 0x10FF0080u);
    EventEffectTables.screens[2] = Screen(201, 1, 0x11FD0082u);
    StepTo(200.0f);
    StepTo(201.0f);
    EXPECT_EQ(EventOverlayColour, 0x11FD0082u);
}

TEST_F(Timeline, LightKeysSetOrFollowByInterpolation) {
    EventLightKey* k = EventEffectTables.lights[0];
    k[0] = {10, 2, {0, 0, 0, 0.0f, 0, 0, 0.2f, 0, 0, 0}, {}};
    k[1] = {20, 2, {0, 0, 0, 1.0f, 0, 0, 0.6f, 0, 0, 0}, {}};
    EventLightKey* k1 = EventEffectTables.lights[1];
    k1[0] = {10, 1, {0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0}, {}};
    StepTo(10.0f);
    EXPECT_FLOAT_EQ(EventLightSlots[0].colour[0], 0.0f);
    EXPECT_FLOAT_EQ(EventLightSlots[1].colour[0], 0.5f);
    StepTo(15.0f);
    EXPECT_FLOAT_EQ(EventLightSlots[0].colour[0], 0.5f);
    EXPECT_FLOAT_EQ(EventLightSlots[0].ambient, 0.4f);
    EventLightSlots[1].colour[0] = 0.25f; // kind 1 leaves the slot alone afterwards
    StepTo(16.0f);
    EXPECT_FLOAT_EQ(EventLightSlots[1].colour[0], 0.25f);
    // Past the last key there is no next key: the values stay.
    StepTo(25.0f);
    EXPECT_FLOAT_EQ(EventLightSlots[0].colour[0], 1.0f);
    EventLightSlots[0].colour[0] = 0.75f;
    StepTo(30.0f);
    EXPECT_FLOAT_EQ(EventLightSlots[0].colour[0], 0.75f);
}

// A glare of the current scene is a 3D sprite added to the picture (the destination kept whole),
// half size one frame into a kind-1 curve; the attribute word is left as it was, and an entry of another
// scene draws nothing.
TEST_F(Timeline, GlareSpritesAreAddedToThePicture) {
    GpuFixture harness;
    kzInitMatrixStack();
    KZS_TEXTURE_NAME names[4] = {};
    KZS_TEXTURE_LIST list = {names, 4};
    s16 sizes[8] = {32, 32, 32, 32, 32, 32, 64, 64}; // as the loader leaves them
    ASSERT_EQ(ConvertImageRegister(sizes, sizeof sizes), 1); // as a loaded file's table
    KZS_MOTION* tracks[1] = {nullptr}; // a track without a motion: the origin
    EventSceneRec scenes[2] = {};
    scenes[1].tracks = tracks;
    scenes[1].trackCount = 1;
    EventHeader header{};
    header.scenes = scenes;
    header.lastScene = 1;
    header.texSizes = sizes;
    EventData = &header;
    EventTexList = &list;
    EventScene = 1;
    EventFrame = 6.0f;
    ASSERT_NE(kzCurrentTexState, nullptr);
    const u32 attribute = kzCurrentTexState->attribute;
    for (const s32 scene : {1, 0}) {
        SCOPED_TRACE(scene);
        EventGlares[0] = {4, 1, 3, scene, 0, 2.0f, 5.0f};
        const size_t first = harness.gpu.draws.size();
        EventGlareDraw();
        ASSERT_EQ(harness.gpu.draws.size(), first + (scene == 1 ? 1u : 0u));
        EXPECT_EQ(kzCurrentTexState->attribute, attribute);
        if (scene != 1) continue;
        EXPECT_EQ(harness.gpu.draws.back().destBlend, plat::GpuBlendOne);
    }
    EXPECT_EQ(EventGlares[0].id, 0); // the other scene's entry is taken out
    ConvertRegionRelease(sizes);
    EventData = nullptr;
    EventTexList = nullptr;
}

TEST_F(Timeline, GlareCurvesAndEntries) {
    struct Case {
        s32 kind;
        f32 t, value;
    } cases[] = {{1, 1, 0.5f}, {1, 3, 2.0f / 3.0f}, {1, 5, 0}, {1, 7, 0}, {1, 9, 0.5f}, {2, 2.5f, 0.5f},
                 {2, 6, 0.2f}, {10, 12, 0.5f},      {13, 1, 0},  {0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(EventGlareCurve(c.kind, c.t), c.value, 1e-5f) << c.kind << " at " << c.t;

    // Type 17 takes free entries (id, kind, texture + 0.1 truncated); type 18 frees ids within
    // 0.3 of its value, and nothing below 0.7.
    EventParticleRecord* p = EventEffectTables.particles;
    p[0] = {5, 17, 0, {}, {2.95f, 1.0f, 3.9f, 1.5f}, {}};
    p[1] = {5, 17, 0, {}, {2.0f, 1.0f, 5.0f, 1.0f}, {}};
    p[2] = {6, 18, 0, {}, {0, 0, 0.6f, 0}, {}};
    p[3] = {7, 18, 0, {}, {0, 0, 3.8f, 0}, {}};
    StepTo(5.0f);
    EXPECT_EQ(EventGlares[0].id, 4);
    EXPECT_EQ(EventGlares[0].texture, 3);
    EXPECT_FLOAT_EQ(EventGlares[0].start, 5.0f);
    EXPECT_EQ(EventGlares[1].id, 5);
    StepTo(6.0f);
    EXPECT_EQ(EventGlares[0].id, 4);
    StepTo(7.0f);
    EXPECT_EQ(EventGlares[0].id, 0);
    EXPECT_EQ(EventGlares[1].id, 5);
    // All 64 taken: a further one is ignored.
    for (EventGlare& g : EventGlares)
        g.id = 9;
    p[4] = {8, 17, 0, {}, {1.0f, 1.0f, 2.0f, 1.0f}, {}};
    StepTo(8.0f);
    for (const EventGlare& g : EventGlares)
        EXPECT_EQ(g.id, 9);
}

// A glare record whose id, kind or texture is not a number within the integers takes no entry
// (logged); the next good record takes the first entry.
TEST_F(Timeline, GlareRecordsOutOfRangeTakeNoEntry) {
    const f32 bad[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF, 3.0e9f, -3.0e9f};
    EventParticleRecord* p = EventEffectTables.particles;
    s32 n = 0;
    for (f32 v : bad)
        for (s32 field = 0; field < 3; ++field) {
            p[n] = {5, 17, 0, {}, {2.0f, 1.0f, 4.0f, 1.0f}, {}};
            p[n].value[field] = v;
            ++n;
        }
    p[n] = {5, 17, 0, {}, {2.0f, 1.0f, 4.0f, 1.0f}, {}};
    StepTo(5.0f);
    EXPECT_EQ(EventGlares[0].id, 4);
    EXPECT_EQ(EventGlares[0].kind, 1);
    EXPECT_EQ(EventGlares[0].texture, 2);
    for (s32 i = 1; i < EVENT_GLARES; ++i)
        EXPECT_EQ(EventGlares[i].id, 0) << i;
}

TEST_F(Timeline, AfterImagesCountPlusOneAndPiecesLive180Steps) {
    KZS_OBJECT tree{};
    KZS_OBJECT* targets[EVENT_AFTERIMAGE_TARGETS] = {};
    targets[3] = &tree;
    EventEntity entity{};
    entity.tree = &tree;
    EventSceneRec scenes[2] = {};
    scenes[1].entities = &entity;
    scenes[1].entityCount = 1;
    EventHeader header{};
    header.scenes = scenes;
    header.lastScene = 1;
    header.afterImageTargets = targets;
    EventData = &header;
    EventScene = 1;
    EventEffectTables.blares[0] = {5, 2, {3, -1, -1, -1, -1, -1}, {}, 10, {}};
    EventEffectTables.blares[1] = {5, 1, {100, -1, -1, -1, -1, -1}, {}, 10, {}}; // no slot 100
    plat::DebugCaptureStart();
    StepTo(5.0f);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "after-image slot 100"), 1u);
    EXPECT_EQ(EventAfterImageSlots[3].armed, 1);
    for (int i = 0; i < 6; i++)
        TaskRunLevels();
    EXPECT_EQ(TaskCountByName("blareImage"), 3); // count 2: three after-images
    EXPECT_EQ(EventAfterImageSlots[3].armed, 0);
    for (int i = 0; i < 10; i++)
        TaskRunLevels();
    EXPECT_EQ(TaskCountByName("blareImage"), 0); // each lives its 10 steps

    // Two pieces of built-in model 1 trailing particle type 1 every 4 steps; a record with model
    // 3 makes none.
    EventModelEffect& m = EventEffectTables.modelEffects[0];
    m = {};
    m.frame = 6;
    m.pieces = 2;
    m.model = 1;
    m.speed = 2.0f;
    m.scale = 1.0f;
    m.particle = 1;
    m.period = 4;
    EventEffectTables.modelEffects[1] = m;
    EventEffectTables.modelEffects[1].model = 3;
    EventEffectTables.modelEffects[2] = m;
    EventEffectTables.modelEffects[2].period = 0; // trails nothing, and does not fail
    StepTo(6.0f);
    EXPECT_EQ(TaskCountByName("singleModelEffectExec"), 4);
    for (int i = 0; i < 179; i++)
        TaskRunLevels();
    EXPECT_EQ(TaskCountByName("singleModelEffectExec"), 4);
    TaskRunLevels();
    TaskRunLevels();
    EXPECT_EQ(TaskCountByName("singleModelEffectExec"), 0);
    EventData = nullptr;
}

// What the timeline made for an event goes with it: after-images hold the event's object trees
// and sprites its texture list, so none is left running into the next event's scene.
TEST_F(Timeline, TheEventsEndTakesItsAfterImagesSpritesAndPiecesWithIt) {
    KZS_OBJECT tree{};
    KZS_OBJECT* targets[EVENT_AFTERIMAGE_TARGETS] = {};
    targets[0] = &tree;
    EventEntity entity{};
    entity.tree = &tree;
    EventSceneRec scenes[1] = {};
    scenes[0].entities = &entity;
    scenes[0].entityCount = 1;
    EventHeader header{};
    header.scenes = scenes;
    header.lastScene = 0;
    header.afterImageTargets = targets;
    EventData = &header;
    EventScene = 0;
    EventEffectTables.blares[0] = {5, 4, {0, -1, -1, -1, -1, -1}, {}, 60, {}};
    EventEffectTables.screens[0] = Screen(5, 3, 0);
    EventEffectTables.screens[0].duration = 300;
    EventEffectTables.modelEffects[0] = {};
    EventEffectTables.modelEffects[0].frame = 5;
    EventEffectTables.modelEffects[0].pieces = 2;
    EventEffectTables.modelEffects[0].model = 0;
    StepTo(5.0f);
    TaskRunLevels();
    TaskRunLevels();
    ASSERT_GT(TaskCountByName("blareImage"), 0);
    ASSERT_EQ(TaskCountByName("blareExec"), 1);
    ASSERT_EQ(TaskCountByName("spriteExec"), 1);
    ASSERT_EQ(TaskCountByName("singleModelEffectExec"), 2);
    EventEnd();
    EXPECT_EQ(TaskCountByName("blareImage"), 0);
    EXPECT_EQ(TaskCountByName("blareExec"), 0);
    EXPECT_EQ(TaskCountByName("spriteExec"), 0);
    EXPECT_EQ(TaskCountByName("singleModelEffectExec"), 0);
    // A new after-image trigger makes its maker again.
    EventData = &header;
    EventEffectTables.blares[0].frame = 7;
    StepTo(7.0f);
    EXPECT_EQ(TaskCountByName("blareExec"), 1);
    EventData = nullptr;
}

TEST_F(Timeline, OpeningTextTypesAndEndsOnTheSeventhFinishCall) {
    char text[] = "\x82\xa0\x07\x82\xa2"; // two characters with a pause byte between: three items
    EventMessageEntry entries[1] = {{0, text}};
    EventMessageList list = {2, entries, 1};
    EventMessages = &list;
    EventEffectTables.subtitles[0] = {-1, 100};
    ASSERT_EQ(EventOpeningTextStart(), 1);
    // Each item: a reveal and six waiting calls; then seven finish calls.
    int calls = 0;
    while (calls < 100 && !EventOpeningTextStep())
        calls++;
    EXPECT_EQ(calls + 1, 3 * 7 + 7);
    EventEffectTables.subtitles[0] = {10, 100};
    EXPECT_EQ(EventOpeningTextStart(), 0);
}

// The message texture slots held now (each taken and given back to count the free ones).
int MsgSlotsHeld() {
    s32 taken[MSG_TEX_SLOT_COUNT];
    int n = 0;
    while (n < MSG_TEX_SLOT_COUNT && (taken[n] = MsgTexSlotAlloc()) != 0)
        n++;
    for (int i = 0; i < n; i++)
        MsgTexSlotFree(taken[i]);
    return MSG_TEX_SLOT_COUNT - n;
}

TEST_F(Timeline, AnEventEndedInItsOpeningTextGivesBackTheWaitingCanvases) {
    // Ended mid-text (a soft reset): the canvases kept for their last frames on screen name
    // texture slots that the mode's exit frees for the next mode; they go with the event.
    char text[] = "\x82\xa0\x82\xa2\x82\xa4";
    EventMessageEntry entries[1] = {{0, text}};
    EventMessageList list = {2, entries, 1};
    EventMessages = &list;
    EventEffectTables.subtitles[0] = {-1, 100};
    const int before = MsgSlotsHeld();
    ASSERT_EQ(EventOpeningTextStart(), 1);
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(EventOpeningTextStep(), 0);
    ASSERT_GT(MsgSlotsHeld(), before);
    EventEnd();
    EXPECT_EQ(MsgSlotsHeld(), before);
    // The next opening text starts with every waiting place free.
    ASSERT_EQ(EventOpeningTextStart(), 1);
    EXPECT_EQ(EventOpeningTextStep(), 0);
    EXPECT_EQ(MsgSlotsHeld(), before + 1);
    EventEnd();
}

TEST_F(Timeline, TheOpeningMovieTakesTheEnglishNameInEnglish) {
    for (u8 language : {0, 1}) {
        TextLanguage = language;
        EventMovieRecord& r = EventEffectTables.movies[0];
        r = {};
        r.frame = 3;
        r.kind = 1;
        std::strcpy(r.name, "op360jp.m1v");
        EventFrame = 0.5f;
        StepTo(3.0f);
        EXPECT_STREQ(r.name, language == 1 ? "op360us.m1v" : "op360jp.m1v");
    }
    TextLanguage = 0;
}

TEST(EventVoiceTable, KnownKeysAndMissingOnes) {
    EXPECT_EQ(EventVoiceClip(10), 0);
    EXPECT_EQ(EventVoiceClip(210210), 719);
    EXPECT_EQ(EventVoiceClip(2001), -1);
    EXPECT_EQ(EventVoiceClip(-1), -1);
}

} // namespace
