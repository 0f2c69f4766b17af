// A scenario through the program's own path: the synthetic stage written into a private resource
// folder, the game started and the data module loaded as the start-up does, the vertex batch the
// port's graphics set-up makes, and scripted pads; one frame runs the controllers, the game-mode
// machine and the frame's end (timing step, deferred-free tick), and the program is shut down
// again afterwards.
//
// Use (a fixture deriving from it; set stage before Start):
//   class MyScenario : public GameScenario {};
//   TEST_F(MyScenario, Plays) { stage.stage = 9; Start(); GameModeState = GM_STORY_NEXT; ... }
#pragma once
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/draw_setup_check.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"
#include "src/Kzutil/kztypes.h"

class GameScenario : public ::testing::Test {
  protected:
    // Writes the stage, starts the game, loads the data module and starts the pads.
    void Start();
    void TearDown() override;
    // One frame as the frame step runs it: the controllers, the game-mode machine, the frame's
    // timing step and deferred-free tick, and the vertex batch emptied as the frame's present does.
    void Frame();
    // Frames until done() holds (checked before each); the frames run, or -1.
    int Until(int frames, const std::function<bool()>& done);
    // Once the started stage has made player 0, the test character (hero type) takes its place
    // standing at the point, and the stage runs until it plays (stage loop state 16).
    void TestCharacterTakesOver(const KZS_VECTOR& at);
    // Starts the game on the written stage (set stage first) as a direct start of stage.stage with
    // character 0, lets the test character take player 0's place at the point, and runs until
    // the play session runs the stage (stage loop state 16) with its player.
    void PlayDirect(const KZS_VECTOR& at);

    ResourceFolder res;
    FakeTextureSlots slots;
    StageFixture stage;
    ScriptedPads pads;
    // Watches every draw of the scenario; what it saw fails the test at its end.
    DrawSetupCheck drawCheck;

  private:
    bool started_ = false;
};
