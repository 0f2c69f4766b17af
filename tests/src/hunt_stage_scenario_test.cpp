// A hunt stage through the program's own path: the direct start of stage 16 with the treasure
// hunter, whose module's init installs the hunt's own routines; the hunter, run by the stick of
// a scripted pad, finds the chosen piece, the found sign rises over it, and the stage's free
// empties the hooks again.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "src/OBJECT/o_emerald.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {
constexpr f32 G = -20.0f; // the synthetic stage's floor

class HuntStageScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        stage.stage = 16;
        stage.objectList = &Stage16Objects;
        // Three places of one table on the line the hunter runs along from its start: whichever
        // the hunt chooses lies in its way.
        for (s32 i = 0; i < 3; i++)
            stage.setObjects.push_back(
                {0, {(s16)((HUNT_C_NORMAL << 8) | (i + 1)), 0, 0}, {0.0f, G + 5.0f, -30.0f - 15.0f * i}, {0, 0, 0}, "EMERALD"});
    }
};

TEST_F(HuntStageScenario, TheHunterFindsThePieceAndItsSignRisesThroughTheStagesOwnHooks) {
    ASSERT_TRUE(StartAndPlay(16, 4));
    EXPECT_EQ(HuntPieceTouchHook, HuntPieceCreate);
    EXPECT_EQ(HuntPieceFoundHook, HuntPieceSignCreate);
    ASSERT_NE(HuntManager, nullptr);
    ASSERT_GE(Until(10, [] { return HuntManager->state == 4; }), 0);
    ASSERT_EQ(HuntManager->piece[0].kind, HUNT_C_NORMAL);
    EXPECT_EQ(TaskFindByName("EmeraldGetSign"), nullptr);

    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);
    ASSERT_GE(Until(90, [] { return HuntManager->piece[0].kind == HUNT_SLOT_FOUND; }), 0);
    EXPECT_EQ(HuntManager->piece[0].id, 0);
    Frame();
    Task* sign = TaskFindByName("EmeraldGetSign");
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->data1->byte3, 0); // player 1's sign

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(HuntPieceTouchHook, nullptr);
    EXPECT_EQ(HuntPieceFoundHook, nullptr);
}
} // namespace
