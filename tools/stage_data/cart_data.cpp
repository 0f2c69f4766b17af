// The kart courses' part table "CartCourseModels" of the synthetic data module: 85 rows of 27
// words by part id. Part 1 is a long straight (exit 200 ahead), part 2 a quarter turn (exit 100
// ahead and 100 to the side, heading turned by 0x4000), part 3 a short straight (exit 100 ahead);
// every other id is a long straight. Travel runs towards -z in a part's axes. Each part has a
// collision node: a flat road 240 wide at height 0 in 40-unit cells (so that the land probes,
// which look at polygons near the kart, find it), covering the part and a little beyond its
// exit. The parts have no poster places. In the tests' module they have no display model either;
// built with ZEL_DEMO_SHAPES (the demo set's module) each part draws what it collides with: a grey
// road 240 wide with white dashes down its middle and red and white kerb blocks along both edges on
// the straights, a quarter disc of road with kerb posts round its outer edge on the turn. The demo
// module also draws the start gate ("object_gate_gate_gate": an arch over the road, two posts 40
// high either side and a chequered bar across) and gives every kart kind a body (a box in the
// kind's colour over three wheel nodes) in "specialInfo".
#include <cmath>
#include <cstdint>
#include <cstring>

#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#ifdef ZEL_DEMO_SHAPES
#include <vector>

#include "tools/stage_data/shape_writer.h"
#endif

namespace {
constexpr int kIds = 85;
constexpr int kWords = 27;
constexpr float kCell = 40.0f;
constexpr int kAcross = 6; // 240 wide
constexpr int kMaxAcross = kAcross + 3; // the turn's width
constexpr int kMaxRows = 7;

struct Road {
    KZS_VECTOR points[(kMaxAcross + 1) * (kMaxRows + 1)];
    s16 indices[kMaxAcross * kMaxRows * 4];
    LandMeshSet set;
    LandColliModel model;
    KZS_OBJECT node;

