// The kindergarten's shop (see the header).
#include "src/Pemu/stg_kinder/kinder_shop.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_message.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"
#include "src/Pemu/al_msg.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Pemu/stg_stadium/ring_counter.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/random.h"
#include "src/task.h"
#include "src/texture.h"

// Set by KinderShopExec on its first run and put back to null by Destruct. The step, display and
// destructor code all compare its room with their own task, so a second task running the same code
// leaves the record alone.
KinderShopRecord* KinderShop = nullptr;

// ---- The item catalogue ----
namespace {
// The array sits in a struct because a constexpr function can't return a plain array, and the Make
// functions below return whole tables by value.
template <s32 N> struct Records {
    ItemRecord r[N];
};
// Works as an ordinary threshold in the comparison with the emblem count, so it keeps an entry out
// as long as the count stays below 999.
constexpr s16 kNever = 999;
// Item file entries: the categories' records follow one another in the item file.
constexpr s16 kNameBase1 = 0, kNameBase3 = 69, kNameBase7 = 93, kNameBase9 = 100, kNameBase16 = 185;

// A blank record has no price and no sell value and is shut out by kNever, so the Make functions
// fill in just the indices that are traded. Name and description share one entry number: index 2
// of the seeds gets 93 + 2 = 95 for both.
template <s32 N> constexpr Records<N> Blank(s16 nameBase) {
    Records<N> t{};
    for (s32 i = 0; i < N; i++)
        t.r[i] = {0, 0, kNever, static_cast<s16>(nameBase + i), static_cast<s16>(nameBase + i), 0};
    return t;
}

// Indices 1 to 13 hold the plain eggs and 28 to 40 the same eggs at ten times the price, which is
// why KinderShopStockBuild adds 27 to change one into the other. Egg 6 costs 500 and egg 33 costs
// 5000. The emblem field stays at kNever because eggs are gated by kStockRows instead, and the
// sell value stays 0, so the shop won't buy eggs back.
constexpr Records<69> MakeEggs() {
    Records<69> t = Blank<69>(kNameBase1);
    constexpr s32 p[13] = {500, 400, 800, 600, 600, 500, 1000, 800, 500, 1500, 600, 600, 2000};
    for (s32 i = 0; i < 13; i++) {
        t.r[1 + i].price = p[i];
        t.r[28 + i].price = p[i] * 10;
    }
    return t;
}

// Fills indices 5 to 12 and 20 to 23. The stock builder reads the emblem field only for 20 and 21;
// fruit 5 to 11 are added by chance alone. Fruit 12, 22 and 23 carry kNever and aren't put into
// the stock, but they have a sell value, so a held one can be sold.
constexpr Records<24> MakeFruit() {
    Records<24> t = Blank<24>(kNameBase3);
    constexpr s32 p[8] = {120, 120, 80, 80, 80, 300, 200, 400};
    constexpr s32 s[8] = {40, 40, 20, 20, 20, 80, 50, 60};
    for (s32 i = 0; i < 8; i++) {
        t.r[5 + i].price = p[i];
        t.r[5 + i].sell = s[i];
        t.r[5 + i].emblems = i == 7 ? kNever : 0;
    }
    constexpr s32 p2[4] = {300, 300, 1000, 1000};
    constexpr s32 s2[4] = {50, 50, 100, 100};
    for (s32 i = 0; i < 4; i++) {
        t.r[20 + i].price = p2[i];
        t.r[20 + i].sell = s2[i];
        t.r[20 + i].emblems = i < 2 ? 0 : kNever;
    }
    return t;
}

constexpr Records<7> MakeSeeds() {
    Records<7> t = Blank<7>(kNameBase7);
    constexpr s32 p[7] = {500, 200, 400, 400, 300, 300, 300};
    constexpr s32 s[7] = {150, 50, 100, 100, 80, 80, 80};
    for (s32 i = 0; i < 7; i++)
        t.r[i] = {p[i], s[i], 0, static_cast<s16>(kNameBase7 + i), static_cast<s16>(kNameBase7 + i), 0};
    return t;
}

// Fills indices 3 to 15, each with its own emblem threshold. Index 12 needs 97, 13 needs 107 and
// 14 needs 117; the headwear draw in KinderShopStockBuild depends on those three positions.
constexpr Records<85> MakeHeadwear() {
    Records<85> t = Blank<85>(kNameBase9);
    constexpr s32 p[13] = {2000, 6000, 4000, 2000, 6000, 4000, 2000, 4000, 6000, 8000, 10000, 20000, 3000};
    constexpr s32 s[13] = {500, 1500, 1000, 500, 1500, 1000, 500, 1000, 1500, 2000, 2500, 5000, 700};
    constexpr s16 e[13] = {7, 77, 47, 17, 67, 37, 27, 57, 87, 97, 107, 117, kNever};
    for (s32 i = 0; i < 13; i++) {
        t.r[3 + i].price = p[i];
        t.r[3 + i].sell = s[i];
        t.r[3 + i].emblems = e[i];
    }
    return t;
}

// The thresholds 100, 140 and 180 are repeated as plain numbers in KinderShopStockBuild and
// KinderShopRestock, which don't read these fields, so both places have to change together. With a
// sell value of 0 these goods can't be sold back.
constexpr Records<3> MakeSpecials() {
    Records<3> t = Blank<3>(kNameBase16);
    constexpr s32 p[3] = {10000, 20000, 30000};
    constexpr s16 e[3] = {100, 140, 180};
    for (s32 i = 0; i < 3; i++) {
        t.r[i].price = p[i];
        t.r[i].emblems = e[i];
    }
    return t;
}

constexpr Records<69> kEggs = MakeEggs();
constexpr Records<24> kFruit = MakeFruit();
constexpr Records<7> kSeeds = MakeSeeds();
constexpr Records<85> kHeadwear = MakeHeadwear();
constexpr Records<3> kSpecials = MakeSpecials();

// A row is open from needed emblems on. From bright emblems on, its egg has a 0.3 chance of
// becoming the dearer one 27 indices higher. Which of the three candidates is used comes from
// ShopEggChoice, so it depends on the garden id and not on chance.
struct StockRow {
    s16 needed, bright;
    s8 candidates[3];
};
constexpr StockRow kStockRows[10] = {
    {5, 40, {2, 2, 2}},     {10, 50, {6, 9, 1}},     {15, 60, {12, 4, 5}},  {20, 70, {8, 3, 11}},
    {30, 80, {7, 7, 7}},    {90, 140, {10, 10, 10}}, {100, 150, {9, 1, 6}}, {110, 160, {4, 5, 12}},
    {120, 170, {3, 11, 8}}, {130, 180, {13, 13, 13}},
};
struct Chance {
    u8 item, percent;
};
constexpr Chance kFruitChances[4] = {{5, 70}, {6, 70}, {10, 50}, {11, 50}};

// An entry that doesn't fit is dropped silently. The lower bound matters too, because the count
// lives in the garden record and is used directly as an array index.
void Append(ShopBlock* b, u8 category, u8 index) {
    if (b->stockCount < 0 || b->stockCount >= SHOP_STOCK_MAX) return;
    b->stock[b->stockCount][0] = category;
    b->stock[b->stockCount][1] = index;
    b->stockCount++;
}

// Picks n different entries of list (count entries) at random, ascending by list order.
s32 PickAscending(s32 count, s32 n, bool* picked) {
    // The caller's array must hold count flags. When n reaches count every entry is marked and no
    // random number is drawn; a count of 0 marks nothing and returns 0.
    for (s32 i = 0; i < count; i++)
        picked[i] = n >= count;
    if (n >= count) return count;
    for (s32 k = 0; k < n;) {
        const s32 i = static_cast<s32>(PemuRand() * static_cast<f32>(count));
        // A repeated draw is thrown away and k stays put, so the loop ends only after n different
        // entries. The test against count also rejects an index equal to count, should the random
        // value reach 1.
        if (i < count && !picked[i]) {
            picked[i] = true;
            k++;
        }
    }
    return n;
}

void TwoOfThree(ShopBlock* b, u8 category, u8 first) {
    bool picked[3];
    PickAscending(3, 2, picked);
    for (s32 i = 0; i < 3; i++)
        if (picked[i]) Append(b, category, static_cast<u8>(first + i));
}

// Byte numbers start at 100, so 103 reads word100[3]. BuyStep sets these bytes to 1 when a special
// item is bought, and the stock code offers such an item only while its byte is 0.
u8 Progress8(s32 byte) {
    return Progress.word100[byte - 100];
}
} // namespace

