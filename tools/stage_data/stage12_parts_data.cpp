// Stage 12's object parts that sit at a node of their object, made by hand: each a node carrying a
// small mesh of our own at its place in the object's frame (the truck's lamp and its two axles, the
// stopper's lamp, the signal post's head and arm, the signal's lamp, the pulsing lamp's bulb, the
// two radar dishes and the sign's lamp).
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_truckLamp("mesh_stg12_truck_lamp", ShapeForm::Mesh);
ShapeStore g_truckAxle("mesh_stg12_truck_axle", ShapeForm::Mesh);
ShapeStore g_stopperLamp("mesh_stg12_stopper_lamp", ShapeForm::Mesh);
ShapeStore g_mastHead("mesh_stg12_mast_head", ShapeForm::Mesh);
ShapeStore g_mastArm("mesh_stg12_mast_arm", ShapeForm::Mesh);
ShapeStore g_poleLamp("mesh_stg12_pole_lamp", ShapeForm::Mesh);
ShapeStore g_lampBulb("mesh_stg12_lamp_bulb", ShapeForm::Mesh);
ShapeStore g_radarDish("mesh_stg12_radar_dish", ShapeForm::Mesh);
ShapeStore g_radersDish("mesh_stg12_raders_dish", ShapeForm::Mesh);
ShapeStore g_boardLamp("mesh_stg12_board_lamp", ShapeForm::Mesh);

constexpr KZS_OBJECT Part(ShapeStore& shape, float x, float y, float z) {
    return {0, &shape.mesh.model, {x, y, z}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_truck_lamp =
    Part(g_truckLamp, 0.0f, 21.0f, 10.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_truck_axle_front =
    Part(g_truckAxle, 0.0f, 3.0f, 11.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_truck_axle_rear =
    Part(g_truckAxle, 0.0f, 3.0f, -11.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_stopper_lamp =
    Part(g_stopperLamp, 0.0f, 22.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_mast_head =
    Part(g_mastHead, 0.0f, 66.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_mast_arm =
    Part(g_mastArm, -35.0f, 60.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_pole_lamp =
    Part(g_poleLamp, 0.0f, 40.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_lamp_bulb =
    Part(g_lampBulb, 0.0f, 20.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_radar_dish =
    Part(g_radarDish, 0.0f, 45.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_raders_dish =
    Part(g_radersDish, 0.0f, 60.0f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg12_board_lamp =
    Part(g_boardLamp, 0.0f, 42.0f, 0.0f);
}
