// Stage 27's glowing light land "objLandTable0027_light": a table that counts no entries, so the
// stage draws none of it, over two entries past the far edge of the floor (z 4800) that a test
// counts in when it wants them: a box of visibility group 0x2 left of the axis and a ring of
// group 0x4 right of it (the two kinds tell them apart in a draw log). The uv land
// "objLandTable0027_uv" is laid out the same way over one box seen from everywhere.
#include "tools/stage_data/shape_writer.h"

namespace {
constexpr f32 kZ = 4800.0f;

ShapeStore g_box(ShapeQuadsOf(ShapeKind::Box, 0xFFE0E080u), ShapeForm::Object, kShapeCentreY, kShapeRadius);
ShapeStore g_ring(ShapeQuadsOf(ShapeKind::Ring, 0xFF80E0E0u), ShapeForm::Object, kShapeCentreY, kShapeRadius);

KZS_OBJECT g_nodes[2] = {
    {0, &g_box.chunkModel, {-20.0f, 0.0f, kZ}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f},
    {0, &g_ring.chunkModel, {20.0f, 0.0f, kZ}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f}};
LandEntry g_entries[2] = {{{-20.0f, kShapeCentreY, kZ}, kShapeRadius, &g_nodes[0], 0, 0x2, LAND_DRAWN},
                          {{20.0f, kShapeCentreY, kZ}, kShapeRadius, &g_nodes[1], 0, 0x4, LAND_DRAWN}};
LandEntry g_uvEntries[1] = {{{-20.0f, kShapeCentreY, kZ}, kShapeRadius, &g_nodes[0], 0, 0, LAND_DRAWN}};
} // namespace

extern "C" {
__attribute__((visibility("default"))) LandTable objLandTable0027_light = {0, 0, 0, 0, 0, 0, 0, 2000.0f, g_entries,
                                                                            nullptr, nullptr, nullptr};
__attribute__((visibility("default"))) LandTable objLandTable0027_uv = {0, 0, 0, 0, 0, 0, 0, 2000.0f, g_uvEntries,
                                                                         nullptr, nullptr, nullptr};
}