    // A road from z = 0 to z = -rows * kCell (x from -120 to 120; the turn is wider).
    void Make(int rows, float x0, int across, float y = 0.0f) {
        if (rows > kMaxRows || across > kMaxAcross) return; // larger roads do not fit the arrays
        int n = 0;
        for (int j = 0; j <= rows; j++)
            for (int i = 0; i <= across; i++)
                points[n++] = {x0 + i * kCell, y, (j - rows) * kCell}; // rows run towards +z: faces up
        int k = 0;
        for (int j = 0; j < rows; j++)
            for (int i = 0; i < across; i++) {
                const s16 p = (s16)(j * (across + 1) + i);
                indices[k++] = p;
                indices[k++] = (s16)(p + across + 1);
                indices[k++] = (s16)(p + 1);
                indices[k++] = (s16)(p + across + 2);
            }
        set = {(u16)(1u << 14), (u16)(rows * across), indices, nullptr, nullptr, nullptr, nullptr};
        model = {};
        model.points = points;
        model.pointCount = n;
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.centre = {x0 + across * kCell * 0.5f, y, -rows * kCell * 0.5f};
        model.radius = (rows + across) * kCell;
        node = {};
        node.model = &model;
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
    }
};

Road g_long, g_short, g_turn, g_ramp, g_gateFrame;

u32 F(float f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

void Row(u32* row, KZS_OBJECT* node, float ex, float ez, s32 yaw) {
    std::memset(row, 0, kWords * 4);
    row[1] = (u32)(uintptr_t)node;
    row[2] = F(ex);
    row[3] = F(0.0f);
    row[4] = F(ez);
    row[5] = (u32)yaw;
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) u32 CartCourseModels[kIds * kWords];
// The collision nodes of the jump panel's ramp and of the time gate's frame: flat 80 x 80 pads,
// the ramp's on the road, the frame's 60 above it (their model is set at load).
__attribute__((visibility("default"))) KZS_OBJECT cartJumpRampColli = {};
__attribute__((visibility("default"))) KZS_OBJECT cartCheckGateColli = {};
}

#ifdef ZEL_DEMO_SHAPES
namespace {
constexpr uint32_t kRoad = 0xFF585860u, kDash = 0xFFF0F0F0u, kKerbRed = 0xFFD03030u, kKerbWhite = 0xFFF0F0F0u;

// A straight part of length len: road, middle dashes, kerbs.
std::vector<ShapeQuad> StraightLook(float len) {
    std::vector<ShapeQuad> q;
    q.push_back(
        {{{-120.0f, 0.0f, -len}, {-120.0f, 0.0f, 0.0f}, {120.0f, 0.0f, -len}, {120.0f, 0.0f, 0.0f}}, kRoad});
    for (float z = -len; z < 0.0f; z += 40.0f)
        q.push_back({{{-2.0f, 0.1f, z + 10.0f},
                      {-2.0f, 0.1f, z + 30.0f},
                      {2.0f, 0.1f, z + 10.0f},
                      {2.0f, 0.1f, z + 30.0f}},
                     kDash});
    for (float x : {-126.0f, 120.0f}) {
        int n = 0;
        for (float z = -len; z < 0.0f; z += 20.0f)
            ShapeBox(q, x, 0.0f, z, x + 6.0f, 4.0f, z + 20.0f, n++ % 2 ? kKerbWhite : kKerbRed);
    }
    return q;
}

// The quarter turn about (-100, 0, 0): road from the centre out to 220, kerb posts round its edge.
std::vector<ShapeQuad> TurnLook() {
    std::vector<ShapeQuad> q;
    constexpr int kSteps = 8;
    constexpr float kPi = 3.14159265f;
    for (int i = 0; i < kSteps; i++) {
        const float a0 = -kPi * 0.5f + kPi * 0.5f * (float)i / kSteps,
                    a1 = -kPi * 0.5f + kPi * 0.5f * (float)(i + 1) / kSteps;
        const float x0 = -100.0f + 220.0f * std::cos(a0), z0 = 220.0f * std::sin(a0);
        const float x1 = -100.0f + 220.0f * std::cos(a1), z1 = 220.0f * std::sin(a1);
        q.push_back({{{-100.0f, 0.0f, 0.0f}, {-100.0f, 0.0f, 0.0f}, {x0, 0.0f, z0}, {x1, 0.0f, z1}}, kRoad});
        ShapeBox(q, x0 - 3.0f, 0.0f, z0 - 3.0f, x0 + 3.0f, 4.0f, z0 + 3.0f, i % 2 ? kKerbWhite : kKerbRed);
    }
    return q;
}

std::vector<ShapeQuad> GateLook() {
    std::vector<ShapeQuad> q;
    for (float x : {-132.0f, 126.0f})
        ShapeBox(q, x, 0.0f, -3.0f, x + 6.0f, 42.0f, 3.0f, 0xFFE0E0E0u);
    for (int i = 0; i < 12; i++)
        ShapeBox(q, -126.0f + 21.0f * (float)i, 34.0f, -3.0f, -105.0f + 21.0f * (float)i, 42.0f, 3.0f,
                 i % 2 ? 0xFF202020u : 0xFFF0F0F0u);
    return q;
}

std::vector<ShapeQuad> KartBody(uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -5.0f, 1.5f, -8.0f, 5.0f, 5.0f, 8.0f, argb);
    ShapeBox(q, -3.0f, 5.0f, -4.0f, 3.0f, 8.0f, 2.0f, 0xFF303030u); // the seat
    return q;
}
std::vector<ShapeQuad> KartAxle() {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -6.5f, -1.5f, -1.5f, 6.5f, 1.5f, 1.5f, 0xFF202020u);
    return q;
}

ShapeStore g_longLook(StraightLook(200.0f), ShapeForm::MeshObject, 0.0f, 160.0f);
ShapeStore g_shortLook(StraightLook(100.0f), ShapeForm::MeshObject, 0.0f, 140.0f);
ShapeStore g_turnLook(TurnLook(), ShapeForm::MeshObject, 0.0f, 240.0f);
ShapeStore g_gateLook(GateLook(), ShapeForm::Object, 20.0f, 140.0f);
const uint32_t kKartColours[8] = {0xFF3060E0u, 0xFFE070B0u, 0xFFD03030u, 0xFFB050E0u,
                                  0xFF40A040u, 0xFFF0A020u, 0xFF40C0C0u, 0xFFE0C040u};
