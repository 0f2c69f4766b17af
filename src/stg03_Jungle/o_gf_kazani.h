// Stage 3's KAZANI: a swarm of dragonflies on the swarm records and steering of stage 6
// (src/stg06_mountain/o_kazani.h) with its own constants, and wings flapped in the second
// display pass. P1..P3 give the box, rotation x low byte the members - 1 (255: 256 members).
#pragma once

struct Task;
struct SwarmParams;

extern const SwarmParams Stage3SwarmParams;

void DragonflySwarmCreate(Task* task);
// The body display (the dragonfly's body and texture list through the swarm's member draw) and the
// wing display (second pass: both wings flapped 20 degrees).
void DragonflySwarmBodyDisplay(Task* task);
void DragonflySwarmWingDisplay(Task* task);
