// Stage 24's power core burst pieces of the data modules, made by hand
// ("meshobject_stg24_drr_piece0" .. "7"): each a block at its place in the power core's frame
// around the inner core (195.25, -41.5, 0): above and below it on both sides, left and right,
// behind, and one at its middle. The fuel tank's fifteen burst parts
// ("meshobject_stg24_tank_parts": the root and its siblings) are blocks of the same kind in three
// rings of five about the tank, 5, 15 and 25 up.
#include "tools/stage_data/shape_writer.h"

namespace {
ShapeStore g_piece("mesh_stg24_drr_piece_block", ShapeForm::Mesh);

constexpr KZS_OBJECT PieceAt(float x, float y, float z, KZS_OBJECT* next = nullptr) {
    return {0, &g_piece.mesh.model, {x, y, z}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, next, 0.0f};
}
KZS_OBJECT g_tankParts[14] = {
    PieceAt(10, 5, 0, &g_tankParts[1]),   PieceAt(-10, 5, 0, &g_tankParts[2]),  PieceAt(0, 5, 10, &g_tankParts[3]),
    PieceAt(0, 5, -10, &g_tankParts[4]),  PieceAt(0, 15, 0, &g_tankParts[5]),   PieceAt(10, 15, 0, &g_tankParts[6]),
    PieceAt(-10, 15, 0, &g_tankParts[7]), PieceAt(0, 15, 10, &g_tankParts[8]),  PieceAt(0, 15, -10, &g_tankParts[9]),
    PieceAt(0, 25, 0, &g_tankParts[10]),  PieceAt(7, 25, 7, &g_tankParts[11]),  PieceAt(-7, 25, 7, &g_tankParts[12]),
    PieceAt(7, 25, -7, &g_tankParts[13]), PieceAt(-7, 25, -7)};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_tank_parts = PieceAt(0, 5, 0, g_tankParts);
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
