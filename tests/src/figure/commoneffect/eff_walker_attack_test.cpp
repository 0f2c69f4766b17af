// Walker battle attacks: a missile or homing laser within 4 of its target sets the hit bit once
// and ends, one touched first ends with a spark and no hit; salvo sizes; the stage-29 arena
// limit; the beam's growth and shrinking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"
#include "tests/support/texture_archive.h"

namespace {

// Gathers the tasks hung below a parent into a vector, so a test can still go through them after
// some have been released from the ring.
std::vector<Task*> Kids(Task* parent) {
    return TaskRingLive(parent->child);
}

// Counts the tasks of level 5 whose first work byte is 33. The ring is circular, so the walk stops
// when the next task is the head again; an empty level gives 0.
int Sparks() {
    int n = 0;
    Task* head = TaskLevelHeads[5];
    for (Task* t = head; t; t = t->next == head ? nullptr : t->next)
        n += reinterpret_cast<const u8*>(t->work16)[0] == 33;
    return n;
}

// Sets up a duel on flat ground: slot 0 shoots along +x from a height of 10, and slot 1 is the
// target 100 away. Tests run single tasks by hand, so positions and flags can be changed between
// two steps.
class WalkerAttack : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ground = MakeObject(FlatGround(groundM, 1000.0f), {0, 0, 0});
        entries = {MakeEntry(&ground, {0, 0, 0}, 1500.0f, 1)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 7, PLBASE_VILLAIN_WALKER), nullptr);
        ASSERT_NE(TestFigureCreate(1, 6, PLBASE_FOX_WALKER), nullptr);
        PlayerData1Tbl[1]->pos = {100.0f, 0.0f, 0.0f};
        // The whole position history gets the same point as the current position, so a read of any
        // past frame also finds the target at x = 100.
        for (KZS_VECTOR& p : PlayerHistoryPos[1])
            p = {100.0f, 0.0f, 0.0f};
        shooter = reinterpret_cast<WalkerWork*>(PlayerWorkTbl[0]);
        for (KZS_VECTOR& p : shooter->salvoPoints)
            p = {0.0f, 10.0f, 0.0f};
        shooter->salvoDir = {1.0f, 0.0f, 0.0f};
        LandPolyCacheUpdate();
        GameFrameCount = 100;
        StageLost = 0;
        StageLoopState = 16;
        StageNumber = 12;
    }
    void TearDown() override {
        LandTestBase::TearDown();
        PlayerTablesFree();
        // The frame count and the stage number are globals that outlive the fixture, so they go
        // back to 0 for the next test.
        GameFrameCount = 0;
        StageNumber = 0;
    }
    // One missile of a salvo, launched.
    Task* Missile() {
        // Makes a full salvo and keeps only its first missile, the one with the highest index: 17
        // of 0 to 17. This holds only while the shooter's charId gives a salvo of 18.
        MissileSalvo(PlayerTaskTbl[0], 1);
        std::vector<Task*> all = Kids(PlayerTaskTbl[0]);
        for (size_t i = 1; i < all.size(); i++)
            TaskRelease(all[i]);
        Task* m = all[0];
        EXPECT_EQ(m->data1->index, 17);
        // With byte3 at 0 the next exec launches the missile at once, which the check of its step
        // routine confirms.
        m->data1->byte3 = 0;
        m->exec(m);
        EXPECT_TRUE(m->exec == MissileStep || m->exec == MissileStepArena);
        return m;
    }
    TestColliModel groundM;
    KZS_OBJECT ground{};
    std::vector<LandEntry> entries;
    LandTable table{};
    WalkerWork* shooter = nullptr;
};

TEST_F(WalkerAttack, AMissileAtItsTargetSetsTheHitBitOnceAndEnds) {
    Task* m = Missile();
    EXPECT_EQ(m->data1->pos.y, 10.0f);
    // 3 short of the target and 1 above its position, so about 3.16 away and inside the reach of
    // 4.
    m->data1->pos = {97.0f, 1.0f, 0.0f};
    m->exec(m);
    EXPECT_EQ(m->exec, TaskRelease);
    EXPECT_NE(PlayerData1Tbl[1]->status & PLST_HIT, 0);
    EXPECT_EQ(Sparks(), 0);
    // The hit bit is cleared before the level runs once more: the ended missile must then leave
    // the shooter's children without setting the bit again.
    PlayerData1Tbl[1]->status = 0;
    TaskRunLevel(1);
    EXPECT_EQ(PlayerData1Tbl[1]->status & PLST_HIT, 0);
    EXPECT_TRUE(Kids(PlayerTaskTbl[0]).empty());
}

