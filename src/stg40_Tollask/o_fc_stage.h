// Stage 40's own pieces: RINGKAZ, a ring that whooshes once per pass; SE_TUNNEL, an invisible
// spot that hums while a player drops through it; SIGNEND, a bobbing sign that beeps every 32
// frames; the fixed PIC. (ARROW, FRSTAGE, the holdable PIC, LIGHTBAR and SIGNENDE are stage 30's
// objects.) Models and texture lists are stage data: a missing one draws nothing.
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
