// Stage 13's background props: a base object whose child is the top object, 6 behind it (the
// program draws the top at the child's place, turned to the camera), each a box of our own.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_base("meshobject_bgprop_base", ShapeForm::MeshObject);
ShapeStore g_top("meshobject_bgprop_top", ShapeForm::MeshObject);
KZS_OBJECT g_topNode = {
    0, &g_top.mesh.model, {0.000166f, 0.0f, -6.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg13_bgprop = {
    0, &g_base.mesh.model, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, &g_topNode, nullptr, 0.0f};
}
