// N-step runner for scenario tests: runs a step (by default one game frame) until a condition
// holds or the step budget is used up.
#pragma once
#include <functional>

// Runs step until done() is true, checking before each step. Returns the number of steps run,
// or -1 when done() was still false after maxSteps steps.
int RunUntil(int maxSteps, const std::function<bool()>& done, const std::function<void()>& step = {});
