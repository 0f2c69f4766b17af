// The two rows of the screen table that have no screen: mainMenu (row 1; the main menu is the
// newMenu screen) and tgsTitle (row 20; only a menu id that no flow sets would need it). Each
// keeps a task at level 2 that draws nothing and a zeroed flow record whose load and unload only
// keep its loaded word, so the screen table and the flow records stay complete.
#pragma once
#include "src/menu/menu.h"

struct MenuBlankScreen {
    MenuFlowHeader h;
    s32 words[12];
};

// The record of a blank screen by its flow-record row (null for rows that have a screen).
void* MenuBlankRecord(s32 row);
void MenuBlankScreenCreate(s32 row, const char* name);
void MenuBlankLoad(s32 row);
void MenuBlankUnload(s32 row);
