// SET object placement: SET files written as big-endian fixtures into a private resource folder,
// the spawn passes near a player, distance culling and respawning, the resets and the ring total.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/console_image.h"
#include "tests/support/resource_folder.h"

namespace {

struct Rec {
    u16 id;
    s16 rot[3];
    f32 pos[3];
    f32 param[3];
};

// A SET file: header with count (or the given count) and the records.
std::string SetFileBytes(const std::vector<Rec>& recs, s32 count = -1) {
    ConsoleImage img;
    img.Put32(count < 0 ? (u32)recs.size() : (u32)count);
    img.Reserve(28);
    for (const Rec& r : recs) {
        img.Put16(r.id);
        for (s16 a : r.rot)
            img.Put16((u16)a);
        for (f32 f : r.pos)
            img.PutF(f);
        for (f32 f : r.param)
            img.PutF(f);
    }
    return std::string(img.Bytes().begin(), img.Bytes().end());
}

Rec At(u16 id, f32 x, f32 p0 = 0, f32 p2 = 0) {
    return Rec{id, {0, 0, 0}, {x, 0, 0}, {p0, 0, p2}};
}

void NoExec(Task*) {}

class SetPlacement : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(list_, 0, sizeof list_);
        for (auto& e : list_) {
            e.subRecords = TASK_DATA1;
            e.level = 3;
            e.create = NoExec;
            e.name = "OBJ";
        }
        list_[1].clipFlags = SET_CLIP_ALWAYS;
        list_[2].clipFlags = SET_CLIP_FIRST;
        list_[3].clipFlags = SET_CLIP_DISTANCE;
        list_[3].clip = 2500.0f;
        objList_ = {4, list_};
        std::memset(&player_, 0, sizeof player_);
        PlayerData1Tbl[0] = &player_;
        TwoPlayerMode = 0;
        Mission = 0;
        RingTotalBase = 0;
    }
    void TearDown() override {
        SetObjectFree();
        TaskReleaseAll();
        if (block_) MemFreeG(block_, "test", 0);
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        TwoPlayerMode = 0;
    }
    void Put(const std::string& name, const std::string& bytes) { res_.Put(name, bytes); }
    void Create(const std::vector<Rec>& recs) {
        Put("lay_s.bin", SetFileBytes(recs));
        Put("lay_u.bin", SetFileBytes({}));
        block_ = SetFileLoad("lay", 16);
        ASSERT_NE(block_, nullptr);
        ASSERT_EQ(SetObjectCreate(&objList_, block_), 1);
    }
    void Frame() {
        TaskRunLevel(0);
        TaskRunLevel(3);
    }

    ResourceFolder res_;
    SetObjListEntry list_[4];
    SetObjList objList_;
    TaskData1 player_;
    void* block_ = nullptr;
};

TEST_F(SetPlacement, LoadsPairAndConvertsOnce) {
    Put("a_s.bin", SetFileBytes({Rec{2, {-1, 0x4000, 3}, {1.5f, 2, 3}, {4, 5, 6}}, At(0, 7)}));
    Put("a_u.bin", SetFileBytes({At(1, 9)}));
    Put("b_s.bin", SetFileBytes({At(0, 1)}));
    Put("b_u.bin", SetFileBytes({}));
    block_ = SetFileLoad("a", 2048);
    ASSERT_NE(block_, nullptr);
    EXPECT_EQ(static_cast<SetFileHeader*>(block_)->count, 3u);
    // Room for the minimum count, zeroed past the records.
    const u8* raw = static_cast<const u8*>(block_);
    EXPECT_EQ(raw[2048 * 32 - 1], 0);
    ASSERT_EQ(SetObjectCreate(&objList_, block_), 1);
    EXPECT_EQ(SetStatusCount, 3);
    const SetFileEntry* e = SetFirstEntry;
    EXPECT_EQ(e[0].id, 2);
    EXPECT_EQ(e[0].rot[0], -1);
    EXPECT_EQ(e[0].rot[1], 0x4000);
    EXPECT_EQ(e[0].pos[0], 1.5f);
    EXPECT_EQ(e[0].param[2], 6.0f);
    EXPECT_EQ(e[2].pos[0], 9.0f); // the second file's record follows the first's
    EXPECT_EQ(SetStatusTbl[2].entry, &e[2]);
    EXPECT_EQ(SetStatusTbl[0].flags, SET_STATUS_MAYSPAWN);

    // A "_u" file that is only a header adds nothing.
    void* b = SetFileLoad("b", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<SetFileHeader*>(b)->count, 1u);
    MemFreeG(b, "test", 0);
}

