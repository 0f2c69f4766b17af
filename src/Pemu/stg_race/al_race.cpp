// The creature race: the area's begin and end routines, the course table, the master task with
// its introduction and its twelve states, the ranking, the goal and what a race records.
#include "src/Pemu/stg_race/al_race.h"

#include <cstring>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_joyinput.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/stg_race/race_camera.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Pemu/stg_race/race_hud.h"
#include "src/Pemu/al_look.h"
#include "src/card.h"
#include "src/menu/emblemget.h"
#include "src/move.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzfile.h"
#include "src/Kzutil/kzlight.h"
#include "src/land.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "src/stage_lights.h"
#include "src/adx.h"
#include "src/gamelog.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"

// 0 beginner, 1 jewel, 2 challenge, 3 dark, 4 hero, 5 the multi-player race. It also indexes the
// music and beat tables, which have six entries.
u8 RaceType;
// 0 to 3 are the beginner courses, 4 to 9 the jewel ones, 10 the challenge, 11 and 12 the dark and
// hero races. Each has its own byte for the level won.
s8 RaceCourseIndex;
// Counted from 0. For types 2 to 4 it alone selects the row of the course table.
s8 RaceLevel;
s8 RacePlayerCount;
RaceTime RaceClock;
// While this is 0 the clock stands still and RaceGoalReached takes no more arrivals.
s32 RaceClockRunning;
s32 RaceNewEmblem;
// Entry 0 is the player's creature in the single-player types; results, medals and prizes look at
// it alone.
RaceEntrant RaceEntrants[RACE_ENTRANTS];
RaceResultList RaceResults;
RaceTime RacePlayerTime;
RaceTime RaceWinnerTime;
Task* RaceMasterTask;
s32 RaceCourseMap;

namespace {
// The one map number fills both the map and the camera field, as each course here uses the camera
// set of its own map.
constexpr RaceCourse C(s32 set, s32 land, s32 map, s32 prize) {
    return {set, land, map, map, prize};
}
// Beginner: course c, three levels on map c, a prize on the third.
const RaceCourse kBeginner[12] = {
    C(0, 0, 0, -1), C(1, 0, 0, -1), C(2, 0, 0, 10), C(0, 0, 1, -1), C(1, 0, 1, -1), C(2, 0, 1, 11),
    C(0, 0, 2, -1), C(1, 0, 2, -1), C(2, 0, 2, 0),  C(0, 0, 3, -1), C(1, 0, 3, -1), C(2, 0, 3, 1),
};
constexpr s32 kJewelPrize[6] = {4, 5, 2, 7, 8, 9};
RaceCourse kJewel[30];
// Fills the jewel table during static initialisation. Row k * 5 + l is jewel k at level l, and
// only the fifth level has a prize: k = 2, l = 4 gives row 14 with map 6 and prize 2.
struct JewelInit {
    JewelInit() {
        for (s32 k = 0; k < 6; k++)
            for (s32 l = 0; l < 5; l++)
                kJewel[k * 5 + l] = C(l, 0, 4 + k, l == 4 ? kJewelPrize[k] : -1);
    }
} g_jewelInit;
// Selected by level alone. The set numbers do not follow the row order (row 4 uses set 5, row 5
// uses set 4), so a row cannot be worked out from its set.
const RaceCourse kChallenge[12] = {
    C(0, 0, 9, -1), C(1, 0, 9, -1), C(2, 0, 6, -1), C(3, 0, 6, 3),  C(5, 0, 8, -1), C(4, 0, 6, -1),
    C(7, 2, 9, -1), C(6, 2, 9, 2),  C(8, 2, 9, -1), C(9, 0, 9, -1), C(10, 0, 9, -1), C(11, 1, 9, 0),
};
const RaceCourse kDark[4] = {C(0, 2, 6, -1), C(1, 2, 9, 4), C(2, 2, 7, -1), C(3, 2, 9, 6)};
const RaceCourse kHero[4] = {C(0, 1, 6, -1), C(1, 1, 9, 5), C(2, 1, 5, -1), C(3, 1, 9, 1)};

constexpr const char* kMusic[6] = {"pemu_r_b.adx", "pemu_r_j.adx", "pemu_r_c.adx",
                                   "pemu_r_d.adx", "pemu_r_h.adx", "pemu_r_j.adx"};
// Frames in one beat of each race's music; IntroStep times the introduction with it.
constexpr s32 kBeat[6] = {62, 61, 59, 60, 57, 65};

// Progress block offsets.
constexpr s32 kLevelWon = 19;
// Ten records, one for each of the courses 0 to 9. In each, byte 0 marks it as used, bytes 1 to 3
// are the time and the winner's summary follows.
constexpr s32 kCourseBest = 32;
constexpr s32 kBestSize = 56;

// -1 while no race master exists.
s32 g_state = -1;
s32 g_timer;
s32 g_introTimer;
u8 g_introPhase;
s32 g_beat;
void* g_setBlock;
const ModuleEntry* g_landModule; // the land's sub-module started at set-up, ended with the master
// The land's working-set reach: the set-up's, then every frame's (the whole course stays loaded).
constexpr f32 kLandReachSetup = 10000.0f, kLandReachRace = 1000000.0f;
KZS_TEXTURE_LIST g_raceTex[4]; // objects, water, signs, common objects

// Fetched on every use, because the block belongs to whichever garden record is current.
u8* Block() {
    return GardenRecordCurrent()->raceBlock;
}
u8* SlotBytes(PemuSlot* s) {
    return reinterpret_cast<u8*>(s);
}
} // namespace

