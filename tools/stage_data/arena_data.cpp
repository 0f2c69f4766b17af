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
// Built with ZEL_DRAWN_ARENAS (the demo set's module), the boss arenas and stage 0 also draw their
// floor: a checkerboard of 50-unit tiles within 400 of the centre in the arena's colours (stage
// 0's of 100-unit tiles within 2000, in light and darker grey, since its runs go far), at the
// floor's height, one drawn entry before the floor's, as chunk models where the stage draws its
// land as chunk models (stage 0's, the golems' and the mech bosses') and as mesh models where it
// draws mesh models (the first final boss's and the ghost boss's). The tests' module leaves them
// out, so that the boss tests draw no more than the boss and the objects they look at.
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "tools/stage_data/flat_floor.h"
#ifdef ZEL_DRAWN_ARENAS
#include <vector>

#include "tests/support/chunk_shapes.h"
#include "tools/stage_data/shape_writer.h"
#endif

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

// Tables that begin with the floor's entry (StageFloorTableWith): their first entries, filled
// when the floor is made, whichever of the two comes first at load.
LandEntry* g_floorCopies[4];
int g_floorCopyCount = 0;
bool g_floorMade = false;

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
        g_floorMade = true;
        for (int i = 0; i < g_floorCopyCount; i++)
            *g_floorCopies[i] = g_floor.entry;
    }
} g_builder;

constexpr LandTable Table() {
    return FlatFloorTable(&g_floor.entry, 8000.0f);
}
} // namespace

namespace {
KZS_TEXTURE_NAME g_floorTexNames[1] = {{"floor", 0, nullptr}}; // the archive's one picture
} // namespace
KZS_TEXTURE_LIST FlatFloorTexList = {g_floorTexNames, 1};

LandTable StageFloorTable() {
    return Table();
}

LandTable StageFloorTableWith(LandEntry* entries, int count) {
    if (g_floorMade)
        entries[0] = g_floor.entry;
    else if (g_floorCopyCount < 4)
        g_floorCopies[g_floorCopyCount++] = &entries[0];
    LandTable t = Table();
    t.count = (s16)count;
    t.entries = entries;
    return t;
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

#ifdef ZEL_DRAWN_ARENAS
namespace {
constexpr f32 kDrawnTile = 50.0f;
constexpr int kDrawnTiles = 16;

struct ArenaLook {
    LandTable* table;
    bool mesh; // the stage draws its land as mesh models
    f32 y;
    u32 light, dark;
    f32 tile = kDrawnTile;   // side of a drawn tile
    int tiles = kDrawnTiles; // tiles per side
};

struct DrawnArena {
    MeshShapeModel mesh;
    ChunkShape chunk;
    KZS_CHUNK_MODEL chunkModel{};
    KZS_OBJECT object{};
    LandEntry entries[2]{}; // the drawn floor, then the collision floor
};
constexpr int kArenas = 8;
DrawnArena g_arenas[kArenas];

struct DrawnBuilder {
    DrawnBuilder() {
        const ArenaLook looks[kArenas] = {
            {&objLandTableBossGolem, false, kY, 0xFFB09870u, 0xFF98805Cu},
            {&objLandTableBossGolemE, false, kY, 0xFFA89080u, 0xFF8C7464u},
            {&objLandTableBossBrommik, false, kY, 0xFF707888u, 0xFF5C6474u},
            {&objLandTableBossGuard0, false, kY, 0xFF788070u, 0xFF646C5Cu},
            {&objLandTableBossSkavver, false, kY, 0xFF807078u, 0xFF6C5C64u},
            {&objLandTableBossLast1, true, kY, 0xFF3868A8u, 0xFF2C5890u},
            {&objLandTableBossBigBogy, true, kY - 20.0f, 0xFF685878u, 0xFF584868u},
            {&objLandTable0000, false, kY, 0xFFC8C8C0u, 0xFF9C9C94u, 100.0f, 40},
        };
        for (int a = 0; a < kArenas; a++) {
            const ArenaLook& look = looks[a];
            std::vector<ShapeQuad> quads;
            const f32 half = look.tile * look.tiles * 0.5f;
            for (int j = 0; j < look.tiles; j++)
                for (int i = 0; i < look.tiles; i++) {
                    const f32 x0 = -half + i * look.tile, z0 = -half + j * look.tile;
                    const f32 x1 = x0 + look.tile, z1 = z0 + look.tile, y = look.y;
                    quads.push_back({{{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1}},
                                     ((i + j) & 1) ? look.dark : look.light});
                }
            DrawnArena& d = g_arenas[a];
            d.object = {};
            d.object.scale[0] = d.object.scale[1] = d.object.scale[2] = 1.0f;
            if (look.mesh) {
                MeshShapeModelMake(d.mesh, quads);
                MeshShapeRecordsHold(d.mesh);
                d.object.model = &d.mesh.model;
            } else {
                d.chunk = ChunkShapeBuild(quads);
                d.chunkModel = {
                    ShapeHold(d.chunk.vertexWords), ShapeHold(d.chunk.polyWords), {0.0f, 0.0f, 0.0f}, 0.0f};
                d.object.model = &d.chunkModel;
            }
            d.entries[0] = {{0.0f, look.y, 0.0f},       half * 1.4143f, &d.object, 0, 0,
                            LAND_DRAWN | LAND_FAR_REACH};
            d.entries[1] = look.table->entries[0];
            look.table->entries = d.entries;
            look.table->count = 2;
            look.table->drawCount = 1;
        }
    }
} g_drawnBuilder; // after g_builder and g_lowTable: the floors' entries are made
} // namespace
#endif
