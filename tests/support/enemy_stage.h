// Enemies through the program's own path: the direct start plays the synthetic stage 12 with
// enemies placed from its SET file over a test's object list, the test character standing in
// for player 0. Helpers count the tasks of an exec, take sound requests out of the table and run
// frames with the character's guard kept up.
//
// Use (a fixture deriving from it):
//   SetObjListEntry entries[] = {{TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, MyEnemyExec, "E MINE"}};
//   SetObjList list = {1, entries};
//   TEST_F(MyEnemies, Plays) { Play(&list, {{0, {0, 0x00ff, 0}, {60, -20, 0}, {0, 0, 20}}}); ... }
#pragma once
#include <functional>
#include <vector>

#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"

class EnemyStageScenario : public GameScenario {
  protected:
    static constexpr f32 kGround = -20.0f; // the synthetic stage's floor

    void TearDown() override;
    // Plays stage 12 with these SET objects over the object list (null: the plain stage world's own)
    // in one-player play, the test character standing at the point.
    void Play(SetObjList* list, const std::vector<StageFixtureSetObject>& objects,
              KZS_VECTOR at = {0.0f, kGround, 0.0f});
    // The same over the plain stage world's own list, an object's type being an index into names
    // (the SET names of that list).
    void PlayNamed(const char* const* names, const std::vector<StageFixtureSetObject>& objects,
                   KZS_VECTOR at = {0.0f, kGround, 0.0f});
    // Frames until done() holds, with the character's guard kept up; the frames run, or -1.
    int Guarded(int frames, const std::function<bool()>& done);
    // Requests of the sound still in the table (taken out when counted).
    static int Sounds(SeId id);
    // Live tasks of a level running the exec, and live children of a task running it.
    static int CountExec(s32 level, TaskRoutine exec);
    static int CountChildren(Task* parent, TaskRoutine exec);
};
