// Kart mode (module "cart", stages 70 and 71): the race state every part of the kart race reads,
// the mode's set-up and the creation of the race tasks.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

enum : s32 {
    KART_MAX = 6,              // karts of a race
    KART_COURSE_PART_MAX = 512, // course part ids of a course
    KART_SET_BUFFER = 32768,    // bytes of the SET layout buffer
};

#include "src/menu/frontend.h"
#include "src/menu/menu.h" // KartMenuCourse, KartExChoice

extern s32 KartCourseKind;   // 0, 1 story courses (stage 70); 2-4 the kart select's courses
extern s32 KartStoryRace;    // 1 on stage 70
extern s32 KartSetUpPending; // 1 until the first exec has run the race set-up
extern s32 KartSetUpDone;
extern Task* KartTasks[KART_MAX];
extern Task* KartPlayerKarts[2];
extern s32 KartCourseLength;
extern f32 KartCourseFloor;
extern s32 KartCountingDown;
extern s32 KartCountdownDigit;
extern s32 KartDropIn;
extern s32 KartDropSteps;
extern s32 KartTimeLeft;
extern s32 KartRaceFrames;
extern s8 KartRaceTime[3];
extern s8 KartLapTimes[2][3][3];
extern s32 KartGoalReached;
extern s32 KartLimoCaught;
extern s32 KartGoalFrames;
extern s32 KartLayoutHidden;
extern s32 KartResultsOpen;
extern s32 KartBoostReady[2];
extern s32 KartPadDelay;
extern u8 KartCourseParts[KART_COURSE_PART_MAX];
extern s32 KartCoursePartCount;
extern const s32 KartKindOfChar[8];
extern u8 KartSetBuffer[KART_SET_BUFFER];

// The kart's digit sprite for the race HUD (DigitsDraw's glyph slot, src/score.h); installed by
// the mode's init, cleared by its free.
void KartDigitSprite(f32 uv[4], KZS_TEXTURE_LIST** list);

// The race's own texture lists, loaded by the mode's init and released by its free (null
// outside a race or when the archive did not load): "bgCart" (sky and sea), "bgEnkei" (horizon)
// and, on the story course, "cartObjModels".
KZS_TEXTURE_LIST* KartSkySeaTexList();
KZS_TEXTURE_LIST* KartHorizonTexList();
KZS_TEXTURE_LIST* KartObjectTexList();

void CartModeBegin();
void CartModeInit();
// The kart's sound table of the data module as the sound code reads it: null when its head does
// not lie within the module's data, else a table of the program's with the count cut to the
// entries that lie within their image (logged).
struct SeParamTable;
const SeParamTable* KartSoundTable(const SeParamTable* exported);
void CartModeFree();
void CartModeExec(Task* task);
void KartRaceSetUp();
void KartRaceTasksCreate();
void KartCreateAll(s32 story);
void KartCourseDataSelect(s32 kind);

// A downloaded course (the kart menu's course 3, handed over in KartDownloadCourse as read from
// its file, KART_DOWNLOAD_WORDS words):
//   bytes 0-3      the kart-select course (0-2, big-endian) whose CPU tuning and look it takes
//   bytes 4-515    its part ids (1-84) in driving order, ended by 0xFF when shorter
//   bytes 516-     its object layout: a SET image (32-byte header whose first word is the
//                  big-endian record count, then 32-byte records)
enum : s32 {
    KART_DOWNLOADED_COURSE = 3, // KartMenuCourse of a downloaded course
    KART_DOWNLOAD_PARTS_AT = 4,
    KART_DOWNLOAD_SET_AT = 4 + KART_COURSE_PART_MAX,
};
// The kart-select course (0-2) a downloaded course record of `bytes` bytes takes after, or -1
// (with one log line naming `who`) when it is not a course: too short, another base course, no
// parts, a part id outside 1-84, or more SET records than the record holds.
s32 KartDownloadBase(const u8* record, s32 bytes, const char* who);
// The static part list of a course kind 0-4 and its length (null, 0 for another kind).
const u8* KartStaticPartList(s32 kind, s32* count);
// The kart kind of each slot of a race of the current course kind (players first).
s32 KartSlotKind(s32 slot, const s32* used, s32 usedCount);
void KartIconSprite(f32 uv[4], KZS_TEXTURE_LIST** list);
void KartDigitSprite(f32 uv[4], KZS_TEXTURE_LIST** list);
// The player-pad ring of "delaykeyExec": the record karts read their input from.
struct KZS_PAD;
const KZS_PAD* KartPadRead(s32 player);
