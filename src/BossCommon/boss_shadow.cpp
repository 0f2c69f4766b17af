// Boss shadows (see boss_shadow.h).
#include "src/BossCommon/boss_shadow.h"

#include <cstdint>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzscreen.h"

namespace {
// A kind-2 target is made 512 x 512 whatever the size asked: the pass covers all of it.
constexpr f32 kTargetSize = 512.0f;

// The projector's view times the shadow frustum's screen mapping, from the matrix on top.
void TextureMatrixFromTop(KZS_MATRIX* out) {
    KZS_MATRIX screen;
    kzMakeScreenFrustum(screen.m, -1.0f, 1.0f, -1.0f, 1.0f, 50.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    kzMultiplyMatrix(&screen, out, kzMatrixStack.current);
}
} // namespace

bool BossShadowCreate(BossShadow* shadow, u16 size) {
    if (!shadow) return false;
    shadow->texture = TextureCreate(size, size, 2, 0);
    shadow->binding = {shadow->texture, 0, 0, 1, 1, 0, -1, 0};
    shadow->view = kzUnitMatrix;
    return shadow->texture != nullptr;
}

void BossShadowFree(BossShadow* shadow) {
    if (!shadow) return;
    if (shadow->texture) TextureDelete(shadow->texture);
    shadow->texture = nullptr;
    shadow->binding.texture = nullptr;
}

bool BossShadowBegin(BossShadow* shadow, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up) {
    if (!shadow || !shadow->texture) return false;
    ViewportSet(0.0f, 0.0f, kTargetSize, kTargetSize, 0.0f, 1.0f);
    ScissorSet(0.0f, 0.0f, kTargetSize, kTargetSize);
    RenderTargetBegin(shadow->texture);
    kzPushMatrix();
    if (kzMatrixStack.current) *kzMatrixStack.current = kzUnitMatrix;
    kzLookAt(&eye, &at, &up);
    f32 projection[16];
    kzMakeFrustum(projection, 1.0f, -1.0f, -1.0f, 1.0f, 50.0f, 10000.0f);
    ShaderProjectionSet(projection);
    return true;
}

void BossShadowEnd() {
    kzPopMatrix();
    RenderTargetEnd();
}

void BossShadowAim(BossShadow* shadow, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up) {
    if (!shadow || !kzPushMatrix()) return;
    if (kzMatrixStack.current) {
        *kzMatrixStack.current = kzUnitMatrix;
        kzLookAt(&eye, &at, &up);
        TextureMatrixFromTop(&shadow->view);
    }
    kzPopMatrix();
}

void BossShadowLight(BossShadow* shadow, const KZS_VECTOR* position, u32 kind, f32 range) {
    if (!shadow || !shadow->texture) return;
    PointLightAdd(position, kind, range, &shadow->binding, (u32)(uintptr_t)shadow->texture, &shadow->view);
}
