// Glow draws shared by the effects: a model drawn additively in one colour with the fog off, and
// the glowing sphere a boss stage adds to the walker's lock-on marks.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;
struct KzColourF;

// Additive blending for the draws between the pair: source factor 8, destination factor 10, the
// chunks' own blend bits ignored and the chunk blend bits set to the same factors (chunk models
// draw with those); the end puts back the usual factors 8 and 6 and the chunk blend bits before.
void AdditiveBlendBegin();
void AdditiveBlendEnd();

// The chunk model at the current matrix, added onto the screen in the constant colour (alpha,
// red, green, blue), without fog; the blend and fog are put back afterwards. Null: nothing.
void ModelDrawAdditive(KZS_CHUNK_MODEL* model, const KzColourF& colour);

// The walker's marker draw hook of the golem E stage: over a lock-on mark (the mark task) the
// data module's glow sphere at the marked point, shrinking from three times its size onto the
// target and brightening as the mark settles over its first seven frames.
void WalkerMarkerGlow(Task* mark);
