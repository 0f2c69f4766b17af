// Stage 33's pit vents: the stage draws one tree "meshobject_stg33_vent" on the pit floor at the
// pit's centre, where the players start and the battle camera looks. The writers' own shape for
// the name is a box standing on the origin, which fills the view from the start point; here the
// vents are one dark grating plate, 300 wide and 1 thick, lying on the floor about the centre.
#include <vector>

#include "tools/stage_data/shape_writer.h"

namespace {
constexpr f32 kHalf = 150.0f;   // half the plate's side
constexpr f32 kThick = 1.0f;    // above the floor
constexpr f32 kRadius = 215.0f; // the plate lies within this sphere about the origin

std::vector<ShapeQuad> Plate() {
    const f32 box[6] = {-kHalf, 0.0f, -kHalf, kHalf, kThick, kHalf};
    ShapeQuad faces[6];
    ShapeBoxQuads(faces, box, 0xFF5A4638u);
    return std::vector<ShapeQuad>(faces, faces + 6);
}

ShapeStore g_vent{Plate(), ShapeForm::MeshObject, 0.0f, kRadius};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg33_vent = ShapeNode(&g_vent.mesh.model);
}
