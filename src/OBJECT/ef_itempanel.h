// The item panel: the icons of the items a player has just taken slide in from the left edge of
// that player's screen, line up, hold for a second and shrink away; and the item icon drawers
// used by the panel, the item boxes and others.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    ITEM_ICON_MAX = 20, // icons one panel holds; further ones are dropped
    ITEM_KIND_MAX = 10, // kinds above draw nothing
    ITEM_KIND_NONE = 7, // the random ring: never shown
    ITEM_KIND_EXTRA_LIFE = 10,
};

struct ItemPanelIcon {
    s32 kind;
    f32 x;    // screen x of its centre
    f32 size; // width and height
};

// The panel's record (kept in its 64-byte record slot).
struct ItemPanelWork {
    u32 word;
    s32 count; // icons
    s32 timer;
    ItemPanelIcon icons[ITEM_ICON_MAX];
};
static_assert(sizeof(ItemPanelWork) == 252);
static_assert(offsetof(ItemPanelWork, icons) == 12);

// The panel tasks of players 0 and 1 ("itemBoxManager").
extern Task* ItemPanels[2];

TaskData1* ItemPanelShow(s32 player, s32 kind);
Task* ItemPanelCreate(s32 player);
void ItemPanelStep(Task* task);
void ItemPanelDisplay(Task* task);
void ItemPanelDestroy(Task* task);
ItemPanelWork* ItemPanelWorkOf(const Task* task);
// Screen icon centred on (x, y) at depth; 0 for a kind above 10.
s32 ItemIconDraw2D(const KZS_VECTOR* point, s32 kind, f32 size);
// World icon at the point, turned by yaw and scaled; 0 for a kind above 10.
s32 ItemIconDraw(s32 kind, const KZS_VECTOR* point, KZS_ANGLE yaw, f32 scale);
