// Stage fog: fog files (528-byte big-endian records), the fog manager that keeps one fog task
// re-applying the stage's fog every frame (one record, or the blend of two), and the reset to
// the default fog that every stage free calls. The fog state itself belongs to the graphics
// library (KzFogMode, KzFogNear, KzFogFar, KzFogColour, KzFogEnable).
#pragma once
#include <cstddef>

#include "src/task.h"

struct FogRecord {
    u32 flags;   // bit 1: use this record's near and fog mode; bits 16-19: fog mode index
    u32 colour;  // 0x00RRGGBB
    f32 farDist; // 100000 or more: no fog
    f32 nearDist;
    u32 table[128]; // converted with the record, not read here
};
static_assert(sizeof(FogRecord) == 528);
static_assert(offsetof(FogRecord, nearDist) == 12);
static_assert(offsetof(FogRecord, table) == 16);

enum : u32 { FOG_FILE_BYTES = 528 };

// The records and blend the fog task applies, reached through FogControl while a manager exists.
extern FogRecord* FogRecordA;
extern FogRecord* FogRecordB;
extern f32 FogBlend;
extern FogRecord** FogControl;
extern Task* FogTaskCurrent; // the "FogTaskExec" task, or null
extern Task* FogManCurrent;  // the "FogtaskManExec" task, or null
extern s32 FogBusy;

// 1 when the file was read (at least 528 bytes); 0 when not, with the record zeroed and far
// 100000 (no fog).
s32 FogFileLoad(const char* name, FogRecord* record);
void FogParamsApply(const FogRecord* record);
void FogParamsBlend();
void FogTaskManCreate(const char* name, FogRecord* record);
void FogTaskManCreateEmpty();
void FogReset();
void FogTaskExec(Task* task);
void FogtaskManExec(Task* task);
// The per-frame routine of the stage modules that only start the fog manager.
void StageExecFogStart(Task* task);
