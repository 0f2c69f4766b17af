// The busy synthetic stages: stage 12 of the stage fixture with objects strewn over a band along
// +x from the origin, which a player started on the stage runs along when its stick is held
// forward.
// - BusyStageObjects: 300 placed rings, item boxes and springs and 20 enemies, by their types in
//   the plain stage world's own object list (the stage plays on the stand-in); the collision
//   pass's comparison of its two ways of pairing objects.
// - BusyStagePlay: what a stage really places, by name in stage 12's own list and played by its
//   own module: rings and ring lines on the line, springs, item boxes and check points beside it,
//   hovering gun robots and the cameo cat, and the base's set pieces (signals, radar dishes, lamps,
//   signal posts, sliding containers), in blocks of kBusyBlock over kBusyPlayLength units; the
//   stage-frame benchmark, at kBusyPlayCount and at twice that.
//
// Use:
//   StageFixture stage;
//   stage.setObjects = BusyStageObjects();   // types of the plain stage world's own object list
//   StageFixtureStandInFor(stage);
//   -- or --
//   BusyStagePlay(stage, kBusyPlayCount);    // stage 12's own list and objects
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
inline constexpr int kBusyPlayCount = 300;        // the played stage's usual count
inline constexpr int kBusyBlock = 30;             // objects of one repeating block
inline constexpr float kBusyPlayLength = 1200.0f; // the band's length along +x, at any count

// Stage 12 with its own object list and `count` objects of the played stage (none for count < 1),
// the same every call.
void BusyStagePlay(StageFixture& stage, int count);
// The SET objects of BusyStagePlay, by name in the stage's list.
std::vector<StageFixtureSetObject> BusyStagePlayObjects(int count);
// Connects pad 0 and holds its stick forward: the player runs.
void BusyStageRun(plat::ScriptedInput& input);
