// The ghost boss's motion table of the synthetic data module, "BossBogyMotionTable" (23 entries,
// each an empty key-frame motion played at one frame a step with blends of 4): 0 hover loop (60),
// 1 and 2 spare loops, 3 bowl wind-up (20), 4 spare loop, 5 bowl throw (20), 6 breath wind-up (20)
// running into 7 the breath (60), 8 recoil (30), 9 shrink (20), 10 spare loop, 11 circling loop
// (60), 12 circling burst (20), 13 and 14 dazed loops (40), 15 recovery (30), 16 swipe (20),
// 17 thrown loop (30), 18 and 19 chase loops (60), 20 taunt loop (40), 21 breath end (30), 22 taunt
// end (20) running back into 0.
// "object_bossbogy", the boss model: nine nodes in preorder, the root over the body (1), whose
// children are the mouth (2), left eye (3), right eye (4), hands A (5) and B (6) and the two tails
// (7, 8), placed where the body's points lie (the model faces +x: the boss turns it a quarter).
// Each tail node (at z +15 or -15) has a model of ten vertices at x 20, 40, 60, 100, 130 and
// y -30 or 30 (vertex 2k at y -30) and an empty strip list.
// Built with ZEL_DRAWN_BOSSES (the demo set's module), the body, the mouth, the eyes and the hands
// also carry boxes, so that the ghost is seen; the tests' module leaves them out.
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"
#ifdef ZEL_DRAWN_BOSSES
#include <vector>

#include "tools/stage_data/shape_writer.h"
#endif

namespace {
KZS_MOTION g_motion = {nullptr, 200, 2, 0};

constexpr MotionEntry E(u16 mode, f32 end, s32 next = -1) {
    return {&g_motion, mode, 0, next, 4, 0.0f, end, 1.0f};
}
constexpr u16 LOOP = MOTION_PLAY_LOOP, STOP = MOTION_PLAY_STOP, NEXT = MOTION_PLAY_SETNEXT;
} // namespace

namespace {
constexpr int kTailVertices = 10;
unsigned g_tailVertices[2][3 + kTailVertices * 6];
unsigned short g_tailStrips[1] = {0x00FF};
KZS_CHUNK_MODEL g_tailModels[2];
KZS_OBJECT g_bogyChildren[8]; // nodes 1..8
} // namespace

extern "C" __attribute__((visibility("default"))) KZS_OBJECT object_bossbogy;

namespace {
KZS_OBJECT& Node(int n) {
    return n == 0 ? object_bossbogy : g_bogyChildren[n - 1];
}

struct BogyModelBuilder {
    BogyModelBuilder() {
        static const float kAt[9][3] = {{0, 0, 0},    {0, 0, 0},   {-30, 50, 0}, {-28, 68, 12}, {-28, 68, -12},
                                        {-20, 35, 45}, {-20, 35, -45}, {0, 0, 15}, {0, 0, -15}};
        for (int n = 0; n < 9; n++) {
            KZS_OBJECT& o = Node(n);
            o = {};
            for (int k = 0; k < 3; k++) {
                o.pos[k] = kAt[n][k];
                o.scale[k] = 1.0f;
            }
            if (n >= 2 && n < 8) o.sibling = &Node(n + 1);
        }
        Node(0).child = &Node(1);
        Node(1).child = &Node(2);
        static const float kX[5] = {20, 40, 60, 100, 130};
        for (int t = 0; t < 2; t++) {
            unsigned* v = g_tailVertices[t];
            int w = 0;
            v[w++] = ((1u + kTailVertices * 6u) << 16) | 41u;
            v[w++] = (unsigned)kTailVertices << 16;
            for (int i = 0; i < kTailVertices; i++) {
                const float f[6] = {kX[i / 2], (i % 2) ? 30.0f : -30.0f, 0.0f, 0.0f, 0.0f, 1.0f};
                for (float x : f)
                    v[w++] = __builtin_bit_cast(unsigned, x);
            }
            v[w] = 0xFF;
            g_tailModels[t] = {v, g_tailStrips, {0, 0, 0}, 0.0f};
            Node(7 + t).model = &g_tailModels[t];
        }
    }
};
BogyModelBuilder g_bogyModelBuilder;
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_bossbogy;
__attribute__((visibility("default"))) MotionEntry BossBogyMotionTable[23] = {
    E(LOOP, 60.0f),  E(LOOP, 60.0f), E(LOOP, 60.0f), E(STOP, 20.0f), E(LOOP, 60.0f),     E(STOP, 20.0f),
    E(NEXT, 20.0f, 7), E(STOP, 60.0f), E(STOP, 30.0f), E(STOP, 20.0f), E(LOOP, 60.0f),   E(LOOP, 60.0f),
    E(STOP, 20.0f),  E(LOOP, 40.0f), E(LOOP, 40.0f), E(STOP, 30.0f), E(STOP, 20.0f),     E(LOOP, 30.0f),
    E(LOOP, 60.0f),  E(LOOP, 60.0f), E(LOOP, 40.0f), E(STOP, 30.0f), E(NEXT, 20.0f, 0)};
}

#ifdef ZEL_DRAWN_BOSSES
namespace {
std::vector<ShapeQuad> Box(float half, float y0, float y1, uint32_t argb) {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -half, y0, -half, half, y1, half, argb);
    return quads;
}
// The body box is narrower than the eyes and the mouth lie apart, so that they stand out of it.
ShapeStore g_bodyBox(Box(22.0f, 0.0f, 90.0f, 0xFFD8D0E8u), ShapeForm::Object, 45.0f, 60.0f),
    g_mouthBox(Box(10.0f, -6.0f, 6.0f, 0xFF602030u), ShapeForm::Object, 0.0f, 15.0f),
    g_eyeBox(Box(5.0f, -5.0f, 5.0f, 0xFFF0E040u), ShapeForm::Object, 0.0f, 9.0f),
    g_handBox(Box(10.0f, -10.0f, 10.0f, 0xFFC8C0D8u), ShapeForm::Object, 0.0f, 18.0f);

struct BoxBuilder {
    BoxBuilder() {
        Node(1).model = &g_bodyBox.chunkModel;
        Node(2).model = &g_mouthBox.chunkModel;
        Node(3).model = Node(4).model = &g_eyeBox.chunkModel;
        Node(5).model = Node(6).model = &g_handBox.chunkModel;
    }
} g_boxBuilder; // after the model's own builder
} // namespace
#endif