const RaceCourse* RaceCourseGet() {
    return RaceCourseOf(RaceType, RaceCourseIndex, RaceLevel);
}

// Never returns null: a type, course or level that fits no row becomes row -1, which pick logs and
// answers with the first row. Jewel course 6 at level 3 gives (6 - 4) * 5 + 3 = 13.
const RaceCourse* RaceCourseOf(s32 type, s32 c, s32 l) {
    auto pick = [](const RaceCourse* rows, s32 count, s32 row) -> const RaceCourse* {
        if (row < 0 || row >= count) {
            GameLogRefuse("race course table", "race: course row %d out of range, first row used", row);
            return &rows[0];
        }
        return &rows[row];
    };
    switch (type) {
    case 0: return pick(kBeginner, 12, (c >= 0 && c <= 3 && l >= 0 && l < 3) ? c * 3 + l : -1);
    case 1: return pick(kJewel, 30, (c >= 4 && c <= 9 && l >= 0 && l < 5) ? (c - 4) * 5 + l : -1);
    case 2: return pick(kChallenge, 12, l);
    case 3: return pick(kDark, 4, l);
    case 4: return pick(kHero, 4, l);
    default:
        // Multi-player races ignore the level and run the first level of the chosen course.
        if (c >= 0 && c <= 3) return &kBeginner[c * 3];
        return pick(kJewel, 30, (c >= 4 && c <= 9) ? (c - 4) * 5 : -1);
    }
}

// Turns a time into frames at 60 a second for comparison: 1 minute, 2 seconds and 30 frames are
// 3750.
s32 RaceTimeValue(const RaceTime& t) {
    return t.minutes * 3600 + t.seconds * 60 + t.frames;
}

void RaceClockStep(RaceTime* t) {
    ClockTick(t);
}

void RaceLevelStore(s32 level, s32 course) {
    if (course < 0 || course >= RACE_COURSES) return;
    // Read as signed, so a negative stored value counts as below level 0. The byte is only ever
    // raised, and winning a lower level again changes nothing.
    s8& stored = reinterpret_cast<s8&>(Block()[kLevelWon + course]);
    if (stored < level) stored = static_cast<s8>(level);
}

KZS_TEXTURE_LIST* RaceSignTexList() {
    return &g_raceTex[2];
}

KZS_TEXTURE_LIST* RaceTexList(s32 which) {
    return which >= 0 && which < 4 ? &g_raceTex[which] : nullptr;
}

s32 RaceBeat() {
    return RaceType <= 5 ? kBeat[RaceType] : 0;
}

