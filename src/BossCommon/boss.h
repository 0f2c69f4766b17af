// What every boss is built on.
//
// BOSS RECORD. A boss body keeps its private state in one BossWork, made by BossWorkCreate into
// the boss task's 16-byte slot (the slot holds a pointer to the larger record) and undone by
// BossWorkFree from the boss's destructor. A boss creation routine calls, in this order: the task
// with its data1; BossWorkCreate (withMove 1 for a boss that walks on the level through the
// movement work, which then also sits in the task's 64-byte slot); BossWorkExtraAlloc or its own
// MemManager block stored in `extra` (BossWorkFree frees it either way); MotionCtrlInit of
// `motion` with its table; `health`; and, when the fight begins, BossGaugeCreate with the address
// of the float its gauge watches and BossTitleCreate (boss_title.h). Its destructor frees any
// block of its own in the 64-byte slot first and calls BossWorkFree last.
//
// HEALTH GAUGE. One task per fight that watches a float: one unit of health is 32 pixels of bar,
// the value at creation counts as full. It waits 41 frames, fills at 0.8 pixel a frame, follows
// the float down at 0.4 pixel a frame (never up), turns red at 32 pixels or less, and once empty
// closes at 1.6 a frame and frees itself. Its textures (the list BossGaugeTexList, 12 entries of
// "boss_pwguage_tex") are loaded by the stage that shows it.
//
// RETRY HINT. BossHintShow makes a messenger speak the stage's message min(retries, count) - 1
// once the player has failed the boss at least once.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct MoveWork;
struct MotionCtrl;
struct KZS_TEXTURE_LIST;

// The record of a boss, in its task's 16-byte slot (zeroed when made).
struct BossWork {
    u32 user0; // free for the boss
    u32 user1;
    MoveWork* moveWork; // also the task's 64-byte slot when present; null for a boss that moves itself
    MotionCtrl* motion; // always present, zeroed; the boss initialises it
    void* extra;        // the boss's private block (MemManager), freed by BossWorkFree
    u32 user5;
    u32 user6;
    KZS_VECTOR point; // reference point (body centre or aim point)
    f32 health;       // gauge units (32 pixels each)
};
static_assert(sizeof(BossWork) == 44);
static_assert(offsetof(BossWork, moveWork) == 8 && offsetof(BossWork, extra) == 16);
static_assert(offsetof(BossWork, point) == 28 && offsetof(BossWork, health) == 40);

// The BossWork of a task (null when it has none).
BossWork* BossWorkOf(const Task* task);
// Makes the record (and the movement work when withMove is non-zero); null, with nothing left
// allocated, when an allocation fails.
BossWork* BossWorkCreate(Task* task, s32 withMove);
BossWork* BossWorkCreateMoving(Task* task);
// A zeroed block of size bytes into `extra`; null (extra unchanged) for a null work or when the
// allocation fails.
void* BossWorkExtraAlloc(BossWork* work, u32 size);
// Frees extra, motion and the movement work (clearing the 64-byte slot only when it held that);
// the record itself goes with the task.
void BossWorkFree(Task* task);
// point := position + offset.
void BossPointSet(const KZS_VECTOR* position, BossWork* work, const KZS_VECTOR* offset);
// After a failed try: the messenger speaks message min(StageRetryCount, hintCount) - 1 at player
// `player` raised by 20, owned by `owner`. Nothing on the first try.
void BossHintShow(s32 hintCount, s32 player, Task* owner);
// A table export of count records of size bytes each (motion tables, node and model tables):
// null when it is missing or when its records would run past the data module, which is said
// once in the log, so the boss takes its own plain table instead of reading past the data.
void* BossTableExport(const char* name, u32 count, u32 size);
// The check alone: table when its count records lie within their image, else null.
void* BossTableWithin(void* table, u32 count, u32 size, const char* name);

// angles[0] := pitch asin(-y / |v|), angles[1] := heading atan2(x, z) (16-bit units), angles[2]
// := 0; nothing when |v| is 0.
void DirToAnglesBoss(const KZS_VECTOR* v, KZS_ANGLE* angles);

// ---- Health gauge ----
enum : u8 {
    BOSS_GAUGE_WAIT = 0,
    BOSS_GAUGE_FILL = 1,
    BOSS_GAUGE_FOLLOW = 2,
    BOSS_GAUGE_CLOSE = 3,
};
// The gauge's texture list: hyoji_hpbar, the frame pieces f0-f4, the caption enemy0-4, f5.
extern KZS_TEXTURE_LIST BossGaugeTexList;

// A child of parent (null: the level-3 task "BossPowerGuageExec") watching *health; null when
// the task cannot be made. The gauge's data1: action = state, timer = wait counter, ang[0] = the
// watched pointer, pos.x = shown value (pixels), pos.z = fill speed, scale.y = drain speed,
// scale.z = full health.
Task* BossGaugeCreate(Task* parent, f32* health);
void BossPowerGuageExec(Task* task);
void BossGaugeDisplay(Task* task);
// The right anchor of the bar for the current window (582 at 4:3).
f32 BossGaugeAnchorX();
// The watched float of a gauge task.
f32* BossGaugeWatched(const Task* task);
