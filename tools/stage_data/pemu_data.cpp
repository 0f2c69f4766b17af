// The creature body data of the synthetic data module: "AL_RootObject", 24 rows of six shape
// trees, one row per kind 2..25 as the body build indexes them (row 0 the child, row 1 the hero
// child, row 2 the dark child, whose six trees are alike; rows 3..23 the grown kinds, shaped as the
// child),
// each of 40 nodes (the root, node 1 under it, nodes 2..39 as node 1's children) with a model on
// nodes 1, 3, 6, 8, 10, 13, 16, 18, 19, 21, 22, 23, 27, 33, 35, 37 and 39; and "al_motion_table",
// 640 entries that alternate between two 30-frame motions (looping below entry 256, played once and
// stopped from there on, except the karate hall's looping stances, walk, crawl, dizzy loops and
// dances 576-578, 595, 597, 605, 606, 612, 613 and 621). Each model is one triangle strip of
// 33 vertices (positions and normals) under a diffuse material and texture entry 0; the strip of
// tree t lies at scale 1 + 0.1 x entry (row 0 and the grown rows), 2 + 0.1 x entry (row 1) or 3
// (row 2), and node n sits 0.05 x n above its parent. Material red is 10 x tree (its low byte),
// green 20, blue 30, alpha 255.
// "MayuObjectList", the three cocoons (evolution, rebirth, death): one node each with the child's
// node-1 strip.
// "ObakeBodyObjectList", the ghost bodies of kinds 0..19: one node each whose model holds 33
// vertices laid out as a body strip's (wider: 0.15 x (1 + 0.05 x kind) a step, 0.3 high) and a strip
// list of one strip reference, which the drawing aims at the creature's own body strips.
// "motion_al_egg_shake", the garden egg's 30-frame shake (a library motion turning its root).
// Form 3's special models: "al_form_model_count" (2), "al_form_model_list" (model 0 one node, model 1
// a node and its child, each node with tree 0's node-1 strip) and "al_form_motion_list", four
// entries per model alternating between two library motions like A and B, all looping.
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"

