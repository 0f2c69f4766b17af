// The busy synthetic stage: stage 12 of the stage fixture with 300 placed objects (rings, item
// boxes and springs) and 20 enemies strewn over a band along +x from the origin, which a player
// started on the stage runs along when its stick is held forward. Shared by the stage-frame benchmark and
// the collision pass's comparison of its two ways of pairing objects.
//
// Use:
//   StageFixture stage;
//   stage.setObjects = BusyStageObjects();   // types of the plain stage world's own object list
//   StageFixtureWrite(res, stage);
//   BusyStageRun(input);                     // player 0's stick held forward from frame 0
#pragma once
#include <vector>

#include "platform/scripted_input.h"
#include "tests/support/stage_fixture.h"

inline constexpr int kBusyPlaced = 300;
inline constexpr int kBusyEnemies = 20;

// The SET objects: kBusyPlaced objects, then kBusyEnemies enemies; the same every call.
std::vector<StageFixtureSetObject> BusyStageObjects();
// Connects pad 0 and holds its stick forward: the player runs.
void BusyStageRun(plat::ScriptedInput& input);
