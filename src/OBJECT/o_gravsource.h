// Gravity sources: tasks of the stage modules (gravity switches, hatches) that bend gravity
// register here; freely falling objects ask GravityAt for the gravity at their position.
#pragma once
#include "src/task.h"

struct GravityRecord {
    u32 flags;            // bit 0: normalise the direction
    KZS_VECTOR direction; // summed contributions
    KZS_VECTOR second;    // a second vector the sources fill (a target velocity)
};
static_assert(sizeof(GravityRecord) == 28);

// A source's contribution: (source task, query point, record) adds to the record.
typedef void (*GravityContribution)(Task* source, const KZS_VECTOR* point, GravityRecord* record);

extern Task* GravSourceList; // newest first; each links the next in its 16-byte slot

// Links a source in with its routine (kept in its 64-byte slot).
void GravSourceAdd(Task* source, GravityContribution routine);
void GravSourceRemove(Task* source);
void GravityAt(GravityRecord* record, const KZS_VECTOR* point);
