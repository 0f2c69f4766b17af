// Stage 28's shared drawing helpers (see stg28_draw.h).
#include "src/stg28_Hobbrin/stg28_draw.h"

#include <algorithm>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/stg25.h"

// Draws chunk models under a temporary scale, tint or material colour. The drawing state these
// helpers change themselves is put back or cleared before they return, so it does not carry over
// into the next model.
void DrawModelUniformFaded(KZS_CHUNK_MODEL* model, f32 s) {
    ModelDrawScaledTinted(model, s, s, s, 0x65FFFFFFu);
}

void DrawModelColourOverride(KZS_CHUNK_MODEL* model, f32 a, f32 r, f32 g, f32 b) {
    if (!model) return;
    const u32 flags = DrawCtrlFlags;
    ConstMaterialColour = {a, r, g, b};
    // The old flags were copied first, because both the cleared bits and the added one must be
    // undone.
    DrawCtrlFlags = (flags & ~0x220u) | DRAWCTRL_CONST_MATERIAL;
    kzDrawModel(model);
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = flags;
}

void DrawModelAdditiveScaled(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, u32 tint) {
    if (!model || !kzPushMatrix()) return;
    kzScale(x, y, z);
    const f32 radius = model->radius;
    // The radius is changed in the shared model: 10 under the scale (2, 1, 3) becomes 30 for this
    // draw only.
    model->radius = radius * std::max({x, y, z});
    DrawModelAdditiveTint(model, tint);
    model->radius = radius;
    kzPopMatrix();
}
