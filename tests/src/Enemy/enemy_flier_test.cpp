// The swooping flier and the flying gunner through the program's own path: the direct start
// plays the synthetic stage 12 with them placed from its SET file and the test character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Enemy/Batabata/e_batabata.h"
#include "src/Enemy/Beeton/e_beeton.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_weapon.h"
#include "src/card.h"
#include "src/menu/frontend.h"
#include "src/main_gc.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/enemy_stage.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// The types by their names in the plain stage world's object list.
const char* const kNames[2] = {"E BATABATA", "E BEETON"};

// Flying animals freed by defeated enemies that count for nobody: the animal task, or the bare
// task that stands in for it while the animals are not built.
int UncountedFlyingAnimals() {
    int n = TaskCountByName("MinimalFlying");
    for (Task* t : TaskRingLive(TaskLevelHeads[3]))
        if (t->name && std::string(t->name) == "Minimal_Exec" && t->data1 && (t->data1->status & 0x100)) n++;
    return n;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class FlierScenario : public EnemyStageScenario {
  protected:
    // An object's type is its entry of kNames.
    void Play(const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at = {0.0f, kGround, 0.0f}) {
        PlayNamed(kNames, objects, at);
    }
};

TEST_F(FlierScenario, SwoopsWhenThePlayerComesHidesSwoopsAgainAndFallsToASpinForGood) {
    // Arc half-length 60, height 40, zone 40 + 60; heading 0x4000 (the arc runs along -z through
    // home), radar kind 255.
    const KZS_VECTOR home = {150.0f, kGround + 10.0f, 0.0f};
    Play({{0, {0, 0x40ff, 0}, {home.x, home.y, home.z}, {60.0f, 40.0f, 40.0f}}});
    Task* bat = SetStatusTbl[0].task;
    ASSERT_NE(bat, nullptr);
    ASSERT_EQ(bat->exec, BatabataExec);
    TaskData1* d = bat->data1;
    EnemyWork* w = EnemyWorkOf(bat);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(d->action, BATA_WAIT);
    EXPECT_EQ(w->nearRangeSq, 10000.0f);
    EXPECT_EQ(EnemyKindCount[255], 1);

    // The character walks in along +x and stops 50 units beside the arc's line.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    auto inZone = [&] {
        const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
        return (p.x - home.x) * (p.x - home.x) + (p.z - home.z) * (p.z - home.z) < 10000.0f;
    };
    auto stopBeside = [&] {
        if (PlayerData1Tbl[0]->pos.x >= 77.0f) pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    };
    ASSERT_GE(Until(300,
                    [&] {
                        stopBeside();
                        if (d->action == BATA_DIVE) return true;
                        EXPECT_FALSE(inZone()); // hidden until the character is in the zone
                        return false;
                    }),
              0);
    // It appears on the first frame the character is in the zone, above and to one side.
    EXPECT_TRUE(inZone());
    EXPECT_NEAR(d->pos.x, home.x, 1e-3f);
    EXPECT_NEAR(d->pos.y, home.y + 40.0f, 1e-3f);
    EXPECT_NEAR(d->pos.z, home.z + 60.0f, 1e-3f);
    // 16 frames later it is within 30 of home and climbs; 45 frames later it hides.
    EXPECT_EQ(Until(100,
                    [&] {
                        stopBeside();
                        return d->action == BATA_CLIMB;
                    }),
              16);
    EXPECT_LT(Dist(d->pos, home), 30.0f);
    std::vector<s32> pitches; // at the start of each climbing frame
    EXPECT_EQ(Until(100,
                    [&] {
                        stopBeside();
                        pitches.push_back((s32)w->word2);
                        return d->action == BATA_WAIT;
                    }),
              45);
    // Level at the bottom of the arc (s = 0 after 14 climbing steps), straight up at its end
    // (s = 60, 44 steps); s = -28 gives -16384 x (28 / 60)^2.
    ASSERT_EQ(pitches.size(), 46u);
    EXPECT_EQ(pitches[0], -3568);
    EXPECT_EQ(pitches[14], 0);
    EXPECT_EQ(pitches[44], 0x4000);
    EXPECT_EQ(w->short72, BATA_INTERVAL);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, home.x - 50.0f, 3.0f);

    // On the 180th waiting frame it swoops again; the character now stands at home and spins.
    PlayerData1Tbl[0]->pos = {home.x, kGround, home.z};
    EXPECT_EQ(Until(300, [&] { return d->action == BATA_DIVE; }), 180);
    const s32 scoreBefore = Score;
    Sounds(0x8015);
    ASSERT_GE(Until(40, [&] { return Dist(d->pos, home) < 20.0f; }), 0);
    TestCharacterSpin(0);
    ASSERT_GE(Until(40, [&] { return SetStatusTask(0) != bat || d->action >= BATA_DESTROYED; }), 0);
    EXPECT_EQ(Score - scoreBefore, 200); // 100, doubled for the spin
    EXPECT_EQ(CountExec(3, EnemyPieceExec), 3);
    EXPECT_EQ(CountExec(3, EnemyDebrisExec), 64);
    EXPECT_NE(TaskFindByName("dmyEnemy"), nullptr);
    EXPECT_EQ(Sounds(0x8015), 1);
    EXPECT_EQ(UncountedFlyingAnimals(), 1);
    EXPECT_EQ(TaskCountByName("VendraDrive"), 0);
    EXPECT_EQ(EnemyKindCount[255], 0);

    // It never comes back.
    Frame();
    EXPECT_EQ(TaskFindByName("E BATABATA"), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    PlayerData1Tbl[0]->pos = {-500.0f, kGround, 0.0f};
    for (int i = 0; i < 20; i++)
        Frame();
    PlayerData1Tbl[0]->pos = {home.x, kGround, home.z};
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(TaskFindByName("E BATABATA"), nullptr);
}

