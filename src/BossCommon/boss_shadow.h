// A boss's shadow: the boss drawn from above into a render target, then cast onto the arena by a
// textured point light. Begin and end bracket the drawing into the target; project works out the
// texture matrix of a projector and adds the light for this frame. The record keeps the matrix
// the light points at, so it lives as long as the boss.
#pragma once
#include <cstddef>

#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"

struct BossShadow {
    TextureBinding binding; // the target's binding: clamped, linear, no palette
    PortTextureObj* texture;
    KZS_MATRIX view; // world points into the target's texture coordinates
};
static_assert(sizeof(BossShadow) == 84);
static_assert(offsetof(BossShadow, view) == 36);

// Makes the target (kind 2, 512 x 512 whatever size is asked); false, with no texture, when it
// cannot be made.
bool BossShadowCreate(BossShadow* shadow, u16 size);
void BossShadowFree(BossShadow* shadow);
// Draws into the target from eye toward at (up as given) with the narrow frustum of the shadow
// pass and aims the projector the same way; leaves the view's matrix pushed. False (nothing
// begun) without a target.
bool BossShadowBegin(BossShadow* shadow, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up);
// Pops the matrix and draws to the screen again.
void BossShadowEnd();
// The texture matrix of a projector at eye looking toward at, kept in the record (a view other
// than the drawing's).
void BossShadowAim(BossShadow* shadow, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up);
// This frame's light at the position: kind and range as the caller's pass wants.
void BossShadowLight(BossShadow* shadow, const KZS_VECTOR* position, u32 kind, f32 range);
