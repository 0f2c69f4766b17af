// Solid land templates of the stage objects and of the common gimmicks that players stand on
// (pads, crusher, key platforms and footholds, reel), for both data modules: one list, a row a
// template, each a box (half extents across and along, bottom and top above its origin) whose place
// the object takes, written here in place of the writer's bounds-only collision shapes so that
// players stand on them and bump into them. A row may give its own bounding sphere and place, run
// its box along +z from the origin, turn its node about y or link other rows' nodes as its child
// and sibling (a template of several parts). A deck row (Deck) is a flat deck facing up in place
// of a box: a 2 x 2 grid of quads, so that the land probes (which look at polygons starting within
// 220 of a point) find it anywhere on it. Their models are set at load.
#include <optional>
#include <type_traits>

#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj_block.h"
#include "src/land.h"

#define ZEL_LAND_NODE(n) __attribute__((visibility("default"))) KZS_OBJECT n = {};
extern "C" {
ZEL_LAND_NODE(object_stg03_cl_jo0)
ZEL_LAND_NODE(object_stg03_cl_jo1)
ZEL_LAND_NODE(object_stg03_cl_jo2)
ZEL_LAND_NODE(object_stg03_cl_toboku)
ZEL_LAND_NODE(object_stg03_cl_shoukou0)
ZEL_LAND_NODE(object_stg03_cl_shoukou1)
ZEL_LAND_NODE(object_stg03_cl_shoukou2)
ZEL_LAND_NODE(object_stg03_cl_gake0)
ZEL_LAND_NODE(object_stg03_cl_gake1)
ZEL_LAND_NODE(object_stg03_cl_gake2)
ZEL_LAND_NODE(object_stg03_cl_gake3)
ZEL_LAND_NODE(object_stg03_cl_gake4)
ZEL_LAND_NODE(object_stg03_cl_gake5)
ZEL_LAND_NODE(object_stg04_cl_jo0)
ZEL_LAND_NODE(object_stg04_cl_jo1)
ZEL_LAND_NODE(object_stg04_cl_jo2)
ZEL_LAND_NODE(object_stg04_cl_toboku)
ZEL_LAND_NODE(object_stg04_cl_slgate)
ZEL_LAND_NODE(object_stg04_cl_shoukou0)
ZEL_LAND_NODE(object_stg04_cl_shoukou1)
ZEL_LAND_NODE(object_stg04_cl_shoukou2)
ZEL_LAND_NODE(object_stg06_cl_railobja)
ZEL_LAND_NODE(object_stg06_cl_moasiba)
ZEL_LAND_NODE(object_stg06_cl_motool)
ZEL_LAND_NODE(object_stg06_cl_movent)
ZEL_LAND_NODE(object_stg09_cl_elv)
ZEL_LAND_NODE(object_stg09_cl_bridge)
ZEL_LAND_NODE(object_stg09_cl_mlift)
ZEL_LAND_NODE(object_stg11_cl_elv)
ZEL_LAND_NODE(object_stg11_cl_bridge)
ZEL_LAND_NODE(object_stg11_cl_mlift)
ZEL_LAND_NODE(object_stg13_cl_ramp)
ZEL_LAND_NODE(object_stg13_cl_hammer)
ZEL_LAND_NODE(object_stg10_cl_mhslider)
ZEL_LAND_NODE(object_stg10_cl_stopper)
ZEL_LAND_NODE(object_stg10_cl_tank)
ZEL_LAND_NODE(object_stg10_cl_cover)
ZEL_LAND_NODE(object_stg10_cl_mhcont)
ZEL_LAND_NODE(object_stg10_cl_mhcont0)
ZEL_LAND_NODE(object_stg10_cl_mhcontb)
ZEL_LAND_NODE(object_stg10_cl_mhtruck)
ZEL_LAND_NODE(object_stg08_cl_cont)
ZEL_LAND_NODE(object_stg08_cl_dobj0)
ZEL_LAND_NODE(object_stg08_cl_dobj1)
ZEL_LAND_NODE(object_stg08_cl_dobj2)
ZEL_LAND_NODE(object_stg08_cl_dobj3)
ZEL_LAND_NODE(object_stg08_cl_dobj4)
ZEL_LAND_NODE(object_stg08_cl_stage)
ZEL_LAND_NODE(object_stg09_cl_panel)
ZEL_LAND_NODE(object_stg10_cl_msbrilong)
ZEL_LAND_NODE(object_stg10_cl_msbrishort)
ZEL_LAND_NODE(object_stg10_cl_msbrimini)
ZEL_LAND_NODE(object_stg10_cl_msbrislope)
ZEL_LAND_NODE(object_stg12_cl_conta)
ZEL_LAND_NODE(object_stg12_cl_conta_broken)
ZEL_LAND_NODE(object_stg12_cl_contb)
ZEL_LAND_NODE(object_stg12_cl_contc)
ZEL_LAND_NODE(object_stg12_cl_contc_broken)
ZEL_LAND_NODE(object_stg12_cl_truck)
ZEL_LAND_NODE(object_stg12_cl_stopper)
ZEL_LAND_NODE(object_stg12_cl_figene)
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
ZEL_LAND_NODE(object_stg54_cl_ship)
ZEL_LAND_NODE(object_stg45_cl_kaiten)
ZEL_LAND_NODE(object_stg45_cl_kaiten_under)
ZEL_LAND_NODE(object_stg47_cl_wall)
ZEL_LAND_NODE(object_stg37_cl_cover_closed)
ZEL_LAND_NODE(object_stg37_cl_cover_plate)
ZEL_LAND_NODE(object_stg37_cl_cover_open)
ZEL_LAND_NODE(object_stg43_cl_vulcan)
ZEL_LAND_NODE(object_stg44_cl_truck_head)
ZEL_LAND_NODE(object_stg44_cl_truck_trailer)
ZEL_LAND_NODE(object_stg44_cl_madbox)
ZEL_LAND_NODE(object_stg44_cl_dmk)
ZEL_LAND_NODE(object_stg44_cl_shut)
ZEL_LAND_NODE(object_stg44_cl_ashiba)
ZEL_LAND_NODE(object_stg44_cl_floor)
ZEL_LAND_NODE(object_stg44_cl_floor_solid)
ZEL_LAND_NODE(object_stg27_cl_laststep)
ZEL_LAND_NODE(object_stg34_cl_clearswitch)
ZEL_LAND_NODE(object_stg42_cl_dodai)
ZEL_LAND_NODE(object_stg34_cl_block)
ZEL_LAND_NODE(object_stg30_cl_frstage)
ZEL_LAND_NODE(object_stg30_cl_frstage_part0)
ZEL_LAND_NODE(object_stg30_cl_frstage_part1)
ZEL_LAND_NODE(object_stg30_cl_frstage_part2)
ZEL_LAND_NODE(object_stg30_cl_frstage_part3)
ZEL_LAND_NODE(object_stg43_cl_piece)
ZEL_LAND_NODE(object_stg43_cl_piece_second)
ZEL_LAND_NODE(object_stg43_cl_gate)
ZEL_LAND_NODE(object_stg32_cl_contbox)
ZEL_LAND_NODE(object_stg32_cl_bigshutter)
ZEL_LAND_NODE(object_stg32_cl_meteoshut)
ZEL_LAND_NODE(object_stg32_cl_meteoshut_broken)
}
#undef ZEL_LAND_NODE

