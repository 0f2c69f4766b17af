// Radial screen shake: each heavy impact runs an "EsShakeRad" damped spring that shakes the view
// of every screen whose camera is near; the "EarthShakeManExec" task gathers the offsets of all
// shakes per screen and hands them to the cameras.
#pragma once
#include "src/task.h"

extern Task* EarthShakeManager;

Task* ShakeRadStart(const KZS_VECTOR* centre, f32 radius, f32 strength);
void EsShakeRadExec(Task* task);
void EarthShakeAdd(const KZS_VECTOR* offset, s32 screen);
void EarthShakeManExec(Task* task);
void EarthShakeManDestroy(Task* task);
