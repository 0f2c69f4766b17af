// The first final boss of the synthetic data module: its 44-node model "object_bosslast1" (a
// root, the body with a neck chain of eight nodes ending in the head, two front limbs, a tail
// chain of seven and three further limbs, and eight parts hanging from the root, node 40 carrying
// the weak point's model), its 26-entry motion table "BossLast1MotionTable" (empty key-frame
// motions with the boss's frame ranges, speeds and blends) and the eight near/far motion pairs
// "BossLast1FarMotions" (a far motion of the same length for each paired motion). In the body's
// own space the head looks along -x: the snout tip lies at (-215, -6, 0) and the weak point at
// (40, 115, 0). The bite lunges the neck 50 forward; the far motions reach 40 further.
// Built with ZEL_DRAWN_BOSSES (the demo set's module), the nodes also carry boxes, so that the
// creature is seen: the body 160 long, the neck and head, the limbs and the tail; the tests'
// module leaves them out and draws only the weak point's node.
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"
#ifdef ZEL_DRAWN_BOSSES
#include <vector>

#include "tools/stage_data/shape_writer.h"
#endif

namespace {
KZS_CHUNK_MODEL g_weakModel = {nullptr, nullptr, {0.0f, 5.0f, 0.0f}, 0.0f};

struct Model {
    KZS_OBJECT n[44];
    void Set(int i, float x, float y, float z, int child, int sibling) {
        n[i] = {};
        n[i].pos[0] = x;
        n[i].pos[1] = y;
        n[i].pos[2] = z;
        n[i].scale[0] = n[i].scale[1] = n[i].scale[2] = 1.0f;
        n[i].child = child >= 0 ? &n[child] : nullptr;
        n[i].sibling = sibling >= 0 ? &n[sibling] : nullptr;
    }
    // A chain first..last, each the only child of the one before, each offset by (x, y, z).
    void Chain(int first, int last, float x, float y, float z, int sibling) {
        for (int i = first; i <= last; i++)
            Set(i, x, y, z, i < last ? i + 1 : -1, i == first ? sibling : -1);
    }
    Model() {
        Set(0, 0.0f, 0.0f, 0.0f, 1, -1);
        Set(1, 0.0f, 40.0f, 0.0f, 2, 36);
        Set(2, -40.0f, 20.0f, 0.0f, 3, 11);
        n[2].ang[1] = 0x8000; // the neck's own x looks forward (-x of the body)
        Chain(3, 10, 20.0f, -11.0f, 0.0f, -1);
        Chain(11, 14, 0.0f, -20.0f, 0.0f, 15);
        n[11].pos[0] = -30.0f, n[11].pos[1] = -10.0f, n[11].pos[2] = 30.0f;
        Chain(15, 18, 0.0f, -20.0f, 0.0f, 19);
        n[15].pos[0] = -30.0f, n[15].pos[1] = -10.0f, n[15].pos[2] = -30.0f;
        Chain(19, 25, 20.0f, -5.0f, 0.0f, 26);
        n[19].pos[0] = 40.0f, n[19].pos[1] = 0.0f;
        Chain(26, 29, 0.0f, -20.0f, 0.0f, 30);
        n[26].pos[0] = 20.0f, n[26].pos[1] = -10.0f, n[26].pos[2] = 30.0f;
        Chain(30, 32, 0.0f, -20.0f, 0.0f, 33);
        n[30].pos[0] = 20.0f, n[30].pos[1] = -10.0f, n[30].pos[2] = -30.0f;
        Chain(33, 35, 0.0f, -20.0f, 0.0f, -1);
        n[33].pos[0] = 40.0f, n[33].pos[1] = -10.0f;
        for (int i = 36; i <= 43; i++)
            Set(i, 0.0f, 10.0f, 0.0f, -1, i < 43 ? i + 1 : -1);
        Set(39, 40.0f, 100.0f, 0.0f, 40, 41);
        Set(40, 0.0f, 10.0f, 0.0f, -1, -1);
        n[40].model = &g_weakModel;
    }
};

// Two-channel motions (position, angles): one entry per node of {position keys, angle keys,
// their counts}; only the neck root (node 2) has keys. The bite lunges it 50 forward by frame 15
// and back; every far motion holds it 40 further forward (the bite's far motion lunges from there).
struct NodeEntry {
    const void* pos;
    const void* ang;
    unsigned posCount, angCount;
};
struct KeyTable {
    NodeEntry e[44];
    explicit KeyTable(const KZS_KEY_VECTOR* keys, unsigned count) : e{} { e[2] = {keys, nullptr, count, 0}; }
};
const KZS_KEY_VECTOR kBiteNear[3] = {{0, -40.0f, 20.0f, 0.0f}, {15, -90.0f, 20.0f, 0.0f}, {31, -40.0f, 20.0f, 0.0f}};
const KZS_KEY_VECTOR kBiteFar[3] = {{0, -80.0f, 20.0f, 0.0f}, {15, -130.0f, 20.0f, 0.0f}, {31, -80.0f, 20.0f, 0.0f}};
const KZS_KEY_VECTOR kStretched[2] = {{0, -80.0f, 20.0f, 0.0f}, {63, -80.0f, 20.0f, 0.0f}};
KeyTable g_biteNear(kBiteNear, 3), g_biteFar(kBiteFar, 3), g_stretched(kStretched, 2);

KZS_MOTION g_near[8], g_far[8];
KZS_MOTION g_plain = {nullptr, 270, 3, 0};

struct FarPairs {
    KZS_MOTION* pairs[16];
    FarPairs() : pairs{} {
        const unsigned frames[8] = {32, 32, 64, 64, 32, 32, 32, 32};
        for (int i = 0; i < 8; i++) {
            const bool bite = i < 2;
            g_near[i] = {bite ? g_biteNear.e : nullptr, frames[i], 3, 2};
            g_far[i] = {bite ? g_biteFar.e : g_stretched.e, frames[i], 3, 2};
            pairs[i * 2] = &g_near[i];
            pairs[i * 2 + 1] = &g_far[i];
        }
    }
};

struct MotionTable {
    MotionEntry e[26];
    MotionTable() : e{} {
        // Pair rows: attack L, attack R, left walk, right walk, energy L, energy R, stand L, stand R.
        struct Row {
            int pair;
            unsigned short mode;
            int next;
            float start, end, speed;
            int blend;
        };
        const Row rows[26] = {
            {-1, 3, -1, 0, 269, 0.55f, 15}, {6, 1, -1, 0, 31, 0.34f, 60},   {7, 1, -1, 0, 31, 0.34f, 60},
            {2, 1, -1, 0, 63, 1.0f, 60},    {2, 1, -1, 63, 0, -1.0f, 60},   {3, 1, -1, 0, 63, 1.0f, 60},
            {3, 1, -1, 63, 0, -1.0f, 60},   {4, 3, -1, 0, 31, 0.08f, 60},   {5, 3, -1, 0, 31, 0.08f, 60},
            {-1, 1, -1, 0, 63, 0.6f, 60},   {-1, 1, -1, 0, 63, 0.6f, 60},   {0, 3, -1, 0, 31, 0.8f, 60},
            {1, 3, -1, 0, 31, 0.8f, 60},    {-1, 6, 14, 0, 70, 0.42f, 60},  {-1, 3, -1, 70, 89, 0.42f, 60},
            {-1, 1, -1, 0, 31, 0.3f, 10},   {-1, 3, -1, 0, 63, 0.26f, 60},  {-1, 3, -1, 0, 64, 0.4f, 60},
            {-1, 3, -1, 0, 64, 0.4f, 60},   {-1, 3, -1, 0, 159, 0.35f, 20}, {4, 3, -1, 0, 9, 0.4f, 60},
            {4, 3, -1, 9, 17, 0.4f, 60},    {4, 3, -1, 17, 31.99f, 0.4f, 60}, {5, 3, -1, 0, 9, 0.4f, 60},
            {5, 3, -1, 9, 17, 0.4f, 60},    {5, 3, -1, 17, 31.99f, 0.4f, 60},
        };
        for (int i = 0; i < 26; i++) {
            const Row& r = rows[i];
            e[i] = {r.pair >= 0 ? &g_near[r.pair] : &g_plain, r.mode, 0, r.next, r.blend, r.start, r.end, r.speed};
        }
    }
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) Model object_bosslast1;
__attribute__((visibility("default"))) FarPairs BossLast1FarMotions;
__attribute__((visibility("default"))) MotionTable BossLast1MotionTable;
}

