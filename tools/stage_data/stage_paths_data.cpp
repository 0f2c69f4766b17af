// Every play stage's paths, hunt routes and fall-out zones in the data modules, in the forms the
// program reads (src/stage_paths.h):
//   "pathlist_stgNN"          64 straight paths of form 1, each two points 200 apart along +x at
//                             10 above the stage's demo ground, path i at x 1000, z 1200 + 60 i
//                             (well beside the start at the origin), ended by a record without
//                             points
//   "pathlist_stgNN_hunt"     16 routes of form 0 (as many as a stage has where it has its own
//                             count), each a ring of radius 100 at 30 above the ground whose
//                             last point lies on its first (a two-point route is a line 200
//                             long), route i centred at x -1200 + 160 (i % 8), z -1200 - 300
//                             (i / 8); 13 points, or the stage's own point counts where the
//                             program keeps them (stages 5, 16, 25); stage 7's eight routes are
//                             lines of 2 points and stage 18's have 51 points each
//   "object_stgNN_fallzoneK"  (K 0-23) one solid box 2000 across centred at x 2500, z -2500
//                             (a corner of the ground away from the start, the ring line, the
//                             paths and the routes, since zones that kill on any hit also kill a
//                             player standing above them), its top 300 below the demo ground and
//                             100 deep, so that only a player falling past the ground reaches it
//   "pathlist_stg31_tube"     stage 31's three slide tubes: 25 points of form 0 each, a straight
//                             run from its bottom (x -1600 - 200 k, on the ground, z 600) up to
//                             its mouth 375.3 higher at z 38.8
//   "pathlist_stg22_tube"     stage 22's ride and ring paths (53, 61, 61 and 4 points of form 0),
//                             straight lines between the tubes' mouths and exits
//   "pathlist_stg18_kame"     stage 18's turtle route: 141 points of form 0, a closed ring of
//                             radius 300 round (200, 0, 700)
//   "pathlist_stg26_robot"    stage 26's robot circuit: 301 points of form 0, a ring of radius
//                             400 at 60 above the ground round the origin, its last point its first
//   "pathlist_stg44_meteo"    stage 44's meteor loop: 51 points of form 1, a regular polygon of
//                             50 sides 323.55 round, as offsets from its centre
//   "pathlist_stg13_road"     stage 13's 13 traffic roads: 11 points of form 0 each, straight
//                             along +z from the origin, 1000 long
//   "pathlist_stg13_truck"    stage 13's truck road: 88 points of form 0 from (6435, -15915,
//                             9149.5) down to the crash place (5031, -21975, 16044.5)
//   "pathlist_stg43_rail"     stage 43's two cart rails (94 and 99 points of form 1) between their
//                             start and end places, bowed 150 sideways (x) at their middle
//   "pathlist_stg44_circuit"  stage 44's three closed circuits (37, 37 and 25 points of form 1:
//                             truck A, truck B, the mad boxes) through their first points, each
//                             an upright circle (x constant) of even segments and the circuit's
//                             length, every point with the circuit's second angle, its last
//                             point its first
//   "pathlist_stg05_gstrain"  stage 5's ghost-train rails 0, 1, 3 and 4 (40, 27, 70 and 80 points
//                             of form 0, 380.0, 654.4, 971.7 and 1055.7 long), each a closed
//                             level loop of equal segments (the last joins the last point to the
//                             first) whose perimeter is the rail's length, its first point at the
//                             rail frame's origin and its first segment leaving along +z, bending
//                             towards +x
// A stage takes as many of them as it lists; the stores are filled when the module loads.
#include <cmath>
#include <initializer_list>

#include "src/OBJECT/comobj_block.h"
#include "src/path.h"
#include "tools/stage_data/play_stages.h"

