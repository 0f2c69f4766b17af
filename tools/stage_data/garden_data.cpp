// The garden areas' land tables of the synthetic data module: "objLandTableNeut",
// "objLandTableHero", "objLandTableDark", the lobby variants "objLandTableLobby000",
// "objLandTableLobby00k", "objLandTableLobbyh0k", "objLandTableLobby0dk", "objLandTableLobbyhdk",
// and "objLandTableEntrance", "objLandTableStadium", "objLandTableRace", "objLandTablePemuKarate",
// "objLandTableKinderHo" and the kindergarten rooms' "objLandTableKinderCo", "...Bl", "...Cl",
// "...He", "...Pr", "...Fo". All are one collision-only entry: a flat floor at height 0 from -400 to
// 400 on both axes in 40-unit cells (the land probes look at polygons near the point). The
// karate hall's table has a second entry before the floor: the ring, a square at height 8 from
// x -17 to 17 and z 0 to 38 in four quads.
#include "tools/stage_data/flat_floor.h"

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

constexpr LandTable Floor() {
    return FlatFloorTable(&g_floor.entry, 2000.0f);
}
} // namespace

#define GARDEN_LAND(name) __attribute__((visibility("default"))) LandTable objLandTable##name = Floor();
extern "C" {
GARDEN_LAND(Neut)
GARDEN_LAND(Hero)
GARDEN_LAND(Dark)
GARDEN_LAND(Lobby000)
GARDEN_LAND(Lobby00k)
GARDEN_LAND(Lobbyh0k)
GARDEN_LAND(Lobby0dk)
GARDEN_LAND(Lobbyhdk)
GARDEN_LAND(Entrance)
GARDEN_LAND(Stadium)
GARDEN_LAND(Race)
__attribute__((visibility("default"))) LandTable objLandTablePemuKarate = {2, 0, 0, 0, 0, 0, 0, 2000.0f,
                                                                         g_karateEntries, nullptr, nullptr, nullptr};
GARDEN_LAND(KinderHo)
GARDEN_LAND(KinderCo)
GARDEN_LAND(KinderBl)
GARDEN_LAND(KinderCl)
GARDEN_LAND(KinderHe)
GARDEN_LAND(KinderPr)
GARDEN_LAND(KinderFo)
}
