// The vault walls of stage 8: cash boxes in three groups and three colours ("CASHBOX") and the
// plain wall panels ("PANELAREA"). Switches 1-3 choose the active group (CashBoxGroup); an active
// box blinks its lamp and, hit by the heroine's opening moves (actions 62 and 66), spins its dial,
// swings its doors apart, flashes and disappears for 20 points once nobody stands near it. Boxes
// out of range leave a flat picture in the far table, drawn from the lower hall.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct SetFileEntry;
struct TaskData1;

enum : s32 {
    CASHBOX_GROUPS = 3,
    CASHBOX_FAR_MAX = 120,
    CASHBOX_OPEN_ACTION_A = 62,
    CASHBOX_OPEN_ACTION_B = 66,
    CASHBOX_POINTS = 20,
    CASHBOX_FLASH_LAST = 28,
};

// The box states (common record's action byte).
enum : u8 {
    CASHBOX_CLOSED = 0,
    CASHBOX_DIAL = 1,
    CASHBOX_OPENING = 2,
    CASHBOX_OPEN = 3,
    CASHBOX_WAITING = 4,
};

// One vertex of a far picture strip.
struct CashBoxVertex {
    f32 x, y, z, u, v;
    u32 argb;
};
static_assert(sizeof(CashBoxVertex) == 24);

struct CashBoxWork {
    KZS_OBJECT node;      // the dynamic land's node
    KZS_VECTOR centre;    // world centre of the node's model
    f32 open;             // how far the doors stand apart
    CashBoxVertex far[4]; // the far picture in world space
};
static_assert(sizeof(CashBoxWork) == 168);

struct CashBoxFarRecord {
    u32 set; // texture set + 1; 0 = free
    CashBoxVertex v[4];
    SetFileEntry* entry; // the placement of the box it stands for
};

// The active group 0-2 (never reset: it keeps its value through restarts and later visits).
extern s32 CashBoxGroup;
extern CashBoxFarRecord CashBoxFarTable[CASHBOX_FAR_MAX];
extern s32 CashBoxFarCount;

// Group and colour from the rotation x word: ((x >> 4) & 0xF) mod 3 and (x & 0xF) mod 3.
s32 CashBoxGroupOf(s32 rotX);
s32 CashBoxColourOf(s32 rotX);

void CashBoxCreate(Task* task);
void CashBoxExec(Task* task);
void CashBoxDisplay(Task* task);
void CashBoxDestruct(Task* task);
CashBoxWork* CashBoxWorkOf(const Task* task);
void CashBoxFarPut(Task* task);
void CashBoxFarDrop(Task* task);
// The group's 4 template vertices turned by rotation y and moved to the position.
void CashBoxPicture(s32 group, s32 count, const TaskData1* d, CashBoxVertex* out);
// The far pictures (the background display calls it from the lower hall).
void CashBoxFarDraw();

void PanelAreaCreate(Task* task);
void PanelAreaDisplay(Task* task);