namespace {
constexpr int kTrees = 24 * 6;
constexpr int kNodes = 40;
constexpr int kStrip = 33;
constexpr int kModelNodes[17] = {1, 3, 6, 8, 10, 13, 16, 18, 19, 21, 22, 23, 27, 33, 35, 37, 39};

struct BodyModel {
    unsigned vertices[2 + 6 * kStrip + 1];
    unsigned short strips[4 + 2 + 5 + 3 * kStrip + 1];
    KZS_CHUNK_MODEL model;
};

KZS_OBJECT g_nodes[kTrees][kNodes];
BodyModel g_models[kTrees][17];

float TreeScale(int t) {
    const int row = t / 6, entry = t % 6;
    if (row == 2) return 3.0f;
    return (row == 1 ? 2.0f : 1.0f) + 0.1f * (float)entry;
}

void BuildModel(BodyModel& m, int t, int n) {
    const float s = TreeScale(t);
    int w = 0;
    m.vertices[w++] = ((1u + kStrip * 6u) << 16) | 41u;
    m.vertices[w++] = (unsigned)kStrip << 16;
    for (int i = 0; i < kStrip; i++) {
        const float v[6] = {(float)(i / 2) * 0.1f * s, (float)(i % 2) * 0.2f * s, 0.01f * (float)n, 0.0f, 0.0f, 1.0f};
        for (float f : v)
            m.vertices[w++] = __builtin_bit_cast(unsigned, f);
    }
    m.vertices[w] = 0xFF;
    int h = 0;
    m.strips[h++] = 17; // diffuse material
    m.strips[h++] = 2;
    m.strips[h++] = (unsigned short)(((10 * t) & 0xFF) | (20 << 8));
    m.strips[h++] = (unsigned short)(30 | (255 << 8));
    m.strips[h++] = 8; // texture entry 0
    m.strips[h++] = 0;
    m.strips[h++] = 65;
    m.strips[h++] = (unsigned short)(2 + 3 * kStrip);
    m.strips[h++] = 1;
    m.strips[h++] = (unsigned short)kStrip;
    for (int i = 0; i < kStrip; i++) {
        m.strips[h++] = (unsigned short)i;
        m.strips[h++] = (unsigned short)((i / 2) * 16);
        m.strips[h++] = (unsigned short)((i % 2) * 255);
    }
    m.strips[h] = 0x00FF;
    m.model = {m.vertices, m.strips, {0.0f, 0.0f, 0.0f}, 2.0f};
}

// Two motions of 30 frames: A lifts node 1 by 1 over the loop and turns it about y, B moves it
// along x from 1 to 2.
struct PosKey {
    unsigned frame;
    float x, y, z;
};
struct RotKey {
    unsigned short frame;
    short x, y, z;
};
struct NodeEntry {
    const void* pos;
    const void* rot;
    unsigned posCount, rotCount;
};
PosKey g_posA[2] = {{0, 0.0f, 0.0f, 0.0f}, {29, 0.0f, 1.0f, 0.0f}};
RotKey g_rotA[2] = {{0, 0, 0, 0}, {15, 0, 0x2000, 0}};
PosKey g_posB[2] = {{0, 1.0f, 0.0f, 0.0f}, {29, 2.0f, 0.0f, 0.0f}};
NodeEntry g_nodesA[kNodes];
NodeEntry g_nodesB[kNodes];
KZS_MOTION g_motions[2];
// The special models' motions are library motions: their angle keys are the library's
// {frame: u32, three angles} (motion A's turn again), unlike the creature body's short keys.
KZS_KEY_ANGLE3 g_formRotA[2] = {{0, {0, 0, 0}}, {15, {0, 0x2000, 0}}};
NodeEntry g_formNodesA[kNodes];
KZS_MOTION g_formMotions[2];
// The garden egg's shake: 30 frames of motion A's turn on the egg's root (the hatch counts its
// shakes by this length).
void* g_eggShakeNodes[1][2] = {{g_formRotA, reinterpret_cast<void*>(2)}};

// A ghost body: the vertices of its own shape; its strips are the creature's, by reference.
struct GhostModel {
    unsigned vertices[2 + 6 * kStrip + 1];
    unsigned short strips[4 + 1];
    KZS_CHUNK_MODEL model;
};
GhostModel g_ghostModels[20];
KZS_OBJECT g_ghostNodes[20];

void BuildGhost(GhostModel& m, int kind) {
    const float s = 1.0f + 0.05f * (float)kind;
    int w = 0;
    m.vertices[w++] = ((1u + kStrip * 6u) << 16) | 41u;
    m.vertices[w++] = (unsigned)kStrip << 16;
    for (int i = 0; i < kStrip; i++) {
        const float v[6] = {(float)(i / 2) * 0.15f * s, (float)(i % 2) * 0.3f, 0.0f, 0.0f, 0.0f, 1.0f};
        for (float f : v)
            m.vertices[w++] = __builtin_bit_cast(unsigned, f);
    }
    m.vertices[w] = 0xFF;
    m.strips[0] = 5; // strip reference: a zero word, then the 32-bit address of the list drawn
    m.strips[1] = 0;
    m.strips[2] = 0;
    m.strips[3] = 0;
    m.strips[4] = 0x00FF;
    m.model = {m.vertices, m.strips, {0.0f, 0.0f, 0.0f}, 3.0f};
}

struct Builder {
    Builder();
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT* AL_RootObject[kTrees];
__attribute__((visibility("default"))) MotionEntry al_motion_table[640];
__attribute__((visibility("default"))) s32 al_form_model_count = 2;
__attribute__((visibility("default"))) KZS_OBJECT* al_form_model_list[2];
__attribute__((visibility("default"))) MotionEntry al_form_motion_list[2 * 4];
__attribute__((visibility("default"))) KZS_OBJECT* MayuObjectList[3];
__attribute__((visibility("default"))) KZS_OBJECT* ObakeBodyObjectList[20];
// Replaces the writers' 60-frame shape of this name.
__attribute__((visibility("default"))) KZS_MOTION motion_al_egg_shake = {static_cast<void*>(g_eggShakeNodes), 30, 0x2, 1};
}

namespace {
KZS_OBJECT g_formNodes[3];
KZS_OBJECT g_cocoonNodes[3];
}

namespace {
Builder::Builder() {
    for (int t = 0; t < kTrees; t++) {
        int k = 0;
        for (int n = 0; n < kNodes; n++) {
            KZS_OBJECT& o = g_nodes[t][n];
            o = {};
            o.pos[1] = n == 0 ? 0.0f : 0.05f * (float)n;
            o.scale[0] = o.scale[1] = o.scale[2] = 1.0f;
            if (k < 17 && kModelNodes[k] == n) {
                BuildModel(g_models[t][k], t, n);
                o.model = &g_models[t][k].model;
                k++;
            }
        }
        g_nodes[t][0].child = &g_nodes[t][1];
        g_nodes[t][1].child = &g_nodes[t][2];
        for (int n = 2; n + 1 < kNodes; n++)
            g_nodes[t][n].sibling = &g_nodes[t][n + 1];
        AL_RootObject[t] = &g_nodes[t][0];
    }
    g_nodesA[1] = {g_posA, g_rotA, 2, 2};
    g_nodesB[1] = {g_posB, nullptr, 2, 0};
    g_motions[0] = {g_nodesA, 30, 3, 2};
    g_motions[1] = {g_nodesB, 30, 1, 1};
    for (int i = 0; i < 640; i++) {
        const bool loops = i < 256 || i == 576 || i == 577 || i == 578 || i == 595 || i == 597 || i == 605 ||
                           i == 606 || i == 612 || i == 613 || i == 621;
        al_motion_table[i] = {&g_motions[i & 1], (u16)(loops ? MOTION_PLAY_LOOP : MOTION_PLAY_STOP), 0, -1, 15,
                              0.0f, 29.0f, 1.0f};
    }
    for (KZS_OBJECT& o : g_formNodes) {
        o = {};
        o.model = &g_models[0][0].model;
        o.scale[0] = o.scale[1] = o.scale[2] = 1.0f;
    }
    g_formNodes[1].child = &g_formNodes[2];
    al_form_model_list[0] = &g_formNodes[0];
    al_form_model_list[1] = &g_formNodes[1];
    for (int i = 0; i < 3; i++) {
        g_cocoonNodes[i] = {};
        g_cocoonNodes[i].model = &g_models[0][0].model;
        g_cocoonNodes[i].scale[0] = g_cocoonNodes[i].scale[1] = g_cocoonNodes[i].scale[2] = 1.0f;
        MayuObjectList[i] = &g_cocoonNodes[i];
    }
    for (int k = 0; k < 20; k++) {
        BuildGhost(g_ghostModels[k], k);
        g_ghostNodes[k] = {};
        g_ghostNodes[k].model = &g_ghostModels[k].model;
        g_ghostNodes[k].scale[0] = g_ghostNodes[k].scale[1] = g_ghostNodes[k].scale[2] = 1.0f;
        ObakeBodyObjectList[k] = &g_ghostNodes[k];
    }
    g_formNodesA[1] = {g_posA, g_formRotA, 2, 2};
    g_formMotions[0] = {g_formNodesA, 30, 3, 2};
    g_formMotions[1] = g_motions[1]; // positions only
    for (int i = 0; i < 8; i++)
        al_form_motion_list[i] = {&g_formMotions[i & 1], MOTION_PLAY_LOOP, 0, -1, 15, 0.0f, 29.0f, 1.0f};
}
Builder g_builder;
} // namespace
