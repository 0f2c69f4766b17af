// Sound-effect tables whose ids are numbered as the cues of one sheet: id n plays cue n of the
// sheet in a given slot (SeSlotCues), or of the stage's sheet in slot 5 (SeStageCues).
#pragma once
#include <cstddef>

#include "src/sound.h"

template <std::size_t N> struct SeCueRun { SeParam entries[N]; };
template <std::size_t N> constexpr SeCueRun<N> SeSlotCues(u8 slot) {
    static_assert(N <= 128, "a sheet's cue is a signed byte");
    SeCueRun<N> run{};
    for (std::size_t i = 0; i < N; i++)
        run.entries[i] = {slot, (s8)i, 0, 0, 0, 0};
    return run;
}
template <std::size_t N> constexpr SeCueRun<N> SeStageCues() {
    return SeSlotCues<N>(5);
}
