// Stage 22's kill-volume model of the data modules ("object_stg22_killvolume"), made by hand: the
// stage's debug view draws each kill volume with it under the volume's matrix (scaled in x and z
// only), so it is the box that holds a volume's deadly points in the volume's own frame: x and z
// within plus or minus 0.5, y from -30 up to 0.
#include "tools/stage_data/shape_writer.h"

namespace {
std::vector<ShapeQuad> KillBox() {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -0.5f, -30.0f, -0.5f, 0.5f, 0.0f, 0.5f, 0xFFE03030u);
    return quads;
}
ShapeStore g_killBox(KillBox(), ShapeForm::Object, -15.0f, 15.1f);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_stg22_killvolume = ShapeNode(&g_killBox.chunkModel);
}