TEST_F(WalkerAttack, AMissileTouchedFirstEndsWithASparkAndNoHit) {
    Task* m = Missile();
    m->data1->pos = {97.0f, 1.0f, 0.0f};
    // Raises the flag that a collision would leave. The position is the one that hits in the test
    // above, so a missing hit shows that the touch is looked at before the reach.
    m->data1->colli->flags |= COLLI_HIT;
    m->exec(m);
    EXPECT_EQ(m->exec, TaskRelease);
    EXPECT_EQ(PlayerData1Tbl[1]->status & PLST_HIT, 0);
    EXPECT_EQ(Sparks(), 1);
}

TEST_F(WalkerAttack, HomingLasersAtTheTargetHitItOnceAndEnd) {
    // Launched at the target's centre at the lowest speed (3.5): in reach after one step.
    ScriptedRandom rnd({0});
    KZS_VECTOR start = {0, 0, 0};
    PlayerBodyCentre(1, &start);
    const KZS_VECTOR dir = {1.0f, 0.0f, 0.0f};
    HomingLaserFan(&start, PlayerTaskTbl[0], 1, &dir);
    // The pointers are still read after the run below: a laser that ends there has only its exec
    // set to TaskRelease.
    std::vector<Task*> lasers = Kids(PlayerTaskTbl[0]);
    ASSERT_EQ(lasers.size(), 16u);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(lasers[i]->data1->byte3, i);
        EXPECT_EQ(ColliGetKind(lasers[i]), 1);
    }
    // A touched laser ends along with the rest, but unlike a missile it leaves no spark.
    lasers[0]->data1->colli->flags |= COLLI_HIT; // touched before it arrives
    TaskRunChildren(PlayerTaskTbl[0]);
    int ended = 0;
    for (Task* t : lasers)
        ended += t->exec == TaskRelease;
    EXPECT_EQ(ended, 16);
    EXPECT_NE(PlayerData1Tbl[1]->status & PLST_HIT, 0);
    EXPECT_EQ(Sparks(), 0);
}

TEST_F(WalkerAttack, SalvoSizesAndTheArenaLimit) {
    MissileSalvo(PlayerTaskTbl[0], 1);
    EXPECT_EQ(Kids(PlayerTaskTbl[0]).size(), 18u);
    TaskReleaseChildren(PlayerTaskTbl[0]);
    PlayerWorkTbl[0]->charId = 14;
    MissileSalvo(PlayerTaskTbl[0], 1);
    std::vector<Task*> big = Kids(PlayerTaskTbl[0]);
    ASSERT_EQ(big.size(), 36u);
    EXPECT_EQ(big[0]->data1->index, 35);
    EXPECT_EQ(big[0]->data1->byte3, 35);
    EXPECT_EQ(big[35]->data1->index, 0);
    TaskReleaseChildren(PlayerTaskTbl[0]);
    // The charId goes back to 7 because Missile() expects the first index of an 18-missile salvo.
    PlayerWorkTbl[0]->charId = 7;

    // Set before the launch, since the launched missile must already have the arena step as its
    // exec.
    StageNumber = 29;
    Task* m = Missile();
    EXPECT_EQ(m->exec, MissileStepArena);
    Task* target = PlayerTaskTbl[1];
    // The target moves to the side opposite the launch direction, and its history moves with it.
    // The missile has to pass the limit without coming within reach of it.
    target->data1->pos = {-100.0f, 0.0f, 0.0f};
    for (KZS_VECTOR& p : PlayerHistoryPos[1])
        p = {-100.0f, 0.0f, 0.0f};
    m->data1->pos = {0.0f, 10.0f, 0.0f};
    int steps = 0;
    // The radius is measured in x and z only and checked before each step, so the missile must end
    // in the very step that takes it past 190.
    while (m->exec != TaskRelease && steps < 200) {
        const f32 r = std::sqrt(m->data1->pos.x * m->data1->pos.x + m->data1->pos.z * m->data1->pos.z);
        EXPECT_LE(r, 190.0f);
        m->exec(m);
        steps++;
    }
    EXPECT_EQ(m->exec, TaskRelease);
    EXPECT_GT(std::sqrt(m->data1->pos.x * m->data1->pos.x + m->data1->pos.z * m->data1->pos.z), 190.0f);
    EXPECT_EQ(Sparks(), 1);
}