TEST_F(SetPlacement, BadAndMissingFiles) {
    EXPECT_EQ(SetFileLoad("none", 16), nullptr);
    Put("short_s.bin", std::string(20, '\0'));
    Put("short_u.bin", SetFileBytes({}));
    EXPECT_EQ(SetFileLoad("short", 16), nullptr);
    // A count past the end of the file: only the records present are counted.
    Put("over_s.bin", SetFileBytes({At(0, 1)}, 500));
    Put("over_u.bin", SetFileBytes({At(0, 2)}, 9));
    void* b = SetFileLoad("over", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<SetFileHeader*>(b)->count, 2u);
    MemFreeG(b, "test", 0);
    // A "_u" file cut inside its header, or in half inside its records, is named in one line;
    // the records present are placed.
    struct Cut {
        const char* name;
        std::string bytes;
        u32 count;
    } cuts[] = {{"cut1", SetFileBytes({At(0, 2)}).substr(0, 16), 1},
                {"cut2", SetFileBytes({At(0, 2), At(0, 3), At(0, 4), At(0, 5)}).substr(0, 32 + 64), 3}};
    for (const Cut& c : cuts) {
        Put(std::string(c.name) + "_s.bin", SetFileBytes({At(0, 1)}));
        Put(std::string(c.name) + "_u.bin", c.bytes);
        plat::DebugCaptureStart();
        void* cb = SetFileLoad(c.name, 0);
        const std::string said = plat::DebugCaptureTake();
        ASSERT_NE(cb, nullptr) << c.name;
        EXPECT_EQ(static_cast<SetFileHeader*>(cb)->count, c.count) << c.name;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(std::string(c.name) + "_u.bin"), std::string::npos) << said;
        MemFreeG(cb, "test", 0);
    }
    // No block: a manager with no statuses.
    ASSERT_EQ(SetObjectCreate(&objList_, nullptr), 1);
    EXPECT_EQ(SetStatusCount, 0);
    Frame();
}

