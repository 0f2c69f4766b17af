// The kindergarten's rooms. Minimal stand-in until the rooms, corridor and hall are built: a
// room switch only lays the hall's floor and puts player 1 at its middle.
#pragma once
#include "src/gametypes.h"

extern s32 KinderRoom;      // the room being shown (0 the hall)
extern s32 KinderRoomValue; // the value its request carried

void KinderRoomSwitch();