// The position in this table is the category number. Categories without goods have a count of 0,
// so ItemCatalogGet returns null for every index in them.
const ItemCatalogEntry ItemCatalog[ITEM_CATEGORIES] = {
    {nullptr, 0}, {kEggs.r, 69},     {nullptr, 0}, {kFruit.r, 24}, {nullptr, 0}, {nullptr, 0},
    {nullptr, 0}, {kSeeds.r, 7},     {nullptr, 0}, {kHeadwear.r, 85}, {nullptr, 0}, {nullptr, 0},
    {nullptr, 0}, {nullptr, 0},      {nullptr, 0}, {nullptr, 0},   {kSpecials.r, 3},
};

const ItemRecord* ItemCatalogGet(ItemRef ref) {
    // The index is signed. A stored byte above 127 becomes negative in the cast the callers make,
    // for example 200 becomes -56, and is rejected here before the table is touched.
    if (ref.category >= ITEM_CATEGORIES || ref.index < 0) return nullptr;
    const ItemCatalogEntry& c = ItemCatalog[ref.category];
    return ref.index < c.count ? &c.records[ref.index] : nullptr;
}

s32 KinderEmblemCount() {
    return SaveImageBuf.emblemCount;
}

// ---- The shop block ----
ShopBlock* ShopBlockCurrent() {
    return reinterpret_cast<ShopBlock*>(GardenRecordCurrent()->shopBlock);
}

void ShopBlockCheck(ShopBlock* b) {
    if (!b) return;
    auto clean = [](u8 (*list)[2], s32* count, s32 max, const char* what) {
        // A count outside its range says nothing about how many entries are real, so the list is
        // emptied rather than cut to the maximum.
        if (*count < 0 || *count > max) {
            GameLogWarn("kindergarten: %s count %d out of range, emptied", what, *count);
            *count = 0;
        }
        // The list is compacted in place. kept can't run ahead of i, so no entry is overwritten
        // before it has been read, and the surviving entries keep their order.
        s32 kept = 0;
        for (s32 i = 0; i < *count; i++) {
            const ItemRef ref = {list[i][0], static_cast<s8>(list[i][1])};
            if (!ItemCatalogGet(ref)) {
                GameLogWarn("kindergarten: %s entry (%d, %d) has no item, dropped", what, list[i][0], list[i][1]);
                continue;
            }
            list[kept][0] = list[i][0];
            list[kept][1] = list[i][1];
            kept++;
        }
        *count = kept;
    };
    clean(b->stock, &b->stockCount, SHOP_STOCK_MAX, "stock");
    clean(b->carried, &b->carriedCount, SHOP_CARRIED_MAX, "carried-items");
}