TEST_F(FlierScenario, WithoutAnArcTheFlierStaysHiddenAndSaysSo) {
    plat::DebugCaptureStart();
    Play({{0, {0, 0x00ff, 0}, {30.0f, kGround + 10.0f, 0.0f}, {0.0f, 40.0f, 40.0f}}});
    const std::string log = plat::DebugCaptureTake();
    Task* bat = SetStatusTbl[0].task;
    ASSERT_NE(bat, nullptr);
    EXPECT_NE(log.find("E BATABATA"), std::string::npos) << log;
    for (int i = 0; i < 30; i++) {
        Frame();
        ASSERT_EQ(bat->data1->action, BATA_WAIT) << i;
    }
    EXPECT_EQ(bat->data1->status & BATA_IN_ZONE, BATA_IN_ZONE); // the character is in its zone
}

TEST_F(FlierScenario, AnArcTooShortForItsHeightKeepsItsPitchBetweenStraightDownAndUp) {
    // Half-length 1 and height 40: the arc never comes within 30 of home, so the flier dives on
    // past the arc's end and its arc coordinate grows far beyond the half-length.
    Play({{0, {0, 0x40ff, 0}, {30.0f, kGround + 10.0f, 0.0f}, {1.0f, 40.0f, 40.0f}}});
    Task* bat = SetStatusTbl[0].task;
    ASSERT_NE(bat, nullptr);
    TaskData1* d = bat->data1;
    EnemyWork* w = EnemyWorkOf(bat);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(30, [&] { return d->action == BATA_DIVE; }), 0);
    for (int i = 0; i < 300; i++) {
        Frame();
        ASSERT_EQ(d->action, BATA_DIVE) << i;
        const s32 pitch = (s32)w->word2;
        ASSERT_GE(pitch, -0x4000) << i;
        ASSERT_LE(pitch, 0x4000) << i;
    }
    EXPECT_EQ((s32)w->word2, 0x4000); // far past the arc's end: straight up
}

// A half-length below 0 is read as its size (and said): the flier swoops that arc through home and
// waits again, never carried away along its direction.
TEST_F(FlierScenario, AFlierOfNegativeArcSwoopsTheArcOfItsSize) {
    plat::DebugCaptureStart();
    Play({{0, {0, 0x40ff, 0}, {30.0f, kGround + 10.0f, 0.0f}, {-60.0f, 40.0f, 40.0f}}});
    const std::string log = plat::DebugCaptureTake();
    EXPECT_NE(log.find("below 0"), std::string::npos) << log;
    Task* bat = SetStatusTbl[0].task;
    ASSERT_NE(bat, nullptr);
    TaskData1* d = bat->data1;
    const KZS_VECTOR home = {30.0f, kGround + 10.0f, 0.0f};
    bool climbed = false, back = false;
    for (int f = 0; f < 120 && !back; f++) {
        Frame();
        ASSERT_LE(Dist(d->pos, home), 80.0f) << f; // the arc's end: 60 along, 40 up, and a step
        climbed = climbed || d->action == BATA_CLIMB;
        back = climbed && d->action == BATA_WAIT;
    }
    EXPECT_TRUE(back);
}

