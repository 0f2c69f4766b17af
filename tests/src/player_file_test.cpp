// The players' packed model and motion files: registration by number (the first loaded file
// wins), release, refused entries of broken files, and motions with node data posing a tree
// (through the controller's blend, and within their file).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/memmgr.h"
#include "src/player_motion.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"

namespace {

class PlayerFiles : public ::testing::Test {
  protected:
    void SetUp() override { PlayerFileTablesReset(); }
    MemoryProbe probe;
    ResourceFolder folder;
};

TEST_F(PlayerFiles, TheFirstLoadedNumberWinsAndAFreeKeepsOtherRegistrations) {
    folder.Put("PLCOMMTN.PRS", PlayerMotionFileBytes({{5, 20, 30}, {7, 2, 12}}));
    folder.Put("CHARMTN.PRS", PlayerMotionFileBytes({{5, 3, 99}, {8, 4, 16}, {9, 0, 0, true}}));
    void* common = PlayerMotionFileLoad("PLCOMMTN.PRS");
    ASSERT_NE(common, nullptr);
    void* own = PlayerMotionFileLoad("CHARMTN.PRS");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(PlayerMotionTbl[5].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[5].motion->frameCount, 30u); // the common one stays
    EXPECT_EQ(PlayerMotionTbl[5].nodeCount, 20);
    EXPECT_EQ(PlayerMotionTbl[8].motion->frameCount, 16u);
    EXPECT_EQ(PlayerMotionTbl[9].motion, nullptr); // offset 0: node count only
    EXPECT_EQ(PlayerMotionTbl[9].nodeCount, 0);
    PlayerMotionFileFree(own);
    EXPECT_NE(PlayerMotionTbl[5].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[8].motion, nullptr);
    PlayerMotionFileFree(common);
    EXPECT_EQ(PlayerMotionTbl[5].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[7].nodeCount, 0);
}

TEST_F(PlayerFiles, ModelsRegisterTheirTrees) {
    folder.Put("AMDL.PRS", PlayerModelFileBytes({{3}, {531}, {532}, {-5}}));
    void* block = PlayerModelFileLoad("AMDL.PRS");
    ASSERT_NE(block, nullptr);
    ASSERT_NE(PlayerModelTbl[3].model, nullptr);
    EXPECT_FLOAT_EQ(PlayerModelTbl[3].model->pos[0], 3.0f);
    EXPECT_FLOAT_EQ(PlayerModelTbl[3].model->scale[1], 1.0f);
    EXPECT_NE(PlayerModelTbl[531].model, nullptr);
    PlayerModelFileFree(block);
    EXPECT_EQ(PlayerModelTbl[3].model, nullptr);
    EXPECT_EQ(PlayerModelFileLoad("MISSING.PRS"), nullptr);
}

// The address the loader left in index entry i of a loaded block (the entries are 8 bytes, the
// address in their second word).
template <typename T> T* IndexAddress(void* block, int i) {
    uint32_t word = 0;
    std::memcpy(&word, static_cast<const uint8_t*>(block) + 8 * i + 4, 4);
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

bool InBlock(const void* p, const void* block, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(block);
    return p >= b && static_cast<const uint8_t*>(p) < b + size;
}

TEST_F(PlayerFiles, EntriesNoSlotTakesAreStillRelocatedInTheirOwnBlock) {
    // A second copy of a motion file registers nothing; its motions, and one numbered outside
    // the table, are still relocated and converted within the second block.
    PlayerFileEntry keyed{6, 2, 30};
    keyed.nodes = PlayerMotionNodeData(2, 30, 1.0f, 0);
    const std::vector<PlayerFileEntry> entries = {keyed, {300, 1, 12}};
    const size_t size = PlayerMotionFileImage(entries).size();
    folder.Put("TWICE.PRS", PlayerMotionFileBytes(entries));
    void* first = PlayerMotionFileLoad("TWICE.PRS");
    void* second = PlayerMotionFileLoad("TWICE.PRS");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(InBlock(PlayerMotionTbl[6].motion, first, size));
    for (void* block : {first, second}) {
        const KZS_MOTION* m = IndexAddress<KZS_MOTION>(block, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->frameCount, 30u);
        EXPECT_NE(m->data, nullptr);
        EXPECT_TRUE(InBlock(m->data, block, size));
        const KZS_MOTION* outside = IndexAddress<KZS_MOTION>(block, 1);
        ASSERT_NE(outside, nullptr);
        EXPECT_EQ(outside->frameCount, 12u);
    }
    PlayerMotionFileFree(second);
    EXPECT_NE(PlayerMotionTbl[6].motion, nullptr); // the first copy's registration stays
    PlayerMotionFileFree(first);

    // Models: a number outside the table and one an earlier file took get their trees too.
    folder.Put("AMDL.PRS", PlayerModelFileBytes({{3}, {532}}));
    void* a = PlayerModelFileLoad("AMDL.PRS");
    void* b = PlayerModelFileLoad("AMDL.PRS");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (void* block : {a, b})
        for (int i = 0; i < 2; i++) {
            const KZS_OBJECT* tree = IndexAddress<KZS_OBJECT>(block, i);
            ASSERT_NE(tree, nullptr);
            EXPECT_FLOAT_EQ(tree->pos[0], i == 0 ? 3.0f : 532.0f);
            EXPECT_FLOAT_EQ(tree->scale[1], 1.0f);
        }
    PlayerModelFileFree(b);
    PlayerModelFileFree(a);
}

// A motion whose keys lie on the file's index: the index is the loader's, so the key swap is
// refused and the next motion is still found and converted.
TEST_F(PlayerFiles, MotionKeysOverTheIndexLeaveItsEntries) {
    PlayerFileEntry keyed{6, 1, 30};
    keyed.nodes = PlayerMotionNodeData(1, 30, 1.0f, 0);
    std::vector<uint8_t> image = PlayerMotionFileImage({keyed, {7, 1, 12}});
    const auto be = [&image](uint32_t at) {
        return (uint32_t)image[at] << 24 | (uint32_t)image[at + 1] << 16 | (uint32_t)image[at + 2] << 8 |
               image[at + 3];
    };
    const uint32_t table = be(be(4)); // the first motion's node table
    for (int i = 0; i < 4; i++)
        image[table + i] = i == 3 ? 8 : 0; // its position keys: the index's second entry
    const std::vector<uint8_t> prs = PrsEncode(image);
    folder.Put("OVER.PRS", std::string(prs.begin(), prs.end()));
    ASSERT_NE(PlayerMotionFileLoad("OVER.PRS"), nullptr);
    ASSERT_NE(PlayerMotionTbl[7].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[7].motion->frameCount, 12u);
    EXPECT_EQ(PlayerMotionTbl[6].motion->frameCount, 30u);
}

TEST_F(PlayerFiles, BrokenIndexesAreRefusedEntryByEntry) {
    // An offset past the end, a node count above the blend's 111, an offset inside a word, and
    // no terminator at all.
    folder.Put("BAD.PRS",
               PlayerMotionFileBytes({{1, 4, 10, false, 100000}, {2, 112, 10}, {3, 4, 10}, {4, 4, 10, false, 34}}));
    void* block = PlayerMotionFileLoad("BAD.PRS");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PlayerMotionTbl[1].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[2].motion, nullptr);
    EXPECT_NE(PlayerMotionTbl[3].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[4].motion, nullptr);
    PlayerMotionFileFree(block);
    folder.Put("OPEN.PRS", PlayerModelFileBytes({{4, 1, 10, true}}, false));
    block = PlayerModelFileLoad("OPEN.PRS");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PlayerModelTbl[4].model, nullptr);
    PlayerModelFileFree(block);
}

