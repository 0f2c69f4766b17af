// FIREPOT: a pot of blue, green or red fire (|p3| mod 3). The pot is p1 + 1 wide and p2 + 1 high;
// it is not solid but its flame and pot cylinders take part in the collision pass. Near player 1
// the fire crackles. The flame frame counter sits in the task's spare word (0-15).
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"

struct DataExportCache;
struct Task;
struct TaskData1;

// Shared by the stage's fire objects: the crackle while player 1 is within 100 of the sound
// point, the collision entry and the flame counter step; and the flame's place: pushes the
// matrix, turns by the object's y angle, applies the offset and leaves a pure translation to
// that point (false when the stack is full).
void Stage25FireTick(Task* task, const KZS_VECTOR* soundAt);
// Also serve the fires of stage 26: the crackle (sound `sound` of the stage bank, held by the
// task at the point, while player 1 is nearer than range) and the flame counter's step (0-15,
// round).
void FireCrackle(Task* task, const KZS_VECTOR* at, f32 range, s32 sound, s32 volume);
void FireCounterStep(Task* task);
bool Stage25FlamePush(const TaskData1* d, const KZS_VECTOR* offset);
// Pushes the matrix and places it at the object turned by its y angle (not turned at angle 0);
// false when the stack is full.
bool Stage25ObjectPush(const TaskData1* d);
// The fire pots' frame (stages 25 and 26): culled, or the crackle of `sound` at 8 x (p2 + 1)
// above the pot, the collision entry and the flame counter's step.
void FirePotStep(Task* task, s32 sound);
// The end of the fire objects' creation: level x and z angles, the flame counter started at a
// random frame, the routines (display 2 the flame) and no destructor.
void Stage25FireStart(Task* task, void (*exec)(Task*), void (*disp)(Task*), void (*flame)(Task*));
// The pot itself: at the object, turned, p1 + 1 wide and p2 + 1 high, with the list the caller
// made current.
void FirePotDraw(const TaskData1* d, KZS_MESH_MODEL* pot);
// The look of the fire objects of stages 25 and 26: |p3| mod 3.
s32 FireVariant(const Task* task);
// The flame (or flow) of the task's look from caches/names, placed at the offset as
// Stage25FlamePush places it; null, with nothing pushed, when the model is missing or the stack
// is full.
KZS_CHUNK_MODEL* FireFlamePush(const Task* task, DataExportCache* caches, const char* const* names,
                               const char* user, const KZS_VECTOR* offset);
// The flames' additive drawing: the chunks' own blend bits ignored and the chunk blend bits one
// onto one; the end puts back the bits there were.
void Stage25FlameBlendBegin();
void Stage25FlameBlendEnd();

void FirepotCreate(Task* task);
void FirepotExec(Task* task);
void FirepotDisplay(Task* task);
void FirepotFlameDisplay(Task* task);
