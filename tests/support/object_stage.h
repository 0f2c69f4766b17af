// Stage objects met through the program's own path: the synthetic stage 12 written with the given
// SET objects and started by the direct start; the test character takes player 0's place on the
// ground at the origin (and, when asked, player 1's), and frames run the game-mode machine.
//
// Use:
//   class MyObjects : public ObjectStage {};
//   TEST_F(MyObjects, Launch) {
//       Start({{StageFixtureObjectType("KASOKU "), {0, 0, 0}, {0, kObjectGround, 40}, {0, 0, 0}}});
//       Put(0, {0, kObjectGround, 40});
//       Frame();
//   }
#pragma once
#include <vector>

#include "src/sound.h"
#include "tests/support/game_scenario.h"

struct TaskData1;

// Height of the synthetic stage's floor.
inline constexpr f32 kObjectGround = -20.0f;

class ObjectStage : public GameScenario {
  protected:
    // Writes and starts the stage with these objects; the test character is player 0 (and
    // player 1 with secondPlayer), standing at the origin (player 1 at x = -300).
    void Start(const std::vector<StageFixtureSetObject>& objects, bool secondPlayer = false);
    void TearDown() override;
    // Puts player p at a point on the ground (or in the air with grounded false), request and
    // speed cleared, its position history filled with that point.
    void Put(s32 p, KZS_VECTOR at, bool grounded = true);
    // Sound requests of an id still in the sound table (taken out when counted).
    static int Sounds(SeId id);
    // The request code player p holds (-1 none), and takes it away.
    static int TakeRequest(s32 p);
    // The placed object of SET entry i (null when none is alive, also once it has retired).
    static Task* Placed(s32 i);

    // The character the direct start plays before the test character takes over (its module's
    // set-up stays, such as the treasure hunters' hunt manager).
    s32 startCharacter = 0;
    // Player 2's character: 0-7 starts the stage as the two-player battle the battle menu would
    // (playStage must be a battle stage), and Start's second player replaces the program's
    // player 2 with the test character; -1 one player.
    s32 startCharacter2 = -1;
    // The stage started (its own module runs: a built stage plays with its own object list, so
    // SET types are that list's indices).
    s32 playStage = 12;
};
