// Skulls of the treasure-hunt stages: the liftable skull ("KSKULL" waits to be touched first,
// "PSKULL" lies ready) that may free an animal the first time it is lifted and fades away when
// left long with nobody near; the static skull ("SKULL", "DMY SKULL"); and the skull that pops
// out of the ground through the stage's dig hook (StageDigHookA).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

// The states of a liftable skull (index byte).
enum : u8 { SKULL_RESTING = 0, SKULL_POPPING = 1, SKULL_WAITING = 2 };
enum : s16 { SKULL_IDLE_STEPS = 2880 };

// The skull's opacity, kept as a float in its 16-byte record slot.
f32 SkullOpacity(const Task* task);

void SkullInit(Task* task);
void KSkullCreate(Task* task);
void PSkullCreate(Task* task);
Task* SkullObjCreate(const KZS_VECTOR* point, f32 speed);
void SkullExec(Task* task);
void SkullDisplay(Task* task);
void SkullDestroy(Task* task);
void SkullStaticCreate(Task* task);
void SkullStaticExec(Task* task);
