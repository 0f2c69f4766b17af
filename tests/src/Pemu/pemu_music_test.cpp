// Performances: singing, dancing and playing an instrument inside a field of one's own, the
// audiences that come to listen, watch, dance along or play along, and the ends of both when
// the field goes (the radio's music among them).
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "platform/system.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/move.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/garden_floor.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {
s32 Draw = 16384; // 0.5
s32 FixedRandom() {
    return Draw;
}

// A performance started as the think step starts one: inside the creature's own frame.
s32 (*g_starter)(Task*) = nullptr;
s32 g_started = -1;
s32 StartRoutine(Task* t) {
    g_started = g_starter(t);
    return 0;
}

PemuBhvRoutine Running(Task* t) {
    const PemuWork* w = PemuWorkOf(t);
    return w->queue.routines[w->queue.index & 15];
}

// Creatures on a flat garden floor; every draw 0.5 unless a test says otherwise.
class PemuMusic : public GardenFloorTest {
  protected:
    void SetUp() override {
        GardenFloorTest::SetUp();
        Draw = 16384;
        GameRandomHook = FixedRandom;
    }
    // One frame in which the creature starts a performance; the starter's result.
    static s32 StartInFrame(Task* t, s32 (*start)(Task*)) {
        g_starter = start;
        g_started = -1;
        PemuBehaviorSet(t, StartRoutine, -1);
        Step();
        if (Running(t) == StartRoutine) PemuBehaviorSet(t, PemuBhvIdle, -1);
        return g_started;
    }
    PemuSlot a{}, b{};
};

// A slot whose lesson bits or animal marks lie beyond the known ones (damaged data) is said once
// however often the boredom asks, not once an ask.
TEST_F(PemuMusic, BitsBeyondTheKnownOnesAreSaidOnce) {
    Task* pemu = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    a.lessons[1] = 0x21;
    a.marks = 0x1u << 25;
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(PemuStartDance(pemu), 0);
        EXPECT_EQ(PemuTrickStart(pemu), 0);
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "lesson bits"), 1u);
    EXPECT_EQ(Occurrences(log, "animal marks"), 1u);
}