ShapeStore g_kartBodies[8] = {{KartBody(kKartColours[0]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[1]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[2]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[3]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[4]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[5]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[6]), ShapeForm::Object, 4.0f, 10.0f},
                              {KartBody(kKartColours[7]), ShapeForm::Object, 4.0f, 10.0f}};
ShapeStore g_kartAxle(KartAxle(), ShapeForm::Object, 0.0f, 7.0f);
KZS_OBJECT g_longNode = ShapeNode(&g_longLook.mesh.model), g_shortNode = ShapeNode(&g_shortLook.mesh.model),
           g_turnNode = ShapeNode(&g_turnLook.mesh.model);
// Per kind: the body, then its three wheel nodes (front axle, rear axle, the steering wheel).
KZS_OBJECT g_demoKarts[8][4];
} // namespace
extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_gate_gate_gate = ShapeNode(&g_gateLook.chunkModel);
}
#endif

namespace {
struct Builder {
    Builder() {
        g_long.Make(6, -120.0f, kAcross);   // 240 long: 200 and a bit beyond the exit
        g_short.Make(4, -120.0f, kAcross);  // 160 long
        g_turn.Make(7, -240.0f, kAcross + 3); // wide enough for the quarter turn
        for (int id = 0; id < kIds; id++)
            Row(&CartCourseModels[id * kWords], &g_long.node, 0.0f, -200.0f, 0);
        Row(&CartCourseModels[2 * kWords], &g_turn.node, -100.0f, -100.0f, 0x4000);
        Row(&CartCourseModels[3 * kWords], &g_short.node, 0.0f, -100.0f, 0);
#ifdef ZEL_DEMO_SHAPES
        for (int id = 0; id < kIds; id++)
            CartCourseModels[id * kWords] = (u32)(uintptr_t)(id == 2   ? &g_turnNode
                                                             : id == 3 ? &g_shortNode
                                                                       : &g_longNode);
#endif
        g_ramp.Make(2, -40.0f, 2);
        g_gateFrame.Make(2, -40.0f, 2, 60.0f); // the frame's top, above the karts
        cartJumpRampColli = g_ramp.node;
        cartCheckGateColli = g_gateFrame.node;
    }
} g_builder;
} // namespace

// The karts' extra parameters "exParam": 15 rows of six words by kart kind (engine sound, brake
// sound, goal voice, leading voice, last-place voice, shadow model). Every kind drives with engine
// sound 40 and brake sound 41, says voice 1700 at the goal and nothing else; kind 6 alone has a
// shadow model (set at load).
extern "C" {
__attribute__((visibility("default"))) int exParam[15 * 6] = {
    40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0,
    40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0,
    40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0,
    40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0, 40, 41, 1700, -1, -1, 0,
};
}

// "specialInfo": eight rows of seven words by kart kind (word 1 near model, 2 far model, 3 texture
// list, 6 has-wheels): kind 6 has a body (one node over three wheel nodes), the same as its far
// model, and wheels; its shadow model is one node. Set at load, as the words hold addresses.
namespace {
KZS_OBJECT g_kartBody[4];
KZS_OBJECT g_kartShadow;
} // namespace
extern "C" {
__attribute__((visibility("default"))) unsigned specialInfo[8 * 7] = {};
}
namespace {
struct KartModels {
    KartModels() {
        for (KZS_OBJECT& o : g_kartBody) {
            o = {};
            o.scale[0] = o.scale[1] = o.scale[2] = 1.0f;
        }
        g_kartBody[0].child = &g_kartBody[1];
        g_kartBody[1].sibling = &g_kartBody[2];
        g_kartBody[2].sibling = &g_kartBody[3];
        g_kartShadow = g_kartBody[0];
        g_kartShadow.child = nullptr;
        const auto body = static_cast<unsigned>(reinterpret_cast<uintptr_t>(&g_kartBody[0]));
        specialInfo[6 * 7 + 1] = body;
        specialInfo[6 * 7 + 2] = body;
        specialInfo[6 * 7 + 6] = 1;
        exParam[6 * 6 + 5] = static_cast<int>(reinterpret_cast<uintptr_t>(&g_kartShadow));
#ifdef ZEL_DEMO_SHAPES
        // Every kind gets a body over its three wheel nodes.
        const KZS_VECTOR wheels[3] = {{0.0f, 1.5f, 6.0f}, {0.0f, 1.5f, -6.0f}, {0.0f, 7.0f, 3.0f}};
        for (int k = 0; k < 8; k++) {
            KZS_OBJECT* kart = g_demoKarts[k];
            kart[0] = ShapeNode(&g_kartBodies[k].chunkModel);
            kart[0].child = &kart[1];
            for (int i = 0; i < 3; i++) {
                kart[1 + i] = ShapeNode(&g_kartAxle.chunkModel);
                kart[1 + i].pos[0] = wheels[i].x;
                kart[1 + i].pos[1] = wheels[i].y;
                kart[1 + i].pos[2] = wheels[i].z;
                kart[1 + i].sibling = i < 2 ? &kart[2 + i] : nullptr;
            }
            const auto node = static_cast<unsigned>(reinterpret_cast<uintptr_t>(&kart[0]));
            specialInfo[k * 7 + 1] = node;
            specialInfo[k * 7 + 2] = node;
            specialInfo[k * 7 + 6] = 1;
        }
#endif
    }
} g_kartModels;
} // namespace

