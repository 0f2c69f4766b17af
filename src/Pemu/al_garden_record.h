// The garden record: everything the garden keeps between visits, in one fixed layout that is
// also the payload of the garden save file. Two records are held side by side: the selected one
// (the garden being played) and the other one (a garden read for a visit from elsewhere).
#pragma once
#include <cstddef>

#include "src/Pemu/pemu.h"
#include "src/gametypes.h"

// One item of the garden (fruit, seed, headwear, drive or small animal), 20 bytes.
struct GardenItemRecord {
    s16 kind;  // -1 = free
    s16 area;  // 1-3 the garden it lies in, -1 none
    s16 param; // fruit: growth (0 = no fruit)
    s16 age;   // fruit: number of stores survived
    f32 pos[3];
};
static_assert(sizeof(GardenItemRecord) == 20);

enum : s32 {
    GARDEN_SLOT_COUNT = 24,
    GARDEN_RECORD_SIZE = 51820,
    GARDEN_CHECK_OFFSET = 51812,
};

struct GardenRecord {
    u32 zero;
    u32 id[2];       // garden id: 0, then a value of the id generator
    u32 openAreas;   // 0x04 kindergarten, 0x10 hero garden, 0x40 dark garden open
    u32 toyFlags;    // toys present, and the race's further bits
    u8 reserved20[8];
    u32 serialCounter;  // creature serial numbers
    u8 trees[3][7][8];  // tree slots of gardens 1-3
    GardenItemRecord fruit[40];
    GardenItemRecord seeds[12];
    GardenItemRecord headwear[24];
    GardenItemRecord animals[10]; // drives and small animals
    u8 raceBlock[592];            // race and karate progress
    u8 reserved2512[32];
    u8 shopBlock[116];
    PemuSlot slots[GARDEN_SLOT_COUNT];
    u8 check[8]; // check value and filler
};
static_assert(sizeof(GardenRecord) == GARDEN_RECORD_SIZE);
static_assert(offsetof(GardenRecord, serialCounter) == 28 && offsetof(GardenRecord, trees) == 32);
static_assert(offsetof(GardenRecord, fruit) == 200 && offsetof(GardenRecord, seeds) == 1000);
static_assert(offsetof(GardenRecord, headwear) == 1240 && offsetof(GardenRecord, animals) == 1720);
static_assert(offsetof(GardenRecord, raceBlock) == 1920 && offsetof(GardenRecord, shopBlock) == 2544);
static_assert(offsetof(GardenRecord, slots) == 2660 && offsetof(GardenRecord, check) == GARDEN_CHECK_OFFSET);

extern GardenRecord GardenRecords[2];
// The game core's chosen card slot: record 1 is selected when it is exactly 1.
extern s32 SelectedCardSlot;

GardenRecord* GardenRecordCurrent();
GardenRecord* GardenRecordOther();
u32* GardenIdGet();
// The garden id generator; its state is kept across visits so that new gardens differ.
u32 GardenIdNoise();

s32 GardenOpenTest(u32 mask);
s32 GardenFlagBitTest(s32 bit);
void GardenRecordNew();
void GardenEggsNew();
// The first empty creature slot of the selected record, zeroed; null when all are used.
PemuSlot* GardenSlotNew();
// A free creature slot made a new egg of the colour code (0..68; another is the plain egg, logged):
// kind 1, the current garden its home, new genes that carry the code, so that the egg takes its
// colour when it is made. Null when every slot is taken.
PemuSlot* GardenEggSlotNew(s32 colour);
s32 GardenResidentCount(s32 area);
// Makes a damaged record playable: slot kinds above 25 are emptied.
void GardenRecordRepair(GardenRecord* record);

// Item regions by registry category: 2 drives and animals, 3 fruit, 7 seeds, 9 headwear.
GardenItemRecord* GardenItemRecordFree(s32 category);
void GardenItemRecordClear(GardenItemRecord* record);
void GardenItemRegionClear(s32 category);
// Records in use (kind not negative); for fruit also the ripe fruit on the trees.
s32 GardenItemCount(s32 category);
s32 GardenItemCapacity(s32 category);
// Slots in use + carried eggs + 7 for each closed garden (hero, dark).
s32 GardenPlaceCount();

// The selection lists: 0-2 gardens 1-3 of record 0, 3-5 gardens 1-3 of record 1.
extern PemuSlot* PemuSelectLists[6][8];
void PemuSelectListBuild(s32 type);

void GardenResidentsSpawn();
// The garden's trees and items from the record (areas 1-3).
void GardenObjectsSpawn();
// The registered items write their records back (position, area; fruit growth and age).
void GardenItemsStore();
void GardenObjectsStore();

// Spawn points of the three gardens (16 each).
extern const f32 GardenSpawnPoints[3][16][3];

// The creature (or ziv) player 1 carries into a new area: GardenCarryNote remembers its slot and
// whether it faced the player; GardenCarriedPemuRestore makes it again 3 in front of player 1,
// turned as it was, in player 1's hands, and forgets the note (null when nothing was noted).
struct Task;
void GardenCarryNote(Task* creature);
Task* GardenCarriedPemuRestore();

// The item player 1 carried into a new area (a drive or animal, fruit, seed or headwear record
// noted at the change) is made again 3 in front of player 1 and put in its hands; in a garden its
// record moves to that garden. The note stays (a race visit keeps it for the way back). Null when
// nothing is noted or its record is empty; a note that is no item record is logged.
Task* GardenCarriedItemRestore();

// The held item is given up: its record cleared, the carried notes (the garden module's carried
// category and record) forgotten, the held object let go and retired.
void GardenCarriedItemDiscard();