// A tree of three nodes (model 0: the root at the origin, children 500 at x 1 and 501 at x 2).
const char* const kTree = "TREE.PRS";
std::string TreeBytes() {
    return PlayerModelTreeBytes({{0, 0.0f, 0.0f, 0.0f}, {500, 1.0f, 0.0f, 0.0f}, {501, 2.0f, 0.0f, 0.0f}});
}

struct NodePose {
    f32 pos[3];
    KZS_ANGLE ang[3];
};

// The pose the draw gives each node of model 0's tree for a motion at a frame (the draw's own
// node evaluation, in the draw's node order).
std::vector<NodePose> Posed(const KZS_MOTION* motion, f32 frame) {
    KZS_OBJECT* root = PlayerModelTbl[0].model;
    KZS_OBJECT* order[3] = {root, root ? root->child : nullptr, root && root->child ? root->child->sibling : nullptr};
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    std::vector<NodePose> out;
    for (KZS_OBJECT* node : order) {
        NodePose p{};
        f32 scale[3];
        if (node) kzGetNodeTransformAngles(node, p.pos, p.ang, scale);
        out.push_back(p);
    }
    return out;
}

TEST_F(PlayerFiles, KeyedMotionsBlendIntoThePoseTheDrawReads) {
    folder.Put(kTree, TreeBytes());
    PlayerFileEntry still{0}, turned{1};
    still.nodeCount = turned.nodeCount = 3;
    still.nodes = PlayerMotionNodeData(3, 10, 0.0f, 0);
    turned.nodes = PlayerMotionNodeData(3, 10, 10.0f, 0x2000);
    folder.Put("KEYS.PRS", PlayerMotionFileBytes({still, turned}));
    void* model = PlayerModelFileLoad(kTree);
    void* motions = PlayerMotionFileLoad("KEYS.PRS");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(motions, nullptr);
    ASSERT_NE(PlayerModelTbl[0].model, nullptr);
    // Each loaded motion poses the tree as written.
    const std::vector<NodePose> turnedPose = Posed(PlayerMotionTbl[1].motion, 3.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(turnedPose[i].pos[0], (float)i) << i;
        EXPECT_FLOAT_EQ(turnedPose[i].pos[1], 10.0f) << i;
        EXPECT_EQ(turnedPose[i].ang[1], 0x2000) << i;
    }

    // The switch from the still entry to the turned one blends a quarter per step.
    PlayerMotionEntry entries[2] = {{0, 0, PLMOT_LOOP, 0, 0, 0.25f, 1.0f}, {1, 0, PLMOT_LOOP, 1, 0, 0.25f, 1.0f}};
    PlayerMotionCtrl ctrl{};
    ctrl.entries = entries;
    ctrl.request = 0;
    for (int i = 0; i < 8 && ctrl.mode != PLMOT_LOOP; i++)
        PlayerMotionStep(&ctrl);
    ASSERT_EQ(ctrl.mode, PLMOT_LOOP);
    ctrl.request = 1;
    PlayerMotionStep(&ctrl);
    ASSERT_EQ(ctrl.mode, PLMOT_BLEND);
    ASSERT_NE(ctrl.keys, nullptr);
    ASSERT_FLOAT_EQ(ctrl.frame, 0.25f);
    // The display draws the blend motion at the controller's frame: a quarter of the way.
    const std::vector<NodePose> blended = Posed(ctrl.keys, ctrl.frame);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(blended[i].pos[0], (float)i) << i;
        EXPECT_FLOAT_EQ(blended[i].pos[1], 2.5f) << i;
        EXPECT_EQ(blended[i].ang[1], 0x800) << i;
    }
    ctrl.mode = 15;
    PlayerMotionStep(&ctrl);
    PlayerMotionFileFree(motions);
    PlayerModelFileFree(model);
}

