// The demo data set's data module: one land table per stage number 3 to 59, exported as
// "objLandTable0003" ... "objLandTable0059" like the game's data module, all of one land that a
// person can see and play on. The ground is a square of half size 6000 at height -20 (lower on
// the stages that hold a battle at an arena floor of their own: DemoGroundHeight), split into
// 36 collision pieces of 2000 x 2000 in 100-unit cells (the land probes only look at polygons
// starting near the point), drawn as a checkerboard of 50-unit tiles within 2000 of the start and
// plain beyond. Near the start stand steps, a wall, a ramp and pillars, drawn flat-shaded and solid
// (a character is about 10 units tall). The drawn land is made of mesh models, as most stages draw
// theirs; the stages that draw their land as chunk models (PLAIN_LAND_STAGE) get the same shapes as
// chunk models, since a land table's drawn models are read as the kind its stage draws. Built as a
// 32-bit shared object with the game's own land and model records.
//
// Stage 3's sky and river surface ("object_stg03_sky", "object_stg03_river") are drawn at the
// camera's x and z, 15 below the ground's origin height. Here the sky is a large box seen from
// inside (walls and a ceiling, no floor) in sky colours and the river a wide water plane 979.54
// below that place, the height the stage draws its river at (so under this land's ground), in
// place of the writers' small shapes of those names, which stood at the camera and filled the
// view whenever the camera came down near the ground.
#include <cmath>
#include <utility>
#include <vector>

#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "tests/support/chunk_shapes.h"
#include "tools/stage_data/flat_floor.h"
#include "tools/stage_data/play_stages.h"
#include "tools/stage_data/shape_writer.h"

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_stg03_sky = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg03_river = {};
}

