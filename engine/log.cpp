// Engine log: header with the local time, module, platform and level name, then the text.
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/date_time.h"
#include "platform/system.h"

int EngineLogMinLevel = 0;

namespace {
const char* const kLevelNames[] = {"Trace", "Warning_1", "Warning_2", "Warning_3", "Warning_4", "Error"};
const char* const kPlatformNames[] = {"None", "PS2",     "GC",  "XBOX", "PC",
                                      "PSP",  "XBOX360", "PS3", "WII",  "IOS"};
const int kThisPlatform = 4;
} // namespace

void EngineLog(char* buffer, const char* module, int level) {
    // One reading of the clock for all three fields, so a line never mixes two seconds.
    DateTimeRecord now{};
    DateTimeNow(&now);
    const char* levelName = (level >= 0 && level <= 5) ? kLevelNames[level] : "?";
    std::snprintf(buffer, kEngineLogPartSize, "[%02d:%02d:%02d][%s.%s][%s]", now.hour, now.minute, now.second,
                  module ? module : "", kPlatformNames[kThisPlatform], levelName);
}

void EngineLogWrite(int level, const char* module, const char* fmt, ...) {
    if (level < EngineLogMinLevel) return;
    char buffer[2 * kEngineLogPartSize];
    EngineLog(buffer, module, level);
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer + kEngineLogPartSize, kEngineLogPartSize, fmt ? fmt : "", args);
    va_end(args);
    plat::DebugOutput(buffer);
    plat::DebugOutput(buffer + kEngineLogPartSize);
    plat::DebugOutput("\n");
}

void EngineDebugOutput(const char* text) {
    if (text) plat::DebugOutput(text);
}
