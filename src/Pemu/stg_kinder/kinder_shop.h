// The kindergarten's shop: goods bought with the garden's ring money (eggs, fruit, seeds,
// headwear and three special goods), the held item sold back, and the stock that changes with
// time and the emblem count. Also the item catalogue and the garden record's shop block.
#pragma once
#include <cstddef>

#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/gametypes.h"

struct Task;
struct AlMsgWindow;
struct MsgCanvas;

enum : s32 {
    ITEM_CATEGORIES = 17,
    SHOP_STOCK_MAX = 32,
    SHOP_CARRIED_MAX = 5,
    SHOP_RESTOCK_KEEP = 25200, // frames a restock time may lie ahead
};

struct ItemRecord {
    s32 price;  // 0: never sold
    s32 sell;   // 0: not bought back
    s16 emblems; // least emblem count to be offered (999 never by that rule)
    s16 name;    // entry of "MsgAlItem"
    s16 description;
    s16 pad;
};
static_assert(sizeof(ItemRecord) == 16);

struct ItemCatalogEntry {
    const ItemRecord* records;
    s32 count;
};
extern const ItemCatalogEntry ItemCatalog[ITEM_CATEGORIES];
struct ItemRef {
    u8 category;
    s8 index;
};
// The record, or null when the category is above 16 or the index is outside the category.
const ItemRecord* ItemCatalogGet(ItemRef ref);

// The classroom's record: the first bytes of the shop block.
struct ClassroomRecord {
    u8 lessons[4]; // lesson codes of seats 0-3
    u32 start[4];  // play time when each lesson began
    u8 count;      // students 0..4
    u8 finished[4];
    u8 pad[3];
};
static_assert(offsetof(ClassroomRecord, count) == 20 && offsetof(ClassroomRecord, finished) == 21);

// The shop block of the garden record (116 bytes at 2544).
struct ShopBlock {
    ClassroomRecord classroom;
    u32 restock;      // RealFrameCount of the next restock
    s32 stockCount;
    s32 carriedCount; // the carried-items list
    u8 stock[SHOP_STOCK_MAX][2];
    u8 carried[SHOP_CARRIED_MAX][2];
    u8 pad[2];
};
static_assert(sizeof(ShopBlock) == 116);
static_assert(offsetof(ShopBlock, restock) == 28 && offsetof(ShopBlock, stock) == 40);
static_assert(offsetof(ShopBlock, carried) == 104);

// The current garden record's shop block.
ShopBlock* ShopBlockCurrent();
// Drops stock and carried entries without a catalogue record and counts outside their range.
void ShopBlockCheck(ShopBlock* b);
// Appends to the carried-items list; 0 when it is full.
s32 ShopCarriedAdd(ShopBlock* b, u8 category, u8 index);

// A new stock for the emblem count and garden id (entries appended to the block's stock).
void KinderShopStockBuild(ShopBlock* b, s32 emblems);
// The restock of a visit; 1 when a new stock was built.
s32 KinderShopRestock(ShopBlock* b, u32 now, s32 emblems);
// The garden's choice among the three candidate eggs of a row.
s32 ShopEggChoice(const u32* gardenId);

struct KinderShopRecord {
    u32 state;
    u32 buyState;
    KinderMenu menu;
    u8 cursor;
    u8 top;
    u8 yesNo;
    u8 restocked;
    u8 buyOpen;
    u8 sellOpen;
    s32 turn;           // the cursor row's model turn
    s32 previewTurn[2]; // the preview's two turn angles, moved by the stick while 0x200 is held
    f32 zoom;           // the preview's zoom, 1..3
    ItemRef preview;
    const ItemRecord* previewRecord;
    AlMsgWindow* window;
    AlMsgWindow* describe; // the previewed item's description
    u8 linked;             // a link port reported ready or connected while the shop opened
    u8* messages;
    u8* items;
    Task* room;
    Task* pair[4];
    s32 timer;
    Task* buyer;
    Task* keeper;
    // The texts the list and preview show, laid out when their entry changes: the four rows'
    // names, the preview's name and its price.
    MsgCanvas* rowText[4];
    s16 rowEntry[4]; // "MsgAlItem" entry laid out per row, -1 none
    MsgCanvas* previewName;
    MsgCanvas* previewPrice;
    s32 previewShown; // the price laid out, -1 none
    s16 previewEntry; // "MsgAlItem" entry of the name laid out, -1 none
};
extern KinderShopRecord* KinderShop;

// The emblem count of the live save and the special-goods progress bytes.
s32 KinderEmblemCount();
