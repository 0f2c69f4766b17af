// A test player for the effect tests: a level-1 task registered with the player core whose
// record is large enough for the walker, hero-type and treasure-hunter records (so effects that
// read those fields find them), with one body shape. Its exec stands still, counts and clears the
// "hit" status bit, enters its collision and runs the frame start (history and timers).
#pragma once
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"

struct Task;

struct TestFigureState {
    s32 hits;     // frames in which the hit bit was found set
    s32 firstHit; // exec count of the first of them, -1 before
    s32 execs;    // execs run
};

// Creates player index with a character id and base character; null when it cannot be made.
Task* TestFigureCreate(s32 index, s8 charId, s8 baseChar);
// The exec's counters of player index (0-7).
TestFigureState& TestFigureStateOf(s32 index);

// While alive: every entry of the four hero-type effect lists (the hero's, the rival's, Lirra's
// and the metal double's) holds a texture of its own, as after their archives' loads, so that the
// effects drawn from them draw; the entries are emptied again at the end.
class EffectListsHeld {
  public:
    EffectListsHeld();
    ~EffectListsHeld();
    EffectListsHeld(const EffectListsHeld&) = delete;
    EffectListsHeld& operator=(const EffectListsHeld&) = delete;
};
