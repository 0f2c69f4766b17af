// The hovering walker boss of the arena "boss_varkel" ("BossVarkelExec"): it flies passes along
// the x axis (the later ones firing a cursor-aimed machine gun), lands in the centre for a volley
// of twelve missiles, stomps and takes off again; once hurt it opens every series with the energy
// gun aimed through the 3D cursor. Four hits on its cockpit destroy it and clear the stage.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : u8 {
    VARKEL_INTRO = 1,
    VARKEL_TAKEOFF = 2,
    VARKEL_PASS = 3,
    VARKEL_TURN = 4,
    VARKEL_LAND = 5,
    VARKEL_STOMP = 6,
    VARKEL_VOLLEY = 8,
    VARKEL_ENERGY = 9,
    VARKEL_HIT_GROUND = 10,
    VARKEL_DIE_GROUND = 12,
    VARKEL_HIT_AIR = 14,
    VARKEL_DIE_AIR = 15,
};

// Status bits of the boss's data1.
enum : u16 {
    VARKEL_LANDED = 0x1,
    VARKEL_HIT = 0x4,
    VARKEL_HATCH = 0x100,
    VARKEL_GUN_PASS = 0x200,
    VARKEL_STEP = 0x400,
    VARKEL_TO_PLUS_X = 0x800,
};

extern Task* VarkelTask; // the boss while it lives

void VarkelEnterIntro(Task* task);
void BossVarkelExec(Task* task);
void VarkelDestroy(Task* task);