TEST_F(SetPlacement, VariantFiles) {
    Put("v_s.bin", SetFileBytes({At(0, 1)}));
    Put("v_u.bin", SetFileBytes({At(0, 1)}));
    Put("v_2p_s.bin", SetFileBytes({At(0, 1), At(0, 1), At(0, 1)}));
    Put("v_hd_u.bin", SetFileBytes({At(0, 1), At(0, 1), At(0, 1), At(0, 1), At(0, 1)}));
    struct Case {
        u8 twoPlayer, mission;
        u32 count;
    } cases[] = {{0, 0, 2}, {1, 0, 4}, {0, 4, 6}, {1, 4, 4}};
    for (const Case& c : cases) {
        TwoPlayerMode = c.twoPlayer;
        Mission = c.mission;
        void* b = SetFileLoad("v", 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(static_cast<SetFileHeader*>(b)->count, c.count)
            << int(c.twoPlayer) << " " << int(c.mission);
        MemFreeG(b, "test", 0);
    }
    StageNumber = 12;
    TwoPlayerMode = 0;
    Mission = 0;
    Put("set0012_s.bin", SetFileBytes({At(0, 1)}));
    Put("set0012_u.bin", SetFileBytes({}));
    void* b = SetFileLoad(nullptr, 0);
    ASSERT_NE(b, nullptr);
    MemFreeG(b, "test", 0);
}

TEST_F(SetPlacement, SpawnsNearPlayerAndCullsFar) {
    Create({Rec{0, {-2, 0, 5}, {10, 0, 0}, {1, 2, 3}}, At(0, 1000), At(1, 5000), At(2, 5000), At(3, 40),
            At(3, 60)});
    Frame();
    const bool alive[] = {true, false, true, true, true, false};
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ((SetStatusTbl[i].flags & SET_STATUS_ALIVE) != 0, alive[i]) << i;
    Task* t = SetStatusTbl[0].task;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->setStatus, &SetStatusTbl[0]);
    EXPECT_EQ(t->data1->ang[0], -2);
    EXPECT_EQ(t->data1->pos.x, 10.0f);
    EXPECT_EQ(t->data1->scale.z, 3.0f);
    EXPECT_EQ(SetStatusTbl[0].clip, 160100.0f);
    EXPECT_EQ(SetStatusTbl[2].clip, 0.0f);
    EXPECT_EQ(SetStatusTbl[4].clip, 2600.0f);

    // The always-there object is never culled by distance; the first-pass one is, once.
    EXPECT_EQ(SetObjectCullFarSet(SetStatusTbl[2].task), 0);
    EXPECT_EQ(SetObjectCullFarSet(SetStatusTbl[0].task), 0);
    EXPECT_EQ(SetObjectCullFarSet(SetStatusTbl[3].task), 1);
    Frame(); // releases it; out of range, it does not come back
    EXPECT_EQ(SetStatusTbl[3].flags & SET_STATUS_ALIVE, 0);
    EXPECT_NE(SetStatusTbl[3].flags & SET_STATUS_MAYSPAWN, 0);
    Frame();
    EXPECT_EQ(SetStatusTbl[3].flags & SET_STATUS_ALIVE, 0);
    player_.pos.x = 4900;
    Frame();
    EXPECT_NE(SetStatusTbl[3].flags & SET_STATUS_ALIVE, 0);
    EXPECT_EQ(SetStatusTbl[3].spawnCount, 2);

    // A status with the never-cull bit stays.
    player_.pos.x = 0;
    SetStatusTbl[3].flags |= SET_STATUS_NOCULL;
    EXPECT_EQ(SetObjectCullFarSet(SetStatusTbl[3].task), 0);
    // A task without a status uses 410 squared.
    Task* loose = TaskSpawn(TASK_DATA1, 3, NoExec, "loose");
    loose->data1->pos.x = 405;
    EXPECT_EQ(SetObjectCullFarSet(loose), 0);
    loose->data1->pos.x = 415;
    EXPECT_EQ(SetObjectCullFarSet(loose), 1);
}

TEST_F(SetPlacement, TwoPlayersAndBadTypes) {
    TaskData1 p2{};
    p2.pos = {3000, 0, 0};
    PlayerData1Tbl[1] = &p2;
    Create({At(0, 3100), At(7, 0), At(0, 1000)});
    Frame();
    EXPECT_NE(SetStatusTbl[0].flags & SET_STATUS_ALIVE, 0);
    EXPECT_EQ(SetStatusTbl[1].flags & SET_STATUS_ALIVE, 0); // type 7 is outside the list
    EXPECT_EQ(SetStatusTbl[1].task, nullptr);
    EXPECT_EQ(SetStatusTbl[2].flags & SET_STATUS_ALIVE, 0);
    // Far from both players and without a camera: culled.
    p2.pos.x = 0;
    EXPECT_EQ(SetObjectCullFar(SetStatusTbl[0].task, 1000.0f), 1);
}

// A record at no place (not a number or infinite on an axis) is not placed, not even for the
// always-there and first-pass kinds that are placed wherever they lie; its status stops asking.
TEST_F(SetPlacement, ARecordAtNoPlaceIsNotPlaced) {
    const f32 nan = std::nanf(""), inf = HUGE_VALF;
    Create({At(1, nan), At(2, inf), Rec{1, {0, 0, 0}, {0, -inf, 0}, {0, 0, 0}}, At(1, 0)});
    Frame();
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(SetStatusTbl[i].flags & SET_STATUS_ALIVE, 0) << i;
        EXPECT_EQ(SetStatusTbl[i].flags & SET_STATUS_MAYSPAWN, 0) << i;
        EXPECT_EQ(SetStatusTbl[i].task, nullptr) << i;
    }
    EXPECT_NE(SetStatusTbl[3].flags & SET_STATUS_ALIVE, 0);
}

