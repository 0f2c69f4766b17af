// Stage 7's mine lamp ("meshobject_stg07_milump"), made by hand: the root carries the lamp's small
// mesh of our own, its first child (no model) is the flame point 4 above the lamp's origin.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_lamp("mesh_stg07_milump", ShapeForm::Mesh);
KZS_OBJECT g_flame = {0, nullptr, {0.0f, 4.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg07_milump = {
    0, &g_lamp.mesh.model, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_flame, nullptr, 0.0f};
}
