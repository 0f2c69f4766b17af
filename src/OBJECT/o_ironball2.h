// Spinning iron-ball bar ("IRONBALL2"): a horizontal bar turning about a hub with an iron ball at
// each end that rolls along the ground as the bar turns, raising dust; it may bob up and down.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    IRONBALL_NO_DUST = 0x1, // rotation z bit: no dust and no shadows
    IRONBALL_BOB = 0x2,     // rotation z bit: bobs up and down
    IRONBALL_SHAPES = 4,
};

// The bar's record (in its 64-byte slot).
struct IronBall2Work {
    s32 roll;  // the balls' rotation about the bar axis
    f32 baseY; // the SET height
};

void IronBall2Create(Task* task);
void IronBall2Exec(Task* task);
void IronBall2Display(Task* task);
void IronBall2ShadowDisplay(Task* task);
void IronBall2Destroy(Task* task);
IronBall2Work* IronBall2WorkOf(const Task* task);
// The arm length of the first parameter: (p1 + 1) x 20.
f32 IronBall2Arm(f32 p1);
// The round shadow of the given size at a point.
void BlobShadowDraw(const KZS_VECTOR* point, f32 size);
