// Solid land templates of the stage objects of stages 14 to 24, for both data modules: each a
// box (half extents across and along, bottom and top above its origin) whose place the object
// takes, written here in place of the writer's bounds-only collision shapes so that players stand
// on them and bump into them. Their models are set at load.
#include <type_traits>

#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj_block.h"

#define ZEL_LAND_NODE(n) __attribute__((visibility("default"))) KZS_OBJECT n = {};
extern "C" {
ZEL_LAND_NODE(object_stg14_cl_hammer)
ZEL_LAND_NODE(object_stg14_cl_hammer2_head)
ZEL_LAND_NODE(object_stg14_cl_hammer2_base)
ZEL_LAND_NODE(object_stg14_cl_shakelane)
ZEL_LAND_NODE(object_stg14_cl_tollgate)
ZEL_LAND_NODE(object_stg14_cl_jumpdai)
ZEL_LAND_NODE(object_stg17_cl_hammer)
ZEL_LAND_NODE(object_stg17_cl_hammer3)
ZEL_LAND_NODE(object_stg17_cl_shakelane)
ZEL_LAND_NODE(object_stg16_cl_box)
ZEL_LAND_NODE(object_stg16_cl_board2)
ZEL_LAND_NODE(object_stg16_cl_pole)
ZEL_LAND_NODE(object_stg16_cl_stonehead)
ZEL_LAND_NODE(object_stg18_cl_canoe)
ZEL_LAND_NODE(object_stg18_cl_chin)
ZEL_LAND_NODE(object_stg18_cl_chin2)
ZEL_LAND_NODE(object_stg18_cl_chin3)
ZEL_LAND_NODE(object_stg18_cl_shelf)
ZEL_LAND_NODE(object_stg18_cl_palm)
ZEL_LAND_NODE(object_stg18_cl_pool_rim)
ZEL_LAND_NODE(object_stg18_cl_kame)
ZEL_LAND_NODE(object_stg21_cl_ashiba0)
ZEL_LAND_NODE(object_stg21_cl_ashiba1)
ZEL_LAND_NODE(object_stg21_cl_ashiba2)
ZEL_LAND_NODE(object_stg21_cl_ashiba3)
ZEL_LAND_NODE(object_stg21_cl_ashiba4)
ZEL_LAND_NODE(object_stg21_cl_ashiba5)
ZEL_LAND_NODE(object_stg21_cl_kaiten)
ZEL_LAND_NODE(object_stg21_cl_kaiten_layer)
ZEL_LAND_NODE(object_stg21_cl_pillar)
ZEL_LAND_NODE(object_stg21_cl_pillar_fallen)
ZEL_LAND_NODE(object_stg21_cl_pillar4)
ZEL_LAND_NODE(object_stg23_cl_kaiten)
ZEL_LAND_NODE(object_stg23_cl_ugokidai0)
ZEL_LAND_NODE(object_stg23_cl_ugokidai1)
ZEL_LAND_NODE(object_stg23_cl_ugokidai2)
ZEL_LAND_NODE(object_stg23_cl_ugokidai3)
ZEL_LAND_NODE(object_stg23_cl_ugokidai4)
ZEL_LAND_NODE(object_stg23_cl_ugokidai5)
ZEL_LAND_NODE(object_stg23_cl_hashira)
ZEL_LAND_NODE(object_stg23_cl_wall)
ZEL_LAND_NODE(object_stg24_cl_step)
ZEL_LAND_NODE(object_stg24_cl_laststep)
ZEL_LAND_NODE(object_stg24_cl_bridge)
ZEL_LAND_NODE(object_stg24_cl_bridge_rail)
ZEL_LAND_NODE(object_stg24_cl_drr_core)
ZEL_LAND_NODE(object_stg24_cl_drr_inner)
ZEL_LAND_NODE(object_stg24_cl_hatch_a)
ZEL_LAND_NODE(object_stg24_cl_hatch_b)
}
#undef ZEL_LAND_NODE

