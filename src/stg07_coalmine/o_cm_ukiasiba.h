// UKIASIBA, stage 7's floating deck: a solid platform floating at the water surface within
// [SET y - parameter 2, SET y + parameter 2]; it bobs and tilts when players land or stand on it,
// splashes when its bobbing turns (at most four times a landing) and carries the players on it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

struct FloatDeckWork {
    KZS_OBJECT node;
    f32 tiltX;  // edge displacement setting the angle about z
    f32 offset; // height above the water surface
    f32 tiltZ;  // edge displacement setting the angle about x
    f32 tiltXVel, heightVel, tiltZVel;
    f32 upper, lower;
};
static_assert(sizeof(FloatDeckWork) == 88);

enum : s32 { DECK_STAND_FRAMES = 30, DECK_SPLASHES = 4 };

void FloatDeckCreate(Task* task);
void FloatDeckExec(Task* task);
void FloatDeckDisplay(Task* task);
void FloatDeckDestroy(Task* task);
void FloatDeckSplash(Task* task, f32 waterHeight);
FloatDeckWork* FloatDeckWorkOf(const Task* task);
// The point in the frame of an object placed by translate(origin), rotate Z, Y, X.
void WorldToLocalPoint(KZS_VECTOR* out, const KZS_VECTOR* point, const KZS_ANGLE* angles, const KZS_VECTOR* origin);
// The push a player gives a deck in a frame: 0.05 when landing, 0.002 when standing, else 0.
f32 FloatDeckPush(bool landed, s32 standCounter);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* FloatStepTextureLists[];
