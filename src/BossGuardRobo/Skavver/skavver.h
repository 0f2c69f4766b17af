// The gunship boss of the arena "boss_skavver" ("BossSkavverExec"): it hovers never lower than
// 8.5, makes passes along the x axis (the later ones with a cursor-aimed machine gun), hovers
// side-on at x = +-170 for missile volleys and aims its energy gun through the 3D cursor; its plan
// of passes and shots follows its health. Five hits on its cockpit destroy it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : u8 {
    SKAVVER_INTRO = 1,
    SKAVVER_PLAN = 2,
    SKAVVER_PASS = 3,
    SKAVVER_TURN = 4,
    SKAVVER_VOLLEY_SETUP = 5,
    SKAVVER_HOVER = 6,
    SKAVVER_VOLLEY = 8,
    SKAVVER_ENERGY = 9,
    SKAVVER_HIT = 10,
    SKAVVER_DESTROYED = 11,
};

// Status bits of the boss's data1.
enum : u16 {
    SKAVVER_FLOORED = 0x1, // touched its floor of 8.5 once
    SKAVVER_HIT_BIT = 0x4,
    SKAVVER_HATCH = 0x100,
    SKAVVER_GUN_PASS = 0x200,
    SKAVVER_STEP = 0x400,
    SKAVVER_TO_PLUS_X = 0x800,
    SKAVVER_CLOSE_UP = 0x1000,
    SKAVVER_BURNT = 0x2000,
    SKAVVER_SHORT_PLAN = 0x4000,
};

// Player 1's action (the ring-line dash) that brings the close-up camera level.
enum : s32 { SKAVVER_CLOSE_UP_ACTION = 59 };

extern Task* SkavverTask; // the boss while it lives

// The plan of a series by the health: passes and energy-gun shots (shortened: one pass less).
void SkavverPlan(f32 health, bool shortened, s32* passes, s32* shots);
void SkavverEnterIntro(Task* task);
void SkavverPitRestore(Task* task);
void SkavverSteer(Task* task, f32 gain);
void BossSkavverExec(Task* task);
void SkavverDestroy(Task* task);
// Sets its render states, then the shared body display.
void SkavverDisplay(Task* task);
