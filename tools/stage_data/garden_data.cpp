// The garden areas' land tables of the synthetic data module: "objLandTableNeut",
// "objLandTableHero", "objLandTableDark", the lobby variants "objLandTableLobby000",
// "objLandTableLobby00k", "objLandTableLobbyh0k", "objLandTableLobby0dk", "objLandTableLobbyhdk",
// and "objLandTableEntrance", "objLandTableStadium", "objLandTableRace", "objLandTablePemuKarate",
// "objLandTableKinderHo" and the kindergarten rooms' "objLandTableKinderCo", "...Bl", "...Cl",
// "...He", "...Pr", "...Fo". All are one collision-only entry: a flat floor at height 0 from -400 to
// 400 on both axes in 40-unit cells (the land probes look at polygons near the point). The
// karate hall's table has a second entry before the floor: the ring, a square at height 8 from
// x -17 to 17 and z 0 to 38 in four quads.
// Built with ZEL_DRAWN_GARDEN (the demo set's module), the areas whose land is drawn as mesh models
// (all but the karate hall, whose land draws as whichever kind was drawn before) also draw their
// floor: a checkerboard of 40-unit tiles in the area's colours, one drawn entry before the floor's,
// with the lobby's gates and exit as tiles of their own colour. The tests' module leaves it out, so
// that the garden tests draw and cache no more than the creatures and objects they look at.
#include "tools/stage_data/flat_floor.h"
#ifdef ZEL_DRAWN_GARDEN
#include "tests/support/chunk_shapes.h"
#include "tools/stage_data/shape_writer.h"
#endif

namespace {
constexpr float kHalf = 400.0f;
constexpr float kCell = 40.0f;
constexpr int kCells = 20;
constexpr int kPoints = (kCells + 1) * (kCells + 1);

KZS_VECTOR g_points[kPoints];
s16 g_indices[kCells * kCells * 4];
FlatFloor g_floor;

KZS_VECTOR g_ringPoints[9];
s16 g_ringIndices[4 * 4];
FlatFloor g_ring;
LandEntry g_karateEntries[2];

struct Builder {
    Builder() {
        int n = 0;
        for (int j = 0; j <= kCells; j++)
            for (int i = 0; i <= kCells; i++)
                g_points[n++] = {-kHalf + i * kCell, 0.0f, -kHalf + j * kCell};
        int k = 0;
        for (int j = 0; j < kCells; j++)
            for (int i = 0; i < kCells; i++) {
                const s16 p = (s16)(j * (kCells + 1) + i);
                g_indices[k++] = p;
                g_indices[k++] = (s16)(p + kCells + 1);
                g_indices[k++] = (s16)(p + 1);
                g_indices[k++] = (s16)(p + kCells + 2);
            }
        FlatFloorMake(g_floor, g_points, kPoints, g_indices, kCells * kCells, 0.0f, kHalf);
        n = 0;
        for (int j = 0; j <= 2; j++)
            for (int i = 0; i <= 2; i++)
                g_ringPoints[n++] = {-17.0f + 17.0f * i, 8.0f, 19.0f * j};
        k = 0;
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 2; i++) {
                const s16 p = (s16)(j * 3 + i);
                g_ringIndices[k++] = p;
                g_ringIndices[k++] = (s16)(p + 3);
                g_ringIndices[k++] = (s16)(p + 1);
                g_ringIndices[k++] = (s16)(p + 4);
            }
        FlatFloorMake(g_ring, g_ringPoints, 9, g_ringIndices, 4, 8.0f, 26.0f);
        g_ring.model.centre = g_ring.entry.centre = {0.0f, 8.0f, 19.0f};
        g_karateEntries[0] = g_ring.entry;
        g_karateEntries[1] = g_floor.entry;
    }
} g_builder;

// The areas of the tables below, in their order.
enum { AREA_NEUT, AREA_HERO, AREA_DARK, AREA_LOBBY000, AREA_LOBBY00K, AREA_LOBBYH0K, AREA_LOBBY0DK,
       AREA_LOBBYHDK, AREA_ENTRANCE, AREA_STADIUM, AREA_RACE, AREA_KINDER_HO, AREA_KINDER_CO,
       AREA_KINDER_BL, AREA_KINDER_CL, AREA_KINDER_HE, AREA_KINDER_PR, AREA_KINDER_FO, AREA_COUNT };

#ifdef ZEL_DRAWN_GARDEN
// The drawn floors: an area's two tile colours, and the tiles (their centres within 50 units of a
// mark on both axes) drawn in a mark's colour.
struct Mark {
    float x, z;
    u32 argb;
};
struct Look {
    u32 light, dark;
    Mark marks[3];
    int markCount;
};
constexpr Mark kNeutGate = {99.0f, 99.0f, 0xFF40C040u};
constexpr Mark kKinderGate = {-104.0f, -104.0f, 0xFFF0D040u};
constexpr Mark kExit = {0.0f, 0.0f, 0xFFC04040u};
constexpr u32 kLobbyLight = 0xFFD8C8A8u, kLobbyDark = 0xFFC0B090u, kKinderLight = 0xFFF0C8D8u,
              kKinderDark = 0xFFE0B0C0u;
