// Backdrops of the early stages that draw their sky, cloud layers and far scenery about the
// camera (backdrop_shapes.h): stage 4's sky, its middle band of far scenery and its rain curtain
// (a wider band), stage 5's sky and its two cloud layers, and the harbour sky that stages 12 and
// 20 draw about the camera. The demo set only: the tests' module
// keeps the plain shapes, whose draws the display tests count.
#if ZEL_DEMO_SHAPES
#include "tools/stage_data/backdrop_shapes.h"
#include "tools/stage_data/shape_writer.h"

namespace {
using backdrop::kRadius;
ShapeStore g_stage4[3] = {{backdrop::FarSky(0xFF4A6A8Au, 0xFF8AA0B8u), ShapeForm::Object, 0.0f, kRadius},
                          {backdrop::PanelRing(0, 0xFF2F5E3Au, 0xFF2F5E3Au), ShapeForm::Object, 0.0f, kRadius},
                          {backdrop::PanelRing(3, 0xFF7A8CA0u, 0xFF7A8CA0u), ShapeForm::Object, 0.0f, kRadius}};
ShapeStore g_stage5[3] = {{backdrop::FarSky(0xFF40306Au, 0xFF7A5A9Au), ShapeForm::Object, 0.0f, kRadius},
                          {backdrop::CloudStrips(0), ShapeForm::Object, 0.0f, kRadius},
                          {backdrop::CloudStrips(1), ShapeForm::Object, 0.0f, kRadius}};
ShapeStore g_stage12Sky = {backdrop::FarSky(0xFF3A78C8u, 0xFFA8D0F0u), ShapeForm::Object, 0.0f, kRadius};
} // namespace

#define ZEL_BACKDROP_EXPORT __attribute__((visibility("default")))
extern "C" {
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg04_sky = ShapeNode(&g_stage4[0].chunkModel);
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg04_middle = ShapeNode(&g_stage4[1].chunkModel);
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg04_raincurtain = ShapeNode(&g_stage4[2].chunkModel);
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg05_sky = ShapeNode(&g_stage5[0].chunkModel);
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg05_cloud0 = ShapeNode(&g_stage5[1].chunkModel);
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg05_cloud1 = ShapeNode(&g_stage5[2].chunkModel);
ZEL_BACKDROP_EXPORT KZS_OBJECT object_stg12_sky = ShapeNode(&g_stage12Sky.chunkModel);
}
#endif
