// Walker two-player special attacks taken from the action window in the stage frame loop: the
// beam's wait and length for walkers C and D and for a player trailing far behind; the salvo
// standing the walker in action 64; a stage clear cancelling every attack and a miss only the
// beam; an attack whose manager cannot be made spends its level and does nothing more; and
// managers that outlive their walker, in play and at the session's end, fire nothing; a restart
// ends the waiting attacks and every shot still flying under the walker; on the
// battle stage the salvo's start stops the talk on the first two voice channels unless a channel
// plays a voice of class 0-2.
#include <gtest/gtest.h>

#include <set>

#include "platform/audio_headless.h"
#include "src/figure/ewalker/ewalker_special.h"
#include "src/play_counters.h"
#include "tests/src/figure/ewalker/walker_fixture.h"

namespace {

class WalkerSpecials : public walker_test::WalkerMoving {
  protected:
    void SetUp() override {
        WalkerMoving::SetUp();
        handicapWas = HandicapOption;
    }
    void TearDown() override {
        HandicapOption = handicapWas;
        StageCleared = 0;
        std::memset(SpecialAttackLevel, 0, sizeof(SpecialAttackLevel));
        WalkerMoving::TearDown();
    }
    // Two-player play with the walker of player 0 as the variant asked for.
    void PlayAs(s8 base, s8 id) {
        Play();
        TwoPlayerMode = 1;
        Become(base, id);
    }
    // Makes player 0's walker the variant asked for, with that variant's motion table.
    void Become(s8 base, s8 id) {
        ww->head.baseChar = base;
        walker_test::BecomeVariant(&ww->head, id);
    }
    // Readies the level (0-2) and takes its offer with the action button.
    void Take(int level) {
        SpecialAttackTimer[0] = 0;
        SpecialAttackLevel[0][level] = 1;
        ASSERT_GE(Until(60, [&] { return d->action == 0 && !FrozenPlayer; }), 0);
        Hold(plat::PAD_SLOT_B, true);
        Frame();
        Hold(plat::PAD_SLOT_B, false);
        EXPECT_EQ(SpecialAttackLevel[0][level], 0);
        Frame(); // the button up, so that a further take is a new press
    }
    bool BeamTaskExists() {
        for (Task* t : TaskRingLive(TaskLevelHeads[3]))
            if (t->exec == BeamStep) return true;
        return false;
    }
    u8 handicapWas = 0;
};

// The beam fires after its wait (40 frames for walker C, else 80) of the frames not held for the
// pose, and its action lasts 161 frames (221 for walker D; 300 more for a player whose trail
// level is 6). Counted as the fan's timing: wait + 2 frames to the fire, length + 1 frames held.
TEST_F(WalkerSpecials, BeamWaitAndLengthByVariantAndTrail) {
    struct Case {
        s8 base, id;
        bool trailing;
        int fire, held;
    };
    const Case cases[] = {{PLBASE_FOX_WALKER, C_WALKER_ID, false, 42, 162},
                          {PLBASE_VILLAIN_WALKER, D_WALKER_ID, false, 82, 222},
                          {PLBASE_VILLAIN_WALKER, DRU_WALKER_ID, true, 82, 462}};
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.id);
        Become(c.base, c.id);
        if (c.trailing) {
            // Far behind in the battle: the other walker's life 7.5 above, with the stronger raise.
            ASSERT_NE(CreateCorvinWalker(1), nullptr);
            PlayerData1Tbl[1]->pos = {d->pos.x - 300.0f, d->pos.y, d->pos.z + 300.0f};
            HandicapOption = 2;
            ww->head.life = 2.0f;
            ASSERT_EQ(TwoPlayerTrailLevel(0), 6);
        }
        Take(2);
        ASSERT_NE(TaskFindByName("EWalker2PLaserMan"), nullptr);
        int frozen = 0;
        const int fired = Until(200, [&] {
            frozen += FrozenPlayer != 0;
            return d->action == WALKER_ACT_SPECIAL3;
        });
        ASSERT_GE(fired, 0);
        EXPECT_EQ(fired - frozen, c.fire);
        EXPECT_TRUE(BeamTaskExists());
        EXPECT_EQ(Until(600, [&] { return d->action != WALKER_ACT_SPECIAL3; }), c.held);
        if (c.trailing) TaskRelease(PlayerTaskTbl[1]);
        HandicapOption = 0;
    }
}

// The salvo: the glow flashes at the start, 18 missiles leave after the wait with the walker in
// action 64, and it stands again when that motion has played.
TEST_F(WalkerSpecials, SalvoFiresInActionSixtyFourThenStands) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    Take(1);
    EXPECT_GT(ww->glowLevel2, 6.0f);
    int frozen = 0;
    const int fired = Until(200, [&] {
        frozen += FrozenPlayer != 0;
        return d->action == WALKER_ACT_SPECIAL2;
    });
    ASSERT_GE(fired, 0);
    EXPECT_EQ(fired - frozen, 62);
    EXPECT_EQ(Children(MissileLaunch) + Children(MissileStep), 18);
    EXPECT_GE(Until(60, [&] { return d->action == 0; }), 0);
}

