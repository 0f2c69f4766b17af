// The garden record: selection, a new garden, the creature slots, and turning the residents into
// live creatures when a garden area starts and back before the garden is left or saved.
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_link.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "src/Kzutil/kzmath.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_save.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/random.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/task.h"

GardenRecord GardenRecords[2];
s32 SelectedCardSlot = 0;

const f32 GardenSpawnPoints[3][16][3] = {
    {{-132.27f, 12.93f, -140.57f}, {-157.98f, 20.67f, -67.38f}, {60.93f, 0.0f, -66.52f}, {20.48f, 0.25f, -72.79f},
     {-87.52f, 8.0f, -152.34f}, {-58.61f, 2.24f, 5.39f}, {49.57f, 10.0f, 53.68f}, {-8.12f, 9.59f, 50.53f},
     {-126.04f, 12.0f, -45.7f}, {-6.38f, 0.0f, -148.2f}, {34.71f, 0.25f, -37.96f}, {-26.44f, 0.0f, -57.23f},
     {69.84f, 9.78f, 3.59f}, {-14.27f, 0.1f, -101.63f}, {40.83f, 0.0f, -94.11f}, {-35.07f, 0.0f, -161.74f}},
    {{-7.5f, 0.0f, 7.5f}, {104.0f, 0.0f, 70.0f}, {-62.0f, 0.0f, 0.0f}, {-0.5f, 33.8f, -68.0f},
     {-107.5f, 0.0f, 35.0f}, {-3.5f, 0.0f, 85.0f}, {91.0f, 1.6f, -110.0f}, {-44.0f, 5.5f, -58.0f},
     {54.0f, 0.0f, 39.0f}, {85.0f, 0.0f, 90.0f}, {-7.5f, 0.0f, 7.5f}, {104.0f, 0.0f, 7.0f},
     {-148.0f, 0.0f, 0.0f}, {-0.5f, 33.8f, -68.0f}, {-107.5f, 0.0f, 35.0f}, {-3.5f, 0.0f, -85.0f}},
    {{-13.0f, 0.0f, -12.0f}, {-27.0f, 0.0f, -85.0f}, {-95.0f, 0.0f, 26.0f}, {105.0f, 0.0f, -111.0f},
     {22.0f, 0.0f, 33.0f}, {-8.0f, 0.0f, -63.0f}, {137.0f, 0.7f, 15.0f}, {14.5f, 0.0f, -118.0f},
     {-112.0f, 2.5f, -55.0f}, {-54.0f, 0.0f, 85.0f}, {-13.0f, 0.0f, -12.0f}, {-27.0f, 0.0f, -85.0f},
     {-95.0f, 0.0f, 26.0f}, {105.0f, 0.0f, -111.0f}, {22.0f, 0.0f, 33.0f}, {-8.0f, 0.0f, -63.0f}},
};

namespace {
void TreesNew(GardenRecord* r) {
    for (s32 g = 0; g < 3; ++g) {
        for (s32 t = 0; t < 7; ++t) {
            u8* slot = r->trees[g][t];
            std::memset(slot, 0, 8);
            if (t >= 3) continue;
            slot[0] = 8;
            slot[1] = 5;
            slot[4] = static_cast<u8>(PemuRand() * 80.0f);
            slot[5] = static_cast<u8>(PemuRand() * 100.0f);
            slot[6] = static_cast<u8>(PemuRand() * 50.0f);
        }
    }
}

void ItemRegionClear(GardenItemRecord* items, s32 count) {
    for (s32 i = 0; i < count; ++i) {
        std::memset(&items[i], 0, sizeof items[i]);
        items[i].kind = -1;
        items[i].area = -1;
    }
}
} // namespace

GardenRecord* GardenRecordCurrent() {
    return &GardenRecords[SelectedCardSlot == 1 ? 1 : 0];
}

GardenRecord* GardenRecordOther() {
    return &GardenRecords[SelectedCardSlot == 1 ? 0 : 1];
}

u32* GardenIdGet() {
    return GardenRecordCurrent()->id;
}

u32 GardenIdNoise() {
    //! The state is not restarted when the garden module begins, so that every new garden of a
    //! run gets an id of its own (the other-garden check compares ids).
    GardenIdNoiseState = static_cast<s32>(static_cast<u32>(GardenIdNoiseState) * 1664525u + 1013904223u);
    return static_cast<u32>(GardenIdNoiseState) ^ (static_cast<u32>(GameRandom()) << 8);
}

