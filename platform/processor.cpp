// What the program runs on.
#include "platform/processor.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace plat {

// Reads the processor's 48-byte brand text through cpuid, 16 bytes per call, and reports whether
// it contains the emulator's name.
bool ProcessorEmulated() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned int words[12] = {};
    if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return false;
    for (unsigned int i = 0; i < 3; i++)
        __get_cpuid(0x80000002u + i, &words[i * 4], &words[i * 4 + 1], &words[i * 4 + 2], &words[i * 4 + 3]);
    // The extra byte stays zero and ends the text for strstr.
    char brand[49] = {};
    std::memcpy(brand, words, 48);
    return std::strstr(brand, "QEMU") != nullptr;
#else
    return false;
#endif
}

} // namespace plat
