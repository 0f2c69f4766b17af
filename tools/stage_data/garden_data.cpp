// The garden areas' land tables of the synthetic data module: "objLandTableNeut",
// "objLandTableHero", "objLandTableDark", the lobby variants "objLandTableLobby000",
// "objLandTableLobby00k", "objLandTableLobbyh0k", "objLandTableLobby0dk", "objLandTableLobbyhdk",
// and "objLandTableEntrance", "objLandTableStadium", "objLandTableRace", "objLandTablePemuKarate",
// "objLandTableKinderHo". All are one collision-only entry: a flat floor at height 0 from -400 to
// 400 on both axes in 40-unit cells (the land probes look at polygons near the point).
#include "tools/stage_data/flat_floor.h"

namespace {
constexpr float kHalf = 400.0f;
constexpr float kCell = 40.0f;
constexpr int kCells = 20;
constexpr int kPoints = (kCells + 1) * (kCells + 1);

KZS_VECTOR g_points[kPoints];
s16 g_indices[kCells * kCells * 4];
FlatFloor g_floor;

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
GARDEN_LAND(PemuKarate)
GARDEN_LAND(KinderHo)
}