// What a starter begins by the lesson bytes and marks (draws 0.5: the lifetime is the middle of
// its range; of n set bits the one at int(0.5 x n) counted from bit 0).
TEST_F(PemuMusic, StartersPickTheLearntPerformanceAndRaiseItsField) {
    Task* pemu = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        u8 dances, songs, instruments;
        u32 marks;
        f32 alignment;
        s32 (*start)(Task*);
        PemuBhvRoutine runs; // null: nothing started
        s32 tag, lifetime;
    } cases[] = {
        {0, 0, 0, 0x3FF, 0.0f, PemuStartSong, nullptr, 0, 0}, // no song, no 0x400 mark: never sings
        {0, 0, 0, 0x400, 0.0f, PemuStartSong, PemuBhvSongFree, AL_FIELD_SONG, 1800},
        {0, 0, 0, 0x400, -0.5f, PemuStartSong, PemuBhvSongFree, AL_FIELD_SONG, 1800},
        {0, 0, 0, 0x400, -0.6f, PemuStartSong, PemuBhvSongTuneless, AL_FIELD_SONG_TUNELESS, 2700},
        {0, 0x01, 0, 0, 0.0f, PemuStartSong, PemuBhvSong0, AL_FIELD_SONG, 2400},
        {0, 0x11, 0, 0x400, -1.0f, PemuStartSong, PemuBhvSong1, AL_FIELD_SONG, 2400}, // two songs
        {0, 0x1F, 0, 0, 0.0f, PemuStartSong, PemuBhvSong4, AL_FIELD_SONG, 2400},
        {0, 0xFF, 0, 0, 0.0f, PemuStartSong, PemuBhvSong4, AL_FIELD_SONG, 2400},
        {0, 0, 0, 0, 0.0f, PemuStartDance, nullptr, 0, 0},
        {0x04, 0, 0, 0, 0.0f, PemuStartDance, PemuBhvDance2, AL_FIELD_DANCE, 3000},
        {0x06, 0, 0, 0, 0.0f, PemuStartDance, PemuBhvDance1, AL_FIELD_DANCE, 3000},
        {0x15, 0, 0, 0, 0.0f, PemuStartDance, PemuBhvDance2, AL_FIELD_DANCE, 3000},
        {0x21, 0, 0, 0, 0.0f, PemuStartDance, nullptr, 0, 0}, // a bit beyond the five dances
        {0, 0, 0, 0, 0.0f, PemuStartInstrument, nullptr, 0, 0},
        {0, 0, 0x10, 0, 0.0f, PemuStartInstrument, PemuBhvInstrumentA, AL_FIELD_MUSIC, 3000},
        {0, 0, 0x29, 0, 0.0f, PemuStartInstrument, PemuBhvInstrumentI, AL_FIELD_MUSIC, 3000},
        {0, 0, 0x80, 0, 0.0f, PemuStartInstrument, PemuBhvInstrumentE, AL_FIELD_MUSIC, 3000},
    };
    int n = 0;
    for (auto c : cases) {
        SCOPED_TRACE(n++);
        a.lessons[1] = c.dances;
        a.lessons[2] = c.songs;
        a.lessons[3] = c.instruments;
        a.marks = c.marks;
        a.alignment = c.alignment;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        plat::DebugCaptureStart();
        EXPECT_EQ(c.start(pemu), c.runs ? 1 : 0);
        EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "lesson bits"), c.dances == 0x21 ? 1u : 0u);
        EXPECT_EQ(w->queue.routines[0], c.runs ? c.runs : PemuBhvIdle);
        Task* f = w->attachedTaskB;
        ASSERT_EQ(f != nullptr, c.runs != nullptr);
        if (!f) continue;
        EXPECT_EQ(f->data1->colli->shapes[0].tag, c.tag);
        EXPECT_EQ(f->data1->colli->shapes[0].a, 20.0f);
        EXPECT_EQ(f->data1->timer, c.lifetime);
        EXPECT_FLOAT_EQ(f->data1->pos.z, 8.0f); // 8 units ahead
        EXPECT_FLOAT_EQ(f->data1->pos.x, 0.0f);
    }
    // Inside a field of its kind nobody starts another performance of that kind.
    a.lessons[1] = 0x01;
    a.lessons[2] = 0x01;
    a.lessons[3] = 0x01;
    struct {
        s32 (*start)(Task*);
        s32 tag;
    } inside[] = {{PemuStartSong, AL_FIELD_SONG}, {PemuStartDance, AL_FIELD_DANCE}, {PemuStartInstrument, AL_FIELD_MUSIC}};
    for (auto c : inside) {
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        AlFieldCreate(c.tag, &at, 5.0f, 3);
        Step();
        Step();
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        EXPECT_EQ(c.start(pemu), 0) << c.tag;
        EXPECT_EQ(w->attachedTaskB, nullptr);
        for (int i = 0; i < 4; ++i) Step(); // the field goes
        EXPECT_EQ(c.start(pemu), 1) << c.tag;
    }
}

// An instrument act cut short by another routine (a player's hands, a call) lets the horn in its
// hand shrink away, as the props at its nodes go; the horn is not carried into the next routine.
TEST_F(PemuMusic, AnActCutShortLetsGoOfTheHornInItsHand) {
    Task* pemu = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    AlFieldCreate(AL_FIELD_MUSIC, &at, 5.0f, 60);
    Step();
    Step();
    PemuBehaviorSet(pemu, PemuBhvInstrumentC, -1);
    ASSERT_EQ(PemuBhvInstrumentC(pemu), 0); // the music plays on
    const PemuHeldItem& horn = PemuLookOf(pemu)->held[0]; // its model is the data module's
    ASSERT_EQ(horn.growing, 1.0f);
    PemuBehaviorSet(pemu, PemuBhvIdle, -1); // cut short
    EXPECT_EQ(horn.growing, 0.0f);
}

// Boredom starts a performance (a first draw below 0.4, then 0.1 an instrument, 0.3 a dance):
// a start spends 5000 of the boredom and sets the best to 0.99; a start that fails changes
// nothing.
TEST_F(PemuMusic, BoredomStartsALearntPerformanceOrNothing) {
    Task* pemu = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    PemuWork* w = PemuWorkOf(pemu);
    struct {
        s32 draw;
        u8 dances, instruments;
        PemuBhvRoutine runs;
    } cases[] = {
        {3277, 0, 0x01, PemuBhvInstrumentH},
        {3277, 0x01, 0, nullptr},
        {9830, 0x01, 0, PemuBhvDance0},
        {9830, 0, 0x01, nullptr},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.draw);
        Draw = c.draw;
        a.lessons[1] = c.dances;
        a.lessons[3] = c.instruments;
        a.needs[4] = 10000;
        PemuBehaviorSet(pemu, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandBored(pemu, &best);
        EXPECT_EQ(w->queue.routines[0], c.runs ? c.runs : PemuBhvIdle);
        EXPECT_EQ(best, c.runs ? 0.99f : 0.2f);
        EXPECT_EQ(a.needs[4], c.runs ? 5000 : 10000);
    }
}

