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

enum : s32 { RACE_ENTRANTS = 8, RACE_COURSES = 13, RACE_OPPONENT_PROFILES = 115, RACE_MAPS = 10 };

// An opponent's entrant set: the listed order kept (1) or shuffled (0), and seven profiles.
struct RaceEntrantSet {
    s32 fixedOrder;
    s32 special; // 3 on the sets with one special opponent
    s32 opponent[7];
};
static_assert(sizeof(RaceEntrantSet) == 36);

// How an opponent's creature record is built.
struct RaceOpponentProfile {
    u8 name;     // below 7: a name of the opponent name tables
    u8 kindCode; // see RaceOpponentBuild
    u8 colourA;  // 11, 12, 13 random
    u8 colourB;  // 13, 14, 15 random
    u8 look211;
    u8 unused5;
    u8 look[5];  // record +213, +214, +215 (medal), +216, +218
    u8 look217;  // +217 and +219; also the body-part override code (1, 6, 7)
    u8 partMode; // 0..7
    u8 unused13[3];
    f32 axis[6];    // (base, spread) for the record's floats at +168, +172, +176
    f32 growth[2];  // (base, spread) for +192, clamped to 0..1
    u16 skillMode;  // 0, 1 or 2
    u16 unused50;
    u32 skillTotal; // modes 0 and 2
    u16 skill[7][2]; // {base, spread} of each skill (mode 1)
};
static_assert(sizeof(RaceOpponentProfile) == 84);

// The race's part of a creature's work record (kept in the record's spare bytes).
struct RaceCreatureWork {
    s32 stamina;
    s32 staminaTarget; // the stamina the cheering drains toward
    Task* target;     // the tree, fruit or toy the creature goes for
    s32 answerSlot;
    s32 answer;       // the chosen answer
    f32 climbStart;   // height where a climb began
    u16 swimFlags;    // bit 0 under water, bit 2 in water
    u8 mode;          // 0 before the first race frame
    u8 slotIndex;     // race slot 0..7
    s32 lookTimer;    // counts the lane changes' 200 frames
};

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
extern PemuSlot RaceOpponentSlots[7];
extern const RaceEntrantSet RaceChallengeSets[12];
extern const RaceEntrantSet RaceDarkSets[4];
extern const RaceEntrantSet RaceHeroSets[4];
extern RaceOpponentProfile RaceOpponentProfiles[RACE_OPPONENT_PROFILES];
extern u8 RaceLaneTaken[RACE_ENTRANTS];
extern u8 RaceLaneCount;
extern s32 RaceCourseMap; // the course map of the race being run

void RaceModuleProlog();
void RaceModuleEpilog();
const RaceCourse* RaceCourseGet();
// The course record of a race type, course and level (the first row of the type when out of range).
const RaceCourse* RaceCourseOf(s32 type, s32 course, s32 level);
void RaceClockStep(RaceTime* t);
s32 RaceTimeValue(const RaceTime& t);
s32 RaceMasterState(); // -1 without a master
s32 RaceBeat();
struct KZS_TEXTURE_LIST;
KZS_TEXTURE_LIST* RaceSignTexList(); // "AL_RACE_ZQV_TEX"        // the introduction's beat of the race type, 0 for unknown types
void RaceMasterStateSet(s32 state);
void RaceRankUpdate();
void RaceGoalReached(Task* entrant);
void RaceStartAll();
void RaceLevelStore(s32 level, s32 course);
// Entrants: the opponents of the current selection, the race creatures at the start line and
// their lanes.
void RaceEntrantsSetup();
void RaceEntrantsBuild(const RaceEntrantSet* set);
void RaceOpponentBuild(const RaceOpponentProfile* profile, PemuSlot* slot);
void RaceEntrantsCreate();
// The start line's point and heading of a course map.
void RaceStartPoint(s32 map, KZS_VECTOR* at, s32* yaw);
s32 RaceLaneTake();
void RaceLaneAssign(Task* entrant);
RaceCreatureWork* RaceCreatureWorkOf(Task* task);
// The race creature routines and the course progress the ranking compares.
void RaceCreatureExec(Task* task);
void RaceCreatureDraw(Task* task);
void RaceCreatureFree(Task* task);
f32 RaceProgressOf(Task* task);
// What a finished race writes back: level, medals, the player's best time and the course record.
void RaceResultsRecord();
