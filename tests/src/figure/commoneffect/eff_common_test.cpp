// Effect textures and the effect task pattern: the holders share, release and reload their
// lists; the creators leave nothing behind on a failed allocation; the player points and the
// character texture choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/figure/commoneffect/commoneffect.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/test_figure.h"
#include "tests/support/texture_archive.h"

namespace {

// Copies by iterator range, so zero bytes inside the archive are kept; building the string from a
// bare char pointer would stop at the first one.
std::string Bytes(const std::vector<u8>& v) {
    return std::string(v.begin(), v.end());
}

// The task rings, texture holders and player tables are globals shared by the tests. Each test
// must end with its tasks released, because the checks on a level's head task count on a ring that
// held nothing before.
class EffCommon : public ::testing::Test {
  protected:
    void SetUp() override { PlayerTablesReset(); }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
    }
};

TEST_F(EffCommon, HoldersShareTheirListReleaseItAndLoadItAgain) {
    ResourceFolder res;
    // The made counter counts textures created and does not drop on release, so a reload shows up
    // as a further EFF_TEX_COUNT.
    FakeTextureSlots slots;
    // Must be in place before the first load. It is the one archive in the folder, and both the
    // Tarvo and the metal loader fill their lists from it.
    res.Put("S_EFFTEX.PRS", Bytes(PrsEncode(TextureArchiveImage(EFF_TEX_COUNT))));

    EffTexLoadTarvo();
    Task* holder = EffTexHolder[EFFTEX_TARVO];
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->name, "ManTex");
    EXPECT_EQ(TaskLevelHeads[0], holder);
    EXPECT_EQ(slots.made, EFF_TEX_COUNT);
    ASSERT_NE(EffTexListTarvo.entries[0].slot, nullptr);
    EXPECT_STREQ(EffTexListTarvo.entries[38].name, "ef_firesum");

    EffTexLoadTarvo(); // the second hero of a two-player game
    EXPECT_EQ(EffTexHolder[EFFTEX_TARVO], holder);
    EXPECT_EQ(slots.made, EFF_TEX_COUNT);

    EffTexLoadMetalTarvo(); // the same archive into a list of its own
    ASSERT_NE(EffTexHolder[EFFTEX_METAL], nullptr);
    EXPECT_NE(EffTexHolder[EFFTEX_METAL], holder);
    EXPECT_EQ(slots.made, 2 * EFF_TEX_COUNT);
    EXPECT_NE(EffTexListMetalTarvo.entries[0].slot, nullptr);
    EXPECT_STREQ(EffTexListMetalTarvo.entries[0].name, "sh_ball_a");

    // Releasing the holder clears its own pointer and the slots of its own list; the metal list,
    // loaded from the same archive, keeps its textures.
    TaskRelease(holder);
    EXPECT_EQ(EffTexHolder[EFFTEX_TARVO], nullptr);
    EXPECT_EQ(EffTexListTarvo.entries[0].slot, nullptr);
    EXPECT_NE(EffTexListMetalTarvo.entries[0].slot, nullptr);
    EffTexLoadTarvo();
    EXPECT_NE(EffTexHolder[EFFTEX_TARVO], nullptr);
    // Three loads created textures: Tarvo, metal, and Tarvo again after its release. The repeated
    // call while the holder lived added none.
    EXPECT_EQ(slots.made, 3 * EFF_TEX_COUNT);
    EXPECT_NE(EffTexListTarvo.entries[0].slot, nullptr);

    // A missing archive leaves the list empty; the holder is still made.
    EffTexLoadDravik();
    EXPECT_NE(EffTexHolder[EFFTEX_DRAVIK], nullptr);
    EXPECT_EQ(EffTexListDravik.entries[0].slot, nullptr);
    TaskReleaseAll();
    for (Task* h : EffTexHolder)
        EXPECT_EQ(h, nullptr);
}

