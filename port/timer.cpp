// The port's high-resolution millisecond clock.
#include "port/timer.h"

#include <new>

#include "platform/system.h"

namespace {
Timer* g_timer = nullptr;
}

Timer* Timer::Instance() {
    if (!g_timer) {
        g_timer = new (std::nothrow) Timer();
        if (g_timer) {
            g_timer->clock = new (std::nothrow) Clock{0, 0};
            g_timer->Restart();
        }
    }
    return g_timer;
}

f64 Timer::ElapsedMs() const {
    // Without a clock record, or with a zero frequency, the result is 0, so the division below has
    // a divisor.
    if (!clock || !clock->frequency) return 0;
    long double counts = static_cast<long double>(plat::ClockCounter() - clock->start);
    // With a frequency of 10,000,000, a difference of 25,000 counts gives 2.5 ms.
    return static_cast<f64>(counts / clock->frequency * 1000.0L);
}

void Timer::Restart() {
    // Instance may leave clock null when its allocation fails.
    if (!clock) return;
    *clock = Clock{0, 0};
    clock->frequency = plat::ClockFrequency();
    clock->start = plat::ClockCounter();
}
