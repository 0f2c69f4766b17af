// The port's high-resolution millisecond clock.
#pragma once
#include "base/types.h"

class Timer {
  public:
    // The counter's frequency and its value when the timer was (re)started.
    struct Clock {
        u64 frequency;
        u64 start;
    };

    // The timer, made and started on first use (null when it cannot be made).
    static Timer* Instance();
    // Milliseconds since the start: (counter - start) / frequency x 1000, in extended precision.
    f64 ElapsedMs() const;
    // Zeroes the clock record and fills it again: ElapsedMs counts from now.
    void Restart();

    Clock* clock = nullptr;
    f64 now = 0;      // milliseconds at the start of the current frame
    f64 previous = 0; // the value of now one frame before
};