TEST_F(PlayerFiles, ASwitchForcedDuringABlendLeavesNoKeysBehind) {
    // A pose that forces a switch while a blend runs: the new blend's keys replace the old ones,
    // and the release leaves no block of either.
    folder.Put(kTree, TreeBytes());
    PlayerFileEntry still{0}, turned{1};
    still.nodeCount = turned.nodeCount = 3;
    still.nodes = PlayerMotionNodeData(3, 10, 0.0f, 0);
    turned.nodes = PlayerMotionNodeData(3, 10, 10.0f, 0x2000);
    folder.Put("KEYS.PRS", PlayerMotionFileBytes({still, turned}));
    void* model = PlayerModelFileLoad(kTree);
    void* motions = PlayerMotionFileLoad("KEYS.PRS");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(motions, nullptr);
    PlayerMotionEntry entries[2] = {{0, 0, PLMOT_LOOP, 0, 0, 0.25f, 1.0f}, {1, 0, PLMOT_LOOP, 1, 0, 0.25f, 1.0f}};
    PlayerMotionCtrl ctrl{};
    ctrl.entries = entries;
    const int before = MemLiveBlockCount();
    for (int i = 0; i < 8 && ctrl.mode != PLMOT_LOOP; i++)
        PlayerMotionStep(&ctrl);
    ctrl.request = 1;
    PlayerMotionStep(&ctrl);
    ASSERT_EQ(ctrl.mode, PLMOT_BLEND);
    ctrl.mode = PLMOT_SWITCH;
    ctrl.request = 0;
    PlayerMotionStep(&ctrl);
    ASSERT_EQ(ctrl.mode, PLMOT_BLEND);
    ctrl.mode = 15;
    PlayerMotionStep(&ctrl);
    EXPECT_EQ(ctrl.keys, nullptr);
    probe.flushAll();
    EXPECT_EQ(MemLiveBlockCount(), before);
    PlayerMotionFileFree(motions);
    PlayerModelFileFree(model);
}