s32 RaceMasterState() {
    return RaceMasterTask ? g_state : -1;
}
void RaceMasterStateSet(s32 state) {
    // Ignored without a master, so a late call cannot start the state of a race that has ended.
    if (RaceMasterTask) g_state = state;
}

// Finished entrants keep the rank they got at the goal; the others are ranked behind them by
// comparing each pair. With one finished and three running at progress 50, 70 and 60, all three
// start at rank 2 and end at 4, 2 and 3.
void RaceRankUpdate() {
    s32 finished = 0;
    for (RaceEntrant& e : RaceEntrants)
        if (e.task && e.finished) finished++;
    for (RaceEntrant& e : RaceEntrants)
        if (!e.finished) e.rank = finished + 1;
    for (s32 i = 0; i < RACE_ENTRANTS; i++) {
        RaceEntrant& a = RaceEntrants[i];
        if (!a.task || a.finished) continue;
        for (s32 j = i + 1; j < RACE_ENTRANTS; j++) {
            RaceEntrant& b = RaceEntrants[j];
            if (!b.task || b.finished) continue;
            const f32 pa = RaceProgressOf(a.task);
            const f32 pb = RaceProgressOf(b.task);
            // On equal progress the later entrant is put behind, so two creatures never share a
            // rank.
            if (pa < pb) a.rank++;
            else b.rank++;
        }
    }
    for (RaceEntrant& e : RaceEntrants) {
        if (e.shownTimer > 0) e.shownTimer--;
        // A newly shown rank stays for at least 20 frames, which keeps the display from flickering
        // when two creatures pass each other repeatedly.
        if (e.shownRank != e.rank && e.shownTimer < 1) {
            e.shownRank = e.rank;
            e.shownTimer = 20;
        }
    }
}

void RaceGoalReached(Task* entrant) {
    // Arrivals count only before the goal sequence and while the clock runs.
    if (!RaceMasterTask || g_state >= 4 || !RaceClockRunning || !entrant) return;
    for (s32 i = 0; i < RACE_ENTRANTS; i++) {
        RaceEntrant& e = RaceEntrants[i];
        // An entrant that has already finished is passed over, so touching the goal again cannot
        // give it a second place.
        if (e.task != entrant || e.finished) continue;
        e.finished = 1;
        if (i == 0) {
            RacePlayerTime = RaceClock;
            // In a single-player race the player's arrival ends everything: with the clock stopped
            // later arrivals are refused, and those creatures keep their running rank. In a
            // multi-player race the clock goes on for the rest.
            if (RaceType != 5) RaceClockRunning = 0;
        }
        // Tested before the count is raised on the next line; only the first arrival sets the
        // winning time.
        if (RaceResults.finishedCount == 0) RaceWinnerTime = RaceClock;
        e.rank = ++RaceResults.finishedCount;
        return;
    }
}

void RaceStartAll() {
    for (RaceEntrant& e : RaceEntrants)
        if (e.task) PemuBehaviorSet(e.task, RaceRun, -1);
}

namespace {
// An entrant's introduction marker (a child of its creature): scale.x the size s, scale.y its
// speed v, scale.z the alpha, timer the hold, pos.x and pos.y the two shrinking sizes, action the
// stage (0 growing, 1 holding, 2 fading).
void RaceIntroMarkerExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    switch (d->action) {
    case 0: {
        // A damped spring toward size 1: the pull is 0.4 of the distance and 0.85 of the speed is
        // kept. The first step from size 0 and speed 0 would be 0.34 and is cut to 0.1.
        f32 v = ((1.0f - d->scale.x) * 0.4f + d->scale.y) * 0.85f;
        if (v > 0.1f) v = 0.1f;
        d->scale.y = v;
        d->scale.x += v;
        d->scale.z += 15.0f;
        if (d->scale.z > 255.0f) d->scale.z = 255.0f;
        // Both the speed and the distance must be small, because the size can pass through 1 at
        // full speed. The snap then removes the small remainder.
        if (v * v < 0.00001f && d->scale.x >= 0.999f && d->scale.x <= 1.001f) {
            d->scale.x = 1.0f;
            // The two shrinking sizes start here, as only the fade uses them.
            d->pos.x = d->pos.y = 1.0f;
            d->timer = 0;
            d->action = 1;
        }
        break;
    }
    case 1: {
        Task* parent = task->parent;
        const bool running = parent && parent->data1 && (PemuWorkOf(parent)->flags & 0x8000);
        // Fades on the 152nd frame, or earlier when the creature loses the 0x8000 flag or has no
        // data.
        if (++d->timer > 151 || !running) d->action = 2;
        break;
    }
    default:
        d->scale.z -= 8.0f;
        d->pos.x -= 0.06f;
        // The second size shrinks faster once the alpha is below 128. From alpha 255 both sizes
        // fall below 0 on the 17th frame, and that ends the marker well before its alpha runs out.
        d->pos.y -= d->scale.z < 128.0f ? 0.15f : 0.05f;
        if (d->scale.z < 5.0f || d->pos.x < 0.0f || d->pos.y < 0.0f) TaskRetire(task);
        break;
    }
}

