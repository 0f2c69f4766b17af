// Motion drawing and blending: posing walks with own-transform, hidden and quaternion nodes,
// node hooks, camera motions, blended links and shape morphs, seen through a recording node
// routine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "tests/support/made_block.h"
#include "src/Kzutil/kzmodel.h"

namespace {

// A motion's node table: per node n key pointers then n counts.
struct MotionTable {
    std::vector<uintptr_t> words;
    void Entry(std::initializer_list<std::pair<const void*, uint32_t>> channels) {
        for (auto& c : channels)
            words.push_back((uintptr_t)c.first);
        for (auto& c : channels)
            words.push_back(c.second);
    }
    KZS_MOTION Motion(uint16_t type, uint16_t n) { return {words.data(), 100, type, n}; }
};

struct Drawn {
    void* model;
    float x, y, z;
    float m0, m1;
};
std::vector<Drawn> Draws;
std::vector<std::vector<uint32_t>> Lists;
int32_t Record(void* model) {
    const KZS_MATRIX& m = *kzMatrixStack.current;
    Draws.push_back({model, m.m[3], m.m[7], m.m[11], m.m[0], m.m[1]});
    auto* cm = (KZS_CHUNK_MODEL*)model;
    std::vector<uint32_t> copy;
    if (cm->vertexChunks)
        for (const uint32_t* w = (const uint32_t*)cm->vertexChunks;; ++w) {
            copy.push_back(*w);
            if ((*w & 0xFF) == 0xFF) break;
        }
    Lists.push_back(copy);
    return 0;
}
KZS_OBJECT* Doubled;
int32_t DoubleHook(KZS_OBJECT* node) {
    if (node == Doubled) kzScale(2, 2, 2);
    return 0;
}

KZS_OBJECT Node(uint32_t flags, void* model, float x, float y, float z) {
    KZS_OBJECT o{};
    o.evalFlags = flags;
    o.model = model;
    o.pos[0] = x, o.pos[1] = y, o.pos[2] = z;
    o.scale[0] = o.scale[1] = o.scale[2] = 1.0f;
    return o;
}

class MotionDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        Draws.clear();
        Lists.clear();
        kzSetNodeHook(nullptr);
        Doubled = nullptr;
    }
    void TearDown() override { kzSetNodeHook(nullptr); }
    void Pose(const KZS_MOTION* m, KZS_OBJECT* root, float frame) {
        MotionStateCurrent = &MotionStateA;
        kzSetMotion(m, frame);
        kzNodeDrawRoutine = Record;
        kzDrawMotionTree(root);
    }
    KZS_CHUNK_MODEL models[4] = {};
};

TEST_F(MotionDraw, WalkOrderOwnTransformHiddenNodesAndHook) {
    // root (hidden) -> a (own transform) -> c ; a's sibling b.
    KZS_OBJECT root = Node(KZOBJ_HIDE, &models[0], 0, 0, 0);
    KZS_OBJECT a = Node(KZOBJ_OWN_TRANSFORM, &models[1], 1, 0, 0);
    KZS_OBJECT b = Node(0, &models[2], 9, 9, 9);
    KZS_OBJECT c = Node(0, &models[3], 9, 9, 9);
    root.child = &a;
    a.sibling = &b;
    a.child = &c;
    KZS_KEY_VECTOR kr[] = {{0, 5, 0, 0}};
    KZS_KEY_VECTOR kc[] = {{0, 1, 0, 0}, {10, 3, 0, 0}};
    KZS_KEY_VECTOR kb[] = {{0, 0, 7, 0}};
    MotionTable t;
    t.Entry({{kr, 1}});
    t.Entry({{kc, 2}}); // a has no entry: c takes the next one
    t.Entry({{kb, 1}});
    KZS_MOTION m = t.Motion(KZMOT_POSITION, 1);

    Pose(&m, &root, 5.0f);
    ASSERT_EQ(Draws.size(), 3u); // the hidden root is not drawn, its children are
    EXPECT_EQ(Draws[0].model, &models[1]);
    EXPECT_FLOAT_EQ(Draws[0].x, 6.0f);
    EXPECT_EQ(Draws[1].model, &models[3]);
    EXPECT_FLOAT_EQ(Draws[1].x, 8.0f);
    EXPECT_EQ(Draws[2].model, &models[2]);
    EXPECT_FLOAT_EQ(Draws[2].x, 5.0f);
    EXPECT_FLOAT_EQ(Draws[2].y, 7.0f);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);

    // A hook that doubles node a scales a's model and its child, not its sibling.
    Draws.clear();
    Doubled = &a;
    kzSetNodeHook(DoubleHook);
    Pose(&m, &root, 5.0f);
    ASSERT_EQ(Draws.size(), 3u);
    EXPECT_FLOAT_EQ(Draws[0].m0, 2.0f);
    EXPECT_FLOAT_EQ(Draws[1].x, 6.0f + 2.0f * 2.0f);
    EXPECT_FLOAT_EQ(Draws[2].m0, 1.0f);
}

