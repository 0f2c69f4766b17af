// Stage 21's light-giving scenery: the fires "FIRE2" (brazier), "FIRE3" (on a pole), "FIRE4"
// (small) and "WALL FIRE", each cycling a 16-frame flame from a random start with a crackle kept
// near player 1; the invisible torch light "TAIMATSU" that lights the players; the chimney
// "CHIMNEY" that puffs at random; and the swaying light shaft "LIGHT".
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    FIRE_FRAMES = 16,
    CHIMNEY_PUFF_STEPS = 10,
};

void Fire2Create(Task* task);
void Fire3Create(Task* task);
void Fire4Create(Task* task);
void WallFireCreate(Task* task);
void FireExec(Task* task);
void FireDraw(Task* task);
void FireFlameDraw(Task* task);

void TorchLightCreate(Task* task);
void TorchLightExec(Task* task);

void ChimneyCreate(Task* task);
void ChimneyExec(Task* task);
void ChimneyDraw(Task* task);
void ChimneySmokeDraw(Task* task);

void LightShaftCreate(Task* task);
void LightShaftDraw(Task* task);
// The shaft's model scaled by s and drawn with its material colours tinted dark (its radius
// scaled while it is drawn); a model without a material chunk is drawn plainly.
void LightShaftModelDraw(KZS_CHUNK_MODEL* model, f32 s);
