// The stadium's menu: a welcome banner, the race and karate arrows and a back button, with the
// guide robot standing in the hall.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

struct CaveMenuWork {
    s32 busy;    // raised by animating widgets, cleared by the master every frame
    s32 closing; // every widget plays its closing animation
    s32 cursor;  // 0 race, 1 karate, 2 back
    Task* master;
};
static_assert(sizeof(CaveMenuWork) == 16);

enum : s32 { CAVE_ITEM_RACE = 0, CAVE_ITEM_KARATE = 1, CAVE_ITEM_BACK = 2 };

// One widget's animation record (in the task's 56-byte work).
struct CaveWidgetWork {
    s32 kind; // 0 banner, 1 back button, 2 arrow
    s32 item;
    s32 timer;
    f32 width;    // the banner's and the button's width in px
    s32 segments; // the arrow's 16-px segments
    f32 alpha;
    f32 glow;
    s32 angle;
    s32 state; // 0 waiting, 1 opening, 2 open, 3 closing wait, 4 closing
};
static_assert(sizeof(CaveWidgetWork) <= 56);

extern CaveMenuWork* CaveMenu; // null when no menu exists

void CaveMenuCreate();
Task* CaveBlinketCreate(f32 x, f32 y, f32 z);
void CaveMenuMasterExec(Task* task);