s32 GardenOpenTest(u32 mask) {
    return (GardenRecordCurrent()->openAreas & mask) ? 1 : 0;
}

s32 GardenFlagBitTest(s32 bit) {
    if (bit < 0 || bit > 31) return 0;
    return (GardenRecordCurrent()->toyFlags >> bit) & 1u;
}

void GardenEggsNew() {
    GardenRecord* r = GardenRecordCurrent();
    std::memset(r->slots, 0, sizeof r->slots);
    static const u8 kAreas[4] = {1, 1, 2, 3};
    for (s32 i = 0; i < 4; ++i) {
        PemuSlot* s = &r->slots[i];
        s->kind = 1;
        s->homeArea = kAreas[i];
        PemuGenesNew(s->genes);
    }
    for (s32 g = 116; g <= 121; ++g) r->slots[0].genes[g] = 0;
    r->slots[2].genes[114] = r->slots[2].genes[115] = 5;
    r->slots[3].genes[114] = r->slots[3].genes[115] = static_cast<u8>(-5);
}

void GardenRecordNew() {
    GardenRecord* r = GardenRecordCurrent();
    std::memset(r, 0, sizeof *r);
    r->id[0] = 0;
    r->id[1] = GardenIdNoise();
    TreesNew(r);
    r->raceBlock[0] = 1;
    r->raceBlock[5] = 1;
    for (s32 i = 6; i <= 31; ++i) r->raceBlock[i] = 0xFF;
    GardenEggsNew();
    ItemRegionClear(r->animals, 10);
    ItemRegionClear(r->fruit, 40);
    ItemRegionClear(r->seeds, 12);
    ItemRegionClear(r->headwear, 24);
}

PemuSlot* GardenSlotNew() {
    GardenRecord* r = GardenRecordCurrent();
    for (PemuSlot& s : r->slots) {
        if (s.kind != 0) continue;
        std::memset(&s, 0, sizeof s);
        return &s;
    }
    return nullptr;
}

PemuSlot* GardenEggSlotNew(s32 colour) {
    PemuSlot* s = GardenSlotNew();
    if (!s) return nullptr;
    if (colour < 0 || colour > 68) {
        GameLogWarn("garden: egg colour %d unknown, the egg is plain", static_cast<int>(colour));
        colour = 0;
    }
    s->kind = 1;
    s->homeArea = static_cast<u8>(GardenArea);
    PemuGenesNew(s->genes);
    s->genes[PEMU_GENE_ZIV_COLOUR] = static_cast<u8>(colour);
    return s;
}

s32 GardenResidentCount(s32 area) {
    s32 n = 0;
    for (const PemuSlot& s : GardenRecordCurrent()->slots)
        if (s.kind != 0 && s.homeArea == area) ++n;
    return n;
}

void GardenRecordRepair(GardenRecord* record) {
    for (s32 i = 0; i < GARDEN_SLOT_COUNT; ++i) {
        PemuSlot& s = record->slots[i];
        if (s.kind <= 25) continue;
        GameLogWarn("garden record: creature slot %d has kind %d, emptied", static_cast<int>(i), static_cast<int>(s.kind));
        std::memset(&s, 0, sizeof s);
    }
    // The kindergarten finds its students by their seats. A creature on a seat the class does not
    // have (at or beyond its count, or one another creature already holds), or a ziv on a seat,
    // would stay in class, out of every garden, for good: it goes home instead.
    const auto* c = reinterpret_cast<const ClassroomRecord*>(record->shopBlock);
    const s32 seats = c->count <= 4 ? c->count : 0;
    u32 taken = 0;
    for (s32 i = 0; i < GARDEN_SLOT_COUNT; ++i) {
        PemuSlot& s = record->slots[i];
        if (s.kind == 0 || s.kinderChoice == 255) continue;
        const u32 bit = 1u << (s.kinderChoice & 31);
        if (s.kind >= 2 && s.kinderChoice < seats && !(taken & bit)) {
            taken |= bit;
            continue;
        }
        GameLogWarn("garden record: creature slot %d sits on seat %d of a class of %d; it goes home",
                    static_cast<int>(i), static_cast<int>(s.kinderChoice), static_cast<int>(seats));
        s.kinderChoice = 255;
    }
}