namespace {
constexpr f32 kY = -20.0f;       // height of the ground
constexpr f32 kHalf = 6000.0f;   // half size of the ground
constexpr f32 kPiece = 2000.0f;  // side of a collision piece
constexpr f32 kCell = 100.0f;    // collision cell
constexpr f32 kTile = 50.0f;     // drawn tile near the start
constexpr f32 kTiled = 2000.0f;  // half size of the tiled square
constexpr int kPieces = 6;       // collision pieces per side
constexpr int kPieceCells = 20;  // cells per side of a piece
constexpr int kTiles = 80;       // drawn tiles per side of the tiled square
constexpr int kDrawnGroups = 20; // the tiles are drawn in bands of rows, each its own entry

// A drawn mesh model with its node.
struct Drawn {
    MeshShapeModel drawn;
    KZS_OBJECT object{};
};

// The same shapes as a drawn chunk model with its lists.
struct Chunked {
    ChunkShape shape;
    KZS_CHUNK_MODEL model{};
    KZS_OBJECT object{};
};

// A collision model with its points and indices.
struct Solid {
    std::vector<KZS_VECTOR> points;
    std::vector<s16> indices;
    LandMeshSet set{};
    LandColliModel model{};
    KZS_OBJECT object{};
};

Drawn g_drawn[kDrawnGroups + 2];     // the tile bands, the plain ground around them, the features
Chunked g_chunked[kDrawnGroups + 4]; // the same as chunk models; then stage 3's sky and river
Solid g_ground[kPieces * kPieces];
Solid g_features;
constexpr int kEntries = kDrawnGroups + 2 + kPieces * kPieces + 1;
LandEntry g_entries[kEntries];      // mesh models drawn
LandEntry g_chunkEntries[kEntries]; // chunk models drawn, the same collision entries

void QuadIndices(Solid& s, const ShapeQuad& q) {
    for (const auto& c : q.corner) {
        s.indices.push_back((s16)s.points.size());
        s.points.push_back({c[0], c[1], c[2]});
    }
}

void SolidFinish(Solid& s, KZS_VECTOR centre, f32 radius) {
    s.set = {(u16)(1u << 14), (u16)(s.indices.size() / 4), ShapeHold(s.indices), nullptr, nullptr, nullptr,
             nullptr};
    s.model = {};
    s.model.points = ShapeHold(s.points);
    s.model.pointCount = (s32)s.points.size();
    s.model.meshSets = &s.set;
    s.model.meshSetCount = 1;
    s.model.centre = centre;
    s.model.radius = radius;
    s.object = {};
    s.object.model = &s.model;
    s.object.scale[0] = s.object.scale[1] = s.object.scale[2] = 1.0f;
}

void DrawnFinish(Drawn& d, const std::vector<ShapeQuad>& quads) {
    MeshShapeModelMake(d.drawn, quads);
    MeshShapeRecordsHold(d.drawn);
    d.object = {};
    d.object.model = &d.drawn.model;
    d.object.scale[0] = d.object.scale[1] = d.object.scale[2] = 1.0f;
}

void ChunkedFinish(Chunked& c, const std::vector<ShapeQuad>& quads) {
    c.shape = ChunkShapeBuild(quads);
    c.model = {ShapeHold(c.shape.vertexWords), ShapeHold(c.shape.polyWords), {0.0f, 0.0f, 0.0f}, 0.0f};
    c.object = {};
    c.object.model = &c.model;
    c.object.scale[0] = c.object.scale[1] = c.object.scale[2] = 1.0f;
}

// Both drawn kinds of a set of quads.
void ShapesFinish(int group, const std::vector<ShapeQuad>& quads) {
    DrawnFinish(g_drawn[group], quads);
    ChunkedFinish(g_chunked[group], quads);
}

// The features near the start (a character is 10 units tall): each a box drawn and solid.
struct Feature {
    f32 x0, y0, z0, x1, y1, z1;
    u32 argb;
};
const Feature kFeatures[] = {
    // steps going up, off the ways out (which run along the axes from the start)
    {-200.0f, kY, -120.0f, -80.0f, kY + 3.0f, -80.0f, 0xFFD08040u},
    {-200.0f, kY, -160.0f, -80.0f, kY + 6.0f, -120.0f, 0xFFC07038u},
    {-200.0f, kY, -200.0f, -80.0f, kY + 9.0f, -160.0f, 0xFFB06030u},
    // a wall
    {80.0f, kY, 150.0f, 140.0f, kY + 15.0f, 156.0f, 0xFF8080A0u},
    {140.0f, kY, 150.0f, 200.0f, kY + 15.0f, 156.0f, 0xFF8080A0u},
    // pillars beside the ways out, to see the movement against
    {300.0f, kY, -46.0f, 312.0f, kY + 40.0f, -34.0f, 0xFF40A0D0u},
    {300.0f, kY, 34.0f, 312.0f, kY + 40.0f, 46.0f, 0xFFD04080u},
    {-312.0f, kY, -46.0f, -300.0f, kY + 40.0f, -34.0f, 0xFF40D0A0u},
    {-312.0f, kY, 34.0f, -300.0f, kY + 40.0f, 46.0f, 0xFFD0D040u},
    {-46.0f, kY, 300.0f, -34.0f, kY + 40.0f, 312.0f, 0xFF40A0D0u},
    {34.0f, kY, 300.0f, 46.0f, kY + 40.0f, 312.0f, 0xFFD04080u},
    {-46.0f, kY, -312.0f, -34.0f, kY + 40.0f, -300.0f, 0xFF40D0A0u},
    {34.0f, kY, -312.0f, 46.0f, kY + 40.0f, -300.0f, 0xFFD0D040u},
    {700.0f, kY, -46.0f, 712.0f, kY + 40.0f, -34.0f, 0xFF40A0D0u},
    {700.0f, kY, 34.0f, 712.0f, kY + 40.0f, 46.0f, 0xFFD04080u},
    {-46.0f, kY, -712.0f, -34.0f, kY + 40.0f, -700.0f, 0xFF40D0A0u},
    {34.0f, kY, -712.0f, 46.0f, kY + 40.0f, -700.0f, 0xFFD0D040u},
};

// Stage 3's sky around the camera: walls from far below to high above the horizon and a ceiling,
// each face turned inward (its strip corners b and c swapped).
Chunked& g_sky = g_chunked[kDrawnGroups + 2];
Chunked& g_river = g_chunked[kDrawnGroups + 3];
constexpr f32 kSkyHalf = 9000.0f, kSkyLow = -4000.0f, kSkyHigh = 6000.0f, kRiverY = -979.54f;

void BackgroundBuild() {
    std::vector<ShapeQuad> quads;
    const f32 box[6] = {-kSkyHalf, kSkyLow, -kSkyHalf, kSkyHalf, kSkyHigh, kSkyHalf};
    ShapeQuad faces[6];
    ShapeBoxQuads(faces, box, 0xFF5E8FD8u);
    for (int i = 0; i < 6; i++) {
        if (i == 1) continue; // no floor: the ground hides it
        ShapeQuad q = faces[i];
        q.argb = i == 0 ? 0xFF4A78C8u : 0xFF8CB8E8u;
        for (int k = 0; k < 3; k++)
            std::swap(q.corner[1][k], q.corner[2][k]);
        quads.push_back(q);
    }
    ChunkedFinish(g_sky, quads);
    object_stg03_sky = g_sky.object;
    ChunkedFinish(g_river, {{{{-kSkyHalf, kRiverY, -kSkyHalf},
                               {-kSkyHalf, kRiverY, kSkyHalf},
                               {kSkyHalf, kRiverY, -kSkyHalf},
                               {kSkyHalf, kRiverY, kSkyHalf}},
                              0xFF3080E0u}});
    object_stg03_river = g_river.object;
}

struct Builder {
    Builder() {
        BackgroundBuild();
        // Ground collision pieces.
        for (int pz = 0; pz < kPieces; pz++)
            for (int px = 0; px < kPieces; px++) {
                Solid& s = g_ground[pz * kPieces + px];
                const f32 x0 = -kHalf + px * kPiece, z0 = -kHalf + pz * kPiece;
                for (int j = 0; j <= kPieceCells; j++)
                    for (int i = 0; i <= kPieceCells; i++)
                        s.points.push_back({x0 + i * kCell, kY, z0 + j * kCell});
                for (int j = 0; j < kPieceCells; j++)
                    for (int i = 0; i < kPieceCells; i++) {
                        const s16 p = (s16)(j * (kPieceCells + 1) + i);
                        for (s16 v : {p, (s16)(p + kPieceCells + 1), (s16)(p + 1), (s16)(p + kPieceCells + 2)})
                            s.indices.push_back(v);
                    }
                SolidFinish(s, {x0 + kPiece * 0.5f, kY, z0 + kPiece * 0.5f}, kPiece * 0.7072f);
            }
        // Drawn ground: a checkerboard in bands of rows, each band one entry, and plain ground
        // around it.
        const int rowsPerGroup = kTiles / kDrawnGroups;
        for (int g = 0; g < kDrawnGroups; g++) {
            std::vector<ShapeQuad> quads;
            for (int j = g * rowsPerGroup; j < (g + 1) * rowsPerGroup; j++)
                for (int i = 0; i < kTiles; i++) {
                    const f32 x0 = -kTiled + i * kTile, z0 = -kTiled + j * kTile, x1 = x0 + kTile, z1 = z0 + kTile;
                    const bool light = ((i + j) & 1) == 0;
                    const bool centre = x0 >= -100.0f && x1 <= 100.0f && z0 >= -100.0f && z1 <= 100.0f;
                    const u32 argb = centre ? (light ? 0xFFE0C070u : 0xFFC09040u)
                                            : (light ? 0xFF60B048u : 0xFF3C8A30u);
                    quads.push_back({{{x0, kY, z0}, {x0, kY, z1}, {x1, kY, z0}, {x1, kY, z1}}, argb});
                }
            ShapesFinish(g, quads);
        }
        const u32 plain = 0xFF4A9A3Cu;
        ShapesFinish(kDrawnGroups,
                     {{{{-kHalf, kY, kTiled}, {-kHalf, kY, kHalf}, {kHalf, kY, kTiled}, {kHalf, kY, kHalf}}, plain},
                      {{{-kHalf, kY, -kHalf}, {-kHalf, kY, -kTiled}, {kHalf, kY, -kHalf}, {kHalf, kY, -kTiled}}, plain},
                      {{{-kHalf, kY, -kTiled}, {-kHalf, kY, kTiled}, {-kTiled, kY, -kTiled}, {-kTiled, kY, kTiled}}, plain},
                      {{{kTiled, kY, -kTiled}, {kTiled, kY, kTiled}, {kHalf, kY, -kTiled}, {kHalf, kY, kTiled}}, plain}});
        // Features: drawn boxes and their collision faces, and a ramp.
        std::vector<ShapeQuad> quads;
        for (const Feature& f : kFeatures)
            ShapeBox(quads, f.x0, f.y0, f.z0, f.x1, f.y1, f.z1, f.argb);
        const ShapeQuad ramp[2] = {
            {{{-200.0f, kY, 100.0f}, {-200.0f, kY + 5.0f, 160.0f}, {-140.0f, kY, 100.0f}, {-140.0f, kY + 5.0f, 160.0f}},
             0xFFA0A0A0u},
            {{{-200.0f, kY + 5.0f, 160.0f}, {-200.0f, kY + 10.0f, 220.0f}, {-140.0f, kY + 5.0f, 160.0f},
              {-140.0f, kY + 10.0f, 220.0f}},
             0xFFB8B8B8u}};
        for (const ShapeQuad& q : ramp)
            quads.push_back(q);
        for (const ShapeQuad& q : quads)
            QuadIndices(g_features, q);
        SolidFinish(g_features, {0.0f, kY, 0.0f}, 1000.0f);
        ShapesFinish(kDrawnGroups + 1, quads);

        int n = 0;
        for (int g = 0; g < kDrawnGroups + 2; g++) {
            g_entries[n] = {{0.0f, kY, 0.0f}, kHalf * 1.4143f, &g_drawn[g].object, 0, 0, LAND_DRAWN | LAND_FAR_REACH};
            g_chunkEntries[n] = g_entries[n];
            g_chunkEntries[n++].object = &g_chunked[g].object;
        }
        for (Solid& s : g_ground)
            g_entries[n++] = {s.model.centre, s.model.radius, &s.object, 0, 0, 0x1};
        g_entries[n++] = {g_features.model.centre, g_features.model.radius, &g_features.object, 0, 0, 0x1};
        for (int i = kDrawnGroups + 2; i < kEntries; i++)
            g_chunkEntries[i] = g_entries[i];
    }
} g_builder;

// The walker battles' arenas (stages 20 and 29) are closed by a wall of their own, drawn and
// solid, standing on the arena floor with its inside at the edge their stage gives the arena, the
// bounds it holds the opponent to: stage 20's a box (x within 190 and z within 300 of the centre
// at x 15, z -20), stage 29's a ring of 48 pieces (130 about the same centre). The land takes a
// walker's body as a ball of half its height (10.5), so no walker stands past those bounds: a
// walker knocked back by a punch stays in the arena, where the opponent's rules reach it. The
// wall is 30 thick and 100 high, above the battle camera 50 over the walkers, so that the camera
// behind a walker thrown against it meets the wall instead of passing over it and looking back
// through it; built at this land's ground height and lowered with the rest. It is drawn with each
// face both ways. Its collision has each side face once, looking into the
// arena (the outside faces turned inward), and the top: the land pushes a body that touches a
// face out to the side the face looks at, from either side, so every touch of the wall pushes a
// walker back into the arena, also one whose hop carried it past the inside face. (A face and
// its reverse together would push a touching walker onto their plane, into the wall: the land
// takes the mean of its contacts.)
constexpr f32 kArenaX = 15.0f, kArenaZ = -20.0f;
constexpr f32 kWallThick = 30.0f, kWallHigh = 100.0f, kWallPiece = 50.0f;
constexpr u32 kWallArgb = 0xFF9C8C78u;

struct ArenaWall {
    Drawn drawn;
    Chunked chunked;
    Solid solid;
    f32 radius = 0.0f; // of the whole wall about the arena's centre
};
ArenaWall g_wall20, g_wall29;

// A face and the same face turned the other way.
void BothWays(std::vector<ShapeQuad>& quads, const ShapeQuad& q) {
    quads.push_back(q);
    ShapeQuad back = q;
    for (int k = 0; k < 3; k++)
        std::swap(back.corner[1][k], back.corner[2][k]);
    quads.push_back(back);
}

// A run of wall along x (along z when alongZ) from a to b, its inside face at the given line,
// its thickness out past it by the sign given: in pieces of at most kWallPiece.
void WallRun(std::vector<ShapeQuad>& quads, bool alongZ, f32 line, f32 out, f32 a, f32 b) {
    const int pieces = (int)std::ceil((b - a) / kWallPiece);
    const f32 l0 = out > 0.0f ? line : line - kWallThick, l1 = l0 + kWallThick;
    for (int i = 0; i < pieces; i++) {
        const f32 p0 = a + (b - a) * (f32)i / (f32)pieces, p1 = a + (b - a) * (f32)(i + 1) / (f32)pieces;
        const f32 box[6] = {alongZ ? l0 : p0, kY, alongZ ? p0 : l0, alongZ ? l1 : p1, kY + kWallHigh, alongZ ? p1 : l1};
        const size_t at = quads.size();
        quads.resize(at + 6);
        ShapeBoxQuads(&quads[at], box, kWallArgb);
    }
}

// Stage 20's box of wall: the inside faces on the arena's box.
std::vector<ShapeQuad> BoxWallQuads(f32 halfX, f32 halfZ) {
    std::vector<ShapeQuad> quads;
    const f32 x0 = kArenaX - halfX, x1 = kArenaX + halfX;
    const f32 z0 = kArenaZ - halfZ, z1 = kArenaZ + halfZ;
    WallRun(quads, false, z0, -1.0f, x0 - kWallThick, x1 + kWallThick);
    WallRun(quads, false, z1, 1.0f, x0 - kWallThick, x1 + kWallThick);
    WallRun(quads, true, x0, -1.0f, z0, z1);
    WallRun(quads, true, x1, 1.0f, z0, z1);
    return quads;
}

// Stage 29's ring of wall: each piece a box turned about the centre, its inside face at the
// arena's rim, its outside corners meeting the next piece's.
std::vector<ShapeQuad> RingWallQuads(f32 rim, int pieces) {
    std::vector<ShapeQuad> quads;
    const f32 ri = rim, ro = ri + kWallThick;
    const f32 half = ro * std::tan(3.14159265f / (f32)pieces);
    for (int i = 0; i < pieces; i++) {
        const f32 a = 6.2831853f * (f32)i / (f32)pieces, c = std::cos(a), s = std::sin(a);
        const f32 box[6] = {-half, kY, ri, half, kY + kWallHigh, ro};
        ShapeQuad faces[6];
        ShapeBoxQuads(faces, box, kWallArgb);
        for (ShapeQuad q : faces) {
            for (auto& p : q.corner) {
                const f32 x = p[0], z = p[2];
                p[0] = kArenaX + x * c + z * s;
                p[2] = kArenaZ - x * s + z * c;
            }
            quads.push_back(q);
        }
    }
    return quads;
}

// The wall from its boxes' faces (each looking out of its box): drawn both ways; solid as above.
void ArenaWallBuild(ArenaWall& w, const std::vector<ShapeQuad>& faces, f32 radius) {
    std::vector<ShapeQuad> drawn;
    for (const ShapeQuad& q : faces)
        BothWays(drawn, q);
    DrawnFinish(w.drawn, drawn);
    ChunkedFinish(w.chunked, drawn);
    for (const ShapeQuad& q : faces) {
        f32 n[3];
        ShapeQuadFacing(q, n);
        const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (n[1] < -0.5f * len) continue; // the bottom, on the floor
        ShapeQuad face = q;
        const f32 midX = (q.corner[0][0] + q.corner[3][0]) * 0.5f, midZ = (q.corner[0][2] + q.corner[3][2]) * 0.5f;
        const bool outward = n[0] * (kArenaX - midX) + n[2] * (kArenaZ - midZ) < 0.0f;
        if (n[1] < 0.5f * len && outward) // a side looking away from the arena: turned round
            for (int k = 0; k < 3; k++)
                std::swap(face.corner[1][k], face.corner[2][k]);
        QuadIndices(w.solid, face);
    }
    SolidFinish(w.solid, {kArenaX, kY, kArenaZ}, radius);
    w.radius = radius;
}

// The entries of a land with an arena wall: the drawn entries, the wall drawn, the collision
// entries, the wall's collision.
constexpr int kWalledEntries = kEntries + 2;
constexpr int kWalledDrawn = kDrawnGroups + 3;

// The same land moved down to a stage's own ground height (DemoGroundHeight): every entry's
// centre and node moved by the difference, the drawn and the collision entries alike; with its
// arena wall where the stage has one.
struct Lowered {
    LandEntry entries[kWalledEntries];
    LandEntry chunkEntries[kWalledEntries];
    KZS_OBJECT objects[2][kWalledEntries];
};
Lowered g_low19, g_low20, g_low29, g_low33;

void LowerInto(Lowered& low, f32 dy, ArenaWall* wall) {
    LandEntry from[2][kWalledEntries];
    int n = 0;
    for (int i = 0; i < kEntries; i++) {
        if (wall && i == kDrawnGroups + 2) {
            from[0][n] = {{kArenaX, kY, kArenaZ}, wall->radius, &wall->drawn.object, 0, 0, LAND_DRAWN | LAND_FAR_REACH};
            from[1][n] = from[0][n];
            from[1][n++].object = &wall->chunked.object;
        }
        from[0][n] = g_entries[i];
        from[1][n++] = g_chunkEntries[i];
    }
    if (wall) {
        from[0][n] = {wall->solid.model.centre, wall->radius, &wall->solid.object, 0, 0, 0x1};
        from[1][n] = from[0][n];
        n++;
    }
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 2; k++) {
            LandEntry* to = k == 0 ? &low.entries[i] : &low.chunkEntries[i];
            low.objects[k][i] = *from[k][i].object;
            low.objects[k][i].pos[1] += dy;
            *to = from[k][i];
            to->centre.y += dy;
            to->object = &low.objects[k][i];
        }
}

