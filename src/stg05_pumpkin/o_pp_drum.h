// Stage 5's breakable drum (DRMCN, broken by a player's attack) and shed (PPSHED, broken by any
// hit). Either also breaks without contact when a linked object announces the link key (rotation
// z & 31). A break throws dust, pushes player 1 back, scatters the model's pieces and retires the
// object for the rest of the stage play.
#pragma once
#include "src/gametypes.h"

struct Task;
struct TaskData1;

void DrumCreate(Task* task);
void DrumExec(Task* task);
void DrumDisplay(Task* task);
void ShedCreate(Task* task);
void ShedExec(Task* task);
void ShedDisplay(Task* task);
// The destructor the drums of stages 5, 6 and 7 share: releases the object's link slot.
void DrumDestroy(Task* task);

enum : s32 { DRUM_POINTS = 20, DRUM_DUST = 17 };

// Shared with stage 7's breakables: the break's 17 dust particles from 10 above the object, break
// counter 1 and player 1's rebound; whether a player's attack touched the object this frame.
void BreakableBurst(Task* task);
bool BreakableAttacked(Task* task);
// The cull test of these breakables: only an intact one is culled; one that has begun to break
// ends for good within its few steps, whatever its distance (culled, it would come back whole
// and score again).
bool BreakableCull(Task* task);
struct CrashPart;
struct DataExportCache;
struct KZS_TEXTURE_LIST;
// The break of the drums of stages 6 and 7: the burst, the points and the break sound.
void DrumBurst(Task* task);
// On the second frame of a break (byte 3 = 2): the pieces of the data module's tree `name` (at
// most count, with the list) thrown up at `rise` from the object.
void BreakablePieces(const TaskData1* d, CrashPart* parts, s32 count, DataExportCache* cache, const char* name,
                     const char* user, KZS_TEXTURE_LIST* tex, f32 rise);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PumpkinDrumTextureLists[];
