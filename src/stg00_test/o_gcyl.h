// The gravity cylinder "G CYL" of the test stage: while player 1 is inside its zone, gravity
// points from the player towards the cylinder's axis, so that the player runs around the
// cylinder, and the player is carried about the axis. One manager task ("ManGCylExecutor") lets
// only the cylinder of the smallest priority act, one frame after it claimed the player, and
// restores normal gravity on the first step after a frame in which no cylinder claimed.
//
// SET record: position; rotation x the carry angle per frame; rotation y low byte the priority
// (smaller wins), upper bits the heading; rotation z upper bits the tilt; parameter 1 the radius
// of the collision cylinder, 2 its half height (and the zone's), 3 the radius of the zone. The
// parameters are used as absolute values.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u32 { GCYL_NONE = 256 }; // no priority claimed
// The manager task, or null.
extern Task* GCylManager;

void GCylCreate(Task* task);
void GCylExec(Task* task);
void GCylDisplay(Task* task);
// Creates the manager when none exists.
void GCylManagerEnsure();
void GCylManagerExec(Task* task);
void GCylManagerDestroy(Task* task);