#ifdef ZEL_DRAWN_BOSSES
namespace {
std::vector<ShapeQuad> Box(float half, float y0, float y1, uint32_t argb) {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -half, y0, -half, half, y1, half, argb);
    return quads;
}
std::vector<ShapeQuad> BodyBox() {
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -80.0f, -50.0f, -50.0f, 80.0f, 40.0f, 50.0f, 0xFF3C7C6Cu);
    return quads;
}
ShapeStore g_bodyBox(BodyBox(), ShapeForm::Object, 0.0f, 110.0f),
    g_neckBox(Box(12.0f, -12.0f, 12.0f, 0xFF4C8C7Cu), ShapeForm::Object, 0.0f, 22.0f),
    g_headBox(Box(22.0f, -20.0f, 20.0f, 0xFF5C9C8Cu), ShapeForm::Object, 0.0f, 40.0f),
    g_limbBox(Box(9.0f, -20.0f, 0.0f, 0xFF346C5Cu), ShapeForm::Object, -10.0f, 16.0f);

struct BoxBuilder {
    BoxBuilder() {
        KZS_OBJECT* n = object_bosslast1.n;
        n[1].model = &g_bodyBox.chunkModel;
        for (int i = 3; i <= 9; i++)
            n[i].model = &g_neckBox.chunkModel;
        n[10].model = &g_headBox.chunkModel;
        for (int i = 11; i <= 35; i++)
            n[i].model = (i >= 19 && i <= 25) ? &g_neckBox.chunkModel : &g_limbBox.chunkModel;
    }
} g_boxBuilder; // after object_bosslast1's own constructor
} // namespace
#endif
