// The garden world registry ("ALW"): every live thing of the garden that creatures can see,
// hold, aim at or talk to has one entry, found by category and index. An entry belongs to its
// task while its task pointer is set; the task keeps the entry pointer in its 56-byte record
// slot (creatures and eggs also keep the index in their work record's registry index byte).
// The control task ALW_Control resets the registry at every area set-up, points the garden's
// light and paces the creatures' life timers.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    ALW_CATEGORY_COUNT = 11,
    ALW_CATEGORY_SIZE = 64, // entries per category in the table
    ALW_CAT_PEMU = 0,
    ALW_CAT_EGG = 1,
    ALW_CAT_ANIMAL = 2,
    ALW_CAT_FRUIT = 3,
    ALW_CAT_OTHER = 4,
    ALW_CAT_TREE = 5,
    ALW_CAT_TOY = 6,
    ALW_CAT_SEED = 7,
    ALW_CAT_HEADWEAR = 9,
};

enum : s16 {
    ALW_STATE_TAKEN = 0x1,   // a creature has taken hold of the object (cleared when let go)
    ALW_STATE_HELD = 0x2,    // a held position has been stored
};

struct ALW_Entry {
    s16 category; // 0-10, fixed at init
    s16 index;    // 0-63 within the category, fixed at init
    s16 kind;     // the caller's kind value
    s16 state;    // flags (ALW_STATE_*)
    void* data;   // the caller's data: a creature's slot, an item's record
    s32 linkId;   // shared by two linked entries, -1 none
    KZS_VECTOR heldPos; // where a holder wants the held object
    s32 holdYaw;        // the holder's yaw, written with the held position
    f32 holdSize;       // how far in front of the hands a held item sits (set by the item)
    f32 holdOffset;     // how far a held item sits below the hands (set by the item)
    u32 work[2];        // the owner's scratch
    f32 cameraDist;     // distance to the camera, written by the garden objects' visibility test
    s16 command;        // one-word mailbox
    s16 aux;            // -1 when reset
    s32 auxWord;        // 0 when reset
    Task* task;         // owner; null = free
    ALW_Entry* partner; // the entry this one is linked to
    ALW_Entry* target;  // the entry this one aims at
};
static_assert(sizeof(ALW_Entry) == 72);
static_assert(offsetof(ALW_Entry, heldPos) == 16 && offsetof(ALW_Entry, task) == 60);
static_assert(offsetof(ALW_Entry, holdSize) == 32 && offsetof(ALW_Entry, cameraDist) == 48);

extern ALW_Entry ALW_Table[ALW_CATEGORY_COUNT][ALW_CATEGORY_SIZE];
extern s32 ALW_Count[ALW_CATEGORY_COUNT];
extern const s32 ALW_Capacity[ALW_CATEGORY_COUNT];
extern u16 ALW_LinkIdCounter; // 0..255, wraps to 0; survives area changes
extern Task* ALW_Control;     // the control task, null when none
// The creature and ziv tasks run their per-frame step only while this is set.
extern s32 PemuUpdateEnabled;

// The entry a task keeps in its 56-byte record slot (null when not registered).
ALW_Entry* ALW_EntryOf(Task* task);

s32 ALW_Register(s32 category, Task* task, s32 kind, void* data);
s32 ALW_Remove(Task* task);
void ALW_EntryReset(ALW_Entry* entry);
void ALW_Init();

Task* ALW_GetNth(s32 category, s32 n);
ALW_Entry* ALW_GetNthEntry(s32 category, s32 n);

void ALW_SetTarget(Task* task, Task* other);
s32 ALW_TurnToTarget(Task* task, Task* fallback, s32 rate);
f32 ALW_TargetDistance(Task* task, Task* fallback);

s32 ALW_Pair(Task* a, Task* b);
s32 ALW_LinkOneWay(Task* a, Task* b);
s32 ALW_Unpair(Task* task);
ALW_Entry* ALW_GetPartner(Task* task);
ALW_Entry* ALW_GetPartnerOfCat(Task* task, s32 category);
// The task of the mutual partner (ALW_GetPartner), or null.
Task* ALW_PartnerTask(Task* task);
s32 ALW_LinkedElsewhere(Task* task, Task* other);
s32 ALW_HeldPosValid(Task* task);
// 1 when a creature has taken hold of the task's object (state ALW_STATE_TAKEN).
s32 AlItemIsHeld(Task* task);

s32 ALW_SendCommand(Task* task, s32 value);
s32 ALW_TakeCommand(Task* task);

// The control task (level 1): resets the registry and switches the creatures' step on.
s32 ALW_ControlCreate();
// Points the garden's main light (light 0) along a direction (normalised here; a zero one is left).
void GardenMainLightSet(f32 x, f32 y, f32 z);
// The growing-fruit counter: each tree fruit slot that grows counts itself in every frame (one
// counter a frame parity, cleared by the control task when its parity comes round); the count of
// the frame before is complete.
void ALW_GrowingFruitCount();
s32 ALW_GrowingFruitLastFrame();