// A half-length or height that is no number or infinite reads as 0: without an arc the flier stays
// hidden (and says so), without a height it swoops level through home; it is never at no place.
TEST_F(FlierScenario, AFlierOfDamagedArcStaysHiddenOrSwoopsLevel) {
    const f32 y = kGround + 10.0f;
    Play({{0, {0, 0x40ff, 0}, {30.0f, y, 0.0f}, {std::nanf(""), 40.0f, 40.0f}},
          {0, {0, 0x40ff, 0}, {-30.0f, y, 0.0f}, {-INFINITY, 40.0f, 40.0f}},
          {0, {0, 0x40ff, 0}, {0.0f, y, 30.0f}, {60.0f, INFINITY, 40.0f}},
          {0, {0, 0x40ff, 0}, {0.0f, y, -30.0f}, {60.0f, std::nanf(""), 40.0f}}});
    struct Case {
        bool swoops;
    };
    const Case cases[4] = {{false}, {false}, {true}, {true}};
    bool climbed[4] = {}, back[4] = {};
    for (int f = 0; f < 90; f++) {
        Frame();
        for (s32 i = 0; i < 4; i++) {
            Task* bat = SetStatusTbl[i].task;
            ASSERT_NE(bat, nullptr) << i;
            const TaskData1* d = bat->data1;
            ASSERT_TRUE(std::isfinite(d->pos.x) && std::isfinite(d->pos.y) && std::isfinite(d->pos.z))
                << i << " frame " << f << ": " << d->pos.x << " " << d->pos.y << " " << d->pos.z;
            if (!cases[i].swoops) {
                ASSERT_EQ(d->action, BATA_WAIT) << i << " frame " << f;
            }
            if (d->action == BATA_CLIMB) {
                climbed[i] = true;
                EXPECT_NEAR(d->pos.y, y, 1e-3f) << i; // level: no height
            }
            if (climbed[i] && d->action == BATA_WAIT) back[i] = true;
        }
    }
    for (s32 i = 0; i < 4; i++)
        EXPECT_EQ(back[i], cases[i].swoops) << i;
}

// An approach or guard radius that is no number or infinite reads as 0: the gunner sets off from
// its home (and so stands at its post at once) with a guard of 60, never from no place.
TEST_F(FlierScenario, AGunnerOfDamagedApproachFliesInFromItsHome) {
    const KZS_VECTOR home = {80.0f, kGround + 40.0f, 0.0f};
    Play({{1, {3, 0x00ff, 60}, {home.x, home.y, home.z}, {std::nanf(""), INFINITY, 40.0f}},
          {1, {3, 0x00ff, 60}, {home.x, home.y, 20.0f}, {-INFINITY, std::nanf(""), 40.0f}}});
    for (s32 i = 0; i < 2; i++) {
        Task* gunner = SetStatusTbl[i].task;
        ASSERT_NE(gunner, nullptr) << i;
        TaskData1* d = gunner->data1;
        ASSERT_GE(Until(20,
                        [&] {
                            PlayerData1Tbl[0]->timer = 100;
                            return d->action >= BEETON_FLY_IN; // its flight, or what follows it
                        }),
                  0)
            << i;
        EXPECT_EQ(EnemyWorkOf(gunner)->nearRangeSq, 3600.0f) << i;
        EXPECT_TRUE(std::isfinite(d->pos.x) && std::isfinite(d->pos.z)) << i << ": " << d->pos.x << " " << d->pos.z;
    }
}

// A gunner that sets off at its post or beyond it (an approach of 0 or below, or a damaged one,
// read as 0) stands at its post on its first frame of flight, as one from afar does on arriving.
TEST_F(FlierScenario, AGunnerSettingOffAtOrBeyondItsPostStandsThere) {
    const f32 approaches[3] = {0.0f, -50.0f, std::nanf("")};
    std::vector<StageFixtureSetObject> objects;
    for (s32 i = 0; i < 3; i++)
        objects.push_back(
            {1, {0, 0x00ff, 60}, {80.0f, kGround + 40.0f, 20.0f * (f32)(i - 1)}, {approaches[i], 40.0f, 40.0f}});
    Play(objects);
    for (s32 i = 0; i < 3; i++) {
        Task* gunner = SetStatusTbl[i].task;
        ASSERT_NE(gunner, nullptr) << i;
        const TaskData1* d = gunner->data1;
        const KZS_VECTOR& home = EnemyWorkOf(gunner)->home;
        ASSERT_GE(Until(20, [&] { return d->action == BEETON_HOVER; }), 0)
            << i << ": action " << (int)d->action << " at " << d->pos.x << " " << d->pos.z;
        // At its post, bobbing there.
        EXPECT_EQ(d->pos.x, home.x) << i;
        EXPECT_EQ(d->pos.z, home.z) << i;
        EXPECT_NEAR(d->pos.y, home.y, 1.0f) << i;
    }
}

