// Stage 24's power core burst pieces of the data modules, made by hand
// ("meshobject_stg24_drr_piece0" .. "7"): each a block at its place in the power core's frame
// around the inner core (195.25, -41.5, 0): above and below it on both sides, left and right,
// behind, and one at its middle. The fuel tank's fifteen burst parts
// ("meshobject_stg24_tank_parts": the root and its siblings) are blocks of the same kind in three
// rings of five about the tank, 5, 15 and 25 up. The security cameras' heads
// ("meshobject_stg24_camera_head_v", "_h") are a block each with its lamp (at (8, 4, 0)) or light
// bar (at (8, 2, 0)) as its child.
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
ShapeStore g_camHead("mesh_stg24_camera_head_shape", ShapeForm::Mesh);
ShapeStore g_camLight("mesh_stg24_camera_light_shape", ShapeForm::Mesh);
constexpr KZS_OBJECT CamNode(void* model, float x, float y, KZS_OBJECT* child) {
    return {0, model, {x, y, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, child, nullptr, 0.0f};
}
KZS_OBJECT g_camLamp = CamNode(&g_camLight.mesh.model, 8.0f, 4.0f, nullptr);
KZS_OBJECT g_camBar = CamNode(&g_camLight.mesh.model, 8.0f, 2.0f, nullptr);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_camera_head_v =
    CamNode(&g_camHead.mesh.model, 0.0f, 0.0f, &g_camLamp);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg24_camera_head_h =
    CamNode(&g_camHead.mesh.model, 0.0f, 0.0f, &g_camBar);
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
