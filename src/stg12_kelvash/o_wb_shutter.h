// The blast shutters of the weapons base ("SHUT" wide, "SHUTS" narrow): a wall that breaks into
// five pieces once every dynamite charge of its group (low byte of rotation x; group 0 never
// breaks) has been set off, then goes for good 7 frames later. "SHUT" gives 20 points when it
// breaks, "SHUTS" none. A shutter broken once comes back broken.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 {
    SHUTTER_POINTS = 20,
    SHUTTER_BROKEN = 1,
    SHUTTER_GONE_AFTER = 6,
};

void BlastShutterCreate(Task* task);      // "SHUT"
void BlastShutterSmallCreate(Task* task); // "SHUTS"
void BlastShutterExec(Task* task);
void BlastShutterSmallExec(Task* task);
void BlastShutterDisplay(Task* task);
void BlastShutterSmallDisplay(Task* task);
struct KZS_MESH_MODEL;
// The shutter model a shutter task draws (its kind is kept by its display routine, which stays
// when a retiring or culled shutter's exec is replaced); null without the model or for no shutter.
KZS_MESH_MODEL* BlastShutterModel(const Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbShutterTextureLists[];
