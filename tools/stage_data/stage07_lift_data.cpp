// The mine lift of the coal-mine stages (stages 7 and 49) in the data modules, made by hand
// ("mesh_stg07_mine_lift"): a flat wooden plate, the deck one rides on. The water-level manager
// places the lift at the world origin, where the demo data starts the player, so a box there would
// stand around the player.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_deck("mesh_stg07_mine_lift_wood_plate", ShapeForm::Mesh);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_MESH_MODEL mesh_stg07_mine_lift = {
    g_deck.mesh.attrs, nullptr, &g_deck.mesh.mesh, nullptr, 1, 0, {0.0f, kShapeCentreY, 0.0f}, kShapeRadius};
}
