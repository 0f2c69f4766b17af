// The Pemu container ("CONTPEMU"): a stackable box that any attack breaks. The first one broken
// in a stage drops the stage's Pemu key, which bounces, waits to be touched and then flies in
// front of the camera into the screen corner, where the stage records it as taken; later boxes
// free uncounted animals instead (four once, then one once per stage state).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

// The flying key ("PemuKeyTask") while one exists.
extern Task* PemuKeyCurrent;

// The key's corner point in camera space.
inline constexpr KZS_VECTOR PEMUKEY_CORNER = {-43.0f, 30.0f, -100.0f};

void ContPemuCreate(Task* task);
void ContPemuExec(Task* task);
void ContPemuDisplay(Task* task);
// The dropped key ("ObjectPemuKeyExec") at a position over a floor with an upward speed.
Task* ObjectPemuKeyCreate(const KZS_VECTOR* position, f32 floor, f32 speed);
// The flying key, from a world position or (null) from the corner itself; null when the key is
// taken or flying already.
Task* PemuKeyTaskCreate(const KZS_VECTOR* position);