const Look kLooks[AREA_COUNT] = {
    {0xFF60B04Cu, 0xFF4C9A3Eu, {}, 0},                                           // neutral garden
    {0xFFC0DCF0u, 0xFFA4C4E4u, {}, 0},                                           // hero garden
    {0xFF684878u, 0xFF543864u, {}, 0},                                           // dark garden
    {kLobbyLight, kLobbyDark, {kExit, kNeutGate}, 2},                            // lobby, kindergarten shut
    {kLobbyLight, kLobbyDark, {kExit, kNeutGate, kKinderGate}, 3},               // the other lobbies
    {kLobbyLight, kLobbyDark, {kExit, kNeutGate, kKinderGate}, 3},
    {kLobbyLight, kLobbyDark, {kExit, kNeutGate, kKinderGate}, 3},
    {kLobbyLight, kLobbyDark, {kExit, kNeutGate, kKinderGate}, 3},
    {0xFFA8A8B0u, 0xFF909098u, {}, 0},                                           // entrance
    {0xFFD8A868u, 0xFFC09050u, {}, 0},                                           // stadium
    {0xFFB09060u, 0xFF987848u, {}, 0},                                           // race
    {kKinderLight, kKinderDark, {}, 0},                                          // kindergarten rooms
    {kKinderLight, kKinderDark, {}, 0},
    {kKinderLight, kKinderDark, {}, 0},
    {kKinderLight, kKinderDark, {}, 0},
    {kKinderLight, kKinderDark, {}, 0},
    {kKinderLight, kKinderDark, {}, 0},
    {kKinderLight, kKinderDark, {}, 0},
};

struct DrawnArea {
    MeshShapeModel drawn;
    KZS_OBJECT object{};
    LandEntry entries[2]{}; // the drawn floor, then the collision floor
};
DrawnArea g_areas[AREA_COUNT];

struct DrawnBuilder {
    DrawnBuilder() {
        for (int a = 0; a < AREA_COUNT; a++) {
            const Look& look = kLooks[a];
            std::vector<ShapeQuad> quads;
            for (int j = 0; j < kCells; j++)
                for (int i = 0; i < kCells; i++) {
                    const float x0 = -kHalf + i * kCell, z0 = -kHalf + j * kCell, x1 = x0 + kCell, z1 = z0 + kCell;
                    u32 argb = ((i + j) & 1) ? look.dark : look.light;
                    for (int m = 0; m < look.markCount; m++) {
                        const float dx = x0 + kCell * 0.5f - look.marks[m].x, dz = z0 + kCell * 0.5f - look.marks[m].z;
                        if (dx > -50.0f && dx < 50.0f && dz > -50.0f && dz < 50.0f) argb = look.marks[m].argb;
                    }
                    quads.push_back({{{x0, 0.0f, z0}, {x0, 0.0f, z1}, {x1, 0.0f, z0}, {x1, 0.0f, z1}}, argb});
                }
            DrawnArea& d = g_areas[a];
            MeshShapeModelMake(d.drawn, quads);
            MeshShapeRecordsHold(d.drawn);
            d.object = {};
            d.object.model = &d.drawn.model;
            d.object.scale[0] = d.object.scale[1] = d.object.scale[2] = 1.0f;
            d.entries[0] = {{0.0f, 0.0f, 0.0f}, kHalf * 1.4143f, &d.object, 0, 0, LAND_DRAWN | LAND_FAR_REACH};
            d.entries[1] = g_floor.entry;
        }
    }
} g_drawnBuilder; // after g_builder: the floor's entry is made

constexpr LandTable Floor(int area) {
    LandTable t = FlatFloorTable(&g_areas[area].entries[0], 2000.0f);
    t.count = 2;
    t.drawCount = 1;
    return t;
}
#else
constexpr LandTable Floor(int) {
    return FlatFloorTable(&g_floor.entry, 2000.0f);
}
#endif
} // namespace

#define GARDEN_LAND(name, area) \
    __attribute__((visibility("default"))) LandTable objLandTable##name = Floor(area);
extern "C" {
GARDEN_LAND(Neut, AREA_NEUT)
GARDEN_LAND(Hero, AREA_HERO)
GARDEN_LAND(Dark, AREA_DARK)
GARDEN_LAND(Lobby000, AREA_LOBBY000)
GARDEN_LAND(Lobby00k, AREA_LOBBY00K)
GARDEN_LAND(Lobbyh0k, AREA_LOBBYH0K)
GARDEN_LAND(Lobby0dk, AREA_LOBBY0DK)
GARDEN_LAND(Lobbyhdk, AREA_LOBBYHDK)
GARDEN_LAND(Entrance, AREA_ENTRANCE)
GARDEN_LAND(Stadium, AREA_STADIUM)
GARDEN_LAND(Race, AREA_RACE)
__attribute__((visibility("default"))) LandTable objLandTablePemuKarate = {
    2, 0, 0, 0, 0, 0, 0, 2000.0f, g_karateEntries, nullptr, FLAT_FLOOR_ARCHIVE, &FlatFloorTexList};
GARDEN_LAND(KinderHo, AREA_KINDER_HO)
GARDEN_LAND(KinderCo, AREA_KINDER_CO)
GARDEN_LAND(KinderBl, AREA_KINDER_BL)
GARDEN_LAND(KinderCl, AREA_KINDER_CL)
GARDEN_LAND(KinderHe, AREA_KINDER_HE)
GARDEN_LAND(KinderPr, AREA_KINDER_PR)
GARDEN_LAND(KinderFo, AREA_KINDER_FO)
}
