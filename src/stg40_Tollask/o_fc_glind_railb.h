// Stage 40's straight grind rails, GLINDRB: a rail of three lengths (kind = trunc(param 1) as an
// unsigned number, mod 3) that turns the kind's template path to its SET place and hands the
// world path to a feet-rail controller child, so that players grind along it. Its light strip
// scrolls by param 2 and its lamp pulses through a phase that runs on in a time stop too.
// Models and texture lists are stage 40's (a missing one draws nothing after one log line).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct PathData;

enum : s32 {
    GLINDRB_LIGHT_STEP = 640, // lamp phase a frame
};

// The template (one of the three straight ones) turned about z, y, x by angles and moved to pos,
// in a new path of its own; null when memory is short. GlindRbFree's path free releases it.
PathData* GlindRbPathBuild(const KZS_VECTOR* pos, const s32 angles[3], const PathData* tmpl);
void GlindRbCreate(Task* task);
void GlindRbExec(Task* task);
void GlindRbDisplay(Task* task);
void GlindRbFree(Task* task);
// The rail of a GLINDRB, or null when it could not be built.
PathData* GlindRbPath(const Task* task);
