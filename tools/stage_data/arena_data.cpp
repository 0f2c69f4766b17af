// The flat floor of the synthetic data modules and the tables that stand on it: stage 0's
// "objLandTable0000", the garden stage's "objLandTable0090", the golem arenas'
// "objLandTableBossGolem" and "objLandTableBossGolemE", the mech-boss arenas'
// "objLandTableBossBrommik", "objLandTableBossGuard0" and "objLandTableBossSkavver", the first
// final boss's water arena "objLandTableBossLast1" and the ghost boss's arena
// "objLandTableBossBigBogy" (the same floor 20 lower, at -40). The floor is one collision-only
// entry, a flat square of half size 4000 at height -20 facing up. Near the origin (within 1000)
// the square is a grid of 100-unit cells, so that the land probes, which only look at polygons
// starting within 220 units of the point, find the floor there; four large quads make up the
// rest of the square. The bosses' models and motion tables are in their own files
// (golem_data.cpp, grobo_data.cpp, last1_data.cpp, bogy_data.cpp). Built into both the stage
// writer's and the demo set's data modules with the game's own land and model records.
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "tools/stage_data/flat_floor.h"

namespace {
constexpr f32 kHalf = 4000.0f;  // half size of the square
constexpr f32 kInner = 1000.0f; // half size of the fine grid
constexpr f32 kCell = 100.0f;   // fine grid cell
constexpr f32 kY = -20.0f;      // height of the floor
constexpr int kCells = 20;      // cells per side of the fine grid
constexpr int kGridPoints = (kCells + 1) * (kCells + 1);
constexpr int kQuads = kCells * kCells + 4;

KZS_VECTOR g_points[kGridPoints + 16];
s16 g_indices[kQuads * 4];
FlatFloor g_floor;
KZS_OBJECT g_lowObject;
LandEntry g_lowEntry;

int g_pointCount = 0;
int g_indexCount = 0;

s16 Point(f32 x, f32 z) {
    g_points[g_pointCount] = {x, kY, z};
    return (s16)g_pointCount++;
}

// A quad over x0..x1, z0..z1 facing up (strip order: (x0,z0) (x0,z1) (x1,z0) (x1,z1)).
void Quad(s16 a, s16 b, s16 c, s16 d) {
    g_indices[g_indexCount++] = a;
    g_indices[g_indexCount++] = b;
    g_indices[g_indexCount++] = c;
    g_indices[g_indexCount++] = d;
}

void QuadAt(f32 x0, f32 z0, f32 x1, f32 z1) {
    s16 a = Point(x0, z0), b = Point(x0, z1), c = Point(x1, z0), d = Point(x1, z1);
    Quad(a, b, c, d);
}

struct Builder {
    Builder() {
        for (int j = 0; j <= kCells; j++)
            for (int i = 0; i <= kCells; i++)
                Point(-kInner + i * kCell, -kInner + j * kCell);
        for (int j = 0; j < kCells; j++)
            for (int i = 0; i < kCells; i++) {
                const s16 p = (s16)(j * (kCells + 1) + i);
                Quad(p, (s16)(p + kCells + 1), (s16)(p + 1), (s16)(p + kCells + 2));
            }
        QuadAt(-kHalf, kInner, kHalf, kHalf);   // far side
        QuadAt(-kHalf, -kHalf, kHalf, -kInner); // near side
        QuadAt(-kHalf, -kInner, -kInner, kInner);
        QuadAt(kInner, -kInner, kHalf, kInner);

        FlatFloorMake(g_floor, g_points, g_pointCount, g_indices, kQuads, kY, kHalf);
        // The ghost boss's arena: the same square 20 lower (floor at -40).
        g_lowObject = g_floor.object;
        g_lowObject.pos[1] = -20.0f;
        g_lowEntry = g_floor.entry;
        g_lowEntry.centre = {0.0f, kY - 20.0f, 0.0f};
        g_lowEntry.object = &g_lowObject;
    }
} g_builder;

constexpr LandTable Table() {
    return FlatFloorTable(&g_floor.entry, 8000.0f);
}
} // namespace

LandTable StageFloorTable() {
    return Table();
}

extern "C" {
__attribute__((visibility("default"))) LandTable objLandTable0000 = Table();
__attribute__((visibility("default"))) LandTable objLandTable0090 = Table(); // the garden's areas stand on the same floor
// The golem arenas.
__attribute__((visibility("default"))) LandTable objLandTableBossGolem = Table();
__attribute__((visibility("default"))) LandTable objLandTableBossGolemE = Table();
// The mech-boss arenas.
__attribute__((visibility("default"))) LandTable objLandTableBossBrommik = Table();
__attribute__((visibility("default"))) LandTable objLandTableBossGuard0 = Table();
__attribute__((visibility("default"))) LandTable objLandTableBossSkavver = Table();
// The first final boss's water arena.
__attribute__((visibility("default"))) LandTable objLandTableBossLast1 = Table();
// The ghost boss's arena: the floor at -40.
__attribute__((visibility("default"))) LandTable objLandTableBossBigBogy = {};
}
namespace {
struct LowTable {
    LowTable() {
        objLandTableBossBigBogy = Table();
        objLandTableBossBigBogy.entries = &g_lowEntry;
    }
} g_lowTable;
} // namespace
