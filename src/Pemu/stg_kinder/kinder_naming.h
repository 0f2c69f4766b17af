// The kindergarten's naming room: a fortune teller suggests names from a list or lets the player
// type one on a character grid, and writes the chosen name into the brought creature's slot.
#pragma once
#include "src/gametypes.h"

struct Task;
struct AlMsgWindow;

enum : s32 {
    NAME_GRID_ROWS = 15,
    NAME_GRID_COLUMNS = 16,
    NAME_BLANK = 0x5F,
    NAME_VOICED = 0xEF,
    NAME_SEMI_VOICED = 0xF0,
};
extern const u8 NameGrid[NAME_GRID_ROWS][NAME_GRID_COLUMNS];

struct NameEntry {
    u8 name[8];
    u8 active;
    u8 result; // 1 accepted, 2 cancelled or empty
    s8 cursor;
    s8 length;
    s16 buttonRow;
    s16 row;
    s16 column; // 0..15 grid, 16 and 17 the side buttons
    s16 blink;
    s16 textBlink;
};
static_assert(sizeof(NameEntry) == 22);

// Opens the entry on a name (its length up to the first 0).
void NameEntryOpen(NameEntry* e, const u8* name);
// One frame of input (newly pressed bits: 0x10 up, 0x20 down, 0x40 left, 0x80 right, confirm
// 0xC, cancel 0x2).
void NameEntryStep(NameEntry* e, u32 press);
// The entry screen: the grid's glyphs (the cursor's in yellow) with the blinking cursor box, the
// side buttons normal or lit, the name's glyphs and the blinking name cursor.
void NameEntryDraw(const NameEntry* e);

struct KinderNamingRecord {
    Task* task;
    u32 state;
    u8 textureFrame;
    u8 blending;
    u8 motion;
    u8 previousMotion;
    s16 direction;
    f32 blend;
    f32 frame;
    f32 previousFrame;
    Task* pemu;
    u8* messages;
    u8* names;
    s32 nameCount;
    u8 finished;
    u8 answer;
    Task* yesNo[4];
    u8 windowShown;
    AlMsgWindow* window;
    NameEntry entry;
    f32 cameraZ, cameraStep;
    s32 cameraLevel;
};
extern KinderNamingRecord* KinderNaming;

// The fortune teller at (0, 3.61, -6), posed by its motion at its frame, or by the two motions
// blended while a blend runs, its material on the texture of the room's texture frame.
void KinderFortuneTellerDraw(KinderNamingRecord* r);
// The fortune teller's animation for one frame of the given room state.
void KinderFortuneTellerAnim(KinderNamingRecord* r);
// The camera depth step toward the target of the state.
void KinderNamingCameraStep(f32* z, f32* step, u32 state);
