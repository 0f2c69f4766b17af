// A small character module for the player-core tests: a level-1 task registered with the player
// core, a vulnerable body shape and a motion table that covers every shared motion request. Its
// exec runs in the order of every character exec: the shared pre-exec and damage test, the
// requests taken into the hero-type actions, its own stand, run, jump and fall actions built on
// the shared actions, the movement, the collision step, the motion step and the frame start.
// While the TaskData1 invulnerability timer counts, its body keeps its guard up. Standing or
// running on the ground, a pressed action button takes the action an object offers (offerExtra),
// which the character then keeps. In a pose (request 9 or 10) it does not move by itself.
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
    TESTCHAR_SPIN = 61, // a spin jump of the hero type: status 0x400 and an attack sphere
};

enum { TESTCHAR_MOTION_COUNT = 220 };
// Entries 0-3: stand, run, jump (held), fall; every further entry loops motion 0.
extern const PlayerMotionEntry* const TestCharacterMotions;

// The hero-type action a request code is taken into; -1 keeps the action.
s32 TestCharacterRequestAction(s32 code, s32 action);

// Creates the character for player index with a character id and base character; null when a
// task or record cannot be had.
Task* TestCharacterCreate(s32 index, s8 charId, s8 baseChar);
TestCharacterWork* TestCharacterOf(s32 index);
// Starts a spin jump: action 61 with the jump's upward speed, status 0x400 and an attack sphere
// (shape 1, radius 8 at the centre height) that lasts until the landing.
void TestCharacterSpin(s32 index);