TEST_F(EffCommon, CreatorsGiveALevelThreeTaskOrNothing) {
    Task* a = EffectTaskCreate(NullRoutine);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "exec");
    EXPECT_EQ(TaskLevelHeads[3], a);
    EXPECT_EQ(EffWork(a)->size, 0.0f);
    Task* t = EffectTrailTaskCreate(NullRoutine);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->data1, nullptr);
    EXPECT_NE(t->work16, nullptr);
    Task* s = EffectSparkTaskCreate();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->exec, FireSparkExec);
    // Empties level 3, since the cases below take a null head as proof that nothing was left
    // behind.
    TaskReleaseAll();

    struct Case {
        int ok; // allocations that succeed
        bool trail;
    } cases[] = {{0, false}, {1, false}, {0, true}, {1, true}, {2, true}};
    // Each case stops the creator at a different allocation: the plain one at its first or second,
    // the trail one at its first, second or third.
    for (const Case& c : cases) {
        MemoryProbe probe;
        probe.failAfter(c.ok);
        Task* task = c.trail ? EffectTrailTaskCreate(NullRoutine) : EffectTaskCreate(NullRoutine);
        probe.failAfter(1 << 30);
        EXPECT_EQ(task, nullptr) << c.ok << " " << c.trail;
        // A null result alone would not reveal a half-built task still linked in the ring.
        EXPECT_EQ(TaskLevelHeads[3], nullptr) << c.ok << " " << c.trail;
    }
}

TEST_F(EffCommon, PlayerPointsAndTextureChoice) {
    ASSERT_NE(TestFigureCreate(0, 6, PLBASE_FOX_WALKER), nullptr);
    ASSERT_NE(TestFigureCreate(1, 0, PLBASE_HERO), nullptr);
    for (s32 p = 0; p < 2; p++) {
        PlayerWorkTbl[p]->nodePos[4] = {1.0f, 2.0f, 3.0f};
        PlayerWorkTbl[p]->nodePos[6] = {4.0f, 5.0f, 6.0f};
    }
    KZS_VECTOR v = {9.0f, 9.0f, 9.0f};
    // The point depends on the character: the walker in slot 0 yields node 4 (x = 1), the hero in
    // slot 1 node 6 (x = 4).
    PlayerEffectPoint(0, &v);
    EXPECT_EQ(v.x, 1.0f);
    PlayerEffectPoint(1, &v);
    EXPECT_EQ(v.x, 4.0f);

    PlayerData1Tbl[1]->pos = {10.0f, 0.0f, 20.0f};
    PlayerBodyCentre(1, &v);
    EXPECT_FLOAT_EQ(v.x, 10.0f);
    // The figure stands at y = 0, so the centre's y is the bare centre height.
    EXPECT_FLOAT_EQ(v.y, PlayerWorkTbl[1]->phys.centerHeight);
    EXPECT_FLOAT_EQ(v.z, 20.0f);
    // Only players 0 and 1 exist here. For other numbers both functions must leave the vector as
    // it was, hence the 9s set anew in each pass.
    for (s32 p : {-1, 2, 8, 127}) {
        v = {9.0f, 9.0f, 9.0f};
        PlayerBodyCentre(p, &v);
        PlayerEffectPoint(p, &v);
        EXPECT_EQ(v.x, 9.0f) << p;
        EXPECT_EQ(v.y, 9.0f) << p;
    }

    struct Case {
        s8 charId, base;
        KZS_TEXTURE_LIST* list;
    } cases[] = {{0, 0, &EffTexListTarvo},
                 {1, 1, &EffTexListDravik},
                 {8, 0, &EffTexListLirra},
                 {12, 1, &EffTexListMetalTarvo},
                 {4, 4, &EffTexListDravik}};
    // Neither field settles the list by itself: base 1 gives Dravik's list for character 1 but the
    // metal list for 12, while characters 1 and 4 share Dravik's.
    for (const Case& c : cases) {
        PlayerWork pw{};
        pw.charId = c.charId;
        pw.baseChar = c.base;
        EXPECT_EQ(EffTexListFor(&pw), c.list) << (int)c.charId;
    }
}

} // namespace
