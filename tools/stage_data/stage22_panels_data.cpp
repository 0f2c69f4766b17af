// Stage 22's two panel models of the main land ("model_fenni_bk0607_nc_1ti" and
// "model_fenni_bk0607_nc_2ti"): the stage's second display draws the first and the second
// blinking panel tree in the place of the land entries that carry them. Mesh models (the kind
// stage 22 draws its land in), boxes of the writers' own.
#include "tools/stage_data/shape_writer.h"

ZEL_SHAPE_MESH(model_fenni_bk0607_nc_1ti)
ZEL_SHAPE_MESH(model_fenni_bk0607_nc_2ti)

// The pulsing land "objLandTable0022_x": a table that counts no entries, so the stage draws none
// of it, over one box at the origin seen from everywhere that a test counts in when it wants it.
namespace {
ShapeStore g_pulseBox(ShapeQuadsOf(ShapeKind::Box, 0xFFE0E080u), ShapeForm::Object, kShapeCentreY, kShapeRadius);
KZS_OBJECT g_pulseNode = {0, &g_pulseBox.chunkModel, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f},
                          nullptr, nullptr, 0.0f};
LandEntry g_pulseEntries[1] = {{{0.0f, kShapeCentreY, 0.0f}, kShapeRadius, &g_pulseNode, 0, 0, LAND_DRAWN}};
} // namespace

extern "C" {
__attribute__((visibility("default"))) LandTable objLandTable0022_x = {0, 0, 0, 0, 0, 0, 0, 2000.0f, g_pulseEntries,
                                                                        nullptr, nullptr, nullptr};
}
