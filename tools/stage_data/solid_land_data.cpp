// Solid land nodes of stage objects (the jungle stages 3 and 4, stage 6's rail decks, the prison
// stages' elevators, bridges, lifts and panel, stage 13's jump ramp, stage 10's static and sliding
// floors and gantry walkways with the bounding spheres of their kinds, stage 8's vault pieces,
// stage 12's platform decks and truck bed), written by hand in place of the writer's bounds-only
// collision shapes so that players stand on them: boxes whose place the objects take (the rocks,
// trunks, lifts, decks, bridges and lift pads have their top at their origin, an elevator car's
// floor 40 above it), and the six pieces of stage 3's collapsing cliff at their places along the edge, each
// 160 across with its top 500 above its origin. Their models are set at load.
#include <initializer_list>
#include <type_traits>

#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj_block.h"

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
}
#undef ZEL_LAND_NODE

namespace {
ComObjBlock g_rock, g_trunk, g_lift, g_gate, g_cliff, g_deck, g_car, g_bridge, g_pad, g_ramp, g_hammer;
ComObjBlock g_slider, g_stopper, g_tank, g_cover, g_cont, g_cont0, g_contB, g_truck;
ComObjBlock g_vault[8], g_panel, g_walkway[4], g_base[8];
static_assert(std::is_trivially_destructible_v<ComObjBlock>);

constexpr float kCliffAt[6][3] = {{0, 0, 0}, {-80, 0, -80}, {0, 0, -240}, {-75, 0, -320}, {0, 0, -480}, {-75, 0, -560}};

struct Builder {
    Builder() {
        ComObjBlockBuild(&g_rock, 40.0f, -30.0f, 0.0f, 40.0f);
        ComObjBlockBuild(&g_trunk, 60.0f, -10.0f, 0.0f, 15.0f);
        ComObjBlockBuild(&g_lift, 30.0f, -10.0f, 0.0f, 30.0f);
        ComObjBlockBuild(&g_gate, 60.0f, 0.0f, 80.0f, 5.0f);
        ComObjBlockBuild(&g_cliff, 80.0f, 0.0f, 500.0f, 80.0f);
        ComObjBlockBuild(&g_deck, 40.0f, -10.0f, 0.0f, 40.0f);
        ComObjBlockBuild(&g_car, 39.0f, 30.0f, 40.0f, 39.0f);
        ComObjBlockBuild(&g_bridge, 70.0f, -5.0f, 0.0f, 33.0f);
        ComObjBlockBuild(&g_pad, 19.0f, -3.0f, 0.0f, 19.0f);
        object_stg09_cl_elv = object_stg11_cl_elv = g_car.node;
        object_stg09_cl_bridge = object_stg11_cl_bridge = g_bridge.node;
        object_stg09_cl_mlift = object_stg11_cl_mlift = g_pad.node;
        ComObjBlockBuild(&g_ramp, 40.0f, 0.0f, 20.0f, 60.0f);
        object_stg13_cl_ramp = g_ramp.node;
        ComObjBlockBuild(&g_hammer, 25.0f, 0.0f, 50.0f, 25.0f); // stage 13's hammer, scaled by its object
        object_stg13_cl_hammer = g_hammer.node;
        // Stage 10's static and sliding floors: boxes within their kinds' bounding spheres, which the floors' near
        // tests read.
        const struct {
            ComObjBlock* block;
            KZS_OBJECT* node;
            float hx, y0, y1, hz;
            KZS_VECTOR centre;
            float radius;
        } floors[] = {{&g_slider, &object_stg10_cl_mhslider, 33.0f, 0.0f, 45.0f, 32.0f, {32.25f, 41.84f, 0.0f}, 54.87f},
                      {&g_stopper, &object_stg10_cl_stopper, 12.0f, 0.0f, 11.0f, 12.0f, {-0.1f, 5.5f, 0.0f}, 18.93f},
                      {&g_tank, &object_stg10_cl_tank, 70.0f, 0.0f, 80.5f, 70.0f, {0.0f, 40.25f, 0.0f}, 97.06f},
                      {&g_cover, &object_stg10_cl_cover, 40.0f, 0.0f, 10.0f, 40.0f, {0.0f, 5.0f, 0.0f}, 57.0f},
                      {&g_cont, &object_stg10_cl_mhcont, 8.0f, 0.0f, 20.0f, 8.0f, {0.0f, 11.75f, 0.0f}, 16.44f},
                      {&g_cont0, &object_stg10_cl_mhcont0, 23.0f, -2.0f, 2.0f, 8.0f, {-0.32f, 11.53f, -10.75f}, 33.35f},
                      {&g_contB, &object_stg10_cl_mhcontb, 8.0f, -2.0f, 2.0f, 10.0f, {0.0f, 1.75f, 0.0f}, 16.49f},
                      {&g_truck, &object_stg10_cl_mhtruck, 13.0f, -1.0f, 9.0f, 18.0f, {0.0f, 7.8f, -2.47f}, 27.41f}};
        for (const auto& f : floors) {
            ComObjBlockBuild(f.block, f.hx, f.y0, f.y1, f.hz);
            f.block->model.centre = f.centre;
            f.block->model.radius = f.radius;
            *f.node = f.block->node;
        }
        // Stage 8's container (its top 2 under its origin), five decorative pieces standing on
        // their places and the floor piece (its top at its origin).
        const struct {
            KZS_OBJECT* node;
            float hx, y0, y1, hz;
        } vault[8] = {{&object_stg08_cl_cont, 38.0f, -10.0f, -2.0f, 28.0f},
                      {&object_stg08_cl_dobj0, 20.0f, 0.0f, 40.0f, 20.0f},
                      {&object_stg08_cl_dobj1, 30.0f, 0.0f, 40.0f, 10.0f},
                      {&object_stg08_cl_dobj2, 40.0f, 0.0f, 80.0f, 40.0f},
                      {&object_stg08_cl_dobj3, 15.0f, 0.0f, 20.0f, 15.0f},
                      {&object_stg08_cl_dobj4, 60.0f, 0.0f, 100.0f, 30.0f},
                      {&object_stg08_cl_stage, 100.0f, -10.0f, 0.0f, 100.0f},
                      {&object_stg09_cl_panel, 20.0f, -2.0f, 0.0f, 20.0f}};
        for (int i = 0; i < 8; i++) {
            ComObjBlock* b = i < 7 ? &g_vault[i] : &g_panel;
            ComObjBlockBuild(b, vault[i].hx, vault[i].y0, vault[i].y1, vault[i].hz);
            *vault[i].node = b->node;
        }
        // Stage 10's gantry walkways: 32 wide, running along +z from their origin, with the
        // kinds' bounding spheres.
        const struct {
            KZS_OBJECT* node;
            float length, y1;
            KZS_VECTOR centre;
            float radius;
        } walkways[4] = {{&object_stg10_cl_msbrilong, 240.0f, 10.0f, {0.0f, 14.75f, 120.0f}, 242.66f},
                         {&object_stg10_cl_msbrishort, 83.0f, 10.0f, {0.0f, 14.75f, 42.5f}, 46.97f},
                         {&object_stg10_cl_msbrimini, 40.0f, 10.0f, {0.0f, 14.72f, 20.0f}, 28.28f},
                         {&object_stg10_cl_msbrislope, 240.0f, 150.0f, {0.0f, 89.75f, 120.0f}, 144.08f}};
        for (int i = 0; i < 4; i++) {
            ComObjBlock* b = &g_walkway[i];
            ComObjBlockBuild(b, 16.0f, 0.0f, walkways[i].y1, walkways[i].length * 0.5f);
            for (KZS_VECTOR& p : b->points)
                p.z += walkways[i].length * 0.5f;
            b->model.centre = walkways[i].centre;
            b->model.radius = walkways[i].radius;
            *walkways[i].node = b->node;
        }
        // Stage 12's platform decks (intact and broken), the truck's bed, the stopper and the large
        // guard figure.
        const struct {
            KZS_OBJECT* node;
            float hx, y0, y1, hz;
        } base[8] = {{&object_stg12_cl_conta, 8.0f, -1.0f, 3.0f, 8.0f},
                     {&object_stg12_cl_conta_broken, 8.0f, -1.0f, 3.0f, 8.0f},
                     {&object_stg12_cl_contb, 8.0f, -2.0f, 2.0f, 10.0f},
                     {&object_stg12_cl_contc, 18.0f, 0.0f, 2.0f, 8.0f},
                     {&object_stg12_cl_contc_broken, 18.0f, 0.0f, 2.0f, 8.0f},
                     {&object_stg12_cl_truck, 13.0f, 0.0f, 9.0f, 18.0f},
                     {&object_stg12_cl_stopper, 20.0f, 0.0f, 20.0f, 15.0f},
                     {&object_stg12_cl_figene, 20.0f, 0.0f, 60.0f, 20.0f}};
        for (int i = 0; i < 8; i++) {
            ComObjBlockBuild(&g_base[i], base[i].hx, base[i].y0, base[i].y1, base[i].hz);
            *base[i].node = g_base[i].node;
        }
        for (KZS_OBJECT* n : {&object_stg03_cl_jo0, &object_stg03_cl_jo1, &object_stg03_cl_jo2, &object_stg04_cl_jo0,
                              &object_stg04_cl_jo1, &object_stg04_cl_jo2})
            *n = g_rock.node;
        object_stg03_cl_toboku = object_stg04_cl_toboku = g_trunk.node;
        for (KZS_OBJECT* n : {&object_stg03_cl_shoukou0, &object_stg03_cl_shoukou1, &object_stg03_cl_shoukou2,
                              &object_stg04_cl_shoukou0, &object_stg04_cl_shoukou1, &object_stg04_cl_shoukou2})
            *n = g_lift.node;
        for (KZS_OBJECT* n :
             {&object_stg06_cl_railobja, &object_stg06_cl_moasiba, &object_stg06_cl_motool, &object_stg06_cl_movent})
            *n = g_deck.node;
        object_stg04_cl_slgate = g_gate.node;
        KZS_OBJECT* cliff[6] = {&object_stg03_cl_gake0, &object_stg03_cl_gake1, &object_stg03_cl_gake2,
                                &object_stg03_cl_gake3, &object_stg03_cl_gake4, &object_stg03_cl_gake5};
        for (int i = 0; i < 6; i++) {
            *cliff[i] = g_cliff.node;
            for (int k = 0; k < 3; k++)
                cliff[i]->pos[k] = kCliffAt[i][k];
        }
    }
} g_builder;
} // namespace
