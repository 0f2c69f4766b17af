// The race entrance menu: the camera's flight into the hall, the menu manager that leads through
// the race type, the creature and the course, its panels (race-type bars, course plates, level
// rows and grid, the information window), the ticker bar, the dim overlay and the race entrants
// standing on the elevator.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct CameraScreen;
struct CameraSlot;

struct EntranceMenuWork {
    s32 busy;   // set by every panel still moving; cleared by the manager after its test
    s32 choice; // 0 none, 1 decided, 2 cancelled, 4 the race is starting
    s32 stage;  // 0 race-type list, 1 creature select, 2 course select
    s32 exitRow;
    s32 itemCount;
    s32 columns;
    s32 levelCount;
    s32 leftCount, rightCount;
    s32 column, row;
    s32 prevColumn, prevRow;
    s32 rowLimit;
    Task* preview; // the information window's creatures
    Task* record;
    Task* manager;
    Task* ticker;
    Task* dim;
    Task* titleBar;
    Task* subBar;
    s32 frames;     // frames of the elevator ride (state 22)
    f32 scrollSpeed; // of the ticker text
};
static_assert(sizeof(EntranceMenuWork) <= 276);

enum : s32 {
    ENT_CHOICE_NONE = 0,
    ENT_CHOICE_DECIDED = 1,
    ENT_CHOICE_CANCELLED = 2,
    ENT_CHOICE_STARTING = 4,
    ENT_EXIT_BAR = 7, // the race-type bar that leaves the list
};

extern EntranceMenuWork* EntranceMenu; // null when no menu runs
extern s32 RaceStarting;               // the race start was chosen (cleared by the garden module)
extern Task* EntrantTasks[8];

// The progress bytes of the race, clamped to their tables.
s32 RaceKindOpen(s32 type); // 0 closed, 1 open, 2 newly opened, 3 seen
s32 RaceLevelsWon(s32 course); // highest level won + 1 (0 none)
s32 RaceLevelEntered(s32 course); // highest level entered (-1 none)
// The 56-byte best record of a course 0-9 (valid byte, time, the winner's summary) when it is
// valid; null otherwise.
const u8* RaceCourseBestGet(s32 course);
// A race time as eight name glyphs "mm:ss:hh" (hundredths = frames x 100 / 60; digit d is 16 + d,
// the colon 26), every digit a dash (13) when the time is zero; out[8] = 0.
void RaceTimeGlyphs(u8 minutes, u8 seconds, u8 frames, u8* out);

void EntranceCameraFlight(CameraScreen* screen, CameraSlot* slot);
// The flight's start (the entrance set-up pushes the camera routine).
void EntranceCameraFlightStart();
struct EntranceFlight {
    s32 phase; // 0 start, 1 rise, 2 fly in, 3 approach, 4 settle, 5 rest
    s32 frames;
    f32 y, z;
    f32 ySpeed, zSpeed;
    f32 yFactor, zFactor;
    s32 pitch;
};
extern EntranceFlight EntranceFlightState;

s32 EntranceMenuStart();
void EntranceMenuExec(Task* task);
void EntranceMenuDestruct(Task* task);

void TickerBarStart();
void TickerBarSet(s32 message);
void TickerBarAdd(s32 message);
// The ticker's first entry and its joined count (for the checks of the flow).
struct MsgCanvas;

struct TickerBarWork {
    u8 state;
    u8 bandAlpha;
    s16 pause;
    s8 cursor; // -1 nothing to show
    u8 skip;
    u8 count;
    u8 pauseScroll;
    struct {
        s8 first;
        u8 joined;
    } entries[4];
    f32 textX;
    s16 textAlpha;
    u8 spare[30];
};
static_assert(sizeof(TickerBarWork) == 52);
TickerBarWork* TickerBarWorkGet();
// The ticker's current text canvas and its measured width (null and 0 while it shows none).
const MsgCanvas* TickerBarText(u16* width);

void MenuDimStart();

void EntrantsPlace();
void EntrantsWalkOff();
s32 EntrantStandBehavior(Task* task);

// ---- Panels ----
void RaceKindListOpen(Task* manager);
Task* RaceKindBarCreate(Task* manager, s32 type, s32 row);
void RaceCourseColumnsOpen(Task* manager);
// The course on the plate at a row of the multi-player race's right column: the jewel courses
// entered before, in order, once the jewel race has been chosen; -1 past the last.
s32 RaceColumnCourse(s32 row);
void InfoWindowOpen(Task* manager);

// ---- Course select screens ----
void CourseSelectOpen(Task* manager); // the builders of the current race type
// A level's state in a grid: 0 won, 1 next (entered before), 2 next (never entered), 3 locked.
s32 CourseLevelState(s32 course, s32 level);
// The jewel courses listed (4-7, and 8-9 once 4-7 are all won at least once).
s32 JewelCourseCount();
// The grid rows of the challenge, dark and hero courses.
s32 CourseGridRows(s32 course);

// The entrance sheets' pieces for the menus: sprite n of the common sheet centred at (x, y) and
// stretched to w x h; row n of the title sheet from its left edge, centred on y.
void EntrancePiece(s32 n, f32 x, f32 y, f32 w, f32 h, f32 z);
void EntranceTitleRow(s32 row, f32 left, f32 y, f32 z);
