// Stage 24's power core burst pieces of the data modules, made by hand
// ("meshobject_stg24_drr_piece0" .. "7"): each a block at its place in the power core's frame
// around the inner core (195.25, -41.5, 0): above and below it on both sides, left and right,
// behind, and one at its middle.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_piece("mesh_stg24_drr_piece_block", ShapeForm::Mesh);

constexpr KZS_OBJECT PieceAt(float x, float y, float z) {
    return {0, &g_piece.mesh.model, {x, y, z}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece0 =
    PieceAt(195.25f, -1.5f, 60.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece1 =
    PieceAt(195.25f, -1.5f, -60.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece2 =
    PieceAt(195.25f, -81.5f, 60.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece3 =
    PieceAt(195.25f, -81.5f, -60.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece4 =
    PieceAt(175.25f, -41.5f, 120.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece5 =
    PieceAt(175.25f, -41.5f, -120.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece6 =
    PieceAt(215.25f, -41.5f, 0.0f);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_drr_piece7 =
    PieceAt(195.25f, -41.5f, 0.3f);
}
