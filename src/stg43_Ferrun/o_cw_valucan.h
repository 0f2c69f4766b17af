// Stage 43's gun turret (VULCAN, source o_cw_valucan), which the player can stand on, which
// recoils on each hit and breaks after four; the floating lock-on targets (LOCKON, LOCKON_FAR)
// of one or two hittable parts, which bob and fall apart when all their parts are hit; and the
// lit indicator panel (INDCTR). None of them shoots.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

// The turret's record (its 56-byte record slot).
struct VulcanWork {
    f32 flash;           // 1.0 on a hit, x 0.975 per frame
    KZS_VECTOR recoilVel;
    KZS_VECTOR recoil;   // added to the drawn position (y drawn as -|y|)
};
enum : s32 { VULCAN_HITS = 4, VULCAN_COOLDOWN = 2, LOCKON_POINTS = 20, VULCAN_POINTS = 20 };

void VulcanInit(Task* task);
void VulcanExec(Task* task);
void VulcanDisplay(Task* task);
void VulcanFree(Task* task);
VulcanWork* VulcanWorkOf(const Task* task);

void LockonInit(Task* task);
void LockonExec(Task* task);
void LockonDisplay(Task* task);
// The bobbing offset of a target at a frame: sin((Z angle & 0xFFF) x frame) x scale X.
f32 LockonBob(const Task* task, s32 frame);

void IndctrInit(Task* task);
void IndctrDisplay(Task* task);