namespace {
struct BlockRow {
    KZS_OBJECT* node;
    f32 hx, y0, y1, hz;
    f32 radius = 0.0f;                  // the model's reach where it is not the box's own
    std::optional<KZS_VECTOR> centre{}; // the sphere's centre where it is not the box's middle
    bool ahead = false;                 // the box runs along +z from the origin, 2 hz long
    KZS_VECTOR at{};                    // the node's place where it is not the origin
    KZS_ANGLE turn = 0;                 // the node's y angle
    KZS_OBJECT* child = nullptr;        // the node's child and sibling: nodes of other rows
    KZS_OBJECT* sibling = nullptr;
    bool deck = false; // a flat deck at y0 (y1 the same) in place of the box
};

// The reach the decks and the boxes written with them give their models: the corners of a square
// whose half side is the largest half extent.
constexpr f32 SquareReach(f32 half) {
    return half * 1.4143f;
}

// A deck over -hx..hx, -hz..hz at height y.
BlockRow Deck(KZS_OBJECT* node, f32 hx, f32 y, f32 hz) {
    BlockRow r{node, hx, y, y, hz, SquareReach(hx > hz ? hx : hz)};
    r.deck = true;
    return r;
}

// The other parts of stage 32's big shutter: its second panel and each panel's inner part.
KZS_OBJECT g_bigShutterSecond, g_bigShutterInner[2];

// One of the big shutter's collision panels, 16 wide, 120 high and 8 thick, x along from the
// shutter's centre, with its child and sibling.
BlockRow ShutterPanel(KZS_OBJECT* node, f32 x, KZS_OBJECT* child = nullptr, KZS_OBJECT* sibling = nullptr) {
    BlockRow r{node, 8.0f, 0.0f, 120.0f, 4.0f, SquareReach(60.0f)};
    r.at = {x, 0.0f, 0.0f};
    r.child = child;
    r.sibling = sibling;
    return r;
}

const BlockRow kRows[] = {
    // The jungle stages 3 and 4: the rocks, trunks and lifts with their top at their origin, and
    // stage 4's gate.
    {&object_stg03_cl_jo0, 40.0f, -30.0f, 0.0f, 40.0f},
    {&object_stg03_cl_jo1, 40.0f, -30.0f, 0.0f, 40.0f},
    {&object_stg03_cl_jo2, 40.0f, -30.0f, 0.0f, 40.0f},
    {&object_stg04_cl_jo0, 40.0f, -30.0f, 0.0f, 40.0f},
    {&object_stg04_cl_jo1, 40.0f, -30.0f, 0.0f, 40.0f},
    {&object_stg04_cl_jo2, 40.0f, -30.0f, 0.0f, 40.0f},
    {&object_stg03_cl_toboku, 60.0f, -10.0f, 0.0f, 15.0f},
    {&object_stg04_cl_toboku, 60.0f, -10.0f, 0.0f, 15.0f},
    {&object_stg03_cl_shoukou0, 30.0f, -10.0f, 0.0f, 30.0f},
    {&object_stg03_cl_shoukou1, 30.0f, -10.0f, 0.0f, 30.0f},
    {&object_stg03_cl_shoukou2, 30.0f, -10.0f, 0.0f, 30.0f},
    {&object_stg04_cl_shoukou0, 30.0f, -10.0f, 0.0f, 30.0f},
    {&object_stg04_cl_shoukou1, 30.0f, -10.0f, 0.0f, 30.0f},
    {&object_stg04_cl_shoukou2, 30.0f, -10.0f, 0.0f, 30.0f},
    {&object_stg04_cl_slgate, 60.0f, 0.0f, 80.0f, 5.0f},
    // The six pieces of stage 3's collapsing cliff at their places along the edge, each 160 across
    // with its top 500 above its origin.
    {&object_stg03_cl_gake0, 80.0f, 0.0f, 500.0f, 80.0f},
    {&object_stg03_cl_gake1, 80.0f, 0.0f, 500.0f, 80.0f, 0.0f, {}, false, {-80.0f, 0.0f, -80.0f}},
    {&object_stg03_cl_gake2, 80.0f, 0.0f, 500.0f, 80.0f, 0.0f, {}, false, {0.0f, 0.0f, -240.0f}},
    {&object_stg03_cl_gake3, 80.0f, 0.0f, 500.0f, 80.0f, 0.0f, {}, false, {-75.0f, 0.0f, -320.0f}},
    {&object_stg03_cl_gake4, 80.0f, 0.0f, 500.0f, 80.0f, 0.0f, {}, false, {0.0f, 0.0f, -480.0f}},
    {&object_stg03_cl_gake5, 80.0f, 0.0f, 500.0f, 80.0f, 0.0f, {}, false, {-75.0f, 0.0f, -560.0f}},
    // Stage 6's rail decks.
    {&object_stg06_cl_railobja, 40.0f, -10.0f, 0.0f, 40.0f},
    {&object_stg06_cl_moasiba, 40.0f, -10.0f, 0.0f, 40.0f},
    {&object_stg06_cl_motool, 40.0f, -10.0f, 0.0f, 40.0f},
    {&object_stg06_cl_movent, 40.0f, -10.0f, 0.0f, 40.0f},
    // The prison stages' elevator cars (the floor 40 above the origin), bridges and lift pads.
    {&object_stg09_cl_elv, 39.0f, 30.0f, 40.0f, 39.0f},
    {&object_stg11_cl_elv, 39.0f, 30.0f, 40.0f, 39.0f},
    {&object_stg09_cl_bridge, 70.0f, -5.0f, 0.0f, 33.0f},
    {&object_stg11_cl_bridge, 70.0f, -5.0f, 0.0f, 33.0f},
    {&object_stg09_cl_mlift, 19.0f, -3.0f, 0.0f, 19.0f},
    {&object_stg11_cl_mlift, 19.0f, -3.0f, 0.0f, 19.0f},
    // Stage 13's jump ramp and hammer (scaled by its object).
    {&object_stg13_cl_ramp, 40.0f, 0.0f, 20.0f, 60.0f},
    {&object_stg13_cl_hammer, 25.0f, 0.0f, 50.0f, 25.0f},
    // Stage 10's static and sliding floors: boxes within their kinds' bounding spheres, which the
    // floors' near tests read.
    {&object_stg10_cl_mhslider, 33.0f, 0.0f, 45.0f, 32.0f, 54.87f, KZS_VECTOR{32.25f, 41.84f, 0.0f}},
    {&object_stg10_cl_stopper, 12.0f, 0.0f, 11.0f, 12.0f, 18.93f, KZS_VECTOR{-0.1f, 5.5f, 0.0f}},
    {&object_stg10_cl_tank, 70.0f, 0.0f, 80.5f, 70.0f, 97.06f, KZS_VECTOR{0.0f, 40.25f, 0.0f}},
    {&object_stg10_cl_cover, 40.0f, 0.0f, 10.0f, 40.0f, 57.0f, KZS_VECTOR{0.0f, 5.0f, 0.0f}},
    {&object_stg10_cl_mhcont, 8.0f, 0.0f, 20.0f, 8.0f, 16.44f, KZS_VECTOR{0.0f, 11.75f, 0.0f}},
    {&object_stg10_cl_mhcont0, 23.0f, -2.0f, 2.0f, 8.0f, 33.35f, KZS_VECTOR{-0.32f, 11.53f, -10.75f}},
    {&object_stg10_cl_mhcontb, 8.0f, -2.0f, 2.0f, 10.0f, 16.49f, KZS_VECTOR{0.0f, 1.75f, 0.0f}},
    {&object_stg10_cl_mhtruck, 13.0f, -1.0f, 9.0f, 18.0f, 27.41f, KZS_VECTOR{0.0f, 7.8f, -2.47f}},
    // Stage 10's gantry walkways, 32 wide, with their kinds' bounding spheres.
    {&object_stg10_cl_msbrilong, 16.0f, 0.0f, 10.0f, 120.0f, 242.66f, KZS_VECTOR{0.0f, 14.75f, 120.0f}, true},
    {&object_stg10_cl_msbrishort, 16.0f, 0.0f, 10.0f, 41.5f, 46.97f, KZS_VECTOR{0.0f, 14.75f, 42.5f}, true},
    {&object_stg10_cl_msbrimini, 16.0f, 0.0f, 10.0f, 20.0f, 28.28f, KZS_VECTOR{0.0f, 14.72f, 20.0f}, true},
    {&object_stg10_cl_msbrislope, 16.0f, 0.0f, 150.0f, 120.0f, 144.08f, KZS_VECTOR{0.0f, 89.75f, 120.0f}, true},
    // Stage 8's container (its top 2 under its origin), five decorative pieces standing on their
    // places and the floor piece (its top at its origin); stage 9's panel.
    {&object_stg08_cl_cont, 38.0f, -10.0f, -2.0f, 28.0f},
    {&object_stg08_cl_dobj0, 20.0f, 0.0f, 40.0f, 20.0f},
    {&object_stg08_cl_dobj1, 30.0f, 0.0f, 40.0f, 10.0f},
    {&object_stg08_cl_dobj2, 40.0f, 0.0f, 80.0f, 40.0f},
    {&object_stg08_cl_dobj3, 15.0f, 0.0f, 20.0f, 15.0f},
    {&object_stg08_cl_dobj4, 60.0f, 0.0f, 100.0f, 30.0f},
    {&object_stg08_cl_stage, 100.0f, -10.0f, 0.0f, 100.0f},
    {&object_stg09_cl_panel, 20.0f, -2.0f, 0.0f, 20.0f},
    // Stage 12's platform decks (intact and broken), the truck's bed, the stopper and the large
    // guard figure.
    {&object_stg12_cl_conta, 8.0f, -1.0f, 3.0f, 8.0f},
    {&object_stg12_cl_conta_broken, 8.0f, -1.0f, 3.0f, 8.0f},
    {&object_stg12_cl_contb, 8.0f, -2.0f, 2.0f, 10.0f},
    {&object_stg12_cl_contc, 18.0f, 0.0f, 2.0f, 8.0f},
    {&object_stg12_cl_contc_broken, 18.0f, 0.0f, 2.0f, 8.0f},
    {&object_stg12_cl_truck, 13.0f, 0.0f, 9.0f, 18.0f},
    {&object_stg12_cl_stopper, 20.0f, 0.0f, 20.0f, 15.0f},
    {&object_stg12_cl_figene, 20.0f, 0.0f, 60.0f, 20.0f},
    // The stage objects of stages 14 to 43 and the common gimmicks.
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
    // Decks: stage 54's ship, 240 wide (x) and 80 long (z), 30 above its origin; stage 45's turning
    // platform, 300 across at its origin's height, and its layer under it, 10 lower.
    Deck(&object_stg54_cl_ship, 120.0f, 30.0f, 40.0f),
    Deck(&object_stg45_cl_kaiten, 150.0f, 0.0f, 150.0f),
    Deck(&object_stg45_cl_kaiten_under, 150.0f, -10.0f, 150.0f),
    // Stage 47's breakable wall; stage 37's closed cover at the shaft's head, the plate round it and
    // the open cover; stage 43's gun turret.
    {&object_stg47_cl_wall, 25.0f, 0.0f, 50.0f, 7.0f, SquareReach(25.0f)},
    {&object_stg37_cl_cover_closed, 38.0f, 38.0f, 42.0f, 38.0f, SquareReach(38.0f)},
    {&object_stg37_cl_cover_plate, 56.0f, 36.0f, 40.0f, 56.0f, SquareReach(56.0f)},
    {&object_stg37_cl_cover_open, 56.0f, 30.0f, 34.0f, 56.0f, SquareReach(56.0f)},
    {&object_stg43_cl_vulcan, 40.0f, 0.0f, 120.0f, 40.0f, SquareReach(60.0f)},
    // Stage 44's movers, its solid fittings, and its floor piece (a deck at its origin's height)
    // with its solid second part.
    {&object_stg44_cl_truck_head, 20.0f, 0.0f, 30.0f, 20.0f, SquareReach(20.0f)},
    {&object_stg44_cl_truck_trailer, 20.0f, 0.0f, 30.0f, 20.0f, SquareReach(20.0f)},
    {&object_stg44_cl_madbox, 20.0f, 0.0f, 30.0f, 20.0f, SquareReach(20.0f)},
    {&object_stg44_cl_dmk, 20.0f, 0.0f, 40.0f, 20.0f, SquareReach(20.0f)},
    {&object_stg44_cl_shut, 20.0f, 0.0f, 40.0f, 20.0f, SquareReach(20.0f)},
    {&object_stg44_cl_ashiba, 20.0f, 0.0f, 40.0f, 20.0f, SquareReach(20.0f)},
    Deck(&object_stg44_cl_floor, 50.0f, 0.0f, 50.0f),
    {&object_stg44_cl_floor_solid, 20.0f, 0.0f, 20.0f, 20.0f, SquareReach(20.0f)},
    // The last-step platform (stages 27 and 34), 4 deep under its origin; the clear switch's button;
    // stage 42's falling platform, 20 deep under its origin; stage 34's sliding block.
    {&object_stg27_cl_laststep, 21.0f, -4.0f, 0.0f, 21.0f, SquareReach(21.0f)},
    {&object_stg34_cl_clearswitch, 20.0f, 0.0f, 5.0f, 20.0f, SquareReach(20.0f)},
    {&object_stg42_cl_dodai, 150.0f, -20.0f, 0.0f, 50.0f, SquareReach(150.0f)},
    {&object_stg34_cl_block, 15.0f, -15.0f, 15.0f, 15.0f, SquareReach(15.0f)},
    // Stage 30's floating platform and its four ledges, each turned a quarter more.
    {&object_stg30_cl_frstage, 75.0f, -10.0f, 0.0f, 75.0f, SquareReach(75.0f)},
    {&object_stg30_cl_frstage_part0, 20.0f, -10.0f, 0.0f, 95.0f, SquareReach(95.0f)},
    {&object_stg30_cl_frstage_part1, 20.0f, -10.0f, 0.0f, 95.0f, SquareReach(95.0f), {}, false, {}, 0x4000},
    {&object_stg30_cl_frstage_part2, 20.0f, -10.0f, 0.0f, 95.0f, SquareReach(95.0f), {}, false, {}, 0x8000},
    {&object_stg30_cl_frstage_part3, 20.0f, -10.0f, 0.0f, 95.0f, SquareReach(95.0f), {}, false, {}, 0xC000},
    // Stage 43's platform, its second piece and the gate.
    {&object_stg43_cl_piece, 100.0f, -10.0f, 0.0f, 100.0f, SquareReach(100.0f)},
    {&object_stg43_cl_piece_second, 40.0f, -10.0f, 0.0f, 120.0f, SquareReach(120.0f)},
    {&object_stg43_cl_gate, 80.0f, 0.0f, 10.0f, 10.0f, SquareReach(80.0f)},
    // Stage 32's container; a big shutter's collision panels, 8 left and right of its centre, each
    // with its inner part 16 further out than the panel; the meteor shutter's wall and its rubble.
    {&object_stg32_cl_contbox, 25.0f, 0.0f, 50.0f, 25.0f, SquareReach(25.0f)},
    ShutterPanel(&object_stg32_cl_bigshutter, -8.0f, &g_bigShutterInner[0], &g_bigShutterSecond),
    ShutterPanel(&g_bigShutterSecond, 8.0f, &g_bigShutterInner[1]),
    ShutterPanel(&g_bigShutterInner[0], -16.0f),
    ShutterPanel(&g_bigShutterInner[1], 16.0f),
    {&object_stg32_cl_meteoshut, 40.0f, 0.0f, 80.0f, 5.0f, SquareReach(40.0f)},
    {&object_stg32_cl_meteoshut_broken, 40.0f, 0.0f, 8.0f, 5.0f, SquareReach(40.0f)},
};
constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);

