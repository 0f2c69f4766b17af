// The synthetic stage's data module: one land table per stage number 0 and 3 to 59, exported as
// "objLandTable0000", "objLandTable0003" ... "objLandTable0059" and the garden's "objLandTable0090" like the game's data module,
// beside an empty land texture list per stage ("texlist_landtx00" ..., with stage 3's variants
// "texlist_landtx03_main" and "texlist_landtx03_suimen"), the stage motion tables
// "header_stg13" and "header_stg10", stage 22's UV scroll table "uvcd_stg22" with its count
// "uvcdCount_stg22" (no rows), stage 43's "uvcinfo_stg43", "uvcCount_stg43" (no rows),
// "objLandTable0043_uv" and "texlist_landtx43_uv", stage 44's "uvcinfo_stg44", "uvcCount_stg44"
// (one row without an object) and "objLandTable0044_uv" (empty), and the golem arenas'
// "objLandTableBossGolem" and
// "objLandTableBossGolemE" (their motion and piece tables: golem_data.cpp). Every table holds one
// collision-only entry, a flat square of half size 4000 at height -20 facing up. Near the
// origin (within 1000) the square is a grid of 100-unit cells, so that the land probes, which
// only look at polygons starting within 220 units of the point, find the floor there; four
// large quads make up the rest of the square. Built as a 32-bit shared object with the game's
// own land and model records.
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/stage_frame.h"
#include "tools/stage_data/flat_floor.h"
#include "tools/stage_data/play_stages.h"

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

// Stage 13's own motions ("header_stg13"): one motion for slot 299, a row with slot 5000 that
// lies outside the shared table (skipped), and the end row.
static KZS_MOTION g_stage13Motion = {nullptr, 30, 2, 1};
extern "C" {
__attribute__((visibility("default"))) StageMotionRecord header_stg13[3] = {
    {299, 4, &g_stage13Motion}, {5000, 4, &g_stage13Motion}, {-1, 0, nullptr}};
}

#define STAGE_LAND(nn)                                                                                       \
    extern "C" {                                                                                             \
    __attribute__((visibility("default"))) LandTable objLandTable00##nn = Table();                           \
    __attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx##nn = {nullptr, 0};               \
    }

namespace {
KZS_MOTION g_stageMotion = {}; // the motion of stage 10's one-record motion table
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx03_main = {nullptr, 0};
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx03_suimen = {nullptr, 0};
// Stage 22's UV scroll rows (12 bytes each: object, UV animation, mode) and their count.
__attribute__((visibility("default"))) u32 uvcd_stg22[3] = {0, 0, 0};
__attribute__((visibility("default"))) s32 uvcdCount_stg22 = 0;
// Stage 43's UV scroll rows (20 bytes each: kind, object, UV keys, v and u speed; none), its
// scrolled land (no entries) and that land's texture list.
__attribute__((visibility("default"))) u32 uvcinfo_stg43[5] = {0, 0, 0, 0, 0};
__attribute__((visibility("default"))) s32 uvcCount_stg43 = 0;
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_landtx43_uv = {nullptr, 0};
// Stage 44's texture-scroll rows (16 bytes each: object, UV keys, v speed, u speed; one row
// without an object) and their count.
__attribute__((visibility("default"))) u32 uvcinfo_stg44[4] = {0, 0, 0, 0};
__attribute__((visibility("default"))) s32 uvcCount_stg44 = 1;
__attribute__((visibility("default"))) StageMotionRecord header_stg10[2] = {{250, 1, &g_stageMotion}, {-1, 0, nullptr}};
}
// The golem arenas stand on the same flat floor.
extern "C" {
__attribute__((visibility("default"))) LandTable objLandTableBossGolem = Table();
__attribute__((visibility("default"))) LandTable objLandTableBossGolemE = Table();
__attribute__((visibility("default"))) LandTable objLandTable0043_uv = {}; // no entries
__attribute__((visibility("default"))) LandTable objLandTable0044_uv = {}; // no entries
}
STAGE_LAND(00)
STAGE_LAND(90) // the garden's areas stand on the same floor
PLAY_STAGE_NUMBERS(STAGE_LAND)

// The mech-boss arenas stand on the same flat floor (the walker boss's motion table:
// grobo_data.cpp).
extern "C" {
__attribute__((visibility("default"))) LandTable objLandTableBossBrommik = Table();
__attribute__((visibility("default"))) LandTable objLandTableBossGuard0 = Table();
__attribute__((visibility("default"))) LandTable objLandTableBossSkavver = Table();
}

// The first final boss's water arena stands on the same flat floor (the boss's model and motion
// tables: last1_data.cpp).
extern "C" {
__attribute__((visibility("default"))) LandTable objLandTableBossLast1 = Table();
}

// The ghost boss's arena: the floor at -40 (its motion table: bogy_data.cpp).
extern "C" {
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