// A singer, 16 units before its listener; the listener comes and sits; when the song's field
// ends, the song and the listening end in the next frame.
TEST_F(PemuMusic, AListenerSitsAtASongAndBothEndWithItsField) {
    Task* singer = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    Task* listener = CalmCreature(&b, {0.0f, 0.0f, 16.0f});
    a.lessons[2] = 0x01;
    ASSERT_EQ(StartInFrame(singer, PemuStartSong), 1);
    Task* field = PemuWorkOf(singer)->attachedTaskB;
    ASSERT_NE(field, nullptr);
    Step();
    EXPECT_EQ(Running(singer), PemuBhvSong0);
    EXPECT_EQ(PemuStartSong(listener), 0); // no second singer inside the field
    b.needs[4] = 8000;
    f32 best = 0.2f;
    PemuCandSongJoin(listener, &best);
    EXPECT_EQ(best, 0.99f);
    PemuWork* lw = PemuWorkOf(listener);
    EXPECT_EQ(lw->queue.routines[0], PemuBhvTurnToGoal);
    EXPECT_EQ(lw->queue.routines[1], PemuBhvSitDown);
    EXPECT_EQ(lw->queue.routines[2], PemuBhvSongListen);
    EXPECT_FLOAT_EQ(MoveWorkOf(listener)->goal.z, 0.0f); // the singer, not the field
    b.needs[4] = 0;
    ASSERT_GE(StepUntil(400, [&] { return Running(listener) == PemuBhvSongListen && lw->bhvState == 1; }), 0);
    field->data1->timer = 0;
    int frame = 0, gone = -1, songEnded = -1, listenEnded = -1;
    while (frame < 10 && (songEnded < 0 || listenEnded < 0)) {
        Step();
        ++frame;
        if (gone < 0 && !PemuWorkOf(singer)->attachedTaskB) gone = frame;
        if (songEnded < 0 && Running(singer) != PemuBhvSong0) songEnded = frame;
        if (listenEnded < 0 && lw->bhvState == 2) listenEnded = frame;
    }
    ASSERT_GE(gone, 1);
    EXPECT_GE(songEnded, gone);
    EXPECT_LE(songEnded, gone + 1);
    EXPECT_GE(listenEnded, gone);
    EXPECT_LE(listenEnded, gone + 1);
}

