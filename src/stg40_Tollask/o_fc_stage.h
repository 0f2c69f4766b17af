// Stage 40's own pieces: RINGKAZ, a ring that whooshes once per pass; SE_TUNNEL, an invisible
// spot that hums while a player drops through it; SIGNEND, a bobbing sign that beeps every 32
// frames; ARROW, a sign whose two halves blink in turn; the fixed PIC and the holdable one;
// FRSTAGE, a solid platform with up to four solid side parts. (LIGHTBAR and SIGNENDE are stage
// 30's objects.) Models, texture lists and collision models are stage data: a missing one draws
// nothing, and a platform without its collision model stands as a picture only.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MESH_MODEL;

enum : s32 {
    RINGKAZ_SPIN = 144,
    RINGKAZ_COOLDOWN = 3,
    SIGNEND_BEEP = 32,
};

void RingKazCreate(Task* task);
void RingKazExec(Task* task);
void RingKazDisplay(Task* task);
void SeTunnelCreate(Task* task);
void SeTunnelExec(Task* task);
void Stage40SignEndCreate(Task* task);
void Stage40SignEndExec(Task* task);
void Stage40SignEndDisplay(Task* task);
// The sound of a sign: 11 with param 1 of 1 or more, else 10; its model set: 2 above 0, else 1.
s32 Stage40SignEndSound(f32 param1);
s32 Stage40SignEndModelSet(f32 param1);
void Stage40PicCreate(Task* task);
void Stage40PicDisplay(Task* task);
void Stage40ArrowCreate(Task* task);
void Stage40ArrowDisplay(Task* task);
void Stage40PicHoldCreate(Task* task);
// The dynamic-collision flags of a platform whose model has the given radius: 1 with the size
// class of radius + 15.
u32 FrStageLandFlags(f32 modelRadius);
void FrStageCreate(Task* task);
void FrStageDisplay(Task* task);
void FrStageFree(Task* task);
