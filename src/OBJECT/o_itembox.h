// Item boxes: the standing box (ITEMBOX, ITEMBOX2_B) that stays as an empty base once broken and
// the floating box (ITEMBOXAIR) that bursts and never returns; their contents tables and item
// handlers, ItemGive for items handed out without a box, and the turned-box point test.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

typedef void (*ItemHandler)(Task* box, s32 player);

// One row of a contents table: the panel icon and the handler that gives the item.
struct ItemBoxContents {
    s32 panelId;
    ItemHandler give;
};

enum : s32 {
    ITEMBOX_ROWS = 11,
    ITEMBOX_ROW_EMPTY = 9,
    SE_ITEMBOX_BREAK = 0x800d,
};

extern const ItemBoxContents ItemBoxTable[ITEMBOX_ROWS];
extern const ItemBoxContents ItemBoxAirTable[ITEMBOX_ROWS];

// Create routine and exec of the standing box (ITEMBOX and ITEMBOX2_B) and the floating box.
void ItemBoxExec(Task* task);
void ItemBoxAirExec(Task* task);
// The row a standing box holds (in its 56-byte slot); the floating box keeps it in byte 3.
s32 ItemBoxRow(const Task* task);
// Gives player p the item with this panel id without a box (not 4 or 10: those need one).
void ItemGive(s32 id, s32 player);
// 1 when the point lies strictly inside the box of half sizes (hx, hy, hz) around centre,
// turned by angle about y.
s32 PointInTurnedBox(const KZS_VECTOR* point, const KZS_VECTOR* centre, KZS_ANGLE angle, f32 hx, f32 hy,
                     f32 hz);