// A dancer's watcher dances along only with a dance of 1..4 that it knows; else it sits and
// watches. Dancing along spends 4000 of its needs 4 and 5 and 3000 of the dancer's need 5.
TEST_F(PemuMusic, AWatcherDancesAlongOnlyAKnownDanceOtherThanTheFirst) {
    Task* dancer = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    Task* watcher = CalmCreature(&b, {0.0f, 0.0f, 16.0f});
    PemuWork* ww = PemuWorkOf(watcher);
    const PemuBhvRoutine dances[5] = {PemuBhvDance0, PemuBhvDance1, PemuBhvDance2, PemuBhvDance3, PemuBhvDance4};
    struct {
        s32 dance;
        u8 known;
        bool along;
    } cases[] = {
        {1, 0x02, true}, {4, 0x10, true}, {0, 0x01, false}, {0, 0x1F, false}, {2, 0x02, false}, {3, 0x00, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.dance);
        a.lessons[1] = static_cast<u8>(1u << c.dance);
        a.needs[5] = 5000;
        PemuBehaviorSet(dancer, PemuBhvIdle, -1); // the last dance's field goes
        Step();
        Step();
        ASSERT_EQ(StartInFrame(dancer, PemuStartDance), 1);
        Step();
        ASSERT_EQ(Running(dancer), dances[c.dance]);
        b.lessons[1] = c.known;
        b.needs[4] = 8000;
        b.needs[5] = 5000;
        PemuBehaviorSet(watcher, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandDanceJoin(watcher, &best);
        EXPECT_EQ(best, 0.99f);
        EXPECT_EQ(ww->queue.routines[0], PemuBhvTurnToGoal);
        if (c.along) {
            EXPECT_EQ(ww->queue.routines[1], dances[c.dance]);
            EXPECT_EQ(b.needs[4], 4000);
            EXPECT_EQ(b.needs[5], 1000);
            EXPECT_EQ(a.needs[5], 2000);
        } else {
            EXPECT_EQ(ww->queue.routines[1], PemuBhvSitDown);
            EXPECT_EQ(ww->queue.routines[2], PemuBhvDanceWatchB); // draw 0.5: the second watch
            EXPECT_EQ(b.needs[4], 8000);
            EXPECT_EQ(a.needs[5], 5000);
        }
        b.needs[4] = 0;
    }
}

// Music draws those whose wish is above 1000: a creature with an instrument plays along on one
// it knows, one without sits and sways; the performer's need 5 falls with a player joining.
// A tuneless song annoys those whose wish is above 2000, seven times in ten.
TEST_F(PemuMusic, MusicAndTunelessSongsDrawTheirAudiences) {
    Task* performer = CalmCreature(&a, {0.0f, 0.0f, 0.0f});
    Task* other = CalmCreature(&b, {0.0f, 0.0f, 16.0f});
    PemuWork* ow = PemuWorkOf(other);
    a.lessons[3] = 0x10;
    ASSERT_EQ(StartInFrame(performer, PemuStartInstrument), 1);
    Step();
    ASSERT_EQ(Running(performer), PemuBhvInstrumentA);
    struct {
        u8 instruments;
        u16 wish;
        PemuBhvRoutine second, third; // null: nothing won
    } cases[] = {
        {0x00, 1000, nullptr, nullptr},
        {0x00, 1001, PemuBhvSitDown, PemuBhvPlayAlong},
        {0x01, 8000, PemuBhvInstrumentH, nullptr},
        {0x06, 8000, PemuBhvInstrumentB, nullptr},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.wish);
        b.lessons[3] = c.instruments;
        b.needs[4] = c.wish;
        b.needs[5] = 5000;
        a.needs[5] = 5000;
        PemuBehaviorSet(other, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandMusicJoin(other, &best);
        EXPECT_EQ(best, c.second ? 0.99f : 0.2f);
        EXPECT_EQ(ow->queue.routines[0], c.second ? PemuBhvTurnToGoal : PemuBhvIdle);
        EXPECT_EQ(ow->queue.routines[1], c.second);
        EXPECT_EQ(ow->queue.routines[2], c.third);
        const bool plays = c.second && !c.third;
        EXPECT_EQ(b.needs[4], plays ? c.wish - 4000 : c.wish);
        EXPECT_EQ(b.needs[5], plays ? 1000 : 5000);
        EXPECT_EQ(a.needs[5], plays ? 1000 : 5000);
    }
    b.needs[4] = 0;

    // The tuneless song.
    a.marks = 0x400;
    a.alignment = -1.0f;
    ASSERT_EQ(StartInFrame(performer, PemuStartSong), 1);
    Step();
    ASSERT_EQ(Running(performer), PemuBhvSongTuneless);
    struct {
        u16 wish;
        s32 draw;
        bool annoyed;
    } annoyed[] = {{2000, 16384, false}, {2001, 16384, true}, {9000, 22937, true}, {9000, 22938, false}};
    for (auto c : annoyed) {
        b.needs[4] = c.wish;
        Draw = c.draw;
        PemuBehaviorSet(other, PemuBhvIdle, -1);
        f32 best = 0.2f;
        PemuCandSongAnnoyed(other, &best);
        EXPECT_EQ(ow->queue.routines[0], c.annoyed ? PemuBhvAnnoyed : PemuBhvIdle) << c.wish << " " << c.draw;
        EXPECT_EQ(best, c.annoyed ? 0.99f : 0.2f);
    }
    b.needs[4] = 0;
    Draw = 16384;
    // Nobody listens to a song that is not there.
    f32 best = 0.2f;
    b.needs[4] = 9000;
    PemuCandSongJoin(other, &best);
    EXPECT_EQ(best, 0.2f);
}

// A playing radio's music reaches 15 units: a creature beside it plays along on what it knows,
// one farther off in the radio's 25.5 goes to sit before it and listen.
TEST_F(PemuMusic, ThePlayingRadiosMusicDrawsThoseBesideItToPlayAlong) {
    const KZS_VECTOR at = {0.0f, 1.5f, 0.0f};
    Task* radio = RadioCreate(&at);
    ASSERT_NE(radio, nullptr);
    Task* near = CalmCreature(&a, {0.0f, 0.0f, -12.0f});
    Task* far = CalmCreature(&b, {0.0f, 0.0f, -21.0f});
    a.lessons[3] = 0x01;
    b.lessons[3] = 0x01;
    AlFieldCreate(AL_FIELD_SHOW_OFF, &at, 3.0f, 2);
    ASSERT_GE(StepUntil(5, [radio] { return radio->data1->action >= 3; }), 0);
    Step();
    for (Task* t : {near, far}) {
        PemuSlotOf(t)->needs[4] = 8000;
        PemuThink(t);
    }
    EXPECT_EQ(PemuWorkOf(near)->queue.routines[1], PemuBhvInstrumentH);
    EXPECT_EQ(PemuWorkOf(far)->queue.routines[0], PemuBhvStandUp);
    EXPECT_EQ(PemuWorkOf(far)->queue.routines[4], PemuBhvListenRadio);
}
} // namespace

