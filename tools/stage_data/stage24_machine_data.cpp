// Stage 24's machine pistons of the data modules, made by hand
// ("meshobject_stg24_machine_piston_a" and "_b"): a block each, 10 to either side of the
// machine's middle and 20 up.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_piston("mesh_stg24_machine_piston_block", ShapeForm::Mesh);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_machine_piston_a = {
    0, &g_piston.mesh.model, {-10.0f, 20.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_machine_piston_b = {
    0, &g_piston.mesh.model, {10.0f, 20.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}
