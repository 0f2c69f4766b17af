// Bomb-throwing monkey E SARU: a robot monkey that hops in circles about its placement point,
// now one way, now the other. The thrower watches for players, turns toward one that comes near
// and lobs bombs at it (with bomb kind 4 now and then a ring instead); with the large bomb it
// holds the bomb over its head and throws it or, half of the time, blows itself up with it. It
// laughs when one of its bombs catches a player. A hit destroys it for good.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct EnemyMotionEntry;

// Actions of the monkey.
enum : u8 {
    SARU_INIT = 0,
    SARU_CIRCLE_THROWER = 1,
    SARU_THROW = 2,
    SARU_CIRCLE_HOPPER = 3,
    SARU_DESTROYED = 4
};
// Status bits: a player is near; the monkey holds a bomb.
enum : u16 { SARU_NEAR = 0x1000, SARU_HOLDING = 0x2000 };
// Motion entries.
enum : s8 {
    SARU_MOT_HOP_A = 0, // hop, circling one way
    SARU_MOT_HOP_B = 1, // hop, circling the other way
    SARU_MOT_THROW = 2,
    SARU_MOT_TURN_A = 3, // turn to hop A
    SARU_MOT_TURN_B = 4, // turn to hop B
    SARU_MOT_HOLD = 5,   // hold the large bomb
    SARU_MOT_THROW_LARGE = 6,
    SARU_MOT_BLOW_UP = 7,
    SARU_MOT_PICK_UP = 8,
};

extern KZS_TEXTURE_LIST SaruTexList;
extern Task* SaruTexHolder;

// Object-list routine and exec of "E SARU".
void ESaruExec(Task* task);
void ESaruDraw(Task* task);
// Destructor of the texture holder.
void SaruTexRelease(Task* task);
