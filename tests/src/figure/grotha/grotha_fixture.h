// Shared fixtures of the treasure-hunter tests: a play session with the hunter's motion file,
// the two-player flags put back afterwards, and two hunters standing on the stage.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player_action.h"
#include "src/screen_fade.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "src/player_file.h"
#include "src/score.h"
#include "src/stage_session.h"
#include "tests/support/carry_object.h"
#include "tests/support/land_builder.h"
#include "tests/support/memory_probe.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/stage_session_fixture.h"

// Mission 2 keeps the hunt off: a hunt on a stage without pieces would end the stage at once.
constexpr s32 kMission = 2;

class Grotha : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("GROTHMTN.PRS", PlayerMotionFileForTable(GrothaMotionTable, GROTHA_MOTION_COUNT));
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        DemoKind = 0;
        std::memset(PlayerAltCharacter, 0, sizeof(PlayerAltCharacter));
        std::memset(PlayerAltCostume, 0, sizeof(PlayerAltCostume));
        StageSessionTest::TearDown();
    }
    // Releases player 0 and makes it again with create().
    void Remake(void (*create)(s32)) {
        TaskRelease(PlayerTaskTbl[0]);
        ASSERT_EQ(PlayerTaskTbl[0], nullptr);
        create(0);
    }
};

// The frame counter of a special move's record.
inline int MoveFrames(Task* t) {
    u16 f = 0;
    std::memcpy(&f, reinterpret_cast<u8*>(t->work16) + 2, sizeof(f));
    return f;
}

// Two treasure hunters standing on the stage: player 0 made by the stage start, player 1 made
// here, both grounded.
class GrothaPair : public Grotha {
  protected:
    void Both() {
        ASSERT_TRUE(StartAndPlay(12, 4, kMission));
        CreateGrotha(1);
        ASSERT_NE(PlayerData1Tbl[1], nullptr);
        PlayerData1Tbl[1]->pos.x += 30.0f;
        ASSERT_GE(Until(60,
                        [] {
                            return (PlayerData1Tbl[0]->status & PLST_GROUND) &&
                                   (PlayerData1Tbl[1]->status & PLST_GROUND) &&
                                   PlayerData1Tbl[1]->action == 0;
                        }),
                  0);
    }
};
