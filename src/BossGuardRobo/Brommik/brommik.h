// The heavy walker boss of the arena "boss_brommik" ("BossBrommikExec"): it hovers in charging
// passes along the x axis (the later ones firing a cursor-aimed gun), lands in the centre for a
// missile volley, stomps toward the player and takes off again. Four hits on its cockpit destroy
// it; the stage is cleared after its death sequence.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct GroboGun;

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

struct BrommikWork {
    GroboGun* gun;
    Task* missiles[BROMMIK_MISSILES]; // loaded missile of each launcher slot
    Task* cursor;                     // the gun cursor of a gun pass
    Task* pit;                        // the cockpit weak point
    s32 swayAngles[3];                // the angles with the hover sway
    KZS_VECTOR pitPoint;              // the body point raised 6.5: the cockpit's centre
    f32 lastDistance;                 // distance to player 1 the frame before; 0 while landed
    u32 shadowDesc[7];
    void* shadowTexture;
    f32 shadowView[12];
    s32 xTarget;     // the x angle the landing tips to before levelling
    f32 motionScale; // the collapse motion's speed, rising to 1
};
static_assert(offsetof(BrommikWork, cursor) == 68 && offsetof(BrommikWork, swayAngles) == 76);
static_assert(sizeof(BrommikWork) == 192);

// The points the body's nodes give (filled each frame): body, the two guns, four launchers a side.
extern KZS_VECTOR BrommikBodyPoint;
extern KZS_VECTOR BrommikGunPoint[2];
extern KZS_VECTOR BrommikLauncherLeft[4];
extern KZS_VECTOR BrommikLauncherRight[4];
extern Task* BrommikTask; // the boss while it lives

// Missiles of a volley by the health: 16 at 1, 8 at 4, else 12.
s32 BrommikVolleySize(f32 health);
// Pause after a launch with count missiles left: 45 after every fourth, else 15.
s32 BrommikVolleyPause(s32 left);

void BrommikEnterIntro(Task* task);
void BrommikPitRestore(Task* task);
void BossBrommikExec(Task* task);
void BrommikDisplay(Task* task);
void BrommikDestroy(Task* task);
BrommikWork* BrommikWorkOf(const Task* task);
