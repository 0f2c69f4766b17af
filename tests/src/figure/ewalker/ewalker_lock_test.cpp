// Walker lock-on and homing lasers in the stage frame loop: which targets the laser sight marks
// (the near and far cones of enemies, the other walker between 50 and 500 units, a box in the
// sight shielding what is behind it), at most 32 marks and the sight lasting 360 frames of
// holding after a shot; the lasers' speed in one-player play, two-player play and against the
// computer walker; a blast growing from 2 to 50 by 3; the bonus of
// a single counted defeat paid once 61 frames have been counted after the chain emptied; and the
// two-player respawn filling the gauge for the variant; a restart ending the lasers and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/memmgr.h"
#include "src/player_miss.h"
#include "tests/src/figure/ewalker/walker_fixture.h"

namespace {

using walker_test::Walker;

class WalkerLock : public Walker {
  protected:
    // The point r units from the eye, turned by degrees from the sight in the horizontal plane.
    KZS_VECTOR FromEye(f32 r, f32 degrees) const {
        const KZS_VECTOR eye = ww->head.nodePos[WALKER_EYE];
        const f32 a = atan2f(ww->head.walkerVec[WALKER_SIGHT].z, ww->head.walkerVec[WALKER_SIGHT].x) +
                      degrees * 3.14159265f / 180.0f;
        return {eye.x + r * cosf(a), eye.y, eye.z + r * sinf(a)};
    }
    // One frame of the sight held with a scan due and no shot: 1 when a mark was placed on
    // target; then the sight runs out so that the mark ends unlaunched.
    bool MarksInOneFrame(Task* target, Task* const* link) {
        ww->shotCooldown = 120; // a press finds the gun cooling: no bullet
        ww->sightTime = 360;
        ww->lockDelay = 0;
        Hold(plat::PAD_SLOT_B, true);
        Frame();
        const bool marked = ww->lockCount == 1 && ww->markChain &&
                            SlotAs<WalkerMark*>(ww->markChain->work16)->target == target && *link;
        ww->sightTime = 1;
        Frame();
        Frame();
        EXPECT_EQ(ww->lockCount, 0);
        EXPECT_EQ(*link, nullptr);
        Hold(plat::PAD_SLOT_B, false);
        Frame();
        EXPECT_EQ(ww->laserCount, 0);
        return marked;
    }
};

TEST_F(WalkerLock, ConesOfEnemiesAndOfTheOtherWalker) {
    Play();
    Task* enemy = FakeEnemyCreate(FromEye(100.0f, 180.0f));
    ASSERT_NE(enemy, nullptr);
    struct Case {
        f32 r, degrees;
        bool marked;
    };
    // Near (within 50): 45 degrees and 30 from the line; far (to 400): 15 degrees and 60.
    const Case enemyCases[] = {
        {40, 40, true},   {40, 47, false},  {48, 40, false}, // 31 from the line
        {48, 30, true},   {52, 30, false},  {200, 14, true},  {200, 16, false},
        {300, 13, false}, // 67 from the line
        {390, 5, true},   {410, 3, false},
    };
    for (const Case& c : enemyCases) {
        SCOPED_TRACE(testing::Message() << "enemy " << c.r << " at " << c.degrees);
        enemy->data1->pos = FromEye(c.r, c.degrees);
        Frame(); // the collision lists take the new place
        EXPECT_EQ(MarksInOneFrame(enemy, reinterpret_cast<Task* const*>(&EnemyWorkOf(enemy)->lockOn)), c.marked);
    }
    enemy->data1->pos = FromEye(100.0f, 180.0f); // behind, out of every cone

    // The other walker: from 50 to 500 units, within 6 degrees and 30 of the line.
    WalkerWork* other = CreateCorvinWalker(1);
    ASSERT_NE(other, nullptr);
    TaskData1* od = PlayerData1Tbl[1];
    const Case walkerCases[] = {{100, 3, true},  {100, 7, false}, {45, 2, false},
                                {480, 2, true},  {520, 1, false}, {300, 5, true}};
    for (const Case& c : walkerCases) {
        SCOPED_TRACE(testing::Message() << "walker " << c.r << " at " << c.degrees);
        const KZS_VECTOR p = FromEye(c.r, c.degrees);
        od->pos = {p.x, d->pos.y, p.z}; // its body's centre at eye height
        od->timer = 600;                // no hurt on the way
        Frame();
        EXPECT_EQ(MarksInOneFrame(PlayerTaskTbl[1], &other->lockedBy), c.marked);
    }
    // A walker holds one mark however long the sight stays on it.
    const KZS_VECTOR p = FromEye(100.0f, 3.0f);
    od->pos = {p.x, d->pos.y, p.z};
    Frame();
    ww->shotCooldown = 120;
    ww->sightTime = 360;
    ww->lockDelay = 0;
    Sight(20);
    EXPECT_EQ(ww->lockCount, 1);
    EXPECT_NE(other->lockedBy, nullptr);
    Hold(plat::PAD_SLOT_B, false);
}

// A walker released while the other walker's mark is on it (the stage's end or a cut-scene
// releasing the players one after the other) leaves no mark naming its freed task: the mark then
// ends at its next step and gives its count back.
TEST_F(WalkerLock, AMarkedWalkerReleasedLeavesNoMarkOnIt) {
    Play();
    WalkerWork* other = CreateCorvinWalker(1);
    ASSERT_NE(other, nullptr);
    const KZS_VECTOR p = FromEye(100.0f, 3.0f);
    PlayerData1Tbl[1]->pos = {p.x, d->pos.y, p.z};
    PlayerData1Tbl[1]->timer = 600; // no hurt on the way
    Frame();
    ww->shotCooldown = 120;
    ww->sightTime = 360;
    ww->lockDelay = 0;
    Sight(1);
    ASSERT_EQ(ww->lockCount, 1);
    Task* const mark = ww->markChain;
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(other->lockedBy, mark);
    TaskRelease(PlayerTaskTbl[1]);
    ASSERT_EQ(SlotAs<WalkerMark*>(mark->work16)->target, nullptr);
    Frame();
    EXPECT_EQ(ww->lockCount, 0);
    EXPECT_EQ(ww->markChain, nullptr);
    Hold(plat::PAD_SLOT_B, false);
}

// An enemy released while a mark or a flying laser is on it, by a release that runs no enemy
// destructor (a part that frees itself with an empty one, a child released with its parent),
// leaves no mark or laser naming its freed task: they end at their next step.
TEST_F(WalkerLock, AMarkedEnemyReleasedWithoutItsDestructorLeavesNoMarkOnIt) {
    Play();
    for (const bool flying : {false, true}) {
        SCOPED_TRACE(flying ? "laser" : "mark");
        Task* enemy = FakeEnemyCreate(FromEye(300.0f, 0.0f));
        ASSERT_NE(enemy, nullptr);
        Frame();
        ww->shotCooldown = 120;
        ww->sightTime = 360;
        ww->lockDelay = 0;
        Sight(1);
        ASSERT_EQ(ww->lockCount, 1);
        Task* const mark = ww->markChain;
        ASSERT_NE(mark, nullptr);
        if (flying) {
            Hold(plat::PAD_SLOT_B, false);
            ASSERT_GE(Until(20, [&] { return Children(HomingLaserStep) == 1; }), 0);
        }
        TaskRelease(enemy);
        EXPECT_EQ(SlotAs<WalkerMark*>(mark->work16)->target, nullptr);
        Hold(plat::PAD_SLOT_B, false);
        Frame();
        Frame();
        EXPECT_EQ(ww->lockCount, 0);
        EXPECT_EQ(ww->laserCount, 0);
        EXPECT_EQ(Children(WalkerMarkStep) + Children(HomingLaserStep), 0);
    }
}

// A target in the enemies' lists whose 64-byte slot holds a record of another kind (an object's
// or a boss's own, not one the enemy routines made) has no mark link to keep: the sight passes it
// over and writes nothing into that record, where before it took the record for an enemy's.
TEST_F(WalkerLock, ATargetWithoutAnEnemyRecordIsNotMarked) {
    Play();
    Task* obj = FakeEnemyCreate(FromEye(100.0f, 0.0f));
    ASSERT_NE(obj, nullptr);
    // The same bytes zeroed, but not made by the enemy routines.
    void* own = MemCallocG(1, sizeof(EnemyWork), "..\\..\\tests\\ewalker_lock", 1);
    ASSERT_NE(own, nullptr);
    MemFreeG(EnemyWorkOf(obj), "..\\..\\tests\\ewalker_lock", 2);
    SlotSet(obj->work64, own);
    ASSERT_EQ(EnemyWorkKnown(obj), nullptr);
    Frame();
    Task* const* link = reinterpret_cast<Task* const*>(&static_cast<EnemyWork*>(own)->lockOn);
    EXPECT_FALSE(MarksInOneFrame(obj, link));
    EXPECT_EQ(*link, nullptr);
}

// A box target (kind 23) is never marked, but one that the sight's segment crosses and that is
// nearer than an enemy takes the scan, so the enemy behind it is not marked; a box beside the
// sight line (within the reach of its size yet not crossed) leaves the enemy to the scan.
TEST_F(WalkerLock, ABoxInTheSightShieldsWhatIsBehind) {
    Play();
    Task* enemy = FakeEnemyCreate(FromEye(200.0f, 3.0f));
    Task* box = FakeEnemyCreate(FromEye(100.0f, 180.0f));
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(box, nullptr);
    box->data1->kind = 23;
    box->data1->scale = {10.0f, 10.0f, 10.0f};
    struct Case {
        f32 r, degrees; // the box's place
        bool enemyMarked;
    };
    const Case cases[] = {{100, 0, false}, {100, 22, true}, {100, 180, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.r << " at " << c.degrees);
        box->data1->pos = FromEye(c.r, c.degrees);
        Frame();
        EXPECT_EQ(MarksInOneFrame(enemy, reinterpret_cast<Task* const*>(&EnemyWorkOf(enemy)->lockOn)),
                  c.enemyMarked);
        EXPECT_EQ(EnemyWorkOf(box)->lockOn, nullptr);
    }
}

// Thirty-three enemies ahead: a mark every 8 frames, never more than 32; once 360 frames of the
// sight have passed the unlaunched marks end and a release launches nothing.
TEST_F(WalkerLock, AtMost32MarksWhileTheSightLasts) {
    Play();
    std::vector<Task*> enemies;
    for (int i = 0; i < 33; i++) {
        enemies.push_back(FakeEnemyCreate(FromEye(100.0f + 8.0f * i, i % 2 ? 9.0f : -9.0f)));
        ASSERT_NE(enemies.back(), nullptr);
    }
    Frame();
    Hold(plat::PAD_SLOT_B, true);
    int frames = 0;
    for (; frames < 300; frames++)
        Frame();
    EXPECT_EQ(ww->lockCount, 32);
    int marked = 0;
    for (Task* e : enemies)
        marked += EnemyWorkOf(e)->lockOn != nullptr;
    EXPECT_EQ(marked, 32);
    for (; frames < 360; frames++)
        Frame();
    EXPECT_EQ(ww->lockCount, 32); // the 360th frame of the sight
    Frame();
    Frame();
    EXPECT_EQ(ww->sightTime, 0);
    EXPECT_EQ(ww->lockCount, 0);
    for (Task* e : enemies)
        EXPECT_EQ(EnemyWorkOf(e)->lockOn, nullptr);
    Hold(plat::PAD_SLOT_B, false);
    Frame();
    EXPECT_EQ(ww->laserCount, 0);
    EXPECT_EQ(TaskFindByName("WalkerTimeSubtractingTask"), nullptr);
}

// A laser flies 5 units a frame in one-player play, 1.7 in two-player play or while player 2 is
// the computer walker.
TEST_F(WalkerLock, LaserSpeedByPlay) {
    Play();
    struct Case {
        u8 twoPlayer;
        bool computer;
        f32 speed;
    };
    const Case cases[] = {{0, false, 5.0f}, {1, false, 1.7f}, {0, true, 1.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two-player " << (int)c.twoPlayer << " computer " << c.computer);
        if (c.computer) {
            ASSERT_NE(CreateCorvinWalker(1), nullptr);
            PlayerData1Tbl[1]->kind = 3;
            PlayerData1Tbl[1]->pos = FromEye(200.0f, 180.0f);
        }
        Task* enemy = FakeEnemyCreate(FromEye(150.0f, 6.0f));
        ASSERT_NE(enemy, nullptr);
        Frame();
        ASSERT_GE(Until(30, [&] { return ww->shotCooldown == 0; }), 0);
        ww->lockDelay = 0; // the last row's lock delay counts down only while the sight is held
        Sight(2);
        Hold(plat::PAD_SLOT_B, false);
        TwoPlayerMode = c.twoPlayer;
        ASSERT_GE(Until(40, [&] { return Children(HomingLaserStep) > 0; }), 0);
        Task* laser = nullptr;
        for (Task* t : TaskRingLive(PlayerTaskTbl[0]->child))
            if (t->exec == HomingLaserStep) laser = t;
        ASSERT_NE(laser, nullptr);
        for (int f = 0; f < 3; f++) {
            const KZS_VECTOR before = laser->data1->pos;
            Frame();
            ASSERT_EQ(laser->exec, HomingLaserStep);
            const KZS_VECTOR p = laser->data1->pos;
            EXPECT_NEAR(std::sqrt((p.x - before.x) * (p.x - before.x) + (p.y - before.y) * (p.y - before.y) +
                                  (p.z - before.z) * (p.z - before.z)),
                        c.speed, 1e-3f);
        }
        // The target goes as an enemy does: its mark link cleared, the laser ends.
        if (EnemyWork* ew = EnemyWorkOf(enemy); ew && ew->lockOn) TargetMarkClear(ew);
        TaskRetire(enemy);
        ASSERT_GE(Until(10, [&] { return ww->laserCount == 0; }), 0);
        TwoPlayerMode = 0;
        if (c.computer) TaskRelease(PlayerTaskTbl[1]);
    }
}

// A laser's homing weight is its own flight age, from 0 at its launch, whatever the age of the
// mark it was: its first step keeps the launcher's heading, its second turns by a weight of 1 in
// 30 toward the target.
TEST_F(WalkerLock, TheHomingWeightIsTheLasersFlightAge) {
    Play();
    Task* enemy = FakeEnemyCreate(FromEye(150.0f, 6.0f));
    ASSERT_NE(enemy, nullptr);
    Frame();
    Sight(12); // the mark is older than its seven frames of sight animation
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(40, [&] { return Children(HomingLaserStep) > 0; }), 0);
    Task* laser = nullptr;
    for (Task* t : TaskRingLive(PlayerTaskTbl[0]->child))
        if (t->exec == HomingLaserStep) laser = t;
    ASSERT_NE(laser, nullptr);
    const WalkerMark* m = SlotAs<WalkerMark*>(laser->work16);
    ASSERT_EQ(m->age, 7);
    const auto unit = [](KZS_VECTOR v) {
        const f32 n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return KZS_VECTOR{v.x / n, v.y / n, v.z / n};
    };
    const KZS_VECTOR launch = unit(laser->data1->scale);
    Frame();
    ASSERT_EQ(laser->exec, HomingLaserStep);
    KZS_VECTOR dir = laser->data1->scale;
    EXPECT_NEAR(dir.x, launch.x, 1e-5f);
    EXPECT_NEAR(dir.y, launch.y, 1e-5f);
    EXPECT_NEAR(dir.z, launch.z, 1e-5f);
    const KZS_VECTOR at = laser->data1->pos;
    const KZS_VECTOR to = unit({m->point.x - at.x, m->point.y - at.y, m->point.z - at.z});
    ASSERT_LT(to.x * dir.x + to.y * dir.y + to.z * dir.z, 0.99f); // the target lies off its heading
    const KZS_VECTOR want = unit({to.x + 29.0f * dir.x, to.y + 29.0f * dir.y, to.z + 29.0f * dir.z});
    Frame();
    ASSERT_EQ(laser->exec, HomingLaserStep);
    dir = laser->data1->scale;
    EXPECT_NEAR(dir.x, want.x, 1e-5f);
    EXPECT_NEAR(dir.y, want.y, 1e-5f);
    EXPECT_NEAR(dir.z, want.z, 1e-5f);
    EXPECT_EQ(m->age, 7); // the mark's own age stays that of its sight
}

// With the laser-blast upgrade the laser becomes a blast on arrival whose radius grows 2, 5, ...
// 47 and ends at 50; its defeat is the salvo's one counted kill: 100 points and voice 1650, paid
// when 61 frames have been counted after the chain emptied.
TEST_F(WalkerLock, BlastGrowsAndASingleKillPaysOneHundred) {
    Play();
    ww->head.upgrades = 0x400000;
    Task* enemy = FakeEnemyCreate(FromEye(120.0f, 6.0f));
    ASSERT_NE(enemy, nullptr);
    const int defeats = FakeEnemyDefeats();
    Frame();
    Sight(2);
    Hold(plat::PAD_SLOT_B, false);
    Frame();
    Task* launch = TaskFindByName("WalkerTimeSubtractingTask");
    ASSERT_NE(launch, nullptr);
    WalkerLaunchRecord* r = SlotAs<WalkerLaunchRecord*>(launch->work16);
    EXPECT_EQ(r->grade, 0); // one countable mark
    ASSERT_GE(Until(80, [&] { return Children(LaserBlastStep) > 0; }), 0);
    Task* blast = nullptr;
    for (Task* t : TaskRingLive(PlayerTaskTbl[0]->child))
        if (t->exec == LaserBlastStep) blast = t;
    ASSERT_NE(blast, nullptr);
    std::vector<f32> radii;
    while (blast->exec == LaserBlastStep && radii.size() < 40) {
        radii.push_back(blast->data1->scale.x);
        Frame();
    }
    std::vector<f32> want;
    for (f32 x = 2.0f; x < 50.0f; x += 3.0f)
        want.push_back(x);
    EXPECT_EQ(radii, want);
    EXPECT_EQ(blast->data1->scale.x, 50.0f);
    EXPECT_EQ(FakeEnemyDefeats() - defeats, 1);
    ASSERT_GE(Until(5, [&] { return r->chain == nullptr; }), 0);
    EXPECT_EQ(r->grade, 1);
    const int frames = Until(100, [] { return TaskFindByName("DispTechniqueScore") != nullptr; });
    EXPECT_EQ(frames, 62); // 61 frames counted, paid in the next
    Task* popup = TaskFindByName("DispTechniqueScore");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(reinterpret_cast<const s16*>(popup->work16)[1], 100);
    EXPECT_EQ(MusicStatePtr->voice[VoiceLastChannel].clip, 1650);
}

// A hurt walker keeps the lasers already flying: they reach their targets; the marks not yet
// launched end with the bonus.
TEST_F(WalkerLock, HurtKeepsTheLasersAlreadyFlying) {
    Play();
    ww->head.upgrades = 0x400000;
    const int defeats = FakeEnemyDefeats();
    Task* enemies[3];
    for (int i = 0; i < 3; i++) {
        enemies[i] = FakeEnemyCreate(FromEye(150.0f + 50.0f * i, i % 2 ? 6.0f : -6.0f));
        ASSERT_NE(enemies[i], nullptr);
    }
    Frame();
    Sight(18); // three marks
    ASSERT_EQ(ww->lockCount, 3);
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(20, [&] { return Children(HomingLaserStep) == 1; }), 0);
    d->action = 15; // hurt with one laser out
    d->timer = 120;
    Frame();
    EXPECT_EQ(TaskFindByName("WalkerTimeSubtractingTask"), nullptr);
    EXPECT_EQ(Children(HomingLaserStep), 1);
    ASSERT_GE(Until(120, [&] { return ww->laserCount == 0; }), 0);
    EXPECT_EQ(FakeEnemyDefeats() - defeats, 1);
    Until(70, [] { return false; });
    EXPECT_EQ(TaskFindByName("DispTechniqueScore"), nullptr);
}