s32 ShopCarriedAdd(ShopBlock* b, u8 category, u8 index) {
    if (!b || b->carriedCount < 0 || b->carriedCount >= SHOP_CARRIED_MAX) return 0;
    b->carried[b->carriedCount][0] = category;
    b->carried[b->carriedCount][1] = index;
    b->carriedCount++;
    return 1;
}

// The sum wraps at 32 bits and loses its top bit before the division, leaving 0, 1 or 2. The ids 4
// and 3 give 7 % 3 = 1, the second candidate of every row, and the same garden gets the same
// answer at each restock.
s32 ShopEggChoice(const u32* id) {
    return static_cast<s32>(((id[0] + id[1]) & 0x7FFFFFFFu) % 3u);
}

// Only appends, so the caller must set stockCount to 0 first, as KinderShopRestock does. The third
// special item isn't handled here; KinderShopRestock adds it afterwards.
void KinderShopStockBuild(ShopBlock* b, s32 emblems) {
    // 1. Eggs.
    s32 eggs[10];
    s32 n = 0;
    const s32 choice = ShopEggChoice(GardenRecordCurrent()->id);
    for (const StockRow& row : kStockRows) {
        // A garden with 12 emblems opens the rows for 5 and 10, so n is 2. Below 5 emblems no row
        // opens and the stock has no eggs.
        if (row.needed > emblems) continue;
        s32 egg = row.candidates[choice];
        // With 40 emblems the first row can turn egg 2, at 400 rings, into egg 29 at 4000.
        if (emblems >= row.bright && PemuRand() < 0.3f) egg += 27;
        eggs[n++] = egg;
    }
    // One to five eggs are wanted. If fewer rows are open than that, PickAscending marks them all,
    // so every open row is sold.
    const s32 want = 1 + static_cast<s32>(5.0f * PemuRand());
    bool picked[10];
    PickAscending(n, want, picked);
    for (s32 i = 0; i < n; i++)
        if (picked[i]) Append(b, 1, static_cast<u8>(eggs[i]));
    // 2. Fruit by chance.
    for (const Chance& c : kFruitChances)
        if (static_cast<s32>(100.0f * PemuRand()) < c.percent) Append(b, 3, c.item);
    // 3. Two of the fruit trio.
    TwoOfThree(b, 3, 7);
    // 4. Seeds.
    Append(b, 7, 0);
    // One seed out of indices 1 to 3 joins the stock with a chance of 0.7. The remainder by 3
    // keeps the index in that range even if the product reaches 3.
    if (PemuRand() < 0.7f) Append(b, 7, static_cast<u8>(1 + static_cast<s32>(3.0f * PemuRand()) % 3));
    // 5. Two of the second seed trio.
    TwoOfThree(b, 7, 4);
    // 6. Headwear.
    s32 hats[85];
    s32 h = 0;
    for (s32 i = 0; i < 85; i++) {
        // Headwear 13 and 14 can't be drawn directly. They come up only in place of 12, through
        // the second roll below.
        if (i == 13 || i == 14) continue;
        const ItemRecord& r = kHeadwear.r[i];
        if (r.price > 0 && r.emblems <= emblems) hats[h++] = i;
    }
    // Up to 56 emblems at most five pieces qualify (thresholds 7, 17, 27, 37 and 47) and all of
    // them are stocked. The sixth qualifies at 57, and from there five are drawn.
    if (h > 5) {
        bool taken[85] = {};
        s32 got = 0;
        // Draws that hit a taken piece or fail the second roll are repeated, so the guard puts a
        // limit on the loop. If it runs out, the stock simply gets fewer than five pieces.
        for (s32 guard = 0; got < 5 && guard < 4096; guard++) {
            s32 pick = hats[static_cast<s32>(PemuRand() * static_cast<f32>(h)) % h];
            if (pick == 12) {
                // The roll gives 0 to 30: 0 to 4 choose headwear 14, 5 to 14 choose 13, and the
                // remaining 16 values leave 12. If the emblems don't reach the rarer piece, the
                // whole draw is discarded instead of falling back to 12. At 100 emblems,
                // therefore, a roll of 3 leads to a new draw.
                const s32 d = static_cast<s32>(31.0f * PemuRand());
                if (d < 5) {
                    if (emblems < kHeadwear.r[14].emblems) continue;
                    pick = 14;
                } else if (d < 15) {
                    if (emblems < kHeadwear.r[13].emblems) continue;
                    pick = 13;
                }
            }
            if (taken[pick]) continue;
            taken[pick] = true;
            got++;
        }
        // Walking the flags puts the headwear into the stock by index and not in the order it was
        // drawn.
        for (s32 i = 0; i < 85; i++)
            if (taken[i]) Append(b, 9, static_cast<u8>(i));
    } else {
        for (s32 i = 0; i < h; i++)
            Append(b, 9, static_cast<u8>(hats[i]));
    }
    // 7. The single fruit chance.
    s32 fruit = 20;
    // Picks between fruit 20 and 21 first, then gives the chosen one a 70 in 100 chance. At most
    // one of the two is in a stock.
    if (PemuRand() < 0.3f) fruit = 21;
    if (kFruit.r[fruit].emblems <= emblems && static_cast<s32>(100.0f * PemuRand()) < 70) Append(b, 3, static_cast<u8>(fruit));
    // 8. Special goods.
    if (PemuRand() < 0.1f && Progress8(103) == 0 && emblems >= 100) Append(b, 16, 0);
    if (PemuRand() < 0.1f && Progress8(100) == 0 && emblems >= 140) Append(b, 16, 1);
}

