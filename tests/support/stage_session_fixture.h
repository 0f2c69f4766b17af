// A play session of the synthetic stage through the program's own path, shared by scenario
// tests: SetUp writes the stage (after Prepare(), where a test changes `stage` or the object
// list), starts the game and loads the data module; Frame() runs one frame as the frame step
// does (the controllers, the game-mode machine, then the frame's timing step and deferred-free
// tick, and the present's rewind of the vertex batch buffer); StartAndPlay() starts a stage
// directly and plays until the fade-in has ended; TearDown ends the session and the game.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "src/gametypes.h"
#include "tests/support/draw_setup_check.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"

class StageSessionTest : public ::testing::Test {
  protected:
    virtual void Prepare() {}
    void SetUp() override;
    void TearDown() override;
    void Frame();
    // Frames until done() holds (checked before each frame): the frames run, or -1.
    int Until(int frames, const std::function<bool()>& done);
    // The direct start of a stage with a character; true once play runs (within 90 frames).
    bool StartAndPlay(s32 stageNumber = 12, s32 character = 0, s32 mission = 0);
    // The same for a two-player battle (battle kind 0, both pads connected): the characters are
    // given as the new session starts; true once play runs. The test sets TwoPlayerMode back.
    bool StartTwoPlayersAndPlay(s32 stageNumber, s32 character1, s32 character2);

    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
    // Watches every draw of the session; what it saw fails the test at its end.
    DrawSetupCheck drawCheck;
};

// Requests of a voice clip since the last call: each is counted and taken off its channel.
s32 VoiceRequests(s32 clip);