namespace {
constexpr int kPaths = 64;
constexpr int kRoutes = 16;
constexpr int kRoutePoints = 13;
constexpr float kPathLength = 200.0f;
constexpr float kRouteRadius = 100.0f;
constexpr float kZoneDrop = 300.0f;
constexpr float kZoneX = 2500.0f, kZoneZ = -2500.0f;

// The three grounds of the demo set (-20, stage 29's -50, stage 33's -340).
constexpr int GroundIndex(int stage) {
    return stage == 29 ? 1 : stage == 33 ? 2 : 0;
}
constexpr float kGround[3] = {DemoGroundHeight(3), DemoGroundHeight(29), DemoGroundHeight(33)};

PathPoint1 g_pathPoints[3][kPaths][2];
ComObjBlock g_zoneBlock;

// A stage's path list over the points of its ground (lengths fixed, points filled at load).
struct PathList {
    PathData rows[kPaths + 1];
};
constexpr PathList MakePathList(int ground) {
    PathList l{};
    for (int i = 0; i < kPaths; i++)
        l.rows[i] = {1, 2, kPathLength, g_pathPoints[ground][i], nullptr};
    l.rows[kPaths] = {0, 0, 0.0f, nullptr, nullptr};
    return l;
}
struct RouteList {
    PathData rows[kRoutes + 1];
};
// The stages whose routes have point counts of their own (the others: kRoutes of kRoutePoints).
struct RouteCounts {
    int stage;
    std::initializer_list<int> counts;
};
const RouteCounts kRouteCounts[] = {
    {5, {21, 5, 21, 31, 17}},
    {7, {2, 2, 2, 2, 2, 2, 2, 2}},
    {16, {51, 33, 25, 81, 41, 37, 81, 61, 91, 51, 57, 101}},
    {18, {51, 51, 51, 51, 51, 51, 51, 51}},
    {25, {121, 51, 41, 161, 161, 41, 51, 81, 65, 129, 41, 151, 51, 101, 201, 241}},
};
constexpr int kRoutePool = 20000;
PathPoint0 g_routePool[kRoutePool];
int g_routeUsed = 0;

// Fills one route of n points centred at (cx, y, cz) from the pool.
void RouteMake(PathData* row, int n, float cx, float y, float cz) {
    if (g_routeUsed + n > kRoutePool) return; // left without points: the list ends there
    PathPoint0* pts = &g_routePool[g_routeUsed];
    g_routeUsed += n;
    for (int k = 0; k < n; k++) {
        if (n <= 2) {
            pts[k].pos = {cx - kRouteRadius + 2.0f * kRouteRadius * (float)k, y, cz};
            continue;
        }
        const float a = 6.28318531f * (float)(k % (n - 1)) / (float)(n - 1);
        pts[k].pos = {cx + kRouteRadius * std::cos(a), y, cz + kRouteRadius * std::sin(a)};
    }
    float length = 0.0f;
    for (int k = 0; k + 1 < n; k++) {
        const float dx = pts[k + 1].pos.x - pts[k].pos.x, dz = pts[k + 1].pos.z - pts[k].pos.z;
        length += std::sqrt(dx * dx + dz * dz);
    }
    *row = {0, (s16)n, length, pts, nullptr};
}
void RoutesMake(int stage, RouteList* list) {
    std::initializer_list<int> counts = {};
    bool own = false;
    for (const RouteCounts& c : kRouteCounts)
        if (c.stage == stage) {
            counts = c.counts;
            own = true;
        }
    const int routes = own ? (int)counts.size() : kRoutes;
    const float y = kGround[GroundIndex(stage)] + 30.0f;
    for (int i = 0; i < routes; i++) {
        const int n = own ? counts.begin()[i] : kRoutePoints;
        RouteMake(&list->rows[i], n, -1200.0f + 160.0f * (float)(i % 8), y,
                  -1200.0f - 300.0f * (float)(i / 8));
    }
}
struct StageRoutes {
    int stage;
    RouteList* list;
};
constexpr KZS_OBJECT ZoneNode(int ground) {
    return {0,
            &g_zoneBlock.model,
            {kZoneX, kGround[ground] - kZoneDrop, kZoneZ},
            {0, 0, 0},
            {1.0f, 1.0f, 1.0f},
            nullptr,
            nullptr,
            0.0f};
}

struct Builder {
    Builder() {
        ComObjBlockBuild(&g_zoneBlock, 1000.0f, -100.0f, 0.0f, 1000.0f);
        for (int g = 0; g < 3; g++) {
            for (int i = 0; i < kPaths; i++) {
                const float z = 1200.0f + 60.0f * (float)i, y = kGround[g] + 10.0f;
                g_pathPoints[g][i][0] = {0, 0, kPathLength, {1000.0f, y, z}};
                g_pathPoints[g][i][1] = {0, 0, 0.0f, {1000.0f + kPathLength, y, z}};
            }
        }
    }
} g_builder;
} // namespace