s32 KinderShopRestock(ShopBlock* b, u32 now, s32 emblems) {
    s32 rebuilt = 0;
    // A restock time of 0 is due at once, so a zeroed block gets its first stock on the first
    // visit.
    if (b->restock <= now) {
        b->stockCount = 0;
        KinderShopStockBuild(b, emblems);
        rebuilt = 1;
        if (b->stockCount > 0 && b->stock[b->stockCount - 1][0] == 16 && b->stock[b->stockCount - 1][1] == 2)
            b->stockCount--;
        // The third special item has its own roll, and its byte 101 must still be 0. The random
        // number is drawn before the byte and the emblems are looked at, provided there is room in
        // the stock.
        if (b->stockCount < SHOP_STOCK_MAX && PemuRand() < 0.1f && Progress8(101) == 0 && emblems >= 180)
            Append(b, 16, 2);
    }
    // Sets a new time after a rebuild, and also when the stored time lies further ahead than the
    // longest wait given here, 10800 + 14400 = 25200 frames. With now at 1000 and a stored 90000
    // the new time falls between 11800 and 26200, and the old stock stays. Without this, a time
    // stored under a much higher frame count would hold the stock back for that long.
    if (!(b->restock > now && b->restock - now <= static_cast<u32>(SHOP_RESTOCK_KEEP)))
        b->restock = now + 10800u + static_cast<u32>(14400.0f * PemuRand());
    return rebuilt;
}

