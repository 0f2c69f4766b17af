// Golden robot E GOLD: a rare robot worth many points, invisible until a player comes near; it
// spins into view (the hidden hovering robot's appear), hovers facing the nearest player for a
// set time and spins out of view again for good.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

// Actions.
enum : u8 {
    GOLD_INIT = 0,
    GOLD_HOVER = 1,
    GOLD_HIDDEN = 2,
    GOLD_APPEAR = 3,
    GOLD_VANISH = 4,
    GOLD_DONE = 5, // destroyed or vanished
    GOLD_GONE = 6,
};
// Status bit: a player is seen.
enum : u16 { GOLD_SEEN = 0x1000 };

extern KZS_TEXTURE_LIST GoldTexList;
extern Task* GoldTexHolder;

// Object-list routine and exec of "E GOLD".
void EGoldExec(Task* task);
void EGoldInit(TaskData1* data1, Task* task);
void EGoldDraw(Task* task);
