// Menu screens and flows of the other front-end share, for as long as they are not built.
// Minimal stand-ins: each screen is a level-2 task with a zeroed record that draws nothing and
// whose load and unload only keep its loaded word.
#pragma once
#include "src/menu/menu.h"

struct MenuStandinScreen {
    MenuFlowHeader h;
    s32 words[12];
};

// The record of a stand-in screen by its flow-record row (null for rows that have their own).
void* MenuStandinRecord(s32 row);
void MenuStandinScreenCreate(s32 row, const char* name);
void MenuStandinLoad(s32 row);
void MenuStandinUnload(s32 row);
