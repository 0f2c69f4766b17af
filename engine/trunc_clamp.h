// A float to integer conversion that is defined for every input.
#pragma once
#include <cmath>
#include <cstdint>

// trunc(v) kept within lo..hi; NaN gives 0.
inline int32_t TruncClamp(double v, int32_t lo, int32_t hi) {
    if (std::isnan(v)) return 0;
    if (v <= (double)lo) return lo;
    if (v >= (double)hi) return hi;
    return (int32_t)v;
}