// With no memory left for key arrays, switches between keyed motions still run their blends
// (every node keeps its own place) and the refusal is said once, not once for each array of each
// switch.
TEST_F(PlayerFiles, BlendsWithoutMemoryForTheirKeysAreSaidOnce) {
    folder.Put(kTree, TreeBytes());
    PlayerFileEntry still{0}, turned{1};
    still.nodeCount = turned.nodeCount = 3;
    still.nodes = PlayerMotionNodeData(3, 10, 0.0f, 0);
    turned.nodes = PlayerMotionNodeData(3, 10, 10.0f, 0x2000);
    folder.Put("KEYS.PRS", PlayerMotionFileBytes({still, turned}));
    void* model = PlayerModelFileLoad(kTree);
    void* motions = PlayerMotionFileLoad("KEYS.PRS");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(motions, nullptr);
    PlayerMotionEntry entries[2] = {{0, 0, PLMOT_LOOP, 0, 0, 0.25f, 1.0f},
                                    {1, 0, PLMOT_LOOP, 1, 0, 0.25f, 1.0f}};
    PlayerMotionCtrl ctrl{};
    ctrl.entries = entries;
    for (int i = 0; i < 8 && ctrl.mode != PLMOT_LOOP; i++)
        PlayerMotionStep(&ctrl);
    ASSERT_EQ(ctrl.mode, PLMOT_LOOP);
    ASSERT_NE(ctrl.keys, nullptr);
    probe.failAfter(0);
    plat::DebugCaptureStart();
    for (s16 to : {1, 0, 1}) {
        ctrl.request = to;
        PlayerMotionStep(&ctrl);
        ASSERT_EQ(ctrl.mode, PLMOT_BLEND) << to;
        const auto* nodes = static_cast<const u32*>(ctrl.keys->data);
        for (int w = 0; w < 18; w++)
            EXPECT_EQ(nodes[w], 0u) << to << " word " << w; // three nodes without arrays
        for (int i = 0; i < 8 && ctrl.mode != PLMOT_LOOP; i++)
            PlayerMotionStep(&ctrl);
        EXPECT_EQ(ctrl.cur, to);
    }
    const std::string log = plat::DebugCaptureTake();
    probe.failAfter(-1);
    EXPECT_EQ(Occurrences(log, "no memory for"), 1u) << log;
    ctrl.mode = 15;
    PlayerMotionStep(&ctrl);
    PlayerMotionFileFree(motions);
    PlayerModelFileFree(model);
}

