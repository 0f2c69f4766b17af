// The draws of a display with the stage data module whole and with it lacking one texture list:
// the check that a display draws with its own list and draws nothing without it.
#pragma once
#include <cstddef>
#include <functional>

#include "src/gametypes.h"

struct ListDraws {
    size_t whole = 0;   // draws with the whole data module
    size_t lacking = 0; // draws with the module lacking the list
};

// Runs `display` twice, each time on a fresh recording device with the synthetic data module
// loaded from a resource folder of its own (whole, then lacking `list`), another texture list
// current before it (as an earlier display would leave it) and an empty matrix stack; late
// draws are flushed. A module that does not load, or that holds the list where it should lack
// it, is a test failure.
ListDraws DrawsWithAndWithoutList(const char* list, const std::function<void()>& display);
// The same for an object made through its create routine: a task of `records` named `name`,
// placed 60 in front of the camera with a SET status that is never culled, runs `create` once
// and its display once, and is released.
ListDraws CreatedObjectDrawsWithAndWithoutList(const char* list, u8 records, TaskRoutine create, const char* name);