void IntroMarkerCreate(Task* entrant) {
    TaskSpawnChild(TASK_DATA1, RaceIntroMarkerExec, entrant);
}

// Called by the master in states 0 to 2. Phase 0 starts the music, phase 1 counts frames from
// there, and phase 2 does nothing more.
void IntroStep() {
    if (g_introPhase == 0) {
        if (RaceType <= 5) {
            StageMusicStart(kMusic[RaceType]);
            g_beat = kBeat[RaceType];
        } else {
            // With a beat of 0 the end below is 0 as well, so the start manager comes on the first
            // counted frame and no marker appears.
            g_beat = 0;
        }
        g_introPhase = 1;
        g_introTimer = 0;
        return;
    }
    if (g_introPhase != 1) return;
    g_introTimer++;
    const s32 b = g_beat;
    // One entrant is presented per beat from the sixth on, 6 frames ahead of it. With 62 frames a
    // beat the first marker comes at 366 and the second at 428. The timer grows by one, so each
    // equality is met once.
    for (s32 k = 0; k < RACE_ENTRANTS; k++)
        if (RaceEntrants[k].task && g_introTimer == (6 + k) * b - 6) IntroMarkerCreate(RaceEntrants[k].task);
    // A quarter beat before the sixteenth beat for beginner and jewel, before the fifteenth for
    // the rest: 16 * 62 - 15 = 977 for a beginner race, 15 * 59 - 14 = 871 for a challenge.
    const s32 end = (RaceType <= 1 ? 16 * b : 15 * b) - b / 4;
    if (g_introTimer >= end) {
        RaceStartManagerCreate();
        g_introPhase = 2;
    }
}

// Keeps two separate bests: the player's time in its own creature, and the winner's time, whoever
// won, in the garden's record of the course.
void RecordBest() {
    Task* winner = RaceResults.places[0];
    PemuSlot* player = RaceEntrants[0].task ? PemuSlotOf(RaceEntrants[0].task) : nullptr;
    // The creature keeps one best time per course index; another index has no entry to write.
    const bool known = RaceCourseIndex >= 0 && RaceCourseIndex < RACE_COURSES;
    if (!known) GameLogWarn("race: course %d has no best time entry; no time recorded", RaceCourseIndex);
    if (player && known) {
        RaceTime* best = reinterpret_cast<RaceTime*>(SlotBytes(player) + 224) + RaceCourseIndex;
        // A time of all zeroes means that none has been recorded; without this test no real time
        // could beat it.
        const bool none = best->minutes == 0 && best->seconds == 0 && best->frames == 0;
        if (RaceEntrants[0].finished && (none || RaceTimeValue(RacePlayerTime) < RaceTimeValue(*best)))
            *best = RacePlayerTime;
    }
    if (RaceCourseIndex < 0 || RaceCourseIndex > 9 || !winner) return;
    // Course 3 starts at 32 + 3 * 56 = 200.
    u8* rec = Block() + kCourseBest + RaceCourseIndex * kBestSize;
    RaceTime old{rec[1], rec[2], rec[3]};
    // An equal time leaves the older record in place.
    if (rec[0] && RaceTimeValue(RaceWinnerTime) >= RaceTimeValue(old)) return;
    // Cleared first so that nothing of the previous winner remains. If the new winner has no slot,
    // the record holds the time and an empty summary.
    std::memset(rec, 0, kBestSize);
    rec[0] = 1;
    rec[1] = RaceWinnerTime.minutes;
    rec[2] = RaceWinnerTime.seconds;
    rec[3] = RaceWinnerTime.frames;
    PemuSlot* ws = PemuSlotOf(winner);
    if (!ws) return;
    // The winner's summary follows the time.
    PemuSummary summary;
    PemuSummaryFromSlot(ws, &summary);
    static_assert(4 + sizeof summary <= kBestSize);
    std::memcpy(rec + 4, &summary, sizeof summary);
}

} // namespace

