// Collision templates that objects stand players on, for both data modules: each a land node
// whose collision model is a flat deck facing up, replacing the bounds-only shape the shape writer
// gives a collision name. A deck is a 2 x 2 grid of quads, so that the land probes (which look at
// polygons starting within 220 of a point) find it anywhere on it:
//   "object_stg54_cl_ship"          stage 54's ship, 240 wide (x) and 80 long (z), 30 above its origin;
//   "object_stg45_cl_kaiten"        stage 45's turning platform, 300 across at its origin's height;
//   "object_stg45_cl_kaiten_under"  the platform's layer under it, the same 10 lower;
// and a solid box to stand on and bump into:
//   "object_stg47_cl_wall"          stage 47's breakable wall, 50 wide (x), 50 high and 14 thick;
//   "object_stg37_cl_cover_closed"  stage 37's closed cover at the shaft's head, 76 across at 38-42;
//   "object_stg37_cl_cover_plate"   the plate round it, 112 across at 36-40;
//   "object_stg37_cl_cover_open"    the open cover, 112 across at 30-34;
//   "object_stg43_cl_vulcan"        stage 43's gun turret, 80 across and 120 high;
//   "object_stg44_cl_truck_head", "_cl_truck_trailer", "_cl_madbox"
//                                   stage 44's movers, 40 across and 30 high;
//   "object_stg44_cl_dmk", "_cl_shut", "_cl_ashiba"
//                                   stage 44's solid fittings, 40 across and 40 high;
//   "object_stg44_cl_floor"         stage 44's floor piece, a deck 100 across at its origin's height,
//   "object_stg44_cl_floor_solid"   and its solid second part, 40 across and 20 high;
//   "object_stg27_cl_laststep"      the last-step platform (stages 27 and 34), 42 across, 4 deep
//                                   under its origin;
//   "object_stg34_cl_clearswitch"   the clear switch's button, 40 across and 5 high;
//   "object_stg42_cl_dodai"         stage 42's falling platform, 300 along x, 100 across, 20 deep
//                                   under its origin;
//   "object_stg34_cl_block"         stage 34's sliding block, a cube of 30 round its origin;
//   "object_stg30_cl_frstage"       stage 30's floating platform, 150 across, 10 deep under its origin,
//   "object_stg30_cl_frstage_part"  and each of its ledges, 40 by 190, 10 deep;
//   "object_stg43_cl_piece"         stage 43's platform, 200 across, 10 deep under its origin,
//   "object_stg43_cl_piece_second"  its second piece, 80 by 240, 10 deep,
//   "object_stg43_cl_gate"          and the gate, 160 wide, 10 high and 20 thick;
//   "object_stg32_cl_contbox"       stage 32's container, 50 across and 50 high;
//   "object_stg32_cl_bigshutter_panel"  a big shutter's panel, 16 wide, 120 high, 8 thick;
//   "object_stg32_cl_meteoshut"     the meteor shutter's wall, 80 wide, 80 high, 10 thick,
//   "object_stg32_cl_meteoshut_broken"  and its rubble, 8 high.
#include <type_traits>

#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "tools/stage_data/flat_floor.h"

namespace {
struct Deck {
    KZS_VECTOR points[9];
    s16 indices[16];
    FlatFloor floor;
    // Quads over -hx..hx, -hz..hz at height y, each in strip order ((x0,z0) (x0,z1) (x1,z0) (x1,z1)).
    Deck(f32 hx, f32 y, f32 hz) {
        for (int j = 0; j < 3; j++)
            for (int i = 0; i < 3; i++)
                points[j * 3 + i] = {-hx + hx * (f32)i, y, -hz + hz * (f32)j};
        int n = 0;
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++) {
                const s16 p = (s16)(j * 3 + i);
                indices[n++] = p;
                indices[n++] = (s16)(p + 3);
                indices[n++] = (s16)(p + 1);
                indices[n++] = (s16)(p + 4);
            }
        FlatFloorMake(floor, points, 9, indices, 4, y, hx > hz ? hx : hz);
    }
};
static_assert(std::is_trivially_destructible_v<Deck>);

// A box over -hx..hx, y0..y1, -hz..hz: six quads facing outward. Corner i: x from bit 0, top from
// bit 1, z from bit 2 (set: the positive side); each face's corners in strip order.
struct Box {
    KZS_VECTOR points[8];
    s16 indices[24];
    FlatFloor floor;
    Box(f32 hx, f32 y0, f32 y1, f32 hz) {
        static constexpr s16 kFaces[24] = {2, 6, 3, 7, 0, 1, 4, 5, 1, 3, 5, 7,
                                           0, 4, 2, 6, 4, 5, 6, 7, 0, 2, 1, 3};
        for (int i = 0; i < 8; i++)
            points[i] = {(i & 1) ? hx : -hx, (i & 2) ? y1 : y0, (i & 4) ? hz : -hz};
        for (int i = 0; i < 24; i++)
            indices[i] = kFaces[i];
        const f32 hy = (y1 - y0) * 0.5f;
        const f32 reach = hx > hy ? (hx > hz ? hx : hz) : (hy > hz ? hy : hz);
        FlatFloorMake(floor, points, 8, indices, 6, y0 + hy, reach);
    }
};
static_assert(std::is_trivially_destructible_v<Box>);