namespace {
GardenItemRecord* Region(GardenRecord* r, s32 category, s32* count) {
    switch (category) {
    case 2:
        *count = 10;
        return r->animals;
    case 3:
        *count = 40;
        return r->fruit;
    case 7:
        *count = 12;
        return r->seeds;
    case 9:
        *count = 24;
        return r->headwear;
    default:
        *count = 0;
        return nullptr;
    }
}

// Entries of a category in the shop's carried-items list (goods bought and not yet brought in):
// its count at offset 36 of the shop block, its five pairs {category, index} from offset 104.
s32 CarriedOfCategory(const GardenRecord* r, s32 category) {
    const u32 carried = static_cast<u32>(r->shopBlock[36]) | static_cast<u32>(r->shopBlock[37]) << 8;
    s32 n = 0;
    for (u32 i = 0; i < carried && i < 5; ++i)
        if (r->shopBlock[104 + 2 * i] == category) ++n;
    return n;
}
} // namespace

s32 GardenItemCapacity(s32 category) {
    s32 n = 0;
    Region(GardenRecordCurrent(), category, &n);
    return n;
}

GardenItemRecord* GardenItemRecordFree(s32 category) {
    s32 n = 0;
    GardenItemRecord* items = Region(GardenRecordCurrent(), category, &n);
    for (s32 i = 0; i < n; ++i)
        if (items[i].kind < 0) return &items[i];
    return nullptr;
}

void GardenItemRecordClear(GardenItemRecord* record) {
    if (record) ItemRegionClear(record, 1);
}

void GardenItemRegionClear(s32 category) {
    s32 n = 0;
    GardenItemRecord* items = Region(GardenRecordCurrent(), category, &n);
    if (items) ItemRegionClear(items, n);
}

s32 GardenItemCount(s32 category) {
    GardenRecord* r = GardenRecordCurrent();
    s32 n = 0;
    GardenItemRecord* items = Region(r, category, &n);
    s32 used = 0;
    for (s32 i = 0; i < n; ++i)
        if (items[i].kind >= 0) ++used;
    if (category == 3)
        for (auto& garden : r->trees)
            for (auto& tree : garden) {
                // Fruit hang only on a standing adult or garden tree: a plot whose tree died keeps
                // its last slot bytes in its record, but bears nothing.
                if (tree[1] != 3 && tree[1] != 5) continue;
                for (s32 b = 4; b <= 6; ++b)
                    // A slot's growth byte is signed: one waiting to start is below 0, not ripe.
                    if (static_cast<s8>(tree[b]) > 44) ++used;
            }
    // Goods waiting to be brought in take their record then: they count as in the garden.
    if (n > 0) used += CarriedOfCategory(r, category);
    return used;
}

s32 GardenPlaceCount() {
    GardenRecord* r = GardenRecordCurrent();
    s32 n = 0;
    for (const PemuSlot& s : r->slots)
        if (s.kind != 0) ++n;
    n += CarriedOfCategory(r, 1);
    if (!(r->openAreas & 0x10)) n += 7;
    if (!(r->openAreas & 0x40)) n += 7;
    return n;
}

PemuSlot* PemuSelectLists[6][8];

void PemuSelectListBuild(s32 type) {
    std::memset(PemuSelectLists, 0, sizeof PemuSelectLists);
    for (s32 rec = 0; rec < 2; ++rec) {
        s32 filled[3] = {0, 0, 0};
        for (PemuSlot& s : GardenRecords[rec].slots) {
            if (s.homeArea < 1 || s.homeArea > 3 || s.kinderChoice != 255) continue;
            const s32 k = s.kind;
            bool listed = false;
            if (type == 0) listed = k >= 2 && k <= 25;
            if (type == 1) listed = k > 1 && (k < 7 || (k - 7) % 3 != 0);
            if (type == 2) listed = k > 1 && (k < 6 || (k - 6) % 3 != 0);
            s32& n = filled[s.homeArea - 1];
            if (!listed || n >= 8) continue;
            PemuSelectLists[rec * 3 + s.homeArea - 1][n++] = &s;
        }
    }
}

