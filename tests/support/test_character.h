// A small character module for the player-core tests: a level-1 task registered with the player
// core, a body shape, a few motion entries and its own stand, run, jump and fall actions that
// call the core's shared steps in the order of every character exec.
#pragma once
#include "src/player.h"

struct Task;

// Its record: the common head and the byte that the ground turn reads after it.
struct TestCharacterWork {
    PlayerWork head;
    u8 modeFlag;
    u8 pad[3];
    s32 lastColli; // result of the last collision step
};

enum : u8 {
    TESTCHAR_STAND = 0,
    TESTCHAR_RUN = 1,
    TESTCHAR_JUMP = 6,
    TESTCHAR_FALL = 10,
};

extern const PlayerMotionEntry TestCharacterMotions[4];

// Creates the character for player index with a character id and base character; null when a
// task or record cannot be had.
Task* TestCharacterCreate(s32 index, s8 charId, s8 baseChar);
TestCharacterWork* TestCharacterOf(s32 index);
