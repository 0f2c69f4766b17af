// A play session for the character tests: the shared session fixture, plus what those tests
// change and a later test must not inherit (two-player play, the demo kind, the two-player
// alternate characters and costumes), and the remaking of player 0 by a module's create routine.
#pragma once
#include <cstring>

#include "src/figure/tarvo/tarvo.h"
#include "src/stage_loop.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"

class CharacterSessionTest : public StageSessionTest {
  protected:
    void TearDown() override {
        TwoPlayerMode = 0;
        DemoKind = 0;
        std::memset(PlayerAltCharacter, 0, sizeof(PlayerAltCharacter));
        std::memset(PlayerAltCostume, 0, sizeof(PlayerAltCostume));
        StageSessionTest::TearDown();
    }
    // Releases the player made by the stage start and makes player 0 again with create().
    template <class Result> void Remake(Result (*create)(s32)) {
        TaskRelease(PlayerTaskTbl[0]);
        ASSERT_EQ(PlayerTaskTbl[0], nullptr);
        create(0);
    }
};