namespace {
class GardenMusic : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

Task* MusicFieldOf(Task* owner) {
    for (Task* t : TaskRingLive(owner->child))
        if (t->data1 && t->data1->colli && t->data1->colli->shapes[0].tag == AL_FIELD_MUSIC) return t;
    return nullptr;
}

// In the neutral garden's frame loop: a resident who learnt an instrument sits by a radio that
// plays, plays along with it, and stops in the frame after the radio is taken away; the radio's
// music goes with it and ends when it falls silent.
TEST_F(GardenMusic, AResidentPlaysAlongWithTheRadioUntilItIsTakenAway) {
    GardenRecord r = GardenRecordFixture();
    GardenChildSlot(&r.slots[0], 1);
    PemuSlot& s0 = r.slots[0];
    s0.kind = 5;
    s0.growth = 1.0f;
    for (u16& n : s0.needs) n = 0;
    for (u8& e : s0.emotions) e = 0;
    for (s8& a : s0.ailments) a = 0;
    s0.lessons[3] = 0x10; // the instrument of bit 4
    GardenSaveFileWrite(res, r);
    stage.stage = 90;
    Start();
    DirectStart = {90, 0, 0};
    ASSERT_GE(Until(600, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && GardenArea == 7; }), 0);
    GardenHooks[8](1);
    ASSERT_GE(Until(600, [] { return StageLoopState == 16 && GardenArea == 1 && TaskCountByName("PEMU") == 1; }), 0);
    GameRandomSeed(1234);
    Task* pemu = TaskFindByName("PEMU");
    ASSERT_NE(pemu, nullptr);
    PemuWork* w = PemuWorkOf(pemu);
    PemuSlot* slot = w->slot;
    const KZS_VECTOR at = {w->common.pos.x, w->common.pos.y + 1.5f, w->common.pos.z + 12.0f};
    Task* radio = RadioCreate(&at);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(MusicFieldOf(radio), nullptr);
    AlFieldCreate(AL_FIELD_SHOW_OFF, &at, 3.0f, 2); // a touch switches it on
    ASSERT_GE(Until(10, [radio] { return radio->data1->action >= 3; }), 0);
    Frame();
    ASSERT_NE(MusicFieldOf(radio), nullptr);

    slot->needs[4] = 8000;
    PemuBehaviorSet(pemu, PemuBhvIdle, -1);
    w->bhvState = 1; // it thinks in the next frame
    ASSERT_GE(Until(300, [pemu] { return Running(pemu) == PemuBhvInstrumentA; }), 0);
    EXPECT_LE(slot->needs[4], 4000);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Running(pemu), PemuBhvInstrumentA);

    // Taken 100 units away: the music goes along and the act ends within a frame.
    radio->data1->scale.x += 100.0f;
    const int ended = Until(5, [pemu] { return Running(pemu) != PemuBhvInstrumentA; });
    EXPECT_GE(ended, 1);
    EXPECT_LE(ended, 2);
    Task* music = MusicFieldOf(radio);
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->data1->pos.x, radio->data1->pos.x);
    // Silent after its minute: the music field goes.
    radio->data1->timer = 3600;
    EXPECT_GE(Until(5, [radio] { return MusicFieldOf(radio) == nullptr; }), 1);
    EXPECT_LT(radio->data1->action, 3);
}
} // namespace
