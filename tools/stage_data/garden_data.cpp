// The garden areas' land tables of the synthetic data module: "objLandTableNeut",
// "objLandTableHero", "objLandTableDark", the lobby variants "objLandTableLobby000",
// "objLandTableLobby00k", "objLandTableLobbyh0k", "objLandTableLobby0dk", "objLandTableLobbyhdk",
// and "objLandTableEntrance", "objLandTableStadium", "objLandTableRace", "objLandTablePemuKarate",
// "objLandTableKinderHo". All are one collision-only entry: a flat floor at height 0 from -400 to
// 400 on both axes in 40-unit cells (the land probes look at polygons near the point).
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"

namespace {
constexpr float kHalf = 400.0f;
constexpr float kCell = 40.0f;
constexpr int kCells = 20;
constexpr int kPoints = (kCells + 1) * (kCells + 1);

KZS_VECTOR g_points[kPoints];
s16 g_indices[kCells * kCells * 4];
LandMeshSet g_set;
LandColliModel g_model;
KZS_OBJECT g_object;
LandEntry g_entry;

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
        g_set = {(u16)(1u << 14), (u16)(kCells * kCells), g_indices, nullptr, nullptr, nullptr, nullptr};
        g_model = {};
        g_model.points = g_points;
        g_model.pointCount = kPoints;
        g_model.meshSets = &g_set;
        g_model.meshSetCount = 1;
        g_model.centre = {0.0f, 0.0f, 0.0f};
        g_model.radius = kHalf * 1.4143f;
        g_object = {};
        g_object.model = &g_model;
        g_object.scale[0] = g_object.scale[1] = g_object.scale[2] = 1.0f;
        g_entry = {};
        g_entry.centre = {0.0f, 0.0f, 0.0f};
        g_entry.radius = kHalf * 1.4143f;
        g_entry.object = &g_object;
        g_entry.flags = 0x1; // collision only
    }
} g_builder;

constexpr LandTable Floor() {
    LandTable t{};
    t.count = 1;
    t.drawCount = 0;
    t.drawDistance = 2000.0f;
    t.entries = &g_entry;
    return t;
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