namespace {
bool LentToPort(const PemuSlot* s) {
    if (!LinkManager) return false;
    for (const LinkPortRecord& p : LinkManager->ports)
        if (p.slot == s) return true;
    return false;
}

// A creature carried in from another garden into one that already has more than seven residents:
// one of them, the n-th listed (n random 0..7), moves to another garden. The first of the two
// others (in the fixed order) is dropped when it has more than seven; the second is taken when it
// has fewer than eight and, while the first is still open, at even odds; else the carried
// creature's old garden takes it. Null when nobody moves.
PemuSlot* OverflowResident(GardenRecord* r, s32* dest) {
    auto* carried = static_cast<PemuSlot*>(GardenCarriedSlot);
    const s32 g = GardenArea;
    if (!carried || carried->kind == 0 || carried->homeArea == g || GardenResidentCount(g) <= 7) return nullptr;
    static const s32 kOthers[3][2] = {{2, 3}, {1, 3}, {1, 2}};
    const s32 first = kOthers[g - 1][0], second = kOthers[g - 1][1];
    const bool firstOpen = GardenResidentCount(first) <= 7;
    if (GardenResidentCount(second) < 8 && (!firstOpen || PemuRand() < 0.5f)) {
        *dest = second;
    } else {
        *dest = firstOpen ? first : carried->homeArea;
    }
    const s32 n = static_cast<s32>(PemuRand() * 8.0f) & 7;
    s32 k = 0;
    for (PemuSlot& s : r->slots)
        if (s.kind != 0 && s.homeArea == g && &s != carried && k++ == n) return &s;
    return nullptr;
}
} // namespace

void GardenResidentsSpawn() {
    if (GardenArea < 1 || GardenArea > 3) return;
    GardenRecord* r = GardenRecordCurrent();
    s32 dest = 0;
    PemuSlot* moving = OverflowResident(r, &dest);
    for (PemuSlot& s : r->slots) {
        if (s.homeArea != GardenArea) continue;
        if (&s == LinkTransferSlot()) continue; // in the transporter machine: handed out by it
        if (&s == GardenCarriedSlot) continue; // the carried one comes with the player
        if (LentToPort(&s)) continue;
        const s32 point = static_cast<s32>(PemuRand() * 16.0f) & 15;
        const f32* p = GardenSpawnPoints[GardenArea - 1][point];
        if (&s == moving) {
            s.homeArea = static_cast<u8>(dest);
            continue;
        }
        const s32 yaw = static_cast<s32>(PemuRand() * 65536.0f);
        if (s.kind == 0) continue;
        if (s.kind == 1) {
            CreatePemu(&s, 0, nullptr, p, yaw); // the ziv hands itself to the ziv code
            continue;
        }
        if (s.kinderChoice != 255) continue;
        CreatePemu(&s, 0, nullptr, p, yaw);
    }
}