// Must run before RaceResultsShow, which reads the levels stored here to decide on the emblems.
void RaceResultsRecord() {
    if (RaceType > 4) return; // multi-player races record nothing
    const bool won = RaceResults.places[0] && RaceResults.places[0] == RaceEntrants[0].task;
    PemuSlot* player = RaceEntrants[0].task ? PemuSlotOf(RaceEntrants[0].task) : nullptr;
    const s32 course = RaceCourseIndex;
    if (won) {
        // Stored before the medal tests, so the win just made already counts toward the four
        // beginner courses.
        RaceLevelStore(RaceLevel, course);
        const u8* lv = Block() + kLevelWon;
        // Byte 215 holds the latest medal and is overwritten; the 16 bits at 264 collect every
        // medal won. They are copied out and back because the slot is addressed here as plain
        // bytes.
        auto medal = [player](u8 m, s32 bit) {
            if (!player) return;
            SlotBytes(player)[215] = m;
            u16 bits;
            std::memcpy(&bits, SlotBytes(player) + 264, 2);
            bits = static_cast<u16>(bits | (1u << bit));
            std::memcpy(SlotBytes(player) + 264, &bits, 2);
        };
        if (RaceType <= 1) {
            const bool allBeg = static_cast<s8>(lv[0]) >= 2 && static_cast<s8>(lv[1]) >= 2 &&
                                static_cast<s8>(lv[2]) >= 2 && static_cast<s8>(lv[3]) >= 2;
            // Needs the top level on all four beginner courses, and this win must itself be at the
            // top level.
            if (course <= 3 && allBeg && RaceLevel == 2) medal(7, 1);
            // Each jewel course has its own medal: course 6 gives medal 3 and bit 6.
            if (course >= 4 && course <= 9 && RaceLevel == 4) medal(static_cast<u8>(course - 3), course);
        } else if (course == 10 && RaceLevel == 11) {
            medal(8, 0);
        } else if (course == 11 && RaceLevel == 3) {
            medal(9, 2);
        } else if (course == 12 && RaceLevel == 3) {
            medal(10, 3);
        }
    }
    // Outside the test for a win, as a lost race can still bring the creature a personal best and
    // the garden a new course record.
    if (RaceType <= 1) RecordBest();
}

