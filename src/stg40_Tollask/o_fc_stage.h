// Stage 40's remaining pieces: RINGKAZ, a ring that whooshes once per pass; ARROW, a blinking
// direction sign; SE_TUNNEL, an invisible spot that hums while a player drops through it;
// SIGNEND, a bobbing sign that beeps every 32 frames; the fixed and the holdable PIC; FRSTAGE, a
// solid platform with up to four optional side parts (one 4-bit field of its x angle each).
// Models, texture lists and collision templates are stage data: a missing one draws nothing (a
// platform without its template is not solid).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct KZS_MESH_MODEL;

enum : s32 {
    RINGKAZ_SPIN = 144,
    RINGKAZ_COOLDOWN = 3,
    SIGNEND_BEEP = 32,
    FRSTAGE_SIDES = 4,
};

extern KZS_OBJECT* FrStageTemplate;
extern KZS_OBJECT* FrStageSideTemplates[FRSTAGE_SIDES];

void RingKazCreate(Task* task);
void RingKazExec(Task* task);
void RingKazDisplay(Task* task);
void Stage40ArrowCreate(Task* task);
void Stage40ArrowDisplay(Task* task);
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
void Stage40PicHoldCreate(Task* task);
void FrStageCreate(Task* task);
void FrStageDisplay(Task* task);
void FrStageFree(Task* task);
// Which of the four side parts an x angle switches on (bit i for field i).
u32 FrStageSides(KZS_ANGLE angX);
