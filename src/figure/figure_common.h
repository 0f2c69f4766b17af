// Steps that several character modules share word for word: the building of their action-motion
// tables from runs of entries.
#pragma once
#include <array>
#include <cstddef>

#include "src/player_motion.h"

// A run of action-motion entries first..last with one play mode, chained entry, blend and step
// speed; each entry plays the motion of its own number.
struct MotionRows {
    s16 first, last;
    s16 mode;
    s16 next; // -1: the entry itself
    f32 blend, speed;
};

// Fills the entries of every run on the given model.
template <size_t N, size_t R>
constexpr void MotionRowsFill(std::array<PlayerMotionEntry, N>& t, const MotionRows (&rows)[R], s16 model) {
    for (const MotionRows& r : rows)
        for (s32 n = r.first; n <= r.last; n++)
            t[n] = {(s16)n, model, r.mode, (u8)(r.next < 0 ? n : r.next), 0, r.blend, r.speed};
}
