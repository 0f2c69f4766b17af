// Solid land templates of the stage objects of stages 14 to 43 and of the common gimmicks that
// players stand on (pads, crusher, key platforms and footholds, reel), for both data modules: each a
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
ZEL_LAND_NODE(object_stg14_cl_arrow)
ZEL_LAND_NODE(object_stg17_cl_hammer)
ZEL_LAND_NODE(object_stg17_cl_hammer3)
ZEL_LAND_NODE(object_stg17_cl_shakelane)
ZEL_LAND_NODE(object_stg17_cl_shakelane_seesaw)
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
ZEL_LAND_NODE(object_stg25_cl_door)
ZEL_LAND_NODE(object_stg25_cl_door_panel)
ZEL_LAND_NODE(object_stg25_cl_chest)
ZEL_LAND_NODE(object_stg25_cl_mouth)
ZEL_LAND_NODE(object_stg25_cl_store)
ZEL_LAND_NODE(object_stg26_cl_chest)
ZEL_LAND_NODE(object_stg26_cl_store)
ZEL_LAND_NODE(object_stg26_cl_coffin)
ZEL_LAND_NODE(object_stg26_cl_mouth)
ZEL_LAND_NODE(object_stg26_cl_snakepot)
ZEL_LAND_NODE(object_stg26_cl_snakepot_rim)
ZEL_LAND_NODE(object_stg28_cl_block)
ZEL_LAND_NODE(object_stg28_cl_door_wall)
ZEL_LAND_NODE(object_stg28_cl_door_plate1)
ZEL_LAND_NODE(object_stg28_cl_door_plate2)
ZEL_LAND_NODE(object_stg28_cl_eye)
ZEL_LAND_NODE(object_stg28_cl_sneakhead)
ZEL_LAND_NODE(object_stg28_cl_firepot)
ZEL_LAND_NODE(object_stg28_cl_awning)
ZEL_LAND_NODE(object_stg28_cl_keydoor)
ZEL_LAND_NODE(object_stg28_cl_keyhole)
ZEL_LAND_NODE(object_stg28_cl_snakestatue)
ZEL_LAND_NODE(object_stg28_cl_sneakrail)
ZEL_LAND_NODE(object_stg28_cl_wall)
ZEL_LAND_NODE(object_stg28_cl_windmill_sails)
ZEL_LAND_NODE(object_stg30_cl_rocketpad)
ZEL_LAND_NODE(object_stg31_cl_ashiba)
ZEL_LAND_NODE(object_stg31_cl_fallashiba)
ZEL_LAND_NODE(object_stg32_cl_dmark)
ZEL_LAND_NODE(object_stg32_cl_stage)
ZEL_LAND_NODE(object_stg32_cl_stage_under)
ZEL_LAND_NODE(object_stg32_cl_bar)
ZEL_LAND_NODE(object_stg32_cl_aircont)
ZEL_LAND_NODE(object_stg34_cl_step)
ZEL_LAND_NODE(object_stg34_cl_stepb)
ZEL_LAND_NODE(object_stg43_cl_pathcart)
ZEL_LAND_NODE(object_bigjump_cl_pad)
ZEL_LAND_NODE(object_bunchin_cl_block)
ZEL_LAND_NODE(object_grodai_cl_slab)
ZEL_LAND_NODE(object_kd_asiba_cl_step)
ZEL_LAND_NODE(object_rocket_cl_pad)
ZEL_LAND_NODE(object_rocketmissile_cl_stand)
ZEL_LAND_NODE(object_udreel_cl_drum)
}
#undef ZEL_LAND_NODE

