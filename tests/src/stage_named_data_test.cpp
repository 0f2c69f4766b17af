// Stage data the stage modules take from the data module by name, through the program's own path
// (direct start, game-mode machine, stage frame loop): the fall-out zones handed to the fall-out
// watcher and the player motions lent to the shared motion table while the stage plays, given
// back when it ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_miss.h"
#include "src/stage_loop.h"
#include "src/stage_paths.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

struct Row {
    s32 stage;
    s32 zones;             // fall-out zones "object_stgNN_fallzoneK" handed to the watcher
    std::vector<s32> slots; // motion slots filled with "motion_stgNN_playerSSS"
    s32 nodes;             // the node count of each of them
};

const Row kRows[] = {
    {6, 1, {}, 0},
    {9, 3, {}, 0},
    {11, 3, {}, 0},
    {17, -1, {86}, 33},
    {25, -1, {86, 117, 118, 119, 120, 121, 122, 182, 183, 184, 185, 186, 187}, 62},
    {26, -1, {86, 216, 117, 118, 119, 120, 121, 122, 182, 183, 184, 185, 186, 187}, 62},
    {27, -1, {86}, 33},
    {28, -1, {192, 193, 194, 195, 196, 197, 198, 86}, 62},
    {30, -1, {86}, 62},
    {32, -1, {86}, 62},
    {37, -1, {182, 183, 184, 185, 186, 187}, 62},
    {38, -1, {117, 118, 119, 120, 121, 122}, 62},
    {40, -1, {86}, 62},
    {43, -1, {86}, 33},
    {44, -1, {86}, 62},
    {45, -1, {138, 189}, 33},
    {46, -1, {117, 118, 119, 120, 121, 122, 182, 183, 184, 185, 186, 187}, 62},
    {55, -1, {86}, 33},
};

class StageNamedData : public ObjectStage, public ::testing::WithParamInterface<Row> {};

TEST_P(StageNamedData, ZonesAndMotionsComeFromTheDataModuleWhileTheStagePlays) {
    const Row& r = GetParam();
    for (s32 slot : r.slots) PlayerMotionTbl[slot] = {};
    playStage = r.stage;
    Start({});
    char name[48];
    if (r.zones >= 0) {
        // The watcher casts its rays at the zone models of the data module, every character's.
        ASSERT_NE(FallKillTask, nullptr);
        EXPECT_EQ(FallZoneTable, StageZoneTable);
        for (s32 k = 0; k < r.zones; k++) {
            std::snprintf(name, sizeof(name), "object_stg%02d_fallzone%d", (int)r.stage, (int)k);
            ASSERT_NE(GetDataExport(name), nullptr) << name;
            EXPECT_EQ(StageZoneTable[k].model, GetDataExport(name)) << name;
            EXPECT_EQ(StageZoneTable[k].flags, 0x3FFFFu) << name;
        }
        EXPECT_EQ(StageZoneTable[r.zones].model, nullptr);
    }
    for (s32 slot : r.slots) {
        std::snprintf(name, sizeof(name), "motion_stg%02d_player%03d", (int)r.stage, (int)slot);
        ASSERT_NE(GetDataExport(name), nullptr) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].motion, GetDataExport(name)) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, r.nodes) << name;
    }
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(StageZoneTable[0].model, nullptr);
    for (s32 slot : r.slots) EXPECT_EQ(PlayerMotionTbl[slot].motion, nullptr) << slot;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageNamedData, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return "Stage" + std::to_string(info.param.stage);
                         });

} // namespace
