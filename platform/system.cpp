#include "platform/system.h"

#include <cstdio>

namespace plat {

void DebugOutput(const char* text) {
    if (text) std::fputs(text, stderr);
}

} // namespace plat