struct LowBuilder {
    LowBuilder() {
        ArenaWallBuild(g_wall20, BoxWallQuads(190.0f, 300.0f), 450.0f);
        ArenaWallBuild(g_wall29, RingWallQuads(130.0f, 48), 180.0f);
        LowerInto(g_low19, DemoGroundHeight(19) - kY, nullptr);
        LowerInto(g_low20, DemoGroundHeight(20) - kY, &g_wall20);
        LowerInto(g_low29, DemoGroundHeight(29) - kY, &g_wall29);
        LowerInto(g_low33, DemoGroundHeight(33) - kY, nullptr);
    }
} g_lowBuilder; // after g_builder: the entries are made

// Stage 22's land: the same, then one entry for each of its two panel models
// (tools/stage_data/stage22_panels_data.cpp), drawn-flagged without collision bits and past the
// drawn part (the land draws neither; the stage draws its blinking panel trees in their place),
// 250 off the start on either side, clear of the features.
extern "C" KZS_MESH_MODEL model_fenni_bk0607_nc_1ti, model_fenni_bk0607_nc_2ti;
KZS_OBJECT g_stage22PanelNodes[2] = {
    {0, &model_fenni_bk0607_nc_1ti, {250.0f, kY, -250.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f},
    {0, &model_fenni_bk0607_nc_2ti, {-250.0f, kY, 250.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f}};
LandEntry g_stage22Entries[kEntries + 2];
struct Stage22Builder {
    Stage22Builder() {
        for (int i = 0; i < kEntries; i++)
            g_stage22Entries[i] = g_entries[i];
        for (int k = 0; k < 2; k++) {
            const KZS_OBJECT& n = g_stage22PanelNodes[k];
            g_stage22Entries[kEntries + k] = {{n.pos[0], n.pos[1], n.pos[2]}, 20.0f, &g_stage22PanelNodes[k], 0, 0,
                                              LAND_DRAWN};
        }
    }
} g_stage22Builder; // after g_builder: the entries are made

// The table of a stage: its drawn land of the kind the stage draws, at the stage's ground height.
constexpr LandTable Table(int stage) {
    LandTable t{};
    t.count = (s16)kEntries;
    t.drawCount = kDrawnGroups + 2;
    t.drawDistance = 12000.0f;
    t.texName = FLAT_FLOOR_ARCHIVE;
    t.texList = &FlatFloorTexList;
    const bool plain = PLAIN_LAND_STAGE(stage);
    Lowered* low = stage == 19   ? &g_low19
                   : stage == 20 ? &g_low20
                   : stage == 29 ? &g_low29
                   : stage == 33 ? &g_low33
                                 : nullptr;
    t.entries = low ? (plain ? low->chunkEntries : low->entries) : plain ? g_chunkEntries : g_entries;
    if (stage == 20 || stage == 29) {
        t.count = (s16)kWalledEntries;
        t.drawCount = kWalledDrawn;
    }
    if (stage == 22) {
        t.count = (s16)(kEntries + 2);
        t.entries = g_stage22Entries;
    }
    return t;
}
} // namespace

#define STAGE_LAND(nn)                                                                                       \
    extern "C" {                                                                                             \
    __attribute__((visibility("default"))) LandTable objLandTable00##nn = Table(1##nn - 100);                \
    }
PLAY_STAGE_NUMBERS(STAGE_LAND)
