// Collision templates that objects stand players on, for both data modules: each a land node
// whose collision model is a flat deck of one quad facing up, replacing the bounds-only shape the
// shape writer gives a collision name. Stage 54's ship ("object_stg54_cl_ship"): a deck 240 wide
// (x) and 80 long (z) 30 above the ship's origin.
#include <type_traits>

#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "tools/stage_data/flat_floor.h"

namespace {
struct Deck {
    KZS_VECTOR points[4];
    s16 indices[4];
    FlatFloor floor;
    // A quad over -hx..hx, -hz..hz at height y (strip order: (-x,-z) (-x,z) (x,-z) (x,z)).
    Deck(f32 hx, f32 y, f32 hz)
        : points{{-hx, y, -hz}, {-hx, y, hz}, {hx, y, -hz}, {hx, y, hz}}, indices{0, 1, 2, 3} {
        FlatFloorMake(floor, points, 4, indices, 1, y, hx > hz ? hx : hz);
    }
};
static_assert(std::is_trivially_destructible_v<Deck>);

Deck g_ship(120.0f, 30.0f, 40.0f);
} // namespace

extern "C" {
// Filled by the decks' constructors when the module loads (the exports are read after).
__attribute__((visibility("default"))) KZS_OBJECT object_stg54_cl_ship = {};
}

namespace {
struct Exports {
    Exports() { object_stg54_cl_ship = g_ship.floor.object; }
} g_exports;
} // namespace
