// Boss shadows (see boss_shadow.h).
#include "src/BossCommon/boss_shadow.h"

#include <cstdint>

#include "src/Kzutil/kzpointlight.h"

namespace {
// A kind-2 target is made 512 x 512 whatever the size asked: the pass covers all of it.
constexpr s32 kTargetSize = 512;
// The shadow view's near and far planes.
constexpr f32 kNear = 50.0f, kFar = 10000.0f;
} // namespace

bool BossShadowCreate(BossShadow* shadow, u16 size) {
    if (!shadow) return false;
    shadow->texture = TextureCreate(size, size, 2, 0);
    shadow->binding = {shadow->texture, 0, 0, 1, 1, 0, -1, 0};
    // A unit matrix stands in until BossShadowBegin or BossShadowAim works out a real one.
    shadow->view = kzUnitMatrix;
    return shadow->texture != nullptr;
}

// Clears the pointer in the binding too, so neither copy dangles; a second call then does nothing.
void BossShadowFree(BossShadow* shadow) {
    if (!shadow) return;
    if (shadow->texture) TextureDelete(shadow->texture);
    shadow->texture = nullptr;
    shadow->binding.texture = nullptr;
}

bool BossShadowBegin(BossShadow* shadow, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up) {
    if (!shadow || !shadow->texture) return false;
    return DrawToTargetFrom(kTargetSize, eye, at, up, kNear, kFar, &shadow->view, shadow->texture) != 0;
}

void BossShadowEnd() {
    // Undoes the push left by BossShadowBegin, so call it only after that returned true, or the
    // matrix stack loses a level that belongs to someone else.
    kzPopMatrix();
    RenderTargetEnd();
}

void BossShadowAim(BossShadow* shadow, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up) {
    // Writes the same matrix as BossShadowBegin, so an aim that differs from the drawing must come
    // after it and before BossShadowLight.
    if (shadow) PointLightProjector(eye, at, up, kNear, &shadow->view);
}

void BossShadowLight(BossShadow* shadow, const KZS_VECTOR* position, u32 kind, f32 range) {
    if (!shadow || !shadow->texture) return;
    PointLightAdd(position, kind, range, &shadow->binding, (u32)(uintptr_t)shadow->texture, &shadow->view);
}
