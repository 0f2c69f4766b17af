// The heavy walker boss of the arena "boss_brommik" ("BossBrommikExec"): it hovers in charging
// passes along the x axis (the later ones firing a cursor-aimed gun), lands in the centre for a
// missile volley, stomps toward the player and takes off again. Four hits on its cockpit destroy
// it; the stage is cleared after its death sequence.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/gametypes.h"

struct Task;

enum : u8 {
    BROMMIK_INTRO = 1,
    BROMMIK_TAKEOFF = 2,
    BROMMIK_PASS = 3,
    BROMMIK_TURN = 4,
    BROMMIK_LAND = 5,
    BROMMIK_STOMP = 6,
    BROMMIK_VOLLEY = 8,
    BROMMIK_GROUND_HIT = 9,
    BROMMIK_DOWN_GROUND = 10,
    BROMMIK_AIR_HIT = 12,
    BROMMIK_DOWN_AIR = 13,
};

// Status bits of the boss's data1.
enum : u16 {
    BROMMIK_LANDED = 0x1,
    BROMMIK_HIT = 0x4,
    BROMMIK_HATCH = 0x100,
    BROMMIK_GUN_PASS = 0x200,
    BROMMIK_TURNED = 0x400,
    BROMMIK_TO_PLUS_X = 0x800,
    BROMMIK_GUARD = 0x1000,
};

enum : s32 { BROMMIK_SHAPES = 11, BROMMIK_MISSILES = 16 };

// Its private work is the hovering bosses' body record (guns[0] is its gun).
using BrommikWork = GroboBody;

extern Task* BrommikTask; // the boss while it lives

// Missiles of a volley by the health: 16 at 1, 8 at 4, else 12.
s32 BrommikVolleySize(f32 health);
// Pause after a launch with count missiles left: 45 after every fourth, else 15.
s32 BrommikVolleyPause(s32 left);

void BrommikEnterIntro(Task* task);
void BrommikPitRestore(Task* task);
void BossBrommikExec(Task* task);
void BrommikDestroy(Task* task);
BrommikWork* BrommikWorkOf(const Task* task);