TEST_F(FlierScenario, GunnerFliesInOpensFireSixtyOneFramesAfterArrivingAndNeverUpward) {
    // Approach 200, guard radius 40 + 60, zone 40 + 60; three shots a volley, 60 frames between
    // volleys; heading 0: it comes in along +x.
    const KZS_VECTOR home = {80.0f, kGround + 40.0f, 0.0f};
    Play({{1, {3, 0x00ff, 60}, {home.x, home.y, home.z}, {200.0f, 40.0f, 40.0f}}});
    Task* gunner = SetStatusTbl[0].task;
    ASSERT_NE(gunner, nullptr);
    ASSERT_EQ(gunner->exec, BeetonExec);
    TaskData1* d = gunner->data1;
    EnemyWork* w = EnemyWorkOf(gunner);
    auto guard = [] { PlayerData1Tbl[0]->timer = 100; }; // the character keeps its guard up
    // The character stands in the zone from the start: it flies in from 200 away.
    ASSERT_GE(Until(20,
                    [&] {
                        guard();
                        return d->action == BEETON_FLY_IN;
                    }),
              0);
    EXPECT_EQ(w->nearRangeSq, 10000.0f);
    EXPECT_LT(d->pos.x, home.x - 100.0f);
    // Its exhausts blow two jets a frame behind it.
    auto jets = [] {
        std::vector<Task*> v;
        for (Task* t : TaskRingLive(TaskLevelHeads[3]))
            if (t->exec == EnemyJetExec) v.push_back(t);
        return v;
    };
    const std::vector<Task*> before = jets();
    Frame();
    int fresh = 0;
    for (Task* t : jets())
        fresh += std::find(before.begin(), before.end(), t) == before.end() ? 1 : 0;
    EXPECT_EQ(fresh, 2);
    const BeetonWork* b = reinterpret_cast<const BeetonWork*>(gunner->work16);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->stored, 1u);
    EXPECT_LT(b->exhaust[0].x, d->pos.x);
    EXPECT_LT(Dist(b->exhaust[0], d->pos), 10.0f);
    ASSERT_GE(Until(300,
                    [&] {
                        guard();
                        return d->action == BEETON_HOVER;
                    }),
              0);
    EXPECT_EQ(Dist(d->pos, home), 0.0f);

    // Frames after the arrival at which a new bullet appears.
    std::vector<int> shots;
    std::vector<Task*> seen;
    std::vector<KZS_VECTOR> velocities;
    int frame = 0;
    Until(400, [&] {
        guard();
        for (Task* t : TaskRingNewByExec(gunner->child, EnemyBulletExec, &seen)) {
            shots.push_back(frame);
            velocities.push_back(EnemyWorkOf(t)->vel);
            // From the second shot on, the character stands high above it.
            PlayerData1Tbl[0]->pos = {home.x + 20.0f, home.y + 80.0f, 0.0f};
            PlayerData1Tbl[0]->status = PLST_GROUND;
        }
        frame++;
        return shots.size() >= 4;
    });
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_GE(shots[0], 61);
    EXPECT_LE(shots[0], 63);
    EXPECT_EQ(shots[1] - shots[0], 42);
    EXPECT_EQ(shots[2] - shots[1], 42);
    EXPECT_GT(shots[3] - shots[2], 60); // the next volley
    // The first shot goes down at the character on the floor; the one at the character above
    // goes level.
    EXPECT_LT(velocities[0].y, -0.5f);
    EXPECT_NEAR(EnemyVecLength(&velocities[0]), 5.0f, 1e-4f);
    EXPECT_EQ(velocities[1].y, 0.0f);
    EXPECT_NEAR(EnemyVecLength(&velocities[1]), 5.0f, 1e-4f);

    // Once the character is gone it turns to its direction and flies away.
    PlayerData1Tbl[0]->pos = {home.x - 400.0f, kGround, 0.0f};
    ASSERT_GE(Until(5, [&] { return d->action == BEETON_LEAVE; }), 0);
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_GT(d->pos.x, home.x + 10.0f);
}

} // namespace
