// The players' packed model and motion files: registration by number (the first loaded file
// wins), release, and refused entries of broken files.
#include <gtest/gtest.h>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/player.h"
#include "src/player_file.h"
#include "tests/support/memory_probe.h"
#include "tests/support/player_file_writer.h"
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

TEST_F(PlayerFiles, BrokenIndexesAreRefusedEntryByEntry) {
    // An offset past the end, a node count above the blend's 111, and no terminator at all.
    folder.Put("BAD.PRS", PlayerMotionFileBytes({{1, 4, 10, false, 100000}, {2, 112, 10}, {3, 4, 10}}));
    void* block = PlayerMotionFileLoad("BAD.PRS");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PlayerMotionTbl[1].motion, nullptr);
    EXPECT_EQ(PlayerMotionTbl[2].motion, nullptr);
    EXPECT_NE(PlayerMotionTbl[3].motion, nullptr);
    PlayerMotionFileFree(block);
    folder.Put("OPEN.PRS", PlayerModelFileBytes({{4, 1, 10, true}}, false));
    block = PlayerModelFileLoad("OPEN.PRS");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PlayerModelTbl[4].model, nullptr);
    PlayerModelFileFree(block);
}

} // namespace