TEST_F(WalkerAttack, TheBeamGrowsToThirtyFiveAndShrinksByOne) {
    Task* beam = WalkerEffTaskChild(nullptr, BeamStep);
    ASSERT_NE(beam, nullptr);
    reinterpret_cast<u8*>(beam->work16)[1] = 0;
    BeamInit(beam);
    EXPECT_EQ(ColliGetKind(beam), 3);
    EXPECT_EQ(beam->data1->kind, 6);
    PlayerWorkTbl[0]->walkerVec[1] = {0.0f, 0.0f, 1.0f};
    PlayerWorkTbl[0]->nodePos[10] = {1.0f, 2.0f, 3.0f};
    // The beam grows while its walker's action is 65; any other value here, such as the 1 set
    // below, starts the shrinking.
    PlayerData1Tbl[0]->action = 65;
    ColliShape& s = beam->data1->colli->shapes[0];
    for (int f = 1; f <= 80; f++) {
        beam->exec(beam);
        // The radius starts at 5 and gains 0.5 a step: 5.5 after the first and 35 after the 60th.
        // The last 20 steps check that it stays there.
        EXPECT_FLOAT_EQ(s.a, std::fmin(5.0f + 0.5f * f, 35.0f)) << f;
    }
    EXPECT_EQ(beam->data1->pos.z, 3.0f);
    EXPECT_EQ(beam->disp2, BeamDisplay);
    EXPECT_EQ(s.centre.y, 535.0f);
    PlayerData1Tbl[0]->action = 1;
    int shrink = 0;
    while (beam->exec != TaskRelease && shrink < 100) {
        beam->exec(beam);
        shrink++;
        if (shrink == 1) {
            EXPECT_FLOAT_EQ(s.a, 34.0f);
        }
        PlayerData1Tbl[0]->action = 65; // once shrinking, it does not grow again
    }
    // Each step takes 1 off 35, so the 35th brings the radius to 0 and ends the beam.
    EXPECT_EQ(shrink, 35);
    // The beam has no parent and no level is run here, so the test makes the release call itself.
    TaskRelease(beam);
}

// Walkers C and D draw their missiles and three-piece beams with the data module's models of
// their own; without the module, or without the walker's own texture list or with one its archive
// did not fill (it did not load), the displays draw nothing (they drew with whatever list an
// earlier display left current).
TEST_F(WalkerAttack, WalkersCAndDDrawTheirOwnMissilesAndBeams) {
    GpuFixture harness;
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    KZS_TEXTURE_LIST walkTex{}, bodyTex{};
    const TextureListsLoaded loaded({&walkTex, &bodyTex}, 1); // as after the walker's archives' loads
    // The entry is zeroed but the list still counts 1, so the count alone cannot tell it from a
    // filled list.
    KZS_TEXTURE_NAME none[1] = {};
    KZS_TEXTURE_LIST unloaded = {none, 1}; // its archive did not load
    shooter->walkTex = &walkTex;
    auto draws = [&harness](size_t first) { return (int)(harness.gpu.draws.size() - first); }; // one a model
    // The module and the walker's list; no module; no list; a list its archive did not fill.
    for (const int pass : {0, 1, 2, 3}) {
        const bool module = pass != 1;
        shooter->texList = pass == 2 ? nullptr : pass == 3 ? &unloaded : &bodyTex;
        const bool drawn = pass == 0;
        // Pass 3 loads while the module of pass 2 is still in place, and the call must report 1
        // then too.
        if (module)
            ASSERT_EQ(LoadDataLibrary(), 1);
        else
            DataLibraryUnload();
        for (const s32 id : {13, 14}) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass << " id " << id);
            PlayerWorkTbl[0]->charId = (u8)id;
            Task* missile = WalkerEffTaskChild(PlayerTaskTbl[0], MissileLaunch);
            ASSERT_NE(missile, nullptr);
            missile->exec(missile);
            ASSERT_NE(missile->disp, nullptr);
            Task* beam = WalkerEffTaskChild(nullptr, BeamStep);
            ASSERT_NE(beam, nullptr);
            BeamInit(beam);
            PlayerData1Tbl[0]->action = 65;
            PlayerWorkTbl[0]->walkerVec[1] = {0.0f, 0.0f, 1.0f};
            PlayerWorkTbl[0]->nodePos[10] = {0.0f, 10.0f, 0.0f}; // where the missile is drawn
            // One step places the beam at the walker's node before it is drawn.
            beam->exec(beam);
            kzInitMatrixStack();
            size_t first = harness.gpu.draws.size();
            missile->disp(missile);
            EXPECT_EQ(draws(first), drawn ? 1 : 0);
            // Counted afresh, so the missile's draw is not taken for a piece of the beam.
            first = harness.gpu.draws.size();
            beam->disp2(beam);
            EXPECT_EQ(draws(first), drawn ? 3 : 0);
            // Both displays must pop every matrix they push, even when they draw nothing.
            EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
            TaskRelease(missile);
            TaskRelease(beam);
        }
    }
    // The lists are locals of this test while the walker's work lives until TearDown, so its
    // pointers to them are cleared first.
    shooter->walkTex = nullptr;
    shooter->texList = nullptr;
    DataLibraryUnload();
}

} // namespace
