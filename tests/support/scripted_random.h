// Replaces the game's random generator with a scripted sequence for the life of the object.
#pragma once
#include <vector>

#include "src/random.h"

class ScriptedRandom {
  public:
    explicit ScriptedRandom(std::vector<s32> values);
    ~ScriptedRandom();
    int used() const;

  private:
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;
};
