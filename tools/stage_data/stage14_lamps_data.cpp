// The highway furniture with lamps of the data modules, made by hand: a guard rail with its two
// blinking lamps ("meshobject_stg14_robj_rail0"), the gantry with lights, whose first child marks
// the beams ("meshobject_stg14_pole2"), the arrow board with its three chasing lamps
// ("meshobject_stg14_arrow") and the road block with its three lamps ("meshobject_stg14_rblk").
// Each root carries a body (a box) and its children are the lamps (small sprites), chained as
// siblings in list order, 20 apart in a row 30 up.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_body("mesh_stg14_furniture_body", ShapeForm::Mesh);
ShapeStore g_lamp("mesh_stg14_furniture_lamp_glow", ShapeForm::Mesh);

constexpr KZS_OBJECT Node(void* model, float x, float y, KZS_OBJECT* child, KZS_OBJECT* next) {
    return {0, model, {x, y, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, child, next, 0.0f};
}
// Lamp i of a row of n.
constexpr KZS_OBJECT Lamp(int i, int n, KZS_OBJECT* next) {
    return Node(&g_lamp.mesh.model, ((float)i - (float)(n - 1) * 0.5f) * 20.0f, 30.0f, nullptr, next);
}
KZS_OBJECT g_railLamps[2] = {Lamp(0, 2, &g_railLamps[1]), Lamp(1, 2, nullptr)};
KZS_OBJECT g_poleLights[1] = {Lamp(0, 1, nullptr)};
KZS_OBJECT g_arrowLamps[3] = {Lamp(0, 3, &g_arrowLamps[1]), Lamp(1, 3, &g_arrowLamps[2]), Lamp(2, 3, nullptr)};
KZS_OBJECT g_blockLamps[3] = {Lamp(0, 3, &g_blockLamps[1]), Lamp(1, 3, &g_blockLamps[2]), Lamp(2, 3, nullptr)};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg14_robj_rail0 =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_railLamps, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg14_pole2 =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_poleLights, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg14_arrow =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_arrowLamps, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg14_rblk =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_blockLamps, nullptr);
}
