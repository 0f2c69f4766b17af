// The mech bosses' motion tables of the synthetic data module, "BossBrommikMotionTable",
// "BossVarkelMotionTable" and "BossSkavverMotionTable" (17
// entries, each an empty key-frame motion played at one frame a step with blends of 4): 0
// crouch before take-off (30), 1 jump (20), 2 climb (60), 3 flight loop (60), 4 landing
// approach loop (60), 5 touch-down (40), 6 ground idle loop (60), 7 stomp (40), 8 and 9 spare
// loops, 10 hatch closing (30), 11 spare loop, 12 hit with the hatch open (40), 13 collapse
// (60), 14 hit with the hatch closed (40), 15 hit in the air (30), 16 spare loop.
// "meshobject_brommik", the walker boss's model (it faces +x: the boss turns it a quarter): six nodes
// in preorder, the root over the body (1, 12 up, drawn as a box 16 long in x, 12 high and 8 wide), whose children
// are the two guns (2 at (-8, -3, 7), 3 at (-8, -3, -7)) and the two launchers (4 at (0, 6, -9),
// 5 at (0, 6, 9)), each placed from the body.
// Built with ZEL_DRAWN_BOSSES (the demo set's module), the walker boss stands as tall as its
// intro's marker (38 above its feet) says: the body node 38 up, the body a box 28 long, 18 high
// and 22 wide over two legs down to its feet; the tests' module keeps the small one.
// "meshobject_varkel" and "meshobject_skavver", the two hovering bosses' models: one node each, a box of
// the boss's size (the hovering walker 34 long, 24 high and 24 wide over its feet; the gunship 44
// long, 16 high and 28 wide about its middle).
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"
#include "tests/support/chunk_shapes.h"
#include "tools/stage_data/shape_writer.h"

namespace {
KZS_MOTION g_motion = {nullptr, 200, 2, 0};

constexpr MotionEntry E(u16 mode, f32 end) {
    return {&g_motion, mode, 0, -1, 4, 0.0f, end, 1.0f};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP, STOP = MOTION_PLAY_STOP;
} // namespace

#define GROBO_MOTIONS                                                                                    \
    {E(STOP, 30.0f), E(STOP, 20.0f), E(STOP, 60.0f), E(LOOP, 60.0f), E(LOOP, 60.0f), E(STOP, 40.0f),          \
     E(LOOP, 60.0f), E(STOP, 40.0f), E(LOOP, 60.0f), E(LOOP, 60.0f), E(STOP, 30.0f), E(LOOP, 60.0f),          \
     E(STOP, 40.0f), E(STOP, 60.0f), E(STOP, 40.0f), E(STOP, 30.0f), E(LOOP, 60.0f)}

// The two hovering bosses play the same entries (Varkel uses 0-7, 10 and 12-16).
extern "C" {
__attribute__((visibility("default"))) MotionEntry BossBrommikMotionTable[17] = GROBO_MOTIONS;
__attribute__((visibility("default"))) MotionEntry BossVarkelMotionTable[17] = GROBO_MOTIONS;
__attribute__((visibility("default"))) MotionEntry BossSkavverMotionTable[17] = GROBO_MOTIONS;
}

namespace {
MeshShapeModel g_brommikBody;
KZS_OBJECT g_brommikNodes[5]; // nodes 1..5
} // namespace

extern "C" __attribute__((visibility("default"))) KZS_OBJECT meshobject_brommik;
KZS_OBJECT meshobject_brommik;

namespace {
struct BrommikModelBuilder {
    BrommikModelBuilder() {
#ifdef ZEL_DRAWN_BOSSES
        constexpr float kBody = 38.0f;
#else
        constexpr float kBody = 12.0f;
#endif
        static const float kAt[6][3] = {{0, 0, 0},    {0, kBody, 0}, {-8, -3, 7},
                                        {-8, -3, -7}, {0, 6, -9},    {0, 6, 9}};
        for (int n = 0; n < 6; n++) {
            KZS_OBJECT& o = n == 0 ? meshobject_brommik : g_brommikNodes[n - 1];
            o = {};
            for (int k = 0; k < 3; k++) {
                o.pos[k] = kAt[n][k];
                o.scale[k] = 1.0f;
            }
            if (n >= 2 && n < 5) o.sibling = &g_brommikNodes[n];
        }
        meshobject_brommik.child = &g_brommikNodes[0];
        g_brommikNodes[0].child = &g_brommikNodes[1];
        std::vector<ShapeQuad> quads;
#ifdef ZEL_DRAWN_BOSSES
        ShapeBox(quads, -14.0f, -9.0f, -11.0f, 14.0f, 9.0f, 11.0f, 0xFF808890u);
        for (float z : {-7.0f, 7.0f})
            ShapeBox(quads, -4.0f, -kBody, z - 4.0f, 4.0f, -9.0f, z + 4.0f, 0xFF606870u);
#else
        ShapeBox(quads, -8.0f, -6.0f, -4.0f, 8.0f, 6.0f, 4.0f, 0xFF808890u);
#endif
        MeshShapeModelMake(g_brommikBody, quads);
        MeshShapeRecordsHold(g_brommikBody);
        g_brommikNodes[0].model = &g_brommikBody.model;
    }
} g_brommikModelBuilder;
} // namespace

namespace {
std::vector<ShapeQuad> Box(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t argb) {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, x0, y0, z0, x1, y1, z1, argb);
    return quads;
}
ShapeStore g_varkel(Box(-17.0f, 0.0f, -12.0f, 17.0f, 24.0f, 12.0f, 0xFF6C7C68u), ShapeForm::MeshObject, 12.0f, 26.0f),
    g_skavver(Box(-22.0f, -6.0f, -14.0f, 22.0f, 10.0f, 14.0f, 0xFF7C6878u), ShapeForm::MeshObject, 2.0f, 30.0f);
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_varkel = ShapeNode(&g_varkel.mesh.model);
__attribute__((visibility("default"))) KZS_OBJECT meshobject_skavver = ShapeNode(&g_skavver.mesh.model);
}
