// The key group: the key table and flags and their look-ups, and the clearing of the activated
// keys at stage start outside stages 34 to 38.
#include <gtest/gtest.h>

#include "src/OBJECT/o_grodai.h"
#include "src/land.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {

class KeyTable : public ::testing::Test {
  protected:
    void SetUp() override {
        KdKeyFlags = 0;
        for (Task*& t : KdKeyTable)
            t = nullptr;
        platformData.pos = {10.0f, 20.0f, 30.0f};
        platformData.index = 2;
        platform.data1 = &platformData;
    }
    void TearDown() override {
        KdKeyFlags = 0;
        for (Task*& t : KdKeyTable)
            t = nullptr;
    }
    TaskData1 platformData{};
    Task platform{};
};

TEST_F(KeyTable, PositionAndStateByKeyNumber) {
    KdKeyTable[3] = &platform;
    KdKeyFlags = 1u << 5;
    const struct {
        s32 key;
        s32 found;
        KZS_VECTOR pos;
        s32 state;
    } cases[] = {
        {3, 1, {10.0f, 20.0f, 30.0f}, 2}, // a platform: its place and its index byte
        {5, 1, {0.0f, 0.0f, 0.0f}, 1},    // activated: the origin, state 1
        {0, 0, {-1.0f, -1.0f, -1.0f}, 0}, // neither
        {8, 0, {-1.0f, -1.0f, -1.0f}, 0}, // past the keys
        {-1, 0, {-1.0f, -1.0f, -1.0f}, 0},
    };
    for (const auto& c : cases) {
        KZS_VECTOR out = {-1.0f, -1.0f, -1.0f};
        EXPECT_EQ(KdKeyPosGet(c.key, &out), c.found) << c.key;
        EXPECT_EQ(out.x, c.pos.x) << c.key;
        EXPECT_EQ(out.y, c.pos.y) << c.key;
        EXPECT_EQ(out.z, c.pos.z) << c.key;
        EXPECT_EQ(KdKeyState(c.key), c.state) << c.key;
    }
    KdKeyFlags |= 1u << 3; // activated wins over its platform
    KZS_VECTOR out;
    EXPECT_EQ(KdKeyPosGet(3, &out), 1);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(KdKeyState(3), 1);
}

TEST_F(KeyTable, StageStartKeepsTheKeysOnlyInStages34To38) {
    const struct {
        s16 stage;
        u32 after;
    } cases[] = {{33, 0}, {34, 0x301}, {36, 0x301}, {38, 0x301}, {39, 0}, {12, 0}};
    const s16 was = StageNumber;
    for (const auto& c : cases) {
        StageNumber = c.stage;
        KdKeyFlags = 0x301;
        StageObjectState.switches[4] = 1;
        StageObjFlagsClear();
        EXPECT_EQ(KdKeyFlags, c.after) << c.stage;
        EXPECT_EQ(StageObjectState.switches[4], 0) << c.stage;
    }
    StageNumber = was;
    KdKeyFlags = 0;
}

} // namespace