TEST_F(PlayerFiles, AKindPastTheChannelsOfANodeRecordIsNotReadFromTheNextNode) {
    // Two nodes of one channel each (positions) in a motion whose type also names angles and
    // scale: the node records hold no further channel, so the blend takes no scale from the
    // record after the node's own.
    struct Key {
        u32 frame;
        f32 v[3];
    };
    struct Image {
        u32 table[2][2];
        Key keys[2][1];
        KZS_MOTION motion;
    };
    Image* img = new Image{};
    for (u32 i = 0; i < 2; i++) {
        img->keys[i][0] = {0, {5.0f + (f32)i, 6.0f, 7.0f}};
        img->table[i][0] = (u32)(uintptr_t)&img->keys[i][0];
        img->table[i][1] = 1;
    }
    img->motion = {img->table, 10, 7, 1};
    ASSERT_GE(ConvertImageRegister(img, sizeof(Image)), 0);
    PlayerMotionTbl[5].motion = &img->motion;
    PlayerMotionTbl[5].nodeCount = 2;
    PlayerMotionEntry entries[2] = {{5, 0, PLMOT_LOOP, 0, 0, 0.25f, 1.0f}, {5, 0, PLMOT_LOOP, 1, 0, 0.25f, 1.0f}};
    PlayerMotionCtrl ctrl{};
    ctrl.entries = entries;
    PlayerMotionStep(&ctrl);
    ASSERT_NE(ctrl.keys, nullptr);
    ctrl.request = 1;
    PlayerMotionBlendBuild(&ctrl);
    struct Node {
        u32* keys[3];
        u32 count[3];
    };
    const Node* nd = (const Node*)ctrl.keys->data;
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(nd[i].keys[0], nullptr) << i;
        f32 x;
        std::memcpy(&x, &nd[i].keys[0][1], 4);
        EXPECT_FLOAT_EQ(x, 5.0f + (f32)i) << i;
        EXPECT_EQ(nd[i].keys[1], nullptr) << i;
        EXPECT_EQ(nd[i].keys[2], nullptr) << i;
    }
    ctrl.mode = 15;
    PlayerMotionStep(&ctrl);
    PlayerMotionTbl[5].motion = nullptr;
    ConvertRegionRelease(img);
    delete img;
}

TEST_F(PlayerFiles, LoadedFilesAreReadOnlyWithinThemForTheirLife) {
    folder.Put(kTree, TreeBytes());
    // One node of data for a tree of three, at the very end of its file.
    PlayerFileEntry one{2};
    one.nodeCount = 1;
    one.nodes = PlayerMotionNodeData(1, 10, 7.0f, 0x1000);
    folder.Put("ONE.PRS", PlayerMotionFileBytes({one}));
    void* model = PlayerModelFileLoad(kTree);
    void* motions = PlayerMotionFileLoad("ONE.PRS");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(motions, nullptr);
    ASSERT_NE(PlayerMotionTbl[2].motion, nullptr);
    EXPECT_TRUE(ConvertSpanValid(PlayerModelTbl[0].model, 4));
    EXPECT_TRUE(ConvertSpanValid(PlayerMotionTbl[2].motion, sizeof(KZS_MOTION)));
    // The first node takes the motion's keys; the others, past its node table, their own place.
    const std::vector<NodePose> pose = Posed(PlayerMotionTbl[2].motion, 0.0f);
    EXPECT_FLOAT_EQ(pose[0].pos[1], 7.0f);
    EXPECT_EQ(pose[0].ang[1], 0x1000);
    for (int i = 1; i < 3; i++) {
        EXPECT_FLOAT_EQ(pose[i].pos[0], (float)i) << i;
        EXPECT_FLOAT_EQ(pose[i].pos[1], 0.0f) << i;
        EXPECT_EQ(pose[i].ang[1], 0) << i;
    }
    const void* motionAt = PlayerMotionTbl[2].motion;
    const void* treeAt = PlayerModelTbl[0].model;
    PlayerMotionFileFree(motions);
    PlayerModelFileFree(model);
    EXPECT_FALSE(ConvertSpanValid(motionAt, sizeof(KZS_MOTION)));
    EXPECT_FALSE(ConvertSpanValid(treeAt, 4));
}

} // namespace