// A pose without a draw: the walk of the draw, every node posed and handed to the node hook at
// its place (what the hook records follows the pose), and no model drawn; the node routine is
// left as it was.
std::vector<Drawn> Hooked;
int32_t HookRecord(KZS_OBJECT* node) {
    const KZS_MATRIX& m = *kzMatrixStack.current;
    Hooked.push_back({node, m.m[3], m.m[7], m.m[11], m.m[0], m.m[1]});
    return 0;
}
TEST_F(MotionDraw, APoseCallsTheHookAtEveryNodesPlaceAndDrawsNothing) {
    KZS_OBJECT root = Node(KZOBJ_HIDE, &models[0], 0, 0, 0);
    KZS_OBJECT a = Node(KZOBJ_OWN_TRANSFORM, &models[1], 1, 0, 0);
    KZS_OBJECT b = Node(0, &models[2], 9, 9, 9);
    KZS_OBJECT c = Node(0, &models[3], 9, 9, 9);
    root.child = &a;
    a.sibling = &b;
    a.child = &c;
    KZS_KEY_VECTOR kr[] = {{0, 5, 0, 0}};
    KZS_KEY_VECTOR kc[] = {{0, 1, 0, 0}, {10, 3, 0, 0}};
    KZS_KEY_VECTOR kb[] = {{0, 0, 7, 0}};
    MotionTable t;
    t.Entry({{kr, 1}});
    t.Entry({{kc, 2}});
    t.Entry({{kb, 1}});
    KZS_MOTION m = t.Motion(KZMOT_POSITION, 1);
    Hooked.clear();
    kzSetNodeHook(HookRecord);
    kzNodeDrawRoutine = Record;
    kzPoseMotion(&m, &root, 5.0f);
    EXPECT_TRUE(Draws.empty());
    EXPECT_EQ(kzNodeDrawRoutine, Record);
    // root at 5, a (its own 1) at 6, c (the motion's 2 at frame 5) at 8, b at (5, 7).
    const struct {
        KZS_OBJECT* node;
        float x, y;
    } nodes[] = {{&root, 5.0f, 0.0f}, {&a, 6.0f, 0.0f}, {&c, 8.0f, 0.0f}, {&b, 5.0f, 7.0f}};
    ASSERT_EQ(Hooked.size(), std::size(nodes));
    for (size_t i = 0; i < Hooked.size(); i++) {
        EXPECT_EQ(Hooked[i].model, nodes[i].node) << i;
        EXPECT_FLOAT_EQ(Hooked[i].x, nodes[i].x) << i;
        EXPECT_FLOAT_EQ(Hooked[i].y, nodes[i].y) << i;
    }
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

// A tree of the data module is walked only where its records lead: a child outside the module or
// off a word boundary, and a model outside it, are left (with a line), posed, walked plainly or
// walked with a shape motion.
TEST_F(MotionDraw, ADataModuleTreeIsWalkedOnlyWhereItsRecordsLead) {
    struct Module {
        KZS_OBJECT root, child;
        KZS_CHUNK_MODEL model;
    };
    KZS_OBJECT outside = Node(0, &models[1], 0, 0, 0);
    struct Case {
        const char* what;
        void (*damage)(Module&, KZS_OBJECT* outside, KZS_CHUNK_MODEL* own);
        size_t drawn;
    } cases[] = {
        {"whole", [](Module&, KZS_OBJECT*, KZS_CHUNK_MODEL*) {}, 2},
        {"child outside", [](Module& m, KZS_OBJECT* o, KZS_CHUNK_MODEL*) { m.root.child = o; }, 1},
        {"child off a word",
         [](Module& m, KZS_OBJECT*, KZS_CHUNK_MODEL*) {
             m.root.child = reinterpret_cast<KZS_OBJECT*>(reinterpret_cast<uint8_t*>(&m.child) + 2);
         },
         1},
        {"model outside", [](Module& m, KZS_OBJECT*, KZS_CHUNK_MODEL* own) { m.child.model = own; }, 1},
    };
    for (const Case& c : cases) {
        for (const char* walk : {"posed", "plain", "shaped"}) {
            SetUp();
            Module m = {};
            m.root = Node(0, &m.model, 1, 0, 0);
            m.child = Node(0, &m.model, 2, 0, 0);
            m.root.child = &m.child;
            c.damage(m, &outside, &models[0]);
            const void* base = &m;
            const u32 size = sizeof m;
            ConvertModuleSpansSet(&base, &size, 1);
            MotionTable t;
            t.Entry({{nullptr, 0}});
            t.Entry({{nullptr, 0}});
            KZS_MOTION motion = t.Motion(KZMOT_POSITION, 1);
            KZS_MOTION shape = t.Motion(KZMOT_SHAPE_VERTEX, 1);
            if (std::string(walk) == "posed")
                Pose(&motion, &m.root, 0.0f);
            else if (std::string(walk) == "plain")
                kzDrawObjectCallback(&m.root, Record);
            else
                kzDrawShapeMotion(&motion, &shape, &m.root, 0.0f, Record, 0);
            ConvertModuleSpansSet(nullptr, nullptr, 0);
            EXPECT_EQ(Draws.size(), c.drawn) << c.what << " " << walk;
            for (const Drawn& d : Draws)
                EXPECT_EQ(d.model, &m.model) << c.what << " " << walk;
        }
    }
}

// A motion of the data module whose node table ends before the tree does: the nodes past its
// segment keep their own position (nothing past it is read), with a line.
TEST_F(MotionDraw, DataModuleNodeTablePastItsSegmentLeavesTheRestToTheNodes) {
    KZS_OBJECT root = Node(0, &models[0], 9, 0, 0);
    KZS_OBJECT a = Node(0, &models[1], 9, 0, 0);
    root.child = &a;
    // The tree is the test's own, wherever it lies beside the segments.
    const MadeBlock ownRoot(&root, sizeof root), ownA(&a, sizeof a);
    KZS_KEY_VECTOR kr[] = {{0, 5, 0, 0}};
    KZS_KEY_VECTOR ka[] = {{0, 1, 0, 0}};
    MotionTable t;
    t.Entry({{kr, 1}});
    t.Entry({{ka, 1}});
    KZS_MOTION m = t.Motion(KZMOT_POSITION, 1);
    const void* bases[2] = {t.words.data(), kr};
    const u32 sizes[2] = {2 * sizeof(uintptr_t), sizeof kr}; // the first node's entry only
    ConvertModuleSpansSet(bases, sizes, 2);
    plat::DebugCaptureStart();
    Pose(&m, &root, 0.0f);
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    ASSERT_EQ(Draws.size(), 2u);
    EXPECT_FLOAT_EQ(Draws[0].x, 5.0f);
    EXPECT_FLOAT_EQ(Draws[1].x, 5.0f + 9.0f);
    EXPECT_NE(log.find("motion node table: 2 items of 8 bytes"), std::string::npos) << log;
}

// A motion of a file image whose node table lies outside every image (a word never relocated)
// poses nothing: its nodes keep their own transforms. A motion the program made keeps its table.
TEST_F(MotionDraw, AFileMotionsNodeTableOutsideEveryImagePosesNothing) {
    KZS_KEY_VECTOR keys[] = {{0, 5, 0, 0}};
    MotionTable t;
    t.Entry({{keys, 1}});
    for (const bool inFile : {true, false}) {
        SCOPED_TRACE(inFile);
        SetUp();
        KZS_OBJECT root = Node(0, &models[0], 9, 0, 0);
        alignas(4) unsigned char image[sizeof(KZS_MOTION)];
        const KZS_MOTION m = t.Motion(KZMOT_POSITION, 1);
        std::memcpy(image, &m, sizeof m);
        if (inFile) {
            ASSERT_EQ(ConvertImageRegister(image, sizeof image), 1);
        }
        Pose(reinterpret_cast<const KZS_MOTION*>(image), &root, 0.0f);
        ConvertRegionRelease(image);
        ASSERT_EQ(Draws.size(), 1u);
        EXPECT_FLOAT_EQ(Draws[0].x, inFile ? 9.0f : 5.0f);
    }
}

TEST_F(MotionDraw, RotationFallbacks) {
    struct Case {
        const char* what;
        uint16_t type;
        uint32_t nodeFlags;
        float cosZ, sinZ; // expected m0, m1 after the node's rotation
    } cases[] = {
        // angle keys null: the node's own angles (0x4000 about z) with animated position
        {"own angles", KZMOT_POSITION | KZMOT_ANGLES, 0, 0.0f, 1.0f},
        // quaternion motion without keys: the node's stored quaternion (90 degrees about z)
        {"own quaternion", KZMOT_POSITION | KZMOT_QUATERNION, KZOBJ_QUATERNION, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        KZS_OBJECT n = Node(c.nodeFlags, &models[0], 0, 0, 0);
        if (c.nodeFlags & KZOBJ_QUATERNION) {
            const float h = std::sqrt(0.5f);
            SlotSet(n.ang[0], 0.0f);
            SlotSet(n.ang[1], 0.0f);
            SlotSet(n.ang[2], h);
            n.quatW = h;
        } else {
            n.ang[2] = 0x4000;
        }
        KZS_KEY_VECTOR kp[] = {{0, 2, 3, 4}};
        MotionTable t;
        t.Entry({{kp, 1}, {nullptr, 0}});
        KZS_MOTION m = t.Motion(c.type, 2);
        Pose(&m, &n, 0.0f);
        ASSERT_EQ(Draws.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(Draws[0].x, 2.0f) << c.what;
        EXPECT_NEAR(Draws[0].m0, c.cosZ, 1e-5f) << c.what;
        EXPECT_NEAR(Draws[0].m1, -c.sinZ, 1e-5f) << c.what;
    }
}

// The library's tree walk reads a node of a data module's tree only within the module: a sibling
// word leading elsewhere ends the chain, a node cut by the segment's end is not read, and a model
// word leading elsewhere is not drawn, where each was read wherever its word pointed.
TEST_F(MotionDraw, ATreeOfTheModuleIsWalkedWithinIt) {
    struct Module {
        KZS_CHUNK_MODEL models[2];
        KZS_OBJECT a, b;
        unsigned char cut[40]; // a node that does not fit before the segment's end
    };
    auto m = std::make_unique<Module>();
    auto far = std::make_unique<KZS_OBJECT>(); // a node in no image
    auto farModel = std::make_unique<KZS_CHUNK_MODEL>();
    *far = Node(KZOBJ_OWN_TRANSFORM, &m->models[0], 9, 0, 0);
    *farModel = {};
    struct Case {
        const char* name;
        KZS_OBJECT* sibling; // of node a
        void* modelB;
        size_t draws;
    } cases[] = {
        {"all within", &m->b, &m->models[1], 2},
        {"a sibling in no image", far.get(), &m->models[1], 1},
        {"a sibling cut by the segment", reinterpret_cast<KZS_OBJECT*>(m->cut), &m->models[1], 1},
        {"a model in no image", &m->b, farModel.get(), 1},
    };
    for (const Case& c : cases) {
        SetUp();
        std::memset(m.get(), 0, sizeof(Module));
        m->a = Node(KZOBJ_OWN_TRANSFORM, &m->models[0], 1, 0, 0);
        m->b = Node(KZOBJ_OWN_TRANSFORM, c.modelB, 2, 0, 0);
        m->a.sibling = c.sibling;
        const void* base = m.get();
        const u32 size = sizeof(Module);
        ConvertModuleSpansSet(&base, &size, 1);
        kzDrawObjectCallback(&m->a, Record);
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_EQ(Draws.size(), c.draws) << c.name;
        if (!Draws.empty()) {
            EXPECT_EQ(Draws[0].model, &m->models[0]) << c.name;
        }
    }
}

// Nodes of chunk-model files are 52 bytes: a quaternion node whose w word lies past its image is
// left unturned with a line, posed or walked plainly; with room for w it turns (90 degrees about z).
TEST_F(MotionDraw, AQuaternionNodeWithoutRoomForItsWIsNotTurned) {
    struct Case {
        u32 imageBytes;
        bool posed;
        float cosZ, sinZ;
    } cases[] = {{52, true, 1.0f, 0.0f}, {52, false, 1.0f, 0.0f}, {56, true, 0.0f, 1.0f}, {56, false, 0.0f, 1.0f}};
    plat::DebugCaptureStart();
    for (const Case& c : cases) {
        SetUp();
        alignas(4) unsigned char image[sizeof(KZS_OBJECT)];
        KZS_OBJECT n = Node(KZOBJ_QUATERNION, &models[0], 2, 0, 0);
        const float h = std::sqrt(0.5f);
        SlotSet(n.ang[0], 0.0f);
        SlotSet(n.ang[1], 0.0f);
        SlotSet(n.ang[2], h);
        n.quatW = h; // the word after a 52-byte node: outside the smaller image
        std::memcpy(image, &n, sizeof n);
        KZS_OBJECT* node = reinterpret_cast<KZS_OBJECT*>(image);
        ASSERT_EQ(ConvertImageRegister(image, c.imageBytes), 1);
        const MadeBlock lent(&models[0], sizeof models[0]); // a model lent to the image's node
        MotionTable t;
        t.Entry({{nullptr, 0}, {nullptr, 0}});
        KZS_MOTION m = t.Motion(KZMOT_POSITION | KZMOT_QUATERNION, 2);
        if (c.posed)
            Pose(&m, node, 0.0f);
        else
            kzDrawObjectCallback(node, Record);
        ConvertRegionRelease(image);
        ASSERT_EQ(Draws.size(), 1u) << c.imageBytes << " " << c.posed;
        EXPECT_FLOAT_EQ(Draws[0].x, 2.0f);
        EXPECT_NEAR(Draws[0].m0, c.cosZ, 1e-5f) << c.imageBytes << " " << c.posed;
        EXPECT_NEAR(Draws[0].m1, -c.sinZ, 1e-5f) << c.imageBytes << " " << c.posed;
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_NE(log.find("quaternion node: 1 items of 56 bytes"), std::string::npos) << log;
}

TEST_F(MotionDraw, CameraMotion) {
    KZS_KEY_VECTOR pos[] = {{0, 0, 0, 10}};
    KZS_KEY_VECTOR target[] = {{0, 1, 2, 3}};
    KZS_KEY_ANGLE1 roll[] = {{0, 0x100}};
    MotionTable t;
    t.Entry({{pos, 1}, {target, 1}, {roll, 1}});
    KZS_MOTION m = t.Motion(KZMOT_POSITION | KZMOT_TARGET | KZMOT_ROLL, 3);
    KZS_CAMERA def{};
    def.angle = 0x2000;
    def.vector = {0, 0, -1};
    KZS_VECTOR p, v;
    KZS_ANGLE r = 0, a = 0;
    KzCameraMotionOut out = {&p, &v, &r, &a};
    kzGetMotionCamera(&out, &def, &m, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 10.0f);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.z, -7.0f);
    EXPECT_EQ(r, 0x100);
    EXPECT_EQ(a, 0x2000); // no view-angle channel: the default's
    kzSetCameraMotion(&def, &m, 0.0f);
    EXPECT_EQ(kzLastCameraDefault.angle, 0x2000);
}

TEST_F(MotionDraw, LinkBlendsThroughQuaternions) {
    KZS_OBJECT n = Node(0, &models[0], 0, 0, 0);
    KZS_KEY_VECTOR pa[] = {{0, 0, 0, 0}}, pb[] = {{0, 10, 0, 0}};
    KZS_KEY_ANGLE3 aa[] = {{0, {0, 0, 0x4000}}};
    KZS_KEY_QUAT qb[] = {{0, 0, 0, 0, 1}};
    MotionTable ta, tb;
    ta.Entry({{pa, 1}, {aa, 1}});
    tb.Entry({{pb, 1}, {qb, 1}});
    KZS_MOTION ma = ta.Motion(KZMOT_POSITION | KZMOT_ANGLES, 2);
    KZS_MOTION mb = tb.Motion(KZMOT_POSITION | KZMOT_QUATERNION, 2);
    KZS_MOTION_LINK link = {&ma, &mb, 0.0f, 0.0f};
    struct Case {
        float ratio, x, cosZ;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 1.0f}, {0.5f, 5.0f, std::sqrt(0.5f)}};
    for (const Case& c : cases) {
        Draws.clear();
        kzDrawMotionLink(&link, &n, c.ratio, Record);
        ASSERT_EQ(Draws.size(), 1u);
        EXPECT_NEAR(Draws[0].x, c.x, 1e-4f) << c.ratio;
        EXPECT_NEAR(Draws[0].m0, c.cosZ, 1e-3f) << c.ratio;
    }
}

TEST_F(MotionDraw, ShapeMorph) {
    static u32 work[KZ_MORPH_BUFFER_BYTES / 4];
    kzMorphBufferSet(work);
    // A type-0x22 chunk of two vertices at index 0.
    uint32_t list[9] = {0x22u | (7u << 16), 2u << 16, 0, 0, 0, 0, 0, 0, 0xFF};
    const float own[6] = {1, 1, 1, 2, 2, 2};
    std::memcpy(&list[2], own, sizeof own);
    KZS_CHUNK_MODEL shaped = {list, nullptr, {0, 0, 0}, 0};
    KZS_CHUNK_MODEL direct = {list, nullptr, {0, 0, 0}, 0};
    KZS_CHUNK_MODEL hiddenModel = {list, nullptr, {0, 0, 0}, 0};
    // direct (0x80) -> hidden (0x8) -> shaped
    KZS_OBJECT nd = Node(0x80, &direct, 0, 0, 0), nh = Node(KZOBJ_HIDE, &hiddenModel, 0, 0, 0),
               ns = Node(0, &shaped, 0, 0, 0);
    nd.child = &nh;
    nh.child = &ns;
    float v0[6] = {0, 0, 0, 10, 10, 10}, v1[6] = {10, 20, 30, 20, 20, 20}, skip[6] = {};
    float be0[6], be1[6];
    for (int i = 0; i < 6; i++) {
        uint32_t w;
        std::memcpy(&w, &v0[i], 4);
        w = kzSwap32(w);
        std::memcpy(&be0[i], &w, 4);
        std::memcpy(&w, &v1[i], 4);
        w = kzSwap32(w);
        std::memcpy(&be1[i], &w, 4);
    }
    KZS_MOTION pose{nullptr, 0, 0, 0};
    for (int bigEndian = 0; bigEndian < 2; bigEndian++) {
        Lists.clear();
        KZS_SHAPE_KEY hidden[] = {{0, skip}};
        KZS_SHAPE_KEY keys[] = {{0, bigEndian ? be0 : v0}, {10, bigEndian ? be1 : v1}};
        MotionTable t;
        t.Entry({{hidden, 1}});
        t.Entry({{keys, 2}});
        KZS_MOTION shape = t.Motion(KZMOT_SHAPE_VERTEX, 1);
        kzDrawShapeMotion(&pose, &shape, &nd, 5.0f, Record, bigEndian);
        ASSERT_EQ(Lists.size(), 2u);
        EXPECT_EQ(Lists[0], std::vector<uint32_t>(list, list + 9)); // the direct node keeps its vertices
        ASSERT_EQ(Lists[1].size(), 9u);
        float got[6];
        std::memcpy(got, &Lists[1][2], sizeof got);
        const float want[6] = {5, 10, 15, 15, 15, 15};
        for (int i = 0; i < 6; i++)
            EXPECT_FLOAT_EQ(got[i], want[i]) << "big-endian " << bigEndian << " i " << i;
        EXPECT_EQ(shaped.vertexChunks, (void*)list);
    }

    // A shape link mixes two shapes at their own frames by the ratio.
    Lists.clear();
    KZS_SHAPE_KEY hidden[] = {{0, skip}};
    KZS_SHAPE_KEY ka[] = {{0, v0}}, kb[] = {{0, v1}};
    MotionTable sa, sb;
    sa.Entry({{hidden, 1}});
    sa.Entry({{ka, 1}});
    sb.Entry({{hidden, 1}});
    sb.Entry({{kb, 1}});
    KZS_MOTION shapeA = sa.Motion(KZMOT_SHAPE_VERTEX, 1), shapeB = sb.Motion(KZMOT_SHAPE_VERTEX, 1);
    KZS_MOTION_LINK link = {&pose, &pose, 0, 0}, shapes = {&shapeA, &shapeB, 0, 0};
    kzDrawMotionLinkShape(&nd, &link, &shapes, 0.25f, Record, 0);
    ASSERT_EQ(Lists.size(), 2u);
    float got[3];
    std::memcpy(got, &Lists[1][2], sizeof got);
    EXPECT_FLOAT_EQ(got[0], 2.5f);
    EXPECT_FLOAT_EQ(got[1], 5.0f);
    EXPECT_FLOAT_EQ(got[2], 7.5f);

    // Without the model-work buffer the shaped node draws its own vertices.
    kzMorphBufferSet(nullptr);
    Lists.clear();
    kzDrawMotionLinkShape(&nd, &link, &shapes, 0.25f, Record, 0);
    ASSERT_EQ(Lists.size(), 2u);
    EXPECT_EQ(Lists[1], std::vector<uint32_t>(list, list + 9));
}

int32_t DrawLists(void* model) {
    return kzDrawChunkLists(static_cast<KZS_CHUNK_MODEL*>(model));
}

// A shape-animated model of a loaded file: the library draws the morphed vertices (the morph
// buffer is a block the program made), not the ones its work buffer held before.
TEST_F(MotionDraw, AFileModelDrawsItsMorphedVertices) {
    static u32 work[KZ_MORPH_BUFFER_BYTES / 4];
    kzMorphBufferSet(work);
    ASSERT_TRUE(KzVertexWork || kzChunkWorkInit());
    // A type-41 chunk (positions and normals) of two vertices at index 0, then the model record.
    std::vector<u32> image(24, 0);
    image[0] = 41u | (13u << 16);
    image[1] = 2u << 16;
    image[15] = 0xFF;
    auto* model = reinterpret_cast<KZS_CHUNK_MODEL*>(image.data() + 16);
    *model = {image.data(), nullptr, {0, 0, 0}, 0};
    KZS_OBJECT node = Node(0, model, 0, 0, 0);
    float v0[6] = {0, 0, 0, 10, 10, 10}, v1[6] = {10, 20, 30, 20, 20, 20};
    KZS_SHAPE_KEY keys[] = {{0, v0}, {10, v1}};
    MotionTable t;
    t.Entry({{keys, 2}});
    KZS_MOTION pose{nullptr, 0, 0, 0};
    KZS_MOTION shape = t.Motion(KZMOT_SHAPE_VERTEX, 1);
    KzVertexWork[0].pos[0] = KzVertexWork[0].pos[1] = KzVertexWork[0].pos[2] = 777.0f;
    ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * 4)), 1);
    kzDrawShapeMotion(&pose, &shape, &node, 5.0f, DrawLists, 0);
    ConvertRegionRelease(image.data());
    kzMorphBufferSet(nullptr);
    EXPECT_FLOAT_EQ(KzVertexWork[0].pos[0], 5.0f);
    EXPECT_FLOAT_EQ(KzVertexWork[0].pos[1], 10.0f);
    EXPECT_FLOAT_EQ(KzVertexWork[0].pos[2], 15.0f);
    EXPECT_EQ(model->vertexChunks, image.data());
}

