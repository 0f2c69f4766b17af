// A stage sound-effect table in which id n plays cue n of the stage's sheet (slot 5), for the
// stages whose sounds are numbered as their sheet's cues.
#pragma once
#include <cstddef>

#include "src/sound.h"

template <std::size_t N> struct SeCueRun { SeParam entries[N]; };
template <std::size_t N> constexpr SeCueRun<N> SeStageCues() {
    SeCueRun<N> run{};
    for (std::size_t i = 0; i < N; i++)
        run.entries[i] = {5, (s8)i, 0, 0, 0, 0};
    return run;
}
