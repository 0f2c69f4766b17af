// Stage 31's still scenery: the palm YASI (a solid trunk), the model objects KUSA, KAGE, TP1 and
// TP2 (each with its draw flags: 0x2400 drawing, Z and X turns, the cull every frame) and the rock
// ROCK on the dynamic collision list.
#pragma once
#include "src/gametypes.h"

struct Task;

// Draw flags of the model objects (the action byte).
enum : u8 { LU_MODEL_ALL_ANGLES = 0x1, LU_MODEL_FLAGS_2400 = 0x2, LU_MODEL_CULL = 0x4 };

void YasiCreate(Task* task);
void YasiDraw(Task* task);
void KusaCreate(Task* task);
void KageCreate(Task* task);
void Tp1Create(Task* task);
void Tp2Create(Task* task);
void LuRockCreate(Task* task);
// The model objects' exec and display, and the destructor that clears their model slots.
void ComObjModelExec(Task* task);
void ComObjModelDraw(Task* task);
void ModelSlotsClear(Task* task);

// The object's named texture lists (null-ended), for the stage's object-archive binding.
extern struct KZS_TEXTURE_LIST* Stg31SceneryTextureLists[];
