// Stage 31's sky: thirteen trees the stage draws at the camera's x and z on the plane y = 0 (four
// turning cloud layers "meshobject_stg31_sky0".."3", a still far sky "meshobject_stg31_sky4" and
// eight scrolling bands of distant trees "meshobject_stg31_tree0".."7"), each a backdrop far from
// the eye (backdrop_shapes.h): the far sky box, two cloud strips per layer, a ring of tree panels
// per band.
#include "tools/stage_data/backdrop_shapes.h"
#include "tools/stage_data/shape_writer.h"

namespace {
using backdrop::kRadius;
ShapeStore g_sky[5] = {{backdrop::CloudStrips(0), ShapeForm::MeshObject, 0.0f, kRadius},
                       {backdrop::CloudStrips(1), ShapeForm::MeshObject, 0.0f, kRadius},
                       {backdrop::CloudStrips(2), ShapeForm::MeshObject, 0.0f, kRadius},
                       {backdrop::CloudStrips(3), ShapeForm::MeshObject, 0.0f, kRadius},
                       {backdrop::FarSky(), ShapeForm::MeshObject, 0.0f, kRadius}};
ShapeStore g_trees[8] = {{backdrop::PanelRing(0), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(1), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(2), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(3), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(4), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(5), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(6), ShapeForm::MeshObject, 0.0f, kRadius},
                         {backdrop::PanelRing(7), ShapeForm::MeshObject, 0.0f, kRadius}};
} // namespace

#define ZEL_SKY_EXPORT __attribute__((visibility("default")))
extern "C" {
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky0 = ShapeNode(&g_sky[0].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky1 = ShapeNode(&g_sky[1].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky2 = ShapeNode(&g_sky[2].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky3 = ShapeNode(&g_sky[3].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky4 = ShapeNode(&g_sky[4].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree0 = ShapeNode(&g_trees[0].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree1 = ShapeNode(&g_trees[1].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree2 = ShapeNode(&g_trees[2].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree3 = ShapeNode(&g_trees[3].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree4 = ShapeNode(&g_trees[4].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree5 = ShapeNode(&g_trees[5].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree6 = ShapeNode(&g_trees[6].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree7 = ShapeNode(&g_trees[7].mesh.model);
}
