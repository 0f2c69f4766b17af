// Stage 22's running-light lamps of the data modules, made by hand ("meshobject_stg22_light_bcde0"
// to "3"): the root carries the lamp's body (a box; kind 3 has none) and its children are the lamps
// of its chain (4, 2, 2 and 4), small sprites 10 apart in a row 8 below the body, chained as
// siblings in list order. The tube exit ("meshobject_stg22_tube_exit") is a body with two
// children at its origin: the inner piece and one lid. The gravity switch
// ("meshobject_stg22_gsw") is a body with the panel 20 up and the lever at (2, 10, 0); the rail
// ("meshobject_stg22_glind") a middle piece with its end pieces at (-10, 2, 0) and (10, 2, 0).
// The piston block ("meshobject_stg22_mecha") is a body with six pistons at x -10, 0 and 10, 10 up
// (the first three push out along +z, the others along -z); the ditch ("meshobject_stg22_ditch") a
// base with its moving part at the origin.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_body("mesh_stg22_lampbody", ShapeForm::Mesh);
ShapeStore g_lamp("mesh_stg22_lamp_light", ShapeForm::Mesh);

constexpr KZS_OBJECT Node(void* model, float x, float y, KZS_OBJECT* child, KZS_OBJECT* next) {
    return {0, model, {x, y, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, child, next, 0.0f};
}
// Lamp i of a chain of n.
constexpr KZS_OBJECT Lamp(int i, int n, KZS_OBJECT* next) {
    return Node(&g_lamp.mesh.model, ((float)i - (float)(n - 1) * 0.5f) * 10.0f, -8.0f, nullptr, next);
}
KZS_OBJECT g_chain0[4] = {Lamp(0, 4, &g_chain0[1]), Lamp(1, 4, &g_chain0[2]), Lamp(2, 4, &g_chain0[3]),
                          Lamp(3, 4, nullptr)};
KZS_OBJECT g_chain1[2] = {Lamp(0, 2, &g_chain1[1]), Lamp(1, 2, nullptr)};
KZS_OBJECT g_chain2[2] = {Lamp(0, 2, &g_chain2[1]), Lamp(1, 2, nullptr)};
KZS_OBJECT g_chain3[4] = {Lamp(0, 4, &g_chain3[1]), Lamp(1, 4, &g_chain3[2]), Lamp(2, 4, &g_chain3[3]),
                          Lamp(3, 4, nullptr)};
ShapeStore g_exitBody("mesh_stg22_tube_exit_body_shape", ShapeForm::Mesh);
ShapeStore g_exitInner("mesh_stg22_tube_exit_inner_shape", ShapeForm::Mesh);
ShapeStore g_exitLid("mesh_stg22_tube_exit_lid_shape", ShapeForm::Mesh);
KZS_OBJECT g_exitLidNode = Node(&g_exitLid.mesh.model, 0.0f, 0.0f, nullptr, nullptr);
KZS_OBJECT g_exitInnerNode = Node(&g_exitInner.mesh.model, 0.0f, 0.0f, nullptr, &g_exitLidNode);
ShapeStore g_gswBody("mesh_stg22_gsw_body_shape", ShapeForm::Mesh);
ShapeStore g_gswPanel("mesh_stg22_gsw_panel_shape", ShapeForm::Mesh);
ShapeStore g_gswLever("mesh_stg22_gsw_lever_shape", ShapeForm::Mesh);
KZS_OBJECT g_gswLeverNode = Node(&g_gswLever.mesh.model, 2.0f, 10.0f, nullptr, nullptr);
KZS_OBJECT g_gswPanelNode = Node(&g_gswPanel.mesh.model, 0.0f, 20.0f, nullptr, &g_gswLeverNode);
ShapeStore g_railMiddle("mesh_stg22_glind_middle_shape", ShapeForm::Mesh);
ShapeStore g_railEnd("mesh_stg22_glind_end_shape", ShapeForm::Mesh);
KZS_OBJECT g_railEnds[2] = {Node(&g_railEnd.mesh.model, -10.0f, 2.0f, nullptr, &g_railEnds[1]),
                            Node(&g_railEnd.mesh.model, 10.0f, 2.0f, nullptr, nullptr)};
ShapeStore g_mechaBody("mesh_stg22_mecha_body_shape", ShapeForm::Mesh);
ShapeStore g_mechaPiston("mesh_stg22_mecha_piston_shape", ShapeForm::Mesh);
KZS_OBJECT g_pistons[6] = {Node(&g_mechaPiston.mesh.model, -10.0f, 10.0f, nullptr, &g_pistons[1]),
                           Node(&g_mechaPiston.mesh.model, 0.0f, 10.0f, nullptr, &g_pistons[2]),
                           Node(&g_mechaPiston.mesh.model, 10.0f, 10.0f, nullptr, &g_pistons[3]),
                           Node(&g_mechaPiston.mesh.model, -10.0f, 10.0f, nullptr, &g_pistons[4]),
                           Node(&g_mechaPiston.mesh.model, 0.0f, 10.0f, nullptr, &g_pistons[5]),
                           Node(&g_mechaPiston.mesh.model, 10.0f, 10.0f, nullptr, nullptr)};
ShapeStore g_ditchBase("mesh_stg22_ditch_base_shape", ShapeForm::Mesh);
ShapeStore g_ditchPart("mesh_stg22_ditch_part_shape", ShapeForm::Mesh);
KZS_OBJECT g_ditchPartNode = Node(&g_ditchPart.mesh.model, 0.0f, 0.0f, nullptr, nullptr);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_mecha =
    Node(&g_mechaBody.mesh.model, 0.0f, 0.0f, g_pistons, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_ditch =
    Node(&g_ditchBase.mesh.model, 0.0f, 0.0f, &g_ditchPartNode, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_glind =
    Node(&g_railMiddle.mesh.model, 0.0f, 0.0f, g_railEnds, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_gsw =
    Node(&g_gswBody.mesh.model, 0.0f, 0.0f, &g_gswPanelNode, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_tube_exit =
    Node(&g_exitBody.mesh.model, 0.0f, 0.0f, &g_exitInnerNode, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_light_bcde0 =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_chain0, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_light_bcde1 =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_chain1, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_light_bcde2 =
    Node(&g_body.mesh.model, 0.0f, 0.0f, g_chain2, nullptr);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg22_light_bcde3 =
    Node(nullptr, 0.0f, 0.0f, g_chain3, nullptr);
}
