// The transporter machine of each garden: a pad with a button, a lid and a glass cube. A creature
// carried to it is taken in and the transporter area opens; creatures, eggs, fruit and ring money
// sent by the handheld link are handed out one by one.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct GardenItemRecord;

struct OdekakeMachineWork {
    s32 pressed;  // 1 while the button is fully down
    s32 lidState; // 0 closing, 1 closed, 2 opening, 3 open
    f32 lid;      // 0 closed .. 1 open
    f32 depth;    // button: -0.49 down .. 0 up
    s32 word[2];  // cleared in state 0
    s32 rings;    // the ring money being delivered
    u8 spare[20];
};
static_assert(sizeof(OdekakeMachineWork) == 48);

enum : s32 {
    ODEKAKE_START = 0,
    ODEKAKE_WAIT = 1,
    ODEKAKE_LID_OPENING = 2,
    ODEKAKE_PUT_IN = 3,
    ODEKAKE_LID_CLOSING = 4,
    ODEKAKE_MENU_WAIT = 5,
    ODEKAKE_FADE = 6,
    ODEKAKE_GONE = 7,
    ODEKAKE_DELIVER = 8,
    ODEKAKE_CREATURES = 9,
    ODEKAKE_EGGS = 11,
    ODEKAKE_RINGS = 13,
    ODEKAKE_RINGS_ADD = 14,
    ODEKAKE_RINGS_SHOW = 15,
    ODEKAKE_FRUIT = 16,
    ODEKAKE_DONE_WAIT = 19,
    ODEKAKE_DONE = 20,
};

extern Task* OdekakeMachine;           // "ALO_OdekakeMachine", or null
extern OdekakeMachineWork* OdekakeMachineData; // its work record
extern s32 OdekakePlayerInMachine;     // the machine holds player 1 in front of it
extern s32 OdekakeFreeCamera;          // cleared while the machine controls player 1
extern s32 OdekakePlacePlayer;         // set on the way back from the transporter area
extern s32 OdekakeCarriedCategory;     // the item held when the button was pressed (-1 none)
extern GardenItemRecord* OdekakeCarriedRecord;

Task* OdekakeMachineCreate(const KZS_VECTOR* position, s32 yaw);
void OdekakeMachineExec(Task* task);
void OdekakeMachineDisplay(Task* task);
void OdekakeMachineDestruct(Task* task);