// A row's records: the block's, with a deck's nine points and four quads in place of its own.
struct Template {
    ComObjBlock block;
    KZS_VECTOR deckPoints[9];
    s16 deckIndices[16];
};
Template g_templates[kRowCount];
static_assert(std::is_trivially_destructible_v<Template>);

// Lays a deck over -hx..hx, -hz..hz at height y into a built block's model: each quad in strip
// order ((x0,z0) (x0,z1) (x1,z0) (x1,z1)).
void DeckLay(Template& t, f32 hx, f32 y, f32 hz) {
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            t.deckPoints[j * 3 + i] = {-hx + hx * (f32)i, y, -hz + hz * (f32)j};
    int n = 0;
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++) {
            const s16 p = (s16)(j * 3 + i);
            t.deckIndices[n++] = p;
            t.deckIndices[n++] = (s16)(p + 3);
            t.deckIndices[n++] = (s16)(p + 1);
            t.deckIndices[n++] = (s16)(p + 4);
        }
    t.block.model.points = t.deckPoints;
    t.block.model.pointCount = 9;
    t.block.set.indices = t.deckIndices;
    t.block.set.polygonCount = 4;
}

struct Builder {
    Builder() {
        for (int i = 0; i < kRowCount; i++) {
            const BlockRow& r = kRows[i];
            ComObjBlock& b = g_templates[i].block;
            ComObjBlockBuild(&b, r.hx, r.y0, r.y1, r.hz);
            if (r.deck) DeckLay(g_templates[i], r.hx, r.y0, r.hz);
            if (r.ahead)
                for (KZS_VECTOR& p : b.points)
                    p.z += r.hz;
            if (r.radius > 0.0f) b.model.radius = r.radius;
            if (r.centre) b.model.centre = *r.centre;
            *r.node = b.node;
            r.node->pos[0] = r.at.x;
            r.node->pos[1] = r.at.y;
            r.node->pos[2] = r.at.z;
            r.node->ang[1] = r.turn;
            r.node->child = r.child;
            r.node->sibling = r.sibling;
        }
    }
} g_builder;
} // namespace
