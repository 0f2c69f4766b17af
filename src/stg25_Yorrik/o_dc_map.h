// MAP: a wall map of the tomb (|p3| mod 3) with two channels of glowing glyphs that scroll and
// pause in turns, and a marker that pulses once a second at (p1, p2) on the map's face. Its box
// takes part in the collision pass.
#pragma once
#include "src/gametypes.h"

struct Task;

// One glyph channel: scrolling (state 0) or paused (state 1) until its timer runs out.
struct MapChannel {
    s16 state;
    s16 timer;
    u8 offset; // the scroll, two a frame while scrolling, wrapping
    u8 pad[3];
};
static_assert(sizeof(MapChannel) == 8);

namespace stg25 {
void MapCreate(Task* task);
void MapExec(Task* task);
void MapDisplay(Task* task);
// The map's two channels (its 16-byte record), or null.
MapChannel* MapChannels(Task* task);
} // namespace stg25