namespace {
struct BlockRow {
    KZS_OBJECT* node;
    f32 hx, y0, y1, hz;
    f32 radius = 0.0f; // the model's reach where it is not the box's own
};
const BlockRow kRows[] = {
    {&object_stg14_cl_hammer, 25.0f, 0.0f, 50.0f, 25.0f},
    {&object_stg14_cl_hammer2_head, 50.0f, -25.0f, 25.0f, 25.0f},
    {&object_stg14_cl_hammer2_base, 50.0f, -2.5f, 2.5f, 12.5f},
    {&object_stg14_cl_shakelane, 50.0f, -10.0f, 0.0f, 100.0f},
    {&object_stg14_cl_tollgate, 90.0f, 0.0f, 10.0f, 20.0f},
    {&object_stg14_cl_jumpdai, 40.0f, 0.0f, 20.0f, 60.0f},
    {&object_stg14_cl_arrow, 10.0f, -20.0f, 20.0f, 5.0f},
    {&object_stg17_cl_hammer, 25.0f, 0.0f, 50.0f, 25.0f},
    {&object_stg17_cl_hammer3, 12.5f, -50.0f, 50.0f, 21.65064f},
    {&object_stg17_cl_shakelane, 48.0f, -20.0f, 0.0f, 48.0f},
    {&object_stg17_cl_shakelane_seesaw, 48.0f, -20.0f, 0.0f, 48.0f},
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
    {&object_stg25_cl_door, 25.0f, 0.0f, 50.0f, 5.0f},
    {&object_stg25_cl_door_panel, 25.0f, -10.0f, 0.0f, 25.0f},
    {&object_stg25_cl_chest, 10.8f, 0.0f, 25.0f, 10.8f},
    {&object_stg25_cl_mouth, 12.0f, -12.0f, 12.0f, 10.0f},
    {&object_stg25_cl_store, 20.0f, 0.0f, 50.0f, 20.0f},
    {&object_stg26_cl_chest, 10.8f, 0.0f, 25.0f, 10.8f},
    {&object_stg26_cl_store, 20.0f, 0.0f, 50.0f, 20.0f},
    {&object_stg26_cl_coffin, 15.0f, 0.0f, 32.0f, 17.5f},
    {&object_stg26_cl_mouth, 12.0f, -12.0f, 12.0f, 10.0f},
    {&object_stg26_cl_snakepot, 80.0f, 0.0f, 90.0f, 80.0f},
    {&object_stg26_cl_snakepot_rim, 100.0f, 0.0f, 20.0f, 100.0f},
    {&object_stg28_cl_block, 100.0f, -100.0f, 100.0f, 100.0f},
    {&object_stg28_cl_door_wall, 25.0f, 0.0f, 50.0f, 5.0f},
    {&object_stg28_cl_door_plate1, 25.0f, -10.0f, 0.0f, 25.0f},
    {&object_stg28_cl_door_plate2, 25.0f, -10.0f, 0.0f, 25.0f},
    {&object_stg28_cl_eye, 100.0f, -100.0f, 100.0f, 20.0f},
    {&object_stg28_cl_sneakhead, 80.0f, 0.0f, 25.0f, 15.0f},
    {&object_stg28_cl_firepot, 30.0f, 0.0f, 20.0f, 30.0f},
    {&object_stg28_cl_awning, 30.0f, 10.0f, 25.0f, 25.0f},
    {&object_stg28_cl_keydoor, 30.0f, 0.0f, 50.0f, 5.0f},
    {&object_stg28_cl_keyhole, 15.0f, 0.0f, 10.0f, 15.0f},
    {&object_stg28_cl_snakestatue, 40.0f, 0.0f, 150.0f, 40.0f},
    {&object_stg28_cl_sneakrail, 30.0f, 0.0f, 10.0f, 5.0f},
    {&object_stg28_cl_wall, 50.0f, 0.0f, 65.0f, 5.0f},
    {&object_stg28_cl_windmill_sails, 5.0f, -100.0f, 100.0f, 10.0f},
    {&object_stg30_cl_rocketpad, 10.0f, -2.0f, 0.0f, 10.0f},
    {&object_stg31_cl_ashiba, 40.0f, -10.0f, 0.0f, 40.0f},
    {&object_stg31_cl_fallashiba, 100.0f, -10.0f, 0.0f, 50.0f},
    {&object_stg32_cl_dmark, 15.0f, 0.0f, 10.0f, 15.0f},
    {&object_stg32_cl_stage, 100.0f, -10.0f, 0.0f, 100.0f},
    {&object_stg32_cl_stage_under, 100.0f, -30.0f, -10.0f, 100.0f},
    {&object_stg32_cl_bar, 60.0f, 0.0f, 5.0f, 5.0f},
    {&object_stg32_cl_aircont, 40.0f, 0.0f, 50.0f, 25.0f},
    {&object_stg34_cl_step, 24.0f, -4.0f, 0.0f, 24.0f, 34.48f},
    {&object_stg34_cl_stepb, 46.0f, -4.0f, 0.0f, 46.0f, 65.19f},
    {&object_stg43_cl_pathcart, 25.0f, -10.0f, 10.0f, 40.0f},
    {&object_bigjump_cl_pad, 20.0f, 0.0f, 8.0f, 20.0f},
    {&object_bunchin_cl_block, 20.0f, -20.0f, -5.0f, 20.0f},
    {&object_grodai_cl_slab, 15.0f, -2.0f, 0.0f, 15.0f},
    {&object_kd_asiba_cl_step, 12.0f, -3.0f, 0.0f, 12.0f},
    {&object_rocket_cl_pad, 10.0f, -2.0f, 0.0f, 10.0f},
    {&object_rocketmissile_cl_stand, 10.0f, 0.0f, 12.0f, 10.0f},
    {&object_udreel_cl_drum, 8.0f, -3.0f, 5.0f, 8.0f},
};
constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
ComObjBlock g_blocks[kRowCount];
static_assert(std::is_trivially_destructible_v<ComObjBlock>);

struct Builder {
    Builder() {
        for (int i = 0; i < kRowCount; i++) {
            ComObjBlockBuild(&g_blocks[i], kRows[i].hx, kRows[i].y0, kRows[i].y1, kRows[i].hz);
            if (kRows[i].radius > 0.0f) g_blocks[i].model.radius = kRows[i].radius;
            *kRows[i].node = g_blocks[i].node;
        }
    }
} g_builder;
} // namespace
