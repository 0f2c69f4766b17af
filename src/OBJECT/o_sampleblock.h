// Weight block "SSS" and the sample blocks "SAMPLE S", "SAMPLE M", "SAMPLE L", "SAMPLESW" and
// "SAMPLE U": simple physical blocks drawn as plain boxes, each with one of the collision
// attribute kinds 10-14 that tell the player core how a player deals with it (carried, pushed,
// stood on). The weight block also presses floor-switch knobs.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

void SampleBlockSCreate(Task* task);
void SampleBlockMCreate(Task* task);
void SampleBlockLCreate(Task* task);
void SampleBlockSwCreate(Task* task);
void SampleBlockUCreate(Task* task);
void WeightBlockCreate(Task* task);
// The rotation the block is drawn with: (0, its heading, 0), or its holder's whole rotation for
// the carried kinds.
void SampleBlockDrawAngles(const Task* task, KZS_ANGLE out[3]);
