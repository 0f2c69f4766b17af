// Stage 42's falling platform as the player sees it ("meshobject_stg42_dodai"): a slab as large as
// its collision template "object_stg42_cl_dodai" (stage_blocks_data.cpp), 300 along x, 100
// across and 20 deep under its origin, a light top with darker sides, so that a player sees what
// it stands on.
// Only the demo set's module has it (ZEL_DEMO_SHAPES); the tests' module keeps the writers' box.
#ifdef ZEL_DEMO_SHAPES
#include "tools/stage_data/shape_writer.h"

namespace {
std::vector<ShapeQuad> Slab() {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -150.0f, -20.0f, -50.0f, 150.0f, 0.0f, 50.0f, 0xFFB8B0C8u);
    return q;
}
ShapeStore g_dodai(Slab(), ShapeForm::MeshObject, -10.0f, 160.0f);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg42_dodai = ShapeNode(&g_dodai.mesh.model);
}
#endif