// A stage clear before the attack fires cancels any of the three; a miss cancels the beam only.
TEST_F(WalkerSpecials, StageClearCancelsAllAMissTheBeam) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    struct Case {
        int level;
        bool clear; // else a miss
        bool fires;
    };
    // The fan that fires comes last: its lasers fly on.
    const Case cases[] = {{0, true, false}, {1, true, false}, {2, true, false}, {2, false, false}, {0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.clear ? " clear" : " miss"));
        const char* manager = c.level == 2 ? "EWalker2PLaserMan" : "EWalker2PSpecialMan";
        Take(c.level);
        ASSERT_GE(Until(120, [&] { return !FrozenPlayer; }), 0);
        ASSERT_NE(TaskFindByName(manager), nullptr);
        if (c.clear)
            StageCleared = 1;
        else
            ww->head.status |= PLWS_MISSED;
        Frame();
        StageCleared = 0;
        ww->head.status &= (u16)~PLWS_MISSED;
        EXPECT_EQ(TaskFindByName(manager) != nullptr, c.fires);
        bool fired = false;
        for (int f = 0; f < 120; f++) {
            Frame();
            fired |= Children(HomingLaserExec) > 0 || d->action == WALKER_ACT_SPECIAL2 ||
                     d->action == WALKER_ACT_SPECIAL3;
        }
        EXPECT_EQ(fired, c.fires);
        EXPECT_EQ(TaskFindByName(manager), nullptr);
        ASSERT_GE(Until(400, [&] { return d->action == 0; }), 0);
    }
}

// Without its manager an attack spends its level and stops there: no pose, no beam bit, nothing
// fires later.
TEST_F(WalkerSpecials, AttackWithoutItsManagerOnlySpendsTheLevel) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    s32 (*const starts[3])(TaskData1*, WalkerWork*) = {WalkerSpecial1Start, WalkerSpecial2Start,
                                                        WalkerSpecial3Start};
    for (int level = 0; level < 3; level++) {
        for (int ok : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " allocations " << ok);
            SpecialAttackLevel[0][level] = 1;
            ww->head.motion.request = 0;
            {
                MemoryProbe probe;
                probe.failAfter(ok); // the manager task, then its record
                EXPECT_EQ(starts[level](d, ww), 1);
            }
            EXPECT_EQ(SpecialAttackLevel[0][level], 0);
            EXPECT_EQ(TaskFindByName("EWalker2PSpecialMan"), nullptr);
            EXPECT_EQ(TaskFindByName("EWalker2PLaserMan"), nullptr);
            EXPECT_EQ(d->status & 0x200, 0);
            EXPECT_NE(ww->head.motion.request, 132);
            EXPECT_LT(ww->glowLevel2, 6.0f);
            Frame();
            EXPECT_EQ(FrozenPlayer, 0);
            EXPECT_EQ(d->action, 0);
        }
    }
}

// A restart while an attack waits (the pause menu's restart releases the stage's task levels and
// puts the players back): the managers end without firing, so no fan, salvo or beam of the life
// before flies at the other player in the new one, and the walker is not left in an attack action.
TEST_F(WalkerSpecials, ARestartCancelsTheWaitingAttacks) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    s32 (*const starts[3])(TaskData1*, WalkerWork*) = {WalkerSpecial1Start, WalkerSpecial2Start,
                                                        WalkerSpecial3Start};
    for (int level = 0; level < 3; level++) {
        SCOPED_TRACE(level);
        SpecialAttackLevel[0][level] = 1;
        EXPECT_EQ(starts[level](d, ww), 1);
        RestartPrep();
        EXPECT_EQ(TaskFindByName("EWalker2PSpecialMan"), nullptr);
        EXPECT_EQ(TaskFindByName("EWalker2PLaserMan"), nullptr);
        EXPECT_EQ(Children(HomingLaserExec), 0);
        EXPECT_EQ(Children(MissileLaunch), 0);
        EXPECT_FALSE(BeamTaskExists());
        EXPECT_NE(d->action, WALKER_ACT_SPECIAL2);
        EXPECT_NE(d->action, WALKER_ACT_SPECIAL3);
        FrozenPlayer = 0;
        ASSERT_GE(Until(60, [&] { return d->action == 0; }), 0);
    }
}