#define ZEL_ZONE(nn, k)                                                                                      \
    __attribute__((visibility("default"))) KZS_OBJECT object_stg##nn##_fallzone##k =                         \
        ZoneNode(GroundIndex(1##nn - 100));
#define STAGE_PATHS_AND_ZONES(nn)                                                                            \
    extern "C" {                                                                                             \
    __attribute__((visibility("default"))) PathList pathlist_stg##nn =                                       \
        MakePathList(GroundIndex(1##nn - 100));                                                              \
    __attribute__((visibility("default"))) RouteList pathlist_stg##nn##_hunt = {};                           \
    ZEL_ZONE(nn, 0)                                                                                          \
    ZEL_ZONE(nn, 1)                                                                                          \
    ZEL_ZONE(nn, 2)                                                                                          \
    ZEL_ZONE(nn, 3)                                                                                          \
    ZEL_ZONE(nn, 4)                                                                                          \
    ZEL_ZONE(nn, 5) ZEL_ZONE(nn, 6) ZEL_ZONE(nn, 7) ZEL_ZONE(nn, 8) ZEL_ZONE(nn, 9) ZEL_ZONE(nn, 10)         \
        ZEL_ZONE(nn, 11) ZEL_ZONE(nn, 12) ZEL_ZONE(nn, 13) ZEL_ZONE(nn, 14) ZEL_ZONE(nn, 15)                 \
            ZEL_ZONE(nn, 16) ZEL_ZONE(nn, 17) ZEL_ZONE(nn, 18) ZEL_ZONE(nn, 19) ZEL_ZONE(nn, 20)             \
                ZEL_ZONE(nn, 21) ZEL_ZONE(nn, 22) ZEL_ZONE(nn, 23)                                           \
    }
PLAY_STAGE_NUMBERS(STAGE_PATHS_AND_ZONES)

namespace {
struct TubeList {
    PathData rows[4];
};
PathPoint0 g_tubePoints[3][25];
struct RideList {
    PathData rows[5];
};
PathPoint0 g_ridePoints[53 + 61 + 61 + 4];
struct LoopList {
    PathData rows[2];
};
constexpr int kKamePoints = 141;
PathPoint0 g_kamePoints[kKamePoints];
constexpr int kRobotPoints = 301;
PathPoint0 g_robotPoints[kRobotPoints];
PathPoint1 g_loopPoints[51];
struct RoadList {
    PathData rows[14];
};
PathPoint0 g_roadPoints[13][11];
struct TruckList {
    PathData rows[2];
};
struct RailList {
    PathData rows[3];
};
PathPoint1 g_railPoints[94 + 99];
struct CircuitList {
    PathData rows[4];
};
PathPoint1 g_circuitPoints[37 + 37 + 25];
struct GstrainList {
    PathData rows[5];
};
PathPoint0 g_gstrainPoints[40 + 27 + 70 + 80];
constexpr int kTruckPoints = 88;
PathPoint0 g_truckPoints[kTruckPoints];
} // namespace
extern "C" {
__attribute__((visibility("default"))) TubeList pathlist_stg31_tube = {};
__attribute__((visibility("default"))) RideList pathlist_stg22_tube = {};
__attribute__((visibility("default"))) LoopList pathlist_stg44_meteo = {};
__attribute__((visibility("default"))) LoopList pathlist_stg18_kame = {};
__attribute__((visibility("default"))) LoopList pathlist_stg26_robot = {};
__attribute__((visibility("default"))) RoadList pathlist_stg13_road = {};
__attribute__((visibility("default"))) TruckList pathlist_stg13_truck = {};
__attribute__((visibility("default"))) RailList pathlist_stg43_rail = {};
__attribute__((visibility("default"))) CircuitList pathlist_stg44_circuit = {};
__attribute__((visibility("default"))) GstrainList pathlist_stg05_gstrain = {};
}

namespace {
#define ZEL_STAGE_ROUTES(nn) {1##nn - 100, &pathlist_stg##nn##_hunt},
const StageRoutes kStageRoutes[] = {PLAY_STAGE_NUMBERS(ZEL_STAGE_ROUTES)};
#undef ZEL_STAGE_ROUTES
struct RouteBuilder {
    RouteBuilder() {
        for (const StageRoutes& r : kStageRoutes)
            RoutesMake(r.stage, r.list);
        for (int k = 0; k < 3; k++) {
            const float x = -1600.0f - 200.0f * (float)k, y0 = kGround[0], rise = 375.3f, z0 = 600.0f,
                        z1 = 38.8f;
            for (int i = 0; i < 25; i++) {
                const float f = (float)i / 24.0f;
                g_tubePoints[k][i].pos = {x, y0 + rise * f, z0 + (z1 - z0) * f};
            }
            pathlist_stg31_tube.rows[k] = {0, 25, std::sqrt(rise * rise + (z1 - z0) * (z1 - z0)),
                                           g_tubePoints[k], nullptr};
        }
        const struct {
            int n;
            KZS_VECTOR a, b;
        } rides[4] = {{53, {-2080.0f, 549.0f, -400.0f}, {-2660.0f, 150.0f, -550.0f}},
                      {61, {-6035.0f, -1168.0f, -3205.0f}, {-8305.0f, -900.0f, -3805.0f}},
                      {61, {-6035.0f, -1098.0f, -3205.0f}, {-8305.0f, -830.0f, -3805.0f}},
                      {4, {-10950.0f, -1412.0f, -4375.0f}, {-10950.0f, -1067.0f, -4375.0f}}};
        PathPoint0* at = g_ridePoints;
        for (int k = 0; k < 4; k++) {
            const auto& r = rides[k];
            for (int i = 0; i < r.n; i++) {
                const float f = (float)i / (float)(r.n - 1);
                at[i].pos = {r.a.x + (r.b.x - r.a.x) * f, r.a.y + (r.b.y - r.a.y) * f,
                             r.a.z + (r.b.z - r.a.z) * f};
            }
            const float dx = r.b.x - r.a.x, dy = r.b.y - r.a.y, dz = r.b.z - r.a.z;
            pathlist_stg22_tube.rows[k] = {0, (s16)r.n, std::sqrt(dx * dx + dy * dy + dz * dz), at, nullptr};
            at += r.n;
        }
        const float loop = 323.55f, radius = loop / (100.0f * std::sin(3.14159265f / 50.0f));
        for (int i = 0; i < 51; i++) {
            const float a = 6.2831853f * (float)(i % 50) / 50.0f;
            g_loopPoints[i] = {
                0, 0, i < 50 ? loop / 50.0f : 0.0f, {radius * std::sin(a), 0.0f, radius * std::cos(a)}};
        }
        pathlist_stg44_meteo.rows[0] = {1, 51, loop, g_loopPoints, nullptr};
        // Stage 18's turtle route: a ring of 141 points, radius 300, round (200, 0, 700).
        float around = 0.0f;
        for (int i = 0; i < kKamePoints; i++) {
            const float a = 6.2831853f * (float)i / (float)kKamePoints;
            g_kamePoints[i].pos = {200.0f + 300.0f * std::sin(a), 0.0f, 700.0f + 300.0f * std::cos(a)};
            if (i > 0) {
                const float dx = g_kamePoints[i].pos.x - g_kamePoints[i - 1].pos.x;
                const float dz = g_kamePoints[i].pos.z - g_kamePoints[i - 1].pos.z;
                around += std::sqrt(dx * dx + dz * dz);
            }
        }
        pathlist_stg18_kame.rows[0] = {0, kKamePoints, around, g_kamePoints, nullptr};
        // Stage 26's robot circuit: 300 even segments of a ring of radius 400, 60 above the ground.
        for (int i = 0; i < kRobotPoints; i++) {
            const float a = 6.2831853f * (float)(i % (kRobotPoints - 1)) / (float)(kRobotPoints - 1);
            g_robotPoints[i].pos = {400.0f * std::sin(a), kGround[GroundIndex(26)] + 60.0f, 400.0f * std::cos(a)};
        }
        pathlist_stg26_robot.rows[0] = {0, kRobotPoints, 6.2831853f * 400.0f, g_robotPoints, nullptr};
        // Stage 13's traffic roads: 13 straight lines of 1000 units along +z from the origin,
        // eleven points each.
        for (int r = 0; r < 13; r++) {
            for (int k = 0; k < 11; k++)
                g_roadPoints[r][k].pos = {0.0f, 0.0f, 100.0f * (float)k};
            pathlist_stg13_road.rows[r] = {0, 11, 1000.0f, g_roadPoints[r], nullptr};
        }
        // Stage 13's truck road: 88 points from its start down to the crash place; 100 and 300
        // units straight, then the fall of the road with a drop of 480 over segments 5 to 7 (the
        // jump off the ramp).
        {
            const KZS_VECTOR a = {6435.0f, -15915.0f, 9149.5f};
            const KZS_VECTOR b = {5031.0f, -21975.0f, 16044.5f};
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float flat = std::sqrt(dx * dx + dz * dz);
            const float ux = dx / flat, uz = dz / flat;
            const float drop = 480.0f;
            const float slope = (a.y - b.y - drop) / (flat - 400.0f);
            float s = 0.0f, y = a.y;
            const float step = (flat - 400.0f) / (kTruckPoints - 3);
            for (int k = 0; k < kTruckPoints; k++) {
                if (k == 1) s = 100.0f;
                if (k == 2) s = 400.0f;
                if (k > 2) {
                    s += step;
                    y -= step * slope;
                    if (k >= 6 && k <= 8) y -= drop / 3.0f;
                }
                g_truckPoints[k].pos = {a.x + ux * s, k < 3 ? a.y : y, a.z + uz * s};
            }
            g_truckPoints[kTruckPoints - 1].pos = b;
            pathlist_stg13_truck.rows[0] = {0, kTruckPoints, 14268.86f, g_truckPoints, nullptr};
        }
        // Stage 43's cart rails: from start to end, bowed sideways by 150 at the middle.
        {
            const struct {
                int n;
                KZS_VECTOR a, b;
            } rails[2] = {{94, {4425.5f, 3192.0f, -1000.0f}, {5598.0f, 3192.0f, 3381.5f}},
                          {99, {6648.0f, 4342.0f, 9852.5f}, {3548.0f, -1306.0f, 28650.0f}}};
            PathPoint1* at = g_railPoints;
            for (int k = 0; k < 2; k++) {
                const auto& r = rails[k];
                for (int i = 0; i < r.n; i++) {
                    const float f = (float)i / (float)(r.n - 1);
                    at[i].pos = {r.a.x + (r.b.x - r.a.x) * f + 150.0f * std::sin(3.14159265f * f),
                                 r.a.y + (r.b.y - r.a.y) * f, r.a.z + (r.b.z - r.a.z) * f};
                }
                float length = 0.0f;
                for (int i = 0; i + 1 < r.n; i++) {
                    const float dx = at[i + 1].pos.x - at[i].pos.x, dy = at[i + 1].pos.y - at[i].pos.y,
                                dz = at[i + 1].pos.z - at[i].pos.z;
                    at[i].segLen = std::sqrt(dx * dx + dy * dy + dz * dz);
                    length += at[i].segLen;
                }
                pathlist_stg43_rail.rows[k] = {1, (s16)r.n, length, at, nullptr};
                at += r.n;
            }
        }
        // Stage 44's circuits: upright circles through their first points.
        {
            const struct {
                int n;
                float length;
                KZS_VECTOR first;
                s16 angY;
            } loops[3] = {{37, 2101.42f, {-450.0f, 1200.5f, -891.5f}, -16384},
                          {37, 2384.58f, {192.9f, 2200.5f, -320.0f}, 16384},
                          {25, 939.79f, {475.0f, 2331.5f, -320.1f}, 16384}};
            PathPoint1* at = g_circuitPoints;
            for (int k = 0; k < 3; k++) {
                const auto& c = loops[k];
                const int sides = c.n - 1;
                const float radius = c.length / (2.0f * (float)sides * std::sin(3.14159265f / (float)sides));
                for (int i = 0; i < c.n; i++) {
                    const float a = 6.2831853f * (float)(i % sides) / (float)sides;
                    at[i].angX = 0;
                    at[i].angY = c.angY;
                    at[i].pos = i % sides == 0 ? c.first
                                               : KZS_VECTOR{c.first.x, c.first.y + radius * std::sin(a),
                                                            c.first.z - radius + radius * std::cos(a)};
                }
                float length = 0.0f;
                for (int i = 0; i < c.n; i++) {
                    const KZS_VECTOR& p = at[i].pos;
                    const KZS_VECTOR& q = at[i + 1 < c.n ? i + 1 : i].pos;
                    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
                    at[i].segLen = std::sqrt(dx * dx + dy * dy + dz * dz);
                    length += at[i].segLen;
                }
                pathlist_stg44_circuit.rows[k] = {1, (s16)c.n, length, at, nullptr};
                at += c.n;
            }
        }
        {
            const struct {
                int n;
                float length;
            } rails[4] = {{40, 380.0f}, {27, 654.4f}, {70, 971.7f}, {80, 1055.7f}};
            PathPoint0* at = g_gstrainPoints;
            for (int k = 0; k < 4; k++) {
                const int n = rails[k].n;
                const double turn = 6.283185307179586 / n;
                const double radius = (rails[k].length / n) / (2.0 * std::sin(turn / 2.0));
                for (int i = 0; i < n; i++)
                    at[i].pos = {(float)(radius - radius * std::cos(turn * i)), 0.0f, (float)(radius * std::sin(turn * i))};
                pathlist_stg05_gstrain.rows[k] = {0, (s16)n, rails[k].length, at, nullptr};
                at += n;
            }
        }
    }
} g_routeBuilder;
} // namespace
