// Item boxes: the standing box (ITEMBOX, ITEMBOX2_B) that stays as an empty base once broken and
// the floating box (ITEMBOXAIR) that bursts and never returns, the sight box (SG_ITEMBOX), the
// balloon and its generator; their contents tables and item handlers, ItemGive for items handed
// out without a box, and the turned-box point test.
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
    SE_BALLOON_BURST = 0x1006,
};

extern const ItemBoxContents ItemBoxTable[ITEMBOX_ROWS];
extern const ItemBoxContents ItemBoxAirTable[ITEMBOX_ROWS];
extern const ItemBoxContents ItemBoxSightTable[ITEMBOX_ROWS];
extern const ItemBoxContents ItemBoxBalloonTable[ITEMBOX_ROWS];

// Create routine and exec of the standing box (ITEMBOX and ITEMBOX2_B) and the floating box.
void ItemBoxExec(Task* task);
void ItemBoxAirExec(Task* task);
// ITEMBOX2_B: the standing box drawn with the second set of models.
void ItemBox2Exec(Task* task);
// The box seen and opened only by players whose sight move is on (SG_ITEMBOX): opened by
// nearness, gone for good once opened.
void ItemBoxSightExec(Task* task);
// The balloon (ITEMBOXBALLOON, BALLOON): broken by a player's touch, bursts, never returns.
void ItemBoxBalloonExec(Task* task);
// The common item-balloon model with its texture list under the current matrix, fog off; alpha
// below 1 draws it translucent.
void ItemBalloonModelDraw(f32 alpha);
// The balloon generator (ITEMBOXBAL GEN): one balloon at a time, with random contents, made
// when rotation x frames have passed since the last one was lost.
void BalloonGeneratorCreate(Task* task);
void BalloonGeneratorExec(Task* task);
// The row a standing box holds (in its 56-byte slot); the floating box keeps it in byte 3.
s32 ItemBoxRow(const Task* task);
// Gives player p the item with this panel id without a box (not 4 or 10: those need one).
void ItemGive(s32 id, s32 player);
// 1 when the point lies strictly inside the box of half sizes (hx, hy, hz) around centre,
// turned by angle about y.
s32 PointInTurnedBox(const KZS_VECTOR* point, const KZS_VECTOR* centre, KZS_ANGLE angle, f32 hx, f32 hy,
                     f32 hz);
