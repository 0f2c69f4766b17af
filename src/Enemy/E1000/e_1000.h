// Twin-gun robot E 1000: guards a zone around its placement point, either as a turret that
// sleeps until a player enters the zone and then fires volleys from both guns, or as a hovering
// robot that patrols the zone with a humming rotor and fires the same volleys while a player is
// in it. Destroyed for good by a player's attack.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;
struct KZS_OBJECT;

// Actions.
enum : u8 {
    E1000_INIT = 0,
    E1000_ASLEEP = 1, // turret
    E1000_AWAKE = 2,  // turret, volleys
    E1000_PATROL = 3, // hovering
    E1000_FIRING = 4, // hovering, volleys
    E1000_DESTROYED = 5,
    E1000_GONE = 6,
};
// Motion entries.
enum : s8 {
    E1000_MOT_REST = 0,
    E1000_MOT_WAKE = 1,
    E1000_MOT_GUARD = 2,
    E1000_MOT_SHOOT = 3,
    E1000_MOT_TO_REST = 4,
    E1000_MOT_FLY = 5,
    E1000_MOT_FLY_GUARD = 6,
    E1000_MOT_FLY_SHOOT = 7,
};
// Status bits of the common record.
enum : u16 { E1000_OUTSIDE = 0x1000, E1000_IN_ZONE = 0x2000 };

// The robot's own record (in the task's 16-byte record slot).
struct E1000Work {
    s16 turnTimer; // frames until a new wander target
    s16 pad;
    s32 gunPitch;       // both barrels
    KZS_VECTOR muzzle1; // world
    KZS_VECTOR muzzle0; // world
};
static_assert(sizeof(E1000Work) == 32);
static_assert(offsetof(E1000Work, gunPitch) == 4 && offsetof(E1000Work, muzzle0) == 20);

// The rotor disc's strip data: a 24-byte head, then ten 6-byte vertex records {index, u, v}.
enum { E1000_ROTOR_STRIP_WORDS = 12 + 10 * 3 };

extern KZS_TEXTURE_LIST E1000TexList;
extern Task* E1000TexHolder;

// Object-list routine and exec of "E 1000".
void E1000Exec(Task* task);
void E1000Init(TaskData1* data1, Task* task);
void E1000Draw(Task* task);
// Per-node hook of the draw: keeps the rotor's matrix, tilts the guns by the gun pitch and
// finds the muzzles in the world.
s32 E1000NodeHook(KZS_OBJECT* node);
// Writes the rotor disc's texture coordinates (u, v + scroll) into a strip of the given length
// in 16-bit words; nothing when the strip is too short for the ten records.
void E1000RotorUvWrite(u16* strip, size_t words, s16 scroll);
