// Stage 24's capsule shaft end caps of the data modules, made by hand
// ("meshobject_stg24_capsule_cap_top" and "_bottom"): the cap (a box; the bottom one turned half a
// turn about x) over its glow (a sprite) 6 along the cap's y.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_cap("mesh_stg24_cap_cover", ShapeForm::Mesh);
ShapeStore g_glow("mesh_stg24_cap_glow", ShapeForm::Mesh);

KZS_OBJECT g_topGlow = {
    0, &g_glow.mesh.model, {0.0f, 6.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
KZS_OBJECT g_bottomGlow = {
    0, &g_glow.mesh.model, {0.0f, 6.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_capsule_cap_top = {
    0, &g_cap.mesh.model, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_topGlow, nullptr, 0.0f};
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_capsule_cap_bottom = {
    0,   &g_cap.mesh.model, {0.0f, 0.0f, 0.0f}, {0x8000, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_bottomGlow, nullptr,
    0.0f};
}
