// The homing shot of the unmanned gun of the Wendrel stages ("DrrTamaExec"): a glowing ball with
// a short trail that spins up, homes ever more strongly on the nearest player within 500, sinks
// a little, bursts in sparks when it touches something, ends on any posted request and gives up
// 180 frames after player 1 has left its gun's range (1200 frames at most). It carries an enemy
// work record so that lock-on attacks can aim at it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// The shot's own record, held in its 16-byte-record slot.
struct DrrShotRecord {
    f32 strength;      // homing strength 0..1, up by 0.02 a frame
    KZS_VECTOR centre; // the centre of the gun's range
    f32 range;
};
static_assert(sizeof(DrrShotRecord) == 20);

// A shot from start with the velocity (per frame); null when an allocation fails.
Task* DrrShotCreate(const KZS_VECTOR* centre, const KZS_VECTOR* start, const KZS_VECTOR* velocity, f32 range);
void DrrShotExec(Task* task);
void DrrShotDisplay(Task* task);
void DrrShotFree(Task* task);
DrrShotRecord* DrrShotRecordOf(const Task* shot);