// ---- The room ----
namespace {
KinderPanel PairPanel(s32 i) {
    return {440.0f, 180.0f + 40.0f * i, -1.0f, 0xDCDCDCFFu, 150.0f, 34.0f, KINDER_PANEL_SELECTABLE, {}, {}};
}

void Msg(KinderShopRecord* s, s32 n) {
    KinderWindowMsg(s->window, s->messages, n);
}

// Messages one after another, each once the window has shown the one before to its end.
void MsgChain(KinderShopRecord* s, std::initializer_list<s32> ns) {
    for (const s32* n = ns.begin(); n != ns.end(); ++n) {
        if (n != ns.begin()) KinderWindowWait(s->window);
        Msg(s, *n);
    }
}

// Message n with a number or a name in its placeholder.
void MsgWith(KinderShopRecord* s, s32 n, s32 number, const char* name) {
    KinderMsgNote(n);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
    char out[512];
    // A name takes precedence over the number. When a name lookup gives null, the digits are used,
    // so message 17 in BuyStep would then show 0.
    if (KinderMsgFill(out, sizeof out, AlMsgTableGet(s->messages, n), name ? name : digits))
        KinderWindowText(s->window, out);
}

void PairOpen(KinderShopRecord* s, s32 first, s32 second, u8 start) {
    // The cursor is set before the buttons are made because they are given its address. Buying
    // starts on yes (0), selling on no (1). Slots 0 and 1 of pair hold the buttons, 2 and 3 their
    // labels.
    s->yesNo = start;
    for (s32 i = 0; i < 2; i++) {
        const KinderPanel p = PairPanel(i);
        s->pair[i] = KinderButtonWithLabel(static_cast<u8>(i), &p, 0xFFFF6A00u, &s->yesNo, s->room,
                                           AlMsgTableGet(s->messages, i == 0 ? first : second), &s->pair[2 + i]);
    }
}

// Also runs when no pair is open, for instance when buy mode is left from the list, so the entries
// may be null.
void PairClose(KinderShopRecord* s) {
    for (Task*& t : s->pair)
        KinderPieceRetire(&t);
}

// The item previewed: its model's turn restarts and its description replaces the last one.
void Preview(KinderShopRecord* s, ItemRef ref) {
    s->preview = ref;
    // The record is null for a reference outside the catalogue. The description window is then
    // left empty, and Display draws no preview.
    s->previewRecord = ItemCatalogGet(ref);
    s->turn = 0;
    s->previewTurn[0] = s->previewTurn[1] = 0;
    s->zoom = 1.0f;
    // The window is opened once and reused while the cursor moves through the list; PreviewClose
    // frees it.
    if (!s->describe) s->describe = KinderWindowOpen(340.0f, 224.0f, 260.0f, 100.0f);
    if (!s->describe) return;
    AlMsgWindowClear(s->describe);
    if (s->previewRecord) KinderWindowText(s->describe, AlMsgTableGet(s->items, s->previewRecord->description));
}

void PreviewClose(KinderShopRecord* s) {
    // Clearing the record is what takes the preview off the screen. The next TextsUpdate then
    // drops its name and price.
    s->previewRecord = nullptr;
    KinderWindowFree(&s->describe);
}

// While 0x200 is held in buy mode player 1's pad turns the preview by its stick and zooms it by
// its triggers (the second less the first).
void PreviewTurnStep(KinderShopRecord* s) {
    const KZS_PAD* pad = PortPad[0];
    if (!pad) return;
    s->previewTurn[0] += pad->x1;
    s->previewTurn[1] += pad->y1;
    // The zoom changes with every step while the triggers differ: a difference of 100 adds 0.013.
    // It is held between 1 and 3.
    const f32 z = s->zoom + static_cast<f32>(pad->trigger2 - pad->trigger1) * 0.00013f;
    s->zoom = z < 1.0f ? 1.0f : z > 3.0f ? 3.0f : z;
}

// Up and down move the yes/no cursor; 1 when one of them was pressed.
bool YesNoMove(KinderShopRecord* s, u32 press) {
    if (press & KINDER_PAD_UP) {
        s->yesNo = 0;
    } else if (press & KINDER_PAD_DOWN) {
        s->yesNo = 1;
    } else {
        return false;
    }
    KinderSe(KINDER_SE_MOVE);
    return true;
}

bool WindowEmpty(KinderShopRecord* s) {
    return KinderWindowEmpty(s->window) != 0;
}

ItemRef HeldItem() {
    const auto* rec = static_cast<const GardenItemRecord*>(GardenCarriedData);
    // The pair 255 and -1 stands for no item; ItemCatalogGet answers it with null, so state 10 of
    // Step takes the refusal branch.
    if (GardenCarriedCategory < 0 || !rec) return {255, -1};
    return {static_cast<u8>(GardenCarriedCategory), static_cast<s8>(rec->kind)};
}

// 1 when buy mode asks to leave.
s32 BuyStep(KinderShopRecord* s) {
    ShopBlock* b = ShopBlockCurrent();
    const u32 press = PadPress[0];
    // Returning here freezes the rest of buy mode, so a press made while the button is held
    // neither moves the cursor nor confirms anything.
    if (PadHeld[0] & 0x200u) {
        PreviewTurnStep(s);
        return 0;
    }
    const s32 count = b->stockCount;
    // State 0 browses the list, 1 asks yes or no, 2 removes the bought row once the messages are
    // over, and 3 waits for the window to empty and goes back to 0.
    switch (s->buyState) {
    case 0: {
        const u8 old = s->cursor;
        if ((press & KINDER_PAD_UP) && s->cursor > 0) s->cursor--;
        if ((press & KINDER_PAD_DOWN) && s->cursor + 1 < count) s->cursor++;
        if (s->cursor != old) {
            // Keeps the cursor within the four visible rows. With top at 2, moving to row 6 makes
            // top 3.
            if (s->cursor < s->top) s->top = s->cursor;
            if (s->cursor > s->top + 3) s->top = static_cast<u8>(s->cursor - 3);
            Preview(s, {b->stock[s->cursor][0], static_cast<s8>(b->stock[s->cursor][1])});
            KinderSe(KINDER_SE_MOVE);
            // A press that moved the cursor ends the step, so a confirm in the same frame can't
            // buy the newly reached item unseen.
            break;
        }
        if (press & KINDER_PAD_CONFIRM) {
            const ItemRecord* r = s->previewRecord;
            const s32 price = r ? r->price : 0;
            if (RingStore < static_cast<u32>(price)) {
                Msg(s, 19);
                KinderSe(KINDER_SE_REFUSE);
                s->buyState = 3;
            } else {
                PairOpen(s, 7, 10, 0);
                MsgWith(s, 17, 0, AlMsgTableGet(s->items, r ? r->name : -1));
                MsgWith(s, 16, price, nullptr);
                KinderSe(KINDER_SE_CONFIRM);
                s->buyState = 1;
            }
        } else if (press & KINDER_PAD_CANCEL) {
            KinderSe(KINDER_SE_CANCEL);
            return 1;
        }
        break;
    }
    case 1: {
        if (YesNoMove(s, press)) break;
        // Cancel on yes only moves the cursor to no; a second cancel closes the question.
        if ((press & KINDER_PAD_CANCEL) && s->yesNo == 0) {
            s->yesNo = 1;
            KinderSe(KINDER_SE_CANCEL);
        } else if (((press & KINDER_PAD_CONFIRM) || (press & KINDER_PAD_CANCEL)) && s->yesNo == 1) {
            PairClose(s);
            s->buyState = 3;
        } else if (press & KINDER_PAD_CONFIRM) {
            const ItemRef ref = s->preview;
            const ItemRecord* r = s->previewRecord;
            if (!r) {
                PairClose(s);
                s->buyState = 3;
                break;
            }
            if (ref.category == 16) {
                // Maps special items 0, 1 and 2 to bytes 103, 100 and 101, the same ones the stock
                // code tests. Both must agree, or a bought item would be offered again.
                static constexpr s32 kByte[3] = {103, 100, 101};
                Progress.word100[kByte[ref.index >= 0 && ref.index < 3 ? ref.index : 0] - 100] = 1;
            } else {
                // Eggs count against 24 garden places, other goods against the capacity of their
                // own category. This and the carried-list check come before payment, so a refusal
                // costs no rings.
                const bool full = ref.category == 1 ? GardenPlaceCount() >= 24
                                                    : GardenItemCount(ref.category) >= GardenItemCapacity(ref.category);
                if (full) {
                    Msg(s, 21);
                    PairClose(s);
                    s->buyState = 3;
                    break;
                }
                if (b->carriedCount >= SHOP_CARRIED_MAX) {
                    MsgWith(s, 20, SHOP_CARRIED_MAX, nullptr);
                    PairClose(s);
                    s->buyState = 3;
                    break;
                }
                ShopCarriedAdd(b, ref.category, static_cast<u8>(ref.index));
            }
            Msg(s, 18);
            // The price was compared with RingStore in state 0, and the selection can't change
            // while the question is open.
            RingStoreSet(static_cast<s32>(RingStore) - r->price);
            PairClose(s);
            // Fruit below index 20 and seeds stay on the shelf and can be bought repeatedly. Eggs,
            // headwear, fruit from 20 on and special goods go through state 2, which takes the row
            // out.
            const bool again = (ref.category == 3 && ref.index < 20) || ref.category == 7;
            s->buyState = again ? 3 : 2;
        }
        break;
    }
    case 2:
        if (!WindowEmpty(s)) break;
        if (s->cursor < b->stockCount) {
            // Shifting the later rows down keeps their order. The removal waits for the window to
            // empty, so the row stays visible while the purchase messages run.
            for (s32 i = s->cursor; i + 1 < b->stockCount; i++) {
                b->stock[i][0] = b->stock[i + 1][0];
                b->stock[i][1] = b->stock[i + 1][1];
            }
            b->stockCount--;
        }
        // Pulls the view back so that it doesn't run past the end. Buying from seven rows with top
        // at 3 leaves six, and top becomes 2; with four rows or fewer it becomes 0.
        if (s->top > b->stockCount - 4) s->top = static_cast<u8>(b->stockCount - 4 > 0 ? b->stockCount - 4 : 0);
        // An emptied stock ends buy mode before the preview would read a row that no longer
        // exists.
        if (b->stockCount <= 0) return 1;
        if (s->cursor >= b->stockCount) s->cursor = static_cast<u8>(b->stockCount - 1);
        Preview(s, {b->stock[s->cursor][0], static_cast<s8>(b->stock[s->cursor][1])});
        s->buyState = 3;
        break;
    default:
        if (WindowEmpty(s)) s->buyState = 0;
        break;
    }
    return 0;
}

// 1 when the sale is over.
s32 SellStep(KinderShopRecord* s) {
    const u32 press = PadPress[0];
    if (YesNoMove(s, press)) return 0;
    if ((press & KINDER_PAD_CONFIRM) && s->yesNo == 0) {
        const s32 sell = s->previewRecord ? s->previewRecord->sell : 0;
        // The held item goes first and the rings are added after it. The amount was read
        // beforehand from the preview's record, which points into the constant catalogue and
        // outlives the item.
        GardenCarriedItemDiscard();
        if (PlayerTaskTbl[0]) ColliReset(PlayerTaskTbl[0]);
        RingStoreSet(static_cast<s32>(RingStore) + sell);
        Msg(s, 25);
        return 1;
    } else if (press & (KINDER_PAD_CONFIRM | KINDER_PAD_CANCEL)) {
        // Unlike in buy mode, cancel ends the sale at once wherever the cursor stands.
        Msg(s, 27);
        return 1;
    }
    return 0;
}

void TextsFree(KinderShopRecord* s);

void Destruct(Task* task) {
    KinderShopRecord* s = KinderShop;
    // A task that doesn't own the record must not free it. The texts, windows and files are
    // released before the record because their pointers live in it.
    if (!s || s->room != task) return;
    TextsFree(s);
    KinderWindowFree(&s->window);
    KinderWindowFree(&s->describe);
    if (s->messages) FileFree(s->messages);
    if (s->items) FileFree(s->items);
    RingCounterHide();
    KinderServiceEnd();
    MEM_FREE(s);
    KinderShop = nullptr;
}

// ---- The list and the preview drawn ----
// A small model of each category's goods (eggs, fruit, seeds, headwear and the special goods).
const char* const kGoodsModels[ITEM_CATEGORIES] = {
    "object_kinder_goods_cat00", "object_kinder_goods_cat01", "object_kinder_goods_cat02",
    "object_kinder_goods_cat03", "object_kinder_goods_cat04", "object_kinder_goods_cat05",
    "object_kinder_goods_cat06", "object_kinder_goods_cat07", "object_kinder_goods_cat08",
    "object_kinder_goods_cat09", "object_kinder_goods_cat10", "object_kinder_goods_cat11",
    "object_kinder_goods_cat12", "object_kinder_goods_cat13", "object_kinder_goods_cat14",
    "object_kinder_goods_cat15", "object_kinder_goods_cat16"};
DataExportCache g_goods[ITEM_CATEGORIES];

void CanvasDrop(MsgCanvas** c) {
    if (*c) MsgCanvasFree(*c);
    *c = nullptr;
}

// Lays the rows' names and the preview's name and price out where what they show has changed.
void TextsUpdate(KinderShopRecord* s) {
    const ShopBlock* b = ShopBlockCurrent();
    for (s32 i = 0; i < 4; i++) {
        s16 entry = -1;
        if (s->buyOpen && s->top + i < b->stockCount) {
            const ItemRecord* r = ItemCatalogGet({b->stock[s->top + i][0], static_cast<s8>(b->stock[s->top + i][1])});
            if (r) entry = r->name;
        }
        // A row is left alone when its entry is unchanged and its text exists, or when it has
        // nothing to show. If the layout gave no canvas, it is tried again on the next frame. With
        // buyOpen at 0 every row's entry becomes -1 and its text is freed.
        if (entry == s->rowEntry[i] && (entry < 0 || s->rowText[i])) continue;
        CanvasDrop(&s->rowText[i]);
        s->rowEntry[i] = entry;
        const char* text = entry >= 0 ? AlMsgTableGet(s->items, entry) : nullptr;
        if (text) s->rowText[i] = AreaMessageCanvas(text, nullptr, nullptr);
    }
    // The name and the price each follow their own value: two goods of one price show their own
    // names.
    const ItemRecord* r = s->previewRecord;
    const s16 entry = r ? r->name : -1;
    if (entry != s->previewEntry) {
        CanvasDrop(&s->previewName);
        s->previewEntry = entry;
        const char* name = r ? AlMsgTableGet(s->items, r->name) : nullptr;
        if (name) s->previewName = AreaMessageCanvas(name, nullptr, nullptr);
    }
    // A sale shows what the shop pays and everything else shows the price, so setting sellOpen is
    // enough to have the number laid out again.
    const s32 price = !r ? -1 : s->sellOpen ? r->sell : r->price;
    if (price != s->previewShown) {
        CanvasDrop(&s->previewPrice);
        s->previewShown = price;
        if (r) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(price));
            s->previewPrice = AreaMessageCanvas(digits, nullptr, nullptr);
        }
    }
}