// A restart while the gun's bullet and rocket, the fan's lasers and the salvo's missiles fly (and
// some missiles still wait their turn): the walker's task and the other player stay, and none of
// the shots goes on to strike or home in on that player in the new life.
TEST_F(WalkerSpecials, ARestartEndsTheShotsInFlight) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    ASSERT_NE(CreateCorvinWalker(1), nullptr);
    PlayerData1Tbl[1]->pos = {d->pos.x + 200.0f, d->pos.y, d->pos.z};
    PlayerWork* pw = &ww->head;
    HomingLaserFan(&pw->nodePos[WALKER_LAUNCHER], PlayerTaskTbl[0], 1, &pw->nodeDir[WALKER_LAUNCHER_DIR]);
    MissileSalvo(PlayerTaskTbl[0], 1);
    const KZS_VECTOR muzzle = pw->nodePos[WALKER_MUZZLE], v = {0.5f, 0.0f, 0.0f};
    WalkerBulletSpawn(PlayerTaskTbl[0], &v, &muzzle);
    WalkerBazookaSpawn(PlayerTaskTbl[0], &muzzle, &v);
    Frame();
    Frame();
    ASSERT_GT(Children(HomingLaserExec), 0);
    ASSERT_GT(Children(MissileLaunch), 0);
    ASSERT_GT(Children(MissileStep), 0);
    ASSERT_EQ(Children(WalkerBulletExec), 1);
    ASSERT_EQ(Children(WalkerBazookaExec), 1);
    RestartPrep();
    ASSERT_NE(PlayerTaskTbl[0], nullptr);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);
    for (int f = 0; f < 3; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(Children(HomingLaserExec), 0);
        EXPECT_EQ(Children(MissileLaunch), 0);
        EXPECT_EQ(Children(MissileStep), 0);
        EXPECT_EQ(Children(WalkerBulletExec), 0);
        EXPECT_EQ(Children(WalkerBazookaExec), 0);
        Frame();
    }
}

// A walker that goes while its fan and beam wait: the managers end without firing, in play and
// when the session's tasks are all released (the players before the managers).
TEST_F(WalkerSpecials, ManagersOfAGoneWalkerFireNothing) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    Take(0);
    Take(2);
    ASSERT_NE(TaskFindByName("EWalker2PSpecialMan"), nullptr);
    ASSERT_NE(TaskFindByName("EWalker2PLaserMan"), nullptr);
    TaskRelease(PlayerTaskTbl[0]);
    ASSERT_GE(Until(200, [] {
                  return !TaskFindByName("EWalker2PSpecialMan") && !TaskFindByName("EWalker2PLaserMan");
              }),
              0);
    EXPECT_FALSE(BeamTaskExists());

    // Again with a new walker, the attacks waiting when every task is released.
    ASSERT_NE(CreateDruWalker(0), nullptr);
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    Take(0);
    Take(2);
    ASSERT_NE(TaskFindByName("EWalker2PSpecialMan"), nullptr);
    ASSERT_NE(TaskFindByName("EWalker2PLaserMan"), nullptr);
    MemoryProbe probe;
    TaskReleaseAll();
    EXPECT_EQ(probe.allocations(), 0); // no fan, beam or sound made on the way out
    for (Task* head : TaskLevelHeads)
        EXPECT_EQ(head, nullptr);
}

// A stream kit whose voice streams all play, recording the ones stopped.
class PlayingStreams : public plat::HeadlessStreamKit {
  public:
    void Stop(plat::StreamHandle handle) override { stopped.insert(handle); }
    plat::StreamState State(plat::StreamHandle handle) override {
        return stopped.count(handle) ? plat::StreamState::Stopped : plat::StreamState::Playing;
    }
    std::set<plat::StreamHandle> stopped;
};

TEST_F(WalkerSpecials, SalvoOnTheBattleStageStopsTheTalk) {
    PlayAs(PLBASE_VILLAIN_WALKER, DRU_WALKER_ID);
    ASSERT_NE(MusicStatePtr, nullptr);
    struct Case {
        s16 stage;
        s32 lastStatus; // the channel's last polled status (-1 none yet, 0 idle, 5 ended)
        s8 cls;
        bool stops;
    };
    const Case cases[] = {{29, 3, 3, true},  {29, 3, 2, false},  {29, -2, 0, false}, {29, 6, 1, false},
                          {29, 5, 1, true},  {29, -1, 2, true},  {29, 0, 0, true},   {12, 3, 3, false}};
    VoiceChannel saved[2] = {MusicStatePtr->voice[0], MusicStatePtr->voice[1]};
    const s16 stageWas = StageNumber;
    PlayingStreams kit;
    plat::StreamKitSet(&kit);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " status " << c.lastStatus << " class "
                                        << (int)c.cls);
        kit.stopped.clear();
        for (int k = 0; k < 2; k++) {
            VoiceChannel& ch = MusicStatePtr->voice[k];
            ch.handle = (plat::StreamHandle)(0x70 + k);
            ch.lastStatus = c.lastStatus;
            ch.cls = c.cls;
        }
        StageNumber = c.stage;
        EXPECT_EQ(WalkerSpecial2Start(d, ww), 1);
        EXPECT_EQ(kit.stopped.size(), c.stops ? 2u : 0u);
        for (Task* t = TaskFindByName("EWalker2PSpecialMan"); t; t = TaskFindByName("EWalker2PSpecialMan")) {
            t->dest = nullptr;
            TaskRelease(t);
        }
    }
    plat::StreamKitSet(nullptr);
    MusicStatePtr->voice[0] = saved[0];
    MusicStatePtr->voice[1] = saved[1];
    StageNumber = stageWas;
}

} // namespace