namespace {
struct BlockRow {
    KZS_OBJECT* node;
    f32 hx, y0, y1, hz;
};
const BlockRow kRows[] = {
    {&object_stg14_cl_hammer, 25.0f, 0.0f, 50.0f, 25.0f},
    {&object_stg14_cl_hammer2_head, 50.0f, -25.0f, 25.0f, 25.0f},
    {&object_stg14_cl_hammer2_base, 50.0f, -2.5f, 2.5f, 12.5f},
    {&object_stg14_cl_shakelane, 50.0f, -10.0f, 0.0f, 100.0f},
    {&object_stg14_cl_tollgate, 90.0f, 0.0f, 10.0f, 20.0f},
    {&object_stg14_cl_jumpdai, 40.0f, 0.0f, 20.0f, 60.0f},
    {&object_stg17_cl_hammer, 25.0f, 0.0f, 50.0f, 25.0f},
    {&object_stg17_cl_hammer3, 12.5f, -50.0f, 50.0f, 21.65064f},
    {&object_stg17_cl_shakelane, 48.0f, -20.0f, 0.0f, 48.0f},
    {&object_stg16_cl_box, 11.0f, -3.0f, 21.0f, 10.0f},
    {&object_stg16_cl_board2, 20.0f, -2.0f, 0.0f, 10.0f},
    {&object_stg16_cl_pole, 5.0f, 0.0f, 100.0f, 5.0f},
    {&object_stg16_cl_stonehead, 10.0f, 0.0f, 20.0f, 10.0f},
    {&object_stg18_cl_canoe, 55.0f, 0.0f, 10.0f, 55.0f},
    {&object_stg18_cl_chin, 43.5f, 0.0f, 10.0f, 43.5f},
    {&object_stg18_cl_chin2, 22.5f, 0.0f, 10.0f, 22.5f},
    {&object_stg18_cl_chin3, 19.5f, 0.0f, 10.0f, 19.5f},
    {&object_stg18_cl_shelf, 30.0f, 0.0f, 10.0f, 30.0f},
    {&object_stg18_cl_palm, 43.5f, 0.0f, 10.0f, 43.5f},
    {&object_stg18_cl_pool_rim, 50.0f, 0.0f, 9.0f, 50.0f},
    {&object_stg18_cl_kame, 20.0f, 0.0f, 21.0f, 25.0f},
    {&object_stg21_cl_ashiba0, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg21_cl_ashiba1, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg21_cl_ashiba2, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg21_cl_ashiba3, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg21_cl_ashiba4, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg21_cl_ashiba5, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg21_cl_kaiten, 150.0f, -10.0f, 0.0f, 150.0f},
    {&object_stg21_cl_kaiten_layer, 150.0f, -10.0f, 0.0f, 150.0f},
    {&object_stg21_cl_pillar, 40.0f, 0.0f, 365.0f, 40.0f},
    {&object_stg21_cl_pillar_fallen, 30.0f, 0.0f, 50.0f, 200.0f},
    {&object_stg21_cl_pillar4, 30.0f, 0.0f, 300.0f, 30.0f},
    {&object_stg23_cl_kaiten, 60.0f, -30.0f, 30.0f, 30.0f},
    {&object_stg23_cl_ugokidai0, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg23_cl_ugokidai1, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg23_cl_ugokidai2, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg23_cl_ugokidai3, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg23_cl_ugokidai4, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg23_cl_ugokidai5, 60.0f, -10.0f, 0.0f, 60.0f},
    {&object_stg23_cl_hashira, 25.0f, 0.0f, 50.0f, 25.0f},
    {&object_stg23_cl_wall, 25.0f, 0.0f, 50.0f, 7.0f},
    {&object_stg24_cl_step, 21.0f, -4.0f, 0.0f, 21.0f},
    {&object_stg24_cl_laststep, 21.0f, -4.0f, 0.0f, 21.0f},
    {&object_stg24_cl_bridge, 50.0f, -6.0f, 0.0f, 25.0f},
    {&object_stg24_cl_bridge_rail, 50.0f, 0.0f, 8.0f, 2.0f},
    {&object_stg24_cl_drr_core, 60.0f, -80.0f, 80.0f, 120.0f},
    {&object_stg24_cl_drr_inner, 50.0f, -60.0f, 60.0f, 90.0f},
    {&object_stg24_cl_hatch_a, 30.0f, -5.0f, 0.0f, 30.0f},
    {&object_stg24_cl_hatch_b, 30.0f, 10.0f, 15.0f, 30.0f},
};
constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
ComObjBlock g_blocks[kRowCount];
static_assert(std::is_trivially_destructible_v<ComObjBlock>);

struct Builder {
    Builder() {
        for (int i = 0; i < kRowCount; i++) {
            ComObjBlockBuild(&g_blocks[i], kRows[i].hx, kRows[i].y0, kRows[i].y1, kRows[i].hz);
            *kRows[i].node = g_blocks[i].node;
        }
    }
} g_builder;
} // namespace