void TextsFree(KinderShopRecord* s) {
    for (MsgCanvas*& c : s->rowText)
        CanvasDrop(&c);
    CanvasDrop(&s->previewName);
    CanvasDrop(&s->previewPrice);
}

// A goods model at a screen point, turned by yaw (and tilted by pitch) and scaled.
void GoodsModelDraw(u8 category, f32 x, f32 y, s32 yaw, f32 scale, s32 pitch = 0) {
    if (category >= ITEM_CATEGORIES) return;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_goods[category], kGoodsModels[category], "kindergarten shop"));
    // KinderScreenPoint is asked last because the kzPopMatrix below has no push of its own in this
    // function and belongs to its success. The returns for a missing model or texture list
    // therefore happen before there is anything to pop.
    if (!model || !TexListSetIfLoaded(KinderObjTexList()) || !KinderScreenPoint(x, y, -30.0f)) return;
    kzRotateY(kzMatrixStack.current, yaw);
    if (pitch) kzRotateX(kzMatrixStack.current, pitch);
    kzScale(scale, scale, scale);
    kzSetDrawMatrices();
    kzDrawObject(model);
    kzPopMatrix();
}

// A text scaled down to fit a width, in the RGBA colour, its top left at (x, y).
void TextDraw(MsgCanvas* c, f32 x, f32 y, f32 fit, u32 rgba) {
    if (!c) return;
    const f32 w = static_cast<f32>(c->width);
    // A fit of 0 means no limit. A text 416 wide with a fit of 208 is drawn at 0.5, and a narrower
    // one isn't enlarged.
    const f32 k = fit > 0.0f && w > fit ? fit / w : 1.0f;
    // Moves alpha from the lowest byte to the highest: 0xFFFF6AFF becomes 0xFFFFFF6A.
    const u32 argb = rgba >> 8 | rgba << 24;
    MsgCanvasDraw(c, &argb, x, y, k, 1.0f);
}

