// Enemy jet flames: short-lived particles that drift with a velocity and fade, spawned in
// streams behind thrusters; consecutive sibling jets share one render-state bracket.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

extern KZS_TEXTURE_LIST JetTexList;
extern Task* JetTexHolder;

// A jet particle of kind 0-2 at the point drifting with the velocity (a child of parent when
// given).
Task* EnemyJetCreate(Task* parent, const KZS_VECTOR* point, s32 kind, const KZS_VECTOR* velocity);
// Loads the jet textures with their holder unless it exists.
void JetTexturesLoad();
void EnemyJetExec(Task* task);
void EnemyJetDisp(Task* task);