TEST_F(SetPlacement, RetireAndResets) {
    Create({At(0, 1), At(0, 2), At(0, 3), At(0, 4)});
    Frame();
    SetStatusTbl[0].userByte = 9;
    EXPECT_EQ(SetObjectUserByte(SetStatusTbl[0].task), 9);
    SetObjectRetireNoRespawn(SetStatusTbl[0].task);
    Frame();
    Frame();
    EXPECT_EQ(SetStatusTbl[0].flags, 0);
    EXPECT_EQ(SetStatusTbl[0].spawnCount, 1);

    SetStatusTbl[1].flags |= SET_STATUS_KEEP | SET_STATUS_STAGE;
    SetStatusTbl[2].flags |= SET_STATUS_STAGE | SET_STATUS_CHECK;
    SetStatusStageReset();
    EXPECT_EQ(SetStatusTbl[0].flags, SET_STATUS_MAYSPAWN);
    EXPECT_EQ(SetStatusTbl[0].userByte, 0);
    EXPECT_NE(SetStatusTbl[1].flags & SET_STATUS_STAGE, 0);
    EXPECT_EQ(SetStatusTbl[2].flags & SET_STATUS_STAGE, 0);
    EXPECT_EQ(SetFirstPassDone, 0);
    SetStatusRestartKeep();
    EXPECT_EQ(SetStatusTbl[2].flags, 0x8020);
    EXPECT_EQ(SetStatusTbl[1].flags, 0x8000);
    SetStatusRestartAll();
    EXPECT_EQ(SetStatusTbl[2].flags, 0x8000);
}

TEST_F(SetPlacement, RingTotal) {
    list_[0].clipFlags = 1 << SET_CLIP_RING_SHIFT;
    list_[1].clipFlags = 2 << SET_CLIP_RING_SHIFT;
    list_[2].clipFlags = 3 << SET_CLIP_RING_SHIFT;
    RingTotalBase = 100;
    Create({At(0, 1), At(1, 1, 0, 12), At(1, 1, 0, 0), At(2, 1, 3), At(2, 1, 2), At(3, 1)});
    EXPECT_EQ(RingTotal, 100 + 1 + 8 + 1 + 10);
}

// Damaged ring parameters: a count beyond any integer or not a number, and a kind that is not a
// number, count as the nearest end or as no rings, the count that is not a number with a line.
TEST_F(SetPlacement, RingTotalOfDamagedParameters) {
    list_[1].clipFlags = 2 << SET_CLIP_RING_SHIFT;
    list_[2].clipFlags = 3 << SET_CLIP_RING_SHIFT;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), huge = 3.0e9f;
    plat::DebugCaptureStart();
    Create({At(1, 1, 0, huge), At(1, 1, 0, -huge), At(1, 1, 0, nan), At(2, 1, nan), At(2, 1, huge)});
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(RingTotal, 8 + 1 + 1 + 0 + 0);
    EXPECT_NE(log.find("set: a ring row's count is not a number"), std::string::npos) << log;
}

TEST(SetRecordSwap, EachWordOncePerPass) {
    EXPECT_EQ(SetRecordWordsSwap(nullptr), 0);
    u32 rec[8];
    for (u32 i = 0; i < 8; ++i)
        rec[i] = 0x01020300u + i;
    ByteSwapBegin();
    EXPECT_EQ(SetRecordWordsSwap(rec), 1);
    EXPECT_EQ(SetRecordWordsSwap(rec), 1);
    ByteSwapEnd();
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(rec[i], kzSwap32(0x01020300u + i));
}

} // namespace