// A vertex list whose image ends before its first whole word, or that lies off a word boundary,
// is not read: the shaped node draws its own list (the same list within its room is morphed).
TEST_F(MotionDraw, AVertexListWithoutRoomIsNotMorphed) {
    static u32 work[KZ_MORPH_BUFFER_BYTES / 4];
    kzMorphBufferSet(work);
    // A type-0x22 chunk of one vertex, then the end, at word 8 of a data-module segment.
    alignas(4) static u8 image[4 * 24];
    const u32 words[6] = {0x22u | (4u << 16), 1u << 16, 0, 0, 0, 0xFF};
    float v0[3] = {1, 2, 3};
    KZS_SHAPE_KEY keys[] = {{0, v0}};
    MotionTable t;
    t.Entry({{keys, 1}});
    const KZS_MOTION shape = t.Motion(KZMOT_SHAPE_VERTEX, 1);
    struct Case {
        u32 at;   // byte offset of the list in the image
        u32 span; // bytes of the image the module's segment holds
        bool morphed;
    };
    const Case cases[] = {{32, sizeof image, true}, {32, 34, false}, {33, sizeof image, false}};
    for (const Case& c : cases) {
        std::memset(image, 0, sizeof image);
        std::memcpy(image + c.at, words, sizeof words);
        KZS_CHUNK_MODEL model = {image + c.at, nullptr, {0, 0, 0}, 0};
        const void* base = image;
        ConvertModuleSpansSet(&base, &c.span, 1);
        MotionStateShape = &kzShapeStateA;
        kzSetMotion2(&shape, 0.0f);
        void* out = nullptr;
        kzShapeMorph(&model, &out, 0);
        EXPECT_EQ(out, c.morphed ? (void*)work : (void*)(image + c.at)) << "list at byte " << c.at << " of " << c.span;
        ConvertModuleSpansSet(nullptr, nullptr, 0);
    }
    kzMorphBufferSet(nullptr);
}

} // namespace