namespace {
// The prize, the signs and the emblems of a finished race (what it records is RaceResultsRecord).
void RaceResultsShow() {
    if (RaceType > 4) return;
    const RaceCourse* c = RaceCourseGet();
    // The first test keeps an empty first place from matching an empty player entry.
    const bool won = RaceResults.places[0] && RaceResults.places[0] == RaceEntrants[0].task;
    if (!won) {
        RaceTryAgainManagerCreate();
        return;
    }
    PemuSlot* player = PemuSlotOf(RaceEntrants[0].task);
    if (c->prize >= 0 && c->prize < 16) {
        // Beginner and jewel prizes are given once to each creature, through its knownBits. The
        // other types give theirs once to each garden, through toyFlags. A prize already held is
        // not presented again.
        if (RaceType <= 1 && player && !(player->knownBits & (1u << c->prize))) {
            RacePrizePresenterCreate(c->prize, 0);
            player->knownBits = static_cast<u16>(player->knownBits | (1u << c->prize));
        } else if (RaceType >= 2 && !(GardenRecordCurrent()->toyFlags & (1u << c->prize))) {
            RacePrizePresenterCreate(c->prize, 1);
            GardenRecordCurrent()->toyFlags |= 1u << c->prize;
        }
    }
    RaceCongraManagerCreate();
    const u8* lv = Block() + kLevelWon;
    auto at = [lv](s32 course) { return static_cast<s32>(static_cast<s8>(lv[course])); };
    auto emblem = [](s32 k) {
        // Only an emblem not yet held raises RaceNewEmblem, and that flag is what sends state 9 to
        // the emblem screen.
        if (SaveImageBuf.gardenEmblemsA[k]) return;
        SaveImageBuf.gardenEmblemsA[k] = 1;
        RaceNewEmblem = 1;
    };
    if (RaceType <= 1) {
        if (at(0) >= 2 && at(1) >= 2 && at(2) >= 2 && at(3) >= 2) emblem(0);
        bool jewels = true;
        for (s32 k = 4; k <= 9; k++)
            jewels = jewels && at(k) >= 4;
        if (jewels) emblem(1);
    } else {
        // Above 10 means level 11, the last of the twelve challenges; above 2 means level 3, the
        // last of four.
        if (at(10) > 10) emblem(2);
        if (at(11) > 2) emblem(3);
        if (at(12) > 2) emblem(4);
    }
}

// The entrants stand at the results' places: the first three in the winner's pose facing +x,
// the others watching.
void RaceResultsPlace() {
    static const KZS_VECTOR kPlaces[8] = {{-181.2f, -15.0f, -570.0f}, {-172.3f, -19.0f, -582.0f},
                                          {-171.3f, -21.5f, -558.0f}, {-140.3f, -18.0f, -550.0f},
                                          {-138.3f, -18.0f, -560.0f}, {-137.3f, -18.0f, -570.0f},
                                          {-138.3f, -18.0f, -580.0f}, {-140.3f, -18.0f, -590.0f}};
    for (s32 p = 0; p < RACE_ENTRANTS; p++) {
        Task* t = RaceResults.places[p];
        if (!t || !t->data1) continue;
        PemuWork* w = PemuWorkOf(t);
        w->common.pos = kPlaces[p];
        // A quarter turn one way for the first three and the other way for the rest, in 65536
        // units a turn, so the watchers face the winners.
        w->common.ang[1] = p < 3 ? 0x4000 : 0xC000;
        PemuBehaviorSet(t, p < 3 ? RaceWinPose : RaceLosePose, -1);
        w->flags &= ~(0x40u | 0x80u | PEMU_FLAG_MOTION);
        if (MoveWork* m = MoveWorkOf(t)) {
            std::memset(m, 0, 24);
            m->flags &= ~MOVE_REFLECT_NEXT;
        }
        PemuEmoteBallReset(t);
    }
}

// The race's state machine. States 1 and 2 have no case, as RaceMasterStateSet moves the race
// through them from outside. After the goal it goes from 4 to 9 by timers and fades, through 10
// only for a new emblem, and ends in 12, which does nothing.
void RaceMasterExec(Task* task) {
    (void)task;
    switch (g_state) {
    case 0: RaceNewEmblem = 0; break;
    case 3: {
        RaceRankUpdate();
        // A single-player race ends when the player is in, a multi-player race when every entrant
        // is.
        const bool end = RaceType <= 4 ? RaceEntrants[0].finished != 0
                                       : RaceResults.finishedCount >= RaceResults.entrantCount;
        if (end) {
            // Uses the ranks that RaceRankUpdate has just set, so creatures still running get a
            // place too.
            for (RaceEntrant& e : RaceEntrants)
                if (e.task && e.rank >= 1 && e.rank <= 8) RaceResults.places[e.rank - 1] = e.task;
            RaceGoalManagerCreate();
            g_state = 4;
            g_timer = 200;
        }
        // Checked after the end test, so the clock does not tick on the frame that closes the
        // race.
        if (g_state < 4 && RaceClockRunning) RaceClockStep(&RaceClock);
        break;
    }
    case 4:
        if (--g_timer <= 0) {
            PlayEnded = 1;
            g_state = 5;
        }
        break;
    case 5:
        // The results are set up only when the screen is fully white, which hides the creatures
        // and the camera jumping to their places.
        if (ScreenFadeToColor(255, 255, 255, 255)) {
            PlayEnded = 0;
            SeStopAll();
            g_state = 6;
        }
        break;
    case 6:
        // The order matters: the levels are stored first and then read for the emblems.
        RaceResultsRecord();
        RaceResultsShow();
        RaceResultsPlace();
        if (RaceCameraManager) {
            RaceCameraRecords[0].routine = RaceCameraResults;
            RaceCameraRecords[0].t = 0.0f;
            RaceCameraShown[0] = 0;
        }
        StageMusicStart("pemu_r_a.adx");
        g_timer = 1000;
        g_state = 7;
        // States 6, 7 and 8 run in one frame, so the creatures are already held still when the
        // fade back begins.
        [[fallthrough]];
    case 7:
        // The placed creatures stand still where they were put.
        for (Task* t : RaceResults.places) {
            if (!t || !t->data1) continue;
            PemuEmoteBallReset(t);
            PemuWork* w = PemuWorkOf(t);
            w->flags = (w->flags & ~0x40u) | 0x80u | PEMU_FLAG_MOTION;
        }
        g_state = 8;
        [[fallthrough]];
    case 8:
        if (ScreenFadeToColor(0, 255, 255, 255)) {
            g_state = 9;
            if (RaceType != 5) {
                RaceResults.resultsFlag = 0;
                RaceResults.cleared = 0;
            }
        }
        break;
    case 9:
        RaceResults.resultsFlag = 1;
        // The results leave by themselves after 1000 frames. The button works only once the count
        // is below 300, so from the 701st frame on.
        if (--g_timer <= 0 || (g_timer < 300 && (PadPress[0] & 4u))) {
            if (RaceNewEmblem) {
                ProgressUnlockCheck();
                EmblemGetStart();
                g_state = 10;
            } else {
                g_state = 11;
            }
        }
        break;
    case 10:
        PlayEnded = 1;
        // Waits for the emblem screen that state 9 started.
        if (!EmblemScreenBusy) {
            PlayEnded = 0;
            g_state = 11;
        }
        break;
    case 11:
        SeStopAll();
        MusicFadeOut();
        VoiceStopAll();
        GardenCarriedSlot = nullptr;
        GardenObjectsStore();
        // Not overwritten when the garden is already at the entrance, so the previous area keeps
        // its value.
        if (GardenArea != GARDEN_AREA_ENTRANCE) GardenAreaPrevious = GardenArea;
        GardenAreaRequested = GARDEN_AREA_ENTRANCE;
        StageEndCode = 4;
        SeStart(4146, nullptr, 0, 0);
        ParticleKindsClear();
        g_state = 12;
        break;
    default: break;
    }
    LandWorkRadius = kLandReachRace;
    // Runs after the switch, so the introduction also advances on the frame of state 0.
    if (g_state <= 2) IntroStep();
}

// Undoes RaceSetup: players resumed, textures, set, path, land and module given back. What
// RaceSetup newly acquires has to be released here.
void RaceMasterFree(Task* task) {
    SeStopAll();
    if (MusicStatePtr && MusicBusy()) MusicStop();
    PlayerTaskResume();
    AreaMessageFree();
    GardenTexGroupRelease(1);
    SetObjectFree();
    StageSetFree(&g_setBlock);
    RaceCoursePathRelease();
    RaceMapTexRelease();
    // Both the module and its end routine may be absent.
    if (g_landModule && g_landModule->end) g_landModule->end();
    g_landModule = nullptr;
    LandManagerFree();
    // Cleared only if it still names this task, so that a master which has taken over is not lost.
    if (task == GardenAreaMaster) GardenAreaMaster = nullptr;
    RaceMasterTask = nullptr;
    g_state = -1;
}


// Runs as the task's first step and at its end swaps in RaceMasterExec, so it happens once per
// race.
void RaceSetup(Task* task) {
    const RaceCourse* course = RaceCourseGet();
    RaceCourseMap = course->map;
    static const char* const kModules[3] = {"PemuStgRaceNeut", "PemuStgRaceHero", "PemuStgRaceDark"};
    static const char* const kLands[3] = {"objLandTableRace", "objLandTableRaceHero", "objLandTableRaceDark"};
    // A land outside 0 to 2 falls back to the neutral one, which keeps the name tables below in
    // range.
    const s32 land = course->land >= 0 && course->land < 3 ? course->land : 0;
    g_landModule = GardenModuleLoad(kModules[land]) ? GardenModuleRunning : nullptr;
    // A missing table is passed on: the race's land manager then has no ground (the land of the
    // area before is not kept).
    auto* table = static_cast<LandTable*>(StageExportNamed(kLands[land]));
    if (!table) GameLogWarn("race: no land \"%s\"; the course has no ground of its own", kLands[land]);
    LandManagerCreateSorted(table);
    LandWorkRadius = kLandReachSetup;
    g_setBlock = RaceSetLoad(RaceCourseMap, land);
    // Needs the block loaded on the line above.
    SetObjectCreate(&RaceObjects, g_setBlock);
    RaceCoursePathLoad(RaceCourseMap);
    RaceCameraManagerCreate(course->camera);
    static const char* const kObjTex[3] = {"AL_RACE_OBJ_N_TEX", "AL_RACE_OBJ_H_TEX", "AL_RACE_OBJ_D_TEX"};
    static const char* const kWaterTex[3] = {"AL_RACE_WATER_TEX", "AL_RACE_WATER_HERO_TEX", "AL_RACE_WATER_DARK_TEX"};
    GardenTexLoad(1, kObjTex[land], &g_raceTex[0]);
    GardenTexLoad(1, kWaterTex[land], &g_raceTex[1]);
    GardenTexLoad(1, "AL_RACE_ZQV_TEX", &g_raceTex[2]);
    GardenTexLoad(1, "AL_RACE_OBJ_C_TEX", &g_raceTex[3]);
    RaceMapTexCreate(RaceCourseMap);
    // The music: a playing stream stops; the race's music fades in to the mono setting's level.
    if (MusicStatePtr && MusicBusy()) MusicStop();
    MusicFadeIn(0);
    kzSetBackColor3(0xFF000000u, 0xFF000000u, 0xFF000000u);
    ALW_ControlCreate();
    CnkWaterManagersCreate(&g_raceTex[1]);
    StageLightPreset(&kStageLightA, &kStageLightB);
    StageLightSetForPlayer(0);
    RaceClock = {0, 0, 0};
    RacePlayerTime = RaceWinnerTime = {0, 0, 0};
    // Reset before the entrants are created, so no place or count of the last race is carried
    // over.
    RaceResults = {};
    RaceResults.playerCount = RaceType == 5 ? RacePlayerCount : 1;
    g_state = 0;
    g_introPhase = 0;
    g_introTimer = 0;
    // From here on RaceMasterState answers 0 instead of -1, so the entrants made below find a
    // running master.
    RaceMasterTask = task;
    GardenAreaMaster = task;
    //! The start line's lanes are cleared at every race, not only by the neutral land's pits, so
    //! that a hero or dark race does not inherit the lanes of the last neutral one.
    std::memset(RaceLaneTaken, 0, sizeof RaceLaneTaken);
    RaceLaneCount = 0;
    GardenCarriedPemuRestore();
    RaceEntrantsCreate();
    RaceFetchClear();
    if (RaceCourseMap == 8 || RaceCourseMap == 9) RaceQuizCreate();
    if (land == 0) RacePitsCreate();
    LinkPortsOpen();
    PadHistoryCreate();
    PlayerTaskSuspend();
    // Allows the clock to run, though it ticks only in state 3.
    RaceClockRunning = 1;
    task->exec = RaceMasterExec;
    task->dest = RaceMasterFree;
}
} // namespace

void RaceModuleProlog() {
    DebugPrintf("PemuStgRace Prolog\n");
    StageTaskCreate(3, RaceSetup, "AL_RaceMaster");
    ShadowTexTaskCreate();
}

// Frees nothing, because the master's destructor RaceMasterFree has the clean-up.
void RaceModuleEpilog() {
    DebugPrintf("PemuStgRace Epilog\n");
}