// A restart while one laser flies and two marks wait for their launch: the lasers and marks end
// with the life they were fired in, and the walker's counts come back to none.
TEST_F(WalkerLock, ARestartEndsTheLasersAndMarks) {
    Play();
    Task* enemies[3];
    for (int i = 0; i < 3; i++) {
        enemies[i] = FakeEnemyCreate(FromEye(150.0f + 50.0f * i, i % 2 ? 6.0f : -6.0f));
        ASSERT_NE(enemies[i], nullptr);
    }
    Frame();
    Sight(18); // three marks
    ASSERT_EQ(ww->lockCount, 3);
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(20, [&] { return Children(HomingLaserStep) == 1; }), 0);
    ASSERT_GT(Children(WalkerMarkStep), 0);
    RestartPrep();
    ASSERT_NE(PlayerTaskTbl[0], nullptr);
    EXPECT_EQ(Children(HomingLaserStep), 0);
    EXPECT_EQ(Children(WalkerMarkStep), 0);
    Frame();
    EXPECT_EQ(Children(HomingLaserStep), 0);
    EXPECT_EQ(Children(WalkerMarkStep), 0);
    EXPECT_EQ(ww->laserCount, 0);
    EXPECT_EQ(ww->lockCount, 0);
}

// The player core's two-player respawn fills a walker's gauge for its variant: 12 with armour.
TEST_F(WalkerLock, RespawnFillsTheGaugeForTheVariant) {
    Play();
    struct Case {
        u32 upgrades;
        f32 life;
    };
    for (const Case c : {Case{0x800000, 12.0f}, Case{0, 10.0f}}) {
        ww->head.upgrades = c.upgrades;
        ww->head.life = 1.5f;
        PlayerRespawnReset(0);
        EXPECT_FLOAT_EQ(ww->head.life, c.life) << c.upgrades;
        Frame();
        EXPECT_EQ(d->action, 0);
    }
}

} // namespace
