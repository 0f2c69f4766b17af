// N-step runner for scenario tests: runs a step (by default one game frame) until a condition
// holds or the step budget is used up.
#pragma once
#include <functional>

// Runs step until done() is true, checking before each step. Returns the number of steps run,
// or -1 when done() was still false after maxSteps steps.
int RunUntil(int maxSteps, const std::function<bool()>& done, const std::function<void()>& step = {});

// The end of a scenario fixture's frame as the program's frame ends it, for fixtures that run
// the controllers and the game-mode machine themselves: the frame's timing step (the real frame
// count and the HUD's frame counter advance by the logic steps) and the deferred-free tick.
void GameFrameEnd();
