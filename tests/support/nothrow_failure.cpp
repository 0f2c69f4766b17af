// Nothrow allocations that fail on request (see nothrow_failure.h).
#include "tests/support/nothrow_failure.h"

#include <cstddef>
#include <new>

namespace {
int gNothrowFailAt = -1; // number of the nothrow allocation that fails; -1 none
int gNothrowCount = 0;   // nothrow allocations numbered since arming
bool gNothrowArrays = false;

bool NothrowFails(bool array) {
    if (gNothrowFailAt < 0 || (array && !gNothrowArrays)) return false;
    return gNothrowCount++ == gNothrowFailAt;
}
} // namespace

void NothrowFailAt(int failAt, bool arrays) {
    gNothrowCount = 0;
    gNothrowArrays = arrays;
    gNothrowFailAt = failAt;
}

void NothrowFailNone() { gNothrowFailAt = -1; }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (NothrowFails(true)) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (NothrowFails(false)) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