namespace {
bool InGarden() {
    return GardenArea >= 1 && GardenArea <= 3;
}

void RandomSpawnPoint(GardenItemRecord* r) {
    const s32 n = static_cast<s32>(PemuRand() * 15.0f);
    const f32* p = GardenSpawnPoints[GardenArea - 1][n < 0 ? 0 : n > 14 ? 14 : n];
    r->pos[0] = p[0];
    r->pos[1] = p[1];
    r->pos[2] = p[2];
}

Task* HeadwearMake(GardenItemRecord* r, const KZS_VECTOR* p, s32 yaw) {
    return ALO_ObakeHeadCreate(r->kind, p, yaw, nullptr, r);
}

Task* AnimalMake(GardenItemRecord* r, const KZS_VECTOR* p, s32 yaw) {
    if (r->kind > 20) return VendraDriveCreate(r->kind - 21, p, nullptr, r);
    return AL_MinimalCreate(r->kind, p, yaw, nullptr, r);
}

Task* FruitMake(GardenItemRecord* r, const KZS_VECTOR* p, s32 yaw) {
    if (r->param < 0 || r->param > AL_FRUIT_BITES)
        GameLogWarn("garden record: a fruit with %d bites left, cleared", static_cast<int>(r->param));
    if (r->param < 1 || r->param > AL_FRUIT_BITES) return nullptr; // no fruit: the record is cleared
    return FruitCreate(r->kind, p, yaw, nullptr, r);
}

Task* SeedMake(GardenItemRecord* r, const KZS_VECTOR* p, s32) {
    return SeedCreate(r->kind, p, nullptr, r);
}

// The object of an item record of the category (drive or animal, fruit, seed, headwear); a kind
// out of the category's range or a record its maker refuses clears the record (logged), null.
Task* ItemMake(s32 category, GardenItemRecord* r, const KZS_VECTOR* p, s32 yaw) {
    Task* (*make)(GardenItemRecord*, const KZS_VECTOR*, s32) = nullptr;
    s32 maxKind = -1;
    switch (category) {
    case ALW_CAT_ANIMAL: make = AnimalMake, maxKind = 24; break;
    case ALW_CAT_FRUIT: make = FruitMake, maxKind = AL_FRUIT_KINDS - 1; break;
    case ALW_CAT_SEED: make = SeedMake, maxKind = AL_SEED_KINDS - 1; break;
    case ALW_CAT_HEADWEAR: make = HeadwearMake, maxKind = AL_HEADWEAR_KIND_MAX; break;
    default: return nullptr;
    }
    Task* t = r->kind <= maxKind ? make(r, p, yaw) : nullptr;
    if (!t) {
        if (r->kind > maxKind)
            GameLogWarn("garden record: item of category %d has kind %d, cleared", static_cast<int>(category),
                        static_cast<int>(r->kind));
        ItemRegionClear(r, 1);
    }
    return t;
}

// 3 ahead of player 1: a player of heading h faces along (cos h, sin h) on the ground plane.
KZS_VECTOR InFrontOfPlayer(const TaskData1* p) {
    return {p->pos.x + 3.0f * kzCos(p->ang[1]), p->pos.y, p->pos.z + 3.0f * kzSin(p->ang[1])};
}

// Player 1 takes the object in its hands.
void Hold(Task* t, TaskData1* p, PlayerWork* pw) {
    pw->held = t;
    p->action = 26;
    p->status |= PLST_HOLDING;
    t->data1->status |= 0x8000; // carried
}
// One item region: records of this garden make their objects, records of the other gardens
// wait, the rest are cleared. A kind the maker refuses clears the record.
void ItemsSpawn(s32 category) {
    s32 n = 0;
    GardenItemRecord* items = Region(GardenRecordCurrent(), category, &n);
    for (s32 i = 0; i < n; ++i) {
        GardenItemRecord& r = items[i];
        if (r.kind >= 0 && r.area == GardenArea) {
            if (&r == GardenCarriedData) continue;
            if (!std::isfinite(r.pos[0]) || !std::isfinite(r.pos[1]) || !std::isfinite(r.pos[2])) {
                // A damaged save's item lies at no place: it is made at a spawn point instead.
                GameLogWarn("garden: item %d of category %d lies at no place; put at a spawn point", i,
                            category);
                RandomSpawnPoint(&r);
            }
            const KZS_VECTOR p = {r.pos[0], r.pos[1], r.pos[2]};
            const s32 yaw = static_cast<s32>(PemuRand() * 65536.0f);
            ItemMake(category, &r, &p, yaw);
        } else if (r.kind < 0 || r.area < 1 || r.area > 3) {
            ItemRegionClear(&r, 1);
        }
    }
}
} // namespace

void GardenObjectsSpawn() {
    if (!InGarden()) return;
    const s32 g = GardenArea - 1;
    for (s32 i = 0; i < 7; ++i) {
        const KZS_VECTOR p = {GardenTreePositions[g][i][0], GardenTreePositions[g][i][1], GardenTreePositions[g][i][2]};
        GrowTreeCreate(&p, GardenRecordCurrent()->trees[g][i]);
    }
    for (s32 category : {ALW_CAT_ANIMAL, ALW_CAT_FRUIT, ALW_CAT_SEED, ALW_CAT_HEADWEAR})
        ItemsSpawn(category);
}

void GardenItemsStore() {
    for (s32 category : {ALW_CAT_ANIMAL, ALW_CAT_FRUIT, ALW_CAT_SEED, ALW_CAT_HEADWEAR}) {
        s32 n = 0;
        GardenItemRecord* items = Region(GardenRecordCurrent(), category, &n);
        for (s32 i = 0; i < ALW_Capacity[category]; ++i) {
            ALW_Entry& e = ALW_Table[category][i];
            auto* r = static_cast<GardenItemRecord*>(e.data);
            if (!e.task || !r || !e.task->data1) continue;
            if (r < items || r >= items + n) continue; // not a record of this region
            const TaskData1* d = e.task->data1;
            if (category == ALW_CAT_FRUIT) r->param = static_cast<s16>(AlFruitBites(e.task));
            if (d->status & AL_ITEM_BY_PLAYER) {
                if (InGarden()) {
                    RandomSpawnPoint(r);
                } else {
                    r->pos[0] = 0.0f;
                }
            } else {
                if (category == ALW_CAT_FRUIT && ++r->age >= 9) {
                    // The fruit stays until the area ends, without its record: a later store
                    // must not write into the freed record another item may take.
                    ItemRegionClear(r, 1);
                    e.data = nullptr;
                    continue;
                }
                r->pos[0] = d->pos.x;
                r->pos[1] = d->pos.y;
                r->pos[2] = d->pos.z;
                if (InGarden() && (d->pos.y < -100.0f || ColliHitByTag(e.task, 205))) RandomSpawnPoint(r);
            }
            if (InGarden()) r->area = static_cast<s16>(GardenArea);
        }
    }
}

