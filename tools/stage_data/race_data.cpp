// The race course paths of the synthetic data module: "RacePathBegSwm", "RacePathBegFly",
// "RacePathBegRun", "RacePathBegPow", "RacePathJwlSwm", "RacePathJwlFly", "RacePathJwlRun",
// "RacePathJwlPow", "RacePathJwlIL", "RacePathJwlLng". Each is a straight, flat strip on the
// garden floor (height 0) that starts at its map's start line and leads along the start's
// heading, one edge point every 6 units; narrow maps (0, 1, 3) are 33.4 wide, the others 66.
#include <cmath>

#include "src/Kzutil/kztypes.h"

namespace {
struct Point {
    u32 word;
    float x, y, z;
};
struct Path {
    s32 count;
    const void* left;
    const void* right;
};
static_assert(sizeof(Point) == 16);

constexpr int kMaps = 10;
constexpr int kCounts[kMaps] = {31, 17, 24, 5, 31, 44, 73, 36, 63, 83};
constexpr float kStart[kMaps][4] = {
    {285.0f, -20.0f, -209.0f, 0x8000}, {277.7f, 37.0f, 210.0f, 0xC000}, {465.0f, -35.0f, -690.0f, 0},
    {495.0f, 37.0f, 210.0f, 0x4000},   {270.0f, -26.0f, 390.0f, 0x8000}, {0.0f, 0.0f, 0.0f, 0},
    {465.0f, -35.0f, -690.0f, 0},      {0.0f, 0.0f, 0.0f, 0},            {465.0f, 35.0f, 390.0f, 0x8000},
    {0.0f, 0.0f, 0.0f, 0},
};
constexpr float kSpacing = 6.0f;

Point g_left[kMaps][83];
Point g_right[kMaps][83];

struct Builder {
    Builder() {
        for (int m = 0; m < kMaps; m++) {
            const float a = kStart[m][3] * (6.2831853f / 65536.0f);
            const float s = std::sin(a), c = std::cos(a);
            const float half = (m == 0 || m == 1 || m == 3) ? 16.7f : 33.0f;
            for (int k = 0; k < kCounts[m]; k++) {
                const float d = kSpacing * (float)k;
                // Lane offsets x across and d along, turned by the start's heading.
                auto at = [&](float x) {
                    return Point{0u, kStart[m][0] + x * c + d * s, 0.0f, kStart[m][2] - x * s + d * c};
                };
                g_left[m][k] = at(half);
                g_right[m][k] = at(-half);
            }
        }
    }
} g_builder;
} // namespace

#define RACE_PATH(name, m) \
    __attribute__((visibility("default"))) Path RacePath##name = {kCounts[m], g_left[m], g_right[m]};
extern "C" {
RACE_PATH(BegSwm, 0)
RACE_PATH(BegFly, 1)
RACE_PATH(BegRun, 2)
RACE_PATH(BegPow, 3)
RACE_PATH(JwlSwm, 4)
RACE_PATH(JwlFly, 5)
RACE_PATH(JwlRun, 6)
RACE_PATH(JwlPow, 7)
RACE_PATH(JwlIL, 8)
RACE_PATH(JwlLng, 9)
}