void Display(Task* task) {
    KinderShopRecord* s = KinderShop;
    if (!s || s->room != task) return;
    AlMsgWindowDraw(s->window);
    if (s->buyOpen) {
        const ShopBlock* b = ShopBlockCurrent();
        // The rows follow from top at 46 units apart, starting at 136. The model depends on the
        // category alone, so two hats look alike, and only the cursor's row turns.
        for (s32 i = 0; i < 4 && s->top + i < b->stockCount; i++) {
            const f32 y = 136.0f + 46.0f * i;
            const bool at = s->top + i == s->cursor;
            TextDraw(s->rowText[i], 96.0f, y + 8.0f, 208.0f, at ? 0xFFFF6AFFu : 0xCECECEFFu);
            GoodsModelDraw(b->stock[s->top + i][0], 76.0f, y + 20.0f, at ? s->turn : 0, 0.6f);
        }
        if (s->top > 0) KinderNextMarkDraw(164.0f, 124.0f, 0);
        if (b->stockCount - s->top > 4) KinderNextMarkDraw(164.0f, 322.0f, 1);
    }
    if (s->previewRecord) {
        GoodsModelDraw(s->preview.category, 470.0f, 140.0f, s->previewTurn[0], s->zoom, s->previewTurn[1]);
        if (s->describe) AlMsgWindowDraw(s->describe);
        TextDraw(s->previewName, 360.0f, 170.0f, 220.0f, 0xFFFFFFFFu);
        // The price is set right-aligned, ending at x = 580, whatever its number of digits.
        if (s->previewPrice) TextDraw(s->previewPrice, 580.0f - static_cast<f32>(s->previewPrice->width), 198.0f, 0.0f, 0xFFFFFFFFu);
    }
}

