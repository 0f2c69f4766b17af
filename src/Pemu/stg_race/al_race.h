// The creature race (garden area 4): selection, course table, entrants, master flow, ranking,
// goal and results.
#pragma once
#include "src/task.h"
#include "src/Kzutil/kztypes.h"

struct PemuSlot;

struct RaceTime {
    u8 minutes, seconds, frames;
};
static_assert(sizeof(RaceTime) == 3);

struct RaceCourse {
    s32 entrantSet;
    s32 land; // 0 neutral, 1 hero, 2 dark
    s32 map;
    s32 camera;
    s32 prize; // -1 none
};
static_assert(sizeof(RaceCourse) == 20);

struct RaceEntrant {
    s32 rank;
    s32 finished;
    s32 shownRank;
    s32 shownTimer;
    Task* task; // null: empty lane
};
static_assert(sizeof(RaceEntrant) == 20);

struct RaceResultList {
    s32 entrantCount;
    s32 finishedCount;
    s32 cleared;
    s32 resultsFlag;
    Task* places[8];
    s32 playerCount;
};

// The race work of one entrant's task.
struct RaceEntrantWork {
    PemuSlot* slot;
    s32 lane;
    f32 progress; // course progress
    f32 speed;
    s32 running;
};

static_assert(sizeof(RaceEntrantWork) <= 56);

enum : s32 { RACE_ENTRANTS = 8, RACE_COURSES = 13 };

extern u8 RaceType;
extern s8 RaceCourseIndex;
extern s8 RaceLevel;
extern s8 RacePlayerCount;
extern RaceTime RaceClock;
extern s32 RaceClockRunning;
extern s32 RaceNewEmblem;
extern RaceEntrant RaceEntrants[RACE_ENTRANTS];
extern RaceResultList RaceResults;
extern RaceTime RacePlayerTime;
extern RaceTime RaceWinnerTime;
extern Task* RaceMasterTask;
extern PemuSlot* RaceEntrantSlots[RACE_ENTRANTS]; // the lanes' creature records, slot 0 the player's
extern f32 RaceCourseLength;

void RaceModuleProlog();
void RaceModuleEpilog();
const RaceCourse* RaceCourseGet();
void RaceClockStep(RaceTime* t);
s32 RaceTimeValue(const RaceTime& t);
s32 RaceMasterState(); // -1 without a master
void RaceMasterStateSet(s32 state);
void RaceRankUpdate();
void RaceGoalReached(Task* entrant);
void RaceStartAll();
void RaceLevelStore(s32 level, s32 course);
void RaceEntrantsCreate();
// What a finished race writes back: level, medals, the player's best time and the course record.
void RaceResultsRecord();
