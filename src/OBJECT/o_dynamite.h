// Dynamite charges ("DYNAMITE"): small charges that blow up when a player attacks them or a
// player's explosive shot touches them, with a blast that damages what is near. Stage objects
// count the charges of their group still in place; stage modules read how many were blown.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;
struct SetFileEntry;

enum : s32 {
    DYNAMITE_MAX = 80,
    DYNAMITE_FADE = 20,     // frames after the blast before the charge leaves
    DYNAMITE_SHOT_KIND = 7, // common-record kind of the players' explosive shots
    SE_DYNAMITE_BLAST = 0x100C,
};

struct DynamiteEntry {
    SetFileEntry* key; // the charge's SET record; null when free or the charge is gone
    u32 group;
    f32 x, y, z;
};
static_assert(sizeof(DynamiteEntry) == 20);

extern DynamiteEntry DynamiteTable[DYNAMITE_MAX];
extern u8 DynamiteTableReady;  // set once the table was cleared in this stage
extern s32 DynamiteBlownCount; // charges blown up

void DynamiteCreate(Task* task);
// Registers a charge placed from a SET record (once; the first use in a stage clears the table).
void DynamiteRegister(Task* task);
void DynamiteUnregister(Task* task);
// Charges of the group still in place (0 before the table was set up).
s32 DynamiteCountGroup(u32 group);
// Forgets the stage's table and count (at every module exit).
void DynamiteTableReset();

// A charge's body: its one collision shape (list kind 2) with the radius it gives, and the enemy
// record whose holder DynamiteStruck reads.
struct ColliShape;
void DynamiteBodyAttach(Task* task, const ColliShape* shape);
// Whether a player's attack (the attacked status bit with player 0 or 1 as the enemy record's
// holder) or a player's explosive shot touched the object this step: the test of every charge
// and shot target. *holder gets the holder (255 without an enemy record).
bool DynamiteStruck(const Task* task, s32* holder = nullptr);
// The blinking red-and-white 30 x 30 target box of the stage charges and shot targets, centred
// on a screen point (x, y and 1 / depth); the material colour is put back after.
void DynamiteTargetBoxDraw(const KZS_VECTOR& screen);