void GardenObjectsStore() {
    // Creatures work on their slots directly. The check block is renewed for the save.
    if (InGarden())
        for (s32 i = 0; i < ALW_Capacity[ALW_CAT_TREE]; ++i)
            if (Task* t = ALW_Table[ALW_CAT_TREE][i].task) GrowTreeSaveWrite(t);
    GardenItemsStore();
    GardenCheckMake(GardenRecordCurrent());
}

void GardenCarriedItemDiscard() {
    void* const record = GardenCarriedData;
    if (record && GardenCarriedCategory >= 0) GardenItemRecordClear(static_cast<GardenItemRecord*>(record));
    GardenCarriedCategory = -1;
    GardenCarriedData = nullptr;
    PlayerWork* pw = PlayerWorkTbl[0];
    if (pw && pw->held) {
        Task* held = pw->held;
        pw->held = nullptr;
        // The item lives until its next exec: it forgets the freed record at once.
        if (ALW_Entry* e = ALW_EntryOf(held); e && record && e->data == record) e->data = nullptr;
        if (PlayerData1Tbl[0]) PlayerData1Tbl[0]->status &= static_cast<u16>(~0x800u);
        TaskRetire(held);
    }
}

void GardenCarryNote(Task* creature) {
    const TaskData1* d = creature ? creature->data1 : nullptr;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!d) return;
    GardenCarriedSlot = PemuWorkOf(creature)->slot;
    GardenCarriedFaced = 0;
    if (p) {
        const s32 toPlayer = kzAngleFromRadians(std::atan2(p->pos.x - d->pos.x, p->pos.z - d->pos.z));
        const s16 off = static_cast<s16>(toPlayer - d->ang[1]);
        GardenCarriedFaced = (off < 0 ? -off : off) < 0x4000 ? 1 : 0;
    }
}

Task* GardenCarriedPemuRestore() {
    auto* slot = static_cast<PemuSlot*>(GardenCarriedSlot);
    GardenCarriedSlot = nullptr;
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    if (!slot || slot->kind == 0 || !p || !pw) return nullptr;
    if (pw->held) PlayerDropHeld(0, p);
    const KZS_VECTOR front = InFrontOfPlayer(p);
    const f32 at[3] = {front.x, front.y, front.z};
    const s32 heading = p->ang[1] + (GardenCarriedFaced ? 0 : 0x8000);
    Task* t = CreatePemu(slot, 0, nullptr, at, heading);
    if (!t || !t->data1) return nullptr;
    if ((GardenArea == 6 || GardenArea == 7) && slot->kind != 1) {
        PemuWork* w = PemuWorkOf(t);
        w->flags |= PEMU_FLAG_SCRIPT;
        w->flags &= ~PEMU_FLAG_LIFE;
    }
    Hold(t, p, pw);
    return t;
}

Task* GardenCarriedItemRestore() {
    const s32 c = GardenCarriedCategory;
    auto* r = static_cast<GardenItemRecord*>(GardenCarriedData);
    TaskData1* p = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    if (!r || !p || !pw) return nullptr;
    s32 n = 0;
    const GardenItemRecord* items = nullptr;
    if (c == ALW_CAT_ANIMAL || c == ALW_CAT_FRUIT || c == ALW_CAT_SEED || c == ALW_CAT_HEADWEAR)
        items = Region(GardenRecordCurrent(), c, &n);
    const auto addr = reinterpret_cast<uintptr_t>(r), first = reinterpret_cast<uintptr_t>(items);
    if (!items || addr < first || addr >= first + sizeof(GardenItemRecord) * static_cast<u32>(n) ||
        (addr - first) % sizeof(GardenItemRecord) != 0) {
        GameLogWarn("garden record: the carried item (category %d) has no record of its kind, not made",
                    static_cast<int>(c));
        return nullptr;
    }
    if (r->kind < 0) return nullptr;
    if (pw->held) PlayerDropHeld(0, p);
    const KZS_VECTOR at = InFrontOfPlayer(p);
    Task* t = ItemMake(c, r, &at, p->ang[1]);
    if (!t || !t->data1) return nullptr;
    Hold(t, p, pw);
    if (InGarden()) r->area = static_cast<s16>(GardenArea);
    return t;
}