Deck g_ship(120.0f, 30.0f, 40.0f);
Deck g_kaiten(150.0f, 0.0f, 150.0f);
Deck g_kaitenUnder(150.0f, -10.0f, 150.0f);
Box g_wall(25.0f, 0.0f, 50.0f, 7.0f);
Box g_coverClosed(38.0f, 38.0f, 42.0f, 38.0f);
Box g_coverPlate(56.0f, 36.0f, 40.0f, 56.0f);
Box g_coverOpen(56.0f, 30.0f, 34.0f, 56.0f);
Box g_vulcan(40.0f, 0.0f, 120.0f, 40.0f);
Box g_mover44(20.0f, 0.0f, 30.0f, 20.0f);
Box g_trailer44(20.0f, 0.0f, 30.0f, 20.0f);
Box g_madbox44(20.0f, 0.0f, 30.0f, 20.0f);
Box g_dmk44(20.0f, 0.0f, 40.0f, 20.0f);
Box g_shut44(20.0f, 0.0f, 40.0f, 20.0f);
Box g_ashiba44(20.0f, 0.0f, 40.0f, 20.0f);
Deck g_floor44(50.0f, 0.0f, 50.0f);
Box g_floorSolid44(20.0f, 0.0f, 20.0f, 20.0f);
Box g_lastStep27(21.0f, -4.0f, 0.0f, 21.0f);
Box g_clearSwitch34(20.0f, 0.0f, 5.0f, 20.0f);
Box g_dodai42(150.0f, -20.0f, 0.0f, 50.0f);
Box g_block34(15.0f, -15.0f, 15.0f, 15.0f);
Box g_frstage30(75.0f, -10.0f, 0.0f, 75.0f);
Box g_frstagePart30(20.0f, -10.0f, 0.0f, 95.0f);
Box g_piece43(100.0f, -10.0f, 0.0f, 100.0f);
Box g_pieceSecond43(40.0f, -10.0f, 0.0f, 120.0f);
Box g_gate43(80.0f, 0.0f, 10.0f, 10.0f);
Box g_contbox32(25.0f, 0.0f, 50.0f, 25.0f);
Box g_bigShutterPanel32(8.0f, 0.0f, 120.0f, 4.0f);
Box g_meteoShut32(40.0f, 0.0f, 80.0f, 5.0f);
Box g_meteoShutBroken32(40.0f, 0.0f, 8.0f, 5.0f);
} // namespace

extern "C" {
// Filled by the decks' constructors when the module loads (the exports are read after).
__attribute__((visibility("default"))) KZS_OBJECT object_stg54_cl_ship = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg45_cl_kaiten = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg45_cl_kaiten_under = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg47_cl_wall = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg37_cl_cover_closed = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg37_cl_cover_plate = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg37_cl_cover_open = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg43_cl_vulcan = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_truck_head = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_truck_trailer = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_madbox = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_dmk = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_shut = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_ashiba = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_floor = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg44_cl_floor_solid = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg27_cl_laststep = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg34_cl_clearswitch = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg42_cl_dodai = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg34_cl_block = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg30_cl_frstage = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg30_cl_frstage_part = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg43_cl_piece = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg43_cl_piece_second = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg43_cl_gate = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg32_cl_contbox = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg32_cl_bigshutter_panel = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg32_cl_meteoshut = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg32_cl_meteoshut_broken = {};
}

namespace {
struct Exports {
    Exports() {
        object_stg54_cl_ship = g_ship.floor.object;
        object_stg45_cl_kaiten = g_kaiten.floor.object;
        object_stg45_cl_kaiten_under = g_kaitenUnder.floor.object;
        object_stg47_cl_wall = g_wall.floor.object;
        object_stg37_cl_cover_closed = g_coverClosed.floor.object;
        object_stg37_cl_cover_plate = g_coverPlate.floor.object;
        object_stg37_cl_cover_open = g_coverOpen.floor.object;
        object_stg43_cl_vulcan = g_vulcan.floor.object;
        object_stg44_cl_truck_head = g_mover44.floor.object;
        object_stg44_cl_truck_trailer = g_trailer44.floor.object;
        object_stg44_cl_madbox = g_madbox44.floor.object;
        object_stg44_cl_dmk = g_dmk44.floor.object;
        object_stg44_cl_shut = g_shut44.floor.object;
        object_stg44_cl_ashiba = g_ashiba44.floor.object;
        object_stg44_cl_floor = g_floor44.floor.object;
        object_stg44_cl_floor_solid = g_floorSolid44.floor.object;
        object_stg27_cl_laststep = g_lastStep27.floor.object;
        object_stg34_cl_clearswitch = g_clearSwitch34.floor.object;
        object_stg42_cl_dodai = g_dodai42.floor.object;
        object_stg34_cl_block = g_block34.floor.object;
        object_stg30_cl_frstage = g_frstage30.floor.object;
        object_stg30_cl_frstage_part = g_frstagePart30.floor.object;
        object_stg43_cl_piece = g_piece43.floor.object;
        object_stg43_cl_piece_second = g_pieceSecond43.floor.object;
        object_stg43_cl_gate = g_gate43.floor.object;
        object_stg32_cl_contbox = g_contbox32.floor.object;
        object_stg32_cl_bigshutter_panel = g_bigShutterPanel32.floor.object;
        object_stg32_cl_meteoshut = g_meteoShut32.floor.object;
        object_stg32_cl_meteoshut_broken = g_meteoShutBroken32.floor.object;
    }
} g_exports;
} // namespace