// The ex karts of kinds 2-7: "exParamSpecial" rows 0-5 drive with engine sound 50 + row and brake
// sound 56 + row and say voice 1710 + row at the goal; "exModels" are six one-node models (set at
// load, as the words hold addresses).
extern "C" {
__attribute__((visibility("default"))) int exParamSpecial[6 * 6] = {
    50, 56, 1710, -1, -1, 0, 51, 57, 1711, -1, -1, 0, 52, 58, 1712, -1, -1, 0,
    53, 59, 1713, -1, -1, 0, 54, 60, 1714, -1, -1, 0, 55, 61, 1715, -1, -1, 0,
};
__attribute__((visibility("default"))) unsigned exModels[6] = {};
}
namespace {
KZS_OBJECT g_exModel[6];
struct ExModels {
    ExModels() {
        for (int i = 0; i < 6; ++i) {
            g_exModel[i] = {};
            g_exModel[i].scale[0] = g_exModel[i].scale[1] = g_exModel[i].scale[2] = 1.0f;
            exModels[i] = static_cast<unsigned>(reinterpret_cast<uintptr_t>(&g_exModel[i]));
        }
    }
} g_exModels;
} // namespace

// The kart bank's sound-effect entries "KartSeEntry": ids 0-63, every one playable (cue 0).
#include "src/sound.h"
namespace {
SeParam g_kartSe[64] = {};
}
extern "C" {
__attribute__((visibility("default"))) SeParamTable KartSeEntry = {64, g_kartSe};
}

// The course material table "PlistTblData": the poster's face (material 39) and the dash plate's
// scrolling arrows (one material of kind 66 over four UV pairs of our own).
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Kzutil/kztexture.h"
extern "C" KZS_OBJECT object_dash_plate1_plate1, object_poster_body_body;
namespace {
s16 g_plateUv[8] = {0, 0, 255, 0, 0, 255, 255, 255};
const s16 g_plateUvBase[8] = {0, 0, 255, 0, 0, 255, 255, 255};
KartPlistEntry g_plateMaterials[1] = {{1, 0, KART_MATERIAL_UV_SCROLL, 4, g_plateUv, g_plateUvBase}};
KartPlistEntry g_posterMaterials[1] = {{39, 12, 0, 0, nullptr, nullptr}};
} // namespace
extern "C" {
__attribute__((visibility("default"))) KartPlistRow PlistTblData[3] = {
    {&object_dash_plate1_plate1, 1, g_plateMaterials},
    {&object_poster_body_body, 1, g_posterMaterials},
    {nullptr, 0, nullptr},
};
}

// The course's texture list "texlist_course", which the race loads the archive "course" into by
// position: the course textures and, as entry 18, the race HUD's sheet.
namespace {
KZS_TEXTURE_NAME g_courseTexNames[19] = {};
}
extern "C" {
__attribute__((visibility("default"))) KZS_TEXTURE_LIST texlist_course = {g_courseTexNames, 19};
}