void Step(KinderShopRecord* s) {
    ShopBlock* b = ShopBlockCurrent();
    // States 0 to 2 open the shop, wait and restock, and 3 to 6 run the menu. Buying goes through
    // 7 and 9, selling through 10, 11 and 12, or 13 on a refusal, and each of these returns to 3.
    // Leaving goes through 14 to 15, where nothing more happens.
    switch (s->state) {
    case 0:
        KinderServiceBegin(0.0f, 7.0f, 8.0f);
        s->buyer = KinderStaffFigureCreate(s->room, KINDER_FIGURE_BUYER, 0.0f, 0.0f, -11.9f, 0);
        s->keeper = KinderStaffFigureCreate(s->room, KINDER_FIGURE_KEEPER, -5.4f, 0.0f, -11.5f, 0);
        s->messages = KinderRoomMsgLoad("MsgAlKinderBl");
        s->items = KinderRoomMsgLoad("MsgAlItem");
        s->window = KinderWindowOpen(50.0f, 368.0f, 382.0f, 52.0f);
        RingCounterShow(640.0f, 68.0f, 2); // its right edge at the screen's
        // Has to come before the restock and the menu, since later states use the counts and
        // entries of the block as array indices without checking them again.
        ShopBlockCheck(b);
        MsgChain(s, {1, 2, 3});
        s->timer = 0;
        s->state = 1;
        break;
    case 1:
        // For 20 frames the garden's link ports are asked whether one is ready or connected.
        if (LinkManager)
            for (const LinkPortRecord& port : LinkManager->ports)
                if (port.conn == 2 || port.conn == 3) s->linked = 1;
        if (++s->timer >= 20) s->state = 2;
        break;
    case 2:
        // State 2 runs once per visit. The flag is remembered for the farewell in state 6.
        s->restocked = static_cast<u8>(KinderShopRestock(b, RealFrameCount, KinderEmblemCount()) ? 1 : s->restocked);
        s->state = 3;
        break;
    case 3: {
        // Waiting here lets the greeting, or the last message of a purchase or sale, finish before
        // the menu appears.
        if (!WindowEmpty(s)) break;
        const char* captions[3] = {AlMsgTableGet(s->messages, 6), AlMsgTableGet(s->messages, 8),
                                   AlMsgTableGet(s->messages, 11)};
        KinderMenuOpen(&s->menu, s->room, 3, captions, 470.0f, 150.0f, 44.0f, 0xFFFF6A00u);
        // The grey label only shows that there is nothing to buy. The entry can still be chosen,
        // and state 6 then goes straight back to 3.
        if (b->stockCount <= 0)
            if (KinderLabelWork* l = KinderLabelWorkOf(s->menu.labels[0])) l->colour = 0xFF808080u;
        s->state = 5;
        break;
    }
    case 5:
        if (KinderMenuStep(&s->menu)) s->state = 6;
        break;
    case 6: {
        const s32 choice = s->menu.cursor;
        KinderMenuClose(&s->menu);
        if (choice == 0) {
            if (b->stockCount > 0) {
                s->cursor = 0;
                s->top = 0;
                s->buyOpen = 1;
                s->buyState = 0;
                Preview(s, {b->stock[0][0], static_cast<s8>(b->stock[0][1])});
                s->state = 7;
            } else {
                s->state = 3;
            }
        } else if (choice == 1) {
            if (GardenCarriedCategory < 0) {
                Msg(s, 28);
                // Message 29 is optional: without text for it in the table, neither the wait nor
                // the message takes place.
                if (AlMsgTableGet(s->messages, 29) && AlMsgTableGet(s->messages, 29)[0]) {
                    KinderWindowWait(s->window);
                    Msg(s, 29);
                }
                s->state = 3;
            } else {
                s->state = 10;
            }
        } else {
            // Messages 12 and 13 come only after a visit that brought a new stock, and only below
            // 180 emblems, the highest threshold among the special goods.
            if (KinderEmblemCount() < 180 && s->restocked) {
                Msg(s, 12);
                if (const char* t = AlMsgTableGet(s->messages, 13); t && t[0]) {
                    KinderWindowWait(s->window);
                    Msg(s, 13);
                }
                KinderWindowWait(s->window);
            }
            Msg(s, 14);
            s->state = 14;
        }
        break;
    }
    case 7:
        if (BuyStep(s)) s->state = 9;
        break;
    case 9:  // the purchase is over
    case 12: // the sale is over
        // SellStep leaves its yes/no pair open, so it is closed here. Both flags are cleared
        // together because the two modes share this exit.
        PairClose(s);
        PreviewClose(s);
        s->buyOpen = 0;
        s->sellOpen = 0;
        s->state = 3;
        break;
    case 10: {
        const ItemRef held = HeldItem();
        Preview(s, held);
        // Goods with a sell value of 0, such as eggs and special goods, are refused here, as is a
        // held item without a catalogue record.
        if (s->previewRecord && s->previewRecord->sell > 0) {
            s->sellOpen = 1;
            Msg(s, 26);
            KinderWindowWait(s->window);
            MsgWith(s, 24, s->previewRecord->sell, nullptr);
            PairOpen(s, 9, 10, 1);
            s->state = 11;
        } else {
            Msg(s, 23);
            s->state = 13;
        }
        break;
    }
    case 11:
        if (SellStep(s)) s->state = 12;
        break;
    case 13:
        // The refused item stays in the preview until its message has been read to the end.
        if (!WindowEmpty(s)) break;
        PreviewClose(s);
        s->state = 3;
        break;
    case 14:
        if (!WindowEmpty(s)) break;
        RingCounterHide();
        AlItemIconVisible = 1;
        KinderRoomRequest(KINDER_CORRIDOR, 1);
        // State 15 has no case of its own, so the room change is requested only once while the
        // task keeps running.
        s->state = 15;
        break;
    default:
        break;
    }
}
} // namespace

void KinderShopExec(Task* task) {
    if (!KinderShop) {
        auto* s = static_cast<KinderShopRecord*>(MEM_ALLOC(sizeof(KinderShopRecord)));
        // When the allocation fails, KinderShop stays null and the next run tries again.
        if (!s) return;
        std::memset(s, 0, sizeof *s);
        s->room = task;
        s->zoom = 1.0f;
        // The zeros from memset won't do here, since 0 is a valid entry of the item file and would
        // pass for a text already laid out.
        for (s16& e : s->rowEntry)
            e = -1;
        s->previewShown = -1;
        s->previewEntry = -1;
        KinderShop = s;
        task->dest = Destruct;
        task->disp = Display;
    }
    KinderShopRecord* s = KinderShop;
    if (s->room != task) return;
    Step(s);
    AlMsgWindowStep(s->window);
    if (s->describe) AlMsgWindowStep(s->describe);
    s->turn += 256; // the cursor row's and the preview's model turn
    // Runs after Step so that the texts match the cursor, the view and the preview that Step has
    // just left behind.
    TextsUpdate(s);
}
