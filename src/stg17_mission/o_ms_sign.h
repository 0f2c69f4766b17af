// Signboards and panels of the city street, and the two sign objects of the second walker boss's
// street arena. SB_S shows one of three faces (texture 5 + rotation x low byte mod 3 of its
// list); SB_L and PANEL are common simple-model objects (PANEL drawn with the effect state); the
// arena SB_S takes one of two texture sets by rotation x bit 0; SIGNBOARDS is the arena's SB_S.
#pragma once
#include "src/gametypes.h"

struct Task;

// The face texture number of a rotation x: 5, 6 or 7.
s32 SignFaceTexture(s32 rotX);

void Stg17SignSCreate(Task* task);
void Stg17SignDisplay(Task* task);
void Stg17SignLCreate(Task* task);
void Stg17PanelCreate(Task* task);
void VqSignSCreate(Task* task);
void VqSignSDisplay(Task* task);
void VqSignboardsCreate(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg17SignTextureLists[];
