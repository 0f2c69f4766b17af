// The creature selection menu: before a race or a karate bout the player picks a creature (or
// each side its own) from the gardens' lists, by garden tab, in a grid of 2 x 4 cells with a
// button row below. Also the two header bars of the race entrance menu.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PemuSlot;

enum : s32 {
    PEMU_SELECT_ONE_KARATE = 0, // one creature, karate
    PEMU_SELECT_PAIR = 1,       // two players, one creature each
    PEMU_SELECT_ONE_RACE = 2,   // one creature, race types 0-4
    PEMU_SELECT_PORTS = 3,      // up to four creatures through four ports (multi-player race)
};

// The caller's state word: 0 after the open, 1 while choosing, 2 decided and closing, then the
// result code when the menu is gone.
enum : s32 { PEMU_SELECT_OPEN = 1, PEMU_SELECT_CLOSING = 2, PEMU_SELECT_CANCELLED = 3, PEMU_SELECT_CHOSEN = 4 };

// The menu's buttons (newly pressed bits of a player's pad record).
enum : u32 {
    SELECT_TAB_LEFT = 0x20000,
    SELECT_TAB_RIGHT = 0x10000,
    SELECT_UP = 0x10,
    SELECT_DOWN = 0x20,
    SELECT_LEFT = 0x40,
    SELECT_RIGHT = 0x80,
    SELECT_CONFIRM = 0x4,
    SELECT_CANCEL = 0x2 | 0x400,
};

struct PemuSelectSide {
    s8 tab[2];     // garden tab of each grid half: 1 neutral, 2 hero, 3 dark
    u8 tabChanged; // set on a tab change, cleared by the select window that rebuilt its models
    s8 row;        // 0-1 the grid, 2 the button row
    s8 column;     // 0-3 (one-sided), 0-7 (two-sided)
    u8 pad[3];
};
static_assert(sizeof(PemuSelectSide) == 8);

struct PemuSelectPort {
    PemuSlot* chosen;
    s32 changed; // the port's model follows the change
};
static_assert(sizeof(PemuSelectPort) == 8);

struct PemuSelectWork {
    s32 type;
    Task* manager;
    s32 closing;
    s32 windowsDone; // every window has closed
    s32 result;      // 3 cancelled, 4 chosen
    s32 ready;       // the select window stands open
    s32 windows;     // windows alive
    s32 listsBuilt;  // the lists of the type are built
    s16 closeFrames; // frames since closing began
    s16 spare;
    PemuSelectSide side[4];
    PemuSelectPort port[4];
};
static_assert(sizeof(PemuSelectWork) <= 104);

extern PemuSelectWork* PemuSelect; // null when no menu is open
extern s32 PemuSelectState;        // the caller's state word
extern PemuSlot* PemuSelectResult[8];

// Opens a menu of the type (0-3); nothing when one is open or the type is unknown.
void PemuSelectMenuOpen(s32 type);
void PemuSelectMenuExec(Task* task);

// The record whose lists a one-sided menu shows (the selected garden record).
s32 PemuSelectRecord();
// The list entry under (tab, row, column) of a record, null when empty or out of range.
PemuSlot* PemuSelectEntry(s32 record, s32 tab, s32 row, s32 column);
// One frame of a side's input, by type.
void PemuSelectStepSingle(PemuSelectWork* w, u32 press);
void PemuSelectStepPair(PemuSelectWork* w, s32 player, u32 press);
void PemuSelectStepPorts(PemuSelectWork* w, s32 port, u32 press);

Task* EntryPortCreate(s32 index, f32 x, f32 y);
Task* PemuSelectWindowCreate(s32 index, f32 x, f32 y);
Task* PemuParamWindowCreate(f32 x, f32 y);

// A parameter window's content around its centre (x, y): the creature's name and kind icons, and
// its five stat rows 33 apart (icon, level, gauge, points); the rows without a creature read 0.
void PemuParamContentDraw(const PemuSlot* s, f32 x, f32 y, f32 alpha);

// A creature made only to be shown (a copy of the slot, standing, no collision, no behaviour).
Task* PemuShowCreate(PemuSlot* slot, const void* summary, f32 screenX, f32 screenY, f32 depth, s32 yaw, u32 keepFlags);

// The race entrance menu's two header bars.
struct SelectBarWork {
    u8 state;
    u8 delay;
    u8 timer;
    u8 sub; // 1 the sub bar
    s32 icon;
    s32 titleRow;
    f32 offset;
    f32 scale;
    f32 alpha;
    f32 red, green, blue;
};
static_assert(sizeof(SelectBarWork) <= 56);

Task* SelectTitleBarCreate();
Task* SelectSubBarCreate(s32 delay);
void SelectTitleBarExec(Task* task);
void SelectSubBarExec(Task* task);
